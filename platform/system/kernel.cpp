/*
 * Implements Win32-style handles, events, mutexes, waitable timers, threads, waits and clock calls
 * on the C++ standard library. A handle is a number that the handle table maps to a shared object;
 * calls resolve it first, then work on the object through their own reference. One lock guards the
 * table of handles and names, another guards the state of the waitable objects, and no function
 * here holds both at once. State changes that can release a waiter are made under the wait lock
 * and followed by a broadcast, upon which WaitOn examines its objects again. Threads block in
 * WaitOn until their objects are signalled or their time is up.
 */
#include "platform/system/kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// All signal states live under one lock, and every change wakes every
// waiter, which then re-examines the objects it waits for. This keeps
// wait-all and wait-any atomic (an object is consumed only by the wait that
// returns it) at the cost of spurious wake-ups, which are cheap with the few
// threads this program runs. The globals are never destroyed, so detached
// threads that still run at exit find them intact.
std::mutex& WaitMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::condition_variable& WaitChanged()
{
    static auto* cv = new std::condition_variable;
    return *cv;
}

// ---- Thread identity ----------------------------------------------------------

std::atomic<DWORD> g_nextThreadId{1};
// Zero means that no id has been given yet. Ids count up from 1, which also leaves 0 free to mean
// "no owner" in MutexObject.
thread_local DWORD t_threadId = 0;

// Hands out the id on the first request, so threads not made by CreateThread get one too.
// RunThread stores the id chosen by CreateThread before anything can ask for it here.
DWORD CurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

// ---- Waitable objects -----------------------------------------------------------

class Waitable : public KernelObject {
public:
    // Both are called with WaitMutex() held.
    virtual bool IsSignalled(DWORD threadId, Clock::time_point now) = 0;
    // Takes the object for the wait that returns it.
    virtual void Consume(DWORD threadId) { (void)threadId; }
    // When the object will become signalled by itself (armed timers).
    virtual std::optional<Clock::time_point> WakeTime() const { return std::nullopt; }
};

// An event with automatic reset is cleared by the wait that takes it, so one SetEvent lets a
// single wait through; a manual one stays signalled until ResetEvent. The state is a flag, not a
// count: two SetEvent calls before any wait still release only one waiter of an automatic event.
class EventObject : public Waitable {
public:
    EventObject(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}
    bool IsSignalled(DWORD, Clock::time_point) override { return signalled_; }
    void Consume(DWORD) override
    {
        if (!manual_)
            signalled_ = false;
    }
    void Set(bool state) { signalled_ = state; }

private:
    bool manual_;
    bool signalled_;
};

// A mutex its owner can take again. If thread 5 waits for it twice, count_ is 2, and it becomes
// free for others only after thread 5 has released it twice.
class MutexObject : public Waitable {
public:
    // Signalled depends on who asks: a held mutex counts as signalled for its owner, which is what
    // lets the owner take it again without blocking on itself.
    bool IsSignalled(DWORD threadId, Clock::time_point) override { return owner_ == 0 || owner_ == threadId; }
    void Consume(DWORD threadId) override
    {
        owner_ = threadId;
        ++count_;
    }
    bool Release(DWORD threadId)
    {
        // A release by a thread that does not own the mutex changes nothing; ReleaseMutex turns
        // the false into ERROR_NOT_OWNER.
        if (owner_ != threadId || count_ == 0)
            return false;
        if (--count_ == 0)
            owner_ = 0;
        return true;
    }

private:
    DWORD owner_ = 0;
    unsigned count_ = 0;
};

// A timer without a thread of its own. Time passes for it only when a wait asks IsSignalled, which
// first brings the state up to date; WakeTime tells WaitOn how long it may sleep before asking
// again.
class TimerObject : public Waitable {
public:
    explicit TimerObject(bool manual) : manual_(manual) {}

