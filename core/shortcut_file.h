// The shortcut-key table: for each of the 90 commands its keys and
// modifiers, the built-in defaults, and the file "data\shortcut.dat" that
// stores the table (a version number, then the records). The table is one
// global owned here; the shell tests it against the keyboard.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CFile;

// One command's keys: DirectInput key codes, 0 = none. The two modifiers are
// alternatives of each other (left and right variant of one modifier key).
struct ShortcutKeyRecord {
    int32_t key;
    int32_t modifier1;
    int32_t modifier2;
    int32_t altKey;
    int32_t altModifier1;
    int32_t altModifier2;
};
static_assert(sizeof(ShortcutKeyRecord) == 24);

constexpr int SHORTCUT_RECORD_COUNT = 91;  // record 0 unused, commands 1..90
constexpr int SHORTCUT_FILE_RECORDS = 90;  // records 0..89 are stored
constexpr int32_t SHORTCUT_FILE_VERSION = 3;
constexpr int SHORTCUT_FILE_BYTES = SHORTCUT_FILE_RECORDS * static_cast<int>(sizeof(ShortcutKeyRecord));
static_assert(SHORTCUT_FILE_BYTES == 2160);
constexpr char SHORTCUT_FILE_PATH[] = "data\\shortcut.dat";

extern ShortcutKeyRecord g_ShortcutKeys[SHORTCUT_RECORD_COUNT];
extern const ShortcutKeyRecord g_DefaultShortcutKeys[SHORTCUT_RECORD_COUNT];

// FALSE when the file cannot be opened, is of another version or holds
// fewer than the 2,160 bytes of the table (the table is then unchanged).
BOOL LoadShortcutKeys(LPCSTR path);
BOOL ReadShortcutKeys(CFile* file);
// Version 3, then records 0..89; FALSE when any byte cannot be written.
BOOL SaveShortcutKeys(LPCSTR path);
BOOL WriteShortcutKeys(CFile* file);
// Records 1..90: the defaults' key and modifiers (or their alternative key
// and modifiers) into the live key and modifiers.
void ResetShortcutKeys();
void ResetShortcutAltKeys();
