// The local date and time text of the system panels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <regex>

#include "bench/system_time.h"

TEST(LocalDateTime, FormatsTheLocalTimeWithTheWeekdayName)
{
    EXPECT_EQ(FormatLocalDateTime(nullptr), FALSE);

    char text[LOCAL_DATE_TIME_SIZE];
    std::memset(text, 'x', sizeof(text));
    const time_t before = std::time(nullptr);
    ASSERT_EQ(FormatLocalDateTime(text), TRUE);
    const time_t after = std::time(nullptr);
    ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2}/\((Sun|Mon|Tue|Wed|Thu|Fri|Sat)\) \d{2}:\d{2}:\d{2})")))
        << text;

    // The same day and weekday as the C library's local time.
    bool matched = false;
    for (time_t t : {before, after}) {
        struct tm local {};
        localtime_r(&t, &local);
        char expected[LOCAL_DATE_TIME_SIZE];
        std::snprintf(expected, sizeof(expected), "%4d/%02d/%02d/(%s) %02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, g_WeekdayNames[local.tm_wday], local.tm_hour, local.tm_min,
                      local.tm_sec);
        matched = matched || std::strcmp(expected, text) == 0;
    }
    EXPECT_TRUE(matched) << text;
}
