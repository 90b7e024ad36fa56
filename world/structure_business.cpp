// The structure records: the business figures of every building, the
// revenue sweep that earns them, their value and the year-end ageing, and
// save section 7 which carries them.
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "platform/rand.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/cell_queries.h"
#include "world/city_statistics.h"
#include "world/economy_climate.h"
#include "world/env_layer.h"
#include "world/finances.h"
#include "world/land.h"
#include "world/station_table.h"
#include "world/structure_records.h"
#include "world/world_hooks.h"

// Indexed [x][y]. The money fields of a record are in units of 10,000, and the getters multiply
// them back.
CellStructureRecord g_CellStructureRecords[STRUCTURE_GRID][STRUCTURE_GRID];
int32_t g_LandValueGrid[STRUCTURE_GRID][STRUCTURE_GRID];
int64_t g_SubsidiaryStatistics[SUBSIDIARY_STATISTICS];
StructureSweepState g_StructureSweep = {0, 0, 0, 0, 0, 256};

namespace {

bool OnGrid(int x, int y) { return x >= 0 && y >= 0 && x < STRUCTURE_GRID && y < STRUCTURE_GRID; }

// Returns level 0 both off the grid and while no land exists.
int GroundLevel(int x, int y)
{
    return g_Land && OnGrid(x, y) ? g_Land->m_Grid.Cell(x, y)[LC_LEVEL] : 0;
}

// The station pull of a cell: from the last station in table order closer
// than 10 cells, with the mean of its last three days' activity.
int64_t StationPull(int x, int y)
{
    if (!g_StationTable || !g_StationTable->m_pRecords)
        return 0;
    int n = -1;
    int64_t m = 0;
    for (int i = 0; i < STATION_COUNT; ++i) {
        const StationRecord& s = g_StationTable->m_pRecords[i];
        if (!(s.flags & 1))
            continue;
        const double dx = s.x - x, dy = s.y - y;
        // The distance is truncated, so a station 9.9 cells away counts as 9 and is still in
        // reach.
        const int d = int(std::sqrt(dx * dx + dy * dy));
        if (d < 10) {
            n = d;
            m = (int64_t(s.state.historyA[0]) + s.state.historyA[1] + s.state.historyA[2]) / 3;
        }
    }
    if (n < 0)
        return 0;
    // Nearness weighs from 20 down to 11: a mean of 1000 pulls 1000 at distance 0 and 550 at
    // distance 9.
    const int64_t o = (20 - n) * m / 10 / 2;
    return o < 10000 ? o : 10000;
}

// One visit of the revenue sweep to a cell. It first brings the record in line with the map, then
// works out revenue and cost for an earning building, and books money just for marked cells.
void EarnAt(int x, int y)
{
    const int level = GroundLevel(x, y) > 2 ? GroundLevel(x, y) : 2;
    int code = 0, subtype = 0, parameter = 0;
    // The building is gone, so its record is dropped here and its old figures are not carried over
    // to a later one.
    if (!GetCellStructure(g_pCellMap, x, y, level, &code, &subtype, &parameter)) {
        ClearStructureRecord(x, y);
        return;
    }
    CellStructureRecord& r = g_CellStructureRecords[x][y];
    // A building without a record gets one now and starts earning at the sweep's next visit.
    if (!r.tracked) {
        InitStructureRecord(x, y);
        return;
    }
    const int c = r.code, s = r.subtype;
    // A tall building earns once it is built up to its full height.
    if ((c == 19 || c == 20) && g_EnvLayer && !IsEnvLevelReached(g_EnvLayer, x, y, level))
        return;
    if (!IsEarningStructureCode(c))
        return;
    const int64_t o = StationPull(x, y);
    const StructurePriceRecord* price = GetStructurePriceRecord(c, s);
    const int64_t P = price ? price->revenueFactor : 0;
    const int64_t D = AccumulateNearbyDemand(x, y, 0, 0);
    const int64_t w = ClimateWave(g_nGameTimeMs, (x % 12) * 30, (y % 12) * 30, 0);
    // The wave is shifted by the cell's position, 30 degrees per cell and repeating every 12
    // cells, so neighbours do not peak together. The economy index weighs twice as much as the
    // wave.
    const int64_t q = (w + 2 * int64_t(g_EconomyIndex)) / 3;
    // The factor moves by half of q percent: P 1000 and q 20 give 1000 + 20 * 500 / 100 = 1100.
    const int64_t v = P + q * (P / 2) / 100;
    const int64_t rnd = Rand() % 200 + 500;
    // Demand and pull of 1200 together, P 1000 and a divisor of 600 give 2000. The divisor lies in
    // 500..699, so it cannot be 0.
    int64_t R = (D + o) * P / rnd;
    if (R < 0)
        R = 0;
    // The first part is due even without revenue. With the numbers above it is 880 + 1200 = 2080,
    // so this building loses 80.
    const int64_t C = v * 80 / 100 + R * 60 / 100;
    r.revenue += int32_t(R);
    r.cost += int32_t(C);
    r.profit += int32_t(R - C);
    // Every earning building keeps its own figures, but just the marked ones reach the ledger, the
    // funds and the statistics.
    if (IsMarkedStructureCell(g_pCellMap, x, y, level)) {
        AddLedgerValue(LV_SUBSIDIARY_INCOME, R * 10000);
        AddLedgerValue(LV_SUBSIDIARY_EXPENSE, C * 10000);
        AddFunds((R - C) * 10000);
        // Read after the profit was updated, so the value already includes this visit. The sum is
        // published when the sweep finishes its pass.
        g_StructureSweep.revenueAccumulator += GetStructureValue(x, y);
        // Slot 0 is the total over all kinds, and the slot below repeats the amount for the
        // building's own kind.
        g_SubsidiaryStatistics[0] += (R - C) * 10000;
        const int slot = GetSubsidiaryStatisticSlot(c, s);
        if (slot >= 0)
            g_SubsidiaryStatistics[slot] += (R - C) * 10000;
    }
}

}  // namespace

