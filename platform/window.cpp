/*
 * Gives the program a Win32-style window system on top of SDL: window classes, a tree of window
 * records, a message queue, painting, geometry, activation and input state. Pump drains SDL events
 * and the handlers turn them into queued messages or direct sends; PeekMessageA and GetMessageA
 * hand them out, and DispatchMessageA calls the window procedure. A top-level window owns an SDL
 * window, while a child is a rectangle inside its parent that shares the pointer. A handle counts
 * as live while it is in g_windows, and a window procedure can destroy windows, so much of the
 * code looks a handle up again after a send. The queue has a lock for posts from other threads;
 * the window list and focus state have none and belong to the thread that started video.
 */
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/lasterror.h"
#include "platform/sdl_internal.h"
#include "platform/text.h"

namespace {

constexpr DWORD kErrorCannotFindClass = 1407;   // ERROR_CANNOT_FIND_WND_CLASS
constexpr DWORD kErrorClassExists = 1410;       // ERROR_CLASS_ALREADY_EXISTS
constexpr DWORD kErrorInvalidWindow = 1400;     // ERROR_INVALID_WINDOW_HANDLE

// Frame metrics the styles give (the values a current desktop reports).
constexpr int kCaption = 23;
constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
// A resizable frame is this plus the padded border, 4 + 4 = 8 pixels a side; the two stay separate
// because GetSystemMetrics reports them separately.
constexpr int kSizeFrame = 4;
constexpr int kPaddedBorder = 4;
constexpr int kEdge = 2;
constexpr int kMenu = 20;

// Stands for the screen while video is down or offscreen, until PlatformSetOffscreenScreenSize
// changes it, and also when SDL cannot give a desktop mode.
constexpr int kDefaultScreenW = 1024;
constexpr int kDefaultScreenH = 768;

// One registered class. The record owns copies of the two strings, and RegisterClassA points wc at
// them once the record is in the map. A copy of a record would therefore still point into the one
// it was copied from.
struct ClassRecord {
    WNDCLASSA wc{};
    std::string name;
    std::string menuName;
    WORD atom = 0;
};

// Atomic because Wake reads it on whichever thread posts a message.
std::atomic<bool> g_videoUp{false};
// Set when SDL runs its offscreen driver. The screen size then comes from the two values below,
// and maximising is worked out here instead of being asked of a desktop.
bool g_offscreen = false;
int g_offscreenW = kDefaultScreenW;
int g_offscreenH = kDefaultScreenH;
// The size last announced, so that CheckDisplayChange sends WM_DISPLAYCHANGE just for a real
// change.
int g_lastScreenW = 0, g_lastScreenH = 0;

std::map<std::string, ClassRecord> g_classes;   // by upper-case name
// Atoms are counted up from 0xC000, where Win32 starts the range for string atoms. Unregistering a
// class does not give its number back.
WORD g_nextAtom = 0xC000;
// A child needs a live parent when it is created, so a parent stands before its children here.
// PlatformVideoQuit relies on that when it frees from the back.
std::vector<HWND> g_windows;                     // creation order
// The desktop pseudo-window. It is not in g_windows, so Live refuses it; the geometry helpers
// recognise it by its desktop flag and answer with the screen.
PlatformWindow g_desktop;

// Guards g_queue. It is not recursive and is not held while a window procedure runs, so a handler
// is free to post.
std::mutex g_queueLock;
std::deque<MSG> g_queue;
// Quit is a flag and not a queued entry, so TakeMessage can hold WM_QUIT back until no queued
// message matches the request.
bool g_quitPending = false;
int g_quitCode = 0;
DWORD g_messageTime = 0;
// Zero until registered; SDL_RegisterEvents gives (Uint32)-1 on failure, and Wake treats both
// values as having no event.
Uint32 g_wakeEvent = 0;
std::thread::id g_mainThread;

// g_active is a top-level window, while g_focus may be one of its descendants. FreeRecord clears
// these pointers when their window goes.
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_main = nullptr;
// Focus changes are noted here while SDL events are drained and acted on afterwards in Pump, so
// the last one of a batch wins.
HWND g_focusGain = nullptr;
bool g_focusLoss = false;

// Set from a signal handler, where just a lock-free atomic is allowed; the assertion below keeps
// that true at compile time.
std::atomic<bool> g_closeRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Hooks that supply and take back the device context for BeginPaint and EndPaint. While they are
// null, painting goes on with a null HDC.
HDC (*g_acquireDC)(HWND) = nullptr;
void (*g_releaseDC)(HWND, HDC) = nullptr;

// Indexed by SDL scancode, not by virtual key; 0x80 means down and 0 means up.
BYTE g_keys[PLATFORM_KEY_COUNT] = {};
// screen is the last pointer position seen in an event. dx, dy and wheel add up until
// PlatformReadMouse takes them and sets them to zero. The button slots are 0 left, 1 right, 2
// middle, 3 and 4 the two X buttons.
struct {
    POINT screen{0, 0};
    LONG dx = 0, dy = 0, wheel = 0;
    BYTE buttons[8] = {};
} g_mouse;

// Makes the lookup key for class names, so that they compare without regard to case. Just ASCII
// letters change, whatever the locale, and null gives an empty key.
std::string Upper(const char* s)
{
    std::string r = s ? s : "";
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// A handle may name a window already destroyed and freed: it is looked up
// among the live windows before any of its fields is read.
bool Live(HWND w)
{
    return w && std::find(g_windows.begin(), g_windows.end(), w) != g_windows.end() && !w->desktop;
}

// parent is set for WS_CHILD windows alone; an owner passed to CreateWindowExA for a top-level
// window is not stored. The walk therefore ends at the window that owns the SDL window. Null gives
// null.
HWND TopLevel(HWND w)
{
    while (w && w->parent)
        w = w->parent;
    return w;
}

bool IsDescendantOrSelf(HWND w, HWND ancestor)
{
    for (; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

// Calls the window procedure directly, on the caller's stack. The procedure may destroy w or other
// windows, so callers must look a handle up again before reading it. A handle that is not live
// gives 0, which CreateWindowExA takes as a refusal when it sends WM_NCCREATE.
LRESULT Send(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!Live(w) || !w->proc)
        return 0;
    return w->proc(w, msg, wp, lp);
}

// Works out how far the window rectangle reaches beyond the client area. The widest frame style
// wins, then a client edge and a caption are added. For WS_OVERLAPPEDWINDOW the side is 4 + 4 = 8
// and the top 8 + 23 = 31, which gives {8, 31, 8, 8}.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu)
{
    int side = 0;
    if (style & WS_THICKFRAME)
        side = kSizeFrame + kPaddedBorder;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        side = kFixedFrame;
    else if (style & WS_BORDER)
        side = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE)
        side += kEdge;
    int top = side;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be there; a plain
    // non-zero test would give a caption to a window with a thin border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += kCaption;
    if (menu && !(style & WS_CHILD))
        top += kMenu;
    return RECT{side, top, side, side};
}

// Live windows are measured without a menu bar; just AdjustWindowRectEx can ask for one.
RECT Insets(HWND w) { return FrameInsets(w->style, w->exStyle, false); }

bool Bordered(DWORD style) { return (style & (WS_CAPTION | WS_THICKFRAME)) != 0; }

// ---- Screen ----------------------------------------------------------------------

RECT ScreenRect()
{
    // Without a desktop the configured size is the screen. SDL must not be asked before video is
    // up, and GetSystemMetrics may be called that early.
    if (!g_videoUp || g_offscreen)
        return RECT{0, 0, g_offscreenW, g_offscreenH};
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
        return RECT{0, 0, kDefaultScreenW, kDefaultScreenH};
    return RECT{0, 0, mode.w, mode.h};
}

// The part of display 0 that the desktop leaves free for windows. Its origin need not be 0, 0, for
// instance with a panel at the top, so callers add left and top when they place something in it.
RECT WorkArea()
{
    if (!g_videoUp || g_offscreen)
        return ScreenRect();
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0)
        return ScreenRect();
    return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

// The box around all displays that SDL can describe, starting from the primary screen. left and
// top go negative when a monitor lies to the left of the primary one or above it.
RECT VirtualScreen()
{
    RECT s = ScreenRect();
    if (!g_videoUp || g_offscreen)
        return s;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0)
            continue;
        s.left = std::min<LONG>(s.left, r.x);
        s.top = std::min<LONG>(s.top, r.y);
        s.right = std::max<LONG>(s.right, r.x + r.w);
        s.bottom = std::max<LONG>(s.bottom, r.y + r.h);
    }
    return s;
}

int ScreenBits()
{
    if (!g_videoUp || g_offscreen)
        return 32;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 32;
    // SDL counts 24 bits for four-byte formats whose fourth byte is unused, while Win32 programs
    // expect 32 for such a desktop. The test therefore goes by bytes first.
    if (SDL_BYTESPERPIXEL(mode.format) == 4)
        return 32;
    int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return bits > 0 ? bits : 32;
}

// Compares the screen with the size last announced and tells the top-level windows when it
// differs.
void CheckDisplayChange()
{
    RECT s = ScreenRect();
    int w = s.right - s.left, h = s.bottom - s.top;
    if (w == g_lastScreenW && h == g_lastScreenH)
        return;
    // Stored before the sends, so that a handler which leads back here finds nothing changed and
    // does not announce it twice.
    g_lastScreenW = w;
    g_lastScreenH = h;
    // The handles are copied out because a handler may create or destroy windows, which would
    // upset a walk over g_windows. Send skips the ones that have gone by then.
    std::vector<HWND> tops;
    for (HWND win : g_windows)
        if (!win->parent)
            tops.push_back(win);
    for (HWND win : tops)
        Send(win, WM_DISPLAYCHANGE, static_cast<WPARAM>(ScreenBits()), MAKELPARAM(w, h));
}

// ---- Geometry --------------------------------------------------------------------

