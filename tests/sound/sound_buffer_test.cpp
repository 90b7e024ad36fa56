// Buffer records and locks: new records like a record or sharing its sound
// memory, a buffer sized and formatted for a WAV file on disk, and locks
// from the write cursor or of a range that wrap at the buffer's end, the
// device pair in the engine's format, the 3D-algorithm numbers and the
// refusals that leave a record as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "sound/sound_buffer.h"
#include "support/scratch_dir.h"
#include "tests/sound/sound_test_util.h"

namespace {

// DSBCAPS_CTRL3D is left out here: the fixture adds it because it asks for a 3D algorithm, while
// the tests that pass kFlags alone expect algorithm 0 or a refusal.
constexpr DWORD kFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCDEFER;
// 2205 mono frames of 2 bytes. Several cases below are worked out from this size, such as the 410
// bytes left after offset 4000, so changing it means reworking their tables.
constexpr DWORD kBytes = 4410;

// Every byte of the buffer set to `value`.
void Fill(IDirectSoundBuffer* buffer, BYTE value)
{
    CSoundBufferLock lock(buffer);
    // A failed ASSERT returns from this helper only. The failure is recorded, but the calling test
    // runs on with the buffer unfilled.
    ASSERT_EQ(lock.LockAll(), S_OK);
    // A lock of the whole buffer starts at offset 0 and cannot wrap, so part 0 is all of it.
    std::fill_n(static_cast<BYTE*>(lock.GetPart(0)), lock.GetPartSize(0), value);
}

std::vector<BYTE> Bytes(IDirectSoundBuffer* buffer)
{
    CSoundBufferLock lock(buffer);
    // ASSERT needs a function returning void, so a failed lock is answered with an empty vector.
    // Callers notice it by comparing a count or the size with kBytes.
    if (FAILED(lock.LockAll()))
        return {};
    const BYTE* p = static_cast<const BYTE*>(lock.GetPart(0));
    return std::vector<BYTE>(p, p + lock.GetPartSize(0));
}

// A record of 0.1 s at 11,025 Hz, 16-bit mono, with 3D algorithm 2.
class BufferFixture : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests can use the record
    // without checking it first.
    void SetUp() override
    {
        GUID algorithm{};
        ASSERT_EQ(SelectSound3DAlgorithm(2, &algorithm), S_OK);
        // DirectSound takes a 3D algorithm other than GUID_NULL only for a buffer with
        // DSBCAPS_CTRL3D, hence the extra flag.
        ASSERT_EQ(CreateSoundBuffer(&record, dev.ds, kBytes, kFlags | DSBCAPS_CTRL3D, &format, algorithm), S_OK);
    }
    // Declared before the record, so it is destroyed after it: members go in reverse order, and
    // the buffer must not outlive its device.
    ManualDevice dev;
    // The derived fields must agree with the others: 1 channel x 16 bits / 8 = 2 bytes a frame,
    // and 11025 x 2 = 22050 bytes a second.
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    CSoundBuffer record;
};

