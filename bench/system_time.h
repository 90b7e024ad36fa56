// The local date and time as the system panels show it.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

// "Sun" .. "Sat".
extern const char* const g_WeekdayNames[7];

// Room for the longest date and time text with its terminator.
constexpr size_t LOCAL_DATE_TIME_SIZE = 64;

// Writes "%4d/%02d/%02d/(%s) %02d:%02d:%02d" (year, month, day, weekday,
// hour, minute, second) of the local time into `text`, which holds
// LOCAL_DATE_TIME_SIZE bytes; 0 for a null text.
BOOL FormatLocalDateTime(char* text);
