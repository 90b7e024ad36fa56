// Desktop events: SDL video start and stop, close requests and signals,
// the translation of SDL keyboard, mouse and window events into window
// messages, and the keyboard and mouse state they leave.
#include "platform/window/window.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/system/text.h"
#include "platform/window/window_internal.h"

namespace window_impl {

// ---- Input translation ------------------------------------------------------------------

int VkFromScancode(SDL_Scancode sc)
{
    // The keycode follows the active layout, so a letter or digit maps by what the key prints: on
    // a French layout the key at the position of A yields 'q' and returns 'Q'. The tests below by
    // scancode are the fallback by position.
    SDL_Keycode sym = SDL_GetKeyFromScancode(sc);
    if (sym >= 'a' && sym <= 'z')
        return static_cast<int>(sym - 'a' + 'A');
    // Keypad digits are kept out here so that they reach the VK_NUMPAD codes further down instead
    // of the codes of the top row.
    if (sym >= '0' && sym <= '9' && !(sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0))
        return static_cast<int>(sym);
    // Reached when the layout prints no Latin letter on the key, such as a Cyrillic one: the
    // position then decides, so the key at A still gives 'A'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 'A' + (sc - SDL_SCANCODE_A);
    // Covers layouts whose unshifted top row prints signs. The scancode of 0 comes after that of
    // 9, so it can't join this range and has its own case below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return VK_F1 + (sc - SDL_SCANCODE_F1);
    // SDL doesn't number F13 directly after F12, so the upper function keys need a range of their
    // own; F13 gives VK_F1 + 12.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
    // SDL puts keypad 0 after keypad 9, while VK_NUMPAD0 comes before VK_NUMPAD1, hence the + 1
    // here and the separate case for 0. Num Lock plays no part.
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
    // Both sides give the one general code, as key messages carry it. GetKeyState tells left from
    // right by scancode instead.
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
    // 0 means the key has no virtual-key code; OnKey then records its state but queues no message.
    default: return 0;
    }
}

// The range test guards the index into g_keys, so an unknown scancode (0) or one past the table
// reads as up.
bool KeyDown(SDL_Scancode sc) { return sc > 0 && sc < PLATFORM_KEY_COUNT && (g_keys[sc] & 0x80); }

// Reads the state as it stands now, so the button handler stores a change before it calls this: a
// left press with Shift held gives MK_LBUTTON | MK_SHIFT, and the matching release gives MK_SHIFT
// alone.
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

// Only top-level windows own an SDL window, so children are skipped. An event can outlive its
// window, in which case the result is null and callers must test for it.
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
    // Children are walked from last to first because the last one lies on top. The first hit
    // returns, so a sibling beneath it is not considered.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        HWND c = *it;
        if (!(c->style & WS_VISIBLE))
            continue;
        const RECT& r = c->childRect;
        // Left and top edges belong to the child, right and bottom edges don't, so two children
        // side by side never both claim a pixel.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
            RECT in = Insets(c);
            // childRect is the outer rectangle in the parent's client area, so its corner and then
            // the frame are taken off. With p.x = 50, r.left = 30 and in.left = 2 the child sees x
            // = 18.
            return HitTest(c, POINT{p.x - r.left - in.left, p.y - r.top - in.top}, local);
        }
    }
    *local = p;
    return w;
}

// The program's own focus decides before the SDL window does, which lets a child window receive
// keys although SDL knows just its top-level window. The result may be null.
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
    // Must be read before g_keys is overwritten below, or a held key would look newly pressed.
    bool wasDown = KeyDown(sc);
    if (sc > 0 && sc < PLATFORM_KEY_COUNT)
        g_keys[sc] = down ? 0x80 : 0;
    // Translation comes after the state is stored, so keys without a virtual-key code still show
    // up in PlatformGetKeyboardState.
    int vk = VkFromScancode(sc);
    if (vk == 0)
        return;
    bool alt = KeyDown(SDL_SCANCODE_LALT) || KeyDown(SDL_SCANCODE_RALT);
    // Alt together with Ctrl counts as normal input, which keeps AltGr combinations out of the
    // system key messages. F10 is a system key whatever else is held.
    bool sys = (alt && !(KeyDown(SDL_SCANCODE_LCTRL) || KeyDown(SDL_SCANCODE_RCTRL))) || vk == VK_F10;
    LPARAM lp = 1;
    // Bit 29 is the context code, set while Alt is down.
    if (alt)
        lp |= LPARAM{1} << 29;
    // A release always has the previous-state bit, since the key was down. A press has it just
    // when the key was already held or SDL marks a repeat.
    if (down ? (wasDown || k.repeat) : true)
        lp |= LPARAM{1} << 30;
    // Going through LONG extends the sign on a wider LPARAM, so a release is negative there too.
    // Without Alt, the low 32 bits of a release are 0xC0000001.
    if (!down)
        lp |= static_cast<LPARAM>(static_cast<LONG>(0x80000000u));
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    HWND target = KeyTarget(k.windowID);
    if (target)
        Enqueue(target, msg, static_cast<WPARAM>(vk), lp);
}