// Both makers share one signature, so a pointer to member runs them through the same checks. Only
// `shares` changes what the bytes should be.
TEST_F(BufferFixture, NewRecordsAreLikeTheirSourceOrShareItsMemory)
{
    using Make = HRESULT (CSoundBuffer::*)(CSoundBuffer**) const;
    const struct {
        const char* what;
        Make make;
        bool shares;
    } cases[] = {
        {"like", &CSoundBuffer::NewLike, false},
        {"duplicate", &CSoundBuffer::NewDuplicate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled again in each round, since the round before leaves 0x11 in the source.
        Fill(record.m_pBuffer, 0x5A);
        CSoundBuffer* made = nullptr;
        ASSERT_EQ((record.*c.make)(&made), S_OK);
        ASSERT_NE(made, nullptr);
        // The caller owns the new record. It is taken over at once so that a later ASSERT, which
        // returns from the test, still frees it.
        const std::unique_ptr<CSoundBuffer> owned(made);
        EXPECT_NE(made->m_pBuffer, record.m_pBuffer);
        EXPECT_EQ(made->m_pDevice, dev.ds);
        EXPECT_EQ(made->m_n3DAlgorithm, 2);
        DSBCAPS caps{};
        // GetCaps requires the structure's size to be set beforehand.
        caps.dwSize = sizeof caps;
        ASSERT_EQ(made->m_pBuffer->GetCaps(&caps), S_OK);
        EXPECT_EQ(caps.dwBufferBytes, kBytes);
        // Masked to the flags asked for, so that others the device may report do not matter.
        EXPECT_EQ(caps.dwFlags & (kFlags | DSBCAPS_CTRL3D), kFlags | DSBCAPS_CTRL3D);
        WAVEFORMATEX f{};
        ASSERT_EQ(made->m_pBuffer->GetFormat(&f, sizeof f, nullptr), S_OK);
        EXPECT_EQ(f.nSamplesPerSec, 11025u);
        EXPECT_EQ(f.nChannels, 1);
        EXPECT_EQ(f.wBitsPerSample, 16);
        // A new buffer starts silent; a duplicate holds the sound and
        // follows what is written into the source's memory afterwards.
        const std::vector<BYTE> first = Bytes(made->m_pBuffer);
        // The count must reach kBytes, which checks the length and the content together: an empty
        // vector from a failed lock counts 0.
        EXPECT_EQ(std::count(first.begin(), first.end(), BYTE(c.shares ? 0x5A : 0x00)), long(kBytes));
        Fill(record.m_pBuffer, 0x11);
        const std::vector<BYTE> later = Bytes(made->m_pBuffer);
        EXPECT_EQ(std::count(later.begin(), later.end(), BYTE(c.shares ? 0x11 : 0x00)), long(kBytes));

        // Refused: nothing to make one from, nowhere to put it.
        CSoundBuffer empty;
        // Preset to a known pointer, so that a refusal which wrote to its out parameter would
        // show.
        CSoundBuffer* untouched = made;
        EXPECT_EQ((empty.*c.make)(&untouched), CO_E_NOTINITIALIZED);
        EXPECT_EQ(untouched, made);
        EXPECT_EQ((record.*c.make)(nullptr), E_POINTER);
    }
}

TEST_F(BufferFixture, ALockFromTheWriteCursorWrapsAtTheBuffersEnd)
{
    // The first part runs to the buffer's end at most and the second takes the rest from offset 0.
    // For 1000 bytes at 4000 that is 4410 - 4000 = 410, then 590; for the whole buffer at 2206 it
    // is 2204, then 2206.
    const struct {
        DWORD position, bytes;
        HRESULT result;
        DWORD first, second;
    } cases[] = {
        {0, 100, S_OK, 100, 0},
        {4000, 410, S_OK, 410, 0},    // up to the end
        {4000, 1000, S_OK, 410, 590}, // on from the start
        {2206, kBytes, S_OK, 2204, 2206},
        {0, kBytes + 1, DSERR_INVALIDPARAM, 0, 0},
        {100, 0, DSERR_INVALIDPARAM, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes from " + std::to_string(c.position));
        Fill(record.m_pBuffer, 0);
        // The buffer is not playing, so its write cursor stands where the position is set, and the
        // lock starts there.
        ASSERT_EQ(record.m_pBuffer->SetCurrentPosition(c.position), S_OK);
        {
            // Kept in a scope of its own, so that this lock is gone before Bytes() locks the same
            // buffer.
            CSoundBufferLock lock(record.m_pBuffer);
            ASSERT_EQ(lock.LockFromWriteCursor(c.bytes), c.result);
            // The answer is an HRESULT, not a bool. S_FALSE also passes SUCCEEDED, so the exact
            // code has to be compared.
            EXPECT_EQ(lock.IsLocked(), SUCCEEDED(c.result) ? S_OK : S_FALSE);
            EXPECT_EQ(lock.GetPartCount(), FAILED(c.result) ? 0 : c.second ? 2 : 1);
            EXPECT_EQ(lock.GetPartSize(0), c.first);
            EXPECT_EQ(lock.GetPartSize(1), c.second);
            // A refused lock has no parts to write to, so the read-back below is skipped as well.
            if (FAILED(c.result))
                continue;
            std::fill_n(static_cast<BYTE*>(lock.GetPart(0)), lock.GetPartSize(0), BYTE(0x77));
            if (lock.GetPart(1))
                std::fill_n(static_cast<BYTE*>(lock.GetPart(1)), lock.GetPartSize(1), BYTE(0x33));
        }
        // Written where the cursor stood, and on from the start.
        const std::vector<BYTE> b = Bytes(record.m_pBuffer);
        // Bytes() may return an empty vector; without this check the loop would index past its
        // end.
        ASSERT_EQ(b.size(), size_t(kBytes));
        for (DWORD i = 0; i < kBytes; ++i) {
            // The two ranges never overlap, as together they are at most kBytes long. For 1000
            // bytes at 4000, bytes 4000 to 4409 hold 0x77, bytes 0 to 589 hold 0x33, and 590 to
            // 3999 must still be 0.
            const BYTE expected = i >= c.position && i < c.position + c.first ? 0x77 : i < c.second ? 0x33 : 0x00;
            ASSERT_EQ(b[i], expected) << "byte " << i;
        }
    }
    // Lost memory is restored and the lock taken on the second try.
    ASSERT_EQ(record.m_pBuffer->SetCurrentPosition(0), S_OK);
    DirectSoundTestLoseBuffers(dev.ds);
    CSoundBufferLock lock(record.m_pBuffer);
    EXPECT_EQ(lock.LockFromWriteCursor(10), S_OK);
    EXPECT_EQ(lock.GetPartSize(0), 10u);
    CSoundBufferLock none;
    EXPECT_EQ(none.LockFromWriteCursor(10), E_NOINTERFACE);
}

TEST(SoundDevice, TheDeviceIsMadeOnceWithItsPrimaryInTheAskedFormat)
{
    // The switch outlives this test, so it is set only around the creation and put back before the
    // first ASSERT, which could return early.
    DirectSoundTestUseManualOutput(true);
    CSoundDevice pair;
    const HRESULT made = CreateDirectSound(&pair, nullptr, 22050, 1, 16, DSSCL_PRIORITY);
    DirectSoundTestUseManualOutput(false);
    ASSERT_EQ(made, S_OK);
    ASSERT_NE(pair.m_pDevice, nullptr);
    ASSERT_NE(pair.m_pPrimary, nullptr);
    WAVEFORMATEX f{};
    ASSERT_EQ(pair.GetPrimaryFormat(&f), S_OK);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 2);
    // 22050 frames x 2 bytes a frame.
    EXPECT_EQ(f.nAvgBytesPerSec, 44100u);

    // A pair that holds a device keeps it: nothing is made or replaced.
    IDirectSound8* const device = pair.m_pDevice;
    IDirectSoundBuffer* const primary = pair.m_pPrimary;
    // Asks for a different format on purpose: if the call touched the primary buffer, the rate
    // read back below would no longer be 22050. S_FALSE is a success code, so callers that only
    // test for failure go on with the pair they have.
    EXPECT_EQ(CreateDirectSound(&pair, nullptr, 44100, 2, 8, DSSCL_PRIORITY), S_FALSE);
    EXPECT_EQ(pair.m_pDevice, device);
    EXPECT_EQ(pair.m_pPrimary, primary);
    ASSERT_EQ(pair.GetPrimaryFormat(&f), S_OK);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(CreateDirectSound(nullptr, nullptr, 22050, 1, 16, DSSCL_PRIORITY), E_POINTER);

    pair.Release();
    EXPECT_EQ(pair.m_pDevice, nullptr);
    EXPECT_EQ(pair.m_pPrimary, nullptr);
    EXPECT_EQ(pair.GetPrimaryFormat(&f), CO_E_NOTINITIALIZED);
}

TEST(SoundBufferAlgorithm, NumbersAndGuidsMapBothWays)
{
    GUID seen[4] = {};
    for (int number = 0; number < 4; ++number) {
        ASSERT_EQ(SelectSound3DAlgorithm(number, &seen[number]), S_OK) << number;
        // Starts outside 0..3, so an index that was never written cannot pass for a match.
        int back = -1;
        ASSERT_EQ(GetSound3DAlgorithmIndex(seen[number], &back), S_OK) << number;
        EXPECT_EQ(back, number);
    }
    EXPECT_TRUE(IsEqualGUID(seen[0], GUID_NULL));
    EXPECT_TRUE(IsEqualGUID(seen[1], DS3DALG_NO_VIRTUALIZATION));
    EXPECT_TRUE(IsEqualGUID(seen[2], DS3DALG_HRTF_FULL));
    EXPECT_TRUE(IsEqualGUID(seen[3], DS3DALG_HRTF_LIGHT));
    GUID untouched = DS3DALG_HRTF_FULL;
    for (int number : {-1, 4})
        EXPECT_EQ(SelectSound3DAlgorithm(number, &untouched), E_INVALIDARG) << number;
    EXPECT_TRUE(IsEqualGUID(untouched, DS3DALG_HRTF_FULL));
    GUID other = DS3DALG_HRTF_LIGHT;
    // One flipped bit in the first field gives a GUID that is nearly a known one. The creation
    // test below changes the last byte instead, so a comparison of only part of the GUID would
    // fail one of the two.
    other.Data1 ^= 1;
    int index = 7;
    EXPECT_EQ(GetSound3DAlgorithmIndex(other, &index), E_INVALIDARG);
    EXPECT_EQ(index, 7);
}

TEST_F(BufferFixture, RefusedCreationsLeaveTheRecordAsItWas)
{
    IDirectSoundBuffer* const held = record.m_pBuffer;
    GUID unknown = DS3DALG_HRTF_LIGHT;
    unknown.Data4[7] ^= 0xFF;
    // Each row has one bad argument and keeps the others valid, so the expected code can only come
    // from that argument.
    const struct {
        const char* what;
        IDirectSound8* device;
        DWORD bytes;
        const WAVEFORMATEX* format;
        GUID algorithm;
        HRESULT result;
    } cases[] = {
        {"three bytes", dev.ds, DSBSIZE_MIN - 1, &format, GUID_NULL, E_INVALIDARG},
        {"one byte over the largest", dev.ds, DSBSIZE_MAX + 1, &format, GUID_NULL, E_INVALIDARG},
        {"an algorithm outside the table", dev.ds, kBytes, &format, unknown, E_INVALIDARG},
        {"no device", nullptr, kBytes, &format, GUID_NULL, E_POINTER},
        {"no format", dev.ds, kBytes, nullptr, GUID_NULL, E_POINTER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreateSoundBuffer(&record, c.device, c.bytes, kFlags, c.format, c.algorithm), c.result) << c.what;
        EXPECT_EQ(record.m_pBuffer, held) << c.what;
        EXPECT_EQ(record.m_pDevice, dev.ds) << c.what;
        EXPECT_EQ(record.m_n3DAlgorithm, 2) << c.what;
    }

    // The smallest buffer is taken, and replaces what the record held.
    ASSERT_EQ(CreateSoundBuffer(&record, dev.ds, DSBSIZE_MIN, kFlags, &format, GUID_NULL), S_OK);
    // The address is not compared with `held`, because the old buffer's memory may be used again
    // for the new one. The size read below tells them apart: DSBSIZE_MIN instead of 4410.
    EXPECT_NE(record.m_pBuffer, nullptr);
    EXPECT_EQ(record.m_n3DAlgorithm, 0);
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(record.m_pBuffer->GetCaps(&caps), S_OK);
    EXPECT_EQ(caps.dwBufferBytes, DWORD(DSBSIZE_MIN));
    record.Reset();
    EXPECT_EQ(record.m_pBuffer, nullptr);
    EXPECT_EQ(record.m_pDevice, nullptr);
    // An empty record has -1, which keeps it apart from 0, the number of GUID_NULL.
    EXPECT_EQ(record.m_n3DAlgorithm, -1);
}

TEST_F(BufferFixture, LocksOfARangeWrapAndUnlockOnlyWhatIsLocked)
{
    CSoundBufferLock none;
    EXPECT_EQ(none.Unlock(), E_NOINTERFACE);
    EXPECT_EQ(none.LockAll(), E_NOINTERFACE);

    CSoundBufferLock lock(record.m_pBuffer);
    EXPECT_EQ(lock.Unlock(), S_FALSE) << "nothing locked yet";

    // Offsets count bytes, not frames: a lock of the whole size at 4409 gets the single last byte
    // and then 4409 from the start.
    const struct {
        DWORD offset, bytes;
        int parts;
        DWORD first, second;
    } ranges[] = {
        {0, 100, 1, 100, 0},
        {4000, 410, 1, 410, 0},
        {4000, 1000, 2, 410, 590},
        {4409, kBytes, 2, 1, kBytes - 1},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.bytes) + " bytes at " + std::to_string(r.offset));
        // No Unlock between the rounds: a new Lock must succeed while the range of the round
        // before is still held, and so must LockAll after the loop.
        ASSERT_EQ(lock.Lock(r.offset, r.bytes), S_OK);
        EXPECT_EQ(lock.GetPartCount(), r.parts);
        EXPECT_EQ(lock.GetPartSize(0), r.first);
        EXPECT_EQ(lock.GetPartSize(1), r.second);
        EXPECT_EQ(lock.GetPart(1) != nullptr, r.parts == 2);
        std::fill_n(static_cast<BYTE*>(lock.GetPart(0)), lock.GetPartSize(0), BYTE(0x44));
    }
    ASSERT_EQ(lock.LockAll(), S_OK);
    EXPECT_EQ(lock.GetPartCount(), 1);
    EXPECT_EQ(lock.GetPartSize(0), kBytes);
    EXPECT_EQ(lock.GetPartSize(1), 0u);
    EXPECT_EQ(lock.Unlock(), S_OK);
    EXPECT_EQ(lock.Unlock(), S_FALSE) << "a second unlock finds nothing locked";
    EXPECT_EQ(lock.GetPartCount(), 0);

    // A range the buffer does not hold is refused and leaves nothing locked.
    EXPECT_TRUE(FAILED(lock.Lock(kBytes, 10)));
    EXPECT_EQ(lock.GetPartCount(), 0);
    EXPECT_EQ(lock.GetPart(0), nullptr);

    // Lost memory is restored once and the range locked on the second try.
    DirectSoundTestLoseBuffers(dev.ds);
    ASSERT_EQ(lock.Lock(10, 20), S_OK);
    EXPECT_EQ(lock.GetPartSize(0), 20u);
}

