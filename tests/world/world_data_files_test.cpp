#include "tests/world/economy_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/file.h"
#include "tests/support/put_back.h"

namespace {

struct WorldDataFiles : EconomyFixture {
    // A file of each test's own: CTest runs the tests of this fixture side
    // by side in the same working directory.
    const std::string path =
        std::string("world_data_files_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
    void TearDown() override
    {
        std::remove(path.c_str());
        EconomyFixture::TearDown();
    }
    void WriteRaw(int32_t version, const void* block, size_t size)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(&version, 4, 1, f);
        if (size)
            std::fwrite(block, 1, size, f);
        std::fclose(f);
    }
};

TEST_F(WorldDataFiles, ItemTableLoadsAndClearsTheStateByte)
{
    static ItemRecord items[ITEM_COUNT];
    BuildItemTable(items);
    for (ItemRecord& item : items) item.state = 0x5A;
    WriteRaw(ITEM_DATA_VERSION, items, sizeof items);
    std::memset(g_ItemTable, 0, sizeof g_ItemTable);
    ASSERT_EQ(LoadItemDataFile(path.c_str()), 1);
    for (int i = 0; i < ITEM_COUNT; ++i) {
        ASSERT_EQ(g_ItemTable[i].state, 0) << i;
        items[i].state = 0;
    }
    EXPECT_EQ(std::memcmp(g_ItemTable, items, sizeof items), 0);
    // Item 13 x 32 is the first condominium.
    EXPECT_EQ(g_ItemTable[13 * 32].code, 13);
    EXPECT_STREQ(g_ItemTable[13 * 32].nameE, "Condominium 1");
    EXPECT_EQ(g_ItemTable[13 * 32].price, 90000);
    EXPECT_EQ(g_ItemTable[13 * 32].category, 3);
}

TEST_F(WorldDataFiles, ReadersRefuseBadFilesAndKeepTheBlock)
{
    static ItemRecord items[ITEM_COUNT];
    BuildItemTable(items);
    std::vector<BYTE> big(std::max(ITEM_TABLE_BYTES, GUIDE_DATA_BYTES) + 1, 0);  // the largest file written
    struct Case {
        int32_t version;
        size_t size;
    } cases[] = {
        {4, ITEM_TABLE_BYTES},      // wrong version
        {5, ITEM_TABLE_BYTES - 1},  // one byte short
        {5, 0},                     // the version alone
        {5, ITEM_TABLE_BYTES + 1},  // one byte too many
    };
    for (const Case& c : cases) {
        std::memset(g_ItemTable, 0x11, sizeof g_ItemTable);
        if (c.size <= ITEM_TABLE_BYTES)
            WriteRaw(c.version, items, c.size);
        else
            WriteRaw(c.version, big.data(), c.size);
        EXPECT_EQ(LoadItemDataFile(path.c_str()), 0) << c.version << "/" << c.size;
        EXPECT_EQ(g_ItemTable[0].nameJ[0], 0x11);
        EXPECT_EQ(g_ItemTable[ITEM_COUNT - 1].state, 0x11);
    }
    // The guide data and the stop timers follow the same rules.
    std::memset(g_GuideData, 0x22, sizeof g_GuideData);
    WriteRaw(GUIDE_DATA_VERSION, big.data(), GUIDE_DATA_BYTES - 10);
    EXPECT_EQ(LoadGuideData(path.c_str()), 0);
    EXPECT_EQ(g_GuideData[0][0].used, 0x22);
    WriteRaw(2, big.data(), GUIDE_DATA_BYTES);
    EXPECT_EQ(LoadGuideData(path.c_str()), 0);
    EXPECT_EQ(LoadGuideData("no_such_guide_file.dat"), 0);
    EXPECT_EQ(LoadItemDataFile("no_such_item_file.dat"), 0);
    // A file opened by the caller: the rest of it must be the block.
    WriteRaw(KEYED_TABLE_VERSION, big.data(), 240 + 12);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary));
    EXPECT_EQ(ReadKeyedTable(&file), 0);
    file.Close();
    EXPECT_EQ(ReadGuideData(nullptr), 1);  // no file: nothing read
}

