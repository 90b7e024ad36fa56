/*
 * Runs the main window and freezes the game's picture while a dialog is shown over it. Every size
 * limit comes from GetMaxClientSize, which the start-up placement, the drag limits and the
 * full-screen switch share. CMainFrame passes window messages on to the sound, input, device and
 * map view, and draws a frame on a paint. For dialogs, EnterDialogMode stops the clock, draws one
 * frame, copies it into the CDXForm and holds the back buffer's device context;
 * RestoreFromDialogMode undoes this from the values saved in the CDialogModeState, so each
 * successful entry needs its restore with the same state.
 */
#include "app/main_frame.h"

#include "sound/sound_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/bench_app.h"
#include "app/dx_input.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "app/game_main.h"
#include "core/options.h"
#include "core/profile.h"
#include "mapview/map_view.h"
#include "graphics/d3d_device.h"
#include "graphics/render_target.h"
#include "platform/window/instance.h"
#include "platform/system/path.h"
#include "platform/system/profile.h"
#include "ui/window_control.h"

// Where the window stood before full screen: SetFullScreen fills it on entering and applies it on
// leaving.
WINDOWPLACEMENT g_WindowedPlacement{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};

namespace {

RECT DesktopRect()
{
    RECT r{0, 0, 0, 0};
    ::GetClientRect(GetDesktopWindow(), &r);
    return r;
}

RECT WorkArea()
{
    // Falls back to the whole desktop when the system does not report a work area.
    RECT r{0, 0, 0, 0};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0))
        r = DesktopRect();
    return r;
}

}  // namespace

// The smallest of the desktop, the fixed maximum and, once the render dialog has a window, that
// dialog's client area. The answer can therefore shrink after start-up, so callers ask again
// instead of keeping it.
SIZE GetMaxClientSize()
{
    RECT d = DesktopRect();
    SIZE s{std::min<LONG>(d.right - d.left, MAX_CLIENT_WIDTH), std::min<LONG>(d.bottom - d.top, MAX_CLIENT_HEIGHT)};
    CBenchApp* app = GetBenchApp();
    if (app && app->m_pRenderDialog && app->m_pRenderDialog->m_hWnd) {
        RECT c;
        app->m_pRenderDialog->GetClientRect(&c);
        s.cx = std::min<LONG>(s.cx, c.right - c.left);
        s.cy = std::min<LONG>(s.cy, c.bottom - c.top);
    }
    return s;
}

// A window may be maximised only if the largest client area covers the whole desktop. With
// checkPlacement set, a window that is already maximised answers FALSE.
BOOL CanMaximize(BOOL checkPlacement)
{
    CWnd* main = AfxGetMainWnd();
    if (checkPlacement && main && main->IsZoomed())
        return FALSE;
    RECT d = DesktopRect();
    SIZE m = GetMaxClientSize();
    return m.cx >= d.right - d.left && m.cy >= d.bottom - d.top;
}

