// The vehicle player: the three most audible trains of a group get its
// channels and keep them, each channel plays start, loop and brake sounds
// as its train's motion changes, and the faster twin recordings take over
// above a frequency factor of 2.0.
#include <gtest/gtest.h>

#include "sound/vehicle_sound_player.h"
#include "tests/sim/train_world_fixture.h"
#include "tests/sound/world_sound_fixture.h"

namespace {

class VehiclePlayerTest : public TrainWorldFixture {
protected:
    void SetUp() override
    {
        TrainWorldFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(audio.Start());
        // Group 1 trains; the whole map is in view.
        TrainTypeRecord type = MakeTrainType(0, {100, 100, 100, 100, 100, 100, 100});
        type.m_iSoundSet = 1;
        SetTypes({type});
        audio.ListenTo({-100000, -100000, 100000, 100000});
        LayLine(30, 100, 2, 60, 1, 0);
    }
    void TearDown() override
    {
        audio.Stop();
        TrainWorldFixture::TearDown();
    }
    CVehicleSoundPlayer& Player() { return audio.manager->m_VehiclePlayer; }
    int SlotOf(int train)
    {
        const VehicleSoundChannel* c = Player().Emitter(train).channel;
        return c ? c->GetSlot() : -1;
    }
    SoundViewSetting audio;
};

TEST_F(VehiclePlayerTest, TheThreeLoudestOfAGroupAreBoundAndBrakingLosesTies)
{
    for (int slot = 0; slot < 4; ++slot)
        PutTrainOnTrack(slot, 2, 40 + 10 * slot, 100, 2, 16);
    Player().Update();
    EXPECT_EQ(SlotOf(0), -1);
    EXPECT_EQ(SlotOf(3), 0);
    EXPECT_EQ(SlotOf(2), 1);
    EXPECT_EQ(SlotOf(1), 2);
    ASSERT_NE(Player().Emitter(3).channel, nullptr);
    EXPECT_EQ(Player().Emitter(3).channel->GetGroup(), 1);
    // A braking train loses to any other at equal audibility; the others
    // keep their slots.
    manager->m_byStatus[3] = TRAIN_BRAKING;
    Player().Update();
    EXPECT_EQ(SlotOf(3), -1);
    EXPECT_EQ(SlotOf(2), 1);
    EXPECT_EQ(SlotOf(1), 2);
    EXPECT_EQ(SlotOf(0), 0);
    // A standing train is no candidate at all.
    manager->m_byStatus[2] = TRAIN_STOPPED;
    Player().Update();
    EXPECT_EQ(SlotOf(2), -1);
    EXPECT_EQ(SlotOf(3), 1);
}

TEST_F(VehiclePlayerTest, ARunningTrainKeepsItsLoopAndAStoppedOneFadesOut)
{
    PutTrainOnTrack(5, 2, 60, 100, 2, 16);
    Player().Update();  // binds
    Player().Update();  // the channel hears the train running
    const VehicleSoundChannel* c = Player().Emitter(5).channel;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Sounds().size(), 1u);
    const CSoundRef loop = c->Sounds()[0];
    EXPECT_EQ(GetSoundId(loop), 37);  // group 1, slot 0, running
    for (int i = 0; i < 5; ++i)
        Player().Update();
    ASSERT_EQ(Player().Emitter(5).channel, c);
    ASSERT_EQ(c->Sounds().size(), 1u);
    EXPECT_TRUE(c->Sounds()[0] == loop);
    manager->m_byStatus[5] = TRAIN_STOPPED;
    Player().Update();
    EXPECT_EQ(Player().Emitter(5).channel, nullptr);
    EXPECT_TRUE(c->Sounds().empty());
    EXPECT_TRUE(IsSoundEnding(&audio.manager->m_Engine, loop));
}

TEST_F(VehiclePlayerTest, AStartSoundCuesItsLoopBeforeItsEnd)
{
    PutTrainOnTrack(5, 2, 60, 100, 2, 16, TRAIN_ACCELERATING);
    Player().Update();
    Player().Update();
    const VehicleSoundChannel* c = Player().Emitter(5).channel;
    ASSERT_EQ(c->Sounds().size(), 2u);
    EXPECT_EQ(GetSoundId(c->Sounds()[0]), 34);
    const CSoundRef loop = c->Sounds()[1];
    EXPECT_EQ(GetSoundId(loop), 37);
    ASSERT_TRUE(IsSoundCued(loop));
    EXPECT_EQ(loop.Get()->m_pCue->mode, CUE_MODE_BEFORE_END);
    EXPECT_EQ(loop.Get()->m_pCue->amount, -2000);
    // Running on changes nothing; braking drops the cued loop and cues the
    // brake sound behind the start sound that still plays.
    manager->m_byStatus[5] = TRAIN_RUNNING;
    Player().Update();
    EXPECT_EQ(c->Sounds().size(), 2u);
    manager->m_byStatus[5] = TRAIN_BRAKING;
    Player().Update();
    ASSERT_EQ(c->Sounds().size(), 2u);
    EXPECT_EQ(GetSoundId(c->Sounds()[0]), 34);
    EXPECT_EQ(GetSoundId(c->Sounds()[1]), 40);
    EXPECT_TRUE(IsSoundCued(c->Sounds()[1]));
    EXPECT_TRUE(IsSoundEnding(&audio.manager->m_Engine, loop));
}

TEST_F(VehiclePlayerTest, AboveFactorTwoTheLoopIsTheTwinAtHalfTheFactor)
{
    PutTrainOnTrack(5, 2, 60, 100, 2, 16);
    Player().Update();
    audio.manager->m_fSpeedFrequency[1][1] = 1.5f;
    Player().Update();
    const VehicleSoundChannel* c = Player().Emitter(5).channel;
    const CSoundRef loop = c->Sounds().back();
    EXPECT_EQ(GetSoundFrequency(loop), static_cast<DWORD>(GetSoundDefaultFrequency(loop) * 1.5f));
    audio.manager->m_fSpeedFrequency[1][1] = 2.5f;
    Player().Update();
    const CSoundRef twin = c->Sounds().back();
    EXPECT_EQ(GetSoundId(twin), 37 + 58);
    EXPECT_EQ(GetSoundFrequency(twin), static_cast<DWORD>(GetSoundDefaultFrequency(twin) * 1.25f));
    EXPECT_TRUE(IsSoundEnding(&audio.manager->m_Engine, loop));
}

TEST_F(VehiclePlayerTest, EdgeIdSixtyFourIsRatedLikeSixty)
{
    CEdgeLines edge;
    edge.Init();
    g_EdgeLines = &edge;
    edge.m_Lines[1].m_iProgress = EDGE_LINE_OPEN;
    edge.PlaceTrain(1, 0, 0);
    EXPECT_FLOAT_EQ(GetEmitterAudibility(60), 1.0f);
    EXPECT_FLOAT_EQ(GetEmitterAudibility(64), 1.0f);
    EXPECT_FLOAT_EQ(GetEmitterAudibility(63), 0.0f);
    EXPECT_FLOAT_EQ(GetEmitterAudibility(65), 0.0f);
    g_EdgeLines = nullptr;
}

TEST(VehicleSoundGroups, TheGroupComesFromTheTypeRecord)
{
    TrainTypeRecord t{};
    const struct {
        int stored, group;
    } cases[] = {{0, 0}, {4, 4}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) {
        t.m_iSoundSet = c.stored;
        EXPECT_EQ(GetVehicleSoundGroup(&t), c.group) << c.stored;
    }
    EXPECT_EQ(GetVehicleSoundGroup(nullptr), 0);
}

}  // namespace
