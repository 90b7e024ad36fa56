// The train step under a full load: 60 trains of 7 cars on a generated
// network of twelve ovals (curves and straights, five trains each), 10,000
// frames of a 28,800 ms game-time step (a 16 ms frame at the ordinary game
// speed). Prints the time of one step (train_step_ms), its worst frame, the
// cells the trains covered, and the car pictures that would be rendered
// again per frame when every train is visible (car_picture_updates_per_frame:
// the cars whose picture record changed, as the map drawer would find them).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "perf/command_line.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_speed_table.h"
#include "world/cell_map.h"
#include "world/track_geometry.h"

namespace {

constexpr int kOvals = 12;
constexpr int kTrainsPerOval = 5;
constexpr int kCars = 7;
constexpr int kStraight = 22;  // straight cells after each quarter turn
constexpr int kFrames = 10000;
constexpr int64_t kFrameStepMs = 28800;
constexpr int kLayer = 2;

void LayPiece(CCellMap* map, int x, int y, int piece)
{
    BYTE* c = map->Cell(kLayer, x, y);
    if (c[0] != CELL_RAIL) {
        c[0] = CELL_RAIL;
        c[1] = BYTE(piece);
        c[6] = c[7] = CELL_PIECE_NONE;
    } else if (c[6] == CELL_PIECE_NONE) {
        c[6] = BYTE(piece);
    } else {
        c[7] = BYTE(piece);
    }
}

// An oval of the 24 curve pieces with straights after each quarter turn;
// returns the cells of its straights in running order.
std::vector<std::pair<int, int>> LayOval(CCellMap* map, int x, int y, std::vector<int>* headings)
{
    struct Quarter {
        int last, piece, dx, dy, heading;
    };
    const Quarter quarters[4] = {{13, 37, 0, -1, 32}, {19, 32, -1, 0, 48}, {25, 37, 0, 1, 0}, {31, 32, 1, 0, 16}};
    std::vector<std::pair<int, int>> straights;
    int cx = x, cy = y, piece = 8;
    for (const Quarter& q : quarters) {
        for (; piece <= q.last; ++piece) {
            LayPiece(map, cx, cy, piece);
            const TrackRouteRecord* r = GetTrackRoute(FindRecordIndex(piece));
            cx += r->farStep[0];
            cy += r->farStep[1];
        }
        for (int k = 0; k < kStraight; ++k) {
            LayPiece(map, cx, cy, q.piece);
            straights.push_back({cx, cy});
            headings->push_back(q.heading);
            cx += q.dx;
            cy += q.dy;
        }
    }
    return straights;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the train step with 60 trains of 7 cars on a network of twelve ovals.")
        .ReadOrExit(argc, argv);
    CCellMap map;
    if (!AllocCellMap(&map))
        return 1;
    CTrackGeometry geometry;
    geometry.Build();
    CTrainSpeedTable speed;
    speed.Init();
    CTrainCatalogue catalogue;
    catalogue.Clear();
    TrainTypeRecord type;
    std::memset(&type, 0, sizeof type);
    type.m_iDefined = 1;
    type.m_iMinCars = 1;
    type.m_iMaxCars = kCars;
    for (int& c : type.m_aiCarCapacity)
        c = 100;
    catalogue.m_pSystemTypes = &type;
    catalogue.m_nSystemTypes = 1;
    auto manager = std::make_unique<CTrainManager>();
    if (!manager->AllocCarTables())
        return 1;
    g_pCellMap = &map;
    g_TrackGeometry = &geometry;
    g_TrainSpeedTable = &speed;
    g_TrainCatalogue = &catalogue;
    g_TrainManager = manager.get();

    // Twelve ovals in a 4 x 3 grid; five trains spread over each.
    int slot = 0;
    for (int o = 0; o < kOvals; ++o) {
        const int ox = 30 + (o % 4) * 60, oy = 40 + (o / 4) * 64;
        std::vector<int> headings;
        const auto straights = LayOval(&map, ox, oy, &headings);
        for (int t = 0; t < kTrainsPerOval; ++t, ++slot) {
            // All cars on one straight run: the lead car ahead, the others
            // on the cells behind it; the fifth train follows the first.
            const int first = (t % 4) * kStraight + kCars - 1 + (t / 4) * (kCars + 5);
            manager->m_byType[slot] = 0;
            manager->m_byInService[slot] = 1;
            manager->m_byCarsMode[slot] = kCars;
            for (int c = 0; c < kCars; ++c) {
                const auto [x, y] = straights[size_t(first - c)];
                TrainCar& car = manager->m_Cars[slot][c];
                car.heading = headings[size_t(first - c)];
                car.SeatOnCell(x * 32 + 16, y * 32 + 16, kLayer * 32);
            }
            manager->m_byStatus[slot] = TRAIN_ACCELERATING;
            manager->BuildSpeedRamp(slot);
        }
    }

    g_nGameTimeMs = 0;
    g_nGameStepMs = kFrameStepMs;
    double total = 0, worst = 0;
    long long updates = 0;
    for (int f = 0; f < kFrames; ++f) {
        g_nGameTimeMs += kFrameStepMs;
        const auto t0 = std::chrono::steady_clock::now();
        manager->Step();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        total += ms;
        worst = ms > worst ? ms : worst;
        // The map drawer renders each car whose record changed, once.
        for (int s = 0; s < TRAIN_SLOTS; ++s)
            for (int c = 0; c < kCars; ++c)
                if (manager->m_byImageState[s][c] == 1) {
                    ++updates;
                    manager->m_byImageState[s][c] = 2;
                }
    }
    long long steps = 0;
    int halted = 0;
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        steps += manager->m_Runs[s].moveSteps;
        halted += manager->m_byStatus[s] == TRAIN_HALTED ? 1 : 0;
    }
    std::printf("trains: %d\n", slot);
    std::printf("frames: %d\n", kFrames);
    std::printf("train_step_ms: %.4f\n", total / kFrames);
    std::printf("train_step_worst_ms: %.4f\n", worst);
    std::printf("cells_run_per_train: %.1f\n", double(steps) / 32.0 / slot);
    std::printf("halted_trains: %d\n", halted);
    std::printf("car_picture_updates_per_frame: %.2f\n", double(updates) / kFrames);

    g_TrainManager = nullptr;
    g_TrainCatalogue = nullptr;
    catalogue.m_pSystemTypes = nullptr;
    catalogue.m_nSystemTypes = 0;
    g_TrainSpeedTable = nullptr;
    g_TrackGeometry = nullptr;
    g_pCellMap = nullptr;
    manager->ReleaseDrawNodes();
    FreeCellMap(&map);
    return 0;
}
