// The save/load controller's flows around a load and a save: the sound work
// of a load, the interactive prompts and dialogs driven through the
// stand-in's dialog hooks, and the preview of the file dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/bench_state.h"
#include "core/block_file.h"
#include "core/engine.h"
#include "core/folders.h"
#include "core/message_text.h"
#include "platform/window/afxwin.h"
#include "platform/window/commdlg.h"
#include "platform/window/dialog_controls.h"
#include "platform/gdi/gdi.h"
#include "platform/system/path.h"
#include "platform/window/window.h"
#include "saveload/save_dialog.h"
#include "saveload/save_file.h"
#include "saveload/save_header.h"
#include "sound/sound_manager.h"
#include "tests/saveload/save_world_fixture.h"
#include "tests/sound/sound_test_util.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/scenario_identity.h"

namespace {

// The save world with a sound manager on the generated bank.
struct SoundWorldFixture : SaveFileFixture {
    TestSoundManager sound;
    CSoundManager* manager = nullptr;

    void SetUp() override
    {
        SaveFileFixture::SetUp();
        ASSERT_TRUE(sound.Start());
        manager = sound.manager;
    }
    void TearDown() override
    {
        sound.Stop();
        g_bTitleResultMode = 0;
        g_bLoaderRunning.store(0);
        g_nPendingLoadSound.store(0);
        SaveFileFixture::TearDown();
    }
};

// Every load stops all sound first; a successful one outside the title
// card's result mode silences players 1 to 6 and fades them back in over a
// second. On the loader thread both wait for the main thread's sound update.
TEST_F(SoundWorldFixture, ALoadStopsTheSoundAndFadesTheWorldPlayersBackIn)
{
    BuildWorld();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    ASSERT_EQ(state.Save(path.c_str()), 1);
    struct Case {
        int titleMode;
        bool loaderRunning;
        bool goodPath;
        bool fadeIn;
    } const cases[] = {
        {0, false, true, true},
        {1, false, true, false},   // the title card plays its own opening
        {0, false, false, false},  // a failed load only stops
        {0, true, true, true},     // from the loader: at the next sound update
    };
    for (const Case& c : cases) {
        const uint32_t all = 0xFFFFFFFFu;
        manager->FadePlayers(0, 1.0f, &all);
        CSoundRef shot = manager->m_KeyedPlayer.PlayManaged(158, 0.8f);
        ASSERT_EQ(manager->m_KeyedPlayer.GetCount(), 1u);
        g_bTitleResultMode = c.titleMode;
        g_bLoaderRunning.store(c.loaderRunning ? 1 : 0);
        const int result = state.LoadQuiet(nullptr, c.goodPath ? path.c_str() : "no such file.qzd");
        EXPECT_EQ(result, c.goodPath ? 1 : 0);
        if (c.loaderRunning) {
            EXPECT_EQ(manager->m_KeyedPlayer.GetCount(), 1u) << "nothing touched from the loader thread";
            EXPECT_EQ(manager->m_pFades[6], nullptr);
            g_bLoaderRunning.store(0);
            RunPendingLoadSound();
        }
        EXPECT_EQ(manager->m_KeyedPlayer.GetCount(), 0u) << c.titleMode << c.goodPath;
        EXPECT_EQ(manager->m_pFades[0], nullptr) << "the keyed player is never faded";
        EXPECT_FLOAT_EQ(manager->m_KeyedPlayer.GetVolume(), 1.0f);
        if (c.fadeIn) {
            EXPECT_FLOAT_EQ(manager->m_BgmPlayer.GetVolume(), 0.0f);
            ASSERT_NE(manager->m_pFades[6], nullptr);
            EXPECT_FLOAT_EQ(manager->m_pFades[6]->target, 1.0f);
            EXPECT_EQ(manager->m_pFades[6]->durationMs, 1000u);
        } else {
            EXPECT_FLOAT_EQ(manager->m_BgmPlayer.GetVolume(), 1.0f) << c.titleMode << c.goodPath;
            EXPECT_EQ(manager->m_pFades[6], nullptr);
        }
        EXPECT_EQ(g_nPendingLoadSound.load(), 0);
    }
}


const uint32_t kEveryPlayerMask = 0xFFFFFFFFu;

// What the player does in the file dialog, and the boxes the flows show.
std::function<void(HWND)> g_player;
int g_dialogsRun = 0;
struct Box {
    std::string caption, text;
    UINT type;
};
std::vector<Box> g_boxes;
std::deque<int> g_answers;

void Player(HWND dialog)
{
    ++g_dialogsRun;
    if (g_player)
        g_player(dialog);
}

int AnswerBox(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    g_boxes.push_back({caption ? caption : "", text ? text : "", type});
    if (g_answers.empty())
        return IDCANCEL;
    const int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

std::string ItemText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// A save world with sound, a main window and a player at the file dialog.
struct FlowFixture : SoundWorldFixture {
    std::unique_ptr<CWinApp> app;
    CWnd main;
    // A folder per test: the tests may run side by side in the same folder.
    std::string folder =
        std::string("scratch_flows_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    int (*savedBox)(HWND, LPCSTR, LPCSTR, UINT) = nullptr;

    void SetUp() override
    {
        SoundWorldFixture::SetUp();
        ASSERT_TRUE(PlatformVideoInit());
        app = std::make_unique<CWinApp>("FlowTest");
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                  nullptr));
        app->m_pMainWnd = &main;
        GetEngineHooks().enterDialogMode = [](CDialogModeState*, int, float) { return TRUE; };
        GetEngineHooks().leaveDialogMode = [](CDialogModeState*) {};
        savedBox = CMessageText::s_pfnMessageBox;
        CMessageText::s_pfnMessageBox = &AnswerBox;
        PlatformSetFileDialogDriver(&Player);
        g_player = nullptr;
        g_dialogsRun = 0;
        g_boxes.clear();
        g_answers.clear();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        PlatformSetFileDialogDriver(nullptr);
        g_player = nullptr;
        CMessageText::s_pfnMessageBox = savedBox;
        GetEngineHooks().enterDialogMode = nullptr;
        GetEngineHooks().leaveDialogMode = nullptr;
        g_iLanguage = 0;
        app->m_pMainWnd = nullptr;
        main.DestroyWindow();
        app.reset();
        for (const auto& e : std::filesystem::directory_iterator(folder))
            SetFileAttributeBits(ResolveBack(e.path().string()).c_str(), 0, 0);
        std::filesystem::remove_all(folder);
        SoundWorldFixture::TearDown();
    }
    static std::string ResolveBack(const std::string& posix) { return ToWindowsPath(posix); }
    std::string Path(const std::string& name) const { return folder + "\\" + name; }
    // The built world, English texts, and a save/load object that starts its
    // dialogs in the test's folder and saves quickly without a thumbnail.
    void ReadyToSave(CSaveLoad* state)
    {
        BuildWorld();
        g_iLanguage = 1;
        state->Init(&main);
        state->m_strFolder = folder + "\\";
        state->m_bThumbnail = 0;
        state->m_iCompression = 1;
    }
    std::vector<BYTE> Cells() const { return {map->m_pCells, map->m_pCells + CELLMAP_BYTES}; }

    // A file that holds only a header block: the given date, and one marked
    // pixel (x 3 of the top row, blue 0x11, green 0x22, red 0x33).
    std::string WriteHeaderFile(const std::string& name, int32_t year, int32_t second)
    {
        std::vector<BYTE> block(GetSaveHeaderSize(), 0);
        WriteSaveHeader(block.data());
        ClearThumbnail(block.data());
        const int32_t date[6] = {year, 12, 24, 14, 5, second};
        std::memcpy(&block[SAVE_HEADER_INFO + 12], date, sizeof date);
        const size_t pixel = SAVE_HEADER_PIXELS + (size_t(127) * 128 + 3) * 4;
        block[pixel] = 0x11;
        block[pixel + 1] = 0x22;
        block[pixel + 2] = 0x33;
        BYTE* image = nullptr;
        EXPECT_TRUE(CBlockFile::BuildHeader(1, uint32_t(block.size()), &image));
        std::memcpy(image + 32, block.data(), block.size());
        CBlockFile file;
        const std::string path = Path(name);
        EXPECT_TRUE(file.CreateForWrite(image, path.c_str()));
        file.WriteChecksums();
        file.CloseWrite();
        free(image);
        return path;
    }
};

// The preview follows the selection: a save file's thumbnail and four
// values, the blank picture and no values for a file that is none, the
// long date form from year 10000, no reopening of the file shown; F1 over
// the preview gives no help, the labels are underlined, and OK takes the
// selected path.
TEST_F(FlowFixture, TheFileDialogPreviewsTheSelectedSaveFile)
{
    ResetScenarioIdentity();
    WriteHeaderFile("spring.qzd", 2005, 9);
    WriteHeaderFile("far.qzd", 12000, 9);
    std::ofstream(folder + "/notes.txt") << "not a save file";
    CSaveLoad state;
    state.Init(&main);
    state.m_strFolder = folder + "\\";

    static FlowFixture* self;
    self = this;
    g_player = [](HWND dialog) {
        HWND child = PlatformFileDialogChild(dialog);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(ItemText(child, 1001), "\x83Q\x81[\x83\x80\x96\xBC:") << "the labels of the current language";
        EXPECT_EQ(ItemText(child, 1004), "\x93S\x93\xB9\x89\xEF\x8E\xD0\x96\xBC:");
        EXPECT_EQ(ItemText(child, 1005), "");
        EXPECT_EQ(ItemText(child, 1009), "");
        HWND preview = GetDlgItem(child, 1000);
        const auto shown = [&] { return reinterpret_cast<HBITMAP>(SendMessageA(preview, STM_GETIMAGE, IMAGE_BITMAP, 0)); };
        HBITMAP blank = shown();
        ASSERT_NE(blank, nullptr) << "the blank picture from the start";
        RECT r{};
        GetClientRect(preview, &r);
        EXPECT_EQ(r.right, 128);
        EXPECT_EQ(r.bottom, 128);

        ASSERT_TRUE(PlatformFileDialogSelect(dialog, "spring.qzd"));
        EXPECT_EQ(ItemText(child, 1009), "\x97\xD5\x8A\x43\x93\x73\x8E\x73");
        EXPECT_EQ(ItemText(child, 1010), "2005/12/24 14:05:09");
        EXPECT_EQ(ItemText(child, 1011), "\x93\x8C\x8B\x9E");
        EXPECT_EQ(ItemText(child, 1012), "\x82\x70\x82\x79");
        HBITMAP thumbnail = shown();
        ASSERT_NE(thumbnail, blank);
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(thumbnail, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 128);
        EXPECT_EQ(static_cast<const uint32_t*>(bm.bmBits)[3] & 0xFFFFFF, 0x332211u) << "top row, x 3";

        PlatformFileDialogSelect(dialog, "far.qzd");
        EXPECT_EQ(ItemText(child, 1010), "12000/12/24 14:05:09");
        PlatformFileDialogSelect(dialog, "notes.txt");
        EXPECT_EQ(shown(), blank);
        for (int id = 1009; id <= 1015; ++id)
            EXPECT_EQ(ItemText(child, id), "") << id;

        // The file shown is not read again for the same path.
        PlatformFileDialogSelect(dialog, "spring.qzd");
        self->WriteHeaderFile("spring.qzd", 2006, 30);
        PlatformFileDialogSelect(dialog, "spring.qzd");
        EXPECT_EQ(ItemText(child, 1010), "2005/12/24 14:05:09");

        // F1 over the preview and its texts: no help; elsewhere the request
        // goes on to the dialog.
        for (int id : {1000, 1004, 1012, 1015})
            PlatformFileDialogHelp(dialog, id);
        EXPECT_EQ(PlatformFileDialogHelpShown(dialog), 0);
        HELPINFO other{sizeof(HELPINFO), HELPINFO_WINDOW, 1100, nullptr, 0, POINT{0, 0}};
        SendMessageA(child, WM_HELP, 0, reinterpret_cast<LPARAM>(&other));
        EXPECT_EQ(PlatformFileDialogHelpShown(dialog), 1);

        // The labels' underlines, from the foot of the label to the end of
        // its value: label 1001 ends at dialog unit 12 (19 pixels), 1004 at 45
        // (73 pixels); labels start at 100 units (150 pixels), values end at
        // 416 units (624 pixels).
        SendMessageA(child, WM_PAINT, 0, 0);
        HDC dc = GetDC(child);
        BITMAP picture{};
        ASSERT_TRUE(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof picture, &picture));
        const auto at = [&](int x, int y) {
            return static_cast<const uint32_t*>(picture.bmBits)[y * picture.bmWidthBytes / 4 + x] & 0xFFFFFF;
        };
        for (auto [x, y] : {std::pair{150, 19}, {400, 19}, {623, 19}, {300, 73}})
            EXPECT_EQ(at(x, y), 0xB0B0B0u) << x << "," << y;
        EXPECT_NE(at(150, 18), 0xB0B0B0u);
        EXPECT_NE(at(624, 19), 0xB0B0B0u) << "the end point is not drawn";
        ReleaseDC(child, dc);

        EXPECT_TRUE(PlatformFileDialogPress(dialog, IDOK));
    };
    EXPECT_EQ(state.RunFileDialog(1), 1);
    EXPECT_EQ(g_dialogsRun, 1);
    EXPECT_EQ(state.m_strChosenPath, folder + "\\spring.qzd");
    EXPECT_EQ(state.GetChosenFolder(), folder + "\\");
    EXPECT_EQ(state.m_strFileName, "spring.qzd");
    EXPECT_TRUE(IsWindowEnabled(main.m_hWnd)) << "the owner is enabled again";

