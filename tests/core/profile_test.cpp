/*
 * Covers the INI layer in two steps: CProfile, which builds a path and reads and writes strings,
 * numbers and binary data, and CSettingsFile, which addresses sections by index and clears file
 * attributes before it writes. Values go through real files in scratch folders, and some checks
 * look at the raw text to pin down the stored form. The settings path is shared by the whole
 * process, so the test that moves it puts it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/profile.h"
#include "platform/system/path.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path)
{
    const auto bytes = ScratchDir::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Profile, IniPaths)
{
    CProfile profile;
    struct Case { const char* drive; const char* folder; const char* name; const char* path; };
    // The .ini ending is added only to a name without an extension: "ab" becomes "ab.ini", while
    // "list.txt" stays as it is.
    const Case cases[] = {
        {"", "\\opt\\bench\\", "TrainDataJ", "\\opt\\bench\\TrainDataJ.ini"},
        {"", "\\opt\\bench\\", "TrainDataJ.ini", "\\opt\\bench\\TrainDataJ.ini"},
        {"", "", "list.txt", "list.txt"},
        {"", "x\\", "ab", "x\\ab.ini"},
    };
    for (const Case& c : cases) {
        profile.MakeIniPath(c.drive, c.folder, c.name);
        EXPECT_EQ(profile.GetIniPath(), c.path) << c.name;
    }
    // Given just a name, the path is built in the folder of the running executable, and the
    // profile name stays without the extension.
    profile.SetIniFile("Sample");
    EXPECT_EQ(profile.GetProfileName(), "Sample");
    EXPECT_EQ(profile.GetIniPath(), Win(fs::canonical("/proc/self/exe").parent_path().string() + "/Sample.ini"));
}

TEST(Profile, ValuesRoundTrip)
{
    ScratchDir dir;
    CProfile profile;
    profile.MakeIniPath("", Win(dir.Path() + "/"), "store");
    const std::string file = dir / "store.ini";

    EXPECT_EQ(profile.GetString("S", "missing", "fallback"), "fallback");
    EXPECT_EQ(profile.GetInt("S", "missing", -7), -7);
    EXPECT_TRUE(profile.WriteString("S", "Name", "value one"));
    EXPECT_TRUE(profile.WriteInt("S", "Count", -42));
    // Section and key are found regardless of case: the value was written under "S" and "Name".
    EXPECT_EQ(profile.GetString("s", "name", ""), "value one");
    EXPECT_EQ(profile.GetInt("S", "Count", 0), -42);

    const BYTE abc[] = {'a', 'b', 'c'};
    EXPECT_TRUE(profile.WriteBinary("S", "Bin", abc, 3));
    // Each byte becomes two letters counted from A, low half first: 'a' is 0x61, so 1 gives B and
    // 6 gives G.
    EXPECT_NE(ReadText(file).find("Bin=BGCGDG"), std::string::npos) << ReadText(file);
    BYTE* data = nullptr;
    UINT count = 0;
    ASSERT_TRUE(profile.GetBinary("S", "Bin", &data, &count));
    // The caller owns the array that GetBinary returns and must release it with delete[].
    std::unique_ptr<BYTE[]> owned(data);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(data, abc, 3), 0);

    // The bytes 0x00 and 0xFF reach both ends of the letter range, AA and PP; 0x5C and 0xA7 have
    // unequal halves, so swapped halves would be noticed.
    const BYTE all[] = {0x00, 0xFF, 0x5C, 0xA7};
    EXPECT_TRUE(profile.WriteBinary("S", "All", all, 4));
    ASSERT_TRUE(profile.GetBinary("S", "All", &data, &count));
    // GetBinary has only overwritten the raw pointer; the reset frees the earlier array and takes
    // over the new one.
    owned.reset(data);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(std::memcmp(data, all, 4), 0);

    EXPECT_TRUE(profile.WriteString("S", "Odd", "BGC"));  // a lone last letter is ignored
    ASSERT_TRUE(profile.GetBinary("S", "Odd", &data, &count));
    owned.reset(data);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(data[0], 'a');
    // A failed read sets the pointer to null and the count to 0, so no stale result is left for
    // the caller to use or free.
    EXPECT_FALSE(profile.GetBinary("S", "missing", &data, &count));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count, 0u);

    // A null value deletes the key, and a null key, as below, deletes the whole section; reads
    // then give their defaults.
    EXPECT_TRUE(profile.WriteString("S", "Count", nullptr));
    EXPECT_EQ(profile.GetInt("S", "Count", 5), 5);
    EXPECT_TRUE(profile.WriteString("S", nullptr, nullptr));
    EXPECT_EQ(profile.GetString("S", "Name", "gone"), "gone");

    const std::string longValue(5000, 'v');
    EXPECT_TRUE(profile.WriteString("L", "Long", longValue.c_str()));
    // Writing 5000 characters succeeds, but a read returns no more than 4095 of them.
    EXPECT_EQ(profile.GetString("L", "Long", "").GetLength(), 4095);
}

// The program's file lies beside the executable until it is moved (every
// test runs with a file of its own); the settings object follows it.
TEST(SettingsFile, PathIsBesideTheExecutableUnlessMoved)
{
    const std::string own = GetSettingsIniPath();
    const std::string beside = std::string(Win(fs::canonical("/proc/self/exe").parent_path().string())) +
                               "\\TessaronBench.ini";
    EXPECT_NE(own, beside);
    EXPECT_STREQ(CSettingsFile().GetIniPath(), own.c_str());

    SetSettingsIniPath("");
    EXPECT_EQ(GetSettingsIniPath(), beside);
    EXPECT_STREQ(CSettingsFile().GetIniPath(), beside.c_str());
    SetSettingsIniPath("\\elsewhere\\Other.ini");
    EXPECT_STREQ(CSettingsFile().GetIniPath(), "\\elsewhere\\Other.ini");
    // Other tests in the same process use this path, so it must be restored before the test ends.
    SetSettingsIniPath(own);
    EXPECT_STREQ(CSettingsFile().GetIniPath(), own.c_str());
}

TEST(SettingsFile, SectionsAttributesAndFirstWrite)
{
    EXPECT_STREQ(GetSettingsSectionName(0), "WINDOW");
    EXPECT_STREQ(GetSettingsSectionName(5), "SAVE LOAD");
    EXPECT_STREQ(GetSettingsSectionName(7), "RENDERTEX");
    // An index outside 0 to 7 gives a fixed error text instead of a null pointer or a read past
    // the table.
    EXPECT_STREQ(GetSettingsSectionName(8), "--ERROR SECTION--");
    EXPECT_STREQ(GetSettingsSectionName(-1), "--ERROR SECTION--");
    EXPECT_TRUE(CheckSettingsSectionNames());

    ScratchDir dir;
    const std::string file = dir / "TessaronBench.ini";
    CSettingsFile settings(Win(file));

    EXPECT_EQ(settings.GetInt(SETTINGS_WINDOW, "PosX", 12), 12);
    EXPECT_EQ(settings.GetString(SETTINGS_SAVE_LOAD, "DIR", ""), "");
    EXPECT_FALSE(settings.SetAttributes(TRUE, TRUE));  // no file yet
    ASSERT_TRUE(settings.WriteInt(SETTINGS_WINDOW, "PosX", 40));
    EXPECT_TRUE(fs::exists(file));
    // A second object reads the value, which shows that it reached the file and was not just held
    // in memory by the first.
    EXPECT_EQ(CSettingsFile(Win(file)).GetInt(SETTINGS_WINDOW, "PosX", 0), 40);

    ASSERT_TRUE(settings.SetAttributes(TRUE, TRUE));
    const CString path = settings.GetIniPath();
    EXPECT_EQ(GetFileAttributesA(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // The write succeeds on a read-only, hidden file because both attributes are cleared first,
    // and they stay cleared afterwards.
    ASSERT_TRUE(settings.WriteString(SETTINGS_SAVE_LOAD, "FILE", "game.qzd"));
    EXPECT_EQ(GetFileAttributesA(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_EQ(settings.GetString(SETTINGS_SAVE_LOAD, "FILE", ""), "game.qzd");

    const BYTE abc[] = {'a', 'b', 'c'};
    ASSERT_TRUE(settings.WriteBinary(SETTINGS_FONT, "Blob", abc, 3));
    BYTE* data = nullptr;
    UINT count = 0;
    ASSERT_TRUE(settings.GetBinary(SETTINGS_FONT, "Blob", &data, &count));
    std::unique_ptr<BYTE[]> owned(data);
    EXPECT_EQ(count, 3u);

    // Outside 0..7: reads give the default, writes fail without touching the
    // file, but the attributes are cleared all the same.
    const std::string before = ReadText(file);
    ASSERT_TRUE(settings.SetAttributes(TRUE, FALSE));
    for (int index : {8, -1}) {
        EXPECT_EQ(settings.GetInt(index, "PosX", 99), 99);
        EXPECT_EQ(settings.GetString(index, "FILE", "d"), "d");
        // The failing call may change data, but the array read earlier belongs to owned and is
        // still freed at the end.
        EXPECT_FALSE(settings.GetBinary(index, "Blob", &data, &count));
        EXPECT_FALSE(settings.WriteInt(index, "PosX", 1));
        EXPECT_FALSE(settings.WriteString(index, "FILE", "x"));
        EXPECT_FALSE(settings.WriteBinary(index, "Blob", abc, 3));
    }
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(GetFileAttributesA(path) & FILE_ATTRIBUTE_READONLY, 0u);
}

} // namespace
