// Draws the in-game windows of a running benchmark (HUD, frame-rate
// monitor, overview map and an advisor message) over the map view at
// 1024 x 768 and prints the milliseconds per frame of the map alone and of
// the map with the windows, with the draw calls of the windows. With
// "--png <file>" it also writes the picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "datagen/ui_scene.h"
#include "graphics/d3d_device.h"
#include "platform/d3d9.h"
#include "platform/d3d9_test.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 20;

template <typename Draw>
double MeanFrameMs(IDirect3DDevice9* dev, Draw draw, D3D9TestStats* stats)
{
    draw();  // warm-up: pictures and texts made
    double total = 0;
    for (int i = 0; i < kFrames; ++i) {
        D3D9TestFinish(dev);
        D3D9TestResetStats(dev);
        const auto t0 = std::chrono::steady_clock::now();
        draw();
        D3D9TestFinish(dev);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        *stats = D3D9TestGetStats(dev);
    }
    return total / kFrames;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string png;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];

    SceneDevice device;
    if (!CreateSceneDevice(kWidth, kHeight, device))
        return 1;
    IDirect3DDevice9* dev = device.device;
    CD3DDevice wrapper;
    wrapper.m_pDevice = dev;
    g_pD3DDevice = &wrapper;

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
            D3D9TestStats mapStats{}, uiStats{}, windowStats{};
            const double mapMs = MeanFrameMs(dev, [&] { map.DrawFrame(0xFF000000u, false); }, &mapStats);
            const double allMs = MeanFrameMs(dev, [&] { ui.DrawFrame(map); }, &uiStats);
            const double windowsMs = MeanFrameMs(dev, [&] { ui.DrawWindows(); }, &windowStats);
            std::printf("frame_ms_map: %.2f\n", mapMs);
            std::printf("frame_ms_map_and_windows: %.2f\n", allMs);
            std::printf("frame_ms_windows_only: %.2f\n", windowsMs);
            std::printf("d3d_draw_calls_windows: %llu\n", static_cast<unsigned long long>(windowStats.drawCalls));
            std::printf("gl_draw_calls_windows: %llu\n", static_cast<unsigned long long>(windowStats.glDrawCalls));
            if (!png.empty()) {
                ui.DrawFrame(map);
                if (!WritePngImage(png, map.ReadBackBuffer())) {
                    std::fprintf(stderr, "cannot write %s\n", png.c_str());
                    status = 1;
                }
            }
        }
    }

    g_pD3DDevice = nullptr;
    wrapper.m_pDevice = nullptr;
    ReleaseSceneDevice(device);
    PlatformVideoQuit();
    return status;
}
