/*
 * Drives one DirectSound buffer as a voice: a small state machine, timed ramps for volume, pan and
 * frequency, and the conversions between plain values and DirectSound units. Public methods take
 * m_Lock and check readiness before they touch the buffer; those ending in Locked expect the lock
 * to be held already. Update adds the elapsed time to the state clock and moves the voice from
 * starting to playing and from stopping to idle, with a timeout on both. Pause, Resume and the
 * ramp methods install a ramp, and RampStep later advances it and writes the buffer. Ramps belong
 * to the voice and are recycled through a few spare slots.
 */
#include "sound/sound_voice.h"

#include <algorithm>
#include <cmath>
#include <new>

// The limits ClampRate applies to requested rates. They are variables, so the range can be
// narrowed at run time; the minimum must stay at or below the maximum.
DWORD g_SoundMinRate = DSBFREQUENCY_MIN;
DWORD g_SoundMaxRate = DSBFREQUENCY_MAX;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Gains below this count as silence, which keeps zero and negative values away from the logarithm.
// The gain 0.00001 itself gives -9965 units, still above DSBVOLUME_MIN.
constexpr float kSilent = 1.0e-5f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// 1551 x log6(y), truncated toward zero.
LONG Log6Units(float y)
{
    // DirectSound counts in hundredths of a decibel, and 1551 x log6(y) is about 1993 x log10(y),
    // close to the exact 2000. A gain of 0.5 gives -600, 1 gives 0 and 0.1 gives -1993. The
    // argument must be above 0.
    const long double units = 1551.0L * std::log10(static_cast<long double>(y)) / std::log10(6.0L);
    return static_cast<LONG>(units);
}

// 6 raised to (units / 1551).
float Pow6Units(LONG units)
{
    // The inverse of Log6Units up to its truncation: -600 gives about 0.5 again.
    return static_cast<float>(std::pow(10.0L, static_cast<long double>(units) * std::log10(6.0L) / 1551.0L));
}

HRESULT CopyRamp(const VoiceRamp* from, VoiceRamp* to)
{
    // S_FALSE means that no ramp is running, and the target is then left as it was. A null target
    // is allowed and just asks whether there is a ramp.
    if (!from)
        return S_FALSE;
    if (to) {
        *to = *from;
        to->valid = 1;
    }
    return S_OK;
}

}  // namespace

// ---- Conversions and ramps --------------------------------------------------------------------------

LONG VolumeToDirectSound(float volume)
{
    if (volume < kSilent)
        return DSBVOLUME_MIN;
    // A DirectSound buffer can be attenuated but not amplified, so a gain above 1, whose logarithm
    // is positive, is cut to 0 units.
    return std::max<LONG>(DSBVOLUME_MIN, std::min<LONG>(0, Log6Units(volume)));
}

float VolumeFromDirectSound(LONG volume)
{
    if (volume <= DSBVOLUME_MIN)
        return 0.0f;
    if (volume == 0)
        return 1.0f;
    return Pow6Units(volume);
}

LONG PanToDirectSound(float pan)
{
    // Pan is an attenuation of the opposite channel. At -0.5 the right side keeps a gain of 0.5,
    // which gives -600; at 0.5 the mirrored case gives +600. At -1 and 1 nothing is left to take a
    // logarithm of, so the DirectSound end values are used.
    if (pan < 0.0f) {
        const float y = 1.0f + pan;
        return y < kSilent ? DSBPAN_LEFT : Log6Units(y);
    }
    const float y = 1.0f - pan;
    return y < kSilent ? DSBPAN_RIGHT : -Log6Units(y);
}

float PanFromDirectSound(LONG pan)
{
    // Reuses the volume conversion on the attenuated side: -600 gives 0.5 - 1 = -0.5. The left end
    // value equals DSBVOLUME_MIN, so it comes back as exactly -1.
    if (pan < 0)
        return VolumeFromDirectSound(pan) - 1.0f;
    return 1.0f - VolumeFromDirectSound(-pan);
}

