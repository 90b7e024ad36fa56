// The DirectSound stand-in: buffers, cursors, controls and what the mixer
// puts into the output.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio/dsound.h"
#include "platform/audio/dsound_test.h"
#include "platform/system/kernel.h"

namespace {

// Exercises DirectSound devices and buffers through their COM calls, mostly on a device whose
// output the test pulls itself. The fixture creates that device, sets the primary format in which
// mixed frames come out, and keeps the secondary buffers until teardown releases them. A test
// fills a buffer under a lock, plays it and calls Mix; cursors, notifications and status move on
// with the frames taken, so expected values are exact and need no waiting. The final test leaves
// the pulling to the audio driver and polls for progress instead.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // The block alignment is the size of one frame in bytes: 2 channels of 16 bits give 2 * 16 / 8
    // = 4. The byte rate below is built on it, so this has to be set first; at 22050 Hz it becomes
    // 88200.
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// A device with manual output in the given primary format.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is global and read when a device is created, so it is on just around the
        // creation. Left on, it would also give the SDL device test a manual output.
        DirectSoundTestUseManualOutput(true);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
        DirectSoundTestUseManualOutput(false);
        // SetFormat on the primary buffer is refused below the priority level, so this must come
        // before SetOutput.
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DSBCAPS_PRIMARYBUFFER;
        ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
        SetOutput(Pcm(22050, 2, 16));
    }
    void TearDown() override
    {
        // Covers the buffers from Make and the duplicate that a test adds to the list by hand.
        // Tests must not release these themselves, or the reference would be dropped twice.
        // Buffers go before the device that made them.
        for (IDirectSoundBuffer* b : buffers)
            b->Release();
        SafeRelease(primary);
        SafeRelease(ds);
    }
    void SetOutput(const WAVEFORMATEX& f) { ASSERT_EQ(primary->SetFormat(&f), DS_OK); }

    // Creates a secondary buffer of `bytes` bytes and hands it to the fixture, which releases it
    // in TearDown. A failed creation is recorded as a test failure and returns null.
    IDirectSoundBuffer* Make(const WAVEFORMATEX& f, DWORD bytes, DWORD flags)
    {
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        // The descriptor takes a pointer to a non-const format, so a local copy is passed that
        // lives until the creation call is over.
        WAVEFORMATEX copy = f;
        d.lpwfxFormat = &copy;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        if (b)
            buffers.push_back(b);
        return b;
    }
    // A 16-bit mono buffer holding `samples`.
    IDirectSoundBuffer* MakeMono16(const std::vector<int16_t>& samples, DWORD rate, DWORD flags)
    {
        IDirectSoundBuffer* b = Make(Pcm(rate, 1, 16), static_cast<DWORD>(samples.size() * 2), flags);
        void* p1 = nullptr;
        DWORD n1 = 0;
        // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored and n1 returns the full size,
        // which is then the length to copy. A lock of everything from offset 0 cannot wrap, so no
        // second part is requested.
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::memcpy(p1, samples.data(), n1);
        EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
        return b;
    }
    // Pulls `frames` frames and returns them interleaved, so in stereo frame i has its left sample
    // at 2 * i and its right one at 2 * i + 1. `channels` must match the primary format: the mixer
    // call receives a frame count and no buffer size, and a wrong value would make the vector too
    // small.
    std::vector<int16_t> Mix(DWORD frames, int channels = 2)
    {
        std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
        DirectSoundTestMix(ds, out.data(), frames);
        return out;
    }

    IDirectSound8* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

// The controls most tests need. A setter whose flag is absent at creation answers
// DSERR_CONTROLUNAVAIL, and position notification is left out because just one test asks for it.
constexpr DWORD kCtrl = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2;

