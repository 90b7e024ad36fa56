// The per-frame UI step driven by a fake frame time and average frame time:
// the benchmark's first step, the run's end and the scenario order, the title and
// event cards, the pause decision, the window layout, the end of a window
// capture and the camera that follows a train.
#include "app/frame_ui.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/camera_script.h"
#include "app/game_main.h"
#include "bench/result_panel.h"
#include "bench/run_statistics.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "graphics/render_target.h"
#include "mapview/map_view.h"
#include "sim/train_manager.h"
#include "ui/advisor.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/finances.h"
#include "shell_fixture.h"

namespace {

class FrameUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionBlock();
        g_OptionBlock[75].value = 0;  // the script writes no options file
        InitUiTables();
        ResetWindowOrder();
        g_FrameLayout = FrameLayout{1, 0, 1024, 768, 48, RECT{0, 0, 1024, 768}};
        savedEngine = GetEngineHooks();
        savedWindows = GetWindowControlHooks();
        savedScript = GetCameraScriptHooks();
        GetWindowControlHooks() = WindowControlHooks{};
        GetCameraScriptHooks() = CameraScriptHooks{};
        ClearAdvisorQueue();
        ClearNoticeQueue();
        g_bBenchStarted = 1;
        g_bTitlePending = 0;
        g_bResultsPending = 0;
        g_bTitleResultMode = 0;
        g_bMeasurePaused = 0;
        g_bSceneSwitching = 0;
        g_bGamePaused = g_bEventPause = g_bClockPaused = g_bGameTimeHeld = 0;
        g_bModalWindowOpen = 0;
        g_iCaptureWindow = 0;
        g_iEventKind = 0;
        g_iScenarioIndex = 0;
        g_iFrameMs = 16;
        g_fAvgFrameMs = 16.0f;
        g_fFps = 0.0f;
        g_bFollowTrain = 0;
        g_iFollowTrainSlot = 0;
        g_FollowCentre[0] = g_FollowCentre[1] = 0;
        g_iSearchRefreshMs = 0;
        g_nRunClockMs = 0;
        g_iScriptStep = 0;
        ResetFrameRateStatistics();
        holder.m_pPanel = &panel;
    }
    void TearDown() override
    {
        GetEngineHooks() = savedEngine;
        GetWindowControlHooks() = savedWindows;
        GetCameraScriptHooks() = savedScript;
        g_bBenchStarted = 0;
        g_bTitlePending = g_bResultsPending = g_bTitleResultMode = 0;
        g_bMeasurePaused = 0;
        g_bGamePaused = g_bEventPause = 0;
        g_iScenarioIndex = 2;
        g_iCaptureWindow = 0;
        g_bModalWindowOpen = 0;
        g_iEventKind = 0;
        g_nRunClockMs = 0;
        g_iScriptStep = 0;
        ResetFrameRateStatistics();
    }

    EngineHooks savedEngine;
    WindowControlHooks savedWindows;
    CameraScriptHooks savedScript;
    CBenchResultPanel panel;
    BenchResultPanelHolder holder;
};

TEST_F(FrameUiTest, TheFirstStepStartsTheCycleAndCountsNothing)
{
    g_bBenchStarted = 0;
    g_iScenarioIndex = 2;
    g_iScriptStep = 7;
    g_nRunClockMs = 5000;
    g_fFpsHighest = 55.0f;
    g_fFps = -1.0f;  // untouched: the rate is not computed in this step
    g_iFrameMs = 40;
    UpdateFrameUI(&holder);

    EXPECT_EQ(g_bBenchStarted, 1);
    EXPECT_EQ(g_bMeasurePaused, 1);
    EXPECT_EQ(g_bTitlePending, 1);
    EXPECT_EQ(g_bTitleResultMode, 1);
    EXPECT_EQ(g_bResultsPending, 1);
    EXPECT_EQ(g_iScriptStep, 0);
    EXPECT_EQ(g_nRunClockMs, 0);
    EXPECT_EQ(g_nStatFrames, 0);
    EXPECT_EQ(g_fFpsHighest, 0.0f);
    EXPECT_EQ(g_fFps, -1.0f);
    EXPECT_EQ(g_iScenarioIndex, 2);
    for (int option : {71, 73, 28, 29})
        EXPECT_EQ(g_OptionBlock[option].value, 1) << option;
    EXPECT_EQ(g_WindowTable[110].m_iOpen, 1);
    EXPECT_EQ(g_bModalWindowOpen, 1);  // the title card is modal
    EXPECT_EQ(g_bGamePaused, 0);

    // The next step runs the rest: the run clock moves, measurement is
    // still off, so nothing is counted yet.
    UpdateFrameUI(&holder);
    EXPECT_EQ(g_nRunClockMs, 40);
    EXPECT_EQ(g_nStatFrames, 0);
    EXPECT_FLOAT_EQ(g_fFps, 62.5f);
}