// The cast to unsigned char matters for bytes from 0x80 up: a lead byte 0x83 has to arrive as 0x83
// and not as a sign-extended negative number. Text that finds no target window is dropped.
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
    // Relative motion is gathered even when no window matches, because PlatformReadMouse reports
    // it independently of window messages.
    g_mouse.dx += m.xrel;
    g_mouse.dy += m.yrel;
    if (!top)
        return;
    POINT local;
    HWND target = HitTest(top, POINT{m.x, m.y}, &local);
    Enqueue(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(local.x, local.y));
}

// Slots follow the order left, right, middle, side 1, side 2 of PlatformMouseState, which differs
// from SDL's own button numbers. Other buttons are ignored.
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
    // Stored before the window lookup, so a release is noted even if its window is gone, and
    // before MouseKeyFlags, so the flags include this change.
    g_mouse.buttons[slot] = down ? 0x80 : 0;
    HWND top = FromSdlId(b.windowID);
    if (!top)
        return;
    POINT o = ClientOrigin(top);
    g_mouse.screen = POINT{o.x + b.x, o.y + b.y};
    POINT local;
    HWND target = HitTest(top, POINT{b.x, b.y}, &local);
    // Exactly two clicks count: the third press of a quick series is an ordinary button-down
    // again.
    bool dbl = down && b.clicks == 2 && (target->classStyle & CS_DBLCLKS);
    UINT msg = 0;
    WPARAM wp = MouseKeyFlags();
    switch (slot) {
    case 0: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
    case 1: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
    case 2: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
    default:
        msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        // Side buttons share one message, so the high word of wParam names the button (1 or 2) and
        // the low word keeps the MK_ flags.
        wp = MAKEWPARAM(static_cast<int>(wp), slot == 3 ? 1 : 2);
        break;
    }
    Enqueue(target, msg, wp, MAKELPARAM(local.x, local.y));
}

void OnWheel(const SDL_MouseWheelEvent& w)
{
    int notches = w.y;
    // SDL marks a reversed scrolling direction here; negating restores the usual sense, in which a
    // positive value means away from the user.
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    // A purely horizontal scroll has y = 0 and makes no message.
    if (notches == 0)
        return;
    // Two notches add 2 * 120 = 240 here, and the same amount goes into the high word of wParam
    // below.
    g_mouse.wheel += notches * WHEEL_DELTA;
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
    // One drag can bring a move event and two kinds of size event. Once the new size has been
    // reported, the later ones end here and WM_SIZING isn't sent again.
    if (s.cx == w->reportedW && s.cy == w->reportedH)
        return;
    Uint32 flags = SDL_GetWindowFlags(w->sdl);
    // WM_SIZING belongs to a dragged frame, so maximised, minimised and fullscreen changes go
    // straight to the report. A negative reportedW means there is no earlier size to compare with.
    if (!(flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN)) && !w->maximized &&
        !w->minimized && w->reportedW >= 0) {
        RECT in = Insets(w);
        RECT now = WindowRectScreen(w);
        // The previous window rectangle: the client origin moves with a
        // left or top edge; the reports keep the previous origin and size.
        RECT before{w->reportedX - in.left, w->reportedY - in.top, w->reportedX + w->reportedW + in.right,
                    w->reportedY + w->reportedH + in.bottom};
        // A moved left edge alone doesn't prove a resize, so the size is compared too. If left
        // goes from 96 to 76 and right stays at 500, the width changed and left moved: WMSZ_LEFT.
        // With left unchanged it would be WMSZ_RIGHT.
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
        // The procedure edits this copy through lParam; `now` stays as it was for the comparison
        // afterwards.
        RECT asked = now;
        Send(w, WM_SIZING, edge, reinterpret_cast<LPARAM>(&asked));
        // The procedure may have destroyed the window, and w must not be touched after that.
        if (!Live(w))
            return;
        // The window is placed again just when the procedure changed the rectangle, so an accepted
        // drag is left as the desktop made it.
        if (std::memcmp(&asked, &now, sizeof now) != 0)
            PlaceWindow(w, asked);
        RememberNormal(w);
    }
    ReportGeometry(w);
}

