// The title card (window 110) driven frame by frame with a fake clock:
// its phases, the result panel, the scenario load (a real file written
// from a small world, and files that fail), the opening's timeline and the
// hand-over to the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/result_panel.h"
#include "core/bench_holder.h"
#include "bench/run_statistics.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/sky_weather.h"
#include "platform/window/msgbox.h"
#include "saveload/file_lists.h"
#include "saveload/save_file.h"
#include "sim/ship_manager.h"
#include "sound/sound_manager.h"
#include "tests/ui/ui_test_support.h"
#include "tests/world/small_world.h"
#include "ui/title_card.h"
#include "ui/window_contents.h"
#include "ui/window_state.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/scenario_identity.h"

namespace {

// One recorded sound request. UI sounds and music have separate observers but share this shape,
// and a test compares the id and volume with what the card should have asked for at that moment.
struct SoundCall {
    int id;
    float volume;
};
// The text is copied into strings because the message box hook receives bare pointers; a null
// pointer is kept as an empty string.
struct BoxCall {
    std::string text, caption;
};

// These records are at namespace scope because the hooks that fill them are lambdas without
// captures and cannot reach the fixture. SetUp empties them, so each fixture test starts from
// nothing recorded.
std::vector<SoundCall> g_Sounds;
std::vector<SoundCall> g_Music;
std::vector<float> g_PanelDraws;
std::vector<BoxCall> g_Boxes;
// Goes up once for each refreshWorldAfterLoad call, which the tests use as the count of successful
// loads. Tests that install their own hook must count for themselves.
int g_nRefreshes = 0;
BOOL g_bShipShown = FALSE;

// No test writes this file, so loading it has to fail.
constexpr char kMissingFile[] = "scratch_title_card_missing.qzd";

// Builds a new-game list entry by hand. With an empty folder the entry's path is the bare file
// name, so the file is looked for in the working directory, where WriteScenarioFile puts it.
CSaveFileEntry EntryFor(int index, const char* fileName)
{
    CSaveFileEntry e;
    e.m_iIndex = index;
    e.m_Folder = InternString("");
    e.m_FileName = InternString(fileName);
    e.m_iScenarioNumber = index;
    e.m_iNewGameFlag = 1;
    return e;
}

// Sets up the moment after a finished run: a small world is current, scenario index 2 is selected,
// the statistics hold old values and the card has just been opened. The engine's outward calls are
// replaced by recorders, so a test only supplies the new-game list and steps frames.
class TitleCardTest : public UiTablesTest {
protected:
    SmallWorld world;  // on flat land, with an environment layer
    std::unique_ptr<CEnvLayer> env = std::make_unique<CEnvLayer>();
    CSaveLoad saveLoad;
    BenchResultPanelHolder holder;
    BenchResultPanelHolder* savedHolder = nullptr;
    // A panel that keeps the opacities it is drawn with instead of drawing.
    struct RecordingPanel : CBenchResultPanel {
        // The card reaches this through the holder, so the number of entries is also the number of
        // frames in which the panel was drawn.
        void Draw(float opacity) override { g_PanelDraws.push_back(opacity); }
    } panel;
    // Ships whose first excursion ship shows on the map as the case says.
    struct ShipsShown : CShipManager {
        // Reads the flag at each call, so a test can change the answer between cases without
        // replacing the manager. Kinds other than 1 are never shown.
        int IsFirstShipShown(int kind) const override { return kind == 1 && g_bShipShown ? 1 : 0; }
    } ships;
    CShipManager* savedShips = nullptr;
    decltype(CMessageText::s_pfnMessageBox) savedBox = nullptr;
    EngineHooks savedEngineHooks;
    WindowControlHooks savedWindowHooks;
    SoundRequestObservers savedObservers;
    // Each test writes its own file: the tests may run side by side.
    std::string scenarioFile;

