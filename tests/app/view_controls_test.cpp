// The view controls of the engine controller: zoom and zoom step within the
// option limits, quarter turns about the map centre, scrolling kept on the
// page and over the map, the view level rules and the HUD and map
// rectangles.
#include "app/view_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/game_main.h"
#include "core/options.h"
#include "mapview/map_view.h"
#include "platform/window/winmsg.h"
#include "shell_fixture.h"
#include "ui/window_control.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

// A controller (no services) and a map view over a flat land, 800 x 600
// pixels at zoom 1 centred on cell (128, 128), with the built-in options.
class ViewControlsTest : public ::testing::Test {
protected:
    // Options, zoom step and map view are globals, so each is put in a known state here. The cells
    // are derived only after the heights are filled, and the zoom is set before the centring
    // because a map view without a zoom has no page to scroll on.
    void SetUp() override
    {
        ResetOptionBlock();
        land = std::make_unique<CLand>();
        std::fill(land->m_Grid.m_Heights.begin(), land->m_Grid.m_Heights.end(), BYTE(8));
        land->m_Grid.DeriveAllCells();
        view = std::make_unique<CMapView>();
        view->Init(land.get());
        view->SetViewport(0, 0, 800, 600);
        view->SetZoom(1.0f);
        view->CenterOnCell(2, 128, 128);
        savedView = g_MapView;
        g_MapView = view.get();
        game = std::make_unique<CGameMain>();
        // Step 28 is the one that stands for zoom 1.0, so the step and the zoom start in
        // agreement.
        g_iZoomStep = 28;
        g_iZoomIndicatorCount = 0;
        g_fMapViewZoom = 1.0f;
    }
    void TearDown() override
    {
        // The controller goes while g_MapView still points at the test's view; only then is the
        // earlier pointer put back. The turn hooks are emptied so that a later test does not call
        // this file's lambdas.
        game.reset();
        g_MapView = savedView;
        GetViewTurnHooks() = ViewTurnHooks{};
        g_iZoomStep = 28;
        ResetOptionBlock();
    }
    // Option 28 raises the upper zoom limit from 1.0 to 2.0 and option 29 lowers the bottom one
    // from 0.5 to 0.25. For zoom steps they move the limits from 28 down to 0 and from 56 up to
    // 84.
    static void WideZoom(int in, int out)
    {
        g_OptionBlock[28].value = in;
        g_OptionBlock[29].value = out;
    }
    // Map cell under the page point two levels below the viewport centre,
    // the point a quarter turn keeps in place.
    void CentreMapCell(int* mx, int* my) const
    {
        const MapViewportRecord& v = view->m_MainView;
        int vx, vy;
        // ScreenToCell answers in the turned view's coordinates. The table entry for the current
        // rotation takes them back to map coordinates, so that results from different rotations
        // can be compared. In the 800 x 600 view the point is (400, 366) from the scroll position.
        view->ScreenToCell(v.scrollX + int(v.viewport.Width) / 2, v.scrollY + int(v.viewport.Height) / 2 + 66,
                           &vx, &vy);
        g_RotateMapCoord[view->m_iRotation](vx, vy, mx, my);
    }

    // Members are destroyed in reverse order, so the view goes before the land it was given.
    std::unique_ptr<CLand> land;
    std::unique_ptr<CMapView> view;
    std::unique_ptr<CGameMain> game;
    CMapView* savedView = nullptr;
};

}  // namespace

