// Voices: one playable instance of one sound on one DirectSound secondary
// buffer. A sound object of the engine owns exactly one voice and drives it
// through CSoundVoice; the engine thread advances it every 8 ms (Update).
//
// States: 0 idle, 1 playing, 2 paused, 3 stopping (waiting for silence),
// 4 starting (waiting for the buffer to report that it plays). Volumes are
// linear 0..1 (DirectSound hundredths of a decibel inside), pans -1..1,
// frequencies Hz, times ms. Every operation but the two conversions takes
// the voice's lock for its whole run and answers CO_E_NOTINITIALIZED on a
// voice without buffer record, data and buffer.
//
// CStaticVoice (static_voice.h) holds the whole sound in its buffer;
// CStreamVoice (stream_voice.h) streams through a small circular buffer.
// The state machine, the ramps and the fades are shared (CBufferVoice).
#pragma once

#include "platform/window/afx.h"
#include "sound/sound_buffer.h"

enum VoiceState : int32_t {
    VOICE_IDLE = 0,
    VOICE_PLAYING = 1,
    VOICE_PAUSED = 2,
    VOICE_STOPPING = 3,
    VOICE_STARTING = 4,
};

// Auto-stop bits: stop the voice when that ramp ends (or at once when the
// bit is set and no such ramp exists).
constexpr DWORD VOICE_AUTOSTOP_VOLUME = 1;
constexpr DWORD VOICE_AUTOSTOP_PAN = 2;
constexpr DWORD VOICE_AUTOSTOP_FREQUENCY = 4;

// Time in the starting or stopping state after which the voice gives up.
constexpr DWORD VOICE_STATE_TIMEOUT_MS = 1000;

// One timed ramp of a value (volume, pan or frequency in Hz).
struct VoiceRamp {
    float start = 0.0f;
    float target = 0.0f;
    float current = 0.0f;
    DWORD duration = 0;  // ms, never 0 in a valid ramp
    DWORD elapsed = 0;   // ms
    BYTE valid = 0;
    BYTE cached = 0;

    // Fails (false) for a duration of 0.
    bool Setup(float s, float t, DWORD durationMs, DWORD elapsedMs);
    void Advance(DWORD ms);
    bool Done() const { return elapsed >= duration; }
};

// Linear volume 0..1 to hundredths of a decibel and back.
LONG VolumeToDirectSound(float volume);
float VolumeFromDirectSound(LONG volume);
// Pan -1..1 to DirectSound pan units and back.
LONG PanToDirectSound(float pan);
float PanFromDirectSound(LONG pan);
// Ramp values at the ramp's elapsed time.
float EvaluateVolumeRamp(VoiceRamp& r);
float EvaluateLinearRamp(VoiceRamp& r);
DWORD EvaluateFrequencyRamp(VoiceRamp& r);
// Milliseconds and bytes at frequency f and block alignment a; E_FAIL when
// either is 0 (a format that cannot be divided into frames).
HRESULT ConvertMsToBytes(DWORD ms, DWORD frequency, WORD align, DWORD* bytes);
HRESULT ConvertBytesToMs(DWORD bytes, DWORD frequency, WORD align, DWORD* ms);

extern DWORD g_SoundMinRate;  // device's secondary-buffer rate range, Hz
extern DWORD g_SoundMaxRate;

