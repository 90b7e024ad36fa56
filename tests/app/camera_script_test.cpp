/*
 * Drives the camera script frame by frame with chosen run clock values and checks what it leaves
 * behind: the script step, the followed train slot, the view's rotation and zoom, and the calls it
 * makes to its hooks. The hooks are replaced by recorders that write each call as a short text
 * into one shared list, so a test compares both the calls and their order. Script state lives in
 * globals, which the fixture sets before each test and puts back after it; within a test it
 * carries over from one frame to the next. A last group checks the list of followed trains without
 * the fixture.
 */
#include "app/camera_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/options.h"
#include "mapview/map_view.h"
#include "ui/window_control.h"

namespace {

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
int g_ActiveKinds = 0;  // bit k: the first ambient object of kind k is active
std::vector<ScriptWaypoint> g_LastPoints;

// Formats one hook call with up to two numbers; a format that uses fewer simply ignores the rest.
// The text is cut at 63 characters, well above the longest one logged here.
void Log(const char* format, int a = 0, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    Calls().push_back(text);
}

// Each hook logs its name and arguments, so expected lists read like "start 5/2": kind 5 with two
// waypoints. Only the start hook also keeps data, and each start replaces the waypoints of the one
// before.
void InstallRecordingHooks()
{
    CameraScriptHooks& h = GetCameraScriptHooks();
    h.playBgm = [](int sound, float volume, int loops, int a, int b, int c) {
        Log("bgm %d %d", sound, loops);
        // The volume and the last three arguments are checked here and not logged; for those three
        // only the sum is tested, not the single values.
        EXPECT_EQ(volume, 1.0f);
        EXPECT_EQ(a + b + c, 3);
    };
    // Answers from the bit mask a test sets: with g_ActiveKinds at 4, kind 2 gives 1 and the other
    // kinds give 0.
    h.isAmbientActive = [](int kind) -> BOOL { return (g_ActiveKinds >> kind) & 1; };
    h.startAmbient = [](int kind, const ScriptWaypoint* points, int count) {
        Log("start %d/%d", kind, count);
        g_LastPoints.assign(points, points + count);
    };
    h.stopAmbient = [](int kind) { Log("stop %d", kind); };
    h.clearAmbientEffects = []() { Log("effects off"); };
    h.clearAmbientFollow = []() { Log("ambient follow off"); };
    h.followAmbientKind = [](int kind) { Log("follow kind %d", kind); };
    h.clearShipFollow = []() { Log("ship follow off"); };
}

class CameraScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before the option values below, or it would overwrite them.
        ResetOptionBlock();
        g_OptionBlock[75].value = 0;  // no options file written
        // The first step of the benchmark widened the zoom limits.
        g_OptionBlock[28].value = g_OptionBlock[29].value = 1;
        savedView = g_MapView;
        view.SetViewport(0, 0, 800, 600);
        view.SetZoom(1.0f);
        g_MapView = &view;
        game = new CGameMain();
        // The script resumes from g_iScriptStep, so a step left by an earlier test would skip
        // rows. A slot of -1 stands for no train chosen yet.
        g_iScriptStep = 0;
        g_bFollowTrain = 0;
        g_iFollowTrainSlot = -1;
        g_iZoomStep = 40;
        g_ActiveKinds = 0;
        g_LastPoints.clear();
        Calls().clear();
        GetCameraScriptHooks() = CameraScriptHooks{};
        InstallRecordingHooks();
    }
    void TearDown() override
    {
        GetCameraScriptHooks() = CameraScriptHooks{};
        delete game;
        GetEngineHooks() = EngineHooks{};
        // The global view pointer aims at a member of this fixture, so it must be put back before
        // the fixture is destroyed.
        g_MapView = savedView;
        g_iScenarioIndex = 2;
        g_iScriptStep = 0;
        g_bFollowTrain = 0;
        ResetOptionBlock();
    }
    // One frame of the UI step's script at the given run clock.
    void Frame(int64_t clockMs)
    {
        // Turns are added to this copy, not to the rotation as it changes during the frame. It is
        // therefore taken before the script runs; a stale copy would make the next turn start from
        // the wrong side.
        g_iFrameRotation = game->m_iViewRotation;
        RunCameraScript(game, nullptr, clockMs);
    }

    CMapView view;
    CMapView* savedView = nullptr;
    CGameMain* game = nullptr;
};

