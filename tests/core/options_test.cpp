/*
 * Exercises the global option block g_OptionBlock and its file, which is a 4-byte version followed
 * by 77 records of seven 32-bit fields, 2160 bytes in total. The fixture resets the shared block
 * around each of its tests, and MakeFile builds files whose values differ from the built-in ones,
 * so a check can tell loaded data from defaults. The later tests cover the apply-and-save path and
 * the copies between current, committed and default values. The last group has no fixture, so
 * those tests that change the block reset it themselves.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "core/options.h"
#include "datagen/datagen.h"
#include "datagen/gen_options.h"
#include "platform/system/profile.h"
#include "platform/system/path.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetOptionBlock(); }
    void TearDown() override
    {
        ResetOptionBlock();
        // The handler set by one test captures that test's locals by reference, so it must be gone
        // before another test can apply options.
        SetApplyWindowOptionsHandler(nullptr);
    }

    // A file of `size` bytes: the version, then records whose value,
    // committed and default value are 1 - the built-in value (a switch
    // flipped) and whose other fields are 1000 + the record number.
    std::string MakeFile(int32_t version, size_t size)
    {
        // The flip starts from the built-in block: 1 becomes 0, 0 becomes 1, and the -1 of a
        // record without an option becomes 2.
        OptionRecord builtIn[OPTION_COUNT];
        GetDefaultOptionBlock(builtIn);
        std::vector<unsigned char> bytes(4 + sizeof(OptionRecord) * OPTION_COUNT);
        std::memcpy(bytes.data(), &version, 4);
        for (int n = 0; n < OPTION_COUNT; ++n) {
            for (int f = 0; f < 7; ++f) {
                // Fields 0 to 2 are value, committed and default; the other four get a number that
                // names their record, so a record loaded into the wrong place shows up.
                const int32_t v = f < 3 ? 1 - builtIn[n].value : 1000 + n;
                std::memcpy(bytes.data() + 4 + n * 28 + f * 4, &v, 4);
            }
        }
        // Cutting the full image gives short files: 2160 keeps everything, 116 keeps the version
        // and four records (4 + 4 * 28), and 2 cuts into the version itself.
        bytes.resize(size);
        const std::string path = dir / "option.dat";
        ScratchDir::WriteAll(path, bytes);
        return path;
    }

    ScratchDir dir;
};

TEST_F(OptionsTest, BuiltInBlock)
{
    // These record numbers carry no option. They are marked by -1 in value, committed and default,
    // with the remaining fields zero.
    const int noOption[] = {6, 11, 14, 20, 24, 27, 30, 37, 54, 58, 62, 69, 74, 76};
    for (int n : noOption) {
        const OptionRecord& r = g_OptionBlock[n];
        EXPECT_EQ(r.value, -1) << n;
        EXPECT_EQ(r.committed, -1) << n;
        EXPECT_EQ(r.defaultValue, -1) << n;
        // The OR of the four fields is zero only when each of them is zero, so one check covers
        // them together.
        EXPECT_EQ(r.position | r.second | r.committedSecond | r.defaultSecond, 0) << n;
    }
    struct Case { int n, value, second; };
    const Case cases[] = {
        {0, 1, 0}, {7, 0, 0}, {8, 1, 0}, {19, 0, 0}, {22, 1, 0}, {26, 1, 0}, {29, 0, 0},
        // the window-content switches 32..36, 39, 40
        {32, 1, 0}, {33, 0, 0}, {34, 0, 0}, {35, 1, 0}, {36, 1, 0}, {39, 0, 0}, {40, 1, 0}, {38, 0, 0},
        {41, 1, 0}, {44, 0, 3}, {47, 0, 3}, {53, 1, 0}, {59, 1, 0}, {61, 0, 0}, {68, 1, 0}, {70, 1, 4},
        {71, 0, 0}, {72, 1, 0}, {73, 0, 0}, {75, 1, 0},
    };
    for (const Case& c : cases) {
        const OptionRecord& r = g_OptionBlock[c.n];
        EXPECT_EQ(r.value, c.value) << c.n;
        EXPECT_EQ(r.committed, c.value) << c.n;
        EXPECT_EQ(r.defaultValue, c.value) << c.n;
        EXPECT_EQ(r.second, c.second) << c.n;
        EXPECT_EQ(r.defaultSecond, c.second) << c.n;
    }
    EXPECT_EQ(g_OptionBlock[22].position, -1);
    EXPECT_EQ(g_OptionBlock[23].position, -2);
    EXPECT_EQ(g_OptionBlock[0].position, 0);
    EXPECT_EQ(g_OptionBlock[7].position, 0);  // first after an unused record
    for (const OptionRecord& r : g_OptionBlock)
        EXPECT_TRUE(r.position >= -2 && r.position <= 3);
}

TEST_F(OptionsTest, FileOfAnotherVersionIsIgnored)
{
    // The file has the full size, so the version 33 is the only reason left to refuse it.
    EXPECT_FALSE(LoadOptions(MakeFile(33, 2160).c_str()));
    OptionRecord defaults[OPTION_COUNT];
    GetDefaultOptionBlock(defaults);
    // A refused file must not leave a partly replaced block behind, hence the comparison of the
    // whole block and not of a few values.
    EXPECT_EQ(std::memcmp(g_OptionBlock, defaults, sizeof defaults), 0);
    EXPECT_FALSE(LoadOptions((dir / "missing.dat").c_str()));
    EXPECT_FALSE(LoadOptions(MakeFile(34, 2).c_str()));  // not even a version
    EXPECT_EQ(std::memcmp(g_OptionBlock, defaults, sizeof defaults), 0);
}

TEST_F(OptionsTest, FullFileReplacesEveryRecordAndShortFileOnlyItsOwn)
{
    ASSERT_TRUE(LoadOptions(MakeFile(34, 2160).c_str()));
    for (int n = 0; n < OPTION_COUNT; ++n)
        EXPECT_EQ(g_OptionBlock[n].defaultSecond, 1000 + n);
    EXPECT_EQ(g_OptionBlock[19].value, 1);
    EXPECT_EQ(g_OptionBlock[75].defaultValue, 0);
    EXPECT_EQ(g_OptionBlock[6].value, 2);  // a record without an option keeps what it holds

    ResetOptionBlock();
    // 116 bytes hold records 0 to 3. Their built-in 1 comes back flipped to 0, while record 4 and
    // those after it stay at the built-in values set by the reset above.
    ASSERT_TRUE(LoadOptions(MakeFile(34, 116).c_str()));
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(g_OptionBlock[n].value, 0);
    EXPECT_EQ(g_OptionBlock[3].position, 1003);
    EXPECT_EQ(g_OptionBlock[4].value, 1);
    EXPECT_EQ(g_OptionBlock[6].value, -1);
    EXPECT_EQ(g_OptionBlock[75].value, 1);
}

// A switch holding anything but 0 or 1 in the file takes its built-in
// value; options read as more than a switch, second values and records
// without an option keep what the file holds; the file still loads.
TEST_F(OptionsTest, SwitchValuesOutsideZeroAndOneTakeTheBuiltInValue)
{
    // Each row puts one bad or unusual number into one field of an otherwise built-in block. For
    // example, option 21 has 1000 stored as its committed value and must load as 0, while option
    // 15 keeps its 9.
    struct Case {
        int option;
        int field;  // 0 value, 1 committed, 2 default, 4 second
        int32_t stored;
        int32_t expected;
    } cases[] = {
        {0, 0, 5, 1},
        {7, 0, -1, 0},
        {19, 0, 2, 0},
        {75, 0, 0x7FFFFFFF, 1},
        {21, 1, 1000, 0},
        {41, 2, -7, 1},
        {22, 0, 0, 0},        // in range: kept
        {73, 0, 1, 1},        // in range: kept
        {15, 0, 9, 9},        // the speed-gauge scale is no switch
        {70, 0, 6, 6},        // the window drawing setting is no switch
        {44, 4, 250, 250},    // the view level is clamped by its reader
        {47, 4, -3, -3},      // the cross-sections take two bits
        {6, 0, 17, 17},       // a record without an option
    };
    OptionRecord block[OPTION_COUNT];
    GetDefaultOptionBlock(block);
    // A record is seven 32-bit integers in a row, so it can be indexed by field number; a change
    // in the order of the OptionRecord fields would make these rows test other fields.
    for (const Case& c : cases)
        reinterpret_cast<int32_t*>(&block[c.option])[c.field] = c.stored;
    std::vector<unsigned char> bytes(4 + sizeof block);
    const int32_t version = OPTIONS_FILE_VERSION;
    std::memcpy(bytes.data(), &version, 4);
    std::memcpy(bytes.data() + 4, block, sizeof block);
    const std::string path = dir / "option.dat";
    ScratchDir::WriteAll(path, bytes);
    ASSERT_TRUE(LoadOptions(path.c_str()));
    for (const Case& c : cases)
        EXPECT_EQ(reinterpret_cast<const int32_t*>(&g_OptionBlock[c.option])[c.field], c.expected)
            << "option " << c.option << " field " << c.field;
}

TEST_F(OptionsTest, SaveWritesVersionAndBlockOverAReadOnlyHiddenFile)
{
    const std::string path = dir / "option.dat";
    // The old file is three bytes long, so the size check below also shows that saving replaces
    // the former content.
    ScratchDir::WriteAll(path, {1, 2, 3});
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // Option 38 is 0 in the built-in block, so the 1 read back after the reset can only have come
    // from the file.
    g_OptionBlock[38].value = 1;
    ASSERT_TRUE(SaveOptionsFile(path.c_str()));
    // Saving clears both attributes and does not set them again afterwards.
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    const auto bytes = ScratchDir::ReadAll(path);
    ASSERT_EQ(bytes.size(), 2160u);
    int32_t version = 0;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 34);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, g_OptionBlock, 2156), 0);

    ResetOptionBlock();
    ASSERT_TRUE(LoadOptions(path.c_str()));
    EXPECT_EQ(g_OptionBlock[38].value, 1);
}

TEST_F(OptionsTest, FailedOrShortWritesAreReported)
{
    // The folder does not exist, so the file cannot even be opened; the second half of the test
    // covers a file that opens but cannot be written in full.
    EXPECT_FALSE(SaveOptionsFile((dir / "no/such/folder/option.dat").c_str()));

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // A limit of 1000 bytes lies below the 2160 the file needs, so the write is cut off midway.
    // Only the soft limit is lowered, which lets the process raise it again.
    small.rlim_cur = 1000;
    // Going past the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the save can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL saved = SaveOptionsFile((dir / "short.dat").c_str());
    // The limit applies to the whole process, so it is lifted before the result is checked and
    // before anything else is written.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
}

TEST_F(OptionsTest, ApplyAndSaveWritesOnlyWithTheSaveFlag)
{
    const fs::path oldCwd = fs::current_path();
    fs::create_directory(dir / "data");
    // The options file is written to a path relative to the working directory, so the test moves
    // into its scratch folder and goes back at the end.
    fs::current_path(dir.Path());
    int applied = 0;
    BenchResultPanelHolder* seen = nullptr;
    SetApplyWindowOptionsHandler([&](BenchResultPanelHolder* h) {
        ++applied;
        seen = h;
        EXPECT_FALSE(fs::exists("data/option.dat"));  // applied before the write
    });
    // No real holder is needed: the handler only compares the pointer, so the address of a local
    // serves as a recognisable value.
    auto* holder = reinterpret_cast<BenchResultPanelHolder*>(&applied);

    // Option 75 is the save flag. At 0 the handler still runs but no file appears; at 1 the
    // handler runs first and then the file is written.
    g_OptionBlock[75].value = 0;
    EXPECT_TRUE(ApplyAndSaveOptions(holder));
    EXPECT_FALSE(fs::exists("data/option.dat"));
    g_OptionBlock[75].value = 1;
    EXPECT_TRUE(ApplyAndSaveOptions(holder));
    EXPECT_EQ(fs::file_size("data/option.dat"), 2160u);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(seen, holder);
    fs::current_path(oldCwd);
}

TEST_F(OptionsTest, RecordCopies)
{
    // The four numbers differ from each other, so each later check shows which field a copy was
    // taken from.
    for (OptionRecord& r : g_OptionBlock) {
        r.value = 7;
        r.second = 8;
        r.committed = 5;
        r.committedSecond = 6;
    }
    // Current values fall back to the committed ones, 7 to 5 and 8 to 6, except in records 21 to
    // 23, which keep 7 until the full revert below.
    RevertOptionsExceptWindowMode();
    EXPECT_EQ(g_OptionBlock[20].value, 5);
    EXPECT_EQ(g_OptionBlock[24].second, 6);
    for (int n : {21, 22, 23})
        EXPECT_EQ(g_OptionBlock[n].value, 7) << n;
    RevertOptions();
    EXPECT_EQ(g_OptionBlock[22].value, 5);
    EXPECT_EQ(g_OptionBlock[22].second, 6);
    StoreOptionDefaults();
    EXPECT_EQ(g_OptionBlock[44].defaultValue, 5);
    EXPECT_EQ(g_OptionBlock[44].defaultSecond, 6);
    // Clearing the current pair first makes sure that the 5 and 6 checked below were brought back
    // from the defaults.
    g_OptionBlock[44].value = 0;
    g_OptionBlock[44].second = 0;
    RestoreOptionDefaults();
    EXPECT_EQ(g_OptionBlock[44].value, 5);
    EXPECT_EQ(g_OptionBlock[44].second, 6);
}

} // namespace

namespace {

// Runs the generator while the live block holds a changed value. The file must contain the
// built-in block byte for byte, and the live 9 must survive the call.
TEST(OptionsData, GeneratorWritesTheBuiltInBlockAndLeavesTheRunningOne)
{
    ScratchDir dir;
    const DataTree tree{dir.Path()};
    std::filesystem::create_directories(dir / "Data");
    g_OptionBlock[22].value = 9;  // the running block is not what is written
    ASSERT_TRUE(GenerateOptionsFile(tree));
    EXPECT_EQ(g_OptionBlock[22].value, 9);
    ResetOptionBlock();

    const auto bytes = ScratchDir::ReadAll(dir / "Data/option.dat");
    ASSERT_EQ(bytes.size(), 2160u);
    int32_t version = 0;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 34);
    OptionRecord defaults[OPTION_COUNT];
    GetDefaultOptionBlock(defaults);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, defaults, sizeof defaults), 0);
    // Read back, the file gives the built-in block.
    g_OptionBlock[75].value = 0;
    ASSERT_TRUE(LoadOptions((dir / "Data/option.dat").c_str()));
    EXPECT_EQ(g_OptionBlock[75].value, 1);
    ResetOptionBlock();
}

TEST(OptionsData, GeneratorWritesTheSettingsFileOnlyWhenThereIsNone)
{
    ScratchDir dir;
    const DataTree tree{dir.Path()};
    const std::string ini = dir / "TessaronBench.ini";
    ASSERT_TRUE(GenerateSettingsFile(tree));
    struct Value {
        const char* section;
        const char* key;
        const char* value;
    } values[] = {
        {"WINDOW", "PosX", "0"},    {"WINDOW", "PosY", "0"},  {"WINDOW", "SizeX", "1024"},
        {"WINDOW", "SizeY", "768"}, {"SAVE LOAD", "DIR", ""}, {"SAVE LOAD", "FILE", ""},
        {"FONT", "FIXED", "0"},     {"RENDERTEX", "SHARING", "0"},
    };
    for (const Value& v : values) {
        char text[64] = {};
        // The fallback text "missing" separates an absent key from one present with an empty
        // value, as DIR and FILE are expected to be.
        GetPrivateProfileStringA(v.section, v.key, "missing", text, sizeof text, ini.c_str());
        EXPECT_STREQ(text, v.value) << v.section << " " << v.key;
    }
    // A second run keeps the settings that the program wrote meanwhile.
    WritePrivateProfileStringA("WINDOW", "PosX", "33", ini.c_str());
    // The second run must still report success although it leaves the file alone; the changed 33
    // would be 0 again if it had written the file anew.
    ASSERT_TRUE(GenerateSettingsFile(tree));
    EXPECT_EQ(GetPrivateProfileIntA("WINDOW", "PosX", 0, ini.c_str()), 33u);
}

TEST(OptionsData, ProgramFolderOptionsFileLoads)
{
    // The tests run in the build folder, where the generated tree lives.
    g_OptionBlock[75].value = 0;
    ASSERT_TRUE(LoadOptions(OPTIONS_FILE_PATH));
    // The flag was cleared before loading, so the 1 shows that the file was really read.
    EXPECT_EQ(g_OptionBlock[75].value, 1);
    ResetOptionBlock();
}

} // namespace
