/*
 * Prices the clearing of map cells and the pieces of a planned construction. The area functions
 * record cell changes, EstimateChanges takes a working copy of that list, and
 * EstimateChangeListCost charges removal, land and refund per entry by mode and kind of cell.
 * Results travel through globals: g_EstimateResult holds the sums, and ShowResults copies five of
 * them into g_EstimateShown. The second path needs CommitCellEvents first, because
 * SumEventPiecePrices and EstimateEventCells read the committed copy of the event list.
 */
#include "world/cost_estimate.h"

#include <cstring>

#include "core/engine.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/cell_queries.h"
#include "world/finances.h"
#include "world/land.h"
#include "world/structure_records.h"
#include "graphics/piece_groups.h"
#include "world/track_pieces.h"

EstimateResult g_EstimateResult;
int64_t g_EstimateShown[5];
PieceEstimate g_PieceEstimate;
CellChangeList g_EstimateChanges;
CellEventList g_CommittedEvents;

namespace {

// What an entry is charged, by mode and by the kind of cell.
enum EntryCharge : int {
    CHARGE_REMOVAL_20 = 1,  // 20 % of the price
    CHARGE_REMOVAL = 2,     // GetRemovalCost
    CHARGE_LAND = 4,
    CHARGE_REFUND = 8,
    CHARGE_POSITIVE_CODE = 16,  // only for a code above 0
};
// Column index of kCharges, so the values must keep the table's column order. The railway column
// is 0 in all three rows: such entries are read and counted but cost nothing.
enum EntryKind : int { KIND_OWNED = 0, KIND_FOREIGN = 1, KIND_RAILWAY = 2, KIND_OTHER = 3 };
// [mode 3, mode 0, other modes][kind]
constexpr int kCharges[3][4] = {
    {CHARGE_REMOVAL_20 | CHARGE_REFUND, CHARGE_REMOVAL_20 | CHARGE_LAND | CHARGE_REFUND, 0,
     CHARGE_REMOVAL | CHARGE_LAND | CHARGE_REFUND | CHARGE_POSITIVE_CODE},
    {CHARGE_REMOVAL_20, CHARGE_REMOVAL | CHARGE_LAND, 0, CHARGE_LAND},
    {CHARGE_REFUND, CHARGE_REMOVAL | CHARGE_LAND | CHARGE_REFUND, 0,
     CHARGE_REMOVAL | CHARGE_LAND | CHARGE_REFUND | CHARGE_POSITIVE_CODE},
};

int GroundLevel(int x, int y)
{
    // Without land data or off the 256 x 256 map the ground counts as level 0, so prices there
    // depend on the level alone.
    return g_Land && x >= 0 && y >= 0 && x < 256 && y < 256 ? g_Land->m_Grid.Cell(x, y)[LC_LEVEL] : 0;
}

// Orientation of the object whose anchor is the entry's cell.
int EntryOrientation(const CellChangeEntry& e)
{
    if (!g_pCellMap || !g_pCellMap->m_pCells || e.level >= CELLMAP_LEVELS)
        return 0;
    // The low two bits of the cell's third byte are the orientation, 0..3.
    return GetCellAddress(g_pCellMap, e.level, e.x, e.y)[2] & 3;
}

// Copies up to and including the first unused entry. That entry ends the list for
// EstimateChangeListCost, which stops at it and does not look at the count.
void CopyChangeList()
{
    std::memset(&g_EstimateChanges, 0, sizeof g_EstimateChanges);
    int n = 0;
    while (n < CELL_CHANGE_MAX) {
        g_EstimateChanges.entries[n] = g_CellChangeList.entries[n];
        if (!g_CellChangeList.entries[n++].used)
            break;
    }
    g_EstimateChanges.count = g_CellChangeList.count;
}

void ShowResults()
{
    g_EstimateShown[0] = g_EstimateResult.total;
    g_EstimateShown[1] = g_EstimateResult.reserved;
    g_EstimateShown[2] = g_EstimateResult.removal;
    g_EstimateShown[3] = g_EstimateResult.purchase;
    g_EstimateShown[4] = g_EstimateResult.refund;
}

// The price-table row of a piece of the event list.
void PiecePriceRow(int code, int piece, int* priceCode, int* priceSubtype)
{
    *priceCode = code;
    *priceSubtype = piece;
    // Codes other than rail are their own price row. A rail piece is priced by family and variant
    // or, failing that, by its piece group.
    if (code != CELL_RAIL)
        return;
    int family = -1, variant = 0;
    GetTrackPieceFamily(piece, &family, &variant);
    // The family and variant count only when they lead back to the same piece; otherwise the group
    // row below is used.
    if (family >= 0 && family <= 10 && GetTrackPieceId(variant, family) == piece) {
        *priceCode = STRUCTURE_PRICE_TRACK_FAMILY_CODE + family;
        *priceSubtype = variant;
    } else {
        *priceCode = STRUCTURE_PRICE_PIECE_GROUP_CODE;
        *priceSubtype = GetPieceGroup(piece);
    }
}

}  // namespace

