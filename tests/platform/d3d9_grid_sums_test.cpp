// The sums over a grid that trimming and the leaving out of hidden draws
// count rectangles of texel blocks by: kept modulo 65536, they must still
// give every rectangle's sum exactly, also one of a grid larger than that
// (the blocks of a 1024 x 4096 picture are 262,144).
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
    uint32_t largestCell;  // cells are 0 .. largestCell
    uint32_t permille;     // of cells that are not 0
};

class GridSumsTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridSumsTest, EveryRectangleSumsAsCounted)
{
    const GridCase& c = GetParam();
    std::minstd_rand rng(1234);
    std::vector<uint32_t> cells(static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows));
    for (uint32_t& v : cells)
        v = rng() % 1000 < c.permille ? 1 + static_cast<uint32_t>(rng()) % c.largestCell : 0;
    auto at = [&](int x, int y) { return cells[static_cast<size_t>(y) * static_cast<size_t>(c.columns) + static_cast<size_t>(x)]; };
    D3D9GridSums sums;
    sums.Build(c.columns, c.rows, at);
    auto counted = [&](int x0, int y0, int x1, int y1) {
        uint64_t s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                s += at(x, y);
        return s;
    };
    // The whole grid, its empty rectangles, its edges and rectangles
    // anywhere in it.
    EXPECT_EQ(sums.Sum(0, 0, c.columns, c.rows), counted(0, 0, c.columns, c.rows));
    EXPECT_EQ(sums.Sum(3, 2, 3, c.rows), 0u);
    EXPECT_EQ(sums.Sum(0, c.rows - 1, c.columns, c.rows), counted(0, c.rows - 1, c.columns, c.rows));
    EXPECT_EQ(sums.Sum(c.columns - 1, 0, c.columns, c.rows), counted(c.columns - 1, 0, c.columns, c.rows));
    for (int i = 0; i < 200; ++i) {
        const int xa = static_cast<int>(rng()) % (c.columns + 1), xb = static_cast<int>(rng()) % (c.columns + 1);
        const int ya = static_cast<int>(rng()) % (c.rows + 1), yb = static_cast<int>(rng()) % (c.rows + 1);
        const int x0 = std::min(xa, xb), x1 = std::max(xa, xb), y0 = std::min(ya, yb), y1 = std::max(ya, yb);
        ASSERT_EQ(sums.Sum(x0, y0, x1, y1), counted(x0, y0, x1, y1)) << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridSumsTest,
    ::testing::Values(GridCase{"Small", 7, 5, 1, 500},
                      // Every cell counted: a whole grid of 262,144 blocks
                      // sums to four times the modulus.
                      GridCase{"BlocksOfATallPicture", 256, 1024, 1, 1000},
                      GridCase{"SparseAndWide", 4096, 20, 1, 300},
                      GridCase{"CountsAboveOne", 300, 400, 9, 700}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

}  // namespace
