// The sky's per-frame work: wind and drift, the rain and snow field (spawn,
// fade between kinds, motion with the scroll, drawing), the weather
// transition, the title card's falling pictures and the rainy-season event.
#include <algorithm>
#include <cmath>

#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/time_of_day.h"
#include "graphics/ui_pictures.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "platform/rand.h"

// Keeps rain and snow in a fixed pool of particle slots. While the field is shown, UpdateSkyAndSun
// measures the map's scroll, spawns into free slots and then takes over the current weather kind
// on every other frame, and moves the pool on each frame. DrawPrecipitation only reads the pool
// and turns brightness, height and row place into alpha, scale and slant. The title card's
// pictures have a pool of their own, which UpdatePrecipitation spawns, moves and draws in one
// call, on frame time instead of game time. Rain that sets in during the rainy season starts the
// state steps of UpdateRainEvent.
PrecipitationField g_Precip = {};
PrecipitationTiming g_PrecipTiming = {};
FallingPictureField g_FallingPictures = {};
// Compared with 1, not used as a plain flag: new falling pictures appear only while it is 1. At
// any other value the ones already in the air fall out at the bottom and are not replaced.
int32_t g_bPrecipPaused = 0;
// One-shot request: the next UpdateSkyAndSun that finds it non-zero clears it and restarts the
// field.
int32_t g_bSkySettleNow = 0;

// One shared instance, created on first use. Its callbacks may be unset, so callers test each one
// before calling it.
SkyServices& GetSkyServices()
{
    static SkyServices services;
    return services;
}

