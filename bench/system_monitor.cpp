/*
 * Gathers figures on the machine and the running process and turns them into fixed-size records
 * and texts. Init opens the process handle and the counter query and lists the adapters once;
 * later calls read through those handles or copy from the stored list. The free functions only
 * convert values handed to them or open a handle, while the monitor's methods fetch the data and
 * keep the state. A handle or pointer that could not be obtained stays null, and the readers then
 * answer 0 or a substitute figure. Cleanup gives back what Init and ReadDxDiag acquired.
 */
#include "bench/system_monitor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bench/dxdiag_info.h"
#include "bench/hardware_caps.h"
#include "bench/system_time.h"
#include "graphics/d3d_device.h"
#include "platform/system/cpu.h"
#include "platform/system/kernel.h"
#include "platform/system/path.h"
#include "platform/diagnostics/psapi.h"

namespace {

// Only a first try: EnumNetworkAdapters enlarges the buffer when the adapter chain does not fit.
constexpr uint32_t kFirstAdapterBufferSize = 640;

// Clamps because a plain cast would wrap: exactly 4 GB would read as 0 instead of 0xFFFFFFFF.
uint32_t Saturate32(uint64_t value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value); }

// N comes from the array itself, so a longer text is cut to N - 1 characters and still terminated.
// Passing the text through "%s" keeps percent signs in it from being read as formats.
template <size_t N>
void PutText(char (&out)[N], const char* text)
{
    std::snprintf(out, N, "%s", text ? text : "");
}

}  // namespace

void FillSystemMemoryStatus(const MEMORYSTATUS& memory, bool haveWorkingSet, uint64_t workingSet,
                            uint64_t textureMemory, SystemMemoryStatus* out)
{
    const uint64_t totalPhys = memory.dwTotalPhys, availPhys = memory.dwAvailPhys;
    const uint64_t totalPage = memory.dwTotalPageFile, availPage = memory.dwAvailPageFile;
    // The comparison keeps the unsigned subtraction from wrapping to a huge figure should more be
    // available than the total.
    const uint64_t commit = totalPage > availPage ? totalPage - availPage : 0;
    out->words[MEMORY_COMMIT_IN_USE] = Saturate32(commit);
    // The substitute is read back from the commit word, so that word must be written first.
    out->words[MEMORY_WORKING_SET] = haveWorkingSet ? Saturate32(workingSet) : out->words[MEMORY_COMMIT_IN_USE];
    out->words[MEMORY_AVAIL_PHYSICAL] = Saturate32(availPhys);
    out->words[MEMORY_TOTAL_PHYSICAL] = Saturate32(totalPhys);
    out->words[MEMORY_AVAIL_PAGE_FILE] = Saturate32(availPage);
    out->words[MEMORY_TOTAL_PAGE_FILE] = Saturate32(totalPage);
    // Both operands were widened to 64 bits above, so 3 GB + 3 GB saturates to 0xFFFFFFFF rather
    // than wrapping to 2 GB.
    out->words[MEMORY_AVAIL_SUM] = Saturate32(availPhys + availPage);
    out->words[MEMORY_TOTAL_SUM] = Saturate32(totalPhys + totalPage);
    out->words[MEMORY_TEXTURE] = Saturate32(textureMemory);
}

void FormatLeaseTime(const struct tm* local, char* text, size_t capacity)
{
    if (!text || capacity == 0)
        return;
    if (!local) {
        // Gives "   0/00/00/() -1:-1:-1", which keeps the layout of a real time but cannot be
        // mistaken for one.
        std::snprintf(text, capacity, "%4d/%02d/%02d/(%s) %02d:%02d:%02d", 0, 0, 0, "", -1, -1, -1);
        return;
    }
    const int weekday = local->tm_wday;
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. The weekday is range-checked
    // before it indexes the name table.
    std::snprintf(text, capacity, "%4d/%02d/%02d/(%s) %02d:%02d:%02d", local->tm_year + 1900, local->tm_mon + 1,
                  local->tm_mday, weekday >= 0 && weekday < 7 ? g_WeekdayNames[weekday] : "", local->tm_hour,
                  local->tm_min, local->tm_sec);
}

