// Records of the diagnostic provider's further containers (filters,
// DirectPlay, DirectMusic, DirectX files, disks, system devices,
// DirectInput and their driver files). The program reads these only on
// request (ReadDxDiag* in dxdiag_extra_readers.h); the collection of the
// system record does not. Each record is zero-filled when made; texts are
// 8-bit with the capacity in brackets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/dxdiag_props.h"

// The list owns its records one by one on the heap. When the vector grows only pointers move, so a
// pointer to a record already appended stays valid, and clearing the list frees the records.
template <class Record>
using DxDiagList = std::vector<std::unique_ptr<Record>>;

// Plain arrays and numbers only, so that a table row can name a member and a reader can fill it
// through an untyped pointer. A std::string or other owning member would not fit the four DXDIAG_
// row kinds.
struct DxDiagFileRecord {
    char szPath[260];
    char szName[260];
    char szVersion[50];
    char szLanguageEnglish[100];
    char szLanguageLocalized[100];
    // Two halves of one 64-bit time: high times 2 to the 32nd plus low, so high 1 with low 0 makes
    // 4294967296.
    uint32_t dwFileTimeLow, dwFileTimeHigh;
    char szDatestampEnglish[30];
    char szDatestampLocalized[30];
    char szAttributes[50];
    // Signed 32 bits, so the largest size it can hold is 2147483647 bytes.
    int32_t lNumBytes;
    // BOOL is a four-byte integer, not the C++ bool, and the DXDIAG_BOOL rows name these members.
    BOOL bExists, bBeta, bDebug, bObsolete, bProblem;
};

struct DxDiagDirectShowFilter {
    char szName[1024];
    char szVersion[32];
    char ClsidFilter[300];
    char szFileName[260];
    char szFileVersion[32];
    char szCatName[1024];
    char ClsidCat[300];
    uint32_t dwInputs, dwOutputs, dwMerit;
};

// Five texts of 3000 bytes and six of 200 make 16200 bytes, which is worth remembering before
// putting a DxDiagDirectPlayInfo on the stack.
struct DxDiagDirectPlayFields {
    char szNetworkNotesLocalized[3000];
    char szNetworkNotesEnglish[3000];
    char szRegHelpText[3000];
    char szTestResultLocalized[3000];
    char szTestResultEnglish[3000];
    char szVoiceWizardFullDuplexTestLocalized[200];
    char szVoiceWizardHalfDuplexTestLocalized[200];
    char szVoiceWizardMicTestLocalized[200];
    char szVoiceWizardFullDuplexTestEnglish[200];
    char szVoiceWizardHalfDuplexTestEnglish[200];
    char szVoiceWizardMicTestEnglish[200];
};

struct DxDiagDirectPlayApp {
    char szName[200];
    char szGuid[100];
    char szExeFile[100];
    char szExePath[260];
    char szExeVersionLocalized[50];
    char szExeVersionEnglish[50];
    char szLauncherFile[100];
    char szLauncherPath[260];
    char szLauncherVersionLocalized[50];
    char szLauncherVersionEnglish[50];
    BOOL bRegistryOK, bProblem, bFileMissing;
    uint32_t dwDXVer;
};

struct DxDiagDirectPlaySP {
    char szNameLocalized[200];
    char szNameEnglish[200];
    char szGuid[100];
    char szFile[100];
    char szPath[260];
    char szVersionLocalized[50];
    char szVersionEnglish[50];
    BOOL bRegistryOK, bProblem, bFileMissing, bInstalled;
    uint32_t dwDXVer;
};

struct DxDiagDirectPlayAdapter {
    char szAdapterName[200];
    char szSPNameEnglish[200];
    char szSPNameLocalized[200];
    char szGuid[100];
    uint32_t dwFlags;
};

struct DxDiagDirectPlayVoiceCodec {
    char szName[200];
    char szGuid[100];
    char szDescription[500];
    uint32_t dwFlags, dwMaxBitsPerSecond;
};

// The plain fields form a struct of their own because the lists beside them are owning vectors,
// which the table code must not write over; the reader passes the address of fields alone.
struct DxDiagDirectPlayInfo {
    DxDiagDirectPlayFields fields;
    DxDiagList<DxDiagDirectPlayApp> apps;
    DxDiagList<DxDiagDirectPlaySP> serviceProviders;
    DxDiagList<DxDiagDirectPlayAdapter> adapters;
    DxDiagList<DxDiagDirectPlayVoiceCodec> voiceCodecs;
};

struct DxDiagDirectMusicFields {
    BOOL bDMusicInstalled;
    char szGMFilePath[260];
    char szGMFileVersion[100];
    BOOL bAccelerationEnabled, bAccelerationExists;
    char szNotesLocalized[3000];
    char szNotesEnglish[3000];
    char szRegHelpText[3000];
    char szTestResultLocalized[3000];
    char szTestResultEnglish[3000];
};

