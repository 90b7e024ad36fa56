// The streamed voice: a sound played through a circular DirectSound buffer
// of about one second, refilled in three equal parts by a stream thread
// that belongs to this voice alone. Everything that touches the playback
// position or the buffer's contents goes to the thread as a command; the
// voice keeps the state machine, ramps and fades of every voice.
//
// Lock order: the voice's lock, then the thread's, then the buffer's (the
// mixer's). The thread never takes a voice lock; it holds its own while it
// takes a command off the queue and while it reads the source and fills
// the buffer, so that the voice reads a settled source position.
#pragma once

#include <atomic>
#include <deque>

#include "core/worker_thread.h"
#include "sound/sound_voice.h"
#include "sound/wave_source.h"

enum StreamCommandCode : int32_t {
    STREAM_RESTART = 0,   // priority, play flags
    STREAM_STOP = 1,      // 1: keep what was heard (the source goes back to it)
    STREAM_SEEK = 2,      // byte position, rounded down to the block alignment
    STREAM_FREQUENCY = 3, // Hz, 0 = the buffer's own rate
    STREAM_LOOP = 4,      // flag
};

struct StreamCommand {
    int32_t code;
    DWORD first;
    DWORD second;
};
static_assert(sizeof(StreamCommand) == 12);

// Whether part `part` (0..2) of a buffer cut into parts of `partBytes` lies
// wholly outside the region from the play cursor up to the write cursor
// (the data the device has taken on, wrapping at the buffer's end): S_OK
// when it does, so that it may be written; E_FAIL when it overlaps;
// E_INVALIDARG for a part above 2 or one beyond the buffer.
HRESULT CheckPartOutsideCursors(DWORD part, DWORD partBytes, DWORD bufferBytes, DWORD play, DWORD write);

class CStreamThread final : public CWorkerThread {
public:
    CStreamThread() = default;
    ~CStreamThread() override;

    // Takes the source from the holder and a counted reference to the
    // buffer; CO_E_ALREADYINITIALIZED when it holds a buffer already.
    HRESULT Setup(IDirectSoundBuffer* buffer, CWaveSource** source);

    HRESULT PostRestart(DWORD priority, DWORD flags);
    // With `hold` the source is moved back to the position heard when the
    // buffer stopped, so that a pause skips nothing.
    HRESULT PostStop(bool hold = false);
    HRESULT PostSeek(DWORD bytes);
    HRESULT PostFrequency(DWORD hz);
    HRESULT PostLoop(BOOL loop);

    HRESULT GetReadPosition(DWORD* bytes);
    HRESULT GetDataLength(DWORD* bytes);
    HRESULT GetBufferFrequency(DWORD* hz);
    HRESULT GetLoop(BOOL* loop);
    // S_OK when the thread has its buffer and source, else
    // CO_E_NOTINITIALIZED; the first takes the thread's lock.
    HRESULT IsReady();
    HRESULT IsReadyLocked() const { return m_pBuffer && m_pSource ? S_OK : CO_E_NOTINITIALIZED; }
    // CheckPartOutsideCursors at the buffer's cursors now.
    HRESULT CheckPartFree(DWORD part);
    // Fills the part after the one under the play cursor from the source's
    // read position at once.
    HRESULT RefillAfterPlayCursor();

    // Ends the thread and waits for it; hands the wave source to `source`
    // when given, else deletes it; releases the buffer.
    static void Shutdown(CStreamThread* thread, CWaveSource** source);

    BOOL Init() override;
    BOOL Run() override;
    void Exit() override;

    // For tests: the parts as the thread sees them.
    DWORD GetPartBytes() const { return m_nPartBytes; }
    IDirectSoundBuffer* GetBuffer() const { return m_pBuffer; }
    // Commands posted and not yet carried out.
    int GetCommandsInFlight() const { return m_nInFlight.load(); }
    DWORD GetNextPart() const { return m_nNextPart; }
    int32_t GetEndPart() const { return m_iEndPart; }

private:
    // Under the thread's lock: CO_E_NOTINITIALIZED without a buffer,
    // E_POINTER without `out`, else `*out = value`.
    template <class T>
    HRESULT Answer(T* out, const T& value)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (!m_pBuffer)
            return CO_E_NOTINITIALIZED;
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    HRESULT Post(int32_t code, DWORD first, DWORD second);
    HRESULT Execute(const StreamCommand& c);
    HRESULT TimerStep(bool* ended);
    HRESULT FillPart(DWORD part);
    HRESULT Prefill();
    // Reads up to `bytes` into `to`, rewinding at the end while looping.
    HRESULT ReadData(BYTE* to, DWORD bytes, DWORD* read);
    HRESULT SeekSource(DWORD position);
    HRESULT ArmRefillTimer();
    HRESULT ArmTimer(LONGLONG dueTime);
    HRESULT ParkTimer();
    // Moves the source back by what was written but not yet played.
    HRESULT RewindToHeard();
    void CloseHandles();

