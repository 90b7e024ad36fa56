/*
 * Finds the game's folders and tests or cleans paths, with directory searches as the only source
 * of truth. The named folder getters go through FindRoot, which tries up to three base directories
 * and depends on the application having registered its install directory source. Functions that
 * return a path through a parameter write it only on success, so a caller's old value survives a
 * failure.
 */
#include "core/folders.h"

#include "platform/system/path.h"

namespace {

// Attributes of what a directory search finds under that exact name, or
// INVALID_FILE_ATTRIBUTES when nothing is found.
DWORD FindAttributes(LPCSTR path)
{
    // FindFirstFileA finds nothing for a name with a trailing backslash, so callers must strip it
    // first, as DirectoryExists does.
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return INVALID_FILE_ATTRIBUTES;
    FindClose(search);
    return found.dwFileAttributes;
}

bool EndsWithBackslash(const CString& path)
{
    // For an empty string ReverseFind gives -1 and the length minus 1 is also -1, so without the
    // IsEmpty test it would count as ending with a backslash.
    return !path.IsEmpty() && path.ReverseFind('\\') == path.GetLength() - 1;
}

InstallDirectorySource& FolderApplication()
{
    static InstallDirectorySource source;
    return source;
}

// The first of the three bases that holds the named root folder.
BOOL FindRoot(CString& path, LPCSTR name)
{
    InstallDirectorySource& app = FolderApplication();
    // An unregistered application ends the search here, before the executable's folder and the
    // current directory are tried.
    if (!app)
        return FALSE;
    CString directory;
    // The name is appended directly, so the source must deliver a directory that ends with a
    // backslash. If it returns false, the search goes on with the next base.
    if (app(directory)) {
        const CString candidate = directory + name + "\\";
        if (DirectoryExists(candidate)) {
            path = candidate;
            return TRUE;
        }
    }
    CString exeFolder;
    if (GetExeFolder(exeFolder)) {
        const CString candidate = exeFolder + name + "\\";
        if (DirectoryExists(candidate)) {
            path = candidate;
            return TRUE;
        }
    }
    char current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    // When the buffer is too small the call returns the size it needs and no usable path, hence
    // the upper bound.
    if (length > 0 && length < MAX_PATH) {
        const CString candidate = CString(current) + "\\" + name + "\\";
        if (DirectoryExists(candidate)) {
            path = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

// Only the first root found is searched. If the install directory has Data without NEWGAME, the
// result is FALSE even when the executable's folder holds Data\NEWGAME.
BOOL FindSubfolder(CString& path, LPCSTR rootName, LPCSTR subName)
{
    CString root;
    if (!FindRoot(root, rootName))
        return FALSE;
    const CString candidate = root + subName + "\\";
    if (!DirectoryExists(candidate))
        return FALSE;
    path = candidate;
    return TRUE;
}

constexpr char kForbiddenInName[] = "\\/:*?\"<>|";

} // namespace

BOOL FileExists(LPCSTR path)
{
    if (!path || !*path)
        return FALSE;
    const DWORD attr = FindAttributes(path);
    return (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) ? TRUE : FALSE;
}

BOOL PathExists(LPCSTR path)
{
    if (!path || !*path)
        return FALSE;
    return FindAttributes(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

BOOL DirectoryExists(LPCSTR path)
{
    if (!path || !*path)
        return FALSE;
    CString copy(path);
    if (EndsWithBackslash(copy))
        copy.Delete(copy.GetLength() - 1);
    // A lone backslash is empty after the stripping and is refused.
    if (copy.IsEmpty())
        return FALSE;
    const DWORD attr = FindAttributes(copy);
    return (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) ? TRUE : FALSE;
}

BOOL FindFirstExistingPath(CString& path, std::initializer_list<LPCSTR> candidates)
{
    for (LPCSTR candidate : candidates) {
        // A null entry ends the list, and candidates behind it are not tried; an empty string is
        // merely passed over.
        if (!candidate)
            break;
        if (PathExists(candidate)) {
            path = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FindFirstExistingFolder(CString* path, std::initializer_list<LPCSTR> candidates)
{
    if (!path)
        return FALSE;
    for (LPCSTR candidate : candidates) {
        if (!candidate)
            break;
        if (DirectoryExists(candidate)) {
            *path = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

void RegisterFolderApplication(InstallDirectorySource source) { FolderApplication() = std::move(source); }

void UnregisterFolderApplication() { FolderApplication() = nullptr; }

BOOL GetModulePath(CString& path)
{
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH means a truncated name.
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    path = buffer;
    return TRUE;
}

BOOL GetExeFolder(CString& path)
{
    CString module;
    if (!GetModulePath(module))
        return FALSE;
    const int slash = module.ReverseFind('\\');
    // Keeps the backslash: C:\Game\run.exe gives C:\Game\.
    path = slash >= 0 ? module.Left(slash + 1) : CString();
    return TRUE;
}

BOOL GetDataFolder(CString& path) { return FindRoot(path, "Data"); }
BOOL GetUserFolder(CString& path) { return FindRoot(path, "User"); }
BOOL GetNewGameFolder(CString& path) { return FindSubfolder(path, "Data", "NEWGAME"); }
BOOL GetUserDataFolder(CString& path) { return FindSubfolder(path, "User", "Data"); }
BOOL GetMovieFolder(CString& path) { return FindSubfolder(path, "User", "Movie"); }
BOOL GetPhotoFolder(CString& path) { return FindSubfolder(path, "User", "Photo"); }

BOOL ListFiles(LPCSTR pattern, std::vector<CString>& names)
{
    if (!pattern || !*pattern)
        return FALSE;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return TRUE;
}

// ListFiles appends, so a fresh local list is what makes this a replacement. Both outputs stay
// untouched when the folder is missing or nothing matches.
BOOL EnumNewGameFiles(CString& folder, std::vector<CString>& names)
{
    CString newGame;
    if (!GetNewGameFolder(newGame))
        return FALSE;
    std::vector<CString> list;
    if (!ListFiles(newGame + "*.qzd", list))
        return FALSE;
    folder = newGame;
    names = std::move(list);
    return TRUE;
}

BOOL NormalizeFileName(CString& name)
{
    if (name.IsEmpty())
        return FALSE;
    CString clean(name);
    clean.Trim();
    clean.Replace('/', '\\');
    const int slash = clean.ReverseFind('\\');
    if (slash >= 0) {
        // A name that ends in a separator has no file part: "maps/" is refused, while "
        // maps/town.qzd " becomes "town.qzd".
        if (slash == clean.GetLength() - 1)
            return FALSE;
        clean = clean.Mid(slash + 1);
    }
    if (clean.IsEmpty() || clean.FindOneOf(kForbiddenInName) >= 0)
        return FALSE;
    name = clean;
    return TRUE;
}

BOOL NormalizeFolderPath(CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    CString clean(path);
    clean.Trim();
    clean.Replace('/', '\\');
    // "D:/Saves" becomes "D:\Saves\". Input of blanks only becomes a single backslash, which
    // DirectoryExists refuses.
    if (!EndsWithBackslash(clean))
        clean += '\\';
    if (!DirectoryExists(clean))
        return FALSE;
    path = clean;
    return TRUE;
}
