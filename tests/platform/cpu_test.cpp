// Processor features: the instruction probes, the one rule that chooses the
// pixel loops' block width, and the processor's identification.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cpu.h"

TEST(CpuFeatures, ProbesFindTheInstructionSetsOfThisProcessor)
{
#if defined(__x86_64__)
    // Every 64-bit x86 processor runs MMX, SSE and SSE2.
    EXPECT_EQ(ProbeMmx(), TRUE);
    EXPECT_EQ(ProbeSse(), TRUE);
    EXPECT_EQ(ProbeSse2(), TRUE);
    CCpuFeatures features;
    EXPECT_EQ(features.m_bMMX, 0);
    EXPECT_EQ(features.m_bSSE, 0);
    EXPECT_EQ(features.m_bSSE2, 0);
    DetectCpuFeatures(features);
    EXPECT_EQ(features.m_bMMX, 1);
    EXPECT_EQ(features.m_bSSE, 1);
    EXPECT_EQ(features.m_bSSE2, 1);
    // The probes leave the fault handlers as they were: a later probe still
    // works.
    EXPECT_EQ(ProbeSse(), TRUE);
#else
    GTEST_SKIP() << "the probes are for x86 processors";
#endif
    // One record for the whole process.
    EXPECT_EQ(&GetCpuFeatures(), &GetCpuFeatures());
}

TEST(CpuFeatures, SseChoosesSixteenByteBlocksMmxEightAndSse2Nothing)
{
    struct Case {
        BOOL mmx, sse, sse2;
        PixelCopyPath path;
    } cases[] = {
        {0, 0, 0, PixelCopyPath::Plain},   {1, 0, 0, PixelCopyPath::Block8},  {1, 1, 0, PixelCopyPath::Block16},
        {1, 1, 1, PixelCopyPath::Block16}, {0, 0, 1, PixelCopyPath::Plain},   {0, 1, 0, PixelCopyPath::Block16},
        {1, 0, 1, PixelCopyPath::Block8},
    };
    for (const Case& c : cases) {
        CCpuFeatures f;
        f.m_bMMX = c.mmx;
        f.m_bSSE = c.sse;
        f.m_bSSE2 = c.sse2;
        EXPECT_EQ(ChoosePixelCopyPath(f), c.path) << c.mmx << c.sse << c.sse2;
    }
}

TEST(CpuFeatures, BrandTextIsTheOneTheKernelReports)
{
    FILE* f = std::fopen("/proc/cpuinfo", "rb");
    ASSERT_NE(f, nullptr);
    char line[512];
    std::string model;
    while (std::fgets(line, sizeof(line), f))
        if (std::strncmp(line, "model name", 10) == 0) {
            model = std::strchr(line, ':') + 2;
            model.erase(model.find_last_not_of("\n ") + 1);
            break;
        }
    std::fclose(f);
    if (model.empty())
        GTEST_SKIP() << "no model name in /proc/cpuinfo";
    EXPECT_EQ(CpuBrandString(), model);
    // A leaf past the processor's highest gives zeros, not another leaf's
    // data.
    const CpuidRegisters none = ReadCpuid(0x8FFFFFFFu);
    EXPECT_EQ(none.eax | none.ebx | none.ecx | none.edx, 0u);
}
