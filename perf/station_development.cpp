// The station-area development on the generated benchmark scenarios (run
// from the build folder): per scenario the rebuild after a load
// (dev_reset_ms_<s>), then the development under a 72-s benchmark run's worth
// of game time (36 game hours in frames of 72,000 ms, a 40-ms frame at the
// ordinary game speed) with every station given the passengers of a busy
// day at the start of each game hour: the time of a frame's development step
// (dev_frame_ms_<s>, its worst frame dev_frame_ms_max_<s>), of one hourly
// step alone (dev_hourly_ms_<s>), and the structures standing on the map
// before and after (dev_objects_before_<s>, dev_objects_after_<s>).
// "--hours <n>" runs n game hours instead of 36; "--png <folder>" draws the
// scenario's view centre after the run (zoom 0.5, rotation 0) as
// development_s<s>.png there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/engine.h"
#include "datagen/scenario_table.h"
#include "datagen/scenario_world.h"
#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "perf/scene_harness.h"
#include "saveload/save_file.h"
#include "sim/station_development.h"
#include "sim/train_manager.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/scenario_start.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1024, kHeight = 768;
constexpr int64_t kFrameStepMs = 72000;
constexpr int kHourlyRepeats = 200;
constexpr int kPassengersPerHour = 400;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int CountGroundObjects()
{
    int n = 0;
    for (int y = 0; y < CELLMAP_SIZE; ++y)
        for (int x = 0; x < CELLMAP_SIZE; ++x) {
            const BYTE* c = g_pCellMap->Cell(GetLandGroundLevel(x, y), x, y);
            n += c[0] != CELL_EMPTY && c[0] != CELL_CONTINUATION ? 1 : 0;
        }
    return n;
}

// Passengers of an even profile alight at every station.
void FeedStations(CStationDevelopment& d)
{
    TrainTrip even{};
    for (float& s : even.share)
        s = 1.0f / 7.0f;
    for (int slot = 0; slot < DEV_STATION_SLOTS; ++slot)
        d.AddArrivals(slot, even, kPassengersPerHour);
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    int hours = 36;
    PerfCommandLine commandLine("Times the station-area development on each benchmark scenario under a run's worth of\n"
                                "game time (run from the build folder).");
    commandLine.Int("--hours", "<n>", "runs n game hours (1..10000) instead of 36", hours, 1, 10000);
    commandLine.Folder("--png", "draws each scenario's view centre after the run into the folder",
                       options.pngFolder);
    commandLine.ReadOrExit(argc, argv);
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::current_path(ec);
    CScenarioWorld world;
    if (!world.Open(root, kWidth, kHeight) || !world.CreateWorld() || !g_StationDevelopment) {
        std::fprintf(stderr, "the world could not be made (run from the build folder)\n");
        return 1;
    }
    CStationDevelopment& d = *g_StationDevelopment;
    int status = 0;
    double frameSum = 0;
    long long frameCount = 0;
    for (int s = 0; s < SCENARIO_COUNT; ++s) {
        if (!LoadScenarioFile(root, s)) {
            status = 1;
            continue;
        }
        auto t0 = Clock::now();
        d.ResetAfterLoad();
        std::printf("dev_reset_ms_%d: %.2f\n", s, MsSince(t0));
        std::printf("dev_objects_before_%d: %d\n", s, CountGroundObjects());

        const long long frames = hours * (DEV_HOUR_MS / kFrameStepMs);
        double sum = 0, worst = 0;
        int64_t sinceHour = DEV_HOUR_MS;
        for (long long f = 0; f < frames; ++f) {
            if (sinceHour >= DEV_HOUR_MS) {
                FeedStations(d);
                sinceHour -= DEV_HOUR_MS;
            }
            sinceHour += kFrameStepMs;
            t0 = Clock::now();
            d.UpdateClockBy(kFrameStepMs);
            const double ms = MsSince(t0);
            sum += ms;
            worst = std::max(worst, ms);
        }
        frameSum += sum;
        frameCount += frames;
        std::printf("dev_frame_ms_%d: %.4f\n", s, sum / double(frames));
        std::printf("dev_frame_ms_max_%d: %.3f\n", s, worst);
        std::printf("dev_objects_after_%d: %d\n", s, CountGroundObjects());

        FeedStations(d);
        t0 = Clock::now();
        for (int i = 0; i < kHourlyRepeats; ++i)
            d.StepHourly(DEV_HOUR_MS);
        std::printf("dev_hourly_ms_%d: %.4f\n", s, MsSince(t0) / kHourlyRepeats);

        if (!options.pngFolder.empty()) {
            DrawMapViewAt(g_pD3DDevice->m_pDevice, GetScenarioPlan(s).viewCentre, 0, 0.5f, kWidth, kHeight);
            const std::string png = options.pngFolder + "/development_s" + std::to_string(s) + ".png";
            if (!WritePngImage(png, ReadDeviceBackBuffer())) std::fprintf(stderr, "cannot write %s\n", png.c_str());
        }
    }
    if (frameCount > 0) std::printf("dev_frame_ms_mean: %.4f\n", frameSum / double(frameCount));
    world.Close();
    return status;
}
