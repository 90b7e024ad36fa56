/*
 * Keeps a fixed array of station records, creates and removes stations in it, and works out which
 * cells a station covers. Bit 0 of a record's flags tells whether its slot is in use, and
 * searches, counts and listings go by that bit. Construct has to allocate the array before a reset
 * or a creation has any effect. A record holds anchor, track count and platform length but no
 * orientation, which is read from the anchor cell on the map, so the geometry needs both. Queries
 * that start from an arbitrary cell resolve it to its anchor first. The part lists are built once,
 * on first use.
 */
#include "world/station_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/land.h"
#include "world/overview_map.h"
#include "world/raw_image.h"
#include "world/station_timetables.h"
#include "world/world_hooks.h"

namespace {

constexpr int STATION_STYLES = 4;
constexpr int STATION_PART_CODE = CELL_STATION;
constexpr int STATION_RAIL_CODE = CELL_RAIL;
// The part tables hold this piece whatever way the station lies; GetStationRailPiece is what
// answers 37 for an odd orientation.
constexpr int STATION_RAIL_PIECE = 32;  // straight track

// Building, platform and separator subtypes by style, for length 5 and 7.
struct StationStyleSubtypes {
    int building;
    int platform;
    int separator;
};
// The first row is for length 5, the second for length 7, where each subtype is 16 higher (5
// becomes 21). The numbers do not rise with the style: style 2 takes 14..16 and style 3 takes
// 11..13.
constexpr StationStyleSubtypes kStyleSubtypes[2][STATION_STYLES] = {
    {{5, 6, 7}, {8, 9, 10}, {14, 15, 16}, {11, 12, 13}},
    {{21, 22, 23}, {24, 25, 26}, {30, 31, 32}, {27, 28, 29}},
};

// [length 5 / 7][style][tracks - 1]
struct StationPartTables {
    StationPartEntry entries[2][STATION_STYLES][STATION_MAX_TRACKS];
};

StationPartTables BuildPartTables()
{
    // The zero fill matters: a part with code 0 ends an entry, and the loops below write only the
    // parts in use. Five tracks take 5 * 3 + 1 = 16 of the 18 places, so an end part remains even
    // in the longest entry.
    StationPartTables t{};
    for (int len = 0; len < 2; ++len) {
        for (int style = 0; style < STATION_STYLES; ++style) {
            const StationStyleSubtypes& s = kStyleSubtypes[len][style];
            for (int tracks = 1; tracks <= STATION_MAX_TRACKS; ++tracks) {
                StationPart* p = t.entries[len][style][tracks - 1].parts;
                int n = 0;
                // Goes from the outermost track in to the building, three parts a track. Even
                // tracks run platform, rail, separator with the mirror flag set, odd ones
                // separator, rail, platform without it, so neighbours share a side. Two tracks
                // give platform, rail, separator at row -2, then separator, rail, platform at row
                // -1, then the building at row 0: separators meet between tracks 2 and 1, while
                // platforms would meet between 3 and 2.
                for (int j = tracks; j >= 1; --j) {
                    if (j % 2 == 0) {
                        p[n++] = {STATION_PART_CODE, s.platform, 1, -j};
                        p[n++] = {STATION_RAIL_CODE, STATION_RAIL_PIECE, 0, -j};
                        p[n++] = {STATION_PART_CODE, s.separator, 1, -j};
                    } else {
                        p[n++] = {STATION_PART_CODE, s.separator, 0, -j};
                        p[n++] = {STATION_RAIL_CODE, STATION_RAIL_PIECE, 0, -j};
                        p[n++] = {STATION_PART_CODE, s.platform, 0, -j};
                    }
                }
                p[n++] = {STATION_PART_CODE, s.building, 0, 0};
                // The part after the last stays zero and ends the entry.
            }
        }
    }
    return t;
}

const StationPartTables& PartTables()
{
    // A function-local static is built on the first call and lives until the program ends, so
    // pointers into it may be kept.
    static const StationPartTables tables = BuildPartTables();
    return tables;
}

int AnchorOrientation(CCellMap* map, const StationRecord* station)
{
    // Without a map, or with an anchor off it such as the -1 of a free record, the orientation
    // counts as 0. Callers therefore get even-orientation geometry rather than an error.
    if (!map || !map->m_pCells || !station || station->x < 0 || station->y < 0 || station->layer < 0 ||
        station->x >= CELLMAP_SIZE || station->y >= CELLMAP_SIZE || station->layer >= CELLMAP_LEVELS)
        return 0;
    // Byte 2 of the anchor cell holds the orientation; the mask keeps the result in 0..3, unlike
    // GetPlatformCellIndex, which reads the byte whole.
    return GetCellByte(map, station->layer, station->x, station->y, 2) & 3;
}

// Resolves a cell to its anchor; the anchor cell when it is a station part.
const BYTE* StationAnchor(CCellMap* map, int* x, int* y, int* layer)
{
    if (!map || !map->m_pCells || *x < 0 || *y < 0 || *layer < 0 || *x >= CELLMAP_SIZE || *y >= CELLMAP_SIZE ||
        *layer >= CELLMAP_LEVELS)
        return nullptr;
    // Overwrites the caller's coordinates, even when the result is then refused, so callers pass
    // copies. The call takes y before x.
    ResolveCellAnchor(layer, y, x, map);
    if (*x < 0 || *y < 0 || *layer < 0)
        return nullptr;
    const BYTE* anchor = GetCellAddress(map, *layer, *x, *y);
    return anchor && anchor[0] == STATION_PART_CODE ? anchor : nullptr;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < STATION_COUNT; }

}  // namespace

