// The option file ("data\option.dat": version, then the option block).
#include "support/fuzz_support.h"

#include "core/options.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/option.dat"};
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile(OPTIONS_FILE_PATH, data, size);
    ResetOptionBlock();
    LoadOptions(OPTIONS_FILE_PATH);
    return 0;
}
