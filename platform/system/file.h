// The framework's binary file class over a POSIX descriptor. Paths go through
// ResolvePath. Failures are reported by results and GetLastError, never by
// exceptions: Open fills the optional CFileException and returns FALSE.
//
// Windows rules that the data-file writers rely on are kept: a file with the
// read-only attribute cannot be opened for writing, and modeCreate without
// modeNoTruncate cannot replace a file with the hidden attribute (both fail
// with ERROR_ACCESS_DENIED / CFileException::accessDenied); sharing modes are
// accepted and not enforced.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/path.h"
#include "platform/wintypes.h"

struct CFileStatus {
    int64_t m_ctime = 0; // seconds since 1970 (status change)
    int64_t m_atime = 0; // seconds since 1970 (last access)
    int64_t m_mtime = 0; // seconds since 1970 (last write)
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0; // CFile::Attribute bits
    CHAR m_szFullName[MAX_PATH] = {};
};

class CFileException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException() = default;
    CFileException(int cause, LONG osError, std::string fileName = std::string())
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
    {
    }

    // The cause that matches a Win32 error code.
    static int OsErrorToException(LONG osError);

    int m_cause = none;
    LONG m_lOsError = -1;
    std::string m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    // The value of m_hFile while no file is open.
    static inline HANDLE const hFileNull = INVALID_HANDLE_VALUE;

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens path with the given modes; any file already open is closed first.
    BOOL Open(LPCSTR path, UINT openFlags, CFileException* error = nullptr);
    // Reads up to count bytes; returns how many were read (0 at the end, on
    // failure or when the file is not open for reading).
    UINT Read(void* buffer, UINT count);
    // Writes all count bytes; FALSE when that failed (ERROR_DISK_FULL, ...).
    BOOL Write(const void* buffer, UINT count);
    // Moves the file position; returns the new position from the start, or
    // ULLONG_MAX with the position unchanged when it would become negative or
    // the file is not open.
    ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetPosition() const;
    ULONGLONG GetLength() const;
    // Cuts or extends (with zeros) the file; the position is not moved.
    BOOL SetLength(ULONGLONG length);
    // Writes the file's data through to the disk.
    BOOL Flush();
    // Closes the file; FALSE when the close reported an error.
    BOOL Close();
    // Closes without reporting anything; safe on a closed file.
    void Abort();

    BOOL IsOpen() const { return m_fd >= 0; }
    // Full path in backslash form as given to Open (made absolute).
    std::string GetFilePath() const { return m_strFileName; }
    // The last component of the path.
    std::string GetFileName() const;
    // The last component without its extension.
    std::string GetFileTitle() const;

    // Status of the open file.
    BOOL GetStatus(CFileStatus& status) const;
    // Status of a path; FALSE when nothing of that name exists.
    static BOOL GetStatus(LPCSTR path, CFileStatus& status);
    // Sets the times that are non-zero and the read-only and hidden bits of
    // m_attribute; FALSE when the path is missing or the change failed.
    static BOOL SetStatus(LPCSTR path, const CFileStatus& status);

    operator HANDLE() const { return m_hFile; }

    // The descriptor as a handle value (INVALID_HANDLE_VALUE when closed).
    HANDLE m_hFile = hFileNull;

private:
    int m_fd = -1;
    std::string m_strFileName;
    std::string m_realPath;
};
