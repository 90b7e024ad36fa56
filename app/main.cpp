// Program entry: opens the main window and runs the message loop, running
// one frame whenever no message waits, until the window is closed (by the
// desktop, SIGINT or SIGTERM, all through WM_CLOSE).
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/window.h"

namespace {

const char kWindowClass[] = "TessaronBenchFrame";

LRESULT MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void Frame()
{
    // Nothing is drawn yet; keep the idle loop from spinning a core.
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
