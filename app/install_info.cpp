/*
 * Reads installation strings from the registry and version details from a file's version resource.
 * ReadInstallValue opens the application's key through OpenAppKey, fetches one string and closes
 * the key again; CInstallInfo::Read takes its three values that way and keeps them only as a
 * complete set. CVersionInfo holds the whole resource in one allocated block, and the pointers it
 * hands out lead into that block, so they end with the next Load, Clear or destruction.
 */
#include "app/install_info.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/path.h"

// Opens for reading only. The caller owns the returned key and must close it with RegCloseKey.
HKEY OpenSubKey(HKEY parent, LPCSTR name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != static_cast<LSTATUS>(ERROR_SUCCESS))
        return nullptr;
    return key;
}

// Walks down one level at a time and closes each parent as soon as its child has been tried, since
// an open child key does not need its parent. Only the key returned is left open, and it belongs
// to the caller.
HKEY OpenAppKey(LPCSTR subKey)
{
    HKEY software = OpenSubKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
    if (!software)
        return nullptr;
    HKEY maker = OpenSubKey(software, "KESTRIL");
    RegCloseKey(software);
    if (!maker)
        return nullptr;
    HKEY app = OpenSubKey(maker, "TessaronBench");
    RegCloseKey(maker);
    // Covers two cases: a failed open returns null, and a null subKey returns the application key
    // itself.
    if (!app || !subKey)
        return app;
    HKEY sub = OpenSubKey(app, subKey);
    RegCloseKey(app);
    return sub;
}

// Asks twice: first for the type and size, then for the data. `out` is written only on success, so
// a failed read leaves the caller's string as it was.
BOOL ReadInstallValue(LPCSTR subKey, LPCSTR valueName, CString& out)
{
    HKEY key = OpenAppKey(subKey);
    if (!key)
        return FALSE;
    DWORD type = 0, size = 0;
    BOOL ok = FALSE;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == static_cast<LSTATUS>(ERROR_SUCCESS) &&
        type == REG_SZ) {
        // One byte more than the stored size, because registry text may be stored without its
        // terminating zero.
        std::string buf(static_cast<size_t>(size) + 1, '\0');
        // Goes in as the room offered and comes back as the bytes written. A value that grew since
        // the first query fails the second one, and the result is FALSE.
        DWORD got = size;
        if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) ==
                static_cast<LSTATUS>(ERROR_SUCCESS) &&
            type == REG_SZ) {
            // Cut to the bytes received, then at the first zero. Four characters stored with their
            // terminator give size 5: the buffer of 6 shrinks to 5, the zero is found at 4 and
            // four characters remain.
            buf.resize(std::min<size_t>(got, buf.size()));
            size_t nul = buf.find('\0');
            if (nul != std::string::npos)
                buf.resize(nul);
            out = CString(buf);
            ok = TRUE;
        }
    }
    RegCloseKey(key);
    return ok;
}

CInstallInfo::CInstallInfo(BOOL read)
{
    if (read)
        Read();
}

CInstallInfo& CInstallInfo::operator=(const CInstallInfo& other)
{
    if (this == &other)
        return *this;
    // Copying an invalid object clears this one, so old strings never stay behind an invalid flag.
    if (other.m_bValid) {
        m_bValid = other.m_bValid;
        m_strDirectory = other.m_strDirectory;
        m_strPathName = other.m_strPathName;
        m_strVersion = other.m_strVersion;
    } else {
        Clear();
    }
    return *this;
}

// Reads into locals first: if one of the three values is missing, the members keep what they held
// before the call.
BOOL CInstallInfo::Read()
{
    CString directory, pathName, version;
    if (!ReadInstallValue("Application", "Directory", directory) ||
        !ReadInstallValue("Application", "PathName", pathName) ||
        !ReadInstallValue("Application", "Version", version))
        return FALSE;
    m_strDirectory = directory;
    m_strPathName = pathName;
    m_strVersion = version;
    m_bValid = TRUE;
    return TRUE;
}

