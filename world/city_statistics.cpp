/*
 * Adds up the city's tracks, stations, roads, buildings and residents block by block, and derives
 * demand figures from the sums. RollUpCityStatistics moves the cursor g_RollUp over the map, and
 * the cell counters add what they find to g_Acc. When the cursor is back at block (0, 0), the next
 * call first runs Publish, which copies g_Acc into the global numbers and grids and empties it, so
 * the results of a pass appear one call after its last block. SmoothDemandGrids and the
 * nearby-demand functions work on those published grids. The rest keeps two bounded lists of
 * changed cells and events without duplicates, and packs the population block of the save.
 */
#include "world/city_statistics.h"

#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/piece_groups.h"
#include "graphics/weather_state.h"
#include "world/bookings.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_queries.h"
#include "world/economy_climate.h"
#include "world/finances.h"
#include "world/land.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/structure_records.h"
#include "world/track_pieces.h"
#include "world/world_hooks.h"

CityStatistics g_CityStatistics;
int32_t g_BlockWeightGrid[CITY_BLOCKS][CITY_BLOCKS];
int32_t g_CategoryGrids[CITY_CATEGORIES][CITY_BLOCKS][CITY_BLOCKS];
int32_t g_SmoothedWeightGrid[CITY_BLOCKS][CITY_BLOCKS];
int64_t g_FigureTotals[CITY_FIGURES];
RollUpState g_RollUp = {0, 0, 1};
CellChangeList g_CellChangeList;
int32_t g_PlaceError = 0;
CellEventList g_CellEventList;