// Turns a client size into the outer window size for the given styles. Both kinds are in use here,
// so limits must pass through this before they are compared with window rectangles.
SIZE AdjustSizeForStyle(SIZE size, DWORD style, BOOL menu, DWORD exStyle)
{
    RECT r{0, 0, size.cx, size.cy};
    AdjustWindowRectEx(&r, style, menu, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Uses the window's current styles. A size of 0 by 0 gives the thickness of the frame alone, which
// WM_SIZING relies on.
SIZE AdjustSizeForWindow(SIZE size, HWND window)
{
    return AdjustSizeForStyle(size, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                              static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
}

// Makes a stored rectangle usable in a fixed order: swapped edges are put right, an empty one is
// replaced by a default, the lengths are limited, and only then is the position corrected, as that
// needs the final size.
RECT FitWindowRect(RECT r, const RECT& desktop, const RECT& workArea, SIZE maxWindow)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const LONG dw = desktop.right - desktop.left, dh = desktop.bottom - desktop.top;
    // The default is centred with a 16:10 shape, at most 1280 wide and no higher than the desktop.
    // On a 1920 by 1080 desktop that is 1280 by 800 at (320, 140).
    if (r.right - r.left == 0 || r.bottom - r.top == 0) {
        LONG w = std::min<LONG>(dw, 1280);
        LONG h = std::min<LONG>(w * 10 / 16, dh);
        LONG x = desktop.left + (dw - w) / 2, y = desktop.top + (dh - h) / 2;
        return RECT{x, y, x + w, y + h};
    }
    // Brings one axis into its limits by moving both ends, so the centre stays. An odd rest goes
    // to the high end: 5 pixels too many move lo by 2 and hi by 3. A length of 40 with a smallest
    // of 48 grows by 4 on each side.
    auto fit = [](LONG& lo, LONG& hi, LONG maxLen, LONG smallest) {
        LONG len = hi - lo;
        if (len > smallest - 1 && len > maxLen) {
            LONG excess = len - maxLen;
            lo += excess / 2;
            hi -= excess - excess / 2;
        } else if (len <= smallest - 1) {
            LONG lack = smallest - len;
            lo -= lack / 2;
            hi += lack - lack / 2;
        }
    };
    fit(r.left, r.right, maxWindow.cx, 48);
    fit(r.top, r.bottom, maxWindow.cy, 30);
    // Up to 8 pixels past the edge are tolerated. On a 1920 wide desktop, an 800 wide window at
    // 1930 is moved to 1120, so that it ends at the right edge.
    if (r.left > desktop.right + 8) {
        LONG w = r.right - r.left;
        r.right = desktop.right;
        r.left = r.right - w;
    }
    // A window that reaches less than 8 pixels into the desktop from the left is moved to the left
    // edge with its width kept.
    if (r.right < 8) {
        LONG w = r.right - r.left;
        r.left = 0;
        r.right = w;
    }
    // A top above the screen would put the title bar out of reach, so the window moves down with
    // its height kept.
    if (r.top < 0) {
        LONG h = r.bottom - r.top;
        r.top = 0;
        r.bottom = h;
    }
    if (r.top > (workArea.bottom - workArea.top) + 8) {
        LONG h = r.bottom - r.top;
        r.bottom = desktop.bottom;
        r.top = r.bottom - h;
    }
    return r;
}

// Missing settings read as 0, so a first start yields an empty rectangle and FitWindowRect
// supplies the default.
RECT ComputeInitialWindowRect(DWORD style, DWORD exStyle)
{
    const std::string settings = GetSettingsIniPath();
    const char* ini = settings.c_str();
    // The profile call returns an unsigned number; the step through INT turns a stored -8 back
    // into -8 before it is widened.
    LONG x = static_cast<LONG>(static_cast<INT>(GetPrivateProfileIntA("WINDOW", "PosX", 0, ini)));
    LONG y = static_cast<LONG>(static_cast<INT>(GetPrivateProfileIntA("WINDOW", "PosY", 0, ini)));
    LONG w = static_cast<LONG>(static_cast<INT>(GetPrivateProfileIntA("WINDOW", "SizeX", 0, ini)));
    LONG h = static_cast<LONG>(static_cast<INT>(GetPrivateProfileIntA("WINDOW", "SizeY", 0, ini)));
    // The stored sizes are outer window sizes, so the client limit is converted to one as well.
    SIZE maxWindow = AdjustSizeForStyle(GetMaxClientSize(), style, FALSE, exStyle);
    return FitWindowRect(RECT{x, y, x + w, y + h}, DesktopRect(), WorkArea(), maxWindow);
}

// Either pointer may be null when the caller wants only the other value.
void GetInitialWindowPlacement(POINT* position, SIZE* size)
{
    const RECT r = ComputeInitialWindowRect(WS_OVERLAPPEDWINDOW, 0);
    if (position)
        *position = POINT{r.left, r.top};
    if (size)
        *size = SIZE{r.right - r.left, r.bottom - r.top};
}

// Needs a living main window, which is why WM_CLOSE calls it before the window is destroyed.
void SaveWindowPlacement()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd)
        return;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!main->GetWindowPlacement(&wp))
        return;
    // Through the settings file, which makes a read-only or hidden file
    // writable first.
    CSettingsFile settings;
    // The normal rectangle is the restored one, so closing a maximised window still stores the
    // size it would go back to.
    const RECT& r = wp.rcNormalPosition;
    settings.WriteInt(SETTINGS_WINDOW, "PosX", static_cast<int>(r.left));
    settings.WriteInt(SETTINGS_WINDOW, "PosY", static_cast<int>(r.top));
    settings.WriteInt(SETTINGS_WINDOW, "SizeX", static_cast<int>(r.right - r.left));
    settings.WriteInt(SETTINGS_WINDOW, "SizeY", static_cast<int>(r.bottom - r.top));
}