CStationTable::~CStationTable() { Destroy(); }

BOOL CStationTable::Construct()
{
    // An array that is already there is kept with its contents. A new one is zero-filled, which
    // leaves every slot free but with x, y, layer and slot at 0; ResetStationTable brings those to
    // -1.
    if (!m_pRecords)
        m_pRecords = new (std::nothrow) StationRecord[STATION_COUNT]();
    return m_pRecords != nullptr;
}

void CStationTable::Destroy()
{
    delete[] m_pRecords;
    m_pRecords = nullptr;
}

void ResetStationRecord(StationRecord* r)
{
    if (!r)
        return;
    r->flags = 0;
    r->x = r->y = r->layer = -1;
    r->slot = -1;
    std::memset(r->name, 0, sizeof r->name);
    std::strcpy(r->name, "Station");
    // This also sets the platform length to 0; creation writes 5 or 7 there again.
    std::memset(&r->state, 0, sizeof r->state);
}

void ResetStationTable(CStationTable* table)
{
    if (!table || !table->m_pRecords)
        return;
    for (int i = 0; i < STATION_COUNT; ++i)
        ResetStationRecord(&table->m_pRecords[i]);
    // Counts the parts before the end part in the length-5, style-0 entries: 4, 7, 10, 13 and 16
    // for one to five tracks.
    for (int t = 1; t <= STATION_MAX_TRACKS; ++t) {
        const StationPartEntry& e = PartTables().entries[0][0][t - 1];
        int n = 0;
        while (n < STATION_PART_RECORDS && e.parts[n].code != 0)
            ++n;
        table->m_PartCounts[t - 1] = n;
    }
}

StationRecord* FindStation(CStationTable* table, int x, int y, int layer)
{
    if (!table || !table->m_pRecords)
        return nullptr;
    for (int i = 0; i < STATION_COUNT; ++i) {
        StationRecord& r = table->m_pRecords[i];
        // The coordinates must be the anchor's own; another cell of the same station does not
        // match. FindStationIndexAt resolves the cell first for that reason.
        if ((r.flags & 1) && r.x == x && r.y == y && r.layer == layer)
            return &r;
    }
    return nullptr;
}

int FindStationIndexAt(CStationTable* table, CCellMap* map, int x, int y, int layer)
{
    int ax = x, ay = y, al = layer;
    if (!StationAnchor(map, &ax, &ay, &al))
        return -1;
    // A null record from a failed search passes through GetStationIndex as -1, so it needs no test
    // here.
    return GetStationIndex(table, FindStation(table, ax, ay, al));
}

int GetStationIndex(const CStationTable* table, const StationRecord* record)
{
    if (!table || !table->m_pRecords || !record)
        return -1;
    const StationRecord* first = table->m_pRecords;
    // Only a pointer into this table gives an index; a copy of a record answers -1, and so does a
    // free record.
    if (record < first || record >= first + STATION_COUNT)
        return -1;
    return (record->flags & 1) ? int(record - first) : -1;
}

