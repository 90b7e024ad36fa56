// The dispatcher's id table, the frame-rate monitor's figures, the HUD's
// layout and speed arithmetic, the needles and the calendar window.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/calendar_rules.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "mapview/cell_projection.h"
#include "mapview/map_view.h"
#include "sim/train_manager.h"
#include "ui/monitor_panel.h"
#include "ui/ui_services.h"
#include "ui/ui_draw.h"
#include "ui/window_contents.h"
#include "ui/window_control.h"
#include "ui/window_routines.h"
#include "ui/window_state.h"
#include "ui_test_support.h"
#include "world/overview_draw.h"

namespace {

using WindowRoutinesTest = UiTablesTest;

// CountingRoutine is a free function that gets nothing but the call, so it reports through these
// two globals. A test sets the count back to 0 before relying on it.
int g_RoutineCalls = 0;
int g_LastRoutineId = -1;
void CountingRoutine(const WindowDrawCall& call)
{
    ++g_RoutineCalls;
    g_LastRoutineId = call.id;
}

// The pairs sit at the edges of the id ranges: 2, 33 and 61 share routine 2, and 62 is the first
// id past them. 43 is the answer for ids with no drawing of their own, whether they are gaps such
// as 69 and 102 or lie outside the table such as 111 and -1.
TEST_F(WindowRoutinesTest, IdsMapToTheirRoutines)
{
    const int cases[][2] = {{0, 0},   {1, 1},    {2, 2},    {33, 2},   {61, 2},  {62, 3},   {64, 5},
                            {68, 9},  {69, 43},  {73, 43},  {74, 10},  {75, 11}, {78, 14},  {85, 21},
                            {91, 27}, {92, 43},  {93, 43},  {94, 28},  {101, 35}, {102, 43}, {103, 36},
                            {104, 37}, {105, 43}, {106, 38}, {107, 39}, {108, 40}, {109, 41}, {110, 42},
                            {111, 43}, {-1, 43}};
    for (const auto& c : cases)
        EXPECT_EQ(WindowRoutineOf(c[0]), c[1]) << c[0];
}

TEST_F(WindowRoutinesTest, DispatchRunsTheRoutineOfTheIdAndNothingElse)
{
    // The routine table outlives the test, so every entry is kept here and put back by the last
    // loop. With the counter in all of them, a call that reaches any routine shows up in the
    // count.
    WindowRoutine saved[WINDOW_ROUTINE_COUNT];
    for (int r = 0; r < WINDOW_ROUTINE_COUNT; ++r) {
        saved[r] = GetWindowRoutine(r);
        SetWindowRoutine(r, &CountingRoutine);
    }
    // Each slot has just been filled with the counter, and this index still reads null, so the
    // dispatcher has nothing to call for an id that maps to it.
    EXPECT_EQ(GetWindowRoutine(WINDOW_ROUTINE_NONE), nullptr);
    g_RoutineCalls = 0;
    // Gaps inside the table, the first id past its end, one far beyond it and a negative one.
    for (int id : {69, 73, 92, 93, 102, 105, 111, 500, -4})
        DrawWindowContents(id, 0, 0, 255, 1.0f);
    EXPECT_EQ(g_RoutineCalls, 0);
    // Window 47 shares its routine with its neighbours, so the routine must be told the window's
    // id and not its own number.
    DrawWindowContents(47, 0, 0, 255, 1.0f);
    EXPECT_EQ(g_RoutineCalls, 1);
    EXPECT_EQ(g_LastRoutineId, 47);
    // The digit grouping comes from the option block with every call.
    g_OptionBlock[UI_OPT_DIGIT_GROUPING].second = 3;
    // Window 500 has no routine, yet the grouping is still taken over: the copy does not depend on
    // a routine being found. The second value, 4, shows that the 3 was not simply left over.
    DrawWindowContents(500, 0, 0, 255, 1.0f);
    EXPECT_EQ(g_iDigitGrouping, 3);
    g_OptionBlock[UI_OPT_DIGIT_GROUPING].second = 4;
    DrawWindowContents(0, 0, 0, 255, 1.0f);
    EXPECT_EQ(g_iDigitGrouping, 4);
    for (int r = 0; r < WINDOW_ROUTINE_COUNT; ++r)
        SetWindowRoutine(r, saved[r]);
}

TEST_F(WindowRoutinesTest, MonitorFigures)
{
    char fps[64];
    // The rate is 1000 divided by the frame time in ms: 1000 / 16 = 62.50. A frame time of 0 has
    // no rate and gives dashes in place of a division by zero.
    FormatFrameRate(16.0f, fps, sizeof fps);
    EXPECT_STREQ(fps, "62.50 fps");
    FormatFrameRate(0.0f, fps, sizeof fps);
    EXPECT_STREQ(fps, "----.-- fps");
    // The words are byte counts. 3221225472 / 1024 = 3145728 KB, or 3072 MB. Counts from
    // 2147483648 up do not fit a signed 32-bit integer, so the arithmetic has to stay unsigned.
    // 4294967295 is one byte short of 4096 MB and shows as 4095, since the division rounds down.
    // The KB figures are padded to nine characters.
    uint32_t words[9] = {0, 3221225472u, 536870912u, 2147483648u, 104857600u, 4294967295u, 0, 0, 67108864u};
    MonitorTexts t{};
    FormatMonitorValues(25.0f, words, &t);
    EXPECT_STREQ(t.value[0], "40.00 fps");
    EXPECT_STREQ(t.value[1], "        0 KB (0 MB)");
    EXPECT_STREQ(t.value[2], "  3145728 KB (3072 MB)");
    EXPECT_STREQ(t.value[3], "512 MB / 2048 MB");
    EXPECT_STREQ(t.value[4], "100 MB / 4095 MB");
    EXPECT_STREQ(t.value[5], "    65536 KB (64 MB)");
    // Without the words the memory row turns into a dash. The same texts are used again, so the
    // dash has to overwrite the "512 MB / 2048 MB" of the call before.
    FormatMonitorValues(25.0f, nullptr, &t);
    EXPECT_STREQ(t.value[3], "-");
    EXPECT_STREQ(g_MonitorLabels[0][1], "Flame Rate");
    EXPECT_STREQ(g_MonitorLabels[5][1], "Free VRAM (+AGP)");
}

TEST_F(WindowRoutinesTest, MonitorDrawsItsRowsAndAlphas)
{
    g_fAvgFrameMs = 16.0f;
    g_iLanguage = 1;
    DrawBenchmarkMonitor(700, 600, 255);
    const std::vector<UiTextCall>& texts = RecordedTexts();
    // The title is drawn twice, first as a translucent shadow one pixel to the right (709 against
    // 708). Six labels follow from index 2 and six values from index 8: 2 + 6 + 6 = 14.
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts[0].text, "System Data");
    EXPECT_EQ(texts[0].x, 709);
    EXPECT_EQ(texts[0].colour, 0x55101820u);
    EXPECT_EQ(texts[1].x, 708);
    EXPECT_EQ(texts[2].text, "Flame Rate");
    EXPECT_EQ(texts[2].y, 622);
    EXPECT_EQ(texts[8].text, "62.50 fps");
    EXPECT_EQ(texts[8].x, 951);
    EXPECT_EQ(texts[8].y, 623);
    EXPECT_EQ(texts[8].flags, 2);
    // After the draw the window's record holds its size. The part's x is counted from the window's
    // left edge: 235 lies inside the width of 258, though the window itself stands at 700.
    EXPECT_EQ(g_WindowTable[74].m_iWidth, 258);
    EXPECT_EQ(g_WindowTable[74].m_iHeight, 105);
    EXPECT_EQ(g_UiParts[205].m_iX, 235);
}

