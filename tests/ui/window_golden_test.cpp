// Whole 1024 x 768 frames of the windows of a run over a plain background,
// compared with reference pictures kept beside this file: the HUD, the
// frame-rate monitor and an advisor message, each alone and all together;
// a monitor faded out to nothing, and the outline of the map modes.
// The references were made by this drawing and checked by eye; set
// TB_UPDATE_GOLDEN=1 to write them again. A frame that does not match is
// written to the working folder as "<name>_actual.png".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "datagen/map_scene.h"
#include "golden_picture.h"
#include "datagen/piece_sheet.h"
#include "datagen/ui_scene.h"
#include "graphics/d3d_device.h"
#include "graphics/ui_tables.h"
#include "platform/d3d9/d3d9.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "ui/monitor_panel.h"
#include "ui/window_contents.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"

namespace {

constexpr int kW = 1024, kH = 768;

std::filesystem::path GoldenFolder() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

class WindowGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateSceneDevice(kW, kH, device));
        wrapper.m_pDevice = device.device;
        previous = g_pD3DDevice;
        g_pD3DDevice = &wrapper;
        ASSERT_TRUE(ui.Create(kW, kH));
    }
    void TearDown() override
    {
        ui.Release();
        g_pD3DDevice = previous;
        wrapper.m_pDevice = nullptr;
        ReleaseSceneDevice(device);
    }

    void Check(const std::string& name, const CTestUiScene::Windows& windows)
    {
        ui.OpenWindows(windows);
        IDirect3DDevice9* dev = device.device;
        dev->BeginScene();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3A5A44u, 1.0f, 0);
        dev->EndScene();
        ui.DrawWindows();
        CTestMapScene reader;
        const ArgbImage actual = reader.ReadBackBuffer();
        ASSERT_EQ(actual.width, kW);
        ExpectGoldenPicture(GoldenFolder(), name, actual, 1.0, 0.005);
    }

    SceneDevice device;
    CD3DDevice wrapper;
    CD3DDevice* previous = nullptr;
    CTestUiScene ui;
};

TEST_F(WindowGoldenTest, Hud)
{
    Check("hud", CTestUiScene::Windows{true, false, false, false, 0, 0});
    EXPECT_EQ(g_WindowTable[1].m_iSlideX, 0);
    EXPECT_EQ(g_WindowTable[1].m_iAlpha, 255);
}

TEST_F(WindowGoldenTest, FrameRateMonitor)
{
    // The HUD is open whenever the monitor is: its slide offset moves every
    // window.
    Check("monitor", CTestUiScene::Windows{true, true, false, false, 0, 0});
}

TEST_F(WindowGoldenTest, AdvisorMessage)
{
    // The hourly notice of a train stopped on points.
    Check("advisor", CTestUiScene::Windows{true, false, false, true, 7, 10});
}

TEST_F(WindowGoldenTest, AMonitorFadedOutLeavesNothingOnTheScreen)
{
    // The HUD in place, so that nothing is shifted by its slide.
    ui.OpenWindows(CTestUiScene::Windows{true, false, false, false, 0, 0});
    WindowRecord& w = g_WindowTable[74];
    w.m_iX = 600;
    w.m_iY = 500;
    w.m_iSlideX = w.m_iSlideY = 0;
    IDirect3DDevice9* dev = device.device;
    constexpr uint32_t kBackground = 0xFF3A5A44u;
    for (int alpha : {0, 255}) {
        SCOPED_TRACE(alpha);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        dev->BeginScene();
        DrawBenchmarkMonitor(600, 500, alpha);
        dev->EndScene();
        CTestMapScene reader;
        const ArgbImage frame = reader.ReadBackBuffer();
        ASSERT_EQ(frame.width, kW);
        int changed = 0;
        for (int y = 500; y < 605; ++y)
            for (int x = 600; x < 858; ++x) {
                changed += (frame.pixels[static_cast<size_t>(y) * kW + x] | 0xFF000000u) != kBackground ? 1 : 0;
            }
        if (alpha == 0)
            EXPECT_EQ(changed, 0) << "a window at alpha 0 is fully transparent, its close button too";
        else
            EXPECT_GT(changed, 258 * 105 / 2);
    }
}

TEST_F(WindowGoldenTest, TheMapModeOutlineRunsRoundTheAreaBelowTheHud)
{
    ui.OpenWindows(CTestUiScene::Windows{true, false, false, false, 0, 0});
    const int32_t savedCut = g_OptionBlock[UI_OPT_MAP_CUT].value;
    const int64_t savedRealTime = g_nRealTimeMs;
    const FrameLayout savedLayout = g_FrameLayout;
    g_OptionBlock[UI_OPT_MAP_CUT].value = 1;
    g_nRealTimeMs = 0;  // the pulse at its brightest
    g_FrameLayout.hudHeight = 48;
    IDirect3DDevice9* dev = device.device;
    constexpr uint32_t kBackground = 0xFF3A5A44u;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    dev->BeginScene();
    DrawWindowContents(0, 0, 0, 255, 1.0f);
    dev->EndScene();
    g_OptionBlock[UI_OPT_MAP_CUT].value = savedCut;
    g_nRealTimeMs = savedRealTime;
    g_FrameLayout = savedLayout;
    CTestMapScene reader;
    const ArgbImage frame = reader.ReadBackBuffer();
    ASSERT_EQ(frame.width, kW);
    auto at = [&](int x, int y) { return frame.pixels[static_cast<size_t>(y) * kW + x] | 0xFF000000u; };
    // Two yellow lines and a black one inside each edge of the map area.
    const struct {
        int x, y;
        uint32_t colour;
    } pixels[] = {
        {500, 52, 0xFFF5D675u}, {500, 53, 0xFFF5D675u}, {500, 54, 0xFF000000u}, {500, 55, kBackground},
        {500, 4, kBackground},  {4, 400, 0xFFF5D675u},  {6, 400, 0xFF000000u},  {kW - 4, 400, 0xFFF5D675u},
        {500, kH - 5, 0xFFF5D675u}, {500, kH - 7, 0xFF000000u},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

}  // namespace
