/*
 * Lays out factories as a head cell with pile cells near it, sets them on the cell map and fills
 * the piles unit by unit. Constant tables indexed by size and orientation supply the geometry.
 * PlaceFactoryComplex writes the head and its empty piles; GrowFactoryMaterialsBy later finds
 * heads by scanning the map and works out the same pile cells again through GetFactoryPileCells. A
 * change to the tables therefore also moves where factories already standing look for their piles.
 * The stock itself lives in the subtype byte of the pile cells, not in the grid object.
 */
#include "world/factory_growth.h"

#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "platform/system/file.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/city_statistics.h"
#include "world/land.h"

namespace {

struct FactoryLayout {
    int w, h;
    bool swapped;  // w and h exchanged for odd orientations
    int dx[4], dy[4];
};

// The outputs are written only when 1 is returned. Odd orientations exchange w and h where the
// table asks for it: kComplexes with size 1 and orientation 1 gives 2 columns by 5 rows with
// offsets 0, 0.
int Answer(const FactoryLayout* table, int size, int orientation, int* w, int* h, int* dx, int* dy)
{
    if (size < 0 || size > 2 || orientation < 0 || orientation > 3) return 0;
    const FactoryLayout& l = table[size];
    const bool swap = l.swapped && (orientation & 1);
    *w = swap ? l.h : l.w;
    *h = swap ? l.w : l.h;
    *dx = l.dx[orientation];
    *dy = l.dy[orientation];
    return 1;
}

// Small 2 x 1, medium 2 x 2, large 4 x 2.
constexpr FactoryLayout kPileAreas[3] = {
    {2, 1, true, {-1, 1, -1, -1}, {1, -1, -1, -1}},
    {2, 2, false, {1, -1, -4, -1}, {-1, -4, -1, 1}},
    {4, 2, true, {-3, 1, -3, -3}, {1, -3, -3, -3}},
};
constexpr FactoryLayout kComplexes[3] = {
    {2, 2, false, {0, -1, 0, 0}, {-1, 0, 0, 0}},
    {5, 2, true, {-2, 0, 0, 0}, {0, 0, 0, -2}},
    {4, 4, false, {0, -2, 0, 0}, {-2, 0, 0, 0}},
};
constexpr FactoryLayout kComplexDraws[3] = {
    {2, 2, false, {0, 0, 0, 1}, {0, 0, 1, 0}},
    {5, 2, true, {0, 2, 0, 0}, {0, 0, 2, 0}},
    {4, 4, false, {0, 0, 2, 0}, {0, 0, 0, 2}},
};
constexpr FactoryLayout kPileAreasB[3] = {
    {2, 1, true, {0, 1, 0, 0}, {1, 0, 0, 0}},
    {2, 2, false, {3, 0, 0, 0}, {0, 0, 0, 3}},
    {4, 2, true, {0, 2, 0, 0}, {2, 0, 0, 0}},
};

// Pile cells relative to the head in filling order, [size][orientation].
struct PileOrder {
    int count;
    int d[8][2];
};
// Each list covers exactly the rectangle kPileAreas gives for that size and orientation, so the
// two tables must change together. The count equals w * h: 2, 4 or 8.
constexpr PileOrder kPileOrder[3][4] = {
    {{2, {{-1, 1}, {0, 1}}}, {2, {{1, -1}, {1, 0}}}, {2, {{-1, -1}, {0, -1}}}, {2, {{-1, -1}, {-1, 0}}}},
    {{4, {{2, -1}, {1, -1}, {2, 0}, {1, 0}}},
     {4, {{-1, -4}, {0, -4}, {-1, -3}, {0, -3}}},
     {4, {{-4, -1}, {-3, -1}, {-4, 0}, {-3, 0}}},
     {4, {{0, 2}, {-1, 2}, {0, 1}, {-1, 1}}}},
    {{8, {{-3, 2}, {-2, 2}, {-1, 2}, {0, 2}, {-3, 1}, {-2, 1}, {-1, 1}, {0, 1}}},
     {8, {{2, -3}, {1, -3}, {2, -2}, {1, -2}, {2, -1}, {1, -1}, {2, 0}, {1, 0}}},
     {8, {{-3, -3}, {-2, -3}, {-1, -3}, {0, -3}, {-3, -2}, {-2, -2}, {-1, -2}, {0, -2}}},
     {8, {{-3, -3}, {-2, -3}, {-3, -2}, {-2, -2}, {-3, -1}, {-2, -1}, {-3, 0}, {-2, 0}}}},
};

// Subtypes 0..2 mark a head under the same cell code, so an empty pile starts at 3 and eight units
// bring it to 11.
constexpr int kPileFirst = 3;
constexpr int kPileFull = 11;

}  // namespace

