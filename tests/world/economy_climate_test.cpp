/*
 * Checks the economy's climate index, the average of three sine waves over the game hours plus
 * bonuses read from g_CityStatistics, held to at most 100 with no lower bound. The wave periods
 * are globals, and a zero among them makes ClimateWave draw a new climate from the real time. The
 * fixture therefore sets all three before each test, so that the expected numbers are fixed.
 */
#include <gtest/gtest.h>

#include "core/game_clock.h"
#include "world/cell_queries.h"
#include "world/city_statistics.h"
#include "world/economy_climate.h"

namespace {

// One game hour in milliseconds, 60 * 60 * 1000.
constexpr int64_t kHour = 3600000;

class ClimateWaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With cleared statistics no bonus applies, so the tests see the bare wave.
        g_CityStatistics = {};
        g_ClimatePeriods[0] = 200;
        g_ClimatePeriods[1] = 1400;
        g_ClimatePeriods[2] = 8000;
    }
    void TearDown() override
    {
        g_CityStatistics = {};
        // Zero periods are the state in which the next ClimateWave call draws the climate anew.
        g_ClimatePeriods[0] = g_ClimatePeriods[1] = g_ClimatePeriods[2] = 0;
    }
};

TEST_F(ClimateWaveTest, WavesByHourAndPhase)
{
    struct Case {
        // The time is in game milliseconds and the phases are in degrees. Each wave stands at its
        // phase plus 360 * hours / period, so after 50 hours the first one has moved 360 * 50 /
        // 200 = 90 degrees.
        int64_t time;
        int phase1, phase2, phase3;
        int32_t wave;
    } cases[] = {
        {0, 90, 90, 90, 100},      // 50 + 150 + 100 at their crests
        {0, 270, 270, 270, -100},  // all in their troughs: no lower bound
        {0, 90, 270, 0, -33},      // (50 - 150 + 0) / 3 toward zero
        {0, 0, 0, 0, 0},
        // hour 50: 50 sin 90 deg, 150 sin 12.86 deg = 33.4, 100 sin 2.25 deg = 3.9
        {50 * kHour, 0, 0, 0, 28},
        {50 * kHour + kHour - 1, 0, 0, 0, 28},  // whole hours only
        // hour 1000: 50 sin 30 = 25, 150 sin 317.1 = -102.1, 100 sin 165 = 25.9
        {1000 * kHour, 30, 60, 120, -17},
        // hour 200: the first wave is back at its crest; 150 sin 51.4 deg = 117.3,
        // 100 sin 9 deg = 15.6
        {200 * kHour, 90, 0, 0, 60},
    };
    // Fractions are dropped before the division by 3 as well as after it. The uncut sum at hour 50
    // is 87.3, a third of which would give 29; cut terms such as 50 + 33 + 3 = 86 give the
    // expected 28.
    for (const Case& c : cases)
        EXPECT_EQ(ClimateWave(c.time, c.phase1, c.phase2, c.phase3), c.wave)
            << c.time / kHour << "h " << c.phase1 << "/" << c.phase2 << "/" << c.phase3;
    EXPECT_EQ(ClimateWaveAt(90, 0), 100);
    EXPECT_EQ(ClimateWaveAt(270, 0), -100);
}

