/*
 * Answers existence questions by searching the directory for the path and judging the attributes
 * of the first match, so nothing is opened.
 */
#include "app/folders.h"

#include <string>

#include "platform/path.h"

namespace {

// Attributes of what a directory search finds under that exact name, or
// INVALID_FILE_ATTRIBUTES when nothing is found.
DWORD FindAttributes(const std::string& path)
{
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return INVALID_FILE_ATTRIBUTES;
    FindClose(search);
    return found.dwFileAttributes;
}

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
    std::string copy(path);
    // FindFirstFileA fails on a name ending in a backslash, so "data\" is searched as "data". The
    // test above guarantees a last character for back().
    if (copy.back() == '\\')
        copy.pop_back();
    // A lone "\" is empty by now and counts as no folder.
    if (copy.empty())
        return FALSE;
    const DWORD attr = FindAttributes(copy);
    return (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) ? TRUE : FALSE;
}
