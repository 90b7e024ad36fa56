// The system monitor: one per engine initialisation (g_SystemMonitor, made
// by CGameMain::Init after the input devices and freed by its Release). It
// owns the diagnostic collector, answers the memory figures of the
// frame-rate monitor panel, keeps a processor-time counter of its own
// process, the list of network adapters taken at its initialisation and
// seven time-stamp section timers. Lives on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/diagnostics/iphlpapi.h"
#include "platform/diagnostics/pdh.h"
#include "platform/system/sysinfo.h"
#include "platform/wintypes.h"

struct IDirect3D9;
struct IDirect3DDevice9;
class CDxDiagInfo;

// Memory figures in bytes, each a 32-bit word; a figure of 4 GB or more
// reads 0xFFFFFFFF.
struct SystemMemoryStatus {
    uint32_t words[9];
};
enum SystemMemoryWord : int32_t {
    MEMORY_COMMIT_IN_USE = 0,    // page file total - available
    MEMORY_WORKING_SET = 1,      // own process; word 0 again when unknown
    MEMORY_AVAIL_PHYSICAL = 2,
    MEMORY_TOTAL_PHYSICAL = 3,
    MEMORY_AVAIL_PAGE_FILE = 4,
    MEMORY_TOTAL_PAGE_FILE = 5,
    MEMORY_AVAIL_SUM = 6,        // available physical + available page file
    MEMORY_TOTAL_SUM = 7,        // total physical + total page file
    MEMORY_TEXTURE = 8,          // the device's available texture memory
};
static_assert(sizeof(SystemMemoryStatus) == 36);

// The nine words from the memory status, the working set (when known) and
// the device's texture memory; sums are taken in 64 bits and every word is
// saturated to 32 bits.
void FillSystemMemoryStatus(const MEMORYSTATUS& memory, bool haveWorkingSet, uint64_t workingSet,
                            uint64_t textureMemory, SystemMemoryStatus* out);

// One network adapter as texts.
struct NetworkAdapterRecord {
    char name[260];         // the adapter's name
    char description[132];
    char type[16];          // the adapter type number
    char ipAddress[32];     // the first address
    char ipMask[32];        // its mask
    char macAddress[64];    // "00:1A:2B:3C:4D:5E"
    char gateway[32];       // the first gateway
    char winsServer[32];    // "N/A" without WINS
    char dhcpServer[32];    // "N/A" without DHCP
    char leaseObtained[32]; // "%4d/%02d/%02d/(%s) %02d:%02d:%02d"
    char leaseExpires[32];
};

// The record of one adapter of GetAdaptersInfo's chain.
void FillNetworkAdapterRecord(const IP_ADAPTER_INFO& adapter, NetworkAdapterRecord* record);
// A lease time as local time; a time that cannot be converted (null) gives
// year, month and day 0, hour, minute and second -1 and no weekday name.
void FormatLeaseTime(const struct tm* local, char* text, size_t capacity);

// Start, end and elapsed count of one section timer.
struct SectionTimer {
    uint32_t startHigh, startLow;
    uint32_t endHigh, endLow;
    uint32_t elapsed;  // low words' difference, modulo 2^32
};
constexpr int SECTION_TIMER_COUNT = 7;

class CSystemMonitor {
public:
    // Empties the adapter list and initialises.
    CSystemMonitor();
    // Cleanup, then the adapter list's storage.
    ~CSystemMonitor();
    CSystemMonitor(const CSystemMonitor&) = delete;
    CSystemMonitor& operator=(const CSystemMonitor&) = delete;

    // Takes the device wrapper's device and Direct3D object, opens the own
    // process, sets up the processor-time counter, lists the network
    // adapters, clears the timers and last fills the hardware capability
    // block.
    void Init();
    // Frees the collector, the process handle, the query, the adapter
    // records and the adapter buffer.
    void Cleanup();

    // The nine memory figures; 0 without a record. The frame-rate panel asks
    // every frame, so the figures are read from the system at most every
    // MEMORY_REFRESH_MS and the last reading is answered in between.
    BOOL GetMemoryStatus(SystemMemoryStatus* status);
    // The figures read from the system now.
    BOOL ReadMemoryStatus(SystemMemoryStatus* status);
    static constexpr DWORD MEMORY_REFRESH_MS = 500;
    // Makes and runs the diagnostic collector, once per monitor: 0 when the
    // monitor has one already, when it cannot be made, when the provider
    // cannot be initialised (the collector stays) or when the collection
    // failed; 1 when the collection succeeded.
    BOOL ReadDxDiag();

    // The own process's processor time in per cent of one processor, read
    // now (a new sample each call); 0 without a counter or data.
    int32_t GetCpuUsageLong();
    double GetCpuUsageDouble();

    // Section timers k = 0..6 (others are ignored; GetSectionTime answers 0).
    void StartSectionTimer(int k);
    void StopSectionTimer(int k);
    uint32_t GetSectionTime(int k) const;

    // A copy of adapter `index` of those listed at initialisation.
    BOOL GetAdapterRecord(int index, NetworkAdapterRecord* record) const;

    // The adapter list source; tests put their own chains here.
    using AdapterSource = DWORD (*)(IP_ADAPTER_INFO* buffer, ULONG* size);
    static AdapterSource s_pfnGetAdaptersInfo;

    IDirect3DDevice9* m_pDevice = nullptr;  // not owned
    IDirect3D9* m_pD3D = nullptr;           // not owned
    CDxDiagInfo* m_pDxDiag = nullptr;       // owned
    HANDLE m_hProcess = nullptr;            // owned
    PDH_HQUERY m_hQuery = nullptr;          // owned
    PDH_HCOUNTER m_hCounter = nullptr;
    uint8_t* m_pAdapterBuffer = nullptr;    // C heap, owned
    std::vector<std::unique_ptr<NetworkAdapterRecord>> m_Adapters;
    int32_t m_nAdapterCount = 0;
    uint32_t m_nAdapterBufferSize = 0;
    SectionTimer m_Timers[SECTION_TIMER_COUNT] = {};
    // The last reading of the memory figures and when it was taken.
    SystemMemoryStatus m_LastMemory = {};
    DWORD m_dwLastMemoryRead = 0;
    BOOL m_bMemoryRead = 0;

private:
    void OpenCpuCounter();
    int32_t EnumNetworkAdapters();
};

// The counter path of a program's processor time: "\Process(<executable
// name without folder and extension>)\% Processor Time".
void FormatProcessCounterPath(const char* executablePath, char* path, size_t capacity);

// The own process opened for querying (null when it cannot be).
HANDLE OpenOwnProcess();

// Room for the page-file text with its terminator.
constexpr size_t PAGE_FILE_TEXT_SIZE = 64;
// "%ldMB used, %ldMB available" (page file in use and available, whole
// megabytes) into `text` of PAGE_FILE_TEXT_SIZE bytes; 0 without a text.
BOOL FormatPageFileUsage(char* text);
// The same line from given figures in bytes.
void FormatPageFileText(uint64_t totalPageFile, uint64_t availPageFile, char* text);
