// The streamed voice: a sound longer than its buffer plays without a gap,
// loops seamlessly, ends by itself, and holds its place over a pause.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system/kernel.h"
#include "sound/stream_voice.h"
#include "tests/sound/sound_test_util.h"

namespace {

constexpr DWORD kFlags = DSBCAPS_LOCDEFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
constexpr uint32_t kChunk = 512;

// Only a hung stream thread keeps a wait waiting this long.
constexpr DWORD kHangMs = 30000;

// Waits until `done` holds; false only when it still does not after
// kHangMs.
template <class F>
bool WaitFor(F done)
{
    const DWORD start = timeGetTime();
    while (!done()) {
        if (timeGetTime() - start > kHangMs)
            return done();
        Sleep(1);
    }
    return true;
}

// Mixes as the audio device does, chunk by chunk, but never ahead of the
// stream thread: before each chunk the part after the one playing must have
// been refilled (or the buffer have stopped), however busy the machine is.
std::vector<int16_t> MixPaced(ManualDevice& dev, double seconds, CStreamThread* thread)
{
    std::vector<int16_t> out;
    const int chunks = static_cast<int>(seconds * 22050 / kChunk);
    for (int i = 0; i < chunks; ++i) {
        const bool refilled = WaitFor([&] {
            DWORD play = 0, status = 0;
            thread->GetBuffer()->GetCurrentPosition(&play, nullptr);
            thread->GetBuffer()->GetStatus(&status);
            const DWORD current = play / thread->GetPartBytes() % 3;
            return thread->GetNextPart() != (current + 1) % 3 || !(status & DSBSTATUS_PLAYING);
        });
        if (!refilled) {
            ADD_FAILURE() << "the stream thread did not refill the next part before chunk " << i;
            return out;
        }
        std::vector<int16_t> c = dev.Mix(kChunk);
        out.insert(out.end(), c.begin(), c.end());
        Sleep(1);
    }
    return out;
}

// Index of the first sample that is not 0, or the size.
size_t FirstSound(const std::vector<int16_t>& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == 0)
        ++i;
    return i;
}

