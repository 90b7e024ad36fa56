// The installation values of the registry and the program's own version
// resource.
#pragma once

#include "platform/window/afx.h"
#include "platform/system/profile.h"
#include "platform/system/version.h"
#include "platform/wintypes.h"

// Opens "SOFTWARE\KESTRIL\TessaronBench" under HKEY_LOCAL_MACHINE, and the
// sub-key below it when one is named; null on any failure.
HKEY OpenAppKey(LPCSTR subKey);
HKEY OpenSubKey(HKEY parent, LPCSTR name);
// A REG_SZ value of the sub-key; FALSE for a missing key or value or
// another type.
BOOL ReadInstallValue(LPCSTR subKey, LPCSTR valueName, CString& out);

class CInstallInfo {
public:
    explicit CInstallInfo(BOOL read = FALSE);
    CInstallInfo(const CInstallInfo& other) { *this = other; }
    CInstallInfo& operator=(const CInstallInfo& other);
    virtual ~CInstallInfo() = default;

    // Valid only when "Directory", "PathName" and "Version" were all read.
    BOOL Read();
    void Clear();
    BOOL IsValid() const { return m_bValid; }
    LPCSTR GetDirectory() const { return m_strDirectory; }
    LPCSTR GetPathName() const { return m_strPathName; }
    LPCSTR GetVersion() const { return m_strVersion; }

private:
    BOOL m_bValid = FALSE;
    CString m_strDirectory;
    CString m_strPathName;
    CString m_strVersion;
};

class CVersionInfo {
public:
    static constexpr int kStringNameCount = 12;

    // Loads the file's version resource (the program's own module when the
    // name is null).
    explicit CVersionInfo(LPCSTR fileName = nullptr) { Load(fileName); }
    CVersionInfo(const CVersionInfo& other) { *this = other; }
    CVersionInfo& operator=(const CVersionInfo& other);
    virtual ~CVersionInfo() { Clear(); }

    BOOL Load(LPCSTR fileName);
    void Clear();
    const VS_FIXEDFILEINFO* GetFixedInfo() const { return m_pFixedInfo; }
    UINT GetTranslationCount() const { return m_nTranslations; }
    DWORD GetTranslation(UINT index) const;
    // The string of that name (index 0..11) in the given translation
    // (language in the low word, code page in the high word), or null.
    LPCSTR GetString(int nameIndex, DWORD translation) const;
    LPCSTR GetStringByTranslation(int nameIndex, UINT translationIndex) const;
    static LPCSTR GetStringName(int index);
    BOOL IsLoaded() const { return m_pFixedInfo != nullptr; }
    const void* GetBlock() const { return IsLoaded() ? m_pBlock : nullptr; }

private:
    CString m_strFileName;
    void* m_pBlock = nullptr;
    UINT m_nBlockSize = 0;
    const VS_FIXEDFILEINFO* m_pFixedInfo = nullptr;
    UINT m_nTranslations = 0;
    const DWORD* m_pTranslations = nullptr;
};
