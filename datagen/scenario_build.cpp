#include "datagen/scenario_build.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "ui/window_save.h"
#include "app/world_refresh.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "datagen/scenario_checks.h"
#include "datagen/scenario_harbour.h"
#include "datagen/scenario_land.h"
#include "datagen/scenario_rail.h"
#include "datagen/scenario_table.h"
#include "datagen/scenario_trains.h"
#include "datagen/scenario_world.h"
#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "platform/system/path.h"
#include "platform/system/text.h"
#include "saveload/save_file.h"
#include "sim/train_manager.h"
#include "ui/window_control.h"
#include "world/cell_map.h"
#include "world/world_hooks.h"
#include "world/land.h"
#include "world/overview_draw.h"
#include "world/overview_map.h"
#include "world/scenario_identity.h"
#include "world/scenario_start.h"
#include "world/station_table.h"

#if __has_include("datagen/scenario_city.h")
#include "datagen/scenario_city.h"
#define TB_SCENARIO_CITY 1
#endif

namespace {

constexpr int kDeviceWidth = 1024;
constexpr int kDeviceHeight = 768;
constexpr int kOverviewSide = 768;
constexpr int kFrameMs = 20;
// A scenario file stays below this.
constexpr uint64_t kMaxFileBytes = 4u << 20;
// The minutes in which every train must have moved.
constexpr int kMoveCheckMinutes = 6;

// What one scenario's build laid, for the steps after the track.
struct BuiltNetwork {
    std::vector<std::vector<TrackRun>> runs;  // per loop
    std::vector<int> stations;
    std::vector<POINT> roadAnchors;
};

const TrackRun* FindRun(const BuiltNetwork& net, int loop, int mark)
{
    if (loop < 0 || loop >= int(net.runs.size()))
        return nullptr;
    for (const TrackRun& r : net.runs[size_t(loop)])
        if (r.mark == mark)
            return &r;
    return nullptr;
}

bool LayNetwork(const char* name, const ScenarioPlan& plan, BuiltNetwork* net)
{
    std::vector<RaisedCell> raised;
    for (const ScenarioLoop& loop : plan.loops) {
        std::vector<TrackRun> runs;
        if (!LayTrackLoop(g_pCellMap, loop.x, loop.y, loop.layer, loop.heading, loop.moves, &runs, &raised)) {
            std::fprintf(stderr, "datagen: %s: loop %zu cannot be laid\n", name, net->runs.size());
            return false;
        }
        net->runs.push_back(runs);
    }
    for (const ScenarioStation& s : plan.stations) {
        const TrackRun* run = FindRun(*net, s.loop, s.mark);
        POINT door{-1, -1};
        const std::string label = Utf8ToCp932(s.name);
        const int slot = run ? PlaceStationOnRun(g_pCellMap, *run, s.offset, s.tracks, s.length, s.side, s.style,
                                                 label.c_str(), &door)
                             : -1;
        if (slot < 0) {
            std::fprintf(stderr, "datagen: %s: station %zu cannot be placed (run of %zu cells)\n", name,
                         net->stations.size(), run ? run->cells.size() : size_t(0));
            return false;
        }
        net->stations.push_back(slot);
        if (door.x >= 0)
            net->roadAnchors.push_back(door);
    }
    for (const ScenarioCrossing& c : plan.crossings) {
        const TrackRun* run = FindRun(*net, c.loop, c.mark);
        if (!run || !PlaceLevelCrossing(g_pCellMap, *run, c.index, &net->roadAnchors)) {
            std::fprintf(stderr, "datagen: %s: level crossing on loop %d run %d cannot be placed\n", name, c.loop,
                         c.mark);
            return false;
        }
    }
    // The legs go in last, so that no track, station or crossing of the
    // network clears one.
    PlaceViaductLegs(g_pCellMap, raised);
    return true;
}

void PaintTowns(const ScenarioPlan& plan, const BuiltNetwork& net, const std::vector<RECT>& keepClear)
{
#ifdef TB_SCENARIO_CITY
    for (const ScenarioTown& town : plan.towns) {
        CityDistrictPlan city;
        city.centreX = town.x;
        city.centreY = town.y;
        city.radius = town.radius;
        city.level = plan.land.plainLevel;
        city.roadAnchors = net.roadAnchors;
        city.freightYards = plan.freightYards;
        city.materialYards = plan.materialYards;
        city.keepClear = keepClear;
        city.style = plan.cityStyle;
        city.seed = town.seed;
        BuildCityDistricts(g_pCellMap, city);
    }
#else
    (void)plan;
    (void)net;
    (void)keepClear;
#endif
}

bool SeatTrains(const char* name, const ScenarioPlan& plan, const BuiltNetwork& net)
{
    std::vector<int> slots;
    for (const ScenarioTrain& t : plan.trains)
        slots.push_back(t.slot);
    WriteScenarioTimetables(net.stations, slots, plan.departureEvery);
    for (const ScenarioTrain& t : plan.trains) {
        const TrackRun* run = FindRun(net, t.loop, t.mark);
        if (!run || !SeatScenarioTrain(t.slot, t.typeId, t.cars, *run, t.index)) {
            std::fprintf(stderr, "datagen: %s: train %d cannot be seated (run of %zu cells)\n", name, t.slot,
                         run ? run->cells.size() : size_t(0));
            return false;
        }
    }
    return true;
}

// The whole map's overview, drawn as the overview window and the
// thumbnail draw it, large.
ArgbImage DrawOverviewPicture()
{
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    CallLandRectFill(OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS, g_Land);
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawLand(255, g_Land, 0, 0, 0, kOverviewSide, kOverviewSide, 0);
    dev->EndScene();
    ArgbImage back = ReadDeviceBackBuffer();
    ArgbImage square;
    square.Resize(kOverviewSide, kOverviewSide);
    for (int y = 0; y < kOverviewSide && y < back.height; ++y)
        for (int x = 0; x < kOverviewSide && x < back.width; ++x)
            square.pixels[size_t(y) * kOverviewSide + x] = back.pixels[size_t(y) * size_t(back.width) + x];
    return square;
}

// The middle of the first bridge met row by row, level by level; (-1, -1)
// when the map has none.
POINT FirstBridgeCell()
{
    constexpr int kBridgeEnd = 4;
    for (int l = 0; l < CELLMAP_LEVELS; ++l)
        for (int y = 0; y < CELLMAP_SIZE; ++y)
            for (int x = 0; x < CELLMAP_SIZE; ++x) {
                const BYTE* c = g_pCellMap->Cell(l, x, y);
                if (c[0] != CELL_RAIL || c[1] != kBridgeEnd)
                    continue;
                // Bridge pieces lie along x at orientation 0, along y at 1;
                // the first end met is the one on the low side.
                const int dx = (c[2] & 1) ? 0 : 1, dy = 1 - dx;
                int n = 1;
                auto middle = [&](int k) {
                    const int cx = x + dx * k, cy = y + dy * k;
                    return cx < CELLMAP_SIZE && cy < CELLMAP_SIZE && g_pCellMap->Cell(l, cx, cy)[0] == CELL_RAIL &&
                           g_pCellMap->Cell(l, cx, cy)[1] != kBridgeEnd;
                };
                while (middle(n))
                    ++n;
                return POINT{x + dx * n / 2, y + dy * n / 2};
            }
    return POINT{-1, -1};
}

// The map view over the cell, zoomed out.
ArgbImage DrawCityPicture(POINT centre, int level, float zoom)
{
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    g_MapView->SetViewport(0, 0, kDeviceWidth, kDeviceHeight);
    g_MapView->SetZoom(zoom);
    g_MapView->SetRotation(0);
    int vx = centre.x, vy = centre.y;
    g_RotateViewCoord[0](centre.x, centre.y, &vx, &vy);
    g_MapView->CenterOnCell(level, vx, vy);
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    g_MapView->Draw();
    dev->EndScene();
    return ReadDeviceBackBuffer();
}

bool BuildScenario(const DataTree& tree, CScenarioWorld& world, CGameMain* game, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "scenario %d", index);
    const ScenarioPlan& plan = GetScenarioPlan(index);
    // Every random choice from the world's creation on follows the plan's
    // seed.
    SRand(plan.land.seed);
    if (!world.CreateWorld())
        return false;

