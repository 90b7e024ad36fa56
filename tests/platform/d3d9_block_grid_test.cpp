// The grid of texel blocks that trimming and the leaving out of hidden
// draws count rectangles by: every rectangle's count and whether it holds
// a set block, over grids of rows of one word, of several words and of
// words not filled, also one of a grid of 262,144 blocks (a 1024 x 4096
// picture's), and over grids all of one value, before and after they let
// their bits go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_resources.h"

namespace {

struct GridCase {
    const char* name;
    int columns, rows;
    uint32_t permille;  // of blocks set
};

class BlockGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(BlockGridTest, EveryRectangleCountsAsCounted)
{
    const GridCase& c = GetParam();
    std::minstd_rand rng(1234);
    std::vector<uint8_t> cells(static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows));
    for (uint8_t& v : cells)
        v = rng() % 1000 < c.permille ? 1 : 0;
    auto at = [&](int x, int y) { return cells[static_cast<size_t>(y) * static_cast<size_t>(c.columns) + static_cast<size_t>(x)]; };
    D3D9BlockGrid grid;
    // Built over a grid of another size first: building again starts clear.
    grid.Reset(c.rows, c.columns);
    for (int y = 0; y < c.columns; ++y)
        grid.Set(y % c.rows, y);
    grid.Settle();
    grid.Reset(c.columns, c.rows);
    for (int y = 0; y < c.rows; ++y)
        for (int x = 0; x < c.columns; ++x)
            if (at(x, y))
                grid.Set(x, y);
    grid.Settle();
    const bool allOne = c.permille >= 1000, allZero = c.permille == 0;
    EXPECT_EQ(grid.Uniform(), allOne ? 1 : allZero ? 0 : -1);
    auto counted = [&](int x0, int y0, int x1, int y1) {
        uint32_t s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                s += at(x, y);
        return s;
    };
    // Asked as built and, for a grid of one value, once its bits are gone.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            grid.Compact();
            if (allOne || allZero)
                EXPECT_EQ(grid.Bytes(), 0u) << c.name;
            else
                EXPECT_GT(grid.Bytes(), 0u) << c.name;
        }
        std::minstd_rand pick(99);
        auto check = [&](int x0, int y0, int x1, int y1) {
            const uint32_t n = counted(x0, y0, x1, y1);
            ASSERT_EQ(grid.Count(x0, y0, x1, y1), n) << x0 << "," << y0 << " - " << x1 << "," << y1;
            ASSERT_EQ(grid.Any(x0, y0, x1, y1), n > 0) << x0 << "," << y0 << " - " << x1 << "," << y1;
        };
        // The whole grid, an empty rectangle, its edges, single blocks and
        // rectangles anywhere in it.
        check(0, 0, c.columns, c.rows);
        check(3, 2, 3, c.rows);
        check(0, c.rows - 1, c.columns, c.rows);
        check(c.columns - 1, 0, c.columns, c.rows);
        for (int i = 0; i < 300; ++i) {
            const int x = static_cast<int>(pick()) % c.columns, y = static_cast<int>(pick()) % c.rows;
            ASSERT_EQ(grid.At(x, y), at(x, y) != 0) << x << "," << y;
            const int xa = static_cast<int>(pick()) % (c.columns + 1), xb = static_cast<int>(pick()) % (c.columns + 1);
            const int ya = static_cast<int>(pick()) % (c.rows + 1), yb = static_cast<int>(pick()) % (c.rows + 1);
            check(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, BlockGridTest,
    ::testing::Values(GridCase{"Small", 7, 5, 500},
                      // Every block set: the whole grid counts 262,144.
                      GridCase{"BlocksOfATallPicture", 256, 1024, 1000}, GridCase{"SparseAndWide", 4096, 20, 300},
                      GridCase{"RowsEndingInsideAWord", 130, 70, 700}, GridCase{"NoneSet", 100, 9, 0},
                      GridCase{"AllSetOneWordShort", 63, 3, 1000}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

}  // namespace