struct DxDiagDirectMusicPort {
    char szGuid[300];
    BOOL bSoftware, bKernelMode, bUsesDLS, bExternal;
    uint32_t dwMaxAudioChannels, dwMaxChannelGroups;
    BOOL bDefaultPort, bOutputPort;
    char szDescription[300];
};

struct DxDiagDirectMusicInfo {
    DxDiagDirectMusicFields fields;
    DxDiagList<DxDiagDirectMusicPort> ports;
};

struct DxDiagDirectXFilesFields {
    char szDXFileNotesLocalized[3000];
    char szDXFileNotesEnglish[3000];
};

// files holds the container's direct children; there is no Drivers level between, unlike for disks
// and system devices.
struct DxDiagDirectXFilesInfo {
    DxDiagDirectXFilesFields fields;
    DxDiagList<DxDiagFileRecord> files;
};

struct DxDiagLogicalDiskFields {
    char szDriveLetter[64];
    char szFreeSpace[128];
    char szMaxSpace[128];
    char szFileSystem[128];
    char szModel[512];
    char szPNPDeviceID[512];
    uint32_t dwHardDriveIndex;
};

// WithDrivers relies on the member names fields and drivers, so this struct and DxDiagSystemDevice
// must both keep them.
struct DxDiagLogicalDisk {
    DxDiagLogicalDiskFields fields;
    DxDiagList<DxDiagFileRecord> drivers;
};

struct DxDiagSystemDeviceFields {
    char szDescription[500];
    char szDeviceID[300];
};

struct DxDiagSystemDevice {
    DxDiagSystemDeviceFields fields;
    DxDiagList<DxDiagFileRecord> drivers;
};

struct DxDiagDirectInputFields {
    BOOL bPollFlags;
    char szInputNotesLocalized[3000];
    char szInputNotesEnglish[3000];
    char szRegHelpText[3000];
};

struct DxDiagDirectInputDevice {
    char szInstanceName[260];
    BOOL bAttached;
    uint32_t dwVendorID, dwProductID, dwJoystickID, dwDevType;
    char szFFDriverName[260];
    char szFFDriverDateEnglish[260];
    char szFFDriverVersion[260];
    int32_t lFFDriverSize;
};

// Two ids and nine texts of 260 bytes make 2348 bytes a node, so a tree of 100 nodes takes about
// 235000 bytes before its driver files.
struct DxDiagDeviceNodeFields {
    uint32_t dwVendorID, dwProductID;
    char szDescription[260];
    char szLocation[260];
    char szMatchingDeviceId[260];
    char szUpperFilters[260];
    char szService[260];
    char szLowerFilters[260];
    char szOEMData[260];
    char szFlags1[260];
    char szFlags2[260];
};

// One node of a device tree (game ports, USB, PS/2): its fields, its
// driver files and its child nodes.
struct DxDiagDeviceNode {
    DxDiagDeviceNodeFields fields;
    DxDiagList<DxDiagFileRecord> drivers;
    // A node can hold a list of its own type because the vector stores pointers, whose size is
    // known while the struct is still incomplete. Destroying a node destroys its children by
    // recursion, one level at a time.
    DxDiagList<DxDiagDeviceNode> children;
};

struct DxDiagDirectInputInfo {
    DxDiagDirectInputFields fields;
    DxDiagList<DxDiagDirectInputDevice> devices;
    // In this list and the two below, each entry is the top of a separate tree, read from depth 0.
    DxDiagList<DxDiagDeviceNode> gameports;
    DxDiagList<DxDiagDeviceNode> usbRoot;
    DxDiagList<DxDiagDeviceNode> ps2Devices;
};

// The read order of each record.
struct DxDiagFieldTable {
    // Not owned: the rows have to outlive the table and any reader made from it. The count below
    // is in rows, not bytes.
    const DxDiagField* fields;
    size_t count;
};
extern const DxDiagFieldTable g_DxDiagFileFields;
extern const DxDiagFieldTable g_DxDiagDirectShowFilterFields;
extern const DxDiagFieldTable g_DxDiagDirectPlayFields;
extern const DxDiagFieldTable g_DxDiagDirectPlayAppFields;
extern const DxDiagFieldTable g_DxDiagDirectPlaySPFields;
extern const DxDiagFieldTable g_DxDiagDirectPlayAdapterFields;
extern const DxDiagFieldTable g_DxDiagDirectPlayVoiceCodecFields;
extern const DxDiagFieldTable g_DxDiagDirectMusicFields;
extern const DxDiagFieldTable g_DxDiagDirectMusicPortFields;
extern const DxDiagFieldTable g_DxDiagDirectXFilesFields;
extern const DxDiagFieldTable g_DxDiagLogicalDiskFields;
extern const DxDiagFieldTable g_DxDiagSystemDeviceFields;
extern const DxDiagFieldTable g_DxDiagDirectInputFields;
extern const DxDiagFieldTable g_DxDiagDirectInputDeviceFields;
extern const DxDiagFieldTable g_DxDiagDeviceNodeFields;
