// Process status, performance counters and network adapters of the
// stand-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/diagnostics/iphlpapi.h"
#include "platform/system/kernel.h"
#include "platform/diagnostics/pdh.h"
#include "platform/diagnostics/psapi.h"

// The text uses the layout of Linux's /proc status file, with sizes in kB: "VmRSS: 512 kB" becomes
// 512 * 1024 bytes. The peak comes from VmHWM and not from VmPeak, and the page fault count is the
// caller's 42, as the text has none. The length passed leaves out the terminating zero.
TEST(ProcessStatus, WorkingSetFromTheStatusText)
{
    const char status[] =
        "Name:\ttests\nVmPeak:\t  900 kB\nVmHWM:\t   600 kB\nVmRSS:\t   512 kB\nVmData:\t  300 kB\nThreads:\t4\n";
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof(c);
    ASSERT_TRUE(ProcessMemoryFromStatus(status, sizeof(status) - 1, 42, &c));
    EXPECT_EQ(c.cb, sizeof(c));
    EXPECT_EQ(c.WorkingSetSize, 512u * 1024u);
    EXPECT_EQ(c.PeakWorkingSetSize, 600u * 1024u);
    EXPECT_EQ(c.PagefileUsage, 300u * 1024u);
    EXPECT_EQ(c.PageFaultCount, 42u);
    // VmRSS is required: without it the call fails, though VmHWM is present.
    const char noRss[] = "Name:\ttests\nVmHWM:\t600 kB\n";
    EXPECT_FALSE(ProcessMemoryFromStatus(noRss, sizeof(noRss) - 1, 0, &c));
    // The key must start a line.
    const char inside[] = "XVmRSS:\t512 kB\n";
    EXPECT_FALSE(ProcessMemoryFromStatus(inside, sizeof(inside) - 1, 0, &c));
}

TEST(ProcessStatus, OwnProcessThroughAHandle)
{
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    PROCESS_MEMORY_COUNTERS c{};
    ASSERT_TRUE(GetProcessMemoryInfo(self, &c, sizeof(c)));
    EXPECT_GT(c.WorkingSetSize, 0u);
    EXPECT_GE(c.PeakWorkingSetSize, c.WorkingSetSize);
    // A size one byte short of the structure is refused.
    EXPECT_FALSE(GetProcessMemoryInfo(self, &c, sizeof(c) - 1));
    EXPECT_TRUE(CloseHandle(self));
    EXPECT_FALSE(GetProcessMemoryInfo(self, &c, sizeof(c)));  // closed
    // No process has id 0x7FFFFFF0.
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0x7FFFFFF0u), nullptr);
}

