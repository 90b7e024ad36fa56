// The station table: the 100 station records of the world (anchor cell,
// tracks, platform length, name and the station state), the station-part
// tables stations are composed of, and the platform geometry the trains use.
// Owned by the engine pointer table (g_StationTable), made and reset by
// world creation, destroyed at release. The whole table is save section 15,
// byte for byte. Coordinates are map cells; the anchor is the station's
// corner cell and its orientation byte gives the station's direction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

class CCellMap;
class CFile;

constexpr int STATION_COUNT = 100;
constexpr int STATION_NAME_BYTES = 128;
constexpr int STATION_MAX_TRACKS = 5;
constexpr int STATION_PART_RECORDS = 18;

// Offsets 156..411 of a station record; the fields named here are the
// ones this table and the clock touch, the rest belong to the train
// simulation and the station development.
struct StationState {
    int32_t dailyA;         // daily counter A
    int32_t dailyB;         // daily counter B
    int32_t historyA[3];    // counter A of the last three days, newest first
    BYTE other0[20];
    int32_t historyB[3];    // counter B of the last three days, newest first
    BYTE other1[24];
    int32_t platformLength; // 5 or 7 cells
    BYTE other2[176];
};
static_assert(sizeof(StationState) == 256);
static_assert(offsetof(StationState, historyB) == 40);
static_assert(offsetof(StationState, platformLength) == 76);

struct StationRecord {
    int32_t style;   // 0 country, 1 city, 2 underground, 3 yard
    int32_t tracks;  // 1..5
    uint32_t flags;  // bit 0: in use
    int32_t x;       // anchor cell, -1 when free
    int32_t y;
    int32_t layer;
    int32_t slot;    // own index 0..99, -1 when free
    char name[STATION_NAME_BYTES];  // cp932, NUL-terminated
    StationState state;
};
static_assert(sizeof(StationRecord) == 412);
static_assert(offsetof(StationRecord, name) == 28);
static_assert(offsetof(StationRecord, state) == 156);

constexpr size_t STATION_TABLE_BYTES = sizeof(StationRecord) * STATION_COUNT;  // 41,200
static_assert(STATION_TABLE_BYTES == 41200);

// One part of a station-part entry: cell code (5 station part, 6 rail),
// subtype, mirror flag and row offset (0 the building row, -j track j).
struct StationPart {
    int32_t code;
    int32_t subtype;
    int32_t mirror;
    int32_t row;
};
// Up to 18 parts, ended by a part whose code is 0.
struct StationPartEntry {
    StationPart parts[STATION_PART_RECORDS];
};
static_assert(sizeof(StationPartEntry) == 288);

class CStationTable {
public:
    CStationTable() = default;
    ~CStationTable();
    CStationTable(const CStationTable&) = delete;
    CStationTable& operator=(const CStationTable&) = delete;

    BOOL Construct();
    void Destroy();

    StationRecord* m_pRecords = nullptr;  // STATION_COUNT, owned
    // Number of part entries of each size (1..5 tracks) of the first table.
    int32_t m_PartCounts[STATION_MAX_TRACKS] = {};
};

void ResetStationTable(CStationTable* table);
// Resets one record to the free state (style and tracks stay).
void ResetStationRecord(StationRecord* record);
StationRecord* FindStation(CStationTable* table, int x, int y, int layer);
int GetStationIndex(const CStationTable* table, const StationRecord* record);
int CountFreeStations(const CStationTable* table);
// The record of slot 0..99, nullptr for any other index.
StationRecord* GetStationRecord(CStationTable* table, int slot);
// Index of the station that the station-part cell (x, y, layer) belongs
// to (the cell is resolved to its anchor), -1 when none.
int FindStationIndexAt(CStationTable* table, CCellMap* map, int x, int y, int layer);
// 1 when a station was found at that anchor and removed.
int RemoveStation(CStationTable* table, int x, int y, int layer);
void SetStationName(StationRecord* record, const char* name);

// Creates a station in the first free record (or, with the replace flag,
// in `replaceSlot`) and resets its timetable record; the platform length is
// brought to 5 or 7. Returns the slot, or -1 when no record is free.
class CStationTimetables;
int CreateStation(CStationTable* table, CStationTimetables* timetables, int style, int tracks, int x, int y,
                  int layer, int replace, int replaceSlot, int platformLength);
// The same with the station's cells: they are placed on the cell map
// first (anchor subtype tracks - 1, with the orientation), then the record
// is filled.
int CreateStationOnMap(CStationTable* table, CStationTimetables* timetables, CCellMap* map, int style, int tracks,
                       int orientation, int x, int y, int layer, int replace, int replaceSlot, int platformLength);

// Problems of a prospective station site.
enum StationSiteProblem : int {
    STATION_SITE_OK = 0,
    STATION_SITE_OFF_MAP = 1,
    STATION_SITE_SLOPE = 2,
    STATION_SITE_OCCUPIED = 3,
    STATION_SITE_PLATFORM = 4,
    STATION_SITE_TRAIN = 5,
};
// Checks the rectangle the station would cover cell by cell.
int CheckStationSite(CCellMap* map, const BYTE* landCells, int tracks, int length, int orientation, int x,
                     int y, int layer);

// The part entry of tracks 1..5 for a style 0..3; a length of 7 picks the
// length-7 tables, every other length the length-5 ones. nullptr outside.
const StationPartEntry* GetStationTypeTableEntry(int tracks, int style, int length);
// Refreshes the overview's layer `flags` (OVERVIEW_STRUCTURES or
// OVERVIEW_RAILWAYS) over a station's cells and one cell round them, clipped
// to the map. The cells are those of its site (CheckStationSite) for the
// orientation of its anchor cell on the cell map. FALSE, with nothing
// refreshed, for a station index outside the table, a free record or any
// other flags.
BOOL RefreshStationLandRect(const CStationTable* table, int station, int flags);

// Platform geometry (see the .cpp for the rules).
int GetPlatformCellIndex(CCellMap* map, int x, int y, int layer, int* orientation);
int GetPlatformCellOffset(CCellMap* map, int x, int y, int layer);
void GetPlatformNextCell(CCellMap* map, const StationRecord* station, int direction, int* px, int* py);
int GetPlatformDistance(CCellMap* map, const StationRecord* station, int direction, int px, int py);
void GetPlatformCorners(CCellMap* map, const StationRecord* station, int* orientation, int* x0, int* y0, int* w,
                        int* h);
// The stations in use of g_StationTable as the overview paints them (on
// g_pCellMap), in table order, at most `capacity`; the overview map's
// station source.
struct OverviewStation;
int ListOverviewStations(OverviewStation* out, int capacity);
// Straight rail piece under a station cell: 32 for an even orientation,
// 37 for an odd one, -1 when the cell is no station part.
int GetStationRailPiece(CCellMap* map, int x, int y, int layer);
// 1 when no train stands on the station cell.
int IsStationCellClear(int x, int y, int layer);

// Save section 15: the raw table. Read refuses (FALSE, table unchanged) a
// size other than the table's.
size_t GetStationSectionSize();
BOOL WriteStationSection(const CStationTable* table, BYTE* dest, size_t size);
const BYTE* StationSectionBlock(const CStationTable* table, size_t size);  // the records (null for another size)
BOOL ReadStationSection(CStationTable* table, const BYTE* source, size_t size);

// File form of the whole table.
BOOL SaveStationTableFile(const CStationTable* table, const char* path);
BOOL LoadStationTableFile(CStationTable* table, const char* path);