int CountFreeStations(const CStationTable* table)
{
    if (!table || !table->m_pRecords)
        return 0;
    int used = 0;
    for (int i = 0; i < STATION_COUNT; ++i)
        used += (table->m_pRecords[i].flags & 1) ? 1 : 0;
    return STATION_COUNT - used;
}

StationRecord* GetStationRecord(CStationTable* table, int slot)
{
    if (!table || !table->m_pRecords || !ValidSlot(slot))
        return nullptr;
    return &table->m_pRecords[slot];
}

int RemoveStation(CStationTable* table, int x, int y, int layer)
{
    StationRecord* r = FindStation(table, x, y, layer);
    if (!r)
        return 0;
    // The index has to be taken before the reset, because GetStationIndex answers -1 once the
    // in-use bit is cleared. The hook likewise runs while the record is still filled. The map
    // cells are not touched here.
    const int index = GetStationIndex(table, r);
    if (GetWorldHooks().unregisterStation)
        GetWorldHooks().unregisterStation(index);
    ResetStationRecord(r);
    return 1;
}

void SetStationName(StationRecord* record, const char* name)
{
    if (!record || !name)
        return;
    // Clearing the whole field leaves no bytes of a longer old name behind, as the record is saved
    // raw. It also supplies the terminating NUL, since at most 127 bytes are copied.
    std::memset(record->name, 0, sizeof record->name);
    const size_t length = std::min(std::strlen(name), sizeof record->name - 1);
    std::memcpy(record->name, name, length);
}

int CreateStation(CStationTable* table, CStationTimetables* timetables, int style, int tracks, int x, int y,
                  int layer, int replace, int replaceSlot, int platformLength)
{
    // With a null map no cells are placed or removed; only the record and the timetable are set
    // up.
    return CreateStationOnMap(table, timetables, nullptr, style, tracks, 0, x, y, layer, replace, replaceSlot,
                              platformLength);
}

int CreateStationOnMap(CStationTable* table, CStationTimetables* timetables, CCellMap* map, int style, int tracks,
                       int orientation, int x, int y, int layer, int replace, int replaceSlot, int platformLength)
{
    if (!table || !table->m_pRecords)
        return -1;
    // Lengths below 5 become 5, and 6 or anything above 7 becomes 7, so the record holds only the
    // two lengths the geometry knows.
    if (platformLength < 5)
        platformLength = 5;
    else if (platformLength == 6 || platformLength > 7)
        platformLength = 7;
    // Tested before anything is changed, so a bad slot leaves map and table as they were.
    if (replace && !ValidSlot(replaceSlot))
        return -1;
    // An old station at this anchor goes first, with its record.
    const bool onMap = map && map->m_pCells && tracks >= 1 && tracks <= STATION_MAX_TRACKS;
    // Comes before the search for a free record, so that a slot given up by the old station can be
    // taken again even when the table was full.
    if (onMap && x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE && layer >= 0 && layer < CELLMAP_LEVELS &&
        ResolveCellType(layer, x, y, map) == STATION_PART_CODE)
        RemoveCellObject(map, x, y, layer, 1);
    int slot = replace ? replaceSlot : -1;
    if (!replace) {
        if (CountFreeStations(table) == 0)
            return -1;
        // Takes the lowest free slot; the loop ends as soon as slot is no longer negative.
        for (int i = 0; i < STATION_COUNT && slot < 0; ++i)
            if (!(table->m_pRecords[i].flags & 1))
                slot = i;
    }
    // The record is filled before the cells are placed, so that the
    // placement finds the platform length (a length-7 station covers seven
    // cells along its tracks).
    StationRecord& r = table->m_pRecords[slot];
    // Only bit 0 is set and the record is not reset here. When a slot is replaced, its other flag
    // bits and the rest of its state are left as they stand at this point.
    r.flags |= 1;
    r.x = x;
    r.y = y;
    r.layer = layer;
    r.style = style;
    r.tracks = tracks;
    r.state.platformLength = platformLength;
    r.slot = slot;
    // The anchor's subtype is tracks - 1, which GetPlatformCellIndex turns back into the track
    // count.
    if (onMap)
        PlaceCellObject(map, STATION_PART_CODE, tracks - 1, orientation & 3, x, y, layer, 0, 0);
    char name[STATION_NAME_BYTES];
    // Names count from 1: slot 0 becomes "Station 001" and slot 99 "Station 100".
    std::snprintf(name, sizeof name, "Station %03d", slot + 1);
    SetStationName(&r, name);
    ResetStationTimetable(GetTimetableRecord(timetables, slot));
    // Runs last, when the record, the cells, the name and the timetable are set.
    if (GetWorldHooks().registerStation)
        GetWorldHooks().registerStation(slot);
    return slot;
}

