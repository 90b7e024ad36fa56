/*
 * Provides a reader for comma-separated text and a cursor for packed bits. CCsvTable keeps each
 * line unsplit in a buffer of fixed size; every lookup scans its line again through GetCell, on
 * which the typed readers and FindCell are built. CBitReader walks a caller's buffer from the
 * highest bit of each byte down, holding its place as a byte position and a one-bit mask that
 * reads, writes and seeks all share.
 */
#include "core/text_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/path.h"

namespace {

// Quotes have no special meaning, so a comma between quotes also ends the field.
bool EndsField(char c) { return c == ',' || c == '\r' || c == '\n' || c == '\0'; }

} // namespace

CCsvTable::~CCsvTable() { Clear(); }

void CCsvTable::Clear()
{
    for (char* line : m_lines)
        delete[] line;
    m_lines.clear();
    m_nRows = 0;
    m_nColumns = 0;
}

BOOL CCsvTable::Load(const char* path)
{
    // Clearing first means that a failed load leaves an empty table, not the previous one.
    Clear();
    if (!path)
        return FALSE;
    FILE* f = std::fopen(ResolvePath(path).c_str(), "rt");
    if (!f)
        return FALSE;
    char buffer[kLineBytes];
    while (std::fgets(buffer, kLineBytes, f)) {
        // Each row gets the full kLineBytes because GetCell takes that distance as the end of its
        // scan.
        char* line = new char[kLineBytes];
        std::memcpy(line, buffer, kLineBytes);
        m_lines.push_back(line);
    }
    std::fclose(f);
    if (m_lines.empty())
        return FALSE;
    m_nRows = static_cast<int>(m_lines.size());
    // Only the first line sets the column count: "a,b,c" has two commas and gives 3. FindCell
    // searches no further, while GetCell can still reach extra fields of a longer row.
    int commas = 0;
    for (const char* p = m_lines[0]; *p; ++p)
        if (*p == ',')
            ++commas;
    m_nColumns = commas + 1;
    return TRUE;
}

char* CCsvTable::GetCell(int row, int column, char* buffer, int bufferSize) const
{
    if (row < 0 || row >= m_nRows || column < 0 || !buffer || bufferSize <= 0)
        return nullptr;
    const char* p = m_lines[row];
    const char* end = p + kLineBytes;
    int field = 0;
    for (;;) {
        // The line ended before the wanted field. An empty last field counts as missing too:
        // column 1 of "a," gives null, but column 1 of "a,,b" gives an empty string.
        if (p >= end || *p == '\0' || *p == '\r' || *p == '\n')
            return nullptr;
        if (field == column) {
            int n = 0;
            // A field too long for the buffer is cut: "12345" with a size of 4 gives "123".
            while (p < end && !EndsField(*p) && n < bufferSize - 1)
                buffer[n++] = *p++;
            buffer[n] = '\0';
            return buffer;
        }
        while (p < end && !EndsField(*p))
            ++p;
        if (p < end && *p == ',')
            ++p;
        ++field;
    }
}

BOOL CCsvTable::CellEquals(int row, int column, const char* text) const
{
    // Only the first 127 characters of a field are compared, with case and spaces significant.
    char cell[128];
    if (!text || !GetCell(row, column, cell, sizeof cell))
        return FALSE;
    return std::strcmp(cell, text) == 0 ? TRUE : FALSE;
}

BOOL CCsvTable::GetCellInt(int row, int column, int* value) const
{
    // Text that is no number still succeeds: "abc" gives 0 and "12x" gives 12. FALSE means that
    // the cell is missing, and *value is then unchanged.
    char cell[256];
    if (!value || !GetCell(row, column, cell, sizeof cell))
        return FALSE;
    *value = std::atoi(cell);
    return TRUE;
}

BOOL CCsvTable::GetCellDouble(int row, int column, double* value) const
{
    char cell[256];
    if (!value || !GetCell(row, column, cell, sizeof cell))
        return FALSE;
    *value = std::atof(cell);
    return TRUE;
}

// Searches row by row and stops at the first match. Either output may be null, and both stay
// unchanged when nothing matches.
BOOL CCsvTable::FindCell(const char* text, int* row, int* column) const
{
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            if (CellEquals(r, c, text)) {
                if (row)
                    *row = r;
                if (column)
                    *column = c;
                return TRUE;
            }
        }
    }
    return FALSE;
}

// A negative size becomes 0, which InRange takes as unknown.
CBitReader::CBitReader(BYTE* data, int size) : m_pData(data), m_nSize(size < 0 ? 0 : size) {}

// With a known size, bits and bytes outside the buffer read as 0 and are
// not written; with an unknown size (0) the caller keeps within the buffer.
bool CBitReader::InRange(int bytePos, int count) const
{
    if (!m_pData || bytePos < 0)
        return false;
    // Subtracting from the size avoids the overflow that bytePos + count could cause.
    return m_nSize == 0 || (count <= m_nSize && bytePos <= m_nSize - count);
}

