#include "platform/audio/audio_mixer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/system/kernel.h"
#include "platform/window/sdl_internal.h"

namespace {

// Output frames per SDL callback: about 23 ms at 22,050 Hz, so cursors move
// in small steps and a stream's refill timer always finds fresh positions.
constexpr Uint16 kCallbackFrames = 512;

int16_t ClampSample(float s)
{
    if (s >= 32767.0f)
        return 32767;
    if (s <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(std::lrintf(s));
}

// Sample c of frame i of a voice as a 16-bit range float.
float ReadSample(const AudioVoice& v, const uint8_t* data, DWORD frame, int channel)
{
    const int ch = std::min<int>(channel, v.format.nChannels - 1);
    const uint8_t* p = data + static_cast<size_t>(frame) * v.format.nBlockAlign;
    if (v.format.wBitsPerSample == 8)
        return (static_cast<float>(p[ch]) - 128.0f) * 256.0f;
    int16_t s;
    std::memcpy(&s, p + ch * 2, 2);
    return static_cast<float>(s);
}

// ALSA's library prints every failed look-up of a probe on stderr, about
// eight lines an attempt on a machine without a sound card. While SDL probes
// and opens the device its error handler says nothing (SDL reports a failure
// itself); afterwards ALSA's own handler is back.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

class QuietAlsaProbe {
public:
    QuietAlsaProbe()
    {
        if (AlsaSetErrorHandler set = Setter())
            set(&SilentAlsaError);
    }
    ~QuietAlsaProbe()
    {
        if (AlsaSetErrorHandler set = Setter())
            set(nullptr);
    }
    QuietAlsaProbe(const QuietAlsaProbe&) = delete;
    QuietAlsaProbe& operator=(const QuietAlsaProbe&) = delete;

private:
    // The library stays loaded, so the handler holds for SDL's own load of
    // it; nothing when the machine has no ALSA.
    static AlsaSetErrorHandler Setter()
    {
        static const AlsaSetErrorHandler set = [] {
            void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
            return library ? reinterpret_cast<AlsaSetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))
                           : nullptr;
        }();
        return set;
    }
};

}  // namespace

DWORD AudioVoice::FrameCount() const
{
    if (!memory || format.nBlockAlign == 0)
        return 0;
    return static_cast<DWORD>(memory->bytes.size() / format.nBlockAlign);
}

float AudioGainOfVolume(LONG volume)
{
    if (volume <= DSBVOLUME_MIN)
        return 0.0f;
    if (volume >= 0)
        return 1.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

void AudioGainsOfPan(LONG pan, float* left, float* right)
{
    // A pan attenuates the far channel by its amount; the near one stays.
    *left = pan > 0 ? AudioGainOfVolume(-pan) : 1.0f;
    *right = pan < 0 ? AudioGainOfVolume(pan) : 1.0f;
}

AudioMixer::AudioMixer(AudioOutputKind kind) : m_kind(kind)
{
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = 2;
    m_format.nSamplesPerSec = 22050;
    m_format.wBitsPerSample = 8;
    m_format.nBlockAlign = 2;
    m_format.nAvgBytesPerSec = 44100;
}

AudioMixer::~AudioMixer() { Close(); }

bool AudioMixer::Open()
{
    if (m_kind == AudioOutputKind::Manual || m_device != 0)
        return true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(m_format.nSamplesPerSec);
    want.format = m_format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(m_format.nChannels);
    want.samples = kCallbackFrames;
    want.callback = &AudioMixer::Callback;
    want.userdata = this;
    // SDL converts to whatever the device takes; the mixer always produces
    // the primary buffer's format.
    auto tryOpen = [&]() {
        if (!PlatformSdlInit(SDL_INIT_AUDIO))
            return false;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (m_device != 0)
            return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    {
        const QuietAlsaProbe quiet;
        if (!tryOpen()) {
            // No usable device: SDL's dummy driver consumes the audio in real
            // time, so everything runs the same without sound hardware.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            const bool opened = tryOpen();
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            if (!opened)
                return false;
        }
    }
    m_driver = SDL_GetCurrentAudioDriver();
    if (!m_driver)
        m_driver = "unknown";
    if (std::strcmp(m_driver, "dummy") == 0 && !m_saidNoDevice) {
        std::fputs("sound is off: no audio device was found\n", stderr);
        m_saidNoDevice = true;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void AudioMixer::Close()
{
    if (m_device == 0)
        return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioMixer::SetOutputFormat(const WAVEFORMATEX& format)
{
    const bool wasOpen = m_device != 0;
    Close();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_format = format;
    }
    return wasOpen ? Open() : true;
}

WAVEFORMATEX AudioMixer::GetOutputFormat() const { return m_format; }

void AudioMixer::Add(const std::shared_ptr<AudioVoice>& voice)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_voices.push_back(voice);
}

void AudioMixer::Remove(const AudioVoice* voice)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::erase_if(m_voices, [voice](const std::shared_ptr<AudioVoice>& v) { return v.get() == voice; });
}

void AudioMixer::LoseAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& v : m_voices) {
        v->memory->lost = true;
        v->playing = false;
    }
}