namespace {

// Options.
constexpr int kOptionWeatherEffects = 2;
constexpr int kOptionRain = 4;
constexpr int kOptionSnow = 5;
constexpr int kOptionSlowMode = 19;

// The particle pictures (UI parts) by size class, and the falling pictures
// by kind.
constexpr int kRainParts[3] = {1296, 1297, 1298};
constexpr int kSnowParts[3] = {1293, 1294, 1295};
constexpr int kFallingParts[8] = {1302, 1304, 1305, 1306, 1307, 1308, 1309, 1310};
// Streak size Sw x Sh (UI part 1298), the field's height Ry and bottom.
constexpr int kSw = 64;
constexpr int kSh = 256;
constexpr int kFieldBottom = 1200;
constexpr int kRy = 2 * kSh + kFieldBottom;  // 1712
// The span the field covers beside its margins: 1,600 pixels, or the view
// when it is wider.
constexpr int kFieldSpan = 1600;
// A restart activates only the slots below this index; the rest stay free for normal spawning.
constexpr int kRestartSlots = 810;
constexpr int kFallingSize = 256;
constexpr int64_t kDayMs = 86400000;
constexpr int kFadeMs = 4000;
constexpr int kSnowFadeMs = 10000;
constexpr int kFallingFadeMs = 2000;
// 57 minutes of game time.
constexpr int64_t kRainEventMs = 3420000;
constexpr float kWindAngle = 4.712389f;

struct ViewSize {
    int w, h;
};

// The fallback size also keeps the height above zero, which Slant needs because it divides by it.
ViewSize MainViewSize()
{
    if (g_MapView && g_MapView->m_MainView.viewport.Width > 0 && g_MapView->m_MainView.viewport.Height > 0)
        return {int(g_MapView->m_MainView.viewport.Width), int(g_MapView->m_MainView.viewport.Height)};
    return {1024, 768};
}

bool Option(int n) { return g_OptionBlock[n].value != 0; }

bool PrecipitationShown()
{
    return Option(kOptionWeatherEffects) && (Option(kOptionRain) || Option(kOptionSnow));
}

bool KindShown(int kind)
{
    return (kind == WEATHER_RAIN && Option(kOptionRain)) || (kind == WEATHER_SNOW && Option(kOptionSnow));
}

// Speed factor e of the motion and the snow's sway.
float SpeedFactor() { return g_iGameSpeed > 14400 ? float(g_iGameSpeed) / 14400.0f : 1.0f; }

void SeedFromRealClock() { SRand(static_cast<unsigned>(g_nRealTimeMs & 0xFFFFFFFF)); }

// Wraps x into the field from -left to right. A scroll of nearly a whole
// field plus the drift can take a particle past the far edge by a few
// pixels, so the wrap repeats until it lands inside.
float WrapX(float x, const PrecipitationExtent& e)
{
    for (int i = 0; i < 4 && x < float(-e.left); ++i)
        x += float(e.width);
    for (int i = 0; i < 4 && x >= float(e.right); ++i)
        x -= float(e.width);
    return x;
}

// New particle in slot i (x, brightness and size already drawn).
void SpawnNormal(int i, int fade, int fadeStart, int oldKind)
{
    // Starts at -512 to -257, above the height at which drawing begins, so a new particle falls
    // into view instead of popping up.
    g_Precip.y[i] = float(Rand() % kSh - 2 * kSh);
    int kind = g_WeatherKind;
    bool old = false;
    // During a fade the old kind is drawn with probability fade / fadeStart: with 3000 of 4000
    // left, three particles in four are still of the old kind. In the last tenth all are of the
    // new one.
    if (fade > fadeStart / 10 && fadeStart > 0 && Rand() % fadeStart < fade) {
        kind = oldKind;
        old = true;
    }
    g_Precip.kind[i] = kind;
    // A kind that is neither rain nor snow leaves the slot free, yet the caller still counts it as
    // spawned. This is what thins the field out towards dry weather and thickens it gradually
    // after it.
    if (kind != WEATHER_RAIN && kind != WEATHER_SNOW) {
        g_Precip.active[i] = 0;
        return;
    }
    g_Precip.active[i] = 1;
    if (fade <= 0 || fadeStart <= 0)
        return;
    if (!old) {
        // The new kind brightens as the fade runs down: with 3000 of 4000 left it gets 255 - 183 =
        // 72. It uses the smallest picture in the first half and the middle one after that.
        g_Precip.brightness[i] = 255.0f - float((255 - 10) * fade / fadeStart);
        g_Precip.size[i] = fade < fadeStart / 2 ? 1 : 0;
    } else {
        // The old kind dims to nothing by the time a quarter of the fade is left: at 3000 of 4000,
        // 255 * 2000 / 3000 = 170. Below the quarter the value would go negative, hence the floor
        // at 0.
        const int quarter = fadeStart / 4;
        const int b = 255 * (fade - quarter) / (fadeStart - quarter);
        g_Precip.brightness[i] = float(b > 0 ? b : 0);
        g_Precip.size[i] = fade >= fadeStart / 2 ? 1 : 0;
    }
}

void SpawnParticles(int64_t elapsed, const PrecipitationExtent& extent)
{
    PrecipitationTiming& t = g_PrecipTiming;
    // A change is noticed by comparison with the kind at the last spawn, so previousKind may only
    // be updated at the end of this function. A change to or from snow takes the longer fade.
    if (g_WeatherKind != t.previousKind) {
        t.oldKind = t.previousKind;
        t.fade = t.fadeStart = (g_WeatherKind == WEATHER_SNOW || t.previousKind == WEATHER_SNOW) ? kSnowFadeMs : kFadeMs;
    }
    const int speed = g_iGameSpeed != 0 ? g_iGameSpeed : 1;
    t.fade = int(std::max<int64_t>(int64_t(t.fade) - elapsed / speed, 0));
    // One raindrop per 7200 ms of game time, one snowflake per 32400: 50000 ms give 6 drops or 1
    // flake. A restart goes through every slot instead.
    int n = t.restart ? PRECIP_SLOTS : int((elapsed / 1800) / (g_WeatherKind == WEATHER_SNOW ? 18 : 4));
    // The spawn time moves only when something is due, so steps too short for one particle add up
    // over the following frames.
    if (n > 0)
        t.lastSpawnMs = g_nGameTimeMs;
    if (g_nGameTimeMs % 1003 == 0)
        SeedFromRealClock();
    for (int i = 0; i < PRECIP_SLOTS && n > 0; ++i) {
        if (!t.restart && g_Precip.active[i])
            continue;
        g_Precip.x[i] = float(Rand() % extent.width - extent.left);
        g_Precip.brightness[i] = 255.0f;
        g_Precip.size[i] = 2;
        if (t.restart) {
            // A restart spreads the particles over the whole height, -512 to 1199, so that the
            // field looks as if it had been falling for a while.
            g_Precip.y[i] = float(Rand() % kRy - 2 * kSh);
            g_Precip.kind[i] = g_WeatherKind;
            g_Precip.active[i] =
                i < kRestartSlots && (g_WeatherKind == WEATHER_RAIN || g_WeatherKind == WEATHER_SNOW) ? 1 : 0;
            t.fade = 0;
        } else {
            SpawnNormal(i, t.fade, t.fadeStart, t.oldKind);
        }
        --n;
    }
    t.restart = 0;
    t.previousKind = g_WeatherKind;
}

bool InRainySeason()
{
    return (g_Calendar.month == 6 && g_Calendar.day >= 20) || (g_Calendar.month == 7 && g_Calendar.day <= 10);
}

// Counts the hold down by game time. Once it is used up it stays at 0 and the kinds are read from
// the history again on each call, except while the title card shows, when the weather is left as
// it is.
void TakeShownWeather(int64_t elapsed)
{
    g_nWeatherHoldMs -= elapsed;
    if (g_nWeatherHoldMs > 0)
        return;
    g_nWeatherHoldMs = 0;
    const SkyServices& services = GetSkyServices();
    if (services.isTitleCardShowing && services.isTitleCardShowing())
        return;
    const int before = g_WeatherKind;
    g_WeatherForecast = g_WeatherHistory.kind[0];
    g_WeatherKind = g_WeatherHistory.kind[WEATHER_SHOWN_AGE];
    // Only the change to rain triggers the event; rain that simply goes on does not start it
    // again.
    if (g_WeatherKind == WEATHER_RAIN && before != WEATHER_RAIN && InRainySeason())
        g_PrecipStartState = 1;
}

void MoveParticles(float dx, float dy, int dirX, int dirY, const PrecipitationExtent& extent)
{
    const float e = SpeedFactor();
    // The division by 1800 comes before the conversion to float, so the step counts in whole units
    // of 1800 ms.
    float g = float(g_nGameStepMs / 1800) / e;
    if (Option(kOptionSlowMode))
        g *= 2.0f;
    const float drift = float(g_PrecipTiming.drift);
    int count = 0;
    for (int i = 0; i < PRECIP_SLOTS; ++i) {
        if (!g_Precip.active[i])
            continue;
        ++count;
        // Particles of a kind switched off in the options stay where they are, but still count as
        // active.
        if (!KindShown(g_Precip.kind[i]))
            continue;
        // The place in the row acts as depth: a higher q falls and drifts faster. The last place
        // is treated as 60 with the smallest picture, and DrawPrecipitation must use the same
        // mapping.
        int q = i % PRECIP_ROW;
        if (q == PRECIP_ROW - 1) {
            q = 60;
            g_Precip.size[i] = 0;
        }
        const float f = g_Precip.kind[i] == WEATHER_SNOW ? 9.0f : 1.0f;
        float& y = g_Precip.y[i];
        y += dy;
        // While the map scrolls, each depth shifts by a slightly different amount, which gives a
        // parallax effect.
        if (dy != 0.0f)
            y += float(dirY) * (1.0f + float(q) / 120.0f) + 1.0f;
        // Leaving the field through scrolling wraps the particle to the other end. Only its own
        // fall past the bottom, checked below, frees the slot for a new spawn.
        if (y < float(-2 * kSh))
            y += float(kRy);
        else if (y >= float(kFieldBottom))
            y -= float(kRy);
        // Snow falls at a ninth of the speed of rain: with g = 100 and q = 0, rain moves 50 pixels
        // and snow about 5.6.
        y += (float(q) * 0.026666667f + 1.0f) / f * g * 0.5f;
        if (y >= float(kFieldBottom)) {
            g_Precip.active[i] = 0;
            continue;
        }
        float& x = g_Precip.x[i];
        x += drift * float(q) * g * 1.8518519e-7f + dx;
        if (dx != 0.0f)
            x += float(dirX) * (2.0f + float(q) * 0.13333334f);
        x = WrapX(x, extent);
    }
    g_PrecipTiming.activeCount = count;
}

// Alpha of a particle or picture from its brightness, its place q in the
// row and its height on the screen.
int FadedAlpha(float brightness, float y, int q, int rowCount, float fadeFactor, float topLimit, float span,
               float topOffset)
{
    // Low places in the row are dimmer and everything fades on its way down. For rain or snow with
    // brightness 255 and q = 0, the first step leaves about 170, and at y = 600 half of that is
    // gone, about 85. The result can leave 0..255, so callers clamp it.
    int m = int(brightness);
    if (y > topLimit) {
        m += int(float(rowCount - q) * float(m) * fadeFactor);
        m -= int((y + topOffset) * float(m) / span);
    }
    return m;
}

// Screen x and angle of a falling thing at (x, y): slanted towards the
// view's middle.
void Slant(float x, float y, int drift, const ViewSize& view, float* sx, float* angle)
{
    // One slope gives both the sideways shift and the angle, so the picture leans along its path.
    // In a 1024 x 768 view with no drift, a particle at x = 0 has s = 512 / 5376, about 0.095, and
    // is drawn 57 pixels further right at y = 600.
    const float s = (float(view.w) * 0.5f - x + float(drift)) / (7.0f * float(view.h));
    *sx = x + y * s - float(drift / 8);
    *angle = -std::atan2(s, 1.0f);
}

}  // namespace

