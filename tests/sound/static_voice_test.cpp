// The static voice: its conversions, state machine, ramps, fades, lost
// buffers and clones, driven tick by tick as the engine thread does.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound/static_voice.h"
#include "tests/sound/sound_test_util.h"

namespace {

// Drives CStaticVoice by hand and checks what it reports against what the device really mixes. Two
// clocks run apart: voice.Update moves states, ramps and time limits on by the milliseconds it is
// given, while dev.Mix moves the buffer's cursor and returns the samples heard, so a case advances
// whichever of them it needs. Play starts the buffer itself, and the next Update turns
// VOICE_STARTING into VOICE_PLAYING. The conversions and ramps are checked first, without a
// device, since the later volume and timing figures rest on them. These flags leave out pan
// control, which one case relies on.
constexpr DWORD kFlags = DSBCAPS_LOCDEFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;

TEST(VoiceConversions, VolumesPansAndTimesConvertAsTheVoicesNeed)
{
    // The curve is 600 units per halving: log2(0.1) = -3.3219, times 600 and cut to a whole
    // number, gives -1993. For 0.000009 it would give about -10057, which is held at DirectSound's
    // floor of -10000.
    const struct {
        float v;
        LONG ds;
    } volumes[] = {{1.0f, 0}, {0.5f, -600}, {0.1f, -1993}, {0.0f, -10000}, {0.000009f, -10000}};
    for (const auto& c : volumes)
        EXPECT_EQ(VolumeToDirectSound(c.v), c.ds) << c.v;
    // The floor reads back as exactly 0, although the curve alone would leave 2^(-16.67), about
    // 0.00001.
    EXPECT_FLOAT_EQ(VolumeFromDirectSound(-10000), 0.0f);
    EXPECT_FLOAT_EQ(VolumeFromDirectSound(0), 1.0f);
    EXPECT_NEAR(VolumeFromDirectSound(-600), 0.5f, 0.001f);

    // Pan follows the volume curve for the side being turned down: at 0.5 the other side keeps 1 -
    // 0.5 = 0.5, which is 600 units, and the sign tells the side.
    const struct {
        float p;
        LONG ds;
    } pans[] = {{0.0f, 0}, {-1.0f, -10000}, {1.0f, 10000}, {-0.5f, -600}, {0.5f, 600}};
    for (const auto& c : pans) {
        EXPECT_EQ(PanToDirectSound(c.p), c.ds) << c.p;
        EXPECT_NEAR(PanFromDirectSound(c.ds), c.p, 0.001f) << c.p;
    }

    DWORD bytes = 0, ms = 0;
    // 100000 ms * 22050 frames * 2 bytes is 4,410,000,000 before the division by 1000, more than
    // 32 bits hold, so this catches a product formed in a DWORD.
    ASSERT_EQ(ConvertMsToBytes(100000, 22050, 2, &bytes), S_OK);
    EXPECT_EQ(bytes, 4410000u);
    // The true result, about 3.4 million million bytes, does not fit a DWORD; it is held at the
    // largest value and still counts as success.
    ASSERT_EQ(ConvertMsToBytes(0xFFFFFFFF, 200000, 4, &bytes), S_OK);
    EXPECT_EQ(bytes, 0xFFFFFFFFu);
    // Positions past 4,294,967 bytes convert exactly.
    ASSERT_EQ(ConvertBytesToMs(88200000, 22050, 2, &ms), S_OK);
    EXPECT_EQ(ms, 2000000u);
    // A format without frames cannot convert.
    EXPECT_EQ(ConvertMsToBytes(10, 22050, 0, &bytes), E_FAIL);
    EXPECT_EQ(ConvertBytesToMs(10, 0, 2, &ms), E_FAIL);
}

TEST(VoiceRamps, RampsFollowTheirCurves)
{
    VoiceRamp r;
    // A ramp without duration is refused, which also keeps a division by zero out of the
    // evaluation.
    EXPECT_FALSE(r.Setup(0.0f, 1.0f, 0, 0));
    ASSERT_TRUE(r.Setup(0.0f, 1.0f, 1000, 0));
    EXPECT_FLOAT_EQ(EvaluateVolumeRamp(r), 0.0f);
    r.Advance(250);
    // A quarter of the way gives (1 - cos 45°) / 2 = 0.1464466; a straight line would give 0.25.
    EXPECT_NEAR(EvaluateVolumeRamp(r), 0.1464466f, 1e-5f);
    r.Advance(250);
    EXPECT_NEAR(EvaluateVolumeRamp(r), 0.5f, 1e-5f);
    // 250 + 250 + 600 = 1100 ms, past the 1000 ms duration: the ramp stays at its target and does
    // not swing back along the cosine.
    r.Advance(600);
    EXPECT_FLOAT_EQ(EvaluateVolumeRamp(r), 1.0f);
    ASSERT_TRUE(r.Setup(22050.0f, 44100.0f, 100, 0));
    r.Advance(30);
    // Frequency ramps are straight, unlike volume ramps: 22050 + 0.3 * 22050 = 28665.
    EXPECT_EQ(EvaluateFrequencyRamp(r), 28665u);
}

class VoiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 2205 frames of 2 bytes make 4410 bytes, the length that the position checks below count
        // from. The constant 8000 makes any gain or silence readable from a single frame.
        image = WavImage(std::vector<int16_t>(2205, 8000));  // 0.1 s
        ASSERT_EQ(source.Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
        ASSERT_EQ(CStaticVoice::CreateFromSource(&source, kFlags, &voice, dev.ds, GUID_NULL), S_OK);
    }
    // Moves only the voice's own clock; no sound is consumed. The result of Update is dropped, and
    // a state it does not write comes back as -1.
    int32_t Tick(DWORD ms = 8)
    {
        int32_t state = -1;
        voice.Update(ms, &state);
        return state;
    }
    // Members are destroyed in reverse order, so the voice goes before the source, the image and
    // the device it was made from.
    ManualDevice dev;
    std::vector<uint8_t> image;
    CMemoryWaveSource source;
    CStaticVoice voice;
};