    // A cancelled dialog chooses nothing.
    g_player = [](HWND dialog) { PlatformFileDialogPress(dialog, IDCANCEL); };
    EXPECT_EQ(state.RunFileDialog(0), 2);
    EXPECT_EQ(state.m_strChosenPath, folder + "\\spring.qzd");
}

// The prompts of leaving the game, as the player answers them.
TEST_F(FlowFixture, ThePromptsAnswerAsThePlayerChooses)
{
    CSaveLoad state;
    ReadyToSave(&state);
    struct Case {
        int (CSaveLoad::*flow)();
        std::vector<int> answers;
        bool dialogOk;
        int result;
        int dialogs;
        bool stopped;
        const char* caption;
        const char* text;
    } const cases[] = {
        {&CSaveLoad::ConfirmExit, {IDYES}, true, 1, 0, true, "EXIT", "May I exit game ?"},
        {&CSaveLoad::ConfirmExit, {IDNO}, true, 0, 0, false, "EXIT", "May I exit game ?"},
        {&CSaveLoad::ConfirmSaveBeforeExit, {IDYES}, true, 1, 1, true, "EXIT",
         "It saves and exit game with the Yes button."},
        {&CSaveLoad::ConfirmSaveBeforeExit, {IDYES}, false, 0, 1, false, "EXIT", "with the Cancel button."},
        {&CSaveLoad::ConfirmSaveBeforeExit, {IDNO}, true, 1, 0, true, "EXIT", "without saving with the No button."},
        {&CSaveLoad::ConfirmSaveBeforeClose, {IDCANCEL}, true, 0, 0, false, "CLOSE",
         "Does it save, before closing the present map ?"},
        {&CSaveLoad::ConfirmSaveBeforeClose, {IDYES}, true, 1, 1, true, "CLOSE", "It saves and closes"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder + "/leaving.qzd");
        g_boxes.clear();
        g_answers.assign(c.answers.begin(), c.answers.end());
        g_dialogsRun = 0;
        static bool dialogOk;
        dialogOk = c.dialogOk;
        g_player = [](HWND dialog) {
            PlatformFileDialogSelect(dialog, "leaving");
            PlatformFileDialogPress(dialog, dialogOk ? IDOK : IDCANCEL);
        };
        CSoundRef shot = manager->m_KeyedPlayer.PlayManaged(158, 0.8f);
        EXPECT_EQ((state.*c.flow)(), c.result) << c.text;
        EXPECT_EQ(g_dialogsRun, c.dialogs) << c.text;
        EXPECT_EQ(manager->m_KeyedPlayer.GetCount(), c.stopped ? 0u : 1u) << c.text;
        ASSERT_EQ(g_boxes.size(), 1u) << c.text;
        EXPECT_EQ(g_boxes[0].caption, c.caption);
        EXPECT_NE(g_boxes[0].text.find(c.text), std::string::npos) << g_boxes[0].text;
        const bool saved = c.dialogs == 1 && c.result == 1;
        EXPECT_EQ(std::filesystem::exists(folder + "/leaving.qzd"), saved) << c.text;
        manager->m_KeyedPlayer.StopAll();
    }

    // A save that fails shows its box with the flow's caption word.
    g_boxes.clear();
    g_answers = {IDYES, IDOK};
    SetFileAttributeBits(Path("leaving.qzd").c_str(), 0, 0);
    ASSERT_EQ(state.SaveToFile(Path("leaving.qzd").c_str()), 1);
    ASSERT_EQ(SetFileAttributeBits(Path("leaving.qzd").c_str(), 1, 0), 1);
    g_player = [](HWND dialog) {
        PlatformFileDialogSelect(dialog, "leaving.qzd");
        PlatformFileDialogPress(dialog, IDOK);  // refused: the file is read-only
        PlatformFileDialogSelect(dialog, "blocked\\leaving.qzd");
        PlatformFileDialogPress(dialog, IDOK);  // refused: no such folder
    };
    EXPECT_EQ(state.ConfirmSaveBeforeClose(), 0) << "the dialog kept refusing, then was left";
    g_boxes.clear();
    g_answers = {IDYES, IDOK};
    static std::string target;
    target = Path("late.qzd");
    g_player = [](HWND dialog) {
        PlatformFileDialogSelect(dialog, "late.qzd");
        PlatformFileDialogPress(dialog, IDOK);
        // Between the dialog and the save a read-only file took the name.
        std::ofstream(ResolvePath(target)) << "taken";
        SetFileAttributeBits(target.c_str(), 1, 0);
    };
    EXPECT_EQ(state.ConfirmSaveBeforeClose(), 0);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].caption, "CLOSE Error");
    EXPECT_NE(g_boxes[1].text.find("Opening of file \"" + folder + "/late.qzd\""), std::string::npos)
        << "the file named as the machine names it: " << g_boxes[1].text;
}