TEST_F(DirectSoundTest, VolumeAndPanLandInTheMixAtTheirLevels)
{
    // A constant level of 10000 through volume and pan, in hundredths of a dB:
    // -600 halves (x 0.501187); a pan of +600 takes the left channel down by
    // as much again.
    struct Case {
        LONG volume, pan;
        int16_t left, right;
    };
    // The gain is 10^(x / 2000). For volume -600 and pan 600 the right channel gets 10000 *
    // 0.501187 = 5012 and the left 10000 * 0.251189 = 2512. A negative pan lowers the right
    // channel instead: -2000 is a factor of 0.1, giving 1000. At -10000 the factor is 0.00001, and
    // the 0.1 that is left rounds to 0.
    const Case cases[] = {
        {0, 0, 10000, 10000},
        {-600, 0, 5012, 5012},
        {-600, 600, 2512, 5012},
        {0, -2000, 10000, 1000},
        {-10000, 0, 0, 0},
        {0, 10000, 0, 10000},
    };
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(2205, 10000), 22050, kCtrl);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        // The same buffer serves each case, so it is rewound after the previous round's Stop.
        ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        std::vector<int16_t> out = Mix(64);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        // Index 126 is the left sample of the last of the 64 frames. Checking both ends shows that
        // the level holds over the whole chunk, with no fade from the previous case's setting.
        EXPECT_EQ(out[126], c.left);
        EXPECT_EQ(out[127], c.right);
        ASSERT_EQ(b->Stop(), DS_OK);
    }
}

TEST_F(DirectSoundTest, VoicesAddUpAndClipAtFullScale)
{
    IDirectSoundBuffer* a = MakeMono16(std::vector<int16_t>(100, 20000), 22050, kCtrl);
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(100, -5000), 22050, kCtrl);
    IDirectSoundBuffer* c = MakeMono16(std::vector<int16_t>(100, 20000), 22050, kCtrl);
    a->Play(0, 0, 0);
    b->Play(0, 0, 0);
    // 20000 - 5000 = 15000, so negative samples subtract and nothing is scaled down for the number
    // of voices.
    EXPECT_EQ(Mix(1)[0], 15000);
    c->Play(0, 0, 0);
    // The third voice brings the sum to 35000, beyond 16 bits. It has to stop at 32767; a plain
    // cast would wrap to a negative value. The voices hold constant levels, so it does not matter
    // that the first two are already one frame further on.
    EXPECT_EQ(Mix(1)[0], 32767);
}

TEST_F(DirectSoundTest, MonoOutputPlaysTheSamplesExactlyAndIgnoresPan)
{
    SetOutput(Pcm(22050, 1, 16));
    std::vector<int16_t> ramp(100);
    // The samples run from -15000 to 14700 in steps of 300 and are all different, so a skipped,
    // repeated or interpolated frame would show.
    for (int i = 0; i < 100; ++i)
        ramp[i] = static_cast<int16_t>(i * 300 - 15000);
    IDirectSoundBuffer* b = MakeMono16(ramp, 22050, kCtrl);
    // On stereo output this setting would silence the right channel; with a single output channel
    // it must change nothing.
    b->SetPan(-10000);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // 250 frames go round the 100-frame loop two and a half times, crossing the seam at frames 100
    // and 200. Buffer and output share one rate, so each output frame is exactly one sample.
    std::vector<int16_t> out = Mix(250, 1);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(out[i], ramp[i % 100]) << "frame " << i;
}

TEST_F(DirectSoundTest, ABufferWithoutLoopEndsSignalsStopAndLeavesSilence)
{
    // Without DSBCAPS_CTRLPOSITIONNOTIFY the buffer would refuse the notify interface requested
    // next.
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(100, 1000), 22050, kCtrl | DSBCAPS_CTRLPOSITIONNOTIFY);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), S_OK);
    // Both events are manual-reset and start unsignalled, so a wait with timeout 0 reads their
    // state without clearing it.
    HANDLE half = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Offsets are in bytes: 100 is frame 50 of a 200-byte buffer. DSBPN_OFFSETSTOP stands for the
    // moment playback stops, not for a place in the data.
    DSBPOSITIONNOTIFY pos[2] = {{100, half}, {DSBPN_OFFSETSTOP, stop}};
    ASSERT_EQ(notify->SetNotificationPositions(2, pos), DS_OK);
    b->Play(0, 0, 0);
    // Positions cannot change while the buffer plays.
    EXPECT_EQ(notify->SetNotificationPositions(2, pos), DSERR_INVALIDCALL);

    Mix(40);
    EXPECT_EQ(WaitForSingleObject(half, 0), WAIT_TIMEOUT);
    Mix(20);  // frames 40..59 pass byte 100 (frame 50)
    EXPECT_EQ(WaitForSingleObject(half, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_TIMEOUT);
    // Takes the 40 frames that remain, 60 to 99, and then 20 frames beyond the end. Frame 39 of
    // this chunk is therefore the last sound and frame 40 the first silence.
    std::vector<int16_t> out = Mix(60);
    EXPECT_EQ(out[2 * 39], 1000);
    EXPECT_EQ(out[2 * 40], 0);
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
    // Starts at a value the check would reject, so the 0 has to come from GetStatus. Zero means
    // neither playing nor looping.
    DWORD status = 99;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    notify->Release();
    CloseHandle(half);
    CloseHandle(stop);
}

