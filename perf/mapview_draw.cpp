// Draws the map view over the generated test land at 1024 x 768, at four
// zooms in all four view rotations, and prints per case the milliseconds
// per frame, the Direct3D draw calls and the OpenGL draws they became; then
// the same for a cut-away view with cut faces. With "--png <folder>" it also
// writes each case's picture there.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "world/land.h"
#include "platform/d3d9.h"
#include "platform/d3d9_test.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 10;
constexpr float kZooms[4] = {0.25f, 0.5f, 1.0f, 1.5f};
// The coast near the middle of the map.
constexpr int kCentreX = 120, kCentreY = 128;

struct CaseResult {
    double frameMs = 0;     // mean of the timed frames
    double maxFrameMs = 0;  // the slowest of them
    D3D9TestStats stats{};
};

CaseResult Measure(CTestMapScene& scene, IDirect3DDevice9* dev)
{
    CaseResult r;
    scene.DrawFrame();  // warm-up: textures uploaded, programs made
    double total = 0;
    for (int i = 0; i < kFrames; ++i) {
        D3D9TestFinish(dev);
        D3D9TestResetStats(dev);
        const auto t0 = std::chrono::steady_clock::now();
        scene.DrawFrame();
        D3D9TestFinish(dev);
        const auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        total += ms;
        r.maxFrameMs = std::max(r.maxFrameMs, ms);
        r.stats = D3D9TestGetStats(dev);
    }
    r.frameMs = total / kFrames;
    return r;
}

void Print(const char* name, const CaseResult& r)
{
    std::printf("frame_ms_%s: %.2f\n", name, r.frameMs);
    std::printf("frame_ms_max_%s: %.2f\n", name, r.maxFrameMs);
    std::printf("d3d_draw_calls_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.drawCalls));
    std::printf("gl_draw_calls_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.glDrawCalls));
}

void WritePicture(const std::string& folder, const char* name, CTestMapScene& scene)
{
    if (folder.empty())
        return;
    scene.DrawFrame(0xFF000000u, false);
    const std::string path = folder + "/mapview_" + name + ".png";
    if (!WritePngImage(path, scene.ReadBackBuffer()))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    std::string pngFolder;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            pngFolder = argv[++i];
    if (!pngFolder.empty())
        std::filesystem::create_directories(pngFolder);

    SceneDevice device;
    if (!CreateSceneDevice(kWidth, kHeight, device))
        return 1;
    IDirect3DDevice9* dev = device.device;

    CD3DDevice wrapper;
    wrapper.m_pDevice = dev;
    g_pD3DDevice = &wrapper;

    int status = 0;
    {
        CTestMapScene scene;
        if (!scene.Create(kWidth, kHeight)) {
            std::fprintf(stderr, "the test scene could not be made\n");
            status = 1;
        } else {
            double sum = 0;
            int cases = 0;
            for (float zoom : kZooms)
                for (int rot = 0; rot < 4; ++rot) {
                    scene.SetCamera(rot, zoom, kCentreX, kCentreY);
                    char name[64];
                    std::snprintf(name, sizeof name, "z%.2f_r%d", double(zoom), rot);
                    const CaseResult r = Measure(scene, dev);
                    Print(name, r);
                    WritePicture(pngFolder, name, scene);
                    sum += r.frameMs;
                    ++cases;
                }
            std::printf("frame_ms_mean_all_cases: %.2f\n", sum / cases);

            // One named case in each rotation at zoom 0.5, off the centre.
            auto measureRotations = [&](const char* prefix, CaseResult* results) {
                for (int rot = 0; rot < 4; ++rot) {
                    scene.SetCamera(rot, 0.5f, kCentreX + 30, kCentreY - 10);
                    char name[64];
                    std::snprintf(name, sizeof name, "%s_z0.50_r%d", prefix, rot);
                    results[rot] = Measure(scene, dev);
                    Print(name, results[rot]);
                    WritePicture(pngFolder, name, scene);
                }
            };
            CaseResult plain[4], multi[4], cut[4];

            // The plain terrain at the same place and zoom, for comparison.
            measureRotations("plain", plain);

            // Multi-texturing by its default method: every textured ground
            // polygon drawn a second time, blended, with the rock layer.
            scene.View()->m_bMultiTexture = 1;
            measureRotations("multi", multi);
            scene.View()->m_bMultiTexture = 0;
            for (int rot = 0; rot < 4; ++rot)
                std::printf("ratio_multi_over_plain_z0.50_r%d: %.2f\n", rot, multi[rot].frameMs / plain[rot].frameMs);

            // The cut-away view: everything above level 4 removed, with the
            // cut faces of the extended clip and the cross-section walls.
            scene.SetCutAway(4);
            measureRotations("cut", cut);
        }
    }

    g_pD3DDevice = nullptr;
    wrapper.m_pDevice = nullptr;
    ReleaseSceneDevice(device);
    PlatformVideoQuit();
    return status;
}
