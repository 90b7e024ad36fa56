// The read order of the records of the further diagnostic containers:
// the provider's property names, their types and the fields they fill.
#include <iterator>

#include "bench/dxdiag_extra_records.h"

namespace {

// Sixteen rows, shared by the driver lists and the DirectX file list. Rows are read from the top,
// so a property that cannot be read leaves those below it at zero: a failure at lNumBytes keeps
// the texts and the file time but leaves all five flags FALSE.
const DxDiagField kDxDiagFileRecord[] = {
    DXDIAG_TEXT(DxDiagFileRecord, szPath),
    DXDIAG_TEXT(DxDiagFileRecord, szName),
    DXDIAG_TEXT(DxDiagFileRecord, szVersion),
    DXDIAG_TEXT(DxDiagFileRecord, szLanguageEnglish),
    DXDIAG_TEXT(DxDiagFileRecord, szLanguageLocalized),
    DXDIAG_DWORD(DxDiagFileRecord, dwFileTimeLow),
    DXDIAG_DWORD(DxDiagFileRecord, dwFileTimeHigh),
    DXDIAG_TEXT(DxDiagFileRecord, szDatestampEnglish),
    DXDIAG_TEXT(DxDiagFileRecord, szDatestampLocalized),
    DXDIAG_TEXT(DxDiagFileRecord, szAttributes),
    DXDIAG_INT(DxDiagFileRecord, lNumBytes),
    DXDIAG_BOOL(DxDiagFileRecord, bExists),
    DXDIAG_BOOL(DxDiagFileRecord, bBeta),
    DXDIAG_BOOL(DxDiagFileRecord, bDebug),
    DXDIAG_BOOL(DxDiagFileRecord, bObsolete),
    DXDIAG_BOOL(DxDiagFileRecord, bProblem),
};

// The class ids are text here, not binary GUIDs. The three numbers come last, so they are filled
// only when all seven texts were read.
const DxDiagField kDxDiagDirectShowFilter[] = {
    DXDIAG_TEXT(DxDiagDirectShowFilter, szName),
    DXDIAG_TEXT(DxDiagDirectShowFilter, szVersion),
    DXDIAG_TEXT(DxDiagDirectShowFilter, ClsidFilter),
    DXDIAG_TEXT(DxDiagDirectShowFilter, szFileName),
    DXDIAG_TEXT(DxDiagDirectShowFilter, szFileVersion),
    DXDIAG_TEXT(DxDiagDirectShowFilter, szCatName),
    DXDIAG_TEXT(DxDiagDirectShowFilter, ClsidCat),
    DXDIAG_DWORD(DxDiagDirectShowFilter, dwInputs),
    DXDIAG_DWORD(DxDiagDirectShowFilter, dwOutputs),
    DXDIAG_DWORD(DxDiagDirectShowFilter, dwMerit),
};

// All eleven rows are text. The three localized voice wizard results come before the three English
// ones, unlike the pairs above them, where a localized text is followed at once by its English
// one.
const DxDiagField kDxDiagDirectPlayFields[] = {
    DXDIAG_TEXT(DxDiagDirectPlayFields, szNetworkNotesLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szNetworkNotesEnglish),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szRegHelpText),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szTestResultLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szTestResultEnglish),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szVoiceWizardFullDuplexTestLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szVoiceWizardHalfDuplexTestLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szVoiceWizardMicTestLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szVoiceWizardFullDuplexTestEnglish),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szVoiceWizardHalfDuplexTestEnglish),
    DXDIAG_TEXT(DxDiagDirectPlayFields, szVoiceWizardMicTestEnglish),
};

