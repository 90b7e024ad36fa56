/*
 * Streams wave data through a looping DirectSound buffer cut into three equal parts, which a
 * worker thread refills while they play. CStreamVoice does not drive playback itself: it posts
 * commands, and CStreamThread::Run executes them in order, woken by a command event, a refill
 * timer or the stop event. The thread's m_Lock guards the queue, the source and the play state,
 * since the voice posts and reads positions from outside. m_nNextPart and m_iEndPart carry the
 * state between refills: the part to fill next, and the part in which playback ends once the data
 * have run out. Setup must succeed before the thread is created, and the thread must have ended
 * before its handles and source go.
 */
#include "sound/stream_voice.h"

#include <cstring>
#include <new>
#include <numeric>

namespace {

// The TERMINATEBY flags and a play priority are valid for buffers created with DSBCAPS_LOCDEFER,
// which the creating functions below add for this reason.
constexpr DWORD kPlayFlags = DSBPLAY_TERMINATEBY_TIME | DSBPLAY_TERMINATEBY_PRIORITY;
// Negative due times count from now in steps of 100 ns; a positive value would mean an absolute
// time.
constexpr LONGLONG kParkDue = -1000000000LL;  // 100 s, then cancelled
constexpr LONGLONG kShortestDue = -1000;       // 100 us
constexpr LONGLONG kRetimeDue = -100;          // 10 us

// S_OK when the buffer can play the ready source as it stands: the same
// PCM layout and rate.
HRESULT CheckSourceFits(IDirectSoundBuffer8* buffer, CWaveSource* source)
{
    if (HRESULT hr = source->IsReady(); FAILED(hr))
        return hr;
    WAVEFORMATEX have{};
    HRESULT hr = buffer->GetFormat(&have, sizeof have, nullptr);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX* wanted = nullptr;
    hr = source->GetFormat(&wanted);
    if (FAILED(hr))
        return hr;
    const bool fits = wanted->wFormatTag == have.wFormatTag && wanted->nChannels == have.nChannels &&
                      wanted->nSamplesPerSec == have.nSamplesPerSec && wanted->wBitsPerSample == have.wBitsPerSample &&
                      wanted->nBlockAlign == have.nBlockAlign;
    FreeWaveFormat(&wanted);
    return fits ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT CheckPartOutsideCursors(DWORD part, DWORD partBytes, DWORD bufferBytes, DWORD play, DWORD write)
{
    if (part > 2 || bufferBytes == 0 || static_cast<uint64_t>(part + 1) * partBytes > bufferBytes)
        return E_INVALIDARG;
    // Everything measured from the play cursor: the taken region is
    // [0, used), the part [from, from + partBytes) around the ring.
    const DWORD used = (write + bufferBytes - play % bufferBytes) % bufferBytes;
    // With 100-byte parts in a 300-byte buffer, play at 50 and write at 80, used is 30. Part 1
    // starts at 50 and ends at 150, so it is free; part 0 starts at 250 and runs past 300 into the
    // taken region. Equal cursors give used 0, and no part overlaps.
    const DWORD from = (part * partBytes + bufferBytes - play % bufferBytes) % bufferBytes;
    const bool overlaps = used > 0 && partBytes > 0 && (from < used || from + partBytes > bufferBytes);
    return overlaps ? E_FAIL : S_OK;
}

// ---- Stream thread --------------------------------------------------------------------------------

CStreamThread::~CStreamThread()
{
    // Run waits on the handles and works with the buffer and source, so the thread has to end
    // before they are released.
    Stop(FALSE);
    CloseHandles();
    m_Commands.clear();
    SafeRelease(m_pBuffer);
    delete m_pSource;
    m_pSource = nullptr;
}

void CStreamThread::CloseHandles()
{
    if (m_hTimer)
        CloseHandle(m_hTimer);
    if (m_hCommand)
        CloseHandle(m_hCommand);
    m_hTimer = m_hCommand = nullptr;
}

// Takes over the source and nulls the caller's pointer on success; on failure the source stays
// with the caller. The handles are created into locals first, so that a failure leaves the members
// as they were.
HRESULT CStreamThread::Setup(IDirectSoundBuffer* buffer, CWaveSource** source)
{
    if (!buffer || !source || !*source)
        return E_POINTER;
    if (HRESULT hr = (*source)->IsReady(); FAILED(hr))
        return hr;
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    WAVEFORMATEX format{};
    DWORD length = 0;
    WORD bits = 16;
    HRESULT hr = buffer->GetCaps(&caps);
    if (SUCCEEDED(hr))
        hr = buffer->GetFormat(&format, sizeof format, nullptr);
    if (SUCCEEDED(hr))
        hr = (*source)->GetSize(&length);
    if (SUCCEEDED(hr))
        hr = (*source)->GetBitsPerSample(&bits);
    if (FAILED(hr))
        return hr;
    // A buffer that cannot be cut into three parts of whole frames is not
    // streamed.
    if (format.nBlockAlign == 0 || caps.dwBufferBytes / 3 < format.nBlockAlign)
        return E_INVALIDARG;
    HANDLE timer = CreateWaitableTimerA(nullptr, TRUE, nullptr);
    HANDLE command = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!timer || !command) {
        if (timer)
            CloseHandle(timer);
        if (command)
            CloseHandle(command);
        return E_HANDLE;
    }
    CSingleLock lock(&m_Lock, TRUE);
    if (m_pBuffer) {
        CloseHandle(timer);
        CloseHandle(command);
        return CO_E_ALREADYINITIALIZED;
    }
    // Exit releases the buffer but keeps the source, so one may still be here when the object is
    // set up again.
    delete m_pSource;
    m_pSource = *source;
    *source = nullptr;
    Rebind(m_pBuffer, buffer);
    CloseHandles();
    m_hTimer = timer;
    m_hCommand = command;
    m_nBufferBytes = caps.dwBufferBytes;
    m_nPartBytes = caps.dwBufferBytes / 3;
    m_nBlockAlign = format.nBlockAlign;
    m_nBitsPerSample = bits;
    m_nDataLength = length;
    m_Commands.clear();
    m_nNextPart = 0;
    m_iEndPart = -1;
    m_bPlaying = FALSE;
    m_bLoop = FALSE;
    return S_OK;
}

HRESULT CStreamThread::Post(int32_t code, DWORD first, DWORD second)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return CO_E_NOTINITIALIZED;
    m_Commands.push_back({code, first, second});
    // Counts commands posted but not yet executed; Run lowers it under the same lock after
    // Execute.
    ++m_nInFlight;
    SetEvent(m_hCommand);
    return S_OK;
}

