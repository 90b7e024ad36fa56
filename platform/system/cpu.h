// Processor features: the process-wide record of the instruction-set
// extensions the machine runs (each found by executing one instruction of
// the extension and watching for an illegal-instruction fault), the one rule
// by which the pixel loops choose their block width from it, and the
// processor's own identification (cpuid) for the diagnostic data.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

class CCpuFeatures {
public:
    CCpuFeatures();
    virtual ~CCpuFeatures();
    CCpuFeatures(const CCpuFeatures&) = default;
    CCpuFeatures& operator=(const CCpuFeatures&) = default;

    BOOL m_bMMX = 0;   // 1 when MMX instructions run
    BOOL m_bSSE = 0;   // 1 when SSE instructions run
    BOOL m_bSSE2 = 0;  // 1 when SSE2 instructions run (detected, chooses nothing)
};

// The single record, all flags 0 until DetectCpuFeatures fills it (the
// application does that once at start-up). It is writable so that tests
// and benchmark programs can choose the loops' paths.
CCpuFeatures& GetCpuFeatures();
// mmx = ProbeMmx, sse = ProbeSse, sse2 = ProbeSse2, in this order.
void DetectCpuFeatures(CCpuFeatures& features);

// Each runs its one instruction (EMMS, ANDPS, ANDPD): 1 when it completes,
// 0 when it faults as an illegal instruction; any other fault counts as 1.
BOOL ProbeMmx();
BOOL ProbeSse();
BOOL ProbeSse2();

// How the pixel fill, flip and copy loops move a row: 16-byte blocks when
// SSE runs, 8-byte blocks when only MMX does, else one element at a time.
enum class PixelCopyPath { Block16, Block8, Plain };
PixelCopyPath ChoosePixelCopyPath(const CCpuFeatures& features);

// ---- Identification for the diagnostic data --------------------------------

// The four registers of one cpuid leaf; all 0 for a leaf the processor does
// not have (or on a processor without cpuid).
struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
CpuidRegisters ReadCpuid(uint32_t leaf);

// The brand text the three extended leaves 0x80000002..4 (in this order)
// hold, without its padding; empty when they hold none.
std::string CpuBrandText(const CpuidRegisters (&leaves)[3]);
// The brand text of this processor; empty when it has none.
std::string CpuBrandString();

// The whole text of /proc/cpuinfo; empty when it cannot be read.
std::string ReadCpuInfo();
// The value of the first "key : value" line of a /proc/cpuinfo text whose
// key is exactly KEY, without the blanks around it; empty when none is.
std::string CpuInfoValue(const std::string& cpuinfo, const char* key);
// The processor's name in the diagnostic data (the one the loading screen
// and the result panel show): its own brand text, the name the diagnostic
// tool of the platform shows; the kernel's "model name" only for a
// processor without brand leaves. On virtual machines the two differ.
std::string ProcessorName(const std::string& brand, const std::string& cpuinfo);

// The processor's time-stamp counter (0 where the processor has none).
uint64_t ReadTimeStampCounter();
