/*
 * Carries out Win32-style path, search, attribute and move calls on a POSIX file system. Caller
 * paths go through ResolvePath, which turns backslashes into slashes and matches components
 * without regard to case; the real path then goes to the system calls, and the BOOL calls report
 * failures as a last-error code. Three process-wide tables, each with its own mutex, hold folder
 * listings, hidden marks for files that cannot carry the extended attribute, and open searches. A
 * search is a snapshot made by FindFirstFileA, and its handle must go to FindClose to be freed.
 */
#include "platform/system/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// Linux lets ordinary processes write attributes only under the "user." prefix, so the name must
// keep it.
constexpr const char* kHiddenXattr = "user.tb.hidden";

// Folds only a to z, whatever the locale; bytes of 0x80 and above pass unchanged, so accented
// letters still differ by case.
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An empty base gives the bare name, which keeps relative paths relative. A base of "/" gets no
// second slash: "/" and "usr" give "/usr".
std::string JoinPath(const std::string& base, std::string_view name)
{
    if (base.empty())
        return std::string(name);
    std::string out = base;
    if (out.back() != '/')
        out += '/';
    out += name;
    return out;
}

// Names in a folder, without "." and "..". Empty when it cannot be read.
std::vector<std::string> ReadFolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    closedir(dir);
    // readdir promises no order. Sorting gives searches a stable one and settles which of several
    // names that differ only in case wins a lookup.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LessByUpperCase(a, b); });
    return names;
}

// Folders whose names were read for case-insensitive lookups: upper-cased
// name to the name on disk (the first of several in upper-case order). A
// folder is read again when its identity or change times differ; a folder
// changed in the last seconds is not kept, since a change within the same
// clock tick would not show in its times.
struct FolderNames {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {};
    struct timespec changed {};
    std::unordered_map<std::string, std::string> byUpperName;
};
std::mutex g_folderCacheMutex;
std::atomic<int> g_folderSettleSeconds{2};
std::unordered_map<std::string, FolderNames>& FolderCache()
{
    // A function-local static is built on first use, so the cache also works for code that runs
    // during static initialisation. Hold g_folderCacheMutex for each access.
    static std::unordered_map<std::string, FolderNames> cache;
    return cache;
}

