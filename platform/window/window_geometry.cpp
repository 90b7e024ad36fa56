// Screen and window geometry: the screen and work area, frame insets,
// client and window rectangles, placement, the show states and the
// update regions with painting.
#include "platform/window/window.h"

#include <algorithm>
#include <cstring>

#include "platform/system/lasterror.h"
#include "platform/window/window_internal.h"

namespace window_impl {

// Outer-to-client distances for a style. The frame tests run from thickest to thinnest and the
// first match wins, so a WS_CAPTION | WS_THICKFRAME window gets sides of kSizeFrame +
// kPaddedBorder and a top of that plus kCaption. The client edge is added on top of whichever
// frame was chosen.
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
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME combined, so both bits must be present; a plain
    // non-zero test would give a caption row to a window that only has a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += kCaption;
    if (menu && !(style & WS_CHILD))
        top += kMenu;
    return RECT{side, top, side, side};
}

// Measures an existing window without a menu row. The placement and measuring code below must
// share this one set of insets, or converting a rectangle to client size and back would drift.
RECT Insets(HWND w) { return FrameInsets(w->style, w->exStyle, false); }

bool Bordered(DWORD style) { return (style & (WS_CAPTION | WS_THICKFRAME)) != 0; }

// ---- Screen ----------------------------------------------------------------------

RECT ScreenRect()
{
    // Without a running video subsystem, or in offscreen mode, SDL is not asked and the configured
    // offscreen size stands in for the display.
    if (!g_videoUp || g_offscreen)
        return RECT{0, 0, g_offscreenW, g_offscreenH};
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
        return RECT{0, 0, kDefaultScreenW, kDefaultScreenH};
    return RECT{0, 0, mode.w, mode.h};
}

RECT WorkArea()
{
    if (!g_videoUp || g_offscreen)
        return ScreenRect();
    SDL_Rect r;
    // A failed query or an empty usable area falls back to the whole screen, so callers do not
    // have to handle a degenerate work area.
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0)
        return ScreenRect();
    return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

// Union of the display bounds, seeded with the primary screen so it is usable even if the queries
// fail. Left and top can go negative: a 1920 wide primary with a 1280 wide display at x = -1280
// gives left -1280 and right 1920, 3200 across.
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
    // Formats such as RGB888 carry 24 significant bits in a 4-byte pixel, and SDL_BITSPERPIXEL
    // would report 24. Any 4-byte format is therefore reported as 32 before the bit count is
    // consulted.
    if (SDL_BYTESPERPIXEL(mode.format) == 4)
        return 32;
    int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return bits > 0 ? bits : 32;
}

void CheckDisplayChange()
{
    RECT s = ScreenRect();
    int w = s.right - s.left, h = s.bottom - s.top;
    // Only the size is compared, so a change of colour depth alone sends no message.
    if (w == g_lastScreenW && h == g_lastScreenH)
        return;
    // The new size is stored before any message goes out, so a handler that leads back here finds
    // nothing changed and does not start a second round.
    g_lastScreenW = w;
    g_lastScreenH = h;
    // The top-level windows are collected first because a handler may create or destroy windows,
    // which could change g_windows during the loop.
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
    if (!w->parent) {
        // SDL positions exclude the window decorations, so for a top-level window this already is
        // the client origin and no insets are added.
        int x = 0, y = 0;
        SDL_GetWindowPosition(w->sdl, &x, &y);
        return POINT{x, y};
    }
    POINT p = ClientOrigin(w->parent);
    RECT in = Insets(w);
    return POINT{p.x + w->childRect.left + in.left, p.y + w->childRect.top + in.top};
}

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
    // A child smaller than its own frame would come out negative; it is reported as an empty
    // client area instead.
    return SIZE{std::max<LONG>(cw, 0), std::max<LONG>(ch, 0)};
}

RECT WindowRectScreen(HWND w)
{
    if (w->desktop)
        return ScreenRect();
    // Only the client area is stored for a top-level window, so the outer rectangle is rebuilt by
    // adding the insets back around it.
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
    // The box also covers the space between its parts: (0,0,10,10) joined with (90,90,100,100)
    // becomes (0,0,100,100). When nothing is pending, the old contents of update are ignored and
    // replaced.
    if (w->invalid) {
        w->update.left = std::min(w->update.left, r.left);
        w->update.top = std::min(w->update.top, r.top);
        w->update.right = std::max(w->update.right, r.right);
        w->update.bottom = std::max(w->update.bottom, r.bottom);
    } else {
        w->update = r;
    }
    w->invalid = true;
    // An erase request sticks: a later call without erase cannot cancel it before the region is
    // painted or validated.
    w->erase = w->erase || erase;
}

