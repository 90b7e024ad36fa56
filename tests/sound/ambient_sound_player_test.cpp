// The ambient player: the rain's confirmation and onset, the school chime's
// days, the stadium's evening, the city's loops and one-shots, and the gain
// of every part.
#include <gtest/gtest.h>

#include "graphics/weather_state.h"
#include "sound/ambient_sound_player.h"
#include "tests/sound/world_sound_fixture.h"
#include "world/land.h"

namespace {

class AmbientPlayerTest : public WorldSoundFixture {
protected:
    void SetUp() override
    {
        WorldSoundFixture::SetUp();
        savedWeather = g_WeatherKind;
        savedCalendar = g_Calendar;
        savedMinute = g_iGameMinute;
        g_WeatherKind = 0;
        g_Calendar = CalendarRecord{2005, 4, 6, 9, 3, 0, 1000};  // a Wednesday
        g_iGameMinute = 0;
        g_iFrameMs = 100;
    }
    void TearDown() override
    {
        g_WeatherKind = savedWeather;
        g_Calendar = savedCalendar;
        g_iGameMinute = savedMinute;
        WorldSoundFixture::TearDown();
    }
    CAmbientSoundPlayer& Player() { return manager->m_AmbientPlayer; }
    // Runs `n` updates of the player.
    void Run(int n)
    {
        for (int i = 0; i < n; ++i)
            Player().Update();
    }
    // A building of `code` (subtype 0) on the ground at (x, y).
    void Build(int code, int x, int y)
    {
        const int level = GetLandCellHeight(0, x, y, land.get());
        BYTE* c = map->Cell(level, x, y);
        c[0] = BYTE(code);
        c[1] = 0;
        Listen({x, y, level}, 0);
    }
    int32_t savedWeather = 0, savedMinute = 0;
    CalendarRecord savedCalendar{};
};

TEST_F(AmbientPlayerTest, RainIsHeardOnlyAfterItHasHeldFourSeconds)
{
    CWeatherSound& w = Player().m_Weather;
    Run(50);  // fine weather confirmed
    g_WeatherKind = 2;
    Run(41);  // 4000 ms counted from the update after the change
    EXPECT_TRUE(w.GetSound().IsEmpty());
    Run(1);
    ASSERT_FALSE(w.GetSound().IsEmpty());
    EXPECT_EQ(GetSoundId(w.GetSound()), 142);
    EXPECT_EQ(w.GetCurrent(), 2);
    // The onset swells to full in 3 s and settles to 30 % after 10 s.
    Run(30);
    EXPECT_FLOAT_EQ(w.GetVolume(), 1.0f);
    Run(80);
    EXPECT_FLOAT_EQ(w.GetVolume(), 0.3f);
    // Fine weather again: once confirmed the rain fades out over 1000 ms.
    const CSoundRef rain = w.GetSound();
    g_WeatherKind = 0;
    Run(42);
    EXPECT_TRUE(w.GetSound().IsEmpty());
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, rain));
}

TEST_F(AmbientPlayerTest, ShortRainNeverSoundsAndHighSpeedConfirmsFaster)
{
    CWeatherSound& w = Player().m_Weather;
    Run(1);
    g_WeatherKind = 2;
    Run(30);
    g_WeatherKind = 0;
    Run(60);
    EXPECT_TRUE(w.GetSound().IsEmpty());
    // At 48600 every frame counts five times.
    g_iGameSpeed = 48600;
    g_WeatherKind = 2;
    Run(10);
    EXPECT_FALSE(w.GetSound().IsEmpty());
}

