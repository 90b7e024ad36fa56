/*
 * Answers the Windows memory and clock calls from Linux sources. For memory, the text of
 * /proc/meminfo and the virtual size from /proc/self/status are parsed by FindKilobytes, and
 * MemoryStatusFromMemInfo turns the figures into one record. GlobalMemoryStatusEx supplies the
 * texts to that step, and GlobalMemoryStatus narrows the extended record to the older layout. The
 * parsing step takes its text as an argument, so it can run on any sample. The time call stands
 * apart and keeps no state.
 */
#include "platform/system/sysinfo.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/system/lasterror.h"

namespace {

// The user address space of a 64-bit process.
constexpr ULONGLONG kUserAddressSpace = 0x00007FFFFFFF0000ull;

// Reads a whole small file of the proc file system (their size is not
// known before reading); at most `limit` bytes.
bool ReadProcFile(const char* path, std::string* out, size_t limit = 1 << 16)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[4096];
    out->clear();
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0 && out->size() < limit)
        out->append(buffer, n);
    std::fclose(f);
    // The size is tested before a chunk is added, so the last one can overshoot: with a limit of
    // 10000, three chunks of 4096 give 12288 bytes, cut here to 10000.
    if (out->size() > limit)
        out->resize(limit);
    return true;
}

// The value of a "Key:   1234 kB" line in bytes; false when absent or
// malformed.
bool FindKilobytes(const std::string& text, const char* key, ULONGLONG* bytes)
{
    const size_t keyLength = std::strlen(key);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // The key must start the line and be followed directly by the colon, so looking for
        // "MemFree" does not stop at a longer name that begins the same way.
        if (end - at > keyLength && text.compare(at, keyLength, key) == 0 && text[at + keyLength] == ':') {
            size_t i = at + keyLength + 1;
            while (i < end && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i == end || text[i] < '0' || text[i] > '9')
                return false;
            ULONGLONG value = 0;
            for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
                if (value > (~0ull >> 10) / 10)
                    return false;
                // The digits are gathered in kB and shifted at the end: 1234 kB becomes 1234 *
                // 1024 = 1263616 bytes.
                value = value * 10 + static_cast<ULONGLONG>(text[i] - '0');
            }
            *bytes = value << 10;
            return true;
        }
        at = end + 1;
    }
    return false;
}

// Gives 0 when the figure cannot be read, which makes the caller report the entire user address
// space as available.
ULONGLONG ProcessVirtualBytes()
{
    std::string status;
    ULONGLONG bytes = 0;
    if (ReadProcFile("/proc/self/status", &status) && FindKilobytes(status, "VmSize", &bytes))
        return bytes;
    return 0;
}

void FillTime(const struct tm& t, long microseconds, SYSTEMTIME* out)
{
    out->wYear = static_cast<WORD>(t.tm_year + 1900);
    out->wMonth = static_cast<WORD>(t.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    out->wDay = static_cast<WORD>(t.tm_mday);
    out->wHour = static_cast<WORD>(t.tm_hour);
    out->wMinute = static_cast<WORD>(t.tm_min);
    // A leap second arrives as 60 and is held at 59.
    out->wSecond = static_cast<WORD>(t.tm_sec > 59 ? 59 : t.tm_sec);
    out->wMilliseconds = static_cast<WORD>(microseconds / 1000);
}

}  // namespace

// Every figure is gathered before the first write to status, so a FALSE result leaves the record
// unchanged. dwLength is not set here; it stays as the caller filled it.
BOOL MemoryStatusFromMemInfo(const char* memInfo, size_t length, ULONGLONG processVirtualBytes,
                             MEMORYSTATUSEX* status)
{
    if (!memInfo || !status)
        return FALSE;
    const std::string text(memInfo, length);
    ULONGLONG total = 0, available = 0, free = 0, swapTotal = 0, swapFree = 0;
    // A zero total is refused too, since the load below divides by it.
    if (!FindKilobytes(text, "MemTotal", &total) || total == 0)
        return FALSE;
    // Older kernels have no MemAvailable: free memory is the nearest figure.
    if (!FindKilobytes(text, "MemAvailable", &available)) {
        if (!FindKilobytes(text, "MemFree", &free))
            return FALSE;
        available = free;
    }
    // Without this cap the unsigned subtraction for the load could wrap around.
    if (available > total)
        available = total;
    // Missing swap figures do not fail the call: no SwapTotal counts as no swap, and an absent or
    // too large SwapFree counts as all swap free.
    if (!FindKilobytes(text, "SwapTotal", &swapTotal))
        swapTotal = 0;
    if (!FindKilobytes(text, "SwapFree", &swapFree) || swapFree > swapTotal)
        swapFree = swapTotal;

    // Rounded down: with 1000 bytes in total and 251 available, 749 * 100 / 1000 gives 74.
    status->dwMemoryLoad = static_cast<DWORD>((total - available) * 100 / total);
    status->ullTotalPhys = total;
    status->ullAvailPhys = available;
    status->ullTotalPageFile = total + swapTotal;
    status->ullAvailPageFile = available + swapFree;
    status->ullTotalVirtual = kUserAddressSpace;
    status->ullAvailVirtual =
        processVirtualBytes < kUserAddressSpace ? kUserAddressSpace - processVirtualBytes : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string memInfo;
    if (!ReadProcFile("/proc/meminfo", &memInfo) ||
        !MemoryStatusFromMemInfo(memInfo.data(), memInfo.size(), ProcessVirtualBytes(), status)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// There is no result to report failure with: the record is cleared first, so when the extended
// call fails the caller sees zeros in everything but dwLength.
void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status)
        return;
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof(ex);
    std::memset(status, 0, sizeof(*status));
    status->dwLength = sizeof(MEMORYSTATUS);
    if (!GlobalMemoryStatusEx(&ex))
        return;
    status->dwMemoryLoad = ex.dwMemoryLoad;
    status->dwTotalPhys = static_cast<size_t>(ex.ullTotalPhys);
    status->dwAvailPhys = static_cast<size_t>(ex.ullAvailPhys);
    status->dwTotalPageFile = static_cast<size_t>(ex.ullTotalPageFile);
    status->dwAvailPageFile = static_cast<size_t>(ex.ullAvailPageFile);
    status->dwTotalVirtual = static_cast<size_t>(ex.ullTotalVirtual);
    status->dwAvailVirtual = static_cast<size_t>(ex.ullAvailVirtual);
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    struct timeval now {};
    // Seconds and microseconds come from one reading of the clock, so the milliseconds belong to
    // the second shown.
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    struct tm t {};
    localtime_r(&seconds, &t);
    FillTime(t, now.tv_usec, time);
}