namespace {

constexpr int BLOCK_CELLS = 16;
constexpr int TRAIN_SLOT_COUNT = 60;
constexpr int TRACK_PRICE_CODE = STRUCTURE_PRICE_TRACK_FAMILY_CODE;

// What one pass adds up before it is published.
struct RollUpAccumulators {
    int32_t weight[CITY_BLOCKS][CITY_BLOCKS];
    int32_t category[CITY_CATEGORIES][CITY_BLOCKS][CITY_BLOCKS];
    // Kept per block while the pass runs, but Publish hands out just the sums over all blocks.
    int64_t figures[CITY_BLOCKS][CITY_BLOCKS][CITY_FIGURES];
    int32_t roads, ownedPorts, ownedAirports;
    int64_t ownedPortValue, ownedAirportValue;
    int64_t residents;
    // Tunnels and bridges are counted by their ends here, and Publish halves both counts.
    int32_t stationSize, crossings, tunnelEnds, bridgeEnds, trackPieces;
    int32_t qz[3];
    int32_t parksAndSchools;
    int64_t railwayAssets;
};
// Outlives the single call because a pass at one block per call takes 256 calls, and the partial
// sums have to last between them.
RollUpAccumulators g_Acc;

// Does no range check, so x and y must already lie on the map. Without a land the level is 0.
int GroundLevel(int x, int y) { return g_Land ? g_Land->m_Grid.Cell(x, y)[LC_LEVEL] : 0; }

int64_t HalfPrice(int code, int subtype) { return GetStructurePrice(code, subtype) * 50 / 100; }

int ProjectDone(int p) { return g_ProjectRecords[p].state == 2 ? 1 : 0; }

// Replaces the published numbers with the sums in g_Acc, whatever part of the map they cover, and
// then empties g_Acc for the pass that starts.
void Publish()
{
    CityStatistics& s = g_CityStatistics;
    // The figure totals are those of the pass just ended.
    std::memset(g_FigureTotals, 0, sizeof g_FigureTotals);
    for (int bx = 0; bx < CITY_BLOCKS; ++bx)
        for (int by = 0; by < CITY_BLOCKS; ++by)
            for (int f = 0; f < CITY_FIGURES; ++f)
                g_FigureTotals[f] += g_Acc.figures[bx][by][f];
    std::memcpy(g_BlockWeightGrid, g_Acc.weight, sizeof g_BlockWeightGrid);
    std::memcpy(g_CategoryGrids, g_Acc.category, sizeof g_CategoryGrids);

    s.roads = g_Acc.roads;
    s.ownedPorts = g_Acc.ownedPorts;
    s.ownedAirports = g_Acc.ownedAirports;
    s.population = g_Acc.residents;
    s.stationSize = g_Acc.stationSize;
    s.railroadCrossings = g_Acc.crossings;
    int trains = 0;
    // The entry 255 stands for a slot without a train. A missing hook yields 255 for each slot, so
    // the count is then 0.
    for (int slot = 0; slot < TRAIN_SLOT_COUNT; ++slot)
        trains += (GetWorldHooks().trainSlotEntry ? GetWorldHooks().trainSlotEntry(slot) : 255) != 255 ? 1 : 0;
    s.trainsInUse = trains;
    s.tunnels = g_Acc.tunnelEnds / 2;
    s.bridges = g_Acc.bridgeEnds / 2;
    s.trackPieces = g_Acc.trackPieces;
    s.ownedQzBuildings = g_Acc.qz[0];
    s.ownedQzTowers = g_Acc.qz[1];
    s.ownedQzHills = g_Acc.qz[2];
    s.parksAndSchools = g_Acc.parksAndSchools;
    s.railwayAssetValue = g_Acc.railwayAssets;
    s.ownedPortValue = g_Acc.ownedPortValue;
    s.ownedAirportValue = g_Acc.ownedAirportValue;
    // Has to follow the last read of g_Acc and precede the first block of the new pass, or the old
    // sums would be counted again.
    std::memset(&g_Acc, 0, sizeof g_Acc);

    // Completed projects have no cell that the roll-up counts, so their value is added to the
    // freshly published sum, once per pass.
    for (int p = 0; p < 2; ++p)
        if (ProjectDone(p))
            s.railwayAssetValue += g_ProjectRecords[p].value;

    int64_t max = 0;
    int index = 0;
    // The strict comparison lets the lower index win a tie. The index is stored from 1 so that 0
    // can mean that no figure reached 1,000.
    for (int f = 0; f < CITY_FIGURES; ++f) {
        if (g_FigureTotals[f] > max) {
            max = g_FigureTotals[f];
            index = f + 1;
        }
    }
    s.dominantFigure = max < 1000 ? 0 : index;
    // Keeps the division below defined when no total is positive; the shares then come out as 0.
    if (max <= 0)
        max = 1;
    // Scales to the largest total: with totals of 500 and 2,000 the shares are 2,500 and 10,000. A
    // negative total is raised to 0.
    for (int f = 0; f < CITY_FIGURES; ++f) {
        int64_t share = g_FigureTotals[f] * 10000 / max;
        s.figureShares[f] = int32_t(share < 0 ? 0 : share > 10000 ? 10000 : share);
    }
    const int64_t p = s.population;
    // Each limit belongs to the class above it: 99,999 residents give class 2 and 100,000 give
    // class 3.
    s.sizeClass = p < 1000 ? 0 : p < 5000 ? 1 : p < 100000 ? 2 : p < 500000 ? 3 : p < 1000000 ? 4 : 5;
}

// Byte 1 picks the path. If it belongs to a track family, up to three pieces of the cell are
// counted and priced one by one; otherwise the cell is one special piece, priced by its piece
// group.
void CountTrackCell(const BYTE* cell)
{
    const int s = cell[1];
    int family = -1, index = 0;
    GetTrackPieceFamily(s, &family, &index);
    if (family >= 0) {
        const BYTE pieces[3] = {cell[1], cell[6], cell[7]};
        for (BYTE t : pieces) {
            if (t == CELL_PIECE_NONE)
                continue;
            int f = -1, v = 0;
            GetTrackPieceFamily(t, &f, &v);
            // The piece must convert back to the same id from its family and index. This drops
            // bytes that only seem to belong to a family, before they reach the price lookup.
            if (f < 0 || f > 10 || GetTrackPieceId(v, f) != t)
                continue;
            ++g_Acc.trackPieces;
            g_Acc.railwayAssets += HalfPrice(TRACK_PRICE_CODE + f, v);
        }
        return;
    }
    switch (s) {
    case 1: case 5: case 6: case 7:
        ++g_Acc.trackPieces;
        break;
    case 4:
        ++g_Acc.trackPieces;
        ++g_Acc.bridgeEnds;
        break;
    case 52: case 53: case 54:
        ++g_Acc.trackPieces;
        ++g_Acc.crossings;
        break;
    // A tunnel end adds no track piece, unlike the bridge end and the crossings above, but its
    // price still counts below.
    case 121:
        ++g_Acc.tunnelEnds;
        break;
    default:
        break;
    }
    g_Acc.railwayAssets += HalfPrice(STRUCTURE_PRICE_PIECE_GROUP_CODE, GetPieceGroup(s));
}

// Called per station cell, so a station adds its size and price once for each of its cells. A cell
// without a station record adds nothing.
void CountStationCell(int x, int y, int level, int s)
{
    const StationRecord* st = FindStation(g_StationTable, x, y, level);
    if (!st)
        return;
    g_Acc.stationSize += s + 1;
    // The price depends on the height above the ground, hence the level difference, and half of it
    // counts as an asset.
    const int64_t price = GetConstructionPrice(STRUCTURE_PRICE_STATION_CODE, st->style, level - GroundLevel(x, y), 0,
                                               st->state.platformLength, s + 1);
    g_Acc.railwayAssets += price * 50 / 100;
}

// Takes one cell from each map column, so a column adds its weight, figures and residents at most
// once per pass, however many levels are in use.
void CountSurface(int x, int y, int bx, int by)
{
    const int g = GroundLevel(x, y);
    // Ground below level 2 is read at level 2: ground 1 gives level 2, ground 4 gives level 4.
    const int level = g > 2 ? g : 2;
    if (level >= CELLMAP_LEVELS)
        return;
    const BYTE* cell = GetCellAddress(g_pCellMap, level, x, y);
    const int c = cell[0];
    int s = (c == CELL_EMPTY || c == CELL_CONTINUATION) ? 0 : cell[1];
    int code = 0, subtype = 0, parameter = 0;
    switch (c) {
    case CELL_ROAD:
        ++g_Acc.roads;
        break;
    case CELL_PARK:
    case CELL_SCHOOL:
        ++g_Acc.parksAndSchools;
        break;
    case CELL_PORT:
    case CELL_AIRPORT:
        // GetCellStructure accepts a port only at its head, so the other cells of a port are not
        // counted as ports. The flag map then tells whether the company owns it.
        if (GetCellStructure(g_pCellMap, x, y, level, &code, &subtype, &parameter) && TestCellFlag(x, y)) {
            if (c == CELL_PORT) {
                ++g_Acc.ownedPorts;
                g_Acc.ownedPortValue += GetStructureValue(x, y);
            } else {
                ++g_Acc.ownedAirports;
                g_Acc.ownedAirportValue += GetStructureValue(x, y);
            }
        }
        break;
    case CELL_GROUND_AND_OFFICES:
        if (GetCellStructure(g_pCellMap, x, y, level, &code, &subtype, &parameter) && TestCellFlag(x, y) && s >= 1 &&
            s <= 3)
            ++g_Acc.qz[s - 1];
        break;
    case CELL_MATERIAL_YARD:
        // Replaces the subtype taken from byte 1, because the price record further down is also
        // looked up with s.
        s = GetYardSubtype(cell[3]);
        if (s > 0)
            g_Acc.railwayAssets += HalfPrice(CELL_MATERIAL_YARD, s);
        break;
    default:
        break;
    }
    if (c <= 0)
        return;
    const StructurePriceRecord* r = GetStructurePriceRecord(c, s);
    if (!r)
        return;
    g_Acc.weight[bx][by] += r->weight;
    // A record with a category outside the table still counts in the total weight above, just in
    // no category grid.
    if (r->category >= 0 && r->category < CITY_CATEGORIES)
        g_Acc.category[r->category][bx][by] += r->weight;
    for (int f = 0; f < CITY_FIGURES; ++f)
        g_Acc.figures[bx][by][f] += r->figures[f];
    // Residents are the seventh figure of the record and lie outside the six that are summed per
    // block.
    g_Acc.residents += r->figures[6];
}

// Rail and station cells are searched on all levels, since tracks can lie above or below the
// ground, while CountSurface runs once per column.
void RollUpBlock(int bx, int by)
{
    for (int y = by * BLOCK_CELLS; y < (by + 1) * BLOCK_CELLS; ++y) {
        for (int x = bx * BLOCK_CELLS; x < (bx + 1) * BLOCK_CELLS; ++x) {
            for (int level = 0; level < CELLMAP_LEVELS; ++level) {
                const BYTE* cell = GetCellAddress(g_pCellMap, level, x, y);
                if (cell[0] == CELL_RAIL)
                    CountTrackCell(cell);
                else if (cell[0] == CELL_STATION)
                    CountStationCell(x, y, level, cell[1]);
            }
            CountSurface(x, y, bx, by);
        }
    }
}

// Blocks whose centre lies within 24 cells on both axes and under 16 cells
// away, with the weight (16 - d) / 16 of each.
template <typename Visit>
void ForNearbyBlocks(int x, int y, Visit visit)
{
    for (int bx = 0; bx < CITY_BLOCKS; ++bx) {
        for (int by = 0; by < CITY_BLOCKS; ++by) {
            const int cx = 16 * bx + 8, cy = 16 * by + 8;
            if (std::abs(x - cx) > 24 || std::abs(y - cy) > 24)
                continue;
            const double dx = x - cx, dy = y - cy;
            // The distance is cut to a whole number, so 15.9 becomes 15 and still counts with
            // weight 1/16. Any block beyond 24 cells on one axis would fail here too; the test
            // above merely saves the root.
            const int d = int(std::sqrt(dx * dx + dy * dy));
            if (d >= 16)
                continue;
            if (!visit(bx, by, d))
                return;
        }
    }
}

// Applies a date factor n / 10 a number of times.
int64_t Times(int64_t v, int n) { return v * n / 10; }

}  // namespace