// Ten texts, three flags, then dwDXVer. The macro has to suit the member's type: DXDIAG_TEXT for a
// char array, DXDIAG_BOOL for a BOOL, DXDIAG_DWORD for a uint32_t and DXDIAG_INT for an int32_t.
const DxDiagField kDxDiagDirectPlayApp[] = {
    DXDIAG_TEXT(DxDiagDirectPlayApp, szName),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szGuid),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szExeFile),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szExePath),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szExeVersionLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szExeVersionEnglish),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szLauncherFile),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szLauncherPath),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szLauncherVersionLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayApp, szLauncherVersionEnglish),
    DXDIAG_BOOL(DxDiagDirectPlayApp, bRegistryOK),
    DXDIAG_BOOL(DxDiagDirectPlayApp, bProblem),
    DXDIAG_BOOL(DxDiagDirectPlayApp, bFileMissing),
    DXDIAG_DWORD(DxDiagDirectPlayApp, dwDXVer),
};

// Close to the application rows, but with bInstalled added and no launcher; the two records differ
// in layout, so their tables cannot be swapped.
const DxDiagField kDxDiagDirectPlaySP[] = {
    DXDIAG_TEXT(DxDiagDirectPlaySP, szNameLocalized),
    DXDIAG_TEXT(DxDiagDirectPlaySP, szNameEnglish),
    DXDIAG_TEXT(DxDiagDirectPlaySP, szGuid),
    DXDIAG_TEXT(DxDiagDirectPlaySP, szFile),
    DXDIAG_TEXT(DxDiagDirectPlaySP, szPath),
    DXDIAG_TEXT(DxDiagDirectPlaySP, szVersionLocalized),
    DXDIAG_TEXT(DxDiagDirectPlaySP, szVersionEnglish),
    DXDIAG_BOOL(DxDiagDirectPlaySP, bRegistryOK),
    DXDIAG_BOOL(DxDiagDirectPlaySP, bProblem),
    DXDIAG_BOOL(DxDiagDirectPlaySP, bFileMissing),
    DXDIAG_BOOL(DxDiagDirectPlaySP, bInstalled),
    DXDIAG_DWORD(DxDiagDirectPlaySP, dwDXVer),
};

// Here the English provider name is read before the localized one, the reverse of the service
// provider rows.
const DxDiagField kDxDiagDirectPlayAdapter[] = {
    DXDIAG_TEXT(DxDiagDirectPlayAdapter, szAdapterName),
    DXDIAG_TEXT(DxDiagDirectPlayAdapter, szSPNameEnglish),
    DXDIAG_TEXT(DxDiagDirectPlayAdapter, szSPNameLocalized),
    DXDIAG_TEXT(DxDiagDirectPlayAdapter, szGuid),
    DXDIAG_DWORD(DxDiagDirectPlayAdapter, dwFlags),
};

// Used for the last of the DirectPlay lists, so its records exist only when the fields and the
// other three lists were read without error.
const DxDiagField kDxDiagDirectPlayVoiceCodec[] = {
    DXDIAG_TEXT(DxDiagDirectPlayVoiceCodec, szName),
    DXDIAG_TEXT(DxDiagDirectPlayVoiceCodec, szGuid),
    DXDIAG_TEXT(DxDiagDirectPlayVoiceCodec, szDescription),
    DXDIAG_DWORD(DxDiagDirectPlayVoiceCodec, dwFlags),
    DXDIAG_DWORD(DxDiagDirectPlayVoiceCodec, dwMaxBitsPerSecond),
};

// A FALSE in bDMusicInstalled does not stop the read: the rows after it are still required, and
// ReadDxDiagDirectMusic goes on to the ports.
const DxDiagField kDxDiagDirectMusicFields[] = {
    DXDIAG_BOOL(DxDiagDirectMusicFields, bDMusicInstalled),
    DXDIAG_TEXT(DxDiagDirectMusicFields, szGMFilePath),
    DXDIAG_TEXT(DxDiagDirectMusicFields, szGMFileVersion),
    DXDIAG_BOOL(DxDiagDirectMusicFields, bAccelerationEnabled),
    DXDIAG_BOOL(DxDiagDirectMusicFields, bAccelerationExists),
    DXDIAG_TEXT(DxDiagDirectMusicFields, szNotesLocalized),
    DXDIAG_TEXT(DxDiagDirectMusicFields, szNotesEnglish),
    DXDIAG_TEXT(DxDiagDirectMusicFields, szRegHelpText),
    DXDIAG_TEXT(DxDiagDirectMusicFields, szTestResultLocalized),
    DXDIAG_TEXT(DxDiagDirectMusicFields, szTestResultEnglish),
};