int GetFactoryPileLayout(int size, int orientation, int* w, int* h, int* dx, int* dy)
{
    return Answer(kPileAreas, size, orientation, w, h, dx, dy);
}

int GetFactoryComplexLayout(int size, int orientation, int* w, int* h, int* dx, int* dy)
{
    return Answer(kComplexes, size, orientation, w, h, dx, dy);
}

int GetFactoryComplexDrawLayout(int size, int orientation, int* w, int* h, int* dx, int* dy)
{
    return Answer(kComplexDraws, size, orientation, w, h, dx, dy);
}

int GetFactoryPileLayoutB(int size, int orientation, int* w, int* h, int* dx, int* dy)
{
    return Answer(kPileAreasB, size, orientation, w, h, dx, dy);
}

// Cells can fall off the map near its edges, so callers test the range themselves. A medium
// factory with orientation 1 at (10, 20) yields (9, 16), (10, 16), (9, 17), (10, 17).
int GetFactoryPileCells(int size, int orientation, int x, int y, int cellsX[8], int cellsY[8])
{
    if (size < 0 || size > 2 || orientation < 0 || orientation > 3) return 0;
    const PileOrder& order = kPileOrder[size][orientation];
    for (int i = 0; i < order.count; ++i) {
        cellsX[i] = x + order.d[i][0];
        cellsY[i] = y + order.d[i][1];
    }
    return order.count;
}

void ResetFactoryGrowthGrid(CFactoryGrowthGrid* grid)
{
    if (!grid) return;
    grid->m_iVersion = 1;
    grid->m_iColumnBlock = grid->m_iRowBlock = 0;
    std::memset(grid->m_Cells, 0, sizeof grid->m_Cells);
}

void GrowFactoryMaterials(CFactoryGrowthGrid* grid) { GrowFactoryMaterialsBy(grid, g_nGameStepMs); }

// The step matters only as zero or not zero: a longer one adds no further units. Neither hour nor
// day is tested here, so the caller sets the pace.
void GrowFactoryMaterialsBy(CFactoryGrowthGrid* grid, int64_t step)
{
    CCellMap* map = g_pCellMap;
    if (!grid || !map || !map->m_pCells || step == 0) return;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const BYTE* land = GetLandCellBytes(x, y);
            if (land[LC_SLOPED] != 0 || (land[LC_KIND] & 3) != 0) continue;
            const int level = GetLandGroundLevel(x, y);
            const BYTE* cell = map->Cell(level, x, y);
            if (cell[0] != CELL_FACTORY) continue;
            const int size = cell[1];
            BookFactoryUpkeepA(size, x, y, level, 1);
            int px[8], py[8];
            // A pile cell also passes the CELL_FACTORY test, but its subtype of 3 or more is no
            // valid size, so n is 0 and nothing grows from it.
            const int n = GetFactoryPileCells(size, cell[2] & 3, x, y, px, py);
            for (int i = 0; i < n; ++i) {
                if (px[i] < 0 || px[i] > 255 || py[i] < 0 || py[i] > 255) continue;
                BYTE* pile = map->Cell(GetLandGroundLevel(px[i], py[i]), px[i], py[i]);
                if (pile[0] != CELL_FACTORY || pile[1] < kPileFirst || pile[1] >= kPileFull) continue;
                // One unit per factory and call. With a small factory's piles at subtypes 11 and
                // 5, the full first one is skipped and the second becomes 6, which is three units.
                ++pile[1];
                BookFactoryUpkeepB(size, x, y, level, 1);
                break;
            }
        }
    }
    // The cursor spans a single block, so from 0 both counters wrap straight back to 0 and each
    // call covers the whole map.
    if (++grid->m_iColumnBlock >= 1) {
        grid->m_iColumnBlock = 0;
        if (++grid->m_iRowBlock >= 1) grid->m_iRowBlock = 0;
    }
}

