// Draws the map view of the generated benchmark scenarios as the program
// loads them (run from the build folder, whose data tree holds them) at
// 1024 x 768: over each scenario's view centre, or the map cell given with
// "--at x,y", at zooms 0.5, 1.0 and 1.5 in all four view rotations, and
// prints per case (s<scenario>_z<zoom>_r<rotation>) the milliseconds per
// frame and the draw calls, then their mean. "--scenario <n>" draws only
// that scenario; "--png <folder>" writes each case's picture there,
// "--only <text>" draws only the cases whose names contain the text,
// "--frames <n>" times n frames a case. For looking at any place of a
// scenario as the running program shows it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "datagen/scenario_table.h"
#include "datagen/scenario_world.h"
#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "perf/scene_harness.h"
#include "saveload/save_file.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/scenario_start.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 4;
constexpr float kZooms[3] = {0.5f, 1.0f, 1.5f};

// The options of this program beside the shared ones.
struct ViewOptions {
    int scenario = -1;   // -1 every scenario
    POINT at{-1, -1};    // map cell at the centre; -1 the scenario's view centre
};

void DrawView(IDirect3DDevice9* dev, POINT centre, int rotation, float zoom)
{
    DrawMapViewAt(dev, centre, rotation, zoom, kWidth, kHeight);
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    ViewOptions view;
    PerfCommandLine commandLine("Draws and times the map view of the benchmark scenarios as the program\n"
                                "loads them, at three zooms in all four rotations (run from the build folder).");
    options.AddTo(commandLine);
    commandLine.Int("--scenario", "<n>", "draws only scenario n (0..2)", view.scenario, 0, SCENARIO_COUNT - 1);
    commandLine.Cell("--at", "puts this map cell at the centre instead of the scenario's view centre", view.at.x,
                     view.at.y, CELLMAP_SIZE);
    commandLine.ReadOrExit(argc, argv);
    std::filesystem::path root;
    CScenarioWorld world;
    if (!OpenScenarioWorld(world, root, kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    PerfCaseTotals totals;
    int status = 0;
    for (int s = 0; s < SCENARIO_COUNT; ++s) {
        if (view.scenario >= 0 && view.scenario != s)
            continue;
        if (!LoadScenarioFile(root, s)) {
            status = 1;
            continue;
        }
        const POINT centre = view.at.x >= 0 ? view.at : GetScenarioPlan(s).viewCentre;
        for (float zoom : kZooms)
            for (int rotation = 0; rotation < 4; ++rotation) {
                char label[64];
                std::snprintf(label, sizeof label, "s%d_z%.2f_r%d", s, double(zoom), rotation);
                if (!options.Selected(label))
                    continue;
                const PerfFrameResult r = TimeDraws(dev, options.Frames(kFrames),
                                                    [&] { DrawView(dev, centre, rotation, zoom); });
                PrintFrameFigures(label, r);
                totals.Add(r);
                if (!options.pngFolder.empty()) {
                    DrawView(dev, centre, rotation, zoom);
                    const std::string png = options.pngFolder + "/scenario_" + label + ".png";
                    if (!WritePngImage(png, ReadDeviceBackBuffer()))
                        std::fprintf(stderr, "cannot write %s\n", png.c_str());
                }
            }
    }
    totals.Print("scenario_views");
    world.Close();
    return status;
}