// The open dialog loads the chosen file into the world and fades the sound
// in; a file that is no save file is refused with a box and changes
// nothing; the save dialog can take the last path again without a dialog.
TEST_F(FlowFixture, TheLoadAndSaveDialogsTakeTheChosenFile)
{
    CSaveLoad state;
    ReadyToSave(&state);
    static std::string chosen;
    chosen = "world";
    g_player = [](HWND dialog) {
        PlatformFileDialogSelect(dialog, chosen.c_str());
        PlatformFileDialogPress(dialog, IDOK);
    };
    const std::vector<BYTE> marked = Cells();
    std::string path;
    ASSERT_EQ(state.SaveWithDialog(nullptr, 0, &path), 1);
    EXPECT_EQ(path, folder + "\\world.qzd") << "the default extension is added";
    g_dialogsRun = 0;
    ASSERT_EQ(state.SaveWithDialog(nullptr, 1, &path), 1) << "the last path again";
    EXPECT_EQ(g_dialogsRun, 0);

    RemoveAllCellObjects(map.get());
    const std::vector<BYTE> empty = Cells();
    ASSERT_FALSE(empty == marked);
    std::ofstream(folder + "/notes.txt") << "not a save file";
    chosen = "notes.txt";
    path.clear();
    EXPECT_EQ(state.LoadWithDialog(nullptr, 1, &path), 0);
    EXPECT_TRUE(path.empty());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "OPEN Error");
    EXPECT_NE(g_boxes[0].text.find(folder + "/notes.txt\""), std::string::npos)
        << "the file named as the machine names it: " << g_boxes[0].text;
    EXPECT_TRUE(Cells() == empty) << "a refused file changes nothing";

    chosen = "world.qzd";
    manager->FadePlayers(0, 1.0f, &kEveryPlayerMask);
    ASSERT_EQ(state.LoadWithDialog(nullptr, 1, &path), 1);
    EXPECT_EQ(path, folder + "\\world.qzd");
    EXPECT_TRUE(Cells() == marked);
    ASSERT_NE(manager->m_pFades[6], nullptr) << "the world players fade back in";
    EXPECT_FLOAT_EQ(manager->m_BgmPlayer.GetVolume(), 0.0f);

    // Checking only (doLoad 0) leaves the world and the sound alone.
    RemoveAllCellObjects(map.get());
    manager->FadePlayers(0, 1.0f, &kEveryPlayerMask);
    ASSERT_EQ(state.LoadWithDialog(nullptr, 0, &path), 1);
    EXPECT_TRUE(Cells() == empty);
    EXPECT_EQ(manager->m_pFades[6], nullptr);
}