void ResizeMapViewport(int width, int height)
{
    // Only a world that has finished loading has a view to resize.
    const CGameMain* game = g_pGameMain;
    if (!g_MapView || !g_Land || !game || (game->m_iPhase != PHASE_IDLE && game->m_iPhase != PHASE_RUNNING))
        return;
    g_MapView->ResizeMainViewport(width, height);
}

// ---- CMainFrame ----------------------------------------------------------------------

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.hMenu = nullptr;
    RECT d = DesktopRect();
    SIZE maxClient = GetMaxClientSize();
    // Without a client area large enough for the desktop the maximise box would offer something
    // the limits forbid.
    if (maxClient.cx < d.right - d.left || maxClient.cy < d.bottom - d.top)
        cs.style &= ~static_cast<LONG>(WS_MAXIMIZEBOX);
    // Cleared before the rectangle is computed, because this edge would count towards the frame
    // thickness.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    // Keeps the framework from adding a document title to the caption.
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
    RECT r = ComputeInitialWindowRect(static_cast<DWORD>(cs.style), cs.dwExStyle);
    cs.x = r.left;
    cs.y = r.top;
    cs.cx = r.right - r.left;
    cs.cy = r.bottom - r.top;
    cs.lpszClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return TRUE;
}

// Called at creation and again each time a menu opens, since whether maximising is possible
// depends on the current window state and on the limits.
void CMainFrame::UpdateSystemMenu()
{
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    EnableMenuItem(menu, static_cast<UINT>(SC_SIZE), MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, static_cast<UINT>(SC_MOVE), MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, static_cast<UINT>(SC_MAXIMIZE),
                   MF_BYCOMMAND | ((!IsZoomed() && CanMaximize(FALSE)) ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar(m_hWnd);
}

int CMainFrame::OnCreate()
{
    // The scaled capture measures the frame's client area.
    g_hMainFrameWnd = m_hWnd;
    UpdateSystemMenu();
    return 0;
}

// A placement that cannot be read counts as not maximised.
BOOL CMainFrame::IsMaximized() const
{
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    return GetWindowPlacement(&wp) && wp.showCmd == SW_SHOWMAXIMIZED;
}

// Limits the dragged rectangle in place. It is an outer rectangle, so the client limit is first
// converted with the window's own styles.
void CMainFrame::OnSizing(WPARAM edge, RECT* r)
{
    SIZE m = AdjustSizeForWindow(GetMaxClientSize(), m_hWnd);
    if (r->right - r->left > m.cx) {
        // The dragged edge gives way and the opposite one stays put; moving the other edge would
        // make the window slide under the pointer.
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) {
            r->left = r->right - m.cx;
        } else if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) {
            r->right = r->left + m.cx;
        } else {
            // When the drag is on another axis the excess is taken from both sides. The remainder
            // keeps odd limits exact: 801 gives c - 400 and c + 401.
            LONG c = (r->left + r->right) / 2;
            r->left = c - m.cx / 2;
            r->right = c + m.cx / 2 + m.cx % 2;
        }
    }
    if (r->bottom - r->top > m.cy) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) {
            r->top = r->bottom - m.cy;
        } else if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) {
            r->bottom = r->top + m.cy;
        } else {
            LONG c = (r->top + r->bottom) / 2;
            r->top = c - m.cy / 2;
            r->bottom = c + m.cy / 2 + m.cy % 2;
        }
    }
}

