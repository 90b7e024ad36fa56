// Runs the program itself offscreen at 1024 x 768 (run from the build
// folder) through the endless benchmark cycle for a given time, losing the
// Direct3D device once a minute: at the first frame of a measured run a
// minute after the start or after the world came back from the last loss,
// the device is lost for a frame and then reports that it needs a reset,
// the running world goes into the hidden working file, the device and the
// world are rebuilt and the world comes back from the file. After each loss it
// checks that the run goes on in the same scenario with the same city and
// that the working file is gone. The process's resident memory is sampled
// every ten seconds; its growth is measured from the end of the first
// whole cycle (three scenario switches), once every scenario has been
// loaded. At the end of every run it takes the heap in use, the resident
// size and the memory of the device's records of batches, and compares each
// with the end of the same scenario's run a cycle before. Prints
//
//   soak_minutes, device_losses, restores_ok, rss_mb_after_first_cycle,
//   rss_mb_last, rss_growth_pct, scenario_switches, frames,
//   s<k>_programs_frames, s<k>_new_draw_state_frames (the counted frames of
//   scenario k that made programs or met a mix of program and rasteriser
//   state for the first time),
//   scenario_of_run_<k>, heap_mb_after_run_<k>, rss_mb_after_run_<k>,
//   draw_record_mb_after_run_<k>, heap_change_mb_run_<k>_over_run_<k-3>,
//   draw_record_change_mb_run_<k>_over_run_<k-3>, draw_record_bound_mb
//
// and, on standard error, a line after every loss, every run's end and any
// check that failed.
//
//   soak [--minutes N] [--loss-every S] [--start S]   (--help says more)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "app/bench_app.h"
#include "app/game_main.h"
#include "bench/run_statistics.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "perf/command_line.h"
#include "perf/program_harness.h"
#include "platform/window/afxwin.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/system/path.h"
#include "platform/window/window.h"
#include "saveload/save_file.h"
#include "world/cell_map.h"
#include "world/scenario_identity.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

Clock::time_point g_soakStart = Clock::now();

constexpr double kSampleEveryMs = 10.0 * 1000.0;
// A rebuild of the device and the world that has not ended after this long
// counts as a failed restore.
constexpr double kRestoreGiveUpMs = 10.0 * 60.0 * 1000.0;
constexpr int kScenariosPerCycle = 3;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The process's resident memory now, from /proc/self/statm.
double RssMb()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0.0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (read != 2)
        return 0.0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The bytes malloc has handed out and not taken back, to tell growth of
// the program's own memory from memory the allocator keeps.
double HeapInUseMb()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Memory at the end of one run (the frame that chose the next scenario):
// the heap in use, the resident size, and what of the heap the device's
// records of a span of batches keep (they grow towards their bound as the
// batches met grow).
struct RunEndMemory {
    int scenario = 0;
    double minutes = 0, heapMb = 0, rssMb = 0, recordMb = 0;
};

struct SoakFigures {
    int losses = 0, restoresOk = 0, switches = 0;
    long frames = 0;
    double rssAfterFirstCycle = -1, rssLast = 0;
    std::vector<RunEndMemory> runEnds;
    // Per scenario, the counted frames (past the first 30 of a run) that
    // made programs, and those that met a mix of program and rasteriser
    // state for the first time.
    int programFrames[kScenariosPerCycle] = {}, drawStateFrames[kScenariosPerCycle] = {};
};

// One engine frame, or the messages that wait; false once the program ends.
bool Step(CBenchApp& app, SoakFigures& figures)
{
    const ProgramTurn turn = NextProgramTurn(app);
    if (turn != ProgramTurn::Frame)
        return turn == ProgramTurn::Message;
    const int scenario = g_iScenarioIndex;
    const int64_t runClock = g_nRunClockMs;
    const int statFrames = g_nStatFrames;
    if (g_pD3DDevice && g_pD3DDevice->m_pDevice)
        D3D9TestResetStats(g_pD3DDevice->m_pDevice);
    app.m_pGameMain->Frame();
    ++figures.frames;
    if (g_nStatFrames == statFrames + 1 && g_nStatFrames > BENCH_SKIPPED_FRAMES && scenario >= 0 &&
        scenario < kScenariosPerCycle && g_pD3DDevice && g_pD3DDevice->m_pDevice) {
        const D3D9TestStats stats = D3D9TestGetStats(g_pD3DDevice->m_pDevice);
        figures.programFrames[scenario] += stats.programs > 0;
        figures.drawStateFrames[scenario] += stats.rasteriserStates > 0;
    }
    if (g_iScenarioIndex != scenario)
        ++figures.switches;
    if (RunEndedInFrame(scenario, runClock)) {
        IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
        const double recordMb =
            dev ? static_cast<double>(D3D9TestGetArrayStats(dev).recordBytes) / (1024.0 * 1024.0) : 0.0;
        const RunEndMemory m{scenario, MsSince(g_soakStart) / 60000.0, HeapInUseMb(), RssMb(), recordMb};
        figures.runEnds.push_back(m);
        std::fprintf(stderr,
                     "soak: run %zu (scenario %d) ended at %.1f min, heap in use %.1f MB, rss %.1f MB, draw records "
                     "%.1f MB\n",
                     figures.runEnds.size(), m.scenario, m.minutes, m.heapMb, m.rssMb, m.recordMb);
    }
    return true;
}