TEST_F(FrameUiTest, TheRunEndsInTheFrameWhoseClockFirstPassesItsLength)
{
    struct Case {
        int scenario;
        int64_t lastClockBelow;  // the clock before the frame that reaches the length
        int nextScenario;
    } cases[] = {{0, 72490, 1}, {1, 72490, 2}, {2, 169390, 0}};
    for (const Case& c : cases) {
        g_iScenarioIndex = c.scenario;
        g_nRunClockMs = c.lastClockBelow;
        g_iScriptStep = 40;
        g_fFpsAverage = 31.5f;
        g_fFpsHighest = 60.0f;
        g_fFpsLowest = 12.0f;
        g_fFpsTele = 25.0f;
        g_fFpsWide = 9.0f;
        g_bTitlePending = g_bResultsPending = g_bTitleResultMode = 0;
        g_WindowTable[110].m_iOpen = 0;
        g_iFrameMs = 10;  // reaches the length exactly: not above it
        EXPECT_FALSE(AdvanceRunClock(&holder)) << c.scenario;
        EXPECT_EQ(g_nRunClockMs, c.lastClockBelow + 10);
        EXPECT_EQ(g_iScenarioIndex, c.scenario);
        g_iFrameMs = 1;
        EXPECT_TRUE(AdvanceRunClock(&holder)) << c.scenario;
        EXPECT_EQ(g_iScenarioIndex, c.nextScenario);
        EXPECT_EQ(g_nRunClockMs, 0);
        EXPECT_EQ(g_iScriptStep, 0);
        EXPECT_EQ(g_bTitlePending, 1);
        EXPECT_EQ(g_bResultsPending, 1);
        EXPECT_EQ(g_bTitleResultMode, 1);
        // The panel has the run's figures; the statistics stay for the
        // title card to clear.
        EXPECT_FLOAT_EQ(panel.m_fAverage, 31.5f);
        EXPECT_FLOAT_EQ(panel.m_fHighest, 60.0f);
        EXPECT_FLOAT_EQ(panel.m_fLowest, 12.0f);
        EXPECT_FLOAT_EQ(panel.m_fTelephoto, 25.0f);
        EXPECT_FLOAT_EQ(panel.m_fWideAngle, 9.0f);
        EXPECT_FLOAT_EQ(g_fFpsAverage, 31.5f);
    }
    // Another index never ends.
    g_iScenarioIndex = 3;
    g_nRunClockMs = 1000000;
    EXPECT_FALSE(AdvanceRunClock(&holder));
    EXPECT_EQ(g_iScenarioIndex, 3);
}

TEST_F(FrameUiTest, TheWholeStepEndsTheRunAndOpensTheTitleCardInTheSameFrame)
{
    g_iScenarioIndex = 2;
    g_iScriptStep = 160;  // the script's last step
    g_nRunClockMs = 169390;
    g_iFrameMs = 20;
    UpdateFrameUI(&holder);
    EXPECT_EQ(g_iScenarioIndex, 0);
    EXPECT_EQ(g_nRunClockMs, 0);
    EXPECT_EQ(g_WindowTable[110].m_iOpen, 1);
    EXPECT_EQ(g_bTitlePending, 1);
    // The title card is pending: no window pauses the game.
    EXPECT_EQ(g_bGamePaused, 0);
}