TEST_F(ViewControlsTest, ZoomStaysWithinTheOptionLimitsAndReachesTheMapView)
{
    // Both switches take part in each limit check: 1.7 is cut to 1.0 with option 28 off but kept
    // with it on, and 0.3 becomes 0.5 with option 29 off but is kept with it on.
    const struct {
        int in, out;
        float asked, zoom;
    } cases[] = {
        {0, 0, 1.7f, 1.0f}, {0, 0, 0.3f, 0.5f}, {1, 1, 1.7f, 1.7f}, {1, 1, 0.3f, 0.3f},
        {1, 0, 2.5f, 2.0f}, {1, 0, 0.3f, 0.5f}, {0, 1, 0.1f, 0.25f}, {0, 1, 1.7f, 1.0f},
    };
    for (const auto& c : cases) {
        WideZoom(c.in, c.out);
        EXPECT_FLOAT_EQ(game->SetZoom(c.asked), c.zoom) << c.in << c.out << " " << c.asked;
        EXPECT_FLOAT_EQ(game->m_fZoom, c.zoom);
        EXPECT_FLOAT_EQ(view->m_fZoom, c.zoom) << "handed to the map view";
    }

    // The forms that keep the map view as it is.
    WideZoom(0, 0);
    game->SetZoom(0.75f);
    // The asked 1.7 is cut to 1.0 and stored in the controller alone, so the view still shows 0.75
    // until ApplyZoom hands the stored value over.
    EXPECT_FLOAT_EQ(game->SetZoomOnly(1.7f), 1.0f);
    EXPECT_FLOAT_EQ(view->m_fZoom, 0.75f);
    EXPECT_FLOAT_EQ(game->ApplyZoom(), 1.0f);
    EXPECT_FLOAT_EQ(view->m_fZoom, 1.0f);
}

TEST_F(ViewControlsTest, SingleZoomStepsStopAtTheLimits)
{
    WideZoom(0, 0);
    game->SetZoom(1.0f);
    // A step is 0.005. At the upper limit of 1.0 the step in changes nothing.
    EXPECT_FLOAT_EQ(game->ZoomInStep(), 1.0f);
    EXPECT_FLOAT_EQ(game->ZoomOutStep(), 0.995f);
    EXPECT_FLOAT_EQ(view->m_fZoom, 1.0f) << "the plain steps leave the map view";
    // The step starts from the controller's own 0.995, not from the 1.0 the view still shows,
    // which is why both end at 0.99.
    EXPECT_FLOAT_EQ(game->ZoomOutStepView(), 0.99f);
    EXPECT_FLOAT_EQ(view->m_fZoom, 0.99f);
    EXPECT_FLOAT_EQ(game->ZoomInStepView(), 0.995f);
    EXPECT_FLOAT_EQ(view->m_fZoom, 0.995f);

    game->SetZoom(0.5f);
    EXPECT_FLOAT_EQ(game->ZoomOutStepView(), 0.5f);
    WideZoom(1, 1);
    // The limits are read at each call: the step that stopped at 0.5 goes on to 0.495 as soon as
    // option 29 is on.
    EXPECT_FLOAT_EQ(game->ZoomOutStepView(), 0.495f);
    game->SetZoom(2.0f);
    EXPECT_FLOAT_EQ(game->ZoomInStepView(), 2.0f);
    game->SetZoom(0.25f);
    EXPECT_FLOAT_EQ(game->ZoomOutStep(), 0.25f);
}