// The anchor is the object's highest column and row, so the area reaches back from it: x = 10 with
// width 3 gives columns 8..10. Mode 2, or a size that is not positive, prices the anchor cell
// alone.
void EstimateObjectAreaCost(int orientation, int code, int subtype, int mode, int x, int y, int level)
{
    int w = 1, h = 1;
    GetCellObjectSize(g_PieceTypeTable, orientation, code, subtype, &w, &h);
    if (w <= 0 || h <= 0 || mode == 2)
        w = h = 1;
    EstimateRectCost(x - w + 1, x, y - h + 1, y, level, mode);
}

// The order matters: recording fills the change list, EstimateChanges prices it, and the last call
// publishes the new sums.
void EstimateRectCost(int x0, int x1, int y0, int y1, int level, int mode)
{
    RecordCellChangesInRect(x0, x1, y0, y1, level);
    EstimateChanges(mode);
    ShowResults();
}

void EstimateGroundRectCost(int x0, int x1, int y0, int y1, int mode)
{
    RecordCellChangesOnGround(x0, x1, y0, y1);
    EstimateChanges(mode);
    ShowResults();
}

void EstimateChanges(int mode)
{
    // This runs before the new estimate, so it publishes the sums of the previous one.
    ShowResults();
    if (g_PlaceError == 0) {
        CopyChangeList();
        EstimateChangeListCost(0, mode);
    } else {
        std::memset(&g_EstimateChanges, 0, sizeof g_EstimateChanges);
    }
}

int64_t EstimateChangeListCost(int book, int mode)
{
    // Cleared before the error test, so a placement error leaves zeros and not the sums of an
    // earlier run.
    g_EstimateResult = EstimateResult{};
    if (g_PlaceError)
        return 0;
    // Picks the row of kCharges: mode 3 takes row 0, mode 0 takes row 1, and other modes take row
    // 2.
    const int table = mode == 3 ? 0 : mode == 0 ? 1 : 2;
    int read = 0;
    for (int i = 0; i < CELL_CHANGE_MAX; ++i) {
        const CellChangeEntry& e = g_EstimateChanges.entries[i];
        if (!e.used)
            break;
        ++read;
        const int c = e.code, s = e.subtype;
        int code = 0, subtype = 0, parameter = 0;
        // Just the answer matters here; the price follows the code and subtype recorded in the
        // entry. A material yard counts as owned even when its cell is not marked.
        const bool found = GetCellStructure(g_pCellMap, e.x, e.y, e.level, &code, &subtype, &parameter) != FALSE;
        EntryKind kind = KIND_OTHER;
        if (found)
            kind = (IsMarkedStructureCell(g_pCellMap, e.x, e.y, e.level) || c == CELL_MATERIAL_YARD) ? KIND_OWNED
                                                                                                      : KIND_FOREIGN;
        else if (c == CELL_STATION || c == CELL_RAIL || c >= STRUCTURE_PRICE_TRACK_FAMILY_CODE)
            kind = KIND_RAILWAY;
        int charges = kCharges[table][kind];
        if ((charges & CHARGE_POSITIVE_CODE) && c <= 0)
            charges = 0;
        int64_t R = 0, L = 0, F = 0;
        if (charges & (CHARGE_LAND | CHARGE_REFUND)) {
            const int64_t G = GetAreaLandPrice(EntryOrientation(e), c, s, 0, e.x, e.y);
            // With both flags set the land nets out at 40 %: a land price of 1,000 gives L = 1,000
            // and F = -600, so 400 remains.
            if (charges & CHARGE_LAND)
                L = G;
            if (charges & CHARGE_REFUND)
                F = -(G * 60 / 100);
        }
        // No row of kCharges sets both removal flags, so R is assigned at most once. A structure
        // price of 1,000 gives 200.
        if (charges & CHARGE_REMOVAL_20)
            R = GetStructurePrice(c, s) * 20 / 100;
        if (charges & CHARGE_REMOVAL)
            R = GetRemovalCost(c, 0, s);
        const int64_t cost = R + L + F;
        g_EstimateResult.removal += R;
        g_EstimateResult.purchase += L;
        g_EstimateResult.refund += F;
        if (book == 1)
            BookExpenseByCellCode(c, cost);
    }
    g_EstimateResult.total = g_EstimateResult.removal + g_EstimateResult.purchase + g_EstimateResult.refund;
    g_EstimateResult.entries = read;
    return g_EstimateResult.total;
}