    void SetUp() override
    {
        UiTablesTest::SetUp();
        scenarioFile =
            std::string("scratch_title_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".qzd";
        ASSERT_NO_FATAL_FAILURE(world.Install());
        for (BYTE& h : world.land->m_Grid.m_Heights) h = 8;
        // Has to follow the height changes, since it derives the cells from them.
        world.land->m_Grid.DeriveAllCells();
        g_EnvLayer = env.get();
        InitEnvLayerGlobals(env.get());
        RegisterWindowRoutines();
        ResetScenarioIdentity();
        ResetGameClock();
        g_Sounds.clear();
        g_Music.clear();
        g_PanelDraws.clear();
        g_Boxes.clear();
        g_nRefreshes = 0;
        g_bShipShown = FALSE;

        // These are copies, while the getters return references to the live hooks. They must be
        // taken before the first replacement below; TearDown assigns them back, so a test may
        // replace further hooks without cleaning up.
        savedEngineHooks = GetEngineHooks();
        savedWindowHooks = GetWindowControlHooks();
        savedBox = CMessageText::s_pfnMessageBox;
        EngineHooks& engine = GetEngineHooks();
        engine.enterDialogMode = [](CDialogModeState*, int, float) -> BOOL { return TRUE; };
        engine.leaveDialogMode = [](CDialogModeState*) {};
        engine.refreshWorldAfterLoad = [] { ++g_nRefreshes; };
        // Answers OK at once, so a failed load neither opens a real dialog nor stops the test run
        // to wait for a click.
        CMessageText::s_pfnMessageBox = [](HWND, LPCSTR text, LPCSTR caption, UINT) {
            g_Boxes.push_back({text ? text : "", caption ? caption : ""});
            return IDOK;
        };
        savedObservers = GetSoundRequestObservers();
        GetSoundRequestObservers().uiSound = [](int id, float volume) { g_Sounds.push_back({id, volume}); };
        GetSoundRequestObservers().music = [](int id, float volume) { g_Music.push_back({id, volume}); };
        savedShips = g_ShipManager;
        g_ShipManager = &ships;

        savedHolder = g_BenchResultPanel;
        holder.m_pPanel = &panel;
        g_BenchResultPanel = &holder;
        g_pSaveLoad = &saveLoad;
        // A test that does not fill the list runs with no new-game files, which
        // AnEmptyListLeavesTheWorldAndTheOpeningStillRuns depends on.
        g_NewGameList.Clear();

        // Card state as at program start; a run has just ended.
        g_iTitlePhase = 0;
        g_bSkySettleNow = 0;
        g_nCardTimerMs = 0;
        g_iOpeningSoundStage = 0;
        g_bCardBgmStarted = g_bCardChimeA = g_bCardChimeB = 0;
        g_iCloudRequest = 0;
        g_bOpeningClouds = 0;
        g_nWeatherHoldMs = 0;
        g_PrecipStartState = g_PrecipSoundState = 0;
        g_WeatherKind = WEATHER_FINE;
        g_bBenchStarted = 1;
        g_bMeasurePaused = 0;
        g_bSceneSwitching = 0;
        g_bGameTimeHeld = 0;
        // The last entry of the three-entry cycle, so a failure at the first try also tests the
        // wrap to index 0.
        g_iScenarioIndex = 2;
        g_nRunClockMs = 0;
        // From here on the run's values are deliberately not those of a fresh run, so that a test
        // can see the load frame clear them. The highest rate matters most: above 0 it makes the
        // card show the result panel before loading.
        g_iScriptStep = 7;
        g_nStatFrames = 900;
        g_fFps = 48.0f;
        g_fFpsSum = 40000.0f;
        g_fFpsAverage = 45.0f;
        g_fFpsHighest = 60.0f;
        g_fFpsLowest = 30.0f;
        g_fFpsTele = 55.0f;
        g_fFpsWide = 35.0f;
        g_fStatZoom = 0.5f;
        // The name before any load. Finding it unchanged later shows that no scenario was loaded.
        std::strcpy(g_szScenarioName, "Old Town");
        // Comes last because it hands g_BenchResultPanel to the window and because the phase and
        // timer must already be at their start.
        OpenCard();
    }

    void TearDown() override
    {
        // The ships, environment layer, save object and panel are members of the fixture and die
        // with it, so the globals must stop pointing at them here.
        g_ShipManager = savedShips;
        g_EnvLayer = nullptr;
        world.Restore();
        // Also runs for tests that wrote no file; the removal then merely fails, and its result is
        // ignored.
        std::remove(scenarioFile.c_str());
        g_NewGameList.Clear();
        g_pSaveLoad = nullptr;
        g_BenchResultPanel = savedHolder;
        GetEngineHooks() = savedEngineHooks;
        GetWindowControlHooks() = savedWindowHooks;
        GetSoundRequestObservers() = savedObservers;
        CMessageText::s_pfnMessageBox = savedBox;
        // The card's flags are globals that outlive the fixture, so they are cleared for whatever
        // test runs next in the same program.
        g_bTitlePending = g_bResultsPending = 0;
        g_bTitleResultMode = 0;
        g_iTitlePhase = 0;
        g_bSkySettleNow = 0;
        g_bSceneSwitching = 0;
        g_bBenchStarted = 0;
        g_bMeasurePaused = 0;
        ResetScenarioIdentity();
        UiTablesTest::TearDown();
    }

    // What the per-frame UI step does at a run end.
    static void OpenCard()
    {
        g_bTitlePending = 1;
        // Mode 1 takes the scenario from the new-game cycle. The plain form, set up by
        // RequestPlainTitle, uses 0 and loads its own file.
        g_bTitleResultMode = 1;
        g_bResultsPending = 1;
        SetWindowOpen(110, 1, g_BenchResultPanel);
    }

    // A scenario file named "Harbour Line" dated 2010-04-05.
    void WriteScenarioFile()
    {
        std::strcpy(g_szScenarioName, "Harbour Line");
        g_Calendar.year = 2010;
        g_Calendar.month = 4;
        g_Calendar.day = 5;
        g_bNewGame = 1;
        CSaveLoad writer;
        writer.m_bThumbnail = 0;
        ASSERT_EQ(writer.Save(scenarioFile.c_str()), 1);
        std::strcpy(g_szScenarioName, "Old Town");
        g_Calendar.year = 2003;
    }

    // One frame of ms milliseconds: the UI step's run clock, then the card.
    static void Frame(int ms)
    {
        g_iFrameMs = ms;
        g_nRunClockMs += ms;
        DrawWindowContents(110, 0, 0, 255, 1.0f);
    }
    // Frames until the card reaches `phase` (at most `limit` frames).
    static int FramesUntilPhase(int phase, int ms, int limit = 10000)
    {
        int frames = 0;
        while (g_iTitlePhase != phase && frames < limit) {
            Frame(ms);
            ++frames;
        }
        return frames;
    }
};

TEST_F(TitleCardTest, WholeTimelineOfTheFirstCard)
{
    WriteScenarioFile();
    g_NewGameList.m_Entries = {EntryFor(0, kMissingFile), EntryFor(1, kMissingFile), EntryFor(2, scenarioFile.c_str())};
    g_fFpsHighest = 0.0f;  // no run measured yet: no result panel

    // Opened, then the fade to black over 500 ms; the load waits for black.
    Frame(50);
    EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_FADE_OUT);
    // The opening frame's own 50 ms are not counted: the fade starts at 0.
    EXPECT_EQ(g_nCardTimerMs, 0);
    // The ten frames bring the timer to 500, yet the phase stays. The card tests the time before
    // adding the frame, so the change comes one frame later.
    for (int k = 0; k < 10; ++k) {
        Frame(50);
        EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_FADE_OUT) << "frame " << k;
    }
    EXPECT_EQ(g_nCardTimerMs, 500);
    EXPECT_STREQ(g_szScenarioName, "Old Town");
    Frame(50);  // black reached: no panel, on to the load
    EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_LOAD);
    EXPECT_EQ(g_bResultsPending, 0);
    EXPECT_EQ(g_bMeasurePaused, 1);
    EXPECT_TRUE(g_PanelDraws.empty());

    // The load frame: the file of entry 2, the run cleared.
    Frame(50);
    // The whole load takes place within a single drawn frame.
    EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_SETTLE);
    EXPECT_STREQ(g_szScenarioName, "Harbour Line");
    EXPECT_EQ(g_Calendar.year, 2010);
    EXPECT_EQ(g_nRefreshes, 1);
    EXPECT_TRUE(g_Boxes.empty());
    EXPECT_EQ(g_iScenarioIndex, 2);
    EXPECT_EQ(g_bSceneSwitching, 1);
    EXPECT_EQ(g_bMeasurePaused, 1);
    // Frame added 50 before the card was drawn, so this 0 shows that the load frame itself reset
    // the clock.
    EXPECT_EQ(g_nRunClockMs, 0);
    EXPECT_EQ(g_iScriptStep, 0);
    EXPECT_EQ(g_nStatFrames, 0);
    for (float f : {g_fFps, g_fFpsSum, g_fFpsAverage, g_fFpsHighest, g_fFpsLowest, g_fFpsTele, g_fFpsWide})
        EXPECT_EQ(f, 0.0f);
    // The zoom statistic restarts at 1, unlike the rates and counters, which restart at 0.
    EXPECT_EQ(g_fStatZoom, 1.0f);
    EXPECT_TRUE(IsWindowOpen(110));
    EXPECT_EQ(g_bTitlePending, 1) << "pending until the opening ends";

    // At least 10 ms of black, then the opening from card time 0.
    Frame(5);
    // The timer is seen as 0, 5 and 10 in the three frames, so only the third finds the 10 ms
    // complete.
    EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_SETTLE);
    Frame(5);
    EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_SETTLE);
    Frame(5);
    EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_OPENING);
    EXPECT_EQ(g_nCardTimerMs, 0);

    // The opening in 50 ms frames: the card time before each frame is
    // where each event is seen to happen.
    int64_t measureFrom = -1, cloudsAt = -1, closedAt = -1;
    std::vector<int64_t> chimeTimes;
    // The time limit only ends the loop if the card never closes; the opening itself is over well
    // before it.
    while (IsWindowOpen(110) && g_nCardTimerMs < 50000) {
        const int64_t t = g_nCardTimerMs;
        const size_t sounds = g_Sounds.size();
        Frame(50);
        // The -1 start values mean "not seen yet", so only the first frame of each event is kept.
        if (measureFrom < 0 && g_bMeasurePaused == 0)
            measureFrom = t;
        if (cloudsAt < 0 && g_bOpeningClouds == 1)
            cloudsAt = t;
        // Checked before the sounds, so a sound requested in the closing frame would not be listed
        // as a chime.
        if (!IsWindowOpen(110))
            closedAt = t;
        else if (g_Sounds.size() > sounds)
            chimeTimes.push_back(t);
        if (t < 14150) {
            EXPECT_EQ(g_bMeasurePaused, 1) << t;
            EXPECT_EQ(g_bSceneSwitching, 1) << t;
        }
    }
    // Measuring starts at the card time where the white flash is at its strongest, 255 at 14150,
    // as CloudsFlashAndNameFades has it. With 50 ms frames the times found here are multiples of
    // 50.
    EXPECT_EQ(measureFrom, 14150);
    EXPECT_EQ(cloudsAt, 13100);
    EXPECT_EQ(closedAt, 40300);
    EXPECT_EQ(chimeTimes, (std::vector<int64_t>{2000, 13650}));
    ASSERT_EQ(g_Music.size(), 1u);
    EXPECT_EQ(g_Music[0].id, 159);
    EXPECT_EQ(g_Music[0].volume, 1.0f);
    EXPECT_EQ(g_Sounds[0].id, 158);
    EXPECT_FLOAT_EQ(g_Sounds[0].volume, 0.8f);
    EXPECT_EQ(g_iCloudRequest, 15);

    // The run takes over.
    EXPECT_EQ(g_bTitlePending, 0);
    EXPECT_EQ(g_bMeasurePaused, 0);
    EXPECT_EQ(g_bSceneSwitching, 0);
    EXPECT_EQ(g_bBenchStarted, 1);
    // A closed card rests in this phase, and tests that show a second card set it before calling
    // OpenCard.
    EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_OPENED);
    EXPECT_EQ(g_bOpeningClouds, 0);
    EXPECT_TRUE(IsWindowOpen(1));
    EXPECT_EQ(g_nWeatherHoldMs, 446400000);
    EXPECT_EQ(g_iZoomStep, 28);
}