void CBitReader::Advance()
{
    m_bitMask >>= 1;
    if (m_bitMask == 0) {
        ++m_iBytePos;
        m_bitMask = 0x80;
    }
}

int CBitReader::ReadBit()
{
    int bit = 0;
    if (InRange(m_iBytePos, 1))
        bit = (m_pData[m_iBytePos] & m_bitMask) ? 1 : 0;
    // The position moves on even outside the buffer, so the fields that follow keep their places.
    Advance();
    return bit;
}

DWORD CBitReader::ReadBits(int count)
{
    // A refused count returns 0 without moving the position.
    if (count < 1 || count > 32)
        return 0;
    // The first bit read ends up highest: 1, 0, 1 gives 5.
    DWORD value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 1) | static_cast<DWORD>(ReadBit());
    return value;
}

void CBitReader::WriteBit(int value)
{
    if (InRange(m_iBytePos, 1)) {
        if (value)
            m_pData[m_iBytePos] |= m_bitMask;
        else
            m_pData[m_iBytePos] &= static_cast<BYTE>(~m_bitMask);
    }
    Advance();
}

void CBitReader::WriteBits(DWORD value, int count)
{
    if (count < 1 || count > 32)
        return;
    // Highest bit first, to match ReadBits: 5 in three bits is written as 1, 0, 1. Bits of value
    // above count are ignored.
    for (int i = count - 1; i >= 0; --i)
        WriteBit(static_cast<int>((value >> i) & 1u));
}

void CBitReader::ReadBytes(void* out, int count)
{
    // Bytes start on a byte boundary, so the rest of a partly read byte is skipped, even when
    // count is 0.
    if (m_bitMask != 0x80) {
        ++m_iBytePos;
        m_bitMask = 0x80;
    }
    if (count <= 0)
        return;
    if (out) {
        // All or nothing: if one byte of the range lies outside, the whole output is zeroed.
        if (InRange(m_iBytePos, count))
            std::memcpy(out, m_pData + m_iBytePos, static_cast<size_t>(count));
        else
            std::memset(out, 0, static_cast<size_t>(count));
    }
    m_iBytePos += count;
}

void CBitReader::WriteBytes(const void* in, int count)
{
    if (m_bitMask != 0x80) {
        ++m_iBytePos;
        m_bitMask = 0x80;
    }
    if (count <= 0)
        return;
    // A range that is partly outside is not written at all, yet the position still moves past it.
    if (in && InRange(m_iBytePos, count))
        std::memcpy(m_pData + m_iBytePos, in, static_cast<size_t>(count));
    m_iBytePos += count;
}

void CBitReader::SeekByte(int offset, int origin)
{
    int base = 0;
    // Origin 1 is the current position, 2 the end, and other values the start. With an unknown
    // size the end counts as 0.
    if (origin == 1)
        base = m_iBytePos;
    else if (origin == 2)
        base = m_nSize;
    m_iBytePos = base + offset;
    m_bitMask = 0x80;
}

int CBitReader::SeekBit(int offset, int origin)
{
    int bitIndex = 0;
    // Turns the mask into a bit number: 0x80 is 0, 0x20 is 2.
    for (BYTE m = 0x80; m != m_bitMask && m != 0; m >>= 1)
        ++bitIndex;
    const int before = m_iBytePos * 8 + bitIndex;
    int base = 0;
    if (origin == 1)
        base = before;
    else if (origin == 2)
        base = m_nSize * 8;
    int pos = base + offset;
    if (pos < 0) {
        // A position before the buffer stays outside it for every read.
        m_iBytePos = -1 - ((-pos - 1) / 8);
        // Plain division would round -1 to byte 0, inside the buffer; here -1 becomes byte -1 with
        // mask 0x01.
        m_bitMask = static_cast<BYTE>(0x80 >> (((pos % 8) + 8) % 8));
    } else {
        m_iBytePos = pos / 8;
        m_bitMask = static_cast<BYTE>(0x80 >> (pos % 8));
    }
    return before;
}

// Reads element `index` of an array packed at `width` bits: index 3 at width 5 starts at bit 15,
// the last bit of byte 1. The reader stays attached to `data` with an unknown size, so the caller
// must keep the index within the buffer.
DWORD CBitReader::ReadBitsAt(BYTE* data, int index, int width)
{
    m_pData = data;
    m_nSize = 0;
    m_iBytePos = 0;
    m_bitMask = 0x80;
    SeekBit(index * width, 0);
    return ReadBits(width);
}

// Counterpart of ReadBitsAt with the same effect on the reader; the neighbouring elements' bits
// are preserved.
void CBitReader::WriteBitsAt(BYTE* data, int index, DWORD value, int width)
{
    m_pData = data;
    m_nSize = 0;
    m_iBytePos = 0;
    m_bitMask = 0x80;
    SeekBit(index * width, 0);
    WriteBits(value, width);
}
