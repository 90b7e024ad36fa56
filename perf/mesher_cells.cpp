// Terrain cell builders over many random cut cells with a view that draws
// nothing: how many cells a second the builders prepare and emit.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "mesher/cell_builders.h"
#include "mesher/cell_geometry.h"
#include "perf/command_line.h"

namespace {

// Counts the draw calls and does nothing else with them, so the time measured is the builders'
// own. The counts are never reset and add up over every run that shares the view.
class NullView : public ICellMeshView {
public:
    long long polygons = 0, lines = 0;
    int DrawCellPolygons(int, int, const BYTE*, CellVertex*, const WORD*, int, int, int) override
    {
        ++polygons;
        return 1;
    }
    void DrawCellLines(D3DPRIMITIVETYPE, const CellVertex*, int, const WORD*, int) override { ++lines; }
    void GetCellScreenOrigin(int* x, int* y) const override
    {
        *x = -1200;
        *y = -800;
    }
    // Both grids answer yes, so a builder that asks does its line work too.
    BOOL IsGridLineOn() const override { return TRUE; }
    BOOL IsLevelGridOn() const override { return TRUE; }
    D3DCOLOR GetLineColour() const override { return 0xFF29E8CA; }
    // Puts the shade in the lowest byte under full alpha: 0x40 gives 0xFF000040.
    D3DCOLOR GetShadeColour(BYTE shade) const override { return 0xFF000000u | shade; }
};

// One prepared cell. Bit k of each mask stands for corner k, the same index as in heights and
// points.
struct Cell {
    uint8_t heights[4];
    float points[4][3];
    int split, levelA, levelB;
    uint8_t maskA, maskB;
};

// Random cells: two-class cells (class A below level A, class B at or above
// level B) or single-class cells (class B only).
std::vector<Cell> MakeCells(std::mt19937& rng, bool twoClass, int count)
{
    std::vector<Cell> cells;
    std::uniform_int_distribution<int> any(0, 48);
    // Draws until enough cells are accepted; rejected ones cost random numbers but leave no gap.
    while (static_cast<int>(cells.size()) < count) {
        Cell c{};
        for (auto& h : c.heights) h = static_cast<uint8_t>(any(rng));
        c.split = static_cast<int>(rng() & 1);
        c.levelA = std::uniform_int_distribution<int>(1, 11)(rng);
        // Level A stops at 11 so that a two-class cell still has room for a level B above it, at
        // most 12.
        c.levelB = std::uniform_int_distribution<int>(c.levelA + (twoClass ? 1 : 0), 12)(rng);
        for (int k = 0; k < 4; ++k) {
            // A level is four height units. With levels 3 and 5 and heights 10, 22, 14, 30, corner
            // 0 is under 12 (mask A = 1), corners 1 and 3 reach 20 (mask B = 10), and corner 2 is
            // in neither; the row code is 1 * 16 + 10 = 26.
            if (twoClass && c.heights[k] < 4 * c.levelA) c.maskA |= 1 << k;
            if (c.heights[k] >= 4 * c.levelB) c.maskB |= 1 << k;
        }
        // Level B lies above level A in two-class cells, so no corner is in both masks; with
        // neither mask empty, neither can be 0xF.
        if (twoClass ? (c.maskA == 0 || c.maskB == 0) : (c.maskB == 0)) continue;
        // Only cells that reach a builder: no 0xF beside another mask, and a
        // two-class code whose rows are present.
        if (twoClass && !mesher::FindTwoClassRow(c.maskA * 16 + c.maskB, c.split)) continue;
        mesher::MakeCornerPoints(c.heights, c.points);
        cells.push_back(c);
    }
    return cells;
}

double CellsPerSecond(const std::vector<Cell>& cells, int rounds, NullView& view)
{
    // Indexed directly by level, 0 to 12, hence 13 entries. They are filled before the clock
    // starts.
    static float quads[13][4][3];
    for (int l = 0; l <= 12; ++l) mesher::MakeLevelQuad(l, quads[l]);
    const int32_t flags[2] = {1, 1};
    BYTE landCell[12] = {};
    landCell[7] = 3;
    CellMeshContext ctx;
    ctx.m_pView = &view;
    ctx.m_piTriangleFlags = flags;
    ctx.m_pLandCell = landCell;
    ctx.m_fZoom = 0.75f;
    const auto start = std::chrono::steady_clock::now();
    long long n = 0;
    for (int r = 0; r < rounds; ++r) {
        int x = 0;
        for (const Cell& c : cells) {
            ctx.m_iDiagonal = c.split;
            ctx.m_iLevelA = c.levelA;
            ctx.m_iLevelB = c.levelB;
            ctx.m_byMaskA = c.maskA;
            ctx.m_byMaskB = c.maskB;
            ctx.m_pCornerHeights = c.heights;
            // The context only points into the cell and the quads, so both must stay alive and
            // unmoved through the draw call.
            ctx.m_pCornerPoints = c.points;
            ctx.m_pLevelQuadA = quads[c.levelA];
            ctx.m_pLevelQuadB = quads[c.levelB];
            // The second argument cycles through 0 to 3 with the rounds, so a run needs at least
            // four rounds to cover them all.
            mesher::DrawCutCell(ctx, r & 3, FALSE, TRUE, x, x / 2);
            x += 38;
            ++n;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? static_cast<double>(n) / seconds : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the terrain cell builders over many random cut cells: cells a second prepared and emitted.")
        .ReadOrExit(argc, argv);
    // Both sets come from one seeded generator in turn, so changing the first set's count also
    // changes the cells of the second.
    std::mt19937 rng(2024);
    const auto single = MakeCells(rng, false, 20000);
    const auto two = MakeCells(rng, true, 20000);
    NullView view;
    CellsPerSecond(single, 2, view);  // warm-up
    const double singleRate = CellsPerSecond(single, 50, view);
    const double twoRate = CellsPerSecond(two, 50, view);
    std::printf("single_class_cells_per_s: %.0f\n", singleRate);
    std::printf("two_class_cells_per_s: %.0f\n", twoRate);
    std::printf("two_class_rows: %zu\n", mesher::TwoClassRows().size());
    // Includes the warm-up: 102 rounds of 20,000 cells in all.
    std::printf("polygons_drawn: %lld\n", view.polygons);
    return 0;
}
