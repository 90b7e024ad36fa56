/*
 * Turns the real time between frames into game time and drives the calendar and its events from
 * it. StepGameClockAt scales the frame's distance by the speed and calls TickGameSecond for each
 * game second crossed; every sixtieth second TickGameMinute carries into the calendar and sets the
 * change flags. The On... functions then pass the change to whatever handlers are registered, and
 * a stop request from OnDayChange travels back up and cuts the step short. Everything works on
 * shared globals, so the order of these calls matters.
 */
#include "core/game_clock.h"

#include "core/options.h"
#include "platform/system/kernel.h"
#include "platform/rand.h"
#include "core/calendar_rules.h"

namespace {

// The calendar's reset values: 1 January 2005, 7 o'clock, a Saturday.
constexpr CalendarRecord kResetCalendar = {2005, 1, 1, 7, 6, 1, 1000};

}  // namespace

// Until a scenario sets the clock, the game time is the reset calendar's day
// and hour at minute and second 0.
int64_t g_nGameTimeMs = int64_t{(kResetCalendar.day - 1) * 24 + kResetCalendar.hour} * 60 * 60 * 1000;
int64_t g_nLastGameTimeMs = 0;
int64_t g_nGameStepMs = 0;
int64_t g_nRealTimeMs = 0;
int32_t g_iFrameMs = 0;
float g_fAvgFrameMs = 0.0f;
int32_t g_iGameSpeed = GAME_SPEED_NORMAL;
int32_t g_iSpeedGauge = 10;
int32_t g_bGamePaused = 0;
int32_t g_bClockPaused = 0;
int32_t g_bMeasurePaused = 0;
int32_t g_bEventPause = 0;
int32_t g_bGameTimeHeld = 0;
int32_t g_bBenchStarted = 0;
int32_t g_iGameTimeQuantum = 0;

CalendarRecord g_Calendar = kResetCalendar;
int32_t g_iGameMinute = 0;
int32_t g_iGameSecond = 0;
int32_t g_bMinuteChanged = 0;
int32_t g_bHourChanged = 0;
int32_t g_bDayChanged = 0;
int32_t g_bMonthChanged = 0;
int32_t g_bYearChanged = 0;
CalendarViewDate g_CalendarViewDate = {2004, 1, 1};
int32_t g_bCalendarViewFollows = 0;

// Sound ids of "SoundData\bgm\bgm10.wav" (January), "bgm03.wav" (March),
// "bgm06.wav", "bgm05.wav", "bgm11.wav", "bgm09.wav" (July), "bgm04.wav"
// (September), "bgm08.wav" and "bgm07.wav" (November).
const int g_MonthBgmSoundIds[12] = {169, 0, 162, 165, 164, 170, 168, 0, 163, 167, 166, 0};

namespace {

// 0 means that there is no previous frame; the next step then takes its own time as the start and
// measures a distance of 0.
DWORD s_dwFramePrev = 0;
DWORD s_dwFrameNow = 0;
DWORD s_dwAverageSum = 0;
int32_t s_iAverageCount = 0;

// Stands in for a calendar record whose secondLength is not positive, which could not serve as a
// divisor.
constexpr int64_t kDefaultSecondLength = 1000;

// Runs a registered handler; an empty entry is skipped.
template <class Signature, class... Args>
void Fire(const std::function<Signature>& handler, Args&&... args)
{
    if (handler)
        handler(std::forward<Args>(args)...);
}

void PostAdvisor(int row, int column, int displayMs)
{
    auto& h = GetClockEventHandlers();
    Fire(h.postAdvisorMessage, row, column, displayMs);
}

} // namespace

ClockEventHandlers& GetClockEventHandlers()
{
    static ClockEventHandlers handlers;
    return handlers;
}

void RestartFrameClock() { s_dwFramePrev = 0; }

// Takes the time stamp now, so the next step counts the time from this call on; after
// RestartFrameClock it counts none.
void ResetFrameClock()
{
    s_dwFramePrev = timeGetTime();
    s_dwFrameNow = s_dwFramePrev;
}