// The thread has carried out the restart: the buffer plays.
bool StartedPlaying(CStreamVoice& voice)
{
    return WaitFor([&] {
        DWORD status = 0;
        return SUCCEEDED(voice.GetThread()->GetBuffer()->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
    });
}

// The thread has carried out every command posted so far.
bool CommandsDone(CStreamVoice& voice)
{
    return WaitFor([&] { return voice.GetThread()->GetCommandsInFlight() == 0; });
}

struct StreamFixture : ::testing::Test {
    void Make(size_t frames)
    {
        data = CountingSamples(frames);
        image = WavImage(data);
        ASSERT_EQ(source.Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
        ASSERT_EQ(CStreamVoice::CreateFromSource(&source, &voice, dev.ds, 44100, kFlags, GUID_NULL), S_OK);
        ASSERT_EQ(voice.SetVolume(1.0f), S_OK);
    }
    ManualDevice dev;
    std::vector<int16_t> data;
    std::vector<uint8_t> image;
    CMemoryWaveSource source;
    CStreamVoice voice;
};

TEST_F(StreamFixture, ASoundLongerThanItsBufferPlaysSampleExact)
{
    Make(22050 * 5 / 2);  // 2.5 s through a 1 s buffer
    ASSERT_EQ(voice.Play(), S_OK);
    ASSERT_TRUE(StartedPlaying(voice));
    const std::vector<int16_t> out = MixPaced(dev, 3.0, voice.GetThread());
    const size_t start = FirstSound(out);
    ASSERT_LT(start, out.size());
    ASSERT_GE(out.size() - start, data.size());
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(out[start + i], data[i]) << "frame " << i;
    // Without loop the stream ends: silence after the data, to the end of
    // the third of the buffer it ended in (7,350 frames a third).
    for (size_t i = start + data.size(); i < start + 58800 && i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "frame " << i - start;
}

TEST_F(StreamFixture, ALoopingStreamJoinsItsEndToItsStart)
{
    Make(22050 * 4 / 5);  // 0.8 s: shorter than the buffer
    ASSERT_EQ(voice.SetLoop(TRUE), S_OK);
    ASSERT_EQ(voice.Play(), S_OK);
    ASSERT_TRUE(StartedPlaying(voice));
    const std::vector<int16_t> out = MixPaced(dev, 3.0, voice.GetThread());
    const size_t start = FirstSound(out);
    ASSERT_LT(start, out.size());
    for (size_t i = start; i < out.size(); ++i)
        ASSERT_EQ(out[i], data[(i - start) % data.size()]) << "frame " << i - start;
}

TEST_F(StreamFixture, TheEndPartStopsTheBufferAndTheVoiceGoesIdle)
{
    Make(2000);  // shorter than one part
    ASSERT_EQ(voice.Play(), S_OK);
    ASSERT_TRUE(StartedPlaying(voice));
    EXPECT_EQ(voice.GetThread()->GetEndPart(), 1);
    int32_t state = -1;
    ASSERT_EQ(voice.Update(8, &state), S_OK);
    EXPECT_EQ(state, VOICE_PLAYING);
    MixPaced(dev, 0.5, voice.GetThread());  // into the end part
    // The timer step sees the end part and stops the buffer.
    DWORD status = 1;
    ASSERT_TRUE(WaitFor([&] { return SUCCEEDED(voice.GetThread()->GetBuffer()->GetStatus(&status)) && status == 0; }));
    voice.Update(8, &state);
    EXPECT_EQ(state, VOICE_STOPPING);
    voice.Update(8, &state);
    EXPECT_EQ(state, VOICE_IDLE);
}

TEST_F(StreamFixture, APauseHoldsThePlaceThatWasHeard)
{
    Make(22050 * 3);
    ASSERT_EQ(voice.Play(), S_OK);
    ASSERT_TRUE(StartedPlaying(voice));
    int32_t state = 0;
    voice.Update(8, &state);
    std::vector<int16_t> before = MixPaced(dev, 1.2, voice.GetThread());
    ASSERT_EQ(voice.Pause(0), S_OK);
    ASSERT_EQ(voice.Resume(0), S_OK);  // queued after the stop: in order
    ASSERT_TRUE(CommandsDone(voice));
    std::vector<int16_t> after = MixPaced(dev, 1.0, voice.GetThread());
    const size_t start = FirstSound(before);
    // Everything mixed before the pause, then the stream again from the
    // first frame not yet mixed: nothing of the buffer's lead is skipped.
    const size_t heard = before.size() - start;
    const size_t resumed = FirstSound(after);
    ASSERT_LT(resumed, after.size());
    const int16_t* it = std::find(data.begin(), data.end(), after[resumed]) == data.end()
                            ? nullptr
                            : &*std::find(data.begin(), data.end(), after[resumed]);
    ASSERT_NE(it, nullptr);
    const size_t at = static_cast<size_t>(it - data.data());
    // The frames after the pause follow within one mixing chunk of what was heard.
    EXPECT_LE(at, heard + kChunk);
    EXPECT_GE(at + kChunk, heard);
}

TEST_F(StreamFixture, ASourceReplacedWhileItPlaysIsHeardFromItsStartOnTheNextPlay)
{
    Make(22050 * 3);
    ASSERT_EQ(voice.SetLoop(TRUE), S_OK);
    ASSERT_EQ(voice.Play(), S_OK);
    ASSERT_TRUE(StartedPlaying(voice));
    MixPaced(dev, 0.4, voice.GetThread());

    // Refused, and the old sound plays on: no source, or one the buffer
    // cannot play as it stands (another rate, another layout).
    CWaveSource* none = nullptr;
    EXPECT_EQ(voice.ReplaceSource(nullptr), E_POINTER);
    EXPECT_EQ(voice.ReplaceSource(&none), E_POINTER);
    const std::vector<int16_t> tone(4410, 3000);
    const std::vector<uint8_t> misfits[] = {WavImage(tone, 11025), WavImage(tone, 22050, 2)};
    for (const std::vector<uint8_t>& image : misfits) {
        CMemoryWaveSource misfit;
        ASSERT_EQ(misfit.Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
        CWaveSource* held = nullptr;
        ASSERT_EQ(misfit.Clone(&held), S_OK);
        EXPECT_EQ(voice.ReplaceSource(&held), E_INVALIDARG);
        ASSERT_NE(held, nullptr) << "a refused source stays with the caller";
        delete held;
    }
    const std::vector<int16_t> still = MixPaced(dev, 0.2, voice.GetThread());
    EXPECT_EQ(std::count(still.begin(), still.end(), int16_t(0)), 0) << "the old loop was cut";

    // One second of another sound, none of its samples 0 or in the first.
    std::vector<int16_t> next(22050);
    for (size_t i = 0; i < next.size(); ++i)
        next[i] = static_cast<int16_t>(-1 - int(i % 30000));
    const std::vector<uint8_t> nextImage = WavImage(next);
    CMemoryWaveSource nextSource;
    ASSERT_EQ(nextSource.Attach(nextImage.data(), static_cast<DWORD>(nextImage.size())), S_OK);
    CWaveSource* taken = nullptr;
    ASSERT_EQ(nextSource.Clone(&taken), S_OK);
    ASSERT_EQ(voice.ReplaceSource(&taken), S_OK);
    EXPECT_EQ(taken, nullptr);
    int32_t state = -1;
    voice.GetState(&state);
    EXPECT_EQ(state, VOICE_IDLE);
    DWORD length = 0;
    ASSERT_EQ(voice.GetLengthBytes(&length), S_OK);
    EXPECT_EQ(length, 44100u);
    // Stopped: the old sound is heard no more.
    const std::vector<int16_t> quiet = dev.Mix(4096);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), int16_t(0)), 4096);

    // Played again: the new sound from its first frame, once (the loop
    // went with the old one).
    ASSERT_EQ(voice.Play(), S_OK);
    ASSERT_TRUE(StartedPlaying(voice));
    const std::vector<int16_t> out = MixPaced(dev, 1.6, voice.GetThread());
    const size_t start = FirstSound(out);
    ASSERT_LT(start, out.size());
    ASSERT_GE(out.size() - start, next.size());
    for (size_t i = 0; i < next.size(); ++i)
        ASSERT_EQ(out[start + i], next[i]) << "frame " << i;
    for (size_t i = start + next.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "frame " << i - start;

    // A voice without a buffer takes nothing.
    CStreamVoice empty;
    CWaveSource* kept = nullptr;
    ASSERT_EQ(nextSource.Clone(&kept), S_OK);
    EXPECT_EQ(empty.ReplaceSource(&kept), CO_E_NOTINITIALIZED);
    EXPECT_NE(kept, nullptr);
    delete kept;
}

TEST(StreamVoiceSize, BufferIsThreeQuartersOfASecondAtLeastInWholeFramesPerPart)
{
    struct Case {
        DWORD requested, avg;
        WORD align;
        DWORD bytes;
    };
    const Case cases[] = {
        {0, 44100, 2, 33072},      // 33,075 rounded down to a multiple of 6
        {44100, 44100, 2, 44100},  // one second
        {88200, 88200, 4, 88200},  // stereo: multiples of 12
        {1000, 22050, 1, 16536},   // 8-bit mono: multiples of 3
        {50000, 44100, 3, 49998},  // a block of 3: multiples of 3
    };
    for (const Case& c : cases) {
        DWORD bytes = 0;
        ASSERT_EQ(CStreamVoice::ComputeBufferBytes(c.requested, c.avg, c.align, &bytes), S_OK);
        EXPECT_EQ(bytes, c.bytes) << c.requested << " " << c.avg << " " << c.align;
    }
    DWORD bytes = 0;
    EXPECT_EQ(CStreamVoice::ComputeBufferBytes(44100, 44100, 0, &bytes), E_INVALIDARG);
}

TEST_F(StreamFixture, ASeekToTheDataLengthWithoutLoopEndsTheSoundNotTheThread)
{
    Make(22050);
    ASSERT_EQ(voice.SetPositionBytes(44100), S_OK);
    ASSERT_EQ(voice.Play(), S_OK);  // Play seeks to 0 again
    ASSERT_TRUE(CommandsDone(voice));
    ASSERT_EQ(voice.SetPositionBytes(44100), S_OK);
    ASSERT_TRUE(CommandsDone(voice));
    // The thread lives on: a new Play still plays from the start.
    EXPECT_EQ(voice.Stop(), S_OK);
    ASSERT_TRUE(CommandsDone(voice));
    int32_t state = 0;
    voice.Update(8, &state);
    EXPECT_NE(voice.Play(), VOICE_E_THREAD_ENDED);
}

TEST(StreamPartCheck, APartMayBeWrittenOnlyOutsideWhatTheDeviceHasTakenOn)
{
    // A buffer of 300 bytes in parts of 100; the taken region runs from the
    // play cursor up to (not including) the write cursor, around the ring.
    const struct {
        DWORD part, play, write;
        HRESULT expected;
    } cases[] = {
        {0, 0, 0, S_OK},          // nothing taken
        {0, 0, 50, E_FAIL},       // {1, 0, 50} and {2, 0, 50} below are free
        {1, 0, 50, S_OK},
        {2, 0, 50, S_OK},
        {0, 150, 250, S_OK},
        {1, 150, 250, E_FAIL},
        {2, 150, 250, E_FAIL},
        {0, 100, 200, S_OK},      // the write cursor itself is not taken
        {1, 100, 200, E_FAIL},
        {2, 100, 200, S_OK},
        {0, 250, 50, E_FAIL},     // taken across the end of the buffer
        {1, 250, 50, S_OK},
        {2, 250, 50, E_FAIL},
        {0, 299, 0, S_OK},
        {2, 299, 0, E_FAIL},
        {3, 0, 0, E_INVALIDARG},  // no such part
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckPartOutsideCursors(c.part, 100, 300, c.play, c.write), c.expected)
            << "part " << c.part << " play " << c.play << " write " << c.write;
    EXPECT_EQ(CheckPartOutsideCursors(2, 101, 300, 0, 0), E_INVALIDARG) << "a part beyond the buffer";
    EXPECT_EQ(CheckPartOutsideCursors(0, 0, 0, 0, 0), E_INVALIDARG);
}

TEST_F(StreamFixture, TheThreadAnswersForItsLoopAndRefillsThePartAfterThePlayCursor)
{
    Make(22050 * 2);
    CStreamThread* thread = voice.GetThread();
    BOOL loop = TRUE;
    ASSERT_EQ(thread->GetLoop(&loop), S_OK);
    EXPECT_FALSE(loop);
    ASSERT_EQ(voice.SetLoop(TRUE), S_OK);
    ASSERT_TRUE(CommandsDone(voice));
    ASSERT_EQ(thread->GetLoop(&loop), S_OK);
    EXPECT_TRUE(loop);
    EXPECT_EQ(thread->IsReady(), S_OK);
    EXPECT_EQ(thread->CheckPartFree(3), E_INVALIDARG);

    // Stopped at 0 the play cursor is in part 0: part 1 gets the data from
    // the source's read position (its start), and part 2 is next.
    ASSERT_EQ(thread->RefillAfterPlayCursor(), S_OK);
    EXPECT_EQ(thread->GetNextPart(), 2u);
    const DWORD part = thread->GetPartBytes();
    CSoundBufferLock lock(thread->GetBuffer());
    ASSERT_EQ(lock.Lock(part, part), S_OK);
    const auto* written = static_cast<const int16_t*>(lock.GetPart(0));
    ASSERT_NE(written, nullptr);
    for (DWORD i = 0; i < part / 2; ++i)
        ASSERT_EQ(written[i], data[i]) << "frame " << i;
    EXPECT_EQ(lock.Unlock(), S_OK);
}

TEST_F(StreamFixture, ANewBufferRecordOrNoThreadLeavesTheVoiceNotReady)
{
    Make(22050);
    // A record without a buffer is refused and the voice plays on as it was.
    auto* empty = new CSoundBuffer();
    EXPECT_EQ(voice.AttachRecord(&empty), E_NOINTERFACE);
    delete empty;
    EXPECT_EQ(voice.IsReady(), S_OK);

    WAVEFORMATEX* format = nullptr;
    ASSERT_EQ(source.GetFormat(&format), S_OK);
    EXPECT_EQ(voice.AttachNewRecord(dev.ds, format, 30000, kFlags, GUID_NULL), S_OK);
    FreeWaveFormat(&format);
    EXPECT_EQ(voice.GetThread(), nullptr);
    EXPECT_EQ(voice.IsReady(), CO_E_NOTINITIALIZED);
    EXPECT_EQ(voice.Play(), CO_E_NOTINITIALIZED);

    CStreamVoice other;
    ASSERT_EQ(CStreamVoice::CreateFromSource(&source, &other, dev.ds, 44100, kFlags, GUID_NULL), S_OK);
    other.DetachThread();
    EXPECT_EQ(other.GetThread(), nullptr);
    EXPECT_EQ(other.IsReady(), CO_E_NOTINITIALIZED);
}

TEST_F(StreamFixture, AVoiceMadeFromAWavImageStreamsItAndABadImageIsRefused)
{
    data = CountingSamples(22050 * 3 / 2);
    image = WavImage(data);
    ASSERT_EQ(CStreamVoice::CreateFromImage(image.data(), static_cast<DWORD>(image.size()), &voice, dev.ds, 44100,
                                            kFlags, GUID_NULL),
              S_OK);
    DWORD length = 0;
    ASSERT_EQ(voice.GetLengthBytes(&length), S_OK);
    EXPECT_EQ(length, data.size() * 2);
    ASSERT_EQ(voice.SetVolume(1.0f), S_OK);
    ASSERT_EQ(voice.Play(), S_OK);
    ASSERT_TRUE(StartedPlaying(voice));
    const std::vector<int16_t> out = MixPaced(dev, 0.5, voice.GetThread());
    const size_t start = FirstSound(out);
    ASSERT_LT(start + 1000, out.size());
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(out[start + i], data[i]) << "frame " << i;

    CStreamVoice bad;
    const std::vector<uint8_t> truncated(image.begin(), image.begin() + 20);
    EXPECT_TRUE(FAILED(CStreamVoice::CreateFromImage(truncated.data(), static_cast<DWORD>(truncated.size()), &bad,
                                                      dev.ds, 44100, kFlags, GUID_NULL)));
    EXPECT_EQ(bad.IsReady(), CO_E_NOTINITIALIZED);
}

}  // namespace