    bool IsSignalled(DWORD, Clock::time_point now) override
    {
        Update(now);
        return signalled_;
    }
    void Consume(DWORD) override
    {
        if (!manual_)
            signalled_ = false;
    }
    std::optional<Clock::time_point> WakeTime() const override
    {
        // The due time is reported even while the timer is signalled. After Update it lies in the
        // future, so a wait that sleeps until then does not spin.
        if (armed_)
            return due_;
        return std::nullopt;
    }
    void Arm(Clock::time_point due, LONG periodMs)
    {
        // Setting the timer anew drops a signal that was left from the earlier setting and not yet
        // consumed.
        signalled_ = false;
        armed_ = true;
        due_ = due;
        periodMs_ = periodMs;
    }
    // Stops future expiries only; a signal already recorded stays until it is consumed or the
    // timer is set again.
    void Cancel() { armed_ = false; }

private:
    void Update(Clock::time_point now)
    {
        if (!armed_ || now < due_)
            return;
        signalled_ = true;
        if (periodMs_ > 0) {
            // Expiries missed while nobody looked collapse into one signal.
            const auto period = std::chrono::milliseconds(periodMs_);
            const auto late = now - due_;
            // Moves the due time to the first multiple of the period after now. With a due time of
            // 100 ms, a period of 10 ms and now at 135 ms, late is 35 ms, 35 / 10 gives 3, and the
            // next due time is 100 + 4 * 10 = 140 ms. The + 1 keeps it strictly after now even
            // when late is an exact multiple.
            due_ += period * (late / period + 1);
        } else {
            // A timer without a period fires once. Disarming it also takes its past due time out
            // of WakeTime, which would otherwise make WaitOn wake at once over and over.
            armed_ = false;
        }
    }

    bool manual_;
    bool signalled_ = false;
    bool armed_ = false;
    Clock::time_point due_{};
    LONG periodMs_ = 0;
};

// The waitable side of a thread: signalled once the thread has ended, and from then on for every
// wait, since Consume is not overridden. Both the handle table and the running thread hold
// references, so the exit code can be read after the thread is gone, and closing the handle does
// not disturb the thread.
class ThreadObject : public Waitable {
public:
    ThreadObject(DWORD id, DWORD suspendCount) : id_(id), suspendCount_(suspendCount) {}

    bool IsSignalled(DWORD, Clock::time_point) override { return ended_; }

    // Fields below are guarded by WaitMutex().
    const DWORD id_;
    // The thread's routine starts only when this is 0; RunThread waits for that.
    DWORD suspendCount_;
    DWORD exitCode_ = STILL_ACTIVE;
    bool ended_ = false;
    int priority_ = THREAD_PRIORITY_NORMAL;
};

// The calling thread's own object. Threads started by CreateThread get theirs
// from the start; other threads (the main thread) get one on first request,
// which is signalled when that thread ends.
struct CurrentThreadHolder {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThreadHolder()
    {
        if (!object)
            return;
        {
            std::lock_guard<std::mutex> lock(WaitMutex());
            // RunThread has already marked threads made by CreateThread as ended, with the result
            // of their routine; the check keeps that exit code from being overwritten with 0.
            if (!object->ended_) {
                object->ended_ = true;
                object->exitCode_ = 0;
            }
        }
        WaitChanged().notify_all();
    }
};
thread_local CurrentThreadHolder t_currentThread;

std::shared_ptr<ThreadObject> CurrentThreadObject()
{
    // The suspend count is 0 because the thread asking is already running. For a thread made by
    // CreateThread the object is already in place, so the pseudo handle and the real handle lead
    // to the same object.
    if (!t_currentThread.object)
        t_currentThread.object = std::make_shared<ThreadObject>(CurrentThreadId(), 0);
    return t_currentThread.object;
}

