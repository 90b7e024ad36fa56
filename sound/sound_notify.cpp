/*
 * Turns DirectSound position events into work on a worker thread: one class queues reached offsets
 * for a caller, the other keeps a two-half buffer filled from a wave source. In the first, callers
 * change the records under m_Lock, raise m_bChanged and set m_hChange; Run then rebuilds its wait
 * list and hands the positions to the buffer. In the second, Setup must succeed before Init can,
 * Init arms the events, and Run answers them by refilling a half or stopping the buffer. Seek and
 * SignalCommand reach Run through the COMMAND event, so the refill happens later, on the thread.
 */
#include "sound/sound_notify.h"

#include <cstring>

#include "sound/wave_source.h"

namespace {

// A null handle and a failed duplication both come back as nullptr, so callers test one value. The
// copy names the same kernel object but has to be closed separately.
HANDLE Duplicate(HANDLE h)
{
    HANDLE copy = nullptr;
    if (!h || !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// Nulling the handle lets a destructor run after Detach without closing it twice.
void CloseAndNull(HANDLE& h)
{
    if (h)
        CloseHandle(h);
    h = nullptr;
}

}  // namespace

// ---- Position notifications ------------------------------------------------------------------------

CSoundNotifyThread::~CSoundNotifyThread()
{
    // Stop comes first because Run uses the events and interfaces released below.
    Stop(FALSE);
    if (m_pBuffer)
        m_pBuffer->Stop();
    FreeRecords();
    CloseAndNull(m_hCallerEvent);
    CloseAndNull(m_hChange);
    SafeRelease(m_pNotify);
    SafeRelease(m_pBuffer);
}

// Takes no lock: the caller holds m_Lock or has ended the thread. Run waits on duplicates, so
// closing these handles does not disturb a wait in progress. Queued offsets go too, since they
// belong to the old positions.
void CSoundNotifyThread::FreeRecords()
{
    for (Record& r : m_Records)
        CloseHandle(r.event);
    m_Records.clear();
    m_Reached.clear();
}

HRESULT CSoundNotifyThread::Attach(IDirectSoundBuffer* buffer)
{
    if (!buffer)
        return E_POINTER;
    IDirectSoundNotify* notify = nullptr;
    HRESULT hr = buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify));
    if (FAILED(hr))
        return hr;
    CSingleLock lock(&m_Lock, TRUE);
    if (m_bAttached) {
        if (m_pBuffer)
            m_pBuffer->Stop();
        FreeRecords();
    }
    Rebind(m_pBuffer, buffer);
    SafeRelease(m_pNotify);
    // QueryInterface already returned a counted reference, so ownership moves here without an
    // AddRef.
    m_pNotify = notify;
    if (!m_bAttached) {
        m_hChange = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!m_hChange || !CreateThread(CREATE_SUSPENDED))
            return E_FAIL;
        // m_Lock is still held, so the first pass of Run blocks until m_bChanged is set below.
        ResumeThread();
    }
    m_bChanged = true;
    m_bAttached = true;
    SetEvent(m_hChange);
    return S_OK;
}

HRESULT CSoundNotifyThread::SetPositions(HANDLE callerEvent, const DWORD* offsets, DWORD count)
{
    if (!callerEvent)
        return E_HANDLE;
    if (!offsets)
        return E_POINTER;
    // Run adds the change and stop events to the positions: 60 + 2 = 62, within the 64 handles
    // WaitForMultipleObjects accepts.
    if (count == 0 || count > SOUND_NOTIFY_MAX_POSITIONS)
        return E_INVALIDARG;
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_bAttached)
        return E_PENDING;
    if (!m_pNotify)
        return E_NOINTERFACE;
    // DirectSound takes new positions only while the buffer is stopped. Run hands them over later,
    // so playback should restart only once IsSettled returns S_OK.
    m_pBuffer->Stop();
    CloseAndNull(m_hCallerEvent);
    m_hCallerEvent = Duplicate(callerEvent);
    FreeRecords();
    for (DWORD i = 0; i < count; ++i)
        m_Records.push_back({offsets[i], CreateEventA(nullptr, TRUE, FALSE, nullptr)});
    m_bChanged = true;
    SetEvent(m_hChange);
    return S_OK;
}

