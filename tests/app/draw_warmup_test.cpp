// Drawing the run ahead on a real device with the engine's world: nothing of
// it reaches the back buffer, and the view, the windows, the map's hooks,
// the device's state, the car pictures and the random series are as they
// were after it; the car pictures of the loaded train types meet the
// programs it built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "app/draw_warmup.h"
#include "app/game_main.h"
#include "core/message_text.h"
#include "core/bench_state.h"
#include "datagen/map_scene.h"
#include "datagen/test_land.h"
#include "datagen/train_types.h"
#include "graphics/d3d_device.h"
#include "graphics/ui_tables.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/rand.h"
#include "platform/system/heap_pages.h"
#include "sim/train_catalogue.h"
#include "sim/train_model_table.h"
#include "shell_fixture.h"
#include "saveload/file_lists.h"
#include "ui/title_card.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "world/land.h"

namespace {

class DrawWarmupTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
        ASSERT_NE(g_MapView, nullptr);
        dev = g_pD3DDevice->m_pDevice;
        // A landscape in place of a scenario's land, so that the map has cells.
        GenerateTestLand(g_Land->m_Grid);
        g_MapView->UpdateVisibleCells();
        savedScenario = g_iScenarioIndex;
        g_iScenarioIndex = 2;
    }
    void TearDown() override
    {
        CancelDrawWarmup();
        g_iScenarioIndex = savedScenario;
        ShellFixture::TearDown();
    }
    // The map drawn into the back buffer as a frame draws it.
    ArgbImage MapPicture()
    {
        dev->BeginScene();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_MapView->Draw();
        dev->EndScene();
        return ReadDeviceBackBuffer();
    }
    template <class T, size_t N>
    static std::vector<unsigned char> Bytes(const T (&table)[N])
    {
        const auto* p = reinterpret_cast<const unsigned char*>(table);
        return std::vector<unsigned char>(p, p + sizeof(table));
    }

    // Level 0 of a render-target texture, as A8R8G8B8.
    std::vector<DWORD> ReadTexture(IDirect3DTexture9* texture)
    {
        std::vector<DWORD> px;
        IDirect3DSurface9* surface = nullptr;
        IDirect3DSurface9* copy = nullptr;
        D3DSURFACE_DESC desc{};
        if (!texture || FAILED(texture->GetSurfaceLevel(0, &surface)))
            return px;
        surface->GetDesc(&desc);
        if (SUCCEEDED(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                       &copy, nullptr)) &&
            SUCCEEDED(dev->GetRenderTargetData(surface, copy))) {
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                px.resize(static_cast<size_t>(desc.Width) * desc.Height);
                for (UINT y = 0; y < desc.Height; ++y)
                    std::memcpy(&px[y * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                                desc.Width * 4);
                copy->UnlockRect();
            }
        }
        if (copy)
            copy->Release();
        surface->Release();
        return px;
    }

    IDirect3DDevice9* dev = nullptr;
    int savedScenario = 0;
};

