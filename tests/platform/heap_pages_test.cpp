// The program's start with huge pages for the large blocks of the C heap:
// started without the setting it starts again once with it, keeping the
// settings it had; started with it, it goes on.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/heap_pages.h"

namespace {

constexpr const char* kProbe = "HEAP_PAGES_PROBE";

// Run only as the program started again by the test below: the settings
// it was started with.
TEST(HeapPages, StartedAgainProbe)
{
    if (!std::getenv(kProbe))
        GTEST_SKIP() << "only started again by HeapPages.AStartWithoutTheSettingStartsAgainOnceWithIt";
    const char* settings = std::getenv("GLIBC_TUNABLES");
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings, "glibc.malloc.arena_max=8:glibc.malloc.hugetlb=1");
    // Started again from its file, it keeps its name in the process list.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(name, "tests_platform");
    // Started with the setting, it goes on (no third start).
    char arg0[] = "tests_platform";
    char* argv[] = {arg0, nullptr};
    PlatformUseHugePagesForLargeBlocks(argv);
    SUCCEED();
}

TEST(HeapPages, AStartWithoutTheSettingStartsAgainOnceWithIt)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=8", 1);
        setenv(kProbe, "1", 1);
        char arg0[] = "tests_platform";
        char filter[] = "--gtest_filter=HeapPages.StartedAgainProbe";
        char* argv[] = {arg0, filter, nullptr};
        PlatformUseHugePagesForLargeBlocks(argv);
        _exit(9);  // not started again
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "9: not started again; 1: started with other settings";
}

// The system's own account of the process (its status file), not the call
// the switch is made with: "THP_enabled" follows the switch both ways, and
// the platform's answer agrees with it.
TEST(HeapPages, TheSystemSeesTheProcessGatheredOrNotAsSwitched)
{
    auto systemSays = []() -> int {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("THP_enabled:", 0) == 0)
                return std::atoi(line.c_str() + 12);
        return -1;
    };
    if (systemSays() < 0 || !std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this system has no huge pages to gather, or does not show it";
    const bool before = PlatformGathersHugePages();
    for (bool gather : {false, true, false}) {
        PlatformGatherHugePages(gather);
        EXPECT_EQ(systemSays(), gather ? 1 : 0) << "switched " << (gather ? "on" : "off");
        EXPECT_EQ(PlatformGathersHugePages(), gather);
    }
    PlatformGatherHugePages(before);
}

}  // namespace
