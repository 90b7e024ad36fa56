/*
 * Collects the machine's system, display and sound details from the DxDiag provider and turns them
 * into the benchmark's fixed-width texts. Init must succeed first, as it yields the provider and
 * root container that CollectDxDiagInfo insists on; the readers then fill the shared CDxDiagInfo,
 * and FillBenchSystemRecord copies chosen texts out of it. A reader that returns a failure does
 * not stop the others, and what it had read stays. Cleanup drops the collected data along with the
 * COM objects, so the copy has to come before it.
 */
#include "bench/dxdiag_info.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <type_traits>

#include "bench/system_monitor.h"
#include "platform/window/afxwin.h"

CDxDiagInfo::CDxDiagInfo() = default;

CDxDiagInfo::~CDxDiagInfo() { Cleanup(); }

HRESULT CDxDiagInfo::Init(BOOL allowWhqlChecks)
{
    // S_OK and S_FALSE both need a matching CoUninitialize. A negative result, such as COM already
    // running in another mode on this thread, is not fatal: the creation call below decides.
    if (CoInitialize(nullptr) >= 0)
        m_bComInitialised = 1;
    HRESULT hr = CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                  reinterpret_cast<void**>(&m_pProvider));
    // An early return leaves what was acquired so far in the members, for Cleanup or the
    // destructor to release.
    if (FAILED(hr))
        return hr;
    if (!m_pProvider)
        return E_POINTER;
    DXDIAG_INIT_PARAMS params{};
    params.dwSize = sizeof(params);
    params.dwDxDiagHeaderVersion = DXDIAG_DX9_SDK_VERSION;
    params.bAllowWHQLChecks = allowWhqlChecks;
    params.pReserved = nullptr;
    hr = m_pProvider->Initialize(&params);
    if (FAILED(hr))
        return hr;
    return m_pProvider->GetRootContainer(&m_pRoot);
}

void CDxDiagInfo::Cleanup()
{
    // The COM pointers go first and CoUninitialize last, since releasing an object after COM has
    // shut down may call into an unloaded library. Clearing the flag keeps the destructor from
    // uninitialising again after an explicit Cleanup.
    SafeRelease(m_pRoot);
    SafeRelease(m_pProvider);
    m_pSystemInfo.reset();
    m_DisplayDevices.clear();
    m_DisplayDevices.shrink_to_fit();
    m_SoundDevices.clear();
    m_SoundDevices.shrink_to_fit();
    m_CaptureDevices.clear();
    m_CaptureDevices.shrink_to_fit();
    if (m_bComInitialised) {
        CoUninitialize();
        m_bComInitialised = 0;
    }
}

namespace {

// Each child of the named container into one record of the list.
template <class Record>
HRESULT ReadDeviceList(IDxDiagContainer* root, const wchar_t* name, std::vector<std::unique_ptr<Record>>& list,
                       const DxDiagField* fields, size_t count)
{
    return ReadDxDiagNamedChildren(root, name, list, DxDiagTableReader<Record>(fields, count));
}

}  // namespace

HRESULT ReadDxDiagSystemInfo(CDxDiagInfo* info)
{
    // Stored in info before any property is read, so a partial record survives a failure, and
    // zeroed so that CollectDxDiagInfo can recognise an untouched one.
    info->m_pSystemInfo = MakeZeroedDxDiagRecord<DxDiagSystemInfo>();
    if (!info->m_pSystemInfo)
        return E_OUTOFMEMORY;
    ScopedRef<IDxDiagContainer> container;
    if (FAILED(info->m_pRoot->GetChildContainer(L"DxDiag_SystemInfo", container.Out())) || !container)
        return E_FAIL;
    DxDiagSystemInfo* record = info->m_pSystemInfo.get();
    HRESULT hr = ReadDxDiagFields(container.Get(), g_DxDiagSystemFields, g_DxDiagSystemFieldCount, record);
    static const wchar_t* const kParts[4] = {L"0_31", L"32_63", L"64_95", L"96_127"};
    for (int k = 0; k < 16 && SUCCEEDED(hr); ++k) {
        wchar_t name[96];
        // k + 9 is printed as two hex digits: k = 0 gives 0x80000009, k = 7 gives 0x80000010 and k
        // = 15 gives 0x80000018.
        std::swprintf(name, 96, L"ExtendedCPUFunctionBitmasks_0x800000%0.2x_bits", k + 9);
        const size_t base = std::wcslen(name);
        for (int part = 0; part < 4 && SUCCEEDED(hr); ++part) {
            // Overwrites the previous suffix in place, giving names such as
            // ExtendedCPUFunctionBitmasks_0x80000009_bits0_31. wcsncpy fills the rest of the
            // buffer with zeros, and the longest name has 49 characters, so the result is
            // terminated.
            std::wcsncpy(name + base, kParts[part], 96 - base);
            hr = GetDxDiagPropDword(container.Get(), name, &record->m_ExtendedCpuMasks[k][part]);
        }
    }
    return hr;
}

