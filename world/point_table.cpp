/*
 * Keeps the time settings of track points in a block of 500 fixed records, each tied to a cell
 * position and level. A record counts only while bit 0 of its flags is set, and searches run in
 * index order, so the lowest index wins. Until Construct has allocated the block, lookups answer
 * -1, 0 or null and changes do nothing. Against the map, ValidatePointTable drops records whose
 * cell has no point, and RebuildPointTable adds missing ones. Saving and loading pass the whole
 * block to the raw image helpers.
 */
#include "world/point_table.h"

#include <cstring>

#include "platform/system/localheap.h"
#include "world/cell_map.h"
#include "world/raw_image.h"
#include "world/station_timetables.h"
#include "world/track_pieces.h"

namespace {

// Slots 0 to 59 index the minute maps directly, so each function that takes a slot tests it here
// first.
bool ValidSlot(int slot) { return slot >= 0 && slot < POINT_TRAINS; }

// The first point piece of a rail cell's three piece bytes, -1 when none.
int CellPointPiece(const BYTE* cell)
{
    const BYTE pieces[3] = {cell[1], cell[6], cell[7]};
    for (BYTE p : pieces)
        if (p != CELL_PIECE_NONE && IsPointPiece(p))
            return p;
    return -1;
}

}  // namespace

CPointTable::~CPointTable() { Destroy(); }

// A second call keeps the block and its records; after Destroy it allocates a new one.
BOOL CPointTable::Construct()
{
    // Zero pages read as free records: only the pages of records in use
    // take memory (a world uses few of the 500).
    if (!m_pRecords)
        m_pRecords = static_cast<PointRecord*>(PlatformAllocZeroPages(POINT_TABLE_BYTES));
    return m_pRecords != nullptr;
}

void CPointTable::Destroy()
{
    PlatformFreeZeroPages(m_pRecords, POINT_TABLE_BYTES);
    // Null makes the other functions treat the table as absent and lets Construct allocate again.
    m_pRecords = nullptr;
}

void ClearPointRecord(PointRecord* record)
{
    if (record)
        std::memset(record, 0, sizeof *record);
}

void FillPointRecord(PointRecord* record, int x, int y, int layer)
{
    if (!record)
        return;
    // This also empties the piece and all minute maps, so a reused record starts without old
    // settings. AddPointRecord sets the piece afterwards.
    ClearPointRecord(record);
    record->flags = 1;
    record->x = x;
    record->y = y;
    record->layer = layer;
}

void ResetPointTable(CPointTable* table)
{
    if (table && table->m_pRecords)
        PlatformClearZeroPages(table->m_pRecords, POINT_TABLE_BYTES);
}

int FindPointRecordNth(const CPointTable* table, int x, int y, int layer, int n)
{
    if (!table || !table->m_pRecords)
        return -1;
    for (int i = 0; i < POINT_RECORD_COUNT; ++i) {
        const PointRecord& r = table->m_pRecords[i];
        // The countdown stands last, so n drops only on a match: with n = 1 and matches at 3 and
        // 9, index 3 lowers n to 0 and index 9 is returned.
        if ((r.flags & 1) && r.x == x && r.y == y && r.layer == layer && n-- == 0)
            return i;
    }
    return -1;
}

PointRecord* FindPointRecord(CPointTable* table, int x, int y, int layer)
{
    const int i = FindPointRecordNth(table, x, y, layer, 0);
    return i < 0 ? nullptr : &table->m_pRecords[i];
}

int CountFreePointRecords(const CPointTable* table)
{
    if (!table || !table->m_pRecords)
        return 0;
    int used = 0;
    for (int i = 0; i < POINT_RECORD_COUNT; ++i)
        used += table->m_pRecords[i].flags & 1;
    return POINT_RECORD_COUNT - used;
}

int FindFreePointRecord(const CPointTable* table)
{
    if (!table || !table->m_pRecords)
        return -1;
    for (int i = 0; i < POINT_RECORD_COUNT; ++i)
        if (!(table->m_pRecords[i].flags & 1))
            return i;
    return -1;
}

int TestPointMinute(int slot, int minute, int hour, const PointRecord* record)
{
    if (!record || !ValidSlot(slot))
        return 0;
    // The bit number is the minute of the day: 7:30 gives 7 * 60 + 30 = 450, out of the 1440 bits
    // in a slot's 180 bytes.
    return TestMinuteBit(record->minutes[slot], hour * 60 + minute);
}

int PointSlotHasMinutes(const PointRecord* record, int slot)
{
    if (!record || !ValidSlot(slot))
        return 0;
    for (BYTE b : record->minutes[slot])
        if (b)
            return 1;
    return 0;
}