// Draws one engine frame for a repaint, without letting game time advance when the clock can be
// held. Nothing is drawn while the window lacks the focus or a reload is waiting.
void CMainFrame::OnPaint()
{
    CGameMain* game = g_pGameMain;
    if (GetFocus() != m_hWnd || !game || !g_pD3DDevice || game->m_bReloadRequested)
        return;
    // While a world loads, the clock belongs to the loader thread, which
    // resets it, and a frame of a loading phase may start that thread: the
    // paint then draws without holding the clock, which it would otherwise
    // write under the loader and put back as it was before the load.
    const bool holdClock = game->m_iPhase >= PHASE_IDLE && g_bLoaderRunning.load(std::memory_order_acquire) == 0;
    // The decision is made once, before the frame: Frame may change the phase, and the restore
    // below must match what was saved here.
    if (holdClock) {
        m_bInPaint = 1;
        m_bSavedClockPause = g_bClockPaused;
        m_iSavedQuantum = g_iGameTimeQuantum;
        g_bClockPaused = 1;
        g_iGameTimeQuantum = 0;
    }
    game->Frame();
    if (holdClock) {
        g_bClockPaused = m_bSavedClockPause;
        g_iGameTimeQuantum = m_iSavedQuantum;
        m_bInPaint = 0;
    }
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This first switch only passes the message on to the engine's services. The second one
    // decides the result, so messages handled here still reach their normal handling.
    switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Sound follows the keyboard focus, while the input further down follows the activation of
        // the whole application.
        if (g_SoundManager)
            g_SoundManager->SetEnabled(msg == WM_SETFOCUS ? 1 : 0);
        break;
    case WM_ACTIVATEAPP:
        if (g_pD3DDevice) {
            if (wParam) {
                // Never reset the device under the loader thread's feet.
                if (g_bLoaderRunning.load(std::memory_order_acquire) == 0)
                    g_pD3DDevice->ResetIfNeeded();
            } else {
                g_pD3DDevice->ReleaseIfLost();
            }
        }
        if (g_pDXInput)
            g_pDXInput->SetEnabled(wParam ? TRUE : FALSE);
        break;
    case WM_DISPLAYCHANGE:
        // The application keeps the screen size: a render dialog made again
        // after a lost device covers the new screen.
        if (g_pD3DDevice)
            if (CBenchApp* app = GetBenchApp())
                CD3DDevice::StoreScreenSize(&app->m_iScreenWidth, &app->m_iScreenHeight);
        break;
    default: break;
    }

    // Picks the return value; messages that are not listed end at the default handler.
    switch (msg) {
    case WM_COMMAND:
        // Commands the frame does not take go to the application.
        return CFrameWnd::WindowProc(msg, wParam, lParam);
    case WM_CREATE:
        return OnCreate();
    case WM_INITMENU:
        UpdateSystemMenu();
        return 0;
    case WM_ERASEBKGND:
        // The background is left alone, as the engine's frame covers the window anyway and an
        // erase would show as a flash.
        return FALSE;
    case WM_PAINT: {
        OnPaint();
        // The default handler validates the update region. Without it the system would keep
        // sending WM_PAINT.
        return DefWindowProc(msg, wParam, lParam);
    }
    case WM_SIZING: {
        RECT* r = reinterpret_cast<RECT*>(lParam);
        if (r)
            OnSizing(wParam, r);
        LRESULT res = DefWindowProc(msg, wParam, lParam);
        if (g_pD3DDevice)
            g_pD3DDevice->UpdateWindowRects();
        // The dragged rectangle is the window's: the view takes the client
        // area it leaves inside the frame.
        if (r) {
            // With a frame of 16 by 39, a dragged rectangle of 816 by 639 leaves the view 800 by
            // 600.
            const SIZE frame = AdjustSizeForWindow(SIZE{0, 0}, m_hWnd);
            ResizeMapViewport(r->right - r->left - frame.cx, r->bottom - r->top - frame.cy);
        }
        return res;
    }
    case WM_SIZE: {
        LRESULT res = DefWindowProc(msg, wParam, lParam);
        if (g_pD3DDevice)
            g_pD3DDevice->UpdateWindowRects();
        // The message carries the new client size, width in the low word and height in the high
        // word, so no frame is subtracted here.
        ResizeMapViewport(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
        return res;
    }
    case WM_CLOSE: {
        CGameMain* game = g_pGameMain;
        // A close during loading or reloading is dropped, not postponed. m_bEnding lets it
        // through, so that a program ending after a failed load can still close its window.
        if (game && !game->m_bEnding && game->m_iPhase != PHASE_IDLE && game->m_iPhase != PHASE_RUNNING)
            return 0;  // still loading
        SaveWindowPlacement();
        // The default handling destroys the window, which leads on to WM_DESTROY below.
        return DefWindowProc(msg, wParam, lParam);
    }
    case WM_DESTROY: {
        CBenchApp* app = GetBenchApp();
        if (app && app->m_pGuard)
            app->m_pGuard->Release();
        // The device draws through this window's context: the engine goes
        // while the window still exists.
        if (app)
            app->ReleaseEngine();
        // Cleared only if it still names this window, so another frame's handle is left untouched.
        if (g_hMainFrameWnd == m_hWnd)
            g_hMainFrameWnd = nullptr;
        return DefWindowProc(msg, wParam, lParam);
    }
    default: break;
    }
    return DefWindowProc(msg, wParam, lParam);
}