HRESULT CStreamThread::PostRestart(DWORD priority, DWORD flags) { return Post(STREAM_RESTART, priority, flags); }
HRESULT CStreamThread::PostStop(bool hold) { return Post(STREAM_STOP, hold ? 1u : 0u, 0); }
HRESULT CStreamThread::PostFrequency(DWORD hz) { return Post(STREAM_FREQUENCY, hz, 0); }
HRESULT CStreamThread::PostLoop(BOOL loop) { return Post(STREAM_LOOP, loop ? 1u : 0u, 0); }

HRESULT CStreamThread::PostSeek(DWORD bytes)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return CO_E_NOTINITIALIZED;
    // Rounds down to a whole frame: 1003 bytes become 1000 with 4-byte frames. Post takes m_Lock a
    // second time, so the lock must admit the thread that already owns it.
    return Post(STREAM_SEEK, bytes - bytes % m_nBlockAlign, 0);
}

HRESULT CStreamThread::GetReadPosition(DWORD* bytes)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer || !m_pSource)
        return CO_E_NOTINITIALIZED;
    return m_pSource->GetPosition(bytes);
}

HRESULT CStreamThread::GetDataLength(DWORD* bytes) { return Answer(bytes, m_nDataLength); }

HRESULT CStreamThread::GetBufferFrequency(DWORD* hz)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return CO_E_NOTINITIALIZED;
    return m_pBuffer->GetFrequency(hz);
}

HRESULT CStreamThread::GetLoop(BOOL* loop) { return Answer(loop, m_bLoop); }

HRESULT CStreamThread::IsReady()
{
    CSingleLock lock(&m_Lock, TRUE);
    return IsReadyLocked();
}

HRESULT CStreamThread::CheckPartFree(DWORD part)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return CO_E_NOTINITIALIZED;
    DWORD play = 0, write = 0;
    if (HRESULT hr = m_pBuffer->GetCurrentPosition(&play, &write); FAILED(hr))
        return hr;
    return CheckPartOutsideCursors(part, m_nPartBytes, m_nBufferBytes, play, write);
}

