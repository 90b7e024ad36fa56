/*
 * Defines the shared weather values; the wind starts at 3/2 pi radians.
 */
#include "graphics/weather_state.h"

int32_t g_WeatherKind = 0;
int32_t g_Temperature = 20;
int32_t g_WeatherForecast = 0;
float g_fWindAngle = 4.712389f;