// True in a frame of a measured run whose world the working file can keep.
bool RunIsMeasured(const CGameMain& game)
{
    return game.m_iPhase == PHASE_RUNNING && g_bSceneSwitching == 0 && g_bBenchStarted == 1 &&
           g_bLoaderRunning.load(std::memory_order_acquire) == 0;
}

// Loses the device in a measured run, runs frames until the world is back
// and checks it is the world that was lost; false (with a line on standard
// error) when it is not, or when the program ended.
bool LoseDeviceAndCheck(CBenchApp& app, SoakFigures& figures, std::vector<BYTE>& cellsBefore, bool* programEnded)
{
    CGameMain& game = *app.m_pGameMain;
    const std::string name = g_szScenarioName;
    const int scenario = g_iScenarioIndex;
    const int64_t runClock = g_nRunClockMs;
    std::copy(g_pCellMap->m_pCells, g_pCellMap->m_pCells + CELLMAP_BYTES, cellsBefore.begin());

    // The device is lost for a frame, then asks for its reset.
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    // Held here through the rebuild: what is left of the program's
    // references to the lost device shows when this one goes.
    dev->AddRef();
    D3D9TestSetLossState(dev, D3D9TestLossState::Lost);
    if (!Step(app, figures)) {
        *programEnded = true;
        return false;
    }
    D3D9TestSetLossState(dev, D3D9TestLossState::NotReset);
    const auto t0 = Clock::now();
    do {
        if (!Step(app, figures) || !app.m_pGameMain) {
            *programEnded = true;
            return false;
        }
    } while ((game.m_iPhase == PHASE_START_RELOADING || game.m_iPhase == PHASE_RELOADING ||
              game.m_bReloadRequested) &&
             MsSince(t0) < kRestoreGiveUpMs);

    const ULONG leftOnLostDevice = dev->Release();
    if (leftOnLostDevice != 0)
        std::fprintf(stderr, "soak: after loss %d the lost device still has %lu references\n", figures.losses,
                     static_cast<unsigned long>(leftOnLostDevice));
    std::string path;
    const bool fileGone = GetWorkingFilePath(&path) && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    const bool running = game.m_iPhase == PHASE_RUNNING;
    const bool sameScenario = g_iScenarioIndex == scenario && name == g_szScenarioName;
    const bool sameCity = g_pCellMap && g_pCellMap->m_pCells &&
                          std::equal(cellsBefore.begin(), cellsBefore.end(), g_pCellMap->m_pCells);
    if (!running)
        std::fprintf(stderr, "soak: after loss %d the run did not go on (phase %d)\n", figures.losses, game.m_iPhase);
    if (!sameScenario)
        std::fprintf(stderr, "soak: after loss %d the scenario changed (%s, now %s)\n", figures.losses, name.c_str(),
                     g_szScenarioName);
    if (!sameCity)
        std::fprintf(stderr, "soak: after loss %d the city did not come back\n", figures.losses);
    if (!fileGone) {
        // A restore that failed keeps the file: a copy of it is kept for a look.
        const std::string kept = "/tmp/soak_working_file_" + std::to_string(getpid()) + "_" +
                                 std::to_string(figures.losses) + ".qzd";
        std::error_code ec;
        std::filesystem::copy_file(ResolvePath(path), kept, ec);
        std::fprintf(stderr, "soak: after loss %d the working file %s is still there (copied to %s)\n",
                     figures.losses, ShownPath(path).c_str(), ec ? "nowhere" : kept.c_str());
        if (g_pSaveLoad && g_pSaveLoad->m_Message.GetText())
            std::fprintf(stderr, "soak: the restore said: %s\n", g_pSaveLoad->m_Message.GetText());
    }
    std::fprintf(stderr, "soak: loss %d in scenario %d at %.1f s of its run, back in %.1f s at %.1f s\n",
                 figures.losses, scenario, static_cast<double>(runClock) / 1000.0, MsSince(t0) / 1000.0,
                 static_cast<double>(g_nRunClockMs) / 1000.0);
    return running && sameScenario && sameCity && fileGone;
}

}  // namespace

CBenchApp theApp;