int CheckStationSite(CCellMap* map, const BYTE* landCells, int tracks, int length, int orientation, int x, int y,
                     int layer)
{
    if (!map || !map->m_pCells || tracks < 1 || tracks > STATION_MAX_TRACKS)
        return STATION_SITE_OFF_MAP;
    const int along = length == 7 ? 7 : 5;
    const bool even = (orientation & 1) == 0;
    // The anchor is the corner with the highest x and y. The site runs back from it by the
    // platform length one way and by the tracks plus the building row the other. With 2 tracks,
    // length 5, orientation 0 and anchor (10, 10) it is x 6..10 and y 8..10.
    const int x0 = even ? x - (along - 1) : x - tracks;
    const int y0 = even ? y - tracks : y - (along - 1);
    // The start is never past the anchor here, so testing the start for the low edge and the
    // anchor for the high edge covers the whole rectangle.
    if (x0 < 0 || y0 < 0 || x >= CELLMAP_SIZE || y >= CELLMAP_SIZE || layer < 0 || layer >= CELLMAP_LEVELS)
        return STATION_SITE_OFF_MAP;
    for (int cy = y0; cy <= y; ++cy) {
        for (int cx = x0; cx <= x; ++cx) {
            // Without land data the slope test is left out. A sloped cell is a problem only when
            // the station's layer is not above the land level; a higher layer may cross it.
            if (landCells) {
                const BYTE* land = landCells + (size_t(cy) * LAND_CELLS + cx) * LAND_CELL_BYTES;
                if (land[LC_SLOPED] && layer <= land[LC_LEVEL])
                    return STATION_SITE_SLOPE;
            }
            const BYTE* cell = GetCellAddress(map, layer, cx, cy);
            if (cell[0] == CELL_EMPTY)
                continue;
            // The scan returns the first problem it meets, row by row, so a site with several
            // reports the one in the earliest cell.
            if (cell[0] == STATION_PART_CODE)
                return STATION_SITE_PLATFORM;
            // Plain rail is accepted under a new station, provided no train stands on it.
            if (cell[0] != STATION_RAIL_CODE)
                return STATION_SITE_OCCUPIED;
            if (FindWorldTrainAtCell(cx, cy, layer))
                return STATION_SITE_TRAIN;
        }
    }
    return STATION_SITE_OK;
}

BOOL RefreshStationLandRect(const CStationTable* table, int station, int flags)
{
    if (!table || !table->m_pRecords || station < 0 || station >= STATION_COUNT)
        return FALSE;
    // Takes exactly one of the two layers; the two combined are refused.
    if (flags != OVERVIEW_STRUCTURES && flags != OVERVIEW_RAILWAYS)
        return FALSE;
    const StationRecord& r = table->m_pRecords[station];
    if (!(r.flags & 1))
        return FALSE;
    int orientation = 0;
    if (g_pCellMap && g_pCellMap->m_pCells && r.x >= 0 && r.x < CELLMAP_SIZE && r.y >= 0 && r.y < CELLMAP_SIZE &&
        r.layer >= 0 && r.layer < CELLMAP_LEVELS)
        orientation = GetCellAddress(g_pCellMap, r.layer, r.x, r.y)[2] & 3;
    const int along = r.state.platformLength == 7 ? 7 : 5;
    // The clamp keeps the rectangle sensible if the record holds a track count outside 1..5.
    const int across = std::clamp(r.tracks, 1, STATION_MAX_TRACKS);
    const bool even = (orientation & 1) == 0;
    // The site, as CheckStationSite takes it, and a cell round it.
    const int x0 = std::clamp((even ? r.x - (along - 1) : r.x - across) - 1, 0, CELLMAP_SIZE - 1);
    const int y0 = std::clamp((even ? r.y - across : r.y - (along - 1)) - 1, 0, CELLMAP_SIZE - 1);
    const int x1 = std::clamp(r.x + 1, 0, CELLMAP_SIZE - 1);
    const int y1 = std::clamp(r.y + 1, 0, CELLMAP_SIZE - 1);
    // The height is passed before the width. Both are taken after clipping, so they shrink at the
    // map's edge. With 2 tracks, length 5, an even orientation and anchor (10, 10) the corner is
    // (5, 7), the height 5 and the width 7.
    UpdateLandRegion(x0, y0, y1 - y0 + 1, g_Land, x1 - x0 + 1, flags);
    return TRUE;
}

