// The system monitor: memory words, network adapter records, the section
// timers, the page-file text and the hardware capability block.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/hardware_caps.h"
#include "bench/system_monitor.h"
#include "platform/d3d9/d3d9.h"
#include "platform/system/kernel.h"

namespace {

// The constant is 64 bits wide so that products such as 24576 * MB (24 GB) do not wrap at 4 GB.
constexpr uint64_t MB = 1ull << 20;

// Fields not given here stay zero through the value initialization.
MEMORYSTATUS Memory(uint64_t totalPhys, uint64_t availPhys, uint64_t totalPage, uint64_t availPage)
{
    MEMORYSTATUS m{};
    m.dwLength = 32;
    m.dwTotalPhys = totalPhys;
    m.dwAvailPhys = availPhys;
    m.dwTotalPageFile = totalPage;
    m.dwAvailPageFile = availPage;
    return m;
}

// Adapter chains handed to the monitor instead of the machine's.
std::vector<IP_ADAPTER_INFO> g_fakeAdapters;
// Counts calls to the fake, which shows whether the monitor asked a second time with a larger
// buffer.
int g_fakeCalls = 0;
DWORD g_fakeResult = ERROR_SUCCESS;

// Follows the contract of GetAdaptersInfo: a buffer that is too small gets the needed byte count
// in *size and ERROR_BUFFER_OVERFLOW, with nothing copied.
DWORD FakeAdapters(IP_ADAPTER_INFO* buffer, ULONG* size)
{
    ++g_fakeCalls;
    // A forced result returns before buffer or size is touched, as for a machine without adapters.
    if (g_fakeResult != ERROR_SUCCESS)
        return g_fakeResult;
    const ULONG needed = static_cast<ULONG>(g_fakeAdapters.size() * sizeof(IP_ADAPTER_INFO));
    if (*size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < g_fakeAdapters.size(); ++i) {
        buffer[i] = g_fakeAdapters[i];
        // The links have to point into the caller's buffer, so they are rebuilt after each copy;
        // the last one is null and ends the chain.
        buffer[i].Next = i + 1 < g_fakeAdapters.size() ? &buffer[i + 1] : nullptr;
    }
    return ERROR_SUCCESS;
}

// Builds one adapter with fixed mask, gateway and hardware address. HaveWins, DhcpEnabled and the
// lease times stay zero until a test sets them.
IP_ADAPTER_INFO Adapter(const char* name, const char* ip)
{
    IP_ADAPTER_INFO a{};
    std::snprintf(a.AdapterName, sizeof(a.AdapterName), "%s", name);
    std::snprintf(a.Description, sizeof(a.Description), "%s card", name);
    std::snprintf(a.IpAddressList.IpAddress.String, 16, "%s", ip);
    std::snprintf(a.IpAddressList.IpMask.String, 16, "255.255.255.0");
    std::snprintf(a.GatewayList.IpAddress.String, 16, "192.168.0.1");
    a.Type = MIB_IF_TYPE_ETHERNET;
    const BYTE mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(a.Address, mac, 6);
    a.AddressLength = 6;
    return a;
}

// Swaps the monitor's adapter source for the fake while in scope. The function pointer is static
// and the monitor reads its adapters during construction, so this object must be declared before
// the monitor. The constructor also clears the fake's call count, result and list, which keeps
// tests independent of each other.
class FakeAdapterSource {
public:
    // The initializer saves the old pointer before the body overwrites it.
    FakeAdapterSource() : m_saved(CSystemMonitor::s_pfnGetAdaptersInfo)
    {
        CSystemMonitor::s_pfnGetAdaptersInfo = &FakeAdapters;
        g_fakeCalls = 0;
        g_fakeResult = ERROR_SUCCESS;
        g_fakeAdapters.clear();
    }
    ~FakeAdapterSource() { CSystemMonitor::s_pfnGetAdaptersInfo = m_saved; }

private:
    CSystemMonitor::AdapterSource m_saved;
};

}  // namespace