bool VoiceRamp::Setup(float s, float t, DWORD durationMs, DWORD elapsedMs)
{
    // A zero duration is refused before any field changes, as both evaluators divide by it.
    // InstallRamp turns this into E_INVALIDARG.
    if (durationMs == 0)
        return false;
    start = s;
    target = t;
    duration = durationMs;
    elapsed = elapsedMs;
    valid = 1;
    cached = 0;
    return true;
}

void VoiceRamp::Advance(DWORD ms)
{
    // The sum is widened and held at the largest DWORD. A wrapped value would make a finished ramp
    // start over.
    const uint64_t e = static_cast<uint64_t>(elapsed) + ms;
    elapsed = e > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(e);
    cached = 0;
}

// Follows half a sine wave, so the fade starts and ends gently. From 0 to 1 over 1000 ms, 250 ms
// gives about 0.146 and 500 ms gives 0.5. The result is kept until Setup or Advance clears the
// cached flag.
float EvaluateVolumeRamp(VoiceRamp& r)
{
    if (!r.cached) {
        // At the end the target is taken as it stands, so rounding in the sine cannot leave the
        // value slightly off.
        if (r.start == r.target || r.elapsed >= r.duration)
            r.current = r.target;
        else if (r.elapsed == 0)
            r.current = r.start;
        else
            r.current = r.start + (r.target - r.start) * 0.5f *
                                      (1.0f + std::sin(kPi * static_cast<float>(r.elapsed) / r.duration - kHalfPi));
        r.cached = 1;
    }
    return r.current;
}

// The straight-line form: 250 of 1000 ms from 0 to 1 gives 0.25. It shares the cached value with
// the sine form, so one ramp must keep to one of the two evaluators.
float EvaluateLinearRamp(VoiceRamp& r)
{
    if (!r.cached) {
        if (r.start == r.target || r.elapsed >= r.duration)
            r.current = r.target;
        else if (r.elapsed == 0)
            r.current = r.start;
        else
            r.current = r.start + (r.target - r.start) * static_cast<float>(r.elapsed) / static_cast<float>(r.duration);
        r.cached = 1;
    }
    return r.current;
}

DWORD EvaluateFrequencyRamp(VoiceRamp& r) { return static_cast<DWORD>(EvaluateLinearRamp(r)); }

HRESULT ConvertMsToBytes(DWORD ms, DWORD frequency, WORD align, DWORD* bytes)
{
    if (!bytes)
        return E_POINTER;
    if (frequency == 0 || align == 0)
        return E_FAIL;
    // Multiplied in 64 bits before dividing: 500 ms at 44100 Hz with 4-byte blocks is 88200 bytes.
    // A result too large for a DWORD is held at its maximum.
    const uint64_t b = static_cast<uint64_t>(align) * frequency * ms / 1000u;
    *bytes = b >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(b);
    return S_OK;
}

// Rounds down, as the opposite conversion does, so a round trip can lose a millisecond: 1 ms at
// 22050 Hz with 2-byte blocks is 44 bytes, which convert back to 0 ms.
HRESULT ConvertBytesToMs(DWORD bytes, DWORD frequency, WORD align, DWORD* ms)
{
    if (!ms)
        return E_POINTER;
    if (frequency == 0 || align == 0)
        return E_FAIL;
    // Widened: positions of more than 4,294,967 bytes convert exactly.
    *ms = static_cast<DWORD>(static_cast<uint64_t>(bytes) * 1000u / (static_cast<uint64_t>(align) * frequency));
    return S_OK;
}

// ---- Shared voice ---------------------------------------------------------------------------------------

CBufferVoice::~CBufferVoice()
{
    // Must come before the loop: DeleteRamps parks ramps in free spare slots, and these would leak
    // if the spares had been emptied first.
    DeleteRamps();
    for (VoiceRamp*& r : m_pSpareRamps) {
        delete r;
        r = nullptr;
    }
}

