// The current weather, computed by the sky of the map view and read by the
// time-of-day colour and palette, the simulation, the windows and the sound.
#pragma once

#include <cstdint>

// Weather kind 0..3.
extern int32_t g_WeatherKind;
// Air temperature in whole degrees.
extern int32_t g_Temperature;
