/*
 * Bounds-checked reads and small writes on records that the caller owns; no state is kept here.
 * The edge-line queries share one lookup and one front calculation, so a line's x and y answers
 * differ only in which axis is fixed. Bad pointers, line numbers or offsets yield a neutral
 * result, -1 for coordinates and mostly 0 elsewhere, or leave the record untouched.
 */
#include "app/record_accessors.h"

#include <algorithm>
#include <cstring>

namespace {

const EdgeLineRecord* Line(const CEdgeLines* lines, int line)
{
    return lines && line >= 0 && line < EDGE_LINES ? &lines->m_Lines[line] : nullptr;
}

// The front of one side: the next cell its daily step builds. An open line
// counts as one step past its last, the two fronts crossed in the middle.
int Front(const EdgeLineRecord& l, int side)
{
    // EDGE_LINE_OPEN is a marker, not a step count, so it must be replaced before the arithmetic.
    // At progress 10 the fronts are 9 and 246; at progress 0 they are -1 and 256, both off the
    // map.
    const int progress = l.m_iProgress == EDGE_LINE_OPEN ? EDGE_LINE_BUILD_STEPS + 1 : l.m_iProgress;
    return side == 0 ? progress - 1 : EDGE_LINE_CELLS - progress;
}

}  // namespace

void StartEdgeLine(CEdgeLines* lines, int line, int fixed, int orientation)
{
    if (!lines || line < 0 || line >= EDGE_LINES)
        return;
    EdgeLineRecord& l = lines->m_Lines[line];
    // An open line is non-zero too, so a repeated start cannot reset it.
    if (l.m_iProgress != 0)
        return;
    l.m_iFixed = std::clamp(fixed, 0, EDGE_LINE_CELLS - 2);
    l.m_iOrientation = orientation & 1;
    l.m_iProgress = 1;
}

int GetEdgeLineStart(const CEdgeLines* lines, int line, int side)
{
    const EdgeLineRecord* l = Line(lines, line);
    if (!l)
        return -1;
    return l->m_iOrientation == 0 ? l->m_iFixed : Front(*l, side);
}

int GetEdgeLineEnd(const CEdgeLines* lines, int line, int side)
{
    const EdgeLineRecord* l = Line(lines, line);
    if (!l)
        return -1;
    return l->m_iOrientation != 0 ? l->m_iFixed : Front(*l, side);
}

int IsEdgeLineBuilding(const CEdgeLines* lines, int line)
{
    const EdgeLineRecord* l = Line(lines, line);
    return l && l->m_iProgress != 0 ? 1 : 0;
}

int IsEdgeLineOpen(const CEdgeLines* lines, int line)
{
    const EdgeLineRecord* l = Line(lines, line);
    return l && l->m_iProgress == EDGE_LINE_OPEN ? 1 : 0;
}

void CopyEdgeLines(const CEdgeLines* from, CEdgeLines* first, CEdgeLines* second)
{
    if (!from)
        return;
    // memcpy must not be given overlapping blocks, so a target that is the source itself is
    // skipped.
    if (first && first != from)
        std::memcpy(first, from, sizeof(CEdgeLines));
    if (second && second != from)
        std::memcpy(second, from, sizeof(CEdgeLines));
}

void ClearRecord24(Record24* record)
{
    if (record)
        std::memset(record, 0, sizeof *record);
}

int32_t GetTrainRowValue(const int32_t* row, int position, const int32_t* table, int tableSize)
{
    if (!row)
        return 0;
    if (table) {
        if (position < 0 || position >= tableSize)
            return 0;
        // Table entries count from 1: an entry of 5 reads row[4], and an entry of 0 becomes -1 and
        // gives 0.
        position = table[position] - 1;
    }
    return position >= 0 && position < TRAIN_RECORD_ROW ? row[position] : 0;
}

// Widening the first int before adding keeps the sum from overflowing 32 bits.
int64_t SumTrainPair(const int32_t* pair) { return pair ? int64_t(pair[0]) + pair[1] : 0; }

int32_t ReadTrainInt16(const void* record, int size, int offset)
{
    // For size 8 the last valid offset is 6; a size below 2 rejects every offset.
    if (!record || offset < 0 || offset > size - 2)
        return 0;
    int16_t v;
    // Copying bytes allows an odd offset. The signed type makes bytes FF FF return -1, where
    // ReadTrainUint16 returns 65535.
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

int32_t ReadTrainUint16(const void* record, int size, int offset)
{
    if (!record || offset < 0 || offset > size - 2)
        return 0;
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

int TrainRecordColumns(const void* record) { return record ? 6 : 5; }

void SplitTrainFlag(int flags, int* first, int* second)
{
    const bool set = (flags & 1) != 0;
    if (first)
        *first = set ? 0 : 1;
    if (second)
        *second = set ? 1 : 0;
}

int IsChosenTrainValueFifth(int flag, int32_t first, int32_t second)
{
    // Zero and negative multiples such as -10 also count as divisible.
    return (flag ? second : first) % 5 == 0 ? 1 : 0;
}
