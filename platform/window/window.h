// Window and event stand-in over SDL2.
//
// Windows are made the Windows way: register a class with a window
// procedure (RegisterClassA), create windows of it (CreateWindowExA), and
// run a message loop (PeekMessageA / GetMessageA, TranslateMessage,
// DispatchMessageA). A class library attaches its objects to windows by
// storing a pointer with SetWindowLongPtrA(GWLP_USERDATA) when WM_NCCREATE
// arrives (CREATESTRUCTA::lpCreateParams carries the creator's pointer) and
// by routing its window procedure to a virtual function.
//
// Every top-level window is one SDL window created with SDL_WINDOW_OPENGL
// (the Direct3D stand-in makes its context on it through
// PlatformSdlWindow). A child window (WS_CHILD) has no SDL window of its
// own: it is a rectangle in its parent's client area that shares the
// top-level SDL window, receives its own paint, size, focus and mouse
// messages, and is hit-tested for the mouse topmost-first.
//
// With no X11 or Wayland display the windows live on SDL's offscreen
// driver: the screen is 1,024 x 768, nothing is shown, and activation and
// focus follow the program's own calls (SetForegroundWindow, SetFocus).
//
// Messages and where they come from:
//   WM_PAINT          retrieved when the queue is otherwise empty and a
//                     visible window has an update region (exposure of the
//                     SDL window, InvalidateRect, RedrawWindow); validated by
//                     BeginPaint/EndPaint, ValidateRect or DefWindowProcA.
//                     UpdateWindow sends it at once.
//   WM_SIZE, WM_MOVE  sent when a window's client size or position changes
//                     (SetWindowPos, MoveWindow, ShowWindow, the desktop).
//                     A minimised window keeps its client size (SIZE_MINIMIZED
//                     reports it), so no caller ever sees a 0 x 0 client.
//   WM_SIZING         sent when the user resizes a top-level window from the
//                     desktop; the edge is inferred from which sides moved
//                     and the rectangle the procedure leaves is applied.
//   WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS
//                     sent when the program gains or loses the keyboard
//                     focus of the desktop and by SetForegroundWindow and
//                     SetFocus.
//   WM_CLOSE          posted when the desktop asks a window to close, on a
//                     quit request of the desktop, and for a close request
//                     (PlatformRequestClose, SIGINT, SIGTERM; see below).
//                     DefWindowProcA destroys the window.
//   WM_DESTROY, WM_NCDESTROY   sent by DestroyWindow (children after parent).
//   WM_DISPLAYCHANGE  sent to top-level windows when the screen size changes
//                     (wParam bits per pixel, lParam width and height).
//   WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP (Alt held or F10), WM_CHAR
//                     posted to the focus window (or the active window).
//                     wParam is the virtual-key code; lParam carries the
//                     repeat count 1, the previous-state bit 30 and the
//                     transition bit 31 (no hardware scan code).
//                     WM_CHAR comes from the desktop's text input, one
//                     message per cp932 byte (a two-byte character gives two,
//                     lead byte first); TranslateMessage adds nothing.
//   mouse messages    posted to the topmost visible window under the
//                     pointer, client coordinates in lParam, MK_ flags in
//                     wParam; double clicks only for CS_DBLCLKS classes;
//                     WM_MOUSEWHEEL to the focus window with screen
//                     coordinates, passed to the parent by DefWindowProcA.
//   WM_QUIT           by PostQuitMessage; GetMessageA then returns 0.
//
// Threads: every call here is for the main thread, except PostMessageA,
// PlatformRequestClose and PlatformCloseRequestPending, which any thread
// (and a signal handler, for PlatformRequestClose) may call.
#pragma once

#include "platform/window/winmsg.h"
#include "platform/wintypes.h"

// ---- Video layer ---------------------------------------------------------------
// Starts the video layer once; picks the offscreen driver when neither an
// X11 nor a Wayland display is present (SDL_VIDEODRIVER still wins). Window
// creation calls it by itself. Returns FALSE when no driver starts.
BOOL PlatformVideoInit();
// Frees every remaining window (without messages), drops waiting messages
// and a pending WM_QUIT, and stops the video layer.
void PlatformVideoQuit();
// True when the program shows real windows (not the offscreen driver).
BOOL PlatformHasDisplay();
// Bits per pixel of the desktop (32 offscreen).
int PlatformScreenBitsPerPixel();

