/*
 * Takes a thread object through Init, Run and Exit and lets its owner end it by a manual-reset
 * event. The constructor makes the event, the thread procedure takes its own handle before Init,
 * and Stop signals, waits and closes both handles.
 */
#include "core/worker_thread.h"

CWorkerThread::CWorkerThread() : CWinThread(WorkerThreadProc, nullptr)
{
    // With auto-delete CWinThread would destroy the object at the thread's end, while Stop still
    // needs it.
    m_bAutoDelete = FALSE;
    m_hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Without a stop event nobody could end the thread: it ends at once.
    m_pThreadParams = m_hStopEvent ? this : nullptr;
}

CWorkerThread::~CWorkerThread() { Stop(FALSE); }

BOOL CWorkerThread::Run()
{
    if (!m_hStopEvent)
        return FALSE;
    WaitForSingleObject(m_hStopEvent, INFINITE);
    return TRUE;
}

HANDLE CWorkerThread::DuplicateThreadHandle() const
{
    if (!m_hThread)
        return nullptr;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), m_hThread, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

BOOL CWorkerThread::SignalStop() { return m_hStopEvent ? SetEvent(m_hStopEvent) : FALSE; }

void CWorkerThread::Stop(BOOL deleteObject)
{
    // A second Stop, such as the destructor's after Stop(FALSE), finds no event and skips the
    // wait.
    if (SignalStop()) {
        // The thread may not have taken its own handle yet: the handle that
        // the thread object holds from its creation serves as well.
        HANDLE wait = m_hOwnThread.load();
        if (!wait)
            wait = m_hThread;
        if (wait)
            WaitForSingleObject(wait, INFINITE);
    }
    if (HANDLE own = m_hOwnThread.exchange(nullptr))
        CloseHandle(own);
    if (m_hStopEvent) {
        CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
    }
    if (deleteObject)
        delete this;
}

UINT WorkerThreadProc(LPVOID parameter)
{
    CWorkerThread* thread = static_cast<CWorkerThread*>(parameter);
    if (!thread)
        return 1;
    HANDLE own = nullptr;
    // GetCurrentThread returns a pseudo-handle; only a duplicate lets another thread wait for this
    // one.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return 1;
    thread->m_hOwnThread.store(own);
    // Exit also follows a failed Init, so it must cope with partial set-up.
    if (!thread->Init()) {
        thread->Exit();
        return 1;
    }
    if (!thread->Run()) {
        thread->Exit();
        return 1;
    }
    thread->Exit();
    return 0;
}
