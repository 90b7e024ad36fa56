// The positional sound player: keys, the pending instance of a kind, the
// loudest source deciding the volume, one-shot and looping kinds, the
// effects switch and the standing clock.
#include <gtest/gtest.h>

#include "core/options.h"
#include "core/positional_sound.h"
#include "sound/positional_sound_player.h"
#include "tests/sound/world_sound_fixture.h"

namespace {

// Sources pass through the player in two stages: PlayAt puts a source in its kind's pending
// instance, and the next Update makes that instance active and gives it a voice and a volume. The
// engine runs separately, through Tick or PlayFor, so a test that checks a voice's later state has
// to advance both. The key counter is global, so it is saved and restored around each test, one of
// which rewinds it.
class PositionalPlayerTest : public WorldSoundFixture {
protected:
    void SetUp() override
    {
        WorldSoundFixture::SetUp();
        savedKey = g_NextSoundKey;
    }
    void TearDown() override
    {
        g_NextSoundKey = savedKey;
        WorldSoundFixture::TearDown();
    }
    CPositionalSoundPlayer& Player() { return manager->m_PositionalPlayer; }
    int32_t savedKey = 1;
};

TEST_F(PositionalPlayerTest, SourcesOfAKindShareOneVoiceThatFollowsTheLoudest)
{
    Listen({100, 100, 2}, 0);
    // No Update runs between the two calls, so both sources join the same pending instance and
    // take consecutive keys.
    const int32_t near = Player().PlayAt(SOUND_KIND_SHIP, 100, 100, 2);
    const int32_t far = Player().PlayAt(SOUND_KIND_SHIP, 30, 30, 2);
    ASSERT_NE(near, SOUND_NO_KEY);
    EXPECT_EQ(far, near + 1);
    ASSERT_NE(Player().Pending(SOUND_KIND_SHIP), nullptr);
    EXPECT_EQ(Player().Pending(SOUND_KIND_SHIP)->GetSourceCount(), 2u);
    EXPECT_EQ(Player().FindSourceKind(far), SOUND_KIND_SHIP);
    Player().Update();
    ASSERT_EQ(Player().Active(SOUND_KIND_SHIP).size(), 1u);
    // This pointer is used again after two more Updates, so the test relies on the instance
    // staying in place while its sources live.
    const CPositionalSoundInstance* inst = Player().Active(SOUND_KIND_SHIP)[0];
    EXPECT_EQ(GetSoundId(inst->GetSound()), 157);
    EXPECT_EQ(GetSoundState(inst->GetSound()), VOICE_STARTING);
    EXPECT_FLOAT_EQ(inst->GetVolume(), 1.0f);
    // The near source moves away: the far one alone is not heard.
    Listen({100, 100, 2}, 400);
    Player().Update();
    // The source lies exactly at the listening point, so the halving comes from the second Listen
    // argument alone: 0 gave 1.0, 400 gives 0.5.
    EXPECT_NEAR(inst->GetVolume(), 0.5f, 1e-5f);
    EXPECT_EQ(Player().SetSourcePosition(near, 30, 31, 2), TRUE);
    Player().Update();
    EXPECT_FLOAT_EQ(inst->GetVolume(), 0.0f);
}

TEST_F(PositionalPlayerTest, KeysAndLookUps)
{
    const struct {
        int kind;
        bool accepted;
    } kinds[] = {{-1, false}, {0, true}, {10, true}, {11, false}};
    for (const auto& c : kinds)
        EXPECT_EQ(Player().PlayAt(c.kind, 5, 6, 1) != SOUND_NO_KEY, c.accepted) << c.kind;
    // The other accepted kind, 10, went to its own pending instance, so kind 0 holds just one
    // source.
    EXPECT_EQ(Player().Pending(0)->GetSourceCount(), 1u);
    // The counter skips 0.
    g_NextSoundKey = 0;
    EXPECT_EQ(Player().PlayAt(SOUND_KIND_FIREWORKS, 40, 41, 3), 1);
    // No Update has run yet, so the look-up must search pending instances too. Kind and all three
    // coordinates have to match: level 4 instead of 3 finds nothing, and a kind out of range gives
    // no key.
    EXPECT_EQ(Player().FindSourceAt(SOUND_KIND_FIREWORKS, 40, 41, 3), 1);
    EXPECT_EQ(Player().FindSourceAt(SOUND_KIND_FIREWORKS, 40, 41, 4), SOUND_NO_KEY);
    EXPECT_EQ(Player().FindSourceAt(SOUND_KIND_SHIP, 40, 41, 3), SOUND_NO_KEY);
    EXPECT_EQ(Player().FindSourceAt(12, 40, 41, 3), SOUND_NO_KEY);
    EXPECT_EQ(Player().FindSourceKind(SOUND_NO_KEY), -1);
    EXPECT_EQ(Player().SetSourcePosition(SOUND_NO_KEY, 1, 1, 1), FALSE);
    // The lower folders reach the same player through the hooks.
    const int32_t key = PlaySoundAt(SOUND_KIND_JET, 70, 71, 9);
    EXPECT_EQ(FindSoundSourceKind(key), SOUND_KIND_JET);
    EXPECT_TRUE(IsSoundSourceAlive(key));
    EXPECT_EQ(SetSoundSourcePosition(key, 72, 71, 9), 1);
    EXPECT_EQ(FindSoundSourceAt(SOUND_KIND_JET, 72, 71, 9), key);
    EXPECT_EQ(StopSoundSource(key), 1);
    EXPECT_FALSE(IsSoundSourceAlive(key));
}

TEST_F(PositionalPlayerTest, AStoppedSourceIsGoneAtOnceAndItsVoiceFadesOut)
{
    Listen({50, 60, 0}, 0);
    const int32_t key = Player().PlayAt(SOUND_KIND_HELICOPTER, 50, 60, 0);
    Player().Update();
    ASSERT_EQ(Player().Active(SOUND_KIND_HELICOPTER).size(), 1u);
    // The reference is kept here because the instance is gone after the stop, while the engine
    // still fades the voice.
    const CSoundRef voice = Player().Active(SOUND_KIND_HELICOPTER)[0]->GetSound();
    manager->m_Engine.Tick();
    EXPECT_EQ(GetSoundState(voice), VOICE_PLAYING);
    Player().StopSource(key);
    // The key is already unknown before the next Update; only the instance waits for that Update
    // to be removed.
    EXPECT_EQ(Player().FindSourceKind(key), -1);
    Player().Update();
    EXPECT_TRUE(Player().Active(SOUND_KIND_HELICOPTER).empty());
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, voice));
}

