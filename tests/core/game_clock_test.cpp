/*
 * Drives the game clock with made-up timer values and checks time, calendar and events.
 * StepGameClockAt turns the real time between two calls into game milliseconds and runs the game
 * seconds that were crossed; TickGameSecond advances one second and sets off the minute, hour,
 * day, month and year events. The outside effects go through a global table of handlers, which the
 * tests replace with recorders. Clock, calendar, options and handlers are all globals, so the
 * fixture resets them around each test. A step needs an earlier one as its baseline, because the
 * first step after a restart measures 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/game_clock.h"
#include "core/options.h"

namespace {

class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionBlock();
        // Handlers go first because ResetGameClock itself calls one of them, resetTitleCardTimer.
        GetClockEventHandlers() = ClockEventHandlers{};
        ResetGameClock();
        RestartFrameClock();
        ResetFrameAverage();
        g_iGameSpeed = GAME_SPEED_NORMAL;
        // Game time stands still while this is 0, so the stepping tests need it set.
        g_bBenchStarted = 1;
        g_bClockPaused = g_bMeasurePaused = g_bEventPause = 0;
        g_nRealTimeMs = 0;
        g_CalendarViewDate = {2005, 1, 1};
        g_bCalendarViewFollows = 0;
    }
    void TearDown() override
    {
        // Must come before ResetGameClock: handlers set by a test capture its locals by reference,
        // those are gone by now, and the reset would call resetTitleCardTimer.
        GetClockEventHandlers() = ClockEventHandlers{};
        ResetGameClock();
        ResetOptionBlock();
        g_bBenchStarted = 0;
    }

    // Records the events in the order in which they run.
    void TraceEvents()
    {
        // The labels name the moment of the call, not the handler: closeMonth is recorded as "day"
        // because it runs at a day change, also in the middle of a month. The upkeep handler gets
        // true for the hour that starts at midnight.
        auto& h = GetClockEventHandlers();
        h.shiftYearlyHistory = [this] { trace.push_back("year"); };
        h.setAmbientAppearanceDay = [this](int day) {
            trace.push_back("month");
            appearanceDay = day;
        };
        h.closeMonth = [this] { trace.push_back("day"); };
        h.bookStationUpkeep = [this](bool midnight) { trace.push_back(midnight ? "hour0" : "hour"); };
        h.recordFinanceHistory = [this] { trace.push_back("minute"); };
        h.playBgm = [this](int id, float volume, int loops, int f1, int f2, int f3) {
            trace.push_back("bgm" + std::to_string(id));
            EXPECT_EQ(volume, 1.0f);
            EXPECT_EQ(loops, -1);
            EXPECT_EQ(f1 + f2 + f3, 3);
        };
        h.postAdvisorMessage = [this](int row, int col, int ms) { advisor.emplace_back(row, col, ms); };
    }

    // Sets the calendar to the last second before the next minute.
    void SetTime(int year, int month, int day, int hour, int minute, int weekday)
    {
        // Only the calendar fields, minute and second are written; the millisecond counters stay
        // as they were. That suits tests that call TickGameSecond directly, while a test that
        // steps the clock from here has to set g_nGameTimeMs and g_nLastGameTimeMs itself.
        g_Calendar.year = year;
        g_Calendar.month = month;
        g_Calendar.day = day;
        g_Calendar.hour = hour;
        g_Calendar.weekday = weekday;
        g_iGameMinute = minute;
        g_iGameSecond = 59;
    }

    std::vector<std::string> trace;
    std::vector<std::tuple<int, int, int>> advisor;
    int appearanceDay = 0;
};

TEST_F(GameClockTest, OneSecondFrameIsCappedAndCrossesSixMinutes)
{
    int minutes = 0;
    GetClockEventHandlers().recordFinanceHistory = [&] { ++minutes; };
    EXPECT_EQ(StepGameClockAt(nullptr, 5000), 0);
    // The 1000 ms frame is cut to 200 ms, and at normal speed each real millisecond is 1800 game
    // milliseconds: 200 * 1800 = 360000, or six minutes. The hour stays at 7, where the reset
    // clock starts.
    EXPECT_EQ(StepGameClockAt(nullptr, 6000), 200);
    EXPECT_EQ(g_nGameTimeMs, 360000);
    EXPECT_EQ(g_nGameStepMs, 360000);
    EXPECT_EQ(g_nRealTimeMs, 200);
    EXPECT_EQ(minutes, 6);
    EXPECT_EQ(g_iGameMinute, 6);
    EXPECT_EQ(g_iGameSecond, 0);
    EXPECT_EQ(g_Calendar.hour, 7);

    g_iGameSpeed = GAME_SPEED_SLOW;
    EXPECT_EQ(StepGameClockAt(nullptr, 6010), 10);
    // Slow speed has the factor 900, so 10 ms become nine game seconds.
    EXPECT_EQ(g_nGameStepMs, 9000);
    EXPECT_EQ(g_iGameSecond, 9);
}

TEST_F(GameClockTest, HoldsStopGameTimeButNotTheFrameTime)
{
    // Each of the four flags has to stop game time on its own, so they are set one at a time.
    int32_t* holds[] = {&g_bGamePaused, &g_bClockPaused, &g_bMeasurePaused, &g_bEventPause};
    for (int32_t* hold : holds) {
        *hold = 1;
        StepGameClockAt(nullptr, 1000);
        EXPECT_EQ(StepGameClockAt(nullptr, 1050), 50);
        EXPECT_EQ(g_nGameTimeMs, 0);
        EXPECT_EQ(g_nGameStepMs, 0);
        *hold = 0;
        // The next round begins again at 1000, earlier than the 1050 just used. Without the
        // restart the unsigned difference would wrap to a huge frame.
        RestartFrameClock();
    }
    g_bBenchStarted = 0;
    ResetFrameAverage();
    DWORD now = 100;
    StepGameClockAt(nullptr, now);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(StepGameClockAt(nullptr, now += 30), 30);
    EXPECT_EQ(g_nGameTimeMs, 0);
    // The average covers 20 frames: 19 * 30 = 570 ms divided by 20 gives 28.5. After 20 more
    // frames the zero has left the average and it reaches 30.
    EXPECT_FLOAT_EQ(g_fAvgFrameMs, 570 * 0.05f);  // 20 frames: the first one measured 0
    for (int i = 0; i < 20; ++i)
        StepGameClockAt(nullptr, now += 30);
    EXPECT_FLOAT_EQ(g_fAvgFrameMs, 30.0f);
}

TEST_F(GameClockTest, TimerWrapIsOneCappedFrame)
{
    StepGameClockAt(nullptr, 0xFFFFFF00u);
    EXPECT_EQ(StepGameClockAt(nullptr, 0x40u), 200);  // 320 ms across the wrap
    EXPECT_EQ(g_nGameTimeMs, 200 * 1800);
    // The baseline is the real timer value and not the capped one, so 0x50 - 0x40 gives 16 and the
    // time cut off before is not made up later.
    EXPECT_EQ(StepGameClockAt(nullptr, 0x50u), 16);
    RestartFrameClock();
    ResetFrameAverage();
    // Starts 10 ms before the wrap, so the first 20 ms step already lands beyond it, at 10. The
    // 32-bit unsigned sums in the loop wrap the same way as the timer.
    StepGameClockAt(nullptr, 0xFFFFFFF6u);
    for (int i = 0; i < 19; ++i)
        StepGameClockAt(nullptr, 0xFFFFFFF6u + 20u * static_cast<DWORD>(i + 1));
    EXPECT_FLOAT_EQ(g_fAvgFrameMs, 19 * 20 * 0.05f);  // uncapped deltas across the wrap
}

TEST_F(GameClockTest, QuantumMovesToTheNextMultipleEvenWhileHeld)
{
    // Second 1 of minute 1 matches 61000 ms. The two have to agree, since the step advances the
    // calendar by ticking the crossed seconds from its present values.
    g_nGameTimeMs = g_nLastGameTimeMs = 61000;
    g_iGameSecond = 1;
    g_iGameMinute = 1;
    g_bClockPaused = 1;
    g_iGameTimeQuantum = 60000;
    StepGameClockAt(nullptr, 1000);
    // The next multiple of 60000 after 61000 is 120000, which makes a step of 59000 ms. The
    // request is used up and returns to 0.
    EXPECT_EQ(g_nGameTimeMs, 120000);
    EXPECT_EQ(g_nGameStepMs, 59000);
    EXPECT_EQ(g_iGameTimeQuantum, 0);
    EXPECT_EQ(g_iGameMinute, 2);
    EXPECT_EQ(g_iGameSecond, 0);
    g_iGameTimeQuantum = 60000;
    StepGameClockAt(nullptr, 1010);
    // Already on a multiple, the clock still moves a whole quantum on, from 120000 to 180000. The
    // pause flag is still set, so the 10 ms of real time add nothing.
    EXPECT_EQ(g_nGameTimeMs, 180000);
    EXPECT_EQ(g_iGameMinute, 3);
}

TEST_F(GameClockTest, NewYearRunsYearMonthDayHourMinuteInOrder)
{
    TraceEvents();
    SetTime(2005, 12, 31, 23, 59, 6);
    // The view is placed in the month that is about to end; that match is what makes it move
    // along, as g_bCalendarViewFollows is 0.
    g_CalendarViewDate = {2005, 12, 31};
    TickGameSecond(nullptr);
    EXPECT_EQ(g_Calendar.year, 2006);
    EXPECT_EQ(g_Calendar.month, 1);
    EXPECT_EQ(g_Calendar.day, 1);
    EXPECT_EQ(g_Calendar.hour, 0);
    EXPECT_EQ(g_iGameMinute, 0);
    EXPECT_EQ(g_Calendar.weekday, 0);
    EXPECT_EQ(g_Calendar.holiday, 1);
    EXPECT_TRUE(g_bMinuteChanged && g_bHourChanged && g_bDayChanged && g_bMonthChanged && g_bYearChanged);
    // One tick sets off all of these. The larger units come first, so the handlers of the smaller
    // ones already see the new date, and the January music starts between the hour and the minute
    // event.
    const std::vector<std::string> expected = {"year", "month", "day", "hour0", "bgm169", "minute"};
    EXPECT_EQ(trace, expected);
    EXPECT_GE(appearanceDay, 1);
    EXPECT_LE(appearanceDay, 25);
    // The calendar view followed the old month, so it takes the new one.
    EXPECT_EQ(g_CalendarViewDate.year, 2006);
    EXPECT_EQ(g_CalendarViewDate.month, 1);
    EXPECT_TRUE(advisor.empty());  // option 61 is off by default
}

TEST_F(GameClockTest, MonthEndsAndLeapYears)
{
    // The new weekday is counted on from the one set here, with 6 going to 0. The holiday field is
    // 1 for weekends as well as holidays: Saturday 1 March 2008 has it, and so does Tuesday 3 May
    // 2005.
    struct Case { int year, month, day, weekday; int nextMonth, nextDay, nextWeekday, holiday; };
    const Case cases[] = {
        {2007, 2, 28, 3, 3, 1, 4, 0},    // Wednesday 28 February 2007 -> Thursday 1 March
        {2008, 2, 28, 4, 2, 29, 5, 0},   // Thursday 28 February 2008 -> Friday 29 February
        {2008, 2, 29, 5, 3, 1, 6, 1},    // -> Saturday 1 March
        {2005, 4, 30, 6, 5, 1, 0, 1},    // -> Sunday 1 May
        {2005, 5, 2, 1, 5, 3, 2, 1},     // -> 3 May, a holiday
        {2005, 6, 13, 1, 6, 14, 2, 0},   // -> ordinary Tuesday
    };
    for (const Case& c : cases) {
        SetTime(c.year, c.month, c.day, 23, 59, c.weekday);
        TickGameSecond(nullptr);
        EXPECT_EQ(g_Calendar.month, c.nextMonth) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(g_Calendar.day, c.nextDay) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(g_Calendar.weekday, c.nextWeekday) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(g_Calendar.holiday, c.holiday) << c.year << "-" << c.month << "-" << c.day;
        // The change flag must also fall back to 0: the 30 April case sets it, and the 2 May case
        // right after expects it cleared.
        EXPECT_EQ(g_bMonthChanged, c.nextMonth != c.month ? 1 : 0);
    }
}

TEST_F(GameClockTest, StopTimerHaltsOnTheDayBoundaryAndCountsItOnce)
{
    TraceEvents();
    int closings = 0;
    // Takes the place of the recorder from TraceEvents, so this test counts day closings instead
    // of tracing them. The stop timer is asked with the new date, hence day 2.
    GetClockEventHandlers().closeMonth = [&] { ++closings; };
    GetClockEventHandlers().takeStopTimer = [](int y, int m, int d) { return y == 2005 && m == 1 && d == 2; };
    SetTime(2005, 1, 1, 23, 59, 6);
    g_iGameSecond = 58;
    g_nGameTimeMs = g_nLastGameTimeMs = 500;  // two seconds and a half before midnight
    StepGameClockAt(nullptr, 1000);
    StepGameClockAt(nullptr, 1100);  // 180,000 ms would cross 180 seconds
    // The second boundaries lie at 1000 ms, which makes it 23:59:59, and at 2000 ms, which is
    // midnight. The rest of the 180000 ms frame is dropped when the stop timer answers true.
    EXPECT_EQ(g_nGameTimeMs, 2000);  // stopped on the boundary of 00:00:00
    EXPECT_EQ(g_Calendar.day, 2);
    EXPECT_EQ(g_Calendar.hour, 0);
    EXPECT_EQ(g_iGameMinute, 0);
    EXPECT_EQ(g_iGameSecond, 0);
    ASSERT_EQ(advisor.size(), 1u);
    EXPECT_EQ(advisor[0], std::make_tuple(2, 9, 0));
    EXPECT_EQ(closings, 1);

    // The next frame goes on from the boundary without ticking it again.
    StepGameClockAt(nullptr, 1101);
    // One real millisecond adds 1800, giving 3800. That crosses only the boundary at 3000, so the
    // second becomes 1 and the day is not closed again.
    EXPECT_EQ(g_nGameTimeMs, 2000 + 1800);
    EXPECT_EQ(g_iGameSecond, 1);
    EXPECT_EQ(closings, 1);
}

TEST_F(GameClockTest, NewYearMessageStopsTheClockWhenChosen)
{
    TraceEvents();
    g_OptionBlock[61].value = 1;
    SetTime(2005, 12, 31, 23, 59, 6);
    // A result of 1 tells the caller to stop the clock; option 61 turns on both this and the
    // message.
    EXPECT_EQ(TickGameSecond(nullptr), 1);
    ASSERT_EQ(advisor.size(), 1u);
    EXPECT_EQ(advisor[0], std::make_tuple(2, 8, 0));
}

TEST_F(GameClockTest, MinuteEventSchedule)
{
    std::map<std::string, int> calls;
    std::vector<bool> midnights;
    auto& h = GetClockEventHandlers();
    h.billTrainRunningCosts = [&](bool midnight) {
        ++calls["train"];
        midnights.push_back(midnight);
        // True is returned for minute 30 alone, and the single message checked at the end is the
        // answer to it. The other five calls must stay silent.
        return g_iGameMinute == 30;
    };
    h.rollUpCityStatistics = [&] { ++calls["city"]; };
    h.smoothDemandGrids = [&] { ++calls["smooth"]; EXPECT_EQ(g_iGameMinute, 5); };
    h.stepEconomyIndex = [&](int64_t) { ++calls["economy"]; EXPECT_EQ(g_iGameMinute, 25); };
    h.updateWeather = [&](int64_t) { ++calls["weather"]; EXPECT_EQ(g_iGameMinute, 35); };
    h.stepStructureRevenue = [&] { ++calls["revenue"]; };
    // Equal counters at this point prove that the search step runs after the revenue step of the
    // same minute.
    h.stepStructureSearch = [&] { ++calls["search"]; EXPECT_EQ(calls["search"], calls["revenue"]); };
    h.stepLandValues = [&] { ++calls["land"]; EXPECT_EQ(g_iGameMinute, 55); };
    h.stepCraneCycle = [&] { ++calls["crane"]; };
    h.postAdvisorMessage = [&](int row, int col, int ms) { advisor.emplace_back(row, col, ms); };
    SetTime(2005, 1, 3, 23, 59, 1);  // the next 60 minutes run from 00:00 to 00:59
    // The first tick enters 00:00:00 and the last of the 3600 reaches 00:59:59, so 60 minute
    // events run, which is the crane's count.
    for (int i = 0; i < 60 * 60; ++i)
        TickGameSecond(nullptr);
    const std::map<std::string, int> expected = {
        {"train", 6}, {"city", 6}, {"smooth", 1}, {"economy", 1}, {"weather", 1},
        {"revenue", 5}, {"search", 5}, {"land", 1}, {"crane", 60},
    };
    EXPECT_EQ(calls, expected);
    // Only the first of the six billing calls is told that it is midnight.
    EXPECT_EQ(midnights, (std::vector<bool>{true, false, false, false, false, false}));
    ASSERT_EQ(advisor.size(), 1u);
    EXPECT_EQ(advisor[0], std::make_tuple(7, 10, 7000));
}

TEST_F(GameClockTest, HourEventOnWorkingDaysAndHolidays)
{
    std::vector<std::string> log;
    auto& h = GetClockEventHandlers();
    h.setEnvWorkingHours = [&](bool on) { log.push_back(on ? "env-on" : "env-off"); };
    h.growFactoryMaterials = [&] { log.push_back("grow"); };
    h.stepEnvEntries = [&] { log.push_back("env"); };
    h.extendEdgeLines = [&] { log.push_back("edge"); };
    h.flipRoadSignals = [&] { log.push_back("signals"); };
    h.shipHourlySchedule = [&](int hour, int month) { log.push_back("ships" + std::to_string(hour * 100 + month)); };
    h.fireworksOnHour = [&](int, int, int weekday) { log.push_back("fireworks" + std::to_string(weekday)); };
    h.checkFundsMilestones = [&] { log.push_back("funds"); };

    struct Case { int hour, holiday; std::vector<std::string> expected; };
    // Hours 9, 10, 17 and 18 test both edges of the working time. The environment is switched off
    // each hour and on again only from 10 to 17 on a working day, and growth and entries depend on
    // that. Signals, ships and fireworks run regardless. The ship label is hour * 100 + month, so
    // 906 is 9 o'clock in June.
    const Case cases[] = {
        {9, 0, {"env-off", "signals", "ships906", "fireworks1"}},
        {10, 0, {"env-off", "env-on", "grow", "env", "signals", "ships1006", "fireworks1", "funds"}},
        {17, 0, {"env-off", "env-on", "grow", "env", "edge", "signals", "ships1706", "fireworks1"}},
        {18, 0, {"env-off", "signals", "ships1806", "fireworks1"}},
        {10, 1, {"env-off", "signals", "ships1006", "fireworks1", "funds"}},
    };
    for (const Case& c : cases) {
        log.clear();
        g_Calendar = CalendarRecord{2005, 6, 13, c.hour, 1, c.holiday, 1000};
        OnHourChange(nullptr);
        EXPECT_EQ(log, c.expected) << c.hour << " holiday " << c.holiday;
    }
    // The handlers called directly also obey this pause: nothing is logged, and the day change
    // returns 0, so no stop is requested.
    g_bMeasurePaused = 1;
    log.clear();
    OnHourChange(nullptr);
    OnMinute(nullptr);
    EXPECT_EQ(OnDayChange(nullptr), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(GameClockTest, MonthlyMusicAndJuneIncome)
{
    TraceEvents();
    int june = 0;
    GetClockEventHandlers().bookPendingIncome = [&] { ++june; };
    // Entry 0 marks a month without music. For those months the search below is for "bgm0", which
    // must not appear.
    const int expectedIds[12] = {169, 0, 162, 165, 164, 170, 168, 0, 163, 167, 166, 0};
    for (int month = 1; month <= 12; ++month) {
        trace.clear();
        const int prev = month == 1 ? 12 : month - 1;
        // January is entered from December 2005 and the other months from 2006, which is no leap
        // year, so 28 is right for February.
        const int lastDay = (prev == 2) ? 28 : (prev == 4 || prev == 6 || prev == 9 || prev == 11) ? 30 : 31;
        SetTime(month == 1 ? 2005 : 2006, prev, lastDay, 23, 59, 1);
        TickGameSecond(nullptr);
        ASSERT_EQ(g_Calendar.month, month);
        const bool played = std::find(trace.begin(), trace.end(), "bgm" + std::to_string(expectedIds[month - 1])) !=
                            trace.end();
        EXPECT_EQ(played, expectedIds[month - 1] != 0) << month;
    }
    // Twelve month changes have run, and the pending income was booked in just one of them.
    EXPECT_EQ(june, 1);
}

TEST_F(GameClockTest, SeasonsSpeedAndReset)
{
    const int seasons[12] = {3, 3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int m = 1; m <= 12; ++m) {
        g_Calendar.month = m;
        EXPECT_EQ(GetSeason(), seasons[m - 1]) << m;
    }
    g_OptionBlock[19].value = 1;
    g_bGamePaused = 1;
    g_iSpeedGauge = 0;
    ResetGameSpeed();
    // Option 19 picks the starting speed, 900 when set and 1800 otherwise. The reset also refills
    // the gauge to 10 and lifts the pause.
    EXPECT_EQ(g_iGameSpeed, 900);
    EXPECT_EQ(g_iSpeedGauge, 10);
    EXPECT_EQ(g_bGamePaused, 0);
    g_OptionBlock[19].value = 0;
    ResetGameSpeed();
    EXPECT_EQ(g_iGameSpeed, 1800);

    int titleResets = 0;
    GetClockEventHandlers().resetTitleCardTimer = [&] { ++titleResets; };
    g_nGameTimeMs = 5;
    g_iGameTimeQuantum = 7;
    // Values that differ from the starting state, so that each field the reset restores is
    // visible: Saturday 1 January 2005, 7 o'clock, with seconds of 1000 ms.
    g_Calendar = CalendarRecord{2010, 5, 5, 5, 5, 0, 500};
    ResetGameClock();
    EXPECT_EQ(titleResets, 1);
    EXPECT_EQ(g_nGameTimeMs, 0);
    EXPECT_EQ(g_iGameTimeQuantum, 0);
    EXPECT_EQ(g_Calendar.year, 2005);
    EXPECT_EQ(g_Calendar.hour, 7);
    EXPECT_EQ(g_Calendar.weekday, 6);
    EXPECT_EQ(g_Calendar.holiday, 1);
    EXPECT_EQ(g_Calendar.secondLength, 1000);
}

} // namespace
