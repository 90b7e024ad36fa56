// The memory policy of a load: each of its steps gives back what the run
// before freed (here 32 MiB that a worker thread freed below a block it
// keeps, which its heap would hold on to), and gathering into huge pages is
// on from the load's beginning to its end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/load_memory.h"
#include "platform/system/heap_pages.h"
#include "tests/support/freed_heap.h"

namespace {

class LoadMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { gathering = PlatformGathersHugePages(); }
    void TearDown() override { PlatformGatherHugePages(gathering); }
    bool gathering = false;
};

TEST_F(LoadMemoryTest, EachStepGivesBackWhatTheRunBeforeFreed)
{
    struct Case {
        const char* what;
        void (*step)();
        bool gatheringAfter;
    } const cases[] = {
        {"the beginning", BeginLoadMemory, true},
        {"the trim after the load", TrimAfterLoad, true},
        {"the end", EndLoadMemory, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* kept = FreeBelowAKeptBlockInAnotherThread(64 * 1024, 512);
        const double before = ResidentMb();
        c.step();
        const double after = ResidentMb();
#ifndef TB_SANITIZED  // the sanitizer's allocator keeps freed blocks aside
        EXPECT_GT(before - after, 24.0) << before << " MB before, " << after << " MB after";
#else
        (void)before, (void)after;
#endif
        EXPECT_EQ(PlatformGathersHugePages(), c.gatheringAfter);
        std::free(kept);
    }
}

}  // namespace
