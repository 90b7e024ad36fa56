// A store of named string, integer and binary values grouped in sections,
// kept in a private .ini file, and the settings file of the program over it.
#pragma once

#include <string>

#include "platform/window/afx.h"
#include "platform/wintypes.h"

class CProfile {
public:
    CProfile() = default;
    virtual ~CProfile() = default;

    // The store becomes name + ".ini" in the executable's folder.
    void SetIniFile(LPCSTR name);
    void UseIniBesideModule(LPCSTR fileName);
    // drive + folder + file name, with ".ini" added unless the name has a
    // three-letter extension already.
    void MakeIniPath(LPCSTR drive, LPCSTR folder, LPCSTR fileName);

    CString GetString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) const;
    int GetInt(LPCSTR section, LPCSTR entry, int defaultValue) const;
    // A null entry removes the section, a null value the entry.
    BOOL WriteString(LPCSTR section, LPCSTR entry, LPCSTR value) const;
    BOOL WriteInt(LPCSTR section, LPCSTR entry, int value) const;
    // Two capital letters per byte: "A" + low four bits, "A" + high four bits.
    BOOL WriteBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT byteCount) const;
    // The caller owns *data (delete[]) when the result is 1.
    BOOL GetBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* byteCount) const;

    const CString& GetIniPath() const { return m_strIniPath; }
    const CString& GetProfileName() const { return m_strProfileName; }
    void SetIniPath(LPCSTR path) { m_strIniPath = path ? path : ""; }

private:
    CString m_strProfileName;
    CString m_strIniPath;
};

// The settings store with its own destructor.
class CSettingsProfile : public CProfile {
public:
    ~CSettingsProfile() override = default;
};

constexpr int SETTINGS_SECTION_COUNT = 8;
constexpr int SETTINGS_WINDOW = 0;
constexpr int SETTINGS_CAPTURE_COMMON = 1;
constexpr int SETTINGS_CAPTURE_PRINT = 2;
constexpr int SETTINGS_CAPTURE_MOVIE = 3;
constexpr int SETTINGS_CAPTURE_PHOTO = 4;
constexpr int SETTINGS_SAVE_LOAD = 5;
constexpr int SETTINGS_FONT = 6;
constexpr int SETTINGS_RENDERTEX = 7;

constexpr char APPLICATION_NAME[] = "TessaronBench";

LPCSTR GetSettingsSectionName(int index);
BOOL IsValidSettingsSection(int index);
BOOL CheckSettingsSectionNames();

// Where the program's settings file is: "TessaronBench.ini" beside the
// executable unless SetSettingsIniPath named another file. The settings
// file object, the window placement and the font setting all take their
// path from here.
std::string GetSettingsIniPath();
// Moves the settings file for the whole program (the tests give every test
// a file of its own); an empty path goes back to the one beside the
// executable.
void SetSettingsIniPath(const std::string& path);

// The program's settings file (GetSettingsIniPath), with its eight
// sections chosen by index. Every write first makes the file
// writable and visible.
class CSettingsFile {
public:
    CSettingsFile();
    // The same sections in a settings file at another place.
    explicit CSettingsFile(LPCSTR iniPath);
    virtual ~CSettingsFile() = default;

    BOOL WriteString(int section, LPCSTR entry, LPCSTR value);
    BOOL WriteInt(int section, LPCSTR entry, int value);
    BOOL WriteBinary(int section, LPCSTR entry, const BYTE* data, UINT byteCount);
    CString GetString(int section, LPCSTR entry, LPCSTR defaultValue) const;
    int GetInt(int section, LPCSTR entry, int defaultValue) const;
    BOOL GetBinary(int section, LPCSTR entry, BYTE** data, UINT* byteCount) const;
    // Sets or clears the two attributes; FALSE without a file.
    BOOL SetAttributes(BOOL readOnly, BOOL hidden);

    const CString& GetIniPath() const { return m_profile.GetIniPath(); }

private:
    void ClearAttributes();

    CSettingsProfile m_profile;
};
