// A headless window with a Direct3D 9 device for the drawing benchmarks, and
// the frame loop that times a scene and keeps the device's call counts.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/d3d_device.h"
#include "perf/command_line.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/window/window.h"

struct PerfDevice {
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;

    // A windowed device of the given size without vertical sync.
    bool Open(const char* name, UINT width, UINT height)
    {
        if (!PlatformVideoInit())
            return false;
        hwnd = PlatformCreateWindow(name, static_cast<int>(width), static_cast<int>(height), FALSE);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!hwnd || !d3d)
            return false;
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp,
                                           &dev));
    }

    // Makes `wrapper` the engine's device wrapper around this device, with
    // 32-bit textures; the caller clears wrapper.m_pDevice before closing.
    void InstallEngineDevice(CD3DDevice& wrapper) const
    {
        wrapper.m_pDevice = dev;
        wrapper.m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
        wrapper.m_AlphaTextureFormat = D3DFMT_A8R8G8B8;
        g_pD3DDevice = &wrapper;
    }

    void Close()
    {
        if (dev)
            dev->Release();
        if (d3d)
            d3d->Release();
        if (hwnd)
            PlatformDestroyWindow(hwnd);
        dev = nullptr;
        d3d = nullptr;
        hwnd = nullptr;
        PlatformVideoQuit();
    }
};

// Level 0 of a square render-target texture of `side` pixels (0xAARRGGBB,
// top row first); zeros where it cannot be read.
inline std::vector<uint32_t> ReadRenderTexture(IDirect3DDevice9* dev, IDirect3DTexture9* texture, int side)
{
    std::vector<uint32_t> px(static_cast<size_t>(side) * side, 0);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* copy = nullptr;
    if (!texture || FAILED(texture->GetSurfaceLevel(0, &surface)))
        return px;
    if (SUCCEEDED(dev->CreateOffscreenPlainSurface(UINT(side), UINT(side), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)) &&
        SUCCEEDED(dev->GetRenderTargetData(surface, copy))) {
        D3DLOCKED_RECT lr{};
        if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    px[static_cast<size_t>(y) * side + x] =
                        reinterpret_cast<const uint32_t*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x];
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    surface->Release();
    return px;
}

// A number of pixels a trimmed quad's further rectangle is reckoned at,
// read from `text` (over 0, at most a million); `end` is left after it.
inline bool ReadRectPixels(const char* text, const char*& end, double& pixels)
{
    char* after = nullptr;
    pixels = std::strtod(text, &after);
    end = after;
    return after != text && pixels > 0 && pixels <= 1e6;
}

// The drawing switches a program takes on its command line: "--untrimmed"
// draws sprite quads whole, not as the parts of their texture that are not
// clear (to compare); "--trim-rect-pixels" sets what a further rectangle of
// a trimmed quad is reckoned to cost; "--pixels" counts the pixels sprites cover, and of
// them those of the costlier programs (picking arrays per draw, handing the
// blender each draw's blend factors).
inline void AddDrawingSwitches(PerfCommandLine& commandLine)
{
    commandLine.Add("--untrimmed", nullptr, "draws sprite quads whole, not only their parts that are not clear",
                    [](const char*) {
                        D3D9TestAllowTrimming(false);
                        return true;
                    });
    commandLine.Add("--trim-rect-pixels", "<n>",
                    "reckons a further rectangle of a trimmed sprite quad at n pixels (to compare)",
                    [](const char* v) {
                        const char* end = nullptr;
                        double n = 0;
                        if (!ReadRectPixels(v, end, n) || *end != '\0')
                            return false;
                        D3D9TestSetTrimRectPixels(n);
                        return true;
                    });
    commandLine.Add("--pixels", nullptr, "counts the pixels the sprites cover, and those of the costlier programs",
                    [](const char*) {
                        D3D9TestCountSpritePixels(true);
                        return true;
                    });
    commandLine.Add("--no-overlap", nullptr,
                    "shows each presented frame at once, waiting for the rasteriser, instead of while the next "
                    "frame is made",
                    [](const char*) {
                        D3D9TestShowPresentsLater(false);
                        return true;
                    });
    commandLine.Add("--no-span-aside", nullptr,
                    "draws the back buffer's recorded batches at each change of target, before what is drawn "
                    "into other targets, instead of leaving them to wait",
                    [](const char*) {
                        D3D9TestKeepSpanAside(false);
                        return true;
                    });
    commandLine.Add("--shade-nothing", nullptr,
                    "rejects by depth every pixel of the sprites drawn with the depth test, drawing nothing of them, "
                    "to time what their primitives cost alone",
                    [](const char*) {
                        D3D9TestRejectSpanPixels(true);
                        return true;
                    });
    commandLine.Add("--no-cover-depth", nullptr,
                    "draws what later draws hide in part whole, not rejecting its hidden pixels by depth",
                    [](const char*) {
                        D3D9TestSetDepthPasses(3);
                        return true;
                    });
    commandLine.Add("--no-target-copies", nullptr,
                    "draws sample render-target textures themselves, not copies made after they were drawn into",
                    [](const char*) {
                        D3D9TestCopyTargetsForSampling(false);
                        return true;
                    });
}