TEST_F(PositionalPlayerTest, AOneShotSourceEndsWithItsSound)
{
    Listen({50, 60, 0}, 0);
    const int32_t key = Player().PlayAt(SOUND_KIND_SEAGULL, 50, 60, 0);
    Player().Update();
    EXPECT_EQ(Player().FindSourceKind(key), SOUND_KIND_SEAGULL);
    // This is long enough for the one-shot to finish. The next Update drops its source, and the
    // instance must be gone after one more.
    PlayFor(8000);
    Player().Update();
    EXPECT_EQ(Player().FindSourceKind(key), -1);
    Player().Update();
    EXPECT_TRUE(Player().Active(SOUND_KIND_SEAGULL).empty());
}

TEST_F(PositionalPlayerTest, TheEffectsSwitchKeepsLoopsAndForgetsOneShots)
{
    Listen({50, 60, 0}, 0);
    const int32_t jet = Player().PlayAt(SOUND_KIND_JET, 50, 60, 0);
    const int32_t horn = Player().PlayAt(SOUND_KIND_SHIP, 50, 61, 0);
    Player().Update();
    // Both voices are noted before the switch goes off, since the instances no longer hold them
    // afterwards.
    const CSoundRef jetVoice = Player().Active(SOUND_KIND_JET)[0]->GetSound();
    const CSoundRef hornVoice = Player().Active(SOUND_KIND_SHIP)[0]->GetSound();
    g_OptionBlock[OPTION_SOUND_EFFECTS].value = 0;
    Player().Update();
    EXPECT_EQ(Player().FindSourceKind(jet), SOUND_KIND_JET);
    EXPECT_EQ(Player().FindSourceKind(horn), -1);
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, jetVoice));
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, hornVoice));
    EXPECT_TRUE(Player().Active(SOUND_KIND_JET)[0]->GetSound().IsEmpty());
    g_OptionBlock[OPTION_SOUND_EFFECTS].value = 1;
    Player().Update();
    // The jet kept its source and instance without a voice, so switching effects on starts a new
    // one with no further PlayAt.
    EXPECT_EQ(GetSoundState(Player().Active(SOUND_KIND_JET)[0]->GetSound()), VOICE_STARTING);
}