void FillNetworkAdapterRecord(const IP_ADAPTER_INFO& adapter, NetworkAdapterRecord* record)
{
    std::memset(record, 0, sizeof(*record));
    PutText(record->name, adapter.AdapterName);
    PutText(record->description, adapter.Description);
    std::snprintf(record->type, sizeof(record->type), "%d", static_cast<int>(adapter.Type));
    PutText(record->ipAddress, adapter.IpAddressList.IpAddress.String);
    PutText(record->ipMask, adapter.IpAddressList.IpMask.String);
    const BYTE* a = adapter.Address;
    std::snprintf(record->macAddress, sizeof(record->macAddress), "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2],
                  a[3], a[4], a[5]);
    PutText(record->gateway, adapter.GatewayList.IpAddress.String);
    PutText(record->winsServer, adapter.HaveWins ? adapter.PrimaryWinsServer.IpAddress.String : "N/A");
    PutText(record->dhcpServer, adapter.DhcpEnabled ? adapter.DhcpServer.IpAddress.String : "N/A");
    struct tm local {};
    time_t when = adapter.LeaseObtained;
    // localtime_r answers null for a time it cannot convert, which selects the placeholder text.
    // Sharing one tm between both leases works because the first is already formatted when the
    // second is converted.
    FormatLeaseTime(localtime_r(&when, &local), record->leaseObtained, sizeof(record->leaseObtained));
    when = adapter.LeaseExpires;
    FormatLeaseTime(localtime_r(&when, &local), record->leaseExpires, sizeof(record->leaseExpires));
}

void FormatProcessCounterPath(const char* executablePath, char* path, size_t capacity)
{
    std::string name = executablePath ? executablePath : "";
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Only the last extension goes, and a leading dot is kept: "C:\apps\bench.v2.exe" becomes
    // "bench.v2", and ".tool" stays whole.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    std::snprintf(path, capacity, "\\Process(%s)\\%% Processor Time", name.c_str());
}

// These two rights are what GetProcessMemoryInfo needs. OpenProcess returns a real handle, which
// the caller has to close.
HANDLE OpenOwnProcess() { return OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId()); }

void FormatPageFileText(uint64_t totalPageFile, uint64_t availPageFile, char* text)
{
    const uint64_t used = totalPageFile > availPageFile ? totalPageFile - availPageFile : 0;
    // The shift by 20 drops the fraction: 1,572,864 bytes (1.5 MB) prints as 1MB.
    std::snprintf(text, PAGE_FILE_TEXT_SIZE, "%ldMB used, %ldMB available", static_cast<long>(used >> 20),
                  static_cast<long>(availPageFile >> 20));
}

BOOL FormatPageFileUsage(char* text)
{
    if (!text)
        return FALSE;
    MEMORYSTATUS memory{};
    GlobalMemoryStatus(&memory);
    FormatPageFileText(memory.dwTotalPageFile, memory.dwAvailPageFile, text);
    return TRUE;
}

// ---- The monitor -------------------------------------------------------------------

CSystemMonitor::AdapterSource CSystemMonitor::s_pfnGetAdaptersInfo = &GetAdaptersInfo;

CSystemMonitor::CSystemMonitor()
{
    m_Adapters.clear();
    Init();
}

CSystemMonitor::~CSystemMonitor()
{
    Cleanup();
    m_Adapters.clear();
    m_Adapters.shrink_to_fit();
}

