// The current weather, computed by the sky of the map view and read by the
// time-of-day colour and palette, the simulation, the windows and the sound.
#pragma once

#include <cstdint>

// Weather kind 0..3.
extern int32_t g_WeatherKind;
// The newest forecast weather kind (0 fine), taken at each weather change.
extern int32_t g_WeatherForecast;
// Wind direction in radians, set by the sky every frame; the land's clouds
// drift along it.
extern float g_fWindAngle;
// Air temperature in whole degrees.
extern int32_t g_Temperature;
