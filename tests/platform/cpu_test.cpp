// Processor features: the instruction probes, the one rule that chooses the
// pixel loops' block width, and the processor's identification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system/cpu.h"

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

namespace {

// The three brand leaves holding TEXT (at most 48 bytes), the rest zeros.
void BrandLeaves(const std::string& text, CpuidRegisters (&leaves)[3])
{
    char bytes[48] = {};
    std::memcpy(bytes, text.data(), text.size());
    for (int i = 0; i < 3; ++i) {
        std::memcpy(&leaves[i].eax, bytes + i * 16, 4);
        std::memcpy(&leaves[i].ebx, bytes + i * 16 + 4, 4);
        std::memcpy(&leaves[i].ecx, bytes + i * 16 + 8, 4);
        std::memcpy(&leaves[i].edx, bytes + i * 16 + 12, 4);
    }
}

// A virtual machine's /proc/cpuinfo: the kernel names the processor
// differently from its brand leaves.
const char kVirtualCpuInfo[] =
    "processor\t: 0\n"
    "vendor_id\t: AuthenticAMD\n"
    "model\t\t: 17\n"
    "model name\t: AMD EPYC\n"
    "cpu MHz\t\t: 2595.124\r\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: second processor\n";

}  // namespace

TEST(CpuFeatures, BrandTextComesFromTheLeavesAndTheKernelsNameOnlyWithoutOne)
{
    // The brand leaves: padding on either side is dropped, 48 bytes without
    // a terminator are the whole text, no brand is an empty text.
    struct BrandCase {
        std::string leaves, brand;
    } brands[] = {
        {"Oxide Virtual Turin-like Processor", "Oxide Virtual Turin-like Processor"},
        {"       Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz"},
        {"AMD Athlon(tm) 64 Processor 3200+           ", "AMD Athlon(tm) 64 Processor 3200+"},
        {std::string(48, 'x'), std::string(48, 'x')},
        {"", ""},
        {"      ", ""},
    };
    for (const BrandCase& c : brands) {
        CpuidRegisters leaves[3];
        BrandLeaves(c.leaves, leaves);
        EXPECT_EQ(CpuBrandText(leaves), c.brand) << c.leaves;
    }

    // The kernel's text: the first line whose key is exactly the one asked
    // for, without the blanks and line end around its value.
    EXPECT_EQ(CpuInfoValue(kVirtualCpuInfo, "model name"), "AMD EPYC");
    EXPECT_EQ(CpuInfoValue(kVirtualCpuInfo, "model"), "17");
    EXPECT_EQ(CpuInfoValue(kVirtualCpuInfo, "cpu MHz"), "2595.124");
    EXPECT_EQ(CpuInfoValue(kVirtualCpuInfo, "flags"), "");
    EXPECT_EQ(CpuInfoValue("model name\t:\n", "model name"), "");
    EXPECT_EQ(CpuInfoValue("", "model name"), "");

    // The processor's name is its brand; the kernel's only stands in for a
    // missing brand.
    EXPECT_EQ(ProcessorName("Oxide Virtual Turin-like Processor", kVirtualCpuInfo),
              "Oxide Virtual Turin-like Processor");
    EXPECT_EQ(ProcessorName("", kVirtualCpuInfo), "AMD EPYC");
    EXPECT_EQ(ProcessorName("", ""), "");

    // This processor: a leaf past its highest gives zeros, not another
    // leaf's data, and its brand text carries no padding.
    const CpuidRegisters none = ReadCpuid(0x8FFFFFFFu);
    EXPECT_EQ(none.eax | none.ebx | none.ecx | none.edx, 0u);
    const std::string brand = CpuBrandString();
    EXPECT_LE(brand.size(), 48u);
    if (!brand.empty()) {
        EXPECT_NE(brand.front(), ' ');
        EXPECT_NE(brand.back(), ' ');
    }
}
