// The notification threads: offsets reached are queued and signalled, and a
// source streams through a two-half buffer to its end.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/system/kernel.h"
#include "sound/sound_notify.h"
#include "sound/wave_source.h"
#include "tests/sound/sound_test_util.h"

namespace {

IDirectSoundBuffer* MakeBuffer(IDirectSound8* ds, DWORD bytes)
{
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ds->CreateSoundBuffer(&d, &b, nullptr);
    return b;
}

// Waits (bounded) until `done` holds.
template <class F>
bool WaitFor(F done)
{
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        Sleep(2);
    }
    return done();
}

TEST(SoundNotifyThread, OffsetsPassedAreQueuedAndSignalled)
{
    ManualDevice dev;
    IDirectSoundBuffer* b = MakeBuffer(dev.ds, 1000);
    CSoundNotifyThread thread;
    HANDLE caller = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const DWORD offsets[2] = {100, 600};
    EXPECT_EQ(thread.SetPositions(caller, offsets, 2), E_PENDING);
    EXPECT_EQ(thread.IsAttached(), E_ACCESSDENIED);
    ASSERT_EQ(thread.Attach(b), S_OK);
    EXPECT_EQ(thread.SetPositions(nullptr, offsets, 2), E_HANDLE);
    EXPECT_EQ(thread.SetPositions(caller, nullptr, 2), E_POINTER);
    EXPECT_EQ(thread.SetPositions(caller, offsets, 0), E_INVALIDARG);
    EXPECT_EQ(thread.SetPositions(caller, offsets, 61), E_INVALIDARG);
    ASSERT_EQ(thread.SetPositions(caller, offsets, 2), S_OK);
    ASSERT_TRUE(WaitFor([&] { return thread.IsSettled() == S_OK; }));
    b->Play(0, 0, 0);
    dev.Mix(100);  // bytes 0..199: passes 100
    ASSERT_EQ(WaitForSingleObject(caller, 2000), WAIT_OBJECT_0);
    dev.Mix(300);  // bytes 200..799: passes 600
    ASSERT_EQ(WaitForSingleObject(caller, 2000), WAIT_OBJECT_0);
    ASSERT_TRUE(WaitFor([&] {
        std::vector<DWORD> o;
        thread.GetOffsets(&o);
        return o.size() == 2;
    }));
    DWORD offset = 0;
    // Both may have arrived; the queue gives them oldest first.
    ASSERT_TRUE(WaitFor([&] { return thread.PopOffset(&offset) == S_OK; }));
    EXPECT_EQ(offset, 100u);
    ASSERT_TRUE(WaitFor([&] { return thread.PopOffset(&offset) == S_OK; }));
    EXPECT_EQ(offset, 600u);
    EXPECT_EQ(thread.PopOffset(&offset), S_FALSE);
    thread.Detach();
    CloseHandle(caller);
    b->Release();
}

TEST(BufferNotifyThread, ASourceStreamsThroughTheHalvesToItsEnd)
{
    ManualDevice dev;
    IDirectSoundBuffer* b = MakeBuffer(dev.ds, 400);  // halves of 100 frames
    const std::vector<int16_t> data = CountingSamples(450);
    const std::vector<uint8_t> image = WavImage(data);
    auto* source = new CMemoryWaveSource();
    ASSERT_EQ(source->Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
    CWaveSource* holder = source;
    CBufferNotifyThread thread;
    ASSERT_EQ(thread.Setup(b, &holder), S_OK);
    EXPECT_EQ(holder, nullptr);
    CWaveSource* another = nullptr;
    EXPECT_EQ(thread.Setup(b, &another), CO_E_ALREADYINITIALIZED);
    ASSERT_TRUE(thread.CreateThread());
    // Whether the buffer holds the source's frames [first, first + count)
    // where the cursor will mix them, counted from byte `start` of the
    // 400-byte buffer (no wrap at these steps).
    DWORD start = 0;
    const auto holds = [&](size_t first, size_t count) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        const DWORD at = static_cast<DWORD>((start + first * 2) % 400);
        if (FAILED(b->Lock(at, static_cast<DWORD>(count * 2), &p1, &n1, &p2, &n2, 0)))
            return false;
        const bool same = n1 == count * 2 && std::memcmp(p1, &data[first], n1) == 0;
        b->Unlock(p1, n1, p2, n2);
        return same;
    };
    // The first command fills the half the cursors are not in and puts the
    // cursor at its start.
    ASSERT_TRUE(WaitFor([&] {
        DWORD write = 0;
        return SUCCEEDED(b->GetCurrentPosition(&start, &write)) && holds(0, 50);
    }));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    // Mix half a half at a time; before each step the thread has had to
    // refill what comes next (waited for, not slept for: a loaded machine
    // may keep the thread waiting).
    std::vector<int16_t> out;
    for (size_t i = 0; i < 16; ++i) {
        if ((i + 1) * 50 <= data.size()) {
            ASSERT_TRUE(WaitFor([&] { return holds(i * 50, 50); })) << "step " << i;
        }
        std::vector<int16_t> c = dev.Mix(50);
        out.insert(out.end(), c.begin(), c.end());
    }
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(out[i], data[i]) << "frame " << i;
    DWORD status = 1;
    ASSERT_TRUE(WaitFor([&] { return SUCCEEDED(b->GetStatus(&status)) && status == 0; }));
    thread.Detach(nullptr);
    b->Release();
}

}  // namespace