int32_t StepGameClock(BenchResultPanelHolder* holder) { return StepGameClockAt(holder, timeGetTime()); }

// g_fAvgFrameMs keeps its last value until 20 new frames have been summed.
void ResetFrameAverage()
{
    s_dwAverageSum = 0;
    s_iAverageCount = 0;
}

int32_t StepGameClockAt(BenchResultPanelHolder* holder, DWORD now)
{
    if (s_dwFramePrev == 0)
        s_dwFramePrev = now;
    s_dwFrameNow = now;
    DWORD delta = now - s_dwFramePrev;  // unsigned: a timer wrap still gives the true distance

    // The average uses the distance before the cap, so long frames show in full. A sum of 320 ms
    // over 20 frames gives 320 * 0.05 = 16 ms.
    s_dwAverageSum += delta;
    if (++s_iAverageCount >= 20) {
        g_fAvgFrameMs = static_cast<float>(s_dwAverageSum) * 0.05f;
        s_dwAverageSum = 0;
        s_iAverageCount = 0;
    }

    // Limits how far one long frame can push the game time; the real-time counter gets the capped
    // value too.
    if (delta > FRAME_MS_CAP)
        delta = FRAME_MS_CAP;
    s_dwFramePrev = now;
    g_nRealTimeMs += delta;

    // The speed is widened before the multiplication so that the product is formed in 64 bits.
    int64_t step = g_bGamePaused ? 0 : static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(g_iGameSpeed)) * delta);
    if (g_bClockPaused == 1 || g_bMeasurePaused == 1 || g_bEventPause == 1 || g_bGameTimeHeld == 1 ||
        g_bBenchStarted == 0)
        step = 0;

    const int64_t time = g_nGameTimeMs;
    // A requested quantum replaces the step even while the clock is paused, and moves to the next
    // multiple. With time 125000 and quantum 60000 the target is 180000, a step of 55000; from an
    // exact multiple it moves one whole quantum. It is cleared below, so it works for one step
    // only.
    if (g_iGameTimeQuantum > 0) {
        const int64_t q = g_iGameTimeQuantum;
        step = ((time + q) / q) * q - time;
    }

    // Every game second crossed is ticked once. When the day event asks the
    // clock to stop, the game time stops on the boundary just ticked, so the
    // same second is never crossed (and counted) again.
    const int64_t u = g_Calendar.secondLength > 0 ? g_Calendar.secondLength : kDefaultSecondLength;
    // The first boundary lies strictly after the current time, because a boundary equal to it was
    // ticked by the step that reached it. With u = 1000, time 2500 and step 2000 the loop ticks
    // 3000 and 4000; with step 0 it ticks nothing.
    const int64_t first = ((time + u) / u) * u;
    const int64_t last = ((time + step) / u) * u;
    for (int64_t c = first; c <= last && first <= last; c += u) {
        if (TickGameSecond(holder)) {
            step = c - time;
            break;
        }
    }

    // Built from the time read before the ticks, so a value that a handler assigns to
    // g_nGameTimeMs during the loop is overwritten here.
    g_nGameTimeMs = time + step;
    if (g_nGameTimeMs < 0)
        g_nGameTimeMs = 0;
    // Measured from the value stored by the last step, so a change made to the game time between
    // two steps is included; a jump backwards gives 0.
    g_nGameStepMs = g_nGameTimeMs - g_nLastGameTimeMs;
    if (g_nGameStepMs < 0)
        g_nGameStepMs = 0;
    g_iGameTimeQuantum = 0;
    g_nLastGameTimeMs = g_nGameTimeMs;
    return static_cast<int32_t>(delta);
}

