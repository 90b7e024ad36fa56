// Processor features: the process-wide record of the instruction-set
// extensions that choose the wide paths of the pixel loops.
#pragma once

#include "platform/wintypes.h"

struct CpuFeatures {
    int32_t m_bMMX;
    int32_t m_bSSE;
    int32_t m_bSSE2;
};
static_assert(sizeof(CpuFeatures) == 12);

// The record, filled from the processor on first use. It is writable so
// that tests and benchmark programs can switch the wide paths off.
CpuFeatures& GetCpuFeatures();
// Fills (or refills) the three flags from the processor.
void DetectCpuFeatures();
