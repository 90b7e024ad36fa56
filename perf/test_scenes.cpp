// Draws the graphics test scenes of "TestGraphics": the grid scene with the
// test multiple unit and the goods train in each of their formations into
// its 512 x 384 render texture, and the line test over the back buffer;
// prints the milliseconds a grid-scene render and a line-test frame take.
// With "--png <folder>" it writes the grid scene's captures through the
// scene's own TGA capture (grid_<train>_<formation>.tga) and the line
// test's frame as a PNG there.
#include <cstdio>
#include <string>

#include "datagen/gen_test_graphics.h"
#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "graphics/mesh_cache.h"
#include "graphics/test_scenes.h"
#include "graphics/texture_cache.h"
#include "perf/perf_device.h"
#include "perf/scene_harness.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kTargetWidth = 512, kTargetHeight = 384;
constexpr int kFrames = 20;

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times the graphics test scenes: the grid scene drawing the test trains into its\n"
                                "render texture, and the line test. Run from the data folder.");
    options.AddTo(commandLine, PerfOptions::kPng | PerfOptions::kFrames);
    commandLine.ReadOrExit(argc, argv);

    CInstalledSceneDevice device;
    if (!device.Open(kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.Device();
    CMeshCache meshes;
    CTextureCache textures;
    g_pMeshCache = &meshes;
    g_pTextureCache = &textures;
    int status = 0;
    {
        CGridTestScene scene;
        CTrainPreview preview;
        if (!scene.m_pGridTexture || !scene.CreateTargets(kTargetWidth, kTargetHeight)) {
            std::fprintf(stderr, "the grid scene could not be made (run from the data folder)\n");
            status = 1;
        }
        scene.SetPreview(&preview);
        const int frames = options.Frames(kFrames);
        PerfCaseTotals totals;
        for (const char* train : {TEST_TRAIN_PASSENGER, TEST_TRAIN_GOODS}) {
            if (status)
                break;
            if (!preview.ReadTrain(train)) {
                std::fprintf(stderr, "cannot read the test train %s\n", train);
                status = 1;
                break;
            }
            for (int f = 0; f < TEST_TRAIN_FORMATIONS; ++f) {
                if (!preview.SelectFormation(f))
                    continue;
                // The camera stands back far enough for the whole formation.
                scene.m_Camera.distance = 1.05f * preview.GetFormationLength(f) + 14.0f;
                const PerfFrameResult r = TimeFramesInTurn(dev, frames, {[&](IDirect3DDevice9*) { scene.Render(TRUE); }})[0];
                totals.Add(r);
                if (!options.pngFolder.empty()) {
                    const std::string path =
                        options.pngFolder + "/grid_" + train + "_" + std::to_string(f + 1) + ".tga";
                    if (!scene.CaptureToTga(path.c_str()))
                        std::fprintf(stderr, "cannot write %s\n", path.c_str());
                }
            }
            std::printf("cars_%s: %d\n", train, preview.GetCarCount());
        }
        if (!status)
            totals.Print("grid_scene");

        CLineTest line;
        if (!status && !line.Create(dev, 256.0f, 352.0f)) {
            std::fprintf(stderr, "the line test could not be made\n");
            status = 1;
        }
        if (!status) {
            const PerfScene draw = [&](IDirect3DDevice9* d) {
                d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3A4A5Au, 1.0f, 0);
                line.Draw();
            };
            PrintFrameFigures("line_test", TimeFramesInTurn(dev, frames, {draw})[0]);
            if (!options.pngFolder.empty()) {
                dev->BeginScene();
                draw(dev);
                dev->EndScene();
                const std::string path = options.pngFolder + "/line_test.png";
                if (!WritePngImage(path, ReadDeviceBackBuffer()))
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
            }
        }
        preview.Clear();
    }
    g_pMeshCache = nullptr;
    g_pTextureCache = nullptr;
    return status;
}
