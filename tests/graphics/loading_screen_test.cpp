#include <gtest/gtest.h>

#include <cmath>

#include "datagen/gen_ui.h"
#include "graphics/draw2d.h"
#include "graphics/loading_screen.h"
#include "platform/window/afxwin.h"
#include "platform/system/path.h"
#include "tests/graphics/graphics_test_util.h"

namespace {

class LoadingScreen : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        ASSERT_TRUE(GenerateLoadingScreenPictures(DataTree{RealPath(scratch)}));
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        saved = cwd;
        ASSERT_TRUE(SetCurrentDirectoryA(scratch.c_str()));
    }
    void TearDown() override
    {
        SetCurrentDirectoryA(saved.c_str());
        g_LoadingScreenPanels = LoadingScreenPanels{};
        GraphicsFixture::TearDown();
    }
    std::string saved;
};

int g_memoryCalls = 0;
int g_systemCalls = 0;
float g_memoryX = 0, g_systemX = 0;

}  // namespace

TEST_F(LoadingScreen, LoadsNinePicturesOrNone)
{
    {
        CLoadingScreen screen(dev);
        for (IDirect3DTexture9* t : screen.m_pTiles)
            EXPECT_NE(t, nullptr);
        EXPECT_NE(screen.m_pWaitSymbol, nullptr);
        EXPECT_NE(screen.m_pWaitBand, nullptr);
        EXPECT_NE(screen.m_pLogo, nullptr);
        screen.ReleaseTextures();
        screen.ReleaseTextures();
        EXPECT_EQ(screen.m_pLogo, nullptr);
    }
    // A missing third tile leaves all nine null.
    ASSERT_TRUE(DeleteFileA("Graphics\\nowload\\load01c.tga"));
    CLoadingScreen screen(dev);
    EXPECT_FALSE(screen.Load());
    for (IDirect3DTexture9* t : screen.m_pTiles)
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(screen.m_pWaitSymbol, nullptr);
    EXPECT_EQ(screen.m_pWaitBand, nullptr);
    EXPECT_EQ(screen.m_pLogo, nullptr);
    // Without pictures it still draws its background.
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    screen.DrawSized(TRUE, static_cast<int>(kW), static_cast<int>(kH), 1000);
    dev->EndScene();
    D3D9TestFlush(dev);
    EXPECT_EQ(At(ReadBackBuffer(), 1, 1), 0xF2F6EBu);
}

TEST_F(LoadingScreen, LayoutScalesWithTheWidthAndTheSymbolTurns)
{
    EXPECT_FLOAT_EQ(LoadingUnit(1600), 1.0f);
    EXPECT_FLOAT_EQ(LoadingUnit(800), 0.5f);
    // 100 ms later the symbol has turned by 0.2 radians (clockwise on screen),
    // whatever the clock reads: just after start, after a day, after weeks of
    // uptime, and past the top of the signed range (the clock is unsigned).
    const double turn = 6.283185307179586;
    for (DWORD start : {1000u, 86400000u, 2147483600u, 4000000000u}) {
        const double a0 = LoadingWaitAngle(start), a1 = LoadingWaitAngle(start + 100);
        EXPECT_LE(a0, 0.0) << start;
        EXPECT_GT(a0, -turn - 1e-6) << start;
        const double step = std::remainder(a1 - a0, turn);
        EXPECT_NEAR(step, -0.2, 1e-3) << start;
    }

    CLoadingScreen screen(dev);
    g_memoryCalls = g_systemCalls = 0;
    g_LoadingScreenPanels.drawMemoryStatus = [](float x, float) {
        ++g_memoryCalls;
        g_memoryX = x;
    };
    g_LoadingScreenPanels.drawSystemInfo = [](float x, float) {
        ++g_systemCalls;
        g_systemX = x;
    };
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    screen.DrawSized(TRUE, static_cast<int>(kW), static_cast<int>(kH), 5000);
    dev->EndScene();
    D3D9TestFlush(dev);
    EXPECT_EQ(g_memoryCalls, 1);
    EXPECT_EQ(g_systemCalls, 1);
    const float u = LoadingUnit(static_cast<int>(kW));
    EXPECT_FLOAT_EQ(g_memoryX, 51 * u);
    EXPECT_FLOAT_EQ(g_systemX, kW / 2.0f);
    // The sampler states it changed are back.
    DWORD address = 0;
    dev->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, D3DTADDRESS_WRAP);
    // The background shows at the right edge, the tiles over the middle.
    const auto px = ReadBackBuffer();
    EXPECT_EQ(At(px, kW - 1, 0), 0xF2F6EBu);
    int tilePixels = 0;
    const int tileTop = static_cast<int>(kH / 2 - 256 * u);
    for (UINT x = 3; x < kW - 3; ++x)
        if (At(px, x, static_cast<UINT>(tileTop + 3)) != 0xF2F6EBu)
            ++tilePixels;
    EXPECT_GT(tilePixels, 40);
}