HRESULT ReadDxvaDeinterlaceCaps(IDxDiagContainer* device, DxDiagDisplayDevice* record)
{
    return ReadDeviceList(device, L"DXVADeinterlaceCaps", record->dxva, g_DxDiagDxvaFields,
                          g_DxDiagDxvaFieldCount);
}

HRESULT ReadDxDiagDisplayDevices(CDxDiagInfo* info)
{
    return ReadDxDiagNamedChildren(
        info->m_pRoot, L"DxDiag_DisplayDevices", info->m_DisplayDevices,
        [](IDxDiagContainer* child, DxDiagDisplayDevice* record) {
            const HRESULT read =
                ReadDxDiagFields(child, g_DxDiagDisplayFields, g_DxDiagDisplayFieldCount, &record->fields);
            if (FAILED(read))
                return read;
            // A device without deinterlace data is complete all the same.
            ReadDxvaDeinterlaceCaps(child, record);
            return S_OK;
        });
}

HRESULT ReadDxDiagSoundDevices(CDxDiagInfo* info)
{
    HRESULT hr = ReadDeviceList(info->m_pRoot, L"DxDiag_DirectSound.DxDiag_SoundDevices", info->m_SoundDevices,
                                g_DxDiagSoundFields, g_DxDiagSoundFieldCount);
    // A failure among the playback devices means that the capture devices are not read.
    if (FAILED(hr))
        return hr;
    return ReadDeviceList(info->m_pRoot, L"DxDiag_DirectSound.DxDiag_SoundCaptureDevices", info->m_CaptureDevices,
                          g_DxDiagCaptureFields, g_DxDiagCaptureFieldCount);
}