TEST_F(TitleCardTest, ResultPanelFadesWithTheRunClockOnlyWhileResultsArePending)
{
    g_fFpsHighest = 60.0f;
    Frame(100);  // opened
    // After the opening frame at clock 100, the frames at 350 and 600 complete the fade. The panel
    // is then drawn from 850 to 10,850 in steps of 250, which is 41 frames, and the frame at
    // 11,100 moves on to the load: 2 + 41 + 1 = 44.
    EXPECT_EQ(FramesUntilPhase(TITLE_PHASE_LOAD, 250), 44);
    // The screen was black after 500 ms (run clock 850); the panel showed
    // every frame until the run clock reached 11,000.
    ASSERT_EQ(g_PanelDraws.size(), 41u);
    // The panel is drawn even at opacity 0, so the count above includes frames in which nothing
    // would be visible.
    EXPECT_FLOAT_EQ(g_PanelDraws.front(), 0.0f);  // run clock 850: before 1,600
    EXPECT_FLOAT_EQ(g_PanelDraws[4], 127.0f / 255.0f);  // 1,850
    EXPECT_FLOAT_EQ(g_PanelDraws[5], 1.0f);             // 2,100
    // 150 ms before the end of a 500 ms fade: 255 x 150 / 500 is 76.5, cut to 76.
    EXPECT_FLOAT_EQ(g_PanelDraws.back(), 76.0f / 255.0f);  // 10,850
    EXPECT_EQ(g_bResultsPending, 0);
    EXPECT_STREQ(g_szScenarioName, "Old Town") << "nothing loaded while the panel showed";
    const size_t shown = g_PanelDraws.size();
    Frame(50);
    EXPECT_EQ(g_PanelDraws.size(), shown);

    // A card opened without results pending goes from black to the load.
    SetWindowOpen(110, 0, g_BenchResultPanel);
    g_iTitlePhase = 0;
    g_nCardTimerMs = 0;
    g_nRunClockMs = 3000;
    g_fFpsHighest = 60.0f;
    OpenCard();
    // Must follow OpenCard, which sets this flag. The highest rate is still 60, so the missing
    // panel can only be due to the flag.
    g_bResultsPending = 0;
    g_PanelDraws.clear();
    // One frame to open, five to reach 500 ms and one that finds the black complete.
    EXPECT_EQ(FramesUntilPhase(TITLE_PHASE_LOAD, 100), 7);
    EXPECT_TRUE(g_PanelDraws.empty());
}

