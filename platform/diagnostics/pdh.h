// Performance counters of the stand-in: a query holds counters named by a
// counter path and takes samples of all of them at once; a rate counter
// answers after its second sample. Two counters exist:
//   \Process(<name>)\% Processor Time   processor time of the process whose
//                                      name is <name> (a process of the
//                                      program's own name first), in per
//                                      cent of one processor
//   \Processor(_Total)\% Processor Time  busy time of all processors, per cent
// Samples come from /proc/<pid>/stat and /proc/stat.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

using PDH_STATUS = LONG;
struct PdhQuery;
struct PdhCounter;
using PDH_HQUERY = PdhQuery*;
using PDH_HCOUNTER = PdhCounter*;

constexpr PDH_STATUS PDH_CSTATUS_VALID_DATA = 0;
constexpr PDH_STATUS PDH_NO_DATA = static_cast<PDH_STATUS>(0x800007D5u);
constexpr PDH_STATUS PDH_CSTATUS_NO_OBJECT = static_cast<PDH_STATUS>(0xC0000BB8u);
constexpr PDH_STATUS PDH_CSTATUS_NO_COUNTER = static_cast<PDH_STATUS>(0xC0000BB9u);
constexpr PDH_STATUS PDH_CSTATUS_INVALID_DATA = static_cast<PDH_STATUS>(0xC0000BBAu);
constexpr PDH_STATUS PDH_INVALID_HANDLE = static_cast<PDH_STATUS>(0xC0000BBCu);
constexpr PDH_STATUS PDH_INVALID_ARGUMENT = static_cast<PDH_STATUS>(0xC0000BBDu);
constexpr PDH_STATUS PDH_CSTATUS_BAD_COUNTERNAME = static_cast<PDH_STATUS>(0xC0000BC0u);
constexpr PDH_STATUS PDH_INVALID_DATA = static_cast<PDH_STATUS>(0xC0000BC6u);
constexpr PDH_STATUS PDH_CSTATUS_NO_INSTANCE = static_cast<PDH_STATUS>(0x800007D1u);

constexpr DWORD PDH_FMT_LONG = 0x00000100;
constexpr DWORD PDH_FMT_DOUBLE = 0x00000200;
constexpr DWORD PDH_FMT_LARGE = 0x00000400;

struct PDH_FMT_COUNTERVALUE {
    DWORD CStatus;
    union {
        LONG longValue;
        double doubleValue;
        LONGLONG largeValue;
    };
};

// A query on live data (the data source must be null).
PDH_STATUS PdhOpenQueryA(LPCSTR dataSource, DWORD_PTR userData, PDH_HQUERY* query);
PDH_STATUS PdhAddCounterA(PDH_HQUERY query, LPCSTR counterPath, DWORD_PTR userData, PDH_HCOUNTER* counter);
// One sample of every counter of the query.
PDH_STATUS PdhCollectQueryData(PDH_HQUERY query);
// The counter's rate between its last two samples; PDH_INVALID_DATA (with
// CStatus PDH_CSTATUS_INVALID_DATA) before the second sample.
PDH_STATUS PdhGetFormattedCounterValue(PDH_HCOUNTER counter, DWORD format, DWORD* type, PDH_FMT_COUNTERVALUE* value);
// Frees the query and its counters.
PDH_STATUS PdhCloseQuery(PDH_HQUERY query);

// The per-cent figure of two samples: busy ticks over elapsed ticks of one
// processor (elapsed = all processors' ticks / processor count); 0 when no
// time passed.
double PdhRatePercent(uint64_t busyBefore, uint64_t busyAfter, uint64_t elapsedBefore, uint64_t elapsedAfter);