POINT ClientOrigin(HWND w)
{
    if (w->desktop)
        return POINT{0, 0};
    // SDL places the client area and not the frame, so its position is already the client origin
    // and no insets are added.
    if (!w->parent) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(w->sdl, &x, &y);
        return POINT{x, y};
    }
    // A child's rectangle is relative to its parent's client area and includes the child's own
    // frame. With the parent's client at 100, 100, a child at 10, 20 with a one-pixel border has
    // its client origin at 100 + 10 + 1 = 111 and 100 + 20 + 1 = 121.
    POINT p = ClientOrigin(w->parent);
    RECT in = Insets(w);
    return POINT{p.x + w->childRect.left + in.left, p.y + w->childRect.top + in.top};
}

// Top-level sizes come from SDL, child sizes from the stored rectangle less the frame. A child
// smaller than its frame gives 0 and not a negative size.
SIZE ClientSize(HWND w)
{
    if (w->desktop) {
        RECT s = ScreenRect();
        return SIZE{s.right - s.left, s.bottom - s.top};
    }
    if (!w->parent) {
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        return SIZE{cw, ch};
    }
    RECT in = Insets(w);
    LONG cw = w->childRect.right - w->childRect.left - in.left - in.right;
    LONG ch = w->childRect.bottom - w->childRect.top - in.top - in.bottom;
    return SIZE{std::max<LONG>(cw, 0), std::max<LONG>(ch, 0)};
}

// Builds the window rectangle outwards from the client area. A 640 by 480 client at 100, 100 under
// WS_OVERLAPPEDWINDOW gives left 92, top 69, right 748 and bottom 588.
RECT WindowRectScreen(HWND w)
{
    if (w->desktop)
        return ScreenRect();
    POINT o = ClientOrigin(w);
    SIZE s = ClientSize(w);
    RECT in = Insets(w);
    return RECT{o.x - in.left, o.y - in.top, o.x + s.cx + in.right, o.y + s.cy + in.bottom};
}

// Window rectangle in the coordinates SetWindowPos takes (screen for a
// top-level window, parent client for a child).
RECT WindowRectLocal(HWND w)
{
    if (w->parent)
        return w->childRect;
    return WindowRectScreen(w);
}

// Adds `r` to the window's update region, kept as one bounding rectangle.
void AddToUpdate(HWND w, const RECT& r, bool erase)
{
    if (w->invalid) {
        w->update.left = std::min(w->update.left, r.left);
        w->update.top = std::min(w->update.top, r.top);
        w->update.right = std::max(w->update.right, r.right);
        w->update.bottom = std::max(w->update.bottom, r.bottom);
    } else {
        w->update = r;
    }
    w->invalid = true;
    // A request to erase sticks: a later invalidation without it does not cancel it. BeginPaint or
    // a validation that covers the region clears it.
    w->erase = w->erase || erase;
}

// Marks the full client area of w and of its descendants. An empty window gets no update region,
// since there would be nothing to paint, but its children are still visited. Hidden windows are
// marked as well and get WM_PAINT once they are visible.
void InvalidateTree(HWND w, bool erase)
{
    SIZE s = ClientSize(w);
    if (s.cx > 0 && s.cy > 0)
        AddToUpdate(w, RECT{0, 0, s.cx, s.cy}, erase);
    for (HWND c : w->children)
        InvalidateTree(c, erase);
}

// Sends WM_SIZE / WM_MOVE when the client size, kind or origin changed since
// the last report.
void ReportGeometry(HWND w)
{
    if (!Live(w))
        return;
    SIZE s = ClientSize(w);
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : (w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    POINT o = ClientOrigin(w);
    // Positions are reported as Win32 does it: screen coordinates for a top-level window, parent
    // client coordinates for a child. Moving the parent therefore does not count as a move of the
    // child.
    if (w->parent) {
        RECT in = Insets(w);
        o = POINT{w->childRect.left + in.left, w->childRect.top + in.top};
    }
    bool sized = s.cx != w->reportedW || s.cy != w->reportedH || kind != w->reportedKind;
    bool moved = o.x != w->reportedX || o.y != w->reportedY;
    // A change of kind alone, such as normal to minimised at the same size, is reported as WM_SIZE
    // but leaves the picture valid.
    if (sized && (s.cx != w->reportedW || s.cy != w->reportedH))
        InvalidateTree(w, true);
    // Recorded before the sends. A handler that calls SetWindowPos comes back into this function,
    // and it must compare against the new values or the same change would be reported again and
    // again.
    w->reportedW = s.cx;
    w->reportedH = s.cy;
    w->reportedKind = kind;
    w->reportedX = o.x;
    w->reportedY = o.y;
    if (moved)
        Send(w, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    // The WM_MOVE handler may have destroyed the window; Send looks the handle up again, and the
    // values passed here are locals.
    if (sized)
        Send(w, WM_SIZE, kind, MAKELPARAM(s.cx, s.cy));
}

// Keeps the rectangle to return to. It does nothing while the window is maximised or minimised, so
// callers must run it before they set those flags, as SetMaximized and ShowState do.
void RememberNormal(HWND w)
{
    if (!w->parent && !w->maximized && !w->minimized) {
        w->normal = WindowRectScreen(w);
        w->haveNormal = true;
    }
}

// Places a window at a window rectangle (local coordinates) without reports.
void PlaceWindow(HWND w, RECT r)
{
    // An inverted rectangle collapses to zero size at its left or top edge.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (w->parent) {
        w->childRect = r;
        return;
    }
    RECT in = Insets(w);
    // SDL needs a client of at least 1 by 1. A rectangle of 800 by 600 at 0, 0 with the insets {8,
    // 31, 8, 8} becomes a client of 784 by 561 placed at 8, 31.
    int cw = std::max<int>(1, r.right - r.left - in.left - in.right);
    int ch = std::max<int>(1, r.bottom - r.top - in.top - in.bottom);
    SDL_SetWindowSize(w->sdl, cw, ch);
    SDL_SetWindowPosition(w->sdl, r.left + in.left, r.top + in.top);
}

// ---- Activation and focus -----------------------------------------------------------

void ClearInputState()
{
    // Once focus is lost, the releases of held keys and buttons go to another program. Without
    // this reset they would read as held for ever. No key-up messages are sent for them.
    std::memset(g_keys, 0, sizeof g_keys);
    std::memset(g_mouse.buttons, 0, sizeof g_mouse.buttons);
}

// Returns a copy, so that callers can send messages while handlers change g_windows.
std::vector<HWND> TopLevels()
{
    std::vector<HWND> tops;
    for (HWND w : g_windows)
        if (!w->parent)
            tops.push_back(w);
    return tops;
}

// Changes g_focus before telling anyone, so GetFocus called inside WM_KILLFOCUS already gives the
// new window. WM_SETFOCUS is dropped when that handler moved the focus somewhere else.
void MoveFocus(HWND to)
{
    HWND from = g_focus;
    if (from == to)
        return;
    g_focus = to;
    if (from)
        Send(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    if (to && g_focus == to)
        Send(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

// Makes a live top-level window the active one. The old window hears WM_ACTIVATE first, while it
// is still g_active; then g_active changes and the new one hears it. DefWindowProcA answers the
// second message by setting the focus, which is how activation normally brings the keyboard along.
void Activate(HWND top)
{
    if (!Live(top) || g_active == top)
        return;
    HWND prev = g_active;
    if (prev)
        Send(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, prev->minimized), reinterpret_cast<LPARAM>(top));
    g_active = top;
    // WM_ACTIVATEAPP marks the program as a whole becoming active, so it is sent when no window
    // was active before, not when activity passes between two of its own windows.
    if (!prev)
        for (HWND w : TopLevels())
            Send(w, WM_ACTIVATEAPP, TRUE, 0);
    // A handler above may have activated another window, and that later choice stands.
    if (g_active == top)
        Send(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, top->minimized ? 1 : 0), reinterpret_cast<LPARAM>(prev));
}

// The program as a whole loses the desktop's focus: the active window is told first, then the
// top-level windows, then the keyboard focus is dropped and held input is cleared.
void DeactivateApp()
{
    if (!g_active)
        return;
    HWND prev = g_active;
    Send(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, prev->minimized ? 1 : 0), 0);
    g_active = nullptr;
    for (HWND w : TopLevels())
        Send(w, WM_ACTIVATEAPP, FALSE, 0);
    MoveFocus(nullptr);
    ClearInputState();
}

// ---- Queue -----------------------------------------------------------------------------

void Wake()
{
    // The event carries nothing and TranslateSdl ignores it; it is there to end
    // SDL_WaitEventTimeout early, so that a message posted by another thread is picked up at once.
    if (!g_videoUp || g_wakeEvent == 0 || g_wakeEvent == static_cast<Uint32>(-1))
        return;
    SDL_Event ev{};
    ev.type = g_wakeEvent;
    SDL_PushEvent(&ev);
}

// Appends without waking anyone. The input handlers run inside Pump, whose caller reads the queue
// next; PostMessageA adds the wake itself.
void Enqueue(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    MSG m{w, msg, wp, lp, SDL_GetTicks(), POINT{0, 0}};
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.push_back(m);
}

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    // A window filter also accepts messages for that window's descendants, and it rejects messages
    // that have no window.
    if (filter && !(m.hwnd && IsDescendantOrSelf(m.hwnd, filter)))
        return false;
    // As in Win32, the range 0 to 0 stands for no range at all.
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

// ---- Input translation ------------------------------------------------------------------

int VkFromScancode(SDL_Scancode sc)
{
    // The keyboard layout comes first, so the key labelled A gives 'A' wherever it sits: on a
    // French layout that is the key in the Q position.
    SDL_Keycode sym = SDL_GetKeyFromScancode(sc);
    if (sym >= 'a' && sym <= 'z')
        return static_cast<int>(sym - 'a' + 'A');
    // Keypad digits are kept out here so that they reach the VK_NUMPAD codes below.
    if (sym >= '0' && sym <= '9' && !(sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0))
        return static_cast<int>(sym);
    // When the layout gives no Latin letter, as with a Cyrillic one, the key's place on a US
    // keyboard decides. The same holds for the digit row below: the first key of a French layout
    // types an ampersand but still counts as '1'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 'A' + (sc - SDL_SCANCODE_A);
    // SDL numbers its digit keys 1 to 9 and then 0, so 0 does not fit the subtraction and has its
    // own case in the switch. The keypad digits are handled in the same way.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return VK_F1 + (sc - SDL_SCANCODE_F1);
    // SDL numbers F13 to F24 apart from F1 to F12, while the virtual keys run straight on: F13 is
    // VK_F1 + 12.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    // Left and right modifiers give one common code, as Win32 key messages do. GetKeyState tells
    // the sides apart by looking at the scancodes.
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_INTERNATIONAL2: return VK_KANA;
    case SDL_SCANCODE_INTERNATIONAL4: return VK_CONVERT;
    case SDL_SCANCODE_INTERNATIONAL5: return VK_NONCONVERT;
    case SDL_SCANCODE_LANG1: return VK_KANA;
    case SDL_SCANCODE_LANG2: return VK_KANJI;
    // Zero means there is no virtual key; OnKey then keeps the key's state but queues no message.
    default: return 0;
    }
}