HRESULT CStreamThread::RefillAfterPlayCursor()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = IsReadyLocked(); FAILED(hr))
        return hr;
    DWORD play = 0;
    if (HRESULT hr = m_pBuffer->GetCurrentPosition(&play, nullptr); FAILED(hr))
        return hr;
    return FillPart((play / m_nPartBytes + 1) % 3);
}

HRESULT CStreamThread::ArmTimer(LONGLONG dueTime)
{
    LARGE_INTEGER due;
    due.QuadPart = dueTime;
    return SetWaitableTimer(m_hTimer, &due, 0, nullptr, nullptr, FALSE) ? S_OK : E_FAIL;
}

HRESULT CStreamThread::ParkTimer()
{
    // Cancelling a timer does not clear its signalled state, but setting it does. Arming it far
    // ahead and then cancelling leaves it both idle and unsignalled; a cancel alone could leave
    // Run waking without end.
    if (FAILED(ArmTimer(kParkDue)) || !CancelWaitableTimer(m_hTimer))
        return E_FAIL;
    return S_OK;
}

HRESULT CStreamThread::ArmRefillTimer()
{
    // A quarter of a part at the buffer's current rate.
    DWORD f = 0;
    if (HRESULT hr = m_pBuffer->GetFrequency(&f); FAILED(hr))
        return hr;
    const LONGLONG n = m_nPartBytes / 4;
    const LONGLONG per = static_cast<LONGLONG>(m_nBlockAlign) * f;
    // For parts of 44100 bytes, 4-byte frames and 44100 Hz this gives 11025 * -10000000 / 176400 =
    // -625000, or 62.5 ms, while a part lasts 250 ms. The refill is thus checked about four times
    // per part.
    LONGLONG due = per > 0 ? n * -10000000LL / per : kShortestDue;
    // Values nearer zero are shorter waits, so this raises tiny intervals to 100 us.
    if (due > kShortestDue)
        due = kShortestDue;
    return ArmTimer(due);
}

BOOL CStreamThread::Init()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_pBuffer)
        return FALSE;
    const bool stopped = SUCCEEDED(m_pBuffer->Stop());
    const bool parked = SUCCEEDED(ParkTimer());
    // Commands posted before the thread ran (a play right after the load)
    // keep their signal.
    const bool reset = !m_Commands.empty() || ResetEvent(m_hCommand);
    return stopped && parked && reset;
}

// The source is kept, so Shutdown can still hand it back after the thread has ended.
void CStreamThread::Exit()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (m_pBuffer)
        m_pBuffer->Stop();
    SafeRelease(m_pBuffer);  // later posts answer CO_E_NOTINITIALIZED
    CloseHandles();
}

HRESULT CStreamThread::ReadData(BYTE* to, DWORD bytes, DWORD* read)
{
    DWORD got = 0;
    HRESULT hr = S_OK;
    // The test also protects the loop below, which could not make progress on an empty source.
    if (m_nDataLength > 0) {
        hr = m_pSource->Read(to, bytes, &got);
        if (FAILED(hr))
            return hr;
        // Looping: from the start again as often as the part needs.
        while (m_bLoop && got < bytes) {
            if (HRESULT s = m_pSource->Seek(0); FAILED(s))
                return s;
            DWORD more = 0;
            hr = m_pSource->Read(to + got, bytes - got, &more);
            if (FAILED(hr))
                return hr;
            got += more;
        }
    }
    *read = got;
    return S_OK;
}

HRESULT CStreamThread::SeekSource(DWORD position)
{
    if (position < m_nDataLength)
        return m_pSource->Seek(position);
    // At or past the end without loop: the source is left at its end, so
    // that the next refill finds the data exhausted.
    if (m_nDataLength == 0)
        return S_OK;
    const DWORD last = m_nDataLength - 1;
    if (HRESULT hr = m_pSource->Seek(last); FAILED(hr))
        return hr;
    // Reading the last byte moves the source to its end without seeking outside the data: for 1000
    // bytes, Seek(999) and a read of one leave it at 1000.
    BYTE scratch;
    return m_pSource->Read(&scratch, 1, nullptr);
}