// The flags fall into two groups with the two channel limits between them, in the same order as
// the struct's members.
const DxDiagField kDxDiagDirectMusicPort[] = {
    DXDIAG_TEXT(DxDiagDirectMusicPort, szGuid),
    DXDIAG_BOOL(DxDiagDirectMusicPort, bSoftware),
    DXDIAG_BOOL(DxDiagDirectMusicPort, bKernelMode),
    DXDIAG_BOOL(DxDiagDirectMusicPort, bUsesDLS),
    DXDIAG_BOOL(DxDiagDirectMusicPort, bExternal),
    DXDIAG_DWORD(DxDiagDirectMusicPort, dwMaxAudioChannels),
    DXDIAG_DWORD(DxDiagDirectMusicPort, dwMaxChannelGroups),
    DXDIAG_BOOL(DxDiagDirectMusicPort, bDefaultPort),
    DXDIAG_BOOL(DxDiagDirectMusicPort, bOutputPort),
    DXDIAG_TEXT(DxDiagDirectMusicPort, szDescription),
};

// Only the two notes belong to the container itself; the files are its children and use
// kDxDiagFileRecord.
const DxDiagField kDxDiagDirectXFilesFields[] = {
    DXDIAG_TEXT(DxDiagDirectXFilesFields, szDXFileNotesLocalized),
    DXDIAG_TEXT(DxDiagDirectXFilesFields, szDXFileNotesEnglish),
};

// Free and total space are read as text, so a caller that wants to compare them has to parse them
// first. The rows describe the fields member of DxDiagLogicalDisk, whose driver list is filled
// separately.
const DxDiagField kDxDiagLogicalDiskFields[] = {
    DXDIAG_TEXT(DxDiagLogicalDiskFields, szDriveLetter),
    DXDIAG_TEXT(DxDiagLogicalDiskFields, szFreeSpace),
    DXDIAG_TEXT(DxDiagLogicalDiskFields, szMaxSpace),
    DXDIAG_TEXT(DxDiagLogicalDiskFields, szFileSystem),
    DXDIAG_TEXT(DxDiagLogicalDiskFields, szModel),
    DXDIAG_TEXT(DxDiagLogicalDiskFields, szPNPDeviceID),
    DXDIAG_DWORD(DxDiagLogicalDiskFields, dwHardDriveIndex),
};

// Both rows must be read before the device's drivers are tried, since WithDrivers returns on a
// failed field read.
const DxDiagField kDxDiagSystemDeviceFields[] = {
    DXDIAG_TEXT(DxDiagSystemDeviceFields, szDescription),
    DXDIAG_TEXT(DxDiagSystemDeviceFields, szDeviceID),
};

// Properties of the DirectInput container as a whole, read before any device list or tree is
// opened.
const DxDiagField kDxDiagDirectInputFields[] = {
    DXDIAG_BOOL(DxDiagDirectInputFields, bPollFlags),
    DXDIAG_TEXT(DxDiagDirectInputFields, szInputNotesLocalized),
    DXDIAG_TEXT(DxDiagDirectInputFields, szInputNotesEnglish),
    DXDIAG_TEXT(DxDiagDirectInputFields, szRegHelpText),
};

// lFFDriverSize is the one signed number, hence DXDIAG_INT beside the DXDIAG_DWORD rows. It is
// also last, so a device whose szFFDriverName cannot be read keeps its ids but has a size of 0.
const DxDiagField kDxDiagDirectInputDevice[] = {
    DXDIAG_TEXT(DxDiagDirectInputDevice, szInstanceName),
    DXDIAG_BOOL(DxDiagDirectInputDevice, bAttached),
    DXDIAG_DWORD(DxDiagDirectInputDevice, dwVendorID),
    DXDIAG_DWORD(DxDiagDirectInputDevice, dwProductID),
    DXDIAG_DWORD(DxDiagDirectInputDevice, dwJoystickID),
    DXDIAG_DWORD(DxDiagDirectInputDevice, dwDevType),
    DXDIAG_TEXT(DxDiagDirectInputDevice, szFFDriverName),
    DXDIAG_TEXT(DxDiagDirectInputDevice, szFFDriverDateEnglish),
    DXDIAG_TEXT(DxDiagDirectInputDevice, szFFDriverVersion),
    DXDIAG_INT(DxDiagDirectInputDevice, lFFDriverSize),
};

