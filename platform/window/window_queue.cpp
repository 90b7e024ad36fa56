// The message queue: posting, peeking and taking messages (with WM_PAINT
// and WM_QUIT made when asked for), dispatching and the default window
// procedure.
#include "platform/window/window.h"

#include <algorithm>
#include <cstring>

#include "platform/system/lasterror.h"
#include "platform/window/window_internal.h"

namespace window_impl {

// ---- Queue -----------------------------------------------------------------------------

void Wake()
{
    // Value 0 means no wake event is registered yet, and -1 is what SDL_RegisterEvents returns on
    // failure; neither may be pushed as an event type. A message queued without a wake-up is still
    // found after the short wait in WaitMessage.
    if (!g_videoUp || g_wakeEvent == 0 || g_wakeEvent == static_cast<Uint32>(-1))
        return;
    SDL_Event ev{};
    ev.type = g_wakeEvent;
    SDL_PushEvent(&ev);
}

void Enqueue(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    MSG m{w, msg, wp, lp, SDL_GetTicks(), POINT{0, 0}};
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.push_back(m);
}

// A window filter also admits messages for that window's descendants, but never one with a null
// hwnd. The range is inclusive and 0, 0 means no limit: 0x0200 to 0x020A lets WM_MOUSEWHEEL
// through and stops WM_XBUTTONDOWN (0x020B).
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (filter && !(m.hwnd && IsDescendantOrSelf(m.hwnd, filter)))
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

// Looks in three places in falling priority: posted messages, then the quit flag, then windows
// with an update region. So WM_QUIT arrives only once no posted message matches, and WM_PAINT only
// when nothing else does.
bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    {
        // The mutex is not recursive, so nothing called inside this loop may enqueue a message.
        std::lock_guard<std::mutex> lock(g_queueLock);
        for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
            if (it->hwnd && !Live(it->hwnd))
                continue;
            if (!Matches(*it, filter, lo, hi))
                continue;
            *out = *it;
            // Erasing invalidates the iterator; the return straight after keeps the loop from
            // advancing it.
            if (remove)
                g_queue.erase(it);
            return true;
        }
    }
    // The window filter is not consulted here: a caller asking for one window's messages still
    // gets WM_QUIT.
    if (g_quitPending && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0,
                   SDL_GetTicks(), g_mouse.screen};
        if (remove)
            g_quitPending = false;
        return true;
    }
    if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
        // WM_PAINT is made from the window's state and `remove` has no effect on it, so it comes
        // back on each call until the update region is validated.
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

}  // namespace window_impl

using namespace window_impl;

// ---- Messages ----------------------------------------------------------------------------------------

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    // Must run before the search, so that input the desktop has just delivered can be found by
    // this same call.
    Pump();
    if (!TakeMessage(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return FALSE;
    g_messageTime = msg->time;
    return TRUE;
}

// Returns FALSE for WM_QUIT and -1 for a null record, so a loop testing only for non-zero would
// carry on after -1.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    for (;;) {
        if (PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        WaitMessage();
    }
}

// The null event pointer leaves what SDL has in its own queue for Pump to take. The wait may end
// with no message at hand, so callers have to look again, as GetMessageA does.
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
    return msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    // The window may have been destroyed between taking the message and dispatching it, so it is
    // looked up again.
    if (!msg || !msg->hwnd || !Live(msg->hwnd))
        return 0;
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
    Enqueue(hwnd, msg, wParam, lParam);
    Wake();
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(hwnd, msg, wParam, lParam); }

// Sets a flag instead of queueing, so messages already posted are delivered first. Two calls
// before the flag is taken give one WM_QUIT with the later exit code.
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
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Zero tells the sender that the background was not erased.
    case WM_ERASEBKGND:
        return 0;
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(lParam);
        hwnd->text = t ? t : "";
        // Only a top-level window with its own SDL window has a title to update; for a child the
        // stored text is all that changes.
        if (!hwnd->parent && hwnd->sdl)
            SDL_SetWindowTitle(hwnd->sdl, PlatformWindowTextToUtf8(hwnd->text.c_str()).c_str());
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0)
            return 0;
        // wParam counts the terminator: with "window" and wParam 5, four characters and the NUL
        // are written and 4 is returned. The zero case has to leave earlier, as wParam - 1 would
        // wrap to a huge count.
        size_t n = std::min<size_t>(hwnd->text.size(), wParam - 1);
        std::memcpy(buf, hwnd->text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(hwnd->text.size());
    case WM_ACTIVATE:
        // The high word is non-zero for a minimised window, which gets no focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // Masks off the low four bits, so 0xF062 is still handled as SC_CLOSE (0xF060).
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam says Alt was held. The close goes through WM_SYSCOMMAND and then
        // WM_CLOSE on the top-level window, so its procedure can step in at either message.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (LPARAM{1} << 29)))
            SendMessageA(TopLevel(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_MOUSEWHEEL:
        // Passes the wheel up one parent at a time until a procedure handles it or the top-level
        // window is reached.
        if (hwnd->parent)
            return SendMessageA(hwnd->parent, msg, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}


// Drains the queue without waiting. Taking WM_QUIT clears the flag, so FALSE is reported once for
// each quit and the caller has to act on it then.
BOOL PlatformPumpEvents()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return FALSE;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return TRUE;
}
