/*
 * Copies fixed-size tables to and from section buffers and files as plain bytes. Each section
 * function compares sizes before it touches the table, and file loads go through a temporary
 * buffer, so a failed load changes nothing. The zero-page variants share CopyIntoZeroPages, which
 * keeps empty pages unwritten.
 */
#include "world/raw_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/file.h"
#include "platform/system/localheap.h"

namespace {

// Bytes of the table written or skipped together: the system's smallest page.
constexpr size_t kPageBytes = 4096;

// Clears a table of zero pages and writes the pages of `image` that hold
// a byte other than zero.
void CopyIntoZeroPages(void* table, const BYTE* image, size_t bytes)
{
    // Clearing comes first because zero pages of the image are skipped below and would otherwise
    // keep old bytes. The image must therefore not lie inside the table.
    PlatformClearZeroPages(table, bytes);
    BYTE* to = static_cast<BYTE*>(table);
    for (size_t at = 0; at < bytes; at += kPageBytes) {
        // The last piece may be shorter than a page: a table of 5,408,000 bytes ends with 1,280.
        const size_t n = std::min(kPageBytes, bytes - at);
        const BYTE* from = image + at;
        if (std::any_of(from, from + n, [](BYTE b) { return b != 0; }))
            std::memcpy(to + at, from, n);
    }
}

// The whole file when it has exactly `tableSize` bytes.
bool ReadImageFile(const char* path, size_t tableSize, std::vector<BYTE>& image)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return false;
    // The length is tested before the buffer is sized, so a file of the wrong size is never read.
    if (file.GetLength() != tableSize)
        return false;
    image.resize(tableSize);
    return file.Read(image.data(), UINT(tableSize)) == tableSize;
}

}  // namespace

BOOL WriteRawSection(const void* table, size_t tableSize, BYTE* dest, size_t size)
{
    if (!table || !dest || size != tableSize)
        return FALSE;
    std::memcpy(dest, table, tableSize);
    return TRUE;
}

const BYTE* RawSectionBlock(const void* table, size_t tableSize, size_t size)
{
    return table && size == tableSize ? static_cast<const BYTE*>(table) : nullptr;
}

BYTE* RawSectionTarget(void* table, size_t tableSize, size_t size)
{
    return table && size == tableSize ? static_cast<BYTE*>(table) : nullptr;
}

BOOL ReadRawSection(void* table, size_t tableSize, const BYTE* source, size_t size)
{
    if (!table || !source || size != tableSize)
        return FALSE;
    // A source equal to the table was read in place through RawSectionTarget, and memcpy must not
    // be given overlapping ranges.
    if (source != table)
        std::memcpy(table, source, tableSize);
    return TRUE;
}

BOOL SaveRawImageFile(const char* path, const void* table, size_t tableSize)
{
    if (!path || !table)
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    const BOOL written = file.Write(table, UINT(tableSize));
    // Close stands first so that it runs even after a failed write; success needs both.
    return file.Close() && written ? TRUE : FALSE;
}

BOOL LoadRawImageFile(const char* path, void* table, size_t tableSize)
{
    std::vector<BYTE> image;
    if (!path || !table || !ReadImageFile(path, tableSize, image))
        return FALSE;
    std::memcpy(table, image.data(), tableSize);
    return TRUE;
}

BOOL ReadRawSectionIntoZeroPages(void* table, size_t tableSize, const BYTE* source, size_t size)
{
    if (!table || !source || size != tableSize)
        return FALSE;
    CopyIntoZeroPages(table, source, tableSize);
    return TRUE;
}

BOOL LoadRawImageFileIntoZeroPages(const char* path, void* table, size_t tableSize)
{
    std::vector<BYTE> image;
    if (!path || !table || !ReadImageFile(path, tableSize, image))
        return FALSE;
    CopyIntoZeroPages(table, image.data(), tableSize);
    return TRUE;
}
