/*
 * Hands out job numbers from one shared counter to a set of helper threads and the calling thread,
 * then joins the helpers.
 */
#include "core/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void RunJobsInParallel(int count, const std::function<void(int)>& job)
{
    if (count <= 0)
        return;
    std::atomic<int> next{0};
    // Each fetch_add gives its index to one thread only, so a slow job holds up nobody else.
    auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            job(i);
    };
    // hardware_concurrency may answer 0 when the count is unknown; the caller then works alone.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    // Counting from 1 leaves a place for the caller: 8 cores and 3 jobs start two helpers.
    for (int t = 1; t < std::min(cores, count); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}