bool KeyDown(SDL_Scancode sc) { return sc > 0 && sc < PLATFORM_KEY_COUNT && (g_keys[sc] & 0x80); }

WPARAM MouseKeyFlags()
{
    WPARAM f = 0;
    if (g_mouse.buttons[0]) f |= MK_LBUTTON;
    if (g_mouse.buttons[1]) f |= MK_RBUTTON;
    if (g_mouse.buttons[2]) f |= MK_MBUTTON;
    if (g_mouse.buttons[3]) f |= MK_XBUTTON1;
    if (g_mouse.buttons[4]) f |= MK_XBUTTON2;
    if (KeyDown(SDL_SCANCODE_LSHIFT) || KeyDown(SDL_SCANCODE_RSHIFT)) f |= MK_SHIFT;
    if (KeyDown(SDL_SCANCODE_LCTRL) || KeyDown(SDL_SCANCODE_RCTRL)) f |= MK_CONTROL;
    return f;
}

// Children share the SDL window of their parent, so they are passed over and the owner is
// returned. An id that belongs to none of the windows gives null, which the callers have to
// handle.
HWND FromSdlId(Uint32 id)
{
    for (HWND w : g_windows)
        if (!w->parent && w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w;
    return nullptr;
}

// Deepest visible window under a point given in the client coordinates of w.
HWND HitTest(HWND w, POINT p, POINT* local)
{
    // The last child is the topmost one, which is the order SetWindowPos keeps, so the search runs
    // from the back and the first hit is the window the user sees.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        HWND c = *it;
        if (!(c->style & WS_VISIBLE))
            continue;
        const RECT& r = c->childRect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
            // The test covers the child's frame as well, while the result counts from its client
            // area, so a point on the frame can come out negative. The point 50, 60 in a child at
            // 40, 50 with a one-pixel border becomes 9, 9.
            RECT in = Insets(c);
            return HitTest(c, POINT{p.x - r.left - in.left, p.y - r.top - in.top}, local);
        }
    }
    *local = p;
    return w;
}

// Keyboard input follows the focus, then the active window, and falls back on the window SDL named
// when neither is set.
HWND KeyTarget(Uint32 windowId)
{
    if (Live(g_focus))
        return g_focus;
    if (Live(g_active))
        return g_active;
    return FromSdlId(windowId);
}

void OnKey(const SDL_KeyboardEvent& k)
{
    SDL_Scancode sc = k.keysym.scancode;
    bool down = k.type == SDL_KEYDOWN;
    // Read before the state is overwritten, because bit 30 of lParam tells whether the key was
    // already down.
    bool wasDown = KeyDown(sc);
    if (sc > 0 && sc < PLATFORM_KEY_COUNT)
        g_keys[sc] = down ? 0x80 : 0;
    int vk = VkFromScancode(sc);
    if (vk == 0)
        return;
    bool alt = KeyDown(SDL_SCANCODE_LALT) || KeyDown(SDL_SCANCODE_RALT);
    // Alt turns a key into a system key, but Ctrl with Alt does not, since that is how AltGr
    // arrives and it types ordinary characters. F10 is a system key by itself. The states already
    // include this event, so pressing Alt alone gives WM_SYSKEYDOWN.
    bool sys = (alt && !(KeyDown(SDL_SCANCODE_LCTRL) || KeyDown(SDL_SCANCODE_RCTRL))) || vk == VK_F10;
    // lParam as Win32 lays it out: a repeat count of 1 in the low bits, bit 29 for Alt, bit 30 for
    // a key that was down before, bit 31 for a release. Releasing a plain key gives 0xC0000001 in
    // the low 32 bits.
    LPARAM lp = 1;
    if (alt)
        lp |= LPARAM{1} << 29;
    // A release sets the bit regardless, since a key being let go was down before.
    if (down ? (wasDown || k.repeat) : true)
        lp |= LPARAM{1} << 30;
    if (!down)
        lp |= static_cast<LPARAM>(static_cast<LONG>(0x80000000u));
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    HWND target = KeyTarget(k.windowID);
    if (target)
        Enqueue(target, msg, static_cast<WPARAM>(vk), lp);
}

// Characters come from SDL's text events, which already include the layout and any input method,
// so nothing waits for TranslateMessage. The cast to unsigned keeps bytes above 0x7F positive: the
// hiragana letter for the sound a arrives as 0x82 and then 0xA0.
void OnText(const SDL_TextInputEvent& t)
{
    HWND target = KeyTarget(t.windowID);
    if (!target)
        return;
    // A window of this program reads cp932: a two-byte character arrives as
    // two WM_CHAR messages, lead byte first.
    for (char c : Utf8ToCp932(t.text))
        Enqueue(target, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void OnMouseMotion(const SDL_MouseMotionEvent& m)
{
    HWND top = FromSdlId(m.windowID);
    if (top) {
        POINT o = ClientOrigin(top);
        g_mouse.screen = POINT{o.x + m.x, o.y + m.y};
    }
    // Relative movement is added up even when the event's window is not known here, since
    // PlatformReadMouse does not depend on a window.
    g_mouse.dx += m.xrel;
    g_mouse.dy += m.yrel;
    if (!top)
        return;
    POINT local;
    HWND target = HitTest(top, POINT{m.x, m.y}, &local);
    Enqueue(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(local.x, local.y));
}

void OnMouseButton(const SDL_MouseButtonEvent& b)
{
    bool down = b.type == SDL_MOUSEBUTTONDOWN;
    int slot;
    switch (b.button) {
    case SDL_BUTTON_LEFT: slot = 0; break;
    case SDL_BUTTON_RIGHT: slot = 1; break;
    case SDL_BUTTON_MIDDLE: slot = 2; break;
    case SDL_BUTTON_X1: slot = 3; break;
    case SDL_BUTTON_X2: slot = 4; break;
    default: return;
    }
    // Set before MouseKeyFlags runs, so a press carries its own button flag and a release does
    // not.
    g_mouse.buttons[slot] = down ? 0x80 : 0;
    HWND top = FromSdlId(b.windowID);
    if (!top)
        return;
    POINT o = ClientOrigin(top);
    g_mouse.screen = POINT{o.x + b.x, o.y + b.y};
    POINT local;
    HWND target = HitTest(top, POINT{b.x, b.y}, &local);
    // Win32 sends double-click messages just to classes that ask for them. SDL counts on with fast
    // clicking, so a third click in a row is an ordinary press again.
    bool dbl = down && b.clicks == 2 && (target->classStyle & CS_DBLCLKS);
    UINT msg = 0;
    WPARAM wp = MouseKeyFlags();
    switch (slot) {
    case 0: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
    case 1: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
    case 2: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
    default:
        msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        // The X buttons share one message; the high word says which it is, 1 or 2, and the low
        // word keeps the key flags.
        wp = MAKEWPARAM(static_cast<int>(wp), slot == 3 ? 1 : 2);
        break;
    }
    Enqueue(target, msg, wp, MAKELPARAM(local.x, local.y));
}

void OnWheel(const SDL_MouseWheelEvent& w)
{
    // SDL marks reversed scrolling with a flag, and turning the sign back gives the wheel's
    // physical direction. One notch is WHEEL_DELTA, 120, so two notches backwards arrive as -240.
    int notches = w.y;
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    if (notches == 0)
        return;
    g_mouse.wheel += notches * WHEEL_DELTA;
    // The wheel goes to the focus window and not to the one under the pointer, and its position is
    // in screen coordinates, unlike that of the other mouse messages.
    HWND target = Live(g_focus) ? g_focus : FromSdlId(w.windowID);
    if (target)
        Enqueue(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeyFlags()), notches * WHEEL_DELTA),
                MAKELPARAM(g_mouse.screen.x, g_mouse.screen.y));
}

// A size change that the desktop made (the user dragging a frame edge):
// WM_SIZING may still adjust it.
void OnDesktopResize(HWND w)
{
    SIZE s = ClientSize(w);
    // The size was already reported, so this event echoes a change made earlier, for example by
    // SetWindowPos.
    if (s.cx == w->reportedW && s.cy == w->reportedH)
        return;
    Uint32 flags = SDL_GetWindowFlags(w->sdl);
    // WM_SIZING belongs to dragging an edge of a normal window, so maximised, minimised and
    // fullscreen changes skip it, and so does a window with no recorded size to compare with.
    if (!(flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN)) && !w->maximized &&
        !w->minimized && w->reportedW >= 0) {
        RECT in = Insets(w);
        RECT now = WindowRectScreen(w);
        // The previous window rectangle: the client origin moves with a
        // left or top edge; the reports keep the previous origin and size.
        RECT before{w->reportedX - in.left, w->reportedY - in.top, w->reportedX + w->reportedW + in.right,
                    w->reportedY + w->reportedH + in.bottom};
        // The dragged edge is worked out by comparison. If left went from 100 to 90 while right
        // stayed at 500, both left and the width differ, which means WMSZ_LEFT. If just the width
        // differs, it was the right edge.
        bool left = now.left != before.left;
        bool top = now.top != before.top;
        bool horiz = (now.right - now.left) != (before.right - before.left);
        bool vert = (now.bottom - now.top) != (before.bottom - before.top);
        WPARAM edge;
        if (horiz && vert)
            edge = left ? (top ? WMSZ_TOPLEFT : WMSZ_BOTTOMLEFT) : (top ? WMSZ_TOPRIGHT : WMSZ_BOTTOMRIGHT);
        else if (horiz)
            edge = left ? WMSZ_LEFT : WMSZ_RIGHT;
        else
            edge = top ? WMSZ_TOP : WMSZ_BOTTOM;
        // The handler may change this rectangle through the pointer; the window is placed again
        // just when it did, and not for an answer that agrees with the desktop.
        RECT asked = now;
        Send(w, WM_SIZING, edge, reinterpret_cast<LPARAM>(&asked));
        if (!Live(w))
            return;
        if (std::memcmp(&asked, &now, sizeof now) != 0)
            PlaceWindow(w, asked);
        RememberNormal(w);
    }
    ReportGeometry(w);
}