TEST_F(WindowRoutinesTest, HudWidthAndGameSpeed)
{
    // The share of the width jumps at 760 pixels: 759 still gives 96 percent and 760 gives 73.
    EXPECT_EQ(HudWidthPercent(1600), 81);
    EXPECT_EQ(HudWidthPercent(760), 73);
    EXPECT_EQ(HudWidthPercent(759), 96);
    EXPECT_EQ(HudWidthPercent(1024), 76);
    // Levels up to 59 give 180 a step: 10 * 180 = 1800 and 59 * 180 = 10620. Level 70 leaves that
    // line, with 14400, or 21600 with the fast option, where 70 * 180 would be 12600. The half
    // option halves the result, so level 60 gives 10800 / 2 = 5400.
    struct Speed {
        int level, fast, half, speed;
    } speeds[] = {{10, 0, 0, 1800}, {10, 0, 1, 900}, {70, 1, 0, 21600}, {70, 0, 0, 14400},
                  {59, 1, 0, 10620}, {60, 1, 1, 5400}, {0, 0, 0, 0}};
    for (const Speed& s : speeds)
        EXPECT_EQ(GameSpeedForLevel(s.level, s.fast, s.half), s.speed) << s.level;
}

TEST_F(WindowRoutinesTest, ScreenPulse)
{
    // The pulse repeats every 1024 ms and is dimmest in the middle. The values fit half the
    // distance from 512 plus 10, capped at 255: at 256 that is 128 + 10 = 138, and at 0 it is 266,
    // cut to 255.
    EXPECT_EQ(ScreenPulseAlpha(512), 10);
    EXPECT_EQ(ScreenPulseAlpha(1024 + 512), 10);
    EXPECT_EQ(ScreenPulseAlpha(0), 255);
    EXPECT_EQ(ScreenPulseAlpha(256), 138);
}