// ---- Handle table ----------------------------------------------------------------

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
// Pseudo handles are constants that never enter the table. This one stands for whichever thread
// uses it, so it must be resolved on the calling thread.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// Several handles may share one object, which lives as long as any handle, wait or thread refers
// to it.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> handles;
    // Names hold weak references, so a name alone does not keep its object alive. An entry can
    // outlast its object; lookups therefore have to lock the reference and treat an empty result
    // as an absent name.
    std::map<std::string, std::weak_ptr<KernelObject>> names;
    uintptr_t next = 0x100;
};

HandleTable& Table()
{
    static auto* table = new HandleTable;
    return *table;
}

// The caller must hold t.mutex. Values rise in steps of 4 (0x100, 0x104, 0x108) and are not taken
// up again after a close, so an old handle is not found instead of reaching a newer object.
HANDLE AddHandleLocked(HandleTable& t, std::shared_ptr<KernelObject> obj)
{
    const uintptr_t value = t.next;
    t.next += 4;
    t.handles.emplace(value, std::move(obj));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> Resolve(HANDLE h)
{
    // The process pseudo handle gets no such treatment: it is looked up like an ordinary value, is
    // not in the table and yields null.
    if (h == kCurrentThread)
        return CurrentThreadObject();
    return LookupKernelObject(h);
}

// Creates or opens a named object. make builds a new object; the result is
// a handle, with the last error telling whether the name existed already.
template <typename T, typename Make>
HANDLE CreateNamed(LPCSTR name, Make&& make)
{
    HandleTable& t = Table();
    // Held from the lookup to the insertion, so two threads creating the same name at once end up
    // with one object. make runs under this lock too and must not call anything that takes it
    // again.
    std::lock_guard<std::mutex> lock(t.mutex);
    if (name && *name) {
        auto it = t.names.find(name);
        if (it != t.names.end()) {
            if (auto existing = it->second.lock()) {
                // Names are shared by all kinds of objects: asking for an event under the name of
                // a living mutex fails instead of replacing it.
                if (!std::dynamic_pointer_cast<T>(existing)) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return nullptr;
                }
                SetLastError(ERROR_ALREADY_EXISTS);
                return AddHandleLocked(t, existing);
            }
            // The last reference to the object is gone, so the name is free and a new object is
            // made below.
            t.names.erase(it);
        }
    }
    std::shared_ptr<T> obj = make();
    if (name && *name)
        t.names[name] = obj;
    // Clears the last error, so that a caller testing for ERROR_ALREADY_EXISTS after a success
    // does not see an old value.
    SetLastError(ERROR_SUCCESS);
    return AddHandleLocked(t, obj);
}

template <typename T>
HANDLE OpenNamed(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.names.find(name);
    std::shared_ptr<KernelObject> existing = it != t.names.end() ? it->second.lock() : nullptr;
    if (!existing) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<T>(existing)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return AddHandleLocked(t, existing);
}

