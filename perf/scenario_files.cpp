// The benchmark scenarios of the data generator (run from the build
// folder, whose data tree they are written into): how long building all
// three takes, how large each file is, and how long the program's loader
// takes to read each back into a world, as the title card does before every
// run. Prints scenarios_build_ms, scenario_<n>_bytes, scenario_<n>_load_ms
// and the trains and stations each holds.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/engine.h"
#include "datagen/datagen.h"
#include "datagen/scenario_build.h"
#include "datagen/scenario_world.h"
#include "perf/command_line.h"
#include "saveload/save_file.h"
#include "sim/train_manager.h"
#include "world/scenario_start.h"
#include "world/station_table.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times building the three benchmark scenarios and loading each back (run from the build folder).")
        .ReadOrExit(argc, argv);
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::current_path(ec);
    const auto t0 = Clock::now();
    if (!WriteScenarios(DataTree{root}))
        return 1;
    std::printf("scenarios_build_ms: %.0f\n", MsSince(t0));

    CScenarioWorld world;
    if (!world.Open(root, 1024, 768) || !world.CreateWorld())
        return 1;
    for (int i = 0; i < 3; ++i) {
        const std::string name = BuildNewGameFileName(i);
        const std::string path = (root / "Data" / "NEWGAME" / name.substr(name.rfind('\\') + 1)).string();
        std::printf("scenario_%d_bytes: %llu\n", i,
                    static_cast<unsigned long long>(std::filesystem::file_size(path, ec)));
        CSaveLoad loader;
        const auto t1 = Clock::now();
        if (!loader.Load(path.c_str(), 1))
            return 1;
        std::printf("scenario_%d_load_ms: %.1f\n", i, MsSince(t1));
        int trains = 0, stations = 0;
        for (int s = 0; s < TRAIN_SLOTS; ++s)
            trains += g_TrainManager->IsSlotValid(s) && g_TrainManager->m_byInService[s] ? 1 : 0;
        for (int s = 0; s < STATION_COUNT; ++s)
            stations += g_StationTable->m_pRecords[s].flags & 1 ? 1 : 0;
        std::printf("scenario_%d_trains: %d\n", i, trains);
        std::printf("scenario_%d_stations: %d\n", i, stations);
    }
    world.Close();
    return 0;
}