TEST_F(WindowRoutinesTest, NeedlesTurnTheShortWay)
{
    const float pi = 3.14159265f;
    EXPECT_FLOAT_EQ(MapNeedleTargetAngle(1), 3 * pi / 2);
    EXPECT_NEAR(CompassTargetAngle(3), pi / 2 + std::atan(0.5f) - pi / 4, 1e-6);
    // The compass aims at the view's own angle table, the same bits.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(std::bit_cast<uint32_t>(CompassTargetAngle(r)), std::bit_cast<uint32_t>(g_ViewRotationAngle[r])) << r;
    // From 0 towards 3 pi / 2 the needle goes through 2 pi, downwards.
    const float after = TurnNeedle(0.0f, MapNeedleTargetAngle(1), 16, 1);
    // Going down is a quarter turn, going up three quarters. The strict bounds show that the
    // needle has left 0, has wrapped to just under a full turn instead of going negative, and has
    // not arrived yet.
    EXPECT_LT(after, 2 * pi);
    EXPECT_GT(after, 3 * pi / 2);
    // A slow frame or smoothing off lands at once.
    EXPECT_FLOAT_EQ(TurnNeedle(0.0f, pi, 80, 1), pi);
    // The last argument switches the smoothing. The same 16 ms that covered only part of the way
    // above now reaches the target.
    EXPECT_FLOAT_EQ(TurnNeedle(0.5f, pi, 16, 0), pi);
}

// The calendar window keeps both the displayed month and the game's date
// inside the calendar, which begins on Thursday 1 January 2004 (a holiday).
class CalendarWindowTest : public UiTablesTest {
protected:
    // Drawing the calendar can rewrite the game's own date, not just the displayed one, so both
    // are saved here and put back before the base class tears down.
    void SetUp() override
    {
        UiTablesTest::SetUp();
        m_Calendar = g_Calendar;
        m_View = g_CalendarViewDate;
    }
    void TearDown() override
    {
        g_Calendar = m_Calendar;
        g_CalendarViewDate = m_View;
        UiTablesTest::TearDown();
    }
    CalendarRecord m_Calendar{};
    CalendarViewDate m_View{};
};

