// The shortcut key file ("data\shortcut.dat": version, then the key table).
#include "support/fuzz_support.h"

#include "app/dx_input.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/shortcut.dat"};
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile(SHORTCUT_FILE_PATH, data, size);
    LoadShortcutKeys(SHORTCUT_FILE_PATH);
    for (int command = 1; command < SHORTCUT_RECORD_COUNT; ++command)
        IsShortcutPressed(command);
    return 0;
}