const StationPartEntry* GetStationTypeTableEntry(int tracks, int style, int length)
{
    if (tracks < 1 || tracks > STATION_MAX_TRACKS || style < 0 || style >= STATION_STYLES)
        return nullptr;
    return &PartTables().entries[length == 7 ? 1 : 0][style][tracks - 1];
}

int GetPlatformCellIndex(CCellMap* map, int x, int y, int layer, int* orientation)
{
    int ax = x, ay = y, al = layer;
    const BYTE* anchor = StationAnchor(map, &ax, &ay, &al);
    if (!anchor)
        return -1;
    const int o = anchor[2];
    // Written before the orientation is judged, so a caller can see a value above 3 even though
    // the answer is then -1.
    if (orientation)
        *orientation = o;
    // The track count, from the anchor's subtype of tracks - 1.
    const int n = anchor[1] + 1;
    // Index 0 is the building row and higher numbers are the tracks counted away from it. The
    // building lies in the anchor's row for orientations 0 and 1 and on the opposite side for 2
    // and 3. With 3 tracks and the anchor at y 20, the cell at y 18 gives 20 - 18 = 2 for
    // orientation 0 and 3 + 18 - 20 = 1 for orientation 2.
    switch (o) {
    case 0: return ay - y;
    case 1: return ax - x;
    case 2: return n + y - ay;
    case 3: return n + x - ax;
    default: return -1;
    }
}

int GetPlatformCellOffset(CCellMap* map, int x, int y, int layer)
{
    int orientation = 0;
    const int index = GetPlatformCellIndex(map, x, y, layer, &orientation);
    // An index of -1 can mean no station or an orientation above 3. Resolving again tells them
    // apart: no station answers 0, an odd orientation value answers 1 below.
    if (index == -1) {
        int ax = x, ay = y, al = layer;
        if (!StationAnchor(map, &ax, &ay, &al))
            return 0;
    }
    return index == 0 || orientation > 3 ? 1 : 0;
}

void GetPlatformNextCell(CCellMap* map, const StationRecord* station, int direction, int* px, int* py)
{
    if (!station || !px || !py)
        return;
    const int o = AnchorOrientation(map, station);
    const int length = station->state.platformLength;
    // Only the coordinate along the tracks is written; the other keeps the caller's value. With x
    // 10 and length 5 the platform is x 6..10, so direction 1 gives 11 and direction 3 gives 5,
    // the cells just past its ends. A direction across the tracks gives -999.
    if (o == 0 || o == 2) {
        *px = direction == 1 ? station->x + 1 : direction == 3 ? station->x - length : -999;
    } else {
        *py = direction == 0 ? station->y + 1 : direction == 2 ? station->y - length : -999;
    }
}

int GetPlatformDistance(CCellMap* map, const StationRecord* station, int direction, int px, int py)
{
    if (!station)
        return -1;
    const int o = AnchorOrientation(map, station);
    const int length = station->state.platformLength;
    // Counts the cells still ahead before the platform's last cell, 0 on that cell itself. With
    // station x 10 and length 5, a train at px 7 has 10 - 7 = 3 to go in direction 1 and 5 - 10 +
    // 7 - 1 = 1 in direction 3. One cell past the end gives -1, the same value as a direction
    // across the tracks.
    if (o == 0 || o == 2) {
        if (direction == 1)
            return station->x - px;
        if (direction == 3)
            return length - station->x + px - 1;
    } else {
        if (direction == 0)
            return station->y - py;
        if (direction == 2)
            return length - station->y + py - 1;
    }
    return -1;
}

