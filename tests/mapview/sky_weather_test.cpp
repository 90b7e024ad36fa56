// The weather model (wave, climate by date, lagged history, hold timer,
// rainy-season event) and the particle fields (extent, bounds at every
// zoom, row sizes, fades, the falling pictures).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/game_clock.h"
#include "core/options.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "sky_state.h"

namespace {

class SkyWeatherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memcpy(savedOptions, g_OptionBlock, sizeof savedOptions);
        savedCalendar = g_Calendar;
        savedView = g_MapView;
        saved = SkyState::Take();
        g_MapView = nullptr;
        g_WeatherWave = {};
        g_WeatherHistory = {};
        g_Precip = {};
        g_PrecipTiming = {};
        g_FallingPictures = {};
        g_bPrecipPaused = 0;
        g_bSkySettleNow = 0;
        g_nWeatherHoldMs = 0;
        g_PrecipStartState = 0;
        g_PrecipSoundState = 0;
        g_nRainEventStartMs = g_nRainEventEndMs = 0;
        g_WeatherKind = WEATHER_FINE;
        g_WeatherForecast = WEATHER_FINE;
        g_nGameTimeMs = 1000000;
        g_nGameStepMs = 3600;
        g_iGameSpeed = 1800;
        g_iFrameMs = 40;
        for (int n : {2, 4, 5})
            g_OptionBlock[n].value = 1;
        g_OptionBlock[19].value = 0;
        SetDate(6, 1, 12);
        GetSkyServices() = SkyServices{};
    }
    void TearDown() override
    {
        std::memcpy(g_OptionBlock, savedOptions, sizeof savedOptions);
        g_Calendar = savedCalendar;
        g_MapView = savedView;
        GetSkyServices() = SkyServices{};
        // The weather and clock go back as they were, so that the tests
        // after this one in the same process draw no rain or snow of ours.
        saved.Put();
    }


    static void SetDate(int month, int day, int hour)
    {
        g_Calendar.month = month;
        g_Calendar.day = day;
        g_Calendar.hour = hour;
    }
    // One frame that runs the spawn step and the transition.
    static void SpawnFrame()
    {
        g_PrecipTiming.frameToggle = 0;
        UpdateSkyAndSun();
    }
    static int ActiveParticles()
    {
        int n = 0;
        for (int a : g_Precip.active)
            n += a;
        return n;
    }

    OptionRecord savedOptions[OPTION_COUNT];
    CalendarRecord savedCalendar{};
    CMapView* savedView = nullptr;
    SkyState saved{};
};

TEST_F(SkyWeatherTest, ClimateGivesTheKindByDateAndWave)
{
    const struct {
        int month, day, hour, wave;
        int kind, humidity, temperature;
    } cases[] = {
        {1, 1, 12, 0, WEATHER_CLOUDY, -5, -8},
        {1, 1, 12, -1, WEATHER_SNOW, -5, -8},        // rain in winter at or below 0 is snow
        {3, 12, 12, -300, WEATHER_RAIN, 4, -6},      // March rain stays rain below 0
        {6, 25, 12, 0, WEATHER_RAIN, -39, 26},       // the rainy season
        {8, 12, 12, 50, WEATHER_FINE, 20, 36},
        {12, 31, 12, 0, WEATHER_SNOW, -7, -8},
        {12, 24, 11, 100, WEATHER_FINE, -14, -2},    // Christmas Eve morning: as computed
        {12, 24, 12, 100, WEATHER_SNOW, -14, -2},    // from noon: snow
        {12, 25, 3, 100, WEATHER_SNOW, -13, -2},
        {12, 26, 0, 100, WEATHER_FINE, -12, -2},
    };
    for (const auto& c : cases) {
        SetDate(c.month, c.day, c.hour);
        g_WeatherWave.wave = c.wave;
        EXPECT_EQ(CalcWeatherKind(), c.kind) << c.month << "/" << c.day << " " << c.hour << "h W " << c.wave;
        EXPECT_EQ(g_WeatherHistory.humidity, c.humidity) << c.month << "/" << c.day;
        EXPECT_EQ(GetWeatherTemperature(), c.temperature) << c.month << "/" << c.day;
    }
}

