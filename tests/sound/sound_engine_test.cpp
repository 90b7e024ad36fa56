// The sound engine over the generated sound bank: handles, the sweep of
// finished sounds, queued starts, stops with the table's fades, and the
// all-or-nothing preload. The tests run in the data tree's folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/kernel.h"
#include "sound/sound_engine.h"
#include "tests/platform/scratch_folder.h"
#include "tests/sound/sound_test_util.h"

namespace {

constexpr char kBank[] = "Data\\Sound.Dat";

// An engine on a manually mixed device whose ticks the test drives.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirectSoundTestUseManualOutput(true);
        engine.SetThreadEnabled(false);
        ok = engine.Init(nullptr, kBank);
        DirectSoundTestUseManualOutput(false);
        ASSERT_TRUE(ok);
    }
    // In the output's own chunks, so that the play cursor moves as it does.
    void Mix(uint32_t frames)
    {
        std::vector<int16_t> out(512);
        for (uint32_t done = 0; done < frames; done += 512)
            DirectSoundTestMix(engine.GetDevice(), out.data(), 512);
    }
    bool ok = false;
    CSoundEngine engine;
};

TEST_F(EngineFixture, AnEmptyHandleDoesNothingAndAnswersItsFailureValue)
{
    CSoundRef none = g_DefaultSound;
    EXPECT_FALSE(StartSound(&engine, none, 1.0f, 0, -1));
    EXPECT_FALSE(StopSound(&engine, none, -1));
    EXPECT_FALSE(PauseSound(&engine, none, 50));
    EXPECT_FALSE(ResumeSound(none, 50));
    EXPECT_FALSE(SetSoundVolume(&engine, none, 1.0f, 0));
    EXPECT_FALSE(SetSoundFrequency(none, 0, 0));
    EXPECT_EQ(GetSoundDefaultFrequency(none), 0u);
    EXPECT_EQ(GetSoundFrequency(none), 0u);
    EXPECT_FLOAT_EQ(GetSoundVolume(none), -1.0f);
    EXPECT_EQ(GetSoundState(none), 0);
    EXPECT_FALSE(IsSoundPlaying(&engine, none));
    EXPECT_FALSE(IsSoundCued(none));
    EXPECT_FALSE(IsSoundLooping(&engine, none));
    EXPECT_EQ(GetSoundId(none), -1);
    CSoundRef out;
    LoadSound(&engine, 500, out);  // no such row
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(EngineFixture, AOneShotWhoseHandleIsDroppedPlaysToItsEndAndIsThenSwept)
{
    {
        CSoundRef click;
        LoadSound(&engine, 0, click);
        ASSERT_FALSE(click.IsEmpty());
        EXPECT_EQ(engine.GetPendingCount(), 1u);
        ASSERT_TRUE(StartSound(&engine, click, 1.0f, 0, -1));
        EXPECT_EQ(GetSoundId(click), 0);
    }
    engine.Tick();  // handed over, now playing
    EXPECT_EQ(engine.GetActiveCount(), 1u);
    Mix(2000);      // the 0.03 s click has ended
    engine.Tick();  // stopping
    EXPECT_EQ(engine.GetActiveCount(), 1u);
    engine.Tick();  // idle, held by nobody: gone
    EXPECT_EQ(engine.GetActiveCount(), 0u);
}

TEST_F(EngineFixture, ACueWithoutATargetCountsItsAmountDownAsATimer)
{
    CSoundRef s;
    LoadSound(&engine, 1, s);
    CSoundCueHolder cue(CreateTimeCue(g_DefaultSound, CUE_MODE_ABSOLUTE, 100, 1.0f, 0, 0));
    ASSERT_TRUE(AttachSoundCue(cue, s));
    EXPECT_TRUE(IsSoundCued(s));
    EXPECT_EQ(GetSoundState(s), VOICE_PLAYING);  // a cued sound counts as playing
    for (int i = 0; i < 12; ++i) {
        engine.Tick();
        ASSERT_TRUE(IsSoundCued(s)) << i;
    }
    engine.Tick();  // the 13th: 100 - 13 x 8 < 0
    EXPECT_FALSE(IsSoundCued(s));
    EXPECT_EQ(GetSoundState(s), VOICE_STARTING);
    // Modes outside 0..2 make no cue; amounts are brought to their side.
    EXPECT_EQ(CreateTimeCue(s, 3, 0, 1.0f, 0, 0), nullptr);
    std::unique_ptr<CSoundCue> c(CreateByteCue(s, CUE_MODE_BEFORE_END, 500, 1.0f, 0, 0));
    EXPECT_EQ(c->amount, 0);
    EXPECT_EQ(c->kind, CUE_KIND_BYTES);
}

TEST_F(EngineFixture, ACueBeforeTheEndOfItsTargetFiresWhenThatMuchRemains)
{
    CSoundRef first, next;
    LoadSound(&engine, 144, first);  // thunder, 5.05 s
    LoadSound(&engine, 0, next);
    ASSERT_TRUE(StartSound(&engine, first, 1.0f, 0, 0));
    CSoundCueHolder cue(CreateTimeCue(first, CUE_MODE_BEFORE_END, -500, 1.0f, 0, 0));
    ASSERT_TRUE(AttachSoundCue(cue, next));
    engine.Tick();
    Mix(22050 * 4);  // 4 s played: more than 500 ms remain
    engine.Tick();
    EXPECT_TRUE(IsSoundCued(next));
    Mix(22050 * 6 / 10);  // 4.6 s: less than 500 ms remain
    engine.Tick();
    EXPECT_FALSE(IsSoundCued(next));
}

TEST_F(EngineFixture, StopsWithoutAFadeUseTheFadeOfTheirRow)
{
    const struct {
        int id;
        DWORD fade;
    } cases[] = {{0, 100}, {90, 50}, {142, 100}, {160, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CSoundRef s;
        LoadSound(&engine, c.id, s);
        ASSERT_TRUE(StartSound(&engine, s, 1.0f, 0, 0));
        ASSERT_TRUE(StopSound(&engine, s, -1));
        VoiceRamp r;
        ASSERT_EQ(s.Get()->m_pVoice->GetVolumeRamp(&r), S_OK);
        EXPECT_EQ(r.duration, c.fade);
        EXPECT_TRUE(IsSoundEnding(&engine, s));
        // A second stop and a volume change during the fade change nothing.
        EXPECT_TRUE(StopSound(&engine, s, 300));
        EXPECT_TRUE(SetSoundVolume(&engine, s, 1.0f, 50));
        s.Get()->m_pVoice->GetVolumeRamp(&r);
        EXPECT_EQ(r.duration, c.fade);
        StopSound(&engine, s, 0);
    }
    // A paused sound stops at once.
    CSoundRef p;
    LoadSound(&engine, 142, p);
    StartSound(&engine, p, 1.0f, 0, 0);
    ASSERT_TRUE(PauseSound(&engine, p, 0));
    ASSERT_TRUE(StopSound(&engine, p, -1));
    EXPECT_EQ(GetSoundState(p), VOICE_STOPPING);
}

TEST_F(EngineFixture, VolumeAndFrequencyChangesAnswerWhetherTheyWereTaken)
{
    CSoundRef s;
    LoadSound(&engine, 142, s);  // a loop
    ASSERT_TRUE(StartSound(&engine, s, 1.0f, 0, 0));
    EXPECT_TRUE(SetSoundVolume(&engine, s, 0.5f, 0));
    EXPECT_TRUE(SetSoundVolume(&engine, s, 0.2f, 100));
    // A second ramp replaces the first: taken.
    EXPECT_TRUE(SetSoundVolume(&engine, s, 0.3f, 100));
    // A plain set while the ramp runs is ignored: not taken.
    EXPECT_FALSE(SetSoundVolume(&engine, s, 0.9f, 0));
    EXPECT_TRUE(SetSoundFrequency(s, 11025, 0));
    EXPECT_EQ(GetSoundFrequency(s), 11025u);
    EXPECT_TRUE(SetSoundFrequency(s, 0, 0));  // back to its own rate
    EXPECT_EQ(GetSoundFrequency(s), 22050u);
    EXPECT_TRUE(IsSoundLooping(&engine, s));
    EXPECT_TRUE(IsSoundIdStreamed(&engine, 165));
}

// A folder with links to the generated loose files, one of them left out.
struct LooseFolder {
    explicit LooseFolder(int missingId)
    {
        const std::filesystem::path from = std::filesystem::current_path();
        for (int id = 0; id < SOUND_TABLE_ROWS; ++id) {
            if (id == missingId)
                continue;
            std::string p = g_SoundTable[id].path;
            for (char& c : p)
                if (c == '\\')
                    c = '/';
            const std::filesystem::path to = std::filesystem::path(dir.Real()) / p;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::create_symlink(from / p, to);
        }
        before = from;
        std::filesystem::current_path(dir.Real());
    }
    ~LooseFolder() { std::filesystem::current_path(before); }
    ScratchFolder dir;
    std::filesystem::path before;
};

TEST(EnginePreload, AMissingEffectFailsTheEngineAMissingTuneOnlyItsLoads)
{
    DirectSoundTestUseManualOutput(true);
    {
        LooseFolder folder(3);  // an effect
        CSoundEngine engine;
        engine.SetThreadEnabled(false);
        EXPECT_FALSE(engine.Init(nullptr, nullptr));
        EXPECT_FALSE(engine.IsInitialised());
        CSoundRef s;
        LoadSound(&engine, 0, s);
        EXPECT_TRUE(s.IsEmpty());
    }
    {
        LooseFolder folder(164);  // "SoundData\bgm\bgm05.wav"
        CSoundEngine engine;
        engine.SetThreadEnabled(false);
        ASSERT_TRUE(engine.Init(nullptr, nullptr));
        CSoundRef missing, present;
        LoadSound(&engine, 164, missing);
        LoadSound(&engine, 163, present);
        EXPECT_TRUE(missing.IsEmpty());
        EXPECT_FALSE(present.IsEmpty());
    }
    {
        // A file that is no bank of this table: no sound at all.
        CSoundEngine engine;
        engine.SetThreadEnabled(false);
        EXPECT_FALSE(engine.Init(nullptr, "SoundData\\se_s\\se_s01.wav"));
    }
    DirectSoundTestUseManualOutput(false);
}

// The players copy, cue and drop handles on the main thread while the
// engine thread sweeps and fires cues: the reference count and the cue
// flag are shared between them (the thread sanitizer build checks this).
TEST(EngineThread, HandlesChangeHandsWhileTheEngineThreadSweeps)
{
    DirectSoundTestUseManualOutput(true);
    CSoundEngine engine;
    const bool ok = engine.Init(nullptr, kBank);
    DirectSoundTestUseManualOutput(false);
    ASSERT_TRUE(ok);
    std::vector<int16_t> out(512);
    for (int i = 0; i < 200; ++i) {
        CSoundRef click;
        LoadSound(&engine, 0, click);
        ASSERT_FALSE(click.IsEmpty());
        CSoundRef copy = click;
        if (i % 2) {
            CSoundCueHolder cue(CreateTimeCue(CSoundRef(), CUE_MODE_ABSOLUTE, 16, 1.0f, 0, 0));
            ASSERT_TRUE(AttachSoundCue(cue, copy));
        } else {
            ASSERT_TRUE(StartSound(&engine, copy, 1.0f, 0, -1));
        }
        IsSoundCued(copy);
        DirectSoundTestMix(engine.GetDevice(), out.data(), 512);
        if (i % 3 == 0)
            Sleep(1);
    }
    // Every sound ends once mixed and is swept, held by nobody (the bound
    // only keeps a fault from hanging the test; sanitizer builds are slow).
    const DWORD start = GetTickCount();
    while (engine.GetPendingCount() + engine.GetActiveCount() > 0 && GetTickCount() - start < 20000) {
        DirectSoundTestMix(engine.GetDevice(), out.data(), 512);
        Sleep(5);
    }
    EXPECT_EQ(engine.GetPendingCount() + engine.GetActiveCount(), 0u);
}

TEST(EngineDevice, PlaysHeadlessThroughTheOutputDriverWithItsOwnThread)
{
    CSoundEngine engine;
    ASSERT_TRUE(engine.Init(nullptr, kBank));
    EXPECT_STRNE(DirectSoundDriverName(engine.GetDevice()), "manual");
    {
        CSoundRef s;
        LoadSound(&engine, 2, s);  // 0.18 s
        ASSERT_TRUE(StartSound(&engine, s, 1.0f, 0, -1));
    }
    // The engine thread sweeps the sound once the output has played it;
    // wait for that, bounded.
    for (int i = 0; i < 300 && (engine.GetPendingCount() + engine.GetActiveCount()) > 0; ++i)
        Sleep(10);
    EXPECT_EQ(engine.GetActiveCount(), 0u);
    EXPECT_GT(DirectSoundMixedFrames(engine.GetDevice()), 3969u);
}

// SDL's audio driver forced to its dummy (no device) for one test, the
// variable as it was restored afterwards.
class ForcedDummyAudio {
public:
    ForcedDummyAudio()
    {
        if (const char* v = getenv("SDL_AUDIODRIVER"))
            m_saved = v;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~ForcedDummyAudio()
    {
        if (m_saved)
            setenv("SDL_AUDIODRIVER", m_saved->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> m_saved;
};

TEST(EngineDevice, StartsWithoutADeviceSayingSoInOneLine)
{
    const ForcedDummyAudio dummy;
    ::testing::internal::CaptureStderr();
    bool ok = false;
    {
        CSoundEngine engine;
        ok = engine.Init(nullptr, kBank);
        if (ok) {
            EXPECT_STREQ(DirectSoundDriverName(engine.GetDevice()), "dummy");
        }
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok);
    EXPECT_EQ(said, "sound is off: no audio device was found\n");
}

}  // namespace
