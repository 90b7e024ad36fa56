/*
 * Reports memory use and page faults of a process from its /proc status and stat files.
 * OpenProcess turns a process id into a handle whose object stores just that id, and
 * GetProcessMemoryInfo turns the handle back into the id and reads both files at the time of the
 * call. Parsing is kept apart in ProcessMemoryFromStatus, which works on text alone and sets no
 * last error; its caller does that.
 */
#include "platform/diagnostics/psapi.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/system/kernel.h"
#include "platform/system/lasterror.h"

namespace {

// Stores the id without holding on to the process, which may end while the handle is still open.
class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(DWORD id) : m_id(id) {}
    DWORD m_id;
};

std::string ReadSmallFile(const std::string& path)
{
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n = 0;
    // Reads in chunks to the end because /proc files report no useful size in advance; stops once
    // 64 KiB or more is collected.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0 && text.size() < (1u << 16))
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// "Key:   1234 kB" in bytes; false when absent.
bool Kilobytes(const std::string& text, const char* key, size_t* bytes)
{
    const size_t keyLength = std::strlen(key);
    for (size_t at = 0; at < text.size();) {
        // The key must start a line and be followed by ':', so a longer key that merely begins the
        // same way does not match.
        if (text.compare(at, keyLength, key) == 0 && at + keyLength < text.size() && text[at + keyLength] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(text.c_str() + at + keyLength + 1, " %llu", &kb) != 1)
                return false;
            *bytes = static_cast<size_t>(kb) << 10;
            return true;
        }
        at = text.find('\n', at);
        if (at == std::string::npos)
            break;
        ++at;
    }
    return false;
}

// Minor plus major faults: fields 10 and 12 of the stat line, counted after
// the command name in brackets (which may hold blanks).
DWORD FaultCount(const std::string& stat)
{
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    unsigned long long minor = 0, major = 0;
    // After ") ": state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt
    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %llu %*u %llu", &minor, &major) != 2)
        return 0;
    const unsigned long long total = minor + major;
    // Clamped to the largest DWORD instead of wrapping round to a small count.
    return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
}

}  // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%u/stat", processId);
    // Opened only to see whether the process exists; the requested access and inheritance
    // arguments are ignored.
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::fclose(f);
    return RegisterKernelObject(std::make_shared<ProcessObject>(processId));
}

BOOL ProcessMemoryFromStatus(const char* status, size_t length, DWORD faults, PROCESS_MEMORY_COUNTERS* counters)
{
    if (!status || !counters)
        return FALSE;
    const std::string text(status, length);
    size_t rss = 0, peak = 0, data = 0;
    // The one required entry: without it, as for kernel threads, the result is FALSE and *counters
    // is untouched.
    if (!Kilobytes(text, "VmRSS", &rss))
        return FALSE;
    // Keeps the peak from being missing or below the current size.
    if (!Kilobytes(text, "VmHWM", &peak) || peak < rss)
        peak = rss;
    // The result is ignored on purpose: an absent entry leaves data at 0, and the same figure
    // fills both pagefile fields.
    Kilobytes(text, "VmData", &data);
    // The caller's size field is saved across the memset.
    const DWORD cb = counters->cb;
    std::memset(counters, 0, sizeof(*counters));
    counters->cb = cb;
    counters->PageFaultCount = faults;
    counters->WorkingSetSize = rss;
    counters->PeakWorkingSetSize = peak;
    counters->PagefileUsage = data;
    counters->PeakPagefileUsage = data;
    return TRUE;
}

BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD size)
{
    DWORD id = 0;
    // The current process's handle is compared first, so it works without OpenProcess.
    if (process == GetCurrentProcess()) {
        id = GetCurrentProcessId();
    } else if (auto object = LookupKernelObjectAs<ProcessObject>(process)) {
        id = object->m_id;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!counters || size < sizeof(PROCESS_MEMORY_COUNTERS)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const std::string base = "/proc/" + std::to_string(id);
    const std::string status = ReadSmallFile(base + "/status");
    // Set before the call because ProcessMemoryFromStatus preserves cb rather than filling it.
    counters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
    // If the process has ended, its status text is empty, VmRSS is not found and the call fails
    // here. An unreadable stat file merely gives a fault count of 0.
    if (!ProcessMemoryFromStatus(status.data(), status.size(), FaultCount(ReadSmallFile(base + "/stat")), counters)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
