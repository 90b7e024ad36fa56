/*
 * Builds, maps, checks and reads block containers. A writer gets a zeroed image from BuildHeader,
 * fills in its entries and total size, passes it to CreateForWrite, stores the block bytes in the
 * mapping, then calls WriteChecksums and CloseWrite. A reader goes through OpenRead, which checks
 * the whole layout before it takes over the mapping. The accessors share View(), which prefers the
 * write mapping, and GetTable, which checks the header and table again at each call.
 */
#include "core/block_file.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'K', 'S', 'B', 'D'};
constexpr uint64_t kLimit32 = 0x100000000ull;

const BlockFileHeader* HeaderOf(const BYTE* view) { return reinterpret_cast<const BlockFileHeader*>(view); }

const BlockFileTable* TableOf(const BYTE* view)
{
    return reinterpret_cast<const BlockFileTable*>(view + HeaderOf(view)->tableOffset);
}

const BlockFileEntry* EntryOf(const BYTE* view, uint32_t i)
{
    return reinterpret_cast<const BlockFileEntry*>(view + HeaderOf(view)->tableOffset + sizeof(BlockFileTable) +
                                                   sizeof(BlockFileEntry) * static_cast<uint64_t>(i));
}

// A stored size counts only when the table flag is set and the value is not zero: raw 100 and
// stored 40 give 40 with the flag, 100 without it.
uint64_t StoredLength(const BlockFileTable* table, const BlockFileEntry* entry)
{
    if ((table->flags & BLOCKFILE_FLAG_STORED_SIZES) && entry->storedSize != 0)
        return entry->storedSize;
    return entry->rawSize;
}

// Header and table lie within `size` bytes.
bool TableWithin(const BYTE* view, uint64_t size)
{
    // The order of the tests matters: the size is checked before the header is read, and the table
    // offset before the table is read, so no read goes beyond `size`.
    if (!view || size < sizeof(BlockFileHeader) || size >= kLimit32)
        return false;
    const BlockFileHeader* h = HeaderOf(view);
    if (std::memcmp(h->magic, kMagic, 4) != 0)
        return false;
    if (h->tableOffset < sizeof(BlockFileHeader) ||
        uint64_t{h->tableOffset} + sizeof(BlockFileTable) > size)
        return false;
    if (uint64_t{sizeof(BlockFileHeader)} + h->callerSize > h->tableOffset)
        return false;
    const BlockFileTable* t = TableOf(view);
    // Counted in 64 bits, so a huge count cannot wrap round to match tableSize; 3 entries need 24
    // + 96 = 120 bytes.
    const uint64_t tableBytes = sizeof(BlockFileTable) + uint64_t{sizeof(BlockFileEntry)} * t->count;
    if (t->tableSize != tableBytes)
        return false;
    if (uint64_t{h->tableOffset} + tableBytes > h->dataOffset || h->dataOffset > size)
        return false;
    return true;
}

// Entry i's stored bytes lie within `size` bytes (table already checked).
bool EntryWithin(const BYTE* view, uint64_t size, uint32_t i)
{
    const BlockFileTable* t = TableOf(view);
    const BlockFileEntry* e = EntryOf(view, i);
    const uint64_t length = StoredLength(t, e);
    // Each value is bounded first because the 64-bit sum below could otherwise wrap and pass the
    // test.
    if (e->offset >= kLimit32 || length >= kLimit32 || e->rawSize >= kLimit32)
        return false;
    return HeaderOf(view)->dataOffset + e->offset + length <= size;
}

} // namespace

BOOL CBlockFile::IsLayoutWithin(const BYTE* view, uint64_t size)
{
    if (!TableWithin(view, size))
        return FALSE;
    const uint32_t count = TableOf(view)->count;
    for (uint32_t i = 0; i < count; ++i)
        if (!EntryWithin(view, size, i))
            return FALSE;
    return TRUE;
}

CBlockFile::~CBlockFile()
{
    m_writeFile.Destroy();
    m_readFile.Destroy();
}

BOOL CBlockFile::BuildHeader(uint32_t entryCount, uint32_t callerSize, BYTE** image)
{
    if (!image)
        return FALSE;
    *image = nullptr;
    // Both parts are rounded up to 8 bytes: 10 caller bytes put the table at 48, and 3 entries
    // take 120, so the data offset is 168.
    const uint64_t tableOffset = (uint64_t{32} + callerSize + 7) & ~uint64_t{7};
    const uint64_t tableSize = 24 + uint64_t{32} * entryCount;
    const uint64_t total = tableOffset + ((tableSize + 7) & ~uint64_t{7});
    if (total >= kLimit32)
        return FALSE;
    BYTE* p = static_cast<BYTE*>(std::calloc(1, static_cast<size_t>(total)));
    if (!p)
        return FALSE;
    BlockFileHeader* h = reinterpret_cast<BlockFileHeader*>(p);
    std::memcpy(h->magic, kMagic, 4);
    h->headerSize = 32 + callerSize;
    // Covers only header, caller area and table. CreateForWrite sizes the file from this field, so
    // it must be raised first to make room for block data.
    h->totalSize = total;
    h->tableOffset = static_cast<uint32_t>(tableOffset);
    h->dataOffset = static_cast<uint32_t>(total);
    h->callerSize = callerSize;
    BlockFileTable* t = reinterpret_cast<BlockFileTable*>(p + tableOffset);
    t->tableSize = static_cast<uint32_t>(tableSize);
    t->count = entryCount;
    *image = p;
    return TRUE;
}