TEST(SoundBufferFile, ABufferForAWavFileTakesItsSizeAndFormat)
{
    ManualDevice dev;
    ScratchDir dir;
    // Files are written through the host's path, while the code being tested is given the same
    // file under its Windows path from Win().
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream f(dir.Real(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("stereo.wav", WavImage(CountingSamples(1000), 11025, 2));
    // A single 16-bit sample is 2 bytes, below DSBSIZE_MIN, so the file is well formed but no
    // buffer can be made for it.
    write("short.wav", WavImage({1234}));
    write("empty.wav", WavImage({}));
    write("text.wav", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'W', 'A', 'V', 'E', '.', '.', '.', '.'});

    CSoundBuffer record;
    ASSERT_EQ(CreateBufferForFile(dir.Win("stereo.wav").c_str(), &record, dev.ds, kFlags, GUID_NULL), S_OK);
    ASSERT_NE(record.m_pBuffer, nullptr);
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(record.m_pBuffer->GetCaps(&caps), S_OK);
    // 1000 samples over 2 channels make 500 frames, and 500 x 4 bytes = 2000.
    EXPECT_EQ(caps.dwBufferBytes, 2000u);  // 500 frames of two channels
    WAVEFORMATEX f{};
    ASSERT_EQ(record.m_pBuffer->GetFormat(&f, sizeof f, nullptr), S_OK);
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(record.m_n3DAlgorithm, 0);

    // Refused, and the record keeps the buffer it had.
    IDirectSoundBuffer* held = record.m_pBuffer;
    const struct {
        const char* what;
        std::string path;
    } bad[] = {
        {"missing", dir.Win("none.wav")},
        {"not a WAV file", dir.Win("text.wav")},
        {"too short for a buffer", dir.Win("short.wav")},
        {"no sound at all", dir.Win("empty.wav")},
    };
    for (const auto& b : bad) {
        // Only failure is required, not a particular code, as the four files fail for different
        // reasons.
        EXPECT_FALSE(SUCCEEDED(CreateBufferForFile(b.path.c_str(), &record, dev.ds, kFlags, GUID_NULL))) << b.what;
        EXPECT_EQ(record.m_pBuffer, held) << b.what;
    }
    EXPECT_EQ(CreateBufferForFile(nullptr, &record, dev.ds, kFlags, GUID_NULL), E_POINTER);
    EXPECT_EQ(CreateBufferForFile(dir.Win("stereo.wav").c_str(), nullptr, dev.ds, kFlags, GUID_NULL), E_POINTER);
    EXPECT_EQ(record.m_pBuffer, held);
}

}  // namespace