TEST_F(CameraScriptTest, ClockJumpFiresEveryPassedRowInOrder)
{
    g_iScenarioIndex = 1;
    game->m_iViewRotation = 1;
    view.SetRotation(1);
    // One millisecond before the first row is due, nothing may happen.
    Frame(42699);
    EXPECT_EQ(g_iScriptStep, 0);
    EXPECT_TRUE(Calls().empty());
    // Straight from below 42,700 to 61,000: 0 -> 5 -> 10 -> 40 -> 50 -> 55.
    Frame(61000);
    EXPECT_EQ(g_iScriptStep, 55);
    // The music starts once although five rows fire in one frame. The waypoints checked below
    // belong to the second start, kind 1, as it replaced those of kind 5.
    const std::vector<std::string> expected = {"bgm 160 -1", "start 5/2", "start 1/2"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(g_iFollowTrainSlot, 2);
    EXPECT_EQ(g_bFollowTrain, 1);
    // Both turns count from the frame's rotation 1: +1 gives 2, then +2 gives 3.
    EXPECT_EQ(game->m_iViewRotation, 3);
    EXPECT_EQ(view.m_iRotation, 3);
    // The UFO flies from (200, 223) to (100, 223) at one height 6..10.
    ASSERT_EQ(g_LastPoints.size(), 2u);
    EXPECT_EQ(g_LastPoints[0].x, 200);
    EXPECT_EQ(g_LastPoints[0].y, 223);
    EXPECT_EQ(g_LastPoints[1].x, 100);
    EXPECT_EQ(g_LastPoints[1].y, 223);
    EXPECT_EQ(g_LastPoints[0].height, g_LastPoints[1].height);
    EXPECT_GE(g_LastPoints[0].height, 6);
    EXPECT_LE(g_LastPoints[0].height, 10);
    // Step 55 is final.
    Frame(72000);
    EXPECT_EQ(g_iScriptStep, 55);
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(CameraScriptTest, ShortScenariosStepByTheirTables)
{
    // Each pair of clocks such as 46999 and 47000 brackets a threshold: the last millisecond of
    // the old step and the first of the new one.
    struct Frame_ {
        int scenario;
        int64_t clock;
        int step, slot, follow, rotation;
    } frames[] = {
        {0, 0, 0, -1, 0, 0},         {0, 42699, 0, -1, 0, 0},     {0, 42700, 20, 0, 1, 0},
        {0, 46999, 20, 0, 1, 0},     {0, 47000, 30, 3, 1, 0},     {0, 60999, 30, 3, 1, 0},
        {0, 61000, 40, 3, 1, 0},     {0, 300000, 40, 3, 1, 0},
        {1, 42700, 10, 0, 1, 0},     {1, 53999, 10, 0, 1, 0},     {1, 54000, 40, 1, 1, 1},
        {1, 60999, 40, 1, 1, 1},     {1, 61000, 55, 2, 1, 3},     {1, 90000, 55, 2, 1, 3},
    };
    // No row has scenario -1, so the first row also goes through the reset below.
    int scenario = -1;
    for (const Frame_& f : frames) {
        // A new scenario restarts the script but not the rotation. Scenario 1 can expect turns
        // from 0 only because the rows of scenario 0 leave the rotation at 0; its frame at 61000
        // then starts from 1 and adds 2, giving 3.
        if (f.scenario != scenario) {
            scenario = g_iScenarioIndex = f.scenario;
            g_iScriptStep = 0;
            g_iFollowTrainSlot = -1;
            g_bFollowTrain = 0;
        }
        Frame(f.clock);
        EXPECT_EQ(g_iScriptStep, f.step) << f.scenario << " " << f.clock;
        EXPECT_EQ(g_iFollowTrainSlot, f.slot) << f.scenario << " " << f.clock;
        EXPECT_EQ(g_bFollowTrain, f.follow) << f.scenario << " " << f.clock;
        EXPECT_EQ(game->m_iViewRotation, f.rotation) << f.scenario << " " << f.clock;
        if (f.scenario == 0 && f.clock == 61000) {
            // The jet flies from (95, 100) to (95, 250).
            ASSERT_EQ(g_LastPoints.size(), 2u);
            EXPECT_EQ(g_LastPoints[0].y, 100);
            EXPECT_EQ(g_LastPoints[1].x, 95);
            EXPECT_EQ(g_LastPoints[1].y, 250);
        }
    }
}

TEST_F(CameraScriptTest, LongScenarioTimelineWithZoomSweepAndOverviewMap)
{
    g_iScenarioIndex = 2;
    // The rows are successive frames of one run with no reset between them, so their order
    // matters. Zoom climbs by 0.5 over 14,000 ms: at 99000 it is 1 + 7000/28000 = 1.25. It then
    // holds the last value written, and from 113000 falls by 1.0 over 5,000 ms, so 115500 gives
    // 1.0. The clock 161200 appears twice because the first frame stops at step 150 and only the
    // next one reaches 160.
    struct Frame_ {
        int64_t clock;
        int step, slot, follow, rotation;
        float zoom;
        int overview;
    } frames[] = {
        {42700, 10, 3, 1, 0, 1.0f, 0},     {54000, 30, 9, 1, 0, 1.0f, 0},
        {64000, 40, 5, 1, 0, 1.0f, 0},     {76000, 50, 8, 1, 0, 1.0f, 0},
        {80500, 55, 8, 1, 0, 1.0f, 0},     {86000, 60, 8, 0, 0, 1.0f, 0},
        {91999, 60, 8, 0, 0, 1.0f, 0},     {92000, 60, 7, 1, 0, 1.0f, 0},
        {99000, 60, 7, 1, 0, 1.25f, 0},    {105999, 60, 7, 1, 0, 1.4999643f, 0},
        {110000, 60, 7, 1, 0, 1.4999643f, 0}, {113000, 60, 7, 1, 0, 1.5f, 0},
        {115500, 60, 7, 1, 0, 1.0f, 0},    {117999, 60, 7, 1, 0, 0.5002f, 0},
        {118000, 91, 0, 1, 2, 1.0f, 1},    {120099, 91, 0, 1, 2, 1.0f, 1},
        {120100, 92, 0, 1, 3, 1.0f, 1},    {121400, 93, 0, 1, 3, 1.0f, 1},
        {122100, 120, 0, 1, 1, 1.0f, 0},   {150000, 140, 6, 1, 1, 1.0f, 0},
        {161200, 150, 6, 1, 1, 1.0f, 0},   {161200, 160, 6, 0, 0, 1.0f, 0},
        {169000, 160, 6, 0, 0, 1.0f, 0},
    };
    for (const Frame_& f : frames) {
        Frame(f.clock);
        EXPECT_EQ(g_iScriptStep, f.step) << f.clock;
        EXPECT_EQ(g_iFollowTrainSlot, f.slot) << f.clock;
        EXPECT_EQ(g_bFollowTrain, f.follow) << f.clock;
        EXPECT_EQ(game->m_iViewRotation, f.rotation) << f.clock;
        // The tolerance is below the slower sweep's change per millisecond, about 3.6e-5, so a
        // sweep that is off by one millisecond still fails.
        EXPECT_NEAR(game->m_fZoom, f.zoom, 2e-5f) << f.clock;
        EXPECT_EQ(g_OptionBlock[38].value, f.overview) << f.clock;
    }
    // The fixture starts this at 40, so 28 must have been set during the run.
    EXPECT_EQ(g_iZoomStep, 28);
    // Santa Claus plans his own route; the airship goes (144, 140) -> (130, 154).
    const std::vector<std::string> expected = {"bgm 160 -1", "start 2/0", "start 3/2"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(g_LastPoints[0].x, 144);
    EXPECT_EQ(g_LastPoints[1].y, 154);
}

TEST_F(CameraScriptTest, AmbientCallsFollowTheObjectsState)
{
    g_iScenarioIndex = 2;
    // A Santa Claus still flying is not restarted: the kind handed over is -1.
    g_iScriptStep = 50;
    // Starting at step 50 skips the earlier rows, which is why no music call appears in the
    // expected list.
    g_ActiveKinds = 1 << SCRIPT_AMBIENT_SANTA;
    Frame(80500);
    // The view follows him once he flies; the ships and other objects let go first.
    Frame(86000);
    // In the zoom sweep he is stopped every frame while he is active.
    Frame(92000);
    // Once he is inactive, the frame at 93000 must add neither a stop nor an effects call, though
    // the sweep is still running.
    g_ActiveKinds = 0;
    Frame(93000);
    const std::vector<std::string> expected = {
        "start -1/0", "ambient follow off", "ship follow off", "follow kind 2", "stop 2", "effects off",
    };
    EXPECT_EQ(Calls(), expected);

    // An airship that is not flying is not followed.
    Calls().clear();
    // The mask is still 0 here, so the step moves on to 160 without any follow call.
    g_iScriptStep = 150;
    Frame(161100);
    EXPECT_EQ(g_iScriptStep, 160);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CameraScriptTest, UnsetHooksAndOtherIndicesLeaveTheRestRunning)
{
    // Replaces the recorders with empty hooks: the steps, train slot and rotation must advance
    // even when there is nothing to call for sound or ambient objects.
    GetCameraScriptHooks() = CameraScriptHooks{};
    g_iScenarioIndex = 1;
    Frame(61000);
    EXPECT_EQ(g_iScriptStep, 55);
    EXPECT_EQ(g_iFollowTrainSlot, 2);
    // Both turns of the frame count from its rotation 0: the second one (+2) stands.
    EXPECT_EQ(game->m_iViewRotation, 2);

    // Index 3 has no script, so even a late clock leaves the step at 0.
    g_iScenarioIndex = 3;
    g_iScriptStep = 0;
    Frame(100000);
    EXPECT_EQ(g_iScriptStep, 0);
}

// The trains each script follows, first row first, each once, cut at the
// room given; other scenario numbers follow none.
TEST(CameraScriptTrains, EachScriptNamesTheTrainsItFollows)
{
    struct Case {
        int scenario, capacity;
        std::vector<int> slots;
    };
    // Room for 16 exceeds the longest list, seven trains, so only the rows with room 3 and 0 test
    // the cut: the first keeps the leading three slots, the second writes none.
    const Case cases[] = {
        {0, 16, {0, 3}},
        {1, 16, {0, 1, 2}},
        {2, 16, {3, 9, 5, 8, 7, 0, 6}},
        {2, 3, {3, 9, 5}},
        {2, 0, {}},
        {3, 16, {}},
        {-1, 16, {}},
    };
    for (const Case& c : cases) {
        int slots[16];
        // No script names slot -7, so any entry past the returned count that differs from it was
        // written by the call.
        std::fill(std::begin(slots), std::end(slots), -7);
        const int n = ScriptFollowedTrains(c.scenario, slots, c.capacity);
        EXPECT_EQ(std::vector<int>(slots, slots + n), c.slots) << c.scenario << " room " << c.capacity;
        for (int i = n; i < 16; ++i)
            EXPECT_EQ(slots[i], -7) << "written past the count";
    }
}

}  // namespace
