// Opening, closing and animating windows with a fake frame time, the draw
// order and the topmost window, the modal guard, the pause rules and the
// draw pass over a consistent order, and the state of their own that
// opening and closing some windows resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "sim/train_catalogue.h"
#include "sim/train_roster.h"
#include "sound/sound_manager.h"
#include "ui/full_windows.h"
#include "ui/window_state.h"
#include "ui_test_support.h"
#include "world/station_timetables.h"
#include "world/structure_records.h"

namespace {

std::vector<int>& DrawnIds()
{
    static std::vector<int> ids;
    return ids;
}

void RecordDraw(int id, int, int, int, float) { DrawnIds().push_back(id); }

struct UiSound {
    int id;
    float volume;
};
std::vector<UiSound> g_Heard;

class WindowControlTest : public UiTablesTest {
protected:
    void SetUp() override
    {
        UiTablesTest::SetUp();
        DrawnIds().clear();
        saved = GetWindowControlHooks();
        GetWindowControlHooks() = WindowControlHooks{};
        GetWindowControlHooks().drawWindowContents = &RecordDraw;
        savedObservers = GetSoundRequestObservers();
        g_Heard.clear();
        GetSoundRequestObservers().uiSound = [](int id, float volume) { g_Heard.push_back({id, volume}); };
    }
    void TearDown() override
    {
        GetWindowControlHooks() = saved;
        GetSoundRequestObservers() = savedObservers;
        UiTablesTest::TearDown();
    }
    WindowControlHooks saved;
    SoundRequestObservers savedObservers;
};

// Before anything sets the windows up, the draw order is already its start:
// a world saved by a program that never set up the windows keeps windows 0
// and 1 and 102..110 in their own slots and every other slot empty, not
// window 0 drawn 111 times. Checked in a fresh run of this program (the
// tests before it in the same process set the order up themselves).
TEST(WindowOrderAtStart, IsTheResetOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto checkStartOrder = [] {
        int wrong = 0;
        for (int slot = 0; slot < WINDOW_ORDER_SLOTS; ++slot) {
            const int expected = slot <= 1 || slot >= 102 ? slot : -1;
            if (g_WindowOrder[slot] != expected) {
                std::fprintf(stderr, "slot %d holds %d, not %d\n", slot, g_WindowOrder[slot], expected);
                ++wrong;
            }
        }
        std::exit(wrong == 0 ? 0 : 1);
    };
    EXPECT_EXIT(checkStartOrder(), testing::ExitedWithCode(0), "");
}

TEST_F(WindowControlTest, OpeningSlidesAndFadesByTheFrameTime)
{
    // Window 1 slides in from x 1600 and fades in from alpha 0.
    g_WindowTable[1].m_iSlideX = 1600;
    SetWindowOpen(1, 1, nullptr);
    struct Step {
        int slide, alpha;
    } steps[] = {{1216, 62}, {924, 109}, {702, 145}, {533, 172}};
    for (const Step& s : steps) {
        AnimateWindow(1, nullptr);
        EXPECT_EQ(g_WindowTable[1].m_iSlideX, s.slide);
        EXPECT_EQ(g_WindowTable[1].m_iAlpha, s.alpha);
    }
    EXPECT_EQ(DrawnIds().size(), 4u);
}

TEST_F(WindowControlTest, SlowFramesAndNoAnimationsShowAtOnce)
{
    struct Case {
        int frameMs, animations;
    } cases[] = {{67, 1}, {200, 1}, {16, 0}};
    for (const Case& c : cases) {
        InitUiTables();
        g_OptionBlock[72].value = c.animations;
        g_iFrameMs = c.frameMs;
        SetWindowOpen(107, 1, nullptr);
        AnimateWindow(107, nullptr);
        EXPECT_EQ(g_WindowTable[107].m_iAlpha, 255) << c.frameMs;
        EXPECT_FLOAT_EQ(g_WindowTable[107].m_fScale, 1.0f) << c.frameMs;
        // Closing takes the window away in the same frame.
        g_WindowTable[107].m_iClosing = 1;
        AnimateWindow(107, nullptr);
        EXPECT_EQ(g_WindowTable[107].m_iOpen, 0) << c.frameMs;
        SetWindowOpen(107, 0, nullptr);
    }
}

TEST_F(WindowControlTest, AutoCloseStartsTheFadeAfterItsTime)
{
    SetWindowOpen(104, 1, nullptr);
    for (int frame = 0; frame < 437; ++frame)
        AnimateWindow(104, nullptr);
    EXPECT_EQ(g_WindowTable[104].m_iAutoCloseMs, 8);
    EXPECT_EQ(g_WindowTable[104].m_iClosing, 0);
    AnimateWindow(104, nullptr);
    EXPECT_EQ(g_WindowTable[104].m_iClosing, 1);
    // The fade takes the alpha down by 0.6 a frame; at 0 the window closes
    // and takes its template's values back (alpha 255).
    const int alphas[] = {153, 91, 54, 32, 19, 11, 6, 3, 1, 255};
    for (int alpha : alphas) {
        AnimateWindow(104, nullptr);
        EXPECT_EQ(g_WindowTable[104].m_iAlpha, alpha);
    }
    EXPECT_EQ(g_WindowTable[104].m_iOpen, 0);
    EXPECT_EQ(g_WindowTable[104].m_iClosing, 0);
    EXPECT_EQ(g_WindowTable[104].m_iAutoCloseMs, 7000);
}

TEST_F(WindowControlTest, DelayedOpenCountsDownTheFrameTime)
{
    g_WindowTable[68].m_iOpenDelayMs = 100;
    for (int frame = 0; frame < 6; ++frame)
        AnimateWindow(68, nullptr);
    EXPECT_EQ(g_WindowTable[68].m_iOpen, 0);
    EXPECT_EQ(g_WindowTable[68].m_iOpenDelayMs, 4);
    AnimateWindow(68, nullptr);
    EXPECT_EQ(g_WindowTable[68].m_iOpen, 1);
    EXPECT_TRUE(DrawnIds().empty());
}

TEST_F(WindowControlTest, DrawOrderAndTopmost)
{
    SetWindowOpen(80, 1, nullptr);
    SetWindowOpen(81, 1, nullptr);
    SetWindowOpen(64, 1, nullptr);
    EXPECT_EQ(g_WindowOrder[78], 80);
    EXPECT_EQ(g_WindowOrder[79], 81);
    EXPECT_EQ(g_WindowOrder[2], 64);
    EXPECT_EQ(g_iTopmostWindow, 81);
    // Opening an open window only moves it to the top.
    SetWindowOpen(80, 1, nullptr);
    EXPECT_EQ(g_WindowOrder[78], 81);
    EXPECT_EQ(g_WindowOrder[79], 80);
    EXPECT_EQ(g_iTopmostWindow, 80);
    SetWindowOpen(80, 0, nullptr);
    EXPECT_EQ(g_WindowOrder[78], 81);
    EXPECT_EQ(g_WindowOrder[79], -1);
    EXPECT_EQ(g_iTopmostWindow, 81);
    EXPECT_EQ(g_iTopmostPanel, 81);
    // A second close of a closed window changes nothing.
    SetWindowOpen(80, 0, nullptr);
    EXPECT_EQ(g_WindowOrder[78], 81);
    EXPECT_EQ(g_WindowOrder[0], 0);
    EXPECT_EQ(g_WindowOrder[110], 110);
}

TEST_F(WindowControlTest, ModalWindowGuardsOpeningOthers)
{
    SetWindowOpen(2, 1, nullptr);
    SetWindowOpen(87, 1, nullptr);
    EXPECT_EQ(g_bModalWindowOpen, 1);
    EXPECT_EQ(g_iTopmostWindow, 87);
    SetWindowOpen(3, 1, nullptr);
    EXPECT_EQ(g_WindowTable[3].m_iOpen, 0);
    SetWindowOpen(2, 0, nullptr);
    EXPECT_EQ(g_WindowTable[2].m_iOpen, 0);
    SetWindowOpen(104, 1, nullptr);
    EXPECT_EQ(g_WindowTable[104].m_iOpen, 1);
    SetWindowOpen(87, 0, nullptr);
    EXPECT_EQ(g_bModalWindowOpen, 0);
    // With a non-capture modal window on top, closing others is refused too.
    SetWindowOpen(64, 1, nullptr);
    SetWindowOpen(94, 1, nullptr);
    SetWindowOpen(64, 0, nullptr);
    EXPECT_EQ(g_WindowTable[64].m_iOpen, 1);
}

TEST_F(WindowControlTest, ClosingTheAdvisorWindowEndsTheMessagePause)
{
    SetWindowOpen(104, 1, nullptr);
    g_bEventPause = 1;
    SetWindowOpen(104, 0, nullptr);
    EXPECT_EQ(g_bEventPause, 0);
}

TEST_F(WindowControlTest, PauseRulesFollowOptionsSixteenToEighteen)
{
    struct Case {
        int rules, flagged, setup, window;
        BOOL paused;
    } cases[] = {
        {0, 1, 1, 78, FALSE}, {1, 1, 0, 78, TRUE},  {1, 0, 0, 78, FALSE}, {1, 0, 1, 76, TRUE},
        {1, 1, 0, 76, TRUE},  {1, 0, 0, 76, FALSE}, {1, 1, 1, 64, FALSE}, {1, 0, 1, 77, TRUE},
    };
    for (const Case& c : cases) {
        InitUiTables();
        ResetWindowOrder();
        g_OptionBlock[16].value = c.rules;
        g_OptionBlock[17].value = c.flagged;
        g_OptionBlock[18].value = c.setup;
        g_bGamePaused = 0;
        SetWindowOpen(c.window, 1, nullptr);
        EXPECT_EQ(IsPauseWindowOpen(), c.paused) << c.rules << c.flagged << c.setup << " " << c.window;
        // A pause set by hand is kept only while a pause window is open.
        g_bGamePaused = 1;
        EXPECT_EQ(RecheckPause(), c.paused);
        EXPECT_EQ(g_bGamePaused, c.paused);
        SetWindowOpen(c.window, 0, nullptr);
        EXPECT_EQ(IsPauseWindowOpen(), FALSE);
        if (c.rules) {
            EXPECT_EQ(g_bGamePaused, 0);
        }
    }
    // The recheck also brings the speed gauge back into 0..90.
    const int32_t savedGauge = g_iSpeedGauge;
    struct Gauge {
        int32_t before, after;
    } gauges[] = {{-5, 0}, {0, 0}, {45, 45}, {90, 90}, {91, 90}};
    for (const Gauge& g : gauges) {
        g_iSpeedGauge = g.before;
        RecheckPause();
        EXPECT_EQ(g_iSpeedGauge, g.after) << g.before;
    }
    g_iSpeedGauge = savedGauge;
}

// Toggling opens a closed window and closes an open one, through the same
// guards as opening and closing: under a modal window others stay shut,
// and stay open too unless the modal window is a file dialog.
TEST_F(WindowControlTest, TogglingFlipsTheOpenStateWithinTheModalGuard)
{
    struct Case {
        int id, modal, openBefore, openAfter;
    } cases[] = {
        {64, 0, 0, 1}, {64, 0, 1, 0}, {3, 87, 0, 0}, {104, 87, 0, 1}, {3, 87, 1, 0}, {64, 94, 1, 1},
    };
    for (const Case& c : cases) {
        InitUiTables();
        ResetWindowOrder();
        g_bModalWindowOpen = 0;
        if (c.openBefore)
            SetWindowOpen(c.id, 1, nullptr);
        if (c.modal)
            SetWindowOpen(c.modal, 1, nullptr);
        ToggleWindowOpen(c.id, nullptr);
        EXPECT_EQ(g_WindowTable[c.id].m_iOpen, c.openAfter) << c.id << " under " << c.modal;
    }
    ToggleWindowOpen(-1, nullptr);  // ids outside the table are refused
    ToggleWindowOpen(WINDOW_COUNT, nullptr);
}

// The accessors refuse ids outside the table and missing outputs. A size
// set is the template's too, so it outlives resetting every record to its
// template, where a position goes back to the template's.
TEST_F(WindowControlTest, PositionAndSizeAccessorsAndTheResetOfEveryRecord)
{
    struct KeepTemplates {
        std::array<WindowRecord, WINDOW_COUNT> saved = g_WindowTemplates;
        ~KeepTemplates() { g_WindowTemplates = saved; }
    } keep;
    struct Case {
        int id;
        BOOL valid;
    } cases[] = {{0, TRUE}, {64, TRUE}, {WINDOW_COUNT - 1, TRUE}, {-1, FALSE}, {WINDOW_COUNT, FALSE}};
    for (const Case& c : cases) {
        int x = -7, y = -7, w = -7, h = -7;
        EXPECT_EQ(SetWindowPosition(c.id, 11, 12), c.valid) << c.id;
        EXPECT_EQ(SetWindowSize(c.id, 130, 140), c.valid) << c.id;
        EXPECT_EQ(GetWindowPosition(c.id, &x, &y), c.valid) << c.id;
        EXPECT_EQ(GetWindowSize(c.id, &w, &h), c.valid) << c.id;
        EXPECT_EQ(x, c.valid ? 11 : -7) << c.id;
        EXPECT_EQ(y, c.valid ? 12 : -7) << c.id;
        EXPECT_EQ(w, c.valid ? 130 : -7) << c.id;
        EXPECT_EQ(h, c.valid ? 140 : -7) << c.id;
    }
    int v = 0;
    EXPECT_FALSE(GetWindowPosition(64, nullptr, &v));
    EXPECT_FALSE(GetWindowPosition(64, &v, nullptr));
    EXPECT_FALSE(GetWindowSize(64, nullptr, &v));
    EXPECT_FALSE(GetWindowSize(64, &v, nullptr));

    SetWindowOpen(64, 1, nullptr);
    SetWindowPosition(64, 300, 200);
    g_WindowTable[64].m_iSlideX = 40;
    ResetAllWindowRecords();
    for (int id = 0; id < WINDOW_COUNT; ++id)
        EXPECT_EQ(std::memcmp(&g_WindowTable[id], &g_WindowTemplates[id], sizeof(WindowRecord)), 0) << id;
    EXPECT_EQ(g_WindowTable[64].m_iOpen, keep.saved[64].m_iOpen);
    EXPECT_EQ(g_WindowTable[64].m_iX, keep.saved[64].m_iX);
    EXPECT_EQ(g_WindowTable[64].m_iSlideX, keep.saved[64].m_iSlideX);
    EXPECT_EQ(g_WindowTable[64].m_iWidth, 130);
    EXPECT_EQ(g_WindowTable[64].m_iHeight, 140);
}

// Window 64's drawing closes window 66 and opens window 68, as the title
// card closes every window when it loads a scenario.
void ClosesOthersWhileDrawing(int id, int, int, int, float)
{
    DrawnIds().push_back(id);
    if (id == 64) {
        SetWindowOpen(66, 0, nullptr);
        SetWindowOpen(68, 1, nullptr);
    }
}

TEST_F(WindowControlTest, TheDrawPassKeepsTheOrderItStartedWith)
{
    GetWindowControlHooks().drawWindowContents = &ClosesOthersWhileDrawing;
    g_iFrameMs = 100;
    SetWindowOpen(64, 1, nullptr);
    SetWindowOpen(66, 1, nullptr);
    AnimateAllWindows(nullptr);
    // Window 0 (alpha 0, open), 64; 66 was closed before its turn and 68,
    // opened during the pass, waits for the next frame.
    EXPECT_EQ(DrawnIds(), (std::vector<int>{0, 64}));
    DrawnIds().clear();
    AnimateAllWindows(nullptr);
    EXPECT_EQ(DrawnIds(), (std::vector<int>{0, 64, 68}));
}

TEST_F(WindowControlTest, CaptureWindowsAreHeldBackAndTheLastIsDrawnOnTop)
{
    g_iFrameMs = 100;
    struct Case {
        const char* what;
        std::vector<int> open;  // in the order they are opened
        int capture;
        std::vector<int> drawn;
    } cases[] = {
        {"capture panels", {87, 64, 88}, 0, {0, 64, 88}},
        {"one capture panel", {89, 64}, 0, {0, 64, 89}},
        {"window 77 with the capture", {77, 64}, 77, {0, 64, 77}},
        {"window 77 without it", {77, 64}, 0, {0, 77, 64}},
        {"both kinds", {87, 77, 64}, 77, {0, 64, 87}},
    };
    for (const Case& c : cases) {
        InitUiTables();
        ResetWindowOrder();
        g_bModalWindowOpen = 0;
        for (int id : c.open) {
            SetWindowOpen(id, 1, nullptr);
            g_bModalWindowOpen = 0;  // the panels are modal; open the next one too
        }
        g_iCaptureWindow = c.capture;
        DrawnIds().clear();
        AnimateAllWindows(nullptr);
        EXPECT_EQ(DrawnIds(), c.drawn) << c.what;
    }
    g_iCaptureWindow = 0;
}

TEST_F(WindowControlTest, ClampKeepsWindowsOnTheClientArea)
{
    struct Case {
        int id, x, y, wantX, wantY;
    } cases[] = {
        {64, -258, 105, 20, 105},   {62, 0, 1200, 20, 701},   {103, 1600, 1200, 572, 593},
        {80, -50, -10, -6, -4},     {80, 1500, 900, 989, 733}, {68, 5, 52, 20, 52},
    };
    for (const Case& c : cases) {
        g_WindowTable[c.id].m_iX = c.x;
        g_WindowTable[c.id].m_iY = c.y;
        ClampWindowToScreen(c.id);
        EXPECT_EQ(g_WindowTable[c.id].m_iX, c.wantX) << c.id;
        EXPECT_EQ(g_WindowTable[c.id].m_iY, c.wantY) << c.id;
    }
}

TEST_F(WindowControlTest, ClearWindowPartStatesTouchesOnlyItsWindow)
{
    for (int part = 0; part < UI_PART_COUNT; ++part)
        g_UiParts[part].m_cState = 1;
    FindWindowPartRange(64);
    ClearWindowPartStates(64);
    EXPECT_EQ(g_UiParts[96].m_cState, 1);
    EXPECT_EQ(g_UiParts[97].m_cState, 0);
    EXPECT_EQ(g_UiParts[108].m_cState, 0);
    EXPECT_EQ(g_UiParts[109].m_cState, 1);
}

}  // namespace