void SyncStateFlags(HWND w)
{
    Uint32 f = SDL_GetWindowFlags(w->sdl);
    // Offscreen there is no desktop to change these states, so the values held in the record stand
    // and SDL's flags must not overwrite them.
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
        // A differing size means this move is part of an edge drag, so it takes the resize path
        // while the reported origin is still the old one.
        if (s.cx != w->reportedW || s.cy != w->reportedH) {
            OnDesktopResize(w);
        } else {
            RememberNormal(w);
            ReportGeometry(w);
        }
        CheckDisplayChange();
        break;
    }
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        OnDesktopResize(w);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        // The flags are refreshed first so that the two calls after it work with the new state.
        SyncStateFlags(w);
        ReportGeometry(w);
        RememberNormal(w);
        break;
    // Focus changes are just noted here and Pump acts on the last one. When focus passes between
    // two windows of the program, the loss is followed by a gain that cancels it, so the program
    // isn't deactivated in between.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        g_focusGain = w;
        g_focusLoss = false;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        g_focusLoss = true;
        g_focusGain = nullptr;
        break;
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
    case SDL_QUIT:
        // Takes the same route as SIGINT and SIGTERM: Pump turns the flag into WM_CLOSE for the
        // main window.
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
    // All waiting events are drained before focus is settled, so a loss and gain in the same batch
    // collapse into one change. Without video, only the close request below is handled.
    if (g_videoUp) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            TranslateSdl(ev);
        if (g_focusGain) {
            HWND w = g_focusGain;
            // Cleared before Activate, which sends messages: a window procedure that retrieves
            // messages gets back into Pump and must not find the same gain again.
            g_focusGain = nullptr;
            // A procedure run while the events were drained, for WM_SIZING for instance, may have
            // destroyed the window.
            if (Live(w))
                Activate(w);
        } else if (g_focusLoss) {
            g_focusLoss = false;
            DeactivateApp();
        }
    }
    HWND main = PlatformGetMainWindow();
    // The order of the test matters: without a main window the flag isn't taken and the request
    // stays pending. The exchange merges several requests made before this point into one
    // WM_CLOSE.
    if (main && g_closeRequest.exchange(false))
        PostMessageA(main, WM_CLOSE, 0, 0);
}

void OnSignal(int) { PlatformRequestClose(); }

}  // namespace window_impl

using namespace window_impl;

// ---- Internal helpers --------------------------------------------------------------------

BOOL PlatformSdlInit(Uint32 subsystems)
{
    // Hints have to be set before the subsystems start. This one keeps SDL from installing its own
    // SIGINT and SIGTERM handlers; the next keeps the closing of the last SDL window from raising
    // SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    return SDL_InitSubSystem(subsystems) == 0 ? TRUE : FALSE;
}


// ---- Video layer ---------------------------------------------------------------------------

BOOL PlatformVideoInit()
{
    if (g_videoUp)
        return TRUE;
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as absent.
    if (!(forced && *forced) && !(x11 && *x11) && !(wl && *wl))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!PlatformSdlInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER))
        return FALSE;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Judged by the driver that really started, so offscreen mode is also recognised when
    // SDL_VIDEODRIVER asked for it.
    g_offscreen = driver && SDL_strcmp(driver, "offscreen") == 0;
    g_videoUp = true;
    // Whichever thread starts the video layer becomes the main thread.
    g_mainThread = std::this_thread::get_id();
    // The event number survives PlatformVideoQuit, so a restart doesn't register another.
    if (g_wakeEvent == 0)
        g_wakeEvent = SDL_RegisterEvents(1);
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
    // Children follow their parents in the list, so they go first. What is
    // kept for a window (its device context's picture) goes with it.
    while (!g_windows.empty()) {
        // The hook runs while the handle is still valid, so the record is freed only afterwards.
        // The loop relies on FreeRecord taking the window off the list.
        if (g_windowGone)
            g_windowGone(g_windows.back());
        FreeRecord(g_windows.back());
    }
    {
        // Other threads may still be posting, so the queue is emptied under its lock.
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_queue.clear();
    }
    // These may point at the records just freed and would otherwise dangle after a restart.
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
    // Before the video layer starts the size is accepted and simply stored; PlatformVideoInit then
    // starts with it.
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
    // SA_RESTART lets an interrupted system call resume instead of failing with EINTR. The
    // handlers stay installed, so a repeated Ctrl+C just sets the flag again.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void PlatformRequestClose() { g_closeRequest.store(true); }

