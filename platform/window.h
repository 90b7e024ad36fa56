// Window stand-in: one top-level window over SDL2. With no display the
// window lives on SDL's offscreen driver, so the program still renders.
#pragma once

#include "platform/wintypes.h"

// Starts the video layer once; picks the offscreen driver when neither an
// X11 nor a Wayland display is present. Returns FALSE when no driver starts.
BOOL PlatformVideoInit();
void PlatformVideoQuit();
// True when the program shows real windows (not the offscreen driver).
BOOL PlatformHasDisplay();

// Creates a window able to carry an OpenGL context.
HWND PlatformCreateWindow(const char* titleUtf8, int width, int height, BOOL visible);
void PlatformDestroyWindow(HWND hwnd);
BOOL PlatformGetClientSize(HWND hwnd, int* width, int* height);

// Drains pending window events. Returns FALSE once a quit request (window
// close or the desktop's quit) has arrived.
BOOL PlatformPumpEvents();