BOOL WriteFactoryGrowthFile(const CFactoryGrowthGrid* grid, CFile& file)
{
    if (!grid) return FALSE;
    const int32_t head[3] = {grid->m_iVersion, grid->m_iColumnBlock, grid->m_iRowBlock};
    return file.Write(head, sizeof head) && file.Write(grid->m_Cells, sizeof grid->m_Cells) ? TRUE : FALSE;
}

BOOL ReadFactoryGrowthFile(CFactoryGrowthGrid* grid, CFile& file)
{
    if (!grid) return FALSE;
    int32_t head[3] = {};
    static_assert(sizeof head + sizeof grid->m_Cells == FACTORY_GRID_FILE_SIZE);
    if (file.Read(head, sizeof head) != sizeof head) return FALSE;
    // The cells go into a buffer first, because a short read directly into the grid would leave it
    // half replaced.
    std::vector<BYTE> cells(sizeof grid->m_Cells);
    if (file.Read(cells.data(), UINT(cells.size())) != cells.size()) return FALSE;
    grid->m_iVersion = head[0];
    grid->m_iColumnBlock = head[1];
    grid->m_iRowBlock = head[2];
    std::memcpy(grid->m_Cells, cells.data(), cells.size());
    return TRUE;
}

BOOL PlaceFactoryComplex(CCellMap* map, int size, int orientation, int x, int y, int layer)
{
    int w = 0, h = 0, dx = 0, dy = 0;
    if (!map || !map->m_pCells || !GetFactoryComplexLayout(size, orientation, &w, &h, &dx, &dy)) return FALSE;
    if (x - w + 1 < 0 || y - h + 1 < 0 || x > 255 || y > 255 || layer < 0 || layer > 15) return FALSE;
    // Every cell of the area is tested before the first one is written, so a refusal leaves no
    // partial factory behind.
    for (int cy = y - h + 1; cy <= y; ++cy)
        for (int cx = x - w + 1; cx <= x; ++cx) {
            const BYTE* land = GetLandCellBytes(cx, cy);
            if (land[LC_SLOPED] != 0 || (land[LC_KIND] & 3) != 0 || GetLandGroundLevel(cx, cy) != layer) return FALSE;
        }
    // A medium factory with orientation 0 anchored at (100, 50) covers columns 96..100 and rows
    // 49..50; its head goes to (98, 50) and its piles to columns 99 and 100.
    const int hx = x + dx, hy = y + dy;
    PlaceCellObject(map, CELL_FACTORY, size, orientation, hx, hy, layer, 0, 0);
    RecordCellChange(hx, hy, layer);
    int px[8], py[8];
    const int n = GetFactoryPileCells(size, orientation, hx, hy, px, py);
    for (int i = 0; i < n; ++i) {
        if (px[i] < 0 || px[i] > 255 || py[i] < 0 || py[i] > 255) continue;
        PlaceCellObject(map, CELL_FACTORY, kPileFirst, orientation, px[i], py[i], layer, px[i] - hx, py[i] - hy);
        RecordCellChange(px[i], py[i], layer);
    }
    return TRUE;
}