// Fills one part from the source's present position and makes the following part next in line. The
// range lies wholly inside the buffer, so the lock does not wrap and its first piece is enough.
HRESULT CStreamThread::FillPart(DWORD part)
{
    CSoundBufferLock lock(m_pBuffer);
    if (HRESULT hr = lock.Lock(part * m_nPartBytes, m_nPartBytes); FAILED(hr))
        return hr;
    auto* to = static_cast<BYTE*>(lock.GetPart(0));
    if (!to)
        return E_FAIL;
    const DWORD size = lock.GetPartSize(0);
    DWORD read = 0;
    if (HRESULT hr = ReadData(to, size, &read); FAILED(hr))
        return hr;
    m_nNextPart = (part + 1) % 3;
    if (read < size) {
        // Silence is 0x80 in unsigned 8-bit samples and 0 in signed 16-bit ones.
        std::memset(to + read, m_nBitsPerSample == 8 ? 0x80 : 0, size - read);
        // Data running out in part 1 set the end to part 2. While part 1 plays, part 2 is filled
        // with silence, and this test keeps the end from moving on; TimerStep then reports the end
        // once the cursor is in part 2.
        if (m_iEndPart == -1)
            m_iEndPart = static_cast<int32_t>(m_nNextPart);
    } else {
        // A full part means data are flowing again, for instance after a seek back, so an earlier
        // end no longer holds.
        m_iEndPart = -1;
    }
    return lock.Unlock();
}

// Fills the whole stopped buffer from wherever the source stands, which is why a seek posted
// before a restart decides where playback begins.
HRESULT CStreamThread::Prefill()
{
    if (HRESULT hr = m_pBuffer->SetCurrentPosition(0); FAILED(hr))
        return hr;
    CSoundBufferLock lock(m_pBuffer);
    if (HRESULT hr = lock.LockAll(); FAILED(hr))
        return hr;
    auto* to = static_cast<BYTE*>(lock.GetPart(0));
    if (!to)
        return E_FAIL;
    const DWORD size = lock.GetPartSize(0);
    DWORD read = 0;
    if (HRESULT hr = ReadData(to, size, &read); FAILED(hr))
        return hr;
    if (read >= size) {
        // All three parts hold data, so the first refill is part 0, due once the cursor reaches
        // part 2.
        m_nNextPart = 0;
        m_iEndPart = -1;
    } else {
        std::memset(to + read, m_nBitsPerSample == 8 ? 0x80 : 0, size - read);
        // Rounds up to the parts that hold data: 120 bytes in 100-byte parts give 2, so part 2 is
        // both the next to fill and the one where playback ends.
        const DWORD parts = (read + m_nPartBytes - 1) / m_nPartBytes;
        m_nNextPart = parts % 3;
        m_iEndPart = static_cast<int32_t>(m_nNextPart);
    }
    return lock.Unlock();
}

// Moves the source back by what is in the buffer but not yet heard, so that a later restart
// resumes there. With 100-byte parts, next part 2, play at 50 and the source at 1200, unplayed is
// 150 and heard 1050, which 4-byte frames round down to 1048.
HRESULT CStreamThread::RewindToHeard()
{
    DWORD play = 0, position = 0;
    if (HRESULT hr = m_pBuffer->GetCurrentPosition(&play, nullptr); FAILED(hr))
        return hr;
    if (HRESULT hr = m_pSource->GetPosition(&position); FAILED(hr))
        return hr;
    // The data written reaches the start of the next part to fill.
    const DWORD written = m_nNextPart * m_nPartBytes;
    DWORD unplayed = (written + m_nBufferBytes - play) % m_nBufferBytes;
    // The cursor on the end of the data written means a full buffer: the
    // refills keep ahead of the cursor, so only a fresh prefill meets it.
    if (unplayed == 0)
        unplayed = m_nBufferBytes;
    int64_t heard = static_cast<int64_t>(position) - unplayed;
    // A loop may have wrapped since the heard data were read: 1000 bytes of data, a position of
    // 100 and 150 unplayed give -50, which becomes 950. Without a loop the start is the limit.
    if (heard < 0)
        heard = m_bLoop && m_nDataLength ? heard % m_nDataLength + m_nDataLength : 0;
    const DWORD back = static_cast<DWORD>(heard) - static_cast<DWORD>(heard) % m_nBlockAlign;
    return SeekSource(back);
}