TEST_F(CalendarWindowTest, DatesBefore2004MoveToItsFirstDay)
{
    // The first five values are the date before the draw, the rest what it must become. Weekdays
    // count from Sunday as 0, so Thursday is 4. The rows take a date years too early, the last day
    // before the calendar, its first day and a later date that must stay as it is.
    struct Case {
        int year, month, day, weekday, holiday;
        int wantYear, wantMonth, wantDay, wantWeekday, wantHoliday;
    } cases[] = {
        {1999, 7, 20, 2, 0, 2004, 1, 1, 4, 1},
        {2003, 12, 31, 3, 0, 2004, 1, 1, 4, 1},
        {2004, 1, 1, 4, 1, 2004, 1, 1, 4, 1},
        {2006, 3, 9, 4, 0, 2006, 3, 9, 4, 0},
    };
    for (const Case& c : cases) {
        g_Calendar.year = c.year;
        g_Calendar.month = c.month;
        g_Calendar.day = c.day;
        g_Calendar.weekday = c.weekday;
        g_Calendar.holiday = c.holiday;
        g_CalendarViewDate = CalendarViewDate{c.year, c.month, c.day};
        DrawCalendarWindow(WindowDrawCall{67, 100, 100, 255, 1.0f, 0, 0});
        // The order of this list gives the field number in a failure message: 0 to 4 are the
        // game's date, 5 and 6 the displayed year and month.
        const int got[] = {g_Calendar.year, g_Calendar.month, g_Calendar.day, g_Calendar.weekday,
                           g_Calendar.holiday, g_CalendarViewDate.year, g_CalendarViewDate.month};
        const int want[] = {c.wantYear, c.wantMonth, c.wantDay, c.wantWeekday, c.wantHoliday, c.wantYear,
                            c.wantMonth};
        for (size_t i = 0; i < std::size(got); ++i)
            EXPECT_EQ(got[i], want[i]) << c.year << "-" << c.month << "-" << c.day << " field " << i;
    }
    EXPECT_EQ(g_WindowTable[67].m_iWidth, 227);
    EXPECT_EQ(g_WindowTable[67].m_iHeight, 166);
}

// A help request on the calendar: the game data's loading connects the
// guide entries, and the generated guide file and texts give the window its
// balloons, those of the current page and those of every page.
class GuideBalloonsTest : public CalendarWindowTest {
protected:
    // InitGameData replaces the guide source, and the tests choose a help window, page and
    // language. All of these are global, so they go back before the calendar's own restore.
    void TearDown() override
    {
        g_pfnGuideEntries = m_Source;
        g_GuideWindow = -1;
        g_GuidePage = 0;
        g_iLanguage = 0;
        CalendarWindowTest::TearDown();
    }
    // Read when the fixture is constructed, before the test body can connect another source.
    GuideEntrySource m_Source = g_pfnGuideEntries;
};

TEST_F(GuideBalloonsTest, TheCalendarShowsItsBalloonsFromTheGeneratedFiles)
{
    InitGameData(nullptr);
    // An ASSERT, because without this source none of the page cases below could show a balloon.
    ASSERT_EQ(g_pfnGuideEntries, &GuideEntriesFromData);
    g_iLanguage = 1;
    g_Calendar.year = 2006;
    g_Calendar.month = 3;
    g_Calendar.day = 9;
    g_CalendarViewDate = CalendarViewDate{2006, 3, 9};
    // "Today is outlined." belongs to every page and so appears in each case. Page 2 has a balloon
    // of two lines, which is recorded as two texts.
    const struct {
        int page;
        std::vector<std::string> texts;
    } cases[] = {
        {1, {"Red days are holidays.", "Today is outlined."}},
        {2, {"The game stops on", "the marked days.", "Today is outlined."}},
        {3, {"Today is outlined."}},
    };
    // The calendar records its own texts too, such as the day numbers. Only the lines in this set
    // are kept, in the order they were drawn.
    const std::set<std::string> balloonTexts = {"Red days are holidays.", "The game stops on", "the marked days.",
                                                "Today is outlined."};
    for (const auto& c : cases) {
        g_GuideWindow = 67;
        g_GuidePage = c.page;
        RecordedTexts().clear();
        DrawCalendarWindow(WindowDrawCall{67, 100, 100, 255, 1.0f, 0, 0});
        std::vector<std::string> shown;
        for (const UiTextCall& t : RecordedTexts())
            if (balloonTexts.count(t.text))
                shown.push_back(t.text);
        EXPECT_EQ(shown, c.texts) << "page " << c.page;
        // Balloons are counted by their drawn parts and not by their lines: page 2 shows three
        // texts but only two balloons.
        int balloons = 0;
        for (int part = GUIDE_FIRST_PART; part < GUIDE_FIRST_PART + GUIDE_ENTRIES_PER_WINDOW; ++part)
            balloons += g_UiParts[part].m_cDrawn;
        EXPECT_EQ(balloons, c.page == 3 ? 1 : 2) << "page " << c.page;
    }
    // Without the help request on this window nothing is drawn.
    g_GuideWindow = 64;
    // The page is still 3 from the last case, so it is the window id alone that keeps the balloons
    // away.
    RecordedTexts().clear();
    DrawCalendarWindow(WindowDrawCall{67, 100, 100, 255, 1.0f, 0, 0});
    for (const UiTextCall& t : RecordedTexts())
        EXPECT_EQ(balloonTexts.count(t.text), 0u) << t.text;
}