void SyncStateFlags(HWND w)
{
    Uint32 f = SDL_GetWindowFlags(w->sdl);
    // Offscreen there is no desktop to set these flags. ShowState and SetMaximized keep maximized
    // and minimized themselves, and SDL's view must not overwrite them.
    if (g_offscreen)
        return;
    bool maxNow = (f & SDL_WINDOW_MAXIMIZED) != 0;
    bool minNow = (f & SDL_WINDOW_MINIMIZED) != 0;
    if (maxNow != w->maximized || minNow != w->minimized) {
        w->maximized = maxNow;
        w->minimized = minNow;
    }
}

void OnWindowEvent(const SDL_WindowEvent& e)
{
    HWND w = FromSdlId(e.windowID);
    if (!w)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        InvalidateTree(w, true);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        // A drag of the left or top edge moves and resizes at once; the
        // move comes first and must not hide which edges moved.
        SIZE s = ClientSize(w);
        if (s.cx != w->reportedW || s.cy != w->reportedH) {
            OnDesktopResize(w);
        } else {
            RememberNormal(w);
            ReportGeometry(w);
        }
        CheckDisplayChange();
        break;
    }
    // SDL can send both events for one change; the second finds the size already reported and does
    // nothing.
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        OnDesktopResize(w);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        // The flags come first, because ReportGeometry takes the kind of WM_SIZE from them and
        // RememberNormal must skip a maximised or minimised window.
        SyncStateFlags(w);
        ReportGeometry(w);
        RememberNormal(w);
        break;
    // A gain cancels an earlier loss and a loss cancels an earlier gain; Pump applies what is left
    // once the events are drained.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        g_focusGain = w;
        g_focusLoss = false;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        g_focusLoss = true;
        g_focusGain = nullptr;
        break;
    // The close button just queues WM_CLOSE; whether the window goes is up to its procedure.
    case SDL_WINDOWEVENT_CLOSE:
        Enqueue(w, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        CheckDisplayChange();
        break;
    default:
        break;
    }
}

void TranslateSdl(const SDL_Event& ev)
{
    switch (ev.type) {
    // Shares the path of the termination signals: the flag is raised here and Pump turns it into
    // WM_CLOSE.
    case SDL_QUIT:
        PlatformRequestClose();
        break;
    case SDL_WINDOWEVENT: OnWindowEvent(ev.window); break;
    case SDL_DISPLAYEVENT: CheckDisplayChange(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(ev.key); break;
    case SDL_TEXTINPUT: OnText(ev.text); break;
    case SDL_MOUSEMOTION: OnMouseMotion(ev.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnMouseButton(ev.button); break;
    case SDL_MOUSEWHEEL: OnWheel(ev.wheel); break;
    default: break;
    }
}

// Takes what the desktop has delivered and turns a pending close request
// into WM_CLOSE for the main window.
void Pump()
{
    if (g_videoUp) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            TranslateSdl(ev);
        // Moving between two windows of this program gives a loss and then a gain. Waiting until
        // the events are drained leaves the gain, so the program is not deactivated and activated
        // again in between.
        if (g_focusGain) {
            HWND w = g_focusGain;
            g_focusGain = nullptr;
            if (Live(w))
                Activate(w);
        } else if (g_focusLoss) {
            g_focusLoss = false;
            DeactivateApp();
        }
    }
    HWND main = PlatformGetMainWindow();
    // The flag is taken just when there is a window to tell, so a request made before the first
    // window exists waits for it. Several requests before one pump give one WM_CLOSE.
    if (main && g_closeRequest.exchange(false))
        PostMessageA(main, WM_CLOSE, 0, 0);
}

// Looks for the next message in a fixed order: queued messages, then quit, then painting. Quit and
// paint are made up on the spot and are not in the queue.
bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
            // A post from another thread can name a window that is already gone, so such an entry
            // is passed over.
            if (it->hwnd && !Live(it->hwnd))
                continue;
            if (!Matches(*it, filter, lo, hi))
                continue;
            *out = *it;
            if (remove)
                g_queue.erase(it);
            return true;
        }
    }
    // Reached when no queued message matched, so work posted before PostQuitMessage is still
    // handed out first. A peek without removal leaves the flag set.
    if (g_quitPending && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0,
                   SDL_GetTicks(), g_mouse.screen};
        if (remove)
            g_quitPending = false;
        return true;
    }
    // WM_PAINT comes last, so that input is handled before drawing. It is not used up by taking
    // it: it comes back as long as the window stays invalid, which ends with BeginPaint or
    // ValidateRect.
    if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
        for (HWND w : g_windows) {
            if (!w->invalid || !IsWindowVisible(w) || TopLevel(w)->minimized)
                continue;
            if (filter && !IsDescendantOrSelf(w, filter))
                continue;
            *out = MSG{w, WM_PAINT, 0, 0, SDL_GetTicks(), g_mouse.screen};
            return true;
        }
    }
    return false;
}

// Takes the record out of its parent, the window list, the queue and the global pointers before it
// is deleted, and sends nothing. Children must be freed before their parent, since their own
// removal reads the parent's list.
void FreeRecord(HWND w)
{
    if (w->parent) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    }
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), w), g_windows.end());
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(), [w](const MSG& m) { return m.hwnd == w; }),
                      g_queue.end());
    }
    if (g_main == w)
        g_main = nullptr;
    if (g_active == w)
        g_active = nullptr;
    if (g_focus == w)
        g_focus = nullptr;
    if (g_focusGain == w)
        g_focusGain = nullptr;
    // Children hold the same SDL pointer without owning it; destroying it for a child would close
    // the whole top-level window.
    if (w->ownsSdl && w->sdl)
        SDL_DestroyWindow(w->sdl);
    delete w;
}

// Follows the Win32 order: WM_DESTROY to the parent while its children still exist, then the
// children, then WM_NCDESTROY, then the record. The destroying flag makes a DestroyWindow call
// from one of these handlers return at once.
void DestroyTree(HWND w)
{
    w->destroying = true;
    Send(w, WM_DESTROY, 0, 0);
    // A copy, because freeing a child takes it out of w->children during the loop.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Live(c) && !c->destroying)
            DestroyTree(c);
    Send(w, WM_NCDESTROY, 0, 0);
    FreeRecord(w);
}

LRESULT CALLBACK_DefaultProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Closing the main window ends the program. During WM_DESTROY the window is still listed, so
    // the comparison holds.
    if (msg == WM_DESTROY && hwnd == PlatformGetMainWindow())
        PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void OnSignal(int) { PlatformRequestClose(); }

void ShowState(HWND w, int cmd, bool activate);

}  // namespace

// ---- Internal helpers --------------------------------------------------------------------

BOOL PlatformSdlInit(Uint32 subsystems)
{
    // The hints must be set before SDL starts. They keep SDL from installing its own signal
    // handlers, from adding a quit event when the last window closes and from minimising a
    // fullscreen window that loses focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    return SDL_InitSubSystem(subsystems) == 0 ? TRUE : FALSE;
}

std::string PlatformWindowTextToUtf8(const char* text)
{
    return text ? Cp932ToUtf8(text) : std::string();
}

// ---- Video layer ---------------------------------------------------------------------------

BOOL PlatformVideoInit()
{
    // Video is started once; CreateWindowExA calls this for each window and relies on the quick
    // return.
    if (g_videoUp)
        return TRUE;
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    // With no X11 or Wayland display and no driver chosen by the user, the offscreen driver lets
    // the program run without a desktop.
    if (!(forced && *forced) && !(x11 && *x11) && !(wl && *wl))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!PlatformSdlInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER))
        return FALSE;
    const char* driver = SDL_GetCurrentVideoDriver();
    g_offscreen = driver && SDL_strcmp(driver, "offscreen") == 0;
    g_videoUp = true;
    // The thread that starts video becomes the owner of the window list, and PostMessageA checks
    // handles just on this thread.
    g_mainThread = std::this_thread::get_id();
    // Registered once and kept across a quit and a later start, since SDL hands out a new number
    // for each registration.
    if (g_wakeEvent == 0)
        g_wakeEvent = SDL_RegisterEvents(1);
    // Sets the starting size, so that the first CheckDisplayChange does not take the existing
    // screen for a change. ScreenRect needs g_videoUp and g_offscreen set by now.
    RECT s = ScreenRect();
    g_lastScreenW = s.right - s.left;
    g_lastScreenH = s.bottom - s.top;
    return TRUE;
}

void PlatformVideoQuit()
{
    if (!g_videoUp)
        return;
    // Windows still open are freed without messages: their owners are gone.
    // Children follow their parents in the list, so they go first.
    while (!g_windows.empty())
        FreeRecord(g_windows.back());
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_queue.clear();
    }
    // Classes stay registered, so windows can be created again after a new start.
    g_active = g_focus = g_main = g_focusGain = nullptr;
    g_focusLoss = false;
    g_quitPending = false;
    g_offscreenW = kDefaultScreenW;
    g_offscreenH = kDefaultScreenH;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    g_videoUp = false;
    ClearInputState();
}

BOOL PlatformHasDisplay() { return g_videoUp && !g_offscreen; }