// The alpha rises from 1,600 to 2,100 and falls from 10,500 to 11,000 on the run clock. Half way,
// 255 x 250 / 500 is 127.5, cut to 127.
TEST(TitleCardCurves, ResultPanelAlphaByRunClock)
{
    const std::pair<int64_t, int> cases[] = {{0, 0},       {1600, 0},     {1850, 127},  {2100, 255},
                                             {6000, 255},  {10500, 255},  {10750, 127}, {11000, 0}};
    for (const auto& [clock, alpha] : cases)
        EXPECT_EQ(ResultPanelAlpha(clock), alpha) << clock;
}

TEST_F(TitleCardTest, AFailedLoadIsReportedKeepsTheWorldAndMovesToTheNextScenario)
{
    WriteScenarioFile();
    g_NewGameList.m_Entries = {EntryFor(0, scenarioFile.c_str()), EntryFor(1, scenarioFile.c_str()), EntryFor(2, kMissingFile)};
    g_fFpsHighest = 0.0f;
    FramesUntilPhase(TITLE_PHASE_LOAD, 100);
    EXPECT_TRUE(g_Boxes.empty());
    // This single frame both reports the missing file of entry 2 and loads entry 0, which is why
    // one message box and one refresh are expected together.
    Frame(100);
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_NE(g_Boxes[0].text.find(kMissingFile), std::string::npos) << g_Boxes[0].text;
    EXPECT_EQ(g_iScenarioIndex, 0) << "index 2 failed: the cycle goes on with 0";
    EXPECT_STREQ(g_szScenarioName, "Harbour Line");
    EXPECT_EQ(g_nRefreshes, 1);
}

// One list for three hooks, so that the order between them is recorded and not just how often each
// was called.
std::vector<std::string> g_LoadEvents;