    CCriticalSection m_Lock;
    CWaveSource* m_pSource = nullptr;         // owned
    IDirectSoundBuffer* m_pBuffer = nullptr;  // counted
    HANDLE m_hTimer = nullptr;
    HANDLE m_hCommand = nullptr;
    std::deque<StreamCommand> m_Commands;
    DWORD m_nBufferBytes = 0;
    DWORD m_nPartBytes = 0;
    WORD m_nBlockAlign = 0;
    DWORD m_nDataLength = 0;
    std::atomic<DWORD> m_nNextPart{0};    // read by tests from other threads
    std::atomic<int32_t> m_iEndPart{-1};
    std::atomic<int> m_nInFlight{0};
    BOOL m_bPlaying = FALSE;
    BOOL m_bLoop = FALSE;
    WORD m_nBitsPerSample = 16;
};

class CStreamVoice final : public CBufferVoice {
public:
    CStreamVoice() = default;
    ~CStreamVoice() override;

    HRESULT Play() override;
    HRESULT SetPositionBytes(DWORD bytes) override;
    HRESULT GetPositionBytes(DWORD* bytes) override;
    HRESULT SetLoop(BOOL loop) override;
    HRESULT GetLengthBytes(DWORD* bytes) override;
    HRESULT IsReady() override;

    // Buffer size for a requested size r: at least three quarters of a
    // second, rounded down to a whole number of frames in every part.
    static HRESULT ComputeBufferBytes(DWORD requested, DWORD avgBytesPerSec, WORD align, DWORD* bytes);
    // Clones the source, creates the buffer (the caller's flags plus
    // DSBCAPS_CTRLFREQUENCY, DSBCAPS_GETCURRENTPOSITION2 and
    // DSBCAPS_LOCDEFER) and attaches it with a new stream thread.
    static HRESULT CreateFromSource(CWaveSource* source, CStreamVoice* voice, IDirectSound8* device,
                                    DWORD requestedBytes, DWORD flags, const GUID& algorithm);
    static HRESULT Attach(CStreamVoice* voice, CSoundBuffer** record, CWaveSource** source);
    // A new stream thread over the same buffer with another wave source,
    // taken from the holder; the voice is left idle without loop. E_POINTER
    // without a source, E_INVALIDARG for one of another format or rate than
    // the buffer's (both leave the voice as it was).
    HRESULT ReplaceSource(CWaveSource** source);

    // The same from the image of a WAV file in memory (a bank entry); the
    // voice reads from the image for as long as it lives.
    static HRESULT CreateFromImage(const BYTE* image, DWORD size, CStreamVoice* voice, IDirectSound8* device,
                                   DWORD requestedBytes, DWORD flags, const GUID& algorithm);
    // Takes a new buffer record from the holder and lets the stream thread
    // go: the voice keeps the buffer and its format but, without a thread,
    // is not ready. E_NOINTERFACE for a record without a buffer (nothing
    // changes then).
    HRESULT AttachRecord(CSoundBuffer** record);
    // The same with a new buffer of `bytes` in `format` made on `device`
    // (the caller's flags plus those every streaming buffer has).
    HRESULT AttachNewRecord(IDirectSound8* device, const WAVEFORMATEX* format, DWORD bytes, DWORD flags,
                            const GUID& algorithm);
    // Ends and deletes the stream thread; the voice is then not ready.
    void DetachThread();

    // For tests.
    CStreamThread* GetThread() const { return m_pThread; }

protected:
    HRESULT Start() override;
    HRESULT HaltBuffer(bool rewind) override;
    HRESULT ApplyFrequency(DWORD hz) override { return m_pThread->PostFrequency(hz); }
    HRESULT ReadFrequency(DWORD* hz) override { return m_pThread->GetBufferFrequency(hz); }
    HRESULT ReadLength(DWORD* bytes) override { return m_pThread->GetDataLength(bytes); }
    bool Ready() const override { return m_pRecord && m_pThread && m_pBuffer; }
    // The stream thread owns the buffer's contents: a lost buffer is left to
    // it, and a voice whose thread has ended stops.
    HRESULT FeederCheck() override;
    bool BufferLost(HRESULT statusResult, DWORD) const override { return statusResult == DSERR_BUFFERLOST; }
    HRESULT RecoverLostBuffer() override { return S_OK; }
    HRESULT PlayingStep(DWORD elapsedMs, HRESULT statusResult, DWORD status) override;

private:
    bool ThreadRunning() const;
    // Starts a thread over the voice's buffer with the source; replaces the
    // voice's thread.
    HRESULT StartThread(IDirectSoundBuffer* buffer, CWaveSource** source);
    void DropThread();

    CStreamThread* m_pThread = nullptr;  // owned
    HANDLE m_hThread = nullptr;          // duplicate of the thread's handle
};