int PlatformScreenBitsPerPixel() { return ScreenBits(); }

void PlatformSetOffscreenScreenSize(int width, int height)
{
    // A real display has its own size, so the call is ignored there. Before video starts it sets
    // the size the program will begin with; afterwards the windows get WM_DISPLAYCHANGE.
    if (width <= 0 || height <= 0 || (g_videoUp && !g_offscreen))
        return;
    g_offscreenW = width;
    g_offscreenH = height;
    if (g_videoUp)
        CheckDisplayChange();
}

// ---- Close requests ----------------------------------------------------------------------------

void PlatformInstallCloseSignals()
{
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets an interrupted system call carry on instead of failing with EINTR in code
    // that does not expect it.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void PlatformRequestClose() { g_closeRequest.store(true); }

BOOL PlatformCloseRequestPending() { return g_closeRequest.load() ? TRUE : FALSE; }

// A handle that is not live clears the choice, and PlatformGetMainWindow then falls back on the
// oldest top-level window.
void PlatformSetMainWindow(HWND hwnd) { g_main = Live(hwnd) ? hwnd : nullptr; }

HWND PlatformGetMainWindow()
{
    if (Live(g_main))
        return g_main;
    for (HWND w : g_windows)
        if (!w->parent)
            return w;
    return nullptr;
}

// ---- Convenience window ---------------------------------------------------------------------------

HWND PlatformCreateWindow(const char* title, int width, int height, BOOL visible)
{
    static const char* kClass = "PlatformPlainWindow";
    WNDCLASSA probe;
    // The class is registered on first use; later calls find it by this probe.
    if (!GetClassInfoA(nullptr, kClass, &probe)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CALLBACK_DefaultProc;
        wc.lpszClassName = kClass;
        if (!RegisterClassA(&wc))
            return nullptr;
    }
    // width and height mean the client area, so the frame is added and the result centred. 640 by
    // 480 becomes 656 by 519, which on a 1024 by 768 screen goes to 184, 124.
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    RECT screen = ScreenRect();
    int ww = r.right - r.left, wh = r.bottom - r.top;
    int x = (screen.right - ww) / 2, y = (screen.bottom - wh) / 2;
    return CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), x, y, ww, wh,
                           nullptr, nullptr, nullptr, nullptr);
}

void PlatformDestroyWindow(HWND hwnd) { DestroyWindow(hwnd); }

BOOL PlatformGetClientSize(HWND hwnd, int* width, int* height)
{
    RECT r;
    if (!GetClientRect(hwnd, &r))
        return FALSE;
    if (width)
        *width = r.right;
    if (height)
        *height = r.bottom;
    return TRUE;
}

BOOL PlatformPumpEvents()
{
    MSG msg;
    // Runs until nothing is waiting. FALSE means WM_QUIT was taken; it is removed by then and will
    // not show up again, so the caller must act on it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return FALSE;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return TRUE;
}

// ---- Classes and windows ---------------------------------------------------------------------------

WORD RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key = Upper(wc->lpszClassName);
    if (g_classes.count(key)) {
        SetLastError(kErrorClassExists);
        return 0;
    }
    ClassRecord rec;
    rec.wc = *wc;
    rec.name = wc->lpszClassName;
    rec.menuName = wc->lpszMenuName ? wc->lpszMenuName : "";
    rec.atom = g_nextAtom++;
    auto& stored = g_classes[key] = rec;
    // The caller's strings may be temporary, so the stored class points at its own copies. Map
    // nodes do not move, so these pointers hold until the class is unregistered, and GetClassInfoA
    // hands them out on that basis.
    stored.wc.lpszClassName = stored.name.c_str();
    stored.wc.lpszMenuName = wc->lpszMenuName ? stored.menuName.c_str() : nullptr;
    return stored.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    std::string key = Upper(className);
    auto it = g_classes.find(key);
    if (it == g_classes.end()) {
        SetLastError(kErrorCannotFindClass);
        return FALSE;
    }
    // A class that still has windows stays registered.
    for (HWND w : g_windows)
        if (Upper(w->className.c_str()) == key)
            return FALSE;
    g_classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* out)
{
    auto it = g_classes.find(Upper(className));
    if (it == g_classes.end())
        return FALSE;
    if (out)
        *out = it->second.wc;
    return TRUE;
}

// Builds the record and, for a top-level window, its SDL window, then lets the procedure accept it
// through WM_NCCREATE and WM_CREATE, and shows it last. The handlers may destroy the window at
// each stage, so it is looked up again after each send; the result is null if it is gone.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto cls = g_classes.find(Upper(className));
    if (cls == g_classes.end()) {
        SetLastError(kErrorCannotFindClass);
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    // A child cannot exist without a live parent, while a top-level window with a dead owner is
    // created without one.
    if (child && !Live(parent)) {
        SetLastError(kErrorInvalidWindow);
        return nullptr;
    }
    if (!child && parent && !Live(parent))
        parent = nullptr;
    if (!PlatformVideoInit())
        return nullptr;

    auto* w = new PlatformWindow;
    w->proc = cls->second.wc.lpfnWndProc;
    w->className = cls->second.name;
    w->classStyle = cls->second.wc.style;
    // These bits are left out so that ShowState sees a real change from hidden to visible and
    // sends WM_SHOWWINDOW. Maximised and minimised are kept as separate flags, and
    // GetWindowLongPtrA puts their bits back.
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    w->exStyle = exStyle;
    w->instance = instance;
    w->text = windowName ? windowName : "";
    // For a child the menu argument carries its id, as in Win32; GetDlgItem searches by it.
    w->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;

    if (child) {
        // As in Win32, CW_USEDEFAULT in x decides for y as well, and in width for height.
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
        w->parent = parent;
        w->sdl = parent->sdl;
        w->childRect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        parent->children.push_back(w);
    } else {
        RECT work = WorkArea();
        // The default size is three quarters of the work area. With 1024 by 768 that is 768 by
        // 576, which the default position then centres at 128, 96.
        if (width == CW_USEDEFAULT || width <= 0 || height <= 0) {
            width = (work.right - work.left) * 3 / 4;
            height = (work.bottom - work.top) * 3 / 4;
        }
        if (x == CW_USEDEFAULT) {
            x = work.left + (work.right - work.left - width) / 2;
            y = work.top + (work.bottom - work.top - height) / 2;
        }
        RECT in = FrameInsets(w->style, exStyle, false);
        int cw = std::max<int>(1, width - in.left - in.right);
        int ch = std::max<int>(1, height - in.top - in.bottom);
        // Created hidden, so nothing appears on the desktop before the procedure has handled
        // WM_CREATE.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (!Bordered(w->style))
            flags |= SDL_WINDOW_BORDERLESS;
        if (w->style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        if (exStyle & WS_EX_TOPMOST)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        std::string title = PlatformWindowTextToUtf8(w->text.c_str());
        w->sdl = SDL_CreateWindow(title.c_str(), x + in.left, y + in.top, cw, ch, flags);
        if (!w->sdl) {
            delete w;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        w->ownsSdl = true;
        // Keep the SDL window's own idea of its place: the offscreen driver
        // and some desktops do not report it back.
        SDL_SetWindowPosition(w->sdl, x + in.left, y + in.top);
    }
    // The window must be listed before its first message, because Send ignores handles that are
    // not in the list.
    g_windows.push_back(w);

    // Carries the style as the caller gave it, with the visible bit, but position and size after
    // the defaults were filled in.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // Zero refuses the window. It then gets WM_NCDESTROY but no WM_DESTROY, as its creation did
    // not get as far as WM_CREATE.
    if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Live(w)) {
            w->destroying = true;
            Send(w, WM_NCDESTROY, 0, 0);
            FreeRecord(w);
        }
        return nullptr;
    }
    if (!Live(w))
        return nullptr;
    // -1 from WM_CREATE gives up the window through the full destroy sequence, children included.
    if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Live(w))
            DestroyTree(w);
        return nullptr;
    }
    if (!Live(w))
        return nullptr;
    RememberNormal(w);
    ReportGeometry(w);
    // Tests the caller's style, since w->style has lost these bits. A child is shown without
    // activation, and so is a window that starts minimised.
    if (Live(w) && (style & WS_VISIBLE)) {
        if (style & WS_MAXIMIZE)
            ShowState(w, SW_SHOWMAXIMIZED, !child);
        else if (style & WS_MINIMIZE)
            ShowState(w, SW_SHOWMINIMIZED, false);
        else
            ShowState(w, SW_SHOW, !child);
    }
    return Live(w) ? w : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!Live(hwnd)) {
        SetLastError(kErrorInvalidWindow);
        return FALSE;
    }
    // A handler of this window's own destruction asked again; the outer call finishes the work.
    if (hwnd->destroying)
        return TRUE;
    if (!hwnd->parent && hwnd->sdl && (hwnd->style & WS_VISIBLE))
        SDL_HideWindow(hwnd->sdl);
    // Focus and activation are given up while the window can still receive the messages about it.
    // These handlers might destroy it themselves, which is why it is looked up again before
    // DestroyTree.
    if (g_focus && IsDescendantOrSelf(g_focus, hwnd))
        MoveFocus(nullptr);
    if (g_active == hwnd) {
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        g_active = nullptr;
        Send(hwnd, WM_ACTIVATEAPP, FALSE, 0);
        ClearInputState();
    }
    if (Live(hwnd) && !hwnd->destroying)
        DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Live(hwnd) || hwnd == &g_desktop ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) { return Live(hwnd) ? hwnd->parent : nullptr; }

HWND GetDlgItem(HWND dialog, int id)
{
    if (!Live(dialog))
        return nullptr;
    for (HWND c : dialog->children)
        if (c->id == id)
            return c;
    return nullptr;
}

