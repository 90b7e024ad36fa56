// The sky's chunk 4: the weather kinds, the hold timer, the temperature, the
// rain or snow field with its spawn bookkeeping and scroll tracking, the
// two wind values, the rainy-season event, the weather wave and the hourly
// history.
//
//   0 g_WeatherForecast, 4 g_WeatherKind, 8 previous kind, old kind, fade
//   (g_PrecipTiming), 24 g_nWeatherHoldMs, 32 fade start, restart flag,
//   frame toggle, active count, drift, last scroll x and y, last zoom
//   (g_PrecipTiming), 64 g_fWindSpeed, 68 g_Temperature, 72 g_Precip,
//   21672 g_fWindAngle, 21676 restart flag and drift of the falling
//   pictures (g_FallingPictures), 21684 rain event start and end, 21700 last spawn
//   time and elapsed time (g_PrecipTiming), 21716 g_PrecipStartState,
//   21720 g_PrecipSoundState, 21724 g_WeatherWave, 21744 g_WeatherHistory.
#include <cstddef>
#include <cstring>

#include "core/chunk_fields.h"
#include "mapview/sky_weather.h"

namespace {

static_assert(sizeof g_Precip == 21600 && sizeof g_WeatherWave == 20 && sizeof g_WeatherHistory == 104);
static_assert(offsetof(FallingPictureField, drift) == offsetof(FallingPictureField, restart) + 4);
static_assert(offsetof(PrecipitationTiming, previousKind) == 16 && offsetof(PrecipitationTiming, fadeStart) == 28 &&
              offsetof(PrecipitationTiming, lastZoom) == 56);

// Fade counters beyond this many ms are refused: the spawn step scales
// brightness by them in 32-bit arithmetic.
constexpr int32_t kFadeLimitMs = 1000000;

const ChunkField kFields[] = {
    {4, 0, 4, &g_WeatherForecast, CHUNK_FIELD_SAVED, "g_WeatherForecast"},
    {4, 4, 4, &g_WeatherKind, CHUNK_FIELD_SAVED, "g_WeatherKind"},
    {4, 8, 12, &g_PrecipTiming.previousKind, CHUNK_FIELD_SAVED, "g_PrecipTiming previous and old kind, fade"},
    {4, 24, 8, &g_nWeatherHoldMs, CHUNK_FIELD_SAVED, "g_nWeatherHoldMs"},
    {4, 32, 32, &g_PrecipTiming.fadeStart, CHUNK_FIELD_SAVED, "g_PrecipTiming fade start .. last zoom"},
    {4, 64, 4, &g_fWindSpeed, CHUNK_FIELD_SAVED, "g_fWindSpeed"},
    {4, 68, 4, &g_Temperature, CHUNK_FIELD_SAVED, "g_Temperature"},
    {4, 72, 21600, &g_Precip, CHUNK_FIELD_SAVED, "g_Precip"},
    {4, 21672, 4, &g_fWindAngle, CHUNK_FIELD_SAVED, "g_fWindAngle"},
    {4, 21676, 8, &g_FallingPictures.restart, CHUNK_FIELD_SAVED, "g_FallingPictures restart, drift"},
    {4, 21684, 8, &g_nRainEventStartMs, CHUNK_FIELD_SAVED, "g_nRainEventStartMs"},
    {4, 21692, 8, &g_nRainEventEndMs, CHUNK_FIELD_SAVED, "g_nRainEventEndMs"},
    {4, 21700, 16, &g_PrecipTiming.lastSpawnMs, CHUNK_FIELD_SAVED, "g_PrecipTiming last spawn, elapsed"},
    {4, 21716, 4, &g_PrecipStartState, CHUNK_FIELD_SAVED, "g_PrecipStartState"},
    {4, 21720, 4, &g_PrecipSoundState, CHUNK_FIELD_SAVED, "g_PrecipSoundState"},
    {4, 21724, 20, &g_WeatherWave, CHUNK_FIELD_SAVED, "g_WeatherWave"},
    {4, 21744, 104, &g_WeatherHistory, CHUNK_FIELD_SAVED, "g_WeatherHistory"},
};

bool ValidKind(int32_t k) { return k >= WEATHER_FINE && k <= WEATHER_SNOW; }

// Weather kinds index the sky's tables, and the falling drops' kind and
// size pick their pictures: kinds and drops the sky cannot show are
// refused, and so are fade counters outside 0..kFadeLimitMs.
BOOL Check(int chunk, const BYTE* s)
{
    if (chunk != 4) return TRUE;
    int32_t forecast = 0, kind = 0, fade[3] = {}, fadeStart = 0;
    std::memcpy(&forecast, s + 0, 4);
    std::memcpy(&kind, s + 4, 4);
    std::memcpy(fade, s + 8, 12);
    std::memcpy(&fadeStart, s + 32, 4);
    if (!ValidKind(kind) || !ValidKind(forecast)) return FALSE;
    if (fade[2] < 0 || fade[2] > kFadeLimitMs || fadeStart < 0 || fadeStart > kFadeLimitMs) return FALSE;
    WeatherHistoryRecord history;
    std::memcpy(&history, s + 21744, sizeof history);
    for (int32_t k : history.kind)
        if (!ValidKind(k)) return FALSE;
    const BYTE* field = s + 72;
    for (int i = 0; i < PRECIP_SLOTS; ++i) {
        int32_t active = 0, k = 0, size = 0;
        std::memcpy(&active, field + offsetof(PrecipitationField, active) + 4 * size_t(i), 4);
        std::memcpy(&k, field + offsetof(PrecipitationField, kind) + 4 * size_t(i), 4);
        std::memcpy(&size, field + offsetof(PrecipitationField, size) + 4 * size_t(i), 4);
        if (active && ((k != WEATHER_RAIN && k != WEATHER_SNOW) || size < 0 || size > 2)) return FALSE;
    }
    return TRUE;
}

}  // namespace

const ChunkFieldTable& GetSkyChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("sky and weather", kFields, Check);
    return table;
}
