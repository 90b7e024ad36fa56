// Times the upkeep of the train cars' draw nodes with all 60 trains of 7 cars
// on the map: relinking every car after a view rotation, placing one car,
// and the per-draw image update of a car whose picture is current.
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/engine.h"
#include "mapview/iso_view.h"
#include "perf/command_line.h"
#include "sim/train_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// The floating-point duration keeps fractions of a microsecond, which an integer cast would cut
// off.
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the upkeep of the train cars' draw nodes with 60 trains of 7 cars on the map.")
        .ReadOrExit(argc, argv);
    auto view = std::make_unique<CIsoView>();
    if (!view->Init()) {
        std::printf("error: no draw lists\n");
        return 1;
    }
    g_IsoView = view.get();
    auto manager = std::make_unique<CTrainManager>();
    g_TrainManager = manager.get();
    if (!manager->AllocCarTables()) {
        std::printf("error: no screen table\n");
        return 1;
    }
    // Trains side by side, cars along x, each car spanning three cells.
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        // Every slot is filled by hand as an in-service train with all its cars, so no track or
        // timetable is needed.
        manager->m_byType[s] = 0;
        manager->m_byInService[s] = 1;
        manager->m_byCarsMode[s] = TRAIN_SLOT_CARS;
        for (int c = 0; c < TRAIN_SLOT_CARS; ++c) {
            TrainCar& car = manager->m_Cars[s][c];
            // Slot 1, car 3 gets cell (26, 13) and midpoint (848, 432), the centre of a 32-unit
            // cell. Its ends at x 830 and 866 fall in cells 25 and 27, which gives the three cells
            // spanned.
            car.cellX = 20 + c * 2, car.cellY = 10 + s * 3, car.level = 2;
            car.midX = car.cellX * 32 + 16, car.midY = car.cellY * 32 + 16, car.midZ = 64;
            car.frontX = car.midX + 18, car.rearX = car.midX - 18;
            car.frontY = car.rearY = car.midY;
            car.frontZ = car.rearZ = car.midZ;
            car.heading = 16;
        }
    }

    constexpr int kRelinks = 200;
    auto t0 = Clock::now();
    for (int i = 0; i < kRelinks; ++i) {
        // The mask cycles through the four rotations, 50 times each, and the cost of SetRotation
        // is included in the relink figure.
        view->SetRotation(i & 3);
        manager->RelinkCarDrawNodes();
    }
    const double relink = Micros(Clock::now() - t0) / kRelinks;

    constexpr int kPlacements = 100000;
    t0 = Clock::now();
    // 60 and 7 share no factor, so the two remainders visit all 420 cars before a pair repeats.
    for (int i = 0; i < kPlacements; ++i)
        manager->ReplaceCar(i % TRAIN_SLOTS, i % TRAIN_SLOT_CARS);
    const double place = Micros(Clock::now() - t0) / kPlacements;

    // Marking every picture current before the clock starts keeps rendering out of the update
    // figure.
    for (int s = 0; s < TRAIN_SLOTS; ++s)
        for (int c = 0; c < TRAIN_SLOT_CARS; ++c)
            manager->m_byImageState[s][c] = 2;
    constexpr int kUpdates = 1000000;
    t0 = Clock::now();
    for (int i = 0; i < kUpdates; ++i)
        manager->UpdateCarImage(i % TRAIN_SLOTS, i % TRAIN_SLOT_CARS);
    // Microseconds times 1000 over the calls gives nanoseconds each: 5000 us for 1,000,000 calls
    // is 5 ns.
    const double update = Micros(Clock::now() - t0) * 1000.0 / kUpdates;

    std::printf("relink 420 cars us: %.1f\n", relink);
    std::printf("replace one car us: %.3f\n", place);
    std::printf("current image update ns: %.1f\n", update);

    // The draw lists are emptied before the nodes are released, and the globals are cleared before
    // the unique_ptrs destroy the manager and the view.
    view->ClearDrawLists();
    manager->ReleaseDrawNodes();
    view->Release();
    g_TrainManager = nullptr;
    g_IsoView = nullptr;
    return 0;
}