BOOL CSoundNotifyThread::Run()
{
    std::vector<HANDLE> waits;
    std::vector<DWORD> offsets;
    for (;;) {
        {
            CSingleLock lock(&m_Lock, TRUE);
            if (m_bChanged) {
                for (HANDLE h : waits)
                    CloseHandle(h);
                waits.clear();
                offsets.clear();
                std::vector<DSBPOSITIONNOTIFY> positions;
                for (const Record& r : m_Records) {
                    // Run waits on its own duplicates because SetPositions and Detach may close
                    // the record's handle while the thread is blocked.
                    waits.push_back(Duplicate(r.event));
                    offsets.push_back(r.offset);
                    positions.push_back({r.offset, r.event});
                }
                if (m_pNotify && !positions.empty())
                    m_pNotify->SetNotificationPositions(static_cast<DWORD>(positions.size()), positions.data());
                m_bChanged = false;
            }
        }
        std::vector<HANDLE> all = waits;
        all.push_back(m_hChange);
        all.push_back(GetStopEvent());
        // The lowest signalled index wins, so reached positions are handled before a change or a
        // stop. With three positions, 0 to 2 are positions, 3 is the change event and 4 the stop
        // event.
        const DWORD w = WaitForMultipleObjects(static_cast<DWORD>(all.size()), all.data(), FALSE, INFINITE);
        const DWORD i = w - WAIT_OBJECT_0;
        if (i < waits.size()) {
            // The event is manual reset and shared with the record's handle; left set, it would
            // wake the loop again at once.
            ResetEvent(waits[i]);
            CSingleLock lock(&m_Lock, TRUE);
            m_Reached.push_back(offsets[i]);
            if (m_hCallerEvent)
                SetEvent(m_hCallerEvent);
        } else if (i == waits.size()) {
            // The reset precedes the next look at m_bChanged, so a change made in between sets the
            // event again and is not lost.
            ResetEvent(m_hChange);
        } else {
            for (HANDLE h : waits)
                CloseHandle(h);
            // A failed wait (0xFFFFFFFF) also ends up here and returns FALSE; only the stop event
            // gives TRUE.
            return i == waits.size() + 1 ? TRUE : FALSE;
        }
    }
}

// Several offsets may be queued behind a single signal of the caller's event, so a caller should
// pop until S_FALSE.
HRESULT CSoundNotifyThread::PopOffset(DWORD* offset)
{
    if (!offset)
        return E_POINTER;
    CSingleLock lock(&m_Lock, TRUE);
    if (m_Reached.empty()) {
        *offset = 0;
        return S_FALSE;
    }
    *offset = m_Reached.front();
    m_Reached.pop_front();
    return S_OK;
}

HRESULT CSoundNotifyThread::GetOffsets(std::vector<DWORD>* offsets)
{
    if (!offsets)
        return E_POINTER;
    CSingleLock lock(&m_Lock, TRUE);
    offsets->clear();
    for (const Record& r : m_Records)
        offsets->push_back(r.offset);
    return S_OK;
}

HRESULT CSoundNotifyThread::GetEvent(HANDLE* event)
{
    if (!event)
        return E_POINTER;
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_bAttached)
        return E_PENDING;
    if (!m_hCallerEvent)
        return E_HANDLE;
    *event = Duplicate(m_hCallerEvent);
    return *event ? S_OK : E_HANDLE;
}

HRESULT CSoundNotifyThread::GetNotify(IDirectSoundNotify** notify)
{
    if (!notify)
        return E_POINTER;
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pNotify)
        return E_NOINTERFACE;
    // This reference belongs to the caller, who must Release it.
    m_pNotify->AddRef();
    *notify = m_pNotify;
    return S_OK;
}

HRESULT CSoundNotifyThread::IsSettled()
{
    CSingleLock lock(&m_Lock, TRUE);
    return m_bChanged ? E_ACCESSDENIED : S_OK;
}

HRESULT CSoundNotifyThread::IsAttached()
{
    CSingleLock lock(&m_Lock, TRUE);
    return m_bAttached ? S_OK : E_ACCESSDENIED;
}

// The buffer, its interface and m_bAttached stay, so after an earlier Attach, SetPositions can be
// called again directly. The change event makes Run drop its duplicates of the closed events.
void CSoundNotifyThread::Detach(HRESULT* stopResult)
{
    CSingleLock lock(&m_Lock, TRUE);
    const HRESULT hr = m_pBuffer ? m_pBuffer->Stop() : S_FALSE;
    if (stopResult)
        *stopResult = hr;
    CloseAndNull(m_hCallerEvent);
    FreeRecords();
    m_bChanged = true;
    if (m_hChange)
        SetEvent(m_hChange);
}

// ---- Two-half streaming ------------------------------------------------------------------------------

CBufferNotifyThread::~CBufferNotifyThread()
{
    Stop(FALSE);
    SafeRelease(m_pNotify);
    SafeRelease(m_pBuffer);
    CloseEvents();
    delete m_pSource;
}

void CBufferNotifyThread::CloseEvents()
{
    for (HANDLE& h : m_hEvents)
        CloseAndNull(h);
}

