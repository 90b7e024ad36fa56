/*
 * Tests a built benchmark world and its saved file through the program's global objects, reporting
 * failed checks on stderr. Train checks compare lead car positions taken before and after a run
 * and look up the map cell under the cars; the hourly run repeats both while it advances the
 * world. Truck checks either search pile by pile for a delivery that has a route, or run the world
 * with the delivery callback swapped for a counting one. The file check loads the save into those
 * same globals and then inspects them, so anything needed from the built world must be read before
 * it.
 */
#include "datagen/scenario_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/frame_ui.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/scenario_trains.h"
#include "platform/system/path.h"
#include "saveload/save_file.h"
#include "sim/road_traffic.h"
#include "sim/road_vehicles.h"
#include "sim/train_manager.h"
#include "ui/title_card.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/material_handling.h"
#include "world/piece_type_table.h"

// Entry i of slots, x and y describes the same train, and slots come out in ascending order.
// Without a train manager the lists stay empty.
TrainPositions RecordTrainPositions()
{
    TrainPositions p;
    if (!g_TrainManager)
        return p;
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (!g_TrainManager->IsSlotValid(s) || !g_TrainManager->m_byInService[s])
            continue;
        // The remainder keeps the lead car index inside the slot's row of cars whatever the byte
        // holds.
        const TrainCar& lead = g_TrainManager->m_Cars[s][g_TrainManager->m_byLeadCar[s] % TRAIN_SLOT_CARS];
        p.slots.push_back(s);
        p.x.push_back(lead.x);
        p.y.push_back(lead.y);
    }
    return p;
}

namespace {

bool InCellMap(int x, int y, int layer)
{
    return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE && layer >= 0 && layer < CELLMAP_LEVELS;
}

bool IsTrackCell(int x, int y, int layer)
{
    if (!InCellMap(x, y, layer))
        return false;
    const int code = ResolveCellType(layer, x, y, g_pCellMap);
    return code == CELL_RAIL || code == CELL_STATION;
}

// Accepts 33 to 36, 38 to 41, 43 to 46 and 48 to 51: piece 36 passes, 37 does not, 38 passes
// again.
bool IsDiagonalPiece(int piece) { return piece >= 33 && piece <= 51 && piece != 37 && piece != 42 && piece != 47; }

// Adds to the set without clearing it, so repeated calls gather the slots of a whole run. The
// caller must have checked the train manager and the cell map, as neither is tested here.
void NoteTrainsOnDiagonals(std::set<int>* slots)
{
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (!g_TrainManager->IsSlotValid(s) || !g_TrainManager->m_byInService[s])
            continue;
        const TrainCar& lead = g_TrainManager->m_Cars[s][g_TrainManager->m_byLeadCar[s] % TRAIN_SLOT_CARS];
        const int x = lead.x / TRAIN_UNITS_PER_CELL, y = lead.y / TRAIN_UNITS_PER_CELL;
        const int layer = lead.z / TRAIN_UNITS_PER_CELL;
        if (!InCellMap(x, y, layer))
            continue;
        const BYTE* cell = g_pCellMap->Cell(layer, x, y);
        if (cell[0] == CELL_RAIL && (IsDiagonalPiece(cell[1]) || IsDiagonalPiece(cell[6]) || IsDiagonalPiece(cell[7])))
            slots->insert(s);
    }
}

}  // namespace

// A missing manager or map fails without a message. The flag is tested only between trains, so
// every stray car of the first bad train is named and later trains are not examined.
bool CheckTrainsOnTrack(const char* scenario)
{
    bool ok = g_TrainManager && g_pCellMap;
    for (int s = 0; ok && s < TRAIN_SLOTS; ++s) {
        if (!g_TrainManager->IsSlotValid(s) || !g_TrainManager->m_byInService[s])
            continue;
        for (int c = 0; c < g_TrainManager->GetTableCarCount(s); ++c) {
            const TrainCar& car = g_TrainManager->m_Cars[s][c];
            int32_t x = 0, y = 0, layer = 0;
            GetCarPosition(car, &x, &y, &layer);
            // A slope's top lies a unit below the level it climbs to, so a
            // car between it and a bridge end stands a unit below the
            // bridge's level: the level a unit up counts too.
            if (!IsTrackCell(x, y, layer) && !IsTrackCell(x, y, (car.midZ + 1) / TRAIN_UNITS_PER_CELL)) {
                std::fprintf(stderr, "datagen: %s: car %d of train %d stands off the track at (%d, %d, %d)\n",
                             scenario, c, s, x, y, layer);
                ok = false;
            }
        }
    }
    return ok;
}