HRESULT CStreamThread::TimerStep(bool* ended)
{
    *ended = false;
    DWORD play = 0;
    if (HRESULT hr = m_pBuffer->GetCurrentPosition(&play, nullptr); FAILED(hr))
        return hr;
    // The modulo also covers a buffer size that three does not divide: in 302 bytes the parts are
    // 100 long, and offset 301 gives 3, which counts as part 0.
    const DWORD current = (play / m_nPartBytes) % 3;
    const DWORD following = (current + 1) % 3;
    // The part after the playing one is filled once; after that m_nNextPart has moved on, and
    // further ticks do nothing until the cursor enters the next part.
    if (following != m_nNextPart)
        return S_OK;
    if (m_iEndPart >= 0 && static_cast<DWORD>(m_iEndPart) == current) {
        *ended = true;
        return S_OK;
    }
    return FillPart(m_nNextPart);
}

// Runs with m_Lock held by Run. A failing result ends the thread, which is why a refused frequency
// is deliberately not reported.
HRESULT CStreamThread::Execute(const StreamCommand& c)
{
    switch (c.code) {
    case STREAM_RESTART: {
        HRESULT hr = m_pBuffer->Stop();
        if (FAILED(hr))
            return hr;
        m_bPlaying = FALSE;
        if (FAILED(hr = Prefill()))
            return hr;
        // The streaming buffer always loops; the data decide the end.
        if (FAILED(hr = m_pBuffer->Play(0, c.first, c.second | DSBPLAY_LOOPING)))
            return hr;
        m_bPlaying = TRUE;
        return ArmRefillTimer();
    }
    case STREAM_STOP: {
        // Needs a playing buffer: a second pause would otherwise move the source back again for
        // the same unheard data.
        if (c.first && m_bPlaying)
            if (HRESULT hr = RewindToHeard(); FAILED(hr))
                return hr;
        HRESULT hr = m_pBuffer->Stop();
        if (FAILED(hr))
            return hr;
        m_bPlaying = FALSE;
        return ParkTimer();
    }
    case STREAM_SEEK: {
        DWORD position = c.first;
        // With 1000 bytes of data a looped seek to 2500 lands on 500. Without a loop SeekSource
        // leaves the source at its end.
        if (m_bLoop && m_nDataLength > 0 && position >= m_nDataLength)
            position %= m_nDataLength;  // the data length itself wraps to the start
        position -= position % m_nBlockAlign;
        if (HRESULT hr = SeekSource(position); FAILED(hr))
            return hr;
        if (m_bPlaying) {
            DWORD write = 0;
            if (HRESULT hr = m_pBuffer->GetCurrentPosition(nullptr, &write); FAILED(hr))
                return hr;
            // Writes the new data into the part after the write cursor's, so the jump is heard
            // when playback gets there. A stopped stream needs no fill, as the next Prefill reads
            // from the new position.
            return FillPart((write / m_nPartBytes + 1) % 3);
        }
        return S_OK;
    }
    case STREAM_FREQUENCY:
        m_pBuffer->SetFrequency(c.first);  // a refused rate leaves the old one
        // Makes the timer fire almost at once, so that Run arms it again for the new rate; after a
        // rise the old interval could be too long.
        if (m_bPlaying)
            return ArmTimer(kRetimeDue);
        return S_OK;
    case STREAM_LOOP:
        if ((c.first != 0) != (m_bLoop != 0)) {
            m_bLoop = c.first != 0;
            if (m_bLoop)
                m_iEndPart = -1;  // the stream no longer runs out
        }
        return S_OK;
    default: return E_INVALIDARG;
    }
}