TEST_F(DirectSoundTest, CursorsFollowTheAudioConsumedAtTheBufferRate)
{
    // An 11,025 Hz buffer on 22,050 Hz output moves half a frame per output
    // frame; a 44,100 Hz one two frames.
    IDirectSoundBuffer* slow = MakeMono16(std::vector<int16_t>(1000, 0), 11025, kCtrl);
    IDirectSoundBuffer* fast = MakeMono16(std::vector<int16_t>(1000, 0), 22050, kCtrl);
    ASSERT_EQ(fast->SetFrequency(44100), DS_OK);
    DWORD f = 0;
    fast->GetFrequency(&f);
    EXPECT_EQ(f, 44100u);
    slow->Play(0, 0, DSBPLAY_LOOPING);
    fast->Play(0, 0, DSBPLAY_LOOPING);
    // Two separate chunks are needed because the play cursor trails the write cursor by the chunk
    // last mixed. Each moves the slow buffer 50 frames or 100 bytes, and the fast one 200 frames
    // or 400 bytes. Both stay inside their 2000 bytes, so no cursor wraps.
    Mix(100);
    Mix(100);
    DWORD play = 0, write = 0;
    slow->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 100u);   // the chunk now playing started at frame 50
    EXPECT_EQ(write, 200u);  // frame 100 is the next to be mixed
    fast->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 400u);
    EXPECT_EQ(write, 800u);
    // Back to the buffer's own rate.
    ASSERT_EQ(fast->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    fast->GetFrequency(&f);
    EXPECT_EQ(f, 22050u);
    // A stopped buffer reports both cursors at its position.
    slow->Stop();
    slow->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 200u);
    EXPECT_EQ(write, 200u);
}

TEST_F(DirectSoundTest, DuplicatesShareTheSoundButNotTheirSettings)
{
    IDirectSoundBuffer* a = MakeMono16(std::vector<int16_t>(50, 4000), 22050, kCtrl);
    IDirectSoundBuffer* d = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(a, &d), DS_OK);
    // Hands the duplicate to TearDown, since it did not come from Make.
    buffers.push_back(d);
    // New data written through the original is what the duplicate plays.
    void* p1 = nullptr;
    DWORD n1 = 0;
    // Four bytes are two mono samples, so frames 0 and 1 change and frame 2 keeps its 4000.
    ASSERT_EQ(a->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    const int16_t two[2] = {-7000, -7000};
    std::memcpy(p1, two, 4);
    a->Unlock(p1, n1, nullptr, 0);
    d->SetVolume(-600);
    d->Play(0, 0, 0);
    std::vector<int16_t> out = Mix(3);
    // The new data at the duplicate's volume: -7000 * 0.501187 = -3508. Index 4 is the left sample
    // of frame 2, where the old data gives 4000 * 0.501187 = 2005. The original is not playing and
    // adds nothing.
    EXPECT_EQ(out[0], -3508);
    EXPECT_EQ(out[4], 2005);
    DWORD status = 0;
    a->GetStatus(&status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
    // Begins at 1 so that the expected 0 shows the original's volume was read and was not touched
    // by the duplicate's -600.
    LONG v = 1;
    a->GetVolume(&v);
    EXPECT_EQ(v, 0);
    // The primary buffer is not duplicated.
    IDirectSoundBuffer* none = nullptr;
    EXPECT_EQ(ds->DuplicateSoundBuffer(primary, &none), DSERR_INVALIDCALL);
}

TEST_F(DirectSoundTest, LostMemoryRefusesLockAndPlayUntilRestored)
{
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(64, 3000), 22050, kCtrl);
    DirectSoundTestLoseBuffers(ds);
    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    // The lost flag stands alone, so the refused Play has not marked the buffer as playing.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    ASSERT_EQ(b->Restore(), DS_OK);
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // The memory came back empty: the owner fills it again.
    EXPECT_EQ(static_cast<int16_t*>(p1)[0], 0);
    b->Unlock(p1, n1, nullptr, 0);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
}

