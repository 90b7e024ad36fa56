/*
 * Checks the stamp kernels, the seeded shuffle, the logistic hash and the land readers that
 * station development builds on. The kernel, shuffle and hash tests call free functions on local
 * buffers, while the land test needs the fixture's flat world. The shuffle draws from the global
 * g_ShuffleSeed, so its test sets the seed before each run it compares and puts the old value back
 * at the end.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "sim/development_grids.h"
#include "tests/sim/development_fixture.h"

namespace {

std::vector<int> KernelRows(int k)
{
    std::vector<int> w;
    const StampKernelRecord& r = g_StampKernels[k];
    for (int i = 0; i < r.size * r.size; ++i)
        w.push_back(r.weights[i]);
    return w;
}

}  // namespace

TEST(StampKernels, TheThreeSmallKernelsAndEveryCentre)
{
    EXPECT_EQ(KernelRows(0), (std::vector<int>{0, 1, 0, 1, 2, 1, 0, 1, 0}));
    EXPECT_EQ(KernelRows(1), (std::vector<int>{0, 1, 1, 1, 0, 1, 2, 2, 2, 1, 1, 2, 3, 2, 1, 1, 2, 2, 2, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(KernelRows(2), (std::vector<int>{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 1, 0, 0, 2, 3,
                                               3, 3, 3, 3, 2, 0, 1, 2, 3, 4, 4, 4, 3, 2, 1, 1, 2, 3, 4, 5, 4,
                                               3, 2, 1, 1, 2, 3, 4, 4, 4, 3, 2, 1, 0, 2, 3, 3, 3, 3, 3, 2, 0,
                                               0, 1, 2, 2, 2, 2, 2, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
    const int sizes[17] = {3, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45, 49, 53, 57, 61, 65};
    const int centres[17] = {2, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33};
    for (int k = 0; k < 17; ++k) {
        EXPECT_EQ(g_StampKernels[k].size, sizes[k]) << k;
        EXPECT_EQ(g_StampKernels[k].half, (sizes[k] - 1) / 2) << k;
        // Offsets count from the centre, whose weight is half + 1: kernel 16 has size 65, half 32
        // and centre 33.
        EXPECT_EQ(GetStampWeight(k, 0, 0), centres[k]) << k;
        EXPECT_EQ(GetStampWeight(k, g_StampKernels[k].half, g_StampKernels[k].half), 0) << "corner of " << k;
    }
    // An index past the 17 kernels reads as weight 0.
    EXPECT_EQ(GetStampWeight(17, 0, 0), 0);
    EXPECT_EQ(GetStampWeight(255, 0, 0), 0);
}

TEST(StampKernels, ClippedAtTheGridEdgeAndUndoneByUnstamping)
{
    std::vector<int32_t> grid(256 * 256, 0);
    // Centred on the corner cell, the kernel loses its offsets -32 to -1 on both axes, yet the
    // return value is still its full size, 65.
    EXPECT_EQ(StampKernel(16, grid.data(), 256, 256, 0, 0), 65);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // A column of -1 that was not clipped would land at x = 255 of the row before, so the
            // whole grid is scanned.
            if (x > 32 || y > 32) {
                ASSERT_EQ(grid[y * 256 + x], 0) << x << "," << y;
            }
        }
    EXPECT_EQ(grid[0], 33);
    EXPECT_EQ(grid[32], 1);   // (32, 0): distance 32, weight 33 - 32
    EXPECT_EQ(grid[32 * 256 + 32], 0);  // outside the disc
    // Half is 10 here, so this stamp is cut at the right edge (250 + 10 > 255) and at the top (3 -
    // 10 < 0). Unstamping must clip alike to get back to zero.
    StampKernel(5, grid.data(), 256, 256, 250, 3);
    UnstampKernel(16, grid.data(), 256, 256, 0, 0);
    UnstampKernel(5, grid.data(), 256, 256, 250, 3);
    EXPECT_TRUE(std::all_of(grid.begin(), grid.end(), [](int32_t v) { return v == 0; }));
    EXPECT_EQ(StampKernel(STAMP_NONE, grid.data(), 256, 256, 10, 10), 0);
}

TEST(VisitShuffle, SeedStepsAndSwapsFollowTheGenerator)
{
    const int32_t saved = g_ShuffleSeed;
    g_ShuffleSeed = SHUFFLE_SEED_START;
    EXPECT_EQ(NextLehmerRandom(), 1170471702);
    // A table of one entry: five swaps of entry 0 with itself, ten draws.
    g_ShuffleSeed = SHUFFLE_SEED_START;
    uint16_t one = 7;
    ShuffleVisitOrder(&one, 1);
    EXPECT_EQ(one, 7);
    const int32_t afterOne = g_ShuffleSeed;
    g_ShuffleSeed = SHUFFLE_SEED_START;
    for (int i = 0; i < 10; ++i)
        NextLehmerRandom();
    // Equal seeds show that each swap uses two draws, even when the table has one entry.
    EXPECT_EQ(g_ShuffleSeed, afterOne);
    // The same seed gives the same permutation; the next call another one.
    std::vector<uint16_t> a(4225), b(4225);
    std::iota(a.begin(), a.end(), uint16_t{0});
    b = a;
    g_ShuffleSeed = SHUFFLE_SEED_START;
    ShuffleVisitOrder(a.data(), 4225);
    g_ShuffleSeed = SHUFFLE_SEED_START;
    ShuffleVisitOrder(b.data(), 4225);
    EXPECT_EQ(a, b);
    // Sorting back to 0..4224 proves that no entry was lost or doubled.
    std::vector<uint16_t> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 4225; ++i)
        ASSERT_EQ(sorted[size_t(i)], i);
    // The seed is not reset here, so the generator runs on from the previous shuffle.
    ShuffleVisitOrder(b.data(), 4225);
    EXPECT_NE(a, b);
    g_ShuffleSeed = saved;
}

TEST(LogisticHashTest, StableValuesInRange)
{
    for (int a : {0, 1, 257, 32768, 65535}) {
        const int v5 = LogisticHash(a, 5), v20 = LogisticHash(a, 20);
        EXPECT_GE(v5, 0);
        EXPECT_LT(v5, 5);
        EXPECT_GE(v20, 0);
        EXPECT_LT(v20, 20);
        EXPECT_EQ(LogisticHash(a, 20), v20);
    }
    EXPECT_EQ(LogisticHash(0, 5), 0);  // 0 is a fixed point of the map
    // Only the low 16 bits of the input count: -1 and 65535 share them.
    EXPECT_EQ(LogisticHash(-1, 5), LogisticHash(65535, 5));
    // A range of 0 yields 0 instead of a division by zero.
    EXPECT_EQ(LogisticHash(100, 0), 0);
}

using LandReaders = DevelopmentFixture;

TEST_F(LandReaders, VariationSlopeAndCursor)
{
    // The variation sits above the three kind bits of LC_KIND, so 11 is stored as 88 plus the
    // kind.
    SetVariation(10, 20, 11);
    land->m_Grid.Cell(11, 20)[LC_SLOPED] = 1;
    EXPECT_EQ(GetLandVariation(10, 20), 11);
    EXPECT_EQ(IsLandSloped(11, 20), 1);
    EXPECT_EQ(IsLandSloped(10, 20), 0);
    // Level 6 differs from the fixture's 2, which shows that the cursor takes its layer from the
    // cell it enters.
    land->m_Grid.Cell(10, 21)[LC_LEVEL] = 6;
    int x = 10, y = 20, layer = -1;
    EXPECT_EQ(StepLandCursor(0, &x, &y, &layer), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 21);
    EXPECT_EQ(layer, 6);
    // Direction 1 is +x, which leaves the grid from column 255: the step returns 0 and must not
    // touch the cursor.
    x = 255, y = 10, layer = 3;
    EXPECT_EQ(StepLandCursor(1, &x, &y, &layer), 0);
    EXPECT_EQ(x, 255);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(layer, 3);
}
