// Program entry: opens the main window and runs the message loop, running
// one frame whenever no message waits, until the window is closed (by the
// desktop, SIGINT or SIGTERM, all through WM_CLOSE).
#include <chrono>
#include <cstdio>
#include <thread>

#include "graphics/d3d_device.h"
#include "graphics/device_state_snapshot.h"
#include "platform/window.h"

namespace {

const char kWindowClass[] = "TessaronBenchFrame";

LRESULT MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DESTROY:
        // The device goes before its window.
        delete g_pDeviceStateSnapshot;
        g_pDeviceStateSnapshot = nullptr;
        if (g_pD3DDevice) {
            g_pD3DDevice->Release();
            delete g_pD3DDevice;
            g_pD3DDevice = nullptr;
        }
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void Frame()
{
    // Clear and present through the device; a lost device skips the frame,
    // one that can be reset is reset with its states kept.
    if (g_pD3DDevice && g_pD3DDevice->m_pDevice) {
        IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
        HRESULT hr = dev->TestCooperativeLevel();
        if (hr == D3DERR_DEVICENOTRESET)
            g_pD3DDevice->ResetIfNeeded();
        if (hr == D3D_OK) {
            dev->BeginScene();
            dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            dev->EndScene();
            dev->Present(nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Nothing more is drawn yet; keep the idle loop from spinning a core.
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
}

}  // namespace

int main(int, char**)
{
    PlatformInstallCloseSignals();
    if (!PlatformVideoInit()) {
        std::fprintf(stderr, "TessaronBench: no video driver could be started\n");
        return 1;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainWindowProc;
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassA(&wc)) {
        std::fprintf(stderr, "TessaronBench: the window class could not be registered\n");
        return 1;
    }
    HWND hwnd = CreateWindowExA(0, kWindowClass, "Tessaron Bench Mark Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "TessaronBench: the window could not be created\n");
        return 1;
    }
    PlatformSetMainWindow(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);

    // The Direct3D device on the main window, with the snapshot that keeps
    // its states over a reset. The texture formats take the defaults until
    // the system record and the options exist.
    g_pD3DDevice = new CD3DDevice;
    if (!g_pD3DDevice->Create(hwnd, nullptr, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE)) {
        std::fprintf(stderr, "TessaronBench: the Direct3D device could not be created\n");
        delete g_pD3DDevice;
        g_pD3DDevice = nullptr;
        PlatformVideoQuit();
        return 1;
    }
    g_pD3DDevice->ChooseTextureFormats();
    g_pDeviceStateSnapshot = new CDeviceStateSnapshot;

    MSG msg{};
    int exitCode = 0;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                exitCode = static_cast<int>(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            Frame();
        }
    }
    PlatformVideoQuit();
    return exitCode;
}
