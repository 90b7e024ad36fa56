#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/value_ramps.h"

namespace {

TEST(ValueRamps, LinearRamp)
{
    std::vector<int32_t> five(5, -1);
    FillLinearRamp(five.data(), 5, 100);
    EXPECT_EQ(five, (std::vector<int32_t>{0, 25, 50, 75, 100}));

    // Integer division of each product: 0, 33, 66, 100 for a third.
    std::vector<int32_t> four(4, -1);
    FillLinearRamp(four.data(), 4, 100);
    EXPECT_EQ(four, (std::vector<int32_t>{0, 33, 66, 100}));

    // A downward ramp truncates toward zero.
    std::vector<int32_t> down(4, 0);
    FillLinearRamp(down.data(), 4, -100);
    EXPECT_EQ(down, (std::vector<int32_t>{0, -33, -66, -100}));

    // A single value is not written.
    int32_t one = -7;
    FillLinearRamp(&one, 1, 100);
    EXPECT_EQ(one, -7);

    // The products of a large step pass 2^31 and must not wrap.
    std::vector<int32_t> wide(64, 0);
    FillLinearRamp(wide.data(), 64, 1 << 30);
    EXPECT_EQ(wide[63], 1 << 30);
    EXPECT_EQ(wide[32], int32_t((int64_t(32) << 30) / 63));
    for (int i = 1; i < 64; ++i)
        EXPECT_GT(wide[i], wide[i - 1]) << i;
}

TEST(ValueRamps, PowerBend)
{
    struct Case {
        int steps, maximum;
        std::vector<int32_t> in, out;
    };
    const Case cases[] = {
        {1, 100, {0, 50, 100}, {0, 25, 100}},
        {-1, 100, {0, 50, 100}, {0, 75, 100}},
        {2, 100, {0, 50, 100}, {0, 6, 100}},
        {-2, 100, {0, 50, 100}, {0, 94, 100}},
        {0, 100, {0, 50, 100}, {0, 50, 100}},
        // Too short, or no maximum: unchanged.
        {1, 100, {50, 50}, {50, 50}},
        {1, 0, {0, 50, 100}, {0, 50, 100}},
        // Squares beyond 32 bits.
        {1, 1 << 30, {0, 1 << 29, 1 << 30}, {0, 1 << 28, 1 << 30}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> v = c.in;
        BuildPowerRamp(v.data(), int(v.size()), c.steps, c.maximum);
        EXPECT_EQ(v, c.out) << "steps " << c.steps << " maximum " << c.maximum;
    }
}

}  // namespace