// Returns non-zero only when the day change asks the clock to stop. The change flags are read only
// after TickGameMinute has renewed them, so flags left from an earlier minute fire nothing.
int32_t TickGameSecond(BenchResultPanelHolder* holder)
{
    if (++g_iGameSecond < 60)
        return 0;
    g_iGameSecond = 0;
    TickGameMinute();

    // The flag was set before the month could turn, so a window that showed the running month
    // moves on with it; one showing another month stays there.
    if (g_bCalendarViewFollows == 1) {
        g_bCalendarViewFollows = 0;
        g_CalendarViewDate.year = g_Calendar.year;
        g_CalendarViewDate.month = g_Calendar.month;
    }
    // The calendar is already fully advanced when the handlers run, from the year down to the
    // minute. OnDayChange still sees the previous day's holiday flag, which is renewed before
    // OnHourChange reads it.
    if (g_bYearChanged)
        OnYearChange(holder);
    if (g_bMonthChanged)
        OnMonthChange(holder);
    int32_t result = 0;
    if (g_bDayChanged) {
        result = OnDayChange(holder);
        g_Calendar.holiday =
            (GetHolidayCode(g_Calendar.year, g_Calendar.month, g_Calendar.day, g_Calendar.weekday) != 0 ||
             g_Calendar.weekday == 0 || g_Calendar.weekday == 6)
                ? 1
                : 0;
    }
    if (g_bHourChanged)
        OnHourChange(holder);
    if (g_bMinuteChanged)
        OnMinute(holder);
    return result;
}

// Each early return leaves the flags of the larger units at 0. At 23:59 on 31 December every carry
// runs: hour 0, day 32 becomes 1, month 13 becomes 1, the year rises and all five flags are 1.
void TickGameMinute()
{
    g_bHourChanged = g_bDayChanged = g_bMonthChanged = g_bYearChanged = 0;
    g_bMinuteChanged = 1;
    if (++g_iGameMinute < 60)
        return;
    g_iGameMinute = 0;
    g_bHourChanged = 1;
    if (++g_Calendar.hour < 24)
        return;
    g_Calendar.hour = 0;
    g_Calendar.weekday = (g_Calendar.weekday + 1) % 7;
    g_bCalendarViewFollows =
        (g_CalendarViewDate.year == g_Calendar.year && g_CalendarViewDate.month == g_Calendar.month) ? 1 : 0;
    g_bDayChanged = 1;
    // The month has not been advanced yet, so the length is that of the month being left: 29
    // February 2005 exceeds 28 and becomes 1 March.
    if (++g_Calendar.day <= GetMonthLength(g_Calendar.year, g_Calendar.month))
        return;
    g_Calendar.day = 1;
    g_bMonthChanged = 1;
    if (++g_Calendar.month <= 12)
        return;
    g_Calendar.month = 1;
    ++g_Calendar.year;
    g_bYearChanged = 1;
}

// Leaves the speed, the gauge, the other pause and hold flags and the frame time stamps as they
// are.
void ResetGameClock()
{
    g_Calendar = kResetCalendar;
    g_iFrameMs = 0;
    g_bGamePaused = 0;
    g_iGameTimeQuantum = 0;
    Fire(GetClockEventHandlers().resetTitleCardTimer);
    g_nGameTimeMs = 0;
    g_nLastGameTimeMs = 0;
    g_nGameStepMs = 0;
    g_iGameMinute = 0;
    g_iGameSecond = 0;
}

void ResetGameSpeed()
{
    g_iSpeedGauge = 10;
    g_iGameSpeed = g_OptionBlock[19].value ? GAME_SPEED_SLOW : GAME_SPEED_NORMAL;
    g_bGamePaused = 0;
}

int32_t GetSeason()
{
    const int m = g_Calendar.month;
    if (m >= 3 && m <= 5)
        return 0;
    if (m >= 6 && m <= 8)
        return 1;
    if (m >= 9 && m <= 11)
        return 2;
    // December to February, and also any value outside 1 to 12.
    return 3;
}