TEST_F(ViewControlsTest, ZoomStepsAreKeptWithinTheirLimitsAndTurnedIntoTheScale)
{
    // Higher steps are further out. Up to step 56 each one is worth 1/56, so 42 gives 1 - 14/56 =
    // 0.75 and 27 gives 1 + 1/56. Beyond 56 each is worth half that: 57 gives 0.5 - 1/112 = 0.4911
    // and 84 gives 0.25.
    const struct {
        int in, out, asked, step;
        float zoom;
    } cases[] = {
        {0, 0, 90, 56, 0.5f},       {0, 1, 90, 84, 0.25f},      {0, 0, -5, 28, 1.0f},
        {1, 0, -5, 0, 1.5f},        {1, 0, 27, 27, 1.0178571f}, {0, 0, 27, 28, 1.0f},
        {0, 0, 42, 42, 0.75f},      {0, 0, 57, 56, 0.5f},       {0, 1, 57, 57, 0.49107143f},
        {1, 1, 84, 84, 0.25f},      {1, 1, 0, 0, 1.5f},         {0, 0, 55, 55, 0.5178571f},
    };
    for (const auto& c : cases) {
        WideZoom(c.in, c.out);
        SetZoomStep(c.asked);
        EXPECT_EQ(g_iZoomStep, c.step) << c.in << c.out << " " << c.asked;
        // One step has to reach three places: the global scale, the controller and the map view.
        EXPECT_NEAR(g_fMapViewZoom, c.zoom, 1e-6f) << c.asked;
        EXPECT_NEAR(game->m_fZoom, c.zoom, 1e-6f) << c.asked;
        EXPECT_NEAR(view->m_fZoom, c.zoom, 1e-6f) << c.asked;
    }

    // Without the map view hand-over; the zoom indicator shows again.
    WideZoom(0, 0);
    // Puts the view at 1.0 first, so that the next call shows it was left alone.
    SetZoomStep(28);
    SetZoomStepOnly(90);
    EXPECT_EQ(g_iZoomStep, 56);
    EXPECT_FLOAT_EQ(game->m_fZoom, 0.5f);
    EXPECT_FLOAT_EQ(view->m_fZoom, 1.0f);
    EXPECT_EQ(g_iZoomIndicatorCount, 15);

    // The step kept within the limits; the window control's zoom-step
    // hook hands a step to the controller and the view.
    ConnectViewControls();
    // Written straight to the global, past the limit of 56 that holds with option 29 off, as no
    // setter would leave it.
    g_iZoomStep = 70;
    ClampZoomStep();
    EXPECT_EQ(g_iZoomStep, 56);
    GetWindowControlHooks().setZoomStep(42);
    EXPECT_FLOAT_EQ(view->m_fZoom, 0.75f);
}

TEST_F(ViewControlsTest, QuarterTurnsWrapAndKeepTheMapCentre)
{
    game->m_iViewRotation = 3;
    EXPECT_EQ(game->RotateRight(), 0);
    EXPECT_EQ(game->RotateLeft(), 3);
    game->m_iViewRotation = 0;
    EXPECT_EQ(game->RotateLeft(), 3);
    // A rotation from outside 0..3 still lands on a quarter turn.
    game->m_iViewRotation = 6;
    // The sum is wrapped into 0..3: 6 + 1 = 7 becomes 3. Below, -1 - 1 = -2 has to become 2, which
    // a plain C++ remainder would not give, since -2 % 4 is -2.
    EXPECT_EQ(game->RotateRight(), 3);
    game->m_iViewRotation = -1;
    EXPECT_EQ(game->RotateLeft(), 2);

    // Static so that the lambdas below can reach it without a capture, and cleared because it
    // outlives a single run of the test.
    static std::vector<int> told;
    told.clear();
    GetViewTurnHooks().turnAmbientObjects = [](int r) { told.push_back(r); };
    // The added 10 tells the ships' calls from those for the ambient objects in the one list.
    GetViewTurnHooks().turnShips = [](int r) { told.push_back(10 + r); };

    game->m_iViewRotation = 0;
    // A cell away from the middle of the map: near (128, 128) a turn about the wrong point would
    // hardly show.
    view->CenterOnCell(2, 100, 150);
    int mx0, my0;
    CentreMapCell(&mx0, &my0);
    const int rights[] = {1, 2, 3, 0};
    for (int r : rights) {
        game->RotateViewRight();
        EXPECT_EQ(game->m_iViewRotation, r);
        EXPECT_EQ(view->m_iRotation, r);
        int mx, my;
        CentreMapCell(&mx, &my);
        // Going from pixels to whole cells may round differently in each rotation, so one cell of
        // difference is allowed.
        EXPECT_NEAR(mx, mx0, 1) << "rotation " << r;
        EXPECT_NEAR(my, my0, 1) << "rotation " << r;
    }
    game->RotateViewLeft();
    EXPECT_EQ(view->m_iRotation, 3);
    // Every turn, left or right, tells the ambient objects first and the ships second, both with
    // the new rotation.
    const std::vector<int> expected = {1, 11, 2, 12, 3, 13, 0, 10, 3, 13};
    EXPECT_EQ(told, expected);
}