// Screen size reported while the offscreen driver runs (default 1,024 x 768).
// A changed size sends WM_DISPLAYCHANGE to every top-level window. Ignored
// with a real display, whose size the desktop decides.
void PlatformSetOffscreenScreenSize(int width, int height);

// ---- Close requests -------------------------------------------------------------
// Installs handlers for SIGINT and SIGTERM that only call
// PlatformRequestClose. The request goes through the program's own close
// path: the next message retrieval posts WM_CLOSE to the close target (the
// main window), whose procedure decides whether to close. While no close
// target exists the request stays pending.
void PlatformInstallCloseSignals();
// Async-signal-safe: marks a close request.
void PlatformRequestClose();
BOOL PlatformCloseRequestPending();
// The window that receives close requests and the desktop's quit request.
// Defaults to the first top-level window created that still exists.
void PlatformSetMainWindow(HWND hwnd);
HWND PlatformGetMainWindow();

// ---- Plain windows for tools and tests -----------------------------------------------
// A top-level WS_OVERLAPPEDWINDOW window of the given client size, centred,
// whose procedure is DefWindowProcA (closing destroys it; destroying the
// main window posts WM_QUIT).
HWND PlatformCreateWindow(const char* titleCp932, int clientWidth, int clientHeight, BOOL visible);
void PlatformDestroyWindow(HWND hwnd);
BOOL PlatformGetClientSize(HWND hwnd, int* width, int* height);
// Dispatches every waiting message; FALSE once WM_QUIT has been taken.
BOOL PlatformPumpEvents();

// ---- Classes and windows ---------------------------------------------------------
// A class name registered twice fails (returns 0); the result is a non-zero atom.
WORD RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out);

// Sends WM_NCCREATE (FALSE fails) and WM_CREATE (-1 fails) with a
// CREATESTRUCTA, then WM_SIZE and WM_MOVE, then shows the window when
// WS_VISIBLE is given. x/y/width/height are the window rectangle (for a
// child, in the parent's client coordinates); CW_USEDEFAULT picks a
// centred window of three quarters of the screen. The title is cp932.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
// The child of `dialog` whose id (GWLP_ID) is `id`, or null.
HWND GetDlgItem(HWND dialog, int id);
// The pseudo-window of the whole screen.
HWND GetDesktopWindow();

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongA(HWND hwnd, int index);
// GWL_STYLE on a top-level window switches its border (WS_CAPTION or
// WS_THICKFRAME give a decorated window) and resizability (WS_THICKFRAME);
// the window keeps its client rectangle.
LONG SetWindowLongA(HWND hwnd, int index, LONG value);

// Window text, cp932; shown as UTF-8 in the desktop's title bar.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount);
int GetWindowTextLengthA(HWND hwnd);

// ---- Messages --------------------------------------------------------------------
// hwnd filters to that window and its children; 0,0 as range takes all.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; returns 0 for WM_QUIT, -1 for a null msg.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// Thread-safe. A null window posts a message for the thread (not dispatched).
// A window that no longer exists fails on the main thread; from another
// thread its message is dropped when taken.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Waits a little (at most 10 ms) for a message or input to arrive.
BOOL WaitMessage();
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Default handling: WM_CLOSE destroys the window; WM_PAINT validates;
// WM_ERASEBKGND erases nothing (0); WM_SYSCOMMAND maximises, minimises,
// restores and closes; WM_ACTIVATE gives the window the focus; Alt+F4 is
// SC_CLOSE; WM_MOUSEWHEEL goes to the parent; WM_NCCREATE is TRUE;
// WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH act on the window text; 0 otherwise.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetMessageTime();

// ---- Painting --------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the window has an update region.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);
// BeginPaint sends WM_ERASEBKGND when an erase is pending, fills the paint
// record and validates the window; the device context comes from the
// drawing stand-in's provider (see PlatformSetPaintDCProvider), null without
// one.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Lets the drawing stand-in hand out and take back the window device
// context of BeginPaint/EndPaint.
void PlatformSetPaintDCProvider(HDC (*acquire)(HWND), void (*release)(HWND, HDC));
// Tells the drawing stand-in that a window is gone, so that it can free
// what it kept for it (its device context's picture).
void PlatformSetWindowGoneHook(void (*gone)(HWND));

