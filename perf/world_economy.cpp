// Times the world's timed economic work on a built-up map (run from the
// build folder): one call of each sweep the minute event makes (statistics
// roll-up, revenue sweep, land values, demand smoothing), the full
// statistics pass of the year end and of a load, the cost estimate of a
// 16 x 16 rectangle, and one game day of the clock with all the world's
// handlers installed.
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/engine.h"
#include "core/game_clock.h"
#include "perf/command_line.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/city_statistics.h"
#include "world/cost_estimate.h"
#include "world/finances.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/structure_records.h"
#include "world/world_clock_events.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Fn>
double MeanMs(int runs, Fn fn)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < runs; ++i)
        fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / runs;
}

// Every other cell a building (condominiums, hotels, offices), every
// eighth row a road, the company's own buildings every fifth cell.
void BuildCity(CCellMap* map, CLand* land)
{
    const int codes[3][2] = {{13, 0}, {15, 1}, {18, 2}};
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            land->m_Grid.Cell(x, y)[LC_LEVEL] = 2;
            BYTE* c = GetCellAddress(map, 2, x, y);
            c[6] = c[7] = CELL_PIECE_NONE;
            if (y % 8 == 0) {
                c[0] = CELL_ROAD;
            } else if ((x + y) % 2 == 0) {
                const int k = (x / 2 + y) % 3;
                c[0] = BYTE(codes[k][0]);
                c[1] = BYTE(codes[k][1]);
                if ((x + y) % 5 == 0)
                    SetCellFlag(x, y);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the world's timed economic work on a built-up map (run from the build folder).")
        .ReadOrExit(argc, argv);
    auto map = std::make_unique<CCellMap>();
    auto land = std::make_unique<CLand>();
    auto stations = std::make_unique<CStationTable>();
    auto types = std::make_unique<CPieceTypeTable>();
    if (!AllocCellMap(map.get()) || !stations->Construct())
        return 1;
    ResetStationTable(stations.get());
    types->Load(nullptr, nullptr);
    g_pCellMap = map.get();
    g_Land = land.get();
    g_StationTable = stations.get();
    g_PieceTypeTable = types.get();
    for (int i = 0; i < 40; ++i)
        CreateStation(stations.get(), nullptr, i % 4, 1 + i % 5, 10 + 6 * i, 20 + 5 * (i % 40), 2, 0, 0, 5);
    BuildCity(map.get(), land.get());
    ResetFinances();
    RunFullRollUp();
    RollUpCityStatistics();
    UpdateAllLandValues();

    std::printf("full roll-up ms: %.3f\n", MeanMs(5, [] { RunFullRollUp(); }));
    std::printf("roll-up call ms: %.4f\n", MeanMs(256, [] { RollUpCityStatistics(); }));
    std::printf("revenue sweep call ms: %.4f\n", MeanMs(256, [] { StepStructureRevenue(); }));
    std::printf("land value call ms: %.4f\n", MeanMs(256, [] { StepLandValues(); }));
    std::printf("all land values ms: %.3f\n", MeanMs(5, [] { UpdateAllLandValues(); }));
    std::printf("demand smoothing ms: %.5f\n", MeanMs(1000, [] { SmoothDemandGrids(); }));
    std::printf("rect estimate 16x16 ms: %.4f\n", MeanMs(100, [] { EstimateRectCost(100, 115, 100, 115, 2, 1); }));
    std::printf("year close ms: %.3f\n", MeanMs(3, [] { CloseYear(); }));

    // One game day through the clock at normal speed: 240 frames of 200 ms.
    InstallWorldClockHandlers();
    g_bBenchStarted = 1;
    g_iGameSpeed = GAME_SPEED_NORMAL;
    DWORD now = 1000;
    StepGameClockAt(nullptr, now);
    double worst = 0;
    const auto t0 = Clock::now();
    for (int frame = 0; frame < 240; ++frame) {
        now += 200;
        const auto f0 = Clock::now();
        StepGameClockAt(nullptr, now);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - f0).count();
        worst = ms > worst ? ms : worst;
    }
    const double day = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("game day clock ms: %.3f\n", day);
    std::printf("clock frame mean ms: %.4f\n", day / 240);
    std::printf("clock frame worst ms: %.3f\n", worst);
    RemoveWorldClockHandlers();
    g_pCellMap = nullptr;
    g_Land = nullptr;
    g_StationTable = nullptr;
    g_PieceTypeTable = nullptr;
    FreeCellMap(map.get());
    return 0;
}
