// The weather model: the wave of three sines, the climate by date, the
// hourly history and its getters.
#include "mapview/sky_weather.h"

#include <cmath>

#include "core/game_clock.h"
#include "platform/rand.h"

// Turns the game clock and calendar into an hourly weather kind. UpdateWeather is the hourly step:
// it advances the wave, now and then draws a new period, shifts the history and stores
// CalcWeatherKind's result as entry 0. A freshly drawn period therefore first counts at the next
// step. CalcWeatherKind adds the wave to climate values interpolated by date, and also leaves
// g_Temperature and the humidity term behind for others to read.
const float g_ClimateTemperature[CLIMATE_PERIODS] = {
    -8, 2, 6, 8, 10, 6, 12, 15, 20, 22, 23, 24, 25, 26, 27, 28, 27, 26, 27,
    28, 31, 32, 33, 29, 28, 27, 25, 22, 20, 18, 16, 14, 10, 6, 1, -10, -8,
};
const float g_ClimateHumidity[CLIMATE_PERIODS] = {
    -5, 4, 6, 7, 8, 7, 6, 4, 5, 4, 6, 5, 4, 3, 6, 2, -18, -38, -45,
    -22, 20, 24, 20, 15, 2, -3, -9, 5, 1, -1, 6, 0, 7, 14, 10, -15, -5,
};

WeatherWaveRecord g_WeatherWave = {};
WeatherHistoryRecord g_WeatherHistory = {};
int64_t g_nWeatherHoldMs = 0;
int32_t g_PrecipStartState = 0;
int32_t g_PrecipSoundState = 0;
int64_t g_nRainEventStartMs = 0;
int64_t g_nRainEventEndMs = 0;
float g_fWindSpeed = 15.0f;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int64_t kMsPerHour = 3600000;
// Sine amplitudes of the three waves (first, second, third period).
constexpr double kAmplitude[3] = {120.0, 60.0, 20.0};
// Weather bounds of the wave plus humidity.
constexpr int kFineAbove = 40;
constexpr int kRainBelow = -5;

int DrawPeriod(int index)
{
    switch (index) {
    case 0: return Rand() % 24 + 96;
    case 1: return Rand() % 72 + 168;
    default: return Rand() % 400 + 480;
    }
}

int WaveTerm(int64_t hours, int index)
{
    const int period = g_WeatherWave.period[index];
    // A period of zero would divide by zero in the remainder below, so such a wave adds nothing.
    // With period 96 and 120 hours the remainder is 24, a quarter turn, which gives the full 120
    // of the first wave.
    if (period <= 0)
        return 0;
    return int(std::sin(kTwoPi * double(hours % period) / double(period)) * kAmplitude[index]);
}

bool IsWinterMonth(int month) { return month == 12 || month == 1 || month == 2; }

}  // namespace

void InitWeather()
{
    SRand(static_cast<unsigned>(g_nRealTimeMs & 0xFFFFFFFF));
    g_WeatherWave.wave = 0;
    g_WeatherWave.offset = Rand() % 20 + 24;
    for (int i = 0; i < 3; ++i)
        g_WeatherWave.period[i] = DrawPeriod(i);
}

void UpdateWeatherWave(int64_t gameTimeMs)
{
    // The record starts out zeroed, so the first update draws the periods here.
    if (g_WeatherWave.period[0] == 0 || g_WeatherWave.period[1] == 0)
        InitWeather();
    const int64_t hours = gameTimeMs / kMsPerHour + g_WeatherWave.offset;
    const int s3 = WaveTerm(hours, 2);
    const int s2 = WaveTerm(hours, 1);
    const int s1 = WaveTerm(hours, 0);
    // Four fifths of the old value plus a fifth of half the sum, in integers that truncate toward
    // zero. With terms adding up to 200 the wave goes 0, 20, 36 and settles at 96, not 100.
    g_WeatherWave.wave = (4 * g_WeatherWave.wave + (s1 + s2 + s3) / 2) / 5;
}

int CalcWeatherKind()
{
    const int month = g_Calendar.month >= 1 && g_Calendar.month <= 12 ? g_Calendar.month : 1;
    const int day = g_Calendar.day >= 1 && g_Calendar.day <= 31 ? g_Calendar.day : 1;
    // March 15 gives k = 7, f = 3 and g = 7, so humidity is 0.1 * (3 * 5 + 7 * 4) = 4.3, cut to 4.
    // December 31 gives k = 35, so k + 1 still lands on the last table entry.
    const int k = 3 * (month - 1) + (day - 1) / 11;
    const int f = (day - 1) % 11;
    const int g = 10 - f;
    const int humidity = int(0.1 * (double(f) * g_ClimateHumidity[k + 1] + double(g) * g_ClimateHumidity[k]));
    const int temperature = g_WeatherWave.wave / 14 -
                            int(-0.1 * (double(f) * g_ClimateTemperature[k + 1] + double(g) * g_ClimateTemperature[k]));
    g_WeatherHistory.humidity = humidity;
    g_Temperature = temperature;

    const int s = g_WeatherWave.wave + humidity;
    int kind = s > kFineAbove ? WEATHER_FINE : s >= kRainBelow ? WEATHER_CLOUDY : WEATHER_RAIN;
    if (kind == WEATHER_RAIN && IsWinterMonth(month) && temperature <= 0)
        kind = WEATHER_SNOW;
    // Christmas Eve from noon and Christmas Day bring snow.
    if (month == 12 && ((day == 24 && g_Calendar.hour >= 12) || day == 25))
        kind = WEATHER_SNOW;
    return kind;
}

void UpdateWeather(int64_t gameTimeMs)
{
    UpdateWeatherWave(gameTimeMs);
    if (Rand() % 480 == 0)
        g_WeatherWave.period[0] = DrawPeriod(0);
    if (Rand() % 1200 == 0)
        g_WeatherWave.period[1] = DrawPeriod(1);
    if (Rand() % 2400 == 0)
        g_WeatherWave.period[2] = DrawPeriod(2);
    // Runs from the oldest entry down; going up would copy entry 0 over the whole history.
    for (int i = WEATHER_HISTORY_HOURS - 1; i >= 1; --i)
        g_WeatherHistory.kind[i] = g_WeatherHistory.kind[i - 1];
    g_WeatherHistory.kind[0] = CalcWeatherKind();
}

void RedrawWeatherPeriods(int flags)
{
    for (int i = 0; i < 3; ++i)
        if (flags & (1 << i))
            g_WeatherWave.period[i] = DrawPeriod(i);
}

int GetWeatherForecast() { return g_WeatherForecast; }
int GetWeatherKind() { return g_WeatherKind; }
int GetWeatherWave() { return g_WeatherWave.wave; }
int GetWeatherTemperature() { return g_Temperature; }
