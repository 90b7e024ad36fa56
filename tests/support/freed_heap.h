// Memory a thread freed but its heap still holds, and the process's
// resident size to see it go: what the heap-trimming tests share.
#pragma once

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/diagnostics/psapi.h"
#include "platform/system/kernel.h"

// The process's resident megabytes (its working set).
inline double ResidentMb()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0.0;
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

// Another thread writes `count` blocks of `bytes`, then one more that it
// keeps, then frees the first ones: they lie below the kept block, so its
// heap holds them resident until it is trimmed. Returns the kept block,
// every byte 1 (the caller frees it).
inline void* FreeBelowAKeptBlockInAnotherThread(size_t bytes, int count)
{
    void* kept = nullptr;
    std::thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < count; ++i) {
            blocks.push_back(std::malloc(bytes));
            std::memset(blocks.back(), i, bytes);
        }
        kept = std::malloc(bytes);
        std::memset(kept, 1, bytes);
        for (void* b : blocks)
            std::free(b);
    }).join();
    return kept;
}