// The price grows with the distance from the ground. One level above it costs 6 times the base,
// two levels 8 times; one level below costs 16 times, two levels 24 times.
int64_t GetCellLandPrice(int level, int book, int code, int subtype, int x, int y)
{
    const int h = level - GroundLevel(x, y);
    int64_t p = GetStructurePrice(code, subtype);
    if (h > 0)
        p = p * (h + 2) * 2;
    else if (h < 0)
        p = p * (8 - 8 * int64_t(h));
    if (book == 1)
        BookExpenseByCellCode(code, p);
    return p;
}

// Takes a snapshot: later changes to g_CellEventList do not reach the sums until the next commit.
void CommitCellEvents() { g_CommittedEvents = g_CellEventList; }

int64_t SumEventPiecePrices()
{
    int64_t sum = 0;
    for (int i = 0; i < g_CommittedEvents.count && i < CELL_EVENT_MAX; ++i) {
        const CellEventEntry& e = g_CommittedEvents.entries[i];
        // Unused entries and those with a5 equal to 1 are passed over here and in
        // EstimateEventCells, so both cover the same cells.
        if (!e.used || e.a5 == 1)
            continue;
        int code = 0, subtype = 0;
        PiecePriceRow(e.a1, e.a2, &code, &subtype);
        sum += GetCellLandPrice(e.level, 0, code, subtype, e.x, e.y);
    }
    g_PieceEstimate.total = sum;
    g_PieceEstimate.shown = sum;
    return sum;
}

void EstimateEventCells()
{
    // The change list is emptied first, so that the estimate covers the committed cells and
    // nothing recorded earlier.
    ClearCellChanges();
    for (int i = 0; i < g_CommittedEvents.count && i < CELL_EVENT_MAX; ++i) {
        const CellEventEntry& e = g_CommittedEvents.entries[i];
        if (e.used && e.a5 != 1)
            RecordCellChange(e.x, e.y, e.level);
    }
    EstimateChanges(3);
}

int64_t EstimateEdgeProjectCost(int book, int side, int flags, int x0, int x1, int y0, int y1)
{
    // Bits 0, 1 and 3 of each side.
    constexpr int64_t kFixed[2][3] = {{59136000000, 2656000000, 1215400000}, {991488000000, 3872000000, 2365700000}};
    // Side 1 takes the second row of fixed costs, and other values the first. Flags 3 on side 0
    // give 59,136,000,000 + 2,656,000,000 = 61,792,000,000.
    const int s = side == 1 ? 1 : 0;
    int64_t total = 0;
    if (flags & 1)
        total += kFixed[s][0];
    if (flags & 2)
        total += kFixed[s][1];
    if (flags & 8)
        total += kFixed[s][2];
    if (flags & 4) {
        // This estimate books nothing itself, so the booking below charges the strip once, within
        // the total. It does replace g_EstimateResult and the shown values.
        EstimateGroundRectCost(x0, x1, y0, y1, 3);
        total += g_EstimateResult.total;
    }
    if (book == 1) {
        AddLedgerValue(LV_RAILWAY_EXPENSE, total);
        AddFunds(-total);
    }
    return total;
}