HRESULT CBufferVoice::Update(DWORD e, int32_t* state)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    // Counted before the switch, so the timeouts below already include this step.
    AdvanceStateTime(e);
    HRESULT result = S_OK;
    DWORD status = 0;
    switch (m_iState) {
    case VOICE_IDLE:
    case VOICE_PAUSED: break;
    case VOICE_PLAYING: {
        // A failure here is returned but leaves the state alone; the caller still gets the current
        // state.
        if (result = FeederCheck(); FAILED(result))
            break;
        const HRESULT hr = m_pBuffer->GetStatus(&status);
        result = PlayingStep(e, hr, status);
        break;
    }
    case VOICE_STOPPING: {
        // Gives up waiting for the buffer to report its end, so a voice cannot hang in the
        // stopping state.
        if (m_nStateMs > VOICE_STATE_TIMEOUT_MS) {
            SetState(VOICE_IDLE);
            break;
        }
        if (result = FeederCheck(); FAILED(result))
            break;
        const HRESULT hr = m_pBuffer->GetStatus(&status);
        if (BufferLost(hr, status) || (SUCCEEDED(hr) && !(status & DSBSTATUS_PLAYING)))
            SetState(VOICE_IDLE);
        else if (FAILED(hr))
            result = hr;
        break;
    }
    case VOICE_STARTING: {
        // A start that takes too long becomes a stop. StopLocked restarts the state clock, so the
        // stop gets its own full timeout.
        if (m_nStateMs > VOICE_STATE_TIMEOUT_MS) {
            result = StopLocked();
            break;
        }
        if (result = FeederCheck(); FAILED(result))
            break;
        const HRESULT hr = m_pBuffer->GetStatus(&status);
        if (BufferLost(hr, status))
            result = RecoverLostBuffer();
        else if (FAILED(hr))
            result = hr;
        else if (status & DSBSTATUS_PLAYING)
            SetState(VOICE_PLAYING);
        break;
    }
    default: result = E_FAIL; break;
    }
    // This is the raw state. During a pause fade it still says playing, while GetState already
    // answers paused.
    if (state)
        *state = m_iState;
    return result;
}

// Hands out a spare ramp, reset to its defaults, before it turns to the heap. The caller owns the
// result, which is null when memory runs out.
VoiceRamp* CBufferVoice::TakeRamp()
{
    for (VoiceRamp*& r : m_pSpareRamps)
        if (r) {
            VoiceRamp* taken = r;
            r = nullptr;
            *taken = VoiceRamp{};
            return taken;
        }
    return new (std::nothrow) VoiceRamp();
}

// Parks the ramp in a free spare slot and frees it when all are taken. Either way the caller's
// pointer becomes null, so a second call does nothing.
void CBufferVoice::DeleteRamp(VoiceRamp*& slot)
{
    if (!slot)
        return;
    for (VoiceRamp*& r : m_pSpareRamps)
        if (!r) {
            r = slot;
            slot = nullptr;
            return;
        }
    delete slot;
    slot = nullptr;
}

// Takes ownership of the new ramp. S_FALSE tells the caller that a running ramp was cut off.
HRESULT CBufferVoice::ReplaceRamp(VoiceRamp*& slot, VoiceRamp* ramp)
{
    const bool had = slot != nullptr;
    DeleteRamp(slot);
    slot = ramp;
    return had ? S_FALSE : S_OK;
}

void CBufferVoice::DeleteRamps()
{
    DeleteRamp(m_pVolumeRamp);
    DeleteRamp(m_pPanRamp);
    DeleteRamp(m_pFrequencyRamp);
    DeleteRamp(m_pPauseFade);
    DeleteRamp(m_pResumeFade);
}