TEST_F(PositionalPlayerTest, AStandingClockPausesVoicesAndNewSourcesWait)
{
    Listen({50, 60, 0}, 0);
    Player().PlayAt(SOUND_KIND_AIRSHIP, 50, 60, 0);
    Player().Update();
    manager->m_Engine.Tick();
    const CSoundRef airship = Player().Active(SOUND_KIND_AIRSHIP)[0]->GetSound();
    g_iGameSpeed = 0;
    Player().PlayAt(SOUND_KIND_UFO, 50, 60, 0);
    Player().Update();
    EXPECT_TRUE(Player().IsPaused());
    // The engine has to run on before the voice's state shows the pause.
    PlayFor(100);
    EXPECT_EQ(GetSoundState(airship), VOICE_PAUSED);
    ASSERT_EQ(Player().Active(SOUND_KIND_UFO).size(), 1u);
    // The new source's instance becomes active while the clock stands, but it gets its voice only
    // in the first Update after the clock runs again.
    EXPECT_TRUE(Player().Active(SOUND_KIND_UFO)[0]->GetSound().IsEmpty());
    g_iGameSpeed = 1800;
    Player().Update();
    EXPECT_FALSE(Player().IsPaused());
    EXPECT_NE(GetSoundState(airship), VOICE_PAUSED);
    EXPECT_EQ(GetSoundState(Player().Active(SOUND_KIND_UFO)[0]->GetSound()), VOICE_STARTING);
}

TEST_F(PositionalPlayerTest, ANewInstanceLeavesOnlyTheLoudestOlderOne)
{
    const SoundSourcePos spots[3] = {{50, 60, 0}, {52, 60, 0}, {54, 60, 0}};
    Listen(spots[1], 0);
    for (const SoundSourcePos& p : spots) {
        Player().PlayAt(SOUND_KIND_SANTA, p.x, p.y, p.level);
        // Updating after each PlayAt gives every source its own instance; without it all three
        // would share the pending one. With the listener at x 52, the arrival of 54 drops 50 and
        // keeps 52.
        Player().Update();
    }
    // Each arrival leaves the loudest older instance beside itself.
    ASSERT_EQ(Player().Active(SOUND_KIND_SANTA).size(), 2u);
    // Now 52 and 54 are the older ones: 52 is louder and stays, 54 goes. The newcomer is kept
    // although it is far from the listener.
    Player().PlayAt(SOUND_KIND_SANTA, 200, 200, 0);
    Player().Update();
    ASSERT_EQ(Player().Active(SOUND_KIND_SANTA).size(), 2u);
    EXPECT_EQ(Player().FindSourceAt(SOUND_KIND_SANTA, 52, 60, 0) != SOUND_NO_KEY, true);
    EXPECT_EQ(Player().FindSourceAt(SOUND_KIND_SANTA, 200, 200, 0) != SOUND_NO_KEY, true);
}

}  // namespace