// The load frame hands its memory to the shell around the load: room is
// made before the file is read, and after it the shell either trims (a
// loaded scenario's warm-up follows) or ends the load.
TEST_F(TitleCardTest, TheLoadFrameHandsItsMemoryToTheShellAroundTheLoad)
{
    WriteScenarioFile();
    WindowControlHooks& hooks = GetWindowControlHooks();
    hooks.beginScenarioLoad = [] { g_LoadEvents.push_back("begin"); };
    hooks.endScenarioLoad = [](BOOL loaded) { g_LoadEvents.push_back(loaded ? "end, loaded" : "end, failed"); };
    GetEngineHooks().refreshWorldAfterLoad = [] { g_LoadEvents.push_back("loaded"); };
    struct Case {
        const char* file;
        std::vector<std::string> events;
    } const cases[] = {
        {scenarioFile.c_str(), {"begin", "loaded", "end, loaded"}},
        {kMissingFile, {"begin", "end, failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        g_LoadEvents.clear();
        // The same file in each entry makes the outcome independent of the index that the previous
        // case left. In the failing case the hooks still fire once for the load frame, not once
        // for each entry tried.
        g_NewGameList.m_Entries = {EntryFor(0, c.file), EntryFor(1, c.file), EntryFor(2, c.file)};
        // The previous case stopped in the settle phase; without this the card would carry on from
        // there instead of fading out and loading again.
        g_iTitlePhase = TITLE_PHASE_OPENED;
        OpenCard();
        // Skips the result panel, which would otherwise hold the load back until the run clock
        // reaches 11,000.
        g_fFpsHighest = 0.0f;
        FramesUntilPhase(TITLE_PHASE_LOAD, 100);
        EXPECT_TRUE(g_LoadEvents.empty()) << "nothing before the load frame";
        Frame(100);
        EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_SETTLE);
        EXPECT_EQ(g_LoadEvents, c.events);
    }
}

// The start hook counts its calls and sets how many frames the pretended warm-up will last; the
// pending hook counts those frames down.
int g_nWarmupStarts = 0;
int g_nWarmupFramesLeft = 0;

// After a scenario loads the shell draws the run ahead, and the card holds
// its black meanwhile with the card and run clocks at 0: the opening then
// starts with the clocks where they would be without it. A load that
// failed everywhere starts nothing and holds nothing.
TEST_F(TitleCardTest, TheBlackAfterALoadHoldsWhileTheShellDrawsTheRunAhead)
{
    WriteScenarioFile();
    struct Case {
        bool loads;
        int heldFrames, starts;
    };
    // A warm-up of three frames, one that is finished as soon as it starts, and a load that fails
    // for each entry and must start none.
    for (const Case c : {Case{true, 3, 1}, Case{true, 0, 1}, Case{false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "loads " << c.loads << ", held " << c.heldFrames);
        const char* file = c.loads ? scenarioFile.c_str() : kMissingFile;
        g_NewGameList.m_Entries = {EntryFor(0, file), EntryFor(1, file), EntryFor(2, file)};
        g_nWarmupStarts = 0;
        g_nWarmupFramesLeft = 0;
        // Static, because the lambda below may use it without a capture, which a hook cannot have.
        static int s_heldFrames;
        s_heldFrames = c.heldFrames;
        GetWindowControlHooks().startDrawWarmup = [] {
            ++g_nWarmupStarts;
            g_nWarmupFramesLeft = s_heldFrames;
        };
        // Each question uses up one frame, so 3 gives TRUE three times and then FALSE. The held
        // frames come out right only if the card asks once a frame.
        GetWindowControlHooks().drawWarmupPending = []() -> BOOL { return g_nWarmupFramesLeft-- > 0 ? TRUE : FALSE; };
        g_iTitlePhase = TITLE_PHASE_OPENED;
        OpenCard();
        g_fFpsHighest = 0.0f;
        FramesUntilPhase(TITLE_PHASE_LOAD, 100);
        Frame(100);
        EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_SETTLE);
        EXPECT_EQ(g_nWarmupStarts, c.starts);
        for (int k = 0; k < c.heldFrames; ++k) {
            // Far longer than the 10 ms of black, so without the hold the opening would already
            // have begun.
            Frame(150);
            EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_SETTLE) << "frame " << k;
            EXPECT_EQ(g_nCardTimerMs, 0);
            // The 150 ms that Frame has just added are taken back in each held frame.
            EXPECT_EQ(g_nRunClockMs, 0);
            EXPECT_EQ(g_bMeasurePaused, 1);
        }
        // Then the 10 ms of black, as after any load.
        for (int k = 0; k < 2; ++k) {
            Frame(5);
            EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_SETTLE);
        }
        Frame(5);
        EXPECT_EQ(g_iTitlePhase, TITLE_PHASE_OPENING);
        EXPECT_EQ(g_nCardTimerMs, 0);
        // Just the three 5 ms frames of black; nothing of the 450 ms of a three-frame hold
        // remains.
        EXPECT_EQ(g_nRunClockMs, 15);
        EXPECT_EQ(g_nWarmupStarts, c.starts) << "one start a load";
        g_Boxes.clear();
    }
}

TEST_F(TitleCardTest, APlainTitleRequestLoadsItsOwnFileAndLeavesTheCycleIndex)
{
    WriteScenarioFile();
    // Broken entries throughout, so any use of the list would show up as a message box.
    g_NewGameList.m_Entries = {EntryFor(0, kMissingFile), EntryFor(1, kMissingFile), EntryFor(2, kMissingFile)};
    // SetUp opened the card in its cycle form; it is closed so that the request starts from a
    // program without a card.
    SetWindowOpen(110, 0, g_BenchResultPanel);
    g_iTitlePhase = 0;
    g_bTitlePending = 0;

    CSaveLoad::RequestPlainTitle(scenarioFile.c_str());
    EXPECT_EQ(g_bMeasurePaused, 1);
    EXPECT_EQ(g_bTitlePending, 1);
    EXPECT_EQ(g_bTitleResultMode, 0);
    EXPECT_EQ(g_bResultsPending, 1);

    // The request only sets flags and the path; opening the window is a separate step, done here
    // by the test.
    SetWindowOpen(110, 1, g_BenchResultPanel);
    FramesUntilPhase(TITLE_PHASE_OPENING, 100);
    EXPECT_TRUE(g_Boxes.empty()) << "the new-game list is not used in the plain form";
    EXPECT_STREQ(g_szScenarioName, "Harbour Line");
    // The path is used up by the load, so it cannot be taken again by a later card.
    EXPECT_TRUE(g_strLoadPath.empty());
    EXPECT_EQ(g_iScenarioIndex, 2);
    EXPECT_EQ(g_bSkySettleNow, 1) << "the loaded world's sky settles at the next sky update";
}