TEST_F(ViewControlsTest, ScrollingMovesByThePixelsAndStopsAtThePageAndTheMap)
{
    // A reference, so the checks below read the scroll position as each call leaves it.
    const MapViewportRecord& v = view->m_MainView;
    const int x0 = v.scrollX, y0 = v.scrollY;
    const struct {
        int direction, dx, dy;
    } moves[] = {
        {SCROLL_LEFT, -40, 0},      {SCROLL_RIGHT, 40, 0},      {SCROLL_UP, 0, -40},
        {SCROLL_DOWN, 0, 40},       {SCROLL_UP_LEFT, -40, -40}, {SCROLL_UP_RIGHT, 40, -40},
        {SCROLL_DOWN_LEFT, -40, 40}, {SCROLL_DOWN_RIGHT, 40, 40},
    };
    // Diagonal moves go the full 40 pixels on both axes. The stored centre has to follow the
    // scroll position by half the viewport, 400 and 300.
    for (const auto& m : moves) {
        view->SetScroll(x0, y0);
        game->ScrollView(m.direction, 40);
        EXPECT_EQ(v.scrollX, x0 + m.dx) << m.direction;
        EXPECT_EQ(v.scrollY, y0 + m.dy) << m.direction;
        EXPECT_EQ(v.centreX, v.scrollX + 400) << m.direction;
        EXPECT_EQ(v.centreY, v.scrollY + 300) << m.direction;
    }

    // However far it goes, at any zoom, the viewport stays on the page and
    // its centre over the map's cells.
    for (float zoom : {0.25f, 0.5f, 1.0f, 2.0f}) {
        view->SetZoom(zoom);
        for (const auto& m : moves) {
            view->CenterOnCell(2, 128, 128);
            for (int i = 0; i < 4; ++i)
                game->ScrollView(m.direction, 50000);
            // The largest int: added to a positive scroll position it would overflow, so the limit
            // has to hold for such a distance too.
            game->ScrollView(m.direction, 2147483647);
            EXPECT_GE(v.scrollX, 0) << zoom << " " << m.direction;
            EXPECT_GE(v.scrollY, 0) << zoom << " " << m.direction;
            EXPECT_LE(v.scrollX + 800, v.pageWidth) << zoom << " " << m.direction;
            EXPECT_LE(v.scrollY + 600, v.pageHeight) << zoom << " " << m.direction;
            int cx, cy;
            view->ScreenToCell(v.scrollX + 400, v.scrollY + 300, &cx, &cy);
            EXPECT_TRUE(cx >= 0 && cx <= 255 && cy >= 0 && cy <= 255)
                << zoom << " " << m.direction << ": " << cx << ", " << cy;
            // The range kept for the main view must name the same centre cell as the conversion
            // from the page point.
            EXPECT_EQ(view->m_MainRange.centreX, cx);
            EXPECT_EQ(view->m_MainRange.centreY, cy);
        }
    }

    // A map view without a zoom has no page yet: nothing moves.
    CMapView fresh;
    fresh.Init(land.get());
    fresh.SetViewport(0, 0, 800, 600);
    // ScrollView works on whichever view g_MapView points at. The pointer goes back to the
    // fixture's view below, before this local one is destroyed.
    g_MapView = &fresh;
    game->ScrollView(SCROLL_DOWN_RIGHT, 100);
    EXPECT_EQ(fresh.m_MainView.scrollX, 0);
    EXPECT_EQ(fresh.m_MainView.scrollY, 0);
    // An unknown direction moves nothing either.
    g_MapView = view.get();
    view->SetScroll(x0, y0);
    // One past the last direction, then one below the first.
    game->ScrollView(SCROLL_DIRECTION_COUNT, 100);
    game->ScrollView(-1, 100);
    EXPECT_EQ(v.scrollX, x0);
    EXPECT_EQ(v.scrollY, y0);
}

