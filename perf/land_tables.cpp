// Times the land's whole-map work done at world creation and after a load:
// the terrain shading tables, deriving every land cell from its corners and
// rebuilding the three overview colour layers over the whole map.
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/engine.h"
#include "perf/command_line.h"
#include "world/cell_map.h"
#include "world/land.h"
#include "world/overview_map.h"

namespace {

template <typename Fn>
double BestMs(int runs, Fn fn)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
        best = d.count() < best ? d.count() : best;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the land's whole-map work at world creation and after a load (shading tables, land cells,\n"
        "overview layers).")
        .ReadOrExit(argc, argv);
    CLand land;
    // Rolling hills down to a coast, with a track every 16 rows and roads between.
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            land.m_Grid.Height(x, y) = BYTE((x / 4 + (y * 3) / 8 + (x * y) % 5) % 40);
    CCellMap cells;
    AllocCellMap(&cells);
    for (int y = 0; y < LAND_CELLS; y += 16)
        for (int x = 0; x < LAND_CELLS; ++x) {
            cells.Cell(2, x, y)[0] = CELL_RAIL;
            cells.Cell(0, x, y + 8)[0] = CELL_ROAD;
        }
    g_pCellMap = &cells;

    TerrainShadeTables tables;
    const double shade = BestMs(5, [&] { BuildTerrainShadeTables(tables, -60.0f, -60.0f, -60.0f); });
    const double derive = BestMs(5, [&] { land.m_Grid.DeriveAllCells(); });
    land.ComputeStationBlends();
    const double overview = BestMs(5, [&] { CallLandRectFill(7, &land); });
    const double ground = BestMs(5, [&] { CallLandRectFill(OVERVIEW_GROUND, &land); });

    std::printf("shade tables build ms: %.2f\n", shade);
    std::printf("derive all land cells ms: %.2f\n", derive);
    std::printf("overview layers whole map ms: %.2f\n", overview);
    std::printf("overview ground layer whole map ms: %.2f\n", ground);
    g_pCellMap = nullptr;
    FreeCellMap(&cells);
    return 0;
}
