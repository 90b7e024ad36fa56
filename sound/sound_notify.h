// Two threads that serve DirectSound position notifications. The engine's
// voices do not use them (they poll the cursors); they are kept with the
// buffer layer for code that wants to be woken at buffer positions.
//
// CSoundNotifyThread watches one buffer: the caller names up to 60 offsets
// and an event; whenever the play cursor passes one of them the thread
// queues the offset and sets the caller's event.
//
// CBufferNotifyThread streams a wave source through a buffer cut in two
// halves: reaching one half refills the other, looping sources wrap to
// their start, others end in silence and stop the buffer.
#pragma once

#include <deque>
#include <vector>

#include "core/worker_thread.h"
#include "sound/sound_buffer.h"

class CWaveSource;

constexpr DWORD SOUND_NOTIFY_MAX_POSITIONS = 60;

class CSoundNotifyThread final : public CWorkerThread {
public:
    CSoundNotifyThread() = default;
    ~CSoundNotifyThread() override;

    // Takes the buffer's notification interface; the first attach starts
    // the thread, a second one stops the buffer and forgets the positions.
    HRESULT Attach(IDirectSoundBuffer* buffer);
    // E_HANDLE without an event, E_POINTER without offsets, E_INVALIDARG
    // for a count of 0 or above 60, E_PENDING when not attached,
    // E_NOINTERFACE without the notification interface.
    HRESULT SetPositions(HANDLE callerEvent, const DWORD* offsets, DWORD count);
    // The oldest offset reached (S_OK), or S_FALSE with 0 when none is queued.
    HRESULT PopOffset(DWORD* offset);
    HRESULT GetOffsets(std::vector<DWORD>* offsets);
    // A duplicate of the caller's event (the caller closes it).
    HRESULT GetEvent(HANDLE* event);
    HRESULT GetNotify(IDirectSoundNotify** notify);
    // E_ACCESSDENIED while new positions wait to be handed to the buffer.
    HRESULT IsSettled();
    // E_ACCESSDENIED when not attached.
    HRESULT IsAttached();
    // Stops the buffer (its result to `stopResult` when given) and forgets
    // the positions, the queue and the caller's event.
    void Detach(HRESULT* stopResult = nullptr);

    BOOL Init() override { return TRUE; }
    BOOL Run() override;
    void Exit() override {}

private:
    struct Record {
        DWORD offset;
        HANDLE event;  // manual reset
    };
    void FreeRecords();

    CCriticalSection m_Lock;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    std::vector<Record> m_Records;
    std::deque<DWORD> m_Reached;
    HANDLE m_hCallerEvent = nullptr;  // duplicate
    HANDLE m_hChange = nullptr;
    bool m_bChanged = false;
    bool m_bAttached = false;
};

class CBufferNotifyThread final : public CWorkerThread {
public:
    CBufferNotifyThread() = default;
    ~CBufferNotifyThread() override;

    // CO_E_ALREADYINITIALIZED when a buffer is held already, E_POINTER
    // without a buffer; takes the source from the holder.
    HRESULT Setup(IDirectSoundBuffer* buffer, CWaveSource** source);
    // The position wrapped (looping) or held within the data, in whole
    // frames; the thread refills from there.
    HRESULT Seek(DWORD position);
    HRESULT SetLoop(BOOL loop);
    BOOL GetLoop();
    HRESULT IsReady();
    HRESULT SignalCommand();
    // E_FAIL when half `half` lies between the play and write cursors.
    HRESULT IsHalfSafe(int half);
    // Ends the thread; hands the source back when asked, else deletes it.
    void Detach(CWaveSource** source);

    BOOL Init() override;
    BOOL Run() override;
    void Exit() override;

private:
    enum { HALF0, HALF1, STOPPED, COMMAND, EVENT_COUNT };
    HRESULT FillHalf(int half);
    void CloseEvents();

    CCriticalSection m_Lock;
    CWaveSource* m_pSource = nullptr;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    HANDLE m_hEvents[EVENT_COUNT] = {};
    DWORD m_nBufferBytes = 0;
    DWORD m_nHalfBytes = 0;
    WORD m_nBlockAlign = 0;
    WORD m_nBitsPerSample = 16;
    DWORD m_nDataSize = 0;
    BOOL m_bLoop = FALSE;
    int32_t m_iLastEvent = -1;
    bool m_bExhausted = false;   // the source's data has all been written
    bool m_bSilentHalf = false;  // the half written last holds no data
};
