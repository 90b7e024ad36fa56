// The window tree: window classes, creating and destroying windows, their
// words and texts, the main window, activation and focus. The shared
// state of the window layer is defined here (window_internal.h).
#include "platform/window/window.h"

#include <algorithm>
#include <cstring>

#include "platform/system/lasterror.h"
#include "platform/system/text.h"
#include "platform/window/window_internal.h"

namespace window_impl {

// Keeps the class table, the window records and the main, active and focused window behind the
// Win32-style calls. CreateWindowExA finds the class, builds a record, lists it as live and then
// sends the creation messages; DestroyWindow takes focus and activation away and then tears the
// subtree down. A window procedure may destroy windows while it handles a message, so a record has
// to be looked up again with Live after a send before it is relied on. Top-level windows own an
// SDL window, which their children borrow. The message queue has a lock of its own.
std::atomic<bool> g_videoUp{false};
bool g_offscreen = false;
int g_offscreenW = kDefaultScreenW;
int g_offscreenH = kDefaultScreenH;
int g_lastScreenW = 0, g_lastScreenH = 0;

std::map<std::string, ClassRecord> g_classes;   // by upper-case name
WORD g_nextAtom = 0xC000;
std::vector<HWND> g_windows;                     // creation order
// Not a member of g_windows, so Live refuses it; IsWindow accepts it by its address.
PlatformWindow g_desktop;

std::mutex g_queueLock;
std::deque<MSG> g_queue;
bool g_quitPending = false;
int g_quitCode = 0;
DWORD g_messageTime = 0;
Uint32 g_wakeEvent = 0;
std::thread::id g_mainThread;

HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_main = nullptr;
HWND g_focusGain = nullptr;
bool g_focusLoss = false;

std::atomic<bool> g_closeRequest{false};

HDC (*g_acquireDC)(HWND) = nullptr;
void (*g_releaseDC)(HWND, HDC) = nullptr;
// Called by DestroyTree after WM_NCDESTROY and before the record is freed, so the handle is still
// readable in the callback.
void (*g_windowGone)(HWND) = nullptr;

BYTE g_keys[PLATFORM_KEY_COUNT] = {};
MouseState g_mouse;

// Makes the keys of g_classes, so class names match without regard to ASCII case. Null becomes the
// empty name, which RegisterClassA refuses.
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
    // The desktop flag is tested last because w may be dereferenced only after it was found in the
    // list.
    return w && std::find(g_windows.begin(), g_windows.end(), w) != g_windows.end() && !w->desktop;
}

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

// A dead target or one without a procedure answers 0, which callers see as an ordinary result.
// After the return w itself may have been freed.
LRESULT Send(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!Live(w) || !w->proc)
        return 0;
    return w->proc(w, msg, wp, lp);
}

// ---- Activation and focus -----------------------------------------------------------

void ClearInputState()
{
    // Without this, a key or button held while activation is lost would still read as down
    // afterwards.
    std::memset(g_keys, 0, sizeof g_keys);
    std::memset(g_mouse.buttons, 0, sizeof g_mouse.buttons);
}

// Returns a copy, so handlers may create or destroy windows during a broadcast without upsetting
// the loop; Send skips those that have died.
std::vector<HWND> TopLevels()
{
    std::vector<HWND> tops;
    for (HWND w : g_windows)
        if (!w->parent)
            tops.push_back(w);
    return tops;
}

void MoveFocus(HWND to)
{
    HWND from = g_focus;
    if (from == to)
        return;
    // Changed before either message goes out, so a handler that calls GetFocus already sees the
    // new window.
    g_focus = to;
    if (from)
        Send(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    // The WM_KILLFOCUS handler may move the focus again. Going from A to B, if A's handler sets it
    // to C, g_focus is C here and B gets no late WM_SETFOCUS.
    if (to && g_focus == to)
        Send(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

void Activate(HWND top)
{
    if (!Live(top) || g_active == top)
        return;
    HWND prev = g_active;
    if (prev)
        Send(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, prev->minimized), reinterpret_cast<LPARAM>(top));
    g_active = top;
    // No previous active window means the whole program was inactive, so its top-level windows are
    // told. A switch between two of its own windows skips this.
    if (!prev)
        for (HWND w : TopLevels())
            Send(w, WM_ACTIVATEAPP, TRUE, 0);
    // A handler above may have activated another window or destroyed this one; the message is then
    // out of date.
    if (g_active == top)
        Send(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, top->minimized ? 1 : 0), reinterpret_cast<LPARAM>(prev));
}

void DeactivateApp()
{
    if (!g_active)
        return;
    HWND prev = g_active;
    Send(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, prev->minimized ? 1 : 0), 0);
    g_active = nullptr;
    for (HWND w : TopLevels())
        Send(w, WM_ACTIVATEAPP, FALSE, 0);
    // Focus goes after the activation messages, so handlers of WM_ACTIVATE and WM_ACTIVATEAPP can
    // still see which window had it.
    MoveFocus(nullptr);
    ClearInputState();
}