TEST_F(VoiceFixture, PlaysToItsEndAndGoesIdle)
{
    ASSERT_EQ(voice.Play(), S_OK);
    EXPECT_EQ(voice.Play(), S_FALSE);  // no rewind while starting
    EXPECT_EQ(Tick(), VOICE_PLAYING);
    std::vector<int16_t> out = dev.Mix(3000);
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(out[2204], 8000);
    EXPECT_EQ(out[2205], 0);
    // The voice learns of the buffer's end only at a tick, and passes through one tick of stopping
    // before it is idle.
    EXPECT_EQ(Tick(), VOICE_STOPPING);
    EXPECT_EQ(Tick(), VOICE_IDLE);
    DWORD length = 0;
    ASSERT_EQ(voice.GetLengthMs(&length), S_OK);
    EXPECT_EQ(length, 100u);
}

TEST_F(VoiceFixture, AFadeOutToStopEndsInStopAndLeavesTheVolumeItHadBefore)
{
    voice.SetLoop(TRUE);
    ASSERT_EQ(voice.SetVolume(0.5f), S_OK);
    ASSERT_EQ(voice.Play(), S_OK);
    Tick();
    ASSERT_EQ(voice.VolumeRamp(0.0f, 500), S_OK);
    EXPECT_EQ(voice.SetVolume(1.0f), S_FALSE);   // ignored while the ramp runs
    EXPECT_EQ(voice.VolumeRamp(0.0f, 0), E_INVALIDARG);
    // Asked for after the ramp has been set up: a stop bit whose ramp is not running ends the
    // voice at the next tick, as the following case shows.
    EXPECT_EQ(voice.SetAutoStop(VOICE_AUTOSTOP_VOLUME), S_OK);
    float base = 0.0f;
    // The base volume is the one held from before the ramp, and is what the voice returns to once
    // the fade has stopped it.
    voice.GetBaseVolume(&base);
    EXPECT_NEAR(base, 0.5f, 0.001f);
    for (int i = 0; i < 62; ++i)  // 496 ms
        ASSERT_EQ(Tick(), VOICE_PLAYING) << i;
    EXPECT_EQ(Tick(), VOICE_STOPPING);  // 504 ms
    float v = 0.0f;
    voice.GetVolume(&v);
    EXPECT_NEAR(v, 0.5f, 0.001f);
    EXPECT_EQ(Tick(), VOICE_IDLE);
}

