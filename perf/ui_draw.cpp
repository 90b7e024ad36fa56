// Draws the in-game windows of a running benchmark (HUD, frame-rate
// monitor, overview map and an advisor message) over the map view at
// 1024 x 768 and prints the milliseconds per frame of the map alone and of
// the map with the windows, with the draw calls of the windows; then the
// title card's busiest moment of the opening (both cloud layers, the four
// logos and the last feature card) on its own. With "--png <file>" it also
// writes the picture of the windows.
#include <cstdio>
#include <cstring>
#include <string>

#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "datagen/ui_scene.h"
#include "core/bench_state.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "graphics/ui_pictures.h"
#include "perf/perf_device.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/window/window.h"
#include "ui/title_card.h"
#include "ui/window_contents.h"
#include "ui/window_state.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 20;
constexpr int kOpeningBusiestMs = 12500;

// One frame of the title card held at one moment of its opening, its
// sounds and land effects already done.
void DrawOpeningAt(IDirect3DDevice9* dev, int cardMs)
{
    g_bTitleResultMode = 1;
    g_iTitlePhase = TITLE_PHASE_OPENING;
    g_nCardTimerMs = cardMs;
    g_iFrameMs = 0;
    g_bCardBgmStarted = g_bCardChimeA = g_bCardChimeB = 1;
    dev->BeginScene();
    DrawWindowContents(110, 0, 0, 255, 1.0f);
    dev->EndScene();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string png;
    PerfCommandLine commandLine("Times the in-game windows of a running benchmark over the map view at 1024 x 768,\n"
                                "and the title card's busiest moment.");
    commandLine.Text("--png", "<file>", "writes the picture of the windows to the file", png);
    commandLine.ReadOrExit(argc, argv);

    CInstalledSceneDevice device;
    if (!device.Open(kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.Device();

    int status = 0;
    {
        CTestMapScene map;
        CTestUiScene ui;
        if (!map.Create(kWidth, kHeight) || !ui.Create(kWidth, kHeight)) {
            std::fprintf(stderr, "the test scene could not be made\n");
            status = 1;
        } else {
            map.SetCamera(0, 0.5f, 120, 128);
            ui.OpenWindows(CTestUiScene::Windows{});
            const PerfFrameResult mapOnly = TimeDraws(dev, kFrames, [&] { map.DrawFrame(0xFF000000u, false); });
            const PerfFrameResult all = TimeDraws(dev, kFrames, [&] { ui.DrawFrame(map); });
            const PerfFrameResult windows = TimeDraws(dev, kFrames, [&] { ui.DrawWindows(); });
            std::printf("frame_ms_map: %.2f\n", mapOnly.frameMs);
            std::printf("frame_ms_map_and_windows: %.2f\n", all.frameMs);
            std::printf("frame_ms_max_map_and_windows: %.2f\n", all.maxFrameMs);
            std::printf("frame_ms_windows_only: %.2f\n", windows.frameMs);
            std::printf("d3d_draw_calls_windows: %llu\n", static_cast<unsigned long long>(windows.stats.drawCalls));
            std::printf("gl_draw_calls_windows: %llu\n", static_cast<unsigned long long>(windows.stats.glDrawCalls));
            LoadTitleTextures();
            const PerfFrameResult opening =
                TimeDraws(dev, kFrames, [&] { DrawOpeningAt(dev, kOpeningBusiestMs); });
            std::printf("frame_ms_title_card_opening: %.2f\n", opening.frameMs);
            std::printf("d3d_draw_calls_title_card_opening: %llu\n",
                        static_cast<unsigned long long>(opening.stats.drawCalls));
            g_iTitlePhase = TITLE_PHASE_OPENED;
            g_nCardTimerMs = 0;
            if (!png.empty()) {
                ui.DrawFrame(map);
                if (!WritePngImage(png, map.ReadBackBuffer())) {
                    std::fprintf(stderr, "cannot write %s\n", png.c_str());
                    status = 1;
                }
            }
        }
    }
    return status;
}
