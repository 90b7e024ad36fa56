// What the map view's drawing benchmarks share: their shared switches
// ("--png <folder>" writes each case's picture there, "--only <text>"
// measures only the cases whose names contain the text, "--frames <n>"
// times n frames a case instead of the program's own count, for profiling
// the steady frames), each case's figures and its picture, and the engine
// world with a generated scenario loaded.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/city_scene.h"
#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "datagen/scenario_world.h"
#include "perf/perf_device.h"
#include "mapview/map_view.h"
#include "saveload/save_file.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/scenario_start.h"

struct PerfOptions {
    std::string pngFolder;
    std::string only;
    int frames = 0;  // 0: the program's own count

    enum : unsigned { kPng = 1u, kOnly = 2u, kFrames = 4u, kAll = 7u };

    // Adds the shared switches named in `which` to the program's command line.
    PerfOptions& AddTo(PerfCommandLine& commandLine, unsigned which = kAll)
    {
        if (which & kPng)
            commandLine.Folder("--png", "writes each case's picture into the folder", pngFolder);
        if (which & kOnly)
            commandLine.Text("--only", "<text>", "measures only the cases whose names contain the text", only);
        if (which & kFrames)
            commandLine.Int("--frames", "<n>", "times n frames a case (1..10000) instead of the program's own count",
                            frames, 1, 10000);
        return *this;
    }
    bool Selected(const char* name) const { return only.empty() || std::strstr(name, only.c_str()); }
    int Frames(int own) const { return frames > 0 ? frames : own; }
};

// The start of a city drawing benchmark after its command line was read:
// the offscreen device at width x height and a city scene made on it.
// `body` (options, device, city) runs while both are open and returns the
// process status; 1 when the device or the scene could not be made.
template <class Body>
int RunCityScenePerf(const PerfOptions& options, int width, int height, Body&& body)
{
    CInstalledSceneDevice device;
    if (!device.Open(width, height))
        return 1;
    CTestCityScene city;
    if (!city.Create(width, height)) {
        std::fprintf(stderr, "the city scene could not be made (run from the data folder)\n");
        return 1;
    }
    return body(options, device.Device(), city);
}