// Answers 0 when the table is full or absent. It does not look for a record already at the
// position; RebuildPointTable does that before calling.
int AddPointRecord(CPointTable* table, int x, int y, int layer, int piece)
{
    const int i = FindFreePointRecord(table);
    if (i < 0)
        return 0;
    FillPointRecord(&table->m_pRecords[i], x, y, layer);
    table->m_pRecords[i].piece = int16_t(piece);
    return 1;
}

void RemovePointRecord(CPointTable* table, int x, int y, int layer, int piece)
{
    // The first two records at the position are compared by piece, and only the matching one is
    // cleared, together with its minutes.
    for (int n = 0; n < 2; ++n) {
        const int i = FindPointRecordNth(table, x, y, layer, n);
        if (i >= 0 && table->m_pRecords[i].piece == piece) {
            ClearPointRecord(&table->m_pRecords[i]);
            return;
        }
    }
}

void SetPointMinutes(int hour, int slot, PointRecord* record, int minute, int count)
{
    if (record && ValidSlot(slot))
        SetMinuteRun(record->minutes[slot], hour * 60 + minute, count, true);
}

void ClearPointMinutes(int hour, PointRecord* record, int slot, int minute, int count)
{
    if (record && ValidSlot(slot))
        SetMinuteRun(record->minutes[slot], hour * 60 + minute, count, false);
}

void RebuildPointTable(CPointTable* table, CCellMap* map)
{
    if (!table || !table->m_pRecords || !map || !map->m_pCells)
        return;
    for (int y = 0; y < CELLMAP_SIZE; ++y) {
        for (int x = 0; x < CELLMAP_SIZE; ++x) {
            for (int layer = 0; layer < CELLMAP_LEVELS; ++layer) {
                const BYTE* cell = map->Cell(layer, x, y);
                if (cell[0] != CELL_RAIL)
                    continue;
                const BYTE pieces[3] = {cell[1], cell[6], cell[7]};
                for (BYTE p : pieces) {
                    if (p == CELL_PIECE_NONE || !IsPointPiece(p))
                        continue;
                    // A cell's first point piece makes the record, so a second one finds it and
                    // adds nothing. Records already there keep their minutes, and once the table
                    // is full the remaining points get none.
                    if (FindPointRecordNth(table, x, y, layer, 0) < 0 && CountFreePointRecords(table) > 0)
                        AddPointRecord(table, x, y, layer, p);
                }
            }
        }
    }
}

void ValidatePointTable(CPointTable* table, CCellMap* map)
{
    if (!table || !table->m_pRecords || !map || !map->m_pCells)
        return;
    for (int i = 0; i < POINT_RECORD_COUNT; ++i) {
        PointRecord& r = table->m_pRecords[i];
        if (!(r.flags & 1))
            continue;
        int piece = -1;
        // Loading copies records in unchecked, so the position must be tested before it indexes
        // the map.
        if (r.x >= 0 && r.y >= 0 && r.layer >= 0 && r.x < CELLMAP_SIZE && r.y < CELLMAP_SIZE &&
            r.layer < CELLMAP_LEVELS) {
            const BYTE* cell = map->Cell(r.layer, r.x, r.y);
            if (cell[0] == CELL_RAIL)
                piece = CellPointPiece(cell);
        }
        // A record that still lies on a point takes over the cell's piece and keeps its minutes.
        if (piece >= 0)
            r.piece = int16_t(piece);
        else
            ClearPointRecord(&r);
    }
}

size_t GetPointSectionSize() { return POINT_TABLE_BYTES; }

BOOL WritePointSection(const CPointTable* table, BYTE* dest, size_t size)
{
    return table ? WriteRawSection(table->m_pRecords, POINT_TABLE_BYTES, dest, size) : FALSE;
}

const BYTE* PointSectionBlock(const CPointTable* table, size_t size)
{
    return table ? RawSectionBlock(table->m_pRecords, POINT_TABLE_BYTES, size) : nullptr;
}

BOOL ReadPointSection(CPointTable* table, const BYTE* source, size_t size)
{
    return table ? ReadRawSectionIntoZeroPages(table->m_pRecords, POINT_TABLE_BYTES, source, size) : FALSE;
}

BOOL SavePointTableFile(const CPointTable* table, const char* path)
{
    return table ? SaveRawImageFile(path, table->m_pRecords, POINT_TABLE_BYTES) : FALSE;
}

BOOL LoadPointTableFile(CPointTable* table, const char* path)
{
    return table ? LoadRawImageFileIntoZeroPages(path, table->m_pRecords, POINT_TABLE_BYTES) : FALSE;
}