void OnMinute(BenchResultPanelHolder*)
{
    if (g_bMeasurePaused == 1)
        return;
    auto& h = GetClockEventHandlers();
    const int minute = g_iGameMinute;
    Fire(h.recordFinanceHistory);
    if (minute % 10 == 0 && h.billTrainRunningCosts) {
        // Tested directly instead of through Fire because its result decides whether the advisor
        // speaks.
        const bool midnight = g_Calendar.hour == 0 && minute == 0;
        if (h.billTrainRunningCosts(midnight))
            PostAdvisor(7, 10, 7000);
    }
    // Minutes 5, 15, 25, 35, 45 and 55, which never coincide with the billing above.
    if (minute % 5 == 0 && minute % 10 != 0)
        Fire(h.rollUpCityStatistics);
    if (minute == 5)
        Fire(h.smoothDemandGrids);
    else if (minute == 25)
        Fire(h.stepEconomyIndex, g_nGameTimeMs);
    else if (minute == 35)
        Fire(h.updateWeather, g_nGameTimeMs);
    if (minute % 12 == 0) {
        Fire(h.stepStructureRevenue);
        Fire(h.stepStructureSearch);
    }
    if (minute == 55)
        Fire(h.stepLandValues);
    Fire(h.stepCraneCycle);
}

void OnHourChange(BenchResultPanelHolder*)
{
    if (g_bMeasurePaused == 1)
        return;
    auto& h = GetClockEventHandlers();
    const int hour = g_Calendar.hour;
    Fire(h.bookStationUpkeep, hour == 0);
    // Switched off every hour and on again only for hours 10 to 17 of a working day, so 18 o'clock
    // and days off need no case of their own.
    Fire(h.setEnvWorkingHours, false);
    if (g_Calendar.holiday == 0 && hour >= 10 && hour <= 17) {
        Fire(h.setEnvWorkingHours, true);
        Fire(h.growFactoryMaterials);
        Fire(h.stepEnvEntries);
        if (hour == 17)
            Fire(h.extendEdgeLines);
    }
    Fire(h.flipRoadSignals);
    Fire(h.shipHourlySchedule, hour, g_Calendar.month);
    Fire(h.fireworksOnHour, hour, g_Calendar.month, g_Calendar.weekday);
    if (hour == 10)
        Fire(h.checkFundsMilestones);
    if (hour == 0 && g_Calendar.day == 1 && g_Calendar.month >= 1 && g_Calendar.month <= 12) {
        const int soundId = g_MonthBgmSoundIds[g_Calendar.month - 1];
        // A table entry of 0, as for February, August and December, starts no new music.
        if (soundId != 0)
            Fire(h.playBgm, soundId, 1.0f, -1, 1, 1, 1);
    }
}

// A result of 1 makes StepGameClockAt end the step on this second. The remaining daily handlers
// still run first, since the same midnight is not ticked again.
int32_t OnDayChange(BenchResultPanelHolder*)
{
    if (g_bMeasurePaused == 1)
        return 0;
    auto& h = GetClockEventHandlers();
    int32_t result = 0;
    Fire(h.closeMonth);
    if (g_Calendar.month == 1 && g_Calendar.day == 1 && g_OptionBlock[61].value) {
        PostAdvisor(2, 8, 0);
        result = 1;
    }
    if (h.takeStopTimer && h.takeStopTimer(g_Calendar.year, g_Calendar.month, g_Calendar.day)) {
        PostAdvisor(2, 9, 0);
        result = 1;
    }
    Fire(h.updateMarketValues);
    Fire(h.settleDueContracts);
    Fire(h.checkContractsDue);
    Fire(h.updateEconomyRate);
    return result;
}

void OnMonthChange(BenchResultPanelHolder*)
{
    if (g_bMeasurePaused == 1)
        return;
    auto& h = GetClockEventHandlers();
    if (g_Calendar.month == 6)
        Fire(h.bookPendingIncome);
    // For a non-negative random number this gives 1 to 25, a day that every month has.
    const int day = Rand() % 25 + 1;
    Fire(h.setAmbientAppearanceDay, day);
}

// Runs before OnMonthChange and OnDayChange of the same midnight, so the yearly history is shifted
// before closeMonth is called.
void OnYearChange(BenchResultPanelHolder*)
{
    if (g_bMeasurePaused == 1)
        return;
    auto& h = GetClockEventHandlers();
    Fire(h.shiftYearlyHistory);
    Fire(h.clearAmbientMonthWords);
    Fire(h.clearShipMonthWords);
}