TEST_F(DrawWarmupTest, DrawsNothingVisibleAndLeavesWhatItTouchesAsItWas)
{
    g_MapView->SetRotation(1);
    g_MapView->SetZoom(0.75f);
    // One cloud of the land's own: the warm-up draws the opening's in its
    // place and gives it back.
    CCloudLayer& clouds = g_Land->m_Clouds;
    clouds.Clear();
    clouds.Add(0, 40, 40, 100, 120, 160, 120, 48, 2, 1.5f, 8.0f, 0.0f, 0.1f, 238);
    const LandEffectRecord* cloud = clouds.m_Effects[0].get();
    const LandEffectRecord cloudRecord = *cloud;

    const ArgbImage before = MapPicture();
    ASSERT_FALSE(before.pixels.empty());

    const MapViewportRecord view = g_MapView->m_MainView;
    const int rotation = g_MapView->m_iRotation;
    const float zoom = g_MapView->m_fZoom;
    const std::vector<unsigned char> windows = Bytes(g_WindowTable), parts = Bytes(g_UiParts);
    const MapDrawHooks hooks = GetMapDrawHooks();
    const int32_t frameMs = g_iFrameMs;
    D3DVIEWPORT9 viewport{};
    dev->GetViewport(&viewport);
    DWORD mag = 0, min = 0;
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
    SRand(4321);
    const int nextRandom = Rand();
    SRand(4321);

    // Every step inside one scene, over a back buffer of one colour (within
    // the viewport the clear fills).
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    const ArgbImage cleared = ReadDeviceBackBuffer();
    StartDrawWarmup();
    ASSERT_TRUE(IsDrawWarmupPending());
    // What each step did, by the figures and by the device's own count of
    // the programs it made.
    struct Step {
        int32_t views, programs, drawStates;
        uint64_t deviceProgramsMade;
    };
    std::vector<Step> done;
    int steps = 0;
    while (IsDrawWarmupPending() && steps < 1000) {
        const DrawWarmupFigures was = GetDrawWarmupFigures();
        const uint64_t madeBefore = D3D9TestGetStats(dev).programs;
        StepDrawWarmup();
        const DrawWarmupFigures& now = GetDrawWarmupFigures();
        done.push_back({now.views - was.views, now.programs - was.programs, now.drawStates - was.drawStates,
                        D3D9TestGetStats(dev).programs - madeBefore});
        ++steps;
    }
    dev->EndScene();
    const ArgbImage shown = ReadDeviceBackBuffer();
    ASSERT_EQ(shown.pixels.size(), cleared.pixels.size());
    size_t changed = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        changed += shown.pixels[i] != cleared.pixels[i];
    EXPECT_EQ(changed, 0u) << "pixels of the back buffer drawn on";
    // Each rotation at each zoom, the followed trains where they are, the
    // windows: one a step, after the step of the frame that started it.
    // Then the programs the batching may ask for, then the draw states it
    // may draw: each step one kind of work, in that order, within a frame's
    // share, and the programs counted are the ones the device made.
    const DrawWarmupFigures& figures = GetDrawWarmupFigures();
    EXPECT_GE(figures.views, 13);
    EXPECT_EQ(figures.frames, steps - 1);
    EXPECT_GT(figures.drawStates, 0);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done[0].views + done[0].programs + done[0].drawStates, 0) << "the load's frame draws none";
    int phase = 0;  // 0 views, 1 programs, 2 states
    int programSteps = 0, stateSteps = 0;
    for (size_t i = 1; i < done.size(); ++i) {
        const Step& d = done[i];
        // A step that made nothing (the last look for programs) keeps the phase.
        const int kind = d.views ? 0 : d.drawStates ? 2 : d.programs ? 1 : std::max(phase, 1);
        EXPECT_GE(kind, phase) << "step " << i << " went back to an earlier kind of work";
        phase = std::max(phase, kind);
        EXPECT_LE((d.views != 0) + (d.programs != 0) + (d.drawStates != 0), 1)
            << "step " << i << " did more than one kind of work";
        EXPECT_LE(d.views, 1) << "step " << i;
        EXPECT_LE(size_t(d.programs), DRAW_WARMUP_PROGRAMS_PER_FRAME) << "step " << i;
        EXPECT_LE(size_t(d.drawStates), DRAW_WARMUP_STATES_PER_FRAME) << "step " << i;
        if (kind == 1) {
            EXPECT_EQ(d.deviceProgramsMade, uint64_t(d.programs)) << "step " << i;
            ++programSteps;
        }
        stateSteps += kind == 2;
    }
    EXPECT_GE(programSteps, 1) << "the programs are looked for in one step at least";
    EXPECT_GE(stateSteps, 1);
    EXPECT_GT(GetDrawWarmupFigures().ms, 0.0);

    EXPECT_EQ(Rand(), nextRandom) << "the random series moved";
    ASSERT_EQ(clouds.m_Effects.size(), 1u);
    EXPECT_EQ(clouds.m_Effects[0].get(), cloud);
    EXPECT_EQ(std::memcmp(cloud, &cloudRecord, sizeof cloudRecord), 0);
    EXPECT_EQ(std::memcmp(&g_MapView->m_MainView, &view, sizeof view), 0);
    EXPECT_EQ(g_MapView->m_iRotation, rotation);
    EXPECT_EQ(g_MapView->m_fZoom, zoom);
    EXPECT_EQ(Bytes(g_WindowTable), windows);
    EXPECT_EQ(Bytes(g_UiParts), parts);
    EXPECT_EQ(GetMapDrawHooks().updateRainEvent, hooks.updateRainEvent);
    EXPECT_EQ(GetMapDrawHooks().drawPrecipitation, hooks.drawPrecipitation);
    EXPECT_EQ(g_iFrameMs, frameMs);
    D3DVIEWPORT9 viewportAfter{};
    dev->GetViewport(&viewportAfter);
    EXPECT_EQ(std::memcmp(&viewportAfter, &viewport, sizeof viewport), 0);
    DWORD magAfter = 0, minAfter = 0;
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &magAfter);
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &minAfter);
    EXPECT_EQ(magAfter, mag);
    EXPECT_EQ(minAfter, min);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &target), D3D_OK);
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(target, back) << "drawing goes to the back buffer again";
    target->Release();
    back->Release();

    // The map draws as it did before.
    const ArgbImage after = MapPicture();
    EXPECT_EQ(after.pixels, before.pixels);
    clouds.Clear();
}