std::string UpperName(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        c = UpperAscii(c);
    return upper;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The name on disk that equals name without regard to case, or "".
std::string FindNameIgnoringCase(const std::string& folder, std::string_view name)
{
    std::string key = folder;
    if (key.empty() || key[0] != '/') {
        // Relative folders are kept under their absolute name, so that a
        // change of the current directory cannot mix them up.
        char current[PATH_MAX];
        if (getcwd(current, sizeof current) == nullptr)
            return std::string();
        key = key.empty() ? std::string(current) : JoinPath(current, key);
    }
    struct stat st;
    if (stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    const std::string upper = UpperName(name);
    {
        std::lock_guard lock(g_folderCacheMutex);
        auto it = FolderCache().find(key);
        // Device and inode catch a folder that was replaced by another under the same name; the
        // two times catch entries added, removed or renamed inside it.
        if (it != FolderCache().end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
            SameTime(it->second.modified, st.st_mtim) && SameTime(it->second.changed, st.st_ctim)) {
            // A matching listing also answers for names it lacks, without reading the folder
            // again. The result is copied while the lock is held, because another thread may clear
            // the cache right afterwards.
            auto hit = it->second.byUpperName.find(upper);
            return hit == it->second.byUpperName.end() ? std::string() : hit->second;
        }
    }
    // The identity and times come from the stat made before the folder is read. A change in
    // between leaves the older times in the entry, so the next lookup sees a difference and reads
    // again.
    FolderNames names;
    names.device = st.st_dev;
    names.inode = st.st_ino;
    names.modified = st.st_mtim;
    names.changed = st.st_ctim;
    for (std::string& entry : ReadFolderNames(key))
        names.byUpperName.emplace(UpperName(entry), std::move(entry)); // sorted: first one stays
    auto hit = names.byUpperName.find(upper);
    // This must be a copy, since names may be moved into the cache below.
    std::string found = hit == names.byUpperName.end() ? std::string() : hit->second;

    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared. With the default of 2, a folder changed at second 100 is not
    // kept when read at 101 (1 < 2) but is kept at 102. The later of the two times counts.
    const bool settled = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) >=
                         g_folderSettleSeconds.load(std::memory_order_relaxed);
    if (settled) {
        std::lock_guard lock(g_folderCacheMutex);
        // Bounds the memory: at 512 folders the whole cache is dropped, and later lookups fill it
        // again.
        if (FolderCache().size() >= 512)
            FolderCache().clear();
        FolderCache()[key] = std::move(names);
    }
    return found;
}

// lstat does not follow links, so a symlink whose target is gone still counts as present under its
// own name.
bool PathPresent(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Text into a caller's buffer with the GetCurrentDirectory convention:
// the length on success, the size needed (with the zero) when too small.
DWORD CopyOutPath(const std::string& text, DWORD size, LPSTR buffer)
{
    // A text of 5 characters needs a size of 6: size 5 returns 6 and leaves the buffer untouched,
    // size 6 copies and returns 5. Given a real buffer, a result below size means that the text
    // was copied.
    if (buffer == nullptr || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// --- Hidden attribute ------------------------------------------------------

std::mutex g_hiddenMutex;
// Marks kept here last only as long as the process. Callers must hold g_hiddenMutex while they use
// the set.
std::set<std::string>& HiddenRecord()
{
    static std::set<std::string> record;
    return record;
}

// Key of the process-wide record: the absolute, symlink-free path when the
// file exists, else the absolute path as written.
std::string HiddenKey(const std::string& realPath)
{
    // With a null second argument realpath allocates the result, which has to be freed here.
    // Resolving links gives one key to a file reached by several paths.
    if (char* full = realpath(realPath.c_str(), nullptr)) {
        std::string key = full;
        free(full);
        return key;
    }
    if (!realPath.empty() && realPath[0] == '/')
        return realPath;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd))
        return JoinPath(cwd, realPath);
    return realPath;
}

// EPERM belongs here because Linux gives it for file types that may not carry user attributes,
// such as device nodes.
bool XattrUnsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

bool IsHidden(const std::string& realPath)
{
    char value[4];
    // Only the presence of the attribute counts, not its content; SetHidden writes a single byte.
    if (getxattr(realPath.c_str(), kHiddenXattr, value, sizeof value) >= 0)
        return true;
    std::lock_guard lock(g_hiddenMutex);
    // The empty test comes first, so that no key has to be built with realpath while nothing is
    // recorded.
    return !HiddenRecord().empty() && HiddenRecord().count(HiddenKey(realPath)) != 0;
}

// Setting a mark uses the attribute and falls back to the record; clearing removes it from both,
// since the mark may be in either place. On a false return errno holds the reason, which
// SetRealPathAttributes translates.
bool SetHidden(const std::string& realPath, bool hidden)
{
    if (hidden) {
        if (setxattr(realPath.c_str(), kHiddenXattr, "1", 1, 0) == 0)
            return true;
        if (!XattrUnsupported(errno))
            return false;
        std::lock_guard lock(g_hiddenMutex);
        HiddenRecord().insert(HiddenKey(realPath));
        return true;
    }
    // ENODATA means that the file had no attribute, which is already the wanted state.
    if (removexattr(realPath.c_str(), kHiddenXattr) != 0 && errno != ENODATA && !XattrUnsupported(errno))
        return false;
    std::lock_guard lock(g_hiddenMutex);
    HiddenRecord().erase(HiddenKey(realPath));
    return true;
}

void MoveHiddenRecord(const std::string& fromKey, const std::string& toKey)
{
    std::lock_guard lock(g_hiddenMutex);
    auto& record = HiddenRecord();
    // A mark left by a replaced target goes first, so that the moved file does not inherit it.
    record.erase(toKey);
    if (record.erase(fromKey) != 0)
        record.insert(toKey);
}

// Looks at the mode bits, not at what this process may do, so the answer is the same for root.
// Mode 0444 is read-only, 0644 is not, and a folder never is.
bool IsReadOnlyMode(const struct stat& st) { return !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0; }

DWORD AttributesFromStat(const std::string& realPath, const struct stat& st)
{
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnlyMode(st))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (IsHidden(realPath))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it appears just when no other bit is set.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// --- Directory search ------------------------------------------------------

struct FindSearch {
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry that FindNextFileA returns next. Entry 0 goes out with FindFirstFileA,
    // which therefore sets this to 1.
    size_t next = 0;
};

std::mutex g_findMutex;
// Pointers handed out as search handles and not yet closed. Membership is tested before a handle
// is dereferenced, so an unknown or closed handle is refused instead of read.
std::set<FindSearch*>& LiveSearches()
{
    static std::set<FindSearch*> live;
    return live;
}

FindSearch* LookUpSearch(HANDLE handle)
{
    // The lock covers the lookup only. Callers must not advance or close the same handle from
    // several threads at once.
    std::lock_guard lock(g_findMutex);
    auto* search = static_cast<FindSearch*>(handle);
    return LiveSearches().count(search) ? search : nullptr;
}

bool FillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data)
{
    // Names need room for the closing zero that is copied below; a longer one is left out of the
    // search.
    if (name.size() >= MAX_PATH)
        return false;
    std::memset(&data, 0, sizeof data);
    std::string full = JoinPath(folder, name);
    struct stat st;
    // stat describes the target of a link. For a link without a target lstat describes the link
    // itself, so it is still listed; an entry deleted since the folder was read fails both and is
    // skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0)
        return false;
    data.dwFileAttributes = AttributesFromStat(full, st);
    // st_ctim is the time of the last inode change, so the reported creation time moves forward
    // after a chmod, for example.
    data.ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    data.ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data.ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (!S_ISDIR(st.st_mode)) {
        // The size is split into two 32-bit halves: 5 GiB is 0x140000000, which gives high 1 and
        // low 0x40000000. Folders keep the 0 from the memset.
        uint64_t size = static_cast<uint64_t>(st.st_size);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    return true;
}

bool FsyncPath(const std::string& path, bool directory)
{
    // Folders cannot be opened for writing, and fsync works on a read-only descriptor, so O_RDONLY
    // serves both kinds. Syncing a folder makes the names created or removed in it durable.
    int fd = open(path.empty() ? "." : path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// The result can always be opened as a folder name: "a" gives ".", "/a" gives "/" and "/a/b" gives
// "/a".
std::string FolderOf(const std::string& realPath)
{
    size_t slash = realPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return realPath.substr(0, slash);
}

// Copies a regular file next to its target and renames it into place; used
// for moves across file systems.
bool CopyAcross(const std::string& from, const std::string& to, bool writeThrough)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        // A folder or device passes fstat without setting errno, so a code is chosen here;
        // MoveFileExA turns it into ERROR_ACCESS_DENIED. Folders are therefore not moved across
        // file systems.
        errno = EACCES;
        return false;
    }
    // The temporary file lies in the target's folder, so the final rename stays within one file
    // system and shows either no new file or the complete one. The process id keeps two processes
    // from sharing a name.
    std::string temp = to + ".tbmove" + std::to_string(getpid());
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            // write may take fewer bytes than asked; the loop goes on from done until the whole
            // chunk is out.
            ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    // The bytes must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && writeThrough)
        ok = fsync(out) == 0;
    int savedErrno = errno;
    close(in);
    if (close(out) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), to.c_str()) != 0)
        ok = false;
    if (!ok) {
        // unlink may overwrite errno, so the code is saved and put back for the caller to
        // translate.
        savedErrno = errno ? errno : savedErrno;
        unlink(temp.c_str());
        errno = savedErrno;
        return false;
    }
    // The copy carries the bytes and the mode but no extended attributes. The mark has to be set
    // again here, while the source still exists.
    if (IsHidden(from))
        SetHidden(to, true);
    return true;
}

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

} // namespace