// A bonus depends on having a thing, not on how many: three airports give the same 5 that a single
// one adds in the cap test. Parks go by steps instead, with 6, 11 and 21 giving 1, 2 and 3.
TEST_F(ClimateWaveTest, AchievementBonuses)
{
    struct Case {
        const char* what;
        void (*apply)(CityStatistics&);
        int32_t bonus;
    } cases[] = {
        {"first project", [](CityStatistics& s) { s.firstProjectDone = 1; }, 5},
        {"second project", [](CityStatistics& s) { s.secondProjectDone = 1; }, 5},
        {"airport", [](CityStatistics& s) { s.ownedAirports = 3; }, 5},
        {"office building", [](CityStatistics& s) { s.ownedQzBuildings = 1; }, 1},
        {"office tower", [](CityStatistics& s) { s.ownedQzTowers = 2; }, 2},
        {"office hills", [](CityStatistics& s) { s.ownedQzHills = 1; }, 4},
        {"5 parks", [](CityStatistics& s) { s.parksAndSchools = 5; }, 0},
        {"6 parks", [](CityStatistics& s) { s.parksAndSchools = 6; }, 1},
        {"11 parks", [](CityStatistics& s) { s.parksAndSchools = 11; }, 2},
        {"21 parks", [](CityStatistics& s) { s.parksAndSchools = 21; }, 3},
    };
    for (const Case& c : cases) {
        g_CityStatistics = {};
        c.apply(g_CityStatistics);
        EXPECT_EQ(ClimateWave(0, 0, 0, 0), c.bonus) << c.what;
        // A second wave value shows that the bonus is added to the wave rather than scaling it.
        EXPECT_EQ(ClimateWave(0, 90, 270, 0), -33 + c.bonus) << c.what;
    }
}

TEST_F(ClimateWaveTest, AllBonusesOnTheCrestAreCappedAt100)
{
    CityStatistics& s = g_CityStatistics;
    s.firstProjectDone = s.secondProjectDone = 1;
    s.ownedAirports = s.ownedQzBuildings = s.ownedQzTowers = s.ownedQzHills = 1;
    s.parksAndSchools = 30;
    EXPECT_EQ(ClimateWave(0, 90, 90, 90), 100);
    // The bonuses add up to 5 + 5 + 5 + 1 + 2 + 4 + 3 = 25. On the crest 125 is cut to 100, while
    // in the trough -75 stays as it is.
    EXPECT_EQ(ClimateWave(0, 270, 270, 270), -100 + 25);
}

TEST_F(ClimateWaveTest, AMissingPeriodDrawsTheClimateFromTheRealTime)
{
    const int64_t realTime = g_nRealTimeMs;
    const int64_t gameTime = g_nGameTimeMs;
    g_nRealTimeMs = 0x100000000LL + 4321;  // only the low 32 bits seed the series
    g_nGameTimeMs = 3000 * kHour;
    // One zero period is enough to start the draw, even with the other two set.
    g_ClimatePeriods[1] = 0;
    ClimateWave(0, 0, 0, 0);
    const int32_t p[3] = {g_ClimatePeriods[0], g_ClimatePeriods[1], g_ClimatePeriods[2]};
    const int32_t phase = g_ClimatePhase;
    EXPECT_GE(phase, 0);
    EXPECT_LT(phase, 360);
    EXPECT_GE(p[0], 150);
    EXPECT_LE(p[0], 249);
    EXPECT_GE(p[1], 1400);
    EXPECT_LE(p[1], 2099);
    EXPECT_GE(p[2], 8000);
    EXPECT_LE(p[2], 11999);
    // The draw also stores the index for the current game time, not for the time 0 passed in, and
    // uses the one drawn phase for all three waves.
    EXPECT_EQ(g_EconomyIndex, ClimateWave(g_nGameTimeMs, phase, phase, phase));

    // The same real time draws the same climate; the periods stand once drawn.
    g_nRealTimeMs = 4321;
    InitClimate();
    EXPECT_EQ(g_ClimatePhase, phase);
    EXPECT_EQ(g_ClimatePeriods[0], p[0]);
    EXPECT_EQ(g_ClimatePeriods[1], p[1]);
    EXPECT_EQ(g_ClimatePeriods[2], p[2]);
    // Another real time would seed another series, but no period is zero now, so nothing is drawn.
    g_nRealTimeMs = 99;
    ClimateWave(0, 0, 0, 0);
    EXPECT_EQ(g_ClimatePeriods[2], p[2]);

    // TearDown does not touch the two clocks, so they are put back here.
    g_nRealTimeMs = realTime;
    g_nGameTimeMs = gameTime;
}

}  // namespace