// Overwrites the handles and pointers without releasing them and appends to the adapter list, so a
// monitor already in use needs Cleanup before another Init.
void CSystemMonitor::Init()
{
    m_pDxDiag = nullptr;
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    m_pD3D = g_pD3DDevice ? g_pD3DDevice->m_pD3D : nullptr;
    m_hProcess = OpenOwnProcess();
    OpenCpuCounter();
    m_nAdapterBufferSize = kFirstAdapterBufferSize;
    m_pAdapterBuffer = static_cast<uint8_t*>(std::malloc(kFirstAdapterBufferSize));
    // Needs the buffer allocated just above; if that allocation failed, the count is 0.
    m_nAdapterCount = EnumNetworkAdapters();
    std::memset(m_Timers, 0, sizeof(m_Timers));
    DetectHardwareCaps(this);
}

// Each released pointer is set to null, so the destructor can run this again after an explicit
// call.
void CSystemMonitor::Cleanup()
{
    if (m_pDxDiag) {
        m_pDxDiag->Cleanup();
        delete m_pDxDiag;
        m_pDxDiag = nullptr;
    }
    if (m_hProcess) {
        CloseHandle(m_hProcess);
        m_hProcess = nullptr;
    }
    if (m_hQuery) {
        // Closing the query also frees its counters, so the counter handle is only cleared.
        PdhCloseQuery(m_hQuery);
        m_hQuery = nullptr;
        m_hCounter = nullptr;
    }
    m_Adapters.clear();
    std::free(m_pAdapterBuffer);
    m_pAdapterBuffer = nullptr;
}

void CSystemMonitor::OpenCpuCounter()
{
    if (PdhOpenQueryA(nullptr, 0, &m_hQuery) != ERROR_SUCCESS) {
        m_hQuery = nullptr;
        return;
    }
    char executable[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, executable, sizeof(executable));
    char path[MAX_PATH + 64];
    FormatProcessCounterPath(executable, path, sizeof(path));
    // Without its counter the query is closed too, so a non-null m_hQuery means that both handles
    // are usable.
    if (PdhAddCounterA(m_hQuery, path, 0, &m_hCounter) != ERROR_SUCCESS) {
        PdhCloseQuery(m_hQuery);
        m_hQuery = nullptr;
        m_hCounter = nullptr;
        return;
    }
    // A rate counter needs a first sample.
    PdhCollectQueryData(m_hQuery);
}

int32_t CSystemMonitor::EnumNetworkAdapters()
{
    if (!m_pAdapterBuffer)
        return 0;
    ULONG size = m_nAdapterBufferSize;
    DWORD result = s_pfnGetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(m_pAdapterBuffer), &size);
    // On overflow the call has stored the needed size in size; the buffer is grown to it and the
    // call repeated once.
    if (result == ERROR_BUFFER_OVERFLOW) {
        auto* grown = static_cast<uint8_t*>(std::realloc(m_pAdapterBuffer, size));
        // A failed realloc leaves the old block intact and still owned by the member, so Cleanup
        // frees it.
        if (!grown)
            return 0;
        m_pAdapterBuffer = grown;
        m_nAdapterBufferSize = size;
        result = s_pfnGetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(m_pAdapterBuffer), &size);
    }
    if (result != ERROR_SUCCESS)
        return 0;
    int32_t count = 0;
    for (const IP_ADAPTER_INFO* a = reinterpret_cast<const IP_ADAPTER_INFO*>(m_pAdapterBuffer); a; a = a->Next) {
        std::unique_ptr<NetworkAdapterRecord> record(new (std::nothrow) NetworkAdapterRecord);
        // An adapter without memory for its record is skipped and not counted, keeping the count
        // equal to the records stored.
        if (!record)
            continue;
        FillNetworkAdapterRecord(*a, record.get());
        m_Adapters.push_back(std::move(record));
        ++count;
    }
    return count;
}

BOOL CSystemMonitor::GetMemoryStatus(SystemMemoryStatus* status)
{
    if (!status)
        return FALSE;
    const DWORD now = timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x100 is 512 ms, so a refresh is due. The flag forces the first reading whatever the clock
    // says.
    if (!m_bMemoryRead || now - m_dwLastMemoryRead >= MEMORY_REFRESH_MS) {
        ReadMemoryStatus(&m_LastMemory);
        m_dwLastMemoryRead = now;
        m_bMemoryRead = 1;
    }
    *status = m_LastMemory;
    return TRUE;
}