// --- Path helpers -------------------------------------------------------------

std::string ResolvePath(std::string_view path)
{
    if (path.empty())
        return std::string();
    const bool absolute = IsSeparator(path.front());
    const bool trailing = path.size() > 1 && IsSeparator(path.back());

    std::string out = absolute ? "/" : "";
    bool missing = false;
    size_t pos = 0;
    // Builds the path one component at a time. With "/save/Game.dat" on disk, "\Save\.\game.DAT"
    // starts as "/", becomes "/save", skips ".", and ends as "/save/Game.dat". Empty components
    // from doubled separators are dropped too.
    while (pos < path.size()) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        std::string_view component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".")
            continue;
        // ".." is passed on instead of being cancelled against the part before it, because after a
        // symlink the parent is another folder; the system resolves it. Below a missing component
        // nothing can be looked up, so the rest is taken as written.
        if (component == ".." || missing) {
            out = JoinPath(out, component);
            continue;
        }
        std::string exact = JoinPath(out, component);
        // An exact match wins over one that differs in case, and saves the folder lookup.
        if (PathPresent(exact)) {
            out = std::move(exact);
            continue;
        }
        std::string found = FindNameIgnoringCase(out, component);
        if (found.empty()) {
            // The spelling of the caller is kept for a name that does not exist yet, so new files
            // are created as asked.
            missing = true;
            out = std::move(exact);
        } else {
            out = JoinPath(out, found);
        }
    }
    // A relative path made only of "." components leaves nothing, which stands for the current
    // directory: "./" becomes "." here and "./" again below.
    if (out.empty())
        out = ".";
    if (trailing && out.back() != '/')
        out += '/';
    return out;
}

