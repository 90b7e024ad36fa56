// Ambient objects over the test map at 1024 x 768: the time of one model
// picture of each kind, and whole frames of the map with the six airborne
// kinds flying across the view (one step each a frame, with the picture
// renders that step brings, and the overlay pass) against the same frames
// without them. Run from the build folder (the data tree). With
// TB_PICTURE_DIR set it writes the kinds' pictures at eight headings
// (ambient_pictures) and one frame of the map with them (ambient_frame).
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/engine.h"
#include "graphics/d3d_device.h"
#include "graphics/mesh_cache.h"
#include "graphics/texture_cache.h"
#include "graphics/time_of_day.h"
#include "mapview/ambient_kinds.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "perf/scene_harness.h"
#include "tests/graphics/picture_file.h"

namespace {

// Sets up a device, caches, light, test map and manager as locals of main, points the engine's
// globals at them, and takes two sets of measurements. The first turns an object of each kind
// through the headings and times the redraw of its texture. The second times two map scenes, of
// which only the second keeps flights going through StartFlights, steps the manager and draws the
// overlay. The globals have to be set before the scene is created and cleared before the locals
// they point at go away.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kHeadings = 8;
// Side of one tile on the picture sheet, which has a row for each kind and a column for each
// heading: 8 * 256 = 2048 pixels wide and 7 * 256 = 1792 high.
constexpr int kSheetSide = 256;
// Indexed by kind number, so the order has to match the manager's kinds; the names also end up in
// the printed figure names.
const char* const kKindNames[AMBIENT_KIND_COUNT] = {"jet", "ufo", "santa", "airship", "helicopter", "seagull",
                                                    "whale"};

// Each airborne kind on a short path across the middle of the view: the
// higher the level, the further down the map its cells lie, so that the
// raised picture stays in view.
void StartFlights(CAmbientManager& manager)
{
    // Stops before index 6, the whale, which gets a picture but no flight.
    for (int kind = 0; kind < 6; ++kind) {
        // Called once a frame, so a kind still in flight is left alone and gets a new path only
        // after its last one has ended.
        if (manager.IsKindActive(kind))
            continue;
        const int level = g_AmbientKinds[kind].routeLevel;
        // Integer arithmetic: level 40 gives 128 + 120 / 4 = 158.
        const int c = 128 + level * 3 / 4;
        // Spreads the paths: dx runs 6, 4, 2, 0, -2, -4 over the kinds and dy repeats -1, 0, 1.
        // Kind 0 thus flies (c-6, c-7), (c, c-1), (c+6, c+7), (c+12, c+10).
        const int dx = 6 - kind * 2, dy = kind % 3 - 1;
        const AmbientPath path = {{int16_t(c - dx), int16_t(c - 6 + dy), int16_t(level)},
                                  {int16_t(c), int16_t(c + dy), int16_t(level)},
                                  {int16_t(c + dx), int16_t(c + 6 - dy), int16_t(level)},
                                  {int16_t(c + 2 * dx), int16_t(c + 10), int16_t(level)}};
        CAmbientObject* object = manager.FindIdleObject(kind);
        // Only an object whose Start succeeded joins the active list; with no idle object the kind
        // is skipped until the next call.
        if (object && object->Start(manager.m_iNextId, path, 2))
            manager.AddToActiveList(object);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times the ambient objects' model pictures and whole map frames with the\n"
                                "airborne kinds flying (run from the build folder; TB_PICTURE_DIR writes their pictures).");
    options.AddTo(commandLine, PerfOptions::kFrames);
    commandLine.ReadOrExit(argc, argv);
    PerfDevice device;
    if (!device.Open("ambient_objects", kWidth, kHeight))
        return 1;
    CD3DDevice wrapper;
    device.InstallEngineDevice(wrapper);
    int status = 0;
    {
        // This block ends the lives of the caches, light, scene and manager before the device is
        // closed below.
        CMeshCache meshes;
        CTextureCache textures;
        g_pMeshCache = &meshes;
        g_pTextureCache = &textures;
        CTimeOfDayColour light;
        light.m_colColour = 0xFFFFFFFFu;
        g_pTimeOfDayColour = &light;
        CTestMapScene scene;
        if (!scene.Create(kWidth, kHeight)) {
            std::fprintf(stderr, "ambient_objects: the test map cannot be made\n");
            return 1;
        }
        scene.SetCamera(0, 1.0f, 128, 128);
        CAmbientManager manager;
        g_AmbientManager = &manager;
        GetMapDrawHooks().drawAmbientObjects = [](CMapView*) { g_AmbientManager->DrawAll(); };

        // Pictures: each kind at eight headings.
        std::vector<uint32_t> sheet(size_t(kHeadings) * kSheetSide * AMBIENT_KIND_COUNT * kSheetSide, 0xFF5A7A9Au);
        for (int kind = 0; kind < AMBIENT_KIND_COUNT; ++kind) {
            CAmbientObject* object = manager.m_Kinds[kind].empty() ? nullptr : manager.m_Kinds[kind][0];
            if (!object || !object->m_pTexture) {
                std::fprintf(stderr, "ambient_objects: %s has no picture\n", kKindNames[kind]);
                // A missing picture makes the exit code 1, but the other kinds are still measured
                // and this row keeps the background colour.
                status = 1;
                continue;
            }
            const int side = int(object->m_fTextureW);
            double ms = 0.0;
            for (int h = 0; h < kHeadings; ++h) {
                // Waits for earlier GPU work, so that the readback and the previous heading stay
                // out of this time; the second wait brings the picture's own rendering into it.
                D3D9TestFinish(device.dev);
                const auto t0 = std::chrono::steady_clock::now();
                object->SetHeading(float(h) * 3.14159265f / 4.0f);
                D3D9TestFinish(device.dev);
                ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                const std::vector<uint32_t> px = ReadRenderTexture(device.dev, object->m_pTexture, side);
                // Shrinks by taking every step-th pixel: a side of 512 gives step 2 and 256 pixels
                // shown, while a side of 128 gives step 1 and fills only a corner of its tile.
                const int step = std::max(1, side / kSheetSide), shown = side / step;
                for (int y = 0; y < shown; ++y)
                    for (int x = 0; x < shown; ++x) {
                        const uint32_t c = px[size_t(y * step) * side + size_t(x * step)];
                        const float a = float(c >> 24) / 255.0f;
                        // Kind 2 at heading 3 starts at row 512, column 768, which is index 512 *
                        // 2048 + 768.
                        uint32_t& out = sheet[size_t(kind * kSheetSide + y) * (kHeadings * kSheetSide) +
                                              size_t(h * kSheetSide + x)];
                        uint32_t mixed = 0xFF000000u;
                        for (int k = 0; k < 3; ++k) {
                            // Blends over the background by the picture's alpha: 200 at alpha 128
                            // over 154 gives about 177. The result is stored opaque.
                            const float v = float((c >> (8 * k)) & 0xFF) * a + float((out >> (8 * k)) & 0xFF) * (1 - a);
                            mixed |= uint32_t(std::min(255.0f, v)) << (8 * k);
                        }
                        out = mixed;
                    }
            }
            std::printf("picture_ms_%s: %.3f\n", kKindNames[kind], ms / kHeadings);
        }
        SavePictureForViewing("ambient_pictures", sheet, kHeadings * kSheetSide, AMBIENT_KIND_COUNT * kSheetSide);

        // Frames with and without the flights.
        const int frames = options.Frames(60);
        double updateMs = 0.0, drawMs = 0.0;
        int updates = 0;
        const std::vector<PerfScene> scenes = {
            [&](IDirect3DDevice9*) {
                // Without a manager this scene is the plain map; the pointer is put back at once
                // for the other scene.
                g_AmbientManager = nullptr;
                scene.View()->Draw();
                g_AmbientManager = &manager;
            },
            [&](IDirect3DDevice9* dev) {
                // Kept ahead of t0, so starting a flight does not count as update time.
                StartFlights(manager);
                const auto t0 = std::chrono::steady_clock::now();
                manager.Update(AMBIENT_STEP_MS);
                D3D9TestFinish(dev);
                const auto t1 = std::chrono::steady_clock::now();
                scene.View()->Draw();
                // Finishes the map's drawing before t2, so that drawMs holds the overlay alone;
                // the map's own time, t1 to t2, goes into neither sum.
                D3D9TestFinish(dev);
                const auto t2 = std::chrono::steady_clock::now();
                manager.DrawAll();
                D3D9TestFinish(dev);
                const auto t3 = std::chrono::steady_clock::now();
                updateMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
                drawMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
                // Counts the calls themselves, so the averages hold however often the timing
                // helper runs this scene.
                ++updates;
            },
        };
        // Has to be cleared before the timing starts: the first scene draws with a null
        // g_AmbientManager, which the hook would call through.
        GetMapDrawHooks().drawAmbientObjects = nullptr;  // the second scene draws the overlay itself, timed
        const std::vector<PerfFrameResult> results = TimeFramesInTurn(device.dev, frames, scenes);
        PrintFrameFigures("map", results[0]);
        PrintFrameFigures("map_ambient", results[1]);
        std::printf("ambient_active_objects: %zu\n", manager.m_Active.size());
        std::printf("ambient_update_ms: %.3f\n", updates ? updateMs / updates : 0.0);
        std::printf("ambient_overlay_ms: %.3f\n", updates ? drawMs / updates : 0.0);
        // Covers more than update plus overlay: the second scene also has StartFlights and three
        // waits for the GPU that the first lacks.
        std::printf("ambient_frame_cost_ms: %.3f\n", results[1].frameMs - results[0].frameMs);

        // One more frame outside the timing, with the flights where the last update left them. The
        // hook is still null, so DrawAll is called by hand, after the map, to put the objects on
        // top.
        device.dev->BeginScene();
        device.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        scene.View()->Draw();
        manager.DrawAll();
        device.dev->EndScene();
        const ArgbImage frame = scene.ReadBackBuffer();
        SavePictureForViewing("ambient_frame", frame.pixels, uint32_t(frame.width), uint32_t(frame.height));

        g_AmbientManager = nullptr;
        // The objects and the scene are let go while the caches and the device still exist; only
        // then are the cache pointers cleared.
        manager.DestroyObjects();
        scene.Release();
        g_pTimeOfDayColour = nullptr;
        g_pMeshCache = nullptr;
        g_pTextureCache = nullptr;
    }
    // Neither the global nor the wrapper, which lives until main returns, may keep the device once
    // it is closed.
    g_pD3DDevice = nullptr;
    wrapper.m_pDevice = nullptr;
    device.Close();
    return status;
}
