#include "datagen/gen_options.h"

#include <cstring>
#include <filesystem>

#include "app/options.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/profile.h"

bool GenerateOptionsFile(const std::string& outDir)
{
    std::string dataDir = ResolvePath(outDir + "/data");
    std::error_code ec;
    if (!std::filesystem::is_directory(dataDir, ec)) {
        dataDir = outDir + "/Data";
        std::filesystem::create_directories(dataDir, ec);
    }
    OptionRecord saved[OPTION_COUNT];
    std::memcpy(saved, g_OptionBlock, sizeof saved);
    ResetOptionBlock();
    const bool ok = SaveOptionsFile((dataDir + "/option.dat").c_str()) != FALSE;
    std::memcpy(g_OptionBlock, saved, sizeof saved);
    return ok;
}

bool GenerateSettingsFile(const std::string& outDir)
{
    const std::string ini = outDir + "/TessaronBench.ini";
    // The program keeps its window placement here: an existing file stays.
    std::error_code ec;
    if (std::filesystem::exists(ini, ec))
        return true;
    struct Value {
        const char* section;
        const char* key;
        const char* value;
    };
    const Value values[] = {
        {"WINDOW", "PosX", "0"},  {"WINDOW", "PosY", "0"},        {"WINDOW", "SizeX", "1024"},
        {"WINDOW", "SizeY", "768"}, {"SAVE LOAD", "DIR", ""},      {"SAVE LOAD", "FILE", ""},
        {"FONT", "FIXED", "0"},   {"RENDERTEX", "SHARING", "0"},
    };
    for (const Value& v : values)
        if (!WritePrivateProfileStringA(v.section, v.key, v.value, ini.c_str()))
            return false;
    return true;
}
