/*
 * Implements file access directly on a POSIX descriptor and reports failures as Win32 error codes.
 * Open checks the resolved path's attributes, opens it and keeps two names: the backslash form for
 * callers and the resolved one for later attribute lookups. There is no buffer of its own, so the
 * kernel's file offset is the position that reads, writes and seeks share. m_fd alone decides
 * whether a file is open, and Close resets it together with the handle value and both names. The
 * status functions that take a path work without an open object.
 */
#include "platform/system/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstring>

namespace {

// The path as the caller wrote it, made absolute and in backslash form.
std::string FullWindowsPath(LPCSTR path)
{
    std::string text = ToWindowsPath(path);
    // A leading backslash marks the path as absolute already; other text is joined to the current
    // directory, or returned as it is when that directory cannot be read.
    if (!text.empty() && text[0] == '\\')
        return text;
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr)
        return text;
    std::string base = ToWindowsPath(current);
    if (base.back() != '\\')
        base += '\\';
    return base + text;
}

void CopyName(CHAR (&out)[MAX_PATH], const std::string& name)
{
    // Names longer than MAX_PATH - 1 bytes are cut without an error, which keeps room for the
    // terminator.
    size_t count = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(out, name.data(), count);
    out[count] = '\0';
}

void FillStatus(CFileStatus& status, const struct stat& st, DWORD attributes, const std::string& fullName)
{
    status.m_ctime = st.st_ctim.tv_sec;
    status.m_atime = st.st_atim.tv_sec;
    status.m_mtime = st.st_mtim.tv_sec;
    status.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    // FILE_ATTRIBUTE_NORMAL would fit in the byte, but CFile expresses "normal" as 0, so the bit
    // is removed.
    status.m_attribute = static_cast<BYTE>(attributes & ~FILE_ATTRIBUTE_NORMAL & 0xFF);
    CopyName(status.m_szFullName, fullName);
}

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// Resolves a named file's path and reads its status; FALSE with the last
// error set for an empty name or a file that is not there.
BOOL StatNamedFile(LPCSTR path, std::string& real, struct stat& st)
{
    if (path == nullptr || *path == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    real = ResolvePath(path);
    if (stat(real.c_str(), &st) != 0)
        return Fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return TRUE;
}

} // namespace

// Several codes can share one cause, and codes not listed become genericException.
// ERROR_INVALID_PARAMETER, which Open reports for a bad access mode, is one of those.
int CFileException::OsErrorToException(LONG osError)
{
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return hardIO;
    default: return genericException;
    }
}

