// The cost of the engine controller's view controls on the generated city
// at 1024 x 768: one zoom change as the camera script's zoom sweep makes it
// every frame (the map view re-centres and reads the visible cells again),
// a zoom step, a quarter turn of the view and a scroll step, each in
// milliseconds per call; then whole frames with the zoom held and with the
// zoom sweeping. With "--png <folder>" it also writes the view after zoom
// steps 0, 28, 56 and 84, after each quarter turn and after a scroll.
#include <chrono>
#include <cstdio>

#include "app/game_main.h"
#include "app/view_controls.h"
#include "core/options.h"
#include "datagen/city_scene.h"
#include "mapview/map_view.h"
#include "perf/perf_device.h"
#include "perf/scene_harness.h"
#include "ui/window_control.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kCalls = 120;
constexpr int kFrames = 8;
// The sweep's zoom change per frame at 25 ms a frame: 25 / 28,000.
constexpr float kSweepStep = 25.0f / 28000.0f;

template <typename Fn>
double MsPerCall(int calls, Fn&& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        fn(i);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / calls;
}

void Picture(const PerfOptions& options, const char* name, CTestCityScene& city)
{
    WriteScenePicture(options.pngFolder, "view", name, city.Map());
}

// The view controls' calls one by one, then whole frames with the zoom
// held and swept.
int Measure(const PerfOptions& options, IDirect3DDevice9* dev, CTestCityScene& city)
{
    city.BuildCity();
    city.SetHour(12);
    CGameMain game;  // the controller's view state only; no services
    // The benchmark's zoom limits.
    g_OptionBlock[28].value = g_OptionBlock[29].value = 1;
    const auto home = [&] {
        city.Map().SetCamera(0, 1.0f, city.CentreX() - 8, city.CentreY() - 2, city.Level());
        game.m_iViewRotation = 0;
        game.m_fZoom = 1.0f;
    };

    home();
    float zoom = 1.0f;
    std::printf("zoom_change_ms: %.3f\n", MsPerCall(kCalls, [&](int) {
                    zoom = zoom + kSweepStep > 1.5f ? 1.0f : zoom + kSweepStep;
                    game.SetZoom(zoom);
                }));
    home();
    std::printf("zoom_step_ms: %.3f\n", MsPerCall(kCalls, [&](int i) { SetZoomStep(i % 85); }));
    home();
    std::printf("rotate_view_ms: %.3f\n", MsPerCall(kCalls, [&](int) { game.RotateViewRight(); }));
    home();
    std::printf("scroll_view_ms: %.3f\n", MsPerCall(kCalls, [&](int i) {
                    game.ScrollView((i / 10) % 2 ? SCROLL_UP_LEFT : SCROLL_DOWN_RIGHT, 16);
                }));

    // Whole frames: the zoom held, and sweeping as the script sweeps it.
    home();
    const PerfFrameResult held = TimeDraws(dev, kFrames, [&] { city.Map().DrawFrame(); });
    PrintFrameFigures("zoom_held", held);
    zoom = 1.0f;
    const PerfFrameResult sweep = TimeDraws(dev, kFrames, [&] {
        zoom += kSweepStep;
        game.SetZoom(zoom);
        city.Map().DrawFrame();
    });
    PrintFrameFigures("zoom_sweep", sweep);

    if (!options.pngFolder.empty()) {
        home();
        for (int step : {0, 28, 56, 84}) {
            SetZoomStep(step);
            char name[32];
            std::snprintf(name, sizeof name, "zoomstep_%d", step);
            Picture(options, name, city);
        }
        home();
        for (int turn = 1; turn <= 4; ++turn) {
            game.RotateViewRight();
            char name[32];
            std::snprintf(name, sizeof name, "rotation_%d", game.m_iViewRotation);
            Picture(options, name, city);
        }
        home();
        for (int i = 0; i < 20; ++i)
            game.ScrollView(SCROLL_DOWN_RIGHT, 20);
        Picture(options, "scrolled_down_right_400", city);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times the engine controller's view controls (zoom, turn, scroll) on the generated\n"
                                "city at 1024 x 768, and whole frames with the zoom held and sweeping.");
    options.AddTo(commandLine, PerfOptions::kPng);
    commandLine.ReadOrExit(argc, argv);
    return RunCityScenePerf(options, kWidth, kHeight, &Measure);
}