// Removes every reference this layer keeps to the window and then frees it. It sends no messages
// and does not visit children, so DestroyTree has to free those first.
void FreeRecord(HWND w)
{
    if (w->parent) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    }
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), w), g_windows.end());
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        // Messages still queued for the window would otherwise be delivered to a freed handle. The
        // lock is needed because other threads can post.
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
    // A child's sdl pointer is its top-level window's, so only the owner may destroy it.
    if (w->ownsSdl && w->sdl)
        SDL_DestroyWindow(w->sdl);
    delete w;
}

void DestroyTree(HWND w)
{
    // Set before WM_DESTROY, so a handler that calls DestroyWindow on the same window returns at
    // once and does not start a second teardown.
    w->destroying = true;
    Send(w, WM_DESTROY, 0, 0);
    // Each child's FreeRecord erases it from w->children, so the loop runs over a copy. For parent
    // P and child C the order is P WM_DESTROY, C WM_DESTROY, C WM_NCDESTROY, P WM_NCDESTROY.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Live(c) && !c->destroying)
            DestroyTree(c);
    Send(w, WM_NCDESTROY, 0, 0);
    if (g_windowGone)
        g_windowGone(w);
    FreeRecord(w);
}

LRESULT CALLBACK_DefaultProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // The record is still live during WM_DESTROY, so the comparison works here; the quit message
    // then ends the message loop.
    if (msg == WM_DESTROY && hwnd == PlatformGetMainWindow())
        PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace window_impl

using namespace window_impl;

std::string PlatformWindowTextToUtf8(const char* text)
{
    return text ? Cp932ToUtf8(text) : std::string();
}

// ---- Main window ---------------------------------------------------------------------------

void PlatformSetMainWindow(HWND hwnd) { g_main = Live(hwnd) ? hwnd : nullptr; }

