#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/block_file.h"
#include "graphics/ui_pictures.h"
#include "graphics/graphics_test_util.h"
#include "saveload/file_lists.h"
#include "saveload/save_file.h"
#include "saveload/save_messages.h"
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

// A damaged scenario keeps its place in the list as an unusable entry, so
// that its load fails naming the file as no valid save file; a save file
// without the new-game flag stays out.
TEST_F(NewGameListTest, AFileThatIsNoSaveFileIsListedUnusableAndItsLoadNamesIt)
{
    const std::string folder = scratch + "\\";
    WriteHeaderFile(RealPath(folder + "good.qzd").string(), 1, 0, "good");
    WriteHeaderFile(RealPath(folder + "save.qzd").string(), 0, 0, "save");
    std::vector<char> bytes;
    {
        std::ifstream in(RealPath(folder + "good.qzd"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 64u);
    auto damaged = [&](const char* name, size_t keep, size_t zeroed) {
        std::vector<char> copy(bytes.begin(), bytes.begin() + long(keep));
        std::fill(copy.begin(), copy.begin() + long(std::min(zeroed, keep)), 0);
        std::ofstream out(RealPath(folder + name), std::ios::binary | std::ios::trunc);
        out.write(copy.data(), std::streamsize(copy.size()));
    };
    damaged("cut.qzd", bytes.size() / 2, 0);
    damaged("empty.qzd", 0, 0);
    damaged("zeroed.qzd", bytes.size(), 32);
    const std::vector<std::string> names = {"cut.qzd", "empty.qzd", "good.qzd", "save.qzd", "zeroed.qzd"};

    SaveFileList list;
    FillNewGameList(&list, folder, names, 4);
    ASSERT_EQ(list.GetCount(), 4) << "the save file is not listed";
    const struct {
        const char* name;
        int index;
    } expected[] = {{"cut.qzd", -1}, {"empty.qzd", -1}, {"good.qzd", 2}, {"zeroed.qzd", -1}};
    for (int k = 0; k < 4; ++k) {
        const CSaveFileEntry& entry = list.m_Entries[size_t(k)];
        SCOPED_TRACE(expected[k].name);
        EXPECT_EQ(*entry.m_FileName, expected[k].name);
        EXPECT_EQ(entry.m_iIndex, expected[k].index);
        if (entry.HasValidIndex())
            continue;
        EXPECT_EQ(entry.m_pThumbnail, nullptr);
        EXPECT_EQ(CheckEntryFile(k, &list), 0);
        // Its load is refused naming the file as no valid save file, by
        // the path as the machine names it.
        CSaveLoad state;
        EXPECT_EQ(state.Load(entry.GetPath().c_str(), 0), 0);
        CMessageText message;
        message.SetText(kMsgNotSave.Get(), RealPath(folder + expected[k].name).string().c_str());
        ASSERT_NE(state.m_Message.GetText(), nullptr);
        EXPECT_STREQ(state.m_Message.GetText(), message.GetText());
    }
    // A file that is not there at all cannot be opened.
    CSaveLoad state;
    EXPECT_EQ(state.Load((folder + "gone.qzd").c_str(), 0), 0);
    CMessageText message;
    message.SetText(kMsgOpen.Get(), RealPath(folder + "gone.qzd").string().c_str());
    EXPECT_STREQ(state.m_Message.GetText(), message.GetText());

    // The UI pictures ask the same of the program's new-game list: only
    // the good file has a header, and indices outside the list have none.
    struct KeepServices {
        UiPictureServices saved = g_UiPictureServices;
        ~KeepServices()
        {
            g_UiPictureServices = saved;
            g_NewGameList.Clear();
        }
    } keep;
    ConnectNewGameListServices();
    FillNewGameList(&g_NewGameList, folder, names, 4);
    for (int k = -1; k <= 4; ++k)
        EXPECT_EQ(NewGameEntryHasHeader(k), k == 2 ? TRUE : FALSE) << k;
}

}  // namespace