// The run clock is real time. Driven by the game clock itself, a run ends
// on time while a message without auto-close holds the game, while a
// pausing window is open and while the game time is held.
TEST_F(FrameUiTest, NoHoldOfTheGameTimeStopsTheRunClock)
{
    struct Hold {
        int32_t* flag;
        const char* name;
    } holds[] = {{&g_bEventPause, "message"}, {&g_bGamePaused, "window"},
                 {&g_bClockPaused, "clock"},   {&g_bGameTimeHeld, "held"},
                 {&g_bMeasurePaused, "measurement off"}};
    for (const Hold& h : holds) {
        g_iScenarioIndex = 0;
        g_nRunClockMs = 72000;
        g_iScriptStep = 40;
        g_bTitlePending = 0;
        *h.flag = 1;
        const int64_t gameTime = g_nGameTimeMs;
        RestartFrameClock();
        DWORD now = 1000;
        StepGameClockAt(nullptr, now);
        int frames = 0;
        while (g_bTitlePending == 0 && frames < 100) {
            now += 50;
            g_iFrameMs = StepGameClockAt(nullptr, now);
            UpdateFrameUI(&holder);
            ++frames;
        }
        EXPECT_EQ(frames, 11) << h.name;  // 72,000 + 11 x 50 = 72,550
        EXPECT_EQ(g_nGameTimeMs, gameTime) << h.name;
        *h.flag = 0;
    }
}

TEST_F(FrameUiTest, AFrameTimeOutsideTheClocksRangeCountsAsTheNearestInside)
{
    g_iScenarioIndex = 1;
    const struct {
        int32_t frameMs;
        int64_t added;
    } cases[] = {{-5000, 0}, {0, 0}, {200, 200}, {100000, 200}};
    for (const auto& c : cases) {
        g_nRunClockMs = 1000;
        g_iFrameMs = c.frameMs;
        AdvanceRunClock(&holder);
        EXPECT_EQ(g_nRunClockMs, 1000 + c.added) << c.frameMs;
    }
}

TEST_F(FrameUiTest, ThePauseFlagStaysClearWhileACardIsUpOrPending)
{
    g_OptionBlock[16].value = 1;
    g_OptionBlock[17].value = 1;
    g_WindowTable[80].m_iOpen = 1;  // a pausing window (flags bit 0)
    struct Case {
        int titlePending, card, before, expected;
    } cases[] = {
        {0, 0, 0, 1}, {1, 0, 0, 0}, {1, 0, 1, 0}, {0, 106, 1, 0}, {0, 109, 1, 0},
    };
    for (const Case& c : cases) {
        g_bTitlePending = c.titlePending;
        g_WindowTable[106].m_iOpen = c.card == 106;
        g_WindowTable[109].m_iOpen = c.card == 109;
        g_bGamePaused = c.before;
        UpdatePauseFlag();
        EXPECT_EQ(g_bGamePaused, c.expected) << c.titlePending << " " << c.card;
    }
    // Without a pausing window the flag keeps its value.
    g_WindowTable[80].m_iOpen = 0;
    g_WindowTable[106].m_iOpen = g_WindowTable[109].m_iOpen = 0;
    g_bTitlePending = 0;
    g_bGamePaused = 1;
    UpdatePauseFlag();
    EXPECT_EQ(g_bGamePaused, 1);
}