TEST_F(VoiceFixture, AnAutoStopBitWithoutItsRampStopsAtTheNextTick)
{
    voice.SetLoop(TRUE);
    voice.Play();
    Tick();
    voice.SetAutoStop(VOICE_AUTOSTOP_PAN);
    EXPECT_EQ(Tick(), VOICE_STOPPING);
}

TEST_F(VoiceFixture, PauseAndResumeFadeOutAndInAroundTheHeldPosition)
{
    voice.SetLoop(TRUE);
    voice.SetVolume(1.0f);
    voice.Play();
    Tick();
    dev.Mix(100);
    ASSERT_EQ(voice.Pause(50), S_OK);
    int32_t state = 0;
    voice.GetState(&state);
    EXPECT_EQ(state, VOICE_PAUSED);  // at once, while it still sounds
    std::vector<int16_t> fading = dev.Mix(1);
    EXPECT_EQ(fading[0], 8000);
    // 7 ticks are 56 ms, enough to finish the 50 ms fade; only then does the buffer stop.
    for (int i = 0; i < 7; ++i)
        Tick();
    EXPECT_EQ(dev.Mix(1)[0], 0);  // stopped
    float v = 0.0f;
    voice.GetVolume(&v);
    EXPECT_NEAR(v, 1.0f, 0.001f);  // the old volume back for the resume
    DWORD position = 0;
    voice.GetPositionBytes(&position);
    // 100 frames before the pause and 1 during the fade, at 2 bytes each. The frame mixed after
    // the stop did not move the cursor.
    EXPECT_EQ(position, 202u);
    ASSERT_EQ(voice.Resume(100), S_OK);
    voice.GetVolume(&v);
    EXPECT_FLOAT_EQ(v, 0.0f);  // from silence
    Tick();
    Tick();
    for (int i = 0; i < 6; ++i)
        Tick();  // 64 ms into the 100 ms fade-in
    voice.GetVolume(&v);
    // 64 ms of 100 lies at (1 - cos 115.2°) / 2, about 0.71. The bounds are wide enough to allow
    // for a tick more or less.
    EXPECT_GT(v, 0.5f);
    EXPECT_LT(v, 0.9f);
}

TEST_F(VoiceFixture, StatesRefuseWhatTheyCannotDo)
{
    EXPECT_EQ(voice.Resume(0), E_FAIL);          // idle
    EXPECT_EQ(voice.Stop(), S_FALSE);            // idle
    EXPECT_EQ(voice.Pause(0), S_OK);             // idle becomes paused
    int32_t state = 0;
    voice.GetState(&state);
    EXPECT_EQ(state, VOICE_PAUSED);
    EXPECT_EQ(voice.Pause(0), S_FALSE);
    // Pan is not a control these buffers have.
    EXPECT_EQ(voice.SetPan(0.5f), DSERR_CONTROLUNAVAIL);
    // With no ramp running the answer is S_FALSE, and the null pointer is not written to.
    EXPECT_EQ(voice.GetPanRamp(nullptr), S_FALSE);
    EXPECT_EQ(voice.GetFrequencyRamp(nullptr), S_FALSE);
    // Positions beyond the end: wrapped while looping, else the end itself
    // (which the buffer refuses).
    voice.SetLoop(TRUE);
    // 4420 bytes wrap to 4420 - 4410 = 10.
    EXPECT_EQ(voice.SetPositionBytes(4410 + 10), S_OK);
    DWORD position = 0;
    voice.GetPositionBytes(&position);
    EXPECT_EQ(position, 10u);
    voice.SetLoop(FALSE);
    EXPECT_EQ(voice.SetPositionBytes(4410 + 10), DSERR_INVALIDPARAM);
    // Frequencies are held within the device's range.
    ASSERT_EQ(voice.SetFrequency(10), S_OK);
    DWORD f = 0;
    voice.GetFrequency(&f);
    EXPECT_EQ(f, 100u);
}

TEST_F(VoiceFixture, AVoiceStartedOnLostMemoryRefillsItAndGivesUpAfterASecond)
{
    DirectSoundTestLoseBuffers(dev.ds);
    ASSERT_EQ(voice.Play(), S_OK);  // restored and refilled, not played
    int32_t state = 0;
    voice.GetState(&state);
    EXPECT_EQ(state, VOICE_STARTING);
    // The limit has to be exceeded: at exactly 125 * 8 = 1000 ms the voice is still starting, and
    // the tick that reaches 1008 ms gives up.
    for (int i = 0; i < 125; ++i)  // 1000 ms
        ASSERT_EQ(Tick(), VOICE_STARTING) << i;
    EXPECT_EQ(Tick(), VOICE_STOPPING);
    EXPECT_EQ(Tick(), VOICE_IDLE);
    // The sound is back in the memory: a new play sounds.
    voice.Play();
    Tick();
    EXPECT_EQ(dev.Mix(1)[0], 8000);
}