int main(int argc, char** argv)
{
    int minutes = 60, lossEverySeconds = 60;
    PerfCommandLine commandLine("Runs the program itself offscreen at 1024 x 768 through the benchmark cycle for a\n"
                                "while, losing the device once a minute and checking that the running world comes\n"
                                "back each time, and prints the losses, the restores that held and the growth of the\n"
                                "process's memory after the first whole cycle (run from the build folder).");
    commandLine.Int("--minutes", "<n>", "n minutes (default 60)", minutes, 1, 24 * 60);
    commandLine.Int("--loss-every", "<s>",
                    "a loss s seconds after the start or the last restore (default 60; longer for slow builds)",
                    lossEverySeconds, 1, 3600);
    commandLine.Int("--start", "<s>", "the cycle starts with scenario s (0..2, default 2 as the program does)",
                    g_iScenarioIndex, 0, kScenariosPerCycle - 1);
    commandLine.ReadOrExit(argc, argv);
    const double lossEveryMs = lossEverySeconds * 1000.0;
    // The working file goes into a data folder of this run's own.
    char data[] = "/tmp/soak_data.XXXXXX";
    if (!mkdtemp(data)) {
        std::fprintf(stderr, "soak: no data folder\n");
        return 1;
    }
    setenv("XDG_DATA_HOME", data, 1);
    if (!StartProgram(theApp, "soak", kScreenWidth, kScreenHeight)) {
        std::fprintf(stderr, "soak: the program did not start\n");
        return 1;
    }

    SoakFigures figures;
    std::vector<BYTE> cells(CELLMAP_BYTES);
    const auto start = Clock::now();
    g_soakStart = start;
    figures.runEnds.reserve(static_cast<size_t>(minutes) + 8);
    const double endMs = minutes * 60.0 * 1000.0;
    double nextLossMs = lossEveryMs, nextSampleMs = kSampleEveryMs;
    bool ended = false;
    while (!ended && MsSince(start) < endMs) {
        if (!Step(theApp, figures)) {
            ended = true;
            break;
        }
        const double now = MsSince(start);
        if (figures.rssAfterFirstCycle < 0 && figures.switches >= kScenariosPerCycle)
            figures.rssAfterFirstCycle = RssMb();
        if (now >= nextSampleMs) {
            figures.rssLast = RssMb();
            nextSampleMs = now + kSampleEveryMs;
        }
        if (now >= nextLossMs && theApp.m_pGameMain && RunIsMeasured(*theApp.m_pGameMain)) {
            ++figures.losses;
            if (LoseDeviceAndCheck(theApp, figures, cells, &ended))
                ++figures.restoresOk;
            nextLossMs = MsSince(start) + lossEveryMs;
            std::fprintf(stderr,
                         "soak: %.1f min, losses %d, restores ok %d, switches %d, frames %ld, rss %.1f MB, "
                         "heap in use %.1f MB\n",
                         MsSince(start) / 60000.0, figures.losses, figures.restoresOk, figures.switches,
                         figures.frames, RssMb(), HeapInUseMb());
        }
    }
    figures.rssLast = RssMb();

    const double base = figures.rssAfterFirstCycle;
    std::printf("soak_minutes: %.1f\n", MsSince(start) / 60000.0);
    std::printf("device_losses: %d\n", figures.losses);
    std::printf("restores_ok: %d\n", figures.restoresOk);
    std::printf("rss_mb_after_first_cycle: %.1f\n", base);
    std::printf("rss_mb_last: %.1f\n", figures.rssLast);
    std::printf("rss_growth_pct: %.2f\n", base > 0 ? (figures.rssLast - base) / base * 100.0 : 0.0);
    std::printf("scenario_switches: %d\n", figures.switches);
    std::printf("frames: %ld\n", figures.frames);
    for (int k = 0; k < kScenariosPerCycle; ++k)
        std::printf("s%d_programs_frames: %d\ns%d_new_draw_state_frames: %d\n", k, figures.programFrames[k], k,
                    figures.drawStateFrames[k]);
    // The memory at each run's end, and how far it moved from the end of
    // the same scenario's run a cycle before.
    const std::vector<RunEndMemory>& ends = figures.runEnds;
    for (size_t i = 0; i < ends.size(); ++i)
        std::printf("scenario_of_run_%zu: %d\nheap_mb_after_run_%zu: %.1f\nrss_mb_after_run_%zu: %.1f\n"
                    "draw_record_mb_after_run_%zu: %.1f\n",
                    i + 1, ends[i].scenario, i + 1, ends[i].heapMb, i + 1, ends[i].rssMb, i + 1, ends[i].recordMb);
    for (size_t i = kScenariosPerCycle; i < ends.size(); ++i)
        std::printf("heap_change_mb_run_%zu_over_run_%zu: %.1f\ndraw_record_change_mb_run_%zu_over_run_%zu: %.1f\n",
                    i + 1, i + 1 - kScenariosPerCycle, ends[i].heapMb - ends[i - kScenariosPerCycle].heapMb, i + 1,
                    i + 1 - kScenariosPerCycle, ends[i].recordMb - ends[i - kScenariosPerCycle].recordMb);
    // The most the records may keep between spans.
    std::printf("draw_record_bound_mb: %.1f\n", static_cast<double>(D3D9TestRecordBudgetBytes()) / (1024.0 * 1024.0));
    std::fflush(stdout);

    CloseProgram(theApp);
    if (ended) {
        std::fprintf(stderr, "soak: the program ended before its time\n");
        return 1;
    }
    return figures.restoresOk == figures.losses ? 0 : 1;
}
