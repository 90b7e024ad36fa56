// Runs the program itself offscreen at 1024 x 768 (run from the build
// folder): the application's start-up, then its message loop with one
// engine frame whenever no message waits, through one whole benchmark cycle
// of the three scenarios with their title cards, and prints for every
// scenario, in the order the cycle runs them (2, 0, 1), the figures of its
// result panel, the frames that went into its average with their draw
// calls, frame times and sprite quads trimmed (and, when asked, the pixels
// their sprites cover), the time its load took and the drawing ahead after
// it (its views, frames, milliseconds, the programs made and the CPU time in
// OpenGL's draws, where the rasteriser builds its code); then the same figures
// of its measured frames in ten-second slices of the run clock (with the
// main view's zoom, the CPU time of all threads and of the drawing thread
// alone, the map's step, the scene end and present, the wait in showing the
// presented pictures, the time and CPU time inside OpenGL's draws, and the
// presents whose picture was shown while the next frame was made, the
// copies of render-target textures made for sampling and their wait), what
// ended its batches, and every counted frame after its first 30
// that took over 100 ms with its cause (the frame step it spent most in and
// every step of 5 ms or more, the textures it uploaded and read back, the
// programs made in it, the time inside OpenGL's draw calls, the longest of
// them and the drawing thread's CPU time in them, the presents' swap, the streaming buffers' waits, the CPU time of
// all threads and of the drawing thread, and the drawing thread's page
// faults and preemptions); the five slowest counted frames after the first
// 30, however long, with their run time, start on the steady clock and step
// split; the counted frames that made programs or met a mix of program and
// rasteriser state for the first time, each named in words; the 20 frames whose mean
// gave the lowest rate, with their run times and mean step split; the
// resident memory after each run, with the
// storage the device's texture arrays, the records of recorded draws and
// the textures' CPU copies keep then; then the time from the first frame until the world was built and the
// process's peak memory.
//
//   benchmark_run [--runs N]    N runs of the cycle (1..3, default 3: the whole cycle)
//                 [--start S]   the cycle starts with scenario S (default 2, as the program does)
//                 [--png DIR]   writes the first measured frame of each slice as DIR/s<S>_t<seconds>.png
//                 [--pixels]    counts the pixels the sprites of each frame cover, and of them
//                               those shaded by programs picking arrays per draw (and of those,
//                               picking among arrays of different sizes) and by programs handing
//                               the blender each draw's blend factors, and the sprite quads'
//                               pixels by what their texel blocks do to the target
//                               (s<S>_sprite_pixels_<clear|full|mixed|added|unknown>_mean), with
//                               those left out as hidden and those drawn though later draws
//                               cover them (..._left_out_mean, ..._covered_drawn_mean), the
//                               pixels the rasteriser reached (..._reached_mean, those a depth
//                               test rejected left out) and those written into depth as
//                               hidden by later draws (..._cover_depth_mean)
//                 [--no-cover-depth] draws what later draws hide in part whole, without the
//                               depth test that rejects its hidden pixels (to compare)
//                 [--shade-nothing] rejects every pixel of the sprites drawn with that depth
//                               test: what their primitives cost alone (draws no map)
//                 [--untrimmed] draws sprite quads whole (to compare)
//                 [--no-overlap] shows each presented frame at once, waiting for the rasteriser
//                               (to compare with showing it while the next frame is made)
//                 [--no-target-copies] draws sample render-target textures themselves (to compare)
//                 [--no-span-aside] draws the back buffer's recorded batches at each change of target
//                               (to compare with leaving them to wait while other targets are drawn)
//                 [--painter]   draws every other measured frame the earlier way, every draw in
//                               order (not leaving out what later draws hide), and prints per
//                               slice and run the CPU and frame times of that way
//                               (..._painter), the ratios (..._ratio, the present way over
//                               the earlier), and pixels_differing: the map of the first
//                               measured frame of each slice drawn again both ways, the
//                               pixels whose colour differs (0 expected); each frame is then
//                               shown at once, so that its CPU time holds its own rasterising
//                               and not the frame before it, drawn the other way
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/bench_app.h"
#include "app/draw_warmup.h"
#include "app/frame_ui.h"
#include "app/game_main.h"
#include "bench/result_panel.h"
#include "bench/run_statistics.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "perf/perf_device.h"
#include "perf/program_harness.h"
#include "platform/window/afxwin.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/window/window.h"
#include "ui/title_card.h"
#include "ui/window_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kScenarios = 3;
// A cycle takes about six minutes; a run that has not ended after this
// long is reported as it stands.
constexpr double kGiveUpMs = 45.0 * 60.0 * 1000.0;

// The measured frames of one ten-second slice of a run's clock.
constexpr int64_t kSliceMs = 10000;
constexpr int kSlices = 18;  // the longest run is under three minutes
struct SliceFigures {
    long frames = 0;
    double frameMs = 0, cpuMs = 0, threadMs = 0, zoom = 0, d3dDraws = 0, glDraws = 0;
    // Where the drawing thread's frame went: the map's step, the scene end
    // and present, of that the swap (the wait for the rasteriser), and the
    // time and CPU time inside OpenGL's draw calls (the driver's binning).
    double mapDrawMs = 0, presentMs = 0, swapMs = 0, glDrawMs = 0, glDrawCpuMs = 0, shownLater = 0;
    double targetCopies = 0, targetCopyMs = 0;  // copies of render-target textures for sampling, and their wait
    // With --painter: the frames drawn every draw in order, apart.
    long painterFrames = 0;
    double painterFrameMs = 0, painterCpuMs = 0, painterGlDraws = 0;
};