HWND PlatformGetMainWindow()
{
    if (Live(g_main))
        return g_main;
    // With no main window set, the oldest surviving top-level window stands in, since g_windows is
    // in creation order.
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
    // The class is registered on first use; probe only tells whether it exists.
    if (!GetClassInfoA(nullptr, kClass, &probe)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CALLBACK_DefaultProc;
        wc.lpszClassName = kClass;
        if (!RegisterClassA(&wc))
            return nullptr;
    }
    // Width and height are the client size, and the frame is added around them. If it took 8 on
    // each side, a width of 640 would give left -8 and right 648, so ww is 656; on a 1920-wide
    // screen x becomes 632.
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
    // A client rectangle starts at 0,0, so right and bottom are the size. Either pointer may be
    // null.
    if (width)
        *width = r.right;
    if (height)
        *height = r.bottom;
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
    // The strings are copied because the caller's may not outlive the call. The pointers are set
    // on the stored record, not on the local one, and stay valid until the class is erased, since
    // map entries do not move.
    auto& stored = g_classes[key] = rec;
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
    // A class stays registered while a window of it exists.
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
    // The name pointers handed out belong to the class table and last until the class is
    // unregistered.
    if (out)
        *out = it->second.wc;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto cls = g_classes.find(Upper(className));
    if (cls == g_classes.end()) {
        SetLastError(kErrorCannotFindClass);
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !Live(parent)) {
        SetLastError(kErrorInvalidWindow);
        return nullptr;
    }
    // A stale owner is dropped instead of failing the call. For a window that is no child, the
    // owner only reaches the creation messages; w->parent stays null.
    if (!child && parent && !Live(parent))
        parent = nullptr;
    if (!PlatformVideoInit())
        return nullptr;

    auto* w = new PlatformWindow;
    w->proc = cls->second.wc.lpfnWndProc;
    w->className = cls->second.name;
    w->classStyle = cls->second.wc.style;
    // The record starts hidden and restored; the bits masked out here are applied from the style
    // argument by ShowState at the end.
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    w->exStyle = exStyle;
    w->instance = instance;
    w->text = windowName ? windowName : "";
    // For a child the menu argument carries the control id that GetDlgItem searches for.
    w->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;

    if (child) {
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
        // One unusable dimension replaces both. A 1920 by 1040 work area gives 1440 by 780, and a
        // default position then centres it at 240,130 from the area's corner.
        if (width == CW_USEDEFAULT || width <= 0 || height <= 0) {
            width = (work.right - work.left) * 3 / 4;
            height = (work.bottom - work.top) * 3 / 4;
        }
        if (x == CW_USEDEFAULT) {
            x = work.left + (work.right - work.left - width) / 2;
            y = work.top + (work.bottom - work.top - height) / 2;
        }
        // The caller gives the outer size, but SDL wants the client area, so the frame is
        // subtracted and at least one pixel is kept. With insets of 8 left and right, 400 becomes
        // 384.
        RECT in = FrameInsets(w->style, exStyle, false);
        int cw = std::max<int>(1, width - in.left - in.right);
        int ch = std::max<int>(1, height - in.top - in.bottom);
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
    // Must precede the first Send, which delivers only to listed windows.
    g_windows.push_back(w);

    // Carries the position and size after defaults were filled in, but the style as the caller
    // gave it.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // A refusal here sends WM_NCDESTROY without WM_DESTROY, as the window never reached WM_CREATE.
    // The Live test covers a handler that already destroyed it.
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
    // Only -1 refuses at this stage, and the full teardown runs because the handler may have
    // created children.
    if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Live(w))
            DestroyTree(w);
        return nullptr;
    }
    if (!Live(w))
        return nullptr;
    RememberNormal(w);
    ReportGeometry(w);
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
    // Teardown is already running further up the call stack, so this counts as success.
    if (hwnd->destroying)
        return TRUE;
    if (!hwnd->parent && hwnd->sdl && (hwnd->style & WS_VISIBLE))
        SDL_HideWindow(hwnd->sdl);
    // Done before the teardown, so the focused window, which may be a descendant, can still
    // receive WM_KILLFOCUS.
    if (g_focus && IsDescendantOrSelf(g_focus, hwnd))
        MoveFocus(nullptr);
    if (g_active == hwnd) {
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        g_active = nullptr;
        Send(hwnd, WM_ACTIVATEAPP, FALSE, 0);
        ClearInputState();
    }
    // The handlers called above may have destroyed the window themselves.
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
    // Looks at direct children only; with equal ids the one furthest back wins.
    for (HWND c : dialog->children)
        if (c->id == id)
            return c;
    return nullptr;
}

HWND GetDesktopWindow()
{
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
        // Maximised and minimised are kept as flags and merged in on reading. The cast through
        // LONG extends the sign, so a style with WS_POPUP (0x80000000) comes back negative.
        DWORD s = hwnd->style;
        if (hwnd->maximized) s |= WS_MAXIMIZE;
        if (hwnd->minimized) s |= WS_MINIMIZE;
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
        // A null procedure is ignored and the window keeps its current one.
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
        // WS_VISIBLE keeps its old value here, so that ShowState below makes the change from the
        // true current state. The maximise and minimise bits are not taken over, as the flags hold
        // that state.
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
        // The exclusive or leaves WS_EX_TOPMOST set only when it changes, so SDL is not called for
        // other style edits.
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
    // Styles are bit sets and are widened without a sign; other values, such as an id of -1, keep
    // theirs.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        v = static_cast<LONG_PTR>(static_cast<DWORD>(value));
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, v));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!Live(hwnd))
        return FALSE;
    // Sent as a message so that the window procedure can handle its own text; null is passed on as
    // an empty string.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // Terminated first, so the caller has a valid string even when the window is gone or its
    // procedure writes nothing.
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

// ---- Activation and focus ----------------------------------------------------------------------------

BOOL SetForegroundWindow(HWND hwnd)
{
    // Activation belongs to top-level windows, so a child stands for the one it sits in.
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
    // Read before Activate changes it. Null can mean that no window was active, not only that the
    // call failed.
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
    // The window's top level is activated first. Its handlers may set the focus themselves or
    // destroy hwnd, which is why both are checked before MoveFocus.
    if (g_active != top)
        Activate(top);
    if (Live(hwnd) && g_focus != hwnd)
        MoveFocus(hwnd);
    return old;
}

HWND GetFocus() { return g_focus; }