// ---- Geometry, placement, state ---------------------------------------------------
int GetSystemMetrics(int index);
// SPI_GETWORKAREA fills a RECT; other actions fail.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// Screen coordinates of the outer rectangle (client plus the frame the style gives).
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// Turns a client rectangle into the window rectangle of the style (frame
// widths as returned by GetSystemMetrics).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// x/y/cx/cy: window rectangle (parent client coordinates for a child).
// HWND_TOPMOST / HWND_NOTOPMOST switch "always on top" where the desktop allows.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int cmd);
// rcNormalPosition is in work-area coordinates, as on Windows.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// ---- Activation and focus ----------------------------------------------------------
// Raises the window and activates the program (WM_ACTIVATEAPP, WM_ACTIVATE,
// focus) when it is not yet active.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// Returns the previous focus window; focuses the window's top-level window
// first when the program is not active.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// ---- Keyboard and mouse state --------------------------------------------------------
// Key states follow the input that the message retrieval has seen.
// High bit (0x8000 as SHORT) = down; low bit of GetKeyState = toggled (Caps
// Lock, Num Lock, Scroll Lock).
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(POINT* pt);
// The system's arrow and busy cursors (IDC_ARROW, IDC_WAIT; null for any
// other); SetCursor shows one (null hides the pointer) and answers the one
// shown before.
inline LPCSTR const IDC_ARROW = reinterpret_cast<LPCSTR>(uintptr_t{32512});
inline LPCSTR const IDC_WAIT = reinterpret_cast<LPCSTR>(uintptr_t{32514});
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR id);
HCURSOR SetCursor(HCURSOR cursor);

// Keyboard state for the input devices: one byte per key position, indexed
// by USB HID keyboard usage (A = 4, ..., Escape = 41, Left Ctrl = 224);
// 0x80 = down. Everything reads as up again when the program loses activation.
constexpr int PLATFORM_KEY_COUNT = 512;
void PlatformGetKeyboardState(BYTE state[PLATFORM_KEY_COUNT]);

struct PlatformMouseState {
    POINT screen;        // pointer position on the screen
    LONG dx, dy;         // motion since the previous PlatformReadMouse, pixels
    LONG wheel;          // wheel since the previous read, WHEEL_DELTA a notch
    BYTE buttons[8];     // 0x80 = down: left, right, middle, side 1, side 2
};
// Current position and buttons plus the motion gathered since the last
// call, which is then cleared.
void PlatformReadMouse(PlatformMouseState* out);

// Synthetic input through the same path as the desktop's (for scripted runs
// and tests): delivered by the next message retrieval.
void PlatformPostKeyInput(int usbKey, BOOL down);
// Typed text (UTF-8, at most 31 bytes), as the desktop's text input gives it.
void PlatformPostTextInput(const char* utf8);
// button: 0 none (motion only), 1 left, 2 right, 3 middle; x/y in the client
// coordinates of the top-level window.
void PlatformPostMouseInput(HWND topLevel, int x, int y, int button, BOOL down);
void PlatformPostWheelInput(HWND topLevel, int notches);

// What the desktop does to a top-level window, for scripted runs and tests;
// handled by the next message retrieval exactly as the real events are.
constexpr int PLATFORM_DESKTOP_CLOSE = 1;          // the close box
constexpr int PLATFORM_DESKTOP_QUIT = 2;           // the session asks to quit
constexpr int PLATFORM_DESKTOP_FOCUS_GAINED = 3;
constexpr int PLATFORM_DESKTOP_FOCUS_LOST = 4;
constexpr int PLATFORM_DESKTOP_EXPOSED = 5;
void PlatformPostDesktopEvent(HWND topLevel, int event);
// The user dragged the frame: the client area now lies at (clientX, clientY)
// on the screen with the given size. WM_SIZING follows with the edge that
// moved, then WM_SIZE.
void PlatformPostDesktopResize(HWND topLevel, int clientX, int clientY, int clientWidth, int clientHeight);
