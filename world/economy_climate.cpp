/*
 * Computes a slowly changing economy index from three sine waves over game time plus a bonus for
 * the city's achievements. InitClimate draws one phase and three periods, which ClimateWave then
 * reads from the globals. ClimateWave calls InitClimate when a period is 0, and InitClimate calls
 * it back once the periods are drawn; as the smallest possible period is 150, the recursion ends
 * there.
 */
#include "world/economy_climate.h"

#include <cmath>

#include "core/game_clock.h"
#include "platform/rand.h"
#include "world/city_statistics.h"

int32_t g_ClimatePhase = 0;
int32_t g_ClimatePeriods[3] = {0, 0, 0};
int32_t g_EconomyIndex = 0;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegree = 0.017453292f;
constexpr int64_t kHourMs = 3600000;

int32_t Wave(float amplitude, int64_t hours, int32_t period, int32_t phase)
{
    // The remainder is taken in integers before the conversion, so the angle stays exact enough
    // however many hours have passed.
    const float angle = kTwoPi * float(hours % period) / float(period) + float(phase) * kDegree;
    return int32_t(amplitude * std::sin(angle));
}

// Points for the city's completed projects, the company's airport and
// office towers, and its parks and schools.
int32_t AchievementBonus()
{
    const CityStatistics& s = g_CityStatistics;
    // The bonus runs from 0 to 25. The three tests on parks and schools add up: 11 of them give 2
    // points, 21 give 3.
    int32_t bonus = 0;
    if (s.firstProjectDone) bonus += 5;
    if (s.secondProjectDone) bonus += 5;
    if (s.ownedAirports >= 1) bonus += 5;
    if (s.ownedQzBuildings >= 1) bonus += 1;
    if (s.ownedQzTowers >= 1) bonus += 2;
    if (s.ownedQzHills >= 1) bonus += 4;
    if (s.parksAndSchools > 5) bonus += 1;
    if (s.parksAndSchools > 10) bonus += 1;
    if (s.parksAndSchools > 20) bonus += 1;
    return bonus;
}

}  // namespace

void InitClimate()
{
    SRand(unsigned(uint64_t(g_nRealTimeMs) & 0xFFFFFFFFu));
    g_ClimatePhase = Rand() % 360;
    g_ClimatePeriods[0] = Rand() % 100 + 150;
    g_ClimatePeriods[1] = Rand() % 700 + 1400;
    g_ClimatePeriods[2] = Rand() % 4000 + 8000;
    g_EconomyIndex = ClimateWave(g_nGameTimeMs, g_ClimatePhase, g_ClimatePhase, g_ClimatePhase);
}

int32_t ClimateWave(int64_t time, int32_t phase1, int32_t phase2, int32_t phase3)
{
    if (g_ClimatePeriods[0] == 0 || g_ClimatePeriods[1] == 0 || g_ClimatePeriods[2] == 0) InitClimate();
    const int64_t hours = time / kHourMs;
    const int32_t w1 = Wave(50.0f, hours, g_ClimatePeriods[0], phase1);
    const int32_t w2 = Wave(150.0f, hours, g_ClimatePeriods[1], phase2);
    const int32_t w3 = Wave(100.0f, hours, g_ClimatePeriods[2], phase3);
    // The amplitudes 50, 150 and 100 average to at most 100 either way. The bonus can exceed that,
    // so only the upper end is capped: 80 + 25 gives 100.
    int32_t v = (w1 + w2 + w3) / 3 + AchievementBonus();
    return v < 100 ? v : 100;
}
