/*
 * Keeps one process-wide feature record, probed once on first use or again on request.
 */
#include "platform/cpu.h"

#include <mutex>

namespace {

CpuFeatures g_features{};
std::once_flag g_once;

void Probe()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    g_features.m_bMMX = __builtin_cpu_supports("mmx") ? 1 : 0;
    g_features.m_bSSE = __builtin_cpu_supports("sse") ? 1 : 0;
    g_features.m_bSSE2 = __builtin_cpu_supports("sse2") ? 1 : 0;
#else
    g_features = CpuFeatures{};
#endif
}

}  // namespace

CpuFeatures& GetCpuFeatures()
{
    std::call_once(g_once, Probe);
    return g_features;
}

void DetectCpuFeatures()
{
    // Uses up the once flag, so a later GetCpuFeatures cannot probe over switches the caller
    // makes.
    std::call_once(g_once, Probe);
    Probe();
}
