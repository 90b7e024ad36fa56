// Cost of the audio mixer behind the DirectSound stand-in: milliseconds of
// processor time per second of mixed audio with N voices playing at once
// (22,050 Hz 16-bit mono output, as the engine sets it). Half of the voices
// play at their own rate (exact samples), half resampled, as speed changes
// make them. The mixer runs on the audio thread, not in the frame.
#include <chrono>
#include <cstdio>
#include <vector>

#include "perf/command_line.h"
#include "platform/audio/dsound.h"
#include "platform/audio/dsound_test.h"

namespace {

using Clock = std::chrono::steady_clock;

double MixCost(IDirectSound8* ds, int voices)
{
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    std::vector<IDirectSoundBuffer*> buffers;
    for (int i = 0; i < voices; ++i) {
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
        d.dwBufferBytes = 44100;
        d.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        if (FAILED(ds->CreateSoundBuffer(&d, &b, nullptr)))
            return -1.0;
        b->SetVolume(-600);
        if (i % 2)
            b->SetFrequency(22050 + 997 * i);
        b->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    constexpr int kSeconds = 10;
    std::vector<int16_t> out(512);
    const auto start = Clock::now();
    for (int done = 0; done < kSeconds * 22050; done += 512)
        DirectSoundTestMix(ds, out.data(), 512);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (IDirectSoundBuffer* b : buffers)
        b->Release();
    return ms / kSeconds;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the audio mixer: milliseconds of processor time per second of mixed audio for several\n"
        "voice counts.")
        .ReadOrExit(argc, argv);
    DirectSoundTestUseManualOutput(true);
    IDirectSound8* ds = nullptr;
    if (FAILED(DirectSoundCreate8(nullptr, &ds, nullptr)))
        return 1;
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ds->CreateSoundBuffer(&d, &primary, nullptr);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    primary->SetFormat(&f);
    for (int voices : {1, 8, 32, 64})
        std::printf("mix_ms_per_audio_second_%d_voices: %.3f\n", voices, MixCost(ds, voices));
    primary->Release();
    ds->Release();
    return 0;
}
