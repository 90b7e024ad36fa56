// Base of the long-running worker threads: a thread object with three
// overridable steps (initialise, run, exit) and a manual-reset stop event
// through which the owner ends the thread and waits for it.
//
// A derived class whose Run uses its own members must call Stop(FALSE) in
// its own destructor, so that the thread has ended before those members go.
#pragma once

#include <atomic>

#include "platform/window/afx.h"
#include "platform/system/kernel.h"

class CWorkerThread : public CWinThread {
public:
    CWorkerThread();
    ~CWorkerThread() override;

    virtual BOOL Init() { return TRUE; }
    virtual void Exit() {}
    // Waits for the stop event; a derived Run must return once it is set.
    BOOL Run() override;

    // A new handle to the thread (the caller closes it), or null.
    HANDLE DuplicateThreadHandle() const;
    BOOL SignalStop();
    // Signals the stop event, waits for the thread to end and closes the
    // handles; with deleteObject the object is then destroyed.
    void Stop(BOOL deleteObject);

    HANDLE GetStopEvent() const { return m_hStopEvent; }

private:
    friend UINT WorkerThreadProc(LPVOID parameter);

    std::atomic<HANDLE> m_hOwnThread{nullptr};  // taken by the thread itself
    HANDLE m_hStopEvent = nullptr;
};

// The thread procedure of every CWorkerThread; the exit code is 0 after a
// successful run, 1 otherwise.
UINT WorkerThreadProc(LPVOID parameter);
