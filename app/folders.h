// The system's folders and path tests: data and user roots with their
// subfolders, the executable's folder, existence tests, listings and the
// clean-up of names that the user typed. Folder paths end with a backslash.
#pragma once

#include "platform/wintypes.h"

// Something of that name exists and is not a folder.
BOOL FileExists(LPCSTR path);
// Anything of that name exists.
BOOL PathExists(LPCSTR path);
// A folder of that name exists; one trailing backslash is ignored.
BOOL DirectoryExists(LPCSTR path);