    BuildScenarioLand(g_Land, plan.land);
    // The ships learn the water of the new land, as after a land edit.
    if (const auto& refresh = GetWorldHooks().refreshShipWater)
        refresh(0, 0, CELLMAP_SIZE, CELLMAP_SIZE);
    BuiltNetwork net;
    if (!LayNetwork(name, plan, &net))
        return false;
    std::vector<RECT> keepClear = plan.keepClear;
    for (const ScenarioHarbour& h : plan.harbours)
        BuildHarbour(g_pCellMap, plan.land.seaEdge, plan.land.plainLevel, h, &net.roadAnchors, &keepClear);
    if (OpenEdgeLines(plan.edgeRow, plan.edgeColumn) != (plan.edgeRow >= 0) + (plan.edgeColumn >= 0)) {
        std::fprintf(stderr, "datagen: %s: a map-edge line could not be opened\n", name);
        return false;
    }
    PaintTowns(plan, net, keepClear);
    if (!SeatTrains(name, plan, net))
        return false;
    StartScenario(index);
    UpdateLandRegion(0, 0, CELLMAP_SIZE, g_Land, CELLMAP_SIZE,
                     OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS);

    if (!CheckTrainsOnTrack(name))
        return false;
    const TrainPositions start = RecordTrainPositions();
    RunScenarioWorld(game, kMoveCheckMinutes, kFrameMs);
    if (!CheckTrainsMoved(name, start) || !CheckTrainsOnTrack(name))
        return false;
    // And they keep moving: none stands stalled for the rest of the run.
    const TrainPositions settled = RecordTrainPositions();
    RunScenarioWorld(game, plan.runMinutes - kMoveCheckMinutes, kFrameMs);
    if (!CheckTrainsMoved(name, settled) || !CheckTrainsOnTrack(name))
        return false;
    // What a load brings in line (palette of the month, land values, train
    // speeds), so that the pictures show the scenario as it will run.
    RefreshWorldAfterLoad();
    g_bNewGame = 1;