class CSoundVoice {
public:
    virtual ~CSoundVoice() = default;
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause(DWORD fadeMs) = 0;
    virtual HRESULT Resume(DWORD fadeMs) = 0;
    virtual HRESULT SetAutoStop(DWORD mask) = 0;
    virtual HRESULT GetState(int32_t* state) = 0;
    virtual HRESULT GetAutoStop(DWORD* mask) = 0;
    virtual HRESULT SetPositionMs(DWORD ms) = 0;
    virtual HRESULT SetPositionBytes(DWORD bytes) = 0;
    virtual HRESULT GetPositionMs(DWORD* ms) = 0;
    virtual HRESULT GetPositionBytes(DWORD* bytes) = 0;
    virtual HRESULT MsToBytes(DWORD ms, DWORD* bytes) = 0;
    virtual HRESULT BytesToMs(DWORD bytes, DWORD* ms) = 0;
    virtual HRESULT SetPriority(DWORD priority) = 0;
    virtual HRESULT GetPriority(DWORD* priority) = 0;
    virtual HRESULT SetLoop(BOOL loop) = 0;
    virtual HRESULT GetLoop(BOOL* loop) = 0;
    virtual HRESULT SetVolume(float volume) = 0;
    virtual HRESULT GetVolume(float* volume) = 0;
    virtual HRESULT GetBaseVolume(float* volume) = 0;
    virtual HRESULT VolumeRamp(float target, DWORD ms) = 0;
    virtual HRESULT GetVolumeRamp(VoiceRamp* ramp) = 0;
    virtual HRESULT CancelVolumeRamp() = 0;
    virtual HRESULT SetPan(float pan) = 0;
    virtual HRESULT GetPan(float* pan) = 0;
    virtual HRESULT PanRamp(float target, DWORD ms) = 0;
    virtual HRESULT GetPanRamp(VoiceRamp* ramp) = 0;
    virtual HRESULT CancelPanRamp() = 0;
    virtual HRESULT SetFrequency(DWORD hz) = 0;
    virtual HRESULT ResetFrequency() = 0;
    virtual HRESULT GetFrequency(DWORD* hz) = 0;
    virtual HRESULT GetDefaultFrequency(DWORD* hz) = 0;
    virtual HRESULT FrequencyRamp(DWORD target, DWORD ms) = 0;
    virtual HRESULT GetFrequencyRamp(VoiceRamp* ramp) = 0;
    virtual HRESULT CancelFrequencyRamp() = 0;
    virtual HRESULT GetLengthMs(DWORD* ms) = 0;
    virtual HRESULT GetLengthBytes(DWORD* bytes) = 0;
    virtual HRESULT IsReady() = 0;
    virtual HRESULT Update(DWORD elapsedMs, int32_t* state) = 0;
};

// What both voices share: the lock, the buffer, the state with its time,
// the settings and the five ramps, and every operation that works on them
// alone. The derived voices say how playback starts and halts, where
// positions, lengths and frequencies come from, and how a tick looks.
class CBufferVoice : public CSoundVoice {
public:
    ~CBufferVoice() override;

    HRESULT Stop() override;
    HRESULT Pause(DWORD fadeMs) override;
    HRESULT Resume(DWORD fadeMs) override;
    HRESULT SetAutoStop(DWORD mask) override;
    HRESULT GetState(int32_t* state) override;
    HRESULT GetAutoStop(DWORD* mask) override;
    // Converts to bytes at the buffer's frequency and sets the position
    // through SetPositionBytes.
    HRESULT SetPositionMs(DWORD ms) override;
    HRESULT GetPositionMs(DWORD* ms) override;
    HRESULT MsToBytes(DWORD ms, DWORD* bytes) override;
    HRESULT BytesToMs(DWORD bytes, DWORD* ms) override;
    HRESULT SetPriority(DWORD priority) override;
    HRESULT GetPriority(DWORD* priority) override;
    HRESULT GetLoop(BOOL* loop) override;
    HRESULT SetVolume(float volume) override;
    HRESULT GetVolume(float* volume) override;
    HRESULT GetBaseVolume(float* volume) override;
    HRESULT VolumeRamp(float target, DWORD ms) override;
    HRESULT GetVolumeRamp(VoiceRamp* ramp) override;
    HRESULT CancelVolumeRamp() override;
    HRESULT SetPan(float pan) override;
    HRESULT GetPan(float* pan) override;
    HRESULT PanRamp(float target, DWORD ms) override;
    HRESULT GetPanRamp(VoiceRamp* ramp) override;
    HRESULT CancelPanRamp() override;
    HRESULT SetFrequency(DWORD hz) override;
    HRESULT ResetFrequency() override;
    HRESULT GetFrequency(DWORD* hz) override;
    HRESULT GetDefaultFrequency(DWORD* hz) override;
    HRESULT FrequencyRamp(DWORD target, DWORD ms) override;
    HRESULT GetFrequencyRamp(VoiceRamp* ramp) override;
    HRESULT CancelFrequencyRamp() override;
    HRESULT GetLengthMs(DWORD* ms) override;
    // The per-frame step of the voice's state: starting until the buffer
    // plays, playing with its ramps, stopping until the buffer is silent,
    // each with its timeout. What a lost buffer means, and whether the feeder
    // of the buffer still runs, each kind answers for itself below.
    HRESULT Update(DWORD elapsedMs, int32_t* state) override;

protected:
    // S_OK while whatever feeds the buffer runs; else the voice is stopped
    // and the failure returned. Caller holds the lock.
    virtual HRESULT FeederCheck() { return S_OK; }
    virtual bool BufferLost(HRESULT statusResult, DWORD status) const = 0;
    // What a voice that is starting does about a lost buffer.
    virtual HRESULT RecoverLostBuffer() = 0;
    // One step while playing, given the buffer's status. Caller holds the lock.
    virtual HRESULT PlayingStep(DWORD elapsedMs, HRESULT statusResult, DWORD status) = 0;
    // Requests playback with the stored priority and loop; sets the state
    // (4 on success, 0 on failure). Caller holds the lock.
    virtual HRESULT Start() = 0;
    // Halts the buffer, rewinding it to 0 when asked. Caller holds the lock.
    virtual HRESULT HaltBuffer(bool rewind) = 0;
    virtual HRESULT ApplyFrequency(DWORD hz) = 0;
    virtual HRESULT ReadFrequency(DWORD* hz) = 0;
    virtual HRESULT ReadLength(DWORD* bytes) = 0;
    virtual bool Ready() const = 0;