TEST(PerformanceCounters, CounterPathsAndRates)
{
    PDH_HQUERY query = nullptr;
    // Only live data is offered; a log file as the source is refused.
    EXPECT_EQ(PdhOpenQueryA("log.blg", 0, &query), PDH_INVALID_ARGUMENT);
    ASSERT_EQ(PdhOpenQueryA(nullptr, 0, &query), static_cast<PDH_STATUS>(ERROR_SUCCESS));
    PDH_HCOUNTER counter = nullptr;
    EXPECT_EQ(PdhCollectQueryData(query), PDH_NO_DATA);  // no counter yet

    char own[64] = {};
    FILE* f = std::fopen("/proc/self/comm", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(std::fgets(own, sizeof(own), f), nullptr);
    std::fclose(f);
    // fgets keeps the line end, which would otherwise become part of the program name in the
    // counter paths.
    own[std::strcspn(own, "\n")] = '\0';
    struct Case {
        std::string path;
        PDH_STATUS status;
    } cases[] = {
        {"\\Memory\\Available Bytes", PDH_CSTATUS_NO_OBJECT},
        {"\\Process(" + std::string(own) + ")\\Working Set", PDH_CSTATUS_NO_COUNTER},
        {"\\Process()\\% Processor Time", PDH_CSTATUS_BAD_COUNTERNAME},
        {"\\Process(no-such-program-here)\\% Processor Time", PDH_CSTATUS_NO_INSTANCE},
        {"\\Processor(_Total)\\% Processor Time", ERROR_SUCCESS},
        {"\\Process(" + std::string(own) + ")\\% Processor Time", ERROR_SUCCESS},
    };
    // The own process comes last, so counter ends up as that one and the rates below are about
    // this program.
    for (const Case& c : cases)
        EXPECT_EQ(PdhAddCounterA(query, c.path.c_str(), 0, &counter), c.status) << c.path;
    ASSERT_NE(counter, nullptr);

    // A rate needs two samples.
    PDH_FMT_COUNTERVALUE value{};
    // The first sample gives nothing to compare with, so formatting reports invalid data in both
    // the result and value.CStatus. The second sample completes the pair.
    ASSERT_EQ(PdhCollectQueryData(query), static_cast<PDH_STATUS>(ERROR_SUCCESS));
    EXPECT_EQ(PdhGetFormattedCounterValue(counter, PDH_FMT_LONG, nullptr, &value), PDH_INVALID_DATA);
    EXPECT_EQ(value.CStatus, static_cast<DWORD>(PDH_CSTATUS_INVALID_DATA));
    ASSERT_EQ(PdhCollectQueryData(query), static_cast<PDH_STATUS>(ERROR_SUCCESS));
    ASSERT_EQ(PdhGetFormattedCounterValue(counter, PDH_FMT_DOUBLE, nullptr, &value),
              static_cast<PDH_STATUS>(ERROR_SUCCESS));
    EXPECT_EQ(value.CStatus, static_cast<DWORD>(PDH_CSTATUS_VALID_DATA));
    // The two samples may lie so close together that no busy time shows, so only a lower bound is
    // checked.
    EXPECT_GE(value.doubleValue, 0.0);
    // A format of 0 names no type for the result.
    EXPECT_EQ(PdhGetFormattedCounterValue(counter, 0, nullptr, &value), PDH_INVALID_ARGUMENT);
    EXPECT_EQ(PdhCloseQuery(query), static_cast<PDH_STATUS>(ERROR_SUCCESS));
    EXPECT_EQ(PdhCloseQuery(nullptr), PDH_INVALID_HANDLE);
}

// The first case gives (150 - 100) / (1100 - 1000) * 100 = 50. An elapsed time of zero would
// divide by zero, and 10 - 20 in unsigned numbers would wrap to a huge value, so both have to give
// 0.
TEST(PerformanceCounters, RateIsBusyTimeOverElapsedTime)
{
    struct Case {
        uint64_t busy0, busy1, elapsed0, elapsed1;
        double percent;
    } cases[] = {
        {100, 150, 1000, 1100, 50.0},  // half of one processor
        {0, 300, 0, 100, 300.0},       // three processors' worth
        {10, 10, 500, 600, 0.0},
        {10, 20, 500, 500, 0.0},       // no time passed
        {20, 10, 500, 600, 0.0},       // a counter that went back
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PdhRatePercent(c.busy0, c.busy1, c.elapsed0, c.elapsed1), c.percent);
}

// The caller asks for the size first, then passes a buffer of that size. The records lie in that
// buffer and are linked through Next, so it has to outlive the walk.
TEST(NetworkAdapters, SizeProtocolAndChain)
{
    ULONG size = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), ERROR_INVALID_PARAMETER);
    const DWORD first = GetAdaptersInfo(nullptr, &size);
    if (first == ERROR_NO_DATA)
        GTEST_SKIP() << "this machine has no adapter but the loopback one";
    ASSERT_EQ(first, ERROR_BUFFER_OVERFLOW);
    ASSERT_GE(size, sizeof(IP_ADAPTER_INFO));
    // The size is a whole number of records, one for each adapter.
    EXPECT_EQ(size % sizeof(IP_ADAPTER_INFO), 0u);
    // One byte too few must be refused, and the size needed is written back over the short one.
    ULONG small = static_cast<ULONG>(size - 1);
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &small), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(small, size);
    ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size), ERROR_SUCCESS);
    size_t count = 0;
    DWORD lastIndex = 0;
    for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); a; a = a->Next) {
        ++count;
        EXPECT_NE(std::string(a->AdapterName), "lo");  // the loopback adapter is left out
        EXPECT_NE(a->Type, MIB_IF_TYPE_LOOPBACK);
        EXPECT_GE(a->Index, lastIndex);  // in index order
        lastIndex = a->Index;
        EXPECT_EQ(a->DhcpEnabled, 0u);
        EXPECT_EQ(a->HaveWins, 0);
        EXPECT_NE(a->IpAddressList.IpAddress.String[0], '\0');
    }
    // The chain must reach every record the size made room for.
    EXPECT_EQ(count, size / sizeof(IP_ADAPTER_INFO));
}
