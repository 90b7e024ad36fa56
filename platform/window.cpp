#include "platform/window.h"

#include <cstdlib>

#include "platform/sdl_internal.h"

namespace {
bool g_videoUp = false;
bool g_offscreen = false;
}

BOOL PlatformVideoInit()
{
    if (g_videoUp)
        return TRUE;
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (!forced && !(x11 && *x11) && !(wl && *wl))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return FALSE;
    const char* driver = SDL_GetCurrentVideoDriver();
    g_offscreen = driver && SDL_strcmp(driver, "offscreen") == 0;
    g_videoUp = true;
    return TRUE;
}

void PlatformVideoQuit()
{
    if (!g_videoUp)
        return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_videoUp = false;
}

BOOL PlatformHasDisplay() { return g_videoUp && !g_offscreen; }

HWND PlatformCreateWindow(const char* titleUtf8, int width, int height, BOOL visible)
{
    if (!PlatformVideoInit())
        return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Window* w = SDL_CreateWindow(titleUtf8 ? titleUtf8 : "", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w)
        return nullptr;
    auto* pw = new PlatformWindow;
    pw->sdl = w;
    return pw;
}

void PlatformDestroyWindow(HWND hwnd)
{
    if (!hwnd)
        return;
    if (hwnd->sdl)
        SDL_DestroyWindow(hwnd->sdl);
    delete hwnd;
}

BOOL PlatformGetClientSize(HWND hwnd, int* width, int* height)
{
    if (!hwnd || !hwnd->sdl)
        return FALSE;
    SDL_GetWindowSize(hwnd->sdl, width, height);
    return TRUE;
}

BOOL PlatformPumpEvents()
{
    SDL_Event ev;
    BOOL keepRunning = TRUE;
    while (SDL_PollEvent(&ev))
        if (ev.type == SDL_QUIT)
            keepRunning = FALSE;
    return keepRunning;
}