TEST_F(TitleCardTest, EachBrokenFileOfTheCycleIsReportedOnceInCycleOrder)
{
    g_NewGameList.m_Entries = {EntryFor(0, "scratch_title_missing_a.qzd"), EntryFor(1, "scratch_title_missing_b.qzd"),
                               EntryFor(2, "scratch_title_missing_c.qzd")};
    g_fFpsHighest = 0.0f;
    // The cycle starts at index 2 and wraps to 0 and then 1, which gives the order c, a, b. After
    // one try of each it stops with the index back at 2 and the old world in place.
    FramesUntilPhase(TITLE_PHASE_SETTLE, 100);
    ASSERT_EQ(g_Boxes.size(), 3u);
    EXPECT_NE(g_Boxes[0].text.find("missing_c"), std::string::npos) << g_Boxes[0].text;
    EXPECT_NE(g_Boxes[1].text.find("missing_a"), std::string::npos) << g_Boxes[1].text;
    EXPECT_NE(g_Boxes[2].text.find("missing_b"), std::string::npos) << g_Boxes[2].text;
    EXPECT_EQ(g_iScenarioIndex, 2);
    EXPECT_STREQ(g_szScenarioName, "Old Town");
    EXPECT_EQ(g_nRefreshes, 0);
}

TEST_F(TitleCardTest, ALoadedBlankDrawOrderDoesNotHideTheCard)
{
    // A scenario file whose window order is all 0 replaces the draw order
    // with window 0 in every slot; the card must still be drawn after it.
    WriteScenarioFile();
    g_NewGameList.m_Entries = {EntryFor(0, scenarioFile.c_str()), EntryFor(1, scenarioFile.c_str()),
                               EntryFor(2, scenarioFile.c_str())};
    // Overwrites the order at the point where a loaded file's order would just have taken effect.
    GetEngineHooks().refreshWorldAfterLoad = [] {
        ++g_nRefreshes;
        std::fill(std::begin(g_WindowOrder), std::end(g_WindowOrder), 0);
    };
    g_fFpsHighest = 0.0f;
    int frames = 0;
    while (IsWindowOpen(110) && frames++ < 2000) {
        g_iFrameMs = 50;
        g_nRunClockMs += 50;
        // AnimateAllWindows goes by the draw order, which is what this test is about. Frame would
        // draw window 110 directly and pass even with the order destroyed.
        AnimateAllWindows(g_BenchResultPanel);
    }
    EXPECT_EQ(g_nRefreshes, 1);
    EXPECT_FALSE(IsWindowOpen(110)) << "the opening ran to its end";
    EXPECT_EQ(g_bTitlePending, 0);
    // The order has been rebuilt with each checked slot holding the window of its own number.
    EXPECT_EQ(g_WindowOrder[0], 0);
    EXPECT_EQ(g_WindowOrder[1], 1);
    EXPECT_EQ(g_WindowOrder[110], 110);
}

TEST_F(TitleCardTest, AnEmptyListLeavesTheWorldAndTheOpeningStillRuns)
{
    // No new-game files at all: the three entries of the cycle are the same
    // missing entry, reported once.
    std::vector<BYTE> cellsBefore(world.map->m_pCells, world.map->m_pCells + CELLMAP_BYTES);
    // A mark made in both the map and the copy, so that a map cleared or replaced by the load
    // attempt would differ from the copy.
    world.map->m_pCells[12345] = 7;
    cellsBefore[12345] = 7;
    g_Calendar.year = 2003;
    g_fFpsHighest = 0.0f;
    FramesUntilPhase(TITLE_PHASE_SETTLE, 100);
    // An index outside the list gives the shared default entry, as
    // NewGameEntryOutsideTheListIsTheDefault shows, so the three tries meet the same entry and the
    // repeats are not reported.
    EXPECT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_iScenarioIndex, 2) << "back where it started after one try of each";
    EXPECT_EQ(g_nRefreshes, 0);
    EXPECT_STREQ(g_szScenarioName, "Old Town");
    EXPECT_EQ(g_Calendar.year, 2003);
    EXPECT_TRUE(std::equal(cellsBefore.begin(), cellsBefore.end(), world.map->m_pCells));
    EXPECT_EQ(g_nStatFrames, 0) << "the run starts afresh all the same";

    FramesUntilPhase(TITLE_PHASE_OPENING, 10);
    int frames = 0;
    // At most 100 seconds of card time, more than twice what the opening needs.
    while (IsWindowOpen(110) && frames++ < 1000)
        Frame(100);
    EXPECT_FALSE(IsWindowOpen(110));
    EXPECT_EQ(g_bTitlePending, 0);
    EXPECT_EQ(g_bMeasurePaused, 0);
    EXPECT_EQ(g_Boxes.size(), 1u);
}

// With no object to load through, the card must still pass the load phase and reach the opening,
// and the index must not move on as it does after a failed file.
TEST_F(TitleCardTest, WithoutTheSaveLoadObjectNothingLoadsAndNothingBreaks)
{
    g_pSaveLoad = nullptr;
    g_fFpsHighest = 0.0f;
    FramesUntilPhase(TITLE_PHASE_OPENING, 100);
    EXPECT_EQ(g_iScenarioIndex, 2);
    EXPECT_STREQ(g_szScenarioName, "Old Town");
}

TEST_F(TitleCardTest, NameAndDateAreCentredOnTheScreen)
{
    std::strcpy(g_szScenarioName, "Tessa City");  // 10 bytes
    g_Calendar = CalendarRecord{2010, 4, 5, 9, 1, 0, g_Calendar.secondLength};
    // Enters the opening directly. The sound and cloud flags are set as if their moments had
    // passed, and 30000 lies between 28700 and 36700, where the name is at full alpha.
    g_iTitlePhase = TITLE_PHASE_OPENING;
    g_bCardBgmStarted = g_bCardChimeA = g_bCardChimeB = 1;
    g_bOpeningClouds = 1;
    g_nCardTimerMs = 30000;
    Frame(16);
    std::vector<UiTextCall> main;
    // Keeps only the texts in this colour at seven tenths of full alpha, 178, so other text drawn
    // in the same frame does not upset the count.
    for (const UiTextCall& c : RecordedTexts())
        if ((c.colour & 0xFFFFFF) == 0xFFFFFC && (c.colour >> 24) == 255 * 7 / 10)
            main.push_back(c);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].text, "Tessa City");
    EXPECT_EQ(main[0].x, 512 - 200);
    EXPECT_EQ(main[0].y, 384 - 20);
    EXPECT_EQ(main[1].text, "2010 Apl 05");
    // The date starts 224 px to the right of where the name starts.
    EXPECT_EQ(main[1].x, 512 - 200 + 224);
}

