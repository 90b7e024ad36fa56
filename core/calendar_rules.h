// Civil calendar of the game: weekdays, month lengths (every fourth year a
// leap year, no century rule), national holidays with the equinox days and
// the Monday rules, substitute holidays and the days off around them.
#pragma once

#include "platform/wintypes.h"

// [year mod 4][month - 1]; row 0 is the leap year.
extern const int g_MonthLengths[4][12];

// 6 rows x 7 columns (column 0 Sunday) of day numbers, filled by
// BuildMonthCalendar for the calendar window.
extern int g_MonthCalendarDays[42];

// Holiday codes.
constexpr int HOLIDAY_NONE = 0;
constexpr int HOLIDAY_DAY_OFF = 3;     // bank or citizens' day off
constexpr int HOLIDAY_SUBSTITUTE = 4;  // Monday after a national holiday on Sunday
constexpr int HOLIDAY_NATIONAL = 5;

// Day of March / September of the equinox; -1 for years before 1950.
int GetVernalEquinoxDay(int year);
int GetAutumnEquinoxDay(int year);

// weekday: 0 Sunday .. 6 Saturday.
int GetHolidayCode(int year, int month, int day, int weekday);

// Days since 1 January 2004 (a Thursday), which is day 0.
int GetDaysSince2004(int year, int month, int day);
int GetWeekdayOfDayCount(int count);

// Length of the month (1..12) of a positive year; 0 for a month outside 1..12.
int GetMonthLength(int year, int month);

// A weekend day or a day with a non-zero holiday code.
BOOL IsRestDay(int year, int month, int day, int weekday);

void BuildMonthCalendar(int month, int year);