TEST_F(DrawWarmupTest, DrawsTheCarPicturesOfEveryLoadedTrainTypeAhead)
{
    ASSERT_NE(g_TrainModelTable, nullptr);
    CTrainModelTable& table = *g_TrainModelTable;
    // The train types and their models from the data tree, in place of
    // the empty world's, for this test alone.
    std::filesystem::current_path(home);
    struct TrainData {
        CTrainCatalogue catalogue;
        CTrainCatalogue* saved = g_TrainCatalogue;
        TrainData() { g_TrainCatalogue = &catalogue; }
        ~TrainData()
        {
            for (int row = 0; row < TRAIN_RENDER_SLOTS; ++row)
                g_TrainModelTable->FreeRow(row);
            g_TrainCatalogue = saved;
        }
    } data;
    ASSERT_GT(data.catalogue.GetSystemCount(), 0) << "the data tree's type file";
    std::vector<const AuthoredTrainType*> types;
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes())
        if (t.defined == 1 && types.size() < 2)
            types.push_back(&t);
    ASSERT_EQ(types.size(), 2u);
    // Two types, the first in two rows.
    struct Row {
        int row;
        const AuthoredTrainType* type;
    };
    const Row rows[] = {{0, types[0]}, {1, types[1]}, {5, types[0]}};
    for (const Row& r : rows) {
        table.FreeRow(r.row);
        ASSERT_TRUE(table.LoadRow(r.row, r.type->typeId, r.type->stdCars));
    }
    const float angles[2] = {10.0f, 30.0f};
    dev->BeginScene();
    // A picture drawn before the warm-up is still there after it.
    ASSERT_NE(table.RenderCar(1, 0, angles, 0), nullptr);
    const std::vector<DWORD> picture = ReadTexture(table.GetCarTexture(1, 0));
    ASSERT_FALSE(picture.empty());
    StartDrawWarmup();
    for (int steps = 0; IsDrawWarmupPending() && steps < 1000; ++steps)
        StepDrawWarmup();
    EXPECT_EQ(ReadTexture(table.GetCarTexture(1, 0)), picture) << "the warm-up drew over a car picture";

    // Every car of every row, lights off and on, empty and with each load.
    D3D9TestResetStats(dev);
    for (const Row& r : rows)
        for (int car = 0; car < r.type->stdCars; ++car)
            for (int load = 0; load <= 2; ++load)
                for (int lights = 0; lights <= 1; ++lights) {
                    table.SetCarLoad(r.row, car, load);
                    table.RenderCar(r.row, car, angles, lights);
                }
    dev->EndScene();
    EXPECT_EQ(D3D9TestGetStats(dev).programs, 0u) << "car pictures made programs the warm-up did not";
}

