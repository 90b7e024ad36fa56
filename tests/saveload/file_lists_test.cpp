#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/block_file.h"
#include "graphics/graphics_test_util.h"
#include "saveload/file_lists.h"
#include "saveload/save_header.h"
#include "world/scenario_identity.h"

namespace {

// Header-only files: a container whose caller area is the header block.
void WriteHeaderFile(const std::string& path, int newGame, int number, const char* name)
{
    ResetScenarioIdentity();
    g_bNewGame = newGame;
    g_nScenarioNumber = number;
    std::strcpy(g_szScenarioName, name);
    std::vector<BYTE> block(GetSaveHeaderSize(), 0);
    WriteSaveHeader(block.data());
    for (uint32_t i = 0; i < SAVE_THUMBNAIL_BYTES; ++i) block[SAVE_HEADER_PIXELS + i] = BYTE(i * 7 + number);
    BYTE* image = nullptr;
    ASSERT_TRUE(CBlockFile::BuildHeader(1, uint32_t(block.size()), &image));
    std::memcpy(image + 32, block.data(), block.size());
    CBlockFile file;
    ASSERT_TRUE(file.CreateForWrite(image, path.c_str()));
    file.WriteChecksums();
    file.CloseWrite();
    free(image);
}

class NewGameListTest : public GraphicsFixture {};

TEST_F(NewGameListTest, TheListKeepsNewGameFilesAndSlidesItsThumbnailWindow)
{
    const std::string folder = scratch + "\\";
    // Six scenarios and a save file among them, which takes no index.
    for (int k = 0; k < 6; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "s%d.qzd", k);
        WriteHeaderFile(RealPath(folder + name).string(), 1, k % 4, name);
        if (k == 2) WriteHeaderFile(RealPath(folder + "save.qzd").string(), 0, 0, "save");
    }
    SaveFileList list;
    list.m_iWindowSize = 4;
    const char* order[] = {"s0.qzd", "s1.qzd", "s2.qzd", "save.qzd", "s3.qzd", "s4.qzd", "s5.qzd"};
    for (const char* name : order) {
        CSaveFileEntry entry;
        const int n = list.GetCount();
        if (ReadNewGameEntry(RealPath(folder).string() + "/", &list, name, n, n < 4 ? 1 : 0, &entry))
            list.m_Entries.push_back(entry);
    }
    ASSERT_EQ(list.GetCount(), 6) << "the save file is not listed";
    list.m_iWindowStart = 0;
    list.m_iWindowEnd = 4;
    EXPECT_STREQ(list.m_Entries[3].m_FileName->c_str(), "s3.qzd");
    EXPECT_EQ(list.m_Entries[5].m_iScenarioNumber, 1);
    EXPECT_STREQ(list.m_Entries[2].m_GameName->c_str(), "s2.qzd");
    auto thumbnails = [&] {
        std::vector<int> held;
        for (int k = 0; k < list.GetCount(); ++k)
            if (list.m_Entries[size_t(k)].m_pThumbnail) held.push_back(k);
        return held;
    };
    EXPECT_EQ(thumbnails(), (std::vector<int>{0, 1, 2, 3}));

    GetListEntry(&list, 5, 1);
    EXPECT_EQ(list.m_iWindowStart, 2);
    EXPECT_EQ(list.m_iWindowEnd, 6);
    EXPECT_EQ(thumbnails(), (std::vector<int>{2, 3, 4, 5}));
    GetListEntry(&list, 0, 1);
    EXPECT_EQ(list.m_iWindowStart, 0);
    EXPECT_EQ(list.m_iWindowEnd, 4);
    EXPECT_EQ(thumbnails(), (std::vector<int>{0, 1, 2, 3}));

    // Outside the list: the default entry, nothing loaded.
    EXPECT_EQ(&GetListEntry(&list, -1, 1), &g_DefaultSaveFileEntry);
    EXPECT_EQ(&GetListEntry(&list, 6, 1), &g_DefaultSaveFileEntry);
    EXPECT_EQ(list.m_iWindowStart, 0);
    EXPECT_EQ(CheckEntryFile(4, &list), 1);

    // Copies share texts and count the thumbnail.
    CSaveFileEntry copy = list.m_Entries[0];
    EXPECT_EQ(copy.m_GameName.get(), list.m_Entries[0].m_GameName.get());
    EXPECT_EQ(copy.m_pThumbnail, list.m_Entries[0].m_pThumbnail);
}

}  // namespace
