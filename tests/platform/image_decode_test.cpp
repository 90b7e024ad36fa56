#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9/image_decode.h"

namespace {

// 4 x 3 reference picture, top row first. Channels are 0 or 0xFF so that every
// stored form (16-bit included) keeps them exactly; rows repeat texels so the
// run-length encoder makes both run and raw packets, one run crossing a row.
const uint32_t kRef[12] = {
    0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0x000000FF,
    0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0xFF000000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FF00,
};
constexpr int kW = 4, kH = 3;

struct TgaSpec {
    const char* label;
    uint8_t type;      // 1, 2, 3, 9, 10, 11
    uint8_t bits;      // texel bits
    uint8_t mapBits;   // colour-map entry bits (mapped types)
    bool topDown;
    bool rightToLeft;
    uint8_t alphaBits;
    uint16_t mapFirst;
};

void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutN(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t To1555(uint32_t argb)
{
    return ((argb >> 31) << 15) | (((argb >> 19) & 31) << 10) | (((argb >> 11) & 31) << 5) | ((argb >> 3) & 31);
}

uint32_t GreyOf(uint32_t argb) { return argb & 0xFF; }

// The distinct colours of the reference, in first-seen order: the colour map.
std::vector<uint32_t> RefMap()
{
    std::vector<uint32_t> map;
    for (uint32_t c : kRef)
        if (std::find(map.begin(), map.end(), c) == map.end())
            map.push_back(c);
    return map;
}

// Stored value of reference texel `c` for a spec.
uint32_t Stored(const TgaSpec& s, uint32_t c)
{
    if (s.type == 1 || s.type == 9) {
        auto map = RefMap();
        return static_cast<uint32_t>(std::find(map.begin(), map.end(), c) - map.begin()) + s.mapFirst;
    }
    if (s.type == 3 || s.type == 11)
        return s.bits == 16 ? (GreyOf(c) | ((c >> 24) << 8)) : GreyOf(c);
    if (s.bits == 16 || s.bits == 15)
        return To1555(c);
    return s.bits == 24 ? (c & 0xFFFFFF) : c;
}

std::vector<uint8_t> EncodeTga(const TgaSpec& s, const uint32_t* pic = kRef)
{
    std::vector<uint8_t> b;
    const bool mapped = s.type == 1 || s.type == 9;
    auto map = RefMap();
    b.push_back(3);  // id length: the id field must be skipped
    b.push_back(mapped ? 1 : 0);
    b.push_back(s.type);
    Put16(b, mapped ? s.mapFirst : 0);
    Put16(b, mapped ? static_cast<uint32_t>(map.size()) : 0);
    b.push_back(mapped ? s.mapBits : 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, kW);
    Put16(b, kH);
    b.push_back(s.bits);
    b.push_back(static_cast<uint8_t>(s.alphaBits | (s.topDown ? 0x20 : 0) | (s.rightToLeft ? 0x10 : 0)));
    b.insert(b.end(), {'i', 'd', '!'});
    if (mapped) {
        for (uint32_t c : map) {
            if (s.mapBits == 32)
                PutN(b, c, 4);
            else if (s.mapBits == 24)
                PutN(b, c & 0xFFFFFF, 3);
            else
                PutN(b, To1555(c), 2);
        }
    }
    // Texels in file order.
    std::vector<uint32_t> seq;
    for (int fr = 0; fr < kH; ++fr) {
        int row = s.topDown ? fr : kH - 1 - fr;
        for (int fc = 0; fc < kW; ++fc) {
            int col = s.rightToLeft ? kW - 1 - fc : fc;
            seq.push_back(Stored(s, pic[row * kW + col]));
        }
    }
    const int bpp = (s.bits + 7) / 8;
    if (s.type < 9) {
        for (uint32_t v : seq)
            PutN(b, v, bpp);
        return b;
    }
    size_t i = 0;
    while (i < seq.size()) {
        size_t run = 1;
        while (i + run < seq.size() && seq[i + run] == seq[i] && run < 128)
            ++run;
        if (run > 1) {
            b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            PutN(b, seq[i], bpp);
            i += run;
        } else {
            size_t raw = 1;
            while (i + raw < seq.size() && raw < 128 && seq[i + raw] != seq[i + raw - 1] &&
                   !(i + raw + 1 < seq.size() && seq[i + raw + 1] == seq[i + raw]))
                ++raw;
            b.push_back(static_cast<uint8_t>(raw - 1));
            for (size_t k = 0; k < raw; ++k)
                PutN(b, seq[i + k], bpp);
            i += raw;
        }
    }
    return b;
}

// What a texel of the reference reads back as through a spec's storage.
uint32_t Expected(const TgaSpec& s, uint32_t c)
{
    if (s.type == 3 || s.type == 11) {
        uint32_t g = GreyOf(c);
        uint32_t a = s.bits == 16 ? c >> 24 : 0xFF;
        return (a << 24) | (g << 16) | (g << 8) | g;
    }
    uint32_t bits = (s.type == 1 || s.type == 9) ? s.mapBits : s.bits;
    if (bits == 24 || ((bits == 16 || bits == 15) && s.alphaBits == 0) || bits == 15)
        return c | 0xFF000000u;
    return c;
}

const TgaSpec kSpecs[] = {
    {"true colour 32 bottom-up", 2, 32, 0, false, false, 8, 0},
    {"true colour 32 top-down", 2, 32, 0, true, false, 8, 0},
    {"true colour 32 right-to-left", 2, 32, 0, true, true, 8, 0},
    {"true colour 24", 2, 24, 0, false, false, 0, 0},
    {"true colour 16 with alpha bit", 2, 16, 0, false, false, 1, 0},
    {"true colour 16 without alpha bit", 2, 16, 0, true, false, 0, 0},
    {"true colour 15", 2, 15, 0, false, false, 0, 0},
    {"rle true colour 32", 10, 32, 0, false, false, 8, 0},
    {"rle true colour 24 top-down", 10, 24, 0, true, false, 0, 0},
    {"rle true colour 16", 10, 16, 0, false, true, 1, 0},
    {"mapped 8 with 32-bit map", 1, 8, 32, false, false, 8, 0},
    {"mapped 8 with 24-bit map top-down", 1, 8, 24, true, false, 0, 0},
    {"mapped 8 with 16-bit map", 1, 8, 16, false, false, 1, 0},
    {"mapped 8 with map offset", 1, 8, 32, false, false, 8, 10},
    {"mapped 16-bit indices", 1, 16, 32, false, false, 8, 300},
    {"rle mapped 8", 9, 8, 32, false, false, 8, 0},
    {"grey 8", 3, 8, 0, false, false, 0, 0},
    {"grey 16 with alpha", 3, 16, 0, true, false, 8, 0},
    {"rle grey 8", 11, 8, 0, false, false, 0, 0},
};

}  // namespace

TEST(TgaDecode, EveryTypeDepthAndOriginGivesTheReferencePicture)
{
    for (const TgaSpec& s : kSpecs) {
        SCOPED_TRACE(s.label);
        std::vector<uint8_t> file = EncodeTga(s);
        CpuImage img;
        ASSERT_TRUE(DecodeTga(file.data(), file.size(), img));
        ASSERT_EQ(img.width, static_cast<uint32_t>(kW));
        ASSERT_EQ(img.height, static_cast<uint32_t>(kH));
        EXPECT_EQ(img.fileFormat, IMAGE_FILE_TGA);
        for (int i = 0; i < kW * kH; ++i)
            EXPECT_EQ(img.pixels[i], Expected(s, kRef[i])) << "texel " << i;
        CpuImageInfo info;
        ASSERT_TRUE(ReadImageInfo(file.data(), file.size(), info));
        EXPECT_EQ(info.sourceFormat, img.sourceFormat);
    }
}

TEST(TgaDecode, ReportsTheSourceFormatAndKeepsIndicesOfMappedImages)
{
    struct Case {
        TgaSpec spec;
        uint32_t format;
        bool alpha;
    } cases[] = {
        {kSpecs[0], IMAGE_SRC_A8R8G8B8, true},
        {kSpecs[3], IMAGE_SRC_R8G8B8, false},
        {kSpecs[4], IMAGE_SRC_A1R5G5B5, true},
        {kSpecs[5], IMAGE_SRC_X1R5G5B5, false},
        {kSpecs[10], IMAGE_SRC_P8, true},
        {kSpecs[11], IMAGE_SRC_P8, false},
        {kSpecs[16], IMAGE_SRC_L8, false},
        {kSpecs[17], IMAGE_SRC_A8L8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.label);
        std::vector<uint8_t> file = EncodeTga(c.spec);
        CpuImage img;
        ASSERT_TRUE(DecodeTga(file.data(), file.size(), img));
        EXPECT_EQ(img.sourceFormat, c.format);
        EXPECT_EQ(img.hasAlpha, c.alpha);
    }

    const TgaSpec& offset = kSpecs[13];  // map starting at index 10
    std::vector<uint8_t> file = EncodeTga(offset);
    CpuImage img;
    ASSERT_TRUE(DecodeTga(file.data(), file.size(), img));
    ASSERT_TRUE(img.indexed);
    for (int i = 0; i < kW * kH; ++i) {
        EXPECT_EQ(img.indices[i], Stored(offset, kRef[i]));
        EXPECT_EQ(img.palette[img.indices[i]], kRef[i]);
    }
    EXPECT_EQ(img.palette[0], 0u);  // below the map's first entry

    std::array<uint32_t, 256> pal{};
    ASSERT_TRUE(ReadTgaColourMap(file.data(), file.size(), pal));
    EXPECT_EQ(pal, img.palette);
    std::vector<uint8_t> truecolour = EncodeTga(kSpecs[0]);
    EXPECT_FALSE(ReadTgaColourMap(truecolour.data(), truecolour.size(), pal));
}

TEST(TgaDecode, RunLengthMappedImagesKeepTheirIndices)
{
    const TgaSpec& rle = kSpecs[15];
    std::vector<uint8_t> file = EncodeTga(rle);
    CpuImage img;
    ASSERT_TRUE(DecodeTga(file.data(), file.size(), img));
    ASSERT_TRUE(img.indexed);
    for (int i = 0; i < kW * kH; ++i)
        EXPECT_EQ(img.indices[i], Stored(rle, kRef[i])) << "texel " << i;
}

// One scratch image decoding every form in turn ends each time exactly as a
// fresh decode does: nothing of the previous picture (indices, colour-map
// entries, the indexed flag) stays behind.
TEST(TgaDecode, DecodingIntoAReusedImageMatchesAFreshDecode)
{
    CpuImage scratch;
    for (int round = 0; round < 2; ++round) {
        for (const TgaSpec& s : kSpecs) {
            SCOPED_TRACE(s.label);
            std::vector<uint8_t> file = EncodeTga(s);
            CpuImage fresh;
            ASSERT_TRUE(DecodeTga(file.data(), file.size(), fresh));
            ASSERT_TRUE(DecodeImageReusing(file.data(), file.size(), scratch));
            EXPECT_EQ(scratch.width, fresh.width);
            EXPECT_EQ(scratch.height, fresh.height);
            EXPECT_EQ(scratch.pixels, fresh.pixels);
            EXPECT_EQ(scratch.sourceFormat, fresh.sourceFormat);
            EXPECT_EQ(scratch.hasAlpha, fresh.hasAlpha);
            EXPECT_EQ(scratch.indexed, fresh.indexed);
            EXPECT_EQ(scratch.indices, fresh.indices);
            EXPECT_EQ(scratch.palette, fresh.palette);
        }
    }
    // A damaged file fails through the reusing path too.
    std::vector<uint8_t> cut = EncodeTga(kSpecs[7]);
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(DecodeImageReusing(cut.data(), cut.size(), scratch));
}

TEST(TgaDecode, RefusesDamagedFilesWithoutReadingOutsideThem)
{
    std::vector<uint8_t> good = EncodeTga(kSpecs[0]);
    std::vector<uint8_t> rle = EncodeTga(kSpecs[7]);
    std::vector<uint8_t> mapped = EncodeTga(kSpecs[10]);

    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Every truncation of each form, from an empty file to one byte short.
    for (const auto* src : {&good, &rle, &mapped})
        for (size_t n = 0; n < src->size(); ++n)
            cases.push_back({"truncated", std::vector<uint8_t>(src->begin(), src->begin() + n)});
    auto patched = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    cases.push_back({"index past the colour map", patched(mapped, mapped.size() - 1, 200)});
    {
        // Shrink the map by one entry: the last colour's index now lies past it.
        std::vector<uint8_t> b = mapped;
        auto map = RefMap();
        b[5] = static_cast<uint8_t>(map.size() - 1);
        b.erase(b.begin() + 18 + 3 + 4 * static_cast<long>(map.size() - 1), b.begin() + 18 + 3 + 4 * static_cast<long>(map.size()));
        cases.push_back({"shortened colour map", b});
    }
    {
        // The first packet claims more texels than the picture has.
        std::vector<uint8_t> b = rle;
        b[18 + 3] = 0xFF;
        cases.push_back({"run past the picture", b});
    }
    cases.push_back({"unknown image type", patched(good, 2, 4)});
    cases.push_back({"zero width", patched(patched(good, 12, 0), 13, 0)});
    cases.push_back({"odd texel depth", patched(good, 16, 12)});
    cases.push_back({"odd colour-map entry size", patched(mapped, 7, 20)});
    cases.push_back({"mapped type without a map", patched(mapped, 1, 0)});
    cases.push_back({"colour map type 2", patched(good, 1, 2)});
    {
        // A huge picture claimed by a tiny file.
        std::vector<uint8_t> b = rle;
        b[12] = 0xFF; b[13] = 0x3F; b[14] = 0xFF; b[15] = 0x3F;
        cases.push_back({"huge claimed size", b});
    }
    cases.push_back({"edge beyond the limit", patched(patched(good, 12, 0xFF), 13, 0xFF)});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " size " + std::to_string(c.bytes.size()));
        // A copy in a buffer of its own exact size, so a sanitizer sees any over-read.
        std::unique_ptr<uint8_t[]> buf(new uint8_t[c.bytes.size() + 1]);
        std::copy(c.bytes.begin(), c.bytes.end(), buf.get());
        CpuImage img;
        EXPECT_FALSE(DecodeTga(buf.get(), c.bytes.size(), img));
        EXPECT_FALSE(DecodeImage(buf.get(), c.bytes.size(), img));
    }
}

