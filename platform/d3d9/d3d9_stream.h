// Private to platform/: the device's lock and the streaming buffers of the Direct3D 9
// stand-in (d3d9_stream.cpp).
#pragma once

#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/wintypes.h"

// Microseconds from `start` until now (the timings of the device's counters).
inline uint64_t D3D9MicrosSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

// The device's lock: recursive, held by one thread at a time. Taking it
// again on the thread that holds it costs a compare, taking it free one
// atomic exchange; a thread that finds it held by another waits by yielding
// (the loader thread is the only other user, and every hold is short).
class D3D9DeviceLock {
public:
    void lock()
    {
        const uintptr_t self = Self();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        for (unsigned tries = 0;; ++tries) {
            uintptr_t expected = 0;
            if (m_owner.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            Wait(tries);
        }
        m_depth = 1;
        if (m_onAcquire)
            m_onAcquire(m_onAcquireArg);
    }
    void unlock()
    {
        if (--m_depth == 0)
            m_owner.store(0, std::memory_order_release);
    }
    // True when the calling thread holds the lock.
    bool HeldHere() const { return m_owner.load(std::memory_order_relaxed) == Self(); }
    // True when the calling thread holds the lock once (not nested).
    bool HeldOnceHere() const { return HeldHere() && m_depth == 1; }
    // Called, under the lock, each time a thread takes it free.
    void SetOnAcquire(void (*fn)(void*), void* arg)
    {
        m_onAcquire = fn;
        m_onAcquireArg = arg;
    }

private:
    // A per-thread address names the thread (never 0).
    static uintptr_t Self()
    {
        static thread_local char tag;
        return reinterpret_cast<uintptr_t>(&tag);
    }
    static void Wait(unsigned tries);
    std::atomic<uintptr_t> m_owner{0};
    unsigned m_depth = 0;  // touched only by the owner
    void (*m_onAcquire)(void*) = nullptr;
    void* m_onAcquireArg = nullptr;
};
using D3D9LockGuard = std::lock_guard<D3D9DeviceLock>;

// A streaming buffer written front to back and wrapped round, never
// re-specified. It is split into four segments; leaving a segment puts a
// fence behind the draws that read it, and entering a segment again waits
// for the fence of its last lap (by then long passed). With buffer storage
// the whole buffer stays mapped; without it each write maps its range
// unsynchronised. Main thread only.
class D3D9StreamRing {
public:
    static constexpr int kSegments = 4;
    // Makes the buffer of `bytes` bytes for `target` (bound while writing).
    void Create(GLenum target, size_t bytes, bool persistent);
    void Destroy();
    // Copies `bytes` bytes to an offset that is a multiple of `align` and
    // returns the offset. `bytes` is at most a segment.
    size_t Write(const void* data, size_t bytes, size_t align);
    GLuint Name() const { return m_buffer; }
    size_t Size() const { return m_size; }
    bool Persistent() const { return m_mapped != nullptr; }
    uint64_t Waits() const { return m_waits; }
    uint64_t WaitMicros() const { return m_waitMicros; }

private:
    void Enter(int segment);
    GLenum m_target = GL_ARRAY_BUFFER;
    GLuint m_buffer = 0;
    size_t m_size = 0, m_head = 0;
    int m_segment = 0;
    BYTE* m_mapped = nullptr;
    GLsync m_fences[kSegments] = {};
    uint64_t m_waits = 0;  // fences that were not yet passed when waited for
    uint64_t m_waitMicros = 0;  // time spent waiting for them
};
