// Times world creation from the generated data tree (run from the build
// folder) as the program does it: every step of the world-step table in
// order on a loader thread, while the main thread presents loading frames
// (each present uploads what the loader queued), then the last uploads
// and the remaking of the texture arrays at their members' size before the
// first frame (the arrays' storage and the memory before and after). Prints each step's time, processor time, page
// faults and bytes read, the loading frames and the time the main thread
// spent in them, the piece textures the type table loaded and their
// texels, their copies, the texture arrays, the memory, and the first
// frame that draws every piece texture (what it still uploads).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "core/engine.h"
#include "app/game_main.h"
#include "graphics/d3d_device.h"
#include "graphics/mesh_cache.h"
#include "graphics/texture_cache.h"
#include "perf/command_line.h"
#include "perf/perf_device.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/system/localheap.h"
#include "platform/window/window.h"
#include "world/piece_textures.h"
#include "world/piece_type_table.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Processor time of the whole process (every thread, user and system), in
// milliseconds: steadier than the wall clock on a busy machine.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Bytes the process has read through system calls so far.
unsigned long long BytesRead()
{
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f)
        return 0;
    char line[128];
    unsigned long long n = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "rchar: %llu", &n) == 1)
            break;
    std::fclose(f);
    return n;
}

// Page faults the process has taken (first touches of fresh memory): on a
// virtual machine each costs microseconds, and they track the memory a
// step churns through.
long PageFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// The figure name of a step: lower case, words joined by underscores.
std::string FigureName(const char* step)
{
    std::string s;
    for (const char* p = step; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        s += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
    }
    return s;
}