BOOL CStreamThread::Run()
{
    const HANDLE waits[3] = {m_hTimer, m_hCommand, GetStopEvent()};
    for (;;) {
        // When several handles are signalled the lowest index is returned, so refills come before
        // commands and the stop event comes last. The timer is manual-reset: each pass through its
        // branch must arm or park it again, or it would shut out the other two.
        const DWORD w = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (w == WAIT_OBJECT_0) {
            // The source's position is read by the voice (GetReadPosition)
            // under the same lock.
            CSingleLock lock(&m_Lock, TRUE);
            bool ended = false;
            if (FAILED(TimerStep(&ended)))
                return FALSE;
            if (ended) {
                // A buffer that cannot be stopped, or a timer that cannot be
                // parked, ends the thread instead of leaving the timer
                // signalled.
                if (FAILED(m_pBuffer->Stop()))
                    return FALSE;
                m_bPlaying = FALSE;
                if (FAILED(ParkTimer()))
                    return FALSE;
            } else if (FAILED(ArmRefillTimer())) {
                return FALSE;
            }
        } else if (w == WAIT_OBJECT_0 + 1) {
            for (;;) {
                // Taken anew for each command, so posts and position reads can get in between.
                // Resetting the event under the lock that Post holds while setting it means that
                // no new command loses its wake-up.
                CSingleLock lock(&m_Lock, TRUE);
                if (m_Commands.empty()) {
                    ResetEvent(m_hCommand);
                    break;
                }
                const StreamCommand c = m_Commands.front();
                m_Commands.pop_front();
                const HRESULT hr = Execute(c);
                --m_nInFlight;
                if (FAILED(hr))
                    return FALSE;
            }
        } else if (w == WAIT_OBJECT_0 + 2) {
            return TRUE;
        } else {
            return FALSE;
        }
    }
}

// Ends the thread and releases what it held. The source goes to the caller if a pointer is given
// and is deleted otherwise; the thread object itself remains for the caller to delete.
void CStreamThread::Shutdown(CStreamThread* thread, CWaveSource** source)
{
    if (!thread)
        return;
    thread->Stop(FALSE);  // stop event, wait without limit, handles closed
    CSingleLock lock(&thread->m_Lock, TRUE);
    if (source) {
        *source = thread->m_pSource;
        thread->m_pSource = nullptr;
    }
    if (thread->m_pBuffer)
        thread->m_pBuffer->Stop();
    SafeRelease(thread->m_pBuffer);
    thread->CloseHandles();
    delete thread->m_pSource;
    thread->m_pSource = nullptr;
}

// ---- Stream voice ------------------------------------------------------------------------------------

CStreamVoice::~CStreamVoice()
{
    CSingleLock lock(&m_Lock, TRUE);
    DropThread();
    if (m_pBuffer)
        m_pBuffer->Stop();
    SafeRelease(m_pBuffer);
    delete m_pRecord;
    m_pRecord = nullptr;
    DeleteRamps();
}

// Waits for the thread's end while the caller holds the voice's lock, so code run by the thread
// must not take that lock.
void CStreamVoice::DropThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
    m_hThread = nullptr;
    if (m_pThread) {
        CStreamThread::Shutdown(m_pThread, nullptr);
        delete m_pThread;
        m_pThread = nullptr;
    }
}

bool CStreamVoice::ThreadRunning() const
{
    // A wait of zero only asks: a timeout means the handle is not yet signalled, so the thread
    // still runs.
    return m_hThread && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

HRESULT CStreamVoice::IsReady()
{
    CSingleLock lock(&m_Lock, TRUE);
    return ReadyCheck();
}

HRESULT CStreamVoice::Start()
{
    HRESULT hr = m_pThread->PostRestart(m_nPriority, kPlayFlags);
    // The play command is merely queued at this point, hence starting and not playing. No seek is
    // posted here, so playback goes on from the source's position, and Play posts its own
    // beforehand.
    SetState(SUCCEEDED(hr) ? VOICE_STARTING : VOICE_IDLE);
    return hr;
}

HRESULT CStreamVoice::HaltBuffer(bool rewind)
{
    // A pause keeps what was heard; a stop rewinds to the start.
    HRESULT hr = m_pThread->PostStop(!rewind);
    if (FAILED(hr) || !rewind)
        return hr;
    // Queued after the stop, the seek finds the stream no longer playing and moves the source
    // without refilling a part.
    return m_pThread->PostSeek(0);
}

HRESULT CStreamVoice::Play()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    if (!ThreadRunning())
        return VOICE_E_THREAD_ENDED;
    if (m_iState == VOICE_STARTING || m_iState == VOICE_PLAYING)
        return S_FALSE;
    if (HRESULT hr = m_pThread->PostSeek(0); FAILED(hr))
        return hr;
    return Start();
}

HRESULT CStreamVoice::SetPositionBytes(DWORD bytes)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    return m_pThread->PostSeek(bytes);
}