// A case's figures: frame_ms_<name>, frame_ms_median_<name>,
// frame_ms_max_<name>, d3d_draw_calls_<name>, gl_draw_calls_<name>,
// d3d_state_calls_<name> (the state calls the device received),
// clear_triangles_<name> (triangles left out, blending alpha 0),
// fused_draws_<name> (blended second passes drawn with the draw before) and
// trimmed_quads_<name> (sprite quads drawn as the parts of their texture
// that are not clear) and, when counted, sprite_pixels_<name> (the pixels
// the triangles of pre-transformed draws cover).
inline void PrintFrameFigures(const char* name, const PerfFrameResult& r)
{
    std::printf("frame_ms_%s: %.2f\n", name, r.frameMs);
    std::printf("frame_ms_median_%s: %.2f\n", name, r.medianFrameMs);
    std::printf("frame_ms_max_%s: %.2f\n", name, r.maxFrameMs);
    std::printf("d3d_draw_calls_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.drawCalls));
    std::printf("gl_draw_calls_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.glDrawCalls));
    std::printf("d3d_state_calls_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.stateCalls));
    std::printf("clear_triangles_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.clearTriangles));
    std::printf("fused_draws_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.fusedDraws));
    std::printf("trimmed_quads_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.trimmedQuads));
    std::printf("gl_cover_draws_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.coverDraws));
    std::printf("hidden_triangles_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.hiddenTriangles));
    // The drawing thread's CPU time inside OpenGL's draws (the driver
    // sorting triangles into tiles) and its wait in the present's swap for
    // the rasteriser to finish the frame.
    std::printf("gl_draw_cpu_ms_%s: %.2f\n", name, static_cast<double>(r.stats.glDrawCpuMicros) / 1000.0);
    std::printf("swap_ms_%s: %.2f\n", name, static_cast<double>(r.stats.swapMicros) / 1000.0);
    // What the frame wrote to the streaming buffers, and the most one
    // batch of it wrote.
    std::printf("streamed_vertex_kb_%s: %.1f\nstreamed_index_kb_%s: %.1f\n", name,
                static_cast<double>(r.stats.streamedVertexBytes) / 1024.0, name,
                static_cast<double>(r.stats.streamedIndexBytes) / 1024.0);
    std::printf("batch_vertex_kb_max_%s: %.1f\nbatch_index_kb_max_%s: %.1f\n", name,
                static_cast<double>(r.stats.largestVertexWrite) / 1024.0, name,
                static_cast<double>(r.stats.largestIndexWrite) / 1024.0);
    if (r.stats.spritePixels) {
        std::printf("sprite_pixels_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.spritePixels));
        // Of them, those shaded by the costlier programs: picking an array
        // per draw (of those, among arrays of different sizes), handing the
        // blender each draw's blend factors.
        std::printf("sprite_pixels_picking_arrays_%s: %llu\n", name,
                    static_cast<unsigned long long>(r.stats.spritePixelsPickingArrays));
        std::printf("sprite_pixels_picking_sizes_%s: %llu\n", name,
                    static_cast<unsigned long long>(r.stats.spritePixelsPickingSizes));
        std::printf("sprite_pixels_blend_factors_%s: %llu\n", name,
                    static_cast<unsigned long long>(r.stats.spritePixelsBlendFactors));
        // And by what the texels under them do to the target.
        for (const auto& [what, pixels] : D3D9TestSpritePixelClasses(r.stats))
            std::printf("sprite_pixels_%s_%s: %llu\n", what, name, static_cast<unsigned long long>(pixels));
    }
}

// Figures over several cases: frame_ms_mean_<suffix> (the mean of the
// cases' means), frame_ms_max_<suffix> (the slowest frame of any),
// frame_ms_worst_case_<suffix> (the slowest case's mean), and the mean
// Direct3D and OpenGL draws of a frame.
struct PerfCaseTotals {
    double sumMs = 0, maxMs = 0, worstCaseMs = 0;
    double d3dDraws = 0, glDraws = 0;
    int cases = 0;

    void Add(const PerfFrameResult& r)
    {
        sumMs += r.frameMs;
        maxMs = std::max(maxMs, r.maxFrameMs);
        worstCaseMs = std::max(worstCaseMs, r.frameMs);
        d3dDraws += static_cast<double>(r.stats.drawCalls);
        glDraws += static_cast<double>(r.stats.glDrawCalls);
        ++cases;
    }
    void Print(const char* suffix) const
    {
        if (cases == 0)
            return;
        std::printf("frame_ms_mean_%s: %.2f\n", suffix, sumMs / cases);
        std::printf("frame_ms_max_%s: %.2f\n", suffix, maxMs);
        std::printf("frame_ms_worst_case_%s: %.2f\n", suffix, worstCaseMs);
        std::printf("d3d_draw_calls_mean_%s: %.0f\n", suffix, d3dDraws / cases);
        std::printf("gl_draw_calls_mean_%s: %.0f\n", suffix, glDraws / cases);
    }
};

// What ended the batches of a case: batch_breaks_<name>_<cause> for each
// cause that ended any, most frequent first.
inline void PrintBreakCauses(const char* name, const D3D9TestStats& stats)
{
    std::vector<int> causes;
    for (int c = 0; c < kD3D9BreakCauses; ++c)
        if (stats.batchBreaks[c])
            causes.push_back(c);
    std::stable_sort(causes.begin(), causes.end(),
                     [&](int a, int b) { return stats.batchBreaks[a] > stats.batchBreaks[b]; });
    for (int c : causes)
        std::printf("batch_breaks_%s_%s: %llu\n", name, D3D9TestBreakCauseName(c),
                    static_cast<unsigned long long>(stats.batchBreaks[c]));
}

// With a picture folder: draws one more frame of the scene and writes it as
// "<folder>/<prefix>_<name>.png".
inline void WriteScenePicture(const std::string& folder, const char* prefix, const char* name, CTestMapScene& scene)
{
    if (folder.empty())
        return;
    scene.DrawFrame(0xFF000000u, false);
    const std::string path = folder + "/" + prefix + "_" + name + ".png";
    if (!WritePngImage(path, scene.ReadBackBuffer()))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// One frame of the map view over map cell `centre` (its ground level) on a
// width x height viewport, in the given view rotation and zoom.
inline void DrawMapViewAt(IDirect3DDevice9* dev, POINT centre, int rotation, float zoom, int width, int height)
{
    g_MapView->SetViewport(0, 0, width, height);
    g_MapView->SetZoom(zoom);
    g_MapView->SetRotation(rotation);
    int vx = centre.x, vy = centre.y;
    g_RotateViewCoord[rotation & 3](centre.x, centre.y, &vx, &vy);
    g_MapView->CenterOnCell(GetLandGroundLevel(centre.x, centre.y), vx, vy);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    g_MapView->Draw();
    dev->EndScene();
}

// Opens the engine world on a width x height device in the current folder
// (the build folder, whose data tree holds the generated scenarios) and
// makes a fresh world; `root` is that folder. Says so on stderr when it
// cannot.
inline bool OpenScenarioWorld(CScenarioWorld& world, std::filesystem::path& root, int width, int height)
{
    std::error_code ec;
    root = std::filesystem::current_path(ec);
    if (world.Open(root, width, height) && world.CreateWorld())
        return true;
    std::fprintf(stderr, "the world could not be made (run from the build folder)\n");
    return false;
}

// Loads generated scenario s from the data tree at `root` as the program
// does (no thumbnail); says so on stderr when it cannot.
inline bool LoadScenarioFile(const std::filesystem::path& root, int s)
{
    const std::string name = BuildNewGameFileName(s);
    const std::string path = (root / "Data" / "NEWGAME" / name.substr(name.rfind('\\') + 1)).string();
    CSaveLoad loader;
    loader.m_bThumbnail = 0;
    if (loader.Load(path.c_str(), 1))
        return true;
    std::fprintf(stderr, "%s cannot be loaded\n", path.c_str());
    return false;
}

// The engine world opened as OpenScenarioWorld opens it, with generated
// scenario s loaded; closed again when the scenario cannot be loaded.
inline bool OpenScenario(CScenarioWorld& world, int width, int height, int s)
{
    std::filesystem::path root;
    if (!OpenScenarioWorld(world, root, width, height))
        return false;
    if (LoadScenarioFile(root, s))
        return true;
    world.Close();
    return false;
}
