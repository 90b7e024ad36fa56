#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/bench_app.h"
#include "app/game_main.h"
#include "app/main_frame.h"
#include "core/engine.h"
#include "core/options.h"
#include "core/profile.h"
#include "graphics/text_renderer.h"
#include "platform/system/path.h"
#include "platform/window/dialog_controls.h"
#include "mapview/map_view.h"
#include "world/land.h"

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

// The window placement and the font flag go through the settings file, so a
// read-only, hidden settings file takes them all the same.
TEST_F(FrameTest, AReadOnlySettingsFileKeepsThePlacementAndTheFontFlag)
{
    CSettingsFile settings;
    ASSERT_TRUE(settings.WriteInt(SETTINGS_WINDOW, "PosX", 0));
    ASSERT_TRUE(settings.SetAttributes(TRUE, TRUE));
    CMainFrame* frame = MakeFrame();
    ASSERT_TRUE(frame->SetWindowPos(nullptr, 30, 40, 500, 300, SWP_NOZORDER));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(frame->GetWindowPlacement(&wp));
    const RECT placed = wp.rcNormalPosition;
    SaveWindowPlacement();
    const struct {
        const char* key;
        int value;
    } want[] = {{"PosX", static_cast<int>(placed.left)},
                {"PosY", static_cast<int>(placed.top)},
                {"SizeX", static_cast<int>(placed.right - placed.left)},
                {"SizeY", static_cast<int>(placed.bottom - placed.top)}};
    for (const auto& w : want)
        EXPECT_EQ(CSettingsFile().GetInt(SETTINGS_WINDOW, w.key, -1), w.value) << w.key;
    EXPECT_EQ(placed.right - placed.left, 500);

    ASSERT_TRUE(settings.SetAttributes(TRUE, TRUE));
    WriteFontFixedSetting(1);
    EXPECT_EQ(ReadFontFixedSetting(), 1);
    EXPECT_EQ(GetFileAttributesA(settings.GetIniPath()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
}

// The initial placement comes from the settings file, fitted to the
// 1,024 x 768 desktop.
TEST_F(FrameTest, TheInitialPlacementIsTheSavedOneFitted)
{
    const struct {
        const char* what;
        int saved[4];  // PosX, PosY, SizeX, SizeY
        POINT position;
        SIZE size;
    } cases[] = {
        {"nothing saved: centred, 16:10", {0, 0, 0, 0}, {0, 64}, {1024, 640}},
        {"a saved rectangle on the desktop stays", {100, 80, 400, 300}, {100, 80}, {400, 300}},
        {"10 x 10 grows around its centre", {100, 100, 10, 10}, {81, 90}, {48, 30}},
    };
    const char* keys[] = {"PosX", "PosY", "SizeX", "SizeY"};
    for (const auto& c : cases) {
        CSettingsFile settings;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(settings.WriteInt(SETTINGS_WINDOW, keys[i], c.saved[i]));
        POINT position{-1, -1};
        SIZE size{-1, -1};
        GetInitialWindowPlacement(&position, &size);
        EXPECT_EQ(position.x, c.position.x) << c.what;
        EXPECT_EQ(position.y, c.position.y) << c.what;
        EXPECT_EQ(size.cx, c.size.cx) << c.what;
        EXPECT_EQ(size.cy, c.size.cy) << c.what;
    }
    CSettingsFile settings;
    for (const char* key : keys)
        settings.WriteInt(SETTINGS_WINDOW, key, 0);
}

// A window that, once the about box's own message loop runs, reads the box
// in front and clicks its OK button.
class AboutBoxReader : public CWnd {
public:
    static constexpr UINT kLook = WM_APP + 7;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg != kLook)
            return CWnd::WindowProc(msg, wParam, lParam);
        HWND box = GetForegroundWindow();
        char text[64] = "";
        GetWindowTextA(GetDlgItem(box, IDC_ABOUT_VERSION), text, sizeof text);
        version = text;
        HWND ok = GetDlgItem(box, IDOK);
        GetWindowTextA(ok, text, sizeof text);
        button = text;
        // A press and release inside the button close the box.
        SendMessageA(ok, WM_LBUTTONDOWN, 0, MAKELPARAM(4, 4));
        SendMessageA(ok, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        return 0;
    }
    std::string version, button;
};

// The about command reaches the application through the frame and shows the
// about box with its version line and an OK button that closes it.
TEST_F(FrameTest, TheAboutCommandShowsTheAboutBox)
{
    CMainFrame* frame = MakeFrame();
    AboutBoxReader reader;
    ASSERT_TRUE(reader.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr));
    ASSERT_TRUE(reader.PostMessage(AboutBoxReader::kLook));
    frame->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    EXPECT_EQ(reader.version, "Tessaron Version 1.0");
    EXPECT_EQ(reader.button, "OK");
    EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd)) << "the frame takes input again";
    reader.DestroyWindow();
}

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

