/*
 * Checks how the program reads its own version data, how install information looks when nothing is
 * installed, and how one running instance keeps out a second. The version and install tests only
 * read. The instance test is a sequence: claim a name, mark a window with it, have a later claim
 * fail and post a raise request to that window, then release so that the name can be claimed
 * again.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "app/bench_app.h"
#include "app/install_info.h"
#include "platform/window/instance.h"
#include "platform/window/window.h"

namespace {

TEST(VersionInfo, TheProgramCarriesItsProductVersionAndStrings)
{
    CVersionInfo own(nullptr);
    ASSERT_TRUE(own.IsLoaded());
    const VS_FIXEDFILEINFO* fi = own.GetFixedInfo();
    EXPECT_EQ(fi->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(HIWORD(fi->dwProductVersionMS), kProductVersionMajor);
    EXPECT_EQ(LOWORD(fi->dwProductVersionMS), kProductVersionMinor);
    EXPECT_EQ(HIWORD(fi->dwProductVersionLS), kProductVersionBuild);
    EXPECT_EQ(LOWORD(fi->dwProductVersionLS), kProductVersionRevision);
    ASSERT_EQ(own.GetTranslationCount(), 1u);
    EXPECT_EQ(LOWORD(own.GetTranslation(0)), 0x0411);
    EXPECT_STREQ(own.GetStringByTranslation(8, 0), "Tessaron Bench Mark Test");
    // Indices 12 and -1 give null just as the absent string 0 does, so null alone does not tell a
    // caller which case it met.
    EXPECT_EQ(own.GetString(12, own.GetTranslation(0)), nullptr);
    EXPECT_EQ(own.GetString(-1, own.GetTranslation(0)), nullptr);
    EXPECT_EQ(own.GetString(0, own.GetTranslation(0)), nullptr);  // no comments given
    EXPECT_EQ(own.GetStringByTranslation(8, 1), nullptr);

    CVersionInfo copy(own);
    EXPECT_TRUE(copy.IsLoaded());
    EXPECT_NE(copy.GetBlock(), own.GetBlock());

    CVersionInfo other("data\\shortcut.dat");
    EXPECT_FALSE(other.IsLoaded());
    EXPECT_EQ(other.GetBlock(), nullptr);
    // Assigning an unloaded object over a loaded one must drop the loaded state, not keep the old
    // block.
    copy = other;
    EXPECT_FALSE(copy.IsLoaded());
}

// Holds only where no installation values are stored for the program.
TEST(InstallInfo, WithoutInstallationValuesItStaysInvalidAndEmpty)
{
    CInstallInfo info(TRUE);
    EXPECT_FALSE(info.IsValid());
    EXPECT_STREQ(info.GetDirectory(), "");
    EXPECT_STREQ(info.GetPathName(), "");
    EXPECT_STREQ(info.GetVersion(), "");
    CString value;
    EXPECT_FALSE(ReadInstallValue("Application", "Directory", value));
    EXPECT_EQ(OpenAppKey(nullptr), nullptr);
}

TEST(SingleInstance, ASecondClaimRaisesTheMarkedWindowAndFails)
{
    ASSERT_TRUE(PlatformVideoInit());
    // The process id keeps test runs at the same time from claiming each other's name.
    const std::string name = "tb-test-instance-" + std::to_string(getpid());
    HWND window = PlatformCreateWindow("first", 200, 100, TRUE);

    CSingleInstanceGuard first;
    ASSERT_TRUE(first.Claim(name.c_str()));
    EXPECT_TRUE(first.Claim(name.c_str()));  // already claimed

    // Claimed but no window carries the property yet: another one may run.
    CSingleInstanceGuard early;
    EXPECT_TRUE(early.Claim(name.c_str()));
    early.Release();

    ASSERT_TRUE(first.MarkWindow(window));
    EXPECT_TRUE(first.IsWindowMarked());
    ShowWindow(window, SW_MINIMIZE);
    PlatformPumpEvents();

    CSingleInstanceGuard second;
    EXPECT_FALSE(second.Claim(name.c_str()));
    EXPECT_FALSE(second.IsClaimed());

    // The raise request reaches the marked window through its queue.
    MSG msg;
    bool raised = false;
    // Waits up to 200 times 5 ms, about a second; the inner loop empties the queue, and the "or"
    // keeps a later message from clearing the result.
    for (int i = 0; i < 200 && !raised; ++i) {
        while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
            raised = raised || msg.message == WM_PLATFORM_RAISE;
        if (!raised)
            Sleep(5);
    }
    EXPECT_TRUE(raised);

    // Release also takes the property off the window, so the third claim succeeds although the
    // window still exists.
    first.Release();
    EXPECT_FALSE(first.IsWindowMarked());
    EXPECT_EQ(GetPropA(window, name.c_str()), nullptr);
    CSingleInstanceGuard third;
    EXPECT_TRUE(third.Claim(name.c_str()));
    third.Release();
    PlatformDestroyWindow(window);
    PlatformPumpEvents();
}

}  // namespace
