/*
 * Maps whole files into memory with POSIX calls and reports failed system calls as Windows
 * last-error codes. Each opener keeps its descriptor in a CHandleHolder until the size check and
 * the mapping have succeeded; only then does CMappedState::Adopt close what was held before and
 * take over descriptor and view, so a failed open leaves the old mapping usable. New files get
 * their disk space reserved on the way, existing ones are mapped read-only at their present size,
 * and DuplicateFrom gives a second object its own descriptor and view of the same file.
 */
#include "core/mapped_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/folders.h"
#include "platform/system/lasterror.h"
#include "platform/system/path.h"

namespace {

// A view must be addressable as one block of this process's memory.
bool SizeFits(uint64_t size) { return size > 0 && size <= static_cast<uint64_t>(SIZE_MAX / 2); }

void FailWithErrno(int err) { SetLastError(Win32ErrorFromErrno(err)); }

// Gives the open file exactly `size` bytes with the disk space reserved, so
// that writing through the view can never run out of room.
bool ReserveSize(int fd, uint64_t size)
{
    // Cutting to zero first drops any old contents, so the range that posix_fallocate then adds
    // reads as zeros.
    if (ftruncate(fd, 0) != 0) {
        FailWithErrno(errno);
        return false;
    }
    int err = posix_fallocate(fd, 0, static_cast<off_t>(size));
    // posix_fallocate returns the error number itself and does not set errno.
    if (err != 0) {
        FailWithErrno(err);
        return false;
    }
    return true;
}

BYTE* MapView(int fd, uint64_t size, bool writable)
{
    // MAP_SHARED carries writes through the view into the file. The mapping does not depend on the
    // descriptor staying open.
    void* view = mmap(nullptr, static_cast<size_t>(size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                      MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        FailWithErrno(errno);
        return nullptr;
    }
    return static_cast<BYTE*>(view);
}

} // namespace

void CHandleHolder::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CHandleHolder::CloseAndSet(int fd)
{
    Close();
    m_fd = fd;
}

int CHandleHolder::Release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

namespace mapped_detail {

// The view marks the object as open: without one nothing happens here, and a descriptor held alone
// is left to Destroy. The size is cleared only after munmap has used it.
void CMappedState::Close()
{
    if (!m_pView)
        return;
    munmap(m_pView, static_cast<size_t>(m_nSize));
    m_pView = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_nSize = 0;
}

void CMappedState::Destroy()
{
    Close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CMappedState::Adopt(int fd, BYTE* view, uint64_t size)
{
    Destroy();
    m_fd = fd;
    m_pView = view;
    m_nSize = size;
}

BOOL CMappedState::DuplicateFrom(const CMappedState& other, bool writable)
{
    if (&other == this || !other.m_pView || other.m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The duplicate refers to the same open file under its own number, so either object can be
    // closed without closing the other's descriptor.
    CHandleHolder fd(fcntl(other.m_fd, F_DUPFD_CLOEXEC, 0));
    if (fd.IsEmpty()) {
        FailWithErrno(errno);
        return FALSE;
    }
    BYTE* view = MapView(fd.Get(), other.m_nSize, writable);
    if (!view)
        return FALSE;
    Adopt(fd.Release(), view, other.m_nSize);
    return TRUE;
}

// On failure the descriptor stays in the caller's holder, which closes it, and this object keeps
// what it held.
BYTE* CMappedState::AdoptNewFile(CHandleHolder& fd, uint64_t size)
{
    if (!ReserveSize(fd.Get(), size))
        return nullptr;
    BYTE* view = MapView(fd.Get(), size, true);
    if (!view)
        return nullptr;
    Adopt(fd.Release(), view, size);
    return view;
}

// The mapping itself is not touched, so pointers into the view stay valid under the new owner, and
// the emptied source has nothing left to close.
void CMappedState::MoveFrom(CMappedState& other)
{
    if (&other == this)
        return;
    Destroy();
    m_fd = other.m_fd;
    m_pView = other.m_pView;
    m_nSize = other.m_nSize;
    other.m_fd = -1;
    other.m_pView = nullptr;
    other.m_nSize = 0;
}

} // namespace mapped_detail

BYTE* CMappedFile::Create(const char* path, uint64_t size, BOOL writeThrough)
{
    if (!path || !*path || !SizeFits(size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
    if (writeThrough)
        flags |= O_DSYNC;
    CHandleHolder fd(::open(ResolvePath(path).c_str(), flags, 0644));
    if (fd.IsEmpty()) {
        FailWithErrno(errno);
        return nullptr;
    }
    return m_state.AdoptNewFile(fd, size);
}

// Serves a file created larger than its final content: with 1000 bytes mapped and a length of 300,
// the first 300 remain. When nothing is open it returns FALSE without setting a last error.
BOOL CMappedFile::CloseAndTruncate(uint64_t length)
{
    if (!m_state.IsOpen())
        return FALSE;
    // Unmapping comes first so that no view is left over bytes the cut removes; what was written
    // through it stays in the file.
    munmap(m_state.m_pView, static_cast<size_t>(m_state.m_nSize));
    m_state.m_pView = nullptr;
    BOOL ok = ftruncate(m_state.m_fd, static_cast<off_t>(length)) == 0 ? TRUE : FALSE;
    if (!ok)
        FailWithErrno(errno);
    ::close(m_state.m_fd);
    m_state.m_fd = -1;
    return ok;
}

BYTE* CTempMappedFile::Create(uint64_t size)
{
    if (!SizeFits(size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path;
    if (!MakeUniqueTempPath(path))
        return nullptr;
    const std::string real = ResolvePath(path);
    // O_EXCL makes the open fail if the name was taken after MakeUniqueTempPath looked, so an
    // existing file is not overwritten.
    CHandleHolder fd(::open(real.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.IsEmpty()) {
        FailWithErrno(errno);
        return nullptr;
    }
    // Delete on close: the name goes now, the data lives while it is open.
    ::unlink(real.c_str());
    return m_state.AdoptNewFile(fd, size);
}

const BYTE* CReadMappedFile::Open(const char* path)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CHandleHolder fd(::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.IsEmpty()) {
        FailWithErrno(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        FailWithErrno(errno);
        return nullptr;
    }
    // A directory can be opened read-only too, so the type is checked before the size is used.
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (!SizeFits(size)) {
        // An empty file has nothing to map: it opened, but holds no data.
        SetLastError(size == 0 ? ERROR_FILE_INVALID : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BYTE* view = MapView(fd.Get(), size, false);
    if (!view)
        return nullptr;
    m_state.Adopt(fd.Release(), view, size);
    return view;
}

BOOL CReadMappedFile::LetGoOfReadPages(const BYTE* from, const BYTE* to) const
{
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const BYTE* view = m_state.m_pView;
    // Compared as addresses: pointers into other memory are not ordered
    // against the view.
    const auto at = [](const BYTE* p) { return reinterpret_cast<uintptr_t>(p); };
    if (!view || !from || !to || page == 0 || at(from) < at(view) || at(to) < at(from) ||
        at(to) > at(view) + m_state.m_nSize)
        return FALSE;
    // Both ends round down to a page start. With 4096-byte pages, offsets 5000 to 13000 become
    // 4096 to 12288: two pages go, and the one holding 13000 stays. The view starts on a page
    // boundary, so rounding cannot reach below it. Two offsets within one page drop nothing and
    // still give TRUE.
    const uintptr_t first = reinterpret_cast<uintptr_t>(from) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(to) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    return TRUE;
}

void DeleteReadMappedFile(CReadMappedFile*& file)
{
    if (file) {
        file->Destroy();
        delete file;
    }
    file = nullptr;
}

BOOL MakeGuidFileName(std::string& name)
{
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid)))
        return FALSE;
    char text[40];
    // 8 + 4 + 4 + 14 digits, the point and 2 digits make 33 characters, which fit the buffer with
    // the terminator.
    std::snprintf(text, sizeof text, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x.%02x", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    name = text;
    return TRUE;
}

// Only looks for a name and creates nothing, so the caller must still create the file exclusively.
// `path` is written only on success.
BOOL MakeUniqueTempPath(std::string& path)
{
    char buffer[MAX_PATH];
    std::string base;
    DWORD len = GetTempPathA(MAX_PATH, buffer);
    // GetTempPathA ends its result with a backslash, so a name can be appended directly; the
    // current directory below needs one added. A length of MAX_PATH or more means the buffer was
    // too small.
    if (len > 0 && len < MAX_PATH && DirectoryExists(buffer)) {
        base = buffer;
    } else {
        len = GetCurrentDirectoryA(MAX_PATH, buffer);
        if (len == 0 || len >= MAX_PATH)
            return FALSE;
        base = buffer;
        base += '\\';
    }
    for (int attempt = 0; attempt < 127; ++attempt) {
        std::string name;
        if (!MakeGuidFileName(name))
            return FALSE;
        const std::string candidate = base + name;
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA(candidate.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            path = candidate;
            return TRUE;
        }
        FindClose(search);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            path = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

DWORD GetThumbnailImageSize() { return 65580; }

BOOL IsRecordFirstWordSet(const void* record)
{
    if (!record)
        return FALSE;
    uint32_t word;
    // Copying the four bytes lets the record start at any address, aligned or not.
    std::memcpy(&word, record, sizeof word);
    return word != 0 ? TRUE : FALSE;
}