// A frame and, behind it, a loaded world: a map view over a flat land at
// 800 x 600 centred on cell (128, 128) and the controller running.
class MapResizeTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        frame = MakeFrame();
        land = std::make_unique<CLand>();
        std::fill(land->m_Grid.m_Heights.begin(), land->m_Grid.m_Heights.end(), BYTE(8));
        land->m_Grid.DeriveAllCells();
        view = std::make_unique<CMapView>();
        view->Init(land.get());
        view->SetViewport(0, 0, 800, 600);
        savedView = g_MapView;
        savedLand = g_Land;
        g_MapView = view.get();
        g_Land = land.get();
        game = std::make_unique<CGameMain>();
        game->m_iPhase = PHASE_RUNNING;
    }
    void TearDown() override
    {
        game.reset();
        g_MapView = savedView;
        g_Land = savedLand;
        FrameTest::TearDown();
    }
    void Start(float zoom)
    {
        view->SetViewport(0, 0, 800, 600);
        view->SetZoom(zoom);
        view->CenterOnCell(2, 128, 128);
    }
    const MapViewportRecord& Main() const { return view->m_MainView; }
    void CentreCell(int* x, int* y) const
    {
        view->ScreenToCell(Main().scrollX + int(Main().viewport.Width) / 2,
                           Main().scrollY + int(Main().viewport.Height) / 2, x, y);
    }

    CMainFrame* frame = nullptr;
    std::unique_ptr<CLand> land;
    std::unique_ptr<CMapView> view;
    std::unique_ptr<CGameMain> game;
    CMapView* savedView = nullptr;
    CLand* savedLand = nullptr;
};

// Smaller, larger, another aspect and back: the viewport is the new client
// size, the page point at its centre and the cell under it stay, the view
// stays on the page and shows the area of its size; coming back to the
// first size gives the first size's scroll again (no drift).
TEST_F(MapResizeTest, TheViewTakesTheNewSizeAndKeepsItsCentre)
{
    const SIZE sizes[] = {{640, 480}, {1280, 960}, {1024, 400}, {300, 700}, {1, 1}, {800, 600}};
    for (float zoom : {1.0f, 0.6f, 1.5f}) {
        Start(zoom);
        // The scroll a view of the first size takes for its centre: coming
        // back to that size must give it again, however often it was resized.
        ResizeMapViewport(800, 600);
        const int32_t scrollX = Main().scrollX, scrollY = Main().scrollY;
        const int32_t centreX = Main().centreX, centreY = Main().centreY;
        int cellX, cellY;
        CentreCell(&cellX, &cellY);
        for (const SIZE& s : sizes) {
            ResizeMapViewport(s.cx, s.cy);
            const MapViewportRecord& v = Main();
            EXPECT_EQ(v.viewport.Width, DWORD(s.cx)) << zoom << " " << s.cx;
            EXPECT_EQ(v.viewport.Height, DWORD(s.cy)) << zoom << " " << s.cx;
            EXPECT_EQ(v.centreX, centreX) << zoom << " " << s.cx;
            EXPECT_EQ(v.centreY, centreY) << zoom << " " << s.cx;
            int x, y;
            CentreCell(&x, &y);
            EXPECT_EQ(x, cellX) << zoom << " " << s.cx;
            EXPECT_EQ(y, cellY) << zoom << " " << s.cx;
            EXPECT_GE(v.scrollX, 0);
            EXPECT_GE(v.scrollY, 0);
            EXPECT_LE(v.scrollX + s.cx, v.pageWidth + 1);
            EXPECT_LE(v.scrollY + s.cy, v.pageHeight + 1);
            EXPECT_NEAR(v.viewRight - v.viewLeft, s.cx / zoom, 2.0) << zoom << " " << s.cx;
        }
        EXPECT_EQ(Main().scrollX, scrollX) << zoom;
        EXPECT_EQ(Main().scrollY, scrollY) << zoom;
    }
}

// A view at the page's top edge (over the map's north corner) stays on the
// page when it grows: its centre moves down as far as the edge makes it and
// keeps its place across.
TEST_F(MapResizeTest, AViewAtThePageEdgeStaysOnThePage)
{
    Start(1.0f);
    view->SetScroll(6000, 0);
    ASSERT_EQ(Main().centreX, 6400);
    ASSERT_EQ(Main().centreY, 300);
    ResizeMapViewport(1280, 960);
    EXPECT_EQ(Main().scrollX, 5760);
    EXPECT_EQ(Main().scrollY, 0);
    EXPECT_EQ(Main().centreX, 6400);
    EXPECT_EQ(Main().centreY, 480);
}

// The frame's size messages resize the view: WM_SIZE with the client size,
// WM_SIZING with the client area the dragged window rectangle leaves.
TEST_F(MapResizeTest, SizeMessagesResizeTheView)
{
    Start(1.0f);
    SendMessageA(frame->m_hWnd, WM_SIZE, 0, MAKELPARAM(700, 500));
    EXPECT_EQ(Main().viewport.Width, 700u);
    EXPECT_EQ(Main().viewport.Height, 500u);
    const SIZE border = AdjustSizeForWindow(SIZE{0, 0}, frame->m_hWnd);
    RECT r{100, 100, 100 + 640 + border.cx, 100 + 400 + border.cy};
    SendMessageA(frame->m_hWnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(Main().viewport.Width, 640u);
    EXPECT_EQ(Main().viewport.Height, 400u);
}

// Before a world has loaded, or without a land, nothing is resized.
TEST_F(MapResizeTest, NothingMovesWhileLoadingOrWithoutALand)
{
    for (int phase : {PHASE_START_LOADING, PHASE_LOADING, PHASE_START_RELOADING, PHASE_RELOADING}) {
        Start(1.0f);
        game->m_iPhase = phase;
        ResizeMapViewport(640, 480);
        EXPECT_EQ(Main().viewport.Width, 800u) << phase;
        EXPECT_EQ(Main().viewport.Height, 600u) << phase;
    }
    game->m_iPhase = PHASE_IDLE;
    g_Land = nullptr;
    ResizeMapViewport(640, 480);
    EXPECT_EQ(Main().viewport.Width, 800u);
    g_Land = land.get();
    ResizeMapViewport(640, 480);
    EXPECT_EQ(Main().viewport.Width, 640u) << "phase 4 resizes";
}

}  // namespace
