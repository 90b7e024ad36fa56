// The records the diagnostic collector fills from the provider's system,
// display-device and sound-device containers. Each record is zero-filled
// when made; its fields carry the provider's property names; texts are
// 8-bit with the capacity (terminator included) in brackets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/dxdiag_props.h"

// The field names are part of the lookup: the DXDIAG_ macros turn a field's name into the property
// name asked for, so renaming a field asks for another property. Size and offset come from the
// declaration too, so fields can be resized or moved without touching a row made by those macros.
struct DxDiagSystemInfo {
    uint32_t dwOSMajorVersion, dwOSMinorVersion, dwOSBuildNumber, dwOSPlatformID;
    uint32_t dwDirectXVersionMajor, dwDirectXVersionMinor;
    // One letter and its terminator: with capacity 2 the text copy stores a single character.
    char szDirectXVersionLetter[2];
    BOOL bDebug, bNECPC98;
    // Signed 64-bit to suit GetDxDiagPropInt64, which parses a decimal string and does not expect
    // a numeric variant.
    int64_t ullPhysicalMemory, ullUsedPageFile, ullAvailPageFile;
    // A 0 can mean false or not read, because the record starts zeroed and reading ends at the
    // first failing property. Whoever needs the difference has to look at the reader's result.
    BOOL bNetMeetingRunning, bIsD3D8DebugRuntimeAvailable, bIsD3DDebugRuntime, bIsDInput8DebugRuntimeAvailable,
        bIsDInput8DebugRuntime, bIsDMusicDebugRuntimeAvailable, bIsDMusicDebugRuntime, bIsDDrawDebugRuntime,
        bIsDPlayDebugRuntime, bIsDSoundDebugRuntime;
    // Signed on purpose of type matching: the Int kind accepts VT_I4 and the Dword kind VT_UI4,
    // with no conversion between them. Changing the signedness here means changing the kind in the
    // table row as well.
    int32_t nD3DDebugLevel, nDDrawDebugLevel, nDIDebugLevel, nDMusicDebugLevel, nDPlayDebugLevel,
        nDSoundDebugLevel, nDShowDebugLevel;
    // The array size is the text capacity, so 260 keeps at most 259 characters and cuts a longer
    // text without reporting it.
    char szWindowsDir[260];
    char szBuildLab[100];
    char szDxDiagVersion[100];
    char szSetupParamEnglish[100];
    char szProcessorEnglish[200];
    char szSystemManufacturerEnglish[200];
    char szSystemModelEnglish[200];
    char szBIOSEnglish[200];
    char szPhysicalMemoryEnglish[100];
    char szCSDVersion[200];
    char szDirectXVersionEnglish[100];
    char szDirectXVersionLongEnglish[100];
    char szMachineNameLocalized[200];
    char szOSLocalized[100];
    char szOSExLocalized[100];
    char szOSExLongLocalized[300];
    char szLanguagesLocalized[200];
    char szPageFileLocalized[100];
    char szTimeLocalized[100];
    char szMachineNameEnglish[200];
    char szOSEnglish[100];
    char szOSExEnglish[100];
    char szOSExLongEnglish[300];
    char szLanguagesEnglish[200];
    char szPageFileEnglish[100];
    char szTimeEnglish[100];
    // Extended processor function bit masks of the extended cpuid leaves
    // 0x80000009..0x80000018: bits 0-31, 32-63, 64-95 and 96-127 each.
    uint32_t m_ExtendedCpuMasks[16][4];
};

// A flat record without pointers, so it can be zeroed as bytes and filled by offset. A device may
// have several of them, one for each child container that was walked.
struct DxDiagDxvaDeinterlaceCaps {
    char szD3DInputFormat[100];
    char szD3DOutputFormat[100];
    char szGuid[100];
    char szCaps[100];
    uint32_t dwNumPreviousOutputFrames, dwNumForwardRefSamples, dwNumBackwardRefSamples;
};