// S_OK means that all readers succeeded, S_FALSE that one failed but something was read. S_FALSE
// passes SUCCEEDED, so a caller that needs complete data must compare with S_OK.
HRESULT CollectDxDiagInfo(CDxDiagInfo* info)
{
    if (!info || !info->m_pProvider || !info->m_pRoot)
        return E_INVALIDARG;
    using Reader = HRESULT (*)(CDxDiagInfo*);
    static constexpr Reader kReaders[] = {&ReadDxDiagSystemInfo, &ReadDxDiagDisplayDevices, &ReadDxDiagSoundDevices};
    HRESULT firstFailure = S_OK;
    try {
        for (Reader read : kReaders) {
            const HRESULT hr = read(info);
            if (FAILED(hr) && SUCCEEDED(firstFailure))
                firstFailure = hr;
        }
    } catch (const std::bad_alloc&) {
        // A thrown bad_alloc ends the collection at once: later readers do not run, and records
        // already made do not turn the result into S_FALSE.
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
    if (SUCCEEDED(firstFailure))
        return S_OK;
    // Something read counts: a reading cut short still fills the fields it
    // reached (a system record still all zero holds nothing).
    bool systemRead = false;
    if (const DxDiagSystemInfo* s = info->m_pSystemInfo.get()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(s);
        for (size_t i = 0; i < sizeof(*s) && !systemRead; ++i)
            systemRead = bytes[i] != 0;
    }
    const bool readSome = systemRead || !info->m_DisplayDevices.empty() || !info->m_SoundDevices.empty() ||
                          !info->m_CaptureDevices.empty();
    return readSome ? S_FALSE : firstFailure;
}

namespace {

void CopyField(BenchSystemRecord* record, BenchSystemField field, const char* text, size_t limit)
{
    const BenchSystemFieldInfo& info = g_BenchSystemFields[field];
    size_t n = 0;
    // One byte of the field is kept for the terminator, so the width must be at least 1. For a
    // width of 32 and a source array of 50, most is min(49, 31) = 31 and the terminator lands in
    // out[31] at the latest.
    const size_t most = std::min<size_t>(limit, static_cast<size_t>(info.width) - 1);
    char* out = record->text + info.offset;
    for (; n < most && text[n]; ++n)
        out[n] = text[n];
    out[n] = '\0';
}

// Takes the array size from the argument, so at most N - 1 characters are looked at even when the
// source has no terminator.
template <size_t N>
void CopyField(BenchSystemRecord* record, BenchSystemField field, const char (&text)[N])
{
    CopyField(record, field, text, N - 1);
}

}  // namespace

void FillBenchSystemRecord(const CDxDiagInfo& info, BenchSystemRecord* record)
{
    // Clearing first leaves an empty string in each field whose source is absent, such as the
    // sound card when no device was found.
    std::memset(record->text, 0, sizeof(record->text));
    if (const DxDiagSystemInfo* s = info.m_pSystemInfo.get()) {
        CopyField(record, SYSTEM_MACHINE_NAME, s->szMachineNameLocalized);
        CopyField(record, SYSTEM_OPERATING_SYSTEM, s->szOSExLongEnglish);
        CopyField(record, SYSTEM_MANUFACTURER, s->szSystemManufacturerEnglish);
        CopyField(record, SYSTEM_MODEL, s->szSystemModelEnglish);
        CopyField(record, SYSTEM_BIOS, s->szBIOSEnglish);
        CopyField(record, SYSTEM_PROCESSOR, s->szProcessorEnglish);
        CopyField(record, SYSTEM_MEMORY, s->szPhysicalMemoryEnglish);
        CopyField(record, SYSTEM_PAGE_FILE, s->szPageFileEnglish);
        CopyField(record, SYSTEM_DIRECTX_VERSION, s->szDirectXVersionLongEnglish);
    }
    if (!info.m_DisplayDevices.empty()) {
        const DxDiagDisplayFields& d = info.m_DisplayDevices.front()->fields;
        CopyField(record, SYSTEM_CARD_NAME, d.szDescription);
        CopyField(record, SYSTEM_CARD_MANUFACTURER, d.szManufacturer);
        CopyField(record, SYSTEM_CHIP_TYPE, d.szChipType);
        CopyField(record, SYSTEM_DAC_TYPE, d.szDACType);
        CopyField(record, SYSTEM_DISPLAY_MEMORY, d.szDisplayMemoryLocalized);
        CopyField(record, SYSTEM_DISPLAY_MODE, d.szDisplayModeLocalized);
        CopyField(record, SYSTEM_MONITOR, d.szMonitorName);
        char* monitor = record->text + g_BenchSystemFields[SYSTEM_MONITOR].offset;
        // A monitor name that starts with a bracket is treated as no name; a terminator in its
        // first character is enough to make it empty.
        if (monitor[0] == '(')
            monitor[0] = '\0';
    }
    if (!info.m_SoundDevices.empty())
        CopyField(record, SYSTEM_SOUND_CARD, info.m_SoundDevices.front()->szDescription);
}

// TRUE says only that the copy ran: the texts may all be empty if nothing had been collected. On
// FALSE the record is left as it was.
BOOL CopyDxDiagResult(CSystemMonitor* monitor, BenchSystemRecord* record)
{
    if (!monitor || !monitor->m_pDxDiag || !record)
        return FALSE;
    FillBenchSystemRecord(*monitor->m_pDxDiag, record);
    return TRUE;
}
