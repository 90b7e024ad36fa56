// The scrambled model container: unscrambled by the model file reader, the
// text it gives then read as an X file.
#include "support/fuzz_support.h"

#include "graphics/mesh_cache.h"
#include "platform/d3dx9/xfile.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Model/sample/*.KSX", "Train/ec01/*.KSX", "Train/share/*.KSX"};
    s.perPattern = 4;
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile("model.ksx", data, size);
    std::vector<BYTE> text;
    if (SUCCEEDED(ReadModelFile("model.ksx", text))) {
        XFileData x;
        ParseXFile(text.data(), text.size(), x);
    }
    return 0;
}