// A counted frame over kSlowFrameMs after the first kSettleFrames of its
// run, and what it spent its time on.
constexpr int kSettleFrames = 30;
constexpr double kSlowFrameMs = 100.0;
constexpr int kSlowFramesKept = 8;
struct SlowFrame {
    double frameMs = 0, atSeconds = 0, stepMs = 0;
    int step = 0;
    double steps[FRAME_STEP_COUNT] = {};
    double cpuMs = 0, threadMs = 0;  // all threads, the drawing thread
    long pageFaults = 0, preempted = 0;  // of the drawing thread
    D3D9TestStats stats;
};

// Page faults and times the scheduler took the CPU away from the calling
// thread, so far.
struct ThreadEvents {
    long pageFaults = 0, preempted = 0;
};
ThreadEvents ThreadEventsNow()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_minflt + u.ru_majflt, u.ru_nivcsw};
}

double Ms(uint64_t micros) { return static_cast<double>(micros) / 1000.0; }

// The slowest counted frames after the first kSettleFrames of a run, over
// kSlowFrameMs or not, slowest first, with their step split.
constexpr int kSlowestKept = 5;
struct FrameSplit {
    double frameMs = 0, atSeconds = 0;
    double startSeconds = 0;  // the frame's start on the steady clock (the kernel's monotonic clock, as profilers stamp)
    double steps[FRAME_STEP_COUNT] = {};
    double glDrawMs = 0, swapMs = 0;
    uint64_t programs = 0;
    uint64_t drawStates = 0;  // mixes of program and rasteriser state met for the first time
    // The programs made and the draw states met in it, in words (kept for
    // the frames that met any).
    std::vector<std::string> programKeys;
};

// The frames the frame clock averages into one rate (its block of 20), as
// a ring of their step splits; the block that gave the run's lowest rate is
// kept whole.
constexpr int kRateBlockFrames = 20;
struct RateBlock {
    FrameSplit frames[kRateBlockFrames];
    int next = 0, filled = 0;
    void Add(const FrameSplit& f)
    {
        frames[next] = f;
        next = (next + 1) % kRateBlockFrames;
        filled = std::min(filled + 1, kRateBlockFrames);
    }
};

// What one scenario's run gave.
struct RunFigures {
    bool ended = false;
    float average = 0, highest = 0, lowest = 0, telephoto = 0, wideAngle = 0;
    int grade = 0;
    long frames = 0;  // the frames that went into the average
    double d3dDrawsSum = 0, glDrawsSum = 0, frameMsSum = 0, trimmedSum = 0, pixelsSum = 0;
    // Of the sprite pixels (with --pixels), those of batches picking arrays per
    // draw (of them, among arrays of different sizes) and of batches handing
    // the blender each draw's blend factors.
    double arrayPixelsSum = 0, sizesPixelsSum = 0, factorPixelsSum = 0;
    // And by what the texels under them do to the target (D3D9TestSpritePixelClasses).
    double classPixelsSum[kD3D9TestPixelClasses] = {};
    uint64_t d3dDrawsMax = 0, glDrawsMax = 0;
    // The most a counted frame wrote to the streaming buffers, and the most
    // one batch of it did (vertices, indices).
    uint64_t streamedVertexMax = 0, streamedIndexMax = 0, batchVertexMax = 0, batchIndexMax = 0;
    uint64_t ringWaits = 0;  // waits of the streaming buffers for draws still reading them, over the counted frames
    double frameMsMax = 0;
    double frameMsMaxSettled = 0;  // after the first kSettleFrames
    long slowFrames = 0;
    SlowFrame slow[kSlowFramesKept];
    FrameSplit slowest[kSlowestKept];
    int slowestCount = 0;
    RateBlock recent;     // the frames of the run so far, the last kRateBlockFrames
    RateBlock lowBlock;   // the frames before the lowest rate was taken
    float lowRate = 0;    // the lowest rate so far
    // The counted frames that made programs or met new draw states (the
    // first of them), and how many made programs.
    FrameSplit building[kSlowFramesKept * 2];
    int buildingCount = 0, programFrames = 0;
    double loadMs = -1;
    // The drawing ahead after its load: views, frames, milliseconds, the
    // programs made and the CPU time inside OpenGL's draws (the rasteriser's
    // builds) in those frames.
    int warmupViews = 0, warmupFrames = 0, warmupStatesAhead = 0;
    double warmupMs = 0, warmupGlDrawCpuMs = 0;
    uint64_t warmupPrograms = 0, warmupDrawStates = 0;
    SliceFigures slices[kSlices];
    uint64_t batchBreaks[kD3D9BreakCauses] = {};
    long pixelsDiffering = -1;  // with --painter
};

bool g_comparePainter = false;  // "--painter"

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

double Mean(double sum, long count) { return count > 0 ? sum / static_cast<double>(count) : 0.0; }