// CPU time in ms of every thread of the process (the software renderer's
// included), and of the calling thread alone.
inline double PerfProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}
inline double PerfThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// The process's resident memory now and at its peak so far, in megabytes.
inline double PerfRssMb()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%llu %llu", &pages, &resident);
    std::fclose(f);
    return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                    : 0.0;
}
// The bytes the C heap has handed out and not taken back, in megabytes: the
// program's own memory and the OpenGL driver's, without what the allocator
// keeps free.
inline double PerfHeapInUseMb()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}
inline double PerfPeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct PerfFrameResult {
    double frameMs = 0;        // mean of the timed frames
    double medianFrameMs = 0;  // their median
    double maxFrameMs = 0;     // the slowest timed frame (a spike shows here)
    D3D9TestStats stats{};
};

// Times several draws frame by frame in turn: `warmups` untimed rounds,
// then `frames` rounds, each call timed until the GPU has finished. Taking
// turns lets a change in the machine's load touch every draw alike; the
// medians compare best.
inline std::vector<PerfFrameResult> TimeDrawsInTurn(IDirect3DDevice9* dev, int frames, int warmups,
                                                    const std::vector<std::function<void()>>& draws)
{
    std::vector<PerfFrameResult> results(draws.size());
    std::vector<std::vector<double>> samples(draws.size());
    for (int round = -warmups; round < frames; ++round)
        for (size_t i = 0; i < draws.size(); ++i) {
            D3D9TestFinish(dev);
            D3D9TestResetStats(dev);
            const auto t0 = std::chrono::steady_clock::now();
            draws[i]();
            D3D9TestFinish(dev);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (round >= 0) {
                samples[i].push_back(ms);
                results[i].stats = D3D9TestGetStats(dev);
            }
        }
    for (size_t i = 0; i < draws.size(); ++i) {
        std::vector<double>& v = samples[i];
        if (v.empty())
            continue;
        std::sort(v.begin(), v.end());
        double total = 0;
        for (double ms : v)
            total += ms;
        results[i].frameMs = total / static_cast<double>(v.size());
        results[i].medianFrameMs = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        results[i].maxFrameMs = v.back();
    }
    return results;
}

// Times `frames` calls of `draw()` (after one warm-up call); for draws that
// open their own scene.
inline PerfFrameResult TimeDraws(IDirect3DDevice9* dev, int frames, const std::function<void()>& draw)
{
    return TimeDrawsInTurn(dev, frames, 1, {draw})[0];
}

// A scene drawn as a whole frame: cleared, filled, presented.
using PerfScene = std::function<void(IDirect3DDevice9*)>;

// Times several scenes as whole frames in turn (after two warm-up rounds).
inline std::vector<PerfFrameResult> TimeFramesInTurn(IDirect3DDevice9* dev, int frames,
                                                     const std::vector<PerfScene>& scenes)
{
    std::vector<std::function<void()>> draws;
    for (const PerfScene& scene : scenes)
        draws.push_back([dev, &scene] {
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            dev->BeginScene();
            scene(dev);
            dev->EndScene();
            dev->Present(nullptr, nullptr, nullptr, nullptr);
        });
    return TimeDrawsInTurn(dev, frames, 2, draws);
}

// Draws `frames` timed frames (after two warm-up frames) of one scene.
inline PerfFrameResult TimeFrames(IDirect3DDevice9* dev, int frames, const PerfScene& scene)
{
    return TimeFramesInTurn(dev, frames, {scene})[0];
}
