/*
 * Reads and writes settings in an .ini file in two layers. CProfile builds the path and turns
 * integers and bytes into text around the Windows profile calls; CSettingsFile picks the section
 * by a checked index and makes the file writable before it writes. The path comes from a
 * process-wide override guarded by a mutex or, without one, from the executable's folder. A
 * CSettingsFile takes its path once, when it is constructed, so a later SetSettingsIniPath does
 * not move an existing object.
 */
#include "core/profile.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/system/file.h"
#include "platform/system/path.h"
#include "platform/system/profile.h"

namespace {

// Counts the terminator, so GetString returns at most 4095 characters, which is 2047 whole bytes
// for GetBinary.
constexpr DWORD kStringBuffer = 4096;

// The order must match the SETTINGS_* indices, which select the names directly.
constexpr const char* kSectionNames[SETTINGS_SECTION_COUNT] = {
    "WINDOW", "CAPTURE COMMON", "CAPTURE PRINT", "CAPTURE MOVIE", "CAPTURE PHOTO", "SAVE LOAD", "FONT", "RENDERTEX",
};
constexpr char kErrorSection[] = "--ERROR SECTION--";

} // namespace

void CProfile::SetIniFile(LPCSTR name)
{
    m_strProfileName = name ? name : "";
    UseIniBesideModule(m_strProfileName + ".ini");
}

void CProfile::UseIniBesideModule(LPCSTR fileName)
{
    char module[MAX_PATH];
    // A result equal to MAX_PATH means that the path was cut off; it is treated like a failure,
    // and the file name then stands without a folder.
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    CString path = (length > 0 && length < MAX_PATH) ? CString(module) : CString();
    const int slash = path.ReverseFind('\\');
    // The backslash stays on the folder because MakeIniPath joins its parts without a separator.
    const CString folder = slash >= 0 ? path.Left(slash + 1) : CString();
    // Paths here carry no drive letter.
    MakeIniPath("", folder, fileName);
}

void CProfile::MakeIniPath(LPCSTR drive, LPCSTR folder, LPCSTR fileName)
{
    m_strIniPath.Empty();
    const CString name(fileName);
    m_strIniPath = CString(drive) + folder + name;
    // Only a dot exactly four characters from the end counts as an extension: "a.txt" stays as it
    // is, "a.json" becomes "a.json.ini".
    const int length = name.GetLength();
    if (length < 4 || name.GetAt(length - 4) != '.')
        m_strIniPath += ".ini";
}

CString CProfile::GetString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) const
{
    std::vector<char> buffer(kStringBuffer);
    GetPrivateProfileStringA(section, entry, defaultValue, buffer.data(), kStringBuffer, m_strIniPath);
    return CString(buffer.data());
}

int CProfile::GetInt(LPCSTR section, LPCSTR entry, int defaultValue) const
{
    return static_cast<int>(GetPrivateProfileIntA(section, entry, defaultValue, m_strIniPath));
}

BOOL CProfile::WriteString(LPCSTR section, LPCSTR entry, LPCSTR value) const
{
    return WritePrivateProfileStringA(section, entry, value, m_strIniPath);
}

BOOL CProfile::WriteInt(LPCSTR section, LPCSTR entry, int value) const
{
    char text[16];
    // The longest value, "-2147483648", needs 12 characters with its terminator.
    std::snprintf(text, sizeof text, "%d", value);
    return WriteString(section, entry, text);
}

BOOL CProfile::WriteBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT byteCount) const
{
    // Null data with a count of 0 is accepted and stores an empty text, which GetBinary later
    // answers with FALSE.
    if (!data && byteCount > 0)
        return FALSE;
    CString text;
    for (UINT i = 0; i < byteCount; ++i) {
        // The low half goes first, so 0x2F becomes "PC": 15 gives 'P', then 2 gives 'C'. GetBinary
        // depends on this order.
        text += static_cast<char>('A' + (data[i] & 0x0F));
        text += static_cast<char>('A' + ((data[i] >> 4) & 0x0F));
    }
    return WriteString(section, entry, text);
}

BOOL CProfile::GetBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* byteCount) const
{
    if (!data || !byteCount)
        return FALSE;
    *data = nullptr;
    *byteCount = 0;
    const CString text = GetString(section, entry, nullptr);
    if (text.IsEmpty())
        return FALSE;
    // An odd last letter is dropped: five letters give two bytes. A single letter gives a count of
    // 0 with TRUE, and the caller still has an array to delete.
    const UINT count = static_cast<UINT>(text.GetLength()) / 2;
    BYTE* bytes = new BYTE[count];
    for (UINT i = 0; i < count; ++i) {
        const int low = static_cast<unsigned char>(text.GetAt(static_cast<int>(2 * i))) - 'A';
        const int high = static_cast<unsigned char>(text.GetAt(static_cast<int>(2 * i + 1))) - 'A';
        // Reverses WriteBinary: "PC" gives 15 + 16 * 2 = 47, which is 0x2F.
        bytes[i] = static_cast<BYTE>(low + 16 * high);
    }
    *data = bytes;
    *byteCount = count;
    return TRUE;
}

