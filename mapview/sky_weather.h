// Sky, weather and precipitation of the map view.
//
// The weather follows the game clock: a slowly varying wave of three sines
// with random periods (in game hours), set against a climate table by month
// and day, gives an hourly weather kind (0 fine, 1 cloudy, 2 rain, 3 snow).
// The kinds form a history of 24 hours, newest first; what is shown
// (g_WeatherKind) takes the entry eight hours old whenever the hold timer
// has run out. The shown kind drives a field of 900 rain or snow particles
// over the main map view and the rainy-season event. A second field of 256
// falling pictures belongs to the title card.
//
// Units: game times and timers in game milliseconds (int64), frame times
// in real milliseconds, particle positions in screen pixels of the main
// view. Everything runs on the main thread; all state is global, fixed in
// size and saved with the game.
#pragma once

#include <cstdint>

#include "graphics/weather_state.h"
#include "platform/wintypes.h"

class CMapView;

constexpr int WEATHER_HISTORY_HOURS = 24;
constexpr int WEATHER_SHOWN_AGE = 8;  // the history entry that is shown
constexpr int PRECIP_SLOTS = 900;
constexpr int PRECIP_ROW = 30;        // particles of one row (size by slot)
constexpr int FALLING_SLOTS = 256;
constexpr int CLIMATE_PERIODS = 37;   // 36 steps of 11 days and the wrap
constexpr int WEATHER_RAIN_EVENT_SOUND_START = 144;
constexpr int WEATHER_RAIN_EVENT_SOUND_END = 145;

enum WeatherKind : int32_t {
    WEATHER_FINE = 0,
    WEATHER_CLOUDY = 1,
    WEATHER_RAIN = 2,
    WEATHER_SNOW = 3,
};

// Climate by period k = 3 (month - 1) + (day - 1) / 11: temperature and
// humidity terms.
extern const float g_ClimateTemperature[CLIMATE_PERIODS];
extern const float g_ClimateHumidity[CLIMATE_PERIODS];

// The wave: hours added to the clock, the three periods in hours and the
// smoothed value W.
struct WeatherWaveRecord {
    int32_t offset;     // 24..43
    int32_t period[3];  // 96..119, 168..239, 480..879
    int32_t wave;
};
static_assert(sizeof(WeatherWaveRecord) == 20);
extern WeatherWaveRecord g_WeatherWave;

// Hourly kinds (entry 0 the newest) and the humidity term of the last
// calculation.
struct WeatherHistoryRecord {
    int32_t kind[WEATHER_HISTORY_HOURS];
    int32_t humidity;
    int32_t reserved;
};
static_assert(sizeof(WeatherHistoryRecord) == 104);
extern WeatherHistoryRecord g_WeatherHistory;

// Game ms for which the shown kind keeps its value.
extern int64_t g_nWeatherHoldMs;
// The rainy-season event: 1 requests its start, 2 while it runs; its
// sound: 1 requests sound 144, 2 while it plays.
extern int32_t g_PrecipStartState;
extern int32_t g_PrecipSoundState;
extern int64_t g_nRainEventStartMs;
extern int64_t g_nRainEventEndMs;
// Second wind value (15.0; only saved).
extern float g_fWindSpeed;

// The rain or snow field: six tables of 900 entries.
struct PrecipitationField {
    int32_t active[PRECIP_SLOTS];
    int32_t kind[PRECIP_SLOTS];  // WEATHER_RAIN or WEATHER_SNOW
    int32_t size[PRECIP_SLOTS];  // size class 0..2
    float x[PRECIP_SLOTS];
    float y[PRECIP_SLOTS];
    float brightness[PRECIP_SLOTS];  // 0..255
};
static_assert(sizeof(PrecipitationField) == 21600);
extern PrecipitationField g_Precip;

// Spawn bookkeeping and scroll tracking of the field.
struct PrecipitationTiming {
    int64_t lastSpawnMs;  // game time of the last spawn
    int64_t elapsedMs;    // of the last spawn step
    int32_t previousKind; // the shown kind at the last spawn step
    int32_t oldKind;      // the kind fading out
    int32_t fade;         // real ms left of the fade
    int32_t fadeStart;
    int32_t restart;      // 1: fill the whole field at the next spawn
    int32_t frameToggle;  // spawning runs while 0
    int32_t activeCount;
    int32_t drift;        // sideways drift by view rotation
    float lastScrollX, lastScrollY, lastZoom;
};
extern PrecipitationTiming g_PrecipTiming;

// The title card's falling pictures.
struct FallingPictureField {
    int32_t active[FALLING_SLOTS];
    int32_t kind[FALLING_SLOTS];   // 0..7
    int32_t owner[FALLING_SLOTS];  // picture state at spawn
    float x[FALLING_SLOTS];
    float y[FALLING_SLOTS];
    float brightness[FALLING_SLOTS];
    int32_t previousState;
    int32_t fade;
    int32_t fadeStart;
    int32_t restart;
    int32_t drift;
};
extern FallingPictureField g_FallingPictures;
// Picture state of the falling pictures, set by the title card: 1 pictures
// on; every change fades over 2,000 ms.
extern int32_t g_bPrecipPaused;
// 1: the next sky update settles the rain or snow field at once (the whole
// field refilled with the shown kind, no fade, the scroll taken as it
// stands) and clears the flag. Set after a world is loaded behind the
// plain title card; not saved.
extern int32_t g_bSkySettleNow;

// The sky's fields: the save file's chunk 4 (sky_save.cpp).
struct ChunkFieldTable;
const ChunkFieldTable& GetSkyChunkFields();

// What the sky needs of the windows and the sound, set by their owners.
struct SkyServices {
    // TRUE while the title card shows (the shown kind then stays).
    BOOL (*isTitleCardShowing)() = nullptr;
    // A one-shot sound on the sound manager's first player.
    void (*playSound)(int soundId, float volume) = nullptr;
};
SkyServices& GetSkyServices();

// ---- The weather model ----

// Seeds the generator from the real clock and draws the wave afresh.
void InitWeather();
// One wave step at game time t.
void UpdateWeatherWave(int64_t gameTimeMs);
// The kind from the wave and the climate of the calendar date; stores the
// humidity term and g_Temperature.
int CalcWeatherKind();
// Hourly: the wave step, rare new periods, the history shifted by an hour.
void UpdateWeather(int64_t gameTimeMs);
// Draws the periods again: bit 0 the first, bit 1 the second, bit 2 the
// third.
void RedrawWeatherPeriods(int flags);
int GetWeatherForecast();
int GetWeatherKind();
int GetWeatherWave();
int GetWeatherTemperature();

// ---- Per frame ----

// Wind, drift, spawning, the weather transition and the particles' motion.
void UpdateSkyAndSun();
// The falling pictures, updated and drawn.
void UpdatePrecipitation();
// The rainy-season event and its sounds.
void UpdateRainEvent();
// Rain or snow over the main view.
void DrawPrecipitation();
// Clears the falling pictures, their fade and drift.
void ResetFallingSprites();

// The map view's hooks of the main view.
void UpdateRainEventOfView(CMapView* view);
void DrawPrecipitationOfView(CMapView* view);

// The field's extent for a view of width w and height h: particles live in
// x from -left to right (exclusive), wrapping over the width left + right.
struct PrecipitationExtent {
    int left;   // trunc(0.4 h)
    int right;  // trunc(0.4 h) + the field's span (at least the view)
    int width;  // Rx
};
PrecipitationExtent GetPrecipitationExtent(int w, int h);