// Kept apart from the DXVA list so that this part stays flat: offsetof and byte-wise zeroing suit
// plain arrays and numbers, not a vector.
struct DxDiagDisplayFields {
    char szDeviceName[100];
    char szDescription[200];
    char szKeyDeviceID[200];
    char szKeyDeviceKey[200];
    char szManufacturer[200];
    char szChipType[100];
    char szDACType[100];
    char szRevision[100];
    char szDisplayMemoryLocalized[100];
    char szDisplayMemoryEnglish[100];
    char szDisplayModeLocalized[100];
    char szDisplayModeEnglish[100];
    uint32_t dwWidth, dwHeight, dwBpp, dwRefreshRate;
    char szMonitorName[100];
    char szMonitorMaxRes[100];
    char szDriverName[100];
    char szDriverVersion[100];
    char szDriverAttributes[100];
    char szDriverLanguageEnglish[100];
    char szDriverLanguageLocalized[100];
    char szDriverDateEnglish[100];
    char szDriverDateLocalized[100];
    // A signed 32-bit size, to be read with the Int kind; the Dword kind would refuse a VT_I4
    // property.
    int32_t lDriverSize;
    char szMiniVdd[100];
    char szMiniVddDateLocalized[100];
    char szMiniVddDateEnglish[100];
    int32_t lMiniVddSize;
    char szVdd[100];
    // Stored as 0 or 1 by the Bool getter, whatever non-zero value the variant held.
    BOOL bCanRenderWindow, bDriverBeta, bDriverDebug, bDriverSigned, bDriverSignedValid;
    uint32_t dwDDIVersion;
    char szDDIVersionEnglish[100];
    char szDDIVersionLocalized[100];
    uint32_t iAdapter;
    char szVendorId[50];
    char szDeviceId[50];
    char szSubSysId[50];
    char szRevisionId[50];
    uint32_t dwWHQLLevel;
    char szDeviceIdentifier[100];
    char szDriverSignDate[50];
    BOOL bNoHardware, bDDAccelerationEnabled, b3DAccelerationExists, b3DAccelerationEnabled, bAGPEnabled,
        bAGPExists, bAGPExistenceValid;
    char szDXVAModes[100];
    char szDDStatusLocalized[100];
    char szDDStatusEnglish[100];
    char szD3DStatusLocalized[100];
    char szD3DStatusEnglish[100];
    char szAGPStatusLocalized[100];
    char szAGPStatusEnglish[100];
    // The eleven texts of 3000 from here on take 33000 bytes of each record, a good reason to make
    // display records on the heap and not as locals.
    char szNotesLocalized[3000];
    char szNotesEnglish[3000];
    char szRegHelpText[3000];
    char szTestResultDDLocalized[3000];
    char szTestResultDDEnglish[3000];
    char szTestResultD3D7Localized[3000];
    char szTestResultD3D7English[3000];
    char szTestResultD3D8Localized[3000];
    char szTestResultD3D8English[3000];
    char szTestResultD3D9Localized[3000];
    char szTestResultD3D9English[3000];
};

// A display device: its fields and its DXVA deinterlace records, in the
// provider's order.
struct DxDiagDisplayDevice {
    // The target for a field table whose offsets are counted from DxDiagDisplayFields; pass the
    // address of this member as the record.
    DxDiagDisplayFields fields;
    // The list owns its records through pointers, so an address returned by AppendDxDiagRecord
    // stays valid when the vector grows. A record is appended before it is read, so after a
    // failure the last one may be partly filled, with zeros in the rest.
    std::vector<std::unique_ptr<DxDiagDxvaDeinterlaceCaps>> dxva;
};

