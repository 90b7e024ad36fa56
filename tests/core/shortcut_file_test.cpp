/*
 * Tests the shortcut table and its file, a 4-byte version followed by 2160 bytes of key records.
 * The fixture brings the global g_ShortcutKeys to a known state before each test; the tests then
 * check the defaults, a save and load round trip, and that refused files change nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/shortcut_file.h"
#include "platform/input/dinput.h"
#include "support/scratch_dir.h"

namespace {

// The length counts record bytes without the version, so a smaller number makes a truncated file;
// it must not exceed the size of the array passed in.
std::vector<unsigned char> FileBytes(int32_t version, const ShortcutKeyRecord* records, size_t bytes)
{
    std::vector<unsigned char> out(4 + bytes);
    std::memcpy(out.data(), &version, 4);
    std::memcpy(out.data() + 4, records, bytes);
    return out;
}

class ShortcutFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset fills in key and modifiers but not the alternative keys, so without this
        // clearing, those set by an earlier test would remain.
        std::memset(g_ShortcutKeys, 0, sizeof(g_ShortcutKeys));
        ResetShortcutKeys();
    }
    ScratchDir dir;
};

TEST_F(ShortcutFile, DefaultsHoldNinetyCommandsAndTheShiftSlashExample)
{
    EXPECT_EQ(g_DefaultShortcutKeys[0].key, 0);
    for (int i = 1; i < SHORTCUT_RECORD_COUNT; ++i)
        EXPECT_NE(g_DefaultShortcutKeys[i].key, 0) << "command " << i;
    const ShortcutKeyRecord& r = g_DefaultShortcutKeys[12];
    // These are DirectInput scan codes: 53 is the slash key, 42 and 54 are the left and right
    // shift.
    EXPECT_EQ(r.key, 53);
    EXPECT_EQ(r.modifier1, 42);
    EXPECT_EQ(r.modifier2, 54);
    EXPECT_EQ(r.altKey, 53);
    // The live table takes key and modifiers only; its alternatives stay empty.
    EXPECT_EQ(g_ShortcutKeys[12].key, 53);
    EXPECT_EQ(g_ShortcutKeys[12].altKey, 0);
}

TEST_F(ShortcutFile, FileRoundTripKeepsEveryStoredRecord)
{
    const std::string path = dir / "shortcut.dat";
    g_ShortcutKeys[89] = {DIK_F5, DIK_LMENU, DIK_RMENU, DIK_F6, 0, 0};
    ASSERT_TRUE(SaveShortcutKeys(path.c_str()));
    EXPECT_EQ(ScratchDir::ReadAll(path).size(), 4u + 2160u);

    ShortcutKeyRecord saved[SHORTCUT_RECORD_COUNT];
    std::memcpy(saved, g_ShortcutKeys, sizeof(saved));
    // The table is emptied so that a load that does nothing cannot pass the comparison.
    std::memset(g_ShortcutKeys, 0, sizeof(g_ShortcutKeys));
    ASSERT_TRUE(LoadShortcutKeys(path.c_str()));
    // Records 50..89 come back too: the reader takes what the writer wrote.
    EXPECT_EQ(std::memcmp(g_ShortcutKeys, saved, 2160), 0);
    EXPECT_EQ(g_ShortcutKeys[89].altKey, DIK_F6);
}

TEST_F(ShortcutFile, RefusedFilesLeaveTheTableAlone)
{
    // Every record holds DIK_Q, unlike the live table, so even a partial copy from a refused file
    // would show.
    ShortcutKeyRecord other[SHORTCUT_FILE_RECORDS];
    for (auto& r : other)
        r = {DIK_Q, 0, 0, 0, 0, 0};
    // The first row has the full size but the wrong version; the next two have the version 3 but
    // too few bytes. A record takes 24 bytes, so 1,200 bytes are 50 records.
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"version 2", FileBytes(2, other, sizeof(other))},
        {"only the first 1,200 bytes", FileBytes(3, other, 1200)},
        {"version only", FileBytes(3, other, 0)},
        {"empty file", {}},
    };
    ShortcutKeyRecord before[SHORTCUT_RECORD_COUNT];
    std::memcpy(before, g_ShortcutKeys, sizeof(before));
    for (const Case& c : cases) {
        const std::string path = dir / "bad.dat";
        ScratchDir::WriteAll(path, c.bytes);
        EXPECT_FALSE(LoadShortcutKeys(path.c_str())) << c.what;
        EXPECT_EQ(std::memcmp(g_ShortcutKeys, before, sizeof(before)), 0) << c.what;
    }
    EXPECT_FALSE(LoadShortcutKeys((dir / "missing.dat").c_str()));
}

}  // namespace
