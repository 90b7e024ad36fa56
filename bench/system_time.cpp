#include "bench/system_time.h"

#include <cstdio>

#include "platform/sysinfo.h"

const char* const g_WeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

BOOL FormatLocalDateTime(char* text)
{
    if (!text)
        return FALSE;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const char* weekday = now.wDayOfWeek < 7 ? g_WeekdayNames[now.wDayOfWeek] : "";
    std::snprintf(text, LOCAL_DATE_TIME_SIZE, "%4d/%02d/%02d/(%s) %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                  weekday, now.wHour, now.wMinute, now.wSecond);
    return TRUE;
}