void GetPlatformCorners(CCellMap* map, const StationRecord* station, int* orientation, int* x0, int* y0, int* w,
                        int* h)
{
    if (!station)
        return;
    const int o = AnchorOrientation(map, station);
    // The offsets below are for five tracks, and c takes off the tracks a smaller station lacks,
    // on the axis across the tracks only. With 2 tracks, length 5, even orientation and anchor
    // (10, 10), c is 3, the corner (6, 8), the width 5 and the height 6 - 3 = 3, the same
    // rectangle CheckStationSite tests.
    const int c = 5 - station->tracks;
    const bool even = (o & 1) == 0;
    const int ax = even ? 0 : 1;
    const int ay = even ? 1 : 0;
    const bool seven = station->state.platformLength == 7;
    const int bx = even ? (seven ? -6 : -4) : -5;
    const int by = even ? -5 : (seven ? -6 : -4);
    if (orientation)
        *orientation = o;
    if (x0)
        *x0 = ax * c + bx + station->x;
    if (y0)
        *y0 = ay * c + by + station->y;
    if (w)
        *w = std::abs(bx) + 1 - ax * c;
    if (h)
        *h = std::abs(by) + 1 - ay * c;
}

int ListOverviewStations(OverviewStation* out, int capacity)
{
    const CStationTable* table = g_StationTable;
    if (!out || !table || !table->m_pRecords)
        return 0;
    int n = 0;
    // Stops when the output is full, so stations in later slots are left out; a capacity of 0 or
    // less lists none.
    for (int i = 0; i < STATION_COUNT && n < capacity; ++i) {
        const StationRecord& r = table->m_pRecords[i];
        if (!(r.flags & 1))
            continue;
        OverviewStation& o = out[n++];
        o.style = r.style;
        GetPlatformCorners(g_pCellMap, &r, &o.orientation, &o.x0, &o.y0, &o.w, &o.h);
    }
    return n;
}

int GetStationRailPiece(CCellMap* map, int x, int y, int layer)
{
    int orientation = 0;
    // As in GetPlatformCellOffset, -1 alone does not prove that there is no station. A part with
    // an orientation above 3 still gets a piece, chosen by its lowest bit.
    if (GetPlatformCellIndex(map, x, y, layer, &orientation) == -1) {
        int ax = x, ay = y, al = layer;
        if (!StationAnchor(map, &ax, &ay, &al))
            return -1;
    }
    return (orientation & 1) ? 37 : 32;
}

int IsStationCellClear(int x, int y, int layer) { return FindWorldTrainAtCell(x, y, layer) == 0 ? 1 : 0; }

size_t GetStationSectionSize() { return STATION_TABLE_BYTES; }

BOOL WriteStationSection(const CStationTable* table, BYTE* dest, size_t size)
{
    // The block is the record array alone, without m_PartCounts. Its bytes follow the layout of
    // StationRecord, so changing that struct changes the save format.
    return table ? WriteRawSection(table->m_pRecords, STATION_TABLE_BYTES, dest, size) : FALSE;
}

const BYTE* StationSectionBlock(const CStationTable* table, size_t size)
{
    return table ? RawSectionBlock(table->m_pRecords, STATION_TABLE_BYTES, size) : nullptr;
}

BOOL ReadStationSection(CStationTable* table, const BYTE* source, size_t size)
{
    // Replaces the records only: no cells are placed and no station hooks are called from here.
    return table ? ReadRawSection(table->m_pRecords, STATION_TABLE_BYTES, source, size) : FALSE;
}

BOOL SaveStationTableFile(const CStationTable* table, const char* path)
{
    return table ? SaveRawImageFile(path, table->m_pRecords, STATION_TABLE_BYTES) : FALSE;
}

BOOL LoadStationTableFile(CStationTable* table, const char* path)
{
    return table ? LoadRawImageFile(path, table->m_pRecords, STATION_TABLE_BYTES) : FALSE;
}
