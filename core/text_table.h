// Comma-separated text table read line by line, and a bit reader over a byte
// buffer (most significant bit first).
#pragma once

#include <vector>

#include "platform/wintypes.h"

class CCsvTable {
public:
    static constexpr int kLineBytes = 1024;

    CCsvTable() = default;
    virtual ~CCsvTable();
    CCsvTable(const CCsvTable&) = delete;
    CCsvTable& operator=(const CCsvTable&) = delete;

    // Reads the file in text mode; 1 when at least one line was read.
    BOOL Load(const char* path);
    void Clear();

    // The cell's text in the buffer, or null when the row or column is missing.
    char* GetCell(int row, int column, char* buffer, int bufferSize) const;
    BOOL CellEquals(int row, int column, const char* text) const;
    BOOL GetCellInt(int row, int column, int* value) const;
    BOOL GetCellDouble(int row, int column, double* value) const;
    // First cell (rows in order, then the counted columns) equal to the text.
    BOOL FindCell(const char* text, int* row, int* column) const;

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nColumns; }

private:
    std::vector<char*> m_lines;  // owned buffers of kLineBytes bytes
    int m_nRows = 0;
    int m_nColumns = 0;
};

class CBitReader {
public:
    // size 0 means the size is not known: nothing is then checked against it.
    explicit CBitReader(BYTE* data = nullptr, int size = 0);
    virtual ~CBitReader() = default;

    int ReadBit();
    DWORD ReadBits(int count);
    void WriteBit(int value);
    void WriteBits(DWORD value, int count);
    void ReadBytes(void* out, int count);
    void WriteBytes(const void* in, int count);
    // origin: 0 start, 1 current, 2 end; anything else counts as 0.
    void SeekByte(int offset, int origin);
    // Returns the bit position before the seek.
    int SeekBit(int offset, int origin);

    DWORD ReadBitsAt(BYTE* data, int index, int width);
    void WriteBitsAt(BYTE* data, int index, DWORD value, int width);

    int GetBytePosition() const { return m_iBytePos; }
    BYTE GetBitMask() const { return m_bitMask; }

private:
    void Advance();
    bool InRange(int bytePos, int count) const;

    BYTE* m_pData;
    int m_nSize;
    int m_iBytePos = 0;
    BYTE m_bitMask = 0x80;
};