// The accessors the flows use.
TEST_F(FlowFixture, TheDialogStartsFromTheRememberedFolderAndName)
{
    CSaveLoad state;
    EXPECT_EQ(state.GetDefaultFileName(1), "SaveData.qzd");
    EXPECT_EQ(state.GetDefaultFileName(0), "");
    state.m_strFileName = "mine.qzd";
    EXPECT_EQ(state.GetDefaultFileName(0), "mine.qzd");
    state.m_strFolder = folder + "\\";
    EXPECT_EQ(state.GetInitialFolder(), folder + "\\");
    state.m_strFolder = "gone_folder\\";
    CString userData;
    EXPECT_EQ(state.GetInitialFolder(), GetUserDataFolder(userData) ? std::string(userData) : std::string());
    EXPECT_STREQ(CSaveLoad::GetSettingsKey(0), "DIR");
    EXPECT_STREQ(CSaveLoad::GetSettingsKey(1), "FILE");
    EXPECT_STREQ(CSaveLoad::GetSettingsKey(2), "-- ERROR --");
    g_iLanguage = 1;
    EXPECT_STREQ(CSaveLoad::GetFlowText(11), "May I exit game ?");
    EXPECT_STREQ(CSaveLoad::GetFlowText(24), "%2 file \"%1\" went wrong.");
    EXPECT_STREQ(CSaveLoad::GetFlowText(16), "Read-out processing of data");
    EXPECT_EQ(CSaveLoad::GetFlowText(25), nullptr);
    EXPECT_EQ(CSaveLoad::GetFlowText(-1), nullptr);
    EXPECT_STREQ(CFileDialogThumbnail::GetPreviewLabel(3), "Company Name:");
    EXPECT_STREQ(CFileDialogThumbnail::GetPreviewLabel(4), "");
}

}  // namespace