void CBufferVoice::SetState(int32_t state)
{
    // Setting the same state again must not restart the clock, or a timeout might never be
    // reached.
    if (state != m_iState)
        m_nStateMs = 0;
    m_iState = state;
}

void CBufferVoice::AdvanceStateTime(DWORD ms)
{
    const uint64_t t = static_cast<uint64_t>(m_nStateMs) + ms;
    m_nStateMs = t > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(t);
}

HRESULT CBufferVoice::ReadBufferVolume(float* volume)
{
    LONG v = 0;
    HRESULT hr = m_pBuffer->GetVolume(&v);
    if (SUCCEEDED(hr))
        *volume = VolumeFromDirectSound(v);
    return hr;
}

HRESULT CBufferVoice::WriteBufferVolume(float volume) { return m_pBuffer->SetVolume(VolumeToDirectSound(volume)); }

HRESULT CBufferVoice::OpenRecordBuffer(CSoundBuffer* record, IDirectSoundBuffer8** buffer, DSBCAPS* caps,
                                       WAVEFORMATEX* format)
{
    *buffer = nullptr;
    IDirectSoundBuffer8* b = nullptr;
    // The reference obtained here is released on failure and passes to the caller on success;
    // *buffer stays null until all the queries have worked.
    HRESULT hr = record->QueryBuffer8(&b);
    if (FAILED(hr))
        return hr;
    *caps = DSBCAPS{};
    caps->dwSize = sizeof *caps;
    *format = WAVEFORMATEX{};
    DWORD formatSize = 0;
    hr = b->Stop();
    if (SUCCEEDED(hr))
        hr = b->GetCaps(caps);
    // The first call only asks for the format's size. The second reads the fixed 18 bytes and
    // leaves out any extra bytes, which this voice does not use.
    if (SUCCEEDED(hr))
        hr = b->GetFormat(nullptr, 0, &formatSize);
    if (SUCCEEDED(hr))
        hr = formatSize >= sizeof *format ? b->GetFormat(format, sizeof *format, nullptr) : E_FAIL;
    if (FAILED(hr)) {
        b->Release();
        return hr;
    }
    *buffer = b;
    return S_OK;
}

void CBufferVoice::AdoptBuffer(IDirectSoundBuffer8* buffer, const DSBCAPS& caps, const WAVEFORMATEX& format)
{
    Rebind(m_pBuffer, buffer);
    m_nBufferBytes = caps.dwBufferBytes;
    m_nDefaultFrequency = format.nSamplesPerSec;
    m_nBlockAlign = format.nBlockAlign;
    m_nPriority = 0;
    m_bLoop = FALSE;
}

HRESULT CBufferVoice::StopLocked()
{
    // Ramps and the auto-stop mask go even when the voice is already idle or stopping, so neither
    // can act on a later start.
    DeleteRamps();
    m_nAutoStop = 0;
    if (m_iState == VOICE_IDLE || m_iState == VOICE_STOPPING)
        return S_FALSE;
    // Set before the buffer is halted: should that fail, the timeout in Update still brings the
    // voice to idle.
    SetState(VOICE_STOPPING);
    m_nStateMs = 0;
    return HaltBuffer(true);
}

HRESULT CBufferVoice::Stop()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    return StopLocked();
}

HRESULT CBufferVoice::PauseNowLocked()
{
    // A resume fade cut short would leave the buffer at a half-raised volume, so the full one is
    // written back first.
    if (m_pResumeFade) {
        WriteBufferVolume(m_pResumeFade->target);
        DeleteRamp(m_pResumeFade);
    }
    if (m_iState == VOICE_PAUSED)
        return S_FALSE;
    if (m_iState == VOICE_STARTING || m_iState == VOICE_PLAYING) {
        if (HRESULT hr = HaltBuffer(false); FAILED(hr))
            return hr;
    }
    SetState(VOICE_PAUSED);
    return S_OK;
}