void CInstallInfo::Clear()
{
    m_bValid = FALSE;
    m_strDirectory.Empty();
    m_strPathName.Empty();
    m_strVersion.Empty();
}

// Copies by loading the same file again, because the other object's pointers lead into a block
// that it will free itself. If the file can no longer be read, this object ends up empty.
CVersionInfo& CVersionInfo::operator=(const CVersionInfo& other)
{
    if (this == &other)
        return *this;
    CString name = other.m_strFileName;
    bool loaded = other.IsLoaded();
    Clear();
    if (loaded)
        Load(name);
    return *this;
}

// Empties the object first and sets the members only after every query succeeded, so a failed load
// leaves it unloaded.
BOOL CVersionInfo::Load(LPCSTR fileName)
{
    Clear();
    char own[260];
    if (!fileName) {
        DWORD n = GetModuleFileNameA(nullptr, own, sizeof(own));
        // A path that does not fit is reported with the full buffer size, so a truncated name is
        // refused here.
        if (n == 0 || n >= sizeof(own))
            return FALSE;
        fileName = own;
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(fileName, &handle);
    if (size == 0)
        return FALSE;
    void* block = std::malloc(size);
    if (!block)
        return FALSE;
    void* fixed = nullptr;
    void* trans = nullptr;
    UINT fixedLen = 0, transLen = 0;
    // Both queries return pointers into `block`, not copies. The block is freed here on failure
    // and otherwise kept until Clear.
    if (!GetFileVersionInfoA(fileName, handle, size, block) || !VerQueryValueA(block, "\\", &fixed, &fixedLen) ||
        fixedLen < sizeof(VS_FIXEDFILEINFO) ||
        !VerQueryValueA(block, "\\VarFileInfo\\Translation", &trans, &transLen)) {
        std::free(block);
        return FALSE;
    }
    m_strFileName = fileName;
    m_pBlock = block;
    m_nBlockSize = size;
    m_pFixedInfo = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    m_pTranslations = static_cast<const DWORD*>(trans);
    // A translation takes four bytes, so a length of 8 means two entries.
    m_nTranslations = transLen / 4;
    return TRUE;
}

// Works on an empty object too, since freeing null does nothing.
void CVersionInfo::Clear()
{
    std::free(m_pBlock);
    m_pBlock = nullptr;
    m_nBlockSize = 0;
    m_pFixedInfo = nullptr;
    m_pTranslations = nullptr;
    m_nTranslations = 0;
    m_strFileName.Empty();
}

DWORD CVersionInfo::GetTranslation(UINT index) const
{
    return (m_pTranslations && index < m_nTranslations) ? m_pTranslations[index] : 0;
}

LPCSTR CVersionInfo::GetStringName(int index)
{
    static const char* const kNames[kStringNameCount] = {
        "Comments",         "CompanyName",      "FileDescription", "FileVersion",
        "InternalName",     "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
        "ProductName",      "ProductVersion",   "PrivateBuild",    "SpecialBuild"};
    return (index >= 0 && index < kStringNameCount) ? kNames[index] : nullptr;
}

// The returned text lies inside the version block and must not be freed or kept past the next Load
// or Clear.
LPCSTR CVersionInfo::GetString(int nameIndex, DWORD translation) const
{
    if (nameIndex < 0 || nameIndex >= kStringNameCount || !m_pBlock)
        return nullptr;
    char path[128];
    // The language comes first, then the code page, each as four hex digits: translation
    // 0x04B00409 with name index 3 gives "\StringFileInfo\040904b0\FileVersion".
    std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\%s", LOWORD(translation), HIWORD(translation),
                  GetStringName(nameIndex));
    void* value = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(m_pBlock, path, &value, &len))
        return nullptr;
    return static_cast<LPCSTR>(value);
}

LPCSTR CVersionInfo::GetStringByTranslation(int nameIndex, UINT translationIndex) const
{
    // Checked here because GetTranslation answers 0 for a bad index, which GetString would look up
    // like a real translation.
    if (translationIndex >= m_nTranslations)
        return nullptr;
    return GetString(nameIndex, GetTranslation(translationIndex));
}