// The field runs from -left up to, but not including, right. A 1024 x 768 view gives left 307,
// right 1907 and width 2214; spawning, wrapping and scroll tracking all have to use the same
// extent.
PrecipitationExtent GetPrecipitationExtent(int w, int h)
{
    PrecipitationExtent e;
    e.left = int(0.4 * double(h));
    e.right = e.left + std::max(kFieldSpan, w);
    e.width = e.left + e.right;
    return e;
}

void UpdateSkyAndSun()
{
    PrecipitationTiming& t = g_PrecipTiming;
    g_fWindAngle = kWindAngle;
    g_fWindSpeed = 15.0f;
    const int rotation = g_MapView ? (g_MapView->m_iRotation & 3) : 0;
    // The drift turns with the view so that the wind keeps its direction on the map: it is about
    // 832 in rotation 0, and nearly the same to the other side in rotation 2.
    t.drift = int(std::cos(double(rotation) * 1.57 + 4.712389 + 0.58875) * 1500.0);
    // Settling: no fade from the kind shown before, the whole field
    // refilled at the next spawn (this frame's when the field is shown),
    // and the scroll of the new view taken without moving the field.
    const bool settle = g_bSkySettleNow != 0;
    if (settle) {
        g_bSkySettleNow = 0;
        t.restart = 1;
        t.fade = 0;
        t.previousKind = g_WeatherKind;
        // Zero marks the scroll tracking as unset; the block below then takes the current scroll
        // and zoom, which makes this frame's movement zero.
        t.lastZoom = 0.0f;
        // Makes the spawning half of the two-frame cycle run in this frame.
        t.frameToggle = 0;
    }
    if (!PrecipitationShown())
        return;

    const ViewSize view = MainViewSize();
    const PrecipitationExtent extent = GetPrecipitationExtent(view.w, view.h);
    // Scroll tracking: the field moves with the map while the zoom stays.
    float sx = 0, sy = 0, z = 1.0f;
    if (g_MapView) {
        sx = float(g_MapView->m_pView->scrollX);
        sy = float(g_MapView->m_pView->scrollY);
        z = g_MapView->m_fZoom;
    }
    if (t.lastZoom == 0.0f) {
        t.lastScrollX = sx;
        t.lastScrollY = sy;
        t.lastZoom = z;
    }
    int dx = 0, dy = 0, dirX = 1, dirY = 1;
    // After a zoom change the scroll values are not comparable, so the field stays put for that
    // frame.
    if (z == t.lastZoom) {
        dx = int(t.lastScrollX - sx) % extent.width;
        dy = int(t.lastScrollY - sy) % kRy;
        // The offset is folded into 0..width - 1 and dirX keeps the direction for the parallax.
        // With width 2214, a shift of -30 becomes 2184, the same place after wrapping.
        if (dx < 0) {
            dx += extent.width;
            dirX = -1;
        }
        if (dy < 0) {
            dy += kRy;
            dirY = -1;
        }
    }
    t.lastScrollX = sx;
    t.lastScrollY = sy;
    t.lastZoom = z;

    if (t.frameToggle == 0) {
        // If the clock has gone back, or more than a day ahead, counting starts afresh from now;
        // otherwise the gap would give a negative time or a huge burst of particles.
        if (g_nGameTimeMs < t.lastSpawnMs || g_nGameTimeMs > t.lastSpawnMs + kDayMs)
            t.lastSpawnMs = g_nGameTimeMs;
        int64_t elapsed = g_nGameTimeMs - t.lastSpawnMs;
        if (Option(kOptionSlowMode))
            elapsed *= 2;
        t.elapsedMs = elapsed;
        // A settle spawns even when no game time has passed, so the field is refilled in a paused
        // game too.
        if (elapsed > 0 || settle)
            SpawnParticles(elapsed, extent);
        // Runs after the spawn, so a new kind is first seen by the next spawn, which then starts
        // the fade.
        TakeShownWeather(elapsed);
    }
    t.frameToggle ^= 1;
    MoveParticles(float(dx), float(dy), dirX, dirY, extent);
}