TEST(SystemMemory, NineWordsFromTheMemoryStatus)
{
    // 256 MB physical with 100 MB available, a 512 MB commit limit with
    // 200 MB available, a 40 MB working set and 64 MB of texture memory.
    SystemMemoryStatus s{};
    FillSystemMemoryStatus(Memory(256 * MB, 100 * MB, 512 * MB, 200 * MB), true, 40 * MB, 64 * MB, &s);
    // Three words are derived. Word 0 is the commit in use, 512 - 200 = 312 MB; word 6 adds the
    // available figures, 100 + 200 = 300 MB; word 7 adds the totals, 256 + 512 = 768 MB. The
    // others are passed through as bytes.
    const uint32_t expected[9] = {312u << 20, 40u << 20, 100u << 20, 256u << 20, 200u << 20,
                                  512u << 20, 300u << 20, 768u << 20, 64u << 20};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(s.words[i], expected[i]) << "word " << i;
    // Without the working set, word 1 repeats word 0.
    FillSystemMemoryStatus(Memory(256 * MB, 100 * MB, 512 * MB, 200 * MB), false, 0, 0, &s);
    EXPECT_EQ(s.words[MEMORY_WORKING_SET], 312u << 20);
}

// Each word is worked out in 64 bits and then clamped to 0xFFFFFFFF. In the first case the
// available sum is 2048 + 2048 = 4096 MB, exactly 2^32, which a plain cast would turn into 0. In
// the last, 32768 - 12288 = 20480 MB in use, which is clamped as well.
TEST(SystemMemory, FiguresOfFourGigabytesAndMoreSaturate)
{
    struct Case {
        uint64_t totalPhys, availPhys, totalPage, availPage;
        uint32_t words[8];
    } cases[] = {
        // 3 GB + 3 GB: the sums pass 4 GB although no figure does.
        {3072 * MB, 2048 * MB, 3072 * MB, 2048 * MB,
         {1024u << 20, 1024u << 20, 2048u << 20, 3072u << 20, 2048u << 20, 3072u << 20, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        // Exactly 4 GB is one more than a word holds.
        {4096 * MB, 1 * MB, 4096 * MB, 4096 * MB,
         {0, 0, 1u << 20, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        // One byte under 4 GB still fits.
        {4096 * MB - 1, 0, 4096 * MB - 1, 4096 * MB - 1,
         {0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        // 24 GB physical and 20 GB in use.
        {24576 * MB, 4096 * MB, 32768 * MB, 12288 * MB,
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        SystemMemoryStatus s{};
        // No working set is passed, which is why words 0 and 1 are equal in each row of the table.
        // The 6 GB of texture memory exceeds a word in every case, so word 8 is checked apart from
        // the table.
        FillSystemMemoryStatus(Memory(c.totalPhys, c.availPhys, c.totalPage, c.availPage), false, 0, 6ull << 30, &s);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.words[i], c.words[i]) << "total " << c.totalPhys << ", word " << i;
        EXPECT_EQ(s.words[MEMORY_TEXTURE], 0xFFFFFFFFu);
    }
}

TEST(SystemMemory, TheMonitorReadsThisMachine)
{
    CSystemMonitor monitor;
    EXPECT_EQ(monitor.GetMemoryStatus(nullptr), FALSE);
    SystemMemoryStatus s{};
    ASSERT_EQ(monitor.GetMemoryStatus(&s), TRUE);
    MEMORYSTATUS m{};
    GlobalMemoryStatus(&m);
    // Total physical memory is the figure to compare, because it holds still between the two
    // readings while the available figures move.
    const uint64_t total = m.dwTotalPhys;
    // The expected value is clamped in the same way, so the test also holds on machines with 4 GB
    // or more.
    EXPECT_EQ(s.words[MEMORY_TOTAL_PHYSICAL], total >= (1ull << 32) ? 0xFFFFFFFFu : static_cast<uint32_t>(total));
    EXPECT_GT(s.words[MEMORY_WORKING_SET], 0u);
    EXPECT_NE(s.words[MEMORY_WORKING_SET], s.words[MEMORY_COMMIT_IN_USE]);  // the own process was read
    EXPECT_EQ(s.words[MEMORY_TEXTURE], 0u);  // no device in this test
}

// Between readings the monitor answers its last one; a reading older than
// the refresh time is replaced by a new one.
TEST(SystemMemory, ReadingsAreKeptForTheRefreshTime)
{
    CSystemMonitor monitor;
    SystemMemoryStatus marker{};
    for (uint32_t& w : marker.words)
        w = 12345;
    // Plants a recognizable reading in the monitor's cache. All three members are needed: the
    // words, the flag that a reading exists, and the time it was taken.
    monitor.m_LastMemory = marker;
    monitor.m_bMemoryRead = 1;
    monitor.m_dwLastMemoryRead = timeGetTime();
    SystemMemoryStatus s{};
    ASSERT_EQ(monitor.GetMemoryStatus(&s), TRUE);
    EXPECT_EQ(s.words[MEMORY_TOTAL_PHYSICAL], 12345u);
    // Back-dates the reading by one millisecond more than the refresh time, so it expires without
    // the test having to wait.
    monitor.m_dwLastMemoryRead = timeGetTime() - CSystemMonitor::MEMORY_REFRESH_MS - 1;
    ASSERT_EQ(monitor.GetMemoryStatus(&s), TRUE);
    SystemMemoryStatus fresh{};
    // ReadMemoryStatus gives a reading to compare with, and the last check confirms that the
    // marker is gone.
    ASSERT_EQ(monitor.ReadMemoryStatus(&fresh), TRUE);
    EXPECT_EQ(s.words[MEMORY_TOTAL_PHYSICAL], fresh.words[MEMORY_TOTAL_PHYSICAL]);
    EXPECT_NE(s.words[MEMORY_TOTAL_PHYSICAL], 12345u);
}

TEST(NetworkAdapters, RecordTexts)
{
    IP_ADAPTER_INFO a = Adapter("eth0", "192.168.0.23");
    NetworkAdapterRecord r{};
    FillNetworkAdapterRecord(a, &r);
    EXPECT_STREQ(r.name, "eth0");
    EXPECT_STREQ(r.description, "eth0 card");
    // The type is the interface number as decimal text; MIB_IF_TYPE_ETHERNET is 6.
    EXPECT_STREQ(r.type, "6");
    EXPECT_STREQ(r.ipAddress, "192.168.0.23");
    EXPECT_STREQ(r.ipMask, "255.255.255.0");
    // Each address byte becomes two uppercase hex digits, with a leading zero where needed, so
    // 0x00 gives "00".
    EXPECT_STREQ(r.macAddress, "00:1A:2B:3C:4D:5E");
    EXPECT_STREQ(r.gateway, "192.168.0.1");
    // Both servers read "N/A" while HaveWins and DhcpEnabled are 0.
    EXPECT_STREQ(r.winsServer, "N/A");
    EXPECT_STREQ(r.dhcpServer, "N/A");
    a.HaveWins = 1;
    std::strcpy(a.PrimaryWinsServer.IpAddress.String, "10.0.0.2");
    a.DhcpEnabled = 1;
    std::strcpy(a.DhcpServer.IpAddress.String, "10.0.0.1");
    // Filling the same record again must replace the earlier "N/A" texts.
    FillNetworkAdapterRecord(a, &r);
    EXPECT_STREQ(r.winsServer, "10.0.0.2");
    EXPECT_STREQ(r.dhcpServer, "10.0.0.1");
}

TEST(NetworkAdapters, LeaseTimesAsLocalTime)
{
    // Wednesday 5 March 2003, 09:07:02 local time.
    struct tm local {};
    // tm_year counts from 1900 and tm_mon from 0, so 103 and 2 mean March 2003.
    local.tm_year = 103;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 2;
    // -1 lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const time_t when = mktime(&local);
    IP_ADAPTER_INFO a = Adapter("eth0", "10.1.1.1");
    a.LeaseObtained = when;
    // Four days of 86400 seconds lead from the 5th to the 9th. The clock time stays the same as
    // long as the local zone has no clock change in between.
    a.LeaseExpires = when + 86400 * 4;  // Sunday
    NetworkAdapterRecord r{};
    FillNetworkAdapterRecord(a, &r);
    EXPECT_STREQ(r.leaseObtained, "2003/03/05/(Wed) 09:07:02");
    EXPECT_STREQ(r.leaseExpires, "2003/03/09/(Sun) 09:07:02");
    // A time that cannot be converted: zero date, -1 time and no weekday.
    char text[32];
    // A null time shows the padding of each field: the year is filled with blanks to four places,
    // the month and day with zeros to two, and -1 already takes up two characters.
    FormatLeaseTime(nullptr, text, sizeof(text));
    EXPECT_STREQ(text, "   0/00/00/() -1:-1:-1");
}

TEST(NetworkAdapters, TheListGrowsItsBufferAndKeepsEveryAdapter)
{
    FakeAdapterSource source;
    // Three adapters do not fit in the first 640 bytes.
    g_fakeAdapters = {Adapter("eth0", "10.0.0.5"), Adapter("eth1", "10.0.1.5"), Adapter("wlan0", "10.0.2.5")};
    CSystemMonitor monitor;
    // The first call is refused and reports the size it needs; the second, with the larger buffer,
    // fills the list. Both happen inside the constructor.
    EXPECT_EQ(g_fakeCalls, 2);
    EXPECT_EQ(monitor.m_nAdapterCount, 3);
    // The buffer grows to exactly the size the source asked for.
    EXPECT_EQ(monitor.m_nAdapterBufferSize, 3 * sizeof(IP_ADAPTER_INFO));
    NetworkAdapterRecord r{};
    // Indexes run from 0 to count - 1, so 2 is the last of three, and both 3 and -1 are refused.
    ASSERT_EQ(monitor.GetAdapterRecord(2, &r), TRUE);
    EXPECT_STREQ(r.name, "wlan0");
    EXPECT_STREQ(r.ipAddress, "10.0.2.5");
    EXPECT_EQ(monitor.GetAdapterRecord(3, &r), FALSE);
    EXPECT_EQ(monitor.GetAdapterRecord(-1, &r), FALSE);

    // No adapters, or no support: an empty list.
    for (DWORD result : {ERROR_NO_DATA, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER}) {
        // The fake now fails before looking at its list, so the three adapters still stored there
        // must not show up in the new monitor.
        g_fakeResult = result;
        CSystemMonitor empty;
        EXPECT_EQ(empty.m_nAdapterCount, 0) << result;
        EXPECT_EQ(empty.GetAdapterRecord(0, &r), FALSE);
    }
}

TEST(SectionTimers, ElapsedIsTheLowWordsDifference)
{
    CSystemMonitor monitor;
    for (int k = 0; k < SECTION_TIMER_COUNT; ++k)
        EXPECT_EQ(monitor.GetSectionTime(k), 0u);
    monitor.StartSectionTimer(3);
    monitor.StopSectionTimer(3);
    // Only the low 32-bit words are subtracted, as unsigned numbers, so the result is right for
    // any section shorter than 2^32 ticks.
    EXPECT_EQ(monitor.GetSectionTime(3), monitor.m_Timers[3].endLow - monitor.m_Timers[3].startLow);
    // The low words wrap: end 0x00000010 after start 0xFFFFFFF0 is 0x20.
    monitor.m_Timers[5].startLow = 0xFFFFFFF0u;
    // A high word that differs from the end's must have no influence on the result.
    monitor.m_Timers[5].startHigh = 7;
    monitor.StopSectionTimer(5);
    // Stopping writes the real counter into endLow, so the expected value is stated relative to
    // it: subtracting 0xFFFFFFF0 equals adding 0x10 modulo 2^32.
    EXPECT_EQ(monitor.m_Timers[5].elapsed, monitor.m_Timers[5].endLow + 0x10u);
    // Timers outside 0..6 are ignored.
    monitor.StartSectionTimer(7);
    monitor.StopSectionTimer(-1);
    EXPECT_EQ(monitor.GetSectionTime(7), 0u);
}

TEST(SystemTexts, PageFileAndCounterPath)
{
    struct Page {
        uint64_t total, avail;
        const char* text;
    } pages[] = {
        {512 * MB, 200 * MB, "312MB used, 200MB available"},
        {512 * MB + MB - 1, 200 * MB, "312MB used, 200MB available"},  // whole megabytes, truncated
        {24576 * MB, 20480 * MB, "4096MB used, 20480MB available"},     // no 32-bit limit
        {100 * MB, 100 * MB, "0MB used, 100MB available"},
    };
    // The used part is total minus available, cut to whole megabytes after the subtraction: one
    // byte short of 513 MB less 200 MB is one byte short of 313 MB and prints as 312.
    for (const Page& p : pages) {
        char text[PAGE_FILE_TEXT_SIZE];
        FormatPageFileText(p.total, p.avail, text);
        EXPECT_STREQ(text, p.text);
    }
    EXPECT_EQ(FormatPageFileUsage(nullptr), FALSE);
    char live[PAGE_FILE_TEXT_SIZE];
    EXPECT_EQ(FormatPageFileUsage(live), TRUE);
    // The live numbers vary, so only the fixed part of the text is checked.
    EXPECT_NE(std::strstr(live, "MB used, "), nullptr);

    struct Path {
        const char* executable;
        const char* path;
    } paths[] = {
        {"C:\\Program Files\\Bench\\TessaronBench.exe", "\\Process(TessaronBench)\\% Processor Time"},
        {"/work/build/TessaronBench", "\\Process(TessaronBench)\\% Processor Time"},
        {"tool.v2.exe", "\\Process(tool.v2)\\% Processor Time"},
    };
    // The instance name is the file name after the last slash or backslash, less its last
    // extension only: "tool.v2.exe" keeps "tool.v2", and a name without a dot stays whole.
    for (const Path& p : paths) {
        char text[MAX_PATH];
        FormatProcessCounterPath(p.executable, text, sizeof(text));
        EXPECT_STREQ(text, p.path);
    }
}

TEST(SystemMonitor, TheOwnProcessCounterIsOpenAndReadable)
{
    CSystemMonitor monitor;
    ASSERT_NE(monitor.m_hQuery, nullptr);  // this test program's own name
    ASSERT_NE(monitor.m_hProcess, nullptr);
    // volatile keeps the compiler from dropping the loop, so the process really uses processor
    // time before the counter is read.
    volatile double sink = 0;
    for (int i = 0; i < 2000000; ++i)
        sink = sink + i * 0.5;
    // The load depends on the machine, so the test only asks for a value that is not negative.
    EXPECT_GE(monitor.GetCpuUsageDouble(), 0.0);
    EXPECT_GE(monitor.GetCpuUsageLong(), 0);
    // After Cleanup the handles are null and both usage calls answer 0 instead of querying a
    // closed counter.
    monitor.Cleanup();
    EXPECT_EQ(monitor.m_hQuery, nullptr);
    EXPECT_EQ(monitor.m_pAdapterBuffer, nullptr);
    EXPECT_EQ(monitor.GetCpuUsageLong(), 0);
    EXPECT_EQ(monitor.GetCpuUsageDouble(), 0.0);
}

// The flags are cumulative. Pixel shader 1.4 sets bytes 2 to 5, 2.0 adds byte 6 and 3.0 byte 7;
// vertex shader 1.1 sets byte 8, 2.0 adds byte 9 and 3.0 byte 10. D3DPS_VERSION(0, 0) is not a
// zero word, since the macro sets the high bits, yet it must yield no pixel flags.
TEST(HardwareCaps, ShaderVersionFlags)
{
    struct Case {
        uint32_t ps, vs;
        uint8_t flags[9];  // bytes 2..10
    } cases[] = {
        {D3DPS_VERSION(1, 4), D3DVS_VERSION(1, 1), {1, 1, 1, 1, 0, 0, 1, 0, 0}},
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {D3DPS_VERSION(0, 0), D3DVS_VERSION(1, 1), {0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {D3DPS_VERSION(2, 0), D3DVS_VERSION(2, 0), {1, 1, 1, 1, 1, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        uint8_t caps[16] = {};
        SetShaderCaps(c.ps, c.vs, caps);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(caps[2 + i], c.flags[i]) << std::hex << c.ps << " " << c.vs << " byte " << 2 + i;
    }
}

TEST(HardwareCaps, TheMonitorFillsTheBlock)
{
    // The block is filled with a nonzero pattern first, so the zeros found later prove that the
    // constructor wrote those bytes.
    std::memset(g_HardwareCaps, 0xAB, sizeof(g_HardwareCaps));
    CSystemMonitor monitor;  // without a device: no shader flags
#if defined(__x86_64__)
    // MMX and SSE belong to the x86-64 baseline, so both flags can be expected there without
    // asking the processor.
    EXPECT_EQ(g_HardwareCaps[HWCAPS_MMX], 1);
    EXPECT_EQ(g_HardwareCaps[HWCAPS_SSE], 1);
#endif
    for (int i = 2; i <= 10; ++i)
        EXPECT_EQ(g_HardwareCaps[i], 0) << i;
    EXPECT_EQ(g_HardwareCaps[HWCAPS_INTERNET], IsNetworkAvailable() ? 1 : 0);
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(g_HardwareCaps[i], 0) << i;
    // Without a device even version 1.1 is unsupported, and a null monitor gives FALSE for version
    // 0 too.
    EXPECT_EQ(SupportsPixelShaderVersion(&monitor, D3DPS_VERSION(1, 1)), FALSE);
    EXPECT_EQ(SupportsVertexShaderVersion(nullptr, 0), FALSE);
}