// A flat record, zeroed as bytes and then filled by offset. Reading stops at the first property
// that fails, so the fields that come later in the table stay zero.
struct DxDiagSoundDevice {
    uint32_t dwDevnode;
    char szGuidDeviceID[100];
    char szHardwareID[200];
    char szRegKey[200];
    char szManufacturerID[100];
    char szProductID[100];
    char szDescription[200];
    char szDriverName[200];
    // Room for 260 characters and the terminator.
    char szDriverPath[261];
    char szDriverVersion[100];
    char szDriverLanguageEnglish[100];
    char szDriverLanguageLocalized[100];
    char szDriverAttributes[100];
    // Dates are kept as text, cut at 59 characters, and are not parsed here.
    char szDriverDateEnglish[60];
    char szDriverDateLocalized[60];
    char szOtherDrivers[200];
    char szProvider[200];
    char szType[100];
    int32_t lNumBytes;
    BOOL bDriverBeta, bDriverDebug, bDriverSigned, bDriverSignedValid;
    int32_t lAccelerationLevel;
    BOOL bDefaultSoundPlayback, bDefaultVoicePlayback, bVoiceManager, bEAX20Listener, bEAX20Source,
        bI3DL2Listener, bI3DL2Source, bZoomFX;
    // Unsigned counters and sizes matching the Dword kind. A zero may be a reported zero or a
    // property that was not reached.
    uint32_t dwFlags, dwMinSecondarySampleRate, dwMaxSecondarySampleRate, dwPrimaryBuffers,
        dwMaxHwMixingAllBuffers, dwMaxHwMixingStaticBuffers, dwMaxHwMixingStreamingBuffers,
        dwFreeHwMixingAllBuffers, dwFreeHwMixingStaticBuffers, dwFreeHwMixingStreamingBuffers,
        dwMaxHw3DAllBuffers, dwMaxHw3DStaticBuffers, dwMaxHw3DStreamingBuffers, dwFreeHw3DAllBuffers,
        dwFreeHw3DStaticBuffers, dwFreeHw3DStreamingBuffers, dwTotalHwMemBytes, dwFreeHwMemBytes,
        dwMaxContigFreeHwMemBytes, dwUnlockTransferRateHwBuffers, dwPlayCpuOverheadSwBuffers;
    // These five texts take 15000 bytes of the record; each keeps at most 2999 characters.
    char szNotesLocalized[3000];
    char szNotesEnglish[3000];
    char szRegHelpText[3000];
    char szTestResultLocalized[3000];
    char szTestResultEnglish[3000];
};

// Flat like the sound record, but with its own layout: the shared names sit at other offsets, so a
// table built for one record must not be used to fill the other.
struct DxDiagCaptureDevice {
    char szDescription[200];
    char szGuidDeviceID[100];
    char szDriverName[200];
    char szDriverPath[261];
    char szDriverVersion[100];
    char szDriverLanguageEnglish[100];
    char szDriverLanguageLocalized[100];
    char szDriverAttributes[100];
    char szDriverDateEnglish[60];
    char szDriverDateLocalized[60];
    int32_t lNumBytes;
    BOOL bDriverBeta, bDriverDebug, bDefaultSoundRecording, bDefaultVoiceRecording;
    uint32_t dwFlags, dwFormats;
};

// The read order of each record (the extended processor masks of the
// system record are read after its table).
extern const DxDiagField g_DxDiagSystemFields[];
// The arrays are declared without a bound, so sizeof cannot give their length to an including
// file. Pass each count with its own array to ReadDxDiagFields, which trusts it as the loop limit.
extern const size_t g_DxDiagSystemFieldCount;
extern const DxDiagField g_DxDiagDisplayFields[];
extern const size_t g_DxDiagDisplayFieldCount;
extern const DxDiagField g_DxDiagDxvaFields[];
extern const size_t g_DxDiagDxvaFieldCount;
extern const DxDiagField g_DxDiagSoundFields[];
extern const size_t g_DxDiagSoundFieldCount;
extern const DxDiagField g_DxDiagCaptureFields[];
extern const size_t g_DxDiagCaptureFieldCount;
