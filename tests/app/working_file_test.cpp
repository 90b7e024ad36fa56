// A device reset while the benchmark runs keeps the running world in the
// hidden working file of the user's own data folder and brings it back once
// the world is rebuilt, through the save/load object the world creation
// makes and the refresh after load.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame_ui.h"
#include "app/window_wiring.h"
#include "app/world_refresh.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/folders.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/system/path.h"
#include "saveload/file_lists.h"
#include "saveload/save_file.h"
#include "shell_fixture.h"
#include "tests/support/window_selections.h"
#include "ui/window_control.h"
#include "ui/window_save.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/scenario_identity.h"

namespace {

class WorkingFileTest : public ShellFixture {
protected:
    // Loses the device in the running phase and runs frames until the world
    // has been rebuilt; returns the phase it ends in.
    int LoseTheDeviceWhileRunning(bool* savedOut, const std::vector<void (*)(const std::string&)>& between = {})
    {
        game->m_iPhase = PHASE_RUNNING;
        g_bBenchStarted = 1;
        g_bSceneSwitching = 0;
        D3D9TestSetLossState(g_pD3DDevice->m_pDevice, D3D9TestLossState::NotReset);
        game->Frame();
        *savedOut = game->m_bStateSaved == 1;
        for (auto step : between) step(path);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while ((game->m_iPhase == PHASE_START_RELOADING || game->m_iPhase == PHASE_RELOADING) &&
               std::chrono::steady_clock::now() < until)
            game->Frame();
        return game->m_iPhase;
    }
    std::vector<BYTE> Cells() const { return {g_pCellMap->m_pCells, g_pCellMap->m_pCells + CELLMAP_BYTES}; }

