/*
 * Checks how the tint for the time of day is derived and how palette sets are chosen by the
 * calendar. The expected values are fixed numbers, so a change in rounding shows up as a failure.
 * ColourByMinute is tested as a plain function first; CTimeOfDayColour is then driven through
 * following (mode 1), fixed (mode 0) and blending (mode 2) by passing elapsed game milliseconds
 * and a clock. The last test uses the overloads that read the game's globals instead.
 */
#include <gtest/gtest.h>

#include "core/game_clock.h"
#include "graphics/time_of_day.h"
#include "graphics/weather_state.h"

namespace {

TimeOfDayClock At(int hour, int minute, int season = 0, int weather = 0) { return {hour, minute, season, weather}; }

}  // namespace

TEST(TimeOfDayColour, ColourByMinuteAtTheEdgesOfThePhases)
{
    struct Case {
        // Weather comes before season here, as in ColourByMinute's arguments; At() and
        // TimeOfDayClock take season first.
        int hour, minute, weather, season;
        D3DCOLOR raw;     // 0 when not checked
        // White mixed towards the raw RGB by the raw alpha. At 18:00 alpha is 0x50 = 80, so red is
        // 175 + 104 * 80 / 255 = 207 = CF.
        D3DCOLOR colour;  // 0 when not checked
        int32_t phase;
        int blend;
    } cases[] = {
        // 18:00: two thirds of the way from day (00000000) to dusk (789C5814).
        {18, 0, 0, 0, 0x50683A0Du, 0xFFCFC1B3u, 1, 85},
        {4, 0, 0, 0, 0xC83B686Cu, 0xFF65888Bu, 3, 255},  // dawn begins at the night colour
        {19, 59, 0, 0, 0, 0, 1, 253},
        {20, 0, 0, 0, 0xC83B686Cu, 0xFF65888Bu, 2, 255},
        {12, 0, 0, 0, 0x00000000u, 0xFFFFFFFFu, 0, 0},  // a clear day leaves colours untouched
        {7, 0, 1, 1, 0x46BADBE6u, 0, 0, 0},
        {6, 59, 0, 0, 0, 0, 3, 1},
        {3, 59, 2, 3, 0xC822292Au, 0, 2, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        TimeOfDayColourValue v = ColourByMinute(c.hour, c.minute, c.weather, c.season);
        // A raw value of 0 is also a real result: the noon row has raw 0 but a colour, so its raw
        // is still compared.
        if (c.raw || c.colour) {
            EXPECT_EQ(v.raw, c.raw);
        }
        if (c.colour) {
            EXPECT_EQ(v.colour, c.colour);
        }
        EXPECT_EQ(v.phase, c.phase);
        EXPECT_EQ(v.blend, c.blend);
        EXPECT_EQ(v.colour >> 24, 0xFFu);
    }
}

TEST(TimeOfDayColour, FollowsTheClockAndHoldsTheFixedColour)
{
    CTimeOfDayColour c;
    c.Init(0);
    EXPECT_EQ(c.m_iMode, 1);
    EXPECT_EQ(c.m_colSavedRaw, 0u);
    EXPECT_EQ(c.m_colSavedColour, 0xFFFFFFFFu);

    c.Advance(16, At(18, 0));
    EXPECT_EQ(c.m_colRaw, 0x50683A0Du);
    EXPECT_EQ(c.m_iPhase, 1);
    // The clock passed here already says 20:00, which would give C83B686C if it were applied.
    c.Advance(0, At(20, 0));  // a frame without game time changes nothing
    EXPECT_EQ(c.m_colRaw, 0x50683A0Du);

    c.SetOverride(0, At(20, 0));  // fixed: the colour of noon at once
    EXPECT_EQ(c.m_iMode, 0);
    EXPECT_EQ(c.m_colRaw, 0u);
    c.Advance(16, At(20, 0));
    EXPECT_EQ(c.m_colRaw, 0u);
    c.SetOverride(1, At(20, 0));  // following again, recomputed at once
    EXPECT_EQ(c.m_iMode, 1);
    EXPECT_EQ(c.m_colRaw, 0xC83B686Cu);
}

TEST(TimeOfDayColour, WeatherChangeBlendsOverWholeGameMinutes)
{
    // Progress comes from the elapsed milliseconds alone: the clock stays at 12:00 throughout the
    // blend.
    CTimeOfDayColour c;
    c.Init(0);
    c.Advance(16, At(12, 0, 0, 0));
    EXPECT_EQ(c.m_colRaw, 0u);

    // A negative duration selects the default of 180 game minutes.
    c.StartBlend(-1);
    EXPECT_EQ(c.m_iMode, 2);
    EXPECT_EQ(c.m_uBlendDuration, 180u);
    const TimeOfDayClock cloudy = At(12, 0, 0, 1);  // day colour 5ABADBE6
    c.Advance(59999, cloudy);
    EXPECT_EQ(c.m_colRaw, 0u);  // not yet a whole minute
    // Brings the total to exactly 90 minutes, so the 59999 ms from the call before must have been
    // carried over. Half of 5ABADBE6, channel by channel and rounded down, is 2D5D6D73 (DB = 219
    // gives 109 = 6D).
    c.Advance(60000 * 90 - 59999, cloudy);
    EXPECT_EQ(c.m_uBlendProgress, 90u);
    EXPECT_EQ(c.m_colRaw, 0x2D5D6D73u);  // half way
    EXPECT_EQ(c.m_iMode, 2);
    // 90 + 200 minutes overshoots the end; progress stops at 180 and the mode returns to
    // following.
    c.Advance(60000u * 200, cloudy);
    EXPECT_EQ(c.m_uBlendProgress, 180u);
    EXPECT_EQ(c.m_colRaw, 0x5ABADBE6u);
    EXPECT_EQ(c.m_iMode, 1);
    EXPECT_EQ(c.m_iWeather, 1);
    c.Advance(16, At(20, 0, 0, 1));  // follows the clock for the new weather
    EXPECT_EQ(c.m_colRaw, 0xC82A3637u);

    CTimeOfDayColour d;
    d.Init(0);
    // Unlike -1, a duration of 0 is not replaced by the default but raised to 1.
    d.StartBlend(0);
    EXPECT_EQ(d.m_uBlendDuration, 1u);
    d.SetOverride(1, cloudy);  // only the fixed mode is switched to following
    EXPECT_EQ(d.m_iMode, 2);
}

TEST(TimeOfDayPaletteNames, NumbersSetsAndMonths)
{
    struct Name {
        const char* path;
        int32_t number;
    } names[] = {
        {"Graphics\\land\\ln_h01_p02.tga", 2},
        {"Graphics\\land\\ln_h01_P03.TGA", 3},
        {"ln_h01_p05.tga", 5},
        {"Structure\\building\\bl_h13_p03", 3},
        {"ln_h1_p02.tga", -1},   // nine characters
        {"ln_h001_p02.tga", -1}, // eleven
        {"ln_h01_q02.tga", -1},
        {"ln_h01_pxy.tga", -1},
        {"", -1},
    };
    // The name after the last backslash, without its extension, must have ten characters with p or
    // P as the eighth and a number in the last two. A missing extension is accepted.
    for (const Name& n : names)
        EXPECT_EQ(PaletteNumberOfFile(n.path), n.number) << n.path;
    EXPECT_EQ(PaletteNumberOfFile(nullptr), -1);

    // Entry 0 only pads the table so that months 1 to 12 index it directly.
    const int32_t byMonth[13] = {0, 5, 4, 0, 0, 0, 1, 1, 1, 1, 3, 2, 6};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(GetPaletteSetForMonth(m), byMonth[m]) << m;
}

TEST(TimeOfDayPaletteNames, CalendarRuleForTheTarget)
{
    struct Case {
        // The start set matters as much as the date, because a rule that does not apply leaves the
        // target alone: on 20 September set 1 becomes 3 at 15 degrees, but on the 25th it stays 1
        // at 16.
        int32_t start, month, day, flag, temperature, weather, expect;
    } cases[] = {
        {-1, 4, 1, 1, 20, 0, 0},
        {3, 7, 1, 1, 30, 0, 1},
        {1, 9, 19, 1, 10, 0, 1},   // before the 20th
        {1, 9, 20, 1, 15, 0, 3},
        {1, 9, 25, 1, 16, 0, 1},   // too warm
        {1, 10, 10, 1, 20, 0, 1},
        {1, 10, 10, 1, 15, 0, 3},
        {1, 10, 11, 1, 30, 0, 3},
        {3, 11, 15, 1, 9, 0, 3},
        {3, 11, 15, 1, 8, 0, 2},
        {3, 11, 16, 1, 20, 0, 2},
        {2, 12, 1, 0, 0, 0, 4},
        {2, 12, 1, 1, 0, 0, 2},
        {2, 12, 14, 1, 0, 3, 5},   // snow weather
        {2, 12, 15, 1, 0, 0, 5},
        {5, 12, 20, 1, 0, 0, 6},
        {6, 1, 25, 1, 0, 0, 4},
        {6, 1, 10, 1, 12, 0, 5},
        {6, 1, 10, 1, 11, 0, 6},
        {-1, 1, 10, 1, 0, 0, 5},   // no target yet: the month's set first
        {0, 2, 1, 1, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
        // No device is needed, since only the target number is decided; a new object per row keeps
        // rows independent.
        CTimeOfDayPalette p(nullptr, D3DFMT_A8R8G8B8);
        p.m_iTargetSet = c.start;
        p.ChoosePaletteTarget(c.month, c.day, c.flag, c.temperature, c.weather);
        EXPECT_EQ(p.m_iTargetSet, c.expect);
    }
}

TEST(TimeOfDayColour, FrameReadsTheCalendarSeasonAndWeather)
{
    // These globals are shared with other tests, so they are put back at the end. Keep the checks
    // between as EXPECT: a failing ASSERT would return before the restore.
    const CalendarRecord savedCalendar = g_Calendar;
    const int32_t savedMinute = g_iGameMinute;
    const int32_t savedWeather = g_WeatherKind;
    g_WeatherKind = 1;
    CTimeOfDayColour c;
    c.Init();
    EXPECT_EQ(c.m_iWeather, 1);
    g_Calendar.month = 7;  // summer
    g_Calendar.hour = 7;
    g_iGameMinute = 0;
    c.Advance(16);
    EXPECT_EQ(c.m_colRaw, 0x46BADBE6u);
    g_Calendar = savedCalendar;
    g_iGameMinute = savedMinute;
    g_WeatherKind = savedWeather;
}