TEST_F(VoiceFixture, ClonesShareTheSoundAndKeepTheirOwnSettings)
{
    CStaticVoice* clone = nullptr;
    ASSERT_EQ(CStaticVoice::Clone(&voice, &clone), S_OK);
    // 0.5 is stored as -600, which the device turns into 10^(-600/2000) = 0.501187, hence 4009
    // below and not 4000.
    clone->SetVolume(0.5f);
    clone->Play();
    std::vector<int16_t> out = dev.Mix(10);
    EXPECT_EQ(out[0], 4009);  // 8000 at -600 (x 0.501187)
    float v = 0.0f;
    voice.GetVolume(&v);
    EXPECT_FLOAT_EQ(v, 1.0f);
    // The clone belongs to the caller, and the original voice lives on without it.
    delete clone;
    CStaticVoice empty;
    EXPECT_EQ(CStaticVoice::Clone(&empty, &clone), CO_E_NOTINITIALIZED);
    EXPECT_EQ(empty.Play(), CO_E_NOTINITIALIZED);
}

TEST_F(VoiceFixture, ANewPriorityStartsAStartedVoiceAgain)
{
    // (what happens first, the priority asked for, result, state after)
    const struct {
        const char* what;
        bool play;
        DWORD priority;
        HRESULT result;
        int32_t state;
    } cases[] = {
        {"idle, unchanged", false, 0, S_OK, VOICE_IDLE},
        {"idle, new", false, 5, S_OK, VOICE_IDLE},  // kept for the next start
        {"playing, unchanged", true, 5, S_OK, VOICE_PLAYING},
        {"playing, new", true, 9, S_OK, VOICE_STARTING},
    };
    voice.SetLoop(TRUE);
    // The rows share one voice and depend on their order: priority 5, kept while idle in the
    // second row, is what makes the third row's 5 unchanged.
    for (const auto& c : cases) {
        if (c.play) {
            voice.Play();
            Tick();
        }
        EXPECT_EQ(voice.SetPriority(c.priority), c.result) << c.what;
        DWORD priority = 0;
        voice.GetPriority(&priority);
        EXPECT_EQ(priority, c.priority) << c.what;
        int32_t state = -1;
        voice.GetState(&state);
        EXPECT_EQ(state, c.state) << c.what;
    }
    // Started again, it plays on.
    EXPECT_EQ(Tick(), VOICE_PLAYING);
    EXPECT_EQ(dev.Mix(1)[0], 8000);
    CStaticVoice empty;
    EXPECT_EQ(empty.SetPriority(3), CO_E_NOTINITIALIZED);
}

TEST_F(VoiceFixture, ALostBufferIsRestoredAndFilledOutsideOfPlay)
{
    DirectSoundTestLoseBuffers(dev.ds);
    ASSERT_EQ(voice.RestoreAndRefill(), S_OK);
    // Played now: the sound, not the silence a restore leaves.
    ASSERT_EQ(voice.Play(), S_OK);
    // Playing after a single tick, unlike the voice started on lost memory, which stays in
    // VOICE_STARTING: the memory was already restored when Play was called.
    EXPECT_EQ(Tick(), VOICE_PLAYING);
    const std::vector<int16_t> out = dev.Mix(2205);
    // Counting all 2205 frames shows that the refill covered the whole buffer, not just its
    // beginning.
    EXPECT_EQ(std::count(out.begin(), out.end(), int16_t(8000)), 2205);
    // A buffer that was not lost is filled again all the same.
    EXPECT_EQ(voice.RestoreAndRefill(), S_OK);
    CStaticVoice empty;
    EXPECT_EQ(empty.RestoreAndRefill(), CO_E_NOTINITIALIZED);
}

