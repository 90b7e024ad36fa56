// Private to platform/: the records behind the window handles and the SDL
// objects they carry.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/window/winmsg.h"
#include "platform/wintypes.h"

struct PlatformWindow {
    // Top-level window: its own SDL window. Child window: the SDL window of
    // its top-level window (not owned).
    SDL_Window* sdl = nullptr;
    bool ownsSdl = false;
    bool desktop = false;      // the pseudo-window of GetDesktopWindow
    bool destroying = false;

    PlatformWindow* parent = nullptr;
    std::vector<PlatformWindow*> children;   // back to front

    WNDPROC proc = nullptr;
    std::string className;
    UINT classStyle = 0;
    DWORD style = 0;           // WS_VISIBLE is the visibility state
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::string text;          // cp932

    RECT childRect{};          // child: window rectangle in parent client coordinates

    // Update region, kept as its bounding rectangle in client coordinates.
    bool invalid = false;
    bool erase = false;
    RECT update{};

    // Top-level state.
    bool maximized = false;
    bool minimized = false;
    RECT normal{};             // window rectangle (screen) while restored
    bool haveNormal = false;

    // Last client size and origin reported through WM_SIZE / WM_MOVE.
    int reportedW = -1, reportedH = -1;
    int reportedX = INT32_MIN, reportedY = INT32_MIN;
    WPARAM reportedKind = SIZE_RESTORED;
};

// The SDL window that a window draws on (a child's top-level SDL window).
inline SDL_Window* PlatformSdlWindow(HWND hwnd) { return hwnd ? hwnd->sdl : nullptr; }

// Starts SDL subsystems with the project's hints (no SDL signal handlers,
// no quit on the last window's close). Returns FALSE when SDL fails.
BOOL PlatformSdlInit(Uint32 subsystems);

// Window and message-box texts arrive as cp932; the desktop wants UTF-8.
std::string PlatformWindowTextToUtf8(const char* text);
