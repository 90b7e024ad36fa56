// Draws the map view over the generated test land at 1024 x 768, at four
// zooms in all four view rotations, and prints per case the milliseconds
// per frame, the Direct3D draw calls and the OpenGL draws they became; then
// the same for a cut-away view with cut faces. The multi-texture cases
// also count the pixels that differ when the blended second passes are
// drawn on their own instead of fused with the draws before them. With
// "--png <folder>" it also writes each case's picture there.
#include <cstdio>

#include "datagen/map_scene.h"
#include "mapview/map_view.h"
#include "perf/perf_device.h"
#include "perf/scene_harness.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 10;
constexpr float kZooms[4] = {0.25f, 0.5f, 1.0f, 1.5f};
// The coast near the middle of the map.
constexpr int kCentreX = 120, kCentreY = 128;

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times the map view over the generated test land at 1024 x 768, at four zooms in all\n"
                                "four rotations, and a cut-away view.");
    options.AddTo(commandLine, PerfOptions::kPng | PerfOptions::kFrames);
    commandLine.ReadOrExit(argc, argv);
    const int frames = options.Frames(kFrames);
    CInstalledSceneDevice device;
    if (!device.Open(kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.Device();

    int status = 0;
    {
        CTestMapScene scene;
        if (!scene.Create(kWidth, kHeight)) {
            std::fprintf(stderr, "the test scene could not be made\n");
            status = 1;
        } else {
            PerfCaseTotals totals;
            for (float zoom : kZooms)
                for (int rot = 0; rot < 4; ++rot) {
                    scene.SetCamera(rot, zoom, kCentreX, kCentreY);
                    char name[64];
                    std::snprintf(name, sizeof name, "z%.2f_r%d", double(zoom), rot);
                    const PerfFrameResult r = TimeDraws(dev, frames, [&] { scene.DrawFrame(); });
                    PrintFrameFigures(name, r);
                    WriteScenePicture(options.pngFolder, "mapview", name, scene);
                    totals.Add(r);
                }
            totals.Print("all_cases");

            // One named case in each rotation at zoom 0.5, off the centre.
            auto place = [&](int rot) { scene.SetCamera(rot, 0.5f, kCentreX + 30, kCentreY - 10); };
            auto report = [&](const char* prefix, int rot, const PerfFrameResult& r) {
                char name[64];
                std::snprintf(name, sizeof name, "%s_z0.50_r%d", prefix, rot);
                PrintFrameFigures(name, r);
                WriteScenePicture(options.pngFolder, "mapview", name, scene);
            };

            // Multi-texturing by its default method (every textured ground
            // polygon drawn a second time, blended, with the rock layer)
            // beside the plain terrain at the same place and zoom, and
            // beside the same with each second pass drawn on its own rather
            // than fused with the draw before it ("multi_unfused"), their
            // frames taking turns so that the machine's load touches them
            // alike.
            for (int rot = 0; rot < 4; ++rot) {
                place(rot);
                auto withLayer = [&](int on, bool fuse) {
                    return [&, on, fuse] {
                        scene.View()->m_bMultiTexture = on;
                        D3D9TestAllowPairFusion(dev, fuse);
                        scene.DrawFrame();
                        D3D9TestAllowPairFusion(dev, true);
                    };
                };
                const std::vector<PerfFrameResult> r =
                    TimeDrawsInTurn(dev, frames, 1, {withLayer(0, true), withLayer(1, true), withLayer(1, false)});
                scene.View()->m_bMultiTexture = 0;
                report("plain", rot, r[0]);
                scene.View()->m_bMultiTexture = 1;
                report("multi", rot, r[1]);
                report("multi_unfused", rot, r[2]);
                scene.View()->m_bMultiTexture = 0;
                std::printf("ratio_multi_over_plain_z0.50_r%d: %.2f\n", rot, r[1].medianFrameMs / r[0].medianFrameMs);
                std::printf("ratio_multi_unfused_over_plain_z0.50_r%d: %.2f\n", rot,
                            r[2].medianFrameMs / r[0].medianFrameMs);
                // The same frame with each blended second pass drawn on its
                // own: the pixels that differ (0 where fusing is exact).
                scene.View()->m_bMultiTexture = 1;
                scene.DrawFrame();
                const ArgbImage fused = scene.ReadBackBuffer();
                D3D9TestAllowPairFusion(dev, false);
                scene.DrawFrame();
                const ArgbImage apart = scene.ReadBackBuffer();
                D3D9TestAllowPairFusion(dev, true);
                scene.View()->m_bMultiTexture = 0;
                size_t differ = fused.pixels.size() == apart.pixels.size() ? 0 : fused.pixels.size();
                for (size_t i = 0; i < fused.pixels.size() && i < apart.pixels.size(); ++i)
                    differ += fused.pixels[i] != apart.pixels[i];
                std::printf("fused_pixels_differing_multi_z0.50_r%d: %zu\n", rot, differ);
            }

            // The cut-away view: everything above level 4 removed, with the
            // cut faces of the extended clip and the cross-section walls.
            scene.SetCutAway(4);
            for (int rot = 0; rot < 4; ++rot) {
                place(rot);
                report("cut", rot, TimeDraws(dev, frames, [&] { scene.DrawFrame(); }));
            }
        }
    }
    return status;
}