// Leaves the cell change list, the event list and g_PlaceError as they are; those have their own
// clearing functions.
void ResetCityStatistics()
{
    std::memset(&g_Acc, 0, sizeof g_Acc);
    std::memset(&g_CityStatistics, 0, sizeof g_CityStatistics);
    std::memset(g_BlockWeightGrid, 0, sizeof g_BlockWeightGrid);
    std::memset(g_CategoryGrids, 0, sizeof g_CategoryGrids);
    std::memset(g_SmoothedWeightGrid, 0, sizeof g_SmoothedWeightGrid);
    std::memset(g_FigureTotals, 0, sizeof g_FigureTotals);
    g_RollUp = RollUpState{0, 0, 1};
}

// Publishes first if a pass is about to start, then adds the next blocks to g_Acc. Without a map
// the cursor stays where it is.
void RollUpCityStatistics()
{
    if (g_RollUp.bx < 0 || g_RollUp.bx >= CITY_BLOCKS || g_RollUp.by < 0 || g_RollUp.by >= CITY_BLOCKS)
        g_RollUp.bx = g_RollUp.by = 0;
    if (g_RollUp.bx == 0 && g_RollUp.by == 0)
        Publish();
    CityStatistics& s = g_CityStatistics;
    // These counts come straight from their tables and are refreshed on each call, not once per
    // pass like the sums in g_Acc.
    s.pointRecordsInUse = g_PointTable ? POINT_RECORD_COUNT - CountFreePointRecords(g_PointTable) : 0;
    s.stationsInUse = g_StationTable ? STATION_COUNT - CountFreeStations(g_StationTable) : 0;
    s.firstProjectDone = ProjectDone(0);
    s.secondProjectDone = ProjectDone(1);
    if (!g_pCellMap || !g_pCellMap->m_pCells)
        return;
    // bx runs fastest. The loop ends at the last block even if blocksPerCall is not used up,
    // because the next pass may not add to g_Acc before Publish has emptied it.
    for (int n = 0; n < g_RollUp.blocksPerCall; ++n) {
        RollUpBlock(g_RollUp.bx, g_RollUp.by);
        if (++g_RollUp.bx >= CITY_BLOCKS) {
            g_RollUp.bx = 0;
            if (++g_RollUp.by >= CITY_BLOCKS) {
                g_RollUp.by = 0;
                return;
            }
        }
    }
}

