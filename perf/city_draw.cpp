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
// clear (to compare); "--no-cover-depth" draws what later draws hide in
// part whole, without the depth test that rejects its hidden pixels (to
// compare); "--shade-nothing" rejects every pixel of the sprites drawn with
// that test, drawing nothing of them: what their primitives cost with no
// pixel shaded (with "--painter", cpu_ratio_<case> is then that cost over
// drawing in order, and the pictures differ); "--pixels" counts the pixels
// sprites cover (with
// "--painter" both ways: sprite_pixels_<case> and sprite_pixels_painter_<case>),
// and the pixels the rasteriser reached (sprite_pixels_reached_<case>).
// "--painter" also draws each case the earlier way, every draw in order
// and whole (not leaving out what later draws hide, nor the black parts of
// quads added to the target), frame by frame in turn
// with the present way, and prints cpu_ms_painter_<case> and
// frame_ms_painter_<case>, the ratios cpu_ratio_<case> and
// frame_ratio_<case> (present way over in order), and
// pixels_differing_<case>, the pixels whose colour the two ways differ in
// (0 expected). Each case prints hidden_triangles_<case>: the triangles
// left out, as later draws cover every pixel of them. "--trim-sweep
// <n,n,...>" draws each case with a further rectangle of a trimmed sprite
// quad reckoned at each of those pixels in turn, frame by frame, and prints
// the case's figures for each as <figure>_<case>_trim<n>.
#include <cstdio>
#include <string>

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

bool g_comparePainter = false;  // "--painter"
std::vector<double> g_trimSweep;  // "--trim-sweep"

// "n,n,...": each a number of pixels over 0.
bool ReadTrimSweep(const char* text)
{
    g_trimSweep.clear();
    for (const char* p = text; *p;) {
        const char* end = nullptr;
        double n = 0;
        if (!ReadRectPixels(p, end, n) || (*end != ',' && *end != '\0'))
            return false;
        g_trimSweep.push_back(n);
        p = *end ? end + 1 : end;
    }
    return !g_trimSweep.empty();
}

