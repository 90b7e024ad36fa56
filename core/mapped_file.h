// Whole files as one block of memory: a new file mapped read-write, a
// temporary file that disappears when its last handle closes, and an existing
// file mapped read-only.
#pragma once

#include <string>

#include "platform/wintypes.h"

// Holds one open file descriptor and closes it once.
class CHandleHolder {
public:
    CHandleHolder() = default;
    explicit CHandleHolder(int fd) : m_fd(fd) {}
    ~CHandleHolder() { Close(); }
    CHandleHolder(const CHandleHolder&) = delete;
    CHandleHolder& operator=(const CHandleHolder&) = delete;

    void Close();
    void CloseAndSet(int fd);
    BOOL IsEmpty() const { return m_fd < 0 ? TRUE : FALSE; }
    int Get() const { return m_fd; }
    // Hands the descriptor over and leaves the holder empty.
    int Release();

private:
    int m_fd = -1;
};

namespace mapped_detail {

// The state shared by the three kinds: the file and the view of all of it.
class CMappedState {
public:
    CMappedState() = default;
    ~CMappedState() { Destroy(); }
    CMappedState(const CMappedState&) = delete;
    CMappedState& operator=(const CMappedState&) = delete;

    void Close();
    void Destroy();
    BOOL DuplicateFrom(const CMappedState& other, bool writable);
    void MoveFrom(CMappedState& other);
    // Takes a freshly opened file and its view, closing what was held before.
    void Adopt(int fd, BYTE* view, uint64_t size);

    // Gives a freshly opened file exactly `size` bytes with the disk space
    // reserved, maps it read-write and takes it; null on failure.
    BYTE* AdoptNewFile(CHandleHolder& fd, uint64_t size);

    BOOL IsOpen() const { return m_pView != nullptr ? TRUE : FALSE; }

    BYTE* m_pView = nullptr;
    int m_fd = -1;
    uint64_t m_nSize = 0;
};

// The accessors that the three kinds share; ViewPtr is the view's type.
template <class ViewPtr>
class CMappedAccess {
public:
    uint64_t GetSize() const { return m_state.m_nSize; }
    ViewPtr GetView() const { return m_state.m_pView; }
    ViewPtr GetPointer(DWORD offset) const { return m_state.m_pView ? m_state.m_pView + offset : nullptr; }
    BOOL IsOpen() const { return m_state.IsOpen(); }

protected:
    CMappedState m_state;
};

} // namespace mapped_detail

// A new file of a given size mapped read-write.
class CMappedFile : public mapped_detail::CMappedAccess<BYTE*> {
public:
    CMappedFile() = default;
    CMappedFile(const char* path, uint64_t size, BOOL writeThrough) { Create(path, size, writeThrough); }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    ~CMappedFile() { Destroy(); }

    // Creates (or replaces) the file with exactly `size` zero bytes, reserving
    // the disk space first; null on failure with the object unchanged.
    BYTE* Create(const char* path, uint64_t size, BOOL writeThrough);
    void Close() { m_state.Close(); }
    void Destroy() { m_state.Destroy(); }
    // Unmaps, cuts the file at `length` and closes it; the result of the cut.
    BOOL CloseAndTruncate(uint64_t length);
    BOOL Duplicate(const CMappedFile& other) { return m_state.DuplicateFrom(other.m_state, true); }
    void MoveFrom(CMappedFile& other) { m_state.MoveFrom(other.m_state); }
};

// A uniquely named temporary file mapped read-write; its name is removed at
// once, so the file disappears with its last descriptor and view.
class CTempMappedFile : public mapped_detail::CMappedAccess<BYTE*> {
public:
    CTempMappedFile() = default;
    explicit CTempMappedFile(uint64_t size) { Create(size); }
    CTempMappedFile(const CTempMappedFile&) = delete;
    CTempMappedFile& operator=(const CTempMappedFile&) = delete;
    ~CTempMappedFile() { Close(); }

    BYTE* Create(uint64_t size);
    void Unmap() { m_state.Close(); }
    void Close() { m_state.Destroy(); }
    BOOL Duplicate(const CTempMappedFile& other) { return m_state.DuplicateFrom(other.m_state, true); }
    void MoveFrom(CTempMappedFile& other) { m_state.MoveFrom(other.m_state); }
};

// An existing file mapped read-only; an empty file cannot be mapped.
class CReadMappedFile : public mapped_detail::CMappedAccess<const BYTE*> {
public:
    CReadMappedFile() = default;
    explicit CReadMappedFile(const char* path) { Open(path); }
    CReadMappedFile(const CReadMappedFile&) = delete;
    CReadMappedFile& operator=(const CReadMappedFile&) = delete;
    ~CReadMappedFile() { Destroy(); }

    const BYTE* Open(const char* path);
    void Close() { m_state.Close(); }
    void Destroy() { m_state.Destroy(); }
    BOOL Duplicate(const CReadMappedFile& other) { return m_state.DuplicateFrom(other.m_state, false); }
    void MoveFrom(CReadMappedFile& other) { m_state.MoveFrom(other.m_state); }
    // A reader of this view that has read from `from` up to `to` lets go of
    // the pages it has read past: from the page holding `from` up to the one
    // holding `to`, which it may read on. They leave this process's memory;
    // the file keeps the bytes, and a later read there brings a page back
    // from it. FALSE, with nothing done, unless from <= to both lie in this
    // view (its end included): any other memory would lose its bytes.
    BOOL LetGoOfReadPages(const BYTE* from, const BYTE* to) const;
};

// Closes and deletes a heap object and clears the pointer (null stays null).
void DeleteReadMappedFile(CReadMappedFile*& file);

// A GUID as 30 lower-case hexadecimal digits, a point and two more digits.
BOOL MakeGuidFileName(std::string& name);
// A name in the temporary folder (or the current directory when that folder
// is missing) that no file carries yet.
BOOL MakeUniqueTempPath(std::string& path);

// Byte count of a save header's thumbnail image.
DWORD GetThumbnailImageSize();
BOOL IsRecordFirstWordSet(const void* record);