// Marks the full client area of the window and of its descendants, each in its own client
// coordinates. An empty client area is skipped, but its children are still visited.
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
    // Minimized is tested first because a window minimized from the maximized state keeps both
    // flags set.
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : (w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    POINT o = ClientOrigin(w);
    // A child's position is reported relative to the parent's client area, so moving the parent
    // does not produce WM_MOVE for its children.
    if (w->parent) {
        RECT in = Insets(w);
        o = POINT{w->childRect.left + in.left, w->childRect.top + in.top};
    }
    bool sized = s.cx != w->reportedW || s.cy != w->reportedH || kind != w->reportedKind;
    bool moved = o.x != w->reportedX || o.y != w->reportedY;
    // A change of kind alone sends WM_SIZE but leaves the contents valid; only a different width
    // or height forces a repaint.
    if (sized && (s.cx != w->reportedW || s.cy != w->reportedH))
        InvalidateTree(w, true);
    // The reported values are updated before sending. A handler that calls SetWindowPos re-enters
    // this function, which then compares against the current state instead of repeating the same
    // report.
    w->reportedW = s.cx;
    w->reportedH = s.cy;
    w->reportedKind = kind;
    w->reportedX = o.x;
    w->reportedY = o.y;
    if (moved)
        Send(w, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    if (sized)
        Send(w, WM_SIZE, kind, MAKELPARAM(s.cx, s.cy));
}

// Saves the rectangle to return to after maximizing or minimizing. It does nothing while either
// flag is set, so callers must run it before they set the flag, or the normal rectangle is not
// refreshed.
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
    // SDL takes the client size and rejects sizes below 1, hence the lower bound. With side insets
    // of 8 and a top of 31, the window rectangle (100,100,500,400) becomes a 384 x 261 client at
    // (108, 131).
    int cw = std::max<int>(1, r.right - r.left - in.left - in.right);
    int ch = std::max<int>(1, r.bottom - r.top - in.top - in.bottom);
    SDL_SetWindowSize(w->sdl, cw, ch);
    SDL_SetWindowPosition(w->sdl, r.left + in.left, r.top + in.top);
}

}  // namespace window_impl

using namespace window_impl;

// ---- Painting ----------------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // A null window means every top-level window with its whole tree; the rectangle is ignored in
    // that case.
    if (!hwnd) {
        for (HWND w : TopLevels())
            InvalidateTree(w, erase != FALSE);
        return TRUE;
    }
    if (!Live(hwnd))
        return FALSE;
    SIZE s = ClientSize(hwnd);
    RECT r = rect ? *rect : RECT{0, 0, s.cx, s.cy};
    // The rectangle is clipped to the client area. In a 200 x 100 client, (-10,50,300,150) becomes
    // (0,50,200,100). If nothing is left, the call succeeds without marking the window.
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
    // One bounding rectangle cannot describe a hole, so validation takes effect only when the
    // given area covers the whole pending box. A partial overlap leaves the region as it was.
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
    // Reading the region does not clear it; BeginPaint and ValidateRect do that.
    if (rect)
        *rect = hwnd->invalid ? hwnd->update : RECT{0, 0, 0, 0};
    return hwnd->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!Live(hwnd))
        return FALSE;
    // WM_PAINT is sent directly, so painting is finished on return. A hidden window, or one with a
    // hidden ancestor, keeps its region pending.
    if (hwnd->invalid && IsWindowVisible(hwnd))
        Send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags)
{
    if (!Live(hwnd))
        return FALSE;
    std::vector<HWND> targets{hwnd};
    if (flags & RDW_ALLCHILDREN)
        for (size_t i = 0; i < targets.size(); ++i)
            for (HWND c : targets[i]->children)
                targets.push_back(c);
    for (HWND w : targets) {
        // The caller's rectangle is in the coordinates of hwnd, so it applies to that window only;
        // descendants are handled with their full client area.
        if (flags & RDW_INVALIDATE)
            InvalidateRect(w, w == hwnd ? rect : nullptr, (flags & RDW_ERASE) ? TRUE : FALSE);
        if (flags & RDW_VALIDATE)
            ValidateRect(w, w == hwnd ? rect : nullptr);
    }
    // Painting starts only after every target has been marked. Both flags lead to a full
    // UpdateWindow, not just an erase.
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
    // The region must be copied out before it is reset below, since this is the caller's only
    // record of what to paint.
    ps->rcPaint = hwnd->invalid ? hwnd->update : RECT{0, 0, 0, 0};
    HDC dc = g_acquireDC ? g_acquireDC(hwnd) : nullptr;
    ps->hdc = dc;
    bool erase = hwnd->erase;
    // The pending state is cleared before WM_ERASEBKGND is sent, so an invalidation made by the
    // handler survives and leads to another paint.
    hwnd->invalid = false;
    hwnd->erase = false;
    hwnd->update = RECT{0, 0, 0, 0};
    ps->fErase = TRUE;
    // A non-zero answer means the handler erased the background, so fErase becomes FALSE; a zero
    // answer leaves the erasing to the caller.
    if (erase)
        ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    // The DC goes back through the provider's release function. When BeginPaint had no provider,
    // ps->hdc is null and there is nothing to release.
    if (ps && ps->hdc && g_releaseDC)
        g_releaseDC(hwnd, ps->hdc);
    return TRUE;
}

