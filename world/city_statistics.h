// City-wide numbers published by the statistics roll-up at the start of
// each pass over the map, read by the finances, the economy climate and the
// windows.
#pragma once

#include <cstdint>

struct CityStatistics {
    int32_t sizeClass;        // 0..5 from the population
    int32_t dominantFigure;   // 1..6, 0 when the largest figure total is below 1,000
    int32_t roads;            // road cells
    int32_t ownedPorts;       // owned port cells
    int32_t ownedAirports;    // owned airport cells
    int32_t firstProjectDone;   // 1 when the first project is completed
    int32_t secondProjectDone;  // 1 when the second project is completed
    int32_t stationsInUse;
    int32_t stationSize;      // sum over station cells of (subtype + 1)
    int32_t pointRecordsInUse;
    int32_t railroadCrossings;
    int32_t trainsInUse;
    int32_t tunnels;
    int32_t bridges;
    int32_t trackPieces;
    int32_t ownedQzBuildings;  // owned ground-and-office buildings of subtype 1
    int32_t ownedQzTowers;     // subtype 2
    int32_t ownedQzHills;      // subtype 3
    int32_t parksAndSchools;
    int64_t railwayAssetValue;
    int64_t ownedPortValue;
    int64_t ownedAirportValue;
    int32_t figureShares[6];  // figure totals f0..f5 scaled to 0..10,000 of the largest
    int64_t population;
};

extern CityStatistics g_CityStatistics;

#include <cstddef>

#include "platform/wintypes.h"

// ---- Block grids and the roll-up --------------------------------------------------------
//
// The city on a coarse grid of 16 x 16 blocks of 16 x 16 cells, indexed
// [bx][by]. Each grid exists as the accumulator of the running pass and as
// the published copy of the last complete pass.

constexpr int CITY_BLOCKS = 16;
constexpr int CITY_CATEGORIES = 21;
constexpr int CITY_FIGURES = 6;

extern int32_t g_BlockWeightGrid[CITY_BLOCKS][CITY_BLOCKS];
extern int32_t g_CategoryGrids[CITY_CATEGORIES][CITY_BLOCKS][CITY_BLOCKS];
extern int32_t g_SmoothedWeightGrid[CITY_BLOCKS][CITY_BLOCKS];
// Figure totals f0..f5 of the last complete pass.
extern int64_t g_FigureTotals[CITY_FIGURES];

// Hourly (0..23) then monthly (January first) factors in percent of each
// demand category.
extern const int8_t g_CategoryTimeTable[CITY_CATEGORIES][36];

// Roll-up cursor and the number of blocks one call processes (normally 1).
struct RollUpState {
    int32_t bx, by;
    int32_t blocksPerCall;
};
extern RollUpState g_RollUp;

void RollUpCityStatistics();
void RunFullRollUp();
// Empties the pass accumulators, so that the next pass adds up only the
// world now loaded: a partial pass of the world before belongs to that one.
void ClearRollUpPass();
// Clears the accumulators, the published grids and numbers and the cursor.
void ResetCityStatistics();
void SmoothDemandGrids();
int32_t NearbyDemand(int x, int y);
int32_t AccumulateNearbyDemand(int x, int y, int take, int32_t cap);
int32_t GetCategoryTimeFactor(int category);
int32_t CountOwnAirportCells();

// ---- Cell change list and cell event list ------------------------------------------------

constexpr int CELL_CHANGE_MAX = 2500;
constexpr int CELL_EVENT_MAX = 520;

struct CellChangeEntry {
    BYTE used;
    BYTE code;
    BYTE subtype;
    BYTE x;
    BYTE y;
    BYTE level;
};
static_assert(sizeof(CellChangeEntry) == 6);
struct CellChangeList {
    CellChangeEntry entries[CELL_CHANGE_MAX];
    int32_t count;
};
extern CellChangeList g_CellChangeList;
extern int32_t g_PlaceError;

struct CellEventEntry {
    BYTE used;
    BYTE a1, a2, a3;
    BYTE x, y, level;
    BYTE a5;
};
static_assert(sizeof(CellEventEntry) == 8);
struct CellEventList {
    CellEventEntry entries[CELL_EVENT_MAX];
    int32_t count;
};
extern CellEventList g_CellEventList;

void RecordCellChange(int x, int y, int level);
int FindCellChange(int x, int y, int level);
void ClearCellChanges();
void RecordCellChangesInRect(int x0, int x1, int y0, int y1, int level);
void RecordCellChangesOnGround(int x0, int x1, int y0, int y1);
void NotePlaceResult(int result);

void AddCellEventEntry(int a1, int a2, int a3, int x, int y, int level, int a5);
int FindCellEventEntry(int x, int y, int level);
void ClearCellEventList();

// The 496-byte population block of save section 7: the population and the
// published numbers that follow it.
constexpr size_t CITY_POPULATION_BLOCK_BYTES = 496;
void WritePopulationBlock(BYTE* dest);
void ReadPopulationBlock(const BYTE* source);
