// Drawing the run ahead on a real device with the engine's world: nothing of
// it reaches the back buffer, and the view, the windows, the map's hooks,
// the device's state and the random series are as they were after it.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "app/draw_warmup.h"
#include "app/game_main.h"
#include "core/bench_state.h"
#include "datagen/map_scene.h"
#include "datagen/test_land.h"
#include "graphics/d3d_device.h"
#include "graphics/ui_tables.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "shell_fixture.h"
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

    IDirect3DDevice9* dev = nullptr;
    int savedScenario = 0;
};

TEST_F(DrawWarmupTest, DrawsNothingVisibleAndLeavesWhatItTouchesAsItWas)
{
    g_MapView->SetRotation(1);
    g_MapView->SetZoom(0.75f);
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
    int steps = 0;
    while (IsDrawWarmupPending() && steps < 1000) {
        StepDrawWarmup();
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
    EXPECT_GE(steps, 14);
    EXPECT_EQ(GetDrawWarmupFigures().views, steps - 1);
    EXPECT_EQ(GetDrawWarmupFigures().frames, steps - 1);
    EXPECT_GT(GetDrawWarmupFigures().ms, 0.0);

    EXPECT_EQ(Rand(), nextRandom) << "the random series moved";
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
