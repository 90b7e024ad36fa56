// The ships of the generated benchmark scenarios as the program loads them
// (run from the build folder): per scenario the water the ships may use
// (navigable cells of each kind), its ports, then 40 game days from
// 1 January 5 o'clock in frames of 72,000 game ms (a 40 ms frame at the
// ordinary game speed) with the hourly schedule, and prints the time of the
// ship step per frame (mean and worst), the voyages started, the port calls
// and containers moved, and the time of drawing the map view at zoom 1.0
// over the first ship under way with and without the ships (medians).
// "--scenario <n>" runs only that scenario; "--png <folder>" writes a
// picture of every ship under way in all four rotations at some moments of
// its voyage.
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
#include "datagen/scenario_table.h"
#include "datagen/scenario_world.h"
#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "perf/scene_harness.h"
#include "saveload/save_file.h"
#include "sim/map_objects.h"
#include "sim/ship_manager.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/scenario_start.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int64_t kFrameMs = 72000;
constexpr int kDays = 40;
constexpr int kDrawFrames = 16;

void DrawAt(IDirect3DDevice9* dev, const CMapObject* ship, int rotation, float zoom)
{
    g_MapView->SetViewport(0, 0, kWidth, kHeight);
    g_MapView->SetZoom(zoom);
    g_MapView->SetRotation(rotation);
    g_ShipManager->SetViewRotation(rotation);
    int vx = 0, vy = 0;
    g_RotateViewCoord[rotation & 3](ship->m_sCellX, ship->m_sCellY, &vx, &vy);
    g_MapView->CenterOnCell(SHIP_LAYER, vx, vy);
    g_abShipDrawn[0] = g_abShipDrawn[1] = 0;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    g_MapView->Draw();
    dev->EndScene();
}

// Advances the calendar by one hour as the clock does (no events but the ships').
void NextHour()
{
    if (++g_Calendar.hour < 24)
        return;
    g_Calendar.hour = 0;
    g_Calendar.weekday = (g_Calendar.weekday + 1) % 7;
    static constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (++g_Calendar.day <= kDaysIn[g_Calendar.month - 1])
        return;
    g_Calendar.day = 1;
    if (++g_Calendar.month > 12) {
        g_Calendar.month = 1;
        ++g_Calendar.year;
    }
}