HRESULT CBufferVoice::Pause(DWORD fadeMs)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    // A fade makes sense only while the sound runs or is starting; otherwise the pause takes
    // effect at once.
    if (fadeMs == 0 || (m_iState != VOICE_STARTING && m_iState != VOICE_PLAYING))
        return PauseNowLocked();
    float v = 0.0f;
    if (HRESULT hr = ReadBufferVolume(&v); FAILED(hr))
        return hr;
    auto* fade = TakeRamp();
    if (!fade)
        return E_OUTOFMEMORY;
    // The start value doubles as the memory of the volume to restore. The state stays as it is
    // until RampStep finds the fade done.
    fade->Setup(v, 0.0f, fadeMs, 0);
    ReplaceRamp(m_pPauseFade, fade);
    return S_OK;
}

HRESULT CBufferVoice::ResumeNowLocked()
{
    // Calls off a fade that has not finished. The voice never left its playing or starting state,
    // so the old volume is all that has to come back, and S_FALSE follows.
    if (m_pPauseFade) {
        WriteBufferVolume(m_pPauseFade->start);
        DeleteRamp(m_pPauseFade);
    }
    if (m_iState == VOICE_STARTING || m_iState == VOICE_PLAYING)
        return S_FALSE;
    if (m_iState == VOICE_PAUSED)
        return Start();
    return E_FAIL;
}

HRESULT CBufferVoice::Resume(DWORD fadeMs)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    if (fadeMs > 0 && m_iState == VOICE_PAUSED) {
        float v = 0.0f;
        if (HRESULT hr = ReadBufferVolume(&v); FAILED(hr))
            return hr;
        auto* fade = TakeRamp();
        if (!fade)
            return E_OUTOFMEMORY;
        fade->Setup(0.0f, v, fadeMs, 0);
        // Muted before the start below, so that no moment of full volume is heard before the first
        // fade step.
        if (HRESULT hr = m_pBuffer->SetVolume(DSBVOLUME_MIN); FAILED(hr)) {
            DeleteRamp(fade);
            return hr;
        }
        ReplaceRamp(m_pResumeFade, fade);
    }
    return ResumeNowLocked();
}

HRESULT CBufferVoice::SetAutoStop(DWORD mask)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    const DWORD old = m_nAutoStop;
    // RampStep reads this mask to decide when finished ramps end the sound; StopLocked clears it.
    m_nAutoStop = mask;
    return old != 0 ? S_FALSE : S_OK;
}

HRESULT CBufferVoice::GetState(int32_t* state)
{
    return ReadWhenReady(state, [&]() -> HRESULT {
        *state = m_pPauseFade ? VOICE_PAUSED : m_iState;
        return S_OK;
    });
}

HRESULT CBufferVoice::GetAutoStop(DWORD* mask)
{
    return ReadWhenReady(mask, [&]() -> HRESULT {
        *mask = m_nAutoStop;
        return m_nAutoStop ? S_OK : S_FALSE;
    });
}

HRESULT CBufferVoice::SetPositionMs(DWORD ms)
{
    return WhenReady([&]() -> HRESULT {
        DWORD bytes = 0;
        if (ms != 0)
            if (HRESULT hr = MsToBytes(ms, &bytes); FAILED(hr))
                return hr;
        return SetPositionBytes(bytes);
    });
}

HRESULT CBufferVoice::GetPositionMs(DWORD* ms)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!ms)
        return E_POINTER;
    DWORD bytes = 0;
    if (HRESULT hr = GetPositionBytes(&bytes); FAILED(hr))
        return hr;
    if (bytes == 0) {
        *ms = 0;
        return S_OK;
    }
    return BytesToMs(bytes, ms);
}

// Goes by the rate ReadFrequency reports and not by the default rate, so times follow the pitch:
// with 4-byte blocks, 88200 bytes are 500 ms at 44100 Hz but 250 ms at 88200 Hz.
HRESULT CBufferVoice::MsToBytes(DWORD ms, DWORD* bytes)
{
    DWORD f = 0;
    if (HRESULT hr = ReadFrequency(&f); FAILED(hr))
        return hr;
    return ConvertMsToBytes(ms, f, m_nBlockAlign, bytes);
}