// Returns the former value, so that a caller can restore it. Negative values count as 0, which
// lets a folder changed within the current second be cached.
int SetFolderSettleSeconds(int seconds)
{
    return g_folderSettleSeconds.exchange(std::max(seconds, 0), std::memory_order_relaxed);
}

std::string ToWindowsPath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string ShownPath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    // As under Windows, "*.*" also matches names without a dot; the loop below would demand one.
    if (pattern == "*.*" || pattern == "*")
        return true;
    // On a mismatch the latest star takes one more byte and matching resumes behind it. For
    // "*.dat" and "a.b.dat", the star takes "a", "." matches, "d" fails against "b", and the star
    // grows to "a.b", after which ".dat" fits. Earlier stars need no second try.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, and only stars can match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool LessByUpperCase(std::string_view a, std::string_view b)
{
    size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i) {
        // Compared as unsigned, so that bytes of 0x80 and above sort after ASCII even where char
        // is signed.
        auto ua = static_cast<unsigned char>(UpperAscii(a[i]));
        auto ub = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ua != ub)
            return ua < ub;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names that differ only in case are ordered by their bytes, which keeps the order strict for
    // std::sort. "README" comes before "Readme", so it is the one a lookup for "readme" finds.
    return a < b;
}

FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    constexpr int64_t kEpochDifference = 11644473600LL; // 1601-01-01 to 1970-01-01
    // Counts 100 ns ticks from 1601: Unix time 0 gives 116444736000000000. Nanoseconds short of a
    // full tick are dropped, and times before 1601 become 0.
    int64_t ticks = (seconds + kEpochDifference) * 10000000LL + nanoseconds / 100;
    if (ticks < 0)
        ticks = 0;
    auto value = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// --- Directory search ---------------------------------------------------------

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string_view text(pattern);
    // Wildcards apply only to the part after the last separator. For "\*.txt" the cut is at 0 and
    // the separator itself is passed on, giving the root; an empty folder would mean the current
    // directory.
    size_t cut = text.find_last_of("/\\");
    std::string_view namePattern = cut == std::string_view::npos ? text : text.substr(cut + 1);
    std::string folder;
    if (cut != std::string_view::npos)
        folder = ResolvePath(cut == 0 ? text.substr(0, 1) : text.substr(0, cut));
    if (namePattern.empty() || namePattern == "." || namePattern == "..") {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto search = std::make_unique<FindSearch>();
    // The folder is read and each match examined now, so later FindNextFileA calls do not touch
    // the disk and do not see changes made meanwhile.
    for (const std::string& name : ReadFolderNames(folder)) {
        if (!MatchWildcard(namePattern, name))
            continue;
        WIN32_FIND_DATAA entry;
        if (FillFindData(folder, name, entry))
            search->entries.push_back(entry);
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search->entries[0];
    search->next = 1;
    // From here on the raw pointer is the handle, and the caller owns the search until FindClose
    // deletes it.
    FindSearch* raw = search.release();
    {
        std::lock_guard lock(g_findMutex);
        LiveSearches().insert(raw);
    }
    SetLastError(ERROR_SUCCESS);
    return raw;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data)
{
    FindSearch* search = LookUpSearch(handle);
    if (search == nullptr || data == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // next stays at the end, so repeated calls keep failing with ERROR_NO_MORE_FILES until the
    // search is closed.
    if (search->next >= search->entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    auto* search = static_cast<FindSearch*>(handle);
    {
        std::lock_guard lock(g_findMutex);
        // The entry leaves the set before the delete, so only the call that removed it frees the
        // search; a second close finds nothing and fails.
        if (LiveSearches().erase(search) == 0)
            return Fail(ERROR_INVALID_HANDLE);
    }
    delete search;
    return TRUE;
}

// --- Process paths ------------------------------------------------------------

namespace {

std::mutex g_moduleOverrideLock;
std::string g_moduleOverride;

}  // namespace

// An empty path turns the override off, and GetModuleFileNameA asks the system again.
void SetModuleFileNameOverride(const std::string& path)
{
    std::lock_guard lock(g_moduleOverrideLock);
    g_moduleOverride = path;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    if (module != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string text;
    {
        std::lock_guard lock(g_moduleOverrideLock);
        text = g_moduleOverride;
    }
    if (text.empty()) {
        char path[PATH_MAX];
        // readlink writes no closing zero, so the text is taken by the returned length.
        ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            return 0;
        }
        text = std::string_view(path, static_cast<size_t>(length));
    }
    text = ToWindowsPath(text);
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() + 1 > size) {
        std::memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr) {
        SetLastError(Win32ErrorFromErrno(errno));
        return 0;
    }
    return CopyOutPath(ToWindowsPath(path), size, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (path == nullptr || *path == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    // The current directory belongs to the whole process, so this affects relative paths in all
    // threads. A missing folder is reported as a missing path, not as the missing file that ENOENT
    // otherwise maps to.
    if (chdir(ResolvePath(path).c_str()) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return TRUE;
}

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    std::string folder = "/tmp";
    if (const char* env = std::getenv("TMPDIR"); env != nullptr && *env != '\0')
        folder = env;
    std::string text = ToWindowsPath(folder);
    // The result ends in a backslash, so that callers can append a file name directly.
    if (text.back() != '\\')
        text += '\\';
    return CopyOutPath(text, size, buffer);
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    // The create flag is taken off before the comparison, and both accepted kinds lead to the same
    // folder.
    const int kind = folder & ~CSIDL_FLAG_CREATE;
    if (path == nullptr || (kind != CSIDL_APPDATA && kind != CSIDL_LOCAL_APPDATA))
        return E_INVALIDARG;
    std::string base;
    // Only absolute values count; a relative or empty XDG_DATA_HOME is passed over in favour of
    // HOME.
    if (const char* env = std::getenv("XDG_DATA_HOME"); env != nullptr && *env == '/') {
        base = env;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return E_INVALIDARG;
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::error_code ec;
    if (!std::filesystem::is_directory(base, ec)) {
        if (!(folder & CSIDL_FLAG_CREATE) || !std::filesystem::create_directories(base, ec))
            return E_FAIL;
    }
    const std::string text = ToWindowsPath(base);
    // No buffer size is passed in, so path must point to at least MAX_PATH bytes, closing zero
    // included.
    if (text.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return S_OK;
}

// --- GUIDs --------------------------------------------------------------------

HRESULT CoCreateGuid(GUID* guid)
{
    if (guid == nullptr)
        return E_INVALIDARG;
    uint8_t bytes[16];
    size_t have = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // collects until all 16 are there. After another error the fallback below fills every byte
    // anew.
    while (have < sizeof bytes) {
        ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        have += static_cast<size_t>(got);
    }
    if (have < sizeof bytes) {
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<uint8_t>(device());
    }
    // The masks keep the other random bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8
    // becomes 0xBF. The third group of the printed text thus starts with 4.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 10xx
    // Shifts put the first byte highest on any machine, so GuidToString prints the bytes in the
    // order they were drawn.
    guid->Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                  static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return S_OK;
}

std::string GuidToString(const GUID& guid)
{
    // The text takes 38 characters: 32 digits, 4 dashes and 2 braces. With the closing zero that
    // is 39.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// --- Files and folders --------------------------------------------------------

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags)
{
    if (existing == nullptr || target == nullptr || *existing == '\0' || *target == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    std::string from = ResolvePath(existing);
    // A target that exists in another case resolves to its name on disk, so a move to "SAVE.DAT"
    // replaces an existing "save.dat" and keeps that spelling.
    std::string to = ResolvePath(target);
    struct stat fromStat;
    // lstat looks at the link itself, since rename moves a symlink and not the file behind it.
    if (lstat(from.c_str(), &fromStat) != 0)
        return Fail(ERROR_FILE_NOT_FOUND);
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;

    struct stat toStat;
    const bool targetExists = lstat(to.c_str(), &toStat) == 0;
    const bool sameObject = targetExists && toStat.st_ino == fromStat.st_ino && toStat.st_dev == fromStat.st_dev;
    if (targetExists && !sameObject) {
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
            return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(toStat.st_mode) || IsReadOnlyMode(toStat))
            return Fail(ERROR_ACCESS_DENIED);
    }
    // The contents are flushed before the rename, so that the new name does not reach the disk
    // ahead of the data.
    if (writeThrough && S_ISREG(fromStat.st_mode))
        FsyncPath(from, false);

    // The key must be taken before the move; afterwards realpath fails on the old name and could
    // give a different key.
    const std::string fromKey = HiddenKey(from);
    // The no-replace form also refuses a target that appeared after the lstat above, as the system
    // checks and renames in one step.
    int result = (flags & MOVEFILE_REPLACE_EXISTING) != 0
                     ? rename(from.c_str(), to.c_str())
                     : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL && (flags & MOVEFILE_REPLACE_EXISTING) == 0) {
        // File systems without the no-replace rename: a hard link never
        // replaces, and drops the old name afterwards.
        result = link(from.c_str(), to.c_str());
        if (result == 0)
            unlink(from.c_str());
    }
    if (result != 0) {
        if (errno == EEXIST)
            return Fail(ERROR_ALREADY_EXISTS);
        if (errno != EXDEV)
            return Fail(Win32ErrorFromErrno(errno));
        // rename cannot cross file systems, so the move becomes a copy, which the caller has to
        // allow. The source is unlinked only once the copy stands under its final name.
        if ((flags & MOVEFILE_COPY_ALLOWED) == 0)
            return Fail(ERROR_NOT_SAME_DEVICE);
        if (!CopyAcross(from, to, writeThrough))
            return Fail(Win32ErrorFromErrno(errno));
        unlink(from.c_str());
    }
    // The target's key is built now that the file is there, so that realpath can resolve it.
    MoveHiddenRecord(fromKey, HiddenKey(to));
    if (writeThrough) {
        // A rename changes the entries of both folders, and each has to be synced for the move to
        // last through a crash; one sync is enough when they are the same.
        FsyncPath(FolderOf(to), true);
        if (FolderOf(from) != FolderOf(to))
            FsyncPath(FolderOf(from), true);
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    if (path == nullptr || *path == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    std::string real = ResolvePath(path);
    struct stat st;
    if (lstat(real.c_str(), &st) != 0)
        return Fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    // unlink asks for write permission on the folder, not on the file, so a read-only file has to
    // be refused here.
    if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st))
        return Fail(ERROR_ACCESS_DENIED);
    // Taken while the file exists, because its links can no longer be resolved after the unlink.
    std::string key = HiddenKey(real);
    if (unlink(real.c_str()) != 0)
        return Fail(Win32ErrorFromErrno(errno));
    std::lock_guard lock(g_hiddenMutex);
    HiddenRecord().erase(key);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, void* /*securityAttributes*/)
{
    if (path == nullptr || *path == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    std::string real = ResolvePath(path);
    // Creates one level only; a missing parent gives ERROR_PATH_NOT_FOUND. The process umask
    // narrows the mode.
    if (mkdir(real.c_str(), 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    if (path == nullptr || *path == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    std::string real = ResolvePath(path);
    std::string key = HiddenKey(real);
    // rmdir removes only empty folders; a filled one fails with ENOTEMPTY, which the table maps to
    // ERROR_DIR_NOT_EMPTY.
    if (rmdir(real.c_str()) != 0)
        return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND
                    : errno == ENOTDIR ? ERROR_DIRECTORY
                                       : Win32ErrorFromErrno(errno));
    std::lock_guard lock(g_hiddenMutex);
    HiddenRecord().erase(key);
    return TRUE;
}

// Expects a path already resolved and does no case matching. Links are followed, so the attributes
// are those of the target.
DWORD GetRealPathAttributes(const std::string& realPath)
{
    struct stat st;
    if (stat(realPath.c_str(), &st) != 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesFromStat(realPath, st);
}

// Acts on the read-only and hidden bits and ignores the others; for a folder the read-only bit is
// ignored as well.
BOOL SetRealPathAttributes(const std::string& realPath, DWORD attributes)
{
    struct stat st;
    if (stat(realPath.c_str(), &st) != 0)
        return Fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    if (!S_ISDIR(st.st_mode)) {
        mode_t mode = st.st_mode & 07777;
        // Read-only clears all three write bits, and lifting it gives back only the owner's: 0664
        // becomes 0444 and then 0644. A file that already has a write bit keeps its mode.
        mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222))
                        : (mode & 0222) ? mode
                                        : (mode | S_IWUSR);
        if (wanted != mode && chmod(realPath.c_str(), wanted) != 0)
            return Fail(Win32ErrorFromErrno(errno));
    }
    if (!SetHidden(realPath, (attributes & FILE_ATTRIBUTE_HIDDEN) != 0))
        return Fail(Win32ErrorFromErrno(errno));
    return TRUE;
}

// Drops only the mark held in this process; an attribute stored on the file stays.
void ForgetHiddenRecord(const std::string& realPath)
{
    std::lock_guard lock(g_hiddenMutex);
    HiddenRecord().erase(HiddenKey(realPath));
}

DWORD GetFileAttributesA(LPCSTR path)
{
    // Null has to be refused first, since ResolvePath takes a string_view, which cannot be built
    // from a null pointer.
    if (path == nullptr || *path == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetRealPathAttributes(ResolvePath(path));
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes)
{
    if (path == nullptr || *path == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    return SetRealPathAttributes(ResolvePath(path), attributes);
}
