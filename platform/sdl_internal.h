// Private to platform/: the SDL objects behind the window handles.
#pragma once

#include <SDL.h>

#include "platform/wintypes.h"

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
};

inline SDL_Window* PlatformSdlWindow(HWND hwnd) { return hwnd ? hwnd->sdl : nullptr; }