    // Stop: ramps dropped, mask cleared, S_FALSE when idle or stopping,
    // else stopping and the buffer halted and rewound.
    HRESULT StopLocked();
    HRESULT PauseNowLocked();
    HRESULT ResumeNowLocked();
    // One tick of the fades and ramps while playing.
    HRESULT RampStep(DWORD elapsedMs);
    void SetState(int32_t state);
    void AdvanceStateTime(DWORD ms);
    void DeleteRamps();
    // Ramp records are kept for reuse: a retired one goes to the spares
    // (deleted only when they are full) and a new one comes from them, so
    // that a voice that has ramped before ramps again without allocating.
    // Under the voice lock.
    VoiceRamp* TakeRamp();
    void DeleteRamp(VoiceRamp*& slot);
    // Puts a new ramp into its slot: S_FALSE when it replaced one.
    HRESULT ReplaceRamp(VoiceRamp*& slot, VoiceRamp* ramp);
    HRESULT ReadBufferVolume(float* volume);
    HRESULT ReadBufferPan(float* pan);
    HRESULT ReadFrequencyValue(float* hz);
    // Sets up a ramp from the value `readStart` gives to `target` and puts it
    // in its slot: S_FALSE when it replaced one, E_INVALIDARG for 0 ms.
    HRESULT InstallRamp(::VoiceRamp*& slot, float target, DWORD ms, HRESULT (CBufferVoice::*readStart)(float*));
    HRESULT WriteBufferVolume(float volume);
    HRESULT ReadyCheck() const { return Ready() ? S_OK : CO_E_NOTINITIALIZED; }
    // The prologue of the short operations: under the voice's lock, a voice
    // not ready answers CO_E_NOTINITIALIZED, else `body` gives the result.
    template <class Body>
    HRESULT WhenReady(Body&& body)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (HRESULT hr = ReadyCheck(); FAILED(hr))
            return hr;
        return body();
    }
    // The same for a getter: after the ready check a null `out` answers
    // E_POINTER.
    template <class T, class Body>
    HRESULT ReadWhenReady(T* out, Body&& body)
    {
        return WhenReady([&]() -> HRESULT { return out ? body() : E_POINTER; });
    }
    // The record's buffer as IDirectSoundBuffer8, stopped, with its
    // capabilities and format (the caller releases it); on failure nothing
    // is held.
    static HRESULT OpenRecordBuffer(CSoundBuffer* record, IDirectSoundBuffer8** buffer, DSBCAPS* caps,
                                    WAVEFORMATEX* format);
    // Buffer, format and settings of a newly attached buffer; the state is
    // the one the stop left.
    void AdoptBuffer(IDirectSoundBuffer8* buffer, const DSBCAPS& caps, const WAVEFORMATEX& format);

    CCriticalSection m_Lock;
    CSoundBuffer* m_pRecord = nullptr;      // owned
    IDirectSoundBuffer8* m_pBuffer = nullptr;  // counted
    int32_t m_iState = VOICE_IDLE;
    DWORD m_nStateMs = 0;
    DWORD m_nAutoStop = 0;
    DWORD m_nPriority = 0;
    BOOL m_bLoop = FALSE;
    DWORD m_nBufferBytes = 0;
    DWORD m_nDefaultFrequency = 0;
    WORD m_nBlockAlign = 0;
    VoiceRamp* m_pVolumeRamp = nullptr;
    VoiceRamp* m_pPanRamp = nullptr;
    VoiceRamp* m_pFrequencyRamp = nullptr;
    VoiceRamp* m_pPauseFade = nullptr;
    VoiceRamp* m_pResumeFade = nullptr;
    VoiceRamp* m_pSpareRamps[5] = {};  // owned
};
