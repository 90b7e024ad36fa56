/*
 * Checks the TGA encoder from two sides: the raw bytes it lays down and the picture DecodeTga
 * reads back from them. Six pixels, or six indices into a 256-entry map, go through both checks,
 * so a mistake shared by encoder and decoder still shows against the bytes. The later tests feed
 * in sizes and depths that must be refused, then compare a file on disk with the in-memory
 * encoding.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "datagen/tga_writer.h"
#include "platform/d3dx9/image_decode.h"
#include "support/scratch_dir.h"

namespace {

// TGA stores 16-bit numbers low byte first: bytes 03 00 give 3. The caller must make sure that at
// + 1 lies inside the vector.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// The few header fields a reader needs, straight from the bytes.
struct Header {
    int idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, bits, descriptor;
};

Header ReadHeader(const std::vector<uint8_t>& b)
{
    // The values fill Header in its declaration order, so the two lists must change together.
    // Bytes 8 to 11, the image origin, are skipped.
    return Header{b[0], b[1], b[2], Le16(b, 3), Le16(b, 5), b[7], Le16(b, 12), Le16(b, 14), b[16], b[17]};
}

// 3 x 2 image with a different colour and alpha in every pixel.
const std::vector<uint32_t> kPixels = {0xFF102030, 0x80405060, 0x00708090,
                                       0x11A0B0C0, 0x22D0E0F0, 0x33010203};

TEST(TgaWriter, TrueColourHeaderAndPixelOrder)
{
    struct Case {
        int bits;
        int bytesPerPixel;
        int descriptor;
    };
    // The low four bits of the descriptor hold the alpha depth and 0x20 marks a top-left origin,
    // so 8 | 0x20 gives 0x28 with alpha.
    for (Case c : {Case{32, 4, 0x28}, Case{24, 3, 0x20}}) {
        std::vector<uint8_t> tga;
        ASSERT_TRUE(EncodeTgaTrueColour(3, 2, kPixels, c.bits, tga));
        ASSERT_EQ(tga.size(), 18u + 6u * static_cast<size_t>(c.bytesPerPixel));
        Header h = ReadHeader(tga);
        EXPECT_EQ(h.idLength, 0);
        EXPECT_EQ(h.mapType, 0);
        EXPECT_EQ(h.type, 2);
        EXPECT_EQ(h.mapLength, 0);
        EXPECT_EQ(h.width, 3);
        EXPECT_EQ(h.height, 2);
        EXPECT_EQ(h.bits, c.bits);
        EXPECT_EQ(h.descriptor, c.descriptor) << "top-left origin, alpha bits";
        // Top row first, left to right, each pixel blue, green, red (, alpha).
        for (size_t i = 0; i < kPixels.size(); ++i) {
            // With 24 bits, pixel 4 starts at 18 + 4 * 3 = 30, where 0x22D0E0F0 must appear as F0,
            // E0, D0.
            const uint8_t* px = &tga[18 + i * static_cast<size_t>(c.bytesPerPixel)];
            uint32_t p = kPixels[i];
            EXPECT_EQ(px[0], p & 0xFF) << i;
            EXPECT_EQ(px[1], (p >> 8) & 0xFF) << i;
            EXPECT_EQ(px[2], (p >> 16) & 0xFF) << i;
            if (c.bits == 32) {
                EXPECT_EQ(px[3], p >> 24) << i;
            }
        }
        // The project's decoder reads the same picture back.
        CpuImage img;
        ASSERT_TRUE(DecodeTga(tga.data(), tga.size(), img));
        ASSERT_EQ(img.width, 3u);
        ASSERT_EQ(img.height, 2u);
        for (size_t i = 0; i < kPixels.size(); ++i) {
            // A 24-bit file has no alpha to give back, so the decoder must fill in 0xFF:
            // 0x80405060 returns as 0xFF405060.
            uint32_t want = c.bits == 32 ? kPixels[i] : (kPixels[i] | 0xFF000000u);
            EXPECT_EQ(img.pixels[i], want) << i;
        }
    }
}

TEST(TgaWriter, ColourMappedHeaderMapAndIndices)
{
    std::array<uint32_t, 256> map{};
    // Each channel has its own formula, so swapped channels show up. Entry 1 is alpha 254, red 1,
    // green 0x54, blue 0: 0xFE015400.
    for (int i = 0; i < 256; ++i)
        map[i] = (static_cast<uint32_t>(255 - i) << 24) | (static_cast<uint32_t>(i) << 16) |
                 (static_cast<uint32_t>(i ^ 0x55) << 8) | static_cast<uint32_t>(i / 2);
    const std::vector<uint8_t> idx = {0, 1, 255, 128, 7, 7};
    for (int mapBits : {24, 32}) {
        std::vector<uint8_t> tga;
        ASSERT_TRUE(EncodeTgaColourMapped(3, 2, idx, map, mapBits, tga));
        size_t entry = static_cast<size_t>(mapBits / 8);
        ASSERT_EQ(tga.size(), 18u + 256u * entry + 6u);
        Header h = ReadHeader(tga);
        EXPECT_EQ(h.mapType, 1);
        EXPECT_EQ(h.type, 1);
        EXPECT_EQ(h.mapFirst, 0);
        EXPECT_EQ(h.mapLength, 256);
        EXPECT_EQ(h.mapBits, mapBits);
        EXPECT_EQ(h.bits, 8);
        EXPECT_EQ(h.width, 3);
        EXPECT_EQ(h.height, 2);
        EXPECT_EQ(h.descriptor, mapBits == 32 ? 0x28 : 0x20);
        for (int i : {0, 1, 128, 255}) {
            const uint8_t* e = &tga[18 + static_cast<size_t>(i) * entry];
            EXPECT_EQ(e[0], map[i] & 0xFF);
            EXPECT_EQ(e[1], (map[i] >> 8) & 0xFF);
            EXPECT_EQ(e[2], (map[i] >> 16) & 0xFF);
            if (mapBits == 32) {
                EXPECT_EQ(e[3], map[i] >> 24);
            }
        }
        EXPECT_EQ(std::vector<uint8_t>(tga.end() - 6, tga.end()), idx);

        CpuImage img;
        ASSERT_TRUE(DecodeTga(tga.data(), tga.size(), img));
        ASSERT_TRUE(img.indexed);
        EXPECT_EQ(img.indices, idx);
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t want = mapBits == 32 ? map[idx[i]] : (map[idx[i]] | 0xFF000000u);
            EXPECT_EQ(img.pixels[i], want) << i;
        }
    }
}

TEST(TgaWriter, RefusesWhatItCannotStore)
{
    std::array<uint32_t, 256> map{};
    // Starts with bytes in it, so the first refusal must also show that the encoder clears the
    // output.
    std::vector<uint8_t> out{1, 2, 3};
    struct Case {
        int w, h, bits;
        size_t count;
    };
    // In the first three cases the pixel count fits the size, so the edge alone is the reason to
    // refuse. The others are one pixel short of 2 x 2, an unsupported depth and a negative width.
    const Case cases[] = {{0, 1, 32, 0}, {1, 0, 32, 0}, {65536, 1, 32, 65536}, {2, 2, 32, 3},
                          {2, 2, 16, 4}, {-1, 4, 24, 4}};
    for (const Case& c : cases) {
        EXPECT_FALSE(EncodeTgaTrueColour(c.w, c.h, std::vector<uint32_t>(c.count), c.bits, out));
        EXPECT_TRUE(out.empty());
        int mapBits = c.bits == 32 ? 32 : (c.bits == 24 ? 24 : 16);
        EXPECT_FALSE(EncodeTgaColourMapped(c.w, c.h, std::vector<uint8_t>(c.count), map, mapBits, out));
    }
    EXPECT_TRUE(EncodeTgaTrueColour(65535, 1, std::vector<uint32_t>(65535), 24, out)) << "largest edge";
}

TEST(TgaWriter, WritesFilesAndLeavesNothingOnFailure)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.Real().empty());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeTgaTrueColour(3, 2, kPixels, 32, bytes));
    ASSERT_TRUE(WriteTgaTrueColour(dir.Real("a.tga"), 3, 2, kPixels, 32));
    EXPECT_EQ(dir.Read("a.tga"), std::string(bytes.begin(), bytes.end()));

    std::array<uint32_t, 256> map{};
    ASSERT_TRUE(WriteTgaColourMapped(dir.Real("b.tga"), 1, 1, {5}, map, 24));
    EXPECT_EQ(dir.Read("b.tga").size(), 18u + 768u + 1u);

    EXPECT_FALSE(WriteTgaTrueColour(dir.Real("missing/c.tga"), 3, 2, kPixels, 32));
    // A 3 x 3 picture needs nine pixels and kPixels has six, so the encoding is refused and no
    // file may appear.
    EXPECT_FALSE(WriteTgaTrueColour(dir.Real("d.tga"), 3, 3, kPixels, 32));
    EXPECT_FALSE(dir.Exists("d.tga"));
}

}  // namespace
