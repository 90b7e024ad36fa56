/*
 * Drives the window layer through its Win32-style calls and checks what a window procedure
 * receives. The fixture starts the video layer for each test and makes sure of one window class,
 * whose procedure appends each message to g_log before it answers or passes it on. A typical test
 * creates windows, clears the log, makes a call or posts input, pumps the queue with Drain, and
 * then compares the log or the queried state. Posted input shows its effect only after pumping. A
 * few globals steer the procedure's answers, and SetUp sets them back so that no test inherits
 * them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/afxwin.h"
#include "platform/window/msgbox.h"
#include "platform/window/window.h"
#include "support/put_back.h"

namespace {

// One message as the procedure got it. For messages that carry a pointer, such as WM_SIZING,
// lParam must not be followed later, because the pointed-to data may be gone by then.
struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Holds messages in the order the procedure was entered. It has no lock, so windows of this class
// must get their messages on the test's own thread.
std::vector<Logged> g_log;
// While set, WM_CLOSE is swallowed before the default handling, which would destroy the window.
bool g_refuseClose = false;
// A negative value means that no quit is posted; 0 cannot serve for that because it is a valid
// exit code.
int g_quitCodeOnDestroy = -1;
// Rectangle of the latest WM_PAINT of any window of the class, so read it right after the paint in
// question.
RECT g_lastPaint{};
LONG g_maxWidth = 0;   // WM_SIZING keeps the window this wide at most (0: no limit)

// Logs before it handles. A message sent from inside another one therefore follows it in the log,
// as WM_ERASEBKGND follows the WM_PAINT whose BeginPaint sent it.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    g_log.push_back({hwnd, msg, wParam, lParam});
    switch (msg) {
    case WM_CLOSE:
        if (g_refuseClose)
            return 0;
        break;
    case WM_DESTROY:
        // Runs for children too, since they share the procedure: closing a parent with one child
        // posts the quit twice with the same code.
        if (g_quitCodeOnDestroy >= 0)
            PostQuitMessage(g_quitCodeOnDestroy);
        return 0;
    case WM_SIZING: {
        // lParam points to the proposed window rectangle, and changes made here are what the
        // window layer then applies.
        RECT* r = reinterpret_cast<RECT*>(lParam);
        if (g_maxWidth > 0 && r->right - r->left > g_maxWidth) {
            // The dragged edge gives way and the opposite one stays. With a limit of 500, a left
            // drag proposing 100 to 800 becomes 300 to 800, while a right drag becomes 100 to 600.
            if (wParam == WMSZ_LEFT || wParam == WMSZ_TOPLEFT || wParam == WMSZ_BOTTOMLEFT)
                r->left = r->right - g_maxWidth;
            else
                r->right = r->left + g_maxWidth;
        }
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also validates the window. Without this pair WM_PAINT would stay pending and
        // be delivered again and again.
        BeginPaint(hwnd, &ps);
        g_lastPaint = ps.rcPaint;
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// CreationFailuresAreReported tries the same name in lower case, so the two spellings must be
// changed together.
const char kClass[] = "TestRecordingWindow";

// Every test starts from a fresh video layer on the offscreen driver, so
// that activation and focus follow the program's calls alone.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before PlatformVideoInit, which picks the driver. The last argument overwrites
        // a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(PlatformVideoInit());
        WNDCLASSA probe;
        // Registering a name twice returns 0 and would fail the assertion below, so a class left
        // from an earlier test is used again.
        if (!GetClassInfoA(nullptr, kClass, &probe)) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = kClass;
            ASSERT_NE(RegisterClassA(&wc), 0);
        }
        g_log.clear();
        g_refuseClose = false;
        g_quitCodeOnDestroy = -1;
        g_maxWidth = 0;
    }
    // Also disposes of windows a test left open. One test shuts the video down itself, so this
    // call has to work a second time.
    void TearDown() override { PlatformVideoQuit(); }

    // Takes the client size and asks for the outer size that yields it. AdjustWindowRectEx moves
    // left and top below zero, so the outer width is right - left and not right alone. The default
    // style lacks WS_VISIBLE, so the window stays hidden until ShowWindow.
    static HWND MakeTop(int clientW, int clientH, DWORD style = WS_OVERLAPPEDWINDOW, int x = 100, int y = 80)
    {
        RECT r{0, 0, clientW, clientH};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        return CreateWindowExA(0, kClass, "test", style, x, y, r.right - r.left, r.bottom - r.top, nullptr,
                               nullptr, nullptr, nullptr);
    }
    // The position is relative to the parent's client area. Unlike the windows of MakeTop, a child
    // is made with WS_VISIBLE.
    static HWND MakeChild(HWND parent, int x, int y, int w, int h)
    {
        return CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr,
                               nullptr);
    }
    // Dispatches what waits, WM_PAINT included, until nothing is left.
    static void Drain()
    {
        MSG msg;
        // The guard ends the loop if a window never validates itself, since its WM_PAINT would
        // otherwise come back without end.
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            // The quit message is consumed here, so a later loop in the same test will not see it.
            if (msg.message == WM_QUIT)
                break;
            // Turns key messages into character messages where they apply, as a program's own loop
            // does.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    static std::vector<UINT> MessagesTo(HWND hwnd)
    {
        std::vector<UINT> out;
        for (const Logged& l : g_log)
            if (l.hwnd == hwnd)
                out.push_back(l.msg);
        return out;
    }
    // Keeps the order of the log, not that of the list. A kind named twice in the list would put
    // its messages in twice.
    static std::vector<Logged> Only(std::initializer_list<UINT> kinds)
    {
        std::vector<Logged> out;
        for (const Logged& l : g_log)
            for (UINT k : kinds)
                if (l.msg == k)
                    out.push_back(l);
        return out;
    }
};

TEST_F(WindowTest, CreationSendsCreateThenSizeAndClientRectMatchesTheRequest)
{
    struct Case {
        DWORD style;
        int w, h;
    };
    // A full frame, no frame at all, and a caption without a sizing border: the requested client
    // size must come out exactly in each.
    const Case cases[] = {{WS_OVERLAPPEDWINDOW, 640, 480}, {WS_POPUP, 1024, 768},
                          {WS_CAPTION | WS_SYSMENU, 320, 200}};
    for (const Case& c : cases) {
        g_log.clear();
        HWND w = MakeTop(c.w, c.h, c.style);
        ASSERT_NE(w, nullptr);
        RECT client;
        ASSERT_TRUE(GetClientRect(w, &client));
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.top, 0);
        EXPECT_EQ(client.right, c.w) << std::hex << c.style;
        EXPECT_EQ(client.bottom, c.h) << std::hex << c.style;

        // The expected outer size comes from the same adjustment MakeTop uses, so no frame widths
        // are written into the test.
        RECT expect{0, 0, c.w, c.h};
        AdjustWindowRectEx(&expect, c.style, FALSE, 0);
        RECT win;
        ASSERT_TRUE(GetWindowRect(w, &win));
        EXPECT_EQ(win.left, 100);
        EXPECT_EQ(win.top, 80);
        EXPECT_EQ(win.right - win.left, expect.right - expect.left);
        EXPECT_EQ(win.bottom - win.top, expect.bottom - expect.top);

        // WM_NCCREATE and WM_CREATE must be the first two; WM_SIZE may come anywhere after them,
        // but only once.
        std::vector<UINT> seq = MessagesTo(w);
        ASSERT_GE(seq.size(), 3u);
        EXPECT_EQ(seq[0], WM_NCCREATE);
        EXPECT_EQ(seq[1], WM_CREATE);
        auto sizes = Only({WM_SIZE});
        ASSERT_EQ(sizes.size(), 1u);
        // WM_SIZE packs the client width into the low word of lParam and the height into the high
        // word.
        EXPECT_EQ(GET_X_LPARAM(sizes[0].lParam), c.w);
        EXPECT_EQ(GET_Y_LPARAM(sizes[0].lParam), c.h);
        EXPECT_FALSE(IsWindowVisible(w));
        DestroyWindow(w);
    }
}

TEST_F(WindowTest, ChildGeometryAndCoordinateConversion)
{
    HWND top = MakeTop(640, 480);
    HWND child = MakeChild(top, 30, 40, 200, 100);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), top);
    RECT c;
    GetClientRect(child, &c);
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(c.bottom, 100);

    POINT topOrigin{0, 0};
    ClientToScreen(top, &topOrigin);
    RECT win;
    GetWindowRect(top, &win);
    // Adjusting an empty rectangle gives the bare frame: left and top are the negative border
    // widths. Subtracting them from the window's corner leads to the client origin.
    RECT adj{0, 0, 0, 0};
    AdjustWindowRectEx(&adj, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(topOrigin.x, win.left - adj.left);
    EXPECT_EQ(topOrigin.y, win.top - adj.top);

    POINT p{5, 7};
    ClientToScreen(child, &p);
    // The child sits at (30, 40) in the parent's client area, so its point (5, 7) is (35, 47) from
    // the parent's client origin.
    EXPECT_EQ(p.x, topOrigin.x + 35);
    EXPECT_EQ(p.y, topOrigin.y + 47);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 7);

    RECT cw;
    GetWindowRect(child, &cw);
    EXPECT_EQ(cw.left, topOrigin.x + 30);
    // The child's top at 40 plus its height of 100.
    EXPECT_EQ(cw.bottom, topOrigin.y + 140);
}

TEST_F(WindowTest, ScreenMetricsWorkAreaAndDisplayChange)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right - work.left, 1024);
    EXPECT_EQ(work.bottom - work.top, 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1024);
    // The client area of a maximised window is the screen less the caption bar.
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 768 - GetSystemMetrics(SM_CYCAPTION));
    RECT desk;
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desk));
    EXPECT_EQ(desk.right, 1024);
    EXPECT_EQ(desk.bottom, 768);
    EXPECT_FALSE(SystemParametersInfoA(0xFFFF, 0, &work, 0));

    HWND a = MakeTop(200, 100);
    // Present only to show that a child is passed over when the screen size changes.
    HWND child = MakeChild(a, 0, 0, 10, 10);
    g_log.clear();
    PlatformSetOffscreenScreenSize(1920, 1200);
    auto changes = Only({WM_DISPLAYCHANGE});
    ASSERT_EQ(changes.size(), 1u) << "top-level windows only";
    EXPECT_EQ(changes[0].hwnd, a);
    // For WM_DISPLAYCHANGE wParam is the colour depth in bits per pixel; the new width and height
    // are packed into lParam.
    EXPECT_EQ(changes[0].wParam, 32u);
    EXPECT_EQ(GET_X_LPARAM(changes[0].lParam), 1920);
    EXPECT_EQ(GET_Y_LPARAM(changes[0].lParam), 1200);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1200);
    g_log.clear();
    PlatformSetOffscreenScreenSize(1920, 1200);
    EXPECT_TRUE(Only({WM_DISPLAYCHANGE}).empty()) << "no change, no message";
    (void)child;
}

TEST_F(WindowTest, CloseRequestGoesThroughTheWindowProcedure)
{
    HWND w = MakeTop(320, 240);
    HWND child = MakeChild(w, 0, 0, 50, 50);
    // First a refused close, then an accepted one: the request itself must not destroy anything,
    // only the procedure's answer may.
    g_refuseClose = true;
    ASSERT_TRUE(PostMessageA(w, WM_CLOSE, 0, 0));
    Drain();
    EXPECT_EQ(Only({WM_CLOSE}).size(), 1u);
    EXPECT_TRUE(IsWindow(w)) << "a refused close leaves the window";

    g_log.clear();
    g_refuseClose = false;
    g_quitCodeOnDestroy = 3;
    PostMessageA(w, WM_CLOSE, 0, 0);
    PostMessageA(w, WM_USER + 9, 0, 0);   // dropped with the window
    MSG msg;
    int dispatched = 0;
    BOOL got;
    // GetMessageA returns 0 for WM_QUIT, which ends the loop. If the bound of 100 ended it
    // instead, got would still be positive and the check below would fail.
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0 && ++dispatched < 100)
        DispatchMessageA(&msg);
    EXPECT_EQ(got, FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(child));
    // Parent's WM_DESTROY first, then the child's; WM_NCDESTROY the other way.
    std::vector<std::pair<HWND, UINT>> seq;
    // Other messages are left out, so the comparison does not depend on what else is sent while a
    // window goes down. WM_USER + 9 is let through to prove that it never arrived.
    for (const Logged& l : g_log)
        if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY || l.msg == WM_CLOSE || l.msg == WM_USER + 9)
            seq.push_back({l.hwnd, l.msg});
    std::vector<std::pair<HWND, UINT>> expect{
        {w, WM_CLOSE}, {w, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {w, WM_NCDESTROY}};
    EXPECT_EQ(seq, expect);
    // A handle must stay recognisable as dead: both calls fail cleanly instead of acting on the
    // old window.
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0)) << "no posting to a destroyed window";
}

TEST_F(WindowTest, PostedMessagesKeepTheirOrderAndFilters)
{
    HWND a = MakeTop(100, 100);
    HWND b = MakeTop(100, 100);
    HWND achild = MakeChild(a, 0, 0, 10, 10);
    // Takes away whatever creation left in the queue, so the five messages below are the only ones
    // waiting. Their wParam values, 11 to 15, tell them apart.
    Drain();
    PostMessageA(a, WM_USER + 1, 11, 0);
    PostMessageA(b, WM_USER + 2, 12, 0);
    PostMessageA(nullptr, WM_APP + 3, 13, 0);
    PostMessageA(achild, WM_USER + 4, 14, 0);
    PostMessageA(a, WM_USER + 5, 15, 0);

    MSG m;
    // No removal: the head stays.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 11u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 11u);
    // A window filter takes that window and its children, in order.
    ASSERT_TRUE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 11u);
    // Messages 12 and 13 are ahead in the queue but belong to another window and to no window, so
    // the filter passes over them and leaves them in place.
    ASSERT_TRUE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 14u);
    EXPECT_EQ(m.hwnd, achild);
    // A range filter.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(m.wParam, 13u);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(DispatchMessageA(&m), 0) << "thread messages have no window";
    // The rest in posting order; WM_QUIT after them, before any paint.
    PostQuitMessage(7);
    // Makes a paint pending before the queue is emptied, so that posted messages, quit and paint
    // all compete.
    InvalidateRect(a, nullptr, FALSE);
    ShowWindow(a, SW_SHOWNA);
    std::vector<WPARAM> rest;
    // Message 12 and message 15 are left by now. The loop stops with WM_QUIT still in m, which the
    // checks below read.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT)
        rest.push_back(m.wParam);
    EXPECT_EQ(rest, (std::vector<WPARAM>{12, 15}));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    // The quit is handed out once; after that the same queue goes on and delivers the paint.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, a);
}

TEST_F(WindowTest, MessagesPostedByAnotherThreadWakeTheWaitingLoop)
{
    HWND w = MakeTop(100, 100);
    Drain();
    // Only posting happens on the second thread. Dispatching stays out of it, because the log is
    // not locked.
    std::thread poster([w] {
        for (WPARAM i = 1; i <= 50; ++i)
            PostMessageA(w, WM_APP + 1, i, 0);
    });
    std::vector<WPARAM> got;
    MSG m;
    // GetMessageA blocks while the queue is empty, so a post that failed to wake it would hang the
    // test here. Other messages are skipped and not counted.
    while (got.size() < 50 && GetMessageA(&m, nullptr, 0, 0) > 0)
        if (m.message == WM_APP + 1)
            got.push_back(m.wParam);
    poster.join();
    ASSERT_EQ(got.size(), 50u);
    // The values run from 1 to 50, so entry i must hold i + 1: none lost, none doubled and none
    // out of order.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], i + 1);
}

TEST_F(WindowTest, PaintComesWhenInvalidAndStopsWhenValidated)
{
    HWND w = MakeTop(300, 200);
    MSG m;
    InvalidateRect(w, nullptr, TRUE);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "hidden windows do not paint";
    // ShowWindow returns whether the window was visible before, hence FALSE on the first showing.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(w));
    Drain();
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));

    g_log.clear();
    // Two separate areas that are painted together. Their bounding box is (10, 5, 60, 30): left
    // and bottom come one from each, top and right from the second.
    RECT r1{10, 10, 20, 20}, r2{50, 5, 60, 30};
    InvalidateRect(w, &r1, TRUE);
    InvalidateRect(w, &r2, FALSE);
    RECT upd;
    EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    // WM_PAINT is not taken away by PM_REMOVE: it stays until validated.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessageA(&m);
    EXPECT_EQ(g_lastPaint.left, 10);
    EXPECT_EQ(g_lastPaint.top, 5);
    EXPECT_EQ(g_lastPaint.right, 60);
    EXPECT_EQ(g_lastPaint.bottom, 30);
    // Only the first of the two calls asked for erasing, yet the combined paint erases once. The
    // erase is sent by BeginPaint, so it comes after WM_PAINT.
    EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));

    // UpdateWindow paints at once; with nothing invalid it sends nothing.
    g_log.clear();
    UpdateWindow(w);
    EXPECT_TRUE(g_log.empty());
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    // Invalidated without the erase flag, so WM_ERASEBKGND must not appear this time.
    EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_PAINT}));
    EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE));

    // RedrawWindow with all children reaches a child too.
    HWND child = MakeChild(w, 0, 0, 30, 30);
    Drain();
    g_log.clear();
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // One paint for the window and one for its child, both done before RedrawWindow returns
    // because of RDW_UPDATENOW.
    EXPECT_EQ(Only({WM_PAINT}).size(), 2u);
    EXPECT_FALSE(GetUpdateRect(child, &upd, FALSE));
}

TEST_F(WindowTest, MoveAndResizeReportSizeAndMove)
{
    HWND w = MakeTop(400, 300);
    g_log.clear();
    // With both moving and sizing switched off nothing changes, and so not a single message may be
    // sent.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(g_log.empty());

    RECT want{0, 0, 500, 350};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // MoveWindow takes the outer size, so the wanted client size of 500 by 350 is adjusted first;
    // WM_SIZE then reports the client size.
    ASSERT_TRUE(MoveWindow(w, 20, 30, want.right - want.left, want.bottom - want.top, TRUE));
    auto sizes = Only({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(GET_X_LPARAM(sizes[0].lParam), 500);
    EXPECT_EQ(GET_Y_LPARAM(sizes[0].lParam), 350);
    EXPECT_EQ(Only({WM_MOVE}).size(), 1u);
    RECT win;
    GetWindowRect(w, &win);
    EXPECT_EQ(win.left, 20);
    EXPECT_EQ(win.top, 30);

    // Move only: no WM_SIZE.
    g_log.clear();
    // The zero width and height are ignored because of SWP_NOSIZE; they must not shrink the
    // window.
    SetWindowPos(w, nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(Only({WM_SIZE}).empty());
    EXPECT_EQ(Only({WM_MOVE}).size(), 1u);

    // A child resized through SetWindowPos.
    HWND child = MakeChild(w, 0, 0, 10, 10);
    g_log.clear();
    SetWindowPos(child, nullptr, 0, 0, 64, 48, SWP_NOMOVE | SWP_NOZORDER);
    sizes = Only({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].hwnd, child);
    EXPECT_EQ(GET_X_LPARAM(sizes[0].lParam), 64);
}

TEST_F(WindowTest, PlacementMaximiseAndRestore)
{
    HWND w = MakeTop(400, 300);
    ShowWindow(w, SW_SHOW);
    WINDOWPLACEMENT wp{};
    // The length has to be filled in, or the placement is refused, as the end of this test shows.
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{50, 60, 650, 460};
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    RECT win;
    GetWindowRect(w, &win);
    EXPECT_EQ(win.left, 50);
    EXPECT_EQ(win.top, 60);
    EXPECT_EQ(win.right, 650);
    EXPECT_EQ(win.bottom, 460);

    g_log.clear();
    ShowWindow(w, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_MAXIMIZE);
    RECT client;
    GetClientRect(w, &client);
    // Ties the two together: a maximised window's client area must agree with the full-screen
    // metrics.
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXFULLSCREEN));
    EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYFULLSCREEN));
    auto sizes = Only({WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    // Only the last WM_SIZE counts, since reaching the maximised state may take more than one
    // step.
    EXPECT_EQ(sizes.back().wParam, SIZE_MAXIMIZED);

    WINDOWPLACEMENT got{};
    got.length = sizeof got;
    ASSERT_TRUE(GetWindowPlacement(w, &got));
    EXPECT_EQ(got.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // While maximised, the placement still reports the normal rectangle. Restoring depends on it,
    // as the checks after SC_RESTORE show.
    EXPECT_EQ(got.rcNormalPosition.left, 50);
    EXPECT_EQ(got.rcNormalPosition.bottom, 460);

    // The system command path restores (as a posted SC_RESTORE would).
    SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &win);
    EXPECT_EQ(win.left, 50);
    EXPECT_EQ(win.right, 650);

    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));

    wp.length = 0;
    EXPECT_FALSE(SetWindowPlacement(w, &wp)) << "a placement without its length is refused";
}

TEST_F(WindowTest, StyleTextAndTopmost)
{
    HWND w = MakeTop(200, 150);
    SetWindowTextA(w, "Tessaron Bench Mark Test  Version 1.0.0.0");
    char buf[16];
    // A 16-byte buffer takes 15 characters and the terminator, and the return value leaves the
    // terminator out. The length call below reports the full 41 characters.
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "Tessaron Bench ");
    EXPECT_EQ(GetWindowTextLengthA(w), 41);

    RECT before;
    GetClientRect(w, &before);
    // Replaces the whole style word. WS_VISIBLE has to be included, or the window would count as
    // hidden.
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & WS_CAPTION, 0u);
    RECT after;
    GetClientRect(w, &after);
    EXPECT_EQ(after.right, before.right) << "the client keeps its size";
    RECT win;
    GetWindowRect(w, &win);
    // The client area keeps its size and the frame is gone, so the outer width shrinks to the
    // client width.
    EXPECT_EQ(win.right - win.left, after.right) << "no frame around a popup";

    // The topmost state is set through the z-order argument, so SWP_NOZORDER must not be among the
    // flags.
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);

    LONG_PTR cookie = 0x1234;
    SetWindowLongPtrA(w, GWLP_USERDATA, cookie);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), cookie);
}

TEST_F(WindowTest, ActivationAndFocusMessages)
{
    HWND w = MakeTop(200, 150);
    HWND child = MakeChild(w, 0, 0, 50, 50);
    // Creating windows must not activate anything; the order checked below starts from no active
    // window and no focus.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    g_log.clear();
    ASSERT_TRUE(SetForegroundWindow(w));
    std::vector<std::pair<UINT, WPARAM>> seq;
    for (const Logged& l : g_log)
        seq.push_back({l.msg, l.wParam});
    // The application comes first, then the window, then the focus. The wParam of WM_SETFOCUS is
    // the window losing the focus, here none.
    std::vector<std::pair<UINT, WPARAM>> expect{
        {WM_ACTIVATEAPP, TRUE}, {WM_ACTIVATE, WA_ACTIVE}, {WM_SETFOCUS, 0}};
    EXPECT_EQ(seq, expect);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(GetFocus(), w);

    g_log.clear();
    // SetFocus returns the previous focus window.
    EXPECT_EQ(SetFocus(child), w);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].hwnd, w);
    EXPECT_EQ(g_log[0].msg, WM_KILLFOCUS);
    // Each focus message names the other side: WM_KILLFOCUS carries the window that gains the
    // focus.
    EXPECT_EQ(g_log[0].wParam, reinterpret_cast<WPARAM>(child));
    EXPECT_EQ(g_log[1].hwnd, child);
    EXPECT_EQ(g_log[1].msg, WM_SETFOCUS);
    EXPECT_EQ(GetFocus(), child);

    // Destroying the active window takes focus and activation away first.
    g_log.clear();
    DestroyWindow(w);
    std::vector<UINT> kinds;
    for (const Logged& l : g_log)
        if (l.msg == WM_KILLFOCUS || l.msg == WM_ACTIVATE || l.msg == WM_ACTIVATEAPP || l.msg == WM_DESTROY)
            kinds.push_back(l.msg);
    // The first three undo the activation in reverse. The two WM_DESTROY at the end are the
    // window's and its child's.
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP, WM_DESTROY, WM_DESTROY}));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, KeyboardInputReachesTheFocusWindowAndTheKeyState)
{
    HWND w = MakeTop(200, 150);
    HWND child = MakeChild(w, 0, 0, 50, 50);
    SetForegroundWindow(w);
    SetFocus(child);
    Drain();
    g_log.clear();

    // Key numbers of the input functions and of the keyboard state array, not virtual key codes:
    // key 4 goes in and arrives as 'A' in wParam.
    constexpr int kKeyA = 4, kEscape = 41, kLeftAlt = 226, kF4 = 61;
    PlatformPostKeyInput(kKeyA, TRUE);
    Drain();
    auto keys = Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].hwnd, child);
    EXPECT_EQ(keys[0].msg, WM_KEYDOWN);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>('A'));
    // The low word of lParam is the repeat count, 1 for a single press.
    EXPECT_EQ(keys[0].lParam & 0xFFFF, 1);
    EXPECT_TRUE(GetKeyState('A') & 0x8000);
    BYTE state[PLATFORM_KEY_COUNT];
    PlatformGetKeyboardState(state);
    // The state array is indexed by the input key number, while GetKeyState takes the virtual key
    // code. Both have to show the same press.
    EXPECT_EQ(state[kKeyA], 0x80);

    g_log.clear();
    PlatformPostKeyInput(kKeyA, FALSE);
    PlatformPostKeyInput(kEscape, TRUE);
    Drain();
    keys = Only({WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].msg, WM_KEYUP);
    // Bit 31 of lParam is set for a release and clear for a press.
    EXPECT_NE(keys[0].lParam & (LPARAM{1} << 31), 0) << "transition bit";
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_FALSE(GetKeyState('A') & 0x8000);
    PlatformPostKeyInput(kEscape, FALSE);

    // Typed text arrives as cp932 bytes: "a" then the two bytes of "\u3042".
    g_log.clear();
    PlatformPostTextInput("a\u3042");
    Drain();
    auto chars = Only({WM_CHAR});
    // One WM_CHAR per byte, not per character: one for "a" and two for the kana, 0x82 and 0xA0.
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(chars[1].wParam, 0x82u);
    EXPECT_EQ(chars[2].wParam, 0xA0u);
    EXPECT_EQ(chars[2].hwnd, child);

    // Alt+F4 arrives as a system key and closes the window by default.
    g_log.clear();
    // With Alt down, both presses arrive as WM_SYSKEYDOWN. The procedure leaves them to the
    // default handling, which turns Alt+F4 into a close request.
    PlatformPostKeyInput(kLeftAlt, TRUE);
    PlatformPostKeyInput(kF4, TRUE);
    Drain();
    keys = Only({WM_SYSKEYDOWN});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_EQ(Only({WM_CLOSE}).size(), 1u);
    EXPECT_FALSE(IsWindow(w));
    PlatformGetKeyboardState(state);
    // No release of Alt was posted, so only the loss of activation can have cleared it.
    EXPECT_EQ(state[kLeftAlt], 0) << "losing activation clears the keys";
}

TEST_F(WindowTest, MouseInputHitsTheTopmostChildAndAccumulatesMotion)
{
    HWND w = MakeTop(400, 300);
    ShowWindow(w, SW_SHOW);
    // The first child fills the client area and the second lies over part of it, so a click at
    // (50, 60) is inside both and must go to the upper one.
    HWND under = MakeChild(w, 0, 0, 400, 300);
    HWND over = MakeChild(w, 40, 20, 100, 100);
    SetForegroundWindow(w);
    Drain();
    PlatformMouseState first;
    // This read empties the motion gathered so far and keeps the starting position for the sums
    // below.
    PlatformReadMouse(&first);
    g_log.clear();

    PlatformPostMouseInput(w, 50, 60, 1, TRUE);
    Drain();
    auto downs = Only({WM_LBUTTONDOWN});
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, over);
    // The second child starts at (40, 20), so (50, 60) in the parent is (10, 40) in the child.
    EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 40);
    EXPECT_TRUE(downs[0].wParam & MK_LBUTTON);
    EXPECT_TRUE(GetKeyState(VK_LBUTTON) & 0x8000);

    g_log.clear();
    PlatformPostMouseInput(w, 300, 250, 1, FALSE);
    Drain();
    auto ups = Only({WM_LBUTTONUP});
    ASSERT_EQ(ups.size(), 1u);
    // The release at (300, 250) is outside the upper child, so it goes to the window under the
    // pointer and not to the one that got the press.
    EXPECT_EQ(ups[0].hwnd, under);
    EXPECT_EQ(GET_X_LPARAM(ups[0].lParam), 300);

    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    PlatformMouseState ms;
    PlatformReadMouse(&ms);
    EXPECT_EQ(ms.screen.x, origin.x + 300);
    EXPECT_EQ(ms.screen.y, origin.y + 250);
    EXPECT_EQ(ms.buttons[0], 0);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, ms.screen.x);
    // Two events lie between the reads, so the sum runs from the first recorded position to the
    // last, whatever the stop in between.
    EXPECT_EQ(ms.dx, origin.x + 300 - first.screen.x) << "motion adds up between reads";
    EXPECT_EQ(ms.dy, origin.y + 250 - first.screen.y);
    PlatformReadMouse(&ms);
    EXPECT_EQ(ms.dx, 0) << "motion is cleared by the read";

    // The wheel follows the focus and not the pointer, which is over the other child at this
    // moment.
    SetFocus(over);
    g_log.clear();
    PlatformPostWheelInput(w, -2);
    Drain();
    PlatformReadMouse(&ms);
    EXPECT_EQ(ms.wheel, -2 * WHEEL_DELTA);
    auto wheels = Only({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 2u) << "to the focus window, then up to its parent by default";
    EXPECT_EQ(wheels[0].hwnd, over);
    EXPECT_EQ(wheels[1].hwnd, w);
    // Two notches down give -2 * 120 = -240 in a single message.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -2 * WHEEL_DELTA);
}

// A desktop box that stays open until it is dismissed.
struct OpenBox {
    // Static because MessageBoxDesktop is filled with plain functions, which have no object to
    // work on. The lock guards the counter and both flags.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline int shown = 0;
    static inline bool open = false, dismissed = false;
    // Plays a box on the desktop. Waiting releases the lock, so Dismiss can get in from another
    // thread. The return value -1 stands for a box closed without a button.
    static int Show(const char*, const char*, UINT)
    {
        std::unique_lock<std::mutex> hold(lock);
        ++shown;
        open = true;
        changed.notify_all();
        changed.wait(hold, [] { return dismissed; });
        open = false;
        return -1;
    }
    // The flag stays set until it is put back, so a dismissal that comes before the wait is not
    // lost: Show would then return at once.
    static void Dismiss()
    {
        std::lock_guard<std::mutex> hold(lock);
        dismissed = true;
        changed.notify_all();
    }
};

// A close request that comes while a message box is open ends the box as
// closed without a button; the request stays pending and reaches the main
// window through the program's close path, and no box is shown meanwhile.
TEST_F(WindowTest, ACloseRequestEndsAnOpenMessageBoxAndThenClosesTheProgram)
{
    const MessageBoxDesktop desktop{&OpenBox::Show, &OpenBox::Dismiss};
    // The registered desktop and the static flags outlive this test, so they have to be put back
    // for the next one.
    const PutBack box([] {
        PlatformSetMessageBoxDesktop(nullptr);
        std::lock_guard<std::mutex> hold(OpenBox::lock);
        OpenBox::shown = 0;
        OpenBox::open = OpenBox::dismissed = false;
    });
    PlatformSetMessageBoxDesktop(&desktop);
    // Must come before the signal is raised, because the default action of SIGTERM ends the
    // process.
    PlatformInstallCloseSignals();
    // MessageBoxA blocks the test's thread, so the signal has to come from a second one. It is
    // raised with the lock still held, so Dismiss gets in only after this thread lets go.
    std::thread terminate([] {
        std::unique_lock<std::mutex> hold(OpenBox::lock);
        // Only a hang keeps the box from opening this long.
        if (OpenBox::changed.wait_for(hold, std::chrono::seconds(30), [] { return OpenBox::open; }))
            std::raise(SIGTERM);
    });
    const int answer = MessageBoxA(nullptr, "the file could not be read", "OPEN Error", MB_OKCANCEL);
    terminate.join();
    // A box with a Cancel button reports Cancel when it is closed without a button.
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(OpenBox::dismissed);
    EXPECT_TRUE(PlatformCloseRequestPending());
    // While the program closes, a box answers at once, without a button.
    EXPECT_EQ(MessageBoxA(nullptr, "another", "OPEN Error", MB_OK), IDOK);
    // Still 1: the second call was answered without reaching Show.
    EXPECT_EQ(OpenBox::shown, 1);
    PlatformSetMessageBoxDesktop(nullptr);

    HWND main = MakeTop(100, 100);
    PlatformSetMainWindow(main);
    // Refusing keeps the window alive, so the single WM_CLOSE can be checked. The request counts
    // as delivered all the same, and the pending flag is cleared.
    g_refuseClose = true;
    Drain();
    EXPECT_FALSE(PlatformCloseRequestPending());
    ASSERT_EQ(Only({WM_CLOSE}).size(), 1u);
    DestroyWindow(main);
}

TEST_F(WindowTest, SignalBecomesACloseRequestForTheMainWindow)
{
    PlatformInstallCloseSignals();
    // raise returns only after the handler has run, so the flag can be checked straight away.
    std::raise(SIGTERM);
    EXPECT_TRUE(PlatformCloseRequestPending());
    // No window yet: the request waits.
    Drain();
    EXPECT_TRUE(PlatformCloseRequestPending());

    // Created before the main window, so a request that simply went to the first top-level window
    // would show up here.
    HWND other = MakeTop(100, 100);
    HWND main = MakeTop(100, 100);
    PlatformSetMainWindow(main);
    EXPECT_EQ(PlatformGetMainWindow(), main);
    g_refuseClose = true;
    Drain();
    EXPECT_FALSE(PlatformCloseRequestPending());
    auto closes = Only({WM_CLOSE});
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, main);
    EXPECT_TRUE(IsWindow(main)) << "the procedure refused";

    g_log.clear();
    g_refuseClose = false;
    g_quitCodeOnDestroy = 0;
    // SIGINT has to take the same path as SIGTERM. This time the close is accepted and ends the
    // message loop.
    std::raise(SIGINT);
    MSG msg;
    int guard = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && ++guard < 100)
        DispatchMessageA(&msg);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(IsWindow(other));
    EXPECT_EQ(PlatformGetMainWindow(), other) << "falls back to the first top-level window";
}

TEST_F(WindowTest, DesktopCloseQuitAndExposure)
{
    HWND main = MakeTop(200, 100);
    HWND other = MakeTop(200, 100);
    HWND child = MakeChild(main, 0, 0, 20, 20);
    ShowWindow(main, SW_SHOWNA);
    ShowWindow(other, SW_SHOWNA);
    PlatformSetMainWindow(main);
    Drain();

    g_log.clear();
    // A close from the desktop concerns the window it names, even when another one is the main
    // window.
    PlatformPostDesktopEvent(other, PLATFORM_DESKTOP_CLOSE);
    Drain();
    auto closes = Only({WM_CLOSE});
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, other);
    EXPECT_FALSE(IsWindow(other));

    g_log.clear();
    g_refuseClose = true;
    // A quit names no window, so the null handle is deliberate and the main window gets the
    // request.
    PlatformPostDesktopEvent(nullptr, PLATFORM_DESKTOP_QUIT);
    Drain();
    closes = Only({WM_CLOSE});
    ASSERT_EQ(closes.size(), 1u) << "the session's quit asks the main window";
    EXPECT_EQ(closes[0].hwnd, main);
    EXPECT_TRUE(IsWindow(main));

    g_log.clear();
    PlatformPostDesktopEvent(main, PLATFORM_DESKTOP_EXPOSED);
    Drain();
    auto paints = Only({WM_PAINT});
    // The exposed window and its visible child are both painted, the parent first so that the
    // child ends up on top.
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].hwnd, main);
    EXPECT_EQ(paints[1].hwnd, child);
}

// A window's device context keeps a picture; a window still open when the
// video goes takes its picture along.
TEST_F(WindowTest, APictureGoesWithItsWindowAlsoWhenTheVideoGoes)
{
    HWND w = MakeTop(64, 48);
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    // The bitmap handle is kept past ReleaseDC so that its fate can be checked after the window is
    // gone.
    const HGDIOBJ picture = GetCurrentObject(dc, OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(picture), OBJ_BITMAP);
    ReleaseDC(w, dc);
    PlatformVideoQuit();
    // A type of 0 means that the handle no longer names an object.
    EXPECT_EQ(GetObjectType(picture), 0u) << "the picture of a window freed with the video";
}

TEST_F(WindowTest, DesktopFocusDrivesActivation)
{
    HWND w = MakeTop(200, 100);
    ShowWindow(w, SW_SHOWNA);
    Drain();
    g_log.clear();
    PlatformPostDesktopEvent(w, PLATFORM_DESKTOP_FOCUS_GAINED);
    Drain();
    // The same order as with SetForegroundWindow, here started by the desktop.
    EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetActiveWindow(), w);

    constexpr int kKeyB = 5;
    // The key is left down on purpose: after the focus is lost it must read as up without any
    // release.
    PlatformPostKeyInput(kKeyB, TRUE);
    Drain();
    EXPECT_TRUE(GetKeyState('B') & 0x8000);

    g_log.clear();
    PlatformPostDesktopEvent(w, PLATFORM_DESKTOP_FOCUS_LOST);
    Drain();
    std::vector<std::pair<UINT, WPARAM>> seq;
    for (const Logged& l : g_log)
        seq.push_back({l.msg, l.msg == WM_KILLFOCUS ? 0 : l.wParam});
    // Leaving runs in a different order from destroying the active window: here WM_KILLFOCUS comes
    // last. Its wParam is set to 0 while the list is built, so that it takes no part in the
    // comparison.
    std::vector<std::pair<UINT, WPARAM>> expect{
        {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, FALSE}, {WM_KILLFOCUS, 0}};
    EXPECT_EQ(seq, expect);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(GetKeyState('B') & 0x8000) << "keys read as up after the program lost the focus";

    // Focus that leaves and comes back within one batch changes nothing.
    PlatformPostDesktopEvent(w, PLATFORM_DESKTOP_FOCUS_GAINED);
    Drain();
    g_log.clear();
    PlatformPostDesktopEvent(w, PLATFORM_DESKTOP_FOCUS_LOST);
    PlatformPostDesktopEvent(w, PLATFORM_DESKTOP_FOCUS_GAINED);
    // Both events are taken in one pump and only the end result counts, so the window stays active
    // without any message.
    Drain();
    EXPECT_TRUE(Only({WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS}).empty());
    EXPECT_EQ(GetActiveWindow(), w);
}

TEST_F(WindowTest, DesktopResizeGoesThroughSizingWithTheDraggedEdge)
{
    RECT in{0, 0, 0, 0};
    AdjustWindowRectEx(&in, WS_OVERLAPPEDWINDOW, FALSE, 0);   // negative left/top: the frame
    const LONG maxWidth = 500;
    struct Case {
        const char* what;
        int dx, dy, dw, dh;      // change of the client rectangle
        WPARAM edge;
        bool keepRight;          // the clamp keeps the right edge (left edges)
    };
    // With 300 added to a client width of 400 the proposal passes the limit of 500 and the clamp
    // has to act. The edge follows from the change alone: x falling by as much as the width grows
    // means the left edge was dragged.
    const Case cases[] = {
        {"left edge", -300, 0, 300, 0, WMSZ_LEFT, true},
        {"right edge", 0, 0, 300, 0, WMSZ_RIGHT, false},
        {"bottom edge", 0, 0, 0, 50, WMSZ_BOTTOM, false},
        {"top-left corner", -300, -20, 300, 20, WMSZ_TOPLEFT, true},
        {"bottom-right corner", 0, 0, 300, 40, WMSZ_BOTTOMRIGHT, false},
    };
    for (const Case& c : cases) {
        // Starts at x = 400 so that a left edge moved by 300 stays on the screen.
        HWND w = MakeTop(400, 300, WS_OVERLAPPEDWINDOW, 400, 200);
        ShowWindow(w, SW_SHOWNA);
        Drain();
        POINT o{0, 0};
        ClientToScreen(w, &o);
        RECT before;
        GetWindowRect(w, &before);
        g_log.clear();
        g_maxWidth = maxWidth;
        // The desktop reports the client rectangle in screen coordinates, hence the client origin
        // and not the window's corner.
        PlatformPostDesktopResize(w, o.x + c.dx, o.y + c.dy, 400 + c.dw, 300 + c.dh);
        Drain();
        auto sizing = Only({WM_SIZING});
        ASSERT_EQ(sizing.size(), 1u) << c.what;
        EXPECT_EQ(sizing[0].wParam, c.edge) << c.what;
        RECT after;
        GetWindowRect(w, &after);
        EXPECT_LE(after.right - after.left, maxWidth) << c.what;
        // The bottom-edge case leaves the width alone, so there is no clamped side to check.
        if (c.dw > 0) {
            if (c.keepRight)
                EXPECT_EQ(after.right, before.right) << c.what;
            else
                EXPECT_EQ(after.left, before.left) << c.what;
        }
        // The procedure limits only the width, so the change in height must come through in full.
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + c.dh) << c.what;
        auto sizes = Only({WM_SIZE});
        ASSERT_FALSE(sizes.empty()) << c.what;
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(GET_X_LPARAM(sizes.back().lParam), client.right) << c.what;
        // The client width must be the clamped outer width less the frame, not the width the
        // desktop proposed.
        EXPECT_EQ(client.right, (after.right - after.left) - (in.right - in.left)) << c.what;
        DestroyWindow(w);
    }
}

TEST_F(WindowTest, CreationFailuresAreReported)
{
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "a child needs a parent";
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "testrecordingwindow";
    EXPECT_EQ(RegisterClassA(&wc), 0) << "class names compare without case";
    EXPECT_FALSE(IsWindow(nullptr));
    RECT r;
    EXPECT_FALSE(GetClientRect(nullptr, &r));
}

}  // namespace

// A style change says whether it changed anything, touches only its own
// style word, and with frame flags keeps the window where and as large as it is.
TEST_F(WindowTest, StyleChangesReportWhetherTheyChangedAnything)
{
    HWND w = MakeTop(200, 100);
    CWnd wnd;
    // The handle is put in directly, so the object works on a window it did not create.
    wnd.m_hWnd = w;
    const DWORD exBefore = wnd.GetExStyle();
    EXPECT_FALSE(wnd.ModifyStyle(0, WS_CAPTION));  // already there
    EXPECT_TRUE(wnd.ModifyStyle(WS_MAXIMIZEBOX, 0));
    EXPECT_EQ(wnd.GetStyle() & WS_MAXIMIZEBOX, 0u);
    EXPECT_NE(wnd.GetStyle() & WS_CAPTION, 0u);
    // The box is already gone, so a second removal reports no change.
    EXPECT_FALSE(wnd.ModifyStyle(WS_MAXIMIZEBOX, 0));
    EXPECT_EQ(wnd.GetExStyle(), exBefore);

    EXPECT_TRUE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW));
    EXPECT_EQ(wnd.GetExStyle(), exBefore | WS_EX_TOOLWINDOW);
    EXPECT_FALSE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW));
    // The extended style was changed in between; the plain style word must not have been touched
    // by it.
    EXPECT_EQ(wnd.GetStyle() & WS_MAXIMIZEBOX, 0u);

    RECT before, after;
    GetWindowRect(w, &before);
    // Puts both styles back as they were, this time with a frame update, which must not move or
    // resize the window.
    EXPECT_TRUE(wnd.ModifyStyle(0, WS_MAXIMIZEBOX, SWP_FRAMECHANGED));
    EXPECT_TRUE(wnd.ModifyStyleEx(WS_EX_TOOLWINDOW, 0, SWP_FRAMECHANGED));
    GetWindowRect(w, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(wnd.GetExStyle(), exBefore);
    wnd.m_hWnd = nullptr;  // the window goes with the fixture's video shutdown
}

TEST_F(WindowTest, SafeHandleOfAnAbsentWindowObjectIsNull)
{
    HWND w = MakeTop(200, 100);
    CWnd wnd;
    wnd.m_hWnd = w;
    const CWnd* absent = nullptr;
    // SafeHwnd takes the pointer as an argument, so null can be tested for; calling a member
    // function through a null pointer would be undefined.
    EXPECT_EQ(SafeHwnd(absent), nullptr);
    EXPECT_EQ(SafeHwnd(&wnd), w);
    EXPECT_EQ(wnd.GetSafeHwnd(), w);
    // Taken out before wnd goes out of scope, so the object holds no handle when it is destroyed.
    wnd.m_hWnd = nullptr;
}