TEST_F(DirectSoundTest, LocksWrapAndStayInsideTheBuffer)
{
    IDirectSoundBuffer* b = Make(Pcm(22050, 1, 16), 100, kCtrl);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Twenty bytes from offset 90 of a 100-byte buffer run over the end: 10 bytes fill the tail
    // and the other 10 continue at offset 0. The second pointer is thus the start of the buffer,
    // which makes the distance between the two 90.
    ASSERT_EQ(b->Lock(90, 20, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 10u);
    EXPECT_EQ(n2, 10u);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 90);
    uint8_t* const start = static_cast<uint8_t*>(p2);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // One byte more than lies between offset 90 and the end of the buffer.
    EXPECT_EQ(b->Unlock(p1, 11, p2, n2), DSERR_INVALIDPARAM);
    const struct {
        DWORD offset, bytes;
    } refused[] = {{100, 4}, {0, 0}, {0, 101}};
    for (const auto& r : refused)
        EXPECT_EQ(b->Lock(r.offset, r.bytes, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << r.offset << " " << r.bytes;
    // From the write cursor.
    b->SetCurrentPosition(40);
    // The offset argument of 0 is ignored with this flag. The buffer is stopped, so its write
    // cursor is the position just set, byte 40. The 8 bytes fit before the end, which leaves the
    // second pointer null.
    ASSERT_EQ(b->Lock(0, 8, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR), DS_OK);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - start, 40);
    EXPECT_EQ(n1, 8u);
    EXPECT_EQ(p2, nullptr);
}

TEST_F(DirectSoundTest, CreationChecksSizesFormatsControlsAndAlgorithms)
{
    struct Case {
        const char* what;
        DWORD bytes;
        DWORD flags;
        WAVEFORMATEX format;
        GUID algorithm;
        HRESULT result;
    };
    const WAVEFORMATEX mono = Pcm(22050, 1, 16);
    // Each bad format changes one field of a valid one, so a refusal can be put down to that
    // field. The alignment here should be 1 * 16 / 8 = 2.
    WAVEFORMATEX badAlign = mono;
    badAlign.nBlockAlign = 4;
    // One above the highest secondary rate that the device reports in its capabilities, 200000.
    WAVEFORMATEX tooFast = Pcm(200001, 1, 16);
    WAVEFORMATEX byteRate = mono;
    byteRate.nAvgBytesPerSec = 200000000;  // a damaged header's rate: stream buffers are sized from it
    WAVEFORMATEX float32 = mono;
    float32.wFormatTag = 3;
    const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // The two smallest sizes use 8-bit mono, where a frame is one byte. Three bytes are then whole
    // frames, and the size limit is the sole reason to refuse them.
    const Case cases[] = {
        {"3 bytes", 3, 0, Pcm(22050, 1, 8), GUID_NULL, DSERR_INVALIDPARAM},
        {"4 bytes", 4, 0, Pcm(22050, 1, 8), GUID_NULL, DS_OK},
        {"over the maximum", DSBSIZE_MAX + 1, 0, mono, GUID_NULL, DSERR_INVALIDPARAM},
        {"block alignment", 100, 0, badAlign, GUID_NULL, DSERR_BADFORMAT},
        {"rate", 100, 0, tooFast, GUID_NULL, DSERR_BADFORMAT},
        {"byte rate", 100, 0, byteRate, GUID_NULL, DSERR_BADFORMAT},
        {"format tag", 100, 0, float32, GUID_NULL, DSERR_BADFORMAT},
        {"3D default", 100, DSBCAPS_CTRL3D, mono, DS3DALG_DEFAULT, DS_OK},
        {"3D no virtualisation", 100, DSBCAPS_CTRL3D, mono, DS3DALG_NO_VIRTUALIZATION, DS_OK},
        {"3D full", 100, DSBCAPS_CTRL3D, mono, DS3DALG_HRTF_FULL, DS_OK},
        {"3D light", 100, DSBCAPS_CTRL3D, mono, DS3DALG_HRTF_LIGHT, DS_OK},
        {"3D unknown", 100, DSBCAPS_CTRL3D, mono, unknown, DSERR_INVALIDPARAM},
        {"3D stereo", 100, DSBCAPS_CTRL3D, Pcm(22050, 2, 16), DS3DALG_HRTF_FULL, DSERR_INVALIDPARAM},
        {"algorithm without 3D", 100, 0, mono, DS3DALG_HRTF_LIGHT, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = c.flags;
        d.dwBufferBytes = c.bytes;
        WAVEFORMATEX f = c.format;
        d.lpwfxFormat = &f;
        d.guid3DAlgorithm = c.algorithm;
        // Declared inside the loop so that a refused case cannot see, and release again, the
        // pointer from the case before.
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), c.result) << c.what;
        SafeRelease(b);
    }
}

