// The local date and time text of the system panels.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>

#include "bench/system_time.h"

TEST(DateTimeText, FormatsEachFieldWithTheWeekdayName)
{
    struct Case {
        SYSTEMTIME time;  // year, month, weekday, day, hour, minute, second, ms
        const char* text;
    } cases[] = {
        {{2026, 12, 1, 14, 13, 5, 9, 999}, "2026/12/14/(Mon) 13:05:09"},
        {{2000, 1, 6, 1, 0, 0, 0, 0}, "2000/01/01/(Sat) 00:00:00"},
        {{1999, 2, 0, 28, 23, 59, 59, 0}, "1999/02/28/(Sun) 23:59:59"},
        {{2024, 2, 4, 29, 7, 30, 1, 0}, "2024/02/29/(Thu) 07:30:01"},
        // The year is padded with blanks to four places, never cut.
        {{987, 6, 2, 3, 4, 5, 6, 0}, " 987/06/03/(Tue) 04:05:06"},
        {{12345, 10, 3, 31, 12, 0, 0, 0}, "12345/10/31/(Wed) 12:00:00"},
        // A weekday outside 0..6 has no name.
        {{2026, 7, 7, 4, 8, 9, 10, 0}, "2026/07/04/() 08:09:10"},
        {{2026, 7, 65535, 4, 8, 9, 10, 0}, "2026/07/04/() 08:09:10"},
    };
    for (const Case& c : cases) {
        char text[LOCAL_DATE_TIME_SIZE];
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(FormatDateTime(&c.time, text), TRUE) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    char text[LOCAL_DATE_TIME_SIZE] = "kept";
    const SYSTEMTIME any{2026, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(FormatDateTime(nullptr, text), FALSE);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(FormatDateTime(&any, nullptr), FALSE);
}

TEST(DateTimeText, LocalTimeIsTodaysDate)
{
    EXPECT_EQ(FormatLocalDateTime(nullptr), FALSE);

    char text[LOCAL_DATE_TIME_SIZE];
    std::memset(text, 'x', sizeof text);
    const time_t before = std::time(nullptr);
    ASSERT_EQ(FormatLocalDateTime(text), TRUE);
    const time_t after = std::time(nullptr);
    ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2}/\((Sun|Mon|Tue|Wed|Thu|Fri|Sat)\) \d{2}:\d{2}:\d{2})")))
        << text;
    // The date and weekday are the C library's for the same moment (a
    // midnight between the two readings allows either day).
    bool sameDay = false;
    for (time_t t : {before, after}) {
        struct tm local {};
        localtime_r(&t, &local);
        char day[32];
        std::strftime(day, sizeof day, "%Y/%m/%d/(%a) ", &local);
        sameDay = sameDay || std::string(text).rfind(day, 0) == 0;
    }
    EXPECT_TRUE(sameDay) << text;
}
