// The diagnostic collector: asks the DirectX diagnostic provider what the
// machine is and keeps its system, display-device, sound-device and
// capture-device records. Owned by the system monitor (CSystemMonitor),
// which makes it on its first ReadDxDiag and frees it at its cleanup; its
// records are copied into the engine controller's BenchSystemRecord by
// CopyDxDiagResult.
#pragma once

#include <memory>
#include <vector>

#include "bench/dxdiag_records.h"
#include "bench/system_record.h"
#include "platform/diagnostics/dxdiag.h"

class CSystemMonitor;

class CDxDiagInfo {
public:
    // Provider, root, system record and all lists empty.
    CDxDiagInfo();
    ~CDxDiagInfo();
    CDxDiagInfo(const CDxDiagInfo&) = delete;
    CDxDiagInfo& operator=(const CDxDiagInfo&) = delete;

    // CoInitialize, makes the provider, initialises it (WHQL checks as
    // given) and takes its root container; the first failure is returned.
    HRESULT Init(BOOL allowWhqlChecks);
    // Releases the root and the provider, frees every record and undoes
    // this collector's CoInitialize. Safe to call twice.
    void Cleanup();

    IDxDiagProvider* m_pProvider = nullptr;  // owned reference
    IDxDiagContainer* m_pRoot = nullptr;     // owned reference
    BOOL m_bComInitialised = 0;
    std::unique_ptr<DxDiagSystemInfo> m_pSystemInfo;
    std::vector<std::unique_ptr<DxDiagDisplayDevice>> m_DisplayDevices;
    std::vector<std::unique_ptr<DxDiagSoundDevice>> m_SoundDevices;
    std::vector<std::unique_ptr<DxDiagCaptureDevice>> m_CaptureDevices;
};

// Runs the system-information, display-device and sound-device readers in
// this order. E_INVALIDARG without a provider. S_OK when all three read
// everything; S_FALSE (still success) when some reading was cut short but
// something was read; the first reader's failure when none of them read
// anything; E_OUTOFMEMORY or E_UNEXPECTED when a reader threw.
HRESULT CollectDxDiagInfo(CDxDiagInfo* info);

// The three readers the collection runs. A missing container or a failing
// call ends a reader with that result; what was read stays.
HRESULT ReadDxDiagSystemInfo(CDxDiagInfo* info);
HRESULT ReadDxDiagDisplayDevices(CDxDiagInfo* info);
HRESULT ReadDxDiagSoundDevices(CDxDiagInfo* info);
// The DXVA deinterlace records under one display device's container.
HRESULT ReadDxvaDeinterlaceCaps(IDxDiagContainer* device, DxDiagDisplayDevice* record);

// 0 and the record untouched without a collector on the monitor; otherwise
// clears the whole record, copies the 17 fields and answers 1.
BOOL CopyDxDiagResult(CSystemMonitor* monitor, BenchSystemRecord* record);
// The copy itself, from a collector's records.
void FillBenchSystemRecord(const CDxDiagInfo& info, BenchSystemRecord* record);
