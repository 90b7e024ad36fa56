// The engine controller on a real device: phases, world creation on the
// loader thread, device recovery, the close guard and the release of every
// engine object.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/bench_app.h"
#include "app/world_refresh.h"
#include "app/dx_input.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "app/game_main.h"
#include "app/main_frame.h"
#include "core/profile.h"
#include "core/message_text.h"
#include "app/shell_messages.h"
#include "graphics/d3d_device.h"
#include "datagen/test_land.h"
#include "saveload/save_file.h"
#include "sim/road_traffic.h"
#include "datagen/gen_palettes.h"
#include "graphics/time_of_day.h"
#include "graphics/ui_pictures.h"
#include "graphics/weather_state.h"
#include "mapview/map_view.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/system/path.h"
#include "platform/system/profile.h"
#include "support/scratch_dir.h"
#include "shell_fixture.h"

namespace {

class EngineTest : public ShellFixture {};

TEST_F(EngineTest, StartLoadsTheWorldAndReleaseClearsEveryPointer)
{
    EXPECT_EQ(g_pGameMain, game);
    EXPECT_EQ(game->m_strTitle, "Tessaron Bench Mark Test");
    EXPECT_FLOAT_EQ(g_AspectRatio, 4.0f / 3.0f);
    game->Frame();
    EXPECT_EQ(game->m_iPhase, PHASE_LOADING);
    EXPECT_EQ(game->m_iPreviousPhase, PHASE_START_LOADING);
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    EXPECT_EQ(game->m_iPreviousPhase, PHASE_LOADING);
    EXPECT_EQ(g_bLoaderRunning.load(), 0);
    EXPECT_EQ(game->m_bWorldFailed, 0);
    EXPECT_EQ(game->m_bUiStep, 1);
    // Every object whose subsystem is part of the program exists.
    for (const char* name : {"g_pD3DDevice", "g_pDeviceStateSnapshot", "g_pDXInput", "g_pTextRenderers",
                             "g_BenchResultPanel", "g_pCellMap", "g_PieceTypeTable", "g_TrackGeometry",
                             "g_pTimeOfDayPalette", "g_pMeshCache", "g_pTextureCache", "g_pTimeOfDayColour",
                             "g_IsoView", "g_Land", "g_MapView", "g_SystemMonitor", "g_FireworksManager"})
        EXPECT_TRUE(PointerSet(name)) << name;
    // The initialisation read the machine into the system record: the
    // processor, the drawing device and its memory (the software renderer
    // here may use far more than the 128 MB below which textures go 16-bit).
    EXPECT_NE(BenchSystemText(game->m_SystemRecord, SYSTEM_PROCESSOR)[0], '\0');
    EXPECT_NE(BenchSystemText(game->m_SystemRecord, SYSTEM_CARD_NAME)[0], '\0');
    EXPECT_GE(BenchDisplayMemoryMb(game->m_SystemRecord), 128);
    const char processor[] = "kept across a reset";
    std::memcpy(game->m_SystemRecord.text + 1100, processor, sizeof(processor));
    // The shortcut keys came from the data file written by the generator.
    EXPECT_EQ(g_ShortcutKeys[12].key, 53);

    game->Release();
    for (const EnginePointer& p : g_EnginePointers) {
        if (std::string(p.name) != "g_pGameMain") {
            EXPECT_EQ(*p.pointer, nullptr) << p.name;
        }
    }
    EXPECT_EQ(game->m_pLoadingScreen, nullptr);
    // The record outlives the release (the next initialisation fills it).
    EXPECT_STREQ(BenchSystemText(game->m_SystemRecord, SYSTEM_PROCESSOR), processor);
    game->Release();  // nothing left: does nothing
    EXPECT_EQ(g_pD3DDevice, nullptr);
}

TEST_F(EngineTest, TheRunningPhaseDrawsTheMapOnceTheBenchmarkHasStarted)
{
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_NE(g_MapView, nullptr);
    // The view reset put the map on the client area at the controller's zoom.
    EXPECT_FLOAT_EQ(g_MapView->m_fZoom, game->m_fZoom);
    EXPECT_GT(g_MapView->m_MainView.viewport.Width, 0u);
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    // A landscape in place of a scenario's land, so that the map has cells.
    GenerateTestLand(g_Land->m_Grid);
    g_MapView->UpdateVisibleCells();

    // Idle: no map.
    D3D9TestResetStats(dev);
    game->Frame();
    const uint64_t idleDraws = D3D9TestGetStats(dev).drawCalls;
    g_bBenchStarted = 1;
    game->Frame();  // idle -> running
    EXPECT_EQ(game->m_iPhase, PHASE_RUNNING);
    D3D9TestResetStats(dev);
    game->Frame();
    EXPECT_GT(D3D9TestGetStats(dev).drawCalls, idleDraws + 100);

    // The map is hidden while the scenes switch: the frame draws what the
    // idle frame draws and the windows the running UI step opened (the
    // title card), a handful of draws against the map's hundreds.
    g_bSceneSwitching = 1;
    D3D9TestResetStats(dev);
    game->Frame();
    EXPECT_LT(D3D9TestGetStats(dev).drawCalls, idleDraws + 100);
}

TEST_F(EngineTest, APhaseOutsideTheMachineOnlyPresents)
{
    game->m_iPhase = 9;
    game->Frame();
    game->Frame();
    EXPECT_EQ(game->m_iPhase, 9);
    EXPECT_EQ(g_bLoaderRunning.load(), 0);
    EXPECT_EQ(g_pCellMap, nullptr);
}

TEST_F(EngineTest, NoRecoveryWhileTheLoaderRunsAndNoResetOnActivation)
{
    game->m_iPhase = PHASE_LOADING;
    g_bLoaderRunning.store(1);  // as while the loader builds the world
    CD3DDevice* device = g_pD3DDevice;
    D3D9TestSetLossState(device->m_pDevice, D3D9TestLossState::NotReset);
    game->Frame();
    SendMessageA(frame->m_hWnd, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(g_pD3DDevice, device);
    EXPECT_EQ(device->m_pDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(game->m_iPhase, PHASE_LOADING);
    EXPECT_EQ(game->m_bReloadRequested, 0);

    g_bLoaderRunning.store(0);
    game->Frame();  // now the device is rebuilt and a reload starts
    EXPECT_EQ(game->m_iPhase, PHASE_START_RELOADING);
    EXPECT_EQ(game->m_bReloadRequested, 1);
    ASSERT_NE(g_pD3DDevice, nullptr);
    EXPECT_EQ(g_pD3DDevice->m_pDevice->TestCooperativeLevel(), D3D_OK);
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    EXPECT_EQ(game->m_bReloadRequested, 0);
    EXPECT_NE(g_pCellMap, nullptr);
}

TEST_F(EngineTest, ADisplayChangeGivesTheApplicationTheScreenSize)
{
    // A size the screen cannot have, as before the display changed.
    app->m_iScreenWidth = 3;
    app->m_iScreenHeight = 2;
    const int deviceWidth = g_pD3DDevice->m_iScreenWidth;
    SendMessageA(frame->m_hWnd, WM_DISPLAYCHANGE, 32, 0);
    EXPECT_EQ(app->m_iScreenWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(app->m_iScreenHeight, GetSystemMetrics(SM_CYSCREEN));
    // The device keeps its creation arguments.
    EXPECT_EQ(g_pD3DDevice->m_iScreenWidth, deviceWidth);
}

// The device check on its own: usable, lost (wait), waiting for a reset
// while the loader runs (wait), and waiting for a reset otherwise: the
// device and everything on it are made again and the reload begins.
TEST_F(EngineTest, TheDeviceCheckAnswersAndRecovers)
{
    struct Case {
        const char* label;
        D3D9TestLossState state;
        int loader;
        BOOL usable;
        bool rebuilt;
    } cases[] = {
        {"usable", D3D9TestLossState::None, 0, TRUE, false},
        {"lost", D3D9TestLossState::Lost, 0, FALSE, false},
        {"reset while loading", D3D9TestLossState::NotReset, 1, FALSE, false},
        {"reset", D3D9TestLossState::NotReset, 0, FALSE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        game->m_iPhase = PHASE_IDLE;
        game->m_bReloadRequested = 0;
        CD3DDevice* device = g_pD3DDevice;
        ASSERT_NE(device, nullptr);
        D3D9TestSetLossState(device->m_pDevice, c.state);
        g_bLoaderRunning.store(c.loader);
        EXPECT_EQ(game->CheckDevice(), c.usable);
        g_bLoaderRunning.store(0);
        EXPECT_EQ(game->m_iPhase, c.rebuilt ? PHASE_START_RELOADING : PHASE_IDLE);
        EXPECT_EQ(game->m_bReloadRequested, c.rebuilt ? 1 : 0);
        ASSERT_NE(g_pD3DDevice, nullptr);
        if (c.rebuilt) {
            EXPECT_EQ(g_pD3DDevice->m_pDevice->TestCooperativeLevel(), D3D_OK);
        } else {
            EXPECT_EQ(g_pD3DDevice, device);
            D3D9TestSetLossState(device->m_pDevice, D3D9TestLossState::None);
        }
    }
    game->Release();
    EXPECT_FALSE(game->CheckDevice());  // no device at all
}

TEST_F(EngineTest, ResetInTheRunningPhaseComesBackToTheSavedWorld)
{
    static BOOL saveResult, restoreResult;
    struct Case {
        BOOL save, restore;
        int endPhase;
    } cases[] = {{TRUE, TRUE, PHASE_RUNNING}, {FALSE, TRUE, PHASE_IDLE}, {TRUE, FALSE, PHASE_IDLE}};
    game->Frame();
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    for (const Case& c : cases) {
        saveResult = c.save;
        restoreResult = c.restore;
        GetEngineHooks().saveWorkingState = [] { return saveResult; };
        GetEngineHooks().restoreWorkingState = [] { return restoreResult; };
        game->m_iPhase = PHASE_RUNNING;
        g_bBenchStarted = 1;
        g_bSceneSwitching = 0;
        D3D9TestSetLossState(g_pD3DDevice->m_pDevice, D3D9TestLossState::NotReset);
        game->Frame();
        EXPECT_EQ(game->m_iPhase, PHASE_START_RELOADING);
        EXPECT_EQ(game->m_iPreviousPhase, PHASE_RUNNING);
        game->Frame();
        EXPECT_EQ(game->m_iPhase, PHASE_RELOADING);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (game->m_iPhase == PHASE_RELOADING && std::chrono::steady_clock::now() < until)
            game->Frame();
        EXPECT_EQ(game->m_iPhase, c.endPhase) << c.save << c.restore;
        EXPECT_EQ(game->m_bStateSaved, 0);
        // Nothing restored: the title card runs again from a cleared start.
        EXPECT_EQ(g_bBenchStarted, c.endPhase == PHASE_RUNNING ? 1 : 0);
    }
}

// The piece textures go to OpenGL through the upload queue while the
// loading screen is shown. A device lost while they wait: the loader stops,
// the world goes with the textures still queued, the device is made again
// and the world loaded again; once idle, nothing waits in the queue and
// every piece texture that is not recoloured has OpenGL's copy alone.
TEST_F(EngineTest, ADeviceLostWhileTexturesWaitForUploadLoadsAgainWithAllUploaded)
{
    // The generated pictures, which this fixture's data folder leaves out.
    std::filesystem::create_directory_symlink(home / "Graphics", scratch / "Graphics");
    game->Frame();  // starts the loader
    ASSERT_EQ(game->m_iPhase, PHASE_LOADING);
    IDirect3DDevice9* first = g_pD3DDevice->m_pDevice;
    // No frame presents meanwhile, so the queue only fills.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (D3D9TestQueuedUploads(first) == 0 && g_bLoaderRunning.load() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_GT(D3D9TestQueuedUploads(first), 0u);
    D3D9TestSetLossState(first, D3D9TestLossState::NotReset);
    ASSERT_TRUE(FramesUntilPhase(PHASE_START_RELOADING));
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    EXPECT_EQ(game->m_bWorldFailed, 0);
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    ASSERT_NE(g_PieceTypeTable, nullptr);
    int textures = 0, withCopy = 0;
    for (int g = 0; g < PIECE_TEXTURE_GROUPS; ++g)
        for (int s = 0; s < PIECE_TEXTURE_SLOTS; ++s)
            if (const PieceTextureEntry* e = g_PieceTypeTable->GetTextureEntry(g, s); e && e->texture && !e->paletteOwned) {
                ++textures;
                withCopy += D3D9TestHasCpuCopy(e->texture) ? 1 : 0;
            }
    EXPECT_GT(textures, 100);
    EXPECT_EQ(withCopy, 0);
    // The road traffic's sheets went with them, though no frame has drawn
    // a vehicle yet.
    ASSERT_NE(g_RoadTraffic, nullptr);
    for (int i = 0; i < ROAD_TEXTURE_COUNT; ++i) {
        ASSERT_NE(g_RoadTraffic->m_apTexture[i], nullptr) << g_RoadTextureFiles[i];
        EXPECT_FALSE(D3D9TestHasCpuCopy(g_RoadTraffic->m_apTexture[i])) << g_RoadTextureFiles[i];
    }
}

TEST_F(EngineTest, AWorldThatCannotBeMadeEndsTheProgramWithAMessage)
{
    static std::string shownText;
    CMessageText::s_pfnMessageBox = [](HWND, LPCSTR text, LPCSTR, UINT) {
        shownText = text ? text : "";
        return 1;
    };
    g_iLanguage = 1;
    game->m_iPhase = PHASE_LOADING;
    game->m_bWorldFailed = 1;
    game->m_pszFailedStep = "cell map";
    game->Frame();
    g_iLanguage = 0;
    EXPECT_EQ(game->m_bEnding, 1);
    EXPECT_NE(shownText.find("cell map"), std::string::npos);
    EXPECT_EQ(game->m_iPhase, PHASE_LOADING);  // never enters the idle phase without a world
    MSG msg;
    bool quit = false;
    for (int i = 0; i < 100 && !quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        quit = msg.message == WM_QUIT;
        if (!quit)
            DispatchMessageA(&msg);
    }
    EXPECT_TRUE(quit);
    game->Frame();  // later frames do nothing
    EXPECT_EQ(game->m_iPhase, PHASE_LOADING);
}

TEST_F(EngineTest, CloseIsRefusedWhileLoadingAndSavesThePlacementAfterwards)
{
    const std::string settings = GetSettingsIniPath();
    const char* ini = settings.c_str();
    WritePrivateProfileStringA("WINDOW", "SizeX", "1", ini);
    game->m_iPhase = PHASE_LOADING;
    SendMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(frame->m_hWnd));
    EXPECT_EQ(GetPrivateProfileIntA("WINDOW", "SizeX", 0, ini), 1u);

    RECT r;
    frame->GetWindowRect(&r);
    game->m_iPhase = PHASE_IDLE;
    HWND hwnd = frame->m_hWnd;
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(static_cast<LONG>(GetPrivateProfileIntA("WINDOW", "SizeX", 0, ini)), r.right - r.left);
    EXPECT_EQ(static_cast<LONG>(GetPrivateProfileIntA("WINDOW", "SizeY", 0, ini)), r.bottom - r.top);
    // The frame's destruction released the engine while its window existed.
    EXPECT_EQ(app->m_pGameMain, nullptr);
    EXPECT_EQ(g_pD3DDevice, nullptr);
}

int g_newGameListBuilds = 0;
int g_newGameListReleases = 0;

// The world's game data load the UI pictures (whose last step rebuilds the
// new-game list) on the loader thread; the engine's release lets them go.
TEST_F(EngineTest, WorldCreationLoadsTheUiPicturesAndReleaseFreesThem)
{
    const UiPictureServices saved = g_UiPictureServices;
    g_newGameListBuilds = g_newGameListReleases = 0;
    // Counted on the loader thread only: the connected UI may rebuild the
    // list on the main thread too when it opens the result panel.
    static std::thread::id mainThread;
    mainThread = std::this_thread::get_id();
    g_UiPictureServices.refreshNewGameList = [] {
        if (std::this_thread::get_id() != mainThread)
            ++g_newGameListBuilds;
        return 0;
    };
    g_UiPictureServices.releaseNewGameList = [] { ++g_newGameListReleases; };
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    EXPECT_EQ(g_newGameListBuilds, 1);
    EXPECT_EQ(g_newGameListReleases, 0);
    game->Release();
    EXPECT_EQ(g_newGameListReleases, 1);
    g_UiPictureServices = saved;
}

// The land texture's pixels as the palette wrote them.
std::vector<DWORD> LandTexturePixels()
{
    std::vector<DWORD> pixels;
    IDirect3DTexture9* texture = g_Land ? g_Land->m_pLandTexture : nullptr;
    if (!texture)
        return pixels;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return pixels;
    const UINT rowBytes = desc.Width * (desc.Format == D3DFMT_A8R8G8B8 ? 4 : 2);
    for (UINT y = 0; y < desc.Height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        for (UINT i = 0; i < rowBytes; i += 4) {
            DWORD v = 0;
            std::memcpy(&v, row + i, std::min<UINT>(4, rowBytes - i));
            pixels.push_back(v);
        }
    }
    texture->UnlockRect(0);
    return pixels;
}

// A device reset rebuilds the world: the light colour at the same clock
// reading and the recolourable land texture come back as they were.
TEST_F(EngineTest, TimeOfDayColoursAreTheSameAfterADeviceReset)
{
    // The palettes and the one recolourable land texture of the data tree.
    std::filesystem::create_directories(scratch / "Graphics/land");
    std::filesystem::copy(home / "Graphics" / "palette", scratch / "Graphics/palette",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(home / "Graphics" / "land" / "ln_h01_p02.tga", scratch / "Graphics/land/ln_h01_p02.tga");
    struct ClockRestored {
        CalendarRecord calendar = g_Calendar;
        int32_t minute = g_iGameMinute, weather = g_WeatherKind;
        ~ClockRestored()
        {
            g_Calendar = calendar;
            g_iGameMinute = minute;
            g_WeatherKind = weather;
        }
    } restore;
    // The clock reading the colour follows: 18:00 in spring, clear weather
    // (the colour keeps the weather of its creation; set again once the
    // world is made, which may set the clock itself).
    const auto setClock = [] {
        g_Calendar.month = 4;
        g_Calendar.hour = 18;
        g_iGameMinute = 0;
        g_WeatherKind = 0;
    };
    setClock();

    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_NE(g_pTimeOfDayColour, nullptr);
    setClock();
    // Following the clock, whatever the option block says.
    g_pTimeOfDayColour->SetOverride(1);
    g_pTimeOfDayColour->Advance(60000);
    const CTimeOfDayColour before = *g_pTimeOfDayColour;
    // 18:00 in spring with clear weather: two thirds of the way to dusk.
    EXPECT_EQ(before.m_colRaw, 0x50683A0Du);
    EXPECT_EQ(before.m_colColour, 0xFFCFC1B3u);
    EXPECT_EQ(before.m_iPhase, 1);
    EXPECT_EQ(before.m_byBlend, 85);
    const std::vector<DWORD> landBefore = LandTexturePixels();
    ASSERT_FALSE(landBefore.empty());

    D3D9TestSetLossState(g_pD3DDevice->m_pDevice, D3D9TestLossState::NotReset);
    game->Frame();
    EXPECT_EQ(game->m_iPhase, PHASE_START_RELOADING);
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_NE(g_pTimeOfDayColour, nullptr);
    setClock();
    g_pTimeOfDayColour->SetOverride(1);
    g_pTimeOfDayColour->Advance(60000);
    EXPECT_EQ(g_pTimeOfDayColour->m_colRaw, before.m_colRaw);
    EXPECT_EQ(g_pTimeOfDayColour->m_colColour, before.m_colColour);
    EXPECT_EQ(g_pTimeOfDayColour->m_iPhase, before.m_iPhase);
    EXPECT_EQ(g_pTimeOfDayColour->m_byBlend, before.m_byBlend);
    EXPECT_EQ(g_pTimeOfDayColour->m_colSavedColour, before.m_colSavedColour);
    EXPECT_EQ(g_pTimeOfDayColour->m_iMode, before.m_iMode);
    EXPECT_EQ(LandTexturePixels(), landBefore);
}

// How many texels of a registered texture are not the colour that palette
// set `set` gives their index (in the texture's 32- or 16-bit format).
size_t TexelsNotFromPalette(const TimeOfDayTexture& record, int32_t mode, int32_t set)
{
    const std::array<uint32_t, 256> colours = TimeOfDayPaletteColours(g_TimeOfDayPaletteNames[2][set]);
    const auto packed = [mode](uint32_t c) {
        const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (mode == 1) return ((a != 0) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        if (mode == 2) return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        return c;
    };
    const UINT bytes = mode == 0 ? 4 : 2;
    D3DLOCKED_RECT locked{};
    if (FAILED(record.pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return record.indexImage.size();
    size_t wrong = 0;
    for (UINT y = 0; y < record.info.Height; ++y)
        for (UINT x = 0; x < record.info.Width; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * bytes, bytes);
            wrong += v != packed(colours[record.indexImage[y * record.info.Width + x]]);
        }
    record.pTexture->UnlockRect(0);
    return wrong;
}

// A loaded world shows the palette of its own month, whatever set the
// textures showed before and whatever set the file stored: a file saved in
// December and loaded after a spring world is recoloured too.
TEST_F(EngineTest, ALoadedWorldIsRecolouredForItsMonth)
{
    std::filesystem::create_directories(scratch / "Graphics/land");
    std::filesystem::copy(home / "Graphics" / "palette", scratch / "Graphics/palette",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(home / "Graphics" / "land" / "ln_h01_p02.tga", scratch / "Graphics/land/ln_h01_p02.tga");
    const CalendarRecord calendar = g_Calendar;
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_NE(g_pTimeOfDayPalette, nullptr);
    CTimeOfDayPalette& palette = *g_pTimeOfDayPalette;
    ASSERT_EQ(palette.m_NumberLists[2].size(), 1u);
    const TimeOfDayTexture& land = *palette.m_NumberLists[2][0];
    ASSERT_EQ(land.pTexture, g_Land->m_pLandTexture);

    struct Case {
        int32_t stored, month, shown;
    } cases[] = {
        {6, 12, 6},  // December file after the start's spring colours
        {6, 4, 0},   // the file's set is not the month's
        {0, 12, 6},
        {-1, 1, 5},  // a file that never chose a set
        {5, 1, 5},   // already shown: left as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored * 100 + c.month);
        BYTE section[4];
        std::memcpy(section, &c.stored, 4);
        ASSERT_TRUE(ReadSaveSection(24, section, sizeof section));
        EXPECT_EQ(palette.GetTarget(), c.stored);
        g_Calendar.month = c.month;
        RefreshWorldAfterLoad();
        EXPECT_EQ(palette.GetTarget(), c.shown);
        EXPECT_EQ(palette.m_iCurrentSet, c.shown);
        EXPECT_EQ(TexelsNotFromPalette(land, palette.m_iTextureMode, c.shown), 0u);
        // The next save stores the set chosen for the clock.
        BYTE written[4] = {};
        ASSERT_TRUE(WriteSaveSection(24, written, sizeof written));
        int32_t number = 0;
        std::memcpy(&number, written, 4);
        EXPECT_EQ(number, c.shown);
    }
    g_Calendar = calendar;
}

}  // namespace