BOOL CBlockFile::CreateForWrite(const BYTE* image, const char* path)
{
    if (!path || !image)
        return FALSE;
    const BlockFileHeader* h = HeaderOf(image);
    // The total must reach the data offset, or the copy below would run past the new mapping.
    if (std::memcmp(h->magic, kMagic, 4) != 0 || h->totalSize < h->dataOffset ||
        h->dataOffset < sizeof(BlockFileHeader) || h->totalSize >= kLimit32)
        return FALSE;
    // The image must describe itself consistently before it becomes a file.
    if (!TableWithin(image, h->dataOffset))
        return FALSE;
    BYTE* view = m_writeFile.Create(path, h->totalSize, FALSE);
    if (!view)
        return FALSE;
    std::memcpy(view, image, h->dataOffset);
    return TRUE;
}

// Adds the stored bytes as they lie in the container, compressed or not: bytes 1, 2 and 255 give
// 258. A null `sum` leaves just the range checks as the result.
BOOL CBlockFile::ComputeEntryChecksum(const BYTE* view, uint64_t size, uint32_t i, uint64_t* sum)
{
    if (!view || !TableWithin(view, size) || i >= TableOf(view)->count || !EntryWithin(view, size, i))
        return FALSE;
    const BlockFileEntry* e = EntryOf(view, i);
    const BYTE* data = view + HeaderOf(view)->dataOffset + e->offset;
    const uint64_t length = StoredLength(TableOf(view), e);
    uint64_t total = 0;
    for (uint64_t k = 0; k < length; ++k)
        total += data[k];
    if (sum)
        *sum = total;
    return TRUE;
}

BOOL CBlockFile::ComputeEntryChecksum(uint32_t i, uint64_t* sum) const
{
    return ComputeEntryChecksum(View(), GetMappedSize(), i, sum);
}

// Needs the write mapping with the block bytes already in place, since later changes to them make
// the sums stale.
BOOL CBlockFile::WriteChecksums()
{
    BYTE* view = m_writeFile.GetView();
    if (!m_writeFile.IsOpen() || !view)
        return FALSE;
    const uint64_t size = m_writeFile.GetSize();
    if (!TableWithin(view, size))
        return FALSE;
    BlockFileTable* t = reinterpret_cast<BlockFileTable*>(view + HeaderOf(view)->tableOffset);
    uint64_t total = 0;
    for (uint32_t i = 0; i < t->count; ++i) {
        uint64_t sum = 0;
        if (!ComputeEntryChecksum(view, size, i, &sum))
            return FALSE;
        const_cast<BlockFileEntry*>(EntryOf(view, i))->checksum = sum;
        total += sum;
    }
    t->checksumTotal = total;
    // Set only after every entry has been summed; a bad entry returns earlier and leaves the flags
    // as they were.
    t->flags |= BLOCKFILE_FLAG_CHECKSUMS;
    return TRUE;
}

void CBlockFile::CloseTruncated()
{
    BYTE* view = m_writeFile.GetView();
    // A header total lowered since the file was created cuts the file to that length; an equal or
    // larger total closes it without a cut.
    if (view && m_writeFile.GetSize() >= sizeof(BlockFileHeader) &&
        HeaderOf(view)->totalSize < m_writeFile.GetSize())
        m_writeFile.CloseAndTruncate(HeaderOf(view)->totalSize);
    else
        m_writeFile.Close();
}

void CBlockFile::CloseWrite()
{
    CloseTruncated();
    m_writeFile.Destroy();
}

BOOL CBlockFile::OpenRead(const char* path)
{
    // A local mapping is tested first, so a failed open leaves the mappings already held
    // untouched.
    CReadMappedFile file;
    if (!file.Open(path))
        return FALSE;
    const BYTE* view = file.GetView();
    const uint64_t size = file.GetSize();
    // The total must equal the file size exactly, which turns away files cut short or with bytes
    // added.
    if (!view || size < sizeof(BlockFileHeader) || std::memcmp(HeaderOf(view)->magic, kMagic, 4) != 0 ||
        HeaderOf(view)->totalSize != size || !IsLayoutWithin(view, size))
        return FALSE;  // `file` closes the mapping again
    // The write mapping has to go, as View() would prefer it and hide the file just opened.
    m_writeFile.Destroy();
    m_readFile.MoveFrom(file);
    return TRUE;
}

