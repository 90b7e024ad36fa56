// The ambient parts that follow the trains: the track loop over track of
// kinds 6 and 4 with its faster recording, and the horns when a train's head
// moves between ground, such track and underground.
#include <gtest/gtest.h>

#include "sound/ambient_sound_player.h"
#include "tests/sim/train_world_fixture.h"
#include "tests/sound/world_sound_fixture.h"

namespace {

class AmbientTrainTest : public TrainWorldFixture {
protected:
    void SetUp() override
    {
        TrainWorldFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(audio.Start());
        audio.ListenTo({-100000, -100000, 100000, 100000});
        g_iFrameMs = 100;
        LayLine(30, 100, 2, 60, 1, 0);
        PutTrainOnTrack(4, 3, 60, 100, 2, 16);
    }
    void TearDown() override
    {
        audio.Stop();
        TrainWorldFixture::TearDown();
    }
    CAmbientSoundPlayer& Player() { return audio.manager->m_AmbientPlayer; }
    void Run(int n)
    {
        for (int i = 0; i < n; ++i)
            Player().Update();
    }
    // The train's cells become track of `piece` (the kinds 6 and 4 are
    // bridges and tunnels).
    void TrackUnderTrain(int piece)
    {
        for (int x = 55; x <= 62; ++x)
            Cell(2, x, 100)[1] = BYTE(piece);
    }
    SoundViewSetting audio;
};

TEST_F(AmbientTrainTest, AHornSoundsForAChangeOfTrackOnlyAfterTenSeconds)
{
    CTrainHornSound& horns = Player().m_Horns;
    Run(50);
    TrackUnderTrain(6);  // ground -> bridge, 5 s into the wait
    Run(1);
    EXPECT_TRUE(horns.Horn(0).IsEmpty());
    TrackUnderTrain(32);
    Run(60);
    EXPECT_GE(horns.WaitMs(0), 10000u);
    TrackUnderTrain(4);
    Run(1);
    ASSERT_FALSE(horns.Horn(0).IsEmpty());
    EXPECT_EQ(GetSoundId(horns.Horn(0)), 71);
    EXPECT_EQ(horns.WaitMs(0), 0u);
    // Back to the ground is no horn, even after the wait.
    audio.PlayFor(5000);
    Run(110);
    TrackUnderTrain(32);
    Run(1);
    EXPECT_FALSE(IsSoundPlaying(&audio.manager->m_Engine, horns.Horn(0)));
    EXPECT_GE(horns.WaitMs(0), 10000u);
}

TEST_F(AmbientTrainTest, TheTrackLoopFollowsTheLoudestTrainAndItsFasterRecording)
{
    CTrainTrackSound& track = Player().m_TrainTrack;
    Run(2);
    EXPECT_FLOAT_EQ(track.GetVolume(), 0.0f) << "plain track";
    TrackUnderTrain(6);
    Run(1);
    EXPECT_FLOAT_EQ(track.GetVolume(), 1.0f);
    EXPECT_EQ(GetSoundId(track.Recording(0)), 70);
    EXPECT_TRUE(IsSoundPlaying(&audio.manager->m_Engine, track.Recording(0)));
    EXPECT_FALSE(IsSoundPlaying(&audio.manager->m_Engine, track.Recording(1)));
    audio.manager->m_fSpeedFrequency[1][1] = 2.5f;
    Run(2);
    EXPECT_EQ(GetSoundId(track.Recording(1)), 128);
    EXPECT_TRUE(IsSoundPlaying(&audio.manager->m_Engine, track.Recording(1)));
    EXPECT_EQ(GetSoundFrequency(track.Recording(1)),
              static_cast<DWORD>(GetSoundDefaultFrequency(track.Recording(1)) * 1.25f));
    // A standing train is not heard on the track.
    manager->m_byStatus[4] = TRAIN_STOPPED;
    EXPECT_FLOAT_EQ(CTrainTrackSound::FindLoudestTrain(), 0.0f);
}

TEST_F(AmbientTrainTest, TheHornKindIsTheTypeRecordsHornType)
{
    const struct {
        int stored, kind;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        TrainFixture::types[0].m_iHornType = c.stored;
        EXPECT_EQ(GetVehicleHornKind(4), c.kind) << c.stored;
    }
    EXPECT_EQ(GetVehicleHornKind(5), -1) << "a free slot has no type record, so no horn";
}

}  // namespace
