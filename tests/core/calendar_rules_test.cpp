/*
 * Checks date arithmetic and holiday rules against fixed dates. Day counts lead to weekdays, and a
 * date with its weekday leads to holiday codes and rest days. Weekdays run from 0 for Sunday to 6
 * for Saturday. The month grid is the one result kept in a global, g_MonthCalendarDays, so each
 * grid has to be checked before the next BuildMonthCalendar call replaces it.
 */
#include <gtest/gtest.h>

#include "core/calendar_rules.h"

namespace {

// Day 0 is a Thursday (4), so 1 January 2005, day 366, has to give (366 + 4) mod 7 = 6.
int WeekdayOf(int y, int m, int d) { return GetWeekdayOfDayCount(GetDaysSince2004(y, m, d)); }

TEST(CalendarRules, DayCountAndWeekdays)
{
    EXPECT_EQ(GetDaysSince2004(2004, 1, 1), 0);
    EXPECT_EQ(GetDaysSince2004(2005, 1, 1), 366);
    // Four years with one leap day make 1461 days; January and the 29 days of February bring the
    // zero-based count to 1521.
    EXPECT_EQ(GetDaysSince2004(2008, 3, 1), 366 + 365 + 365 + 365 + 31 + 29);
    EXPECT_EQ(GetDaysSince2004(2003, 5, 10), 9);  // years before 2004 count only the day
    EXPECT_EQ(WeekdayOf(2004, 1, 1), 4);          // Thursday
    EXPECT_EQ(WeekdayOf(2005, 1, 1), 6);          // the clock's start, a Saturday
    EXPECT_EQ(WeekdayOf(2008, 2, 29), 5);         // Friday
    EXPECT_EQ(WeekdayOf(2007, 3, 1), 4);          // Thursday
}

TEST(CalendarRules, MonthLengthsUseTheFourYearRuleOnly)
{
    EXPECT_EQ(GetMonthLength(2004, 2), 29);
    EXPECT_EQ(GetMonthLength(2007, 2), 28);
    EXPECT_EQ(GetMonthLength(2008, 2), 29);
    EXPECT_EQ(GetMonthLength(2100, 2), 29);  // no century rule
    EXPECT_EQ(GetMonthLength(2005, 4), 30);
    EXPECT_EQ(GetMonthLength(2005, 12), 31);
    EXPECT_EQ(GetMonthLength(2005, 0), 0);
    EXPECT_EQ(GetMonthLength(2005, 13), 0);
}

TEST(CalendarRules, EquinoxDays)
{
    struct Case { int year, vernal, autumn; };
    const Case cases[] = {
        {1949, -1, -1}, {1960, 20, 23}, {2005, 20, 23}, {2009, 20, 23},
        {2030, 20, 23}, {2100, 20, 23}, {2151, 21, 23},
    };
    for (const Case& c : cases) {
        // For 1949 the answer is -1, so a caller must test for it before using the result as a day
        // of the month.
        EXPECT_EQ(GetVernalEquinoxDay(c.year), c.vernal) << c.year;
        EXPECT_EQ(GetAutumnEquinoxDay(c.year), c.autumn) << c.year;
    }
}

TEST(CalendarRules, HolidayCodes)
{
    // Code 5 marks a holiday with its own rule, 4 a Monday standing in for a Sunday holiday, 3
    // other days off and 0 an ordinary day. The weekday is taken from the argument, not derived
    // from the date: 4 May 2005 is passed as Monday, Sunday and Wednesday and gives 4, 0 and 3.
    struct Case { int y, m, d, w, code; const char* what; };
    const Case cases[] = {
        {2005, 1, 1, 6, 5, "New Year"},
        {2005, 1, 3, 1, 3, "3 January on a Monday stays a day off"},
        {2006, 1, 2, 1, 4, "Monday after New Year on a Sunday"},
        {2005, 1, 10, 1, 5, "second Monday of January"},
        {2005, 1, 11, 2, 0, "ordinary Tuesday"},
        {2007, 2, 11, 0, 5, "11 February"},
        {2007, 2, 12, 1, 4, "Monday after 11 February on a Sunday"},
        {2005, 3, 20, 0, 5, "vernal equinox"},
        {2005, 3, 21, 1, 4, "Monday after the equinox on a Sunday"},
        {2007, 4, 30, 1, 4, "Monday after 29 April on a Sunday"},
        {2005, 5, 4, 1, 4, "4 May on a Monday"},
        {2005, 5, 4, 0, 0, "4 May on a Sunday"},
        {2005, 5, 4, 3, 3, "4 May on a Wednesday"},
        {2005, 6, 13, 1, 0, "June has no holiday"},
        {2005, 7, 18, 1, 5, "third Monday of July"},
        {2005, 7, 19, 2, 0, "other day of the third July week"},
        {2005, 9, 23, 5, 5, "autumnal equinox"},
        {2005, 9, 19, 1, 5, "third Monday of September"},
        {2009, 9, 22, 2, 3, "Tuesday before the equinox"},
        {2005, 9, 20, 2, 0, "other Tuesday of September"},
        {2005, 10, 10, 1, 5, "second Monday of October"},
        {2005, 10, 11, 2, 0, "other day of the second October week"},
        {2005, 11, 3, 4, 5, "3 November"},
        {2005, 11, 23, 3, 5, "23 November"},
        {2005, 12, 23, 5, 5, "23 December"},
        {2007, 12, 24, 1, 4, "Monday after 23 December on a Sunday"},
        {2005, 12, 29, 4, 3, "29 December"},
        {2005, 12, 31, 6, 3, "31 December"},
        {2005, 8, 1, 1, 0, "day 1 never becomes a substitute"},
        {2005, 13, 2, 1, 0, "month outside the year"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetHolidayCode(c.y, c.m, c.d, c.w), c.code) << c.what;
}

TEST(CalendarRules, RestDays)
{
    EXPECT_TRUE(IsRestDay(2005, 1, 1, 6));
    // A Sunday is a rest day even without a holiday, and on the next line code 3 is enough on a
    // Wednesday.
    EXPECT_TRUE(IsRestDay(2005, 6, 12, 0));
    EXPECT_TRUE(IsRestDay(2005, 5, 4, 3));
    EXPECT_FALSE(IsRestDay(2005, 6, 13, 1));
}

TEST(CalendarRules, MonthGridStartingOnSunday)
{
    BuildMonthCalendar(2, 2004);  // 1 February 2004 is a Sunday, 29 days
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(g_MonthCalendarDays[i], i + 1) << i;
    // The 13 cells left after the 29 days run on into March: cell 29 holds 1 and cell 41 holds 13.
    for (int i = 29; i < 42; ++i)
        EXPECT_EQ(g_MonthCalendarDays[i], i - 28) << i;
}

TEST(CalendarRules, MonthGridWithDaysOfBothNeighbours)
{
    BuildMonthCalendar(3, 2005);  // 1 March 2005 is a Tuesday, February had 28 days
    // Tuesday is weekday 2, so two February days lead. March fills cells 2 to 32 and April the
    // last nine.
    const int expected[42] = {
        27, 28, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
        20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 1,  2,  3,  4,  5,  6,  7,  8,  9,
    };
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(g_MonthCalendarDays[i], expected[i]) << i;
    BuildMonthCalendar(1, 2005);  // January takes December of the year before
    // 1 January 2005 is a Saturday (6), which leaves cells 0 to 5 for 26 to 31 December.
    EXPECT_EQ(g_MonthCalendarDays[0], 26);
    EXPECT_EQ(g_MonthCalendarDays[6], 1);
}

} // namespace
