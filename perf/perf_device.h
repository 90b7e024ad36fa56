// A headless window with a Direct3D 9 device for the drawing benchmarks, and
// the frame loop that times a scene and keeps the device's call counts.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/d3d9.h"
#include "platform/d3d9_test.h"
#include "platform/window.h"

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

struct PerfFrameResult {
    double frameMs = 0;     // mean of the timed frames
    double maxFrameMs = 0;  // the slowest timed frame (a spike shows here)
    D3D9TestStats stats{};
};

// Times `frames` calls of `draw()` (after one warm-up call), each until the
// GPU has finished; for draws that open their own scene.
template <class Draw>
PerfFrameResult TimeDraws(IDirect3DDevice9* dev, int frames, Draw draw)
{
    PerfFrameResult result;
    draw();
    double totalMs = 0;
    for (int frame = 0; frame < frames; ++frame) {
        D3D9TestFinish(dev);
        D3D9TestResetStats(dev);
        const auto t0 = std::chrono::steady_clock::now();
        draw();
        D3D9TestFinish(dev);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        totalMs += ms;
        result.maxFrameMs = std::max(result.maxFrameMs, ms);
        result.stats = D3D9TestGetStats(dev);
    }
    result.frameMs = totalMs / frames;
    return result;
}

// Draws `frames` timed frames (after two warm-up frames) of a cleared scene
// filled by `drawScene(dev)`; the time runs until the GPU has finished.
template <class DrawScene>
PerfFrameResult TimeFrames(IDirect3DDevice9* dev, int frames, DrawScene drawScene)
{
    PerfFrameResult result;
    double totalMs = 0;
    for (int frame = -2; frame < frames; ++frame) {
        D3D9TestFinish(dev);
        D3D9TestResetStats(dev);
        auto t0 = std::chrono::steady_clock::now();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->BeginScene();
        drawScene(dev);
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        D3D9TestFinish(dev);
        auto t1 = std::chrono::steady_clock::now();
        if (frame >= 0) {
            const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
            totalMs += ms;
            result.maxFrameMs = std::max(result.maxFrameMs, ms);
            result.stats = D3D9TestGetStats(dev);
        }
    }
    result.frameMs = totalMs / frames;
    return result;
}