    const std::filesystem::path pictures = tree.Path(SCENARIO_PICTURE_FOLDER);
    std::error_code ec;
    std::filesystem::create_directories(pictures, ec);
    char file[64];
    std::snprintf(file, sizeof file, "scenario%d_city.png", index);
    WritePngImage((pictures / file).string(), DrawCityPicture(plan.viewCentre, plan.land.plainLevel, 0.5f));
    // The first harbour from nearer, its ports, landing stages and breakwater.
    if (!plan.harbours.empty()) {
        const POINT harbour = HarbourCentreCell(plan.land.seaEdge, plan.harbours.front());
        if (harbour.x >= 0) {
            std::snprintf(file, sizeof file, "scenario%d_harbour.png", index);
            WritePngImage((pictures / file).string(), DrawCityPicture(harbour, plan.land.plainLevel, 0.5f));
        }
    }
    // The first bridge from nearer, standing on its legs.
    const POINT bridge = FirstBridgeCell();
    if (bridge.x >= 0) {
        std::snprintf(file, sizeof file, "scenario%d_bridge.png", index);
        WritePngImage((pictures / file).string(), DrawCityPicture(bridge, plan.land.plainLevel, 1.0f));
    }
    std::snprintf(file, sizeof file, "scenario%d_overview.png", index);
    WritePngImage((pictures / file).string(), DrawOverviewPicture());
    // The view opens over the scenario's centre: the remembered centre is
    // what a load scrolls to.
    if (g_MapView) {
        g_MapView->SetZoom(1.0f);
        g_MapView->SetRotation(0);
        g_MapView->CenterOnCell(plan.land.plainLevel, plan.viewCentre.x, plan.viewCentre.y);
        GetMapViewCentre(&g_RememberedMapCentre[0], &g_RememberedMapCentre[1]);
    }

    // The windows' fields go into the file as the program writes them, with
    // the draw order the program starts with (the generator never runs the
    // game-data set-up that makes it); a load takes the file's order.
    ConnectWindowSaveFields();
    ResetWindowOrder();
    const std::vector<int> slots = RecordTrainPositions().slots;
    CSaveLoad saver;
    const std::string path = BuildNewGameFileName(index);
    if (!saver.SaveToFile(path.c_str())) {
        std::fprintf(stderr, "datagen: %s: %s cannot be saved: %s\n", name, ShownPath(path).c_str(),
                     saver.m_Message.GetText());
        return false;
    }
    const std::string real = tree.Path("Data\\NEWGAME").string() + "/" + path.substr(path.rfind('\\') + 1);
    // The file as the program loads it: its trains, and the building sites
    // whose material the yards' trucks bring.
    return CheckScenarioFile(name, real, kMaxFileBytes, slots) && CheckDeliverySites(name, plan.deliverySites);
}

}  // namespace

bool WriteScenarios(const DataTree& relative)
{
    const auto t0 = std::chrono::steady_clock::now();
    // The world is built from inside the tree: its own paths stay valid.
    std::error_code ec;
    const DataTree tree{std::filesystem::absolute(relative.root, ec)};
    if (ec)
        return false;
    CScenarioWorld world;
    if (!world.Open(tree.root, kDeviceWidth, kDeviceHeight))
        return false;
    for (int i = 0; i < SCENARIO_COUNT; ++i)
        if (!BuildScenario(tree, world, g_pGameMain, i))
            return false;
    world.Close();
    std::printf("datagen: three scenarios in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return true;
}
