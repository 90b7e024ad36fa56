// Frame-rate statistics of the current benchmark run, in frames a second,
// and the two operations that change them: the per-frame UI step counts a
// frame (UpdateFrameRateStatistics) and the title card clears them when it
// loads the next scenario (ResetFrameRateStatistics). The result panel takes
// the finished run's figures; g_fFpsHighest <= 0 means no run measured yet.
// Main thread only.
#pragma once

#include <cstdint>

// The frames of a run that the statistics skip.
constexpr int32_t BENCH_SKIPPED_FRAMES = 30;
// Script steps of the zoom sweep of scenario 2.
constexpr int32_t BENCH_ZOOM_STEP_FIRST = 60;
constexpr int32_t BENCH_ZOOM_STEP_LAST = 69;

extern float g_fFps;          // 1000 / max(average frame ms, 0.1), every frame
extern int32_t g_nStatFrames; // measured frames of the run (the first 30 are not counted)
extern float g_fFpsSum;       // sum of the counted frame rates
extern float g_fFpsAverage;
extern float g_fFpsHighest;   // highest and lowest outside the zoom phase
extern float g_fFpsLowest;
extern float g_fFpsTele;      // highest and lowest during the zoom phase
extern float g_fFpsWide;
extern float g_fStatZoom;     // the zoom of the last counted frame

// The frame rate of this frame from the clock's average frame time, and,
// while measurement is on, the run's average, highest and lowest figures
// (the zoom figures during the zoom sweep of script steps 60..69). `zoom`
// is the controller's.
void UpdateFrameRateStatistics(float zoom);
// A new run: the frame counter, the rate, the sum and every figure 0, the
// zoom 1.0.
void ResetFrameRateStatistics();
// The benchmark's start: g_fFpsHighest 0, so the first title card knows no
// run was measured and shows no result panel. The other figures stay.
void ForgetMeasuredRun();