HRESULT CBufferVoice::BytesToMs(DWORD bytes, DWORD* ms)
{
    DWORD f = 0;
    if (HRESULT hr = ReadFrequency(&f); FAILED(hr))
        return hr;
    return ConvertBytesToMs(bytes, f, m_nBlockAlign, ms);
}

HRESULT CBufferVoice::SetPriority(DWORD priority)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    if (priority == m_nPriority)
        return S_OK;
    m_nPriority = priority;
    // DirectSound takes the priority as an argument of Play, so a running voice is started again
    // to pass the new one on.
    if (m_iState == VOICE_STARTING || m_iState == VOICE_PLAYING)
        return Start();
    return S_OK;
}

HRESULT CBufferVoice::GetPriority(DWORD* priority)
{
    return ReadWhenReady(priority, [&]() -> HRESULT {
        *priority = m_nPriority;
        return S_OK;
    });
}

HRESULT CBufferVoice::GetLoop(BOOL* loop)
{
    return ReadWhenReady(loop, [&]() -> HRESULT {
        *loop = m_bLoop;
        return S_OK;
    });
}

HRESULT CBufferVoice::SetVolume(float volume)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    volume = Clamp(volume, 0.0f, 1.0f);
    // A running fade owns the volume. The request is dropped, not stored for later, and S_FALSE
    // says so.
    if (m_pVolumeRamp || m_pPauseFade || m_pResumeFade)
        return S_FALSE;
    return WriteBufferVolume(volume);
}

HRESULT CBufferVoice::GetVolume(float* volume)
{
    return ReadWhenReady(volume, [&]() -> HRESULT { return ReadBufferVolume(volume); });
}

// Answers the volume the sound has apart from a temporary fade. With an auto-stop fade-out from
// 0.8 that has reached 0.3, it gives 0.8. A plain volume ramp is no such fade, so there the
// buffer's present value counts.
HRESULT CBufferVoice::GetBaseVolume(float* volume)
{
    return ReadWhenReady(volume, [&]() -> HRESULT {
        if (m_pResumeFade)
            *volume = m_pResumeFade->target;
        else if (m_pPauseFade)
            *volume = m_pPauseFade->start;
        else if (m_pVolumeRamp && (m_nAutoStop & VOICE_AUTOSTOP_VOLUME))
            *volume = m_pVolumeRamp->start;
        else
            return ReadBufferVolume(volume);
        return S_OK;
    });
}

// Shared by the three ramp methods; readStart fetches the value to begin from. The slot is touched
// only after every step has worked, so a failed call leaves the earlier ramp running.
HRESULT CBufferVoice::InstallRamp(::VoiceRamp*& slot, float target, DWORD ms, HRESULT (CBufferVoice::*readStart)(float*))
{
    CSingleLock lock(&m_Lock, TRUE);
    auto* ramp = TakeRamp();
    if (!ramp)
        return E_OUTOFMEMORY;
    float start = 0.0f;
    HRESULT hr = ReadyCheck();
    if (SUCCEEDED(hr))
        hr = (this->*readStart)(&start);
    if (SUCCEEDED(hr) && !ramp->Setup(start, target, ms, 0))
        hr = E_INVALIDARG;
    if (FAILED(hr)) {
        DeleteRamp(ramp);
        return hr;
    }
    return ReplaceRamp(slot, ramp);
}

HRESULT CBufferVoice::ReadBufferPan(float* pan)
{
    LONG p = 0;
    HRESULT hr = m_pBuffer->GetPan(&p);
    if (SUCCEEDED(hr))
        *pan = PanFromDirectSound(p);
    return hr;
}