void DrawPrecipitation()
{
    if (!PrecipitationShown())
        return;
    const ViewSize view = MainViewSize();
    const DWORD rawAlpha = g_pTimeOfDayColour ? (g_pTimeOfDayColour->m_colRaw >> 24) : 0;
    // Darkens the particles with the time-of-day colour, by at most 30 percent: alpha 255 gives a
    // grey of 179.
    const DWORD grey = 255 - rawAlpha * 30 / 100;
    const D3DCOLOR colour = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    const float e = SpeedFactor();
    const int sway = Option(kOptionSlowMode) ? 2 : 1;
    for (int i = 0; i < PRECIP_SLOTS; ++i) {
        if (!g_Precip.active[i] || !KindShown(g_Precip.kind[i]))
            continue;
        const bool snow = g_Precip.kind[i] == WEATHER_SNOW;
        int q = i % PRECIP_ROW;
        int size = std::clamp(g_Precip.size[i], 0, 2);
        if (q == PRECIP_ROW - 1) {
            q = 60;
            size = 0;
        }
        const int row = i / PRECIP_ROW;
        const float y = g_Precip.y[i];
        int m = FadedAlpha(g_Precip.brightness[i], y, q, 30, -0.011111111f, float(-2 * kSh), float(kRy),
                           float(kSh));
        // Long game steps make the particles fainter: a step of 1,100,000 ms takes 20 off the
        // alpha.
        if (g_nGameStepMs > 100000)
            m -= int((g_nGameStepMs - 100000) / 50000);
        m = std::clamp(m, 0, 255);
        if (y < float(-kSh) || y >= float(view.h))
            continue;
        const float c = snow ? float(q) * 0.006666667f + 0.8f : float(q) * 0.01f + 1.0f;
        float sx = 0, angle = 0;
        Slant(g_Precip.x[i], y, g_PrecipTiming.drift, view, &sx, &angle);
        if (snow) {
            // Flakes sway in a circle of 60 steps of 6 degrees. Without slow mode and up to speed
            // 14400 one circle takes an hour of game time, and each row is 12 degrees ahead of the
            // one before, so rows do not swing together.
            const int64_t h = int64_t(double(sway) * double(g_nGameTimeMs) / e * 0.00005 + double(row * 6));
            const double degrees = 6.0 * double((h % 180) / 3);
            sx += float((double(q) * 0.033333335 + 2.0) * std::cos(degrees * 3.14159265358979 / 180.0) * c);
        }
        if (sx < float(-2 * kSw) || sx >= float(view.w + 2 * kSw))
            continue;
        float boxW = float(kSw), boxH = float(kSh);
        // The smallest class has its own box; the other two share the full streak size.
        if (size == 0) {
            boxW = snow ? 16.0f : 8.0f;
            boxH = snow ? 16.0f : 256.0f;
        }
        DrawUiSpriteRotated(snow ? kSnowParts[size] : kRainParts[size], m, sx, y, boxW, boxH, colour, c, angle);
    }
}