TEST_F(FrameUiTest, APendingMilestoneOpensItsEventCardUnlessAMessageHolds)
{
    struct Case {
        int kind, eventPause, window;
    } cases[] = {{4, 0, 109}, {3, 0, 106}, {17, 0, 106}, {4, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        g_WindowTable[106].m_iOpen = g_WindowTable[109].m_iOpen = 0;
        g_bModalWindowOpen = 0;
        g_iEventKind = c.kind;
        g_bEventPause = c.eventPause;
        OpenPendingEventCard();
        EXPECT_EQ(g_WindowTable[106].m_iOpen, c.window == 106) << c.kind;
        EXPECT_EQ(g_WindowTable[109].m_iOpen, c.window == 109) << c.kind;
        EXPECT_EQ(g_bModalWindowOpen, c.window != 0) << c.kind;
    }
}

// A milestone the hourly check raises opens its card in the next UI step,
// once, and waits while a message holds the events.
TEST_F(FrameUiTest, AMilestoneTheWorldRaisesOpensItsCard)
{
    struct Case {
        int64_t level, funds;
        int eventPause, window;
    } cases[] = {{100000000, 100000000000, 0, 106}, {500000000000, 1000000000000, 0, 109},
                 {500000000000, 1000000000000, 1, 0}};
    for (const Case& c : cases) {
        g_WindowTable[106].m_iOpen = g_WindowTable[109].m_iOpen = 0;
        g_bModalWindowOpen = 0;
        g_iEventKind = 0;
        g_FundsMilestones = FundsMilestones{};
        g_FundsMilestones.fundsLevel = c.level;
        g_Funds = c.funds;
        g_bEventPause = c.eventPause;
        CheckFundsMilestones();
        OpenPendingEventCard();
        EXPECT_EQ(g_WindowTable[106].m_iOpen, c.window == 106) << c.level;
        EXPECT_EQ(g_WindowTable[109].m_iOpen, c.window == 109) << c.level;
        EXPECT_NE(g_iEventKind, 0) << "pending until the card ends";
        if (c.eventPause) {
            g_bEventPause = 0;
            OpenPendingEventCard();
            EXPECT_EQ(g_WindowTable[109].m_iOpen, 1) << "opens once the message lets it";
        }
        // The card's end clears the kind; the milestone does not come back.
        g_iEventKind = 0;
        g_WindowTable[106].m_iOpen = g_WindowTable[109].m_iOpen = 0;
        OpenPendingEventCard();
        EXPECT_EQ(g_WindowTable[106].m_iOpen + g_WindowTable[109].m_iOpen, 0) << c.level;
    }
    g_FundsMilestones = FundsMilestones{};
    g_Funds = 0;
}

TEST_F(FrameUiTest, TrainWindowsStackInColumnsFromWindowTwo)
{
    g_FrameLayout.clientBottom = 160;
    for (int id : {2, 3, 5, 9, 10})
        g_WindowTable[id].m_iOpen = 1;
    g_WindowTable[2].m_iX = -50;  // pulled onto the screen first
    g_WindowTable[2].m_iY = 0;
    LayoutTrainAndReportWindows();
    // 208 x 34 each: one pixel less than the height lower, a new column
    // when the next would pass the client bottom.
    struct Place {
        int id, x, y;
    } places[] = {{2, 20, 48}, {3, 20, 81}, {5, 20, 114}, {9, 228, 48}, {10, 228, 81}};
    for (const Place& p : places) {
        EXPECT_EQ(g_WindowTable[p.id].m_iX, p.x) << p.id;
        EXPECT_EQ(g_WindowTable[p.id].m_iY, p.y) << p.id;
    }
}

TEST_F(FrameUiTest, TheReportWindowsGoSideBySideAlongTheBottom)
{
    g_WindowTable[62].m_iOpen = 1;
    g_WindowTable[63].m_iOpen = 1;
    LayoutTrainAndReportWindows();
    // Both start at (0, 1200), 208 x 67: window 62 is pulled into the
    // bottom-left corner and window 63 goes to its right.
    EXPECT_EQ(g_WindowTable[62].m_iX, 20);
    EXPECT_EQ(g_WindowTable[62].m_iY, 701);
    EXPECT_EQ(g_WindowTable[63].m_iX, 227);
    EXPECT_EQ(g_WindowTable[63].m_iY, 701);

    // High on a narrow screen there is room below only.
    g_FrameLayout.clientRight = 400;
    g_WindowTable[62].m_iX = 100;
    g_WindowTable[62].m_iY = 100;
    LayoutTrainAndReportWindows();
    EXPECT_EQ(g_WindowTable[63].m_iX, 100);
    EXPECT_EQ(g_WindowTable[63].m_iY, 166);
}

TEST_F(FrameUiTest, TheLayoutRunsOnlyWithItsOption)
{
    g_WindowTable[3].m_iOpen = 1;
    g_WindowTable[3].m_iX = 500;
    g_WindowTable[3].m_iY = 500;
    g_WindowTable[1].m_iHeight = 48;  // the HUD's height keeps windows below it
    g_OptionBlock[13].value = 0;
    UpdateFrameUI(&holder);
    EXPECT_EQ(g_WindowTable[3].m_iX, 500);
    g_OptionBlock[13].value = 1;
    UpdateFrameUI(&holder);
    EXPECT_EQ(g_WindowTable[3].m_iX, 20);
    EXPECT_EQ(g_WindowTable[3].m_iY, 48);
}

TEST_F(FrameUiTest, AWindowCaptureEndsWhileNoTextIsEdited)
{
    g_iCaptureWindow = 77;
    g_bModalWindowOpen = 1;
    EndWindowCaptureUnlessEditing();
    EXPECT_EQ(g_iCaptureWindow, 0);
    EXPECT_EQ(g_bModalWindowOpen, 0);
    // Without a capture the modal flag is left alone.
    g_bModalWindowOpen = 1;
    EndWindowCaptureUnlessEditing();
    EXPECT_EQ(g_bModalWindowOpen, 1);
}

TEST_F(FrameUiTest, TheStructureSearchRefreshesAfterTwoHundredMilliseconds)
{
    g_iFrameMs = 60;
    const int32_t expected[] = {60, 120, 180, 0, 60};
    for (int32_t value : expected) {
        StepSearchRefresh();
        EXPECT_EQ(g_iSearchRefreshMs, value);
    }
}

class FrameUiFollowTest : public FrameUiTest {
protected:
    void SetUp() override
    {
        FrameUiTest::SetUp();
        savedView = g_MapView;
        view.SetViewport(0, 0, 800, 600);
        view.SetZoom(2.0f);  // a change of zoom sets the page's limits
        view.SetZoom(1.0f);
        g_MapView = &view;
        savedTrains = g_TrainManager;
        trains = new CTrainManager();
        ASSERT_TRUE(trains->AllocCarTables());
        g_TrainManager = trains;
        // Slot 4: a train of three cars in service, head car 0.
        trains->m_byType[4] = 1;
        trains->m_byInService[4] = 1;
        trains->m_byCarsMode[4] = 3;
        trains->m_byLeadCar[4] = 0;
        g_iFollowTrainSlot = 4;
        g_bFollowTrain = 1;
    }
    void TearDown() override
    {
        g_TrainManager = savedTrains;
        trains->ReleaseDrawNodes();
        delete trains->m_pCarScreen;
        trains->m_pCarScreen = nullptr;
        delete trains;
        g_MapView = savedView;
        FrameUiTest::TearDown();
    }
    void PlaceCar(int car, int x, int y)
    {
        trains->m_pCarScreen->x[4 * TRAIN_SLOT_CARS + car] = x;
        trains->m_pCarScreen->y[4 * TRAIN_SLOT_CARS + car] = y;
    }

    CMapView view;
    CMapView* savedView = nullptr;
    CTrainManager* trains = nullptr;
    CTrainManager* savedTrains = nullptr;
};

TEST_F(FrameUiFollowTest, TheCameraFollowsTheTrainSmoothly)
{
    // Page points near the map's middle cell (128, 128) at (8064, 5657).
    PlaceCar(0, 8000, 5600);
    PlaceCar(2, 8101, 5701);
    FollowTrainCamera();
    // First point: the middle of the two end cars, truncated.
    EXPECT_EQ(g_FollowCentre[0], 8050);
    EXPECT_EQ(g_FollowCentre[1], 5650);
    int x = 0, y = 0;
    GetMapViewCentre(&x, &y);
    EXPECT_EQ(x, 8050);
    EXPECT_EQ(y, 5650);

    // Then a quarter of the way from the last point to the new one.
    PlaceCar(0, 8400, 5800);
    PlaceCar(2, 8500, 5900);  // middle (8450, 5850)
    FollowTrainCamera();
    EXPECT_EQ(g_FollowCentre[0], 8150);  // (8450 + 3 x 8050) / 4
    EXPECT_EQ(g_FollowCentre[1], 5700);  // (5850 + 3 x 5650) / 4
    GetMapViewCentre(&x, &y);
    EXPECT_EQ(x, 8150);
    EXPECT_EQ(y, 5700);

    // A train running the other way has its head at the last car; the
    // other end is car 0.
    trains->m_byLeadCar[4] = 2;
    PlaceCar(1, 99999, 99999);
    PlaceCar(0, 8150, 5700);
    PlaceCar(2, 8151, 5703);  // middle (8150, 5701)
    FollowTrainCamera();
    EXPECT_EQ(g_FollowCentre[0], 8150);
    EXPECT_EQ(g_FollowCentre[1], 5700);  // (5701 + 3 x 5700) / 4 = 5700.25
}

TEST_F(FrameUiFollowTest, WithoutATrainToFollowTheCentreTracksTheView)
{
    PlaceCar(0, 8000, 5600);
    PlaceCar(2, 8100, 5700);
    SetMapViewCentre(8200, 5500);
    struct Case {
        const char* what;
        void (*set)(CTrainManager* m);
    } cases[] = {
        {"not following", [](CTrainManager*) { g_bFollowTrain = 0; }},
        {"window 81 open", [](CTrainManager*) { g_WindowTable[81].m_iOpen = 1; }},
        {"window 83 open", [](CTrainManager*) { g_WindowTable[83].m_iOpen = 1; }},
        {"slot 60", [](CTrainManager*) { g_iFollowTrainSlot = 60; }},
        {"slot -1", [](CTrainManager*) { g_iFollowTrainSlot = -1; }},
        {"not in service", [](CTrainManager* m) { m->m_byInService[4] = 0; }},
        {"free slot", [](CTrainManager* m) { m->m_byType[4] = TRAIN_TYPE_FREE; }},
    };
    for (const Case& c : cases) {
        g_bFollowTrain = 1;
        g_iFollowTrainSlot = 4;
        trains->m_byInService[4] = 1;
        trains->m_byType[4] = 1;
        g_WindowTable[81].m_iOpen = g_WindowTable[83].m_iOpen = 0;
        g_FollowCentre[0] = g_FollowCentre[1] = 7;
        c.set(trains);
        FollowTrainCamera();
        EXPECT_EQ(g_FollowCentre[0], 8200) << c.what;
        EXPECT_EQ(g_FollowCentre[1], 5500) << c.what;
    }
}

}  // namespace


