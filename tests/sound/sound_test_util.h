// Fixtures of the sound tests: WAV images made in memory, and a device whose
// audio is mixed only when a test asks for it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/audio/dsound.h"
#include "platform/audio/dsound_test.h"
#include "core/engine.h"
#include "core/options.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"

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

// The sound manager made as the engine controller makes it, on a manual
// device with the engine thread off, installed as g_SoundManager with the
// sound, music and effects switches on in the idle phase. Start() fills
// `manager` (null when the manager does not start); Stop() puts the
// switches, the phase hook and g_SoundManager back.
struct TestSoundManager {
    CSoundManager* manager = nullptr;
    int32_t saved[3] = {};

    bool Start()
    {
        saved[0] = g_OptionBlock[OPTION_SOUND].value;
        saved[1] = g_OptionBlock[OPTION_MUSIC].value;
        saved[2] = g_OptionBlock[OPTION_SOUND_EFFECTS].value;
        g_OptionBlock[OPTION_SOUND].value = 1;
        g_OptionBlock[OPTION_MUSIC].value = 1;
        g_OptionBlock[OPTION_SOUND_EFFECTS].value = 1;
        GetEngineHooks().controllerPhase = [] { return int32_t{4}; };
        DirectSoundTestUseManualOutput(true);
        manager = new CSoundManager();
        manager->m_Engine.SetThreadEnabled(false);
        const BOOL ok = manager->Init(nullptr);
        DirectSoundTestUseManualOutput(false);
        g_SoundManager = manager;
        return ok != FALSE;
    }
    void Stop()
    {
        g_SoundManager = nullptr;
        delete manager;
        manager = nullptr;
        GetEngineHooks().controllerPhase = nullptr;
        g_OptionBlock[OPTION_SOUND].value = saved[0];
        g_OptionBlock[OPTION_MUSIC].value = saved[1];
        g_OptionBlock[OPTION_SOUND_EFFECTS].value = saved[2];
    }
};
