#include "bench/system_record.h"

#include <cstdlib>
#include <cstring>

const BenchSystemFieldInfo g_BenchSystemFields[SYSTEM_FIELD_COUNT] = {
    {0, 200, "Machine name"},
    {200, 300, "Operating System"},
    {500, 200, "System Manufacturer"},
    {700, 200, "System Model"},
    {900, 200, "BIOS"},
    {1100, 200, "Processor"},
    {1300, 100, "Memory"},
    {1400, 100, nullptr},
    {1500, 100, "DirectX Version"},
    {1600, 200, "Card name"},
    {1800, 200, "Manufacturer"},
    {2000, 100, "Chip type"},
    {2100, 100, "DAC type"},
    {2200, 100, "Display Memory"},
    {2300, 100, "Current Mode"},
    {2400, 100, "Monitor"},
    {2500, 100, "Sound Card"},
};

const char* BenchSystemText(BenchSystemRecord& record, BenchSystemField field)
{
    const BenchSystemFieldInfo& info = g_BenchSystemFields[field];
    char* text = record.text + info.offset;
    // Written only when missing: the loader thread reads the record (the
    // display memory) while the loading screen draws it, and a filled
    // record is always terminated already.
    if (text[info.width - 1] != '\0')
        text[info.width - 1] = '\0';
    return text;
}

int BenchDisplayMemoryMb(const BenchSystemRecord& record)
{
    const BenchSystemFieldInfo& info = g_BenchSystemFields[SYSTEM_DISPLAY_MEMORY];
    char text[101] = {};
    static_assert(sizeof(text) > 100);
    std::memcpy(text, record.text + info.offset, static_cast<size_t>(info.width));
    return std::atoi(text);
}
