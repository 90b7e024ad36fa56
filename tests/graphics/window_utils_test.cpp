/*
 * Checks helpers for fading, smoothing and turning coordinates against worked values. The first
 * three tests cover results that depend on a position or on elapsed milliseconds; the last covers
 * points turned on a grid, in a square and around a centre. Expectations inside loops print an
 * input value, so a failing row can be found. The tests share no state and can run in any order.
 */
#include "graphics/window_utils.h"

#include <gtest/gtest.h>

TEST(WindowUtils, FadeInOutBand)
{
    // Band: fade-in 10, start 100, length 50, fade-out 20.
    struct Case {
        // The length includes the fade-in and the fade-out follows it: opaque from 110 to 150,
        // hidden again at 170. Alpha at 105 is 255 * 5 / 10, truncated to 127.
        int position, visible, offset, alpha;
    } cases[] = {
        {99, 0, -1, -1}, {100, 1, 100, 0}, {105, 1, 50, 127}, {109, 1, 10, 229}, {110, 1, 0, 255},
        {149, 1, 0, 255}, {150, 1, 0, 255}, {160, 1, -10, 128}, {169, 1, -19, 13}, {170, 0, -1, -1},
    };
    for (const Case& c : cases) {
        // Set again for each row, because a hidden band must leave both at -1.
        int offset = -1, alpha = -1;
        EXPECT_EQ(ComputeFadeInOut(10, 100, 50, 20, c.position, &offset, &alpha), c.visible) << c.position;
        EXPECT_EQ(offset, c.offset) << c.position;
        EXPECT_EQ(alpha, c.alpha) << c.position;
    }
    // No fades: the band alone, full and still.
    int offset = -1, alpha = -1;
    EXPECT_EQ(ComputeFadeInOut(0, 0, 5, 0, 0, &offset, &alpha), 1);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(ComputeFadeInOut(0, 0, 5, 0, 5, &offset, &alpha), 0);
}

TEST(WindowUtils, ScaleByFrameTimeGrowsAndShrinks)
{
    // Up to 66 ms the result is amount * (1 + (rate - 1000) * ms / 1000), so 2 * (1 + 0.462) =
    // 2.924. Slower frames or no smoothing jump to 30 when growing and 0 when shrinking; 900 over
    // 20 ms would reach -1 and stops at 0.
    struct Case {
        int rate;
        float amount;
        int frameMs, smooth;
        float expected;
    } cases[] = {
        {1007, 1.0f, 10, 1, 1.07f},   {1007, 2.0f, 66, 1, 2.924f}, {1007, 1.0f, 67, 1, 30.0f},
        {1007, 1.0f, 10, 0, 30.0f},   {993, 1.0f, 10, 1, 0.93f},   {993, 2.0f, 66, 1, 1.076f},
        {993, 1.0f, 67, 1, 0.0f},     {993, 1.0f, 10, 0, 0.0f},    {900, 1.0f, 20, 1, 0.0f},
        {1000, 3.0f, 16, 1, 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ScaleByFrameTime(c.rate, c.amount, c.frameMs, c.smooth), c.expected, 1e-5f)
            << c.rate << " " << c.frameMs << " " << c.smooth;
}

TEST(WindowUtils, SmoothTowardsStepsPerMillisecond)
{
    // A slow frame or smoothing off gives the target at once.
    EXPECT_EQ(SmoothTowards(0.0f, 10.0f, 0.5f, 80, 1), 10.0f);
    EXPECT_EQ(SmoothTowards(0.0f, 10.0f, 0.5f, 16, 0), 10.0f);
    // Factor 1.5: half of what is left, once per millisecond.
    EXPECT_FLOAT_EQ(SmoothTowards(0.0f, 8.0f, 1.5f, 1, 1), 4.0f);
    EXPECT_FLOAT_EQ(SmoothTowards(0.0f, 8.0f, 1.5f, 2, 1), 6.0f);
    EXPECT_FLOAT_EQ(SmoothTowards(8.0f, 0.0f, 1.5f, 3, 1), 1.0f);
    // Tiny steps are at least 0.0005 and never pass the target.
    EXPECT_FLOAT_EQ(SmoothTowards(0.0f, 1.0f, 1.0f, 4, 1), 0.002f);
    // Five steps of 0.0005 would make 0.0025, so the target cuts them short.
    EXPECT_FLOAT_EQ(SmoothTowards(0.0f, 0.001f, 1.0f, 5, 1), 0.001f);
}

TEST(WindowUtils, CoordinateTurns)
{
    // One turn takes (x, y) to (y, 255 - x): (10, 20) becomes (20, 245).
    struct Case {
        int turn, x, y, ex, ey;
    } cases[] = {{0, 10, 20, 10, 20}, {1, 10, 20, 20, 245}, {2, 10, 20, 245, 235}, {3, 10, 20, 235, 10}};
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        RotateMapCoord256(c.turn, &x, &y);
        EXPECT_EQ(x, c.ex) << c.turn;
        EXPECT_EQ(y, c.ey) << c.turn;
    }
    // Inside a square of 4: the corner (0, 0) goes round the four corners.
    struct SquareCase {
        int turn, ex, ey;
    } square[] = {{1, 0, 3}, {2, 3, 3}, {3, 3, 0}, {4, 0, 0}};
    for (const SquareCase& c : square) {
        int x = 0, y = 0;
        RotateCoordInSquare(4, c.turn, &x, &y);
        EXPECT_EQ(x, c.ex) << c.turn;
        EXPECT_EQ(y, c.ey) << c.turn;
    }
    float x, y;
    // The first pair is the centre; a quarter turn carries the point from +x to +y.
    RotatePoint(10.0f, 10.0f, 20.0f, 10.0f, 1.5707963f, &x, &y);
    EXPECT_NEAR(x, 10.0f, 1e-4f);
    EXPECT_NEAR(y, 20.0f, 1e-4f);
    RotatePoint(10.0f, 10.0f, 20.0f, 10.0f, 3.1415927f, &x, &y);
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    EXPECT_NEAR(y, 10.0f, 1e-4f);
}
