// Memory status from /proc/meminfo texts and the live system, and the local
// time record.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "platform/system/lasterror.h"
#include "platform/system/sysinfo.h"

namespace {

// One mebibyte. The texts give kB of 1024 bytes, so 4194304 kB has to come out as 4096 * MB.
constexpr ULONGLONG MB = 1ull << 20;
constexpr ULONGLONG kAddressSpace = 0x00007FFFFFFF0000ull;

}  // namespace

// Both page file figures are physical memory plus swap: in the first case 4096 + 2048 = 6144 MB in
// total and 1024 + 1024 = 2048 MB available.
TEST(MemoryStatus, FiguresFromMemInfoTexts)
{
    // The load is the share of physical memory in use, in percent: (4096 - 1024) * 100 / 4096 =
    // 75. An available figure above its total is cut to the total, which gives load 0.
    struct Case {
        const char* name;
        const char* text;
        BOOL ok;
        ULONGLONG totalPhys, availPhys, totalPage, availPage;
        DWORD load;
    } cases[] = {
        {"full", "MemTotal:  4194304 kB\nMemFree:  1000 kB\nMemAvailable:  1048576 kB\nSwapTotal: 2097152 kB\n"
                 "SwapFree:   1048576 kB\n",
         TRUE, 4096 * MB, 1024 * MB, 6144 * MB, 2048 * MB, 75},
        {"no MemAvailable: free memory", "MemTotal: 2097152 kB\nMemFree: 524288 kB\n", TRUE, 2048 * MB, 512 * MB,
         2048 * MB, 512 * MB, 75},
        {"more free swap than swap", "MemTotal: 1024 kB\nMemAvailable: 1024 kB\nSwapTotal: 0 kB\nSwapFree: 9 kB\n",
         TRUE, 1024 * 1024, 1024 * 1024, 1024 * 1024, 1024 * 1024, 0},
        {"more available than total", "MemTotal: 1024 kB\nMemAvailable: 4096 kB\n", TRUE, 1024 * 1024,
         1024 * 1024, 1024 * 1024, 1024 * 1024, 0},
        {"no total", "MemFree: 1000 kB\nMemAvailable: 1000 kB\n", FALSE, 0, 0, 0, 0, 0},
        {"zero total", "MemTotal: 0 kB\nMemAvailable: 0 kB\n", FALSE, 0, 0, 0, 0, 0},
        {"no figure", "MemTotal: kB\nMemAvailable: 10 kB\n", FALSE, 0, 0, 0, 0, 0},
        {"too large", "MemTotal: 99999999999999999999999 kB\nMemAvailable: 1 kB\n", FALSE, 0, 0, 0, 0, 0},
        {"key only as a prefix", "MemTotalX: 5 kB\nMemAvailable: 1 kB\n", FALSE, 0, 0, 0, 0, 0},
        {"neither available nor free", "MemTotal: 1024 kB\n", FALSE, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MEMORYSTATUSEX s{};
        const BOOL ok = MemoryStatusFromMemInfo(c.text, std::strlen(c.text), 64 * MB, &s);
        ASSERT_EQ(ok, c.ok);
        // A refused text has only zeros as its expected figures, so there is nothing further to
        // compare.
        if (!ok)
            continue;
        EXPECT_EQ(s.ullTotalPhys, c.totalPhys);
        EXPECT_EQ(s.ullAvailPhys, c.availPhys);
        EXPECT_EQ(s.ullTotalPageFile, c.totalPage);
        EXPECT_EQ(s.ullAvailPageFile, c.availPage);
        EXPECT_EQ(s.dwMemoryLoad, c.load);
        EXPECT_EQ(s.ullTotalVirtual, kAddressSpace);
        // The third argument is the address space already in use; it is taken off the total.
        EXPECT_EQ(s.ullAvailVirtual, kAddressSpace - 64 * MB);
    }
    // A text cut short is read only as far as its length.
    const char cut[] = "MemTotal: 2048 kB\nMemAvailable: 1024 kB\n";
    MEMORYSTATUSEX s{};
    // Ten bytes end just after "MemTotal: ", before the first digit, so the call must fail
    // although a figure follows in memory.
    EXPECT_FALSE(MemoryStatusFromMemInfo(cut, 10, 0, &s));
    EXPECT_FALSE(MemoryStatusFromMemInfo(nullptr, 0, 0, &s));
}

TEST(MemoryStatus, LiveFiguresAndTheLengthRule)
{
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof(ex) - 1;
    // Clears the error code first, so that an older value cannot satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(GlobalMemoryStatusEx(&ex));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));

    ex.dwLength = sizeof(ex);
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    // Live figures differ between machines, so only a low floor and the relations between fields
    // are checked.
    EXPECT_GT(ex.ullTotalPhys, 16 * MB);
    EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
    EXPECT_GE(ex.ullTotalPageFile, ex.ullTotalPhys);
    EXPECT_LE(ex.ullAvailPageFile, ex.ullTotalPageFile);
    EXPECT_LT(ex.ullAvailVirtual, ex.ullTotalVirtual);
    EXPECT_LE(ex.dwMemoryLoad, 100u);

    MEMORYSTATUS s{};
    GlobalMemoryStatus(&s);
    EXPECT_EQ(s.dwLength, sizeof(MEMORYSTATUS));
    // Only the total is compared with the earlier record, since available memory can change
    // between the two calls.
    EXPECT_EQ(s.dwTotalPhys, ex.ullTotalPhys);
    EXPECT_LE(s.dwAvailPageFile, s.dwTotalPageFile);
    // A null record has to be tolerated; returning at all is the whole check.
    GlobalMemoryStatus(nullptr);
}

TEST(LocalTime, RecordMatchesTheCalendar)
{
    SYSTEMTIME t{};
    const time_t before = std::time(nullptr);
    GetLocalTime(&t);
    struct tm local {};
    localtime_r(&before, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. Day and time fields are
    // checked by range only, as the clock runs on between the two readings.
    EXPECT_EQ(t.wYear, local.tm_year + 1900);
    EXPECT_EQ(t.wMonth, local.tm_mon + 1);
    EXPECT_LE(t.wDayOfWeek, 6);
    EXPECT_GE(t.wDay, 1);
    EXPECT_LE(t.wDay, 31);
    EXPECT_LE(t.wHour, 23);
    EXPECT_LE(t.wMinute, 59);
    EXPECT_LE(t.wSecond, 59);
    EXPECT_LE(t.wMilliseconds, 999);
    GetLocalTime(nullptr);
}