void UpdatePrecipitation()
{
    FallingPictureField& f = g_FallingPictures;
    const ViewSize view = MainViewSize();
    const PrecipitationExtent extent = GetPrecipitationExtent(view.w, view.h);
    const int frameMs = g_iFrameMs;
    if (frameMs > 0) {
        if (g_bPrecipPaused != f.previousState)
            f.fade = f.fadeStart = kFallingFadeMs;
        f.fade = std::max(f.fade - frameMs, 0);
        // A few pictures per frame, more after a slow one: 16 ms allow 5.
        int n = frameMs / 4 + 1;
        SeedFromRealClock();
        for (int i = 0; i < FALLING_SLOTS && n > 0; ++i) {
            if (f.active[i])
                continue;
            f.x[i] = float(Rand() % extent.width - extent.left);
            f.brightness[i] = 255.0f;
            f.kind[i] = Rand() % 8;
            f.y[i] = float(Rand() % kFallingSize - 2 * kFallingSize);
            f.owner[i] = g_bPrecipPaused;
            // In any state but 1 the slot stays free, although it still uses up one of this
            // frame's spawns.
            f.active[i] = g_bPrecipPaused == 1 ? 1 : 0;
            if (f.active[i] && f.fade > 0 && f.fadeStart > 0) {
                // Right after the state changes new pictures start at brightness 50, rising to 255
                // over the two seconds of the fade.
                f.brightness[i] = 255.0f - float((255 - 50) * f.fade / f.fadeStart);
                f.kind[i] = Rand() % 8;
            }
            --n;
        }
        f.previousState = g_bPrecipPaused;
    }
    for (int i = 0; i < FALLING_SLOTS; ++i) {
        if (!f.active[i])
            continue;
        int q = i % 16;
        if (q == 15)
            q = 30;
        float& y = f.y[i];
        // Falls by frame time: in 16 ms a picture with q = 0 moves 8 pixels, one with q = 30 moves
        // 20.
        y += (float(q) * 0.05f + 1.0f) * float(frameMs) * 0.5f;
        if (y >= float(kFieldBottom)) {
            f.active[i] = 0;
            continue;
        }
        f.x[i] = WrapX(f.x[i] + float(f.drift) * float(q) * float(frameMs) * 3.4722223e-7f, extent);
        if (y < float(-kFallingSize) || y >= float(view.h))
            continue;
        int m = FadedAlpha(f.brightness[i], y, q, 16, -0.020833334f, float(-2 * kFallingSize), float(kRy),
                           float(kFallingSize));
        m = std::clamp(m, 0, 255);
        const float scale = f.owner[i] == 1 ? float(q) * 0.01875f + 1.0f : 1.0f;
        float sx = 0, angle = 0;
        Slant(f.x[i], y, f.drift, view, &sx, &angle);
        if (sx < float(-2 * kFallingSize) || sx >= float(view.w + 2 * kFallingSize))
            continue;
        DrawUiSpriteRotated(kFallingParts[std::clamp(f.kind[i], 0, 7)], m, sx, y, float(kFallingSize),
                            float(kFallingSize), 0xFFFFFFFFu, scale, angle);
    }
}

