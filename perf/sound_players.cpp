// The sound manager's per-frame update with every player on the generated
// benchmark scenarios (run from the build folder): per scenario 2,000
// frames of 16 ms at the ordinary game speed, the trains, ships, ambient
// objects and fireworks stepping between the frames, the view on the
// scenario's view centre (1024 x 768, zoom 1). As the camera script starts
// no ambient object here, a jet that crosses the view and a seagull call
// every three seconds stand in for them. The audio is mixed on a manual
// device outside the timed part.
// Prints per scenario the time of one update (sound_update_ms_<s>) and its
// worst frame (sound_update_ms_max_<s>), the heap allocations inside the
// updates (sound_update_allocs_<s>) and those of the updates that started
// no voice (steady_update_allocs_<s>; a start loads a sound object), the
// voices started
// (voices_started_<s>) and the most sounds alive at once
// (voices_alive_max_<s>); then the mean update time (sound_update_ms_mean).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "core/positional_sound.h"
#include "datagen/scenario_table.h"
#include "datagen/scenario_world.h"
#include "mapview/ambient_objects.h"
#include "mapview/fireworks.h"
#include "mapview/map_view.h"
#include "perf/scene_harness.h"
#include "platform/audio/dsound_test.h"
#include "sim/ship_manager.h"
#include "sim/train_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"
#include "world/cell_placement.h"

namespace {

std::atomic<bool> g_bCounting{false};
std::atomic<long long> g_nAllocations{0};

void CountAllocation()
{
    if (g_bCounting.load(std::memory_order_relaxed))
        g_nAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Heap blocks taken while the updates run are counted where every
// allocation ends up, the C heap, so that operator new and its library
// alike are seen and nothing of the C++ runtime is replaced. A sanitizer
// build has a heap of its own and calls a hook on every block it hands out;
// otherwise the C heap's entry points are taken over here and handed on to
// the C library's own.
#ifdef TB_SANITIZED
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
namespace {
bool StartCountingAllocations()
{
    return __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { CountAllocation(); },
                                                     [](const volatile void*) {}) != 0;
}
}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept
{
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept
{
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept
{
    CountAllocation();
    return __libc_realloc(block, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    CountAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *block = p;
    return 0;
}
}  // extern "C"
namespace {
bool StartCountingAllocations() { return true; }
}  // namespace
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 2000;
constexpr int32_t kFrameMs = 16;
constexpr int kSamplesPerFrame = 22050 * kFrameMs / 1000;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void ViewOn(POINT centre)
{
    g_MapView->SetViewport(0, 0, kWidth, kHeight);
    g_MapView->SetZoom(1.0f);
    g_MapView->SetRotation(0);
    g_MapView->CenterOnCell(GetLandGroundLevel(centre.x, centre.y), centre.x, centre.y);
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the sound manager's per-frame update with every player on the benchmark scenarios (run\n"
        "from the build folder).")
        .ReadOrExit(argc, argv);
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::current_path(ec);
    if (!StartCountingAllocations()) {
        std::fprintf(stderr, "the heap's allocations cannot be counted\n");
        return 1;
    }
    CScenarioWorld world;
    if (!world.Open(root, kWidth, kHeight) || !world.CreateWorld() || !g_MapView || !g_TrainManager) {
        std::fprintf(stderr, "the world could not be made (run from the build folder)\n");
        return 1;
    }
    const EngineHooks savedHooks = GetEngineHooks();
    GetEngineHooks().controllerPhase = [] { return int32_t{5}; };
    GetEngineHooks().controllerZoom = [] { return 1.0f; };
    for (int option : {OPTION_SOUND, OPTION_MUSIC, OPTION_SOUND_EFFECTS})
        g_OptionBlock[option].value = 1;
    g_bBenchStarted = 1;
    g_bSceneSwitching = 0;
    g_bGameTimeHeld = 0;
    g_bClockPaused = 0;
    g_iGameSpeed = GAME_SPEED_NORMAL;
    g_iSpeedGauge = 10;
    g_iFrameMs = kFrameMs;

    int status = 0;
    double meanSum = 0;
    int measured = 0;
    for (int s = 0; s < SCENARIO_COUNT; ++s) {
        if (!LoadScenarioFile(root, s)) {
            status = 1;
            continue;
        }
        const POINT centre = GetScenarioPlan(s).viewCentre;
        ViewOn(centre);
        DirectSoundTestUseManualOutput(true);
        auto* manager = new CSoundManager();
        manager->m_Engine.SetThreadEnabled(false);
        const BOOL ready = manager->Init(nullptr);
        DirectSoundTestUseManualOutput(false);
        if (!ready) {
            std::fprintf(stderr, "the sound engine did not start\n");
            delete manager;
            status = 1;
            break;
        }
        g_SoundManager = manager;
        std::vector<int16_t> mix(kSamplesPerFrame);
        int32_t jet = SOUND_NO_KEY;
        double sum = 0, worst = 0;
        size_t aliveMax = 0;
        g_nAllocations = 0;
        long long steadyAllocations = 0;
        for (int f = 0; f < kFrames; ++f) {
            g_nGameStepMs = int64_t{kFrameMs} * g_iGameSpeed;
            g_nGameTimeMs += g_nGameStepMs;
            g_TrainManager->Step();
            const uint32_t step = static_cast<uint32_t>(g_nGameStepMs);
            if (g_ShipManager)
                g_ShipManager->Step(step);
            if (g_AmbientManager)
                g_AmbientManager->Update(step);
            if (g_FireworksManager)
                g_FireworksManager->Update(step);
            // A jet crosses the view along x; a seagull calls every 3 s.
            const int jx = centre.x - 40 + (f / 25) % 80;
            if (jet == SOUND_NO_KEY)
                jet = PlaySoundAt(SOUND_KIND_JET, jx, centre.y, 8);
            else
                SetSoundSourcePosition(jet, jx, centre.y, 8);
            if (f % 190 == 0)
                PlaySoundAt(SOUND_KIND_SEAGULL, centre.x + 5, centre.y - 5, GetLandGroundLevel(centre.x, centre.y));
            const long long allocationsBefore = g_nAllocations.load();
            const uint64_t startsBefore = manager->m_Engine.GetStartCount();
            g_bCounting = true;
            const auto t0 = Clock::now();
            manager->Update();
            const double ms = MsSince(t0);
            g_bCounting = false;
            if (manager->m_Engine.GetStartCount() == startsBefore)
                steadyAllocations += g_nAllocations.load() - allocationsBefore;
            sum += ms;
            worst = std::max(worst, ms);
            manager->m_Engine.Tick();
            aliveMax = std::max(aliveMax, manager->m_Engine.GetActiveCount());
            DirectSoundTestMix(manager->m_Engine.GetDevice(), mix.data(), kSamplesPerFrame);
        }
        std::printf("sound_update_ms_%d: %.4f\n", s, sum / kFrames);
        std::printf("sound_update_ms_max_%d: %.3f\n", s, worst);
        std::printf("sound_update_allocs_%d: %lld\n", s, g_nAllocations.load());
        std::printf("steady_update_allocs_%d: %lld\n", s, steadyAllocations);
        std::printf("voices_started_%d: %llu\n", s, static_cast<unsigned long long>(manager->m_Engine.GetStartCount()));
        std::printf("voices_alive_max_%d: %zu\n", s, aliveMax);
        meanSum += sum / kFrames;
        ++measured;
        g_SoundManager = nullptr;
        delete manager;
    }
    if (measured > 0)
        std::printf("sound_update_ms_mean: %.4f\n", meanSum / measured);
    GetEngineHooks() = savedHooks;
    world.Close();
    return status;
}