// Guide texts: a file whose texts run to the end of their fields loads with
// every text ended inside its field; a short file or another version is
// refused and the texts stay as they were.
TEST_F(WorldDataFiles, GuideTextsEndInsideTheirFields)
{
    static GuideText saved[GUIDE_TEXTS];
    std::memcpy(saved, g_GuideTexts, sizeof saved);
    const PutBack texts([] { std::memcpy(g_GuideTexts, saved, sizeof saved); });
    static GuideText full[GUIDE_TEXTS];
    std::memset(full, 'A', sizeof full);
    WriteRaw(GUIDE_TEXT_VERSION, full, sizeof full);
    ASSERT_EQ(LoadGuideTexts(path.c_str()), 1);
    for (const GuideText& pair : g_GuideTexts)
        for (const auto& text : pair.text)
            ASSERT_EQ(std::strlen(text), size_t(GUIDE_TEXT_BYTES - 1));
    std::memset(g_GuideTexts, 'B', sizeof g_GuideTexts);
    g_GuideTexts[0].text[0][GUIDE_TEXT_BYTES - 1] = '\0';
    WriteRaw(GUIDE_TEXT_VERSION, full, sizeof full - 1);
    EXPECT_EQ(LoadGuideTexts(path.c_str()), 0);
    WriteRaw(GUIDE_TEXT_VERSION + 1, full, sizeof full);
    EXPECT_EQ(LoadGuideTexts(path.c_str()), 0);
    EXPECT_EQ(g_GuideTexts[0].text[0][0], 'B');
    EXPECT_EQ(g_GuideTexts[GUIDE_TEXTS - 1].text[1][5], 'B');
    // The shipped texts round-trip.
    BuildGuideTexts(full);
    std::memcpy(g_GuideTexts, full, sizeof full);
    ASSERT_EQ(SaveGuideTexts(path.c_str()), 1);
    std::memset(g_GuideTexts, 0, sizeof g_GuideTexts);
    ASSERT_EQ(LoadGuideTexts(path.c_str()), 1);
    EXPECT_STREQ(g_GuideTexts[22].text[1], "Today is outlined.");
    EXPECT_EQ(std::memcmp(g_GuideTexts, full, sizeof full), 0);
}

TEST_F(WorldDataFiles, WritersAndReadersRoundTrip)
{
    BuildGuideData(g_GuideData);
    ASSERT_EQ(SaveGuideData(path.c_str()), 1);
    // A read-only file is made writable again before it is written.
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    status.m_attribute |= CFile::readOnly;
    ASSERT_TRUE(CFile::SetStatus(path.c_str(), status));
    ASSERT_EQ(SaveGuideData(path.c_str()), 1);
    std::memset(g_GuideData, 0, sizeof g_GuideData);
    ASSERT_EQ(LoadGuideData(path.c_str()), 1);
    EXPECT_EQ(g_GuideData[1][0].used, 1);
    EXPECT_EQ(g_GuideData[74][0].x, -180);
    EXPECT_EQ(g_GuideData[104][1].colour, 1);
    EXPECT_EQ(g_GuideData[2][0].used, 0);

    SetKeyedEntry(3, 1, 2005, 12, 24, 0);
    ASSERT_EQ(SaveKeyedTable(path.c_str()), 1);
    ClearKeyedTable();
    ASSERT_EQ(LoadKeyedTable(path.c_str()), 1);
    EXPECT_EQ(FindKeyedEntry(2005, 12, 24, 0), 3);
}

TEST_F(WorldDataFiles, StopTimerTable)
{
    for (int i = 0; i < 20; ++i) ASSERT_EQ(AddKeyedEntry(2005, 1 + i % 12, 1 + i, 0), 1) << i;
    EXPECT_EQ(Count(2, 6), 0);
    EXPECT_EQ(AddKeyedEntry(2006, 1, 1, 0), 0);  // the 21st
    EXPECT_EQ(Count(2, 6), 1);
    ASSERT_EQ(RemoveKeyedEntry(2005, 6, 6, 0), 1);
    EXPECT_EQ(RemoveKeyedEntry(2005, 6, 6, 0), 0);
    EXPECT_EQ(AddKeyedEntry(2006, 1, 1, 0), 1);
    EXPECT_EQ(FindKeyedEntry(2006, 1, 1, 0), 5);  // the freed slot
    // A key that is present is refused with the same message.
    EXPECT_EQ(AddKeyedEntry(2006, 1, 1, 0), 0);
    EXPECT_EQ(Count(2, 6), 2);
    EXPECT_EQ(FindKeyedEntry(2006, 1, 1, 1), -1);
    ToggleKeyedEntry(2006, 1, 1, 0);
    EXPECT_EQ(FindKeyedEntry(2006, 1, 1, 0), -1);
    ToggleKeyedEntry(2006, 1, 1, 0);
    EXPECT_EQ(FindKeyedEntry(2006, 1, 1, 0), 5);
    EXPECT_TRUE(TakeStopTimer(2006, 1, 1));
    EXPECT_FALSE(TakeStopTimer(2006, 1, 1));
    // A used byte other than 1 is found but counts as free for adding.
    ClearKeyedTable();
    SetKeyedEntry(0, 2, 2007, 3, 3, 0);
    EXPECT_EQ(FindKeyedEntry(2007, 3, 3, 0), 0);
    EXPECT_EQ(AddKeyedEntry(2007, 4, 4, 0), 1);
    EXPECT_EQ(FindKeyedEntry(2007, 4, 4, 0), 0);
    EXPECT_EQ(FindKeyedEntry(2007, 3, 3, 0), -1);
}

}  // namespace
