// Kernel objects behind HANDLE values: events, waitable timers, mutexes and
// threads, the waits on them, and the clock, sleep and interlocked calls.
//
// Every HANDLE names one reference to an object; DuplicateHandle adds a
// reference and CloseHandle drops one, and the object lives until its last
// handle is closed (a running thread also keeps its own object alive).
// Handle values are never reused, so a stale handle fails instead of
// reaching a newer object. Names of events and mutexes are shared within the
// process only.
#pragma once

#include <memory>

#include "platform/system/lasterror.h"
#include "platform/wintypes.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 0x00000103u;

constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

// ---- Handle table ---------------------------------------------------------
// Other platform modules (files, mappings, searches) keep their objects in
// the same table, so that CloseHandle and DuplicateHandle work on them too.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// A new handle to the object; null when obj is null.
HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> obj);
// The object behind a handle, or null for an unknown or closed handle.
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE h);
template <typename T>
std::shared_ptr<T> LookupKernelObjectAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(LookupKernelObject(h));
}

BOOL CloseHandle(HANDLE h);

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x00000001;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002;

// Pseudo handles of the calling process and thread; they need no closing.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Both process handles must be the current process. Duplicating the
// GetCurrentThread pseudo handle gives a real handle to the calling thread.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);

// ---- Events -----------------------------------------------------------------
// A manual-reset event stays signalled until ResetEvent; an auto-reset event
// is reset by the one wait that it releases. Creating a name that exists
// already opens that event (GetLastError then reports ERROR_ALREADY_EXISTS).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- Mutexes ----------------------------------------------------------------
// Owned by one thread at a time, recursively; a wait acquires it.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);

// ---- Waitable timers --------------------------------------------------------
using PTIMERAPCROUTINE = void (*)(LPVOID arg, DWORD timerLowValue, DWORD timerHighValue);

// A manual-reset timer stays signalled once due until it is set again; an
// auto-reset timer releases one wait per expiry.
HANDLE CreateWaitableTimerA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, LPCSTR name);
// dueTime: negative = relative, in 100 ns units; positive = absolute UTC time
// in 100 ns units since 1601-01-01; 0 = now. period in ms, 0 for one shot.
// Setting resets the timer to not signalled. Completion routines need
// alertable waits, which do not exist here: a non-null routine fails with
// ERROR_INVALID_PARAMETER.
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period,
                      PTIMERAPCROUTINE completionRoutine, LPVOID completionArg, BOOL resume);
// Disarms the timer; its signal state is left as it is.
BOOL CancelWaitableTimer(HANDLE timer);

// ---- Threads ----------------------------------------------------------------
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The handle is signalled when the routine returns; the routine's result is
// the exit code. The stack size is left to the system.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, DWORD* threadId);
// Returns the previous suspend count (starting the thread when it drops to
// 0), or (DWORD)-1 on failure. Threads can only be suspended at creation.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetThreadId(HANDLE thread);
// Priorities are remembered and reported but leave scheduling to the system.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// ---- Waits ------------------------------------------------------------------
// Waits until the object is signalled (WAIT_OBJECT_0) or the time-out in ms
// passes (WAIT_TIMEOUT); WAIT_FAILED with ERROR_INVALID_HANDLE for a handle
// that is not a waitable object.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Wait-any returns WAIT_OBJECT_0 + the lowest index of the signalled
// objects and consumes only that one; wait-all returns WAIT_OBJECT_0 once all
// are signalled together and consumes all. 1..MAXIMUM_WAIT_OBJECTS handles;
// the same object twice in a wait-all fails with ERROR_INVALID_PARAMETER.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- Time -------------------------------------------------------------------
// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
// Milliseconds of a monotonic clock, wrapping at 2^32.
DWORD timeGetTime();
DWORD GetTickCount();
// Tests: the clock of timeGetTime and GetTickCount runs `milliseconds` ahead
// from now on, as if that long had passed at once (a stretch of frames
// runs faster than real time).
void KernelTestAdvanceTime(DWORD milliseconds);

// ---- Debugger output ----------------------------------------------------------
// The text goes to standard error as it stands (cp932 bytes); a null text
// writes nothing. The hook, when set, receives the text instead (tests).
void OutputDebugStringA(LPCSTR text);
extern void (*g_pfnDebugOutput)(LPCSTR text);

// ---- Interlocked operations ------------------------------------------------
// Sequentially consistent; the results follow the system calls (the new
// value for increment and decrement, the old value for the others).
inline LONG InterlockedIncrement(LONG volatile* target)
{
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target)
{
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* target)
{
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* target)
{
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline void* InterlockedExchangePointer(void* volatile* target, void* value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