void ClearRollUpPass() { std::memset(&g_Acc, 0, sizeof g_Acc); }

// Covers all 16 x 16 = 256 blocks in one call. The call first publishes what g_Acc held before, so
// the new sums show up with the next RollUpCityStatistics; call ClearRollUpPass first if old
// partial sums must not appear.
void RunFullRollUp()
{
    g_RollUp.bx = g_RollUp.by = 0;
    g_RollUp.blocksPerCall = 256;
    RollUpCityStatistics();
    g_RollUp.blocksPerCall = 1;
}

// Moves the smoothed grid an eighth of the way to the published weight. From 0 towards 800 it goes
// 100, 187 and so on. The division cuts down, so a rising value settles at 793, while a falling
// one reaches 800.
void SmoothDemandGrids()
{
    for (int bx = 0; bx < CITY_BLOCKS; ++bx)
        for (int by = 0; by < CITY_BLOCKS; ++by)
            g_SmoothedWeightGrid[bx][by] =
                int32_t((7 * int64_t(g_SmoothedWeightGrid[bx][by]) + g_BlockWeightGrid[bx][by]) / 8);
}

// Sums the published weights around a cell, fading with distance. At (20, 8) block (0, 0) is 12
// cells away and counts 4/16, block (1, 0) is 4 away and counts 12/16.
int32_t NearbyDemand(int x, int y)
{
    int64_t sum = 0;
    ForNearbyBlocks(x, y, [&](int bx, int by, int d) {
        sum += int64_t(16 - d) * g_BlockWeightGrid[bx][by] / 16;
        return true;
    });
    return int32_t(sum);
}