LPCSTR GetSettingsSectionName(int index)
{
    return IsValidSettingsSection(index) ? kSectionNames[index] : kErrorSection;
}

BOOL IsValidSettingsSection(int index) { return (index >= 0 && index < SETTINGS_SECTION_COUNT) ? TRUE : FALSE; }

BOOL CheckSettingsSectionNames()
{
    // Starting at -1 brings the error name into the comparison, so it too must differ from the
    // eight real names.
    for (int i = -1; i < SETTINGS_SECTION_COUNT; ++i)
        for (int j = i + 1; j < SETTINGS_SECTION_COUNT; ++j)
            if (std::strcmp(GetSettingsSectionName(i), GetSettingsSectionName(j)) == 0)
                return FALSE;
    return TRUE;
}

namespace {

std::mutex g_settingsPathLock;
std::string g_settingsPath;  // empty: beside the executable

} // namespace

std::string GetSettingsIniPath()
{
    {
        // The lock covers the test and the copy of the string; the path beside the executable is
        // worked out after it is released.
        std::lock_guard lock(g_settingsPathLock);
        if (!g_settingsPath.empty())
            return g_settingsPath;
    }
    CProfile beside;
    beside.SetIniFile(APPLICATION_NAME);
    return std::string(beside.GetIniPath());
}

void SetSettingsIniPath(const std::string& path)
{
    std::lock_guard lock(g_settingsPathLock);
    g_settingsPath = path;
}

CSettingsFile::CSettingsFile()
{
    // The order matters: SetIniFile sets the profile name and also a default path, which the next
    // call replaces with the one in force.
    m_profile.SetIniFile(APPLICATION_NAME);
    m_profile.SetIniPath(GetSettingsIniPath().c_str());
}

// The path is used exactly as given, with no extension added, and the profile name stays empty.
CSettingsFile::CSettingsFile(LPCSTR iniPath) { m_profile.SetIniPath(iniPath); }

void CSettingsFile::ClearAttributes()
{
    const CString& path = m_profile.GetIniPath();
    if (path.IsEmpty())
        return;
    CFileStatus status;
    // Without an existing file there are no attributes to clear, and the write that follows goes
    // ahead.
    if (!CFile::GetStatus(path, status))
        return;
    status.m_attribute &= static_cast<BYTE>(~(CFile::readOnly | CFile::hidden));
    CFile::SetStatus(path, status);
}

BOOL CSettingsFile::WriteString(int section, LPCSTR entry, LPCSTR value)
{
    // This comes before the section check, so even a refused index leaves the file writable and
    // visible; the other two writers do the same.
    ClearAttributes();
    if (!IsValidSettingsSection(section))
        return FALSE;
    return m_profile.WriteString(GetSettingsSectionName(section), entry, value);
}

BOOL CSettingsFile::WriteInt(int section, LPCSTR entry, int value)
{
    ClearAttributes();
    if (!IsValidSettingsSection(section))
        return FALSE;
    return m_profile.WriteInt(GetSettingsSectionName(section), entry, value);
}

BOOL CSettingsFile::WriteBinary(int section, LPCSTR entry, const BYTE* data, UINT byteCount)
{
    ClearAttributes();
    if (!IsValidSettingsSection(section))
        return FALSE;
    return m_profile.WriteBinary(GetSettingsSectionName(section), entry, data, byteCount);
}

CString CSettingsFile::GetString(int section, LPCSTR entry, LPCSTR defaultValue) const
{
    if (!IsValidSettingsSection(section))
        return CString(defaultValue);
    return m_profile.GetString(GetSettingsSectionName(section), entry, defaultValue);
}

int CSettingsFile::GetInt(int section, LPCSTR entry, int defaultValue) const
{
    if (!IsValidSettingsSection(section))
        return defaultValue;
    return m_profile.GetInt(GetSettingsSectionName(section), entry, defaultValue);
}

BOOL CSettingsFile::GetBinary(int section, LPCSTR entry, BYTE** data, UINT* byteCount) const
{
    if (!IsValidSettingsSection(section)) {
        // CProfile::GetBinary, which normally clears the outputs, is not reached for a bad
        // section, so they are cleared here.
        if (data)
            *data = nullptr;
        if (byteCount)
            *byteCount = 0;
        return FALSE;
    }
    return m_profile.GetBinary(GetSettingsSectionName(section), entry, data, byteCount);
}

BOOL CSettingsFile::SetAttributes(BOOL readOnly, BOOL hidden)
{
    const CString& path = m_profile.GetIniPath();
    if (path.IsEmpty())
        return FALSE;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is removed before others are added.
    // The remaining attributes are kept. The next write through this class clears both flags
    // again.
    DWORD updated = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL);
    if (readOnly)
        updated |= FILE_ATTRIBUTE_READONLY;
    if (hidden)
        updated |= FILE_ATTRIBUTE_HIDDEN;
    return SetFileAttributesA(path, updated);
}
