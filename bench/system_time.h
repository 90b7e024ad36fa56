// The local date and time as the system panels show it.
#pragma once

#include <cstddef>

#include "platform/system/sysinfo.h"
#include "platform/wintypes.h"

// "Sun" .. "Sat".
extern const char* const g_WeekdayNames[7];

// Room for the longest date and time text with its terminator.
constexpr size_t LOCAL_DATE_TIME_SIZE = 64;

// Writes "%4d/%02d/%02d/(%s) %02d:%02d:%02d" (year, month, day, weekday,
// hour, minute, second) of `time` into `text`, which holds
// LOCAL_DATE_TIME_SIZE bytes; a weekday outside 0..6 (Sunday 0) is written
// as an empty name. FALSE for a null time or text.
BOOL FormatDateTime(const SYSTEMTIME* time, char* text);
// The same text of the local time now.
BOOL FormatLocalDateTime(char* text);
