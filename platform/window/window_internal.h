// Private to the window layer of platform/: the state the window tree, the
// message queue, the desktop events and the geometry share, and the helpers
// each of them offers the others. Everything here runs on the main thread
// but the queue (under g_queueLock) and the close request (atomic).
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/sdl_internal.h"
#include "platform/window/window.h"

namespace window_impl {

constexpr DWORD kErrorCannotFindClass = 1407;   // ERROR_CANNOT_FIND_WND_CLASS
constexpr DWORD kErrorClassExists = 1410;       // ERROR_CLASS_ALREADY_EXISTS
constexpr DWORD kErrorInvalidWindow = 1400;     // ERROR_INVALID_WINDOW_HANDLE

// Frame metrics the styles give (the values a current desktop reports).
constexpr int kCaption = 23;
constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kSizeFrame = 4;
constexpr int kPaddedBorder = 4;
constexpr int kEdge = 2;
constexpr int kMenu = 20;

constexpr int kDefaultScreenW = 1024;
constexpr int kDefaultScreenH = 768;

struct ClassRecord {
    WNDCLASSA wc{};
    std::string name;
    std::string menuName;
    WORD atom = 0;
};

// The SDL video layer and the offscreen screen size used without a desktop.
extern std::atomic<bool> g_videoUp;
extern bool g_offscreen;
extern int g_offscreenW, g_offscreenH;
extern int g_lastScreenW, g_lastScreenH;

extern std::map<std::string, ClassRecord> g_classes;   // by upper-case name
extern WORD g_nextAtom;
extern std::vector<HWND> g_windows;                     // creation order
extern PlatformWindow g_desktop;

// The message queue and what WM_QUIT and the wake-up event need.
extern std::mutex g_queueLock;
extern std::deque<MSG> g_queue;
extern bool g_quitPending;
extern int g_quitCode;
extern DWORD g_messageTime;
extern Uint32 g_wakeEvent;
extern std::thread::id g_mainThread;

// Activation and focus; the desktop's focus change waits for the next pump.
extern HWND g_active;
extern HWND g_focus;
extern HWND g_main;
extern HWND g_focusGain;
extern bool g_focusLoss;

// Set by a signal handler: lock-free.
extern std::atomic<bool> g_closeRequest;
static_assert(std::atomic<bool>::is_always_lock_free);

extern HDC (*g_acquireDC)(HWND);
extern void (*g_releaseDC)(HWND, HDC);
extern void (*g_windowGone)(HWND);

// Keyboard (by SDL scancode, 0x80 = down) and mouse as the events left them.
extern BYTE g_keys[PLATFORM_KEY_COUNT];
struct MouseState {
    POINT screen{0, 0};
    LONG dx = 0, dy = 0, wheel = 0;
    BYTE buttons[8] = {};
};
extern MouseState g_mouse;

// ---- Helpers of the window tree (window.cpp) ----

std::string Upper(const char* s);
// A handle may name a window already destroyed and freed: it is looked up
// among the live windows before any of its fields is read.
bool Live(HWND w);
HWND TopLevel(HWND w);
bool IsDescendantOrSelf(HWND w, HWND ancestor);
LRESULT Send(HWND w, UINT msg, WPARAM wp, LPARAM lp);
void ClearInputState();
std::vector<HWND> TopLevels();
void MoveFocus(HWND to);
void Activate(HWND top);
void DeactivateApp();
void FreeRecord(HWND w);
void DestroyTree(HWND w);
LRESULT CALLBACK_DefaultProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// ---- Helpers of the screen and window geometry (window_geometry.cpp) ----

RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
RECT Insets(HWND w);
bool Bordered(DWORD style);
RECT ScreenRect();
RECT WorkArea();
RECT VirtualScreen();
int ScreenBits();
void CheckDisplayChange();
POINT ClientOrigin(HWND w);
SIZE ClientSize(HWND w);
RECT WindowRectScreen(HWND w);
// Window rectangle in the coordinates SetWindowPos takes (screen for a
// top-level window, parent client for a child).
RECT WindowRectLocal(HWND w);
// Adds `r` to the window's update region, kept as one bounding rectangle.
void AddToUpdate(HWND w, const RECT& r, bool erase);
void InvalidateTree(HWND w, bool erase);
// Sends WM_SIZE / WM_MOVE when the client size, kind or origin changed since
// the last report.
void ReportGeometry(HWND w);
void RememberNormal(HWND w);
// Places a window at a window rectangle (local coordinates) without reports.
void PlaceWindow(HWND w, RECT r);
// Maximises or restores a top-level window (the desktop does it, or without
// one the window covers the work area).
void SetMaximized(HWND w, bool on);
// Shows or hides a window in one of the SW_ states, with the messages that
// go with it; activates a top-level window when asked.
void ShowState(HWND w, int cmd, bool activate);

// ---- Helpers of the message queue (window_queue.cpp) ----

void Wake();
void Enqueue(HWND w, UINT msg, WPARAM wp, LPARAM lp);
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi);
bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, bool remove);

// ---- Helpers of the desktop events (window_events.cpp) ----

int VkFromScancode(SDL_Scancode sc);
bool KeyDown(SDL_Scancode sc);
WPARAM MouseKeyFlags();
HWND FromSdlId(Uint32 id);
// Deepest visible window under a point given in the client coordinates of w.
HWND HitTest(HWND w, POINT p, POINT* local);
HWND KeyTarget(Uint32 windowId);
void OnKey(const SDL_KeyboardEvent& k);
void OnText(const SDL_TextInputEvent& t);
void OnMouseMotion(const SDL_MouseMotionEvent& m);
void OnMouseButton(const SDL_MouseButtonEvent& b);
void OnWheel(const SDL_MouseWheelEvent& w);
// A size change that the desktop made (the user dragging a frame edge):
// WM_SIZING may still adjust it.
void OnDesktopResize(HWND w);
void SyncStateFlags(HWND w);
void OnWindowEvent(const SDL_WindowEvent& e);
void TranslateSdl(const SDL_Event& ev);
// Takes what the desktop has delivered and turns a pending close request
// into WM_CLOSE for the main window.
void Pump();
void OnSignal(int);

}  // namespace window_impl
