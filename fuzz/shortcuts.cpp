// The shortcut key file ("data\shortcut.dat": version, then the key table).
#include "support/fuzz_support.h"

#include "core/shortcut_file.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/shortcut.dat"};
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile(SHORTCUT_FILE_PATH, data, size);
    if (!LoadShortcutKeys(SHORTCUT_FILE_PATH))
        return 0;
    // A table taken in is written back whole, every record read.
    SaveShortcutKeys(SHORTCUT_FILE_PATH);
    return 0;
}