TEST(AmbientRules, OnsetDayFactorsAndWorkingDays)
{
    const struct {
        uint32_t level;
        float gain;
    } onset[] = {{0, 0.0f}, {1500, 0.5f}, {3000, 1.0f}, {6999, 1.0f}, {8500, 0.65f}, {10000, 0.3f}};
    for (const auto& c : onset)
        EXPECT_NEAR(WeatherOnsetGain(c.level), c.gain, 1e-5f) << c.level;
    const struct {
        int loop, hour, minute;
        float factor;
    } day[] = {{0, 3, 0, 0.5f}, {1, 3, 0, 0.0f}, {0, 7, 30, 0.75f}, {1, 7, 30, 0.5f},
               {1, 12, 0, 1.0f}, {0, 22, 30, 0.75f}, {1, 21, 0, 1.0f}, {1, 22, 30, 0.5f}};
    for (const auto& c : day)
        EXPECT_NEAR(CityLoopDayFactor(c.loop, c.hour, c.minute), c.factor, 1e-5f) << c.loop << " " << c.hour;
    const struct {
        int month, day, weekday;
        bool working;
    } days[] = {{4, 6, 3, true}, {4, 9, 6, false}, {4, 10, 0, false}, {1, 3, 1, false},
                {1, 4, 2, true}, {12, 30, 4, false}, {12, 29, 3, true}};
    for (const auto& c : days)
        EXPECT_EQ(IsSchoolWorkingDay(c.month, c.day, c.weekday), c.working) << c.month << "/" << c.day;

    // The sounds of the parts, none outside their range.
    const struct {
        int (*id)(int);
        int arg, expected;
    } ids[] = {{GetWeatherSoundId, 2, 142}, {GetWeatherSoundId, 0, -1},  {GetWeatherSoundId, 3, -1},
               {GetWeatherSoundId, -1, -1}, {GetCityLoopSoundId, 0, 11}, {GetCityLoopSoundId, 1, 12},
               {GetCityLoopSoundId, 2, -1}, {GetHornSoundId, 0, 71},     {GetHornSoundId, 3, 74},
               {GetHornSoundId, 4, -1},     {GetHornSoundId, -1, -1}};
    for (const auto& c : ids)
        EXPECT_EQ(c.id(c.arg), c.expected) << c.arg;
    EXPECT_EQ(GetStadiumSoundId(), 151);
    EXPECT_FLOAT_EQ(CityOneShotDensity(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CityOneShotDensity(0.01f), 0.5f);
    EXPECT_FLOAT_EQ(CityOneShotDensity(0.5f), 1.0f);
    int32_t last = -1;
    EXPECT_TRUE(TakeHourChange(&last, 12));
    EXPECT_EQ(last, 12);
    EXPECT_FALSE(TakeHourChange(&last, 12));
    EXPECT_TRUE(TakeHourChange(&last, 13));
}

TEST_F(AmbientPlayerTest, APartResetOrReleasedFallsSilent)
{
    CWeatherSound& w = Player().m_Weather;
    g_WeatherKind = 2;
    Run(60);
    const CSoundRef rain = w.GetSound();
    ASSERT_FALSE(rain.IsEmpty());
    // A reset stops the rain and starts the weather over, owner kept: the
    // rain is confirmed again before it is heard.
    w.Reset();
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, rain));
    EXPECT_TRUE(w.HasOwner());
    EXPECT_TRUE(w.GetSound().IsEmpty());
    EXPECT_EQ(w.GetCurrent(), -1);
    Run(1);
    EXPECT_TRUE(w.GetSound().IsEmpty());
    Run(60);
    ASSERT_FALSE(w.GetSound().IsEmpty());
    // Released, the part stops its sound and is left out of the updates.
    const CSoundRef again = w.GetSound();
    w.StopAndRelease();
    EXPECT_FALSE(w.HasOwner());
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, again));
    Run(60);
    EXPECT_TRUE(w.GetSound().IsEmpty());

    // The school chime's variant names its sound; only `which` 0 has one.
    EXPECT_EQ(Player().m_School.GetChimeId(), 22);
    EXPECT_EQ(Player().m_School.GetChimeId(1), -1);
}

