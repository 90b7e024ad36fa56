#include "bench/run_statistics.h"

#include "core/bench_state.h"
#include "core/game_clock.h"

namespace {

// The floor of the average frame time the rate is taken from (ms).
constexpr float kMinAverageFrameMs = 0.1f;

}  // namespace

float g_fFps = 0.0f;
int32_t g_nStatFrames = 0;
float g_fFpsSum = 0.0f;
float g_fFpsAverage = 0.0f;
float g_fFpsHighest = 0.0f;
float g_fFpsLowest = 0.0f;
float g_fFpsTele = 0.0f;
float g_fFpsWide = 0.0f;
float g_fStatZoom = 0.0f;

void UpdateFrameRateStatistics(float zoom)
{
    // The average frame time is 0 until the clock's first 20 frames are in,
    // and a loaded world brings its own value: anything not above the floor
    // (a value that is not a number included) counts as the floor, so the
    // rate is always a finite number.
    const float averageMs = g_fAvgFrameMs > kMinAverageFrameMs ? g_fAvgFrameMs : kMinAverageFrameMs;
    g_fFps = 1000.0f / averageMs;
    if (g_bMeasurePaused != 0)
        return;
    g_nStatFrames += 1;
    if (g_nStatFrames <= BENCH_SKIPPED_FRAMES)
        return;
    g_fFpsSum += g_fFps;
    g_fStatZoom = zoom;
    g_fFpsAverage = g_fFpsSum / static_cast<float>(g_nStatFrames - BENCH_SKIPPED_FRAMES);
    if (zoom != 1.0f && g_iScriptStep >= BENCH_ZOOM_STEP_FIRST && g_iScriptStep <= BENCH_ZOOM_STEP_LAST) {
        if (g_fFps < g_fFpsWide || g_fFpsWide == 0.0f)
            g_fFpsWide = g_fFps;
        if (g_fFps > g_fFpsTele)
            g_fFpsTele = g_fFps;
        return;
    }
    if (g_fFps < g_fFpsLowest || g_fFpsLowest == 0.0f)
        g_fFpsLowest = g_fFps;
    if (g_fFps > g_fFpsHighest)
        g_fFpsHighest = g_fFps;
}

void ResetFrameRateStatistics()
{
    g_nStatFrames = 0;
    g_fFps = g_fFpsSum = g_fFpsAverage = g_fFpsHighest = g_fFpsLowest = 0.0f;
    g_fFpsTele = g_fFpsWide = 0.0f;
    g_fStatZoom = 1.0f;
}

void ForgetMeasuredRun() { g_fFpsHighest = 0.0f; }