// The flag is remembered because SetFullScreen makes the window topmost for its own use and needs
// to know on leaving whether to undo that.
void CMainFrame::SetTopMost(BOOL on)
{
    m_bTopMost = on ? 1 : 0;
    ::SetWindowPos(m_hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CMainFrame::SetFullScreen(BOOL on)
{
    // Reduced to 0 or 1, as it is compared with the stored flag and then stored itself.
    on = on ? 1 : 0;
    if (m_bFullScreen == on)
        return;
    RECT d = DesktopRect();
    SIZE m = GetMaxClientSize();
    // Full screen needs a client area as large as the desktop. Otherwise the option is set back to
    // 0 and the window stays as it is.
    if (d.right - d.left > m.cx || d.bottom - d.top > m.cy) {
        g_OptionBlock[21].value = 0;
        return;
    }
    DWORD style;
    if (on) {
        // Must be taken before the style changes and the window is maximised, or leaving would
        // restore the full-screen placement.
        g_WindowedPlacement.length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(&g_WindowedPlacement);
        style = WS_POPUP | WS_VISIBLE;
    } else {
        // Leaving returns to the frame the window had, as m_bFramed is not changed by full screen.
        style = m_bFramed ? WS_OVERLAPPEDWINDOW : (WS_POPUP | WS_VISIBLE);
    }
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
    ShowWindow(SW_SHOW);
    // A null region removes any clipping shape, so that the whole window is visible with its new
    // style.
    SetWindowRgn(m_hWnd, nullptr, TRUE);
    if (on) {
        // Posted, not sent: the maximising happens when the message loop gets to it, after this
        // method has set its flag.
        PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        SetWindowPlacement(&g_WindowedPlacement);
        // A window that was maximised before full screen stays maximised; any other is restored.
        if (g_WindowedPlacement.showCmd != SW_SHOWMAXIMIZED)
            PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        if (!m_bTopMost)
            ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    m_bFullScreen = on;
}

// Adds or removes the window's frame while the client area keeps its place and size on the screen.
// Ignored during full screen or when nothing would change.
void CMainFrame::SetFramed(BOOL framed)
{
    framed = framed ? 1 : 0;
    if (m_bFullScreen || m_bFramed == framed)
        return;
    // A maximised window has no free position to keep: a request for a frame is ignored, and one
    // to remove it becomes full screen. m_bFramed stays set in that case, so leaving full screen
    // brings the frame back.
    if (IsMaximized()) {
        if (framed)
            return;
        g_OptionBlock[21].value = 1;
        g_OptionBlock[22].value = 1;
        SetFullScreen(TRUE);
        return;
    }
    // The client area's size and screen position are read before the style changes, because the
    // new window is built around them.
    RECT client;
    GetClientRect(&client);
    POINT origin{0, 0};
    ClientToScreen(m_hWnd, &origin);
    DWORD style = framed ? WS_OVERLAPPEDWINDOW : (WS_POPUP | WS_VISIBLE);
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
    ShowWindow(SW_SHOWNORMAL);
    RECT r{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    // Grows the client rectangle by the new frame; without a frame the window is just the client
    // area.
    AdjustWindowRectEx(&r, style, FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_SHOWWINDOW);
    SetWindowRgn(m_hWnd, nullptr, TRUE);
    m_bFramed = framed;
}

// ---- CDXForm --------------------------------------------------------------------------

LRESULT CDXForm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // While a picture is held the form erases and paints itself; otherwise both messages go to the
    // dialog's own handling.
    switch (msg) {
    case WM_ERASEBKGND:
        if (m_bHasPicture)
            return TRUE;
        break;
    case WM_PAINT:
        if (m_bHasPicture) {
            PaintPicture();
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        // Button releases bypass the dialog class and go straight to the default handler.
        return DefWindowProc(msg, wParam, lParam);
    default: break;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

// Copies the surface into the form's own memory and shows it at once. The surface must have four
// bytes per pixel and be lockable; any failure leaves the form without a picture, as the old one
// is cleared first.
BOOL CDXForm::SetPicture(IDirect3DSurface9* source)
{
    ClearPicture();
    if (!source)
        return FALSE;
    D3DSURFACE_DESC desc{};
    if (FAILED(source->GetDesc(&desc)))
        return FALSE;
    D3DLOCKED_RECT locked{};
    if (FAILED(source->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return FALSE;
    m_iPictureWidth = static_cast<int>(desc.Width);
    m_iPictureHeight = static_cast<int>(desc.Height);
    m_Picture.assign(static_cast<size_t>(m_iPictureWidth) * static_cast<size_t>(m_iPictureHeight), 0);
    const BYTE* bits = static_cast<const BYTE*>(locked.pBits);
    // Copied row by row, because a surface row may be longer than its pixels: at a width of 801
    // each row gives 3204 bytes, while the source advances by Pitch.
    for (int y = 0; y < m_iPictureHeight && bits; ++y)
        std::memcpy(&m_Picture[static_cast<size_t>(y) * static_cast<size_t>(m_iPictureWidth)],
                    bits + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch),
                    static_cast<size_t>(m_iPictureWidth) * 4);
    source->UnlockRect();
    // Set before the redraw, since RDW_UPDATENOW paints before it returns and WM_PAINT tests this
    // flag.
    m_bHasPicture = 1;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return TRUE;
}

// Puts the stored picture back on the screen through the device, not through the paint context.
void CDXForm::PaintPicture()
{
    PAINTSTRUCT ps{};
    // Nothing is drawn between the two calls; they validate the update region, so that WM_PAINT
    // does not repeat.
    BeginPaint(m_hWnd, &ps);
    EndPaint(m_hWnd, &ps);
    // The window shows what the device presents: the picture goes into the
    // back buffer (unless the back buffer's context is held, which keeps
    // the picture as it was taken) and is presented.
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev || m_Picture.empty())
        return;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(back->GetDesc(&desc)) && SUCCEEDED(back->LockRect(&locked, nullptr, 0))) {
        // The back buffer may differ in size from the picture, so only the part common to both is
        // copied.
        const int width = std::min(m_iPictureWidth, static_cast<int>(desc.Width));
        const int height = std::min(m_iPictureHeight, static_cast<int>(desc.Height));
        BYTE* bits = static_cast<BYTE*>(locked.pBits);
        for (int y = 0; y < height && bits; ++y)
            std::memcpy(bits + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch),
                        &m_Picture[static_cast<size_t>(y) * static_cast<size_t>(m_iPictureWidth)],
                        static_cast<size_t>(width) * 4);
        back->UnlockRect();
    }
    // GetBackBuffer added a reference, which must be given back on this path whether or not the
    // copy succeeded.
    back->Release();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
}

void CDXForm::ClearPicture()
{
    m_Picture.clear();
    // Clearing alone would keep the capacity: a 1024 by 768 picture takes 3 MB.
    m_Picture.shrink_to_fit();
    m_iPictureWidth = m_iPictureHeight = 0;
    m_bHasPicture = 0;
}

// ---- Dialog mode -----------------------------------------------------------------------

namespace {

// The HUD, which dialog mode may open or close for the picture.
constexpr int kHudWindow = 1;

CDXForm* RenderDialog()
{
    CBenchApp* app = GetBenchApp();
    return app ? app->m_pRenderDialog : nullptr;
}

}  // namespace

// Draws a still frame without running the simulation. During loading it only clears to black,
// while the idle phase gets the UI without the map.
void DrawFrameForDialog(IDirect3DDevice9* device)
{
    CGameMain* game = g_pGameMain;
    if (!device || !game)
        return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (game->m_iPhase != PHASE_IDLE && game->m_iPhase != PHASE_RUNNING)
        return;
    // Both filters of stage 0 are saved here and put back at the end, since the map is drawn with
    // linear filtering and the UI with point filtering.
    DWORD mag = 0, min = 0;
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
    // While the run goes on, the map under the windows (no clock step, no
    // simulation).
    if (game->m_iPhase == PHASE_RUNNING && g_MapView) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        g_MapView->Draw();
    }
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    // The hook is optional; without it the frame has no UI.
    if (GetEngineHooks().updateFrameUI)
        GetEngineHooks().updateFrameUI(g_BenchResultPanel);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, min);
}

namespace {

// Window 1 (the HUD) opened or closed to `open` when it is not so already.
void SetHudOpen(int open)
{
    if ((IsWindowOpen(kHudWindow) ? 1 : 0) != open)
        SetWindowOpen(kHudWindow, open, g_BenchResultPanel);
}

}  // namespace

// Freezes the game's picture for a dialog. On TRUE with an active state, the caller must later
// restore with the same state; on FALSE the clock, HUD, zoom and scene changes have been undone.
BOOL EnterDialogMode(CDialogModeState* state, int hudMode, float zoom)
{
    if (!state)
        return FALSE;
    // Entering twice with one state changes nothing, so the values saved first are not
    // overwritten.
    if (IsDialogModeActive(state))
        return TRUE;
    CDXForm* form = RenderDialog();
    CGameMain* game = g_pGameMain;
    if (!game || !g_BenchResultPanel || !g_pD3DDevice || !g_pD3DDevice->m_pDevice || !form || !form->m_hWnd)
        return FALSE;
    // Another state already holds the picture. This one stays inactive: it has no device context,
    // and restoring it leaves the outer dialog mode alone.
    if (form->HasPicture())
        return TRUE;
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    // Ending the scene also tells whether one was open: an invalid call means there was none. A
    // scene is then begun in both cases, and m_bSceneWasOpen decides whether it is ended again
    // later.
    HRESULT hr = dev->EndScene();
    if (SUCCEEDED(hr))
        state->m_bSceneWasOpen = 1;
    else if (hr == D3DERR_INVALIDCALL)
        state->m_bSceneWasOpen = 0;
    else
        return FALSE;
    if (FAILED(dev->BeginScene()))
        return FALSE;
    if (FAILED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &state->m_pBackBuffer))) {
        state->m_pBackBuffer = nullptr;
        if (!state->m_bSceneWasOpen)
            dev->EndScene();
        return FALSE;
    }
    // Pause flag and time quantum are both stopped, so that game time stands still while the
    // dialog is up.
    state->m_bSavedClockPause = g_bClockPaused;
    g_bClockPaused = 1;
    state->m_iSavedQuantum = g_iGameTimeQuantum;
    if (g_iGameTimeQuantum > 0)
        g_iGameTimeQuantum = 0;
    state->m_bSavedHud = IsWindowOpen(kHudWindow) ? 1 : 0;
    // 1 opens the HUD and 2 closes it; other values leave it as it is.
    if (hudMode == 1)
        SetHudOpen(1);
    else if (hudMode == 2)
        SetHudOpen(0);
    state->m_fSavedZoom = game->m_fZoom;
    // A zoom of 0 or less keeps the current one. SetZoom clamps, so the picture may use another
    // value than the one asked for.
    if (zoom > 0.0f && zoom != game->m_fZoom)
        game->SetZoom(zoom);
    DrawFrameForDialog(dev);
    // The picture is taken before the surface's context is held: a held
    // context keeps the surface from being read.
    if (form->SetPicture(state->m_pBackBuffer) &&
        SUCCEEDED(state->m_pBackBuffer->GetDC(&state->m_hSurfaceDC)) && state->m_hSurfaceDC) {
        // Set last: with the surface and its context in place, this makes the state count as
        // active.
        state->m_bHasPicture = 1;
        return TRUE;
    }
    // Undoes the steps above. With the back buffer pointer null again, the state reads as inactive
    // and a later restore changes nothing.
    state->m_hSurfaceDC = nullptr;
    form->ClearPicture();
    g_bClockPaused = state->m_bSavedClockPause;
    g_iGameTimeQuantum = state->m_iSavedQuantum;
    SetHudOpen(state->m_bSavedHud);
    if (state->m_fSavedZoom != game->m_fZoom)
        game->SetZoom(state->m_fSavedZoom);
    state->m_pBackBuffer->Release();
    state->m_pBackBuffer = nullptr;
    if (!state->m_bSceneWasOpen)
        dev->EndScene();
    return FALSE;
}