// Sums the category demand near a cell, scaled by distance and time factor: a grid value of 200 at
// distance 4 with factor 50 gives 150 and then 75. With take 1 the demand is also drawn from the
// smoothed grid and limited by cap; with any other value the grids stay unchanged and cap is
// ignored.
int32_t AccumulateNearbyDemand(int x, int y, int take, int32_t cap)
{
    int32_t factors[CITY_CATEGORIES];
    for (int k = 0; k < CITY_CATEGORIES; ++k)
        factors[k] = GetCategoryTimeFactor(k);
    int64_t sum = 0;
    ForNearbyBlocks(x, y, [&](int bx, int by, int d) {
        if (take == 1 && sum >= cap)
            return false;
        for (int k = 0; k < CITY_CATEGORIES; ++k) {
            int64_t v = int64_t(factors[k]) * (int64_t(16 - d) * g_CategoryGrids[k][bx][by] / 16) / 100;
            if (take == 1) {
                if (v > cap)
                    v = cap;
                // A block cannot give more than it has left, so categories handled earlier leave
                // less for the later ones.
                if (v > g_SmoothedWeightGrid[bx][by])
                    v = g_SmoothedWeightGrid[bx][by];
                if (v < 0)
                    v = 0;
                g_SmoothedWeightGrid[bx][by] -= int32_t(v);
            }
            sum += v;
        }
        return true;
    });
    if (take == 1 && sum > cap)
        sum = cap;
    return int32_t(sum);
}