HRESULT CStreamVoice::GetPositionBytes(DWORD* bytes)
{
    // Tells how far the source has been read, which runs ahead of what is heard by the data
    // waiting in the buffer.
    return ReadWhenReady(bytes, [&]() -> HRESULT { return m_pThread->GetReadPosition(bytes); });
}

HRESULT CStreamVoice::SetLoop(BOOL loop)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    if ((loop != 0) == (m_bLoop != 0))
        return S_OK;
    m_bLoop = loop != 0;
    return m_pThread->PostLoop(loop);
}

HRESULT CStreamVoice::GetLengthBytes(DWORD* bytes)
{
    return ReadWhenReady(bytes, [&]() -> HRESULT { return m_pThread->GetDataLength(bytes); });
}

HRESULT CStreamVoice::FeederCheck()
{
    if (ThreadRunning())
        return S_OK;
    StopLocked();
    return VOICE_E_THREAD_ENDED;
}

HRESULT CStreamVoice::PlayingStep(DWORD e, HRESULT statusResult, DWORD status)
{
    if (statusResult == DSERR_BUFFERLOST)
        return statusResult;  // the thread owns the contents: no restore here
    if (FAILED(statusResult) || (status & DSBSTATUS_PLAYING))
        return RampStep(e);
    // Run stops the buffer at the end of the data; the missing playing status is how the voice
    // learns of it.
    return StopLocked();
}

HRESULT CStreamVoice::ComputeBufferBytes(DWORD requested, DWORD avgBytesPerSec, WORD align, DWORD* bytes)
{
    if (!bytes)
        return E_POINTER;
    if (align == 0)
        return E_INVALIDARG;  // no frames to cut the parts into
    uint64_t r = requested;
    // Three quarters of a second, so about a quarter per part. At 44100 Hz with 4-byte frames the
    // minimum is 132300; a request of 200000 is rounded down to 199992, a multiple of 12.
    const uint64_t minimum = static_cast<uint64_t>(avgBytesPerSec) * 3 / 4;
    if (r < minimum)
        r = minimum;
    const uint64_t unit = static_cast<uint64_t>(3 / std::gcd(3, static_cast<int>(align))) * align;
    r -= r % unit;
    if (r > DSBSIZE_MAX)
        r = DSBSIZE_MAX - DSBSIZE_MAX % unit;
    *bytes = static_cast<DWORD>(r);
    return S_OK;
}

// The new thread is set up before the old one is dropped, so a failure leaves the old one in
// place. Setup has to precede CreateThread, because Run copies the handles when it starts.
HRESULT CStreamVoice::StartThread(IDirectSoundBuffer* buffer, CWaveSource** source)
{
    auto* thread = new (std::nothrow) CStreamThread();
    if (!thread)
        return E_OUTOFMEMORY;
    HRESULT hr = thread->Setup(buffer, source);
    if (FAILED(hr)) {
        delete thread;
        return hr;
    }
    thread->CreateThread();
    DropThread();
    m_pThread = thread;
    m_hThread = thread->DuplicateThreadHandle();
    return S_OK;
}

// Takes over the record and the source on success and nulls both pointers; on failure both stay
// with the caller, though a ready voice has been stopped if only the thread's setup failed.
HRESULT CStreamVoice::Attach(CStreamVoice* voice, CSoundBuffer** record, CWaveSource** source)
{
    if (!voice || !record || !*record || !source || !*source)
        return E_POINTER;
    IDirectSoundBuffer8* buffer = nullptr;
    DSBCAPS caps;
    WAVEFORMATEX format;
    HRESULT hr = OpenRecordBuffer(*record, &buffer, &caps, &format);
    if (FAILED(hr))
        return hr;
    CSingleLock lock(&voice->m_Lock, TRUE);
    if (voice->Ready())
        voice->StopLocked();
    hr = voice->StartThread(buffer, source);
    if (FAILED(hr)) {
        buffer->Release();
        return hr;
    }
    delete voice->m_pRecord;
    voice->m_pRecord = *record;
    *record = nullptr;
    voice->AdoptBuffer(buffer, caps, format);
    buffer->Release();
    return S_OK;
}

