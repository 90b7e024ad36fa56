/*
 * Plays a sound that lies complete in one buffer and keeps its wave source, so that the data can
 * be written again after a buffer loss. CreateFromSource and CloneInto each build a buffer record
 * and a wave source and pass both to Attach, which makes them the voice's own. Play and SetLoop go
 * through Start, which leaves the voice in the starting state; the shared Update then drives
 * PlayingStep while the voice plays. Functions that work on a voice's buffer or state run under
 * its lock, taken by themselves or by their caller.
 */
#include "sound/static_voice.h"

#include <cstring>
#include <new>

namespace {

// When no hardware voice is free, these flags let DirectSound end a playing buffer of lowest
// priority, the one with the least time left among equals. They need a buffer made with
// DSBCAPS_LOCDEFER.
constexpr DWORD kPlayFlags = DSBPLAY_TERMINATEBY_TIME | DSBPLAY_TERMINATEBY_PRIORITY;

// A loss shows either as the error of the status call or as a bit in a status that was read; after
// a failed call the status bits are not looked at.
bool IsLost(HRESULT hr, DWORD status) { return hr == DSERR_BUFFERLOST || (SUCCEEDED(hr) && (status & DSBSTATUS_BUFFERLOST)); }

}  // namespace

CStaticVoice::~CStaticVoice()
{
    CSingleLock lock(&m_Lock, TRUE);
    ReleaseAll();
}

// Caller holds the lock. Pointers are nulled because the object may live on: MoveTo empties its
// target this way before filling it.
void CStaticVoice::ReleaseAll()
{
    if (m_pBuffer)
        m_pBuffer->Stop();
    SafeRelease(m_pBuffer);
    delete m_pRecord;
    m_pRecord = nullptr;
    delete m_pSource;
    m_pSource = nullptr;
    DeleteRamps();
}

HRESULT CStaticVoice::IsReady()
{
    CSingleLock lock(&m_Lock, TRUE);
    return ReadyCheck();
}

HRESULT CStaticVoice::Fill(IDirectSoundBuffer* buffer, CWaveSource* source)
{
    if (HRESULT hr = source->Seek(0); FAILED(hr)) {
        // An empty sound has no position 0: the buffer is silence.
        DWORD size = 1;
        if (FAILED(source->GetSize(&size)) || size != 0)
            return hr;
    }
    CSoundBufferLock lock(buffer);
    if (HRESULT hr = lock.LockAll(); FAILED(hr))
        return hr;
    DWORD read = 0;
    DWORD size = 0;
    source->GetSize(&size);
    if (size) {
        if (HRESULT hr = source->Read(lock.GetPart(0), lock.GetPartSize(0), &read); FAILED(hr))
            return hr;
    }
    // Silence is 0x80 in unsigned 8-bit PCM and 0 in signed wider samples. With a part of 1000
    // bytes and 900 read, the last 100 are set.
    if (read < lock.GetPartSize(0)) {
        WORD bits = 0;
        if (SUCCEEDED(source->GetBitsPerSample(&bits)))
            std::memset(static_cast<BYTE*>(lock.GetPart(0)) + read, bits == 8 ? 0x80 : 0,
                        lock.GetPartSize(0) - read);
    }
    return lock.Unlock();
}

HRESULT CStaticVoice::RestoreAndRefill()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    return RecoverLostBuffer();
}

HRESULT CStaticVoice::Start()
{
    HRESULT hr = m_pBuffer->Play(0, m_nPriority, kPlayFlags | (m_bLoop ? DSBPLAY_LOOPING : 0));
    if (hr == DSERR_BUFFERLOST) {
        // Restored and refilled; playback is not asked for again: the voice
        // waits in the starting state and gives up after its time-out.
        hr = m_pBuffer->Restore();
        if (SUCCEEDED(hr))
            hr = Fill(m_pBuffer, m_pSource);
    }
    // After a successful restore and refill hr is a success code too, so that path also ends in
    // the starting state.
    SetState(SUCCEEDED(hr) ? VOICE_STARTING : VOICE_IDLE);
    return hr;
}

HRESULT CStaticVoice::HaltBuffer(bool rewind)
{
    HRESULT hr = m_pBuffer->Stop();
    // A pause keeps the play position, so the rewind is optional; it is skipped when the stop
    // fails.
    if (FAILED(hr) || !rewind)
        return hr;
    return m_pBuffer->SetCurrentPosition(0);
}

HRESULT CStaticVoice::Play()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    if (m_iState == VOICE_STARTING || m_iState == VOICE_PLAYING)
        return S_FALSE;
    // Playback begins at the start of the sound even from the paused state; continuing from the
    // old position is Resume's job.
    if (HRESULT hr = m_pBuffer->SetCurrentPosition(0); FAILED(hr))
        return hr;
    return Start();
}

