// Evening fireworks over a generated benchmark scenario as the program
// loads it (run from the build folder, whose data tree holds them): the
// world made by the program's own world-creation steps, scenario 1 (the
// spring resort, whose amusement parks are the launch sites its file
// carries) loaded, the clock set to 19:30 in fine weather, and the hourly
// tick of 19:00 given to the fireworks manager. Each frame steps the
// fireworks by one frame's game time (72,000 ms) and draws the map view
// over the current launch site at zoom 1.0 in all four rotations; prints
// per case (evening_r<rotation>, fireworks_r<rotation>) the milliseconds
// per frame and the draw calls, and the launch sites the file held
// ("launch_sites"). "--scenario <n>" takes another scenario; "--png
// <folder>" writes each case's picture there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/game_clock.h"
#include "core/options.h"
#include "datagen/scenario_table.h"
#include "datagen/scenario_world.h"
#include "graphics/d3d_device.h"
#include "graphics/time_of_day.h"
#include "graphics/weather_state.h"
#include "mapview/fireworks.h"
#include "mapview/map_view.h"
#include "perf/scene_harness.h"
#include "saveload/save_file.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 8;
constexpr uint32_t kFrameGameMs = 72000;

// The colour and lights of half past the hour.
void SetEvening(int hour)
{
    g_Calendar.hour = hour;
    g_iGameMinute = 30;
    g_OptionBlock[1].value = 1;
    g_WeatherKind = 0;
    if (g_pTimeOfDayColour) {
        const TimeOfDayClock clock = {hour, 30, 1, g_WeatherKind};
        g_pTimeOfDayColour->m_iMode = 0;
        g_pTimeOfDayColour->SetOverride(1, clock);
    }
    g_MapView->RefreshColours(TRUE);
}

// The bursts of a launch, their fuses burnt down and `steps` steps into
// their life.
void Launch(CFireworksManager& m, int steps)
{
    m.OnHour(19);
    for (CFirework* f : m.m_Active)
        f->m_iFuse = 0;
    m.Update(FIREWORK_STEP_MS * uint32_t(steps));
    m.Update(0);
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    int scenario = 1;
    PerfCommandLine commandLine("Times evening fireworks over a benchmark scenario as the program loads it, in all\n"
                                "four rotations (run from the build folder).");
    options.AddTo(commandLine, PerfOptions::kPng | PerfOptions::kFrames);
    commandLine.Int("--scenario", "<n>", "takes scenario n (0..2) instead of scenario 1", scenario, 0,
                    SCENARIO_COUNT - 1);
    commandLine.ReadOrExit(argc, argv);
    CScenarioWorld world;
    if (!OpenScenario(world, kWidth, kHeight, scenario))
        return 1;
    if (!g_FireworksManager) {
        world.Close();
        return 1;
    }
    CFireworksManager& m = *g_FireworksManager;
    std::printf("launch_sites: %zu\n", m.m_LaunchSites.size());
    const FireworkLaunchSite* site = m.FindLaunchSite(m.GetCurrentLaunchSiteId());
    if (!site) {
        std::fprintf(stderr, "scenario %d has no launch site\n", scenario);
        world.Close();
        return 1;
    }
    std::printf("launch_site: %d,%d level %d\n", site->x, site->y, site->layer);
    // The view over the bursts: a few cells behind the site, where they rise.
    const POINT centre{site->x - 3, site->y - 3};
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    SetEvening(19);
    PerfCaseTotals evening, fireworks;
    for (int rotation = 0; rotation < 4; ++rotation) {
        char plain[32], lit[32];
        std::snprintf(plain, sizeof plain, "evening_r%d", rotation);
        std::snprintf(lit, sizeof lit, "fireworks_r%d", rotation);
        Launch(m, 12);
        const std::vector<PerfFrameResult> r = TimeDrawsInTurn(
            dev, options.Frames(kFrames), 1,
            {[&] {
                 m.m_bDrawnThisFrame = TRUE;  // the same frame without them
                 DrawMapViewAt(dev, centre, rotation, 1.0f, kWidth, kHeight);
             },
             [&] {
                 if (m.m_Active.empty())
                     Launch(m, 12);
                 m.Update(kFrameGameMs);
                 DrawMapViewAt(dev, centre, rotation, 1.0f, kWidth, kHeight);
             }});
        PrintFrameFigures(plain, r[0]);
        PrintFrameFigures(lit, r[1]);
        evening.Add(r[0]);
        fireworks.Add(r[1]);
        if (!options.pngFolder.empty()) {
            while (!m.m_Active.empty())
                m.Update(FIREWORK_STEP_MS * FIREWORK_MAX_STEPS);
            Launch(m, 14);
            DrawMapViewAt(dev, centre, rotation, 1.0f, kWidth, kHeight);
            const std::string png = options.pngFolder + "/fireworks_scenario" + std::to_string(scenario) + "_r" +
                                    std::to_string(rotation) + ".png";
            if (!WritePngImage(png, ReadDeviceBackBuffer()))
                std::fprintf(stderr, "cannot write %s\n", png.c_str());
        }
    }
    evening.Print("evening_cases");
    fireworks.Print("fireworks_cases");
    world.Close();
    return 0;
}
