// Evening fireworks over the generated city at 1024 x 768: the city at
// 20:30 with the launch site near its centre, drawn at zooms 0.5 and 1.0
// in all four rotations without fireworks ("night_*") and with four bursts
// in flight ("fireworks_*"), each frame stepping the fireworks by one
// frame's game time (72,000 ms: two steps, the bursts rendered into their
// targets on the last) before it draws. Prints per case the milliseconds
// per frame and the draw calls, and the ratio of each fireworks case to
// its night case; then the fireworks' own step of a
// frame (rendering the four bursts into their targets) without the map
// ("update_only").
// With "--png <folder>" it writes each case's picture there, and the bursts
// at four moments of their life ("burst_<seconds>").
#include <cstdio>

#include "core/engine.h"
#include "datagen/city_scene.h"
#include "graphics/texture_cache.h"
#include "graphics/weather_state.h"
#include "mapview/fireworks.h"
#include "mapview/map_draw_hooks.h"
#include "perf/perf_device.h"
#include "perf/scene_harness.h"
#include "platform/rand.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 12;
constexpr float kZooms[2] = {0.5f, 1.0f};
constexpr uint32_t kFrameGameMs = 72000;  // 40 ms of real time at game speed 1800

// Four bursts over the park, at `seconds` into their animation.
void LaunchFour(CFireworksManager& m, double seconds)
{
    while (!m.m_Active.empty()) {
        CFirework* f = m.m_Active.back();
        m.RemoveActiveFirework(f);
        f->ResetFirework();
    }
    const FireworkLaunchSite site = *m.FindLaunchSite(m.GetCurrentLaunchSiteId());
    while (CFirework* f = m.FindIdleFirework()) {
        m.LaunchFirework(f, site);
        m.m_Active.push_back(f);
        f->m_iFuse = 0;
    }
    const int steps = static_cast<int>(seconds / FIREWORK_ANIM_STEP_S + 0.5);
    m.Update(FIREWORK_STEP_MS);  // the fuses burn down
    for (int i = 0; i < steps / FIREWORK_MAX_STEPS + 1; ++i) {
        const int n = std::min(FIREWORK_MAX_STEPS, steps - i * FIREWORK_MAX_STEPS);
        if (n > 0)
            m.Update(FIREWORK_STEP_MS * uint32_t(n));
    }
    m.Update(0);
}

// Night frames with and without four bursts over a park, the bursts'
// own step, and pictures of a burst's life.
int Measure(const PerfOptions& options, IDirect3DDevice9* dev, CTestCityScene& city)
{
    city.BuildCity();
    city.SetHour(20);
    g_WeatherKind = 0;
    // The launch site: a park placed two cells off the centre.
    const int parkX = city.CentreX() - 2, parkY = city.CentreY() - 2;
    city.Place(35, 2, 0, parkX, parkY, city.Level());
    std::printf("park_cell: %d,%d\n", parkX, parkY);

    // The sparks' texture comes through the texture cache.
    CTextureCache textures;
    CTextureCache* savedTextures = g_pTextureCache;
    g_pTextureCache = &textures;
    CFireworksManager* saved = g_FireworksManager;
    auto savedHook = GetMapDrawHooks().drawFireworksIfDue;
    auto* manager = new CFireworksManager();
    g_FireworksManager = manager;
    RegisterFireworksDrawHook();
    manager->AddLaunchSite(parkX, parkY, city.Level());
    int models = 0;
    for (CFirework* f : manager->m_Pool)
        models += f->m_pModel != nullptr;
    std::printf("fireworks_with_model: %d\n", models);
    SRand(7);

    PerfCaseTotals night, fireworks;
    for (float zoom : kZooms)
        for (int rot = 0; rot < 4; ++rot) {
            city.Map().SetCamera(rot, zoom, parkX - 4, parkY - 4, city.Level() + 4);
            char plain[64], lit[64];
            std::snprintf(plain, sizeof plain, "night_z%.2f_r%d", double(zoom), rot);
            std::snprintf(lit, sizeof lit, "fireworks_z%.2f_r%d", double(zoom), rot);
            if (!options.Selected(plain) && !options.Selected(lit))
                continue;
            LaunchFour(*manager, 0.3);
            const std::vector<PerfFrameResult> r = TimeDrawsInTurn(
                dev, options.Frames(kFrames), 1,
                {[&] { city.Map().DrawFrame(); },
                 [&] {
                     // Bursts that burn out start again, so every frame has four.
                     if (manager->m_Active.size() < FIREWORK_POOL_SIZE)
                         LaunchFour(*manager, 0.3);
                     manager->Update(kFrameGameMs);
                     city.Map().DrawFrame();
                 }});
            PrintFrameFigures(plain, r[0]);
            PrintFrameFigures(lit, r[1]);
            std::printf("ratio_fireworks_over_night_z%.2f_r%d: %.2f\n", double(zoom), rot,
                        r[1].medianFrameMs / r[0].medianFrameMs);
            night.Add(r[0]);
            fireworks.Add(r[1]);
            LaunchFour(*manager, 0.4);
            WriteScenePicture(options.pngFolder, "fireworks", lit, city.Map());
        }
    night.Print("night_cases");
    fireworks.Print("fireworks_cases");

    // The fireworks' own frame: two steps and the four bursts rendered,
    // no map.
    {
        LaunchFour(*manager, 0.3);
        const PerfFrameResult r = TimeDraws(dev, options.Frames(40), [&] {
            if (manager->m_Active.size() < FIREWORK_POOL_SIZE)
                LaunchFour(*manager, 0.3);
            manager->Update(kFrameGameMs);
        });
        PrintFrameFigures("update_only", r);
    }

    // The life of a burst, close up.
    city.Map().SetCamera(0, 1.0f, parkX - 4, parkY - 4, city.Level() + 4);
    for (double s : {0.1, 0.4, 0.9, 1.35}) {
        LaunchFour(*manager, s);
        char name[32];
        std::snprintf(name, sizeof name, "burst_%.2f", s);
        WriteScenePicture(options.pngFolder, "fireworks", name, city.Map());
    }

    g_FireworksManager = saved;
    GetMapDrawHooks().drawFireworksIfDue = savedHook;
    delete manager;
    g_pTextureCache = savedTextures;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times evening fireworks over the generated city at 1024 x 768 against the same\n"
                                "night views without them, and the fireworks' own step.");
    options.AddTo(commandLine);
    commandLine.ReadOrExit(argc, argv);
    return RunCityScenePerf(options, kWidth, kHeight, &Measure);
}