struct VoyageFigures {
    double stepMsSum = 0, stepMsMax = 0;
    long frames = 0;
    int launches = 0, portCalls = 0, containers = 0, docked = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    int only = -1;
    PerfCommandLine commandLine("Runs the ships of each benchmark scenario for 40 game days and times their step and\n"
                                "their drawing (run from the build folder).");
    commandLine.Int("--scenario", "<n>", "runs only scenario n (0..2)", only, 0, SCENARIO_COUNT - 1);
    commandLine.Folder("--png", "writes pictures of every ship under way into the folder", options.pngFolder);
    commandLine.ReadOrExit(argc, argv);
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::current_path(ec);
    CScenarioWorld world;
    if (!world.Open(root, kWidth, kHeight) || !world.CreateWorld() || !g_ShipManager) {
        std::fprintf(stderr, "the world could not be made (run from the build folder)\n");
        return 1;
    }
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    int status = 0;
    double drawWith = 0, drawWithout = 0;
    int drawCases = 0;
    VoyageFigures all;
    for (int s = 0; s < SCENARIO_COUNT; ++s) {
        if (only >= 0 && only != s)
            continue;
        const std::string name = BuildNewGameFileName(s);
        const std::string path = (root / "Data" / "NEWGAME" / name.substr(name.rfind('\\') + 1)).string();
        CSaveLoad loader;
        loader.m_bThumbnail = 0;
        if (!loader.Load(path.c_str(), 1)) {
            std::fprintf(stderr, "%s cannot be loaded\n", path.c_str());
            status = 1;
            continue;
        }
        CShipManager& ships = *g_ShipManager;
        int water[2] = {};
        for (int y = 0; y < SHIP_GRID_SIZE; ++y)
            for (int x = 0; x < SHIP_GRID_SIZE; ++x)
                for (int k = 0; k < SHIP_KINDS; ++k)
                    water[k] += ships.IsCellNavigable(x, y, k);
        std::printf("s%d_navigable_cells_container: %d\n", s, water[0]);
        std::printf("s%d_navigable_cells_excursion: %d\n", s, water[1]);
        std::printf("s%d_ports: %zu\n", s, ships.m_vPorts.size());

        g_Calendar = CalendarRecord{2005, 1, 1, 5, 6, 1, 0};
        VoyageFigures f;
        int pictures = 0;
        int previousState[2] = {-1, -1};
        const CMapObject* container = ships.PoolShip(SHIP_KIND_CONTAINER);
        for (int hour = 0; hour < kDays * 24; ++hour) {
            NextHour();
            const int idle[2] = {container && container->m_iState == SHIP_IDLE,
                                 ships.PoolShip(SHIP_KIND_EXCURSION)->m_iState == SHIP_IDLE};
            ships.HourlySchedule(g_Calendar.month, g_Calendar.hour);
            f.portCalls += idle[0] && container->m_iState != SHIP_IDLE;
            f.launches += idle[1] && ships.PoolShip(SHIP_KIND_EXCURSION)->m_iState != SHIP_IDLE;
            for (int64_t t = 0; t < 3600000; t += kFrameMs) {
                const auto a = std::chrono::steady_clock::now();
                ships.Step(uint32_t(kFrameMs));
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
                f.stepMsSum += ms;
                f.stepMsMax = std::max(f.stepMsMax, ms);
                ++f.frames;
                if (container && (container->m_iState == SHIP_LOADING || container->m_iState == SHIP_UNLOADING) &&
                    previousState[0] == SHIP_DOCKING)
                    ++f.docked;
                for (int k = 0; k < SHIP_KINDS; ++k) {
                    const CMapObject* ship = ships.PoolShip(k);
                    const int state = ship ? ship->m_iState : -1;
                    if (!options.pngFolder.empty() && state != previousState[k] && state != SHIP_IDLE &&
                        state != SHIP_PLANNING && pictures < 24) {
                        for (int r = 0; r < 4; ++r) {
                            DrawAt(dev, ship, r, 1.0f);
                            char file[160];
                            std::snprintf(file, sizeof file, "%s/ship_s%d_k%d_%02d_state%d_r%d.png",
                                          options.pngFolder.c_str(), s, k, pictures, state, r);
                            WritePngImage(file, ReadDeviceBackBuffer());
                        }
                        ++pictures;
                    }
                    previousState[k] = state;
                }
            }
        }
        std::printf("s%d_ship_step_ms_mean: %.4f\n", s, f.stepMsSum / double(std::max(1L, f.frames)));
        std::printf("s%d_ship_step_ms_max: %.3f\n", s, f.stepMsMax);
        std::printf("s%d_excursion_launches: %d\n", s, f.launches);
        std::printf("s%d_container_port_calls: %d\n", s, f.portCalls);
        std::printf("s%d_container_dockings: %d\n", s, f.docked);
        std::printf("s%d_launch_count: %d\n", s, ships.m_iLaunchCount);
        for (const ShipPortRecord& p : ships.m_vPorts)
            std::printf("s%d_port_%d: x %d y %d dir %d cargo %d noroute %d\n", s, p.id, p.x, p.y, p.direction,
                        p.cargo, p.noRoute);
        all.stepMsSum += f.stepMsSum;
        all.frames += f.frames;
        all.stepMsMax = std::max(all.stepMsMax, f.stepMsMax);

        // Drawing over the first ship under way, with the ships and without.
        if (const CMapObject* ship = ships.GetActiveShip(0)) {
            // In turn, so that both sides meet the same warm caches and load.
            const PieceDrawServices saved = GetPieceDrawServices();
            const std::vector<PerfFrameResult> timed = TimeDrawsInTurn(
                dev, kDrawFrames, 1,
                {[&] { DrawAt(dev, ship, 0, 1.0f); },
                 [&] {
                     GetPieceDrawServices().drawCellShips = nullptr;
                     DrawAt(dev, ship, 0, 1.0f);
                     GetPieceDrawServices() = saved;
                 }});
            const PerfFrameResult& with = timed[0];
            const PerfFrameResult& without = timed[1];
            std::printf("s%d_frame_ms_with_ships: %.2f\n", s, with.medianFrameMs);
            std::printf("s%d_frame_ms_without_ships: %.2f\n", s, without.medianFrameMs);
            drawWith += with.medianFrameMs;
            drawWithout += without.medianFrameMs;
            ++drawCases;
        }
    }
    std::printf("ship_step_ms_mean: %.4f\n", all.stepMsSum / double(std::max(1L, all.frames)));
    std::printf("ship_step_ms_max: %.3f\n", all.stepMsMax);
    if (drawCases > 0) {
        std::printf("frame_ms_with_ships: %.2f\n", drawWith / drawCases);
        std::printf("frame_ms_without_ships: %.2f\n", drawWithout / drawCases);
    }
    world.Close();
    return status;
}
