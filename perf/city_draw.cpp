// Draws a dense generated city (high-rise core, offices and flats, houses,
// two stations on their lines, a road grid, a port with piles, factories)
// at 1024 x 768, at zooms 0.25, 0.5, 1.0 and 1.5 in all four rotations, by
// day and by night, and prints per case the milliseconds per frame, the
// Direct3D draw calls and the OpenGL draws they became; then the same view
// with rain and with snow falling, and in the evening. With "--png <folder>" it also writes
// each case's picture there; "--only <text>" measures only the cases whose
// names contain the text. Each case also prints the process CPU time per
// frame (cpu_ms_<case>), all threads of the software renderer included, and
// that of the drawing thread alone (draw_thread_cpu_ms_<case>), and what
// ended its batches (batch_breaks_<case>_<cause>); then the mean, the
// slowest frame and the mean draws over the day and night cases and over
// the weather cases. "--frames <n>" times n frames a case; "--untrimmed"
// draws sprite quads whole, not as the parts of their texture that are not
// clear (to compare); "--pixels" counts the pixels sprites cover.
#include <cstdio>

#include "core/game_clock.h"
#include "core/options.h"
#include "datagen/city_scene.h"
#include "graphics/ui_pictures.h"
#include "mapview/sky_weather.h"
#include "ui/window_tables.h"
#include "perf/perf_device.h"
#include "perf/scene_harness.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 8;
constexpr float kZooms[4] = {0.25f, 0.5f, 1.0f, 1.5f};

// The weather shown with the field filled at once, then half a minute of
// game time of falling.
void StartWeather(int kind)
{
    g_OptionBlock[2].value = 1;
    g_OptionBlock[4].value = 1;
    g_OptionBlock[5].value = 1;
    g_WeatherKind = kind;
    for (int& k : g_WeatherHistory.kind)
        k = kind;
    g_nWeatherHoldMs = 0;
    g_PrecipTiming.previousKind = kind;
    g_PrecipTiming.restart = 1;
    g_PrecipTiming.frameToggle = 0;
    g_iGameSpeed = 1800;
    g_nGameStepMs = 60000;
    for (int frame = 0; frame < 40; ++frame) {
        g_nGameTimeMs += g_nGameStepMs;
        UpdateSkyAndSun();
    }
}

// One case: its figures, and the CPU time a frame took, which a busy
// machine inflates far less than the wall time.
PerfFrameResult MeasureCase(const char* name, IDirect3DDevice9* dev, CTestCityScene& city, int frames)
{
    const double cpu0 = PerfProcessCpuMs(), thread0 = PerfThreadCpuMs();
    const PerfFrameResult r = TimeDraws(dev, frames, [&] { city.Map().DrawFrame(); });
    const double cpuMs = (PerfProcessCpuMs() - cpu0) / double(frames + 1);
    const double threadMs = (PerfThreadCpuMs() - thread0) / double(frames + 1);
    PrintFrameFigures(name, r);
    PrintBreakCauses(name, r.stats);
    std::printf("cpu_ms_%s: %.2f\n", name, cpuMs);
    std::printf("draw_thread_cpu_ms_%s: %.2f\n", name, threadMs);
    return r;
}

// The city by day and night at every zoom and rotation, then in rain,
// snow and a clear evening.
int Measure(const PerfOptions& options, IDirect3DDevice9* dev, CTestCityScene& city)
{
    city.BuildCity();
    PerfCaseTotals totals, weatherTotals;
    for (int night = 0; night < 2; ++night) {
        city.SetHour(night ? 22 : 12);
        for (float zoom : kZooms)
            for (int rot = 0; rot < 4; ++rot) {
                city.Map().SetCamera(rot, zoom, city.CentreX() - 8, city.CentreY() - 2, city.Level());
                char name[64];
                std::snprintf(name, sizeof name, "%s_z%.2f_r%d", night ? "night" : "day", double(zoom), rot);
                if (!options.Selected(name))
                    continue;
                const PerfFrameResult r = MeasureCase(name, dev, city, options.Frames(kFrames));
                WriteScenePicture(options.pngFolder, "city", name, city.Map());
                totals.Add(r);
            }
    }
    totals.Print("all_cases");

    // Rain by day, snow at dusk and a clear evening with the lights
    // coming on, drawn with the field.
    LoadUiResources();
    InitUiTables();
    const struct {
        const char* name;
        int kind;
        int hour;
    } weather[] = {{"rain", WEATHER_RAIN, 12}, {"snow", WEATHER_SNOW, 18}, {"evening", WEATHER_FINE, 19}};
    for (const auto& w : weather) {
        if (!options.Selected(w.name))
            continue;
        city.Map().SetCamera(0, 0.5f, city.CentreX() - 8, city.CentreY() - 2, city.Level());
        StartWeather(w.kind);
        city.SetHour(w.hour);
        char name[64];
        std::snprintf(name, sizeof name, "%s_z0.50_r0", w.name);
        weatherTotals.Add(MeasureCase(name, dev, city, options.Frames(kFrames)));
        WriteScenePicture(options.pngFolder, "city", name, city.Map());
    }
    weatherTotals.Print("weather_cases");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times a dense generated city at 1024 x 768 at four zooms in all four rotations, by\n"
                                "day and by night, under rain and snow and in the evening.");
    options.AddTo(commandLine);
    AddDrawingSwitches(commandLine);
    commandLine.ReadOrExit(argc, argv);
    return RunCityScenePerf(options, kWidth, kHeight, &Measure);
}