namespace {

std::vector<uint8_t> EncodeBmp(int bits, bool topDown, uint32_t clrUsed = 0)
{
    std::vector<uint8_t> b;
    auto map = RefMap();
    uint32_t palEntries = bits <= 8 ? (clrUsed ? clrUsed : (1u << bits)) : 0;
    size_t stride = ((static_cast<size_t>(kW) * bits + 31) / 32) * 4;
    uint32_t off = 14 + 40 + palEntries * 4;
    b.insert(b.end(), {'B', 'M'});
    PutN(b, off + static_cast<uint32_t>(stride) * kH, 4);
    PutN(b, 0, 4);
    PutN(b, off, 4);
    PutN(b, 40, 4);
    PutN(b, kW, 4);
    PutN(b, static_cast<uint32_t>(topDown ? -kH : kH), 4);
    PutN(b, 1, 2);
    PutN(b, static_cast<uint32_t>(bits), 2);
    PutN(b, 0, 4);
    PutN(b, static_cast<uint32_t>(stride) * kH, 4);
    PutN(b, 0, 4);
    PutN(b, 0, 4);
    PutN(b, clrUsed, 4);
    PutN(b, 0, 4);
    for (uint32_t i = 0; i < palEntries; ++i)
        PutN(b, i < map.size() ? (map[i] & 0xFFFFFF) : 0, 4);
    for (int fr = 0; fr < kH; ++fr) {
        int row = topDown ? fr : kH - 1 - fr;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < kW; ++x) {
            uint32_t c = kRef[row * kW + x];
            if (bits <= 8) {
                uint32_t idx = static_cast<uint32_t>(std::find(map.begin(), map.end(), c) - map.begin());
                size_t bit = static_cast<size_t>(x) * bits;
                line[bit / 8] |= static_cast<uint8_t>(idx << (8 - bits - bit % 8));
            } else {
                for (int k = 0; k < bits / 8; ++k)
                    line[static_cast<size_t>(x) * (bits / 8) + k] = static_cast<uint8_t>(c >> (8 * k));
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

}  // namespace

TEST(BmpDecode, PaletteAndTrueColourFormsInBothRowOrders)
{
    struct Case {
        int bits;
        bool topDown;
        uint32_t format;
    } cases[] = {
        {24, false, IMAGE_SRC_R8G8B8}, {24, true, IMAGE_SRC_R8G8B8}, {32, false, IMAGE_SRC_X8R8G8B8},
        {8, false, IMAGE_SRC_P8},      {8, true, IMAGE_SRC_P8},      {4, false, IMAGE_SRC_P8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up"));
        std::vector<uint8_t> file = EncodeBmp(c.bits, c.topDown);
        CpuImage img;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), img));
        EXPECT_EQ(img.fileFormat, IMAGE_FILE_BMP);
        EXPECT_EQ(img.sourceFormat, c.format);
        ASSERT_EQ(img.width, static_cast<uint32_t>(kW));
        ASSERT_EQ(img.height, static_cast<uint32_t>(kH));
        for (int i = 0; i < kW * kH; ++i)
            EXPECT_EQ(img.pixels[i], kRef[i] | 0xFF000000u) << "texel " << i;
    }
}

TEST(BmpDecode, RefusesTruncatedFilesAndIndicesPastThePalette)
{
    std::vector<uint8_t> good = EncodeBmp(24, false);
    CpuImage img;
    for (size_t n = 0; n < good.size(); ++n) {
        std::unique_ptr<uint8_t[]> buf(new uint8_t[n + 1]);
        std::memcpy(buf.get(), good.data(), n);
        EXPECT_FALSE(DecodeBmp(buf.get(), n, img)) << n;
    }
    // Two palette entries declared, while the picture uses more colours.
    std::vector<uint8_t> shortPal = EncodeBmp(8, false, 2);
    EXPECT_FALSE(DecodeBmp(shortPal.data(), shortPal.size(), img));
}

namespace {

// A run-length coded BMP with a four-colour palette (black, red, green,
// blue) and the given coded data.
std::vector<uint8_t> RleBmp(int bits, int32_t w, int32_t h, const std::vector<uint8_t>& coded,
                            uint32_t compression = 0)
{
    if (compression == 0)
        compression = bits == 8 ? 1 : 2;
    std::vector<uint8_t> b = {'B', 'M'};
    const uint32_t off = 14 + 40 + 4 * 4;
    PutN(b, off + static_cast<uint32_t>(coded.size()), 4);
    PutN(b, 0, 4);
    PutN(b, off, 4);
    PutN(b, 40, 4);
    PutN(b, static_cast<uint32_t>(w), 4);
    PutN(b, static_cast<uint32_t>(h), 4);
    PutN(b, 1, 2);
    PutN(b, static_cast<uint32_t>(bits), 2);
    PutN(b, compression, 4);
    PutN(b, static_cast<uint32_t>(coded.size()), 4);
    PutN(b, 0, 4);
    PutN(b, 0, 4);
    PutN(b, 4, 4);  // colours used
    PutN(b, 0, 4);
    for (uint32_t c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu})
        PutN(b, c, 4);
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}

constexpr uint32_t K = 0xFF000000u, R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu;

}  // namespace