TEST_F(WindowControlTest, InactivePanelsDimUnlessExempt)
{
    struct Case {
        int active, window, expected;
    } cases[] = {
        {86, 80, 200}, {86, 81, 180}, {86, 86, 200}, {80, 86, 200}, {80, 85, 180}, {98, 86, 200},
        {98, 80, 200}, {99, 80, 200}, {98, 81, 180}, {100, 83, 200}, {101, 83, 200}, {101, 84, 180},
        {0, 78, 180},  {0, 87, 200},  {0, 77, 200},
    };
    for (const Case& c : cases) {
        g_iTopmostWindow = c.active;
        EXPECT_EQ(ScaleForInactiveWindow90(200, c.window), c.expected) << c.active << " " << c.window;
    }
    g_iTopmostWindow = 0;
    EXPECT_EQ(ScaleForInactiveWindow(255, 82, 50), 127);
}

TEST_F(WindowControlTest, SlowFrameEndsAnOversizedScaleAtOne)
{
    // A window above full size shrinks back; a slow frame puts it at 1.0
    // rather than blowing it up.
    g_OptionBlock[72].value = 1;
    g_iFrameMs = 100;
    SetWindowOpen(107, 1, nullptr);
    g_WindowTable[107].m_fScale = 1.5f;
    AnimateWindow(107, nullptr);
    EXPECT_FLOAT_EQ(g_WindowTable[107].m_fScale, 1.0f);
    g_iFrameMs = 10;
    g_WindowTable[107].m_fScale = 1.5f;
    AnimateWindow(107, nullptr);
    EXPECT_FLOAT_EQ(g_WindowTable[107].m_fScale, 1.395f);
}

