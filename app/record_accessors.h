// Small accessors of the shell over records owned elsewhere: the map-edge
// line records (g_EdgeLines) and a few train record readers. Nothing in the
// running benchmark calls them; they are kept complete with the records.
#pragma once

#include <cstdint>

#include "sim/edge_lines.h"

// Starts building a line when it has not begun (progress 0): the fixed row
// or column (at most 254, the line is two cells wide), the orientation's
// bit 0 (0 along y, 1 along x) and progress 1. Any other state, or a line
// number other than 0 or 1, is left as it was.
void StartEdgeLine(CEdgeLines* lines, int line, int fixed, int orientation);
// The cell coordinate of one end of a line's built part along its axis:
// side 0 the front that grows from coordinate 0, side 1 the one from 255.
// GetEdgeLineStart answers for x: the fixed column of a line along y, else
// the front; GetEdgeLineEnd for y: the fixed row of a line along x, else the
// front. A front is progress - 1 (side 0) or 256 - progress (side 1); an
// open line's fronts are where building ended (127 and 128). -1 for a line
// number other than 0 or 1.
int GetEdgeLineStart(const CEdgeLines* lines, int line, int side);
int GetEdgeLineEnd(const CEdgeLines* lines, int line, int side);
// 1 while a line is being built or open (progress non-zero), else 0.
int IsEdgeLineBuilding(const CEdgeLines* lines, int line);
// 1 once a line is open (progress -1), else 0.
int IsEdgeLineOpen(const CEdgeLines* lines, int line);
// The whole 224-byte block of both lines copied into two records (either
// may be null).
void CopyEdgeLines(const CEdgeLines* from, CEdgeLines* first, CEdgeLines* second);

// A 24-byte record set to zero.
struct Record24 {
    int32_t m_aiValue[6];
};
static_assert(sizeof(Record24) == 24);
void ClearRecord24(Record24* record);

// Train record readers.
constexpr int TRAIN_RECORD_ROW = 14;
// The int at `position` of a 14-entry row; with a table the position is
// first mapped through it and reduced by 1. 0 for a position outside the
// row or the table.
int32_t GetTrainRowValue(const int32_t* row, int position, const int32_t* table = nullptr, int tableSize = 0);
// The sum of the two ints of an 8-byte pair, in 64 bits.
int64_t SumTrainPair(const int32_t* pair);
// The signed and the unsigned 16-bit value at a byte offset of a record of
// `size` bytes; 0 outside it.
int32_t ReadTrainInt16(const void* record, int size, int offset);
int32_t ReadTrainUint16(const void* record, int size, int offset);
// 6 for a record that exists, 5 for none.
int TrainRecordColumns(const void* record);
// Bit 0 of the flags set gives (0, 1), else (1, 0).
void SplitTrainFlag(int flags, int* first, int* second);
// 1 when the value that the flag chooses (non-zero: the second) is
// divisible by 5.
int IsChosenTrainValueFifth(int flag, int32_t first, int32_t second);