TEST_F(SkyWeatherTest, TheWaveSmoothsThreeSines)
{
    g_WeatherWave = {24, {96, 168, 480}, 0};
    // Hour 24: 120 sin(pi / 2) + trunc(60 sin(2 pi 24 / 168)) + trunc(20 sin(2 pi 24 / 480)) = 120 + 46 + 6.
    UpdateWeatherWave(0);
    EXPECT_EQ(GetWeatherWave(), 17);  // (0 + 172 / 2) / 5
    UpdateWeatherWave(0);
    EXPECT_EQ(GetWeatherWave(), 30);  // (68 + 86) / 5
    // A missing period draws the wave afresh first.
    g_WeatherWave.period[1] = 0;
    UpdateWeatherWave(0);
    EXPECT_GE(g_WeatherWave.period[0], 96);
    EXPECT_LE(g_WeatherWave.period[0], 119);
    EXPECT_GE(g_WeatherWave.period[1], 168);
    EXPECT_LE(g_WeatherWave.period[1], 239);
    EXPECT_GE(g_WeatherWave.period[2], 480);
    EXPECT_LE(g_WeatherWave.period[2], 879);
    EXPECT_GE(g_WeatherWave.offset, 24);
    EXPECT_LE(g_WeatherWave.offset, 43);
}

TEST_F(SkyWeatherTest, RedrawingPeriodsDrawsOnlyTheFlaggedOnes)
{
    // Bits 0, 1 and 2 draw the first, second and third period again within
    // their ranges; other bits and other periods are left alone.
    const int low[3] = {96, 168, 480}, high[3] = {119, 239, 879};
    for (int flags : {0, 1, 2, 4, 5, 6, 7, 8, 0x7FFFFFF8}) {
        g_WeatherWave = {30, {1, 2, 3}, 40};
        RedrawWeatherPeriods(flags);
        for (int i = 0; i < 3; ++i) {
            if (flags & (1 << i)) {
                EXPECT_GE(g_WeatherWave.period[i], low[i]) << "flags " << flags << " period " << i;
                EXPECT_LE(g_WeatherWave.period[i], high[i]) << "flags " << flags << " period " << i;
            } else {
                EXPECT_EQ(g_WeatherWave.period[i], i + 1) << "flags " << flags << " period " << i;
            }
        }
        EXPECT_EQ(g_WeatherWave.offset, 30);
        EXPECT_EQ(g_WeatherWave.wave, 40);
    }
}

TEST_F(SkyWeatherTest, TheShownKindIsTheEntryEightHoursOld)
{
    // The newest eight hours are rain, the older ones fine.
    for (int i = 0; i < WEATHER_HISTORY_HOURS; ++i)
        g_WeatherHistory.kind[i] = i < 8 ? WEATHER_RAIN : WEATHER_FINE;
    g_WeatherWave = {24, {96, 168, 480}, 0};
    SpawnFrame();
    EXPECT_EQ(g_WeatherKind, WEATHER_FINE);
    EXPECT_EQ(g_WeatherForecast, WEATHER_RAIN);
    // An hour later the rain of eight hours ago is shown.
    UpdateWeather(g_nGameTimeMs);
    EXPECT_EQ(g_WeatherHistory.kind[8], WEATHER_RAIN);
    EXPECT_EQ(g_WeatherHistory.kind[9], WEATHER_FINE);
    SpawnFrame();
    EXPECT_EQ(g_WeatherKind, WEATHER_RAIN);
}

TEST_F(SkyWeatherTest, TheHoldTimerKeepsTheShownKind)
{
    for (int& k : g_WeatherHistory.kind)
        k = WEATHER_SNOW;
    g_nWeatherHoldMs = 5000000;
    g_PrecipTiming.lastSpawnMs = g_nGameTimeMs;
    // The timer counts down by the game time of the spawn steps.
    const struct {
        int64_t step, holdLeft;
        int kind;
    } steps[] = {
        {2000000, 3000000, WEATHER_FINE},
        {2000000, 1000000, WEATHER_FINE},
        {999999, 1, WEATHER_FINE},
        {1, 0, WEATHER_SNOW},
    };
    for (const auto& s : steps) {
        g_nGameTimeMs += s.step;
        SpawnFrame();
        EXPECT_EQ(g_nWeatherHoldMs, s.holdLeft);
        EXPECT_EQ(g_WeatherKind, s.kind);
    }
}

TEST_F(SkyWeatherTest, TheTitleCardKeepsTheShownKind)
{
    for (int& k : g_WeatherHistory.kind)
        k = WEATHER_RAIN;
    GetSkyServices().isTitleCardShowing = [] { return BOOL(TRUE); };
    SpawnFrame();
    EXPECT_EQ(g_WeatherKind, WEATHER_FINE);
    GetSkyServices().isTitleCardShowing = nullptr;
    SpawnFrame();
    EXPECT_EQ(g_WeatherKind, WEATHER_RAIN);
}