HRESULT CBufferVoice::ReadFrequencyValue(float* hz)
{
    DWORD f = 0;
    HRESULT hr = ReadFrequency(&f);
    if (SUCCEEDED(hr))
        *hz = static_cast<float>(f);
    return hr;
}

HRESULT CBufferVoice::VolumeRamp(float target, DWORD ms)
{
    return InstallRamp(m_pVolumeRamp, Clamp(target, 0.0f, 1.0f), ms, &CBufferVoice::GetBaseVolume);
}

HRESULT CBufferVoice::GetVolumeRamp(::VoiceRamp* ramp)
{
    return WhenReady([&]() -> HRESULT { return CopyRamp(m_pVolumeRamp, ramp); });
}

HRESULT CBufferVoice::CancelVolumeRamp()
{
    return WhenReady([&]() -> HRESULT {
        // The buffer keeps the last value written. The auto-stop mask stays too: with its volume
        // bit set, RampStep finds no volume ramp and asks for a stop.
        DeleteRamp(m_pVolumeRamp);
        return S_OK;
    });
}

HRESULT CBufferVoice::SetPan(float pan)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    pan = Clamp(pan, -1.0f, 1.0f);
    if (m_pPanRamp)
        return S_FALSE;
    return m_pBuffer->SetPan(PanToDirectSound(pan));
}

HRESULT CBufferVoice::GetPan(float* pan)
{
    return ReadWhenReady(pan, [&]() -> HRESULT { return ReadBufferPan(pan); });
}

HRESULT CBufferVoice::PanRamp(float target, DWORD ms)
{
    return InstallRamp(m_pPanRamp, Clamp(target, -1.0f, 1.0f), ms, &CBufferVoice::ReadBufferPan);
}

HRESULT CBufferVoice::GetPanRamp(::VoiceRamp* ramp)
{
    return WhenReady([&]() -> HRESULT { return CopyRamp(m_pPanRamp, ramp); });
}

HRESULT CBufferVoice::CancelPanRamp()
{
    return WhenReady([&]() -> HRESULT {
        DeleteRamp(m_pPanRamp);
        return S_OK;
    });
}

namespace {

DWORD ClampRate(DWORD hz)
{
    if (hz < g_SoundMinRate)
        return g_SoundMinRate;
    return hz > g_SoundMaxRate ? g_SoundMaxRate : hz;
}

}  // namespace

HRESULT CBufferVoice::SetFrequency(DWORD hz)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    hz = ClampRate(hz);
    if (m_pFrequencyRamp)
        return S_FALSE;
    return ApplyFrequency(hz);
}

HRESULT CBufferVoice::ResetFrequency()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    // Unlike SetFrequency, this counts a running ramp as a failure and not as S_FALSE.
    if (m_pFrequencyRamp)
        return E_FAIL;
    // DSBFREQUENCY_ORIGINAL is 0, a special value that ClampRate would raise to the minimum rate,
    // so it is passed on unclamped.
    return ApplyFrequency(DSBFREQUENCY_ORIGINAL);
}

HRESULT CBufferVoice::GetFrequency(DWORD* hz)
{
    return ReadWhenReady(hz, [&]() -> HRESULT { return ReadFrequency(hz); });
}

HRESULT CBufferVoice::GetDefaultFrequency(DWORD* hz)
{
    return ReadWhenReady(hz, [&]() -> HRESULT {
        *hz = m_nDefaultFrequency;
        return S_OK;
    });
}

HRESULT CBufferVoice::FrequencyRamp(DWORD target, DWORD ms)
{
    return InstallRamp(m_pFrequencyRamp, static_cast<float>(ClampRate(target)), ms, &CBufferVoice::ReadFrequencyValue);
}

HRESULT CBufferVoice::GetFrequencyRamp(::VoiceRamp* ramp)
{
    return WhenReady([&]() -> HRESULT { return CopyRamp(m_pFrequencyRamp, ramp); });
}