namespace {

TEST_F(WindowControlTest, ApplyWindowOptionsOpensTheOptionWindows)
{
    struct Case {
        int option, window;
    } cases[] = {{38, 64}, {42, 65}, {51, 66}, {52, 67}, {53, 68}, {73, 74}, {65, 62}, {66, 63}};
    for (const Case& c : cases)
        g_OptionBlock[c.option].value = 1;
    g_OptionBlock[71].value = 1;
    g_OptionBlock[25].value = 0;
    g_WindowDrawValues[2] = 0;
    g_Calendar.secondLength = 5;
    ApplyWindowOptions(nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(g_WindowTable[c.window].m_iOpen, 1) << c.window;
    EXPECT_EQ(g_WindowTable[107].m_iOpen, 1);
    EXPECT_EQ(g_TimetableSingleTrack, 1);
    EXPECT_EQ(g_WindowDrawValues[2], 1054752);
    EXPECT_EQ(g_Calendar.secondLength, 1000);
    // Switched off again: the windows close, the logo gets 100 ms.
    for (const Case& c : cases)
        g_OptionBlock[c.option].value = 0;
    g_OptionBlock[71].value = 0;
    g_OptionBlock[25].value = 1;
    ApplyWindowOptions(nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(g_WindowTable[c.window].m_iOpen, 0) << c.window;
    EXPECT_EQ(g_WindowTable[107].m_iOpen, 1);
    EXPECT_EQ(g_WindowTable[107].m_iAutoCloseMs, 100);
    EXPECT_EQ(g_TimetableSingleTrack, 0);
}

// The option apply keeps the zoom step within the limits the wide-zoom
// options (28 in, 29 out) allow.
TEST_F(WindowControlTest, ApplyWindowOptionsKeepsTheZoomStepWithinItsLimits)
{
    const int32_t savedStep = g_iZoomStep;
    struct Case {
        int wideIn, wideOut, step, kept;
    } cases[] = {{0, 0, 70, 56}, {0, 0, 10, 28}, {0, 0, 40, 40}, {1, 0, 10, 10},
                 {1, 0, -3, 0},  {0, 1, 70, 70}, {0, 1, 90, 84}};
    for (const Case& c : cases) {
        g_OptionBlock[28].value = c.wideIn;
        g_OptionBlock[29].value = c.wideOut;
        g_iZoomStep = c.step;
        ApplyWindowOptions(nullptr);
        EXPECT_EQ(g_iZoomStep, c.kept) << c.wideIn << c.wideOut << " " << c.step;
    }
    g_iZoomStep = savedStep;
}

// The HUD (window 1) and the two logo windows (107, 108) chime as they
// open; other windows, a second open and a close are silent.
TEST_F(WindowControlTest, TheHudAndTheLogosChimeAsTheyOpen)
{
    const struct {
        int id;
        bool chimes;
    } cases[] = {{1, true}, {107, true}, {108, true}, {5, false}, {67, false}};
    for (const auto& c : cases) {
        g_Heard.clear();
        SetWindowOpen(c.id, 1, nullptr);
        SetWindowOpen(c.id, 1, nullptr);
        SetWindowOpen(c.id, 0, nullptr);
        EXPECT_EQ(g_Heard.size(), c.chimes ? 1u : 0u) << c.id;
        if (c.chimes && !g_Heard.empty()) {
            EXPECT_EQ(g_Heard[0].id, 158) << c.id;
            EXPECT_FLOAT_EQ(g_Heard[0].volume, 0.8f) << c.id;
        }
    }
}

TEST_F(WindowControlTest, OpeningTheCalendarTakesTodaysDate)
{
    g_Calendar.year = 2006;
    g_Calendar.month = 8;
    g_Calendar.day = 15;
    SetWindowOpen(67, 1, nullptr);
    EXPECT_EQ(g_CalendarViewDate.year, 2006);
    EXPECT_EQ(g_CalendarViewDate.month, 8);
    EXPECT_EQ(g_CalendarViewDate.day, 15);
}

// What opening or closing a window resets, beside its record: each case
// starts from the same stale state and names the only values that change.
TEST_F(WindowControlTest, OpeningAndClosingResetTheWindowsOwnState)
{
    // Three types whose speed order differs from their id order.
    std::vector<TrainTypeRecord> types(3);
    const int speeds[3] = {120, 95, 270};
    for (int i = 0; i < 3; ++i) {
        std::memset(&types[i], 0, sizeof types[i]);
        types[i].m_iDefined = 1;
        types[i].m_iCategory = 2 - i;
        types[i].m_iTopSpeed = speeds[i];
    }
    CTrainCatalogue* const savedCatalogue = g_TrainCatalogue;
    auto catalogue = std::make_unique<CTrainCatalogue>();
    catalogue->Clear();
    catalogue->m_pSystemTypes = types.data();
    catalogue->m_nSystemTypes = 3;
    g_TrainCatalogue = catalogue.get();
    // Everything the cases touch, put back at the end.
    const int savedState[] = {g_iReportYear,        g_iRailPaletteItem, g_iRailPaletteVariant, g_iRailPaletteMode,
                              g_iBuildPaletteItem,  g_iSaveDialogSelection, g_iTrainShopSortMode, g_Calendar.year,
                              g_TrainRosterCount};
    const auto savedSearch = std::make_unique<StructureSearchState>(g_StructureSearch);
    const std::vector<int32_t> savedRoster(g_TrainRoster, g_TrainRoster + TRAIN_ROSTER_MAX);
    const auto savedRosterPos = g_TrainRosterPos;

    struct State {
        int reportYear, railItem, railVariant, railMode, buildItem, selected91, saveSelection, searchRows;
        std::vector<int> roster;
        bool operator==(const State&) const = default;
    };
    auto read = [] {
        return State{g_iReportYear,
                     g_iRailPaletteItem,
                     g_iRailPaletteVariant,
                     g_iRailPaletteMode,
                     g_iBuildPaletteItem,
                     g_WindowTable[91].m_iSelected,
                     g_iSaveDialogSelection,
                     g_StructureSearch.shownRows,
                     std::vector<int>(g_TrainRoster, g_TrainRoster + g_TrainRosterCount)};
    };
    const State stale{1999, 5, 3, 0, 4, 6, 7, 77, {}};
    auto makeStale = [&] {
        g_iReportYear = stale.reportYear;
        g_iRailPaletteItem = stale.railItem;
        g_iRailPaletteVariant = stale.railVariant;
        g_iRailPaletteMode = stale.railMode;
        g_iBuildPaletteItem = stale.buildItem;
        g_WindowTable[91].m_iSelected = stale.selected91;
        g_iSaveDialogSelection = stale.saveSelection;
        g_StructureSearch.shownRows = stale.searchRows;
        g_TrainRosterCount = 0;
    };
    g_Calendar.year = 2007;
    struct Case {
        int id;
        int open;
        int sortMode;
        std::function<void(State&)> change;
    };
    const Case cases[] = {
        {79, 1, 0, [](State& s) { s.reportYear = 2007; }},
        {81, 1, 0, [](State& s) { s.railItem = -1, s.railVariant = 0, s.railMode = 2; }},
        {82, 1, 0, [](State& s) { s.buildItem = -1; }},
        {83, 1, 0, [](State& s) { s.searchRows = 13; }},
        {86, 1, TRAIN_ROSTER_BY_SPEED, [](State& s) { s.roster = {1, 0, 2}; }},
        {86, 1, TRAIN_ROSTER_BY_CATEGORY, [](State& s) { s.roster = {2, 1, 0}; }},
        {80, 1, 0, [](State&) {}},
        {87, 0, 0, [](State& s) { s.saveSelection = 0; }},
        {88, 0, 0, [](State& s) { s.saveSelection = 0; }},
        {89, 0, 0, [](State& s) { s.saveSelection = 0; }},
        {90, 0, 0, [](State& s) { s.saveSelection = 0; }},
        {91, 0, 0, [](State& s) { s.selected91 = 0; }},
        {86, 0, 0, [](State&) {}},
    };
    for (const Case& c : cases) {
        InitUiTables();
        ResetWindowOrder();
        g_bModalWindowOpen = 0;
        if (!c.open)
            SetWindowOpen(c.id, 1, nullptr);
        g_iTrainShopSortMode = c.sortMode;
        makeStale();
        SetWindowOpen(c.id, c.open, nullptr);
        State expected = stale;
        c.change(expected);
        EXPECT_TRUE(read() == expected) << (c.open ? "opening " : "closing ") << c.id;
        // A second request for the same state only re-files the window.
        makeStale();
        SetWindowOpen(c.id, c.open, nullptr);
        EXPECT_TRUE(read() == stale) << "again " << c.id;
    }
    g_iReportYear = savedState[0];
    g_iRailPaletteItem = savedState[1];
    g_iRailPaletteVariant = savedState[2];
    g_iRailPaletteMode = savedState[3];
    g_iBuildPaletteItem = savedState[4];
    g_iSaveDialogSelection = savedState[5];
    g_iTrainShopSortMode = savedState[6];
    g_Calendar.year = savedState[7];
    g_TrainRosterCount = savedState[8];
    g_StructureSearch = *savedSearch;
    std::copy(savedRoster.begin(), savedRoster.end(), g_TrainRoster);
    g_TrainRosterPos = savedRosterPos;
    catalogue->m_pSystemTypes = nullptr;
    catalogue->m_nSystemTypes = 0;
    g_TrainCatalogue = savedCatalogue;
}

}  // namespace