template <typename T>
std::shared_ptr<T> ResolveAs(HANDLE h)
{
    // An unknown handle and one of the wrong kind both give null here, and callers report them
    // alike as ERROR_INVALID_HANDLE.
    auto obj = std::dynamic_pointer_cast<T>(Resolve(h));
    if (!obj)
        SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

// Changes an object's state under the wait lock and wakes the waiters.
template <typename T, typename Change>
BOOL ChangeState(HANDLE h, Change&& change)
{
    auto obj = ResolveAs<T>(h);
    if (!obj)
        return FALSE;
    {
        // A waiter holds this lock from its check until it sleeps, so a change made under it
        // cannot fall between the two and be missed.
        std::lock_guard<std::mutex> lock(WaitMutex());
        change(*obj);
    }
    WaitChanged().notify_all();
    return TRUE;
}

Clock::time_point DeadlineAfter(DWORD ms, Clock::time_point now)
{
    // With INFINITE this gives a moment about 49.7 days away, which WaitOn does not use: it tests
    // for INFINITE before looking at the deadline.
    return now + std::chrono::milliseconds(ms);
}

// The common wait: objects resolved, ms as given.
DWORD WaitOn(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD ms)
{
    const DWORD self = CurrentThreadId();
    std::unique_lock<std::mutex> lock(WaitMutex());
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = DeadlineAfter(ms, start);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (waitAll) {
            bool all = true;
            // Asks every object even after one has said no; IsSignalled stands before all for that
            // reason. Asking is what updates a timer, and one left out would keep a past due time
            // and cause the wait below to return at once.
            for (const auto& obj : objects)
                all = obj->IsSignalled(self, now) && all;
            if (all) {
                // Nothing is consumed until all objects are signalled together, so a wait-all that
                // is still waiting holds none of them back from other threads.
                for (const auto& obj : objects)
                    obj->Consume(self);
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest index wins when several are signalled, and only that object is consumed.
            for (size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->IsSignalled(self, now)) {
                    objects[i]->Consume(self);
                    return WAIT_OBJECT_0 + static_cast<DWORD>(i);
                }
            }
        }
        // Tested after the objects, so a wait of 0 ms still takes what is ready, and a signal
        // found at the deadline counts as success rather than as a timeout.
        if (ms != INFINITE && now >= deadline)
            return WAIT_TIMEOUT;

        // The sleep ends at the earliest of the deadline and the due times of the timers. With 500
        // ms left and a timer due in 200 ms, the wait looks again after 200 ms. Left empty, it
        // sleeps until a change is announced.
        std::optional<Clock::time_point> wake;
        if (ms != INFINITE)
            wake = deadline;
        for (const auto& obj : objects) {
            if (auto t = obj->WakeTime())
                wake = wake ? std::min(*wake, *t) : *t;
        }
        if (wake)
            WaitChanged().wait_until(lock, *wake);
        else
            WaitChanged().wait(lock);
    }
}

// The trampoline of threads made by CreateThread.
void RunThread(std::shared_ptr<ThreadObject> self, LPTHREAD_START_ROUTINE start, LPVOID parameter)
{
    // Identity comes first: the routine must see the id that CreateThread reported, and mutex
    // ownership goes by it.
    t_threadId = self->id_;
    t_currentThread.object = self;
    {
        std::unique_lock<std::mutex> lock(WaitMutex());
        // A thread created suspended already exists but stops here until ResumeThread brings the
        // count to 0.
        WaitChanged().wait(lock, [&] { return self->suspendCount_ == 0; });
    }
    const DWORD code = start(parameter);
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // Code and flag change under one lock, so whoever sees the thread as ended also reads its
        // final exit code.
        self->exitCode_ = code;
        self->ended_ = true;
    }
    WaitChanged().notify_all();
}

} // namespace

// ---- Handle table ------------------------------------------------------------------

HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> obj)
{
    if (!obj)
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return AddHandleLocked(t, std::move(obj));
}

// The returned reference keeps the object alive even if another thread closes the handle right
// afterwards.
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE h)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(reinterpret_cast<uintptr_t>(h));
    return it != t.handles.end() ? it->second : nullptr;
}

