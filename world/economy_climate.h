// The slow climate of the city's economy: three sine waves with randomly
// drawn periods of about a week, two to three months and about a year, and
// the economy index that follows them.
#pragma once

#include <cstdint>

extern int32_t g_ClimatePhase;       // 0..359 degrees
extern int32_t g_ClimatePeriods[3];  // in game hours: 150..249, 1,400..2,099, 8,000..11,999
extern int32_t g_EconomyIndex;       // -100..100

// Draws the phase and the three periods from a series seeded with the real
// time, then sets the economy index to the wave at the current game time.
void InitClimate();

// The climate wave at a game time (ms), each wave shifted by its phase in
// degrees, raised by the city's achievements and capped at 100. Draws the
// climate first when a period is still 0.
int32_t ClimateWave(int64_t time, int32_t phase1, int32_t phase2, int32_t phase3);