TEST_F(ViewControlsTest, RequestedViewLevelFollowsTheCutOptionOrStaysWithinTwoToEleven)
{
    // With option 44 off the asked level is held within 2..11. With it on the asked level is
    // ignored and the option's second value is held within 0..11, so levels 0 and 1 can be reached
    // only that way.
    const struct {
        int cut, second, asked, level;
    } cases[] = {
        {0, 3, 0, 2}, {0, 3, 1, 2}, {0, 3, 5, 5}, {0, 3, 11, 11}, {0, 3, 20, 11}, {0, 3, -4, 2},
        {1, 3, 9, 3}, {1, 0, 9, 0}, {1, 11, 2, 11},
        // A second value from an options file beyond the levels is kept
        // within them.
        {1, 40, 9, 11}, {1, -2, 9, 0},
    };
    for (const auto& c : cases) {
        g_OptionBlock[44].value = c.cut;
        g_OptionBlock[44].second = c.second;
        EXPECT_EQ(GetRequestedViewLevel(c.asked), c.level) << c.cut << " " << c.second << " " << c.asked;
    }

    // Setting a level directly allows 0..11, without the lower limit of 2 that a request has.
    const int levels[][2] = {{15, 11}, {11, 11}, {4, 4}, {0, 0}, {-1, 0}};
    for (const auto& l : levels) {
        SetMapViewLevel(l[0]);
        EXPECT_EQ(view->m_iViewLevel, l[1]) << l[0];
    }
}

// No fixture is needed, as both functions work from the client rectangle alone. The dividing line
// is the smaller of 69 and the client's height: 70 leaves the map one row, 69 none, and 40 moves
// the line up to 40.
TEST(ViewControlRects, TheHudBandAndTheMapAreaSplitTheClientAt69)
{
    const struct {
        RECT client, hud, map;
    } cases[] = {
        {{0, 0, 1024, 768}, {0, 0, 1024, 69}, {0, 69, 1024, 768}},
        {{0, 0, 1600, 1200}, {0, 0, 1600, 69}, {0, 69, 1600, 1200}},
        {{0, 0, 640, 480}, {0, 0, 640, 69}, {0, 69, 640, 480}},
        {{0, 0, 320, 70}, {0, 0, 320, 69}, {0, 69, 320, 70}},
        {{0, 0, 320, 69}, {0, 0, 320, 69}, {0, 69, 320, 69}},
        // A client lower than the HUD: all HUD, an empty map area, never a
        // rectangle turned upside down.
        {{0, 0, 200, 40}, {0, 0, 200, 40}, {0, 40, 200, 40}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const RECT hud = HudRectOfClient(c.client);
        const RECT map = MapRectOfClient(c.client);
        EXPECT_EQ(hud.left, c.hud.left);
        EXPECT_EQ(hud.top, c.hud.top);
        EXPECT_EQ(hud.right, c.hud.right);
        EXPECT_EQ(hud.bottom, c.hud.bottom) << c.client.right << "x" << c.client.bottom;
        EXPECT_EQ(map.left, c.map.left);
        EXPECT_EQ(map.top, c.map.top) << c.client.right << "x" << c.client.bottom;
        EXPECT_EQ(map.right, c.map.right);
        EXPECT_EQ(map.bottom, c.map.bottom);
    }
}

// The controller splits the main window's own client area.
class ViewControlWindowRects : public ShellFixture {};

TEST_F(ViewControlWindowRects, TheRectanglesFollowTheMainWindowsClientArea)
{
    const int sizes[][2] = {{1024, 768}, {640, 480}, {320, 60}};
    for (const auto& size : sizes) {
        // The size given is the whole window's, so the expected values come from the client area
        // read back afterwards. The last size gives a client lower than the 69-pixel HUD.
        frame->SetWindowPos(nullptr, 0, 0, size[0], size[1], SWP_NOMOVE | SWP_NOZORDER);
        RECT client{};
        frame->GetClientRect(&client);
        ASSERT_GT(client.right, 0);
        const RECT hud = game->GetHudRect();
        const RECT map = game->GetMapRect();
        EXPECT_EQ(hud.right, client.right);
        EXPECT_EQ(hud.bottom, std::min<LONG>(69, client.bottom)) << size[0];
        EXPECT_EQ(map.top, std::min<LONG>(69, client.bottom)) << size[0];
        EXPECT_EQ(map.bottom, client.bottom) << size[0];
    }
}
