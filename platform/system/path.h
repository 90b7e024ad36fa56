// Paths, directory searches and file-system calls with Windows semantics.
//
// The rest of the program writes Windows paths ("data\option.dat",
// "DATA\COASTLINE.DAT", "Graphics\MENU\..."). ResolvePath is the one place
// where they become real paths: either separator is accepted, and every
// component that does not exist under its exact name is looked up without
// regard to ASCII case. Paths handed back to callers (module file name,
// current and temporary folder) use backslashes, so code that splits at the
// last backslash keeps working; a leading backslash means the root of the
// file system. Drive letters are not used.
#pragma once

#include <string>
#include <string_view>

#include "platform/system/lasterror.h"
#include "platform/wintypes.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x01;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x02;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x08;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};

// --- Path helpers -----------------------------------------------------------

// Real path for a Windows or POSIX path. Relative paths stay relative (to the
// current directory); "." components are dropped, ".." components are kept;
// from the first component that matches nothing on disk the rest is kept as
// written, so files can be created under their given names. A trailing
// separator is kept. Among several names that differ only in case the first
// in upper-case byte order is taken.
std::string ResolvePath(std::string_view path);

// Seconds a folder must have stood unchanged before ResolvePath keeps its
// listing between calls (2 unless set): a change made within the same tick
// of the file system's clock leaves the folder's times as they were, so a
// folder changed more recently is read afresh on every call. Returns the
// previous value; negative values count as 0.
int SetFolderSettleSeconds(int seconds);

// The same text with every "/" turned into "\".
std::string ToWindowsPath(std::string_view path);

// A path as the machine names it, for text a person reads (message boxes,
// standard error, figures of the benchmark programs): every "\" turned into
// "/", the separator ResolvePath reads it as, so that a path the program
// keeps as "\home\me\Data\Sound.Dat" is shown as "/home/me/Data/Sound.Dat".
// Everything else stays as written.
std::string ShownPath(std::string_view path);

// Wildcard match as the directory search does it: "*" any run of characters,
// "?" exactly one, ASCII letters compared without case; "*.*" matches every
// name.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Order of directory listings: byte order of the upper-cased names, ties
// broken by the raw bytes.
bool LessByUpperCase(std::string_view a, std::string_view b);

// Seconds and nanoseconds since 1970 as a FILETIME (100 ns since 1601).
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

// --- Directory search -------------------------------------------------------

// Lists the entries of a folder that match the last component of the
// pattern, sorted with LessByUpperCase; "." and ".." are not returned.
// A pattern without wildcards finds the one entry of that name (any case).
// Fails with ERROR_FILE_NOT_FOUND when nothing matches and with
// ERROR_PATH_NOT_FOUND when the folder does not exist.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

// --- Process paths ----------------------------------------------------------

// The executable's full path in backslash form (module handle must be null).
// Returns the length; when the buffer is too small the text is cut to
// size - 1 characters, the result is size and the error is
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// Names the executable whose path GetModuleFileNameA gives, so that a tool
// standing in for the program from its folder (a perf program run from the
// build folder) finds the files kept beside the program; empty: the running
// executable again.
void SetModuleFileNameOverride(const std::string& path);
// The current directory in backslash form, no trailing backslash (except for
// the root). Returns the length, or the size needed (with the terminating
// zero) when the buffer is too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
// The temporary folder ($TMPDIR or /tmp) in backslash form with a trailing
// backslash; length or needed size as GetCurrentDirectoryA.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// The user's own folders. CSIDL_APPDATA and CSIDL_LOCAL_APPDATA both name the
// user's data folder ($XDG_DATA_HOME, else $HOME/.local/share), written in
// backslash form without a trailing backslash into a MAX_PATH buffer; with
// CSIDL_FLAG_CREATE added the folder is made when missing. S_OK; E_INVALIDARG
// for other folders or no home; E_FAIL when the folder is missing and not
// made.
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// --- GUIDs ------------------------------------------------------------------

// A random (version 4) GUID. E_INVALIDARG for a null pointer.
HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
std::string GuidToString(const GUID& guid);

// --- Files and folders ------------------------------------------------------

// Renames a file or folder. With MOVEFILE_REPLACE_EXISTING an existing file
// at the target is replaced in one step (a read-only target or a folder is
// refused with ERROR_ACCESS_DENIED); without it an existing target fails with
// ERROR_ALREADY_EXISTS. MOVEFILE_WRITE_THROUGH flushes the file and the
// folders to disk before returning. Across file systems the move fails with
// ERROR_NOT_SAME_DEVICE unless MOVEFILE_COPY_ALLOWED is given, which copies
// and then deletes the source. Attributes move with the file.
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
// Deletes a file; read-only files and folders are refused
// (ERROR_ACCESS_DENIED).
BOOL DeleteFileA(LPCSTR path);
BOOL CreateDirectoryA(LPCSTR path, void* securityAttributes);
BOOL RemoveDirectoryA(LPCSTR path);

// FILE_ATTRIBUTE_DIRECTORY, _READONLY (no write permission bit set) and
// _HIDDEN (kept in an extended attribute of the file, or in a process-wide
// record where the file system has none); FILE_ATTRIBUTE_NORMAL when none of
// them applies. INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND for a
// missing path.
DWORD GetFileAttributesA(LPCSTR path);
// Sets the read-only and hidden attributes as given (other bits ignored).
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// Attribute bits of an already resolved real path (the same rules), for the
// other file stand-ins.
DWORD GetRealPathAttributes(const std::string& realPath);
BOOL SetRealPathAttributes(const std::string& realPath, DWORD attributes);
// Keeps the process-wide hidden record in step when a real path is removed or
// renamed by other means.
void ForgetHiddenRecord(const std::string& realPath);
