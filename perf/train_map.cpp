// Trains on the map: a loop of track with two stations laid through the
// cell placement on the flat ground of the city scene, three trains of the
// data tree's types running it by their timetables, drawn at 1024 x 768 in
// all four rotations at two moments. Prints the time of a frame with the
// trains (frame_ms_<case>) and of their step (train_step_ms); with
// "--png <folder>" it writes each case's picture there.
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/city_scene.h"
#include "datagen/train_types.h"
#include "graphics/mesh_cache.h"
#include "graphics/texture_cache.h"
#include "perf/scene_harness.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_model_table.h"
#include "sim/train_speed_table.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/track_geometry.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLevel = CTestCityScene::kLevel;
constexpr int kStraight = 7;

// One straight side of the loop, its cells listed in the direction of travel; train placement
// relies on that order.
struct Run {
    std::vector<std::pair<int, int>> cells;
    int heading;
};

// A loop of the 24 curve pieces with straights after each quarter turn,
// each cell placed through the cell placement; the four straight runs.
std::vector<Run> LayLoop(CCellMap* map, int x, int y)
{
    // Per quarter: the last curve piece of its turn, then the straight piece that follows, the
    // cell step along it and its heading.
    struct Quarter {
        int last, piece, dx, dy, heading;
    };
    // Each quarter takes six curve pieces, 8 to 13, 14 to 19, 20 to 25 and 26 to 31. Headings
    // count 64 to the circle: 0 is +y, 16 is +x, 32 is -y and 48 is -x, so each must agree with
    // its dx and dy.
    const Quarter quarters[4] = {{13, 37, 0, -1, 32}, {19, 32, -1, 0, 48}, {25, 37, 0, 1, 0}, {31, 32, 1, 0, 16}};
    std::vector<Run> runs;
    int cx = x, cy = y, piece = 8;
    for (const Quarter& q : quarters) {
        // The piece counter is not reset between quarters; each turn carries on where the one
        // before ended.
        for (; piece <= q.last; ++piece) {
            PlaceCellObject(map, CELL_RAIL, piece, 0, cx, cy, kLevel, 0, 0);
            // The route record of the piece just placed tells how far its other end lies, and that
            // step moves the cursor to the next cell. Straights use the fixed dx and dy instead.
            const TrackRouteRecord* r = GetTrackRoute(FindRecordIndex(piece));
            cx += r->farStep[0];
            cy += r->farStep[1];
        }
        Run run{{}, q.heading};
        for (int k = 0; k < kStraight; ++k) {
            PlaceCellObject(map, CELL_RAIL, q.piece, 0, cx, cy, kLevel, 0, 0);
            run.cells.push_back({cx, cy});
            cx += q.dx;
            cy += q.dy;
        }
        runs.push_back(run);
    }
    return runs;
}

// A one-track station whose platform covers the last five cells of a run
// along x, with a timetable of every ten minutes for the three trains.
void StationOnRun(CCellMap* map, CStationTimetables* timetables, const Run& run)
{
    // The largest x is searched for because a run may be laid in either direction; one heading -x
    // has its largest x in the first cell.
    int x = 0;
    for (const auto& c : run.cells)
        x = std::max(x, c.first);
    // One cell is enough for y, as a run along x keeps the same y. The run must not be empty.
    const int y = run.cells[0].second;
    PlaceCellObject(map, CELL_STATION, 0, 0, x - 1, y + 1, kLevel, 0, 0);
    // The record gets the same cell and level as the placed object, so change both calls together.
    // For a run over x 130 to 136 both use x = 135 and the row at y + 1.
    const int index = CreateStation(g_StationTable, timetables, 1, 1, x - 1, y + 1, kLevel, 0, 0, 5);
    TimetableRecord* t = GetTimetableRecord(timetables, index);
    for (int train = 0; train < 3; ++train) {
        ClearTimetableCondition(1, t, train, TT_STOP_0);
        // All seven day bits are set, so the timetable holds on every day.
        SetTimetableDayBits(1, t, train, 0x7F);
        SetTimetableMaskBits(1, t, train, 0x0FFF);
        // Minute 130 becomes 2:10; over the day each train gets 144 entries.
        for (int m = 0; m < MINUTES_PER_DAY; m += 10)
            SetTimetableMinutes(m / 60, m % 60, 1, t, train, 1);
    }
}