TEST(BmpDecode, RunLengthCodedPicturesWithEveryEscape)
{
    struct Case {
        const char* label;
        int bits;
        int32_t w, h;
        std::vector<uint8_t> coded;
        std::vector<uint32_t> expected;  // top row first
    } cases[] = {
        {"8-bit: runs, an odd literal group with its pad byte, delta, end of line and of bitmap", 8, 5, 3,
         {0x02, 0x01, 0x00, 0x03, 0x02, 0x03, 0x02, 0x00, 0x00, 0x00,  // bottom row: run, literal, end of line
          0x00, 0x02, 0x01, 0x00, 0x04, 0x03, 0x00, 0x00,              // delta one right, run of four
          0x01, 0x02, 0x00, 0x01},                                     // one texel, end of bitmap
         {G, K, K, K, K,  //
          K, B, B, B, B,  //
          R, R, G, B, G}},
        {"4-bit: alternating run, odd literal group padded to a word", 4, 5, 2,
         {0x05, 0x12, 0x00, 0x00,                    // 1,2,1,2,1 then end of line
          0x00, 0x05, 0x31, 0x23, 0x00, 0x00,        // literal 3,1,2,3,0 and its pad byte
          0x00, 0x01},
         {B, R, G, B, K,  //
          R, G, R, G, R}},
        {"8-bit rows of odd width coded one texel wider: the texels in that padding are dropped", 8, 3, 2,
         {0x04, 0x01, 0x00, 0x00,                    // run of four over a row of three
          0x00, 0x04, 0x03, 0x02, 0x01, 0x02,        // literal group of four
          0x00, 0x01},
         {B, G, R,  //
          R, R, R}},
        {"delta across rows and data ending without its end-of-bitmap escape", 8, 3, 3,
         {0x01, 0x03, 0x00, 0x02, 0x00, 0x02, 0x02, 0x01},  // texel, delta straight up two rows, run
         {K, R, R,  //
          K, K, K,  //
          B, K, K}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> file = RleBmp(c.bits, c.w, c.h, c.coded);
        CpuImage img;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), img));
        EXPECT_EQ(img.sourceFormat, IMAGE_SRC_P8);
        ASSERT_EQ(img.width, static_cast<uint32_t>(c.w));
        ASSERT_EQ(img.height, static_cast<uint32_t>(c.h));
        EXPECT_EQ(std::vector<uint32_t>(img.pixels.begin(), img.pixels.end()), c.expected);
        CpuImageInfo info;
        ASSERT_TRUE(ReadImageInfo(file.data(), file.size(), info));
        EXPECT_EQ(info.width, static_cast<uint32_t>(c.w));
    }
    // The 8-bit form keeps its indices like an uncoded 8-bit picture.
    std::vector<uint8_t> file = RleBmp(8, 3, 3, cases[3].coded);
    CpuImage img;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), img));
    ASSERT_TRUE(img.indexed);
    EXPECT_EQ(img.indices, (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 3, 0, 0}));
    EXPECT_EQ(img.palette[3], B);
}