// Returns 2..16, or -1 for a code without a slot. Slot 0 is never returned because EarnAt keeps
// the total there.
int GetSubsidiaryStatisticSlot(int code, int subtype)
{
    switch (code) {
    case 38: return 2;
    case 21: case 22: case 23: return 3;
    case 14: case 15: case 16: return 4;
    case 13: return 5;
    case 17: case 18: case 42: return 6;
    case 19: return 7;
    case 20: return 8;
    case 31: case 32: case 33: case 35: return 9;
    case 24: case 25: case 26: case 27: return 10;
    case 30: return 11;
    case 29: return 12;
    case 41: return subtype == 4 ? 13 : 16;
    default: return -1;
    }
}

// These are exactly the codes that have a slot in GetSubsidiaryStatisticSlot, so a new earning
// code has to be entered in both.
bool IsEarningStructureCode(int code)
{
    return (code >= 13 && code <= 27) || (code >= 29 && code <= 33) || code == 35 || code == 38 || code == 41 ||
           code == 42;
}

CellStructureRecord* GetStructureRecord(int x, int y) { return OnGrid(x, y) ? &g_CellStructureRecords[x][y] : nullptr; }

// Starts the record afresh, which also drops earlier revenue, cost and profit. The price loses its
// part below 10,000: 123,456,789 is stored as 12,345.
void SetStructureRecord(int x, int y, int code, int subtype, int orientation, int level, int64_t totalPrice)
{
    CellStructureRecord* r = GetStructureRecord(x, y);
    if (!r)
        return;
    std::memset(r, 0, sizeof *r);
    r->tracked = 1;
    r->code = int8_t(code);
    r->subtype = int8_t(subtype);
    r->orientation = int8_t(orientation);
    r->level = BYTE(level);
    r->years = 1;
    r->price = int32_t(totalPrice / 10000);
}

void ClearStructureRecord(int x, int y)
{
    CellStructureRecord* r = GetStructureRecord(x, y);
    if (!r)
        return;
    std::memset(r, 0, sizeof *r);
    // An empty record keeps one year as well, because the years are a divisor in
    // GetStructureValue.
    r->years = 1;
}

void ClearAllStructureRecords()
{
    for (int x = 0; x < STRUCTURE_GRID; ++x)
        for (int y = 0; y < STRUCTURE_GRID; ++y)
            ClearStructureRecord(x, y);
}

void InitStructureRecord(int x, int y)
{
    if (!OnGrid(x, y))
        return;
    const int level = GroundLevel(x, y);
    int code = 0, subtype = 0, parameter = 0;
    if (!GetCellStructure(g_pCellMap, x, y, level, &code, &subtype, &parameter)) {
        ClearStructureRecord(x, y);
        return;
    }
    int ax = x, ay = y, al = level;
    // A building can cover several cells, and its orientation is read from the anchor cell. The
    // call replaces the three coordinates in place and takes them in the order level, y, x.
    ResolveCellAnchor(&al, &ay, &ax, g_pCellMap);
    // A negative ax means there is no anchor cell to read, so the orientation falls back to 0.
    // Otherwise it is the low two bits of the cell's third byte.
    const int orientation = ax >= 0 ? (GetCellAddress(g_pCellMap, al, ax, ay)[2] & 3) : 0;
    const int64_t total = GetAreaLandPrice(orientation, code, subtype, 0, x, y) + GetStructurePrice(code, subtype);
    SetStructureRecord(x, y, code, subtype, orientation, level, total);
}

