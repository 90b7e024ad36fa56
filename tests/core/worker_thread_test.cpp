/*
 * Takes a worker thread through creation, its init, run and exit steps, stopping and deletion. A
 * probe subclass counts the steps and returns chosen results, while the base class's Run waits for
 * the stop event. The counters are atomic because the worker changes them while the test reads
 * them.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/worker_thread.h"

namespace {

class ProbeThread : public CWorkerThread {
public:
    ProbeThread(BOOL initResult, BOOL runResult, std::atomic<int>* destroyed = nullptr)
        : m_initResult(initResult), m_runResult(runResult), m_destroyed(destroyed)
    {
    }
    ~ProbeThread() override
    {
        // The worker must end here, while this class's counters and overrides still exist; in the
        // base destructor they are already gone. After an explicit Stop this is a second call,
        // which has to be harmless.
        Stop(FALSE);
        if (m_destroyed)
            ++*m_destroyed;
    }
    BOOL Init() override
    {
        ++inits;
        return m_initResult;
    }
    BOOL Run() override
    {
        // Counted before the base call, which blocks until the stop event, so the test can see
        // that Run has begun.
        ++runs;
        CWorkerThread::Run();
        return m_runResult;
    }
    void Exit() override { ++exits; }

    std::atomic<int> inits{0}, runs{0}, exits{0};

private:
    BOOL m_initResult, m_runResult;
    std::atomic<int>* m_destroyed;
};

DWORD ExitCodeOf(const CWinThread& thread)
{
    DWORD code = 12345;
    GetExitCodeThread(thread.m_hThread, &code);
    return code;
}

TEST(WorkerThread, StepsAndExitCodes)
{
    struct Case { BOOL init, run; int runs; DWORD code; };
    const Case cases[] = {
        {TRUE, TRUE, 1, 0},
        {FALSE, TRUE, 0, 1},  // a failed initialisation still runs the exit step
        {TRUE, FALSE, 1, 1},
    };
    for (const Case& c : cases) {
        ProbeThread thread(c.init, c.run);
        ASSERT_TRUE(thread.CreateThread());
        // After a failed Init the count of runs stays 0, and this loop would never end.
        if (c.init) {
            while (thread.runs.load() == 0)
                Sleep(1);
        }
        thread.Stop(FALSE);
        EXPECT_EQ(thread.inits.load(), 1);
        EXPECT_EQ(thread.runs.load(), c.runs);
        EXPECT_EQ(thread.exits.load(), 1);
        EXPECT_EQ(ExitCodeOf(thread), c.code);
        EXPECT_EQ(thread.GetStopEvent(), nullptr);
    }
}

TEST(WorkerThread, DestroyingEndsTheWaitingThread)
{
    auto* thread = new CWorkerThread;
    EXPECT_EQ(thread->DuplicateThreadHandle(), nullptr);  // not created yet
    ASSERT_TRUE(thread->CreateThread());
    // The duplicate outlives the object, so the thread's end and exit code can still be read after
    // the delete.
    HANDLE copy = thread->DuplicateThreadHandle();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(WaitForSingleObject(copy, 20), WAIT_TIMEOUT);  // waits for its stop event
    delete thread;
    // A wait of zero succeeds only if the thread had ended by the time delete returned.
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(copy, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(copy);

    CWorkerThread never;  // a thread that never started only closes its event
}

TEST(WorkerThread, StopRightAfterStartWaitsAndDeletes)
{
    std::atomic<int> destroyed{0};
    for (int i = 0; i < 100; ++i) {
        auto* thread = new ProbeThread(TRUE, TRUE, &destroyed);
        ASSERT_TRUE(thread->CreateThread());
        thread->Stop(TRUE);  // before the thread may have taken its own handle
    }
    EXPECT_EQ(destroyed.load(), 100);
}

} // namespace