void PrintRun(int k, const RunFigures& r)
{
    std::printf("s%d_avg_fps: %.2f\n", k, r.average);
    std::printf("s%d_high_fps: %.2f\n", k, r.highest);
    std::printf("s%d_low_fps: %.2f\n", k, r.lowest);
    std::printf("s%d_tele_fps: %.2f\n", k, r.telephoto);
    std::printf("s%d_wide_fps: %.2f\n", k, r.wideAngle);
    std::printf("s%d_grade: %d\n", k, r.grade);
    std::printf("s%d_frames: %ld\n", k, r.frames);
    std::printf("s%d_d3d_draws_mean: %.1f\n", k, Mean(r.d3dDrawsSum, r.frames));
    std::printf("s%d_d3d_draws_max: %llu\n", k, static_cast<unsigned long long>(r.d3dDrawsMax));
    std::printf("s%d_gl_draws_mean: %.1f\n", k, Mean(r.glDrawsSum, r.frames));
    std::printf("s%d_gl_draws_max: %llu\n", k, static_cast<unsigned long long>(r.glDrawsMax));
    std::printf("s%d_streamed_vertex_kb_max: %.1f\ns%d_streamed_index_kb_max: %.1f\n", k,
                static_cast<double>(r.streamedVertexMax) / 1024.0, k, static_cast<double>(r.streamedIndexMax) / 1024.0);
    std::printf("s%d_batch_vertex_kb_max: %.1f\ns%d_batch_index_kb_max: %.1f\n", k,
                static_cast<double>(r.batchVertexMax) / 1024.0, k, static_cast<double>(r.batchIndexMax) / 1024.0);
    std::printf("s%d_ring_waits: %llu\n", k, static_cast<unsigned long long>(r.ringWaits));
    std::printf("s%d_frame_ms_mean: %.2f\n", k, Mean(r.frameMsSum, r.frames));
    std::printf("s%d_frame_ms_max: %.2f\n", k, r.frameMsMax);
    std::printf("s%d_frame_ms_max_after_%d: %.2f\n", k, kSettleFrames, r.frameMsMaxSettled);
    std::printf("s%d_slow_frames: %ld\n", k, r.slowFrames);
    for (long i = 0; i < std::min<long>(r.slowFrames, kSlowFramesKept); ++i) {
        const SlowFrame& f = r.slow[i];
        std::printf("s%d_slow_%ld_ms: %.1f\n", k, i, f.frameMs);
        std::printf("s%d_slow_%ld_at_s: %.2f\n", k, i, f.atSeconds);
        std::printf("s%d_slow_%ld_step: %s\n", k, i, g_FrameStepNames[f.step]);
        std::printf("s%d_slow_%ld_step_ms: %.1f\n", k, i, f.stepMs);
        std::printf("s%d_slow_%ld_uploads: %llu\n", k, i, static_cast<unsigned long long>(f.stats.uploads));
        std::printf("s%d_slow_%ld_upload_mb: %.2f\n", k, i, static_cast<double>(f.stats.uploadBytes) / 1e6);
        std::printf("s%d_slow_%ld_largest_upload_mb: %.2f\n", k, i,
                    static_cast<double>(f.stats.uploadLargestBytes) / 1e6);
        std::printf("s%d_slow_%ld_readbacks: %llu\n", k, i, static_cast<unsigned long long>(f.stats.readbacks));
        std::printf("s%d_slow_%ld_d3d_draws: %llu\n", k, i, static_cast<unsigned long long>(f.stats.drawCalls));
        std::printf("s%d_slow_%ld_gl_draws: %llu\n", k, i,
                    static_cast<unsigned long long>(f.stats.glDrawCalls + f.stats.coverDraws));
        // Where the frame's time went: every step of 5 ms or more, the
        // programs made in it, the time inside OpenGL's draw calls (the
        // driver builds its code for state it meets first there, using the
        // drawing thread's CPU, or waits for the rasteriser's threads), the
        // presents' swap (the rasteriser finishing the frame), the streaming
        // buffers' waits, and the CPU the process and the drawing thread
        // used with the drawing thread's page faults and preemptions.
        std::printf("s%d_slow_%ld_steps:", k, i);
        for (int step = 0; step < FRAME_STEP_COUNT; ++step)
            if (f.steps[step] >= 5.0)
                std::printf(" %s=%.1f", g_FrameStepNames[step], f.steps[step]);
        std::printf("\n");
        std::printf("s%d_slow_%ld_programs: %llu\n", k, i, static_cast<unsigned long long>(f.stats.programs));
        std::printf("s%d_slow_%ld_program_ms: %.1f\n", k, i, Ms(f.stats.programMicros));
        std::printf("s%d_slow_%ld_gl_draw_ms: %.1f\n", k, i, Ms(f.stats.glDrawMicros));
        std::printf("s%d_slow_%ld_gl_draw_longest_ms: %.1f\n", k, i, Ms(f.stats.glDrawLongestMicros));
        std::printf("s%d_slow_%ld_gl_draw_cpu_ms: %.1f\n", k, i, Ms(f.stats.glDrawCpuMicros));
        std::printf("s%d_slow_%ld_swap_ms: %.1f\n", k, i, Ms(f.stats.swapMicros));
        std::printf("s%d_slow_%ld_ring_waits: %llu\n", k, i, static_cast<unsigned long long>(f.stats.ringWaits));
        std::printf("s%d_slow_%ld_ring_wait_ms: %.1f\n", k, i, Ms(f.stats.ringWaitMicros));
        std::printf("s%d_slow_%ld_cpu_ms: %.1f\n", k, i, f.cpuMs);
        std::printf("s%d_slow_%ld_draw_thread_cpu_ms: %.1f\n", k, i, f.threadMs);
        std::printf("s%d_slow_%ld_page_faults: %ld\n", k, i, f.pageFaults);
        std::printf("s%d_slow_%ld_preempted: %ld\n", k, i, f.preempted);
    }
    // The slowest frames after the first 30, and the frames the clock
    // averaged into the lowest rate: per step its mean over them.
    for (int i = 0; i < r.slowestCount; ++i) {
        const FrameSplit& f = r.slowest[i];
        std::printf("s%d_slowest_%d_ms: %.1f\n", k, i, f.frameMs);
        std::printf("s%d_slowest_%d_at_s: %.2f\n", k, i, f.atSeconds);
        std::printf("s%d_slowest_%d_steady_s: %.6f\n", k, i, f.startSeconds);
        std::printf("s%d_slowest_%d_steps:", k, i);
        for (int step = 0; step < FRAME_STEP_COUNT; ++step)
            if (f.steps[step] >= 1.0)
                std::printf(" %s=%.1f", g_FrameStepNames[step], f.steps[step]);
        std::printf(" gl_draw=%.1f swap=%.1f programs=%llu draw_states=%llu\n", f.glDrawMs, f.swapMs,
                    static_cast<unsigned long long>(f.programs), static_cast<unsigned long long>(f.drawStates));
    }
    for (int i = 0; i < std::min<int>(r.buildingCount, std::size(r.building)); ++i) {
        const FrameSplit& f = r.building[i];
        std::printf("s%d_new_state_frame_%d: at_s=%.2f ms=%.1f programs=%llu draw_states=%llu gl_draw=%.1f\n", k, i,
                    f.atSeconds, f.frameMs, static_cast<unsigned long long>(f.programs),
                    static_cast<unsigned long long>(f.drawStates), f.glDrawMs);
        for (size_t j = 0; j < f.programKeys.size(); ++j)
            std::printf("s%d_new_state_frame_%d_%zu: %s\n", k, i, j, f.programKeys[j].c_str());
    }
    std::printf("s%d_programs_frames: %d\n", k, r.programFrames);
    std::printf("s%d_new_draw_state_frames: %d\n", k, r.buildingCount);
    if (r.lowBlock.filled > 0) {
        FrameSplit mean;
        double first = 1e30, last = 0, longest = 0;
        for (int i = 0; i < r.lowBlock.filled; ++i) {
            const FrameSplit& f = r.lowBlock.frames[i];
            mean.frameMs += f.frameMs / r.lowBlock.filled;
            for (int step = 0; step < FRAME_STEP_COUNT; ++step)
                mean.steps[step] += f.steps[step] / r.lowBlock.filled;
            mean.glDrawMs += f.glDrawMs / r.lowBlock.filled;
            mean.swapMs += f.swapMs / r.lowBlock.filled;
            mean.programs += f.programs;
            first = std::min(first, f.atSeconds);
            last = std::max(last, f.atSeconds);
            longest = std::max(longest, f.frameMs);
        }
        std::printf("s%d_low_block_from_s: %.2f\ns%d_low_block_to_s: %.2f\n", k, first, k, last);
        std::printf("s%d_low_block_frame_ms: %.1f\ns%d_low_block_longest_ms: %.1f\n", k, mean.frameMs, k, longest);
        std::printf("s%d_low_block_steps:", k);
        for (int step = 0; step < FRAME_STEP_COUNT; ++step)
            if (mean.steps[step] >= 0.5)
                std::printf(" %s=%.1f", g_FrameStepNames[step], mean.steps[step]);
        std::printf(" gl_draw=%.1f swap=%.1f programs=%llu\n", mean.glDrawMs, mean.swapMs,
                    static_cast<unsigned long long>(mean.programs));
    }
    std::printf("s%d_load_ms: %.1f\n", k, r.loadMs);
    std::printf("s%d_warmup_ms: %.1f\n", k, r.warmupMs);
    std::printf("s%d_warmup_views: %d\n", k, r.warmupViews);
    std::printf("s%d_warmup_frames: %d\n", k, r.warmupFrames);
    std::printf("s%d_warmup_programs: %llu\n", k, static_cast<unsigned long long>(r.warmupPrograms));
    std::printf("s%d_warmup_draw_states: %llu\n", k, static_cast<unsigned long long>(r.warmupDrawStates));
    std::printf("s%d_warmup_draw_states_ahead: %d\n", k, r.warmupStatesAhead);
    std::printf("s%d_warmup_gl_draw_cpu_ms: %.1f\n", k, r.warmupGlDrawCpuMs);
    std::printf("s%d_trimmed_quads_mean: %.1f\n", k, Mean(r.trimmedSum, r.frames));
    if (r.pixelsSum > 0) {
        std::printf("s%d_sprite_pixels_mean: %.0f\n", k, Mean(r.pixelsSum, r.frames));
        std::printf("s%d_sprite_pixels_picking_arrays_mean: %.0f\n", k, Mean(r.arrayPixelsSum, r.frames));
        std::printf("s%d_sprite_pixels_picking_sizes_mean: %.0f\n", k, Mean(r.sizesPixelsSum, r.frames));
        std::printf("s%d_sprite_pixels_blend_factors_mean: %.0f\n", k, Mean(r.factorPixelsSum, r.frames));
        const auto classes = D3D9TestSpritePixelClasses(D3D9TestStats{});
        for (size_t c = 0; c < classes.size(); ++c)
            std::printf("s%d_sprite_pixels_%s_mean: %.0f\n", k, classes[c].name, Mean(r.classPixelsSum[c], r.frames));
    }
    for (int i = 0; i < kSlices; ++i) {
        const SliceFigures& f = r.slices[i];
        if (f.frames == 0)
            continue;
        const int t = static_cast<int>(i * kSliceMs / 1000);
        const double n = static_cast<double>(f.frames);
        std::printf("s%d_t%d_frames: %ld\n", k, t, f.frames);
        std::printf("s%d_t%d_frame_ms: %.2f\n", k, t, f.frameMs / n);
        std::printf("s%d_t%d_cpu_ms: %.2f\n", k, t, f.cpuMs / n);
        std::printf("s%d_t%d_draw_thread_cpu_ms: %.2f\n", k, t, f.threadMs / n);
        std::printf("s%d_t%d_zoom: %.2f\n", k, t, f.zoom / n);
        std::printf("s%d_t%d_d3d_draws: %.0f\n", k, t, f.d3dDraws / n);
        std::printf("s%d_t%d_gl_draws: %.0f\n", k, t, f.glDraws / n);
        std::printf("s%d_t%d_map_draw_ms: %.2f\n", k, t, f.mapDrawMs / n);
        std::printf("s%d_t%d_present_ms: %.2f\n", k, t, f.presentMs / n);
        std::printf("s%d_t%d_swap_ms: %.2f\n", k, t, f.swapMs / n);
        std::printf("s%d_t%d_gl_draw_ms: %.2f\n", k, t, f.glDrawMs / n);
        std::printf("s%d_t%d_gl_draw_cpu_ms: %.2f\n", k, t, f.glDrawCpuMs / n);
        std::printf("s%d_t%d_presents_shown_later: %.2f\n", k, t, f.shownLater / n);
        std::printf("s%d_t%d_target_copies: %.2f\n", k, t, f.targetCopies / n);
        std::printf("s%d_t%d_target_copy_ms: %.2f\n", k, t, f.targetCopyMs / n);
        if (f.painterFrames > 0) {
            const double m = static_cast<double>(f.painterFrames);
            std::printf("s%d_t%d_frame_ms_painter: %.2f\n", k, t, f.painterFrameMs / m);
            std::printf("s%d_t%d_cpu_ms_painter: %.2f\n", k, t, f.painterCpuMs / m);
            std::printf("s%d_t%d_gl_draws_painter: %.0f\n", k, t, f.painterGlDraws / m);
            std::printf("s%d_t%d_cpu_ratio: %.3f\n", k, t, Ratio(f.cpuMs / n, f.painterCpuMs / m));
            std::printf("s%d_t%d_frame_ratio: %.3f\n", k, t, Ratio(f.frameMs / n, f.painterFrameMs / m));
        }
    }
    if (g_comparePainter) {
        double cpu = 0, frame = 0, painterCpu = 0, painterFrame = 0;
        long n = 0, m = 0;
        for (const SliceFigures& f : r.slices) {
            cpu += f.cpuMs, frame += f.frameMs, n += f.frames;
            painterCpu += f.painterCpuMs, painterFrame += f.painterFrameMs, m += f.painterFrames;
        }
        std::printf("s%d_cpu_ms: %.2f\n", k, Mean(cpu, n));
        std::printf("s%d_cpu_ms_painter: %.2f\n", k, Mean(painterCpu, m));
        std::printf("s%d_frame_ms_mean_painter: %.2f\n", k, Mean(painterFrame, m));
        std::printf("s%d_cpu_ratio: %.3f\n", k, Ratio(Mean(cpu, n), Mean(painterCpu, m)));
        std::printf("s%d_frame_ratio: %.3f\n", k, Ratio(Mean(frame, n), Mean(painterFrame, m)));
        std::printf("s%d_pixels_differing: %ld\n", k, r.pixelsDiffering);
    }
    for (int c = 0; c < kD3D9BreakCauses; ++c)
        if (r.batchBreaks[c])
            std::printf("s%d_batch_breaks_%s: %.1f\n", k, D3D9TestBreakCauseName(c),
                        static_cast<double>(r.batchBreaks[c]) / static_cast<double>(std::max(r.frames, 1L)));
}

