// Road traffic's share of a frame: loads the first generated benchmark
// scenario (run from the build folder), fills the roads around its view
// centre with station cars and delivery trucks, and times the map view at
// 1024 x 768 and zoom 1.0 in all four rotations with the traffic and with
// its drawing left out (frame by frame in turn), and the traffic step
// itself. Prints
// road_vehicles_active, road_vehicles_drawn_cells, frame_ms_traffic_r<n>,
// frame_ms_no_traffic_r<n>, frame_ms_traffic_cost_mean (the mean
// difference of the medians), d3d_draw_calls_traffic_cost_mean and step_us_64_quanta (one
// frame's largest traffic step: 64 quanta for every active vehicle).
// Then each scenario is loaded as the title card loads it and its world runs
// for the game time of its benchmark run: delivery_sites_s<n> (building
// sites the yards' trucks serve), delivery_trucks_requested_s<n> (asked
// for by the material handling), delivery_trucks_started_s<n>,
// delivery_trucks_most_active_s<n> and delivery_first_truck_run_clock_s<n>
// (the run clock, in seconds, at which the first truck started; -1 none).
// "--png <folder>" writes the pictures with traffic (and the view over the
// busiest trucks at the end of each run); "--frames <n>" times n
// frames a case; "--at x,y" puts another map cell at the centre and
// "--zoom z" draws at another zoom; "--night" draws under the night light
// (the time-of-day colour dimmed, blend value 220).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/scenario_checks.h"
#include "datagen/scenario_table.h"
#include "datagen/scenario_world.h"
#include "graphics/d3d_device.h"
#include "graphics/time_of_day.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "perf/scene_harness.h"
#include "platform/rand.h"
#include "saveload/save_file.h"
#include "sim/road_traffic.h"
#include "sim/road_vehicles.h"
#include "ui/title_card.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/scenario_start.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 6;
constexpr int kRadius = 24;  // cells round the view centre that get traffic


// Road cells on the ground round the centre.
std::vector<RoadPos> RoadCellsAround(POINT centre)
{
    std::vector<RoadPos> cells;
    for (int y = centre.y - kRadius; y <= centre.y + kRadius; ++y)
        for (int x = centre.x - kRadius; x <= centre.x + kRadius; ++x) {
            if (!IsRoadGridCell(x, y))
                continue;
            const int layer = GetLandGroundLevel(x, y);
            const RoadCell* cell = g_RoadTraffic->GetCell(layer, x, y);
            if (cell && cell->m_byKind == ROAD_CELL_KIND)
                cells.push_back(RoadPos{int16_t(x), int16_t(y), int16_t(layer)});
        }
    return cells;
}

// Cars on every other straight cell, trucks between random pairs.
void FillTraffic(const std::vector<RoadPos>& cells)
{
    SRand(5);
    for (size_t i = 0; i < cells.size(); i += 2) {
        RoadCell* cell = g_RoadTraffic->GetCell(cells[i].layer, cells[i].x, cells[i].y);
        if (cell->m_byShape != ROAD_STRAIGHT || cell->m_uCount)
            continue;
        auto* car = static_cast<CStationCar*>(g_RoadTraffic->TakeIdleVehicle(ROAD_KIND_STATION_CAR));
        if (car && car->Start(cell, 20000))
            g_RoadTraffic->AddActive(car);
    }
    for (int i = 0; i < 200 && !cells.empty(); ++i)
        g_RoadTraffic->SpawnVehicles(cells[size_t(Rand()) % cells.size()], cells[size_t(Rand()) % cells.size()], 1, 4);
    // Spread out over a few steps.
    for (int i = 0; i < 6; ++i)
        g_RoadTraffic->Step(int64_t(ROAD_STEP_MS));
}

// The cell most trucks are near: of the active trucks' cells, the one with
// the most others within 6 cells. (-1, -1) when no truck drives.
POINT BusiestTruckCell()
{
    std::vector<POINT> cells;
    for (size_t i = 0; i < g_RoadTraffic->ActiveCount(); ++i) {
        const CRoadVehicle* v = g_RoadTraffic->ActiveAt(i);
        if (v->m_iKind == ROAD_KIND_TRUCK && v->m_sCellX >= 0)
            cells.push_back(POINT{v->m_sCellX, v->m_sCellY});
    }
    POINT best{-1, -1};
    size_t most = 0;
    for (const POINT& c : cells) {
        const size_t near = size_t(std::count_if(cells.begin(), cells.end(), [&](const POINT& o) {
            return std::abs(o.x - c.x) <= 6 && std::abs(o.y - c.y) <= 6;
        }));
        if (near > most) {
            most = near;
            best = c;
        }
    }
    return best;
}