HRESULT CStaticVoice::SetPositionBytes(DWORD bytes)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    // Beyond the end a looping voice wraps: position 2500 in a buffer of 1000 bytes becomes 500.
    // The zero check keeps the modulo from dividing by 0.
    if (bytes > m_nBufferBytes)
        bytes = m_bLoop && m_nBufferBytes ? bytes % m_nBufferBytes : m_nBufferBytes;
    return m_pBuffer->SetCurrentPosition(bytes);
}

HRESULT CStaticVoice::GetPositionBytes(DWORD* bytes)
{
    return ReadWhenReady(bytes, [&]() -> HRESULT { return m_pBuffer->GetCurrentPosition(bytes, nullptr); });
}

HRESULT CStaticVoice::SetLoop(BOOL loop)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    if ((loop != 0) == (m_bLoop != 0))
        return S_OK;
    m_bLoop = loop != 0;
    // DirectSound takes the looping flag only in its Play call, so a running buffer is played
    // again with the new flags. It goes on from its current position, while the voice returns to
    // the starting state until an update sees it playing.
    if (m_iState == VOICE_STARTING || m_iState == VOICE_PLAYING)
        return Start();
    return S_OK;
}

HRESULT CStaticVoice::GetLengthBytes(DWORD* bytes)
{
    // This is the size of the sound data, which can be smaller than m_nBufferBytes when Fill had
    // to pad with silence.
    return ReadWhenReady(bytes, [&]() -> HRESULT { return m_pSource->GetSize(bytes); });
}

bool CStaticVoice::BufferLost(HRESULT statusResult, DWORD status) const { return IsLost(statusResult, status); }

HRESULT CStaticVoice::RecoverLostBuffer()
{
    HRESULT hr = m_pBuffer->Restore();
    if (SUCCEEDED(hr))
        hr = Fill(m_pBuffer, m_pSource);
    return hr;
}

HRESULT CStaticVoice::PlayingStep(DWORD e, HRESULT statusResult, DWORD status)
{
    if (IsLost(statusResult, status)) {
        const HRESULT hr = RecoverLostBuffer();
        // The refilled buffer is not resumed; the voice stops as if the sound had ended.
        return FAILED(hr) ? hr : StopLocked();
    }
    if (FAILED(statusResult))
        return statusResult;
    if (status & DSBSTATUS_PLAYING)
        return RampStep(e);
    return StopLocked();  // the sound has ended
}

// On each failure the holders keep their pointers, so the caller still owns and deletes both
// objects. On success they are nulled and the voice owns them.
HRESULT CStaticVoice::Attach(CStaticVoice* voice, CSoundBuffer** record, CWaveSource** source, bool fill)
{
    if (!voice || !record || !*record || !source || !*source)
        return E_POINTER;
    if (!(*record)->m_pBuffer)
        return CO_E_NOTINITIALIZED;
    if (HRESULT hr = (*source)->IsReady(); FAILED(hr))
        return hr;
    IDirectSoundBuffer8* buffer = nullptr;
    DSBCAPS caps;
    WAVEFORMATEX format;
    HRESULT hr = OpenRecordBuffer(*record, &buffer, &caps, &format);
    if (FAILED(hr))
        return hr;
    // A buffer that could not be filled is not taken: the failure is
    // reported, and the voice stays as it was.
    if (fill && FAILED(hr = Fill(buffer, *source))) {
        buffer->Release();
        return hr;
    }
    // Locked only after opening and filling, so the voice can go on playing its old sound until
    // the new buffer is ready.
    CSingleLock lock(&voice->m_Lock, TRUE);
    if (voice->Ready())
        voice->StopLocked();
    delete voice->m_pRecord;
    voice->m_pRecord = *record;
    *record = nullptr;
    delete voice->m_pSource;
    voice->m_pSource = *source;
    *source = nullptr;
    voice->AdoptBuffer(buffer, caps, format);
    // Gives up the reference obtained from OpenRecordBuffer; the voice counts its own.
    buffer->Release();
    return S_OK;
}

HRESULT CStaticVoice::CreateFromSource(CWaveSource* source, DWORD flags, CStaticVoice* voice, IDirectSound8* device,
                                       const GUID& algorithm)
{
    if (!source || !voice)
        return E_POINTER;
    // The voice deletes its source, so it gets a clone and the caller's object stays untouched.
    CWaveSource* clone = nullptr;
    HRESULT hr = source->Clone(&clone);
    if (FAILED(hr))
        return hr;
    auto* record = new (std::nothrow) CSoundBuffer();
    if (!record) {
        delete clone;
        return E_OUTOFMEMORY;
    }
    hr = CreateBufferForSource(clone, record, device, flags | DSBCAPS_LOCDEFER | DSBCAPS_GETCURRENTPOSITION2,
                               algorithm);
    if (SUCCEEDED(hr))
        hr = Attach(voice, &record, &clone, true);
    // After a successful Attach both pointers are null and the deletes do nothing; otherwise they
    // free what was not taken.
    delete record;
    delete clone;
    return hr;
}

