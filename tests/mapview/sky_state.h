// The weather, precipitation and clock globals that tests of the sky and
// of drawing with rain or snow change, taken before and put back after, so
// that the tests after them in the same process draw no rain or snow of
// theirs.
#pragma once

#include "core/game_clock.h"
#include "graphics/weather_state.h"
#include "mapview/sky_weather.h"

struct SkyState {
    decltype(g_WeatherWave) wave;
    decltype(g_WeatherHistory) history;
    decltype(g_Precip) precip;
    decltype(g_PrecipTiming) timing;
    decltype(g_FallingPictures) falling;
    decltype(g_bPrecipPaused) paused;
    decltype(g_bSkySettleNow) settle;
    decltype(g_nWeatherHoldMs) hold;
    decltype(g_PrecipStartState) startState;
    decltype(g_PrecipSoundState) soundState;
    decltype(g_nRainEventStartMs) rainStart;
    decltype(g_nRainEventEndMs) rainEnd;
    decltype(g_WeatherKind) kind;
    decltype(g_WeatherForecast) forecast;
    decltype(g_nGameTimeMs) gameTime;
    decltype(g_nGameStepMs) gameStep;
    decltype(g_iGameSpeed) speed;
    decltype(g_iFrameMs) frameMs;

    static SkyState Take()
    {
        return SkyState{g_WeatherWave,    g_WeatherHistory,   g_Precip,           g_PrecipTiming,
                        g_FallingPictures, g_bPrecipPaused,   g_bSkySettleNow,    g_nWeatherHoldMs,   g_PrecipStartState,
                        g_PrecipSoundState, g_nRainEventStartMs, g_nRainEventEndMs, g_WeatherKind,
                        g_WeatherForecast, g_nGameTimeMs,     g_nGameStepMs,      g_iGameSpeed,
                        g_iFrameMs};
    }
    void Put() const
    {
        g_WeatherWave = wave;
        g_WeatherHistory = history;
        g_Precip = precip;
        g_PrecipTiming = timing;
        g_FallingPictures = falling;
        g_bPrecipPaused = paused;
        g_bSkySettleNow = settle;
        g_nWeatherHoldMs = hold;
        g_PrecipStartState = startState;
        g_PrecipSoundState = soundState;
        g_nRainEventStartMs = rainStart;
        g_nRainEventEndMs = rainEnd;
        g_WeatherKind = kind;
        g_WeatherForecast = forecast;
        g_nGameTimeMs = gameTime;
        g_nGameStepMs = gameStep;
        g_iGameSpeed = speed;
        g_iFrameMs = frameMs;
    }
};