// Gives up the table's reference for this one handle. Other handles to the object stay valid, and
// a wait in progress holds its own reference and goes on.
BOOL CloseHandle(HANDLE h)
{
    if (h == kCurrentProcess || h == kCurrentThread)
        return TRUE;
    std::shared_ptr<KernelObject> released;
    {
        HandleTable& t = Table();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.handles.find(reinterpret_cast<uintptr_t>(h));
        if (it == t.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The object may be destroyed here; do that outside the table lock
        // in case its destructor closes further handles.
        released = std::move(it->second);
        t.handles.erase(it);
    }
    released.reset();
    return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }
DWORD GetCurrentThreadId() { return CurrentThreadId(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options)
{
    if (sourceProcess != kCurrentProcess || targetProcess != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Goes through Resolve, so duplicating the current-thread pseudo handle gives a real handle
    // that other threads can use for this thread.
    std::shared_ptr<KernelObject> obj = Resolve(source);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE copy = nullptr;
    if (target)
        copy = RegisterKernelObject(obj);
    // The copy is registered before the source is closed, so the object is never without a
    // reference in between.
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    if (!target) {
        // Without a target the call serves only to close the source handle.
        if (options & DUPLICATE_CLOSE_SOURCE)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *target = copy;
    return TRUE;
}

// ---- Events -------------------------------------------------------------------------

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateNamed<EventObject>(
        name, [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamed<EventObject>(name); }

BOOL SetEvent(HANDLE event)
{
    return ChangeState<EventObject>(event, [](EventObject& e) { e.Set(true); });
}

BOOL ResetEvent(HANDLE event)
{
    return ChangeState<EventObject>(event, [](EventObject& e) { e.Set(false); });
}

// ---- Mutexes ------------------------------------------------------------------------

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    // A new mutex is owned before any other thread can see it; an existing
    // one is opened without taking it.
    const DWORD self = CurrentThreadId();
    return CreateNamed<MutexObject>(name, [&] {
        auto obj = std::make_shared<MutexObject>();
        // Consume runs without the wait lock here, which is allowed because the object has not yet
        // been published in the table.
        if (initialOwner)
            obj->Consume(self);
        return obj;
    });
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return OpenNamed<MutexObject>(name); }

BOOL ReleaseMutex(HANDLE mutex)
{
    auto obj = ResolveAs<MutexObject>(mutex);
    if (!obj)
        return FALSE;
    bool released;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        released = obj->Release(CurrentThreadId());
    }
    if (!released) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    WaitChanged().notify_all();
    return TRUE;
}

// ---- Waitable timers -------------------------------------------------------------------

HANDLE CreateWaitableTimerA(LPSECURITY_ATTRIBUTES, BOOL manualReset, LPCSTR name)
{
    return CreateNamed<TimerObject>(name, [&] { return std::make_shared<TimerObject>(manualReset != FALSE); });
}

BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period, PTIMERAPCROUTINE completionRoutine,
                      LPVOID, BOOL)
{
    auto obj = ResolveAs<TimerObject>(timer);
    if (!obj)
        return FALSE;
    if (!dueTime || period < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Completion routines are not called here, so a request for one fails openly instead of
    // leaving the caller waiting for it.
    if (completionRoutine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Due times beyond a century are treated as a century away.
    constexpr int64_t kMaxTicks = 100LL * 365 * 24 * 3600 * 10'000'000LL;
    const Clock::time_point now = Clock::now();
    int64_t ticks; // 100 ns units from now
    const int64_t value = dueTime->QuadPart;
    if (value < 0) {
        // Negative values are relative: -50000 means 5 ms from now. The limit is compared before
        // the sign is turned, so even the smallest 64-bit value, which has no positive
        // counterpart, is handled.
        ticks = value < -kMaxTicks ? kMaxTicks : -value;
    } else if (value == 0) {
        ticks = 0;
    } else {
        // Absolute UTC time in 100 ns units since 1601.
        constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
        const auto sinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count() /
                               100;
        const int64_t target = value - kUnixEpochTicks;
        // A time already past becomes 0 and fires at once. The distance is measured now and then
        // followed on the steady clock, so later changes to the system time do not move the
        // expiry.
        ticks = std::clamp<int64_t>(target - sinceUnix, 0, kMaxTicks);
    }
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // kMaxTicks * 100 is about 3.15e18 ns, which fits in 64 bits; this is why the limit is
        // applied before the multiplication.
        obj->Arm(now + std::chrono::nanoseconds(ticks * 100), period);
    }
    WaitChanged().notify_all();
    return TRUE;
}

BOOL CancelWaitableTimer(HANDLE timer)
{
    return ChangeState<TimerObject>(timer, [](TimerObject& t) { t.Cancel(); });
}

// ---- Threads -----------------------------------------------------------------------------

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const DWORD id = g_nextThreadId.fetch_add(1);
    auto obj = std::make_shared<ThreadObject>(id, (creationFlags & CREATE_SUSPENDED) ? 1u : 0u);
    // The handle exists before the thread runs, so the thread may use it.
    HANDLE h = RegisterKernelObject(obj);
    try {
        // The thread gets its own reference to the object, so detaching is enough: its end is seen
        // through the object's state, not by joining.
        std::thread(RunThread, obj, start, parameter).detach();
    } catch (const std::system_error&) {
        // No thread will ever run for this object, so its handle is withdrawn. The error is set
        // afterwards so that closing cannot replace it.
        CloseHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = id;
    return h;
}

DWORD ResumeThread(HANDLE thread)
{
    auto obj = ResolveAs<ThreadObject>(thread);
    if (!obj)
        return static_cast<DWORD>(-1);
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // Returns the count from before the call: 1 for a thread this call sets going, 0 for one
        // that was already running, whose count stays at 0.
        previous = obj->suspendCount_;
        if (obj->suspendCount_ > 0)
            --obj->suspendCount_;
    }
    if (previous == 1)
        WaitChanged().notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto obj = ResolveAs<ThreadObject>(thread);
    if (!obj)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Until the thread ends, this reads STILL_ACTIVE.
    std::lock_guard<std::mutex> lock(WaitMutex());
    *exitCode = obj->exitCode_;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread)
{
    auto obj = ResolveAs<ThreadObject>(thread);
    // id_ is constant, so it is read without the wait lock.
    return obj ? obj->id_ : 0;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto obj = ResolveAs<ThreadObject>(thread);
    if (!obj)
        return FALSE;
    // Accepts the range from lowest to highest and the two special values outside it; anything
    // else leaves the stored priority unchanged.
    const bool valid = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                       priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(WaitMutex());
    obj->priority_ = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto obj = ResolveAs<ThreadObject>(thread);
    if (!obj)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> lock(WaitMutex());
    return obj->priority_;
}

// ---- Waits ---------------------------------------------------------------------------------

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        // All handles are resolved before the wait begins, so one bad handle fails the call
        // without anything being consumed.
        auto obj = std::dynamic_pointer_cast<Waitable>(Resolve(handles[i]));
        if (!obj) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Compares objects, not handle values, so two handles to the same object also count as a
        // duplicate. Only wait-all refuses them; wait-any simply returns the first index that is
        // ready.
        if (waitAll && std::find(objects.begin(), objects.end(), obj) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(obj));
    }
    return WaitOn(objects, waitAll != FALSE, milliseconds);
}

// ---- Time -------------------------------------------------------------------------------------

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        // Taken as a number, INFINITE would end after about 49.7 days; the loop makes the sleep
        // endless.
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
// Added to what timeGetTime and GetTickCount report. Timers, waits and Sleep use the steady clock
// directly and are not affected.
std::atomic<uint64_t> g_timeAheadMs{0};
}

DWORD timeGetTime()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    // Cut to 32 bits, the value wraps to 0 about every 49.7 days. Unsigned subtraction still gives
    // the right span across a wrap: 5 - 0xFFFFFFFB is 10 ms.
    return static_cast<DWORD>(static_cast<uint64_t>(ms) + g_timeAheadMs.load(std::memory_order_relaxed));
}

void KernelTestAdvanceTime(DWORD milliseconds) { g_timeAheadMs.fetch_add(milliseconds, std::memory_order_relaxed); }

DWORD GetTickCount() { return timeGetTime(); }

// While set, this function receives the debug text in place of the standard error stream.
void (*g_pfnDebugOutput)(LPCSTR text) = nullptr;

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    if (g_pfnDebugOutput) {
        g_pfnDebugOutput(text);
        return;
    }
    std::fputs(text, stderr);
}