// Ownership of the source moves only on success, when *source becomes null; after any failure the
// caller still owns it and the events made so far are closed.
HRESULT CBufferNotifyThread::Setup(IDirectSoundBuffer* buffer, CWaveSource** source)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (m_pBuffer)
        return CO_E_ALREADYINITIALIZED;
    if (!buffer || !source || !*source)
        return E_POINTER;
    if (HRESULT hr = (*source)->IsReady(); FAILED(hr))
        return hr;
    IDirectSoundNotify* notify = nullptr;
    HRESULT hr = buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify));
    if (FAILED(hr))
        return hr;
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    WAVEFORMATEX format{};
    DWORD size = 0;
    WORD bits = 16;
    hr = buffer->GetCaps(&caps);
    if (SUCCEEDED(hr))
        hr = buffer->GetFormat(&format, sizeof format, nullptr);
    if (SUCCEEDED(hr))
        hr = (*source)->GetSize(&size);
    if (SUCCEEDED(hr))
        hr = (*source)->GetBitsPerSample(&bits);
    // Rules out a division by zero below and a half shorter than one frame.
    if (SUCCEEDED(hr) && (format.nBlockAlign == 0 || caps.dwBufferBytes / 2 < format.nBlockAlign))
        hr = E_INVALIDARG;
    for (HANDLE& h : m_hEvents)
        if (SUCCEEDED(hr) && !(h = CreateEventA(nullptr, TRUE, FALSE, nullptr)))
            hr = E_HANDLE;
    if (FAILED(hr)) {
        notify->Release();
        CloseEvents();
        return hr;
    }
    m_pNotify = notify;
    Rebind(m_pBuffer, buffer);
    m_pSource = *source;
    *source = nullptr;
    m_nBufferBytes = caps.dwBufferBytes;
    m_nBlockAlign = format.nBlockAlign;
    // Rounded down to whole frames so that no frame straddles the halves; the second half takes
    // the rest. With 1004 bytes and 4-byte frames, 502 becomes 500 and the second half has 504.
    m_nHalfBytes = (caps.dwBufferBytes / 2) / m_nBlockAlign * m_nBlockAlign;
    m_nBitsPerSample = bits;
    m_nDataSize = size;
    m_bLoop = FALSE;
    m_iLastEvent = -1;
    return S_OK;
}

BOOL CBufferNotifyThread::Init()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return FALSE;
    for (int i = 0; i < EVENT_COUNT; ++i)
        ResetEvent(m_hEvents[i]);
    // Notification positions can only be set on a stopped buffer.
    m_pBuffer->Stop();
    const DSBPOSITIONNOTIFY positions[3] = {
        {0, m_hEvents[HALF0]}, {m_nHalfBytes, m_hEvents[HALF1]}, {DSBPN_OFFSETSTOP, m_hEvents[STOPPED]}};
    if (FAILED(m_pNotify->SetNotificationPositions(3, positions)))
        return FALSE;
    // Makes the first wait in Run return at once, so a half is filled before any position is
    // reached.
    SetEvent(m_hEvents[COMMAND]);
    return TRUE;
}

// Called with m_Lock held, which keeps Seek and SetLoop from changing the source position or the
// loop flag during the copy.
HRESULT CBufferNotifyThread::FillHalf(int half)
{
    CSoundBufferLock lock(m_pBuffer);
    const DWORD size = half == 0 ? m_nHalfBytes : m_nBufferBytes - m_nHalfBytes;
    if (HRESULT hr = lock.Lock(half == 0 ? 0 : m_nHalfBytes, size); FAILED(hr))
        return hr;
    // Neither half runs past the end of the buffer, so the locked range does not wrap and part 0
    // covers it.
    auto* to = static_cast<BYTE*>(lock.GetPart(0));
    DWORD got = 0;
    while (got < size && !m_bExhausted) {
        DWORD read = 0;
        const HRESULT hr = m_pSource->Read(to + got, size - got, &read);
        if (FAILED(hr))
            return hr;
        got += read;
        if (hr == S_FALSE || read == 0) {
            // The size test keeps an empty looping source from seeking to its start forever.
            if (m_bLoop && m_nDataSize > 0)
                m_pSource->Seek(0);
            else
                m_bExhausted = true;
        }
    }
    m_bSilentHalf = got == 0;
    // Silence is the midpoint of the sample range: 0x80 for unsigned 8-bit samples, 0 for signed
    // ones.
    std::memset(to + got, m_nBitsPerSample == 8 ? 0x80 : 0, size - got);
    return lock.Unlock();
}

