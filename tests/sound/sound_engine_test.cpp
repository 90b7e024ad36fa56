// The sound engine over the generated sound bank: handles, the sweep of
// finished sounds, queued starts, stops with the table's fades, and the
// preload that silences only sounds without data. The tests run in the data
// tree's folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/block_file.h"
#include "platform/system/kernel.h"
#include "sound/sound_engine.h"
#include "support/scratch_dir.h"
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

// Cues that watch a playing target: one at a position of it, one at its very
// end; the started sound takes the target's volume or the one it was given
// while it waited.
TEST_F(EngineFixture, ACueOnItsTargetFiresAtItsPositionOrOnceTheTargetHasEnded)
{
    const struct {
        const char* what;
        int mode, amount;
        float cueVolume, setWhileCued;  // setWhileCued < 0: no change
        uint32_t waitFrames, fireFrames;  // played before the check that must wait, then up to the firing
        float startedVolume;
    } cases[] = {
        {"at 1 s of the target, with its volume", CUE_MODE_ABSOLUTE, 1000, -1.0f, -1.0f, 22050 * 9 / 10,
         22050 * 2 / 10, 0.5f},
        {"at the target's end, with the volume set while waiting", CUE_MODE_BEFORE_END, 0, 1.0f, 0.25f,
         22050 * 48 / 10, 22050 * 5 / 10, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSoundRef target, next;
        LoadSound(&engine, 144, target);  // thunder, 5.05 s
        LoadSound(&engine, 0, next);
        ASSERT_TRUE(StartSound(&engine, target, 0.5f, 0, 0));
        CSoundCueHolder cue(CreateTimeCue(target, c.mode, c.amount, c.cueVolume, 0, 0));
        ASSERT_TRUE(AttachSoundCue(cue, next));
        if (c.setWhileCued >= 0.0f) {
            EXPECT_TRUE(SetSoundVolume(&engine, next, c.setWhileCued, 0));
        }
        engine.Tick();
        Mix(c.waitFrames);
        engine.Tick();
        EXPECT_TRUE(IsSoundCued(next)) << "too early";
        Mix(c.fireFrames);
        for (int tick = 0; tick < 3 && IsSoundCued(next); ++tick)
            engine.Tick();
        ASSERT_FALSE(IsSoundCued(next));
        EXPECT_TRUE(IsSoundPlaying(&engine, next));
        EXPECT_NEAR(GetSoundVolume(next), c.startedVolume, 0.01f);
        StopSound(&engine, target, 0);
        StopSound(&engine, next, 0);
    }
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

// A sound reloaded as another id while it plays: streamed into streamed
// keeps the object and hands its voice the new tune; anything else loads
// afresh; refusals leave the sound alone.
TEST_F(EngineFixture, ASoundReloadedWhileItPlaysBecomesTheOtherSound)
{
    // Lengths of the tunes and effects as loaded afresh.
    auto lengthOf = [&](int id) {
        CSoundRef fresh;
        LoadSound(&engine, id, fresh);
        DWORD bytes = 0;
        EXPECT_FALSE(fresh.IsEmpty()) << id;
        if (!fresh.IsEmpty())
            fresh.Get()->m_pVoice->GetLengthBytes(&bytes);
        return bytes;
    };
    ASSERT_NE(lengthOf(160), lengthOf(161)) << "two tunes that can be told apart";

    const struct {
        int from, to;
        bool same;  // the same object comes back
        bool result;
        bool stopped;
    } cases[] = {
        {160, 161, true, true, true},   // streamed into streamed: relabelled
        {160, 160, true, true, true},   // the same id
        {160, 0, false, true, true},    // streamed into a preloaded effect
        {142, 1, false, true, true},    // effect into effect
        {1, 165, false, true, true},    // effect into a tune
        {160, 500, false, false, false},  // no such row: nothing happens
        {160, -1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " into " + std::to_string(c.to));
        CSoundRef playing;
        LoadSound(&engine, c.from, playing);
        ASSERT_TRUE(StartSound(&engine, playing, 1.0f, 0, 0));
        engine.Tick();
        ASSERT_TRUE(IsSoundPlaying(&engine, playing));
        CSoundObject* before = playing.Get();
        CSoundRef out = playing;  // whatever `out` held goes
        EXPECT_EQ(ReloadSound(&engine, c.to, out, playing), c.result);
        EXPECT_EQ(out.IsEmpty(), !c.result);
        if (c.result) {
            EXPECT_EQ(out.Get() == before, c.same);
            EXPECT_EQ(GetSoundId(out), c.to);
            DWORD bytes = 0;
            out.Get()->m_pVoice->GetLengthBytes(&bytes);
            EXPECT_EQ(bytes, lengthOf(c.to));
        }
        EXPECT_EQ(GetSoundState(playing) == VOICE_IDLE || GetSoundState(playing) == VOICE_STOPPING, c.stopped)
            << GetSoundState(playing);
        if (!c.same) {
            EXPECT_EQ(GetSoundId(playing), c.from);
        }
        // The reloaded sound plays.
        if (c.result) {
            ASSERT_TRUE(StartSound(&engine, out, 1.0f, 0, 0));
            EXPECT_EQ(GetSoundState(out), VOICE_STARTING);
        }
        StopSound(&engine, out, 0);
        StopSound(&engine, playing, 0);
    }
    // The handle itself as the out handle: the tune goes over into the
    // next one in place.
    CSoundRef tune;
    LoadSound(&engine, 162, tune);
    CSoundObject* object = tune.Get();
    ASSERT_TRUE(ReloadSound(&engine, 163, tune, tune));
    EXPECT_EQ(tune.Get(), object);
    EXPECT_EQ(GetSoundId(tune), 163);
    // Nothing to reload, or no engine to reload it with.
    CSoundRef out;
    EXPECT_FALSE(ReloadSound(&engine, 161, out, CSoundRef()));
    CSoundEngine idle;
    EXPECT_FALSE(ReloadSound(&idle, 161, out, tune));
    EXPECT_FALSE(ReloadSound(nullptr, 161, out, tune));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(GetSoundId(tune), 163);
}

// A folder with links to the generated loose files, one of them (or all:
// kNoLooseFiles) left out; the test runs in it.
constexpr int kNoLooseFiles = -2;
struct LooseFolder {
    explicit LooseFolder(int missingId)
    {
        const std::filesystem::path from = std::filesystem::current_path();
        for (int id = 0; id < SOUND_TABLE_ROWS && missingId != kNoLooseFiles; ++id) {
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
    ScratchDir dir;
    std::filesystem::path before;
};

// The bank "Sound.Dat" of the folder's loose files, then spoilt.
void WriteSpoiltBank(void (*spoil)(std::vector<char>& bytes, uint64_t entry7))
{
    CSoundTableMap map;
    ASSERT_TRUE(WriteWaveArchive(&map, "Sound.Dat"));
    uint64_t entry7 = 0;
    {
        CBlockFile bank;
        ASSERT_TRUE(bank.OpenRead("Sound.Dat"));
        entry7 = bank.GetHeader()->dataOffset + bank.GetEntry(7)->offset;
    }
    std::vector<char> bytes;
    {
        std::ifstream in("Sound.Dat", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    spoil(bytes, entry7);
    std::ofstream out("Sound.Dat", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Bad sound data silences only the sounds it holds, and each bad file is
// named on standard error with what is wrong with it; a bank that cannot be
// read gives way to the loose files; without any data the engine does not
// start (the program runs without sound).
TEST(EnginePreload, BadSoundDataSilencesOnlyItsOwnSoundsAndIsNamed)
{
    using Spoil = void (*)(std::vector<char>&, uint64_t);
    const Spoil riffTagOfEntry7 = [](std::vector<char>& b, uint64_t at) { b[at] = 'X'; };
    const Spoil cutInHalf = [](std::vector<char>& b, uint64_t) { b.resize(b.size() / 2); };
    struct Case {
        const char* what;
        int missingLoose;  // a loose file left out, kNoLooseFiles or -1
        Spoil bank;        // the bank read, and what is done to it; null: the loose files
        bool starts;
        int silent, heard;  // a sound without data, one with (-1: none)
        const char* said;
    } cases[] = {
        {"a loose effect missing", 3, nullptr, true, 3, 2, "sound: SoundData/se_s/se_s04.wav: missing: sound 3 is silent\n"},
        {"a loose tune missing", 164, nullptr, true, 164, 163,
         "sound: SoundData/bgm/bgm05.wav: missing: sound 164 is silent\n"},
        {"a bank entry that is no WAV file", -1, riffTagOfEntry7, true, 7, 6,
         "sound: Sound.Dat: entry 7 (SoundData/se_s/se_s12.wav) is not a WAV file this program plays: sound 7 is "
         "silent\n"},
        {"a bank cut short", -1, cutInHalf, true, -1, 7,
         "sound: Sound.Dat: cannot be read as a sound bank (missing, cut short or not a block container); reading "
         "the loose files instead\n"},
        {"no sound data at all", kNoLooseFiles, nullptr, false, 3, -1,
         "sound: no sound data: neither \"Sound.Dat\" nor the sound table's files under \"SoundData/\" could be "
         "read; running without sound\n"},
    };
    DirectSoundTestUseManualOutput(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LooseFolder folder(c.missingLoose);
        if (c.bank)
            WriteSpoiltBank(c.bank);
        CSoundEngine engine;
        engine.SetThreadEnabled(false);
        ::testing::internal::CaptureStderr();
        const bool started = engine.Init(nullptr, c.bank ? "Sound.Dat" : nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
        ASSERT_EQ(started, c.starts);
        EXPECT_EQ(engine.IsInitialised(), c.starts);
        CSoundRef silent, heard;
        if (c.silent >= 0) {
            LoadSound(&engine, c.silent, silent);
            EXPECT_TRUE(silent.IsEmpty());
        }
        if (c.heard >= 0) {
            LoadSound(&engine, c.heard, heard);
            EXPECT_FALSE(heard.IsEmpty());
        }
    }
    {
        // A file that is no bank of this table gives way to the loose files.
        CSoundEngine engine;
        engine.SetThreadEnabled(false);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(engine.Init(nullptr, "SoundData\\se_s\\se_s01.wav"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "sound: SoundData/se_s/se_s01.wav: cannot be read as a sound bank (missing, cut short or not a "
                  "block container); reading the loose files instead\n");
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
