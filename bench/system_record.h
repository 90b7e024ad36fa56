// The fields of the engine controller's record of system texts
// (BenchSystemRecord, core/engine.h): 2,600 characters in 17 fixed-width
// fields (machine, operating system, maker, model, BIOS, processor, memory,
// page file, DirectX version, graphics card, its maker, chip, DAC, display
// memory, display mode, monitor, sound card), all zero until the diagnostic
// data fills it (CopyDxDiagResult). Each filled field holds a terminated
// text of at most width - 1 characters. The controller owns the record; the
// loading screen, the result panel, the texture-format choice and the train
// model table read it (lower folders through the systemRecord engine hook).
#pragma once

#include <cstdint>

#include "core/engine.h"

enum BenchSystemField : int32_t {
    SYSTEM_MACHINE_NAME,
    SYSTEM_OPERATING_SYSTEM,
    SYSTEM_MANUFACTURER,
    SYSTEM_MODEL,
    SYSTEM_BIOS,
    SYSTEM_PROCESSOR,
    SYSTEM_MEMORY,
    SYSTEM_PAGE_FILE,
    SYSTEM_DIRECTX_VERSION,
    SYSTEM_CARD_NAME,
    SYSTEM_CARD_MANUFACTURER,
    SYSTEM_CHIP_TYPE,
    SYSTEM_DAC_TYPE,
    SYSTEM_DISPLAY_MEMORY,
    SYSTEM_DISPLAY_MODE,
    SYSTEM_MONITOR,
    SYSTEM_SOUND_CARD,
    SYSTEM_FIELD_COUNT
};

// Where a field lies in the record, its width in characters (terminator
// included) and its loading-screen label (null: not shown there).
struct BenchSystemFieldInfo {
    int32_t offset;
    int32_t width;
    const char* label;
};
extern const BenchSystemFieldInfo g_BenchSystemFields[SYSTEM_FIELD_COUNT];

// The field's text. A field filled to its last character by someone else
// than CopyDxDiagResult would run into the next one: the text is cut at
// the field's end (the last field is cut by the record's last byte); a
// terminated field is left untouched, so readers on other threads may read
// the record meanwhile.
const char* BenchSystemText(BenchSystemRecord& record, BenchSystemField field);
// The C library's atoi of the display-memory field (megabytes; 0 for an
// empty or non-numeric text), read inside the field.
int BenchDisplayMemoryMb(const BenchSystemRecord& record);
