// The game clock: real frame time from the multimedia timer, the 20-frame
// average frame time, the 64-bit game time, the calendar record advanced one
// game second at a time, and the minute, hour, day, month and year events.
#pragma once

#include <functional>

#include "platform/wintypes.h"

struct BenchResultPanelHolder;

// Saved with the game; fields in this order.
struct CalendarRecord {
    int32_t year;
    int32_t month;    // 1..12
    int32_t day;      // 1..length of the month
    int32_t hour;     // 0..23
    int32_t weekday;  // 0 Sunday .. 6 Saturday
    int32_t holiday;  // 1 on weekends and holidays
    int64_t secondLength;  // game ms per game second
};
static_assert(sizeof(CalendarRecord) == 32);

struct CalendarViewDate {
    int32_t year;
    int32_t month;
    int32_t day;
};
static_assert(sizeof(CalendarViewDate) == 12);

extern int64_t g_nGameTimeMs;
extern int64_t g_nLastGameTimeMs;
extern int64_t g_nGameStepMs;
extern int64_t g_nRealTimeMs;
extern int32_t g_iFrameMs;
extern float g_fAvgFrameMs;
extern int32_t g_iGameSpeed;
extern int32_t g_iSpeedGauge;
extern int32_t g_bGamePaused;
extern int32_t g_bClockPaused;
extern int32_t g_bMeasurePaused;
extern int32_t g_bEventPause;
// 1 holds the game time (the opening sets it, its end clears it); the
// clock takes no game-time step and the sound counts time as standing.
extern int32_t g_bGameTimeHeld;
extern int32_t g_bBenchStarted;
extern int32_t g_iGameTimeQuantum;

extern CalendarRecord g_Calendar;
extern int32_t g_iGameMinute;
extern int32_t g_iGameSecond;
extern int32_t g_bMinuteChanged;
extern int32_t g_bHourChanged;
extern int32_t g_bDayChanged;
extern int32_t g_bMonthChanged;
extern int32_t g_bYearChanged;
extern CalendarViewDate g_CalendarViewDate;
extern int32_t g_bCalendarViewFollows;

constexpr int32_t GAME_SPEED_NORMAL = 1800;
constexpr int32_t GAME_SPEED_SLOW = 900;
constexpr DWORD FRAME_MS_CAP = 200;

// One frame of the clock with the time taken from timeGetTime; returns the
// capped frame time.
int32_t StepGameClock(BenchResultPanelHolder* holder);
// The same with the timer value given.
int32_t StepGameClockAt(BenchResultPanelHolder* holder, DWORD now);
// The next step measures its frame from its own call.
void RestartFrameClock();
// Both readings of the frame clock (previous and current frame) become the
// timer's value now: work that held the frame up does not count as frame time.
void ResetFrameClock();
// Starts a new 20-frame window of the average frame time.
void ResetFrameAverage();
// One game second; 1 when the day event asked the clock to stop here.
int32_t TickGameSecond(BenchResultPanelHolder* holder);
void TickGameMinute();
void ResetGameClock();
// The clock's fields of the save file's chunk 2 (clock_save.cpp).
struct ChunkFieldTable;
const ChunkFieldTable& GetClockChunkFields();
void ResetGameSpeed();
// 0 spring (3..5), 1 summer (6..8), 2 autumn (9..11), 3 winter.
int32_t GetSeason();

void OnMinute(BenchResultPanelHolder* holder);
void OnHourChange(BenchResultPanelHolder* holder);
int32_t OnDayChange(BenchResultPanelHolder* holder);
void OnMonthChange(BenchResultPanelHolder* holder);
void OnYearChange(BenchResultPanelHolder* holder);

// The work of other subsystems that hangs off the clock's events. Each owner
// assigns its entry when it is created and clears it when it is released;
// an empty entry is skipped. The clock decides when each one runs and in
// which order.
struct ClockEventHandlers {
    // Minute event, in this order.
    std::function<void()> recordFinanceHistory;  // every minute
    // Minutes divisible by 10: bill each train slot's running distance in
    // whole units of 32, clear the slots' cost counters at 00:00; true when
    // any slot holds a train in service with status 0x82.
    std::function<bool(bool midnight)> billTrainRunningCosts;
    std::function<void()> rollUpCityStatistics;          // minutes 5, 15, 25, ...
    std::function<void()> smoothDemandGrids;             // minute 5
    std::function<void(int64_t gameTimeMs)> stepEconomyIndex;  // minute 25
    std::function<void(int64_t gameTimeMs)> updateWeather;     // minute 35
    std::function<void()> stepStructureRevenue;          // minutes divisible by 12
    std::function<void()> stepStructureSearch;           // after the revenue
    std::function<void()> stepLandValues;                // minute 55
    std::function<void()> stepCraneCycle;                // every minute, last

    // Hour event, in this order.
    std::function<void(bool midnight)> bookStationUpkeep;
    std::function<void(bool workingHours)> setEnvWorkingHours;
    std::function<void()> growFactoryMaterials;          // working days 10..17
    std::function<void()> stepEnvEntries;                // working days 10..17
    std::function<void()> extendEdgeLines;               // working days at 17
    std::function<void()> flipRoadSignals;
    std::function<void(int hour, int month)> shipHourlySchedule;
    std::function<void(int hour, int month, int weekday)> fireworksOnHour;
    std::function<void()> checkFundsMilestones;          // 10 o'clock
    // 0 o'clock on the 1st: the month's background music.
    std::function<void(int soundId, float volume, int loopCount, int flag1, int flag2, int flag3)> playBgm;

    // Day event, in this order.
    std::function<void()> closeMonth;
    // Removes the stop-timer entry for this date; true when there was one.
    std::function<bool(int year, int month, int day)> takeStopTimer;
    std::function<void()> updateMarketValues;
    std::function<void()> settleDueContracts;
    std::function<void()> checkContractsDue;
    std::function<void()> updateEconomyRate;

    // Month event.
    std::function<void()> bookPendingIncome;             // June
    std::function<void(int day)> setAmbientAppearanceDay;

    // Year event.
    std::function<void()> shiftYearlyHistory;
    std::function<void()> clearAmbientMonthWords;
    std::function<void()> clearShipMonthWords;

    // Services the events use.
    std::function<void(int row, int column, int displayMs)> postAdvisorMessage;
    std::function<void()> resetTitleCardTimer;           // part of the clock reset
};

ClockEventHandlers& GetClockEventHandlers();

// Background music of each month (index month - 1), 0 for none.
extern const int g_MonthBgmSoundIds[12];
