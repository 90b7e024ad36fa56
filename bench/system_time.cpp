/*
 * Formats a date and time as one fixed-pattern line, either from a given time or from the current
 * local clock through the same formatter.
 */
#include "bench/system_time.h"

#include <cstdio>

#include "platform/system/sysinfo.h"

const char* const g_WeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

BOOL FormatDateTime(const SYSTEMTIME* time, char* text)
{
    if (!time || !text)
        return FALSE;
    // The range check keeps an odd weekday from indexing past the seven names.
    const char* weekday = time->wDayOfWeek < 7 ? g_WeekdayNames[time->wDayOfWeek] : "";
    std::snprintf(text, LOCAL_DATE_TIME_SIZE, "%4d/%02d/%02d/(%s) %02d:%02d:%02d", time->wYear, time->wMonth,
                  time->wDay, weekday, time->wHour, time->wMinute, time->wSecond);
    return TRUE;
}

BOOL FormatLocalDateTime(char* text)
{
    if (!text)
        return FALSE;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return FormatDateTime(&now, text);
}