BOOL CBlockFile::OpenDuplicate(const CBlockFile& other)
{
    // Both mappings are dropped before the attempt, so unlike OpenRead a failure leaves this
    // object closed. The layout is not checked again, because the other file's read mapping passed
    // that check in OpenRead.
    m_writeFile.Destroy();
    m_readFile.Destroy();
    if (!other.m_readFile.IsOpen())
        return FALSE;
    return m_readFile.Duplicate(other.m_readFile);
}

void CBlockFile::CloseRead() { m_readFile.Destroy(); }

BYTE* CBlockFile::View() const
{
    if (m_writeFile.IsOpen())
        return m_writeFile.GetView();
    // The const is cast away to share one accessor; a file opened for reading must not be written
    // through this pointer.
    if (m_readFile.IsOpen())
        return const_cast<BYTE*>(m_readFile.GetView());
    return nullptr;
}

uint64_t CBlockFile::GetMappedSize() const
{
    if (m_writeFile.IsOpen())
        return m_writeFile.GetSize();
    return m_readFile.GetSize();
}

BOOL CBlockFile::IsOpen() const { return (m_writeFile.IsOpen() || m_readFile.IsOpen()) ? TRUE : FALSE; }

BlockFileHeader* CBlockFile::GetHeader() const
{
    BYTE* view = View();
    if (!view || GetMappedSize() < sizeof(BlockFileHeader))
        return nullptr;
    return reinterpret_cast<BlockFileHeader*>(view);
}

BlockFileTable* CBlockFile::GetTable() const
{
    BYTE* view = View();
    if (!TableWithin(view, GetMappedSize()))
        return nullptr;
    return reinterpret_cast<BlockFileTable*>(view + HeaderOf(view)->tableOffset);
}

uint32_t CBlockFile::GetEntryCount() const
{
    const BlockFileTable* t = GetTable();
    return t ? t->count : 0;
}

BOOL CBlockFile::HasChecksums() const
{
    const BlockFileTable* t = GetTable();
    return (t && (t->flags & BLOCKFILE_FLAG_CHECKSUMS)) ? TRUE : FALSE;
}

BOOL CBlockFile::VerifyTableChecksum() const
{
    const BlockFileTable* t = GetTable();
    if (!t)
        return FALSE;
    if (!(t->flags & BLOCKFILE_FLAG_CHECKSUMS))
        return TRUE;
    // Adds the checksums recorded in the entries, not the block bytes, so only a mismatch inside
    // the table shows up here.
    uint64_t total = 0;
    for (uint32_t i = 0; i < t->count; ++i)
        total += EntryOf(View(), i)->checksum;
    return total == t->checksumTotal ? TRUE : FALSE;
}

BOOL CBlockFile::VerifyEntryChecksum(uint32_t i) const
{
    const BlockFileTable* t = GetTable();
    if (!t || i >= t->count)
        return FALSE;
    if (!(t->flags & BLOCKFILE_FLAG_CHECKSUMS))
        return TRUE;
    uint64_t sum = 0;
    if (!ComputeEntryChecksum(i, &sum))
        return FALSE;
    return sum == EntryOf(View(), i)->checksum ? TRUE : FALSE;
}

BOOL CBlockFile::VerifyEntryChecksums() const
{
    const BlockFileTable* t = GetTable();
    if (!t)
        return FALSE;
    if (!(t->flags & BLOCKFILE_FLAG_CHECKSUMS))
        return TRUE;
    for (uint32_t i = 0; i < t->count; ++i)
        if (!VerifyEntryChecksum(i))
            return FALSE;
    return TRUE;
}

BlockFileEntry* CBlockFile::GetEntry(uint32_t i) const
{
    const BlockFileTable* t = GetTable();
    if (!t || i >= t->count)
        return nullptr;
    return const_cast<BlockFileEntry*>(EntryOf(View(), i));
}

BYTE* CBlockFile::GetEntryData(uint32_t i, uint64_t* rawSize) const
{
    BlockFileEntry* e = GetEntry(i);
    // GetEntry checks the index but not the block's range, which is tested here before a pointer
    // into it is given out.
    if (!e || !EntryWithin(View(), GetMappedSize(), i))
        return nullptr;
    if (rawSize)
        *rawSize = e->rawSize;
    return View() + HeaderOf(View())->dataOffset + e->offset;
}

uint64_t CBlockFile::GetEntryStoredLength(uint32_t i) const
{
    const BlockFileEntry* e = GetEntry(i);
    return e ? StoredLength(GetTable(), e) : 0;
}

BYTE* CBlockFile::GetCallerArea(uint32_t* size) const
{
    // GetTable's checks guarantee that the caller area ends before the table starts.
    if (!GetTable())
        return nullptr;
    if (size)
        *size = HeaderOf(View())->callerSize;
    return View() + sizeof(BlockFileHeader);
}

void DeleteBlockFileReader(CBlockFile*& file)
{
    if (file) {
        file->CloseRead();
        delete file;
    }
    file = nullptr;
}
