#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/model_scramble.h"

namespace {

std::vector<BYTE> Sample(size_t n, unsigned seed)
{
    std::vector<BYTE> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (auto& b : v) {
        s = s * 1103515245u + 12345u;
        b = static_cast<BYTE>(s >> 16);
    }
    return v;
}

// Scrambles `data` into a buffer with `slack` extra bytes; returns the buffer
// and the scrambled length.
std::vector<BYTE> Scramble(const std::vector<BYTE>& data, DWORD& scrambled, DWORD slack = 7)
{
    DWORD size = ScrambledSizeBound(static_cast<DWORD>(data.size())) + slack;
    std::vector<BYTE> buf(size);
    std::copy(data.begin(), data.end(), buf.begin());
    EXPECT_TRUE(ScrambleModelData(buf.data(), static_cast<DWORD>(data.size()), size, &scrambled));
    return buf;
}

}  // namespace

TEST(ModelScramble, DescriptorTableIsSoundForTheWriter)
{
    for (int i = 0; i < KSX_DESCRIPTOR_COUNT; ++i) {
        const KsxDescriptor& d = g_KsxDescriptors[i];
        SCOPED_TRACE(i + KSX_FIRST_CODE);
        ASSERT_GE(d.length, 4);
        ASSERT_LE(d.length, 17);  // a rest of 17 may take any code
        std::vector<bool> seen(d.length, false);
        for (int k = 0; k < d.length; ++k) {
            ASSERT_GE(d.permutation[k], 0);
            ASSERT_LT(d.permutation[k], d.length);
            ASSERT_FALSE(seen[d.permutation[k]]);
            seen[d.permutation[k]] = true;
        }
    }
    // Rests of 4 to 16 bytes pick code 28 + r + 4k: never longer than the rest.
    for (int r = 4; r <= 16; ++r)
        for (int k = 0; k <= 5; ++k)
            EXPECT_LE(g_KsxDescriptors[28 + r + 4 * k - KSX_FIRST_CODE].length, r) << "rest " << r << " k " << k;
}

TEST(ModelScramble, KnownPayloadUnscramblesToItsText)
{
    // Code 34 (three masking transforms), an escaped code 70, a raw tail of one byte.
    std::vector<BYTE> payload = {34,   0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0xC8, 1,    70,   0x10, 0x11,
                                 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0xFF, 0,    0xAA, 0x99, 0x98};
    const std::vector<BYTE> expect = {0x2f, 0x7a, 0xff, 0x45, 0x12, 0x14, 0x54, 0x09,
                                      0x44, 0x20, 0x56, 0x0d, 0x46, 0x24, 0xaa};
    ASSERT_TRUE(UnscrambleModelData(payload.data(), static_cast<DWORD>(payload.size()), 15));
    EXPECT_EQ(std::vector<BYTE>(payload.begin(), payload.begin() + 15), expect);
    EXPECT_EQ(payload[15], 0x15);  // bytes beyond L stay as they were
}

TEST(ModelScramble, RoundTripsEveryLengthIncludingRawTails)
{
    // Lengths 0..80 cover raw tails of 1 to 3 bytes and every rest of 4 to 16;
    // the larger ones run many random segment choices.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 80; ++n)
        lengths.push_back(n);
    for (size_t n : {255u, 1000u, 4099u, 65537u})
        lengths.push_back(n);
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        for (unsigned seed = 0; seed < (n < 100 ? 6u : 1u); ++seed) {
            std::vector<BYTE> data = Sample(n, seed + static_cast<unsigned>(n));
            DWORD scrambled = 0;
            std::vector<BYTE> buf = Scramble(data, scrambled);
            ASSERT_GE(scrambled, n);
            if (n >= 8) {
                EXPECT_NE(std::memcmp(buf.data(), data.data(), n), 0);
            }
            // Unscramble from a buffer of exactly the payload length (padding included).
            std::unique_ptr<BYTE[]> exact(new BYTE[buf.size()]);
            std::memcpy(exact.get(), buf.data(), buf.size());
            ASSERT_TRUE(UnscrambleModelData(exact.get(), static_cast<DWORD>(buf.size()), static_cast<DWORD>(n)));
            ASSERT_TRUE(std::equal(data.begin(), data.begin() + static_cast<ptrdiff_t>(n), exact.get()));
        }
    }
    // Short data end in the escape, the byte 0 and the raw bytes.
    for (size_t n = 1; n <= 3; ++n) {
        std::vector<BYTE> data = Sample(n, 9);
        DWORD scrambled = 0;
        std::vector<BYTE> buf = Scramble(data, scrambled, 0);
        ASSERT_EQ(scrambled, n + 2);
        EXPECT_GE(buf[0], 126);
        EXPECT_EQ(buf[1], 0);
        EXPECT_EQ(std::memcmp(buf.data() + 2, data.data(), n), 0);
    }
}

TEST(ModelScramble, RefusesTruncatedAndDamagedPayloadsLeavingThemUnchanged)
{
    std::vector<BYTE> data = Sample(300, 3);
    DWORD scrambled = 0;
    std::vector<BYTE> buf = Scramble(data, scrambled, 0);
    // Every cut short of the scrambled length fails without reading past the cut.
    for (DWORD cut = 0; cut < scrambled; ++cut) {
        std::unique_ptr<BYTE[]> p(new BYTE[cut + 1]);
        std::memcpy(p.get(), buf.data(), cut);
        std::vector<BYTE> before(p.get(), p.get() + cut);
        EXPECT_FALSE(UnscrambleModelData(p.get(), cut, 300)) << cut;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), p.get())) << cut;
    }
    struct Case {
        const char* label;
        std::vector<BYTE> payload;
        DWORD length;
    } cases[] = {
        {"code below 32", {31, 1, 2, 3, 4, 5, 6, 7, 8}, 4},
        {"escape followed by 2", {200, 2, 40, 1, 2, 3, 4, 5, 6, 7}, 4},
        {"escaped code 126", {200, 1, 126, 1, 2, 3, 4, 5, 6}, 4},
        {"escape at the very end", {200}, 1},
        {"raw tail longer than the payload", {200, 0, 1, 2}, 3},
        {"segment longer than the output", {125, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 4},
        {"length beyond the payload", {200, 0, 1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<BYTE> p = c.payload;
        EXPECT_FALSE(UnscrambleModelData(p.data(), static_cast<DWORD>(p.size()), c.length));
        EXPECT_EQ(p, c.payload);
    }
}

TEST(ModelScramble, WriterRefusesABufferTooSmallAndFillsTheRest)
{
    std::vector<BYTE> data = Sample(100, 5);
    std::vector<BYTE> buf = data;
    EXPECT_FALSE(ScrambleModelData(buf.data(), 100, 100));  // the scrambled form is longer
    EXPECT_EQ(buf, data);
    DWORD scrambled = 0;
    buf.resize(400);
    ASSERT_TRUE(ScrambleModelData(buf.data(), 100, 400, &scrambled));
    // The filling after the scrambled series is not left as it was (zeros).
    int nonzero = 0;
    for (size_t i = scrambled; i < 400; ++i)
        nonzero += buf[i] != 0;
    EXPECT_GT(nonzero, 0);
}