TEST_F(SkyWeatherTest, WithoutWeatherEffectsNothingChanges)
{
    for (int& k : g_WeatherHistory.kind)
        k = WEATHER_RAIN;
    g_PrecipTiming.restart = 1;
    const struct {
        int effects, rain, snow;
    } off[] = {{0, 1, 1}, {1, 0, 0}};
    for (const auto& o : off) {
        g_OptionBlock[2].value = o.effects;
        g_OptionBlock[4].value = o.rain;
        g_OptionBlock[5].value = o.snow;
        SpawnFrame();
        EXPECT_EQ(g_WeatherKind, WEATHER_FINE);
        EXPECT_EQ(ActiveParticles(), 0);
    }
    g_OptionBlock[2].value = 1;
    g_OptionBlock[4].value = 1;
    SpawnFrame();
    EXPECT_EQ(g_WeatherKind, WEATHER_RAIN);
}

TEST_F(SkyWeatherTest, RainStartingInTheRainySeasonStartsTheEvent)
{
    const struct {
        int month, day;
        int event;
    } cases[] = {{6, 19, 0}, {6, 20, 1}, {7, 10, 1}, {7, 11, 0}, {3, 25, 0}};
    for (const auto& c : cases) {
        SetDate(c.month, c.day, 9);
        g_WeatherKind = WEATHER_CLOUDY;
        g_PrecipStartState = 0;
        for (int& k : g_WeatherHistory.kind)
            k = WEATHER_RAIN;
        SpawnFrame();
        EXPECT_EQ(g_PrecipStartState, c.event) << c.month << "/" << c.day;
        // Rain that goes on is no new start.
        g_PrecipStartState = 0;
        SpawnFrame();
        EXPECT_EQ(g_PrecipStartState, 0);
    }
}