HRESULT CStaticVoice::CreateFromImage(const BYTE* image, DWORD size, DWORD flags, CStaticVoice* voice,
                                      IDirectSound8* device, const GUID& algorithm)
{
    // A local source is enough, since CreateFromSource keeps only a clone of it.
    CMemoryWaveSource source;
    HRESULT hr = source.Attach(image, size);
    if (FAILED(hr))
        return hr;
    return CreateFromSource(&source, flags, voice, device, algorithm);
}

HRESULT CStaticVoice::CloneInto(CStaticVoice* source, CStaticVoice* target)
{
    if (!source || !target)
        return E_POINTER;
    CWaveSource* wave = nullptr;
    CSoundBuffer* record = nullptr;
    {
        // Held just for this block, so that Attach locks the target after the source's lock is
        // gone.
        CSingleLock lock(&source->m_Lock, TRUE);
        if (!source->Ready())
            return CO_E_NOTINITIALIZED;
        HRESULT hr = source->m_pSource->Clone(&wave);
        if (FAILED(hr))
            return hr;
        record = new (std::nothrow) CSoundBuffer();
        if (!record) {
            delete wave;
            return E_OUTOFMEMORY;
        }
        hr = CSoundBuffer::Duplicate(record, source->m_pRecord);
        if (FAILED(hr)) {
            delete record;
            delete wave;
            return hr;
        }
    }
    // No filling: the duplicated buffer shares sound memory that already holds the data. The
    // source's loop flag, priority and ramps are not carried over.
    HRESULT hr = Attach(target, &record, &wave, false);
    delete record;
    delete wave;
    return hr;
}

HRESULT CStaticVoice::Clone(CStaticVoice* source, CStaticVoice** out)
{
    if (!out)
        return E_POINTER;
    auto* voice = new (std::nothrow) CStaticVoice();
    if (!voice)
        return E_OUTOFMEMORY;
    HRESULT hr = CloneInto(source, voice);
    // On failure the half-built voice is deleted and the caller's pointer is left unchanged.
    if (FAILED(hr)) {
        delete voice;
        return hr;
    }
    *out = voice;
    return hr;
}

HRESULT CStaticVoice::MoveTo(CStaticVoice* target)
{
    if (!target || target == this)
        return E_POINTER;
    CSingleLock lock(&m_Lock, TRUE);
    CSingleLock other(&target->m_Lock, TRUE);
    // The target's old buffer, record and source must go first, or the assignments below would
    // leak them.
    target->ReleaseAll();
    target->m_pRecord = m_pRecord;
    target->m_pSource = m_pSource;
    // The buffer reference moves with the pointer, so there is no AddRef here and no Release when
    // this voice nulls its copy.
    target->m_pBuffer = m_pBuffer;
    target->m_iState = m_iState;
    target->m_nStateMs = m_nStateMs;
    target->m_nAutoStop = m_nAutoStop;
    target->m_nPriority = m_nPriority;
    target->m_bLoop = m_bLoop;
    target->m_nBufferBytes = m_nBufferBytes;
    target->m_nDefaultFrequency = m_nDefaultFrequency;
    target->m_nBlockAlign = m_nBlockAlign;
    // Swapping gives each ramp record a single owner; the spare records stay with their own
    // voices.
    std::swap(target->m_pVolumeRamp, m_pVolumeRamp);
    std::swap(target->m_pPanRamp, m_pPanRamp);
    std::swap(target->m_pFrequencyRamp, m_pFrequencyRamp);
    std::swap(target->m_pPauseFade, m_pPauseFade);
    std::swap(target->m_pResumeFade, m_pResumeFade);
    m_pRecord = nullptr;
    m_pSource = nullptr;
    m_pBuffer = nullptr;
    m_iState = VOICE_IDLE;
    m_nStateMs = m_nAutoStop = m_nPriority = m_nBufferBytes = m_nDefaultFrequency = 0;
    m_bLoop = FALSE;
    m_nBlockAlign = 0;
    return S_OK;
}

HRESULT CStaticVoice::DetachAll(CSoundBuffer** record, CWaveSource** source)
{
    if (!record || !source)
        return E_POINTER;
    CSingleLock lock(&m_Lock, TRUE);
    // The record handed out has its own buffer pointer, so releasing ours need not silence the
    // sound; it is stopped first. An empty voice hands out two nulls.
    if (m_pBuffer)
        m_pBuffer->Stop();
    SafeRelease(m_pBuffer);
    *record = m_pRecord;
    *source = m_pSource;
    m_pRecord = nullptr;
    m_pSource = nullptr;
    DeleteRamps();
    m_iState = VOICE_IDLE;
    m_nStateMs = m_nAutoStop = 0;
    return S_OK;
}
