/*
 * Creates the default option file and, where none exists yet, the settings file.
 */
#include "datagen/gen_options.h"

#include <cstring>

#include "core/options.h"
#include "platform/system/profile.h"

bool GenerateOptionsFile(const DataTree& tree)
{
    OptionRecord saved[OPTION_COUNT];
    // ResetOptionBlock works on the program's global block, so its contents are set aside here and
    // put back after the save, whether or not that succeeded.
    std::memcpy(saved, g_OptionBlock, sizeof saved);
    ResetOptionBlock();
    const bool ok = SaveOptionsFile(tree.Path("Data\\option.dat").string().c_str()) != FALSE;
    std::memcpy(g_OptionBlock, saved, sizeof saved);
    return ok;
}

bool GenerateSettingsFile(const DataTree& tree)
{
    const std::string ini = tree.Path(SETTINGS_FILE_NAME).string();
    std::error_code ec;
    // An existing file is kept as it is, so the user's values survive. If the check itself fails,
    // it yields false and writing goes ahead.
    if (std::filesystem::exists(ini, ec))
        return true;
    struct Value {
        const char* section;
        const char* key;
        const char* value;
    };
    const Value values[] = {
        {"WINDOW", "PosX", "0"},    {"WINDOW", "PosY", "0"},   {"WINDOW", "SizeX", "1024"},
        {"WINDOW", "SizeY", "768"}, {"SAVE LOAD", "DIR", ""},  {"SAVE LOAD", "FILE", ""},
        {"FONT", "FIXED", "0"},     {"RENDERTEX", "SHARING", "0"},
    };
    for (const Value& v : values)
        if (!WritePrivateProfileStringA(v.section, v.key, v.value, ini.c_str()))
            return false;
    return true;
}
