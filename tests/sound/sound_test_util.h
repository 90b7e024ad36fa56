// Fixtures of the sound tests: WAV images made in memory, and a device whose
// audio is mixed only when a test asks for it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/dsound.h"
#include "platform/dsound_test.h"

// A RIFF WAVE image: "fmt " (16 bytes, or more with extra bytes), optional
// chunks before "data", then the samples.
inline std::vector<uint8_t> WavImage(const std::vector<int16_t>& samples, uint32_t rate = 22050,
                                     uint16_t channels = 1, const std::string& extraChunk = std::string(),
                                     uint32_t extraSize = 0)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    w.Bytes("RIFF", 4);
    w.U32(0);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * 2 * channels);
    w.U16(static_cast<uint16_t>(2 * channels));
    w.U16(16);
    if (!extraChunk.empty()) {
        w.Bytes(extraChunk.data(), 4);
        w.U32(extraSize);
        w.Zeros(extraSize);
    }
    w.Bytes("data", 4);
    w.U32(dataBytes);
    for (int16_t s : samples)
        w.I16(s);
    w.PatchU32(4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// Samples that never repeat within 65,536 frames and are never 0.
inline std::vector<int16_t> CountingSamples(size_t n)
{
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(((i * 40503u) & 0x7FFF) + 1) * ((i & 1) ? 1 : -1);
    return s;
}

// A device in the engine's format (22,050 Hz, mono, 16 bits) mixed by hand.
struct ManualDevice {
    ManualDevice()
    {
        DirectSoundTestUseManualOutput(true);
        DirectSoundCreate8(nullptr, &ds, nullptr);
        DirectSoundTestUseManualOutput(false);
        ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DSBCAPS_PRIMARYBUFFER;
        ds->CreateSoundBuffer(&d, &primary, nullptr);
        WAVEFORMATEX f{1, 1, 22050, 44100, 2, 16, 0};
        primary->SetFormat(&f);
    }
    ~ManualDevice()
    {
        primary->Release();
        ds->Release();
    }
    std::vector<int16_t> Mix(uint32_t frames)
    {
        std::vector<int16_t> out(frames);
        DirectSoundTestMix(ds, out.data(), frames);
        return out;
    }
    IDirectSound8* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
};