// Installs the pair that BeginPaint and EndPaint use to obtain and give back a DC. With a null
// acquire, BeginPaint returns null but still clears the update region.
void PlatformSetPaintDCProvider(HDC (*acquire)(HWND), void (*release)(HWND, HDC))
{
    g_acquireDC = acquire;
    g_releaseDC = release;
}

void PlatformSetWindowGoneHook(void (*gone)(HWND)) { g_windowGone = gone; }


// ---- Geometry, placement, state -------------------------------------------------------------------

int GetSystemMetrics(int index)
{
    RECT s = ScreenRect();
    RECT work = WorkArea();
    RECT virt = VirtualScreen();
    int frame = kSizeFrame + kPaddedBorder;
    switch (index) {
    case SM_CXSCREEN: return s.right - s.left;
    case SM_CYSCREEN: return s.bottom - s.top;
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - kCaption;
    // A maximized window hangs its frame outside the work area on both sides, so the frame counts
    // twice: a work area 1920 wide and a frame of 8 give 1936.
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * frame;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * frame;
    case SM_CXMAXTRACK: return virt.right - virt.left + 2 * frame;
    case SM_CYMAXTRACK: return virt.bottom - virt.top + 2 * frame;
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN: return virt.bottom - virt.top;
    // SDL returns a negative value on failure, so the count is held at 1 or more.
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
    // ClientOrigin is already in screen coordinates at any nesting depth, so one addition is
    // enough; ScreenToClient subtracts the same origin.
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

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    // Grows a client rectangle to the window rectangle around it, the reverse of what PlaceWindow
    // does. With side insets of 8 and a top of 31, (0,0,640,480) becomes (-8,-31,648,488).
    RECT in = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace window_impl {

// Switches a top-level window in or out of the maximized state; children and repeated requests are
// ignored. It sends no messages itself, and ShowState reports the result afterwards.
void SetMaximized(HWND w, bool on)
{
    if (w->parent || w->maximized == on)
        return;
    if (on) {
        // This has to come before the flag is set, because RememberNormal skips maximized windows.
        if (!w->minimized)
            RememberNormal(w);
        w->minimized = false;
        w->maximized = true;
        if (g_offscreen) {
            // No desktop to do it: the window covers the work area with its
            // frame outside, as a maximised window does.
            RECT work = WorkArea();
            RECT in = Insets(w);
            // The top is moved out by the side inset, not the top inset, so the caption stays
            // inside the work area. With a work area of (0,0,1024,768), sides of 8 and a top of
            // 31, the window is (-8,-8,1032,776) and its client is 1024 x 745 at (0, 23).
            PlaceWindow(w, RECT{work.left - in.left, work.top - in.left, work.right + in.right,
                                work.bottom + in.bottom});
        } else {
            SDL_MaximizeWindow(w->sdl);
        }
    } else {
        w->maximized = false;
        // Offscreen the saved rectangle is put back by hand; otherwise SDL and the desktop restore
        // the size themselves.
        if (g_offscreen) {
            if (w->haveNormal)
                PlaceWindow(w, w->normal);
        } else {
            SDL_RestoreWindow(w->sdl);
        }
    }
}

// Common path for showing, hiding and changing state. The style bit and flags change first, then
// WM_SHOWWINDOW goes out, then size and position reports, then activation. A child only changes
// its style bit, as it has no SDL window of its own to act on.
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
                // The normal rectangle is saved while the minimized flag is still clear. The
                // maximized flag is left alone so that a later restore can return to that state.
                if (!w->maximized)
                    RememberNormal(w);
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
                // Restoring a minimized window with SW_RESTORE brings it back maximized if it was
                // so before; SW_SHOWNORMAL drops the maximized state as well.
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
    if (visible != wasVisible) {
        Send(w, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window, so it is checked again before
        // it is touched.
        if (visible && Live(w))
            InvalidateTree(w, true);
    }
    if (!Live(w))
        return;
    RememberNormal(w);
    ReportGeometry(w);
    // ReportGeometry sends messages too, which is why the window is checked once more before
    // activation.
    if (activate && visible && !w->parent && Live(w) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE)
        Activate(w);
}

}  // namespace window_impl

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
            // The children list runs from bottom to top: the last entry is the topmost sibling.
            // The window is removed first so that it never appears twice.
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
        // Starting from the current rectangle keeps whichever of position or size the flags
        // exclude.
        RECT r = WindowRectLocal(hwnd);
        if (!(flags & SWP_NOMOVE)) {
            LONG w = r.right - r.left, h = r.bottom - r.top;
            r = RECT{x, y, x + w, y + h};
        }
        // The size is applied after the move because right and bottom are measured from the new
        // corner. (10,10,110,60) moved to (30,40) is (30,40,130,90), and a size of 200 x 80 then
        // makes it (30,40,230,120).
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
    // ShowState may already have reported the change. A second call sends nothing for unchanged
    // values, and it returns at once if a handler destroyed the window.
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

// The return value is the earlier visibility, not success: FALSE may simply mean that the window
// was hidden before.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!Live(hwnd))
        return FALSE;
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
    // Minimized takes precedence, since a window can carry both flags at once.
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
    // While maximized or minimized, the saved rectangle is reported, not the current one; without
    // a saved one the current rectangle is used.
    RECT r = (hwnd->maximized || hwnd->minimized) && hwnd->haveNormal ? hwnd->normal : WindowRectScreen(hwnd);
    RECT work = WorkArea();
    // Top-level placement is relative to the work area. With a work area starting at y = 40, a
    // window at screen (100, 140) is reported at (100, 100). SetWindowPlacement adds the same
    // offset back.
    wp->rcNormalPosition = RECT{r.left - work.left, r.top - work.top, r.right - work.left, r.bottom - work.top};
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp)
{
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
        // A window that is already maximized or minimized is not moved; only its saved rectangle
        // changes, which takes effect when it is restored offscreen.
        if (!hwnd->maximized && !hwnd->minimized)
            PlaceWindow(hwnd, r);
        if (!hwnd->parent) {
            hwnd->normal = r;
            hwnd->haveNormal = true;
        }
        ShowState(hwnd, cmd == SW_MAXIMIZE ? SW_SHOWMAXIMIZED : cmd, false);
        return TRUE;
    }
    // The special state is left first, because RememberNormal below ignores a window that is still
    // maximized or minimized.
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
    // Every ancestor must have WS_VISIBLE too, so a child of a hidden parent counts as hidden
    // although its own bit stays set.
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
    // WM_ENABLE is sent only on a real change. Enabling an already enabled window compares FALSE
    // with FALSE and stays silent. The return value is the earlier disabled state.
    if (wasDisabled != (enable ? FALSE : TRUE))
        Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks only at the window's own style; a disabled parent does not make its child report as
// disabled.
BOOL IsWindowEnabled(HWND hwnd) { return Live(hwnd) && !(hwnd->style & WS_DISABLED) ? TRUE : FALSE; }