HWND GetDesktopWindow()
{
    // The desktop has no window procedure and is not live, so messages to it are dropped, while
    // IsWindow and the rectangle and coordinate functions accept it.
    g_desktop.desktop = true;
    g_desktop.style = WS_VISIBLE | WS_POPUP;
    return &g_desktop;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    if (!Live(hwnd)) {
        SetLastError(kErrorInvalidWindow);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(hwnd->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(hwnd->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(hwnd->parent);
    case GWLP_ID: return hwnd->id;
    case GWLP_USERDATA: return hwnd->userData;
    case GWL_STYLE: {
        DWORD s = hwnd->style;
        if (hwnd->maximized) s |= WS_MAXIMIZE;
        if (hwnd->minimized) s |= WS_MINIMIZE;
        // The cast through LONG extends the sign, so a style with WS_POPUP, the top bit, comes out
        // negative just as a 32-bit LONG would.
        return static_cast<LONG_PTR>(static_cast<LONG>(s));
    }
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(hwnd->exStyle));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    if (!Live(hwnd)) {
        SetLastError(kErrorInvalidWindow);
        return 0;
    }
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is ignored, and the old one stays in place.
        if (value)
            hwnd->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE: hwnd->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_ID: hwnd->id = value; break;
    case GWLP_USERDATA: hwnd->userData = value; break;
    case GWL_STYLE: {
        DWORD s = static_cast<DWORD>(value);
        bool wasVisible = (hwnd->style & WS_VISIBLE) != 0;
        bool visible = (s & WS_VISIBLE) != 0;
        // The visible bit keeps its old value here. Changing it is left to ShowState below, which
        // must see the old state to send WM_SHOWWINDOW and to show or hide the SDL window.
        hwnd->style = (s & ~(WS_MAXIMIZE | WS_MINIMIZE | WS_VISIBLE)) | (hwnd->style & WS_VISIBLE);
        if (!hwnd->parent) {
            SDL_SetWindowBordered(hwnd->sdl, Bordered(hwnd->style) ? SDL_TRUE : SDL_FALSE);
            SDL_SetWindowResizable(hwnd->sdl, (hwnd->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
        }
        if (visible != wasVisible)
            ShowState(hwnd, visible ? SW_SHOWNA : SW_HIDE, false);
        break;
    }
    case GWL_EXSTYLE: {
        DWORD s = static_cast<DWORD>(value);
        // The exclusive or finds out whether the topmost bit changes at all, so SDL is not called
        // for other style changes.
        if (!hwnd->parent && ((s ^ hwnd->exStyle) & WS_EX_TOPMOST))
            SDL_SetWindowAlwaysOnTop(hwnd->sdl, (s & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
        hwnd->exStyle = s;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    LONG_PTR v = value;
    // Styles are bit sets, so they are widened without extending the sign; other values keep their
    // sign.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        v = static_cast<LONG_PTR>(static_cast<DWORD>(value));
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, v));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!Live(hwnd))
        return FALSE;
    // The text goes through WM_SETTEXT, so a window's own procedure can see or replace it.
    // DefWindowProcA does the storing and sets the SDL title.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // The buffer holds an empty string even when the handle turns out not to be live.
    buffer[0] = '\0';
    if (!Live(hwnd))
        return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd)
{
    if (!Live(hwnd))
        return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Messages ----------------------------------------------------------------------------------------

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    // Peeking is what moves the system along: SDL events, focus changes and close requests are
    // processed here, so a program that stops asking for messages also stops seeing input.
    Pump();
    if (!TakeMessage(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return FALSE;
    g_messageTime = msg->time;
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // -1 marks an error, as in Win32, so a loop that tests for non-zero must treat it separately.
    // Otherwise the call waits until a message comes, and WM_QUIT alone gives FALSE.
    if (!msg)
        return -1;
    for (;;) {
        if (PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        WaitMessage();
    }
}

// With a null event SDL leaves what it found in its own queue, and the next Pump reads it. TRUE
// does not promise a message, as the wait may just have timed out, so callers must look again.
BOOL WaitMessage()
{
    // A short wait keeps close requests and messages posted by other
    // threads moving even when SDL has nothing to say.
    if (g_videoUp)
        SDL_WaitEventTimeout(nullptr, 10);
    else
        SDL_Delay(10);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    // No WM_CHAR is made here, since OnText already queues the characters; posting them here too
    // would double the typed text.
    return msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd || !Live(msg->hwnd))
        return 0;
    // Lets GetMessageTime give this message's time while its handler runs, even if a nested loop
    // has read others since.
    g_messageTime = msg->time;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_QUIT && !hwnd) {
        // Posting WM_QUIT works like PostQuitMessage.
        PostQuitMessage(static_cast<int>(wParam));
        return TRUE;
    }
    // The window list belongs to the main thread; posts from other threads
    // are checked when the message is taken.
    if (hwnd && std::this_thread::get_id() == g_mainThread && !Live(hwnd)) {
        SetLastError(kErrorInvalidWindow);
        return FALSE;
    }
    // A message without a window is allowed: a peek without a window filter returns it, and
    // DispatchMessageA ignores it.
    Enqueue(hwnd, msg, wParam, lParam);
    Wake();
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(hwnd, msg, wParam, lParam); }

void PostQuitMessage(int exitCode)
{
    g_quitPending = true;
    g_quitCode = exitCode;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

DWORD GetMessageTime() { return g_messageTime; }

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!Live(hwnd))
        return 0;
    switch (msg) {
    // The answer must not be zero, or CreateWindowExA drops the window.
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // Beginning and ending a paint clears the update region. Without it a window that ignores
    // WM_PAINT would be handed the message for ever.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 0;
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(lParam);
        hwnd->text = t ? t : "";
        if (!hwnd->parent && hwnd->sdl)
            SDL_SetWindowTitle(hwnd->sdl, PlatformWindowTextToUtf8(hwnd->text.c_str()).c_str());
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0)
            return 0;
        // One byte is kept for the terminator. With room for 5, the text "window" gives "wind" and
        // a result of 4.
        size_t n = std::min<size_t>(hwnd->text.size(), wParam - 1);
        std::memcpy(buf, hwnd->text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(hwnd->text.size());
    case WM_ACTIVATE:
        // Activation brings the keyboard focus, except when the high word says that the window is
        // minimised.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // Win32 keeps the low four bits of the command for its own use, so they are masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, even when a child has the focus. Bit 29 is the Alt
        // flag set in OnKey.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (LPARAM{1} << 29)))
            SendMessageA(TopLevel(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    // An unhandled wheel message climbs from parent to parent until a procedure takes it or the
    // top-level window is reached.
    case WM_MOUSEWHEEL:
        if (hwnd->parent)
            return SendMessageA(hwnd->parent, msg, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

// ---- Painting ----------------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // No window means the whole program: the top-level windows and their children are marked.
    if (!hwnd) {
        for (HWND w : TopLevels())
            InvalidateTree(w, erase != FALSE);
        return TRUE;
    }
    if (!Live(hwnd))
        return FALSE;
    SIZE s = ClientSize(hwnd);
    RECT r = rect ? *rect : RECT{0, 0, s.cx, s.cy};
    // The region is kept inside the client area. A rectangle that misses it altogether is a
    // success with nothing to do. Unlike InvalidateTree, this does not reach the children.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, s.cx);
    r.bottom = std::min<LONG>(r.bottom, s.cy);
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    AddToUpdate(hwnd, r, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    if (!Live(hwnd))
        return FALSE;
    // The region is a single rectangle, so it is cleared when rect covers it completely and
    // otherwise left whole. With 0 to 100 waiting, validating 0 to 50 changes nothing and the full
    // area is painted again.
    if (!rect || (rect->left <= hwnd->update.left && rect->top <= hwnd->update.top &&
                  rect->right >= hwnd->update.right && rect->bottom >= hwnd->update.bottom)) {
        hwnd->invalid = false;
        hwnd->erase = false;
        hwnd->update = RECT{0, 0, 0, 0};
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    if (!Live(hwnd))
        return FALSE;
    if (rect)
        *rect = hwnd->invalid ? hwnd->update : RECT{0, 0, 0, 0};
    return hwnd->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!Live(hwnd))
        return FALSE;
    // Sends WM_PAINT straight to the procedure, ahead of whatever is queued; nothing is sent when
    // there is nothing to paint.
    if (hwnd->invalid && IsWindowVisible(hwnd))
        Send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags)
{
    if (!Live(hwnd))
        return FALSE;
    std::vector<HWND> targets{hwnd};
    // The list grows while it is walked, so children of children are found too. The loop uses an
    // index because push_back can move the elements.
    if (flags & RDW_ALLCHILDREN)
        for (size_t i = 0; i < targets.size(); ++i)
            for (HWND c : targets[i]->children)
                targets.push_back(c);
    // rect is in the coordinates of hwnd, so the descendants are invalidated or validated as a
    // whole. The painting follows in a loop of its own, once the marking is done.
    for (HWND w : targets) {
        if (flags & RDW_INVALIDATE)
            InvalidateRect(w, w == hwnd ? rect : nullptr, (flags & RDW_ERASE) ? TRUE : FALSE);
        if (flags & RDW_VALIDATE)
            ValidateRect(w, w == hwnd ? rect : nullptr);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        for (HWND w : targets)
            UpdateWindow(w);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    if (!Live(hwnd) || !ps)
        return nullptr;
    std::memset(ps, 0, sizeof *ps);
    ps->rcPaint = hwnd->invalid ? hwnd->update : RECT{0, 0, 0, 0};
    HDC dc = g_acquireDC ? g_acquireDC(hwnd) : nullptr;
    ps->hdc = dc;
    bool erase = hwnd->erase;
    // Cleared before the erase message and the drawing, so that an invalidation made meanwhile
    // survives and leads to another WM_PAINT. rcPaint was copied above for that reason.
    hwnd->invalid = false;
    hwnd->erase = false;
    hwnd->update = RECT{0, 0, 0, 0};
    ps->fErase = TRUE;
    if (erase)
        ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps && ps->hdc && g_releaseDC)
        g_releaseDC(hwnd, ps->hdc);
    return TRUE;
}

void PlatformSetPaintDCProvider(HDC (*acquire)(HWND), void (*release)(HWND, HDC))
{
    g_acquireDC = acquire;
    g_releaseDC = release;
}

// ---- Geometry, placement, state -------------------------------------------------------------------

int GetSystemMetrics(int index)
{
    RECT s = ScreenRect();
    RECT work = WorkArea();
    RECT virt = VirtualScreen();
    // The frame of a maximised window hangs outside the work area on both sides. For a work area
    // 1024 wide SM_CXMAXIMIZED is therefore 1024 + 2 * 8 = 1040.
    int frame = kSizeFrame + kPaddedBorder;
    switch (index) {
    case SM_CXSCREEN: return s.right - s.left;
    case SM_CYSCREEN: return s.bottom - s.top;
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - kCaption;
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * frame;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * frame;
    case SM_CXMAXTRACK: return virt.right - virt.left + 2 * frame;
    case SM_CYMAXTRACK: return virt.bottom - virt.top + 2 * frame;
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN: return virt.bottom - virt.top;
    case SM_CMONITORS: return (g_videoUp && !g_offscreen) ? std::max(1, SDL_GetNumVideoDisplays()) : 1;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER: case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kFixedFrame;
    case SM_CXFRAME: case SM_CYFRAME: return kSizeFrame;
    case SM_CXPADDEDBORDER: return kPaddedBorder;
    case SM_CXEDGE: case SM_CYEDGE: return kEdge;
    case SM_CYMENU: return kMenu;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSIZE: case SM_CYSIZE: return kCaption;
    case SM_CXMIN: case SM_CXMINTRACK: return 136;
    case SM_CYMIN: case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_MOUSEPRESENT: return 1;
    default: return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT)
{
    if (action == SPI_GETWORKAREA && pvParam) {
        *static_cast<RECT*>(pvParam) = WorkArea();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!rect || !IsWindow(hwnd))
        return FALSE;
    SIZE s = ClientSize(hwnd);
    *rect = RECT{0, 0, s.cx, s.cy};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect || !IsWindow(hwnd))
        return FALSE;
    *rect = WindowRectScreen(hwnd);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    if (!pt || !IsWindow(hwnd))
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    if (!pt || !IsWindow(hwnd))
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// Uses the same insets as window creation. Without a menu, a window created with the resulting
// size has the client area that was asked for.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    RECT in = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace {

void SetMaximized(HWND w, bool on)
{
    if (w->parent || w->maximized == on)
        return;
    if (on) {
        // Must run before maximized is set, as RememberNormal ignores a maximised window. A
        // minimised window keeps the rectangle it stored earlier.
        if (!w->minimized)
            RememberNormal(w);
        w->minimized = false;
        w->maximized = true;
        if (g_offscreen) {
            // No desktop to do it: the window covers the work area with its
            // frame outside, as a maximised window does.
            RECT work = WorkArea();
            RECT in = Insets(w);
            // The top moves out by the side width and not by the full top inset, which keeps the
            // caption in view. With a 1024 by 768 work area and the insets {8, 31, 8, 8}, the
            // window covers -8, -8 to 1032, 776 and its client starts at y = 23.
            PlaceWindow(w, RECT{work.left - in.left, work.top - in.left, work.right + in.right,
                                work.bottom + in.bottom});
        } else {
            SDL_MaximizeWindow(w->sdl);
        }
    } else {
        w->maximized = false;
        if (g_offscreen) {
            if (w->haveNormal)
                PlaceWindow(w, w->normal);
        } else {
            SDL_RestoreWindow(w->sdl);
        }
    }
}

// The common path for showing, hiding, minimising and restoring. It sets the visible bit, brings
// the SDL window of a top-level window into the wanted state, then sends WM_SHOWWINDOW and the
// geometry reports and activates last. For a child just the bit and the messages apply.
void ShowState(HWND w, int cmd, bool activate)
{
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool visible = cmd != SW_HIDE;
    if (visible)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    if (!w->parent) {
        switch (cmd) {
        case SW_HIDE:
            SDL_HideWindow(w->sdl);
            break;
        case SW_SHOWMAXIMIZED:
            SDL_ShowWindow(w->sdl);
            SetMaximized(w, true);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            SDL_ShowWindow(w->sdl);
            if (!w->minimized) {
                if (!w->maximized)
                    RememberNormal(w);
                // maximized stays as it is, so a window minimised from the maximised state can go
                // back to it.
                w->minimized = true;
                if (!g_offscreen)
                    SDL_MinimizeWindow(w->sdl);
            }
            activate = false;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            SDL_ShowWindow(w->sdl);
            if (w->minimized) {
                w->minimized = false;
                if (!g_offscreen)
                    SDL_RestoreWindow(w->sdl);
                // SW_RESTORE brings a minimised window back to what it was, maximised included,
                // while SW_SHOWNORMAL also ends the maximised state.
                if (cmd == SW_SHOWNORMAL)
                    SetMaximized(w, false);
            } else {
                SetMaximized(w, false);
            }
            break;
        default:
            SDL_ShowWindow(w->sdl);
            break;
        }
    }
    // Sent for a real change alone; showing a visible window again neither notifies nor repaints
    // it.
    if (visible != wasVisible) {
        Send(w, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
        if (visible && Live(w))
            InvalidateTree(w, true);
    }
    if (!Live(w))
        return;
    RememberNormal(w);
    ReportGeometry(w);
    if (activate && visible && !w->parent && Live(w) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE)
        Activate(w);
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!Live(hwnd))
        return FALSE;
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            bool on = insertAfter == HWND_TOPMOST;
            if (on)
                hwnd->exStyle |= WS_EX_TOPMOST;
            else
                hwnd->exStyle &= ~WS_EX_TOPMOST;
            if (!hwnd->parent)
                SDL_SetWindowAlwaysOnTop(hwnd->sdl, on ? SDL_TRUE : SDL_FALSE);
        } else if (hwnd->parent && (insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM)) {
            // The order of children is the list order with the topmost at the back, and HitTest
            // searches it from there.
            auto& sib = hwnd->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
            if (insertAfter == HWND_TOP)
                sib.push_back(hwnd);
            else
                sib.insert(sib.begin(), hwnd);
        } else if (!hwnd->parent && insertAfter == HWND_TOP) {
            SDL_RaiseWindow(hwnd->sdl);
        }
    }
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        // Starts from the current rectangle, so a call that just moves keeps the size and one that
        // just sizes keeps the position.
        RECT r = WindowRectLocal(hwnd);
        if (!(flags & SWP_NOMOVE)) {
            LONG w = r.right - r.left, h = r.bottom - r.top;
            r = RECT{x, y, x + w, y + h};
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        PlaceWindow(hwnd, r);
        RememberNormal(hwnd);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowState(hwnd, SW_SHOWNA, false);
    else if (flags & SWP_HIDEWINDOW)
        ShowState(hwnd, SW_HIDE, false);
    // Comes last, so that a move and a resize are reported once with their final values.
    // ReportGeometry looks the handle up itself, because a handler of the show message may have
    // destroyed the window.
    ReportGeometry(hwnd);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    if (repaint)
        InvalidateTree(hwnd, true);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!Live(hwnd))
        return FALSE;
    // Taken before the change: the result is the earlier visibility, not success or failure.
    BOOL was = (hwnd->style & WS_VISIBLE) ? TRUE : FALSE;
    if (cmd == SW_MAXIMIZE)
        cmd = SW_SHOWMAXIMIZED;
    if (cmd == SW_SHOWDEFAULT)
        cmd = SW_SHOWNORMAL;
    bool activate = cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_HIDE;
    ShowState(hwnd, cmd, activate);
    return was;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp)
{
    if (!Live(hwnd) || !wp)
        return FALSE;
    wp->length = sizeof(WINDOWPLACEMENT);
    wp->flags = 0;
    if (hwnd->minimized)
        wp->showCmd = SW_SHOWMINIMIZED;
    else if (hwnd->maximized)
        wp->showCmd = SW_SHOWMAXIMIZED;
    else
        wp->showCmd = (hwnd->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
    wp->ptMinPosition = POINT{-1, -1};
    wp->ptMaxPosition = POINT{-1, -1};
    if (hwnd->parent) {
        wp->rcNormalPosition = hwnd->childRect;
        return TRUE;
    }
    // A maximised or minimised window gives the rectangle it would return to, not the one it fills
    // now.
    RECT r = (hwnd->maximized || hwnd->minimized) && hwnd->haveNormal ? hwnd->normal : WindowRectScreen(hwnd);
    RECT work = WorkArea();
    // Top-level placements count from the corner of the work area. With a work area that starts at
    // 0, 30, a window at 100, 130 is stored as 100, 100; SetWindowPlacement adds the offset back.
    wp->rcNormalPosition = RECT{r.left - work.left, r.top - work.top, r.right - work.left, r.bottom - work.top};
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp)
{
    // length must hold the size of the structure, which the caller has to set as in Win32;
    // GetWindowPlacement fills it in.
    if (!Live(hwnd) || !wp || wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = wp->rcNormalPosition;
    if (!hwnd->parent) {
        RECT work = WorkArea();
        r = RECT{r.left + work.left, r.top + work.top, r.right + work.left, r.bottom + work.top};
    }
    int cmd = static_cast<int>(wp->showCmd);
    if (cmd == SW_MAXIMIZE || cmd == SW_SHOWMAXIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED ||
        cmd == SW_SHOWMINNOACTIVE) {
        // A normal window takes its place first, so that it has the requested rectangle to return
        // to when it is restored.
        if (!hwnd->maximized && !hwnd->minimized)
            PlaceWindow(hwnd, r);
        if (!hwnd->parent) {
            hwnd->normal = r;
            hwnd->haveNormal = true;
        }
        ShowState(hwnd, cmd == SW_MAXIMIZE ? SW_SHOWMAXIMIZED : cmd, false);
        return TRUE;
    }
    // The special state is ended first, because RememberNormal does not store a rectangle while it
    // lasts.
    if (hwnd->maximized || hwnd->minimized)
        ShowState(hwnd, SW_RESTORE, false);
    PlaceWindow(hwnd, r);
    RememberNormal(hwnd);
    if (cmd == SW_HIDE)
        ShowState(hwnd, SW_HIDE, false);
    else
        ShowState(hwnd, SW_SHOWNA, cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOW);
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    if (hwnd == &g_desktop)
        return TRUE;
    if (!Live(hwnd))
        return FALSE;
    // A window is visible just when its ancestors are too; a shown child of a hidden parent gives
    // FALSE.
    for (HWND w = hwnd; w; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL IsIconic(HWND hwnd) { return Live(hwnd) && hwnd->minimized ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return Live(hwnd) && hwnd->maximized ? TRUE : FALSE; }

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!Live(hwnd))
        return FALSE;
    BOOL wasDisabled = (hwnd->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        hwnd->style &= ~WS_DISABLED;
    else
        hwnd->style |= WS_DISABLED;
    // WM_ENABLE is sent when the state really changes. The result tells whether the window was
    // disabled before the call.
    if (wasDisabled != (enable ? FALSE : TRUE))
        Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) { return Live(hwnd) && !(hwnd->style & WS_DISABLED) ? TRUE : FALSE; }

// ---- Activation and focus ----------------------------------------------------------------------------

BOOL SetForegroundWindow(HWND hwnd)
{
    HWND top = TopLevel(Live(hwnd) ? hwnd : nullptr);
    if (!top)
        return FALSE;
    if (top->sdl && (top->style & WS_VISIBLE))
        SDL_RaiseWindow(top->sdl);
    Activate(top);
    return TRUE;
}

HWND GetForegroundWindow() { return g_active; }

HWND SetActiveWindow(HWND hwnd)
{
    HWND prev = g_active;
    HWND top = TopLevel(Live(hwnd) ? hwnd : nullptr);
    if (top)
        Activate(top);
    return prev;
}

HWND GetActiveWindow() { return g_active; }

HWND SetFocus(HWND hwnd)
{
    HWND old = g_focus;
    if (!hwnd) {
        MoveFocus(nullptr);
        return old;
    }
    if (!Live(hwnd))
        return nullptr;
    HWND top = TopLevel(hwnd);
    // The top-level window is activated first. Its default answer to WM_ACTIVATE puts the focus on
    // itself, and the step below then moves it on to the window asked for.
    if (g_active != top)
        Activate(top);
    if (Live(hwnd) && g_focus != hwnd)
        MoveFocus(hwnd);
    return old;
}

HWND GetFocus() { return g_focus; }

// ---- Keyboard and mouse state ------------------------------------------------------------------------

SHORT GetKeyState(int vk)
{
    bool down = false;
    switch (vk) {
    case VK_LBUTTON: down = g_mouse.buttons[0] != 0; break;
    case VK_RBUTTON: down = g_mouse.buttons[1] != 0; break;
    case VK_MBUTTON: down = g_mouse.buttons[2] != 0; break;
    case VK_XBUTTON1: down = g_mouse.buttons[3] != 0; break;
    case VK_XBUTTON2: down = g_mouse.buttons[4] != 0; break;
    case VK_LSHIFT: down = KeyDown(SDL_SCANCODE_LSHIFT); break;
    case VK_RSHIFT: down = KeyDown(SDL_SCANCODE_RSHIFT); break;
    case VK_LCONTROL: down = KeyDown(SDL_SCANCODE_LCTRL); break;
    case VK_RCONTROL: down = KeyDown(SDL_SCANCODE_RCTRL); break;
    case VK_LMENU: down = KeyDown(SDL_SCANCODE_LALT); break;
    case VK_RMENU: down = KeyDown(SDL_SCANCODE_RALT); break;
    default:
        // Several keys can share a virtual key, such as Enter and the keypad Enter, so the held
        // keys are searched until one matches.
        for (int sc = 1; sc < PLATFORM_KEY_COUNT && !down; ++sc)
            if ((g_keys[sc] & 0x80) && VkFromScancode(static_cast<SDL_Scancode>(sc)) == vk)
                down = true;
        break;
    }
    // The high bit makes the result negative while the key is down. The low bit below is the
    // toggle state, which SDL keeps for the three lock keys.
    SHORT r = down ? static_cast<SHORT>(0x8000) : 0;
    if (g_videoUp) {
        SDL_Keymod mod = SDL_GetModState();
        if ((vk == VK_CAPITAL && (mod & KMOD_CAPS)) || (vk == VK_NUMLOCK && (mod & KMOD_NUM)) ||
            (vk == VK_SCROLL && (mod & KMOD_SCROLL)))
            r = static_cast<SHORT>(r | 1);
    }
    return r;
}

// Uses the same table as GetKeyState, so it shows the state as of the last pump and changes just
// when messages are fetched. The toggle bit is removed.
SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>(GetKeyState(vk) & static_cast<SHORT>(0x8000)); }

BOOL GetCursorPos(POINT* pt)
{
    if (!pt)
        return FALSE;
    *pt = g_mouse.screen;
    return TRUE;
}

void PlatformGetKeyboardState(BYTE state[PLATFORM_KEY_COUNT])
{
    std::memcpy(state, g_keys, PLATFORM_KEY_COUNT);
}

void PlatformReadMouse(PlatformMouseState* out)
{
    if (!out)
        return;
    out->screen = g_mouse.screen;
    out->dx = g_mouse.dx;
    out->dy = g_mouse.dy;
    out->wheel = g_mouse.wheel;
    std::memcpy(out->buttons, g_mouse.buttons, sizeof out->buttons);
    // Reading uses the movement up: the next call gives what has happened since, so a second
    // reader would miss part of it.
    g_mouse.dx = g_mouse.dy = g_mouse.wheel = 0;
}

// Puts a made-up key event into SDL's own queue, so it takes the same way through Pump and OnKey
// as a real key. SDL scancodes follow the USB usage numbers, so usbKey needs no table.
void PlatformPostKeyInput(int usbKey, BOOL down)
{
    if (!g_videoUp || usbKey <= 0 || usbKey >= PLATFORM_KEY_COUNT)
        return;
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    HWND top = TopLevel(Live(g_active) ? g_active : PlatformGetMainWindow());
    ev.key.windowID = top && top->sdl ? SDL_GetWindowID(top->sdl) : 0;
    ev.key.keysym.scancode = static_cast<SDL_Scancode>(usbKey);
    ev.key.keysym.sym = SDL_GetKeyFromScancode(ev.key.keysym.scancode);
    SDL_PushEvent(&ev);
}

void PlatformPostTextInput(const char* utf8)
{
    if (!g_videoUp || !utf8)
        return;
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    HWND top = TopLevel(Live(g_active) ? g_active : PlatformGetMainWindow());
    ev.text.windowID = top && top->sdl ? SDL_GetWindowID(top->sdl) : 0;
    // The event has a small fixed buffer; longer text is cut to fit and stays terminated.
    SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
    SDL_PushEvent(&ev);
}

void PlatformPostMouseInput(HWND topLevel, int x, int y, int button, BOOL down)
{
    if (!g_videoUp || !Live(topLevel) || topLevel->parent)
        return;
    Uint32 id = SDL_GetWindowID(topLevel->sdl);
    POINT o = ClientOrigin(topLevel);
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = id;
    ev.motion.x = x;
    ev.motion.y = y;
    // The relative movement counts from the last known pointer position. With the pointer at 100
    // and the client origin at 50, x = 70 gives 50 + 70 - 100 = 20.
    ev.motion.xrel = o.x + x - g_mouse.screen.x;
    ev.motion.yrel = o.y + y - g_mouse.screen.y;
    SDL_PushEvent(&ev);
    // Zero or less means a plain move. A press or release is pushed after the movement, so the
    // pointer has arrived by the time the button changes.
    if (button <= 0)
        return;
    SDL_Event b{};
    b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    b.button.windowID = id;
    b.button.button = static_cast<Uint8>(button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_RIGHT
                                                                                     : SDL_BUTTON_MIDDLE);
    b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // One click per press, so input posted here does not produce double-click messages.
    b.button.clicks = 1;
    b.button.x = x;
    b.button.y = y;
    SDL_PushEvent(&b);
}

void PlatformPostWheelInput(HWND topLevel, int notches)
{
    if (!g_videoUp || !Live(topLevel) || topLevel->parent)
        return;
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.windowID = SDL_GetWindowID(topLevel->sdl);
    ev.wheel.y = notches;
    ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&ev);
}

void PlatformPostDesktopEvent(HWND topLevel, int event)
{
    if (!g_videoUp)
        return;
    SDL_Event ev{};
    // Quitting concerns the program and not a window, so it comes before the check of the handle.
    if (event == PLATFORM_DESKTOP_QUIT) {
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
        return;
    }
    if (!Live(topLevel) || topLevel->parent)
        return;
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(topLevel->sdl);
    switch (event) {
    case PLATFORM_DESKTOP_CLOSE: ev.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case PLATFORM_DESKTOP_FOCUS_GAINED: ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case PLATFORM_DESKTOP_FOCUS_LOST: ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case PLATFORM_DESKTOP_EXPOSED: ev.window.event = SDL_WINDOWEVENT_EXPOSED; break;
    default: return;
    }
    SDL_PushEvent(&ev);
}

void PlatformPostDesktopResize(HWND topLevel, int clientX, int clientY, int clientWidth, int clientHeight)
{
    if (!g_videoUp || !Live(topLevel) || topLevel->parent || clientWidth < 1 || clientHeight < 1)
        return;
    // The new place and size are set before the events are pushed, and the move goes first, as
    // when a left or top edge is dragged. OnWindowEvent then sees the size differ already at the
    // move and can tell which edge it was.
    SDL_SetWindowPosition(topLevel->sdl, clientX, clientY);
    SDL_SetWindowSize(topLevel->sdl, clientWidth, clientHeight);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(topLevel->sdl);
    ev.window.event = SDL_WINDOWEVENT_MOVED;
    ev.window.data1 = clientX;
    ev.window.data2 = clientY;
    SDL_PushEvent(&ev);
    ev.window.event = SDL_WINDOWEVENT_RESIZED;
    ev.window.data1 = clientWidth;
    ev.window.data2 = clientHeight;
    SDL_PushEvent(&ev);
}