TEST_F(TitleCardTest, ANameWithoutTerminatorIsCutAtItsBuffer)
{
    // Fills the buffer to its last byte, so reading it as an ordinary C string would run past its
    // end. The expected text is as long as the buffer and no longer.
    std::memset(g_szScenarioName, 'N', SCENARIO_NAME_BYTES);
    // The frame only has to get through this month; the date's text is not checked.
    g_Calendar.month = 13;  // out of range in a damaged file
    g_iTitlePhase = TITLE_PHASE_OPENING;
    g_bCardBgmStarted = g_bCardChimeA = g_bCardChimeB = 1;
    g_bOpeningClouds = 1;
    g_nCardTimerMs = 30000;
    Frame(16);
    ASSERT_FALSE(RecordedTexts().empty());
    EXPECT_EQ(RecordedTexts()[0].text, std::string(SCENARIO_NAME_BYTES, 'N'));
}

TEST_F(TitleCardTest, ShipSoundAndPrecipitationChecksHappenOnce)
{
    struct Case {
        BOOL ship;
        int weather;
        size_t shipSounds;
        int precipStart;
    };
    const Case cases[] = {{FALSE, WEATHER_FINE, 0, 0}, {TRUE, WEATHER_CLOUDY, 1, 0},
                          {FALSE, WEATHER_RAIN, 0, 1}, {TRUE, WEATHER_SNOW, 1, 1}};
    // The ship sound depends only on the ship and the precipitation only on rain or snow, so the
    // four cases combine them in each way.
    for (const Case& c : cases) {
        g_bShipShown = c.ship;
        g_WeatherKind = c.weather;
        // The rain and snow cases leave these at 1, so they are set back before the next case.
        g_PrecipStartState = g_PrecipSoundState = 0;
        g_iOpeningSoundStage = 0;
        g_Sounds.clear();
        g_iTitlePhase = TITLE_PHASE_OPENING;
        g_bCardBgmStarted = g_bCardChimeA = g_bCardChimeB = 1;
        g_bOpeningClouds = 1;
        g_nCardTimerMs = 19000;
        // Stops short of 40300, where the card closes, so the next case can go on using the open
        // window.
        while (g_nCardTimerMs < 40000)
            Frame(100);
        size_t shipSounds = 0;
        // Matched by id and volume, because the list may also hold other sounds of the opening.
        // The exact comparison works since the volume is passed on unchanged.
        for (const SoundCall& s : g_Sounds)
            if (s.id == 156 && s.volume == 0.6f)
                ++shipSounds;
        EXPECT_EQ(shipSounds, c.shipSounds) << c.weather;
        EXPECT_EQ(g_PrecipStartState, c.precipStart) << c.weather;
        EXPECT_EQ(g_PrecipSoundState, c.precipStart) << c.weather;
        // The stage reaches its end whether or not a ship was there to be heard, which is what
        // keeps the check from being repeated.
        EXPECT_EQ(g_iOpeningSoundStage, 2);
    }
}

// Windows 106 and 110 use the same g_nCardTimerMs. While the title card is open it alone may
// advance the timer: ten frames of 100 ms must add 1000, not 2000, and must not restart it at 0.
TEST_F(TitleCardTest, AnEventCardWaitsWhileTheTitleCardOwnsTheTimer)
{
    // A milestone card opened during the opening must not restart it.
    g_iTitlePhase = TITLE_PHASE_OPENING;
    g_nCardTimerMs = 20000;
    g_iCardState = 0;
    g_iEventKind = 1;
    SetWindowOpen(106, 1, g_BenchResultPanel);
    for (int k = 0; k < 10; ++k) {
        g_iFrameMs = 100;
        DrawWindowContents(106, 0, 0, 255, 1.0f);
        DrawWindowContents(110, 0, 0, 255, 1.0f);
    }
    EXPECT_EQ(g_nCardTimerMs, 21000);
    EXPECT_EQ(g_iCardState, 0) << "the event card has not started";

    // Once the title card has closed, the event card starts from its own 0.
    while (IsWindowOpen(110))
        Frame(100);
    DrawWindowContents(106, 0, 0, 255, 1.0f);
    EXPECT_EQ(g_iCardState, 1);
    // The starting frame adds no time, although g_iFrameMs is still 100 from the last title frame.
    EXPECT_EQ(g_nCardTimerMs, 0);
    // Its first frame starts the milestone tune, once.
    g_Music.clear();
    for (int k = 0; k < 3; ++k)
        DrawWindowContents(106, 0, 0, 255, 1.0f);
    EXPECT_EQ(g_Music.size(), 1u);
    // The size check above does not end the test when it fails, so the first element is only read
    // if there is one.
    if (!g_Music.empty()) {
        EXPECT_EQ(g_Music[0].id, 172);
        EXPECT_EQ(g_Music[0].volume, 1.0f);
    }
    // TearDown does not reset the event card's window, state or kind, so the test does it itself.
    SetWindowOpen(106, 0, g_BenchResultPanel);
    g_iCardState = 0;
    g_iEventKind = 0;
}

