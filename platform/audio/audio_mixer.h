// Private to platform/: the one mixer behind the DirectSound stand-in. It
// holds the state of every secondary buffer (sound memory, cursor, volume,
// pan, frequency, play flags, notification positions) and mixes all playing
// buffers into the output format of the primary buffer, either from SDL's
// audio callback or, for tests and benchmark programs, on request.
//
// Every field of a voice and the voice list are guarded by the mixer's lock;
// the sound memory itself is written by buffer locks outside it, as on the
// original interface.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/dsound.h"

// Sound memory of one buffer and its duplicates.
struct AudioMemory {
    std::vector<uint8_t> bytes;
    bool lost = false;  // the memory was taken away; Restore gives it back zeroed
};

// One notification position.
struct AudioNotify {
    DWORD offset;  // bytes, or DSBPN_OFFSETSTOP
    HANDLE event;
};

// One secondary buffer as the mixer sees it.
struct AudioVoice {
    std::shared_ptr<AudioMemory> memory;
    WAVEFORMATEX format{};
    DWORD flags = 0;             // DSBCAPS_*
    uint64_t position = 0;       // frames << 32 | fraction of a frame
    DWORD playCursor = 0;        // bytes; start of the audio last handed to the output
    bool playing = false;
    bool looping = false;
    LONG volume = 0;             // hundredths of a decibel, -10000..0
    LONG pan = 0;                // -10000..10000
    DWORD frequency = 0;         // Hz; 0 = the format's own rate
    std::vector<AudioNotify> notify;

    DWORD FrameCount() const;
    DWORD EffectiveFrequency() const { return frequency ? frequency : format.nSamplesPerSec; }
};

enum class AudioOutputKind {
    Device,   // SDL audio: the real device, or SDL's dummy driver when there is none
    Manual,   // nothing is opened; audio is mixed only by AudioMixer::Mix calls
};

class AudioMixer {
public:
    explicit AudioMixer(AudioOutputKind kind);
    ~AudioMixer();

    // Opens the SDL device in the current output format (no-op for Manual);
    // falls back to SDL's dummy driver when no device opens, and then says
    // once on stderr that sound is off.
    bool Open();
    void Close();
    // Changes the output format; reopens the SDL device when it is open.
    bool SetOutputFormat(const WAVEFORMATEX& format);
    WAVEFORMATEX GetOutputFormat() const;
    // Name of the SDL driver in use ("dummy" when there is no device), or
    // "manual".
    const char* DriverName() const { return m_driver; }

    void Add(const std::shared_ptr<AudioVoice>& voice);
    void Remove(const AudioVoice* voice);

    // Mixes `frames` output frames into `out` (output format) and advances
    // every playing voice by what it played.
    void Mix(uint8_t* out, uint32_t frames);

    // Frames mixed since creation.
    uint64_t MixedFrames() const { return m_mixedFrames; }

    std::mutex& Lock() { return m_lock; }

    // Gain of the whole output (the primary buffer's volume); caller holds
    // the lock.
    void SetMasterGainLocked(float gain) { m_masterGain = gain; }

    // Marks the memory of every voice lost (what a device taken away does).
    void LoseAll();

private:
    static void Callback(void* self, uint8_t* stream, int len);
    void MixLocked(uint8_t* out, uint32_t frames);
    void AdvanceVoice(AudioVoice& v, uint32_t outFrames, DWORD outRate, float* accum, int outChannels);

    AudioOutputKind m_kind;
    std::mutex m_lock;
    std::vector<std::shared_ptr<AudioVoice>> m_voices;
    WAVEFORMATEX m_format{};
    uint32_t m_device = 0;   // SDL audio device id, 0 when closed
    const char* m_driver = "manual";
    bool m_saidNoDevice = false;  // "sound is off" was printed for this mixer
    uint64_t m_mixedFrames = 0;
    float m_masterGain = 1.0f;
    std::vector<float> m_accum;
};

// Gain of a DirectSound volume (hundredths of a decibel) as a factor.
float AudioGainOfVolume(LONG volume);
// Left and right gains of a pan value.
void AudioGainsOfPan(LONG pan, float* left, float* right);