void AudioMixer::Callback(void* self, uint8_t* stream, int len)
{
    auto* mixer = static_cast<AudioMixer*>(self);
    const uint32_t block = mixer->m_format.nBlockAlign ? mixer->m_format.nBlockAlign : 1;
    mixer->Mix(stream, static_cast<uint32_t>(len) / block);
}

void AudioMixer::Mix(uint8_t* out, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_lock);
    MixLocked(out, frames);
}

void AudioMixer::MixLocked(uint8_t* out, uint32_t frames)
{
    const int channels = m_format.nChannels == 1 ? 1 : 2;
    m_accum.assign(static_cast<size_t>(frames) * channels, 0.0f);
    for (auto& v : m_voices)
        if (v->playing && !v->memory->lost)
            AdvanceVoice(*v, frames, m_format.nSamplesPerSec, m_accum.data(), channels);
    m_mixedFrames += frames;

    const size_t n = static_cast<size_t>(frames) * channels;
    if (m_masterGain != 1.0f)
        for (size_t i = 0; i < n; ++i)
            m_accum[i] *= m_masterGain;
    if (m_format.wBitsPerSample == 8) {
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>((ClampSample(m_accum[i]) >> 8) + 128);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const int16_t s = ClampSample(m_accum[i]);
            std::memcpy(out + i * 2, &s, 2);
        }
    }
}

// Plays one voice into the accumulator: linear interpolation at the voice's
// rate against the output rate (exact samples when the two are equal), with
// its volume and, on stereo output, its pan. Signals the notification
// positions that the cursor passes.
void AudioMixer::AdvanceVoice(AudioVoice& v, uint32_t outFrames, DWORD outRate, float* accum, int outChannels)
{
    const DWORD count = v.FrameCount();
    if (count == 0 || outRate == 0) {
        v.playing = false;
        return;
    }
    const uint8_t* data = v.memory->bytes.data();
    const float gain = AudioGainOfVolume(v.volume);
    float gl = 1.0f, gr = 1.0f;
    if (outChannels == 2)
        AudioGainsOfPan(v.pan, &gl, &gr);
    const uint64_t step = (static_cast<uint64_t>(v.EffectiveFrequency()) << 32) / outRate;
    const uint64_t end = static_cast<uint64_t>(count) << 32;
    const DWORD startByte = static_cast<DWORD>(v.position >> 32) * v.format.nBlockAlign;
    uint64_t passed = 0;  // frames passed in this call, for notifications
    bool ended = false;

    for (uint32_t i = 0; i < outFrames; ++i) {
        const DWORD f0 = static_cast<DWORD>(v.position >> 32);
        const float t = static_cast<float>(static_cast<uint32_t>(v.position)) / 4294967296.0f;
        DWORD f1 = f0 + 1;
        if (f1 >= count)
            f1 = v.looping ? 0 : f0;
        auto at = [&](int c) {
            float s = ReadSample(v, data, f0, c);
            if (t != 0.0f)
                s += (ReadSample(v, data, f1, c) - s) * t;
            return s;
        };
        if (outChannels == 1) {
            // A stereo source on mono output plays both of its channels.
            const float s = v.format.nChannels == 2 ? 0.5f * (at(0) + at(1)) : at(0);
            accum[i] += s * gain;
        } else {
            accum[i * 2] += at(0) * gain * gl;
            accum[i * 2 + 1] += at(1) * gain * gr;
        }
        const uint64_t before = v.position >> 32;
        v.position += step;
        passed += (v.position >> 32) - before;
        if (v.position >= end) {
            if (v.looping) {
                v.position %= end;
            } else {
                v.position = 0;
                ended = true;
                break;
            }
        }
    }

    // Notifications: every offset within the bytes the cursor went past.
    const uint64_t bufferBytes = static_cast<uint64_t>(count) * v.format.nBlockAlign;
    uint64_t passedBytes = std::min<uint64_t>(passed * v.format.nBlockAlign, bufferBytes);
    if (ended)
        passedBytes = bufferBytes - startByte;  // up to the end, not round to the start
    for (const AudioNotify& n : v.notify) {
        if (n.offset == DSBPN_OFFSETSTOP) {
            if (ended)
                SetEvent(n.event);
            continue;
        }
        const uint64_t ahead = (n.offset + bufferBytes - startByte) % bufferBytes;
        if (ahead < passedBytes)
            SetEvent(n.event);
    }
    // The chunk just mixed is what the output plays now: the play cursor
    // stands at its start, the write cursor (the position) at its end.
    if (ended) {
        v.playing = false;
        v.playCursor = 0;
    } else {
        v.playCursor = startByte;
    }
}
