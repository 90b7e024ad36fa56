// The application object's message loop and its exit after a start-up that
// failed part of the way.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/bench_app.h"
#include "app/game_main.h"
#include "core/engine.h"
#include "core/folders.h"
#include "graphics/d3d_device.h"
#include "platform/window/instance.h"
#include "platform/window/window.h"
#include "shell_fixture.h"
#include "support/scratch_dir.h"

namespace {

constexpr UINT kCounted = WM_USER + 77;

// What the loop did, in order: 'M' for a counted message dispatched, 'F' for
// a frame of the engine.
std::string g_loopLog;
HWND g_counter = nullptr;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kCounted)
        g_loopLog += 'M';
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The UI step of an idle frame: the second frame posts one more message, the
// fourth asks the loop to end with code 7.
void CountFrame(BenchResultPanelHolder*)
{
    g_loopLog += 'F';
    const size_t frames = std::count(g_loopLog.begin(), g_loopLog.end(), 'F');
    if (frames == 2)
        PostMessageA(g_counter, kCounted, 0, 0);
    if (frames == 4)
        PostQuitMessage(7);
}

class MessageLoopTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "TestMessageCounter";
        WNDCLASSA probe;
        if (!GetClassInfoA(nullptr, wc.lpszClassName, &probe)) {
            ASSERT_NE(RegisterClassA(&wc), 0);
        }
        g_counter = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
        ASSERT_NE(g_counter, nullptr);
        g_loopLog.clear();
        // Nothing waits when the loop starts but what a test posts.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    void TearDown() override
    {
        DestroyWindow(g_counter);
        g_counter = nullptr;
        ShellFixture::TearDown();
    }
};

// Waiting messages are pumped one per turn before any frame; with none
// waiting the engine runs a frame each turn; WM_QUIT ends the loop, whose
// result is that of the exit, which releases the engine and the render
// dialog.
TEST_F(MessageLoopTest, MessagesComeFirstFramesFillTheIdleTurnsAndQuitEndsTheLoop)
{
    game->m_iPhase = PHASE_IDLE;
    GetEngineHooks().updateFrameUI = CountFrame;
    PostMessageA(g_counter, kCounted, 0, 0);
    PostMessageA(g_counter, kCounted, 0, 0);
    EXPECT_EQ(app->Run(), 7);
    EXPECT_EQ(g_loopLog, "MMFFMFF");
    EXPECT_EQ(app->m_pGameMain, nullptr);
    EXPECT_EQ(app->m_pRenderDialog, nullptr);
    EXPECT_EQ(g_pGameMain, nullptr);
    EXPECT_EQ(g_pD3DDevice, nullptr);
}

// Without an engine the loop ends at its first idle turn, after the waiting
// messages.
TEST_F(MessageLoopTest, TheLoopEndsAtTheFirstIdleTurnWithoutAnEngine)
{
    GetEngineHooks().updateFrameUI = CountFrame;
    game->m_iPhase = PHASE_IDLE;
    app->ReleaseEngine();
    ASSERT_EQ(app->m_pGameMain, nullptr);
    PostMessageA(g_counter, kCounted, 0, 0);
    PostMessageA(g_counter, kCounted, 0, 0);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(g_loopLog, "MM");
    EXPECT_EQ(app->m_pRenderDialog, nullptr);
}

IDirect3D9* NoDirect3D(UINT) { return nullptr; }

// A start-up whose engine cannot make its device fails after the frame and
// the render dialog are made; the exit then releases exactly what was made
// and may run again on the cleared members.
TEST(BenchAppStart, ExitAfterAFailedStartReleasesWhatWasMade)
{
    ScratchDir runtime;
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keptRuntime = savedRuntime ? savedRuntime : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    ASSERT_TRUE(PlatformVideoInit());
    auto* const savedCreate = CD3DDevice::s_pfnCreateDirect3D;
    CD3DDevice::s_pfnCreateDirect3D = NoDirect3D;

    CBenchApp* app = new CBenchApp();
    EXPECT_FALSE(app->InitInstance());
    // Made before the engine failed.
    EXPECT_NE(app->m_pGuard, nullptr);
    EXPECT_NE(app->m_pInstallInfo, nullptr);
    EXPECT_NE(app->m_pVersionInfo, nullptr);
    EXPECT_EQ(app->m_bComInitialised, 1);
    ASSERT_NE(app->m_pMainWnd, nullptr);
    EXPECT_NE(app->m_pRenderDialog, nullptr);
    ASSERT_NE(app->m_pGameMain, nullptr);
    // The folder search runs (the data tree lies in the working directory).
    CString folder;
    EXPECT_TRUE(GetDataFolder(folder));

    app->ExitInstance();
    EXPECT_EQ(app->m_pGuard, nullptr);
    EXPECT_EQ(app->m_pGameMain, nullptr);
    EXPECT_EQ(g_pGameMain, nullptr);
    EXPECT_EQ(app->m_pRenderDialog, nullptr);
    EXPECT_EQ(app->m_pVersionInfo, nullptr);
    EXPECT_EQ(app->m_pInstallInfo, nullptr);
    EXPECT_EQ(app->m_bComInitialised, 0);
    EXPECT_FALSE(GetDataFolder(folder)) << "the folder search was left registered";
    for (const EnginePointer& p : g_EnginePointers)
        EXPECT_EQ(*p.pointer, nullptr) << p.name;
    // The single-instance lock is free again: a new claim is the first.
    HANDLE again = PlatformCreateInstanceMutex(kSingleInstanceName);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
    // A second exit finds nothing to release.
    app->ExitInstance();
    EXPECT_EQ(app->m_pGameMain, nullptr);

    app->m_pMainWnd->DestroyWindow();
    PlatformPumpEvents();
    delete app;
    CD3DDevice::s_pfnCreateDirect3D = savedCreate;
    if (savedRuntime)
        setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
