// Program entry: opens the window and runs the frame loop until a close
// request (window close, SIGINT, SIGTERM) arrives.
#include <atomic>
#include <chrono>
#include <thread>
#include <csignal>
#include <cstdio>

#include "platform/window.h"

namespace {
std::atomic<bool> g_closeRequested{false};
void OnSignal(int) { g_closeRequested.store(true); }
}

int main(int, char**)
{
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!PlatformVideoInit()) {
        std::fprintf(stderr, "TessaronBench: no video driver could be started\n");
        return 1;
    }
    HWND hwnd = PlatformCreateWindow("TessaronBench", 1024, 768, TRUE);
    if (!hwnd) {
        std::fprintf(stderr, "TessaronBench: the window could not be created\n");
        return 1;
    }
    while (!g_closeRequested.load()) {
        if (!PlatformPumpEvents())
            g_closeRequested.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    PlatformDestroyWindow(hwnd);
    PlatformVideoQuit();
    return 0;
}