TEST_F(AmbientPlayerTest, TheSchoolChimesAtNoonOfAWorkingDayWhenASchoolStands)
{
    g_Calendar.hour = 11;
    Run(1);
    g_Calendar.hour = 12;
    Run(1);
    EXPECT_TRUE(Player().m_School.GetSound().IsEmpty()) << "no school on the map";
    Build(39, 80, 90);
    g_Calendar.hour = 13;
    Run(1);
    g_Calendar.hour = 12;
    Run(1);
    const int id = GetSoundId(Player().m_School.GetSound());
    EXPECT_TRUE(id == 22 || id == 23) << id;
    EXPECT_EQ(Player().m_School.Sites().Positions().size(), 1u);
    // Saturday noon: silent.
    PlayFor(12000);
    Run(1);
    EXPECT_TRUE(Player().m_School.GetSound().IsEmpty());
    g_Calendar.weekday = 6;
    g_Calendar.hour = 11;
    Run(1);
    g_Calendar.hour = 12;
    Run(1);
    EXPECT_TRUE(Player().m_School.GetSound().IsEmpty());
}

TEST_F(AmbientPlayerTest, TheCrowdSoundsFromTwentyAndFadesAtHighSpeed)
{
    Build(25, 120, 60);
    g_Calendar.hour = 19;
    Run(1);
    g_Calendar.hour = 20;
    Run(1);
    CStadiumSound& s = Player().m_Stadium;
    EXPECT_EQ(s.GetState(), 2);
    const CSoundRef crowd = s.GetSound();
    ASSERT_EQ(GetSoundId(crowd), 151);
    g_iGameSpeed = 20000;
    Run(1);
    EXPECT_EQ(s.GetState(), 0);
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, crowd));
    // Not at 20000 or above, and not without an hour change to 20.
    g_Calendar.hour = 19;
    Run(1);
    g_Calendar.hour = 20;
    Run(1);
    EXPECT_TRUE(s.GetSound().IsEmpty());
    g_iGameSpeed = 1800;
    Run(1);
    EXPECT_TRUE(s.GetSound().IsEmpty());
}

TEST_F(AmbientPlayerTest, CityOneShotsNeedRoadsAndStayThreeAtMost)
{
    manager->m_CellCounts.assign(SOUND_CELL_CODES, 0);
    manager->m_nCellTotal = 100;
    manager->m_CellCounts[20] = 50;  // half the area built up
    manager->m_CellCounts[9] = 15;
    Run(200);
    CCitySound& city = Player().m_City;
    EXPECT_FLOAT_EQ(city.GetShare(), 0.5f);
    EXPECT_EQ(city.CountOneShots(), 0) << "15 road cells";
    // Both loops sound by day in a built-up area.
    EXPECT_EQ(GetSoundId(city.Loop(0)), 11);
    EXPECT_EQ(GetSoundId(city.Loop(1)), 12);
    manager->m_CellCounts[9] = 16;
    for (int i = 0; i < 300; ++i) {
        Run(1);
        EXPECT_LE(city.CountOneShots(), 3);
    }
    EXPECT_GE(city.CountOneShots(), 1);
    EXPECT_TRUE(city.OneShot(9).IsEmpty()) << "index 9 only at night";
    // Each running one-shot has its own index's sound.
    const int ids[AMBIENT_CITY_ONE_SHOTS] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 24};
    for (int i = 0; i < AMBIENT_CITY_ONE_SHOTS; ++i)
        if (!city.OneShot(i).IsEmpty()) {
            EXPECT_EQ(GetSoundId(city.OneShot(i)), ids[i]);
        }
}

TEST_F(AmbientPlayerTest, TheVolumeIsEveryPartsGain)
{
    Player().SetVolume(1.5f);
    EXPECT_FLOAT_EQ(Player().GetVolume(), 1.0f);
    Player().SetVolume(0.25f);
    for (const CAmbientPart* p : std::initializer_list<const CAmbientPart*>{
             &Player().m_TrainTrack, &Player().m_Weather, &Player().m_School, &Player().m_City, &Player().m_Stadium,
             &Player().m_Horns})
        EXPECT_FLOAT_EQ(p->GetGain(), 0.25f);
}

}  // namespace