// Multiplies the hour and month percentages, then applies calendar, weather and economy in turn,
// cutting to whole numbers after each step. A base of 50 for category 10 on 24 December at 18
// hours becomes 90, 108 and then 129.
int32_t GetCategoryTimeFactor(int k)
{
    if (k < 0 || k >= CITY_CATEGORIES)
        return 0;
    const int month = g_Calendar.month, day = g_Calendar.day, hour = g_Calendar.hour;
    const int8_t* row = g_CategoryTimeTable[k];
    // Both remainders are folded into the row, so a month or hour out of range, even a negative
    // one, still reads a valid entry. January is entry 24.
    int64_t v = int64_t(row[24 + ((month - 1) % 12 + 12) % 12]) * row[((hour % 24) + 24) % 24] / 100;
    if (month == 12) {
        if (k == 10 && day == 24 && hour >= 18)
            v = Times(v, 18);
        if (k == 11 && day == 31 && hour >= 18)
            v = Times(v, 18);
        v = Times(v, 12);
        if (day >= 20)
            v = Times(v, 12);
    } else if (month == 1) {
        if (k == 11 && day == 1) {
            v = Times(v, 18);
            v = Times(v, 11);
        } else if (day <= 10) {
            v = Times(v, 11);
        }
    } else if ((month == 4 && day >= 29) || (month == 5 && day <= 5) || (month == 8 && day >= 10 && day <= 19)) {
        v = Times(v, 13);
    }
    switch (g_WeatherKind) {
    case 0: v = v * 11 / 10; break;
    case 2: v = v * 9 / 10; break;
    case 3: v = v * 7 / 10; break;
    default: break;
    }
    // An index of 50 raises the factor to 110 percent; an index of 0 leaves it unchanged.
    return int32_t(v * (g_EconomyIndex / 5 + 100) / 100);
}

// Counts afresh on level 2 and overwrites the published number at once, without waiting for a
// pass. The next Publish replaces it with the count of the roll-up.
int32_t CountOwnAirportCells()
{
    int32_t count = 0;
    if (g_pCellMap && g_pCellMap->m_pCells) {
        for (int y = 0; y < CELLMAP_SIZE; ++y)
            for (int x = 0; x < CELLMAP_SIZE; ++x)
                if (GetCellAddress(g_pCellMap, 2, x, y)[0] == CELL_AIRPORT && IsMarkedStructureCell(g_pCellMap, x, y, 2))
                    ++count;
    }
    g_CityStatistics.ownedAirports = count;
    return count;
}

// ---- Cell change and event lists ----

int FindCellChange(int x, int y, int level)
{
    const CellChangeList& l = g_CellChangeList;
    for (int i = 0; i < l.count && i < CELL_CHANGE_MAX; ++i) {
        const CellChangeEntry& e = l.entries[i];
        if (e.used && e.x == x && e.y == y && e.level == level)
            return 1;
    }
    return 0;
}

// Stores the object on a cell rather than the cell itself. Positions off the map, objects already
// listed and anything beyond CELL_CHANGE_MAX are dropped silently.
void RecordCellChange(int x, int y, int level)
{
    CellChangeList& l = g_CellChangeList;
    if (l.count == 0)
        l.entries[0].used = 0;
    if (!g_pCellMap || !g_pCellMap->m_pCells || x < 0 || y < 0 || x >= CELLMAP_SIZE || y >= CELLMAP_SIZE ||
        level < 0 || level >= CELLMAP_LEVELS)
        return;
    int cx = x, cy = y, cl = level;
    const BYTE* cell = GetCellAddress(g_pCellMap, cl, cx, cy);
    int c = cell[0];
    // These codes can be parts of a larger object. Moving to the anchor makes all cells of one
    // object end in the same entry, which the duplicate test then catches.
    if (c == CELL_CONTINUATION || c == CELL_FACTORY || c == CELL_MATERIAL_YARD || c == CELL_PORT) {
        ResolveCellAnchor(&cl, &cy, &cx, g_pCellMap);
        if (cx >= 0 && cy >= 0 && cl >= 0 && cx < CELLMAP_SIZE && cy < CELLMAP_SIZE && cl < CELLMAP_LEVELS)
            cell = GetCellAddress(g_pCellMap, cl, cx, cy);
        c = cell[0];
    }
    int s = cell[1];
    if (c == CELL_MATERIAL_YARD)
        s = GetYardSubtype(cell[3]);
    if (cx < 0 || cy < 0 || cl < 0)
        return;
    if (l.count < CELL_CHANGE_MAX && !FindCellChange(cx, cy, cl)) {
        l.entries[l.count++] = CellChangeEntry{1, BYTE(c), BYTE(s), BYTE(cx), BYTE(cy), BYTE(cl)};
        // Keeps the entry after the last one marked unused. A full list has no such entry, and
        // writing it would run past the array.
        if (l.count < CELL_CHANGE_MAX)
            l.entries[l.count].used = 0;
    }
}