BOOL CSystemMonitor::ReadMemoryStatus(SystemMemoryStatus* status)
{
    if (!status)
        return FALSE;
    MEMORYSTATUS memory{};
    memory.dwLength = 32;
    GlobalMemoryStatus(&memory);
    PROCESS_MEMORY_COUNTERS counters{};
    const bool haveWorkingSet = m_hProcess && GetProcessMemoryInfo(m_hProcess, &counters, sizeof(counters)) == TRUE;
    const uint64_t texture = m_pDevice ? m_pDevice->GetAvailableTextureMem() : 0;
    FillSystemMemoryStatus(memory, haveWorkingSet, counters.WorkingSetSize, texture, status);
    return TRUE;
}

BOOL CSystemMonitor::ReadDxDiag()
{
    // A collector left by a failed attempt also blocks a retry until Cleanup removes it.
    if (m_pDxDiag)
        return FALSE;
    m_pDxDiag = new (std::nothrow) CDxDiagInfo();
    if (!m_pDxDiag)
        return FALSE;
    if (FAILED(m_pDxDiag->Init(TRUE)))
        return FALSE;
    return SUCCEEDED(CollectDxDiagInfo(m_pDxDiag)) ? TRUE : FALSE;
}

int32_t CSystemMonitor::GetCpuUsageLong()
{
    if (!m_hQuery)
        return 0;
    // The percentage covers the time since the previous sample, whether that was taken here, in
    // GetCpuUsageDouble or when the counter was opened.
    PdhCollectQueryData(m_hQuery);
    PDH_FMT_COUNTERVALUE value{};
    if (PdhGetFormattedCounterValue(m_hCounter, PDH_FMT_LONG, nullptr, &value) != ERROR_SUCCESS)
        return 0;
    return value.longValue;
}

double CSystemMonitor::GetCpuUsageDouble()
{
    if (!m_hQuery)
        return 0.0;
    PdhCollectQueryData(m_hQuery);
    PDH_FMT_COUNTERVALUE value{};
    if (PdhGetFormattedCounterValue(m_hCounter, PDH_FMT_DOUBLE, nullptr, &value) != ERROR_SUCCESS)
        return 0.0;
    return value.doubleValue;
}

void CSystemMonitor::StartSectionTimer(int k)
{
    if (k < 0 || k >= SECTION_TIMER_COUNT)
        return;
    const uint64_t now = ReadTimeStampCounter();
    m_Timers[k].startHigh = static_cast<uint32_t>(now >> 32);
    m_Timers[k].startLow = static_cast<uint32_t>(now);
}

void CSystemMonitor::StopSectionTimer(int k)
{
    if (k < 0 || k >= SECTION_TIMER_COUNT)
        return;
    const uint64_t now = ReadTimeStampCounter();
    m_Timers[k].endHigh = static_cast<uint32_t>(now >> 32);
    m_Timers[k].endLow = static_cast<uint32_t>(now);
    // Unsigned subtraction survives one wrap of the low word: from 0xFFFFFFF0 to 0x10 gives 32
    // ticks. Sections of 2^32 ticks or more lose the whole multiples.
    m_Timers[k].elapsed = m_Timers[k].endLow - m_Timers[k].startLow;
}

uint32_t CSystemMonitor::GetSectionTime(int k) const
{
    // While a section is being timed again, this still answers its last completed measurement.
    return k >= 0 && k < SECTION_TIMER_COUNT ? m_Timers[k].elapsed : 0;
}

BOOL CSystemMonitor::GetAdapterRecord(int index, NetworkAdapterRecord* record) const
{
    // Cleanup empties the list but leaves the count as it was, so the index is tested against
    // both.
    if (!record || index < 0 || index >= m_nAdapterCount || static_cast<size_t>(index) >= m_Adapters.size())
        return FALSE;
    *record = *m_Adapters[static_cast<size_t>(index)];
    return TRUE;
}
