#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/rand.h"

TEST(Rand, FollowsTheRuntimeSeries)
{
    // Seed 1 is also the state before any SRand call.
    SRand(1);
    const int seed1[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int expected : seed1)
        EXPECT_EQ(Rand(), expected);

    SRand(12345);
    const int seed12345[] = {7584, 19164, 25795, 22125, 5828};
    for (int expected : seed12345)
        EXPECT_EQ(Rand(), expected);

    // Reseeding restarts the series.
    SRand(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
}

TEST(Rand, StaysInRangeAndHandlesLargeSeeds)
{
    SRand(0xFFFFFFFFu);
    for (int i = 0; i < 100000; ++i) {
        int v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, MSVC_RAND_MAX);
    }
}

TEST(Rand, ConcurrentCallersEachGetDistinctStepsOfOneSeries)
{
    // Every call advances the one shared state exactly once, so the values
    // handed out by several threads are a permutation of the single-thread
    // series.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    SRand(7);
    std::multiset<int> expected;
    for (int i = 0; i < kThreads * kPerThread; ++i)
        expected.insert(Rand());

    SRand(7);
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                got[t].push_back(Rand());
        });
    for (auto& th : threads)
        th.join();
    std::multiset<int> all;
    for (auto& v : got)
        all.insert(v.begin(), v.end());
    EXPECT_EQ(all, expected);
}
