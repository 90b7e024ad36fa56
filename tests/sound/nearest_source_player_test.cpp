// The level-crossing player: the three most audible crossings ring on
// their own channels, a quiet channel keeps its voice at 0 while sounds may
// start, and the recordings change with the pitch.
#include <gtest/gtest.h>

#include "sim/train_sound_hooks.h"
#include "sound/nearest_source_player.h"
#include "tests/sound/world_sound_fixture.h"

namespace {

class NearestPlayerTest : public WorldSoundFixture {
protected:
    CNearestSoundPlayer& Player() { return manager->m_NearestPlayer; }
    const CNearestSoundChannel& Channel(int i) { return Player().Channel(i); }
};

TEST_F(NearestPlayerTest, TheSetHoldsEachPositionOnceInLevelOrder)
{
    EXPECT_TRUE(Player().AddSource(9, 1, 3));
    EXPECT_TRUE(Player().AddSource(1, 9, 2));
    EXPECT_TRUE(Player().AddSource(5, 1, 2));
    EXPECT_FALSE(Player().AddSource(9, 1, 3));
    ASSERT_EQ(Player().Sources().size(), 3u);
    const SoundSourcePos order[3] = {{5, 1, 2}, {1, 9, 2}, {9, 1, 3}};
    int i = 0;
    for (const SoundSourcePos& p : Player().Sources())
        EXPECT_TRUE(p == order[i++]) << i;
    EXPECT_TRUE(Player().RemoveSource(1, 9, 2));
    EXPECT_FALSE(Player().RemoveSource(1, 9, 2));
    EXPECT_FALSE(Player().HasSource(1, 9, 2));
    // The train step reaches the set through its hooks.
    GetTrainSoundHooks().addCrossing(20, 21, 2);
    EXPECT_TRUE(Player().HasSource(20, 21, 2));
    GetTrainSoundHooks().removeCrossing(20, 21, 2);
    EXPECT_FALSE(Player().HasSource(20, 21, 2));
}

TEST_F(NearestPlayerTest, TheThreeMostAudibleCrossingsRingInDescendingOrder)
{
    const SoundSourcePos heard{100, 100, 2};
    Listen(heard, 0);
    const SoundSourcePos all[5] = {heard, {104, 100, 2}, {100, 104, 2}, {10, 10, 2}, {240, 240, 2}};
    for (const SoundSourcePos& p : all)
        Player().AddSource(p.x, p.y, p.level);
    Player().Update();
    EXPECT_FLOAT_EQ(Channel(0).GetVolume(), 1.0f);
    EXPECT_EQ(GetSoundId(Channel(0).GetSound()), 75);
    EXPECT_GT(Channel(1).GetVolume(), 0.0f);
    EXPECT_GE(Channel(1).GetVolume(), Channel(2).GetVolume());
    EXPECT_EQ(GetSoundId(Channel(1).GetSound()), 76);
    // The two corners of the map are never heard; only two crossings are
    // near enough to be heard beside the first.
    float rest[2] = {GetSourceAudibility(all[1]), GetSourceAudibility(all[2])};
    if (rest[0] < rest[1])
        std::swap(rest[0], rest[1]);
    EXPECT_FLOAT_EQ(Channel(1).GetVolume(), rest[0]);
    EXPECT_FLOAT_EQ(Channel(2).GetVolume(), rest[1]);
    EXPECT_FLOAT_EQ(GetSourceAudibility(all[3]), 0.0f);
    EXPECT_FLOAT_EQ(GetSourceAudibility(all[4]), 0.0f);
}

TEST_F(NearestPlayerTest, AQuietChannelRunsOnAtZeroUntilSoundsMayNotStart)
{
    Listen({100, 100, 2}, 400);
    Player().AddSource(100, 100, 2);
    Player().Update();
    EXPECT_NEAR(Channel(0).GetVolume(), 0.5f, 1e-5f);
    const CSoundRef bell = Channel(0).GetSound();
    ASSERT_FALSE(bell.IsEmpty());
    // Unheard channels start nothing.
    EXPECT_TRUE(Channel(1).GetSound().IsEmpty());
    Player().RemoveSource(100, 100, 2);
    Player().Update();
    EXPECT_FLOAT_EQ(Channel(0).GetVolume(), 0.0f);
    EXPECT_TRUE(Channel(0).GetSound() == bell);
    EXPECT_FALSE(IsSoundEnding(&manager->m_Engine, bell));
    // The standing clock pauses; paused, a silent channel stops.
    g_iGameSpeed = 0;
    Player().Update();
    EXPECT_TRUE(Player().IsPaused());
    EXPECT_TRUE(Channel(0).GetSound().IsEmpty());
}

TEST_F(NearestPlayerTest, FromPitchTwoTheSecondRecordingPlaysAtHalfThePitch)
{
    Listen({100, 100, 2}, 0);
    Player().AddSource(100, 100, 2);
    Player().Update();
    const DWORD base = GetSoundDefaultFrequency(Channel(0).GetSound());
    manager->m_fSpeedFrequency[1][1] = 3.0f;
    Player().Update();
    EXPECT_EQ(GetSoundId(Channel(0).GetSound()), 133);
    EXPECT_EQ(GetSoundFrequency(Channel(0).GetSound()), static_cast<DWORD>(base * 1.5f));
    manager->m_fSpeedFrequency[1][1] = 1.0f;
    Player().Update();
    EXPECT_EQ(GetSoundId(Channel(0).GetSound()), 75);
    EXPECT_EQ(GetNearestChannelSoundId(2, 2.0f), 135);
    EXPECT_EQ(GetNearestChannelSoundId(3, 1.0f), -1);
}

}  // namespace