// Empties the pool but keeps previousState. If the state has not changed since, no fade begins and
// the next pictures come in at full brightness.
void ResetFallingSprites()
{
    FallingPictureField& f = g_FallingPictures;
    std::fill(std::begin(f.active), std::end(f.active), 0);
    std::fill(std::begin(f.kind), std::end(f.kind), 0);
    std::fill(std::begin(f.owner), std::end(f.owner), 0);
    std::fill(std::begin(f.x), std::end(f.x), 0.0f);
    std::fill(std::begin(f.y), std::end(f.y), 0.0f);
    std::fill(std::begin(f.brightness), std::end(f.brightness), 0.0f);
    f.fade = 0;
    f.drift = 0;
}

// Takes at most one step per call. The start state goes 1, 2, 0 and the sound state separately 1,
// 2, 0, where 1 is the request and 2 means running.
void UpdateRainEvent()
{
    const int64_t now = g_nGameTimeMs;
    const SkyServices& services = GetSkyServices();
    if (g_PrecipStartState == 1) {
        g_nRainEventStartMs = now;
        g_nRainEventEndMs = now + kRainEventMs;
        g_PrecipStartState = 2;
        return;
    }
    if (g_PrecipSoundState == 1) {
        g_PrecipSoundState = 2;
        if (services.playSound)
            services.playSound(WEATHER_RAIN_EVENT_SOUND_START, 1.0f);
        return;
    }
    if (now > g_nRainEventEndMs) {
        // Testing for state 2 and clearing it makes the end sound play once, although this branch
        // is reached on every call after the end.
        if (g_PrecipSoundState == 2) {
            g_PrecipSoundState = 0;
            if (services.playSound)
                services.playSound(WEATHER_RAIN_EVENT_SOUND_END, 1.0f);
        }
        return;
    }
    const int64_t length = g_nRainEventEndMs - g_nRainEventStartMs;
    // The start state is released after 4/7 of the event, about 32.6 of the 57 minutes, while the
    // end time stays in force for the sound.
    if (now > g_nRainEventStartMs + length * 4 / 7 && now < g_nRainEventEndMs && g_PrecipStartState == 2)
        g_PrecipStartState = 0;
}

// The view argument is ignored: the work uses the global state, whichever view is passed.
void UpdateRainEventOfView(CMapView*) { UpdateRainEvent(); }
void DrawPrecipitationOfView(CMapView*) { DrawPrecipitation(); }