const char* FormatName(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_A4R4G4B4: return "A4R4G4B4";
    case D3DFMT_A1R5G5B5: return "A1R5G5B5";
    default: return "other";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times world creation from the data tree step by step on a loader thread while loading frames upload\n"
        "the piece textures, then the first frame that draws them (run from the build folder).")
        .ReadOrExit(argc, argv);
    // The heap as the program sets it: large blocks mapped on their own,
    // so that the peak is the program's and not the C library's choice of
    // where a large block goes after one was freed.
    PlatformMapLargeBlocks();
    if (!PlatformVideoInit())
        return 1;
    HWND hwnd = PlatformCreateWindow("world_load", 1024, 768, FALSE);
    if (!hwnd)
        return 1;
    g_pD3DDevice = new CD3DDevice();
    if (!g_pD3DDevice->Create(hwnd, nullptr, 1024, 768, TRUE))
        return 1;
    // The program's choice with its default options.
    g_pD3DDevice->ChooseTextureFormats(nullptr, 1);
    g_pMeshCache = new CMeshCache();
    g_pTextureCache = new CTextureCache();
    std::printf("texture_format: %s\n", FormatName(g_pD3DDevice->m_DefaultTextureFormat));

    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    const auto all = Clock::now();
    const double allCpu = CpuMs();
    const unsigned long long readAtStart = BytesRead();
    // The loader thread: the steps, their figures kept for printing after.
    std::vector<std::string> lines;
    std::atomic<bool> loaded{false};
    double loaderMs = 0;
    std::thread loader([&] {
        char line[160];
        for (const WorldStep& step : g_WorldSteps) {
            if (!step.create)
                continue;
            const unsigned long long before = BytesRead();
            const auto t0 = Clock::now();
            const double cpu0 = CpuMs();
            const long faults0 = PageFaults();
            const BOOL ok = step.create();
            const double ms = MsSince(t0);
            const std::string name = FigureName(step.name);
            std::snprintf(line, sizeof line, "%s_ms: %.1f\n", name.c_str(), ms);
            lines.emplace_back(line);
            std::snprintf(line, sizeof line, "%s_cpu_ms: %.1f\n", name.c_str(), CpuMs() - cpu0);
            lines.emplace_back(line);
            std::snprintf(line, sizeof line, "%s_page_faults: %ld\n", name.c_str(), PageFaults() - faults0);
            lines.emplace_back(line);
            std::snprintf(line, sizeof line, "%s_mb_read: %.2f\n", name.c_str(), (BytesRead() - before) / 1e6);
            lines.emplace_back(line);
            if (!ok) {
                std::snprintf(line, sizeof line, "%s_failed: 1\n", name.c_str());
                lines.emplace_back(line);
            }
        }
        loaderMs = MsSince(all);
        loaded.store(true);
    });
    // The loading screen: a cleared frame presented at most 60 times a
    // second (a thread presenting without pause would keep the device from
    // the loader).
    D3D9TestResetStats(dev);
    int frames = 0;
    double presentMs = 0, presentMax = 0;
    while (!loaded.load()) {
        const auto frameStart = Clock::now();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        const auto t0 = Clock::now();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        const double ms = MsSince(t0);
        presentMs += ms;
        presentMax = std::max(presentMax, ms);
        ++frames;
        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
    }
    loader.join();
    const D3D9TestStats loading = D3D9TestGetStats(dev);
    const size_t leftInQueue = D3D9TestQueuedUploads(dev);
    // What the program does once the loader has finished.
    const auto last = Clock::now();
    PreLoadPieceTextures(g_PieceTypeTable);
    D3D9TestFinish(dev);
    const double lastMs = MsSince(last);
    const D3D9TestArrayStats grown = D3D9TestGetArrayStats(dev);
    const double rssGrown = PerfRssMb();
    const auto repack = Clock::now();
    dev->EvictManagedResources();
    D3D9TestFinish(dev);
    const double repackMs = MsSince(repack);
    const D3D9TestArrayStats repacked = D3D9TestGetArrayStats(dev);
    for (const std::string& l : lines)
        std::fputs(l.c_str(), stdout);
    std::printf("loader_ms: %.1f\n", loaderMs);
    std::printf("loading_frames: %d\n", frames);
    std::printf("loading_present_ms: %.1f\n", presentMs);
    std::printf("loading_present_max_ms: %.1f\n", presentMax);
    std::printf("loading_queued_uploads: %llu\n", static_cast<unsigned long long>(loading.queuedUploads));
    std::printf("loading_upload_mb: %.1f\n", static_cast<double>(loading.uploadBytes) / 1e6);
    std::printf("queue_left_after_loader: %zu\n", leftInQueue);
    std::printf("last_uploads_ms: %.1f\n", lastMs);
    // The arrays as loading left them, and remade at their members' size.
    std::printf("texture_array_mb_loaded: %.1f\ntexture_array_used_mb_loaded: %.1f\n",
                static_cast<double>(grown.storageBytes) / (1 << 20), static_cast<double>(grown.usedBytes) / (1 << 20));
    std::printf("rss_mb_loaded: %.1f\n", rssGrown);
    std::printf("repack_ms: %.1f\n", repackMs);
    std::printf("texture_array_mb_repacked: %.1f\n", static_cast<double>(repacked.storageBytes) / (1 << 20));
    std::printf("world_ms: %.1f\n", MsSince(all));
    std::printf("world_cpu_ms: %.1f\n", CpuMs() - allCpu);
    std::printf("world_mb_read: %.2f\n", (BytesRead() - readAtStart) / 1e6);

    // The piece textures, and the first frame that draws each once.
    int textures = 0, withCopy = 0;
    unsigned long long texels = 0;
    struct V {
        float x, y, z, rhw, u, v;
    };
    const V quad[4] = {{0, 0, 0, 1, 0, 0}, {4, 0, 0, 1, 1, 0}, {0, 4, 0, 1, 0, 1}, {4, 4, 0, 1, 1, 1}};
    D3D9TestFinish(dev);
    D3D9TestResetStats(dev);
    const auto upload = Clock::now();
    const double uploadCpu = CpuMs();
    const long uploadFaults = PageFaults();
    dev->BeginScene();
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    for (int g = 0; g < PIECE_TEXTURE_GROUPS && g_PieceTypeTable; ++g) {
        for (int s = 0; s < PIECE_TEXTURE_SLOTS; ++s) {
            const PieceTextureEntry* e = g_PieceTypeTable->GetTextureEntry(g, s);
            if (!e || !e->texture)
                continue;
            ++textures;
            withCopy += D3D9TestHasCpuCopy(e->texture) ? 1 : 0;
            texels += static_cast<unsigned long long>(e->width) * e->height;
            dev->SetTexture(0, e->texture);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
        }
    }
    dev->SetTexture(0, nullptr);
    dev->EndScene();
    D3D9TestFinish(dev);
    std::printf("piece_textures: %d\n", textures);
    std::printf("piece_texels_millions: %.2f\n", texels / 1e6);
    std::printf("piece_texture_first_upload_ms: %.1f\n", MsSince(upload));
    std::printf("piece_texture_first_upload_cpu_ms: %.1f\n", CpuMs() - uploadCpu);
    std::printf("piece_texture_first_upload_page_faults: %ld\n", PageFaults() - uploadFaults);
    std::printf("piece_texture_first_frame_uploads: %llu\n",
                static_cast<unsigned long long>(D3D9TestGetStats(dev).uploads));
    std::printf("piece_textures_with_cpu_copy: %d\n", withCopy);
    const D3D9TestArrayStats arrays = D3D9TestGetArrayStats(dev);
    std::printf("texture_arrays: %zu\n", arrays.arrays);
    std::printf("texture_array_layers: %u\n", arrays.layersInUse);
    std::printf("texture_cpu_copy_mb: %.1f\ntexture_cpu_copy_also_in_gl_mb: %.1f\n",
                static_cast<double>(arrays.cpuCopyBytes) / (1 << 20),
                static_cast<double>(arrays.cpuCopyAlsoInGlBytes) / (1 << 20));
    std::printf("rss_mb: %.1f\n", PerfRssMb());
    std::printf("peak_rss_mb: %.1f\n", PerfPeakRssMb());
    return 0;
}