int64_t GetStructureValue(int x, int y)
{
    CellStructureRecord* r = GetStructureRecord(x, y);
    if (!r)
        return 0;
    // Repairs a zero year count in the record itself, since the division below would otherwise
    // fail.
    if (r->years == 0)
        r->years = 1;
    if (!r->tracked)
        return 0;
    const int64_t land = GetAreaLandPrice(r->orientation, r->code, r->subtype, 0, x, y) * 60 / 100 / 10000;
    // Adds 60 percent of the land price, ten average yearly profits and half the price paid. Land
    // 300, profit 90 over 3 years and price 1000 give 300 + 300 + 500 = 1100, returned as
    // 11,000,000.
    int64_t value = land + int64_t(r->profit) / r->years * 10 + int64_t(r->price) / 2;
    if (value < 0)
        value = 0;
    return value * 10000;
}

int64_t GetOwnedStructureValue()
{
    int64_t sum = 0;
    for (int x = 0; x < STRUCTURE_GRID; ++x) {
        for (int y = 0; y < STRUCTURE_GRID; ++y) {
            const CellStructureRecord& r = g_CellStructureRecords[x][y];
            // Uses the level stored in the record, where EarnAt takes the ground level of the
            // cell.
            if (r.tracked && IsMarkedStructureCell(g_pCellMap, x, y, r.level))
                sum += GetStructureValue(x, y);
        }
    }
    return sum;
}

void AgeStructureRecords()
{
    for (int x = 0; x < STRUCTURE_GRID; ++x) {
        for (int y = 0; y < STRUCTURE_GRID; ++y) {
            CellStructureRecord& r = g_CellStructureRecords[x][y];
            if (!r.tracked)
                continue;
            r.years = BYTE(r.years + 1);
            // Revenue and cost start anew each year, while profit runs on because
            // GetStructureValue averages it over the years.
            r.revenue = 0;
            r.cost = 0;
            if (r.years >= 10) {
                // The year count stays at 10, which also keeps the byte from wrapping. From then
                // on a tenth of the profit is dropped each year to make room for the new one: 1000
                // becomes 900.
                r.years = 10;
                r.profit = int32_t(int64_t(r.profit) * 9 / 10);
            }
        }
    }
    g_StructureSweep.revenueAccumulator = 0;
    std::memset(g_SubsidiaryStatistics, 0, sizeof g_SubsidiaryStatistics);
}

// Spreads the sweep over many calls and resumes at the stored position. At 256 cells per call the
// 65,536 cells take 256 calls.
void StepStructureRevenue()
{
    StructureSweepState& s = g_StructureSweep;
    if (!g_pCellMap || !g_pCellMap->m_pCells)
        return;
    for (int n = 0; n < s.cellsPerCall; ++n) {
        // A position off the grid restarts the sweep at the first cell instead of indexing outside
        // the tables.
        if (!OnGrid(s.revenueX, s.revenueY))
            s.revenueX = s.revenueY = 0;
        EarnAt(s.revenueX, s.revenueY);
        if (++s.revenueX > 255) {
            s.revenueX = 0;
            if (++s.revenueY > 255) {
                s.revenueY = 0;
                // The ledger value is replaced at the end of a pass, so it does not show a
                // half-counted sum while the sweep is running.
                SetLedgerValue(LV_SUBSIDIARY_VALUE, s.revenueAccumulator);
                s.revenueAccumulator = 0;
            }
        }
    }
}

int64_t GetStructureRevenue(int x, int y)
{
    const CellStructureRecord* r = GetStructureRecord(x, y);
    return r ? int64_t(r->revenue) * 10000 : 0;
}

int64_t GetStructureCost(int x, int y)
{
    const CellStructureRecord* r = GetStructureRecord(x, y);
    return r ? int64_t(r->cost) * 10000 : 0;
}

int64_t GetStructureProfit(int x, int y)
{
    const CellStructureRecord* r = GetStructureRecord(x, y);
    // Profit asks for a tracked record, whereas the revenue and cost getters return whatever the
    // record holds.
    return r && r->tracked ? int64_t(r->profit) * 10000 : 0;
}