// Goes through Abort, so destroying an object on an error path does not overwrite the last error.
CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCSTR path, UINT openFlags, CFileException* error)
{
    // The old file is closed before anything is checked, so a failed Open leaves the object closed
    // and not on its former file.
    Abort();
    auto fail = [&](DWORD code) {
        SetLastError(code);
        if (error) {
            error->m_lOsError = static_cast<LONG>(code);
            error->m_cause = CFileException::OsErrorToException(error->m_lOsError);
            error->m_strFileName = path ? FullWindowsPath(path) : std::string();
        }
        return FALSE;
    };
    if (path == nullptr || *path == '\0')
        return fail(ERROR_PATH_NOT_FOUND);

    // The two low bits hold the access mode: 0 reads, 1 writes, 2 does both; 3 is refused.
    const UINT access = openFlags & 0x3;
    if (access == 0x3)
        return fail(ERROR_INVALID_PARAMETER);
    const bool writing = access != modeRead;
    const bool create = (openFlags & modeCreate) != 0;
    // modeCreate | modeWrite (0x1001) empties an existing file; adding modeNoTruncate (0x3001)
    // keeps its contents and only creates a missing one.
    const bool truncate = create && (openFlags & modeNoTruncate) == 0;

    const std::string real = ResolvePath(path);
    struct stat st;
    if (stat(real.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(ERROR_ACCESS_DENIED);
        const DWORD attributes = GetRealPathAttributes(real);
        if (writing && (attributes & FILE_ATTRIBUTE_READONLY))
            return fail(ERROR_ACCESS_DENIED);
        // Replacing a hidden file needs the caller to clear the attribute.
        if (truncate && (attributes & FILE_ATTRIBUTE_HIDDEN))
            return fail(ERROR_ACCESS_DENIED);
    } else if (!create) {
        // With modeCreate a failed stat is no error yet: open below either creates the file or
        // reports why it cannot.
        return fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    }

    int flags = O_CLOEXEC | (access == modeRead ? O_RDONLY : access == modeWrite ? O_WRONLY : O_RDWR);
    if (create)
        flags |= O_CREAT;
    if (truncate)
        flags |= O_TRUNC;
    int fd = open(real.c_str(), flags, 0666);
    // With O_CREAT a missing file would have been created, so ENOENT then points to a missing
    // directory on the way. Without it, the file itself has gone since the stat above.
    if (fd < 0)
        return fail(errno == ENOENT ? (create ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND)
                                    : Win32ErrorFromErrno(errno));
    m_fd = fd;
    m_hFile = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
    m_strFileName = FullWindowsPath(path);
    m_realPath = real;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (buffer == nullptr || count == 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        // A single read may deliver less than asked, so the loop goes on until count is reached,
        // the file ends or an error comes.
        ssize_t got = read(m_fd, out + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The descriptor is open at this point, so EBADF means that it was not opened for
            // reading. Bytes read before the error are still counted in the result.
            SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
            break;
        }
        if (got == 0)
            break;
        done += static_cast<UINT>(got);
    }
    return done;
}

BOOL CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0)
        return Fail(ERROR_INVALID_HANDLE);
    if (count == 0)
        return TRUE;
    if (buffer == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t put = write(m_fd, in + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        // Bytes written before the failure stay in the file and the position stays behind them;
        // nothing is rolled back.
        if (put <= 0)
            return Fail(put == 0 || errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL
                        : errno == EBADF                             ? ERROR_ACCESS_DENIED
                                                                     : ERROR_WRITE_FAULT);
        done += static_cast<UINT>(put);
    }
    return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    constexpr ULONGLONG kFailed = ~0ULL;
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return kFailed;
    }
    int64_t base = 0;
    if (from == current) {
        // The target is worked out as an absolute offset first, so that it can be refused before
        // the position moves.
        base = lseek(m_fd, 0, SEEK_CUR);
    } else if (from == end) {
        struct stat st;
        base = fstat(m_fd, &st) == 0 ? st.st_size : -1;
    } else if (from != begin) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kFailed;
    }
    int64_t target = 0;
    // A base of -1 stands for a failed lseek or fstat. From position 10, an offset of -20 gives
    // -10 and is refused here with the position still at 10.
    if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return kFailed;
    }
    if (lseek(m_fd, target, SEEK_SET) < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return kFailed;
    }
    return static_cast<ULONGLONG>(target);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_fd < 0)
        return 0;
    off_t position = lseek(m_fd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

BOOL CFile::SetLength(ULONGLONG length)
{
    if (m_fd < 0)
        return Fail(ERROR_INVALID_HANDLE);
    // off_t is signed, so a larger length would turn negative in the cast below.
    if (length > static_cast<ULONGLONG>(INT64_MAX))
        return Fail(ERROR_INVALID_PARAMETER);
    int result;
    do {
        result = ftruncate(m_fd, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    // EINVAL and EBADF are how ftruncate reports a descriptor that is not open for writing; the
    // length was range-checked above.
    if (result != 0)
        return Fail(errno == EINVAL || errno == EBADF ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
    return TRUE;
}

BOOL CFile::Flush()
{
    if (m_fd < 0)
        return Fail(ERROR_INVALID_HANDLE);
    // fsync gives EINVAL for descriptors that cannot be synchronised, such as pipes; that counts
    // as success.
    if (fsync(m_fd) != 0 && errno != EINVAL)
        return Fail(Win32ErrorFromErrno(errno));
    return TRUE;
}

BOOL CFile::Close()
{
    if (m_fd < 0)
        return TRUE;
    int result = close(m_fd);
    // Reset whatever close returned: on Linux the descriptor is released even when close reports
    // an error, and closing the number again could hit a file opened since.
    m_fd = -1;
    m_hFile = hFileNull;
    m_strFileName.clear();
    m_realPath.clear();
    if (result != 0)
        return Fail(Win32ErrorFromErrno(errno));
    return TRUE;
}

void CFile::Abort()
{
    // Close may set the last error; restoring it lets Open and the destructor call this without a
    // visible effect.
    DWORD saved = GetLastError();
    Close();
    SetLastError(saved);
}

std::string CFile::GetFileName() const
{
    size_t cut = m_strFileName.find_last_of('\\');
    return cut == std::string::npos ? m_strFileName : m_strFileName.substr(cut + 1);
}

std::string CFile::GetFileTitle() const
{
    std::string name = GetFileName();
    size_t dot = name.find_last_of('.');
    // Only the part from the last dot is removed: "a.tar.gz" gives "a.tar", and ".cfg" gives an
    // empty title.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return Fail(ERROR_INVALID_HANDLE);
    DWORD attributes = GetRealPathAttributes(m_realPath);
    // The lookup goes by name and can fail while the descriptor still works, for instance after
    // the file was removed. The mode bits then decide: no write permission for anyone means
    // read-only.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        attributes = (st.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : 0;
    FillStatus(status, st, attributes, m_strFileName);
    return TRUE;
}

BOOL CFile::GetStatus(LPCSTR path, CFileStatus& status)
{
    std::string real;
    struct stat st;
    if (!StatNamedFile(path, real, st))
        return FALSE;
    FillStatus(status, st, GetRealPathAttributes(real), FullWindowsPath(path));
    return TRUE;
}

BOOL CFile::SetStatus(LPCSTR path, const CFileStatus& status)
{
    std::string real;
    struct stat st;
    if (!StatNamedFile(path, real, st))
        return FALSE;
    if (status.m_mtime != 0 || status.m_atime != 0) {
        struct timespec times[2];
        times[0].tv_sec = status.m_atime;
        // UTIME_OMIT leaves that one time unchanged, so a zero in the status does not set the file
        // back to 1970.
        times[0].tv_nsec = status.m_atime != 0 ? 0 : UTIME_OMIT;
        times[1].tv_sec = status.m_mtime;
        times[1].tv_nsec = status.m_mtime != 0 ? 0 : UTIME_OMIT;
        if (utimensat(AT_FDCWD, real.c_str(), times, 0) != 0)
            return Fail(Win32ErrorFromErrno(errno));
    }
    // Runs after the times, so a failure there leaves the attributes alone. Other bits are
    // dropped: 0x21 (archive and read-only) is passed on as 0x01.
    return SetRealPathAttributes(real, status.m_attribute & (readOnly | hidden));
}