// Puts back what EnterDialogMode changed. An inactive state is only reset, so calling this twice
// or after a failed entry does no harm.
void RestoreFromDialogMode(CDialogModeState* state)
{
    if (!state)
        return;
    if (IsDialogModeActive(state)) {
        if (CDXForm* form = RenderDialog())
            form->ClearPicture();
        SetHudOpen(state->m_bSavedHud);
        g_bClockPaused = state->m_bSavedClockPause;
        g_iGameTimeQuantum = state->m_iSavedQuantum;
        if (g_pGameMain && state->m_fSavedZoom != g_pGameMain->m_fZoom)
            g_pGameMain->SetZoom(state->m_fSavedZoom);
        // The context goes before the surface it belongs to, and before the scene is ended; while
        // it is held the surface cannot be locked.
        state->m_pBackBuffer->ReleaseDC(state->m_hSurfaceDC);
        state->m_hSurfaceDC = nullptr;
        state->m_pBackBuffer->Release();
        state->m_pBackBuffer = nullptr;
        // Ends only a scene that EnterDialogMode itself began; one that was open before stays open
        // for its owner.
        if (!state->m_bSceneWasOpen && g_pD3DDevice && g_pD3DDevice->m_pDevice)
            g_pD3DDevice->m_pDevice->EndScene();
    }
    *state = CDialogModeState{};
}

void LeaveDialogMode(CDialogModeState* state)
{
    RestoreFromDialogMode(state);
}

// Needs the surface, its context and the picture flag together, so a half-made state counts as
// inactive; null is accepted.
BOOL IsDialogModeActive(const CDialogModeState* state)
{
    return state && state->m_pBackBuffer && state->m_hSurfaceDC && state->m_bHasPicture;
}

// The context stays owned by the state: callers draw with it but do not release it, and it ends
// with RestoreFromDialogMode.
HDC GetDialogDC(const CDialogModeState* state)
{
    return IsDialogModeActive(state) ? state->m_hSurfaceDC : nullptr;
}

// Makes a pending repaint happen now, which leads to PaintPicture; if no part of the form is
// invalid, nothing is painted.
void RefreshWindowByHandle(const CDialogModeState* state)
{
    CDXForm* form = RenderDialog();
    if (IsDialogModeActive(state) && form)
        form->UpdateWindow();
}