namespace {

class FrameUiCaptureTest : public ShellFixture {};

// The world brings a capture of an eighth of the back buffer; the step
// fills it only while a capture panel is open and the panels do not capture
// for themselves (option 31 at 0).
TEST_F(FrameUiCaptureTest, TheCapturePanelsGetAScaledCopyOfTheScreen)
{
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_NE(g_pScaledCapture, nullptr);
    ASSERT_TRUE(g_pScaledCapture->HasTexture());
    SIZE backBuffer{};
    ASSERT_TRUE(GetBackBufferSize(g_pD3DDevice->m_pDevice, &backBuffer));
    EXPECT_EQ(g_pScaledCapture->m_Target.m_iWidth, backBuffer.cx / 8);
    EXPECT_EQ(g_pScaledCapture->m_Target.m_iHeight, backBuffer.cy / 8);

    struct Case {
        int option31, panel;
        BOOL captured;
    } cases[] = {{0, 0, FALSE}, {1, 88, FALSE}, {0, 87, TRUE}, {0, 88, TRUE}, {0, 89, TRUE}};
    for (const Case& c : cases) {
        g_pScaledCapture->m_bHasContent = FALSE;
        g_OptionBlock[31].value = c.option31;
        for (int id = 87; id <= 89; ++id)
            g_WindowTable[id].m_iOpen = id == c.panel;
        CaptureForCapturePanels();
        EXPECT_EQ(g_pScaledCapture->m_bHasContent, c.captured) << c.option31 << " " << c.panel;
    }
    for (int id = 87; id <= 89; ++id)
        g_WindowTable[id].m_iOpen = 0;
    game->Release();
    EXPECT_EQ(g_pScaledCapture, nullptr);
}

}  // namespace