// Advances the game clock by hand and adds the time of the train steps to *ms, which the caller
// must have set to a starting value.
void StepTrains(int frames, double* ms)
{
    for (int f = 0; f < frames; ++f) {
        // At 20,000 ms a frame, three frames make one game minute.
        g_nGameStepMs = 20000;
        g_nGameTimeMs += g_nGameStepMs;
        // The clock starts at noon: from game time 0, 60 frames bring it to 12:20. Hour and minute
        // are set before Step so that it runs with the new time.
        const int64_t minute = g_nGameTimeMs / 60000 + 12 * 60;
        g_iGameMinute = int32_t(minute % 60);
        g_Calendar.hour = int32_t(minute / 60 % 24);
        const auto t0 = std::chrono::steady_clock::now();
        g_TrainManager->Step();
        *ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times three trains running a loop of track with two stations, drawn at 1024 x 768\n"
                                "in all four rotations.");
    options.AddTo(commandLine, PerfOptions::kPng | PerfOptions::kOnly);
    commandLine.ReadOrExit(argc, argv);
    CInstalledSceneDevice device;
    if (!device.Open(kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.Device();
    int status = 0;
    {
        CMeshCache meshes;
        CTextureCache textures;
        g_pMeshCache = &meshes;
        g_pTextureCache = &textures;
        CTrainCatalogue catalogue;
        g_TrainCatalogue = &catalogue;
        CTestCityScene city;
        if (!city.Create(kWidth, kHeight)) {
            std::fprintf(stderr, "the city scene could not be made (run from the data folder)\n");
            return 1;
        }
        // Noon matches the 12-hour offset used in StepTrains.
        city.SetHour(12);
        CTrackGeometry geometry;
        // Here and below a table is filled before its global is set, so that code reaching it
        // through the global finds it ready.
        geometry.Build();
        g_TrackGeometry = &geometry;
        CTrainSpeedTable speed;
        speed.Init();
        g_TrainSpeedTable = &speed;
        CStationTimetables timetables;
        timetables.Construct();
        ResetAllTimetables(&timetables);
        g_StationTimetables = &timetables;
        CTrainModelTable models;
        models.Init();
        g_TrainModelTable = &models;
        CTrainManager manager;
        manager.AllocCarTables();
        g_TrainManager = &manager;
        RegisterTrainCarImages(true);
        RegisterTrainRotationRelink();

        const std::vector<Run> runs = LayLoop(city.Cells(), 140, 138);
        // Runs 1 and 3 are the two along x, which StationOnRun requires.
        StationOnRun(city.Cells(), &timetables, runs[1]);
        StationOnRun(city.Cells(), &timetables, runs[3]);

        // Three passenger types of the data tree, on the three other runs.
        std::vector<const AuthoredTrainType*> types;
        // Takes the first three matching types; at least three standard cars are asked for because
        // each train is placed with three. Fewer types may be found, so the later loops go by the
        // vector's size.
        for (const AuthoredTrainType& t : GetAuthoredTrainTypes())
            if (t.defined == 1 && t.category < 6 && t.stdCars >= 3 && types.size() < 3)
                types.push_back(&t);
        // Slots 0, 1 and 2 start on runs 0, 2 and 1, so the third train begins on a run that has a
        // station.
        const int placeRuns[3] = {0, 2, 1};
        for (int slot = 0; slot < int(types.size()); ++slot) {
            const AuthoredTrainType& t = *types[size_t(slot)];
            const int cars = 3;
            manager.m_byType[slot] = uint8_t(t.typeId);
            manager.m_byInService[slot] = 1;
            manager.m_byCarsMode[slot] = cars;
            const Run& run = runs[size_t(placeRuns[slot])];
            for (int c = 0; c < cars; ++c) {
                // The order is reversed so that car 0 is furthest along the travel direction: cars
                // 0, 1 and 2 stand on cells 2, 1 and 0 of the run.
                const auto [x, y] = run.cells[size_t(cars - 1 - c)];
                manager.m_Cars[slot][c].heading = run.heading;
                manager.m_Cars[slot][c].SeatOnCell(x * 32 + 16, y * 32 + 16, kLevel * 32);
            }
            manager.m_byStatus[slot] = TRAIN_ACCELERATING;
            // The minutes per cell are set for the type before the slot's speed ramp is built.
            speed.SetMinutesPerCell(t.typeId, 2);
            manager.BuildSpeedRamp(slot);
            // A failed load is reported in the exit status, but the train stays in service and the
            // run goes on.
            if (!models.LoadRow(slot, t.typeId, cars)) {
                std::fprintf(stderr, "train_map: the models of type %d do not load\n", t.typeId);
                status = 1;
            }
        }

        double stepMs = 0;
        int steps = 0;
        for (int moment = 0; moment < 2; ++moment) {
            // The steps add up: the first moment is after 60 frames (20 game minutes), the second
            // after 105 (35 minutes).
            StepTrains(moment == 0 ? 60 : 45, &stepMs);
            steps += moment == 0 ? 60 : 45;
            for (int rot = 0; rot < 4; ++rot) {
                city.Map().SetCamera(rot, 1.5f, 135, 132, kLevel);
                char name[64];
                std::snprintf(name, sizeof name, "t%d_r%d", moment, rot);
                // The trains have already been stepped, so leaving a case out with the option does
                // not change where they stand in the others.
                if (!options.Selected(name))
                    continue;
                const PerfFrameResult r = TimeDraws(dev, 4, [&] { city.Map().DrawFrame(); });
                PrintFrameFigures(name, r);
                WriteScenePicture(options.pngFolder, "trains", name, city.Map());
            }
        }
        std::printf("train_step_ms: %.4f\n", stepMs / steps);
        // Move steps count 32 to a cell, and the division keeps whole cells only: 70 steps print
        // as 2.
        for (int slot = 0; slot < int(types.size()); ++slot)
            std::printf("train_%d_cells_run: %d\n", slot, manager.m_Runs[slot].moveSteps / 32);

        // Teardown starts with the car images' registration and the manager's global, then frees
        // its draw nodes, while the city and the model table still exist.
        RegisterTrainCarImages(false);
        g_TrainManager = nullptr;
        manager.ReleaseDrawNodes();
        // Covers every slot, not just the ones loaded above.
        for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
            models.FreeRow(slot);
        // The remaining globals are cleared before the locals they point at are destroyed at the
        // end of the block.
        g_TrainModelTable = nullptr;
        g_StationTimetables = nullptr;
        g_TrainSpeedTable = nullptr;
        g_TrackGeometry = nullptr;
        g_TrainCatalogue = nullptr;
        g_pMeshCache = nullptr;
        g_pTextureCache = nullptr;
    }
    return status;
}
