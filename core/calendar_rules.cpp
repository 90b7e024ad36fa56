/*
 * Computes weekdays, holidays and month grids from plain year, month and day numbers. Dates become
 * a day count from 1 January 2004, which gives the weekday. BuildMonthCalendar uses both to fill
 * one shared grid, so each call overwrites the previous month.
 */
#include "core/calendar_rules.h"

#include <cmath>

const int g_MonthLengths[4][12] = {
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

int g_MonthCalendarDays[42];

namespace {

// The equinox formula: one constant per era, years before 1950 have none.
int EquinoxDay(int year, double c1950, double c1980, double c2100, int after2150)
{
    if (year < 1950)
        return -1;
    const double t = year - 1980;
    // Truncation goes toward zero, so 1983 in place of 1980 makes the leap term round down for
    // negative differences: 1979 gives -4 / 4 = -1.
    if (year < 1980)
        return static_cast<int>(std::trunc(c1950 + 0.242194 * t - std::trunc((year - 1983) / 4.0)));
    // For the vernal day of 2004: 20.8431 + 5.8127 - 6 = 20.66, so the 20th.
    if (year < 2100)
        return static_cast<int>(std::trunc(c1980 + 0.242194 * t - std::trunc(t / 4.0)));
    if (year <= 2150)
        return static_cast<int>(std::trunc(c2100 + 0.242194 * t - std::trunc(t / 4.0)));
    return after2150;
}

int YearRow(int year)
{
    int r = year % 4;
    return r < 0 ? r + 4 : r;
}

} // namespace

int GetVernalEquinoxDay(int year) { return EquinoxDay(year, 20.8357, 20.8431, 21.851, 21); }

int GetAutumnEquinoxDay(int year) { return EquinoxDay(year, 23.2588, 23.2488, 24.2488, 23); }

// The weekday is taken as given, 0 being Sunday. The substitute rule calls this again for the day
// before, with weekday 0 so that it goes no deeper.
int GetHolidayCode(int year, int month, int day, int weekday)
{
    const int w = weekday;
    // Counted from 0, so value 1 means days 8 to 14 and, with weekday 1, the second Monday.
    const int wk = (day - 1) / 7;
    int code = HOLIDAY_NONE;
    switch (month) {
    case 1:
        if (day == 1)
            return HOLIDAY_NATIONAL;
        // Stored, not returned, so that a Monday the 2nd can still become a substitute day below.
        if (day == 2 || day == 3)
            code = HOLIDAY_DAY_OFF;
        else if (wk == 1 && w == 1)
            return HOLIDAY_NATIONAL;
        break;
    case 2:
        if (day == 11)
            return HOLIDAY_NATIONAL;
        break;
    case 3:
        if (day == GetVernalEquinoxDay(year))
            return HOLIDAY_NATIONAL;
        break;
    case 4:
        if (day == 29)
            return HOLIDAY_NATIONAL;
        break;
    case 5:
        if (day == 3 || day == 5)
            return HOLIDAY_NATIONAL;
        // A Monday takes neither branch and reaches the substitute rule, as the 3rd was then a
        // national holiday on a Sunday.
        if (day == 4) {
            if (w >= 2)
                return HOLIDAY_DAY_OFF;
            if (w == 0)
                return HOLIDAY_NONE;
        }
        break;
    case 7:
        if (wk == 2)
            return w == 1 ? HOLIDAY_NATIONAL : HOLIDAY_NONE;
        break;
    case 9: {
        const int autumn = GetAutumnEquinoxDay(year);
        if (day == autumn)
            return HOLIDAY_NATIONAL;
        if (wk == 2 && w == 1)
            return HOLIDAY_NATIONAL;
        // A Tuesday between the third Monday and the equinox is off: Monday 21 and equinox 23 free
        // the 22nd.
        if (w == 2)
            return day == autumn - 1 ? HOLIDAY_DAY_OFF : HOLIDAY_NONE;
        break;
    }
    case 10:
        if (wk == 1)
            return w == 1 ? HOLIDAY_NATIONAL : HOLIDAY_NONE;
        break;
    case 11:
        if (day == 3 || day == 23)
            return HOLIDAY_NATIONAL;
        break;
    case 12:
        if (day == 23)
            return HOLIDAY_NATIONAL;
        if (day >= 29 && day <= 31)
            code = HOLIDAY_DAY_OFF;
        break;
    default:
        break;
    }
    // Substitute rule: a Monday after a national holiday within the month.
    if (w == 1 && day > 1 && GetHolidayCode(year, month, day - 1, 0) == HOLIDAY_NATIONAL)
        code = HOLIDAY_SUBSTITUTE;
    return code;
}

int GetDaysSince2004(int year, int month, int day)
{
    // 1 January 2004 counts as 0 and 1 March 2004 as 31 + 29 = 60. The loop only runs forward, so
    // the year must be 2004 or later.
    int count = day - 1;
    for (int y = 2004; y <= year; ++y) {
        const int* lengths = g_MonthLengths[YearRow(y)];
        const int months = (y == year) ? month - 1 : 12;
        for (int m = 0; m < months && m < 12; ++m)
            count += lengths[m];
    }
    return count;
}

int GetWeekdayOfDayCount(int count)
{
    // Day 0 was a Thursday, weekday 4; day 60 gives 64 % 7 = 1, a Monday.
    int w = (count + 4) % 7;
    return w < 0 ? w + 7 : w;
}

int GetMonthLength(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return g_MonthLengths[YearRow(year)][month - 1];
}

BOOL IsRestDay(int year, int month, int day, int weekday)
{
    return (weekday == 0 || weekday == 6 || GetHolidayCode(year, month, day, weekday) != 0) ? TRUE : FALSE;
}

void BuildMonthCalendar(int month, int year)
{
    const int first = GetWeekdayOfDayCount(GetDaysSince2004(year, month, 1));
    const int len = GetMonthLength(year, month);
    const int prevLen = (month == 1) ? GetMonthLength(year - 1, 12) : GetMonthLength(year, month - 1);

    int next;
    if (first == 0) {
        for (int i = 0; i < 7; ++i)
            g_MonthCalendarDays[i] = i + 1;
        next = 8;
    } else {
        // March 2004 starts on weekday 1 after a 29-day February: the first cell shows 29, the
        // next six 1 to 6.
        for (int i = 0; i < first; ++i)
            g_MonthCalendarDays[i] = prevLen - first + 1 + i;
        for (int i = first; i < 7; ++i)
            g_MonthCalendarDays[i] = i - first + 1;
        next = 8 - first;
    }
    // `next` is at most 8 here, so cell 27 holds at most 28 and no test for the month's end is
    // needed yet.
    for (int i = 7; i < 28; ++i)
        g_MonthCalendarDays[i] = next++;
    for (int i = 28; i < 42; ++i) {
        if (next > len)
            next = 1;
        g_MonthCalendarDays[i] = next++;
    }
}