// A change in either x or y counts as movement, and height is not compared. A train taken out of
// service since the snapshot passes; the first one standing still ends the check.
bool CheckTrainsMoved(const char* scenario, const TrainPositions& before)
{
    bool ok = g_TrainManager != nullptr;
    for (size_t i = 0; ok && i < before.slots.size(); ++i) {
        const int s = before.slots[i];
        const TrainCar& lead = g_TrainManager->m_Cars[s][g_TrainManager->m_byLeadCar[s] % TRAIN_SLOT_CARS];
        if (g_TrainManager->m_byInService[s] && lead.x == before.x[i] && lead.y == before.y[i]) {
            std::fprintf(stderr, "datagen: %s: train %d has not moved (status %d)\n", scenario, s,
                         g_TrainManager->m_byStatus[s]);
            ok = false;
        }
    }
    return ok;
}

int RunCountingFailedHours(const char* scenario, CGameMain* game, int hours, int frameMs, std::set<int>* diagonal)
{
    // With no world to run, all hours count as failed, so the caller cannot mistake it for a good
    // run.
    if (!g_TrainManager || !g_pCellMap || !game)
        return hours;
    int failed = 0;
    // Hour ends are measured from this one start, so a frame's overshoot does not add up: hour
    // index 1 ends at start + 7200000 ms however late the hour before it finished.
    const int64_t start = g_nGameTimeMs;
    for (int h = 0; h < hours; ++h) {
        const TrainPositions before = RecordTrainPositions();
        // A run ends on the first frame past its minute; minute by minute a
        // train's lead car is seen on every diagonal cell it passes.
        while (g_nGameTimeMs < start + int64_t(h + 1) * 3600000) {
            RunScenarioWorld(game, 1, frameMs);
            if (diagonal)
                NoteTrainsOnDiagonals(diagonal);
        }
        // An hour adds at most one failure, and the track check is skipped when a train has
        // already failed to move.
        if (!CheckTrainsMoved(scenario, before) || !CheckTrainsOnTrack(scenario))
            ++failed;
    }
    return failed;
}

namespace {

constexpr int kTruckRouteLimit = 128;  // the road traffic's search limit for a truck's route

// A yard pile with material in the rings round the site, on its level and
// the levels above and below, whose delivery has road ends and a route.
bool SiteSendsTrucks(const MaterialHandlingRecord& site, std::vector<RoadPos>& route)
{
    const int layers[3] = {site.layer, site.layer + 1, site.layer - 1};
    for (int layer : layers)
        for (int ring = 0; ring < MATERIAL_RINGS; ++ring)
            for (int y = site.y - ring; y <= site.y + ring; ++y)
                for (int x = site.x - ring; x <= site.x + ring; ++x) {
                    // Only cells whose larger axis distance equals the ring are tested, so no cell
                    // is searched twice on a level: ring 2 spans 25 cells but tests its outer 16.
                    // The bounds test also drops a level below 0 or above the map.
                    if (std::max(std::abs(x - site.x), std::abs(y - site.y)) != ring || !InCellMap(x, y, layer))
                        continue;
                    const BYTE* cell = g_pCellMap->Cell(layer, x, y);
                    if (!(GetPileKind(cell) & PILE_YARD) || GetPileAmount(cell) < 1)
                        continue;
                    DeliveryRoads roads{};
                    if (!FindDeliveryRoads(&site, x, y, &roads))
                        continue;
                    // Both route ends take the ground level of their own road cell, not the level
                    // of the pile or the site.
                    const RoadPos from{int16_t(roads.fromX), int16_t(roads.fromY),
                                       int16_t(GetLandGroundLevel(roads.fromX, roads.fromY))};
                    const RoadPos to{int16_t(roads.toX), int16_t(roads.toY),
                                     int16_t(GetLandGroundLevel(roads.toX, roads.toY))};
                    // The first pile with a route settles the answer; a failed search moves on to
                    // the next pile.
                    if (g_RoadTraffic->FindRoute(from, to, route, kTruckRouteLimit))
                        return true;
                }
    return false;
}

}  // namespace

int CountDeliverySites()
{
    if (!g_EnvLayer || !g_pCellMap || !g_pCellMap->m_pCells || !g_RoadTraffic)
        return 0;
    std::vector<RoadPos> route;
    int sites = 0;
    for (int y = 0; y < CELLMAP_SIZE; ++y)
        for (int x = 0; x < CELLMAP_SIZE; ++x) {
            const MaterialHandlingRecord* site = g_EnvLayer->Entry(x, y);
            // The cheap tests come first, so piles and routes are searched only for sites still
            // below their full height.
            if (site && !IsEnvLevelReached(g_EnvLayer, x, y, site->layer) && SiteSendsTrucks(*site, route))
                ++sites;
        }
    return sites;
}

bool CheckDeliverySites(const char* scenario, int minimum)
{
    const int sites = CountDeliverySites();
    if (sites >= minimum)
        return true;
    std::fprintf(stderr, "datagen: %s: %d building sites get their material by truck (at least %d)\n", scenario,
                 sites, minimum);
    return false;
}