TEST_F(WindowRoutinesTest, CalendarGridShowsTheMonth)
{
    g_Calendar.year = 2005;
    g_Calendar.month = 1;
    g_Calendar.day = 1;
    g_CalendarViewDate = CalendarViewDate{2005, 1, 1};
    DrawCalendarWindow(WindowDrawCall{67, 0, 0, 255, 1.0f, 0, 0});
    // 1 January 2005 was a Saturday (a holiday too): red, in column 6.
    bool found = false;
    // Day numbers are padded to two characters, hence the leading space. The limit on y keeps the
    // search to the top of the grid.
    for (const UiTextCall& t : RecordedTexts())
        if (t.text == " 1" && t.y < 70) {
            // Without this flag the test would pass if no text matched, since the checks sit
            // inside the condition.
            found = true;
            EXPECT_EQ(t.colour, 0xFFFF0000u);
            // Columns are 32 pixels wide and start with Sunday as 0, so Saturday's text stands at
            // 1 + 192 + 24 = 217.
            EXPECT_EQ(t.x, 1 + 6 * 32 + 24);
        }
    EXPECT_TRUE(found);
}

TEST_F(WindowRoutinesTest, OverviewMarkersFollowTheViewRotation)
{
    // Cells run from 0 to 255 and each view turn swaps or mirrors them: (10, 20) turned twice is
    // (255 - 10, 255 - 20), and turned three times (255 - 20, 10). A picture 128 wide halves the
    // result, and 255 / 2 = 127.5 is rounded up to 128.
    struct Case {
        int cx, cy, rotation, width, sx, sy;
    } cases[] = {{255, 0, 1, 256, 0, 0},   {0, 0, 0, 256, 0, 0},    {10, 20, 2, 256, 245, 235},
                 {10, 20, 3, 256, 235, 10}, {100, 50, 0, 128, 50, 25}, {255, 255, 0, 128, 128, 128}};
    for (const Case& c : cases) {
        int sx = 0, sy = 0;
        OverviewMarkerCentre(c.cx, c.cy, c.rotation, 0, 0, c.width, c.width, &sx, &sy);
        EXPECT_EQ(sx, c.sx) << c.cx << "," << c.cy << " r" << c.rotation;
        EXPECT_EQ(sy, c.sy) << c.cx << "," << c.cy << " r" << c.rotation;
    }
    // The texture corners are pulled in by 0.002 from the edges. Turning the view moves the
    // corners round the quad, so corner 0 changes from the left edge to the right one.
    EXPECT_FLOAT_EQ(OverviewQuadUv(0)[0].u, 0.002f);
    EXPECT_FLOAT_EQ(OverviewQuadUv(1)[0].u, 0.998f);
    EXPECT_FLOAT_EQ(OverviewQuadUv(1)[1].v, 0.998f);
    EXPECT_FLOAT_EQ(OverviewQuadUv(2)[3].u, 0.002f);
    EXPECT_FLOAT_EQ(OverviewQuadUv(3)[2].v, 0.998f);
}

}  // namespace