HRESULT CStreamVoice::AttachRecord(CSoundBuffer** record)
{
    if (!record || !*record)
        return E_POINTER;
    IDirectSoundBuffer8* buffer = nullptr;
    DSBCAPS caps;
    WAVEFORMATEX format;
    HRESULT hr = OpenRecordBuffer(*record, &buffer, &caps, &format);
    if (FAILED(hr))
        return hr;
    CSingleLock lock(&m_Lock, TRUE);
    if (Ready())
        StopLocked();
    DropThread();
    delete m_pRecord;
    m_pRecord = *record;
    *record = nullptr;
    AdoptBuffer(buffer, caps, format);
    buffer->Release();
    SetState(VOICE_IDLE);
    return S_OK;
}

HRESULT CStreamVoice::AttachNewRecord(IDirectSound8* device, const WAVEFORMATEX* format, DWORD bytes, DWORD flags,
                                      const GUID& algorithm)
{
    auto* record = new (std::nothrow) CSoundBuffer();
    if (!record)
        return E_OUTOFMEMORY;
    HRESULT hr = CreateSoundBuffer(record, device, bytes,
                                   flags | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCDEFER,
                                   format, algorithm);
    if (SUCCEEDED(hr))
        hr = AttachRecord(&record);
    // Null after a successful AttachRecord, so this frees the record on the failing paths alone.
    delete record;
    return hr;
}

void CStreamVoice::DetachThread()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (Ready())
        StopLocked();
    DropThread();
    SetState(VOICE_IDLE);
}

HRESULT CStreamVoice::ReplaceSource(CWaveSource** source)
{
    if (!source || !*source)
        return E_POINTER;
    CSingleLock lock(&m_Lock, TRUE);
    if (HRESULT hr = ReadyCheck(); FAILED(hr))
        return hr;
    // The buffer stays: a source it cannot play as it stands is refused
    // before anything is stopped, and the voice plays on.
    if (HRESULT hr = CheckSourceFits(m_pBuffer, *source); FAILED(hr))
        return hr;
    StopLocked();
    IDirectSoundBuffer* buffer = nullptr;
    HRESULT hr = m_pRecord->QueryBuffer(&buffer);
    if (FAILED(hr))
        return hr;
    // Old and new thread share this buffer, and the old one stops it on its way out, so it must be
    // gone before the new one starts. Should StartThread then fail, the voice is left without a
    // thread.
    DropThread();
    hr = StartThread(buffer, source);
    buffer->Release();
    SetState(VOICE_IDLE);
    // A new thread starts with its loop off. The voice's copy must agree, or SetLoop would take a
    // request to loop as no change and post nothing.
    m_bLoop = FALSE;
    return hr;
}

HRESULT CStreamVoice::CreateFromImage(const BYTE* image, DWORD size, CStreamVoice* voice, IDirectSound8* device,
                                      DWORD requestedBytes, DWORD flags, const GUID& algorithm)
{
    CMemoryWaveSource source;
    HRESULT hr = source.Attach(image, size);
    if (FAILED(hr))
        return hr;
    return CreateFromSource(&source, voice, device, requestedBytes, flags, algorithm);
}

HRESULT CStreamVoice::CreateFromSource(CWaveSource* source, CStreamVoice* voice, IDirectSound8* device,
                                       DWORD requestedBytes, DWORD flags, const GUID& algorithm)
{
    if (!source || !voice)
        return E_POINTER;
    // The voice streams from a clone, so the caller keeps its source; CreateFromImage relies on
    // this when it passes a local one.
    CWaveSource* clone = nullptr;
    HRESULT hr = source->Clone(&clone);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX* format = nullptr;
    DWORD bytes = 0;
    hr = clone->GetFormat(&format);
    if (SUCCEEDED(hr))
        hr = ComputeBufferBytes(requestedBytes, format->nAvgBytesPerSec, format->nBlockAlign, &bytes);
    CSoundBuffer* record = nullptr;
    if (SUCCEEDED(hr)) {
        record = new (std::nothrow) CSoundBuffer();
        hr = record ? S_OK : E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr))
        hr = CreateSoundBuffer(record, device, bytes,
                               flags | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCDEFER, format,
                               algorithm);
    if (SUCCEEDED(hr))
        hr = Attach(voice, &record, &clone);
    FreeWaveFormat(&format);
    // Attach nulls both pointers when it takes them over, so these deletes act only after a
    // failure.
    delete record;
    delete clone;
    return hr;
}