HRESULT CBufferVoice::CancelFrequencyRamp()
{
    return WhenReady([&]() -> HRESULT {
        DeleteRamp(m_pFrequencyRamp);
        return S_OK;
    });
}

HRESULT CBufferVoice::GetLengthMs(DWORD* ms)
{
    return ReadWhenReady(ms, [&]() -> HRESULT {
        DWORD bytes = 0;
        if (HRESULT hr = ReadLength(&bytes); FAILED(hr))
            return hr;
        if (bytes == 0) {
            *ms = 0;
            return S_OK;
        }
        return BytesToMs(bytes, ms);
    });
}

// Advances the ramps by e milliseconds and writes the results; the lock must be held. A pause fade
// comes first, then a resume fade, and while either runs the other ramps stand still.
HRESULT CBufferVoice::RampStep(DWORD e)
{
    if (m_pPauseFade) {
        m_pPauseFade->Advance(e);
        if (m_pPauseFade->Done()) {
            // Copied out first, because the ramp is gone after the next line. The volume is
            // written back only after the pause, so the sound does not flare up at the end of the
            // fade.
            const float before = m_pPauseFade->start;
            DeleteRamp(m_pPauseFade);
            PauseNowLocked();
            // Resumed later, the sound has its old volume again.
            WriteBufferVolume(before);
        } else {
            WriteBufferVolume(EvaluateVolumeRamp(*m_pPauseFade));
        }
        return S_OK;
    }
    if (m_pResumeFade) {
        m_pResumeFade->Advance(e);
        WriteBufferVolume(EvaluateVolumeRamp(*m_pResumeFade));
        if (m_pResumeFade->Done())
            DeleteRamp(m_pResumeFade);
        return S_OK;
    }
    // Collects the auto-stop bits whose ramp has just finished or is not there. One bit is enough
    // to stop the voice below.
    DWORD request = 0;
    if (m_pVolumeRamp) {
        m_pVolumeRamp->Advance(e);
        // A finished fade-out stops the voice at once, whatever the pan and frequency ramps still
        // have to do. As with the pause, the old volume returns after the stop.
        if (m_pVolumeRamp->Done() && (m_nAutoStop & VOICE_AUTOSTOP_VOLUME)) {
            const float before = m_pVolumeRamp->start;
            HRESULT hr = StopLocked();
            WriteBufferVolume(before);  // the volume before the fade-out
            return hr;
        }
        WriteBufferVolume(EvaluateVolumeRamp(*m_pVolumeRamp));
        if (m_pVolumeRamp->Done())
            DeleteRamp(m_pVolumeRamp);
    } else {
        // With the bit set and no volume ramp there is nothing to wait for, so the stop is due
        // now.
        request |= m_nAutoStop & VOICE_AUTOSTOP_VOLUME;
    }
    if (m_pPanRamp) {
        m_pPanRamp->Advance(e);
        m_pBuffer->SetPan(PanToDirectSound(EvaluateLinearRamp(*m_pPanRamp)));
        // The final value has been written by now, so the ramp can go and the buffer stays at the
        // target.
        if (m_pPanRamp->Done()) {
            DeleteRamp(m_pPanRamp);
            request |= m_nAutoStop & VOICE_AUTOSTOP_PAN;
        }
    } else {
        request |= m_nAutoStop & VOICE_AUTOSTOP_PAN;
    }
    if (m_pFrequencyRamp) {
        m_pFrequencyRamp->Advance(e);
        m_pBuffer->SetFrequency(EvaluateFrequencyRamp(*m_pFrequencyRamp));
        if (m_pFrequencyRamp->Done()) {
            DeleteRamp(m_pFrequencyRamp);
            request |= m_nAutoStop & VOICE_AUTOSTOP_FREQUENCY;
        }
    } else {
        request |= m_nAutoStop & VOICE_AUTOSTOP_FREQUENCY;
    }
    return request ? StopLocked() : S_OK;
}