BOOL PlatformCloseRequestPending() { return g_closeRequest.load() ? TRUE : FALSE; }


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
        // A virtual key can belong to several positions, so the held keys are translated one by
        // one until one matches: VK_SHIFT is down if either Shift key is. The layout lookup runs
        // for held keys only.
        for (int sc = 1; sc < PLATFORM_KEY_COUNT && !down; ++sc)
            if ((g_keys[sc] & 0x80) && VkFromScancode(static_cast<SDL_Scancode>(sc)) == vk)
                down = true;
        break;
    }
    SHORT r = down ? static_cast<SHORT>(0x8000) : 0;
    if (g_videoUp) {
        // Lock states aren't kept in g_keys; SDL's modifier state supplies the toggle bit.
        SDL_Keymod mod = SDL_GetModState();
        if ((vk == VK_CAPITAL && (mod & KMOD_CAPS)) || (vk == VK_NUMLOCK && (mod & KMOD_NUM)) ||
            (vk == VK_SCROLL && (mod & KMOD_SCROLL)))
            r = static_cast<SHORT>(r | 1);
    }
    return r;
}

// Reads the same recorded state without the toggle bit, so it is no fresher than the last message
// retrieval.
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
    // Only the motion and wheel sums are cleared; position and buttons are current states and
    // stay. Two readers would therefore split the motion between them.
    g_mouse.dx = g_mouse.dy = g_mouse.wheel = 0;
}

void PlatformPostKeyInput(int usbKey, BOOL down)
{
    if (!g_videoUp || usbKey <= 0 || usbKey >= PLATFORM_KEY_COUNT)
        return;
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The window is only a fallback: KeyTarget prefers the focus and active windows when the event
    // is handled.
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
    SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
    SDL_PushEvent(&ev);
}

void PlatformPostMouseInput(HWND topLevel, int x, int y, int button, BOOL down)
{
    // Child windows are refused because they have no SDL window to take an id from.
    if (!g_videoUp || !Live(topLevel) || topLevel->parent)
        return;
    Uint32 id = SDL_GetWindowID(topLevel->sdl);
    POINT o = ClientOrigin(topLevel);
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = id;
    ev.motion.x = x;
    ev.motion.y = y;
    // Motion is measured from the last recorded position. With the origin at 100, x = 30 and the
    // pointer at 110, xrel is 20.
    ev.motion.xrel = o.x + x - g_mouse.screen.x;
    ev.motion.yrel = o.y + y - g_mouse.screen.y;
    SDL_PushEvent(&ev);
    if (button <= 0)
        return;
    // The motion event goes in first, so the pointer is already in place and WM_MOUSEMOVE precedes
    // the button message.
    SDL_Event b{};
    b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    b.button.windowID = id;
    b.button.button = static_cast<Uint8>(button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_RIGHT
                                                                                     : SDL_BUTTON_MIDDLE);
    b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A fixed count of 1 means that scripted presses never become double clicks.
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
    // A quit request concerns the whole program, so it is handled before the window check and
    // topLevel may be null.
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
    // The SDL window itself is changed first, because the handlers read its actual geometry and
    // not the numbers in the event.
    SDL_SetWindowPosition(topLevel->sdl, clientX, clientY);
    SDL_SetWindowSize(topLevel->sdl, clientWidth, clientHeight);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(topLevel->sdl);
    // The move comes before the resize, as in a real drag of the left or top edge. SDL_PushEvent
    // copies the event, so the same structure can be refilled for the second one.
    ev.window.event = SDL_WINDOWEVENT_MOVED;
    ev.window.data1 = clientX;
    ev.window.data2 = clientY;
    SDL_PushEvent(&ev);
    ev.window.event = SDL_WINDOWEVENT_RESIZED;
    ev.window.data1 = clientWidth;
    ev.window.data2 = clientHeight;
    SDL_PushEvent(&ev);
}