// One case: its figures, and the CPU time a frame took, which a busy
// machine inflates far less than the wall time; with "--painter" the same
// for drawing in order, frame by frame in turn, and the two ways' pictures
// compared.
PerfFrameResult MeasureCase(const char* name, IDirect3DDevice9* dev, CTestCityScene& city, int frames)
{
    // The ways drawn in turn: the present way and the earlier one, or the
    // present way at each rectangle cost swept.
    const int ways = !g_trimSweep.empty() ? static_cast<int>(g_trimSweep.size()) : g_comparePainter ? 2 : 1;
    const int passes = D3D9TestDepthPasses();
    const double rectPixels = D3D9TestTrimRectPixels();
    std::vector<double> cpuMs(static_cast<size_t>(ways)), threadMs(static_cast<size_t>(ways));
    std::vector<int> calls(static_cast<size_t>(ways));
    std::vector<std::function<void()>> draws;
    for (int way = 0; way < ways; ++way)
        draws.push_back([&, way] {
            const bool warmUp = calls[size_t(way)]++ == 0;
            if (g_comparePainter)
                D3D9TestSetDepthPasses(way == 0 ? passes : 0);
            if (!g_trimSweep.empty())
                D3D9TestSetTrimRectPixels(g_trimSweep[size_t(way)]);
            const double cpu0 = PerfProcessCpuMs(), thread0 = PerfThreadCpuMs();
            city.Map().DrawFrame();
            D3D9TestFinish(dev);
            if (!warmUp) {
                cpuMs[size_t(way)] += PerfProcessCpuMs() - cpu0;
                threadMs[size_t(way)] += PerfThreadCpuMs() - thread0;
            }
        });
    const std::vector<PerfFrameResult> r = TimeDrawsInTurn(dev, frames, 1, draws);
    for (int way = 0; way < ways; ++way) {
        cpuMs[size_t(way)] /= double(frames);
        threadMs[size_t(way)] /= double(frames);
    }
    if (!g_trimSweep.empty()) {
        D3D9TestSetTrimRectPixels(rectPixels);
        for (int way = 0; way < ways; ++way) {
            char swept[96];
            std::snprintf(swept, sizeof swept, "%s_trim%g", name, g_trimSweep[size_t(way)]);
            PrintFrameFigures(swept, r[size_t(way)]);
            std::printf("cpu_ms_%s: %.2f\n", swept, cpuMs[size_t(way)]);
            std::printf("draw_thread_cpu_ms_%s: %.2f\n", swept, threadMs[size_t(way)]);
        }
        return r[0];
    }
    PrintFrameFigures(name, r[0]);
    PrintBreakCauses(name, r[0].stats);
    std::printf("cpu_ms_%s: %.2f\n", name, cpuMs[0]);
    std::printf("draw_thread_cpu_ms_%s: %.2f\n", name, threadMs[0]);
    if (g_comparePainter) {
        std::printf("frame_ms_painter_%s: %.2f\n", name, r[1].frameMs);
        std::printf("frame_ms_median_painter_%s: %.2f\n", name, r[1].medianFrameMs);
        std::printf("gl_draw_calls_painter_%s: %llu\n", name, static_cast<unsigned long long>(r[1].stats.glDrawCalls));
        if (r[1].stats.spritePixels)
            std::printf("sprite_pixels_painter_%s: %llu\n", name,
                        static_cast<unsigned long long>(r[1].stats.spritePixels));
        std::printf("cpu_ms_painter_%s: %.2f\n", name, cpuMs[1]);
        std::printf("draw_thread_cpu_ms_painter_%s: %.2f\n", name, threadMs[1]);
        std::printf("cpu_ratio_%s: %.3f\n", name, cpuMs[1] > 0 ? cpuMs[0] / cpuMs[1] : 0.0);
        std::printf("frame_ratio_%s: %.3f\n", name, r[1].medianFrameMs > 0 ? r[0].medianFrameMs / r[1].medianFrameMs : 0.0);
        ArgbImage pictures[2];
        for (int way = 0; way < 2; ++way) {
            D3D9TestSetDepthPasses(way == 0 ? passes : 0);
            city.Map().DrawFrame(0xFF000000u, false);
            pictures[way] = city.Map().ReadBackBuffer();
        }
        long differing = 0;
        for (size_t i = 0; i < pictures[0].pixels.size() && i < pictures[1].pixels.size(); ++i)
            differing += (pictures[0].pixels[i] & 0xFFFFFF) != (pictures[1].pixels[i] & 0xFFFFFF);
        std::printf("pixels_differing_%s: %ld\n", name, differing);
        D3D9TestSetDepthPasses(passes);
    }
    return r[0];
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
    for (const auto& w : weather)
        for (float zoom : {0.5f, 0.25f}) {
            char name[64];
            std::snprintf(name, sizeof name, "%s_z%.2f_r0", w.name, double(zoom));
            if (!options.Selected(name))
                continue;
            city.Map().SetCamera(0, zoom, city.CentreX() - 8, city.CentreY() - 2, city.Level());
            // The field filled, then half a minute of game time of falling.
            city.StartWeather(w.kind, 40);
            city.SetHour(w.hour);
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
    commandLine.Flag("--painter",
                     "also draws each case every draw in order, in turn with the present way, and compares the pictures",
                     g_comparePainter);
    commandLine.Add("--trim-sweep", "<n,n,...>",
                    "draws each case with a further rectangle of a trimmed sprite quad reckoned at each of those "
                    "pixels in turn, frame by frame, and prints the figures of each (not with --painter)",
                    ReadTrimSweep);
    commandLine.ReadOrExit(argc, argv);
    if (g_comparePainter && !g_trimSweep.empty()) {
        std::fprintf(stderr, "city_draw: --trim-sweep and --painter draw in turn each their own ways; give one\n");
        return 2;
    }
    return RunCityScenePerf(options, kWidth, kHeight, &Measure);
}
