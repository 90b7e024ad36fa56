/*
 * Exercises Win32-style events, mutexes, waitable timers, threads, waits and interlocked counters
 * through the calls a program would make. The object tests bring an object to a known state and
 * read that state back with waits, where a timeout of 0 serves as a probe that returns at once.
 * Such a probe is not neutral: it takes the signal of an auto-reset object and adds a level of
 * ownership to a mutex, so the order of checks within a test matters. Elapsed times are compared
 * with lower bounds, which a slow machine cannot break.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/kernel.h"

namespace {

// Long enough that an object that must not fire will not fire while a test
// checks it, short enough to keep the suite quick.
constexpr DWORD kLongMs = 5000;

// SetWaitableTimer reads a negative due time as relative to now, in units of 100 ns. So 30 ms
// becomes -30 * 10000 = -300000.
LARGE_INTEGER RelativeMs(LONGLONG ms)
{
    LARGE_INTEGER due;
    due.QuadPart = -ms * 10000;
    return due;
}

// Closes the collected handles when the test's scope ends, also when a failed ASSERT returns
// early. Do not copy it: both copies would close the same handles.
struct Handles {
    std::vector<HANDLE> list;
    // Returns its argument, so that a handle can be created, registered and stored in one
    // expression.
    HANDLE Add(HANDLE h)
    {
        list.push_back(h);
        return h;
    }
    ~Handles()
    {
        for (HANDLE h : list)
            CloseHandle(h);
    }
};

} // namespace

TEST(KernelEvents, ManualAndAutoResetSemantics)
{
    Handles hs;
    // The second argument selects manual reset, the third the initial signal: this event starts
    // unsignalled, the next one is auto-reset and starts signalled.
    HANDLE manual = hs.Add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE autoEv = hs.Add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(autoEv, nullptr);

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "manual reset stays signalled";
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // Created signalled; one wait takes it.
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    // Setting twice still releases one wait only.
    SetEvent(autoEv);
    SetEvent(autoEv);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    // The second SetEvent found the event already set and added nothing, since an event holds one
    // signal and not a count. The 10 ms make this a wait that really runs out, not just a probe.
    EXPECT_EQ(WaitForSingleObject(autoEv, 10), WAIT_TIMEOUT);
}

TEST(KernelEvents, SetFromAnotherThreadWakesTheWaiter)
{
    Handles hs;
    HANDLE ev = hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::thread setter([&] {
        // The pause lets the main thread block first. If it is late, the event stays set until its
        // wait comes, so the result is the same.
        Sleep(20);
        SetEvent(ev);
    });
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    // The thread uses ev by reference, so it must be joined before hs closes the handle.
    setter.join();
}

TEST(KernelWaits, FirstSignalledInArrayOrderWinsAndOnlyItIsConsumed)
{
    Handles hs;
    HANDLE a = hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    HANDLE b = hs.Add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    HANDLE c = hs.Add(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    HANDLE d = hs.Add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    const HANDLE list[] = {a, b, c, d};

    // a is unsignalled, so b at index 1 is the first match, although c and d are signalled too.
    EXPECT_EQ(WaitForMultipleObjects(4, list, FALSE, 0), WAIT_OBJECT_0 + 1);
    // b was consumed, c (manual) now wins every time, d stays untouched.
    EXPECT_EQ(WaitForMultipleObjects(4, list, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(4, list, FALSE, 0), WAIT_OBJECT_0 + 2);
    ResetEvent(c);
    // With c reset and b already taken, d at index 3 is the only one left. This wait takes it, so
    // the next one times out.
    EXPECT_EQ(WaitForMultipleObjects(4, list, FALSE, 0), WAIT_OBJECT_0 + 3);
    EXPECT_EQ(WaitForMultipleObjects(4, list, FALSE, 0), WAIT_TIMEOUT);
    // d is set before a, yet a must win: the position in the array decides, not the order in which
    // the signals came.
    SetEvent(d);
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(4, list, FALSE, 0), WAIT_OBJECT_0 + 0);
    EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_OBJECT_0) << "the later object kept its signal";
}

TEST(KernelWaits, WaitAllTakesEverythingOrNothing)
{
    Handles hs;
    HANDLE a = hs.Add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    HANDLE b = hs.Add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    HANDLE m = hs.Add(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    const HANDLE list[] = {a, b, m};

    // a and m are signalled but b is not, so the wait runs out without touching a.
    EXPECT_EQ(WaitForMultipleObjects(3, list, TRUE, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a failed wait-all consumed nothing";
    // The probe above took a's signal, so it must be set again or the wait-all below could never
    // be met.
    SetEvent(a);
    std::thread late([&] {
        Sleep(20);
        SetEvent(b);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, list, TRUE, kLongMs), WAIT_OBJECT_0);
    late.join();
    // The successful wait-all took both auto-reset events, while the manual-reset m keeps its
    // signal.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
}

TEST(KernelWaits, BadArgumentsFail)
{
    Handles hs;
    HANDLE ev = hs.Add(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    // One entry above the limit, all the same signalled event. Wait-any accepts repeated handles,
    // so at the limit itself the call succeeds with index 0.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, ev);
    const HANDLE twice[] = {ev, ev};
    const HANDLE bogus[] = {ev, reinterpret_cast<HANDLE>(0x12345678)};

    // Cleared first, so that the code read below must come from the failing call.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
    // A repeated handle is refused for wait-all only; the same array passes as wait-any on the
    // next line.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    // ev at index 0 is signalled and would satisfy the wait, but one bad handle anywhere in the
    // array fails the whole call.
    EXPECT_EQ(WaitForMultipleObjects(2, bogus, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
}

TEST(KernelHandles, DuplicatesCountReferences)
{
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE dup = nullptr;
    // With DUPLICATE_SAME_ACCESS the access argument of 0 is ignored.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ev, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup, ev);
    EXPECT_TRUE(CloseHandle(ev));
    // The object lives on through the duplicate.
    EXPECT_TRUE(SetEvent(dup));
    EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
    // The closed value is dead and stays dead.
    EXPECT_FALSE(SetEvent(ev));
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    HANDLE moved = nullptr;
    // DUPLICATE_CLOSE_SOURCE closes dup as part of the call, so moved becomes the only handle that
    // keeps the event alive.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), dup, GetCurrentProcess(), &moved, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(CloseHandle(dup)) << "the source was closed by the duplication";
    EXPECT_EQ(WaitForSingleObject(moved, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(moved));

    HANDLE none = nullptr;
    // ev was closed long before, and moved has been created since. The call fails only if the old
    // value was not handed out again.
    EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), ev, GetCurrentProcess(), &none, 0, FALSE, 0));
}

TEST(KernelHandles, NamedObjectsAreSharedWithinTheProcess)
{
    Handles hs;
    HANDLE first = hs.Add(CreateEventA(nullptr, TRUE, FALSE, "kernel-test-event"));
    // A successful creation also sets the last error, which tells a new object from an existing
    // one. Read it before any other call can overwrite it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Asks for an auto-reset, signalled event, but the name exists, so both arguments are ignored
    // and a second handle to the first event comes back.
    HANDLE second = hs.Add(CreateEventA(nullptr, FALSE, TRUE, "kernel-test-event"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_NE(second, nullptr);
    // Same object: the first creation's kind and state hold.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    // A second successful wait in a row shows that the event is still manual-reset, as first
    // created.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    HANDLE opened = hs.Add(OpenEventA(0, FALSE, "kernel-test-event"));
    EXPECT_NE(opened, nullptr);

    // A name taken by another kind of object cannot be created as a mutex.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "kernel-test-event"), nullptr);
    EXPECT_EQ(OpenMutexA(0, FALSE, "no-such-name"), nullptr);

    // Once every handle is closed the name is free again.
    for (HANDLE h : hs.list)
        CloseHandle(h);
    // Without this, ~Handles would close the same values a second time.
    hs.list.clear();
    HANDLE fresh = hs.Add(CreateEventA(nullptr, TRUE, FALSE, "kernel-test-event"));
    // ERROR_SUCCESS instead of ERROR_ALREADY_EXISTS shows a new object. It also starts
    // unsignalled, while the old one had been left set.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
}

TEST(KernelMutex, RecursiveOwnershipAndRelease)
{
    Handles hs;
    // TRUE makes the creating thread the owner, which counts as the first level of ownership.
    HANDLE m = hs.Add(CreateMutexA(nullptr, TRUE, "kernel-test-mutex"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The request for initial ownership has no effect on an existing mutex, so the count stays at
    // 1 until the wait below raises it to 2.
    HANDLE again = hs.Add(CreateMutexA(nullptr, TRUE, "kernel-test-mutex"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner takes it again";

    // Both start with the value the checks must not find: 0 equals WAIT_OBJECT_0 and TRUE would
    // mean a successful release. A thread that stored nothing would fail the test.
    std::atomic<DWORD> otherResult{0};
    std::atomic<BOOL> otherRelease{TRUE};
    std::thread other([&] {
        otherResult = WaitForSingleObject(again, 0);
        otherRelease = ReleaseMutex(again);
    });
    other.join();
    EXPECT_EQ(otherResult.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease.load());

    // Owned twice (creation and wait): two releases free it.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    // The count is back at 0, so a third release comes from a thread that no longer owns the
    // mutex.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    std::thread taker([&] {
        otherResult = WaitForSingleObject(again, 0);
        // Released before the thread ends, since a mutex still owned at that point would count as
        // abandoned.
        ReleaseMutex(again);
    });
    taker.join();
    EXPECT_EQ(otherResult.load(), WAIT_OBJECT_0);
}

TEST(KernelTimers, RelativeDueTimeFiresOnceAndCancelStopsIt)
{
    // A timer must not fire before it is due. A busy machine may leave this
    // thread waiting past a due time, so the checks of "not yet" hold only
    // while the clock says the time has not come.
    Handles hs;
    HANDLE t = hs.Add(CreateWaitableTimerA(nullptr, TRUE, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT) << "a new timer is not signalled";

    LARGE_INTEGER due = RelativeMs(30);
    // Read before the timer is set, so the measured span includes the whole delay. The unsigned
    // subtraction below stays right when the millisecond counter wraps.
    DWORD start = timeGetTime();
    ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
    if (WaitForSingleObject(t, 0) == WAIT_OBJECT_0) {
        EXPECT_GE(timeGetTime() - start, 29u) << "signalled before its due time";
    }
    EXPECT_EQ(WaitForSingleObject(t, kLongMs), WAIT_OBJECT_0);
    EXPECT_GE(timeGetTime() - start, 29u) << "not before its due time";
    // Manual reset: stays signalled until set again.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
    // 50 s ahead, far beyond the test's run, so the probe that follows can only see the old signal
    // or none.
    due = RelativeMs(kLongMs * 10);
    ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT) << "setting resets the signal";

    // Cancelled before it is due: never fires.
    due = RelativeMs(200);
    start = timeGetTime();
    ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
    ASSERT_TRUE(CancelWaitableTimer(t));
    // If this thread was held up for 200 ms or more, the timer may rightly have fired before the
    // cancel, and the check is skipped.
    const bool cancelledInTime = timeGetTime() - start < 200;
    if (cancelledInTime) {
        // Waits 400 ms, well past the 200 ms due time, so a timer that ignored its cancel would
        // show.
        EXPECT_EQ(WaitForSingleObject(t, 400), WAIT_TIMEOUT) << "fired after its cancel";
    }

    // Parking as the sound threads do: 100 s ahead, then cancel.
    due.QuadPart = -1'000'000'000LL;
    EXPECT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
    EXPECT_TRUE(CancelWaitableTimer(t));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);

    // Absolute due time: UTC in 100 ns units since 1601, 30 ms from now.
    start = timeGetTime();
    const auto unix100ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count() /
                           100;
    // The large constant is the span from 1601 to 1970 in 100 ns units, which moves Unix time to
    // the timer's epoch; 30 * 10000 adds the 30 ms. The positive result marks the time as
    // absolute.
    due.QuadPart = unix100ns + 116444736000000000LL + 30 * 10000;
    ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
    if (WaitForSingleObject(t, 0) == WAIT_OBJECT_0) {
        EXPECT_GE(timeGetTime() - start, 28u) << "signalled before its due time";
    }
    EXPECT_EQ(WaitForSingleObject(t, kLongMs), WAIT_OBJECT_0);

    // A due time of 0 is due at once; a negative period is refused.
    due.QuadPart = 0;
    // 0 is not negative, so it counts as an absolute time, and one long past.
    EXPECT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(SetWaitableTimer(t, &due, -1, nullptr, nullptr, FALSE));
}

TEST(KernelTimers, PeriodicAutoResetTimerReArms)
{
    Handles hs;
    HANDLE t = hs.Add(CreateWaitableTimerA(nullptr, FALSE, nullptr));
    // Auto reset: a one-shot expiry is taken by the wait that sees it.
    LARGE_INTEGER due;
    due.QuadPart = 0;
    ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
    EXPECT_EQ(WaitForSingleObject(t, kLongMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);

    // A period re-arms it: every wait gets the next expiry, and four of them
    // span at least three periods however late this thread runs.
    due = RelativeMs(5);
    // Expiries are due after 5, 15, 25 and 35 ms, so the fourth wait cannot return before about 35
    // ms; the check asks for 30. Missed expiries merge into one signal, so a late thread only
    // takes longer.
    const DWORD start = timeGetTime();
    ASSERT_TRUE(SetWaitableTimer(t, &due, 10, nullptr, nullptr, FALSE));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(WaitForSingleObject(t, kLongMs), WAIT_OBJECT_0) << "expiry " << i;
    EXPECT_GE(timeGetTime() - start, 30u) << "four expiries span at least three periods";
    // Cancelled, it stays quiet: whatever expiry came before the cancel is
    // taken once, then nothing.
    CancelWaitableTimer(t);
    // The result is ignored on purpose: an expiry may or may not have come before the cancel. The
    // 50 ms wait after it covers five periods.
    WaitForSingleObject(t, 0);
    EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
}

TEST(KernelTimers, TimerWaitedTogetherWithEvents)
{
    // The sound threads wait for a timer and their stop event; the timer
    // must wake the wait on its own.
    Handles hs;
    // Manual reset, so the first wait leaves the timer signalled for the second one, where it
    // competes with stop.
    HANDLE timer = hs.Add(CreateWaitableTimerA(nullptr, TRUE, nullptr));
    HANDLE stop = hs.Add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const HANDLE list[] = {timer, stop};
    LARGE_INTEGER due = RelativeMs(8);
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
    EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, INFINITE), WAIT_OBJECT_0);
    SetEvent(stop);
    // Both signalled: the timer comes first in the list.
    EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, INFINITE), WAIT_OBJECT_0);
    due = RelativeMs(kLongMs * 10);
    // Setting the timer again clears its signal, which leaves stop at index 1 as the only object
    // that can end the wait.
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
    EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
}

namespace {
// Shared between a test and its thread. The test creates release and closes both handles;
// ownHandle is a plain field, read only after the thread has ended.
struct ThreadProbe {
    HANDLE release = nullptr;
    HANDLE ownHandle = nullptr;
    std::atomic<int> ran{0};
};

DWORD ProbeThread(LPVOID param)
{
    auto* p = static_cast<ThreadProbe*>(param);
    p->ran = 1;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Duplicating it
    // yields a real handle that other threads can use.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &p->ownHandle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    WaitForSingleObject(p->release, INFINITE);
    return 42;
}
}

TEST(KernelThreads, HandleIsSignalledWhenTheThreadEnds)
{
    ThreadProbe probe;
    probe.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    // Starts with a suspend count of 1, which is what ResumeThread returns below, as it reports
    // the count before the call.
    HANDLE th = CreateThread(nullptr, 0, ProbeThread, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(th, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(th), id);

    Sleep(20);
    EXPECT_EQ(probe.ran.load(), 0) << "a suspended thread does not run";
    EXPECT_TRUE(SetThreadPriority(th, THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(th), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(ResumeThread(th), 1u);

    DWORD code = 0;
    // The thread now blocks on release, which is not yet set, so its handle stays unsignalled and
    // its exit code reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(th, 30), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeThread(th, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(th, kLongMs), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(th, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(th, 0), WAIT_OBJECT_0) << "stays signalled";
    // The handle the thread took of itself names the same thread.
    ASSERT_NE(probe.ownHandle, nullptr);
    EXPECT_EQ(WaitForSingleObject(probe.ownHandle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(GetThreadId(probe.ownHandle), id);
    // The suspend count was already 0 and the thread has ended; the call reports 0 and not an
    // error.
    EXPECT_EQ(ResumeThread(th), 0u);

    CloseHandle(probe.ownHandle);
    CloseHandle(th);
    CloseHandle(probe.release);
}

TEST(KernelThreads, ThreadsNotMadeHereGetAHandleToo)
{
    // The calling thread (started by the test runner) is alive.
    HANDLE self = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
    EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
    CloseHandle(self);

    // A thread of the standard library: its handle is signalled once it ends.
    HANDLE other = nullptr;
    DWORD otherId = 0;
    std::thread t([&] {
        otherId = GetCurrentThreadId();
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &other, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    });
    // other and otherId are plain variables written by the thread, so they may be read only after
    // the join.
    t.join();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(otherId, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(other, kLongMs), WAIT_OBJECT_0);
    // Preset to a value other than the expected 0, so the result must come from the call.
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeThread(other, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(other);
}

TEST(KernelThreads, ClosingTheHandleDoesNotStopTheThread)
{
    // Static, because the thread function is a lambda without captures, as its conversion to a
    // function pointer requires. It is set to 0 again for repeated runs in one process.
    static std::atomic<int> counter{0};
    counter = 0;
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE th = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            // Gives the test time to close th while the thread is still running.
            Sleep(10);
            counter = 1;
            SetEvent(static_cast<HANDLE>(p));
            return 0;
        },
        done, 0, nullptr);
    ASSERT_NE(th, nullptr);
    EXPECT_TRUE(CloseHandle(th));
    // Also keeps done open until the thread has set it. The counter is written before the event,
    // so it must read 1 after this wait.
    EXPECT_EQ(WaitForSingleObject(done, kLongMs), WAIT_OBJECT_0);
    EXPECT_EQ(counter.load(), 1);
    CloseHandle(done);
}

TEST(KernelStress, AutoResetTokenAndMutexUnderContention)
{
    // An auto-reset event used as a token: exactly one thread may hold it.
    // A kernel mutex guards a second plain counter. Any lost or doubled
    // release shows as a wrong total or an overlap.
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    // Created signalled, so the token is free at the start.
    HANDLE token = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    // Deliberately not atomic: tokenCount is protected only by the token and mutexCount only by
    // the mutex, so a broken exclusion can lose updates and spoil the total.
    long tokenCount = 0;
    long mutexCount = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Each thread alternates between the two paths, and neighbouring threads start on
                // opposite ones, so single waits and wait-any compete for the token.
                if ((i + t) % 2 == 0) {
                    ASSERT_EQ(WaitForSingleObject(token, INFINITE), WAIT_OBJECT_0);
                    if (inside.fetch_add(1) != 0)
                        overlaps++;
                    ++tokenCount;
                    // Must come before SetEvent, or the next holder could still find inside at 1
                    // and report a false overlap.
                    inside.fetch_sub(1);
                    SetEvent(token);
                } else {
                    // Wait for either; both paths keep their own counter.
                    const HANDLE pair[] = {mutex, token};
                    // Takes exactly one of the two, the mutex if both are free. Taking the token
                    // as well would lose it, as only the returned index is given back.
                    DWORD r = WaitForMultipleObjects(2, pair, FALSE, INFINITE);
                    if (r == WAIT_OBJECT_0) {
                        ++mutexCount;
                        ReleaseMutex(mutex);
                    } else {
                        ASSERT_EQ(r, WAIT_OBJECT_0 + 1);
                        if (inside.fetch_add(1) != 0)
                            overlaps++;
                        ++tokenCount;
                        inside.fetch_sub(1);
                        SetEvent(token);
                    }
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(overlaps.load(), 0);
    // 6 threads with 2000 rounds each give 12000. How they split between the two counters depends
    // on scheduling, so only the sum is checked.
    EXPECT_EQ(tokenCount + mutexCount, static_cast<long>(kThreads) * kRounds);
    EXPECT_EQ(WaitForSingleObject(token, 0), WAIT_OBJECT_0) << "the token survived";
    CloseHandle(token);
    CloseHandle(mutex);
}

TEST(KernelStress, InterlockedCountersAndResults)
{
    volatile LONG value = 5;
    // Increment and decrement return the new value, while the exchange calls below return the old
    // one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // The arguments are target, new value, then expected value: 9 is not 8, so 1 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9) << "no swap on mismatch";
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 1);
    EXPECT_EQ(value, 11);

    volatile LONG counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Each round nets +1, so 8 threads with 20000 rounds must end at exactly 160000.
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
                InterlockedIncrement(&counter);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(KernelTime, ClockAndSleep)
{
    const DWORD a = timeGetTime();
    Sleep(0);
    Sleep(15);
    const DWORD b = timeGetTime();
    // The bound is 1 ms below the 15 ms slept, and the unsigned difference survives a wrap of the
    // counter.
    EXPECT_GE(static_cast<DWORD>(b - a), 14u);
}
