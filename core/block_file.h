// The block container: several independent blocks of bytes behind a header
// with a caller area and a table of 32-byte entries with byte-sum checksums
// (magic "KSBD"). Save and new-game files and the sound archive use it.
//
// A reader refuses, as a failed open, every container whose caller area,
// table or block ranges do not lie within the file, so that nothing outside
// the mapped file is ever touched.
#pragma once

#include "core/mapped_file.h"
#include "platform/wintypes.h"

#pragma pack(push, 1)
struct BlockFileHeader {
    char magic[4];        // "KSBD"
    uint32_t headerSize;  // 32 + caller area size
    uint64_t totalSize;   // size of the whole file
    uint32_t tableOffset; // align8(header size)
    uint32_t dataOffset;  // table offset + align8(table size)
    uint32_t reserved;
    uint32_t callerSize;  // caller bytes from offset 32
};
struct BlockFileTable {
    uint32_t tableSize;   // 24 + 32 x count
    uint32_t count;
    uint32_t flags;       // BLOCKFILE_FLAG_*
    uint32_t reserved;
    uint64_t checksumTotal;
};
struct BlockFileEntry {
    uint64_t rawSize;
    uint64_t storedSize;  // compressed size when the table says so; 0 = stored raw
    uint64_t offset;      // from the data offset, a multiple of 8
    uint64_t checksum;    // byte sum of the stored bytes
};
#pragma pack(pop)
static_assert(sizeof(BlockFileHeader) == 32);
static_assert(sizeof(BlockFileTable) == 24);
static_assert(sizeof(BlockFileEntry) == 32);

constexpr uint32_t BLOCKFILE_FLAG_CHECKSUMS = 0x1;
constexpr uint32_t BLOCKFILE_FLAG_STORED_SIZES = 0x2;

constexpr uint32_t BlockAlign8(uint32_t x) { return (x + 7u) & ~7u; }

class CBlockFile {
public:
    CBlockFile() = default;
    ~CBlockFile();
    CBlockFile(const CBlockFile&) = delete;
    CBlockFile& operator=(const CBlockFile&) = delete;

    // --- Writing ------------------------------------------------------------
    // A zeroed header image (header, caller area, table) of data-offset bytes
    // on the C heap; the caller frees it with free().
    static BOOL BuildHeader(uint32_t entryCount, uint32_t callerSize, BYTE** image);
    // Creates the file with the image's total size and copies the image in.
    BOOL CreateForWrite(const BYTE* image, const char* path);
    BOOL WriteChecksums();
    // Cuts the file to the header's total size when that is smaller, closes.
    void CloseWrite();
    void CloseTruncated();

    // --- Reading ------------------------------------------------------------
    BOOL OpenRead(const char* path);
    BOOL OpenDuplicate(const CBlockFile& other);
    void CloseRead();

    // --- Both forms ---------------------------------------------------------
    // Byte sum of the stored bytes of entry i of the container at `view`
    // (a header image or a mapped file of `size` bytes).
    static BOOL ComputeEntryChecksum(const BYTE* view, uint64_t size, uint32_t i, uint64_t* sum);
    BOOL ComputeEntryChecksum(uint32_t i, uint64_t* sum) const;
    BOOL IsOpen() const;
    BlockFileHeader* GetHeader() const;
    BlockFileTable* GetTable() const;
    BOOL HasChecksums() const;
    BOOL VerifyTableChecksum() const;
    BOOL VerifyEntryChecksums() const;
    BOOL VerifyEntryChecksum(uint32_t i) const;
    BlockFileEntry* GetEntry(uint32_t i) const;
    // The stored bytes of entry i; the raw size through `rawSize` when given.
    BYTE* GetEntryData(uint32_t i, uint64_t* rawSize = nullptr) const;
    // Stored length of entry i (stored size when compressed, else raw size).
    uint64_t GetEntryStoredLength(uint32_t i) const;
    // The caller area and its size.
    BYTE* GetCallerArea(uint32_t* size = nullptr) const;
    uint32_t GetEntryCount() const;
    uint64_t GetMappedSize() const;
    // The read-only view of a file opened for reading; null otherwise.
    const CReadMappedFile* GetReadMapping() const { return m_readFile.IsOpen() ? &m_readFile : nullptr; }

    // Whether the header, table and every block of the container at `view`
    // lie within `size` bytes.
    static BOOL IsLayoutWithin(const BYTE* view, uint64_t size);

private:
    BYTE* View() const;

    CMappedFile m_writeFile;
    CReadMappedFile m_readFile;
};

// Closes and deletes a heap block file opened for reading; clears the pointer.
void DeleteBlockFileReader(CBlockFile*& file);