namespace {

// The overview's camera mark: the leading car of the followed train while
// it runs, the camera's fixed point moved by 2 otherwise.
TEST_F(WindowRoutinesTest, TheCameraMarkSitsOnTheFollowedTrainOrTheFixedPoint)
{
    auto manager = std::make_unique<CTrainManager>();
    // 0xFF marks a slot without a train. Slot 12 keeps it and serves as the free slot among the
    // cases.
    for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
        manager->m_byType[slot] = 0xFF;
    // Slot 3 runs with its lead car (car 1) in cell (40, 50); slot 7 is used
    // but stands in the depot.
    manager->m_byType[3] = 2;
    manager->m_byInService[3] = 1;
    // The lead is car 1 and not car 0, so a mark taken from the first car would be noticed.
    manager->m_byLeadCar[3] = 1;
    manager->m_Cars[3][1].cellX = 40;
    manager->m_Cars[3][1].cellY = 50;
    manager->m_byType[7] = 2;
    manager->m_byInService[7] = 0;
    // The train in the depot gets a cell of its own, so following it by mistake would give (90,
    // 91) and not the fixed point.
    manager->m_Cars[7][0].cellX = 90;
    manager->m_Cars[7][0].cellY = 91;
    CMapView view;
    // With the offset of 2 this point is expected at (122, 35) in every case that has no running
    // train to follow.
    view.SetSubViewFixed(120, 33);
    view.m_iRotation = 0;

    CTrainManager* savedManager = g_TrainManager;
    CMapView* savedView = g_MapView;
    const int savedSlot = g_iFollowTrainSlot;
    struct Case {
        const char* what;
        CTrainManager* manager;
        int slot, rotation, x, y;
    } cases[] = {
        {"running train", manager.get(), 3, 0, 40, 50},
        {"running train, view turned twice", manager.get(), 3, 2, 255 - 40, 255 - 50},
        {"train in the depot", manager.get(), 7, 0, 122, 35},
        {"free slot", manager.get(), 12, 0, 122, 35},
        {"no train manager", nullptr, 3, 0, 122, 35},
    };
    g_MapView = &view;
    for (const Case& c : cases) {
        g_TrainManager = c.manager;
        g_iFollowTrainSlot = c.slot;
        view.m_iRotation = c.rotation;
        int x = -1, y = -1;
        CameraTargetOnOverview(&x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    // The manager and the view belong to this test and end with it, so the globals must not go on
    // pointing at them.
    g_TrainManager = savedManager;
    g_MapView = savedView;
    g_iFollowTrainSlot = savedSlot;
}

TEST_F(WindowRoutinesTest, TheOverviewMarksTheTrainsInService)
{
    RegisterUiServices();
    // Set after the services are registered, so that the recorder is the one in force whatever
    // registering connects.
    SetUiTextRecorder(&RecordText);
    auto manager = std::make_unique<CTrainManager>();
    CTrainManager* saved = g_TrainManager;
    g_TrainManager = manager.get();
    for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
        manager->m_byType[slot] = 0xFF;
    // Slot 3 runs with its lead car in cell (40, 50) and status 1; slot 7 is
    // used but not in service.
    manager->m_byType[3] = 2;
    manager->m_byInService[3] = 1;
    manager->m_byStatus[3] = 1;
    manager->m_byLeadCar[3] = 1;
    manager->m_Cars[3][1].cellX = 40;
    manager->m_Cars[3][1].cellY = 50;
    manager->m_byType[7] = 2;
    manager->m_byInService[7] = 0;
    OverviewMarker markers[OVERVIEW_MARKER_LIMIT];
    ASSERT_NE(GetOverviewMarkerSources().trains, nullptr);
    const int n = GetOverviewMarkerSources().trains(markers, OVERVIEW_MARKER_LIMIT);
    // Put back before the count is checked, because a failing ASSERT leaves the test at once.
    g_TrainManager = saved;
    ASSERT_EQ(n, 1);
    EXPECT_EQ(markers[0].x, 40);
    EXPECT_EQ(markers[0].y, 50);
    // The marker's error value comes from the train's status, set to 1 above.
    EXPECT_EQ(markers[0].error, 1);
}

}  // namespace
