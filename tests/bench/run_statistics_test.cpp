// The frame-rate statistics driven by a fake average frame time: the frames
// they skip and count, the zoom sweep's figures and the floor of the frame
// time.
#include "bench/run_statistics.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/bench_state.h"
#include "core/game_clock.h"

namespace {

// The statistics live in process-wide globals, so the fixture saves the three inputs it changes
// and puts them back, and both SetUp and TearDown reset the figures. Each test therefore starts
// from zero counts whatever ran before it.
class RunStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedAverageMs = g_fAvgFrameMs;
        savedMeasurePaused = g_bMeasurePaused;
        savedScriptStep = g_iScriptStep;
        g_bMeasurePaused = 0;
        g_iScriptStep = 0;
        ResetFrameRateStatistics();
    }
    void TearDown() override
    {
        g_fAvgFrameMs = savedAverageMs;
        g_bMeasurePaused = savedMeasurePaused;
        g_iScriptStep = savedScriptStep;
        ResetFrameRateStatistics();
    }
    // `count` measured frames, each with the given average frame time.
    static void MeasuredFrames(int count, float averageMs, float zoom = 1.0f)
    {
        for (int i = 0; i < count; ++i) {
            // The average is assigned again before each update, so every call sees the given value
            // whatever the previous one left in the global.
            g_fAvgFrameMs = averageMs;
            UpdateFrameRateStatistics(zoom);
        }
    }

    float savedAverageMs = 0.0f;
    int32_t savedMeasurePaused = 0;
    int32_t savedScriptStep = 0;
};

// The first 30 measured frames raise the frame counter but leave average, highest and lowest at 0.
// Had they counted, the 100 fps used here would show up later as the highest rate.
TEST_F(RunStatisticsTest, TheThirtyFirstMeasuredFrameIsTheFirstCounted)
{
    MeasuredFrames(30, 10.0f);  // 100 fps, skipped
    EXPECT_EQ(g_nStatFrames, 30);
    EXPECT_EQ(g_fFpsAverage, 0.0f);
    EXPECT_EQ(g_fFpsHighest, 0.0f);
    EXPECT_EQ(g_fFpsLowest, 0.0f);

    // The rate is 1000 / average milliseconds, so 20 ms gives 50 fps, and the first counted frame
    // sets all three figures.
    MeasuredFrames(1, 20.0f);  // 50 fps
    EXPECT_EQ(g_nStatFrames, 31);
    EXPECT_FLOAT_EQ(g_fFpsAverage, 50.0f);
    EXPECT_FLOAT_EQ(g_fFpsHighest, 50.0f);
    EXPECT_FLOAT_EQ(g_fFpsLowest, 50.0f);
    EXPECT_FLOAT_EQ(g_fStatZoom, 1.0f);

    MeasuredFrames(1, 25.0f);  // 40 fps
    // (50 + 40) / 2 = 45: only the two counted frames enter the average.
    EXPECT_FLOAT_EQ(g_fFpsAverage, 45.0f);
    EXPECT_FLOAT_EQ(g_fFpsHighest, 50.0f);
    EXPECT_FLOAT_EQ(g_fFpsLowest, 40.0f);

    // Frames while measurement is off change nothing but the rate.
    g_bMeasurePaused = 1;
    MeasuredFrames(5, 5.0f);
    EXPECT_EQ(g_nStatFrames, 32);
    EXPECT_FLOAT_EQ(g_fFps, 200.0f);
    EXPECT_FLOAT_EQ(g_fFpsHighest, 50.0f);
}

// Steps 60 to 69 combined with a zoom other than 1.0 select the zoom figures; 59 and 70 mark the
// outside of that range.
TEST_F(RunStatisticsTest, ZoomSweepFramesGoToTheTelephotoAndWideFigures)
{
    struct Case {
        float zoom;
        int step;
        bool zoomFigures;
    } cases[] = {
        {1.5f, 60, true}, {0.5f, 69, true}, {1.2f, 65, true},
        {1.0f, 60, false},  // zoom exactly 1.0: an ordinary frame
        {1.5f, 59, false}, {1.5f, 70, false}, {0.5f, 0, false},
    };
    for (const Case& c : cases) {
        ResetFrameRateStatistics();
        g_iScriptStep = c.step;
        MeasuredFrames(30, 10.0f, c.zoom);
        MeasuredFrames(1, 20.0f, c.zoom);  // 50 fps
        MeasuredFrames(1, 12.5f, c.zoom);  // 80 fps
        EXPECT_FLOAT_EQ(g_fFpsAverage, 65.0f) << c.zoom << " " << c.step;
        EXPECT_FLOAT_EQ(g_fStatZoom, c.zoom);
        if (c.zoomFigures) {
            // The faster rate goes to one figure and the slower to the other, for zoom 0.5 as well
            // as 1.5.
            EXPECT_FLOAT_EQ(g_fFpsTele, 80.0f) << c.zoom << " " << c.step;
            EXPECT_FLOAT_EQ(g_fFpsWide, 50.0f) << c.zoom << " " << c.step;
            EXPECT_EQ(g_fFpsHighest, 0.0f) << c.zoom << " " << c.step;
            EXPECT_EQ(g_fFpsLowest, 0.0f) << c.zoom << " " << c.step;
        } else {
            EXPECT_FLOAT_EQ(g_fFpsHighest, 80.0f) << c.zoom << " " << c.step;
            EXPECT_FLOAT_EQ(g_fFpsLowest, 50.0f) << c.zoom << " " << c.step;
            EXPECT_EQ(g_fFpsTele, 0.0f) << c.zoom << " " << c.step;
            EXPECT_EQ(g_fFpsWide, 0.0f) << c.zoom << " " << c.step;
        }
    }
}

TEST_F(RunStatisticsTest, AnAverageFrameTimeOfZeroGivesTenThousandFramesASecond)
{
    // Values under 0.1 ms count as 0.1 ms, and 1000 / 0.1 = 10000. NaN compares false with
    // everything, so the floor has to catch it too.
    const float averages[] = {0.0f, 0.05f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float average : averages) {
        ResetFrameRateStatistics();
        MeasuredFrames(40, average);
        EXPECT_FLOAT_EQ(g_fFps, 10000.0f) << average;
        EXPECT_FLOAT_EQ(g_fFpsAverage, 10000.0f) << average;
        EXPECT_FLOAT_EQ(g_fFpsHighest, 10000.0f) << average;
        EXPECT_FLOAT_EQ(g_fFpsLowest, 10000.0f) << average;
    }
    // 0.1 ms sits exactly on the floor; 0.2 ms is above it and gives 1000 / 0.2 = 5000.
    MeasuredFrames(1, 0.1f);
    EXPECT_FLOAT_EQ(g_fFps, 10000.0f);
    MeasuredFrames(1, 0.2f);
    EXPECT_FLOAT_EQ(g_fFps, 5000.0f);
}

}  // namespace