// Rows coded wider than the picture, as common tools write them: padded to
// an even texel count or to the 4-byte stride of an uncoded row (a width of
// 257 coded as 260 texels), each row closed by an end of line. The padding
// texels are dropped; one texel past the stride is refused.
TEST(BmpDecode, RunLengthRowsPaddedUpToTheirStride)
{
    struct Case {
        int bits;
        int32_t w;
        size_t padTo;  // the coded row's texels are a multiple of this
        bool onePast;  // the second row codes one texel more than that
        bool accepted;
    } cases[] = {
        {8, 1, 2, false, true},   {8, 1, 4, false, true},   {8, 2, 2, false, true},   {8, 2, 4, false, true},
        {8, 3, 2, false, true},   {8, 3, 4, false, true},   {8, 257, 2, false, true}, {8, 257, 4, false, true},
        {8, 1, 4, true, false},   {8, 2, 4, true, false},   {8, 3, 4, true, false},   {8, 257, 4, true, false},
        {4, 1, 8, false, true},   {4, 3, 8, false, true},   {4, 9, 16, false, true},  {4, 3, 8, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit, width " << c.w << ", rows padded to " << c.padTo
                                        << (c.onePast ? " and one texel more" : ""));
        const size_t w = static_cast<size_t>(c.w);
        const size_t padded = (w + c.padTo - 1) / c.padTo * c.padTo;
        // A run of `count` texels of one index, split at 255 as the code needs.
        std::vector<uint8_t> coded;
        auto run = [&](size_t count, uint8_t index) {
            const uint8_t value = c.bits == 8 ? index : static_cast<uint8_t>(index << 4 | index);
            for (; count > 0; count -= std::min<size_t>(count, 255)) {
                coded.push_back(static_cast<uint8_t>(std::min<size_t>(count, 255)));
                coded.push_back(value);
            }
        };
        // Bottom row: red then green; top row: blue. Padding in index 3.
        run(1, 1);
        run(w - 1, 2);
        run(padded - w, 3);
        coded.insert(coded.end(), {0x00, 0x00});
        run(w, 3);
        run(padded - w + (c.onePast ? 1 : 0), 1);
        coded.insert(coded.end(), {0x00, 0x00, 0x00, 0x01});
        std::vector<uint8_t> file = RleBmp(c.bits, c.w, 2, coded);
        CpuImage img;
        ASSERT_EQ(DecodeBmp(file.data(), file.size(), img), c.accepted);
        if (!c.accepted)
            continue;
        std::vector<uint32_t> expected(w, B);
        expected.push_back(R);
        expected.insert(expected.end(), w - 1, G);
        EXPECT_EQ(std::vector<uint32_t>(img.pixels.begin(), img.pixels.end()), expected);
    }
}

