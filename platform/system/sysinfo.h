// Machine facts with their Windows names: the memory status of the system
// (from /proc/meminfo and the process's own status) and the local time.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

// Sizes in bytes; the page file is the commit limit, here physical memory
// plus swap.
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;  // per cent of physical memory in use
    size_t dwTotalPhys;
    size_t dwAvailPhys;
    size_t dwTotalPageFile;
    size_t dwAvailPageFile;
    size_t dwTotalVirtual;
    size_t dwAvailVirtual;
};

struct MEMORYSTATUSEX {
    DWORD dwLength;  // must be sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
};

void GlobalMemoryStatus(MEMORYSTATUS* status);
// FALSE (last error ERROR_INVALID_PARAMETER) without a record or with a
// wrong dwLength, or when the system's figures cannot be read.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// The figures of a /proc/meminfo text (kB lines) and of the process's
// virtual size in bytes; FALSE when MemTotal is missing or a figure is
// malformed. Lines the status does not need are skipped.
BOOL MemoryStatusFromMemInfo(const char* memInfo, size_t length, ULONGLONG processVirtualBytes,
                             MEMORYSTATUSEX* status);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1..12
    WORD wDayOfWeek;  // 0 Sunday .. 6 Saturday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

void GetLocalTime(SYSTEMTIME* time);
