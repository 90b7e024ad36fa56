// The measures the station development decides on: the statistics of each
// station's window, the passenger profiles, the density grid, the value
// map, the site measures, the road tests and the station queries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rand.h"
#include "sim/development_cells.h"
#include "sim/development_grids.h"
#include "sim/station_development.h"
#include "sim/train_manager.h"
#include "world/cell_flag_map.h"
#include "world/env_layer.h"
#include "world/piece_type_table.h"
#include "world/structure_price_data.h"
#include "world/structure_records.h"

using namespace devcells;

namespace {

// An equal part for each category, used where no figures exist to weigh one against another; the
// seven parts add up to one.
constexpr float kEvenShare = 1.0f / 7.0f;
constexpr int kSizeTotal = 7;  // index of the size total in an area block

// A count of zero or less gives 0 without drawing from Rand(), so it neither divides by zero nor
// advances the random sequence.
int RandMod(int n) { return n > 0 ? Rand() % n : 0; }

// Whole square root, rounded down: 24 gives 4 and 25 gives 5. Zero and negative input give 0.
int IntSqrt(int64_t v)
{
    if (v <= 0) return 0;
    // A double holds 53 bits of precision, so for large 64-bit input the root may land slightly
    // off. The two loops below move it to the exact floor.
    int64_t r = int64_t(std::sqrt(double(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return int(r);
}

// The seven category amounts and the size value of (code, subtype); all
// zero for continuation cells and unpriced types.
void AddStructureStats(int code, int subtype, int32_t* block)
{
    // A structure of several cells is priced through its main cell alone. Counting its
    // continuation cells too would multiply its figures by its footprint.
    const StructurePriceRecord* rec = code == CELL_CONTINUATION ? nullptr : GetStructurePriceRecord(code, subtype);
    if (!rec) return;
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        block[i] += rec->figures[i];
    block[kSizeTotal] += rec->weight;
}

// The largest raw category sum of the front block, the first winning.
int DominantSum(const DevelopmentRecord& r)
{
    // The search stops before the size total, which sits behind the categories in the same block.
    // An area with nothing counted has equal zeros and so reports category 0.
    const int32_t* sums = r.m_iAreaSum[r.m_iBlock];
    return int(std::max_element(sums, sums + DEV_CATEGORIES) - sums);
}

// Reads the finished block; ScanAreaCell adds to the other one, so a half-scanned window does not
// show here.
int FrontTotal(const DevelopmentRecord& r) { return r.m_iAreaSum[r.m_iBlock][kSizeTotal]; }

// Category -1 accepts any station. Otherwise the raw sums decide, not the arrival category kept in
// m_iCategory.
bool StationMatches(const DevelopmentRecord& r, int category) { return category == -1 || DominantSum(r) == category; }

// Types whose cell starts with a value drawn from their value class in ValueBase.
bool ValueCode(int code, int subtype)
{
    return code == 11 || code == 13 || (code >= 15 && code <= 26) || code == 29 || code == 31 || code == 33 ||
           code == 35 || code == 37 || code == 39 || (code == 41 && subtype == 4);
}

// Types whose cell starts at value 0. A type in neither list, such as code 41 with a subtype other
// than 4, keeps the value its cell already had.
bool ZeroValueCode(int code)
{
    switch (code) {
    case 12: case 14: case 27: case 28: case 30: case 32: case 34: case 36: case 38: case 40: return true;
    default: return false;
    }
}

}  // namespace

// ---- Window statistics -------------------------------------------------------------------

void CStationDevelopment::ScanAreaCell()
{
    // Adds one cell of the station's square window to the back block. m_iVisit counts through the
    // window row by row, so visit 0 is the corner at x and y minus DEV_WINDOW_HALF, and visit
    // DEV_WINDOW starts the second row. The counter is not advanced here.
    DevelopmentRecord& r = *m_pRecord;
    if (r.m_iVisit < 0 || r.m_iVisit >= DEV_WINDOW_CELLS) return;
    const int x = r.m_iX + r.m_iVisit % DEV_WINDOW - DEV_WINDOW_HALF;
    const int y = r.m_iY + r.m_iVisit / DEV_WINDOW - DEV_WINDOW_HALF;
    const BYTE* cell = OnMap(x, y) ? GroundCell(x, y) : nullptr;
    if (!cell || cell[0] == CELL_EMPTY) return;
    AddStructureStats(cell[0], cell[0] == CELL_CONTINUATION ? 0 : cell[1], r.m_iAreaSum[r.m_iBlock ^ 1]);
}

// Ends a window pass: the block filled by ScanAreaCell becomes the front one, and the normalised
// values and shares are worked out from it.
void CStationDevelopment::FlipAreaBlocks()
{
    DevelopmentRecord& r = *m_pRecord;
    // The old front block becomes the next back block, into which ScanAreaCell adds, so it has to
    // start from zero.
    std::memset(r.m_iAreaSum[r.m_iBlock], 0, sizeof r.m_iAreaSum[0]);
    r.m_iBlock ^= 1;
    const int32_t* sums = r.m_iAreaSum[r.m_iBlock];
    int64_t h = 0;
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        h = std::max<int64_t>(h, sums[i]);
    // An empty window has no largest sum; dividing by 1 instead leaves all its values at 0.
    if (h == 0) h = 1;
    float s = 0.0f;
    for (int i = 0; i < DEV_CATEGORIES; ++i) {
        // Scales the largest sum to 10000, in 64 bits because the product can exceed 32. Sums of
        // 50 and 200 become 2500 and 10000, then the values 25 and 100, and, with the other sums
        // at zero, the shares 0.2 and 0.8.
        r.m_iAreaNorm[i] = int32_t(int64_t(sums[i]) * 10000 / h);
        r.m_fAreaValue[i] = float(r.m_iAreaNorm[i]) * 0.01f;
        s += r.m_fAreaValue[i];
    }
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        r.m_fAreaShare[i] = s != 0.0f ? r.m_fAreaValue[i] / s : kEvenShare;
}

// Index of the largest share. The strict comparison lets the first of equal shares win, so a list
// of zeros gives 0.
int CStationDevelopment::DominantShare(const float* shares)
{
    int best = -1;
    float value = -1.0f;
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        if (shares[i] > value) {
            value = shares[i];
            best = i;
        }
    // No entry wins if no share compares greater than -1, as with NaN; 0 is still a valid table
    // index for the callers.
    return best < 0 ? 0 : best;
}

// ---- Passenger profiles ----------------------------------------------------------------

void CStationDevelopment::DrawDestinationProfile(int station, TrainTrip* out)
{
    if (!out) return;
    // Filled in first, so that the early return below still leaves a usable profile in `out`.
    for (float& s : out->share)
        s = kEvenShare;
    if (station < 0 || station >= DEV_STATION_SLOTS || !StationInUse(StationSlot(station))) return;
    const int d = DominantShare(m_Records[station].m_fAreaShare);
    const int32_t* chain = g_ProfileChain[d];
    int row = -1;
    // A chain without any usable entry falls back on a random profile row.
    if (std::all_of(chain, chain + 5, [](int32_t e) { return e < 0; })) {
        row = RandMod(DEV_CATEGORIES);
    } else {
        int entry = 0;
        // Draws 0 to 60 move on to the next entry, 61 to 99 stay. With even draws entry 0 is taken
        // about 39% of the time and entry 1 about 24%. Five moves in a row, about 8%, return to
        // entry 0 and end the walk, so the index stays within the chain's five entries.
        while (RandMod(100) <= 60)
            if (++entry == 5) {
                entry = 0;
                break;
            }
        // A negative entry stands for a random row of the profile table.
        row = chain[entry] < 0 ? RandMod(DEV_CATEGORIES) : chain[entry];
    }
    // The table holds percentages; the trip carries fractions.
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        out->share[i] = float(g_ProfileTable[row][i]) * 0.01f;
}

// Credits passengers to a station: their profile is merged into the arrival mix, and their number
// raises the balance that pays for building.
void CStationDevelopment::AddArrivals(int station, const TrainTrip& profile, int count)
{
    if (count == 0 || station < 0 || station >= DEV_STATION_SLOTS || !StationInUse(StationSlot(station))) return;
    DevelopmentRecord* saved = m_pRecord;
    // MergeProfile works on m_pRecord, so it is pointed at this station for the call and put back
    // afterwards, leaving a station step in progress on its own record.
    m_pRecord = &m_Records[station];
    MergeProfile(profile.share, count);
    // Added in 64 bits and held between 0 and INT32_MAX, so a negative count cannot push the
    // balance below zero.
    m_pRecord->m_iBalance = int32_t(std::clamp<int64_t>(int64_t(m_pRecord->m_iBalance) + count, 0, INT32_MAX));
    m_pRecord = saved;
}

// Keeps the arrival mix as an average weighted by passenger count. A share of 0.5 from 30
// passengers merged with 0.1 from 10 gives (15 + 1) / 40 = 0.4.
void CStationDevelopment::MergeProfile(const float* profile, int count)
{
    DevelopmentRecord& r = *m_pRecord;
    float copy[DEV_CATEGORIES];
    // The copy keeps the input unchanged even if `profile` points at one of the record's own
    // arrays, which are overwritten below.
    std::memcpy(copy, profile, sizeof copy);
    std::memcpy(r.m_fLastArrival, copy, sizeof copy);
    r.m_iLastCount = count;
    const int64_t w = r.m_iArrivalWeight, t = w + count;
    // A total weight of zero or less has no average; the shares become 0 instead of being divided
    // by it.
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        r.m_fArrival[i] = t > 0 ? (float(w) * r.m_fArrival[i] + float(count) * copy[i]) / float(t) : 0.0f;
    r.m_iArrivalWeight = int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
    // DispatchAction picks its action list by this category and DemandTest its profile row, so it
    // follows the mix after every merge.
    r.m_iCategory = DominantShare(r.m_fArrival);
}

// Starts a record's week afresh: even shares, no weight, no balance. Then the area's own mix is
// merged in with a weight taken from its size.
void CStationDevelopment::ResetRecordWeekly(DevelopmentRecord* record)
{
    if (!record) return;
    DevelopmentRecord& r = *record;
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        r.m_fArrival[i] = r.m_fLastArrival[i] = kEvenShare;
    // The weight has to be zero before the merge below; the even shares then count for nothing and
    // the mix becomes that of the area.
    r.m_iArrivalWeight = r.m_iBalance = r.m_iLastCount = 0;
    const int d = DominantShare(r.m_fAreaShare);
    const int n = FrontTotal(r) / g_WeeklyDivisor[d];
    // MergeProfile is called directly, not through AddArrivals, so this starting weight adds
    // nothing to the balance. Without any weight the category keeps its previous value.
    if (n > 0) {
        DevelopmentRecord* saved = m_pRecord;
        m_pRecord = record;
        MergeProfile(r.m_fAreaShare, n);
        m_pRecord = saved;
    }
}

// ---- Density grid ------------------------------------------------------------------------

int CStationDevelopment::GetDensity(int x, int y) const
{
    // Reads the finished grid, not the one being stamped. Cells off the map have density 0.
    return OnMap(x, y) ? m_iDensity[m_iDensityFront][y][x] : 0;
}

// Stamps the influence of one cell into the back grid. Layers are searched from the top and the
// first occupied one decides, even if its type has no stamp.
void CStationDevelopment::DensityCell(int x, int y)
{
    if (!HasMap()) return;
    for (int layer = CELLMAP_LEVELS - 1; layer >= 0; --layer) {
        int ax = x, ay = y;
        const BYTE* cell = ResolveContinuation(layer, &ax, &ay);
        if (!cell || cell[0] == CELL_EMPTY) continue;
        const int code = cell[0];
        if (code < 1 || code > 41) return;
        // The type comes from the structure's main cell, but the stamp is centred on (x, y), so a
        // larger structure stamps once for each cell it covers.
        const int k = GetStructureAttr(code, cell[1]).stamp;
        if (k == STAMP_NONE) return;
        int32_t* back = &m_iDensity[m_iDensityFront ^ 1][0][0];
        // These codes lower the density around them, so the grid can hold negative numbers.
        const bool negative = code == 6 || code == 7 || code == 8 || code == 36 || code == 41;
        if (negative)
            UnstampKernel(k, back, DEV_GRID, DEV_GRID, x, y);
        else
            StampKernel(k, back, DEV_GRID, DEV_GRID, x, y);
        return;
    }
}

// Spreads a full density pass over DEV_GRID * DEV_GRID calls, one cell each. Cursor DEV_GRID + 3
// is the cell (3, 1).
void CStationDevelopment::StepDensity()
{
    DensityCell(m_iDensityCursor % DEV_GRID, m_iDensityCursor / DEV_GRID);
    if (++m_iDensityCursor >= DEV_GRID * DEV_GRID) {
        m_iDensityCursor = 0;
        // The grids change places only after the last cell, so GetDensity does not read a partly
        // stamped grid. The new back grid is cleared because stamping adds to what is there.
        m_iDensityFront ^= 1;
        std::memset(m_iDensity[m_iDensityFront ^ 1], 0, sizeof m_iDensity[0]);
    }
}

// Does the whole pass at once. The back grid may hold part of a stepwise pass, so it is cleared
// before as well as after.
void CStationDevelopment::RebuildDensity()
{
    std::memset(m_iDensity[m_iDensityFront ^ 1], 0, sizeof m_iDensity[0]);
    for (int y = 0; y < DEV_GRID; ++y)
        for (int x = 0; x < DEV_GRID; ++x)
            DensityCell(x, y);
    m_iDensityFront ^= 1;
    std::memset(m_iDensity[m_iDensityFront ^ 1], 0, sizeof m_iDensity[0]);
}

// ---- Value map ----------------------------------------------------------------------------

void CStationDevelopment::ValueBase(int code, int subtype, int x, int y)
{
    if (!OnMap(x, y)) return;
    if (ValueCode(code, subtype)) {
        const int k = std::clamp<int>(GetStructureAttr(code, subtype).valueClass, 0, 10);
        // Each class spans 240 values: class 3 starts between 720 and 959. Classes outside 0 to 10
        // count as the nearest end.
        m_wValue[y][x] = uint16_t(240 * k + RandMod(240));
    } else if (ZeroValueCode(code)) {
        m_wValue[y][x] = 0;
    }
}

void CStationDevelopment::RebuildValueMap()
{
    std::memset(m_wValue, 0, sizeof m_wValue);
    if (!HasMap()) return;
    for (int y = 0; y < DEV_GRID; ++y)
        for (int x = 0; x < DEV_GRID; ++x) {
            const BYTE* cell = GroundCell(x, y);
            if (!cell || cell[0] == CELL_EMPTY) continue;
            ValueBase(cell[0], cell[1], x, y);
            // Every occupied ground cell gains another 240 to 479, including those ValueBase left
            // at 0. The sum is an int held to 65535, as the map stores 16 bits.
            m_wValue[y][x] = uint16_t(std::min(65535, m_wValue[y][x] + 240 + RandMod(240)));
        }
}

// The value a type can hold at this place. With density 200, attraction 22, a class target of 100
// and variation 3 it is 20 + 40 + 6 = 66. Negative density can pull the sum below zero, hence the
// floor.
int CStationDevelopment::TargetValue(int code, int subtype, int x, int y)
{
    const int k = std::clamp<int>(GetStructureAttr(code, subtype).valueClass, 0, 10);
    const int t = GetDensity(x, y) / 10 + Attraction(x, y) * g_ClassTarget[k] / 55 + 2 * GetLandVariation(x, y);
    return std::max(0, t);
}

// The cap is tested before adding, so a cell just under it may end slightly above and then stops
// growing.
void CStationDevelopment::AddValue(int x, int y, int amount)
{
    if (!OnMap(x, y) || m_wValue[y][x] >= DEV_VALUE_CAP) return;
    m_wValue[y][x] = uint16_t(std::clamp(m_wValue[y][x] + amount, 0, 65535));
}

// Stops at 0, the value at which CheckDecayDemolish may remove a structure and CanReplace lets go
// of one of equal or higher class.
void CStationDevelopment::SubtractValue(int x, int y, int amount)
{
    if (!OnMap(x, y)) return;
    m_wValue[y][x] = uint16_t(std::clamp(m_wValue[y][x] - amount, 0, 65535));
}

void CStationDevelopment::MaintainCell(int x, int y)
{
    // SiteTest reads variation and attraction from these members, not from arguments, so both must
    // be set for this cell first.
    m_iVariation = GetLandVariation(x, y);
    m_iAttraction = Attraction(x, y);
    const int layer = LandLevel(x, y);
    const BYTE* cell = CellAt(layer, x, y);
    if (!cell) return;
    const int code = cell[0], subtype = cell[1];
    const bool maintained = (code >= 15 && code <= 24) || code == 26 || code == 29 || code == 31 || code == 33 ||
                            code == 35 || code == 41;
    if (!maintained || IsProtected(x, y, layer)) return;
    if ((code == 19 || code == 20) && !IsEnvLevelReached(g_EnvLayer, x, y, layer)) return;
    // The steps add up: a cell that passes its site test and earns more than it costs gains 7, or
    // 2 if it then lies above its target.
    if (SiteTest(GetStructureAttr(code, subtype).siteLevel))
        AddValue(x, y, 5);
    else
        SubtractValue(x, y, 5);
    if (GetStructureProfit(x, y) < -10000000) SubtractValue(x, y, 3);
    if (GetStructureRevenue(x, y) > GetStructureCost(x, y))
        AddValue(x, y, 2);
    else
        SubtractValue(x, y, 2);
    // Comes last, so that the comparison sees the value after the changes above.
    if (m_wValue[y][x] > TargetValue(code, subtype, x, y)) SubtractValue(x, y, 5);
}

// ---- Site measures --------------------------------------------------------------------------

int CStationDevelopment::Closeness(int x, int y) const
{
    // 33 minus the whole distance to the station: 33 at the station itself, 28 at an offset of (3,
    // 4), and 0 from 33 cells on. Without a current station the position stored by SearchSite is
    // used.
    const int sx = m_pStation ? m_pStation->x : m_iStationX;
    const int sy = m_pStation ? m_pStation->y : m_iStationY;
    const int64_t dx = sx - x, dy = sy - y;
    return std::clamp(33 - IntSqrt(dx * dx + dy * dy), 0, 255);
}

// Road access gives up to 33, closeness up to 33 / 2 = 16 and road contact 6, at most 55 together.
// TargetValue divides by that 55, so full attraction counts the class target in full.
int CStationDevelopment::Attraction(int x, int y)
{
    const int access = OnMap(x, y) ? m_iRoadAccess[y][x] : 0;
    return std::min(33, IntSqrt(access)) + Closeness(x, y) / 2 + (HasRoadContact(x, y, x, y) ? 6 : 0);
}

// Tells whether attraction outweighs land variation enough for a site level. Level 0 passes and an
// unknown level fails.
int CStationDevelopment::SiteTest(int level) const
{
    const int a = m_iAttraction, v = m_iVariation;
    switch (level) {
    case 0: return 1;
    // With attraction 6, 36 - 30 = 6 remains: variation 2 (4 squared) passes and variation 3 (9
    // squared) does not.
    case 1: return a * a > 30 && a * a - 30 > v * v;
    case 2: return a * a > 250 && a * a - 250 > v * v;
    case 3: return a - v > 18;
    case 4: return a - v > 23;
    case 5: return a - v > 28;
    case 6: return a - v > 32;
    default: return 0;
    }
}

// The flag is looked up at the main cell, so a structure is protected as a whole whichever of its
// cells is asked about.
int CStationDevelopment::IsProtected(int x, int y, int layer) const
{
    int ax = x, ay = y;
    const BYTE* cell = ResolveContinuation(layer, &ax, &ay);
    return cell && cell[0] != CELL_EMPTY && GetCellCodeClass(cell[0]) == 1 && TestCellFlag(ax, ay) ? 1 : 0;
}

// The low four bits of the cell's level must be strictly above the type's height class. Without
// the piece table nothing is allowed.
int CStationDevelopment::HeightAllowed(int code, int subtype, int x, int y) const
{
    if (!g_PieceTypeTable) return 0;
    return (GetEnvCellLevel(g_EnvLayer, x, y) & 15) > GetPieceHeightClass(g_PieceTypeTable, code, subtype) ? 1 : 0;
}

// ---- Road tests and stamp counts ---------------------------------------------------------------

int CStationDevelopment::IsRoadCell(int x, int y) const { return OnMap(x, y) && IsRoadLike(GroundCell(x, y)); }

// Returns the index in kEdges of the single road neighbour at a dead end, -2 for a road without
// neighbours, and -1 for the rest: no road here, two or more neighbours, or a cell at the map
// edge.
int CStationDevelopment::MatchRoadPattern(int x, int y) const
{
    static constexpr int kEdges[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    if (!IsRoadCell(x, y)) return -1;
    int roads = 0, last = -1;
    for (int i = 0; i < 4; ++i) {
        const int nx = x + kEdges[i][0], ny = y + kEdges[i][1];
        if (!OnMap(nx, ny)) return -1;
        if (IsRoadCell(nx, ny)) {
            ++roads;
            last = i;
        }
    }
    if (roads == 0) return -2;
    return roads == 1 ? last : -1;
}

// The pattern -1 also stands for cells that are no road, so that is tested separately. Dead ends
// and lone road cells do not count.
int CStationDevelopment::IsThroughRoad(int x, int y) const
{
    return IsRoadCell(x, y) && MatchRoadPattern(x, y) == -1 ? 1 : 0;
}

// Tests one cell per side, next to a corner of the footprint (x0, y0) to (x1, y1). For (10, 10) to
// (11, 11), side 0 looks at (11, 12) and side 3 at (9, 10).
int CStationDevelopment::HasRoadOnSide(int x0, int y0, int x1, int y1, int side) const
{
    switch (side) {
    case 0: return IsThroughRoad(x1, y1 + 1);
    case 1: return IsThroughRoad(x1 + 1, y1);
    case 2: return IsThroughRoad(x0, y0 - 1);
    case 3: return IsThroughRoad(x0 - 1, y0);
    default: return 0;
    }
}

int CStationDevelopment::HasRoadContact(int x0, int y0, int x1, int y1) const
{
    for (int side = 0; side < 4; ++side)
        if (HasRoadOnSide(x0, y0, x1, y1, side)) return 1;
    return 0;
}

// Adds up `weight` over the occupied ground cells the stamp covers. The stamp's own weight merely
// selects cells and does not multiply the result.
int CStationDevelopment::CountInStamp(int k, int x, int y, int (*weight)(int code, int subtype)) const
{
    if (k < 0 || k >= STAMP_KERNEL_COUNT || !weight) return 0;
    const int h = g_StampKernels[k].half;
    int sum = 0;
    for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx) {
            if (GetStampWeight(k, dx, dy) == 0 || !OnMap(x + dx, y + dy)) continue;
            const BYTE* cell = GroundCell(x + dx, y + dy);
            if (cell && cell[0] != CELL_EMPTY) sum += weight(cell[0], cell[1]);
        }
    return sum;
}

// Finds the matching cell with the highest stamp weight, the first in row order on a tie. A
// negative subtype matches any. *bx and *by are written only when something is found.
int CStationDevelopment::FindBestInStamp(int k, int x, int y, int code, int subtype, int* bx, int* by) const
{
    if (k < 0 || k >= STAMP_KERNEL_COUNT) return 0;
    const int h = g_StampKernels[k].half;
    int best = 0;
    for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx) {
            const int w = GetStampWeight(k, dx, dy);
            if (w <= best || !OnMap(x + dx, y + dy)) continue;
            const BYTE* cell = GroundCell(x + dx, y + dy);
            if (!cell || cell[0] != code || (subtype >= 0 && cell[1] != subtype)) continue;
            best = w;
            *bx = x + dx;
            *by = y + dy;
        }
    return best > 0 ? 1 : 0;
}

// ---- Station queries --------------------------------------------------------------------------

int CStationDevelopment::RankStations(int category, DevelopmentRecord** out, int max)
{
    if (!out || max <= 0) return 0;
    struct Entry {
        int value;
        DevelopmentRecord* record;
    };
    // One entry per station slot, so the loop cannot overrun it.
    Entry entries[DEV_STATION_SLOTS];
    int n = 0;
    for (int slot = 0; slot < DEV_STATION_SLOTS; ++slot) {
        DevelopmentRecord& r = m_Records[slot];
        if (!StationInUse(StationSlot(slot)) || !StationMatches(r, category)) continue;
        entries[n++] = {FrontTotal(r) / NearbyDivisor(r), &r};
    }
    // The stable sort keeps stations of equal value in slot order, which makes the ranking
    // repeatable.
    std::stable_sort(entries, entries + n, [](const Entry& a, const Entry& b) { return a.value > b.value; });
    n = std::min(n, max);
    for (int i = 0; i < n; ++i)
        out[i] = entries[i].record;
    return n;
}

int CStationDevelopment::FindTopStation(int category, int* x, int* y, int* layer)
{
    const DevelopmentRecord* best = nullptr;
    for (int slot = 0; slot < DEV_STATION_SLOTS; ++slot) {
        const DevelopmentRecord& r = m_Records[slot];
        if (!StationInUse(StationSlot(slot)) || !StationMatches(r, category)) continue;
        if (!best || FrontTotal(r) > FrontTotal(*best)) best = &r;
    }
    // A best station with nothing in its area counts as none; the outputs then stay untouched.
    if (!best || FrontTotal(*best) <= 0) return 0;
    *x = best->m_iX;
    *y = best->m_iY;
    *layer = best->m_iLayer;
    return 1;
}

// Collects places beside the station where cars may stand: up to three for a country station, up
// to six for a city one. Points off the map are dropped, so there may be fewer.
int CStationDevelopment::FindStationCarPoints(int (*points)[2], int max)
{
    struct Vectors {
        int a[2], c[2], p[3][2];
    };
    static constexpr Vectors kByOrientation[4] = {
        {{0, -1}, {0, 0}, {{-2, 1}, {0, 1}, {-4, 1}}},
        {{-1, 0}, {0, 0}, {{1, -2}, {1, -4}, {1, 0}}},
        {{0, 1}, {0, 1}, {{-2, -6}, {-4, -6}, {0, -6}}},
        {{1, 0}, {1, 0}, {{-6, -2}, {-6, 0}, {-6, -4}}},
    };
    const StationRecord* s = m_pStation;
    if (!s || (s->style != DEV_KIND_COUNTRY && s->style != DEV_KIND_CITY)) return 0;
    const Vectors& v = kByOrientation[StationOrientation(s)];
    const int n = std::clamp(s->tracks, 1, 5);
    // Depends on the position alone, so a station gets the same shift every time: x 6 and y 9 give
    // (2 + 9) % 5 = 1.
    const int jitter = ((s->x % 4 + 4) % 4 + s->y) % 5;
    int count = 0;
    const auto add = [&](int x, int y, bool jittered) {
        if (jittered) {
            const int px = x;
            x = px + LogisticHash(y * 256 + px, 5) - 3;
            y = y + jitter - 3;
        }
        if (OnMap(x, y) && count < max) {
            points[count][0] = x;
            points[count][1] = y;
            ++count;
        }
    };
    // The offsets are laid out for five tracks; each missing track shifts the point by one along
    // `c`. Orientation 2 with three tracks puts point 0 at y + 2 - 6.
    const auto base = [&](int i, int* x, int* y) {
        *x = s->x + v.c[0] * (5 - n) + v.p[i][0];
        *y = s->y + v.c[1] * (5 - n) + v.p[i][1];
    };
    if (s->style == DEV_KIND_COUNTRY) {
        int qx, qy;
        base(1, &qx, &qy);
        add(qx, qy, false);
        add(qx, qy, true);
        add(qx + v.a[0] * (n + 2), qy + v.a[1] * (n + 2), true);
    } else {
        for (int i = 0; i < 3; ++i) {
            int qx, qy;
            base(i, &qx, &qy);
            add(qx, qy, true);
            // The partner point lies across the tracks, n + 2 cells along `a`.
            add(qx + v.a[0] * (n + 2), qy + v.a[1] * (n + 2), true);
        }
    }
    return count;
}

int CStationDevelopment::GetStationCarCells(RoadPos* out, int max)
{
    constexpr int kMaxPoints = 32, kWanted = 6, kStraightRoadStamp = 1;
    if (!out || max <= 0 || !m_pStation) return 0;
    int points[kMaxPoints][2];
    const int n = FindStationCarPoints(points, kMaxPoints);
    int found = 0;
    const auto take = [&](int x, int y) { out[found++] = RoadPos{int16_t(x), int16_t(y), int16_t(LandLevel(x, y))}; };
    const auto straightRoad = [](const BYTE* c) { return c && c[0] == CELL_ROAD && c[1] == 0; };
    // A point without a straight road under it takes the best one within the stamp. Nothing
    // filters repeats, so two points may yield the same cell.
    for (int i = 0; i < n && found < max; ++i) {
        const int x = points[i][0], y = points[i][1];
        int bx = 0, by = 0;
        if (straightRoad(GroundCell(x, y)))
            take(x, y);
        else if (FindBestInStamp(kStraightRoadStamp, x, y, CELL_ROAD, 0, &bx, &by))
            take(bx, by);
    }
    // Each random try counts whether it hits or not: with two cells found, four tries follow,
    // around cells from 5 before to 4 past the station on each axis.
    for (int attempts = kWanted - found; attempts > 0 && found < max; --attempts) {
        const int x = m_pStation->x + RandMod(10) - 5;
        const int y = m_pStation->y + RandMod(10) - 5;
        int bx = 0, by = 0;
        if (FindBestInStamp(kStraightRoadStamp, x, y, CELL_ROAD, 0, &bx, &by)) take(bx, by);
    }
    return found;
}
