// Private-profile (.ini) functions and the registry subset.
//
// .ini files are read and written as Windows does: sections and keys are
// found without regard to ASCII case, the first occurrence of a section or
// key counts, blanks around names and values are dropped, and one pair of
// matching quotes around a value is removed. Writes keep every other line,
// its case and its order, go to a new file that then replaces the old one in
// one step, and create the file on first use; a read-only file refuses them.
// A file name without a folder is taken relative to the current directory.
//
// The registry holds nothing here: keys cannot be opened or created, so every
// read reports ERROR_FILE_NOT_FOUND and callers take their fall-backs.
#pragma once

#include "platform/system/lasterror.h"
#include "platform/wintypes.h"

// Copies the value of key in section into buffer (at most size - 1
// characters, always terminated) and returns the count copied; the default
// (without trailing blanks; "" for null) when the key or file is missing.
// A null section lists the section names, a null key the key names of the
// section, each name terminated by a zero and the list by a second zero;
// when such a list is cut the result is size - 2.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
// The leading integer of the value ("12abc" is 12, "-5" is -5, "0x1F" is 31,
// "abc" is 0); the default when the key is missing or its value empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Sets key in section to value, adding the section (at the end of the file)
// or the key (after the section's last entry) when missing. A null value
// removes the key, a null key removes the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// --- Registry ---------------------------------------------------------------

struct PlatformRegistryKey;
using HKEY = PlatformRegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// No key exists below the predefined roots: ERROR_FILE_NOT_FOUND and a null
// result key.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Nothing can be created: ERROR_ACCESS_DENIED and a null result key.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        void* securityAttributes, PHKEY result, DWORD* disposition);
// Values of the predefined roots are absent (ERROR_FILE_NOT_FOUND); any
// other key is not a valid handle (ERROR_INVALID_HANDLE).
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// ERROR_SUCCESS for the predefined roots, ERROR_INVALID_HANDLE otherwise.
LSTATUS RegCloseKey(HKEY key);