TEST_F(DirectSoundTest, ControlsNotAskedForAreRefused)
{
    IDirectSoundBuffer* b = Make(Pcm(22050, 1, 16), 100, DSBCAPS_CTRLVOLUME);
    // Even the neutral value is refused: what counts is the flag given at creation, not whether
    // the sound would change.
    EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    // The range runs from -10000 to 0, so these two values lie just outside it. There is no
    // amplification above 0.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    IDirectSoundNotify* n = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), E_NOINTERFACE);
    IDirectSoundBuffer8* b8 = nullptr;
    // A successful query adds a reference, which is why b8 is released at once while the fixture
    // keeps its own.
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8)), S_OK);
    b8->Release();
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(b->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 100u);
    EXPECT_EQ(caps.dwFlags & DSBCAPS_CTRLVOLUME, DSBCAPS_CTRLVOLUME);
}

TEST_F(DirectSoundTest, DeviceReportsItsRatesAndThePrimaryFormat)
{
    DSCAPS caps{};
    caps.dwSize = 96;
    ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwMinSecondarySampleRate, 100u);
    EXPECT_EQ(caps.dwMaxSecondarySampleRate, 200000u);
    SetOutput(Pcm(22050, 1, 16));
    WAVEFORMATEX f{};
    DWORD written = 0;
    ASSERT_EQ(primary->GetFormat(&f, sizeof f, &written), DS_OK);
    // The size of WAVEFORMATEX including its trailing cbSize field, without padding.
    EXPECT_EQ(written, 18u);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nBlockAlign, 2);
    EXPECT_EQ(f.nAvgBytesPerSec, 44100u);
    // A second request hands out the same primary buffer.
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* again = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &again, nullptr), DS_OK);
    EXPECT_EQ(again, primary);
    // The second request added a reference to the shared object. Dropping it leaves the fixture's
    // own for the calls below and for TearDown.
    again->Release();
    // The format may change only at the priority level.
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
}

// Stands outside the fixture because that one creates its device with manual output.
TEST(DirectSoundDevice, PlaysThroughSdlAudioOrItsDummyDriver)
{
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    EXPECT_STRNE(DirectSoundDriverName(ds), "manual");
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX f = Pcm(22050, 1, 16);
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
    d.dwBufferBytes = 44100;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The output consumes audio on its own; wait (bounded) until it has.
    DWORD play = 0, write = 0;
    // At most 500 waits of 10 ms, about five seconds, so a driver that consumes nothing fails the
    // check below instead of hanging the run. Nothing fills the buffer, since just the progress
    // matters.
    for (int i = 0; i < 500 && write == 0; ++i) {
        Sleep(10);
        b->GetCurrentPosition(&play, &write);
    }
    EXPECT_GT(write, 0u);
    EXPECT_GT(DirectSoundMixedFrames(ds), 0u);
    b->Release();
    ds->Release();
}

}  // namespace