// The main view's map drawn again as it stands, the present way and every
// draw in order: the pixels whose colour differs.
long MapPixelsDiffering(IDirect3DDevice9* dev, int presentWay)
{
    if (!g_MapView)
        return 0;
    ArgbImage pictures[2];
    for (int way = 0; way < 2; ++way) {
        D3D9TestSetDepthPasses(way == 0 ? presentWay : 0);
        dev->BeginScene();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_MapView->Draw();
        dev->EndScene();
        pictures[way] = ReadDeviceBackBuffer();
    }
    D3D9TestSetDepthPasses(presentWay);
    long differing = 0;
    for (size_t i = 0; i < pictures[0].pixels.size() && i < pictures[1].pixels.size(); ++i)
        differing += (pictures[0].pixels[i] & 0xFFFFFF) != (pictures[1].pixels[i] & 0xFFFFFF);
    return differing + static_cast<long>(pictures[0].pixels.size() != pictures[1].pixels.size());
}

}  // namespace

CBenchApp theApp;

int main(int argc, char** argv)
{
    int runsWanted = kScenarios;
    std::string pictures;
    PerfCommandLine commandLine("Runs the program itself offscreen at 1024 x 768 through a benchmark cycle and prints\n"
                                "each run's figures (run from the build folder).");
    commandLine.Int("--runs", "<n>", "n runs of the cycle (1..3, default 3: the whole cycle)", runsWanted, 1,
                    kScenarios);
    commandLine.Int("--start", "<s>", "the cycle starts with scenario s (0..2, default 2 as the program does)",
                    g_iScenarioIndex, 0, kScenarios - 1);
    commandLine.Folder("--png", "writes the first measured frame of each slice as <folder>/s<S>_t<seconds>.png",
                       pictures);
    AddDrawingSwitches(commandLine);
    commandLine.Flag("--painter",
                     "draws every other measured frame every draw in order and whole (added quads too), and compares the map drawn both ways "
                     "(each frame shown at once)",
                     g_comparePainter);
    commandLine.ReadOrExit(argc, argv);
    // A frame shown while the next is made is rasterised in the next
    // frame's time; with the two ways in turn each way's figures would hold
    // the other's pixels.
    if (g_comparePainter)
        D3D9TestShowPresentsLater(false);
    const int presentWay = D3D9TestDepthPasses();
    bool painterFrame = false;  // the frame being drawn is drawn in order
    const auto start = Clock::now();
    if (!StartProgram(theApp, "benchmark_run", kScreenWidth, kScreenHeight)) {
        std::fprintf(stderr, "benchmark_run: the program did not start\n");
        return 1;
    }
    CGameMain* game = theApp.m_pGameMain;

    RunFigures runs[kScenarios];
    int order[kScenarios] = {-1, -1, -1};
    int runsEnded = 0;
    double rssAfterRun[kScenarios] = {}, heapAfterRun[kScenarios] = {};
    // The decoding memory the program's thread keeps for its next picture.
    double loadScratchAfterRun[kScenarios] = {};
    D3D9TestArrayStats storeAfterRun[kScenarios] = {};
    double worldLoadMs = -1;
    // The loader thread starts in the first frame.
    const auto loadStart = Clock::now();
    RunProgramLoop(theApp, [&] { return runsEnded < runsWanted && MsSince(start) < kGiveUpMs; }, [&] {
        const int scenario = g_iScenarioIndex;
        const int statFrames = g_nStatFrames;
        const int titlePhase = g_iTitlePhase;
        const int64_t runClock = g_nRunClockMs;
        IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
        if (dev)
            D3D9TestResetStats(dev);
        if (g_comparePainter)
            D3D9TestSetDepthPasses(painterFrame ? 0 : presentWay);
        const int warmupFrames = GetDrawWarmupFigures().frames;
        const ThreadEvents events0 = ThreadEventsNow();
        const auto t0 = Clock::now();
        const double cpu0 = PerfProcessCpuMs(), thread0 = PerfThreadCpuMs();
        game->Frame();
        const double frameMs = MsSince(t0);
        const double cpuMs = PerfProcessCpuMs() - cpu0, threadMs = PerfThreadCpuMs() - thread0;
        const ThreadEvents events1 = ThreadEventsNow();
        std::vector<std::string> programKeys = D3D9TestTakeNewDrawStates(dev);

        // A frame that drew ahead for the scenario just loaded.
        if (GetDrawWarmupFigures().frames != warmupFrames && g_iScenarioIndex >= 0 && g_iScenarioIndex < kScenarios &&
            dev) {
            RunFigures& r = runs[g_iScenarioIndex];
            const DrawWarmupFigures& w = GetDrawWarmupFigures();
            const D3D9TestStats stats = D3D9TestGetStats(dev);
            r.warmupViews = w.views;
            r.warmupFrames = w.frames;
            r.warmupStatesAhead = w.drawStates;
            r.warmupMs = w.ms;
            r.warmupPrograms += stats.programs;
            r.warmupDrawStates += stats.rasteriserStates;
            r.warmupGlDrawCpuMs += Ms(stats.glDrawCpuMicros);
        }
        if (worldLoadMs < 0 && game->m_iPhase >= PHASE_IDLE)
            worldLoadMs = MsSince(loadStart);
        // The title card loads its scenario inside one frame of its load
        // phase; the entry that loaded is the index after it.
        if (titlePhase == TITLE_PHASE_LOAD && g_iTitlePhase != TITLE_PHASE_LOAD && g_iScenarioIndex >= 0 &&
            g_iScenarioIndex < kScenarios && runs[g_iScenarioIndex].loadMs < 0)
            runs[g_iScenarioIndex].loadMs = frameMs;
        // A frame whose rate went into the run's average.
        if (g_nStatFrames == statFrames + 1 && g_nStatFrames > BENCH_SKIPPED_FRAMES && scenario >= 0 &&
            scenario < kScenarios) {
            RunFigures& r = runs[scenario];
            const D3D9TestStats stats = dev ? D3D9TestGetStats(dev) : D3D9TestStats{};
            const int slice = static_cast<int>(std::clamp<int64_t>(runClock / kSliceMs, 0, kSlices - 1));
            SliceFigures& f = r.slices[slice];
            if (painterFrame) {
                // Drawn in order: its times apart, nothing else counted.
                painterFrame = false;
                ++f.painterFrames;
                f.painterFrameMs += frameMs;
                f.painterCpuMs += cpuMs;
                f.painterGlDraws += static_cast<double>(stats.glDrawCalls);
                goto counted;
            }
            painterFrame = g_comparePainter;
            if (g_comparePainter && f.frames == 0 && dev)
                r.pixelsDiffering = std::max(r.pixelsDiffering, 0L) + MapPixelsDiffering(dev, presentWay);
            ++r.frames;
            r.d3dDrawsSum += static_cast<double>(stats.drawCalls);
            r.glDrawsSum += static_cast<double>(stats.glDrawCalls);
            r.d3dDrawsMax = std::max(r.d3dDrawsMax, stats.drawCalls);
            r.glDrawsMax = std::max(r.glDrawsMax, stats.glDrawCalls);
            r.streamedVertexMax = std::max(r.streamedVertexMax, stats.streamedVertexBytes);
            r.streamedIndexMax = std::max(r.streamedIndexMax, stats.streamedIndexBytes);
            r.batchVertexMax = std::max(r.batchVertexMax, stats.largestVertexWrite);
            r.batchIndexMax = std::max(r.batchIndexMax, stats.largestIndexWrite);
            r.ringWaits += stats.ringWaits;
            r.frameMsSum += frameMs;
            r.frameMsMax = std::max(r.frameMsMax, frameMs);
            if (r.frames > kSettleFrames) {
                r.frameMsMaxSettled = std::max(r.frameMsMaxSettled, frameMs);
                if (frameMs > kSlowFrameMs) {
                    if (r.slowFrames < kSlowFramesKept) {
                        SlowFrame& f = r.slow[r.slowFrames];
                        f.frameMs = frameMs;
                        f.atSeconds = static_cast<double>(runClock) / 1000.0;
                        f.step = static_cast<int>(std::max_element(std::begin(game->m_FrameStepMs),
                                                                   std::end(game->m_FrameStepMs)) -
                                                  std::begin(game->m_FrameStepMs));
                        f.stepMs = game->m_FrameStepMs[f.step];
                        std::copy(std::begin(game->m_FrameStepMs), std::end(game->m_FrameStepMs), f.steps);
                        f.cpuMs = cpuMs;
                        f.threadMs = threadMs;
                        f.pageFaults = events1.pageFaults - events0.pageFaults;
                        f.preempted = events1.preempted - events0.preempted;
                        f.stats = stats;
                    }
                    ++r.slowFrames;
                }
            }
            FrameSplit split;
            split.frameMs = frameMs;
            split.atSeconds = static_cast<double>(runClock) / 1000.0;
            split.startSeconds = std::chrono::duration<double>(t0.time_since_epoch()).count();
            std::copy(std::begin(game->m_FrameStepMs), std::end(game->m_FrameStepMs), split.steps);
            split.glDrawMs = Ms(stats.glDrawMicros);
            split.swapMs = Ms(stats.swapMicros);
            split.programs = stats.programs;
            split.drawStates = stats.rasteriserStates;
            // The rate a frame counts was taken at its start, from the
            // frames before it.
            if (g_fFpsLowest > 0 && (r.lowRate == 0 || g_fFpsLowest < r.lowRate)) {
                r.lowRate = g_fFpsLowest;
                r.lowBlock = r.recent;
            }
            r.recent.Add(split);
            r.programFrames += split.programs > 0;
            if (split.programs > 0 || split.drawStates > 0) {
                if (r.buildingCount < static_cast<int>(std::size(r.building))) {
                    r.building[r.buildingCount] = split;
                    r.building[r.buildingCount].programKeys = std::move(programKeys);
                }
                ++r.buildingCount;
            }
            if (r.frames > kSettleFrames) {
                FrameSplit* end = r.slowest + r.slowestCount;
                FrameSplit* at = std::find_if(r.slowest, end, [&](const FrameSplit& f) { return f.frameMs < frameMs; });
                if (at != r.slowest + kSlowestKept) {
                    std::copy_backward(at, std::min(end, r.slowest + kSlowestKept - 1),
                                       std::min(end + 1, r.slowest + kSlowestKept));
                    *at = split;
                    r.slowestCount = std::min(r.slowestCount + 1, kSlowestKept);
                }
            }
            r.trimmedSum += static_cast<double>(stats.trimmedQuads);
            r.pixelsSum += static_cast<double>(stats.spritePixels);
            r.arrayPixelsSum += static_cast<double>(stats.spritePixelsPickingArrays);
            r.sizesPixelsSum += static_cast<double>(stats.spritePixelsPickingSizes);
            r.factorPixelsSum += static_cast<double>(stats.spritePixelsBlendFactors);
            const auto classes = D3D9TestSpritePixelClasses(stats);
            for (size_t c = 0; c < classes.size(); ++c)
                r.classPixelsSum[c] += static_cast<double>(classes[c].pixels);
            for (int c = 0; c < kD3D9BreakCauses; ++c)
                r.batchBreaks[c] += stats.batchBreaks[c];
            if (f.frames == 0 && !pictures.empty()) {
                const std::string path = pictures + "/s" + std::to_string(scenario) + "_t" +
                                         std::to_string(slice * kSliceMs / 1000) + ".png";
                if (!WritePngImage(path, ReadDeviceBackBuffer()))
                    std::fprintf(stderr, "benchmark_run: cannot write %s\n", path.c_str());
            }
            ++f.frames;
            f.frameMs += frameMs;
            f.cpuMs += cpuMs;
            f.threadMs += threadMs;
            f.zoom += g_MapView ? static_cast<double>(g_MapView->m_fZoom) : 0.0;
            f.d3dDraws += static_cast<double>(stats.drawCalls);
            f.glDraws += static_cast<double>(stats.glDrawCalls);
            f.mapDrawMs += game->m_FrameStepMs[FRAME_STEP_MAP_DRAW];
            f.presentMs += game->m_FrameStepMs[FRAME_STEP_PRESENT];
            f.swapMs += Ms(stats.swapMicros);
            f.glDrawMs += Ms(stats.glDrawMicros);
            f.glDrawCpuMs += Ms(stats.glDrawCpuMicros);
            f.shownLater += static_cast<double>(stats.presentsShownLater);
            f.targetCopies += static_cast<double>(stats.targetCopies);
            f.targetCopyMs += Ms(stats.targetCopyMicros);
        }
    counted:
        // The run ended in this frame (its clock passed the run's length and
        // the next scenario was chosen): its results are in the panel.
        if (RunEndedInFrame(scenario, runClock) && !runs[scenario].ended) {
            RunFigures& r = runs[scenario];
            if (g_BenchResultPanel && g_BenchResultPanel->m_pPanel) {
                const CBenchResultPanel& p = *g_BenchResultPanel->m_pPanel;
                r.average = p.m_fAverage;
                r.highest = p.m_fHighest;
                r.lowest = p.m_fLowest;
                r.telephoto = p.m_fTelephoto;
                r.wideAngle = p.m_fWideAngle;
                r.grade = p.m_iGrade;
            }
            r.ended = true;
            order[runsEnded++] = scenario;
            rssAfterRun[runsEnded - 1] = PerfRssMb();
            heapAfterRun[runsEnded - 1] = PerfHeapInUseMb();
            loadScratchAfterRun[runsEnded - 1] = static_cast<double>(D3DXLoadScratchBytes()) / (1 << 20);
            if (dev)
                storeAfterRun[runsEnded - 1] = D3D9TestGetArrayStats(dev);
        }
    });

    for (int i = 0; i < runsEnded; ++i)
        PrintRun(order[i], runs[order[i]]);
    for (int i = 0; i < runsEnded; ++i)
        std::printf("rss_mb_after_run_%d: %.1f\nheap_mb_after_run_%d: %.1f\nload_scratch_mb_after_run_%d: %.1f\n",
                    i + 1, rssAfterRun[i], i + 1, heapAfterRun[i], i + 1, loadScratchAfterRun[i]);
    // The device's stores that stay from frame to frame: the texture
    // arrays' storage, and the lists of the records of a span of batches
    // (they keep the largest size they were filled to, up to the bound).
    for (int i = 0; i < runsEnded; ++i)
        std::printf("texture_array_mb_after_run_%d: %.1f\ntexture_array_used_mb_after_run_%d: %.1f\n"
                    "draw_record_mb_after_run_%d: %.1f\nspan_records_after_run_%d: %zu\n",
                    i + 1, static_cast<double>(storeAfterRun[i].storageBytes) / (1 << 20), i + 1,
                    static_cast<double>(storeAfterRun[i].usedBytes) / (1 << 20), i + 1,
                    static_cast<double>(storeAfterRun[i].recordBytes) / (1 << 20), i + 1, storeAfterRun[i].spanRecords);
    // The blocks of alpha the textures keep for trimming sprites and
    // leaving out hidden draws.
    for (int i = 0; i < runsEnded; ++i)
        std::printf("texture_block_mb_after_run_%d: %.1f\n", i + 1,
                    static_cast<double>(storeAfterRun[i].textureBlockBytes) / (1 << 20));
    // The CPU copies of the textures, and of them those of managed
    // textures OpenGL holds as well.
    for (int i = 0; i < runsEnded; ++i)
        std::printf("texture_cpu_copy_mb_after_run_%d: %.1f\ntexture_cpu_copy_also_in_gl_mb_after_run_%d: %.1f\n",
                    i + 1, static_cast<double>(storeAfterRun[i].cpuCopyBytes) / (1 << 20), i + 1,
                    static_cast<double>(storeAfterRun[i].cpuCopyAlsoInGlBytes) / (1 << 20));
    // Textures that hold their first level alone, making the others when a
    // lock, a write or a draw with a mip filter needs them.
    for (int i = 0; i < runsEnded; ++i)
        std::printf("textures_levels_on_demand_after_run_%d: %zu\nlower_levels_made_after_run_%d: %llu\n"
                    "lower_levels_kept_after_run_%d: %llu\nlower_levels_from_first_after_run_%d: %llu\n",
                    i + 1, storeAfterRun[i].levelsOnDemand, i + 1,
                    static_cast<unsigned long long>(storeAfterRun[i].lowerLevelsMade), i + 1,
                    static_cast<unsigned long long>(storeAfterRun[i].lowerLevelsKept), i + 1,
                    static_cast<unsigned long long>(storeAfterRun[i].lowerLevelsFromFirst));
    std::printf("draw_record_bound_mb: %.1f\n", static_cast<double>(D3D9TestRecordBudgetBytes()) / (1 << 20));
    // How far the memory moved over the cycle after its first run.
    if (runsEnded >= 2 && rssAfterRun[0] > 0)
        std::printf("rss_change_after_first_run_pct: %.2f\n",
                    100.0 * (rssAfterRun[runsEnded - 1] - rssAfterRun[0]) / rssAfterRun[0]);
    std::printf("world_load_ms: %.1f\n", worldLoadMs);
    std::printf("peak_rss_mb: %.1f\n", PerfPeakRssMb());
    std::fflush(stdout);

    CloseProgram(theApp);
    if (runsEnded < runsWanted) {
        std::fprintf(stderr, "benchmark_run: %d of %d runs ended\n", runsEnded, runsWanted);
        return 1;
    }
    return 0;
}