// The trucks of every scenario's benchmark run, in frames of 40 ms; with a
// picture folder, the view over the busiest trucks at the run's end as
// "delivery_trucks_s<n>.png".
void PrintScenarioTrucks(const std::filesystem::path& root, const std::string& pngFolder)
{
    for (int i = 0; i < SCENARIO_COUNT; ++i) {
        if (!LoadScenarioFile(root, i))
            return;
        const int sites = CountDeliverySites();
        const TruckRunFigures t = RunCountingTrucks(g_pGameMain, BenchmarkRunGameMs(i), 40);
        std::printf("delivery_sites_s%d: %d\n", i, sites);
        std::printf("delivery_trucks_requested_s%d: %d\n", i, t.requested);
        std::printf("delivery_trucks_started_s%d: %d\n", i, t.started);
        std::printf("delivery_trucks_most_active_s%d: %d\n", i, t.mostActive);
        std::printf("delivery_first_truck_run_clock_s%d: %.1f\n", i,
                    t.firstMs < 0 ? -1.0 : (double(OPENING_MEASURE_START_MS) + double(t.firstMs) / GAME_SPEED_NORMAL) / 1000.0);
        const POINT busiest = BusiestTruckCell();
        if (!pngFolder.empty() && busiest.x >= 0) {
            DrawMapViewAt(g_pD3DDevice->m_pDevice, busiest, 0, 1.0f, kWidth, kHeight);
            WritePngImage(pngFolder + "/delivery_trucks_s" + std::to_string(i) + ".png", ReadDeviceBackBuffer());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    POINT at{-1, -1};
    float zoom = 1.0f;
    bool night = false;
    PerfCommandLine commandLine("Times road traffic's share of a frame on the first benchmark scenario and the\n"
                                "yards' delivery trucks over each scenario's run (run from the build folder).");
    options.AddTo(commandLine, PerfOptions::kPng | PerfOptions::kFrames);
    commandLine.Cell("--at", "puts this road-grid cell at the centre instead of the view centre", at.x, at.y,
                     CELLMAP_SIZE, [](int x, int y) { return IsRoadGridCell(x, y); });
    commandLine.Number("--zoom", "<z>", "draws at zoom z (0.25..4) instead of 1", zoom, 0.25f, 4.0f);
    commandLine.Flag("--night", "draws under the night light", night);
    commandLine.ReadOrExit(argc, argv);
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::current_path(ec);
    CScenarioWorld world;
    if (!world.Open(root, kWidth, kHeight) || !world.CreateWorld() || !g_RoadTraffic) {
        std::fprintf(stderr, "the world could not be made (run from the build folder)\n");
        return 1;
    }
    if (!LoadScenarioFile(root, 0))
        return 1;
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    const POINT centre = at.x >= 0 ? at : GetScenarioPlan(0).viewCentre;
    if (night && g_pTimeOfDayColour) {
        g_pTimeOfDayColour->m_iMode = 0;
        g_pTimeOfDayColour->m_colColour = 0xFF3A4060u;
        g_pTimeOfDayColour->m_byBlend = 220;
    }
    const std::vector<RoadPos> cells = RoadCellsAround(centre);
    FillTraffic(cells);
    int occupied = 0;
    for (const RoadPos& p : cells)
        occupied += g_RoadTraffic->GetCell(p.layer, p.x, p.y)->m_uCount ? 1 : 0;
    std::printf("road_vehicles_active: %zu\n", g_RoadTraffic->ActiveCount());
    std::printf("road_vehicles_drawn_cells: %d\n", occupied);

    // The step of a frame that brings 64 quanta, on a copy of the traffic
    // kept by saving and loading it.
    {
        std::vector<BYTE> saved(size_t(g_RoadTraffic->GetSaveSize()));
        g_RoadTraffic->SaveSection(saved.data(), saved.size());
        const auto t0 = std::chrono::steady_clock::now();
        g_RoadTraffic->Step(int64_t(64) * ROAD_STEP_MS);
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("step_us_64_quanta: %.0f\n", std::chrono::duration<double, std::micro>(t1 - t0).count());
        g_RoadTraffic->LoadSection(saved.data(), saved.size());
    }

    // With and without the traffic's drawing, frame by frame in turn so
    // that both see the same load of the machine.
    const auto drawRoad = GetPieceDrawServices().drawRoadCell;
    double costSum = 0, drawSum = 0;
    for (int rotation = 0; rotation < 4; ++rotation) {
        const auto draw = [&, rotation](bool traffic) {
            GetPieceDrawServices().drawRoadCell = traffic ? drawRoad : nullptr;
            DrawMapViewAt(dev, centre, rotation, zoom, kWidth, kHeight);
        };
        const std::vector<PerfFrameResult> r =
            TimeDrawsInTurn(dev, options.Frames(kFrames), 1, {[&] { draw(true); }, [&] { draw(false); }});
        char label[32];
        std::snprintf(label, sizeof label, "traffic_r%d", rotation);
        PrintFrameFigures(label, r[0]);
        std::snprintf(label, sizeof label, "no_traffic_r%d", rotation);
        PrintFrameFigures(label, r[1]);
        if (!options.pngFolder.empty()) {
            draw(true);
            WritePngImage(options.pngFolder + "/road_traffic_r" + std::to_string(rotation) + ".png",
                          ReadDeviceBackBuffer());
        }
        costSum += r[0].medianFrameMs - r[1].medianFrameMs;
        drawSum += double(r[0].stats.drawCalls) - double(r[1].stats.drawCalls);
    }
    GetPieceDrawServices().drawRoadCell = drawRoad;
    std::printf("frame_ms_traffic_cost_mean: %.2f\n", costSum / 4);
    std::printf("d3d_draw_calls_traffic_cost_mean: %.0f\n", drawSum / 4);
    PrintScenarioTrucks(root, options.pngFolder);
    world.Close();
    return 0;
}