TEST(StaticVoiceImage, AVoiceMadeFromAWavImagePlaysItAndABadImageIsRefused)
{
    ManualDevice dev;
    // These samples are never 0 and do not repeat within this length, so comparing whole vectors
    // catches a shifted, missing or silent frame.
    const std::vector<int16_t> samples = CountingSamples(3000);
    const std::vector<uint8_t> image = WavImage(samples);
    CStaticVoice voice;
    ASSERT_EQ(CStaticVoice::CreateFromImage(image.data(), static_cast<DWORD>(image.size()), kFlags, &voice, dev.ds,
                                            GUID_NULL),
              S_OK);
    ASSERT_EQ(voice.Play(), S_OK);
    EXPECT_EQ(dev.Mix(3000), samples);

    // Not a WAV image, or one cut short: refused, the voice as it was.
    std::vector<uint8_t> spoilt = image;
    spoilt[0] = 'X';
    const struct {
        const char* what;
        const BYTE* bytes;
        DWORD size;
    } bad[] = {
        {"no RIFF tag", spoilt.data(), static_cast<DWORD>(spoilt.size())},
        {"cut inside its data", image.data(), static_cast<DWORD>(image.size() - 10)},
        {"no image", nullptr, 100},
    };
    CStaticVoice other;
    // Each bad image is tried on a voice that already holds a sound and on an empty one: the first
    // must keep its sound, the second must stay unready.
    for (const auto& b : bad) {
        EXPECT_EQ(CStaticVoice::CreateFromImage(b.bytes, b.size, kFlags, &voice, dev.ds, GUID_NULL), E_INVALIDARG)
            << b.what;
        EXPECT_EQ(CStaticVoice::CreateFromImage(b.bytes, b.size, kFlags, &other, dev.ds, GUID_NULL), E_INVALIDARG)
            << b.what;
        EXPECT_EQ(other.IsReady(), CO_E_NOTINITIALIZED) << b.what;
    }
    DWORD length = 0;
    ASSERT_EQ(voice.GetLengthBytes(&length), S_OK);
    EXPECT_EQ(length, 6000u);
    // No tick has run, so the voice still counts as starting, and Play alone would return S_FALSE
    // without rewinding. Stopping first lets it begin again from frame 0.
    voice.Stop();
    ASSERT_EQ(voice.Play(), S_OK);
    EXPECT_EQ(dev.Mix(3000), samples);
}

// A source that is ready and describes itself, but whose reads fail.
class FailingSource final : public CWaveSource {
public:
    HRESULT Read(void*, DWORD, DWORD*) override { return E_FAIL; }
    HRESULT Seek(DWORD) override { return S_OK; }
    // The comma runs the assignment first and then returns S_OK.
    HRESULT GetPosition(DWORD* p) override { return *p = 0, S_OK; }
    HRESULT IsReady() override { return S_OK; }
    HRESULT GetSize(DWORD* s) override { return *s = 200, S_OK; }
    HRESULT GetFormatTag(WORD* t) override { return *t = 1, S_OK; }
    HRESULT GetChannels(WORD* c) override { return *c = 1, S_OK; }
    HRESULT GetSamplesPerSec(DWORD* r) override { return *r = 22050, S_OK; }
    HRESULT GetAvgBytesPerSec(DWORD* r) override { return *r = 44100, S_OK; }
    HRESULT GetBlockAlign(WORD* a) override { return *a = 2, S_OK; }
    HRESULT GetBitsPerSample(WORD* b) override { return *b = 16, S_OK; }
    HRESULT GetFormat(WAVEFORMATEX** f) override
    {
        const WAVEFORMATEX pcm{1, 1, 22050, 44100, 2, 16, 0};
        return CopyWaveFormat(f, &pcm) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT CanClone() override { return S_OK; }
    HRESULT Clone(CWaveSource** c) override { return *c = new FailingSource(), S_OK; }
};

TEST(StaticVoiceAttach, AFillThatFailsIsReportedAndChangesNothing)
{
    ManualDevice dev;
    FailingSource source;
    CStaticVoice voice;
    // E_FAIL is the result of Read itself, passed on; the voice is left as empty as one never set
    // up, which the next two checks confirm.
    EXPECT_EQ(CStaticVoice::CreateFromSource(&source, kFlags, &voice, dev.ds, GUID_NULL), E_FAIL);
    EXPECT_EQ(voice.IsReady(), CO_E_NOTINITIALIZED);
    EXPECT_EQ(voice.Play(), CO_E_NOTINITIALIZED);
}

}  // namespace