int64_t GetStructurePurchasePrice(int x, int y, int book)
{
    const int64_t price = GetStructureValue(x, y) / 10 * 80 / 100 / 100 * 100;
    // With another value of book the call is a plain quote and moves no money.
    if (book == 1) {
        AddLedgerValue(LV_SUBSIDIARY_EXPENSE, price);
        AddFunds(-price);
    }
    return price;
}

int64_t GetStructureSalePrice(int x, int y, int book)
{
    const int64_t price = GetStructureValue(x, y) / 10 * 8 / 100 * 100;
    if (book == 1) {
        AddLedgerValue(LV_SUBSIDIARY_INCOME, price);
        AddFunds(price);
    }
    return price;
}

size_t GetStructureSectionSize() { return STRUCTURE_SECTION_BYTES; }

namespace {

constexpr size_t kRecordsAt = 0;
// Each offset builds on the one before it, so a block that changes size shifts all that follow.
// The asserts below pin the stored positions and stop the build if that happens.
constexpr size_t kLandAt = kRecordsAt + sizeof(g_CellStructureRecords);
constexpr size_t kPopulationAt = kLandAt + sizeof(g_LandValueGrid);
constexpr size_t kSmoothedAt = kPopulationAt + CITY_POPULATION_BLOCK_BYTES;
constexpr size_t kSweepAt = kSmoothedAt + sizeof(g_SmoothedWeightGrid);
// The 16 bytes are the sweep's x and y, four bytes each, and its 8-byte accumulator.
constexpr size_t kStatisticsAt = kSweepAt + 16;
constexpr size_t kReservedAt = kStatisticsAt + sizeof(g_SubsidiaryStatistics);
static_assert(kLandAt == 1572864);
static_assert(kPopulationAt == 1835008);
static_assert(kSmoothedAt == 1835504);
static_assert(kSweepAt == 1836528);
static_assert(kStatisticsAt == 1836544);
static_assert(kReservedAt + 32 == STRUCTURE_SECTION_BYTES);

}  // namespace

BOOL WriteStructureSection(BYTE* dest, size_t size)
{
    if (!dest || size != STRUCTURE_SECTION_BYTES)
        return FALSE;
    std::memset(dest, 0, size);
    std::memcpy(dest + kRecordsAt, g_CellStructureRecords, sizeof g_CellStructureRecords);
    std::memcpy(dest + kLandAt, g_LandValueGrid, sizeof g_LandValueGrid);
    WritePopulationBlock(dest + kPopulationAt);
    std::memcpy(dest + kSmoothedAt, g_SmoothedWeightGrid, sizeof g_SmoothedWeightGrid);
    // The sweep state is written field by field, so the layout of the struct does not enter the
    // save, and cellsPerCall is not stored.
    std::memcpy(dest + kSweepAt, &g_StructureSweep.revenueX, 4);
    std::memcpy(dest + kSweepAt + 4, &g_StructureSweep.revenueY, 4);
    std::memcpy(dest + kSweepAt + 8, &g_StructureSweep.revenueAccumulator, 8);
    std::memcpy(dest + kStatisticsAt, g_SubsidiaryStatistics, sizeof g_SubsidiaryStatistics);
    return TRUE;
}

BOOL ReadStructureSection(const BYTE* source, size_t size)
{
    if (!source || size != STRUCTURE_SECTION_BYTES)
        return FALSE;
    // The position is checked before anything is copied, so a refused section leaves the current
    // records untouched.
    int32_t x = 0, y = 0;
    std::memcpy(&x, source + kSweepAt, 4);
    std::memcpy(&y, source + kSweepAt + 4, 4);
    if (!OnGrid(x, y))
        return FALSE;
    std::memcpy(g_CellStructureRecords, source + kRecordsAt, sizeof g_CellStructureRecords);
    std::memcpy(g_LandValueGrid, source + kLandAt, sizeof g_LandValueGrid);
    ReadPopulationBlock(source + kPopulationAt);
    std::memcpy(g_SmoothedWeightGrid, source + kSmoothedAt, sizeof g_SmoothedWeightGrid);
    g_StructureSweep.revenueX = x;
    g_StructureSweep.revenueY = y;
    // The partial sum is restored with the position, so a pass interrupted by saving continues and
    // ends with its full total.
    std::memcpy(&g_StructureSweep.revenueAccumulator, source + kSweepAt + 8, 8);
    std::memcpy(g_SubsidiaryStatistics, source + kStatisticsAt, sizeof g_SubsidiaryStatistics);
    return TRUE;
}
