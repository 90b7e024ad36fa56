/*
 * Checks the DIB section helpers: creating and releasing a bitmap, filling it, flipping its alpha,
 * drawing text into it with GDI and copying pixels between formats. The processor features are
 * global state, which WidePathSwitch overrides for a scope so that the same input can go through
 * each pixel loop. The results are then compared byte for byte, with the per-element loop as the
 * reference. Expected pixels are also written out by hand, so the loops cannot pass merely by
 * agreeing with each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/dib_section.h"
#include "platform/system/cpu.h"
#include "platform/gdi/gdi.h"
#include "platform/rand.h"

namespace {

// Sets the processor features for the scope so that the loops take the
// given path by the feature rule (SSE: 16-byte blocks, MMX only: 8-byte
// blocks, neither: per element); SSE2 alone chooses nothing.
class WidePathSwitch {
public:
    // The features are copied before the body changes them, and the destructor writes the whole
    // copy back, so nested switches unwind correctly.
    explicit WidePathSwitch(PixelCopyPath path) : m_saved(GetCpuFeatures())
    {
        CCpuFeatures& f = GetCpuFeatures();
        f.m_bSSE = path == PixelCopyPath::Block16 ? 1 : 0;
        f.m_bMMX = path != PixelCopyPath::Plain ? 1 : 0;
        f.m_bSSE2 = 1;
    }
    // Chooses between the two extremes only; Block8 has to be asked for by its enum value.
    explicit WidePathSwitch(bool wide) : WidePathSwitch(wide ? PixelCopyPath::Block16 : PixelCopyPath::Plain) {}
    ~WidePathSwitch() { GetCpuFeatures() = m_saved; }

private:
    CCpuFeatures m_saved;
};

// Plain must stay first, because the comparisons below use index 0 as the reference.
constexpr PixelCopyPath kPaths[] = {PixelCopyPath::Plain, PixelCopyPath::Block8, PixelCopyPath::Block16};

std::vector<uint8_t> Pixels(const CDibSection& dib)
{
    const auto* p = static_cast<const uint8_t*>(dib.m_pBits);
    // Takes the whole image, including pixels beyond the processed width and rows below it, so a
    // stray write shows up as a difference.
    return std::vector<uint8_t>(p, p + dib.m_iImageSize);
}

void Scramble(CDibSection& dib, unsigned seed)
{
    // The fixed seed gives each path the same starting bytes.
    SRand(seed);
    auto* p = static_cast<uint8_t*>(dib.m_pBits);
    for (int i = 0; i < dib.m_iImageSize; ++i)
        p[i] = static_cast<uint8_t>(Rand());
}

}  // namespace

TEST(DibSection, FormatTableAndCreation)
{
    struct Case {
        D3DFORMAT format;
        int bits;
        DWORD alpha;
    } known[] = {
        {D3DFMT_X8R8G8B8, 32, 0},          {D3DFMT_A8R8G8B8, 32, 0xFF000000}, {D3DFMT_X1R5G5B5, 16, 0},
        {D3DFMT_R5G6B5, 16, 0},            {D3DFMT_A1R5G5B5, 16, 0x8000},     {D3DFMT_A4R4G4B4, 16, 0xF000},
    };
    for (const Case& c : known) {
        const DibFormatInfo* info = FindFormatInfo(c.format);
        ASSERT_NE(info, nullptr) << c.format;
        EXPECT_EQ(info->bits, c.bits);
        EXPECT_EQ(info->alphaMask, c.alpha);
        CDibSection dib;
        ASSERT_TRUE(dib.Create(13, 5, c.format)) << info->name;
        // The odd width forces padding at 16 bits: 13 pixels need 26 bytes, so an aligned stride
        // is at least 28. At 32 bits the 52 bytes are already aligned.
        EXPECT_EQ(dib.m_iStride % 4, 0);
        EXPECT_GE(dib.m_iStride, 13 * c.bits / 8);
        EXPECT_EQ(dib.m_iImageSize, dib.m_iStride * 5);
        EXPECT_EQ(dib.m_Format, c.format);
        dib.Release();
        // A second Release on an already released section has to be harmless.
        dib.Release();
        EXPECT_EQ(dib.m_Format, DIB_FORMAT_NONE);
        EXPECT_EQ(dib.m_pBits, nullptr);
    }
    EXPECT_EQ(FindFormatInfo(D3DFMT_R8G8B8), nullptr);
    CDibSection dib;
    EXPECT_FALSE(dib.Create(8, 8, D3DFMT_R8G8B8));
    EXPECT_FALSE(dib.Create(0, 8, D3DFMT_A8R8G8B8));
}

// The per-pixel, 64-bit and 128-bit loops leave identical pixels, for
// widths that are and are not multiples of the 8- and 16-byte blocks.
TEST(DibSection, WideAndPerPixelLoopsAgree)
{
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}) {
        // An 8-byte block holds two 32-bit or four 16-bit pixels, a 16-byte block twice as many.
        // Width 7 at 16 bits is thus one 8-byte block plus three single pixels, and widths 1 and 3
        // at that depth never fill a block.
        for (int width : {1, 3, 4, 7, 8, 9, 16, 31, 64}) {
            std::vector<uint8_t> results[3][2];
            for (int wide = 0; wide < 3; ++wide) {
                WidePathSwitch sw(kPaths[wide]);
                CDibSection dib;
                ASSERT_TRUE(dib.Create(64, 6, format));
                Scramble(dib, 7u + static_cast<unsigned>(width));
                // The flip covers five of the six rows and the fill four, so the last row must
                // keep its scrambled bytes and the fifth only its flipped ones.
                FlipAlpha(&dib, width, 5);
                results[wide][0] = Pixels(dib);
                FillOpaqueBlack(&dib, width, 4);
                results[wide][1] = Pixels(dib);
            }
            for (int wide = 1; wide < 3; ++wide) {
                EXPECT_EQ(results[0][0], results[wide][0]) << "flip, format " << format << ", width " << width;
                EXPECT_EQ(results[0][1], results[wide][1]) << "fill, format " << format << ", width " << width;
            }
        }
    }
    // The loops stay inside the rectangle they are given.
    CDibSection dib;
    ASSERT_TRUE(dib.Create(8, 2, D3DFMT_A8R8G8B8));
    FillOpaqueBlack(&dib, 5, 1);
    const auto* px = static_cast<const uint32_t*>(dib.m_pBits);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px[x], x < 5 ? 0xFF000000u : 0u) << x;
    // Eight 32-bit pixels fill a 32-byte row without padding, so px[8] is the first pixel of the
    // second row, which the height of 1 excludes.
    EXPECT_EQ(px[8], 0u);
}

// Fill with opaque black, draw white text with GDI, flip: alpha ends up
// full exactly on the pixels the text covers.
TEST(DibSection, TextAlphaComesFromTheFlip)
{
    const char face[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    struct Case {
        D3DFORMAT format;
        uint32_t drawn, empty;
    } cases[] = {{D3DFMT_A8R8G8B8, 0xFFFFFFFFu, 0u}, {D3DFMT_A4R4G4B4, 0xFFFFu, 0u}};
    for (const Case& c : cases) {
        CDibSection dib;
        ASSERT_TRUE(dib.Create(64, 16, c.format));
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontA(12, 6, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, face);
        ASSERT_NE(font, nullptr);
        // With the bitmap selected, GDI draws straight into the memory behind m_pBits.
        SelectObject(dc, dib.m_hBitmap);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0xFFFFFF);
        // The order matters. The fill leaves 0xFF000000, GDI text writes white with alpha 0
        // (0x00FFFFFF), and the flip inverts alpha only: text becomes 0xFFFFFFFF and the
        // background 0.
        FillOpaqueBlack(&dib, 64, 16);
        ASSERT_TRUE(TextOutA(dc, 0, 0, "Tx\x93\x8C", 4));
        FlipAlpha(&dib, 64, 16);
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = static_cast<const uint8_t*>(dib.m_pBits) + y * dib.m_iStride;
                // Zeroed because the 16-bit format copies only two bytes, which land in the low
                // half on a little-endian machine.
                uint32_t v = 0;
                std::memcpy(&v, p + x * (c.format == D3DFMT_A8R8G8B8 ? 4 : 2),
                            c.format == D3DFMT_A8R8G8B8 ? 4 : 2);
                // Only these two values are accepted, so smoothed glyph edges would fail as well.
                ASSERT_TRUE(v == c.drawn || v == c.empty) << std::hex << v;
                if (v == c.drawn) {
                    ++drawn;
                    // Four bytes of text at 6 pixels each end at x = 23.
                    EXPECT_LT(x, 24);
                }
            }
        // A picture with no text would pass every check in the loop, so a minimum of drawn pixels
        // is required.
        EXPECT_GT(drawn, 30);
        // The DC goes first, since a font cannot be deleted while it is still selected into one.
        DeleteDC(dc);
        DeleteObject(font);
    }
}

TEST(DibSection, CopyConvertsPixelFormats)
{
    // Channels are cut to their top bits, not rounded: 0x8F10F0FF keeps 8, 1, F, F and gives
    // 0x81FF. For R5G6B5, 0xFF, 0x80 and 0x40 become 31, 32 and 8, which pack to 0xFC08.
    struct Case {
        D3DFORMAT src, dst;
        uint32_t in;
        uint16_t out;
    } cases[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, 0xFFFFFFFFu, 0xFFFF},
        {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, 0x00FFFFFFu, 0x7FFF},
        {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, 0x01080808u, 0x8421},  // any alpha above 0 is opaque
        {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, 0x8F10F0FFu, 0x81FF},
        {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, 0x0F0F0F0Fu, 0x0000},
        {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, 0x00FF8040u, 0xFC08},
        {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, 0xFF070307u, 0x0000},
        {D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, 0xFFFFFFFFu, 0x1234},  // pair not handled: untouched
    };
    for (const Case& c : cases) {
        uint32_t src[2] = {c.in, c.in};
        uint16_t dst[2] = {0x1234, 0x1234};
        CopyDibPixels(src, 8, c.src, dst, 4, c.dst, 2, 1);
        EXPECT_EQ(dst[0], c.out) << std::hex << c.in << " " << c.dst;
        EXPECT_EQ(dst[1], c.out);
    }
    // Same-format copies: both paths move the same bytes, rows advance by
    // each side's own stride, and nothing past the width is written.
    std::vector<uint8_t> src(40 * 3), wide(64 * 3, 0xEE), middle(64 * 3, 0xEE), narrow(64 * 3, 0xEE);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 7 + 1);
    {
        WidePathSwitch sw(true);
        CopyDibPixels(src.data(), 40, D3DFMT_A8R8G8B8, wide.data(), 64, D3DFMT_A8R8G8B8, 9, 3);
    }
    {
        WidePathSwitch sw(PixelCopyPath::Block8);
        CopyDibPixels(src.data(), 40, D3DFMT_A8R8G8B8, middle.data(), 64, D3DFMT_A8R8G8B8, 9, 3);
    }
    {
        WidePathSwitch sw(false);
        CopyDibPixels(src.data(), 40, D3DFMT_A8R8G8B8, narrow.data(), 64, D3DFMT_A8R8G8B8, 9, 3);
    }
    // Whole buffers are compared, so the gaps between rows must match too.
    EXPECT_EQ(wide, narrow);
    EXPECT_EQ(middle, narrow);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(0, std::memcmp(&wide[y * 64], &src[y * 40], 36)) << y;
        // Byte 36 is the first one after the copied pixels of the row.
        EXPECT_EQ(wide[y * 64 + 36], 0xEE);
    }
}