// A run no longer than the opening gives 0 rather than a negative time. The 64-bit maximum also
// makes the multiplication 64-bit.
int64_t BenchmarkRunGameMs(int scenario)
{
    return std::max<int64_t>(0, GetScenarioRunLengthMs(scenario) - OPENING_MEASURE_START_MS) * GAME_SPEED_NORMAL;
}

namespace {

// What the counting run sees of the material handling's truck requests.
struct TruckCount {
    void (*spawn)(int, int, int, int, int, int) = nullptr;  // the wiring's own
    int requested = 0;
    int started = 0;
};
// The callback is a plain function pointer and can carry no state, so the counts live here, for
// one counting run at a time.
TruckCount g_TruckCount;

int ActiveTrucks()
{
    int trucks = 0;
    for (size_t i = 0; g_RoadTraffic && i < g_RoadTraffic->ActiveCount(); ++i)
        trucks += g_RoadTraffic->ActiveAt(i)->m_iKind == ROAD_KIND_TRUCK ? 1 : 0;
    return trucks;
}

// Started trucks are the rise in active trucks across the real call: a request for 3 that takes
// the roads from 5 trucks to 7 adds 3 requested and 2 started.
void CountingSpawn(int fromX, int fromY, int toX, int toY, int count, int trips)
{
    const int before = ActiveTrucks();
    g_TruckCount.requested += count;
    g_TruckCount.spawn(fromX, fromY, toX, toY, count, trips);
    g_TruckCount.started += std::max(0, ActiveTrucks() - before);
}

}  // namespace

TruckRunFigures RunCountingTrucks(CGameMain* game, int64_t gameMs, int frameMs)
{
    TruckRunFigures figures;
    CellObjectMirrors& mirrors = GetCellObjectMirrors();
    if (!game || !g_RoadTraffic || !mirrors.spawnDeliveryVehicles)
        return figures;
    // The real callback must be stored before it is replaced, because the counting one forwards to
    // it.
    g_TruckCount = TruckCount{mirrors.spawnDeliveryVehicles, 0, 0};
    mirrors.spawnDeliveryVehicles = &CountingSpawn;
    // One run, frame after frame: a run cut into pieces would start every
    // piece with a frame of no game time, and an hourly pass of the sites
    // that falls there does nothing.
    const int64_t start = g_nGameTimeMs;
    // Game time is rounded up to whole minutes: 60000 ms runs 1 minute, 60001 ms runs 2.
    RunScenarioWorld(game, int((gameMs + 59999) / 60000), frameMs, [&] {
        if (g_TruckCount.started > 0 && figures.firstMs < 0)
            figures.firstMs = g_nGameTimeMs - start;
        figures.mostActive = std::max(figures.mostActive, ActiveTrucks());
    });
    // The callback is put back before the record is cleared below; the other order would install a
    // null pointer.
    mirrors.spawnDeliveryVehicles = g_TruckCount.spawn;
    figures.requested = g_TruckCount.requested;
    figures.started = g_TruckCount.started;
    g_TruckCount = TruckCount{};
    return figures;
}

bool CheckScenarioFile(const char* scenario, const std::string& path, uint64_t maxBytes,
                       const std::vector<int>& slots)
{
    std::error_code ec;
    // With the error code passed in, a missing file is reported through it instead of by an
    // exception.
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > maxBytes) {
        std::fprintf(stderr, "datagen: %s: %s is %llu bytes (at most %llu)\n", scenario, ShownPath(path).c_str(),
                     static_cast<unsigned long long>(ec ? 0 : size), static_cast<unsigned long long>(maxBytes));
        return false;
    }
    CSaveLoad loader;
    loader.m_bThumbnail = 0;
    if (!loader.Load(path.c_str(), 1)) {
        std::fprintf(stderr, "datagen: %s: the program's loader refuses %s\n", scenario,
                     ShownPath(path).c_str());
        return false;
    }
    if (!g_pCellMap || !ValidateCellMapImage(g_pCellMap->m_pCells, CELLMAP_BYTES, g_PieceTypeTable)) {
        std::fprintf(stderr, "datagen: %s: the loaded cell map does not validate\n", scenario);
        return false;
    }
    std::vector<int> loaded;
    for (int s = 0; g_TrainManager && s < TRAIN_SLOTS; ++s)
        if (g_TrainManager->IsSlotValid(s) && g_TrainManager->m_byInService[s])
            loaded.push_back(s);
    // The comparison depends on order, so the expected slots must be ascending, as the position
    // snapshot lists them. The message gives only the two counts, which can be equal when the
    // slots differ.
    if (loaded != slots) {
        std::fprintf(stderr, "datagen: %s: %zu trains in service after loading, %zu saved\n", scenario,
                     loaded.size(), slots.size());
        return false;
    }
    return true;
}