BOOL CBufferNotifyThread::Run()
{
    HANDLE waits[EVENT_COUNT + 1];
    // The handles can be copied once, since Setup refuses to replace the events while a buffer is
    // held.
    for (int i = 0; i < EVENT_COUNT; ++i)
        waits[i] = m_hEvents[i];
    waits[EVENT_COUNT] = GetStopEvent();
    for (;;) {
        const DWORD i = WaitForMultipleObjects(EVENT_COUNT + 1, waits, FALSE, INFINITE) - WAIT_OBJECT_0;
        if (i == EVENT_COUNT)
            return TRUE;
        if (i > EVENT_COUNT)
            return FALSE;
        ResetEvent(m_hEvents[i]);
        CSingleLock lock(&m_Lock, TRUE);
        m_iLastEvent = static_cast<int32_t>(i);
        switch (i) {
        // The cursor has just entered the half written last, so the other one is free to refill.
        // If the data ends inside half 1, reaching half 1 writes a silent half 0, and reaching
        // half 0 then stops the buffer, after all data has played.
        case HALF0:
        case HALF1:
            // A half of silence reached after the data: the sound is over.
            if (m_bExhausted && m_bSilentHalf) {
                m_pBuffer->Stop();
                break;
            }
            if (FAILED(FillHalf(i == HALF0 ? 1 : 0)))
                return FALSE;
            break;
        case STOPPED: break;
        // Half 0 is chosen only when both cursors are in half 1; a failed cursor query also
        // selects half 1. Moving the cursor does not start a stopped buffer.
        case COMMAND: {
            // Refill the half the cursors are not in and play from it.
            const int half = SUCCEEDED(IsHalfSafe(0)) ? 0 : 1;
            if (FAILED(FillHalf(half)))
                return FALSE;
            m_pBuffer->SetCurrentPosition(half == 0 ? 0 : m_nHalfBytes);
            break;
        }
        default: break;
        }
    }
}

void CBufferNotifyThread::Exit()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (m_pBuffer)
        m_pBuffer->Stop();
    // The positions name the events closed below, so they are withdrawn first. The source is kept,
    // and Detach can still hand it back.
    if (m_pNotify)
        m_pNotify->SetNotificationPositions(0, nullptr);
    SafeRelease(m_pNotify);
    SafeRelease(m_pBuffer);
    CloseEvents();
}

// Takes no lock and needs the buffer from Setup. With halves of 500 and 504 bytes, play 480 and
// write 520 rule out both halves, while 600 and 700 leave half 0 free.
HRESULT CBufferNotifyThread::IsHalfSafe(int half)
{
    DWORD play = 0, write = 0;
    if (HRESULT hr = m_pBuffer->GetCurrentPosition(&play, &write); FAILED(hr))
        return hr;
    const DWORD begin = half == 0 ? 0 : m_nHalfBytes;
    const DWORD end = half == 0 ? m_nHalfBytes : m_nBufferBytes;
    // The bytes from the play cursor up to the write cursor are committed.
    auto inside = [&](DWORD x) { return x >= begin && x < end; };
    if (inside(play) || inside(write))
        return E_FAIL;
    return S_OK;
}

HRESULT CBufferNotifyThread::Seek(DWORD position)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return CO_E_NOTINITIALIZED;
    if (m_nDataSize == 0)
        return E_INVALIDARG;
    // With 1000 bytes of data and 4-byte frames, 2506 becomes 506 and then 504 when looping,
    // otherwise 999 and then 996.
    if (position >= m_nDataSize)
        position = m_bLoop ? position % m_nDataSize : m_nDataSize - 1;
    position -= position % m_nBlockAlign;
    if (HRESULT hr = m_pSource->Seek(position); FAILED(hr))
        return hr;
    // Without this FillHalf would skip reading and write only silence.
    m_bExhausted = false;
    SetEvent(m_hEvents[COMMAND]);
    return S_OK;
}

// Takes effect when FillHalf next meets the end of the data. Once the data is exhausted, turning
// looping on does not revive it; that takes a Seek.
HRESULT CBufferNotifyThread::SetLoop(BOOL loop)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return CO_E_NOTINITIALIZED;
    m_bLoop = loop != 0;
    return S_OK;
}

BOOL CBufferNotifyThread::GetLoop()
{
    CSingleLock lock(&m_Lock, TRUE);
    return m_bLoop;
}

HRESULT CBufferNotifyThread::IsReady()
{
    CSingleLock lock(&m_Lock, TRUE);
    return m_pBuffer ? S_OK : CO_E_NOTINITIALIZED;
}

HRESULT CBufferNotifyThread::SignalCommand()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return CO_E_NOTINITIALIZED;
    SetEvent(m_hEvents[COMMAND]);
    return S_OK;
}

void CBufferNotifyThread::Detach(CWaveSource** source)
{
    // Stop comes before the lock because Run and Exit take m_Lock themselves and could not finish
    // while it is held here.
    Stop(FALSE);
    CSingleLock lock(&m_Lock, TRUE);
    if (source) {
        *source = m_pSource;
        m_pSource = nullptr;
    }
    delete m_pSource;
    m_pSource = nullptr;
    SafeRelease(m_pNotify);
    SafeRelease(m_pBuffer);
    CloseEvents();
}
