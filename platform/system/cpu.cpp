/*
 * Finds out which instruction sets the processor runs and what the processor is called. Detection
 * executes one instruction per extension under temporary signal handlers and stores the results in
 * one shared record, from which the pixel loops' block width is chosen. Naming does not depend on
 * that record: cpuid leaves are joined into a brand text, and a line of the kernel's cpuinfo text
 * serves when the brand is empty. DetectCpuFeatures has to fill the record before the path choice,
 * since with both deciding flags at 0 the choice is Plain.
 */
#include "platform/system/cpu.h"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

CCpuFeatures::CCpuFeatures() = default;
CCpuFeatures::~CCpuFeatures() = default;

CCpuFeatures& GetCpuFeatures()
{
    // Built on the first call, so the record can be used during static initialisation too. Callers
    // get a reference, and a changed flag is seen by everyone who asks later.
    static CCpuFeatures features;
    return features;
}

void DetectCpuFeatures(CCpuFeatures& features)
{
    features.m_bMMX = ProbeMmx();
    features.m_bSSE = ProbeSse();
    features.m_bSSE2 = ProbeSse2();
}

namespace {

// The fault of the instruction under test: the probe's guard jumps back
// here and records which signal came.
sigjmp_buf g_probeReturn;
volatile sig_atomic_t g_probeSignal = 0;

void OnProbeFault(int signal)
{
    g_probeSignal = signal;
    // A normal return would run the faulting instruction again, so the handler leaves by jumping
    // to the sigsetjmp in RunProbe.
    siglongjmp(g_probeReturn, 1);
}

// Runs one instruction with illegal-instruction (and any other fault the
// instruction could raise) caught; 1 unless the instruction was illegal.
// The probes run at start-up, before any other thread exists.
BOOL RunProbe(void (*instruction)())
{
    struct sigaction guard {};
    guard.sa_handler = &OnProbeFault;
    sigemptyset(&guard.sa_mask);
    struct sigaction savedIll {}, savedSegv {}, savedFpe {}, savedBus {};
    sigaction(SIGILL, &guard, &savedIll);
    sigaction(SIGSEGV, &guard, &savedSegv);
    sigaction(SIGFPE, &guard, &savedFpe);
    sigaction(SIGBUS, &guard, &savedBus);
    // Cleared for each probe; otherwise a SIGILL from an earlier probe would be read as this one's
    // result.
    g_probeSignal = 0;
    // The second argument saves the signal mask and the jump restores it. Without that, the signal
    // would stay blocked after its handler was left, and the next probe could not catch it.
    if (sigsetjmp(g_probeReturn, 1) == 0)
        instruction();
    sigaction(SIGILL, &savedIll, nullptr);
    sigaction(SIGSEGV, &savedSegv, nullptr);
    sigaction(SIGFPE, &savedFpe, nullptr);
    sigaction(SIGBUS, &savedBus, nullptr);
    return g_probeSignal == SIGILL ? FALSE : TRUE;
}

#if defined(__x86_64__) || defined(__i386__)
void RunEmms() { __asm__ volatile("emms"); }
void RunAndps() { __asm__ volatile("andps %%xmm0, %%xmm0" ::: "xmm0"); }
void RunAndpd() { __asm__ volatile("andpd %%xmm0, %%xmm0" ::: "xmm0"); }
#endif

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
BOOL ProbeMmx() { return RunProbe(&RunEmms); }
BOOL ProbeSse() { return RunProbe(&RunAndps); }
BOOL ProbeSse2() { return RunProbe(&RunAndpd); }
#else
// Other processors have none of the three instruction sets.
BOOL ProbeMmx() { return FALSE; }
BOOL ProbeSse() { return FALSE; }
BOOL ProbeSse2() { return FALSE; }
#endif

PixelCopyPath ChoosePixelCopyPath(const CCpuFeatures& features)
{
    // The wider path is tested first: with both flags set the answer is Block16.
    if (features.m_bSSE)
        return PixelCopyPath::Block16;
    if (features.m_bMMX)
        return PixelCopyPath::Block8;
    return PixelCopyPath::Plain;
}

CpuidRegisters ReadCpuid(uint32_t leaf)
{
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    // A leaf beyond the highest of its range gives other leaves' data on
    // some processors: check the range's top first.
    const uint32_t range = leaf & 0x80000000u;
    // For leaf 0x80000002 the range is 0x80000000, for leaf 1 it is 0; each range reports its own
    // highest leaf.
    const uint32_t top = __get_cpuid_max(range, nullptr);
    if (top == 0 || leaf > top)
        return r;
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
#endif
    return r;
}

std::string CpuBrandText(const CpuidRegisters (&leaves)[3])
{
    // Three leaves of 16 bytes fill 48; the last byte stays 0, so the text ends even when the
    // brand uses all 48.
    char brand[49] = {};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(brand + i * 16, &leaves[i].eax, 4);
        std::memcpy(brand + i * 16 + 4, &leaves[i].ebx, 4);
        std::memcpy(brand + i * 16 + 8, &leaves[i].ecx, 4);
        std::memcpy(brand + i * 16 + 12, &leaves[i].edx, 4);
    }
    std::string text(brand);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string CpuBrandString()
{
    const CpuidRegisters leaves[3] = {ReadCpuid(0x80000002u), ReadCpuid(0x80000003u), ReadCpuid(0x80000004u)};
    return CpuBrandText(leaves);
}

std::string ReadCpuInfo()
{
    // The kernel reports the file's size as 0: read until its end.
    FILE* f = std::fopen("/proc/cpuinfo", "rb");
    if (!f)
        return std::string();
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        text.append(chunk, got);
    std::fclose(f);
    return text;
}

std::string CpuInfoValue(const std::string& cpuinfo, const char* key)
{
    const size_t keyLength = std::strlen(key);
    size_t start = 0;
    while (start < cpuinfo.size()) {
        size_t end = cpuinfo.find('\n', start);
        if (end == std::string::npos)
            end = cpuinfo.size();
        const std::string_view line(cpuinfo.data() + start, end - start);
        start = end + 1;
        if (line.compare(0, keyLength, key) != 0)
            continue;
        size_t at = keyLength;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        // The comparison above only proves a prefix. For the key "model", the line "model name :
        // X" passes it but stops here at 'n', so the search goes on.
        if (at == line.size() || line[at] != ':')
            continue;
        const size_t first = line.find_first_not_of(" \t", at + 1);
        if (first == std::string_view::npos)
            return std::string();
        const size_t last = line.find_last_not_of(" \t\r");
        return std::string(line.substr(first, last - first + 1));
    }
    return std::string();
}

std::string ProcessorName(const std::string& brand, const std::string& cpuinfo)
{
    return brand.empty() ? CpuInfoValue(cpuinfo, "model name") : brand;
}

uint64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return 0;
#endif
}
