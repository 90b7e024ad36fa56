// The system's folders and path tests: data and user roots with their
// subfolders, the executable's folder, existence tests, listings and the
// clean-up of names that the user typed. Folder paths end with a backslash.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/window/afx.h"
#include "platform/wintypes.h"

// Something of that name exists and is not a folder.
BOOL FileExists(LPCSTR path);
// Anything of that name exists.
BOOL PathExists(LPCSTR path);
// A folder of that name exists; one trailing backslash is ignored.
BOOL DirectoryExists(LPCSTR path);
// The first path of the list that exists as anything / as a folder.
BOOL FindFirstExistingPath(CString& path, std::initializer_list<LPCSTR> candidates);
BOOL FindFirstExistingFolder(CString* path, std::initializer_list<LPCSTR> candidates);

// The application object registers itself while it runs: the function fills
// the installation directory and returns true when the installation info was
// read completely. Without a registered application no root is found.
using InstallDirectorySource = std::function<bool(CString& directory)>;
void RegisterFolderApplication(InstallDirectorySource source);
void UnregisterFolderApplication();

BOOL GetModulePath(CString& path);
BOOL GetExeFolder(CString& path);
BOOL GetDataFolder(CString& path);
BOOL GetUserFolder(CString& path);
BOOL GetNewGameFolder(CString& path);
BOOL GetUserDataFolder(CString& path);
BOOL GetMovieFolder(CString& path);
BOOL GetPhotoFolder(CString& path);

// Appends the names (without folder) of the entries that match the pattern
// and are not folders, in the order of the directory search (sorted);
// FALSE when nothing at all matches.
BOOL ListFiles(LPCSTR pattern, std::vector<CString>& names);
// The new-game folder and its "*.qzd" files; the list is replaced.
BOOL EnumNewGameFiles(CString& folder, std::vector<CString>& names);

// Accepts a typed file name and replaces it by its clean form.
BOOL NormalizeFileName(CString& name);
// Accepts an existing folder and replaces the path by its clean form.
BOOL NormalizeFolderPath(CString& path);