TEST(BmpDecode, RunLengthDataMustStayInsideThePictureAndTheFile)
{
    struct Case {
        const char* label;
        int bits;
        int32_t w, h;
        std::vector<uint8_t> coded;
        uint32_t compression;
    } cases[] = {
        {"run past the end of its row", 8, 4, 3, {0x05, 0x01, 0x00, 0x01}, 0},
        {"run of an odd-width row past its 4-byte stride", 8, 5, 3, {0x09, 0x01, 0x00, 0x01}, 0},
        {"run past its padding after texels in the padding", 8, 3, 2, {0x04, 0x01, 0x01, 0x01, 0x00, 0x01}, 0},
        {"4-bit run past its 4-byte stride", 4, 5, 2, {0x09, 0x11, 0x00, 0x01}, 0},
        {"run after the last row", 8, 5, 1, {0x00, 0x00, 0x01, 0x01, 0x00, 0x01}, 0},
        {"literal group past the end of its row", 8, 4, 3, {0x00, 0x05, 1, 1, 1, 1, 1, 0, 0x00, 0x01}, 0},
        {"literal group of an odd-width row past its 4-byte stride", 8, 5, 3,
         {0x00, 0x09, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0x00, 0x01}, 0},
        {"delta into the padding", 8, 3, 2, {0x00, 0x02, 0x04, 0x00, 0x00, 0x01}, 0},
        {"delta from the padding", 8, 3, 2, {0x04, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01}, 0},
        {"literal group cut by the end of the data", 8, 5, 3, {0x00, 0x05, 0x01, 0x02}, 0},
        {"4-bit literal group without its pad byte", 4, 5, 2, {0x00, 0x05, 0x31, 0x23, 0x00, 0x00, 0x01}, 0},
        {"delta past the right edge", 8, 5, 3, {0x00, 0x02, 0x06, 0x00, 0x00, 0x01}, 0},
        {"delta past the top row", 8, 5, 3, {0x00, 0x02, 0x00, 0x04, 0x00, 0x01}, 0},
        {"delta cut by the end of the data", 8, 5, 3, {0x00, 0x02, 0x01}, 0},
        {"end of line after the last row", 8, 2, 1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 0},
        {"a dangling byte after the last code", 8, 5, 3, {0x05, 0x01, 0x00}, 0},
        {"index past the palette", 8, 5, 3, {0x05, 0x07, 0x00, 0x01}, 0},
        {"8-bit coding of a 4-bit picture", 4, 5, 3, {0x05, 0x01, 0x00, 0x01}, 1},
        {"4-bit coding of an 8-bit picture", 8, 5, 3, {0x05, 0x11, 0x00, 0x01}, 2},
        {"top-down run-length picture", 8, 5, -3, {0x05, 0x01, 0x00, 0x01}, 0},
        {"huge picture promised by two bytes", 8, 16384, 16384, {0x00, 0x01}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> file = RleBmp(c.bits, c.w, c.h, c.coded, c.compression);
        // A copy in a buffer of its own exact size, so a sanitizer sees any over-read.
        std::unique_ptr<uint8_t[]> buf(new uint8_t[file.size()]);
        std::memcpy(buf.get(), file.data(), file.size());
        CpuImage img;
        EXPECT_FALSE(DecodeBmp(buf.get(), file.size(), img));
    }
}



namespace {

std::vector<uint8_t> DdsHeaderBytes(uint32_t w, uint32_t h, uint32_t pfFlags, uint32_t fourCC, uint32_t bits,
                                    const uint32_t masks[4])
{
    std::vector<uint8_t> b = {'D', 'D', 'S', ' '};
    PutN(b, 124, 4);
    PutN(b, 0x1007, 4);  // caps, height, width, pixel format
    PutN(b, h, 4);
    PutN(b, w, 4);
    PutN(b, 0, 4);
    PutN(b, 0, 4);
    PutN(b, 1, 4);
    for (int i = 0; i < 11; ++i)
        PutN(b, 0, 4);
    PutN(b, 32, 4);
    PutN(b, pfFlags, 4);
    PutN(b, fourCC, 4);
    PutN(b, bits, 4);
    for (int i = 0; i < 4; ++i)
        PutN(b, masks[i], 4);
    PutN(b, 0x1000, 4);
    for (int i = 0; i < 4; ++i)
        PutN(b, 0, 4);
    return b;
}

}  // namespace

TEST(DdsDecode, UncompressedAndBlockCompressedTopLevel)
{
    const uint32_t argbMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    std::vector<uint8_t> plain = DdsHeaderBytes(kW, kH, 0x41, 0, 32, argbMasks);
    ASSERT_EQ(plain.size(), 128u);
    for (uint32_t c : kRef)
        PutN(plain, c, 4);
    CpuImage img;
    ASSERT_TRUE(DecodeImage(plain.data(), plain.size(), img));
    EXPECT_EQ(img.fileFormat, IMAGE_FILE_DDS);
    EXPECT_EQ(img.sourceFormat, IMAGE_SRC_A8R8G8B8);
    for (int i = 0; i < kW * kH; ++i)
        EXPECT_EQ(img.pixels[i], kRef[i]);

    // One DXT1 block: colour 0 pure red, colour 1 pure blue, texel codes
    // 0, 1, 2, 3 along each row.
    const uint32_t none[4] = {0, 0, 0, 0};
    std::vector<uint8_t> dxt = DdsHeaderBytes(4, 4, 0x4, IMAGE_SRC_DXT1, 0, none);
    PutN(dxt, 0xF800, 2);
    PutN(dxt, 0x001F, 2);
    PutN(dxt, 0xE4E4E4E4u, 4);
    ASSERT_TRUE(DecodeImage(dxt.data(), dxt.size(), img));
    EXPECT_EQ(img.sourceFormat, IMAGE_SRC_DXT1);
    EXPECT_EQ(img.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(img.pixels[1], 0xFF0000FFu);
    EXPECT_EQ(img.pixels[2], 0xFFAA0055u);  // two thirds red, one third blue
    EXPECT_EQ(img.pixels[3], 0xFF5500AAu);

    for (const auto* src : {&plain, &dxt})
        for (size_t n = 0; n < src->size(); ++n) {
            std::unique_ptr<uint8_t[]> buf(new uint8_t[n + 1]);
            std::memcpy(buf.get(), src->data(), n);
            EXPECT_FALSE(DecodeDds(buf.get(), n, img)) << n;
        }
}

// A header promising far more texels than its file holds is refused before
// any texel memory is taken: the header check already fails, and a reused
// image is left holding nothing.
TEST(ImageDecode, HeadersPromisingMoreThanTheFileHoldsAreRefusedBeforeAllocating)
{
    const uint32_t none[4] = {0, 0, 0, 0};
    const uint32_t rgbMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    // 23 bytes: a run-length 32-bit TGA of 16383 x 16383 with one packet.
    std::vector<uint8_t> tgaRle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x3F, 0xFF, 0x3F, 32, 8,
                                   0xFF, 1, 2, 3, 4};
    std::vector<uint8_t> tgaRaw = tgaRle;
    tgaRaw[2] = 2;
    std::vector<uint8_t> dxt1 = DdsHeaderBytes(16384, 16384, 0x4, IMAGE_SRC_DXT1, 0, none);
    PutN(dxt1, 0xF800001Fu, 4);
    PutN(dxt1, 0xE4E4E4E4u, 4);
    std::vector<uint8_t> ddsPlain = DdsHeaderBytes(16384, 16384, 0x40, 0, 32, rgbMasks);
    PutN(ddsPlain, 0xFF00FF00u, 4);
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"run-length TGA", tgaRle},
        {"raw TGA", tgaRaw},
        {"DXT1 DDS", dxt1},
        {"uncompressed DDS", ddsPlain},
        {"run-length BMP", RleBmp(8, 16384, 16384, {0x00, 0x01})},
    };
    ASSERT_EQ(cases[0].bytes.size(), 23u);
    ASSERT_EQ(cases[2].bytes.size(), 136u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CpuImageInfo info;
        EXPECT_FALSE(ReadImageInfo(c.bytes.data(), c.bytes.size(), info));
        CpuImage scratch;
        std::vector<uint8_t> small = EncodeTga(kSpecs[0]);
        ASSERT_TRUE(DecodeImageReusing(small.data(), small.size(), scratch));
        EXPECT_FALSE(DecodeImageReusing(c.bytes.data(), c.bytes.size(), scratch));
        EXPECT_EQ(scratch.pixels.capacity(), 0u);
        EXPECT_EQ(scratch.width, 0u);
    }
}
// The header told from a file's first bytes and its size is the header
// told from the whole file, for every kind and every length a file may be
// cut to (so every refusal of a file too short for what its header
// promises too). The bytes past the start are handed over changed: a
// check that read them would answer otherwise, and the start lies in a
// block of its own length, so a sanitizer sees any read past it.
TEST(ImageDecode, TheHeaderToldFromAFilesStartIsTheHeaderOfTheWholeFile)
{
    const uint32_t argbMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    const uint32_t none[4] = {0, 0, 0, 0};
    struct File {
        std::string label;
        std::vector<uint8_t> bytes;
    };
    std::vector<File> files;
    for (const TgaSpec& s : kSpecs)
        files.push_back({std::string("TGA ") + s.label, EncodeTga(s)});
    for (int bits : {1, 4, 8, 24, 32})
        for (bool topDown : {false, true})
            files.push_back({"BMP " + std::to_string(bits) + (topDown ? " top-down" : ""), EncodeBmp(bits, topDown)});
    files.push_back({"run-length BMP", RleBmp(8, 4, 2, {0x04, 0x01, 0x04, 0x02, 0x00, 0x01})});
    std::vector<uint8_t> dds = DdsHeaderBytes(kW, kH, 0x41, 0, 32, argbMasks);
    for (uint32_t c : kRef)
        PutN(dds, c, 4);
    files.push_back({"DDS", dds});
    std::vector<uint8_t> dxt = DdsHeaderBytes(8, 4, 0x4, IMAGE_SRC_DXT5, 0, none);
    dxt.resize(dxt.size() + 2 * 16, 0x5A);
    files.push_back({"DXT5 DDS", dxt});
    // Longer files: what follows the picture changes nothing.
    for (size_t i = 0, n = files.size(); i < n; ++i) {
        File longer = files[i];
        longer.label += " with 300 bytes after";
        for (int k = 0; k < 300; ++k)
            longer.bytes.push_back(static_cast<uint8_t>(k * 13));
        files.push_back(longer);
    }

    int told = 0, refused = 0;
    for (const File& f : files) {
        SCOPED_TRACE(f.label);
        for (size_t n = 0; n <= f.bytes.size(); ++n) {
            CpuImageInfo whole;
            const bool wholeOk = ReadImageInfo(f.bytes.data(), n, whole);
            const size_t startSize = std::min(n, IMAGE_HEADER_BYTES);
            std::unique_ptr<uint8_t[]> start(new uint8_t[std::max<size_t>(startSize, 1)]);
            std::memcpy(start.get(), f.bytes.data(), startSize);
            CpuImageInfo fromStart;
            ASSERT_EQ(ReadImageInfoFromStart(start.get(), startSize, n, fromStart), wholeOk) << n << " bytes";
            // The same start with the rest of the file changed after it.
            std::vector<uint8_t> changed(f.bytes.begin(), f.bytes.begin() + static_cast<ptrdiff_t>(n));
            for (size_t k = startSize; k < n; ++k)
                changed[k] = static_cast<uint8_t>(~changed[k]);
            CpuImageInfo changedInfo;
            ASSERT_EQ(ReadImageInfo(changed.data(), n, changedInfo), wholeOk) << n << " bytes";
            if (!wholeOk) {
                ++refused;
                continue;
            }
            ++told;
            for (const CpuImageInfo* got : {&fromStart, &changedInfo}) {
                EXPECT_EQ(got->width, whole.width) << n;
                EXPECT_EQ(got->height, whole.height) << n;
                EXPECT_EQ(got->fileFormat, whole.fileFormat) << n;
                EXPECT_EQ(got->sourceFormat, whole.sourceFormat) << n;
                EXPECT_EQ(got->hasAlpha, whole.hasAlpha) << n;
                EXPECT_EQ(got->indexed, whole.indexed) << n;
            }
        }
        // Whole, each file is a picture.
        CpuImageInfo info;
        EXPECT_TRUE(ReadImageInfo(f.bytes.data(), f.bytes.size(), info));
    }
    EXPECT_GT(told, 0);
    EXPECT_GT(refused, 0);

    // A start shorter than the header's bytes (or the whole of a shorter
    // file) tells nothing, whatever the size says.
    const std::vector<uint8_t>& longDds = files.back().bytes;
    ASSERT_GT(longDds.size(), IMAGE_HEADER_BYTES);
    CpuImageInfo info;
    EXPECT_TRUE(ReadImageInfoFromStart(longDds.data(), IMAGE_HEADER_BYTES, longDds.size(), info));
    EXPECT_FALSE(ReadImageInfoFromStart(longDds.data(), IMAGE_HEADER_BYTES - 1, longDds.size(), info));
    const std::vector<uint8_t> tga = EncodeTga(kSpecs[0]);
    ASSERT_LT(tga.size(), IMAGE_HEADER_BYTES);
    EXPECT_TRUE(ReadImageInfoFromStart(tga.data(), tga.size(), tga.size(), info));
    EXPECT_FALSE(ReadImageInfoFromStart(tga.data(), tga.size() - 1, tga.size(), info));
    EXPECT_FALSE(ReadImageInfoFromStart(nullptr, 0, 0, info));
}