void ClearCellChanges()
{
    std::memset(&g_CellChangeList, 0, sizeof g_CellChangeList);
    g_PlaceError = 0;
}

// Starts a new list, which also resets g_PlaceError. Both limits are inclusive, and cells off the
// map are refused by RecordCellChange.
void RecordCellChangesInRect(int x0, int x1, int y0, int y1, int level)
{
    ClearCellChanges();
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            RecordCellChange(x, y, level);
}

// Checks the range itself, because GroundLevel reads the land before RecordCellChange could refuse
// the cell.
void RecordCellChangesOnGround(int x0, int x1, int y0, int y1)
{
    ClearCellChanges();
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            if (x >= 0 && y >= 0 && x < CELLMAP_SIZE && y < CELLMAP_SIZE)
                RecordCellChange(x, y, GroundLevel(x, y));
}

// The error sticks: later results other than 2 do not remove it, only ClearCellChanges does.
void NotePlaceResult(int result)
{
    if (result == 2)
        g_PlaceError = 1;
}

int FindCellEventEntry(int x, int y, int level)
{
    const CellEventList& l = g_CellEventList;
    for (int i = 0; i < l.count && i < CELL_EVENT_MAX; ++i) {
        const CellEventEntry& e = l.entries[i];
        if (e.used && e.x == x && e.y == y && e.level == level)
            return 1;
    }
    return 0;
}

// Position and level alone decide what is a duplicate, so the first entry for a cell stays and a
// later one with other values is dropped. The arguments are cut to bytes.
void AddCellEventEntry(int a1, int a2, int a3, int x, int y, int level, int a5)
{
    CellEventList& l = g_CellEventList;
    if (l.count == 0)
        l.entries[0].used = 0;
    if (l.count >= CELL_EVENT_MAX || FindCellEventEntry(x, y, level))
        return;
    l.entries[l.count++] =
        CellEventEntry{1, BYTE(a1), BYTE(a2), BYTE(a3), BYTE(x), BYTE(y), BYTE(level), BYTE(a5)};
    if (l.count < CELL_EVENT_MAX)
        l.entries[l.count].used = 0;
}

void ClearCellEventList() { std::memset(&g_CellEventList, 0, sizeof g_CellEventList); }

// ---- Save block ----

void WritePopulationBlock(BYTE* dest)
{
    std::memset(dest, 0, CITY_POPULATION_BLOCK_BYTES);
    std::memcpy(dest, &g_CityStatistics.population, 8);
    static_assert(8 + sizeof(CityStatistics) + sizeof(g_FigureTotals) <= CITY_POPULATION_BLOCK_BYTES);
    std::memcpy(dest + 8, &g_CityStatistics, sizeof g_CityStatistics);
    std::memcpy(dest + 8 + sizeof g_CityStatistics, g_FigureTotals, sizeof g_FigureTotals);
}

// Restores the population alone; the size class and the shares keep their values until the next
// Publish, which also replaces the population.
void ReadPopulationBlock(const BYTE* source)
{
    // The other published numbers are rebuilt by the full pass after a load.
    std::memcpy(&g_CityStatistics.population, source, 8);
}