TEST_F(SkyWeatherTest, TheRainEventPlaysItsSoundsAndEnds)
{
    static std::vector<int> played;
    played.clear();
    GetSkyServices().playSound = [](int id, float volume) {
        EXPECT_EQ(volume, 1.0f);
        played.push_back(id);
    };
    g_PrecipStartState = 1;
    g_PrecipSoundState = 1;
    g_nGameTimeMs = 5000000;
    UpdateRainEvent();
    EXPECT_EQ(g_PrecipStartState, 2);
    EXPECT_EQ(g_nRainEventStartMs, 5000000);
    EXPECT_EQ(g_nRainEventEndMs, 5000000 + 3420000);
    EXPECT_TRUE(played.empty());
    UpdateRainEvent();
    EXPECT_EQ(played, std::vector<int>{144});
    EXPECT_EQ(g_PrecipSoundState, 2);
    // Past four sevenths of its length the event state is over; the sound
    // plays on until the end.
    g_nGameTimeMs = 5000000 + 3420000 * 4 / 7 + 1;
    UpdateRainEvent();
    EXPECT_EQ(g_PrecipStartState, 0);
    EXPECT_EQ(g_PrecipSoundState, 2);
    g_nGameTimeMs = 5000000 + 3420000 + 1;
    UpdateRainEvent();
    EXPECT_EQ(played, (std::vector<int>{144, 145}));
    EXPECT_EQ(g_PrecipSoundState, 0);
    UpdateRainEvent();
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(SkyWeatherTest, TheFieldSpansTheView)
{
    // Left margin trunc(0.4 H); span 1,600 or the view's width when wider,
    // so a wide view is covered to its right edge.
    const struct {
        int w, h, left, right, width;
    } cases[] = {
        {1024, 768, 307, 1907, 2214},
        {640, 480, 192, 1792, 1984},
        {2560, 1080, 432, 2992, 3424},
    };
    for (const auto& c : cases) {
        const PrecipitationExtent e = GetPrecipitationExtent(c.w, c.h);
        EXPECT_EQ(e.left, c.left);
        EXPECT_EQ(e.right, c.right);
        EXPECT_EQ(e.width, c.width);
        EXPECT_GE(e.right, c.w);
    }
}

TEST_F(SkyWeatherTest, ParticlesStayInTheFieldAtEveryZoom)
{
    CMapView view;
    g_MapView = &view;
    view.m_MainView.viewport.Width = 2560;
    view.m_MainView.viewport.Height = 1080;
    const PrecipitationExtent e = GetPrecipitationExtent(2560, 1080);
    for (int& k : g_WeatherHistory.kind)
        k = WEATHER_SNOW;
    g_WeatherKind = WEATHER_SNOW;
    g_PrecipTiming.previousKind = WEATHER_SNOW;
    g_PrecipTiming.restart = 1;
    SpawnFrame();
    ASSERT_EQ(ActiveParticles(), 810);
    // The whole width of the view is covered.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < PRECIP_SLOTS; ++i)
        if (g_Precip.active[i]) {
            lo = std::min(lo, g_Precip.x[i]);
            hi = std::max(hi, g_Precip.x[i]);
        }
    EXPECT_LT(lo, 0.0f);
    EXPECT_GT(hi, 2560.0f - 64.0f);

    int frame = 0;
    for (float zoom : {0.25f, 0.5f, 1.0f, 1.5f}) {
        view.m_fZoom = zoom;
        for (int i = 0; i < 60; ++i, ++frame) {
            // The map scrolls both ways, in jumps larger than the field.
            view.m_pView->scrollX = (frame % 7) * 900 - 2000;
            view.m_pView->scrollY = (frame % 5) * -700 + 1500;
            g_nGameTimeMs += 3600;
            UpdateSkyAndSun();
            for (int s = 0; s < PRECIP_SLOTS; ++s) {
                if (!g_Precip.active[s])
                    continue;
                ASSERT_GE(g_Precip.x[s], float(-e.left)) << "zoom " << zoom << " slot " << s;
                ASSERT_LT(g_Precip.x[s], float(e.right)) << "zoom " << zoom << " slot " << s;
                ASSERT_GE(g_Precip.y[s], -512.0f) << "zoom " << zoom << " slot " << s;
                ASSERT_LT(g_Precip.y[s], 1200.0f) << "zoom " << zoom << " slot " << s;
            }
        }
    }
    g_MapView = nullptr;
}

TEST_F(SkyWeatherTest, TheLastSlotOfARowFallsFastestAtTheSmallestSize)
{
    for (int& k : g_WeatherHistory.kind)
        k = WEATHER_RAIN;
    g_WeatherKind = WEATHER_RAIN;
    g_PrecipTiming.previousKind = WEATHER_RAIN;
    g_PrecipTiming.restart = 1;
    SpawnFrame();
    // The filled field (a particle that reached the bottom in the same frame
    // is gone).
    ASSERT_GE(ActiveParticles(), 800);
    // Three particles in the middle of the screen.
    for (int i : {0, 29, 59}) {
        g_Precip.active[i] = 1;
        g_Precip.y[i] = 100.0f;
        g_Precip.size[i] = 2;
    }
    // No scroll, one step of 3,600 game ms: G = 2.
    const float y0 = g_Precip.y[0], y29 = g_Precip.y[29], y59 = g_Precip.y[59];
    g_PrecipTiming.frameToggle = 1;  // no spawning this frame
    UpdateSkyAndSun();
    EXPECT_NEAR(g_Precip.y[0] - y0, 1.0f, 1e-3f);    // (0 x 0.0267 + 1) x 2 x 0.5
    EXPECT_NEAR(g_Precip.y[29] - y29, 2.6f, 1e-3f);  // q = 60
    EXPECT_NEAR(g_Precip.y[59] - y59, 2.6f, 1e-3f);
    EXPECT_EQ(g_Precip.size[29], 0);
    EXPECT_EQ(g_Precip.size[59], 0);
    EXPECT_EQ(g_Precip.size[0], 2);
}

TEST_F(SkyWeatherTest, AChangeOfKindFadesOverItsTime)
{
    const struct {
        int from, to, fade;
    } cases[] = {
        {WEATHER_FINE, WEATHER_RAIN, 4000},
        {WEATHER_RAIN, WEATHER_SNOW, 10000},
        {WEATHER_SNOW, WEATHER_CLOUDY, 10000},
        {WEATHER_CLOUDY, WEATHER_RAIN, 4000},
    };
    for (const auto& c : cases) {
        g_PrecipTiming = {};
        g_PrecipTiming.previousKind = c.from;
        g_PrecipTiming.lastSpawnMs = g_nGameTimeMs;
        for (int& k : g_WeatherHistory.kind)
            k = c.to;
        g_WeatherKind = c.to;
        g_nGameTimeMs += 1800;  // elapsed 1,800 game ms: one real ms at speed 1,800
        SpawnFrame();
        EXPECT_EQ(g_PrecipTiming.fadeStart, c.fade) << c.from << " to " << c.to;
        EXPECT_EQ(g_PrecipTiming.fade, c.fade - 1) << c.from << " to " << c.to;
        EXPECT_EQ(g_PrecipTiming.oldKind, c.from);
        EXPECT_EQ(g_PrecipTiming.previousKind, c.to);
    }
}

// Settling after a load: on a frame that would not spawn (no game time
// passed, the toggle on the other frame) the field is refilled with the
// shown kind at once, with no fade from the kind shown before; the flag
// is used up, and the next frame is an ordinary one again.
TEST_F(SkyWeatherTest, SettlingRefillsTheFieldAtOnceWithoutAFade)
{
    for (int& k : g_WeatherHistory.kind)
        k = WEATHER_RAIN;
    g_WeatherKind = WEATHER_RAIN;
    for (int i = 0; i < 100; ++i) {
        g_Precip.active[i] = 1;
        g_Precip.kind[i] = WEATHER_SNOW;
    }
    g_PrecipTiming.previousKind = WEATHER_SNOW;
    g_PrecipTiming.lastSpawnMs = g_nGameTimeMs;
    g_PrecipTiming.frameToggle = 1;

    // Without the flag nothing is spawned on this frame.
    const PrecipitationField before = g_Precip;
    UpdateSkyAndSun();
    EXPECT_EQ(ActiveParticles(), 100);
    EXPECT_EQ(std::memcmp(g_Precip.kind, before.kind, sizeof before.kind), 0);

    g_PrecipTiming.frameToggle = 1;
    g_bSkySettleNow = 1;
    UpdateSkyAndSun();
    EXPECT_EQ(g_bSkySettleNow, 0);
    // The refill fills the first 810 slots at random heights; the frame's
    // move may retire a drop that already fell past the field, so a few
    // fewer may be left, never more and never only the old 100.
    EXPECT_LE(ActiveParticles(), 810);
    EXPECT_GT(ActiveParticles(), 700);
    int snow = 0, dim = 0;
    for (int i = 0; i < PRECIP_SLOTS; ++i)
        if (g_Precip.active[i]) {
            snow += g_Precip.kind[i] == WEATHER_SNOW;
            dim += g_Precip.brightness[i] < 255.0f;
        }
    EXPECT_EQ(snow, 0);
    EXPECT_EQ(dim, 0);
    EXPECT_EQ(g_PrecipTiming.fade, 0);
    EXPECT_EQ(g_PrecipTiming.restart, 0);
    EXPECT_EQ(g_PrecipTiming.previousKind, WEATHER_RAIN);

    // With the field switched off the settle waits in the restart flag.
    g_OptionBlock[2].value = 0;
    g_bSkySettleNow = 1;
    UpdateSkyAndSun();
    EXPECT_EQ(g_bSkySettleNow, 0);
    EXPECT_EQ(g_PrecipTiming.restart, 1);
}

TEST_F(SkyWeatherTest, FallingPicturesSpawnByFrameTimeWhileSwitchedOn)
{
    // 40 ms: 40 / 4 + 1 = 11 new pictures a frame, active only while the
    // title card has them on.
    g_iFrameMs = 40;
    UpdatePrecipitation();
    int active = 0;
    for (int a : g_FallingPictures.active)
        active += a;
    EXPECT_EQ(active, 0);
    g_bPrecipPaused = 1;
    UpdatePrecipitation();
    active = 0;
    for (int i = 0; i < FALLING_SLOTS; ++i)
        if (g_FallingPictures.active[i]) {
            ++active;
            EXPECT_GE(g_FallingPictures.kind[i], 0);
            EXPECT_LT(g_FallingPictures.kind[i], 8);
            EXPECT_EQ(g_FallingPictures.owner[i], 1);
            // Just switched on: the fade has 1,960 of 2,000 ms left.
            EXPECT_EQ(g_FallingPictures.brightness[i], 55.0f);  // 255 - 205 x 1,960 / 2,000
        }
    EXPECT_EQ(active, 11);
    ResetFallingSprites();
    active = 0;
    for (int a : g_FallingPictures.active)
        active += a;
    EXPECT_EQ(active, 0);
    EXPECT_EQ(g_FallingPictures.fade, 0);
}

}  // namespace
