// Process handles and the process status of the stand-in: OpenProcess on a
// process of this machine (by its id; the handle is a kernel object closed
// with CloseHandle) and GetProcessMemoryInfo from /proc/<pid>/status and
// /proc/<pid>/stat.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;

// Null (last error ERROR_INVALID_PARAMETER) when no such process exists.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

// Counts in bytes; the page-fault count is the process's major and minor
// faults. A 64-bit process's layout.
struct PROCESS_MEMORY_COUNTERS {
    DWORD cb;  // sizeof(PROCESS_MEMORY_COUNTERS)
    DWORD PageFaultCount;
    size_t PeakWorkingSetSize;
    size_t WorkingSetSize;
    size_t QuotaPeakPagedPoolUsage;
    size_t QuotaPagedPoolUsage;
    size_t QuotaPeakNonPagedPoolUsage;
    size_t QuotaNonPagedPoolUsage;
    size_t PagefileUsage;
    size_t PeakPagefileUsage;
};

// FALSE for a handle that is not an open process (ERROR_INVALID_HANDLE),
// a size below the record's (ERROR_INSUFFICIENT_BUFFER) or a process that
// has gone.
BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD size);

// The figures of a /proc/<pid>/status text and the fault counts of its
// stat line; FALSE when VmRSS is missing.
BOOL ProcessMemoryFromStatus(const char* status, size_t length, DWORD faults, PROCESS_MEMORY_COUNTERS* counters);