    std::string path;
};

TEST_F(WorkingFileTest, TheRunningWorldSurvivesADeviceResetAndTheFileGoesAfterTheRestore)
{
    ConnectWorkingFileHooks();
    ConnectWorldRefreshHooks();
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_TRUE(GetWorkingFilePath(&path));
    const std::string userData = ToWindowsPath(std::getenv("XDG_DATA_HOME"));
    EXPECT_EQ(path, userData + "\\TessaronBench\\7d3f9a2c41e84b6b9c05d1e2f8a36b40.qzd");

    // A building the fresh world does not have, and a clock reading.
    const std::vector<BYTE> fresh = Cells();
    PlaceCellObject(g_pCellMap, 13, 0, 0, 70, 70, GetLandGroundLevel(70, 70), 0, 0);
    const std::vector<BYTE> cells = Cells();
    ASSERT_FALSE(cells == fresh);
    g_nGameTimeMs = g_nLastGameTimeMs = 987654321;

    bool saved = false;
    static DWORD attributesAfterSave;
    attributesAfterSave = 0;
    const int phase = LoseTheDeviceWhileRunning(
        &saved, {[](const std::string& p) { attributesAfterSave = GetFileAttributesA(p.c_str()); }});
    EXPECT_TRUE(saved);
    ASSERT_NE(attributesAfterSave, INVALID_FILE_ATTRIBUTES) << "the working file was written";
    EXPECT_EQ(attributesAfterSave & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(phase, PHASE_RUNNING) << "back to the running world";
    EXPECT_EQ(g_bBenchStarted, 1);
    EXPECT_TRUE(Cells() == cells) << "the building came back with the file";
    EXPECT_EQ(g_nGameTimeMs, 987654321);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted once it has served";

    // A working file that does not load back goes as well, and the reload
    // starts afresh with the title card.
    const int failedPhase = LoseTheDeviceWhileRunning(&saved, {[](const std::string& p) {
        SetFileAttributeBits(p.c_str(), 0, 1);
        std::vector<unsigned char> bytes = ScratchDir::ReadAll(ResolvePath(p));
        bytes.resize(bytes.size() / 2);
        ScratchDir::WriteAll(ResolvePath(p), bytes);
        SetFileAttributeBits(p.c_str(), 1, 1);
    }});
    EXPECT_TRUE(saved);
    EXPECT_EQ(failedPhase, PHASE_IDLE);
    EXPECT_EQ(g_bBenchStarted, 0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted after a failed restore too";
}

// The windows' own state rides the working file through a device loss:
// what the running world's windows held before is what they hold after,
// though the fields were changed while the world was gone.
TEST_F(WorkingFileTest, TheWindowsSelectionsSurviveADeviceLoss)
{
    WindowSelectionGuard guard;
    ConnectWorkingFileHooks();
    ConnectWorldRefreshHooks();
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_TRUE(GetWorkingFilePath(&path));
    SetWindowSelections();
    bool saved = false;
    const int phase = LoseTheDeviceWhileRunning(&saved, {[](const std::string&) { SetWindowSelections(1); }});
    EXPECT_TRUE(saved);
    ASSERT_EQ(phase, PHASE_RUNNING);
    for (const WindowSelectionField& f : WindowSelectionFields())
        EXPECT_EQ(WindowSelectionValue(f), ValueAfterRefresh(f)) << f.name;
}

// The whole program as start-up connects it: the benchmark's title card
// loads the first scenario from the new-game folder and the run starts;
// then the device is lost, and the run goes on in the same world.
TEST_F(WorkingFileTest, TheRunningBenchmarkComesBackToItsScenarioAfterADeviceLoss)
{
    std::filesystem::copy(home / "Data" / "NEWGAME", scratch / "Data/NEWGAME");
    // No installation: the folders are found beside the program or in the
    // current directory, as for a copy run from its folder.
    RegisterFolderApplication([](CString&) { return false; });
    struct Unregister {
        ~Unregister() { UnregisterFolderApplication(); }
    } unregister;
    ConnectShellServices();
    // The title card fades, loads the scenario and plays the opening; the
    // map shows 14,150 ms into it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!(game->m_iPhase == PHASE_RUNNING && g_bNewGame == 1 && g_nRunClockMs > 15000) &&
           std::chrono::steady_clock::now() < until)
        game->Frame();
    ASSERT_EQ(game->m_iPhase, PHASE_RUNNING);
    ASSERT_EQ(g_bNewGame, 1) << "a scenario file is running";
    const std::string name = g_szScenarioName;
    const std::vector<BYTE> cells = Cells();
    ASSERT_TRUE(GetWorkingFilePath(&path));

    bool saved = false;
    static DWORD attributesAfterSave;
    attributesAfterSave = INVALID_FILE_ATTRIBUTES;
    const int phase = LoseTheDeviceWhileRunning(
        &saved, {[](const std::string& p) { attributesAfterSave = GetFileAttributesA(p.c_str()); }});
    EXPECT_TRUE(saved);
    EXPECT_NE(attributesAfterSave, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(phase, PHASE_RUNNING);
    EXPECT_EQ(g_bNewGame, 0) << "the working file is a save";
    EXPECT_EQ(name, g_szScenarioName);
    EXPECT_TRUE(Cells() == cells) << "the scenario's city came back";
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // The world came back through the warm-up a load runs, on the new
    // device: the run's frames after it build nothing anew.
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    D3D9TestTakeNewDrawStates(dev);
    for (int i = 0; i < 5; ++i) {
        D3D9TestResetStats(dev);
        game->Frame();
        const D3D9TestStats stats = D3D9TestGetStats(dev);
        EXPECT_EQ(stats.programs, 0u) << "frame " << i << " after the restore";
        EXPECT_EQ(stats.rasteriserStates, 0u) << "frame " << i << " after the restore";
    }
    for (const std::string& words : D3D9TestTakeNewDrawStates(dev))
        ADD_FAILURE() << "met anew after the restore: " << words;
    EXPECT_EQ(game->m_iPhase, PHASE_RUNNING) << "the run goes on";
}


// The loader's last step takes the main window's client area as the frame
// layout and the viewport, and lets measurement and the title card go.
TEST_F(WorkingFileTest, TheLoaderTakesTheMainWindowAsTheLayout)
{
    ConnectWorldRefreshHooks();
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    g_FrameLayout = FrameLayout{};
    g_bMeasurePaused = 1;
    g_bTitlePending = 1;
    UpdateScreenLayout();
    RECT client{};
    frame->GetClientRect(&client);
    EXPECT_EQ(g_FrameLayout.clientRight, client.right);
    EXPECT_EQ(g_FrameLayout.clientBottom, client.bottom);
    EXPECT_EQ(g_FrameLayout.hudHeight, g_WindowTable[1].m_iHeight);
    D3DVIEWPORT9 viewport{};
    g_pD3DDevice->m_pDevice->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, DWORD(client.right));
    EXPECT_EQ(viewport.Height, DWORD(client.bottom));
    EXPECT_EQ(g_bMeasurePaused, 0);
    EXPECT_EQ(g_bTitlePending, 0);
}

}  // namespace
