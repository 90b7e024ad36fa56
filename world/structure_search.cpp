// The subsidiary search: the company's own buildings of the wanted
// category, found by an incremental scan of the structure records (rows of
// the whole map, or a square spiral around the view centre when the search
// keeps to the screen) and listed for the subsidiary window.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "world/cell_queries.h"
#include "world/structure_records.h"
#include "world/world_hooks.h"

StructureSearchState g_StructureSearch;

namespace {

constexpr int OPTION_SCREEN_LIMIT = 68;
constexpr int SEARCH_MIN_ROWS = 13;
// Equals 256 x 256, so one call can cover the whole map. The spiral needs less: two legs of each
// length from 1 to 100 make 10,100 cells.
constexpr int SEARCH_RESTART_BUDGET = 65536;
constexpr int SEARCH_STEP_BUDGET = 512;
constexpr int SPIRAL_MAX_STEP = 100;
constexpr int kSpiralDx[4] = {1, 0, -1, 0};
constexpr int kSpiralDy[4] = {0, 1, 0, -1};

// Next free slot of the pass in progress. It is separate from count, which keeps the size of the
// last finished pass until EndPass publishes the new one, while the entries themselves are
// overwritten in place.
int g_FillIndex = 0;

bool ScreenLimited() { return GetOptionValue(OPTION_SCREEN_LIMIT) == 1; }

void ViewCentre(int* x, int* y)
{
    if (GetWorldHooks().getMapViewCentreCell) {
        GetWorldHooks().getMapViewCentreCell(x, y);
    } else {
        *x = STRUCTURE_GRID / 2;
        *y = STRUCTURE_GRID / 2;
    }
}

bool InsideScreen(int x, int y, int level)
{
    const StructureSearchState& s = g_StructureSearch;
    // The window moves with the ground level of the tested cell: level 10 shifts it by 6 cells in
    // x and 8 in y, as integer division drops the rest.
    const int sx = level * 62 / 100, sy = level * 85 / 100;
    const int x0 = std::min(s.cornersX[0], s.cornersX[3]) + sx, x1 = std::max(s.cornersX[0], s.cornersX[3]) + sx;
    const int y0 = std::min(s.cornersY[1], s.cornersY[2]) + sy, y1 = std::max(s.cornersY[1], s.cornersY[2]) + sy;
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

void EndPass()
{
    StructureSearchState& s = g_StructureSearch;
    // Clears what a longer earlier pass left behind: if 20 entries shrink to 12, slots 12 to 19
    // are emptied.
    for (int i = g_FillIndex; i < STRUCTURE_SEARCH_MAX; ++i)
        s.entries[i] = StructureSearchEntry{};
    s.count = g_FillIndex;
    s.shownRows = std::max(s.count, SEARCH_MIN_ROWS);
    g_FillIndex = 0;
}

void Consider(int x, int y)
{
    StructureSearchState& s = g_StructureSearch;
    // The spiral can leave the map, so the coordinates must be checked before they index the
    // records. On the map they are 0..255 and fit the BYTE fields of an entry.
    if (x < 0 || y < 0 || x >= STRUCTURE_GRID || y >= STRUCTURE_GRID || g_FillIndex >= STRUCTURE_SEARCH_MAX)
        return;
    const CellStructureRecord& r = g_CellStructureRecords[x][y];
    if (!r.tracked || GetStructureCategory(r.code) != s.wantedCategory)
        return;
    if (!IsMarkedStructureCell(g_pCellMap, x, y, r.level))
        return;
    if (ScreenLimited() && !InsideScreen(x, y, r.level))
        return;
    s.entries[g_FillIndex++] = StructureSearchEntry{1, BYTE(x), BYTE(y), BYTE(r.orientation)};
}

// Moves the spiral one cell; false when it is exhausted.
bool SpiralStep()
{
    StructureSearchState& s = g_StructureSearch;
    s.cursorX += kSpiralDx[s.direction];
    s.cursorY += kSpiralDy[s.direction];
    // A leg ends after stepLength cells, and every second turn lengthens the legs, giving 1, 1, 2,
    // 2, 3, 3 and so on. From (0,0) the cursor visits (1,0), (1,1), (0,1), (-1,1), (-1,0),
    // (-1,-1).
    if (++s.stepsTaken >= s.stepLength) {
        s.stepsTaken = 0;
        s.direction = (s.direction + 1) & 3;
        if (++s.turns % 2 == 0)
            ++s.stepLength;
    }
    return s.stepLength <= SPIRAL_MAX_STEP;
}

const StructureSearchEntry* Entry(int i)
{
    if (i < 0 || i >= g_StructureSearch.count || !g_StructureSearch.entries[i].valid)
        return nullptr;
    return &g_StructureSearch.entries[i];
}

const CellStructureRecord* EntryRecord(int i)
{
    // An entry holds only the position, so the figures are read from the cell's present record and
    // not from the time of the scan.
    const StructureSearchEntry* e = Entry(i);
    return e ? GetStructureRecord(e->x, e->y) : nullptr;
}

}  // namespace

void RestartStructureSearch()
{
    StructureSearchState& s = g_StructureSearch;
    // The corners must be fetched before the scan below, because InsideScreen tests each candidate
    // against them.
    if (GetWorldHooks().getViewCornerCells) {
        GetWorldHooks().getViewCornerCells(s.cornersX, s.cornersY);
    } else {
        const int xs[4] = {0, 255, 0, 255}, ys[4] = {0, 0, 255, 255};
        std::memcpy(s.cornersX, xs, sizeof xs);
        std::memcpy(s.cornersY, ys, sizeof ys);
    }
    std::memset(s.entries, 0, sizeof s.entries);
    s.count = 0;
    s.shownRows = SEARCH_MIN_ROWS;
    s.closed = 0;
    s.scanned = 0;
    s.direction = 0;
    s.stepLength = 1;
    s.stepsTaken = 0;
    s.turns = 0;
    g_FillIndex = 0;
    if (ScreenLimited()) {
        ViewCentre(&s.centreX, &s.centreY);
        s.cursorX = s.centreX;
        s.cursorY = s.centreY;
    } else {
        s.cursorX = s.cursorY = 0;
    }
    // The large budget lets this one call finish a pass, so the list is filled on return. Later
    // calls go on with 512 cells each, which takes 128 calls for the whole map.
    s.budget = SEARCH_RESTART_BUDGET;
    StepStructureSearch();
    s.budget = SEARCH_STEP_BUDGET;
}

void StepStructureSearch()
{
    StructureSearchState& s = g_StructureSearch;
    if (s.closed)
        return;
    const bool spiral = ScreenLimited();
    for (int n = 0; n < s.budget; ++n) {
        Consider(s.cursorX, s.cursorY);
        // A full list ends the pass early. The spiral then stays closed until the next restart,
        // while the map scan begins again at (0,0) on the next call, so matches beyond the first
        // 200 are not listed.
        if (g_FillIndex >= STRUCTURE_SEARCH_MAX) {
            EndPass();
            if (spiral)
                s.closed = 1;
            else
                s.cursorX = s.cursorY = 0;
            return;
        }
        if (spiral) {
            if (!SpiralStep()) {
                EndPass();
                s.closed = 1;
                return;
            }
        } else if (++s.cursorX >= STRUCTURE_GRID) {
            s.cursorX = 0;
            if (++s.cursorY >= STRUCTURE_GRID) {
                s.cursorY = 0;
                EndPass();
            }
        }
    }
}

void RefreshStructureSearchOnScroll()
{
    const auto& follows = GetWorldHooks().subsidiaryWindowFollowsView;
    // Without the screen limit the list does not depend on the view, so scrolling needs no new
    // search.
    if (!follows || !follows() || !ScreenLimited())
        return;
    int x = 0, y = 0;
    ViewCentre(&x, &y);
    StructureSearchState& s = g_StructureSearch;
    const bool moved = x != s.lastCentreX || y != s.lastCentreY;
    s.lastCentreX = x;
    s.lastCentreY = y;
    if (moved)
        RestartStructureSearch();
}

int GetSearchEntryCode(int i)
{
    const CellStructureRecord* r = EntryRecord(i);
    return r ? r->code : 0;
}

int GetSearchEntrySubtype(int i)
{
    const CellStructureRecord* r = EntryRecord(i);
    return r ? r->subtype : 0;
}

int GetSearchEntryOrientation(int i)
{
    const StructureSearchEntry* e = Entry(i);
    return e ? e->orientation : 0;
}

int64_t GetSearchEntryPrice(int i)
{
    const CellStructureRecord* r = EntryRecord(i);
    return r ? int64_t(r->price) * 10000 : 0;
}

int64_t GetSearchEntryRevenue(int i)
{
    const CellStructureRecord* r = EntryRecord(i);
    return r ? int64_t(r->revenue) * 10000 : 0;
}

int64_t GetSearchEntryCost(int i)
{
    const CellStructureRecord* r = EntryRecord(i);
    return r ? int64_t(r->cost) * 10000 : 0;
}

int64_t GetSearchEntryProfit(int i)
{
    const CellStructureRecord* r = EntryRecord(i);
    // This is the current year's revenue minus cost, not the record's accumulated profit field.
    // Widening to 64 bits first keeps the multiplication from overflowing.
    return r ? (int64_t(r->revenue) - r->cost) * 10000 : 0;
}

int64_t GetSearchEntryValue(int i)
{
    const StructureSearchEntry* e = Entry(i);
    return e ? GetStructureValue(e->x, e->y) : 0;
}

// Takes 80 percent and rounds down to whole hundreds: 1234567 gives 123456, then 987648, then
// 987600.
int64_t GetListedStructurePrice(int i) { return GetSearchEntryValue(i) / 10 * 8 / 100 * 100; }

int FindSearchEntryForCell(int code, int x, int y)
{
    const int category = GetStructureCategory(code);
    if (category < 0)
        return -1;
    g_StructureSearch.wantedCategory = category;
    // The loop below relies on the restart having finished a pass. The new category stays in force
    // even when the cell is not found, for example because 200 other buildings filled the list
    // first.
    RestartStructureSearch();
    for (int i = 0; i < g_StructureSearch.count; ++i) {
        const StructureSearchEntry& e = g_StructureSearch.entries[i];
        if (e.valid && e.x == x && e.y == y)
            return i;
    }
    return -1;
}
