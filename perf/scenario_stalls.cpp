// The trains of the benchmark scenarios over a long run (run from the build
// folder after the generator has written the data tree): each scenario file
// is loaded with the program's loader, as the title card loads it, and its
// world runs for 36 game hours in frames of 20 ms at the game speed. At the
// end of every game hour each train in service must have moved since the
// hour began and stand on track (a train that did not is named on stderr).
// Prints per scenario the game hours run, the hours at whose end some train
// had stood still or stood off the track, how many trains crossed a cell of
// diagonal track, and the real time the run took; exits with 2 when any
// hour failed.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/scenario_checks.h"
#include "datagen/scenario_world.h"
#include "perf/command_line.h"
#include "saveload/save_file.h"
#include "world/scenario_start.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHours = 36;
constexpr int kFrameMs = 20;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Runs the trains of each benchmark scenario for 36 game hours and names any train that stood\n"
        "still or off the track (run from the build folder).")
        .ReadOrExit(argc, argv);
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::current_path(ec);
    CScenarioWorld world;
    if (!world.Open(root, 1024, 768) || !world.CreateWorld())
        return 1;
    int failed = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string name = BuildNewGameFileName(i);
        const std::string path = (root / "Data" / "NEWGAME" / name.substr(name.rfind('\\') + 1)).string();
        CSaveLoad loader;
        if (!loader.Load(path.c_str(), 1))
            return 1;
        char label[32];
        std::snprintf(label, sizeof label, "scenario %d", i);
        const auto t0 = Clock::now();
        const int64_t start = g_nGameTimeMs;
        std::set<int> diagonal;
        const int hours = RunCountingFailedHours(label, g_pGameMain, kHours, kFrameMs, &diagonal);
        failed += hours;
        std::printf("scenario_%d_game_hours: %.1f\n", i, double(g_nGameTimeMs - start) / 3600000.0);
        std::printf("scenario_%d_failed_hours: %d\n", i, hours);
        std::printf("scenario_%d_trains_over_diagonal_track: %zu\n", i, diagonal.size());
        std::printf("scenario_%d_run_ms: %.0f\n", i, MsSince(t0));
    }
    world.Close();
    return failed == 0 ? 0 : 2;
}
