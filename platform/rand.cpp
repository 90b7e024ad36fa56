#include "platform/rand.h"

#include <atomic>
#include <cstdint>

namespace {
// One state for the whole process, as a single C runtime library keeps it.
// Relaxed atomics keep concurrent use free of data races;
// the series itself is only meaningful from one thread.
std::atomic<uint32_t> g_randState{1};
}

int Rand()
{
    uint32_t state = g_randState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = state * 214013u + 2531011u;
    } while (!g_randState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

void SRand(unsigned seed)
{
    g_randState.store(static_cast<uint32_t>(seed), std::memory_order_relaxed);
}