TEST_F(DrawWarmupTest, DrawsTheRunWindowsAhead)
{
    const WindowControlHooks& hooks = GetWindowControlHooks();
    ASSERT_NE(hooks.drawWindowContents, nullptr);
    dev->BeginScene();
    StartDrawWarmup();
    for (int steps = 0; IsDrawWarmupPending() && steps < 1000; ++steps)
        StepDrawWarmup();

    // The HUD, the overview map, the frame-rate monitor and the logo as a
    // run draws them: open after a draw that left blending on or off, and
    // fading in or out.
    struct Case {
        int alpha;
        BOOL blendBefore;
        DWORD src, dest;
    };
    const Case cases[] = {
        {255, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {255, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {200, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {40, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    };
    for (const Case& c : cases) {
        D3D9TestResetStats(dev);
        for (int id : {1, 64, 74, 107}) {
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blendBefore);
            dev->SetRenderState(D3DRS_SRCBLEND, c.src);
            dev->SetRenderState(D3DRS_DESTBLEND, c.dest);
            hooks.drawWindowContents(id, g_WindowTable[id].m_iX, g_WindowTable[id].m_iY, c.alpha, 1.0f);
        }
        dev->EndScene();  // the batches end, and their programs are made
        dev->BeginScene();
        EXPECT_EQ(D3D9TestGetStats(dev).programs, 0u)
            << "windows at alpha " << c.alpha << " after blending " << (c.blendBefore ? "on" : "off");
    }
    dev->EndScene();
}

// Huge pages are gathered while a scenario loads and while its warm-up
// draws, and every way out leaves gathering off: the warm-up done,
// cancelled or unable to start. The load is begun and ended as the title
// card does it, through the hooks the program's wiring set.
TEST_F(DrawWarmupTest, EveryWayOutOfTheWarmupLeavesHugePagesUngathered)
{
    const WindowControlHooks& hooks = GetWindowControlHooks();
    ASSERT_NE(hooks.beginScenarioLoad, nullptr);
    ASSERT_NE(hooks.endScenarioLoad, nullptr);
    struct Case {
        const char* what;
        int stepsBeforeCancel;  // -1: to the end
        bool noMapView;
    } const cases[] = {
        {"done", -1, false},
        {"cancelled after three steps", 3, false},
        {"unable to start without a map view", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks.beginScenarioLoad();
        EXPECT_TRUE(PlatformGathersHugePages()) << "while the scenario loads";
        hooks.endScenarioLoad(TRUE);
        dev->BeginScene();
        CMapView* view = g_MapView;
        if (c.noMapView) g_MapView = nullptr;
        StartDrawWarmup();
        g_MapView = view;
        for (int steps = 0; IsDrawWarmupPending() && steps < 1000; ++steps) {
            EXPECT_TRUE(PlatformGathersHugePages()) << "while it draws, step " << steps;
            if (steps == c.stepsBeforeCancel) {
                CancelDrawWarmup();
                break;
            }
            StepDrawWarmup();
        }
        dev->EndScene();
        EXPECT_FALSE(IsDrawWarmupPending());
        EXPECT_FALSE(PlatformGathersHugePages());
    }
}

// A scenario load of the title card that fails (every file of the cycle
// missing) starts no warm-up, and leaves gathering off: on while it tried.
TEST_F(DrawWarmupTest, ATitleCardLoadThatFailsLeavesHugePagesUngathered)
{
    struct Restore {
        std::vector<CSaveFileEntry> entries = g_NewGameList.m_Entries;
        int32_t phase = g_iTitlePhase, resultMode = g_bTitleResultMode;
        ~Restore()
        {
            g_NewGameList.m_Entries = entries;
            g_iTitlePhase = phase;
            g_bTitleResultMode = resultMode;
        }
    } restore;
    static std::vector<bool> gatheringAtBox;
    gatheringAtBox.clear();
    CMessageText::s_pfnMessageBox = [](HWND, LPCSTR, LPCSTR, UINT) {
        gatheringAtBox.push_back(PlatformGathersHugePages());
        return IDOK;
    };
    g_NewGameList.Clear();
    g_bTitleResultMode = 1;
    g_iTitlePhase = TITLE_PHASE_LOAD;
    dev->BeginScene();
    DrawTitleCard(WindowDrawCall{});
    dev->EndScene();
    ASSERT_EQ(gatheringAtBox.size(), 1u) << "the failed file is reported once";
    EXPECT_TRUE(gatheringAtBox[0]) << "while the scenario loads";
    EXPECT_FALSE(IsDrawWarmupPending());
    EXPECT_FALSE(PlatformGathersHugePages());
}

// Arrays that grew ahead while the views were drawn are remade at the size
// of their members when the last view is done, so that the run carries no
// free layers made by doubling; the steps before the last leave them be.
TEST_F(DrawWarmupTest, TheLastViewRemakesTheArraysAtTheSizeOfTheirMembers)
{
    auto runWarmup = [&](int stopBefore) {
        dev->BeginScene();
        StartDrawWarmup();
        int steps = 0;
        while (IsDrawWarmupPending() && steps < 1000 && !(stopBefore > 0 && steps == stopBefore)) {
            StepDrawWarmup();
            ++steps;
        }
        dev->EndScene();
    };
    // Everything the views draw is placed first.
    runWarmup(0);
    // Nine textures of a size nothing else has: their array doubles to
    // sixteen layers, seven of them free (well over a megabyte).
    constexpr UINT kSide = 248, kPlaced = 9;
    const size_t layer = size_t{kSide} * kSide * 4;
    std::vector<IDirect3DTexture9*> placed;
    for (UINT i = 0; i < kPlaced; ++i) {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        t->PreLoad();
        placed.push_back(t);
    }
    const D3D9TestArrayStats grown = D3D9TestGetArrayStats(dev);
    ASSERT_GE(grown.storageBytes - grown.usedBytes, 7 * layer);

    runWarmup(3);  // under way: nothing remade yet
    EXPECT_EQ(D3D9TestGetArrayStats(dev).storageBytes, grown.storageBytes);
    runWarmup(0);
    const D3D9TestArrayStats after = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(after.usedBytes, grown.usedBytes);
    EXPECT_LE(after.storageBytes - after.usedBytes, grown.storageBytes - grown.usedBytes - 7 * layer)
        << "the free layers of the grown array stayed";
    for (IDirect3DTexture9* t : placed)
        t->Release();
}

TEST_F(DrawWarmupTest, ANewLoadStartsOverAndTheEnginesReleaseStopsIt)
{
    dev->BeginScene();
    StartDrawWarmup();
    StepDrawWarmup();  // the starting frame's: nothing
    EXPECT_EQ(GetDrawWarmupFigures().views, 0);
    StepDrawWarmup();
    StepDrawWarmup();
    EXPECT_EQ(GetDrawWarmupFigures().views, 2);
    StartDrawWarmup();
    EXPECT_EQ(GetDrawWarmupFigures().views, 0);
    StepDrawWarmup();
    StepDrawWarmup();
    dev->EndScene();
    EXPECT_EQ(GetDrawWarmupFigures().views, 1);
    ASSERT_TRUE(IsDrawWarmupPending());
    game->Release();
    EXPECT_FALSE(IsDrawWarmupPending());
    StepDrawWarmup();  // nothing left: nothing drawn, nothing counted
    EXPECT_EQ(GetDrawWarmupFigures().views, 1);
}

}  // namespace