// The first logo grows and fades in from 2000 to 2400, so 2200 gives scale 0.5 and alpha 127. The
// last 350 ms, from 13800 to 14150, fade the three logos out while the scale rises: 13975 is the
// middle, with alpha 127 and scale 2.2. At 14150 everything is 0.
TEST(TitleCardCurves, LogoFadesAndScaleAtTheirKeyTimes)
{
    struct Case {
        int t;
        float scale;
        int a, b, c;
        float slide;
    };
    const Case cases[] = {
        {1999, 0.0f, 0, 0, 0, 20.0f},    {2000, 0.0f, 0, 0, 0, 20.0f},     {2200, 0.5f, 127, 0, 0, 20.0f},
        {2400, 1.0f, 255, 0, 0, 20.0f},  {10600, 1.0f, 255, 0, 0, 10.0f},  {11000, 1.0f, 255, 0, 0, 0.0f},
        {11400, 1.0f, 255, 127, 0, 0.0f}, {12200, 1.0f, 255, 255, 255, 0.0f}, {13800, 1.0f, 255, 255, 255, 0.0f},
        {13975, 2.2f, 127, 127, 127, 0.0f}, {14150, 0.0f, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        const OpeningLogoState s = OpeningLogos(c.t);
        EXPECT_NEAR(s.scale, c.scale, 1e-4f) << c.t;
        EXPECT_EQ(s.alphaA, c.a) << c.t;
        EXPECT_EQ(s.alphaB, c.b) << c.t;
        EXPECT_EQ(s.alphaC, c.c) << c.t;
        EXPECT_NEAR(s.slide, c.slide, 1e-4f) << c.t;
    }
}

// Clouds fade in from 500 to 1100. The flash jumps to 255 at 14150 and falls to 0 over 1400 ms.
// The name takes 400 ms to appear but 800 ms to go. Each middle value is 127.5 cut to 127.
TEST(TitleCardCurves, CloudsFlashAndNameFades)
{
    const std::pair<int, int> clouds[] = {{0, 0}, {500, 0}, {800, 127}, {1100, 255}, {5000, 255}};
    for (const auto& [t, b] : clouds)
        EXPECT_EQ(OpeningCloudFade(t), b) << t;
    const std::pair<int, int> flash[] = {{14149, 0}, {14150, 255}, {14850, 127}, {15550, 0}, {15600, 0}};
    for (const auto& [t, a] : flash)
        EXPECT_EQ(OpeningFlashAlpha(t), a) << t;
    const std::pair<int, int> name[] = {{28299, 0}, {28300, 0},    {28500, 127}, {28700, 255},
                                        {36700, 255}, {37100, 127}, {37500, 0}};
    for (const auto& [t, n] : name)
        EXPECT_EQ(OpeningNameAlpha(t), n) << t;
    // The clouds cover a 1024 x 768 screen: 768 / 490 + 0.14.
    EXPECT_NEAR(OpeningCloudScale(1024, 768), 1.70735f, 1e-4f);
    // Height decides the scale, so the width is checked separately: 1.70735 x 812 is about 1386,
    // enough for 1024.
    EXPECT_GE(OpeningCloudScale(1024, 768) * 812.0f, 1024.0f);
}

// Codes 0..6 set the bit of that number and -1 sets none, so 3, 4 and 1 give 8 + 16 + 2 = 0x1A.
// Code 8 stands for bits 0 and 6, code 9 for bits 1 to 5, and 7 and 12 for all 32 bits.
TEST(TitleCardServices, PlayerMaskOfSevenCodes)
{
    struct Case {
        int codes[7];
        uint32_t mask;
    };
    const Case cases[] = {
        {{7, -1, -1, -1, -1, -1, -1}, 0xFFFFFFFFu}, {{-1, -1, -1, -1, -1, -1, -1}, 0u},
        {{0, 6, -1, -1, -1, -1, -1}, 0x41u},        {{8, -1, -1, -1, -1, -1, -1}, 0x41u},
        {{9, -1, -1, -1, -1, -1, -1}, 0x3Eu},       {{3, 4, -1, -1, -1, -1, 1}, 0x1Au},
        {{12, -1, -1, -1, -1, -1, -1}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // Starts with unrelated bits, so a builder that only added to the old value would fail,
        // most clearly in the case that expects 0.
        uint32_t mask = 0x5A5A5A5Au;
        const int* k = c.codes;
        EXPECT_EQ(BuildPlayerMask(&mask, k[0], k[1], k[2], k[3], k[4], k[5], k[6]), &mask);
        EXPECT_EQ(mask, c.mask);
    }
}

// Index -1 and index 2, one past the last entry, give a reference to the one shared default entry,
// hence the comparison of addresses. Its path is empty, so a caller needs no range check of its
// own and simply gets a file that cannot be loaded.
TEST(TitleCardServices, NewGameEntryOutsideTheListIsTheDefault)
{
    SaveFileList list;
    list.m_Entries = {EntryFor(0, "a.qzd"), EntryFor(1, "b.qzd")};
    EXPECT_EQ(&GetNewGameEntry(-1, list), &g_DefaultSaveFileEntry);
    EXPECT_EQ(&GetNewGameEntry(2, list), &g_DefaultSaveFileEntry);
    EXPECT_EQ(GetNewGameEntry(2, list).GetPath(), "");
    EXPECT_EQ(GetNewGameEntry(1, list).GetPath(), "b.qzd");
}

}  // namespace
