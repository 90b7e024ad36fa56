#include <gtest/gtest.h>

#include "app/bench_app.h"
#include "app/main_frame.h"
#include "core/options.h"

namespace {

TEST(WindowPlacement, SavedRectanglesAreFittedToTheDesktop)
{
    const RECT desktop{0, 0, 1024, 768};
    const RECT work{0, 0, 1024, 740};
    const SIZE maxWindow{1040, 800};
    struct Case {
        const char* what;
        RECT saved;
        RECT expected;
    } cases[] = {
        {"empty: centred, 1,024 wide, 16:10", {0, 0, 0, 0}, {0, 64, 1024, 704}},
        {"10 x 10 grows to 48 x 30 at the same centre", {100, 100, 110, 110}, {81, 90, 129, 120}},
        {"reversed corners are normalised", {110, 110, 100, 100}, {81, 90, 129, 120}},
        {"too wide shrinks around its centre, one more off the right", {0, 10, 1101, 410}, {30, 10, 1070, 410}},
        {"beyond the right edge moves back", {1100, 10, 1400, 310}, {724, 10, 1024, 310}},
        {"left of the desktop moves to x = 0", {-400, 10, 5, 310}, {0, 10, 405, 310}},
        {"above the desktop moves to y = 0", {10, -50, 310, 250}, {10, 0, 310, 300}},
        {"below the work area moves up", {10, 760, 310, 1060}, {10, 468, 310, 768}},
        {"within the desktop stays", {8, 8, 408, 308}, {8, 8, 408, 308}},
    };
    for (const Case& c : cases) {
        RECT r = FitWindowRect(c.saved, desktop, work, maxWindow);
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
    RECT wide = FitWindowRect(RECT{0, 0, 0, 0}, RECT{0, 0, 1920, 1200}, RECT{0, 0, 1920, 1160}, SIZE{1616, 1239});
    EXPECT_EQ(wide.right - wide.left, 1280);
    EXPECT_EQ(wide.bottom - wide.top, 800);
    EXPECT_EQ(wide.left, 320);
}

class FrameTest : public ::testing::Test {
protected:

    void SetUp() override
    {
        ASSERT_TRUE(PlatformVideoInit());
        RegisterBenchResources();
        app = new CBenchApp();
    }
    void TearDown() override
    {
        if (CWnd* main = AfxGetMainWnd())
            main->DestroyWindow();
        PlatformPumpEvents();
        delete app;
        PlatformSetOffscreenScreenSize(1024, 768);
        PlatformPumpEvents();
    }
    CMainFrame* MakeFrame()
    {
        CMainFrame* f = new CMainFrame();
        app->m_pMainWnd = f;
        EXPECT_TRUE(f->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        f->ShowWindow(SW_SHOW);
        return f;
    }
    CBenchApp* app = nullptr;
};

TEST_F(FrameTest, LargeDesktopRefusesFullScreenAndGraysMaximise)
{
    if (PlatformHasDisplay())
        GTEST_SKIP() << "the screen size is the desktop's";
    PlatformSetOffscreenScreenSize(1920, 1200);
    CMainFrame* f = MakeFrame();
    EXPECT_EQ(f->GetStyle() & WS_MAXIMIZEBOX, 0u);
    HMENU menu = GetSystemMenu(f->m_hWnd, FALSE);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_SIZE), MF_BYCOMMAND), MF_GRAYED);
    g_OptionBlock[21].value = 1;
    f->SetFullScreen(TRUE);
    EXPECT_EQ(g_OptionBlock[21].value, 0);
    EXPECT_EQ(f->m_bFullScreen, 0);
}

TEST_F(FrameTest, SmallDesktopSwitchesToFullScreenAndBack)
{
    if (PlatformHasDisplay())
        GTEST_SKIP() << "the screen size is the desktop's";
    CMainFrame* f = MakeFrame();
    EXPECT_NE(f->GetStyle() & WS_MAXIMIZEBOX, 0u);
    f->SetFullScreen(TRUE);
    EXPECT_EQ(f->m_bFullScreen, 1);
    EXPECT_EQ(f->GetStyle() & WS_CAPTION, 0u);
    f->SetFullScreen(FALSE);
    EXPECT_EQ(f->m_bFullScreen, 0);
    EXPECT_EQ(f->GetStyle() & WS_CAPTION, WS_CAPTION);
}

TEST_F(FrameTest, SizingBeyondTheMaximumKeepsTheEdgeNotDragged)
{
    CMainFrame* f = MakeFrame();
    SIZE maxWindow = AdjustSizeForWindow(GetMaxClientSize(), f->m_hWnd);
    struct Case {
        WPARAM edge;
        bool rightFixed, leftFixed;
    } cases[] = {{WMSZ_LEFT, true, false}, {WMSZ_BOTTOMLEFT, true, false}, {WMSZ_RIGHT, false, true},
                 {WMSZ_TOP, false, false}};
    for (const Case& c : cases) {
        RECT r{-1000, 0, 3000, 100};
        SendMessageA(f->m_hWnd, WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.right - r.left, maxWindow.cx) << c.edge;
        if (c.rightFixed) {
            EXPECT_EQ(r.right, 3000);
        }
        if (c.leftFixed) {
            EXPECT_EQ(r.left, -1000);
        }
        if (!c.rightFixed && !c.leftFixed) {
            EXPECT_EQ(r.left, 1000 - maxWindow.cx / 2);
        }
    }
}

}  // namespace