// The layout follows the client area of the application's main window (the
// area the frame presents), not the window the device was made on. The
// main window is smaller than the 64 x 48 back buffer, so both columns
// still land on it.
TEST_F(LoadingScreen, LayoutFollowsTheMainWindowsClientArea)
{
    CWinApp app;
    CWnd mainWnd;
    ASSERT_TRUE(mainWnd.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 48, 40, nullptr, nullptr));
    RECT client{};
    ASSERT_TRUE(GetClientRect(mainWnd.m_hWnd, &client));
    app.m_pMainWnd = &mainWnd;
    wrapper.m_hWnd = hwnd;  // the device's own window is 64 x 48

    CLoadingScreen screen(dev);
    g_memoryX = g_systemX = -1.0f;
    g_LoadingScreenPanels.drawMemoryStatus = [](float x, float) { g_memoryX = x; };
    g_LoadingScreenPanels.drawSystemInfo = [](float x, float) { g_systemX = x; };
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    screen.Draw(TRUE);
    dev->EndScene();
    EXPECT_FLOAT_EQ(g_systemX, static_cast<float>(client.right) / 2);
    EXPECT_FLOAT_EQ(g_memoryX, 51 * LoadingUnit(client.right));

    app.m_pMainWnd = nullptr;
    mainWnd.DestroyWindow();
    wrapper.m_hWnd = nullptr;
}

// The layout at 1600 x 1200 (one unit a pixel): the two text columns start
// 74 units under the middle and end at the bottom edge, 95% of a half
// width less the margin wide.
TEST_F(LoadingScreen, TextColumnsEndAtTheBottomEdge)
{
    const LoadingScreenLayout l = ComputeLoadingScreenLayout(1600, 1200);
    EXPECT_FLOAT_EQ(l.textY, 674.0f);
    const DWORD expected[2][4] = {{51, 674, 711, 526}, {800, 674, 711, 526}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.columns[i].X, expected[i][0]);
        EXPECT_EQ(l.columns[i].Y, expected[i][1]);
        EXPECT_EQ(l.columns[i].Width, expected[i][2]);
        EXPECT_EQ(l.columns[i].Height, expected[i][3]);
    }
    EXPECT_FLOAT_EQ(l.tiles[5].x, 1316.0f);
    EXPECT_FLOAT_EQ(l.tiles[0].y, 344.0f);
    // A window too short for the columns leaves them without height.
    const LoadingScreenLayout flat = ComputeLoadingScreenLayout(1600, 100);
    EXPECT_EQ(flat.columns[0].Height, 0u);
}

// At the usual window sizes nothing overlaps: the columns sit side by side
// inside the client area, and the wait symbol and its band stay in the
// strip between the tiles and the text.
TEST_F(LoadingScreen, NothingOverlapsAtTheUsualSizes)
{
    const int sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1008, 730}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        const LoadingScreenLayout l = ComputeLoadingScreenLayout(size[0], size[1]);
        EXPECT_LE(l.columns[0].X + l.columns[0].Width, l.columns[1].X);
        EXPECT_LE(l.columns[1].X + l.columns[1].Width, static_cast<DWORD>(size[0]));
        EXPECT_LE(l.columns[1].Y + l.columns[1].Height, static_cast<DWORD>(size[1]));
        EXPECT_GT(l.columns[0].Height, 10u * 14u) << "room for the ten rows";
        const float tilesBottom = l.tiles[0].y + l.tiles[0].height;
        for (const LoadingRect& r : {l.waitSymbol, l.waitBand}) {
            EXPECT_GE(r.y, tilesBottom);
            EXPECT_LE(r.y + r.height, l.textY);
        }
    }
}

// A panel's long row is cut at its column's right edge and does not run
// into the other column.
TEST_F(LoadingScreen, APanelIsClippedToItsColumn)
{
    CLoadingScreen screen(dev);
    g_LoadingScreenPanels.drawMemoryStatus = [](float x, float y) {
        DrawFilledRect2D(x, y, 0, 1000.0f, 4.0f, 0xFF000000u);
    };
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    screen.DrawSized(FALSE, static_cast<int>(kW), static_cast<int>(kH), 0);
    dev->EndScene();
    D3D9TestFlush(dev);
    // 64 x 48: the left column spans x 2..29 from y 26 on.
    const auto px = ReadBackBuffer();
    EXPECT_EQ(At(px, 20, 28), 0x000000u);
    EXPECT_EQ(At(px, 29, 28), 0x000000u);
    EXPECT_EQ(At(px, 30, 28), 0xF2F6EBu);
    EXPECT_EQ(At(px, 45, 28), 0xF2F6EBu);
    // The viewport of the frame is back.
    D3DVIEWPORT9 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, kW);
    EXPECT_EQ(vp.Height, kH);
}