// Applied afresh to each node at each depth. A node that lacks one of these eleven properties ends
// the whole reader, with the nodes read before it left in place.
const DxDiagField kDxDiagDeviceNodeFields[] = {
    DXDIAG_DWORD(DxDiagDeviceNodeFields, dwVendorID),
    DXDIAG_DWORD(DxDiagDeviceNodeFields, dwProductID),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szDescription),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szLocation),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szMatchingDeviceId),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szUpperFilters),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szService),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szLowerFilters),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szOEMData),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szFlags1),
    DXDIAG_TEXT(DxDiagDeviceNodeFields, szFlags2),
};

}  // namespace

// Each pair must take its pointer and its count from the same array; naming two different ones
// would compile and then read too few rows or run past the end. The count here is 16 and follows
// by itself when a row is added. A const at namespace scope is private to its file by default, so
// other files can link to these only because the header declares them extern first.
const DxDiagFieldTable g_DxDiagFileFields = {kDxDiagFileRecord, std::size(kDxDiagFileRecord)};
const DxDiagFieldTable g_DxDiagDirectShowFilterFields = {kDxDiagDirectShowFilter, std::size(kDxDiagDirectShowFilter)};
// Rows for the DxDiagDirectPlayFields struct, so the reader passes the address of info->fields; a
// table like the one above, with no such inner struct, takes the whole record.
const DxDiagFieldTable g_DxDiagDirectPlayFields = {kDxDiagDirectPlayFields, std::size(kDxDiagDirectPlayFields)};
const DxDiagFieldTable g_DxDiagDirectPlayAppFields = {kDxDiagDirectPlayApp, std::size(kDxDiagDirectPlayApp)};
const DxDiagFieldTable g_DxDiagDirectPlaySPFields = {kDxDiagDirectPlaySP, std::size(kDxDiagDirectPlaySP)};
const DxDiagFieldTable g_DxDiagDirectPlayAdapterFields = {kDxDiagDirectPlayAdapter, std::size(kDxDiagDirectPlayAdapter)};
const DxDiagFieldTable g_DxDiagDirectPlayVoiceCodecFields = {kDxDiagDirectPlayVoiceCodec, std::size(kDxDiagDirectPlayVoiceCodec)};
const DxDiagFieldTable g_DxDiagDirectMusicFields = {kDxDiagDirectMusicFields, std::size(kDxDiagDirectMusicFields)};
const DxDiagFieldTable g_DxDiagDirectMusicPortFields = {kDxDiagDirectMusicPort, std::size(kDxDiagDirectMusicPort)};
const DxDiagFieldTable g_DxDiagDirectXFilesFields = {kDxDiagDirectXFilesFields, std::size(kDxDiagDirectXFilesFields)};
const DxDiagFieldTable g_DxDiagLogicalDiskFields = {kDxDiagLogicalDiskFields, std::size(kDxDiagLogicalDiskFields)};
const DxDiagFieldTable g_DxDiagSystemDeviceFields = {kDxDiagSystemDeviceFields, std::size(kDxDiagSystemDeviceFields)};
const DxDiagFieldTable g_DxDiagDirectInputFields = {kDxDiagDirectInputFields, std::size(kDxDiagDirectInputFields)};
const DxDiagFieldTable g_DxDiagDirectInputDeviceFields = {kDxDiagDirectInputDevice, std::size(kDxDiagDirectInputDevice)};
const DxDiagFieldTable g_DxDiagDeviceNodeFields = {kDxDiagDeviceNodeFields, std::size(kDxDiagDeviceNodeFields)};
