/*
 * Turns TGA, BMP and DDS files held in memory into 32-bit ARGB texels, top row first, or reports
 * their facts from the header alone. Each format follows one path: a parser checks the header and
 * proves that the file is long enough, a fill function derives the image facts, and a decoder
 * sizes the buffers and writes the texels. The later steps read the file with few bounds checks of
 * their own, so they may run only after the parser has accepted it. The entry points at the end
 * pick the format by signature. Decoding goes either into a fresh image, handed over on success,
 * or into a caller's scratch image whose memory is reused.
 */
#include "platform/d3dx9/image_decode.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Whether a decoder writes every texel of the buffer (otherwise the texels
// it grows by start at zero).
enum class TexelStart { Unset, Zero };

// Sets the facts every decoder fills and sizes the texel buffer, keeping
// the memory `img` already has; the indices and palette start empty.
void StartImage(CpuImage& img, const CpuImageInfo& info, TexelStart start)
{
    img.width = info.width;
    img.height = info.height;
    img.fileFormat = info.fileFormat;
    img.sourceFormat = info.sourceFormat;
    img.hasAlpha = info.hasAlpha;
    // Only texels beyond the old size are zeroed. In a reused image the earlier ones still hold
    // the previous picture, so a decoder has to write each texel itself even when it asks for
    // Zero.
    const size_t had = img.pixels.size();
    img.pixels.resize(static_cast<size_t>(info.width) * info.height);
    if (start == TexelStart::Zero && img.pixels.size() > had)
        std::fill(img.pixels.begin() + had, img.pixels.end(), 0u);
    // Decoders that keep indices must set this flag, size `indices` and fill the palette after
    // this call, since it resets all three.
    img.indexed = false;
    img.indices.clear();
    img.palette.fill(0);
}

// Decodes with `into` into a fresh image, handed to `out` only on success.
bool DecodeFresh(bool (*into)(const void*, size_t, CpuImage&), const void* data, size_t size, CpuImage& out)
{
    // The decoder may fail halfway with texels already written. Working on a local image keeps
    // `out` untouched in that case, at the price of allocating new buffers on each call.
    CpuImage img;
    if (!into(data, size, img))
        return false;
    out = std::move(img);
    return true;
}

// Assembles the value byte by byte, so `p` needs no alignment. The caller must already know that
// both bytes exist.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift; shifting a promoted int by 24 would run
    // into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
// 16 gives 128 | 4 = 132, and 0 stays 0.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// 16-bit A1R5G5B5 texel to ARGB; the top bit is alpha only when the file
// declares an alpha bit, otherwise the texel is opaque.
uint32_t From1555(uint32_t v, bool alphaBit)
{
    uint32_t a = alphaBit ? ((v & 0x8000) ? 0xFFu : 0u) : 0xFFu;
    return (a << 24) | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
}

// One stored TGA value (colour, grey or index) of 1 to 4 bytes.
uint32_t ReadRaw(const uint8_t* p, uint32_t bytes)
{
    switch (bytes) {
    case 1: return p[0];
    case 2: return Le16(p);
    // Reads exactly three bytes, because a fourth could lie past the end of the file. The top byte
    // of the result is zero, which lets callers OR in an opaque alpha.
    case 3: return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    default: return Le32(p);
    }
}

// Holds the header fields plus two offsets from the start of the file. Once ParseTgaHeader returns
// true, both offsets lie within the file and the sizes agree with each other.
struct TgaHeader {
    uint8_t idLength, mapType, imageType;
    uint16_t mapFirst, mapLength;
    uint8_t mapBits;
    uint16_t width, height;
    uint8_t bits, descriptor;
    size_t mapOffset;   // first byte of the colour map
    size_t dataOffset;  // first byte of the texel data
};

bool IsMappedType(uint8_t t) { return t == 1 || t == 9; }
// Sound only for a type the parser has accepted: of the values from 9 up, just 9, 10 and 11 get
// through.
bool IsRleType(uint8_t t) { return t >= 9; }
bool IsTrueType(uint8_t t) { return t == 2 || t == 10; }
bool IsGreyType(uint8_t t) { return t == 3 || t == 11; }

// Rounds up to whole bytes: 15 and 16 bits take 2 bytes, 24 take 3 and 32 take 4.
uint32_t MapEntryBytes(uint8_t bits) { return (bits + 7u) / 8u; }

// Fills `h` and accepts the file only if the later steps can handle it. `h` may be partly filled
// when the result is false. Nothing beyond the 18 fixed bytes is read; the rest is judged from
// `size`.
bool ParseTgaHeader(const uint8_t* p, size_t size, TgaHeader& h)
{
    if (!p || size < 18)
        return false;
    h.idLength = p[0];
    h.mapType = p[1];
    h.imageType = p[2];
    h.mapFirst = Le16(p + 3);
    h.mapLength = Le16(p + 5);
    h.mapBits = p[7];
    h.width = Le16(p + 12);
    h.height = Le16(p + 14);
    h.bits = p[16];
    h.descriptor = p[17];

    if (h.mapType > 1)
        return false;
    if (!IsMappedType(h.imageType) && !IsTrueType(h.imageType) && !IsGreyType(h.imageType))
        return false;
    if (h.width == 0 || h.height == 0 || h.width > IMAGE_MAX_EDGE || h.height > IMAGE_MAX_EDGE)
        return false;
    // A map may accompany a file that does not use it, and it is checked all the same because its
    // length decides where the texel data starts.
    if (h.mapType == 1) {
        if (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32)
            return false;
        // Keeps the last index the map covers within 16 bits, the widest index a texel can store.
        // A map starting at 65000 may hold at most 536 entries.
        if (h.mapLength == 0 || static_cast<uint32_t>(h.mapFirst) + h.mapLength > 65536u)
            return false;
    }
    if (IsMappedType(h.imageType)) {
        if (h.mapType != 1 || (h.bits != 8 && h.bits != 16))
            return false;
    } else if (IsTrueType(h.imageType)) {
        if (h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32)
            return false;
    } else if (h.bits != 8 && h.bits != 16) {
        return false;
    }
    h.mapOffset = 18u + h.idLength;
    size_t mapBytes = h.mapType == 1 ? static_cast<size_t>(h.mapLength) * MapEntryBytes(h.mapBits) : 0;
    h.dataOffset = h.mapOffset + mapBytes;
    // Besides proving that the colour map is in the file, this keeps `size - h.dataOffset` below
    // from wrapping around.
    if (h.dataOffset > size)
        return false;
    // The texel data must be able to hold the picture the header promises,
    // checked here so that no caller allocates for a lie: raw data holds
    // every texel; a run-length packet is at least 1 + bpp bytes and covers
    // at most 128 texels.
    const size_t total = static_cast<size_t>(h.width) * h.height;
    const size_t avail = size - h.dataOffset;
    const size_t bpp = (h.bits + 7u) / 8u;
    // For 24-bit RLE data the smallest packet is 4 bytes, so 10 bytes hold at most 2 packets and
    // 256 texels; a 20 by 20 picture is then refused. Passing is only a plausibility check, and
    // the reader still tests each packet.
    if (IsRleType(h.imageType))
        return avail / (1 + bpp) * 128u >= total;
    // Uses division rather than multiplying the texel count. Raw data that passes is fully
    // present, which the raw loop in ReadTgaTexels depends on.
    return avail / bpp >= total;
}

// The file's colour map as ARGB entries (index 0 = the map's first stored entry).
std::vector<uint32_t> ReadTgaMap(const uint8_t* p, const TgaHeader& h)
{
    std::vector<uint32_t> map(h.mapLength);
    uint32_t eb = MapEntryBytes(h.mapBits);
    // The low four descriptor bits count the alpha bits. When they are zero, the top bit of a
    // 16-bit entry is ignored and the colour is opaque.
    bool alphaBit = (h.descriptor & 0x0F) != 0;
    for (uint32_t i = 0; i < h.mapLength; ++i) {
        uint32_t v = ReadRaw(p + h.mapOffset + static_cast<size_t>(i) * eb, eb);
        switch (h.mapBits) {
        case 15:
        case 16: map[i] = From1555(v, h.mapBits == 16 && alphaBit); break;
        case 24: map[i] = 0xFF000000u | v; break;
        default: map[i] = v; break;
        }
    }
    return map;
}

// Reads every texel in file order into `pixels` (and, for colour-mapped
// files with one byte per texel, the raw byte into `indices`), expanding
// RLE packets. `convert(stored, argb)` turns one stored value of `bpp`
// bytes into ARGB; it refuses a value the file cannot hold (an index outside
// the colour map). A repeated RLE value is converted once.
template <uint32_t bpp, class Convert>
bool ReadTgaTexels(const uint8_t* p, size_t size, const TgaHeader& h, Convert convert, uint32_t* pixels,
                   uint8_t* indices)
{
    const size_t total = static_cast<size_t>(h.width) * h.height;
    size_t pos = h.dataOffset;
    // The raw loop has no bounds test because ParseTgaHeader has already shown that `total` values
    // of this size are in the file. `bpp` must therefore equal the byte size computed there.
    if (!IsRleType(h.imageType)) {
        const uint8_t* src = p + pos;
        for (size_t i = 0; i < total; ++i, src += bpp) {
            if (!convert(src, pixels[i]))
                return false;
            if (indices)
                indices[i] = src[0];
        }
        return true;
    }
    size_t done = 0;
    while (done < total) {
        if (pos >= size)
            return false;
        // The low seven bits hold the count less one and the top bit marks a repeat: 0x83 means
        // one value repeated 4 times, 0x02 means 3 separate values.
        uint8_t head = p[pos++];
        size_t count = (head & 0x7Fu) + 1u;
        // A packet may run on from one row into the next, but not past the end of the picture.
        // This test is what keeps the writes below inside both buffers.
        if (count > total - done)
            return false;
        if (head & 0x80) {
            // `pos` never exceeds `size`, so the subtraction cannot wrap; the value must be
            // complete before `convert` reads it.
            if (size - pos < bpp)
                return false;
            uint32_t argb;
            if (!convert(p + pos, argb))
                return false;
            std::fill_n(pixels + done, count, argb);
            if (indices)
                std::fill_n(indices + done, count, p[pos]);
            pos += bpp;
            done += count;
        } else {
            // The whole group is checked once here, so the loop below can read its values without
            // further tests.
            if ((size - pos) / bpp < count)
                return false;
            for (size_t k = 0; k < count; ++k, pos += bpp, ++done) {
                if (!convert(p + pos, pixels[done]))
                    return false;
                if (indices)
                    indices[done] = p[pos];
            }
        }
    }
    return true;
}

// Chooses the conversion of the file's texel layout and reads the texels.
bool ReadTgaPixels(const uint8_t* p, size_t size, const TgaHeader& h, const std::vector<uint32_t>& map,
                   uint32_t* pixels, uint8_t* indices)
{
    const bool alphaBit = (h.descriptor & 0x0F) != 0;
    if (IsMappedType(h.imageType)) {
        const uint32_t first = h.mapFirst, length = h.mapLength;
        const uint32_t* entries = map.data();
        // Texels store indices counted from `first`, while `entries` starts at the first stored
        // entry. With first 16 and length 16, a stored 20 reads entries[4], and 15 or 32 is
        // refused. The lower bound is tested first because `v - first` is unsigned.
        auto mapped = [=](uint32_t v, uint32_t& argb) {
            if (v < first || v - first >= length)
                return false;  // index outside the colour map
            argb = entries[v - first];
            return true;
        };
        if (h.bits == 8)
            return ReadTgaTexels<1>(p, size, h, [&](const uint8_t* s, uint32_t& argb) { return mapped(s[0], argb); },
                                    pixels, indices);
        // Two-byte indices do not fit the one-byte index buffer, so such files yield ARGB texels
        // only; FillTgaInfo marks only 8-bit ones as indexed.
        return ReadTgaTexels<2>(p, size, h, [&](const uint8_t* s, uint32_t& argb) { return mapped(Le16(s), argb); },
                                pixels, nullptr);
    }
    if (IsTrueType(h.imageType)) {
        switch (h.bits) {
        case 32:
            return ReadTgaTexels<4>(p, size, h, [](const uint8_t* s, uint32_t& argb) { argb = Le32(s); return true; },
                                    pixels, nullptr);
        case 24:
            return ReadTgaTexels<3>(
                p, size, h,
                [](const uint8_t* s, uint32_t& argb) {
                    argb = 0xFF000000u | ReadRaw(s, 3);
                    return true;
                },
                pixels, nullptr);
        // Covers 15 and 16 bits. A 15-bit texel is opaque even if the descriptor claims alpha
        // bits, in agreement with FillTgaInfo.
        default: {
            const bool withAlpha = h.bits == 16 && alphaBit;
            return ReadTgaTexels<2>(
                p, size, h,
                [=](const uint8_t* s, uint32_t& argb) {
                    argb = From1555(Le16(s), withAlpha);
                    return true;
                },
                pixels, nullptr);
        }
        }
    }
    auto grey = [](uint32_t g, uint32_t a) { return (a << 24) | (g << 16) | (g << 8) | g; };
    if (h.bits == 16)
        return ReadTgaTexels<2>(
            p, size, h,
            [&](const uint8_t* s, uint32_t& argb) {
                // The first byte is the grey level and the second its alpha.
                argb = grey(s[0], s[1]);
                return true;
            },
            pixels, nullptr);
    return ReadTgaTexels<1>(
        p, size, h,
        [&](const uint8_t* s, uint32_t& argb) {
            argb = grey(s[0], 0xFF);
            return true;
        },
        pixels, nullptr);
}

// Puts rows stored in file order into top-row-first, left-to-right order.
template <class T>
void OrientRows(T* texels, uint32_t width, uint32_t height, bool topDown, bool rightToLeft)
{
    // Swaps rows from the outside in, and the middle row of an odd height stays put: with 5 rows,
    // 0 trades with 4 and 1 with 3. The swap is done in place, so no second buffer is needed.
    if (!topDown)
        for (uint32_t y = 0; y < height / 2; ++y)
            std::swap_ranges(texels + static_cast<size_t>(y) * width, texels + static_cast<size_t>(y + 1) * width,
                             texels + static_cast<size_t>(height - 1 - y) * width);
    if (rightToLeft)
        for (uint32_t y = 0; y < height; ++y)
            std::reverse(texels + static_cast<size_t>(y) * width, texels + static_cast<size_t>(y + 1) * width);
}

void FillTgaInfo(const TgaHeader& h, CpuImageInfo& info)
{
    info.width = h.width;
    info.height = h.height;
    info.fileFormat = IMAGE_FILE_TGA;
    bool alphaBits = (h.descriptor & 0x0F) != 0;
    if (IsMappedType(h.imageType)) {
        info.sourceFormat = IMAGE_SRC_P8;
        // Only one-byte indices are kept for the caller. A 16-bit mapped file still reports P8 as
        // its source format but is not marked as indexed.
        info.indexed = h.bits == 8;
        info.hasAlpha = h.mapBits == 32 || (h.mapBits == 16 && alphaBits);
    } else if (IsTrueType(h.imageType)) {
        switch (h.bits) {
        case 32: info.sourceFormat = IMAGE_SRC_A8R8G8B8; info.hasAlpha = true; break;
        case 24: info.sourceFormat = IMAGE_SRC_R8G8B8; info.hasAlpha = false; break;
        default:
            // The format follows the alpha decision, so the same 16-bit layout is reported as
            // A1R5G5B5 or X1R5G5B5 depending on the descriptor.
            info.hasAlpha = h.bits == 16 && alphaBits;
            info.sourceFormat = info.hasAlpha ? IMAGE_SRC_A1R5G5B5 : IMAGE_SRC_X1R5G5B5;
            break;
        }
    } else {
        info.hasAlpha = h.bits == 16;
        info.sourceFormat = info.hasAlpha ? IMAGE_SRC_A8L8 : IMAGE_SRC_L8;
    }
}

}  // namespace

namespace {

// Decodes into `img`, whose buffers keep the memory they already have.
bool DecodeTgaInto(const void* data, size_t size, CpuImage& img)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    TgaHeader h{};
    // This has to come first: the map reader and the texel reader both trust the offsets and sizes
    // it has checked.
    if (!ParseTgaHeader(p, size, h))
        return false;
    CpuImageInfo info;
    FillTgaInfo(h, info);

    std::vector<uint32_t> map;
    if (h.mapType == 1)
        map = ReadTgaMap(p, h);

    StartImage(img, info, TexelStart::Unset);  // a file that runs short fails the decode
    img.indexed = info.indexed;
    if (img.indexed) {
        img.indices.resize(img.pixels.size());
        for (uint32_t i = 0; i < h.mapLength; ++i) {
            uint32_t idx = h.mapFirst + i;
            // The palette has 256 slots, placed by file index rather than map position. With
            // mapFirst 250 and 10 entries, the first 6 land in slots 250 to 255 and the rest are
            // dropped, which one-byte indices cannot reach anyway.
            if (idx < 256)
                img.palette[idx] = map[i];
        }
    }
    // On failure `img` is left partly written. DecodeFresh then discards its local image, and
    // DecodeImageReusing clears the scratch one.
    if (!ReadTgaPixels(p, size, h, map, img.pixels.data(), img.indexed ? img.indices.data() : nullptr))
        return false;
    // Bit 0x20 means the rows are stored top first, and bit 0x10 that each row runs from right to
    // left.
    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    OrientRows(img.pixels.data(), h.width, h.height, topDown, rightToLeft);
    // The indices need the same reordering as the texels, or indices[i] would no longer belong to
    // pixels[i].
    if (img.indexed)
        OrientRows(img.indices.data(), h.width, h.height, topDown, rightToLeft);
    return true;
}

}  // namespace

bool DecodeTga(const void* data, size_t size, CpuImage& out) { return DecodeFresh(DecodeTgaInto, data, size, out); }

// Gets the palette without decoding any texels. The full header check still applies, so a file too
// short for its raw texels is refused as well.
bool ReadTgaColourMap(const void* data, size_t size, std::array<uint32_t, 256>& out)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    TgaHeader h{};
    if (!ParseTgaHeader(p, size, h) || !IsMappedType(h.imageType))
        return false;
    std::vector<uint32_t> map = ReadTgaMap(p, h);
    // Slots the map does not cover stay zero. The result is built locally, so `out` changes only
    // on success.
    std::array<uint32_t, 256> pal{};
    for (uint32_t i = 0; i < h.mapLength; ++i) {
        uint32_t idx = h.mapFirst + i;
        if (idx < 256)
            pal[idx] = map[i];
    }
    out = pal;
    return true;
}

namespace {

// Header facts in normalised form: after a successful parse the height is positive, with the row
// order moved to `topDown`, and the masks of 16- and 32-bit files are set whether or not the file
// spelled them out.
struct BmpHeader {
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A
    size_t paletteOffset = 0;
    uint32_t paletteEntries = 0;
    uint32_t paletteEntryBytes = 4;
    size_t dataOffset = 0;
    size_t dataBytes = 0;  // run-length coded data: its length in the file
    size_t stride = 0;
};

constexpr uint32_t BMP_RGB = 0;
constexpr uint32_t BMP_RLE8 = 1;
constexpr uint32_t BMP_RLE4 = 2;
constexpr uint32_t BMP_BITFIELDS = 3;

// Largest area one code pair of run-length data may stand for in the size
// check before decoding: a delta escape's full reach, 255 rows of 255. A
// header promising more than this per pair is refused before any texel
// memory is taken.
constexpr size_t BMP_RLE_MAX_TEXELS_PER_PAIR = 255u * 255u;

bool IsBmpRle(const BmpHeader& h) { return h.compression == BMP_RLE8 || h.compression == BMP_RLE4; }

// Checks everything that can be known without reading texels. DecodeBmpInto relies on it for the
// palette, for the uncoded rows and for the limit on run-length data.
bool ParseBmpHeader(const uint8_t* p, size_t size, BmpHeader& h)
{
    // 26 bytes are the 14-byte file header plus the smallest info header of 12, which also keeps
    // `size - 14` from wrapping.
    if (!p || size < 26 || p[0] != 'B' || p[1] != 'M')
        return false;
    h.dataOffset = Le32(p + 10);
    uint32_t infoSize = Le32(p + 14);
    if (infoSize < 12 || infoSize > size - 14)
        return false;
    const uint8_t* ih = p + 14;
    uint32_t clrUsed = 0;
    uint32_t sizeImage = 0;
    // The short header has unsigned 16-bit dimensions, so it cannot describe a top-down picture.
    // It has no colour count either, so `clrUsed` stays 0 and a full palette of 3-byte entries is
    // expected.
    if (infoSize == 12) {
        h.width = Le16(ih + 4);
        h.height = Le16(ih + 6);
        h.bits = Le16(ih + 10);
        h.compression = BMP_RGB;
        h.paletteEntryBytes = 3;
    } else {
        if (infoSize < 40)
            return false;
        h.width = static_cast<int32_t>(Le32(ih + 4));
        h.height = static_cast<int32_t>(Le32(ih + 8));
        h.bits = Le16(ih + 14);
        h.compression = Le32(ih + 16);
        sizeImage = Le32(ih + 20);
        clrUsed = Le32(ih + 32);
        if (h.compression == BMP_BITFIELDS) {
            // Masks live in the larger headers, or just after a 40-byte one.
            size_t maskAt = 14 + 40;
            if (maskAt + 12 > size)
                return false;
            for (int i = 0; i < 3; ++i)
                h.masks[i] = Le32(p + maskAt + 4 * i);
            // An alpha mask is taken only when the info header is long enough to contain it. In a
            // 40-byte header's file those bytes would belong to whatever follows the three colour
            // masks.
            if (infoSize >= 56)
                h.masks[3] = Le32(p + maskAt + 12);
            if (infoSize == 40)
                infoSize += 12;
        }
    }
    // The negation below would overflow for this one value, since its positive counterpart does
    // not fit in 32 bits.
    if (h.height == INT32_MIN)
        return false;
    h.topDown = h.height < 0;
    if (h.topDown)
        h.height = -h.height;
    if (h.width <= 0 || h.height <= 0 || static_cast<uint32_t>(h.width) > IMAGE_MAX_EDGE ||
        static_cast<uint32_t>(h.height) > IMAGE_MAX_EDGE)
        return false;
    switch (h.bits) {
    case 4:
    case 8:
        // Run-length data is stored bottom-up only.
        if (h.compression == (h.bits == 8 ? BMP_RLE8 : BMP_RLE4) && !h.topDown)
            break;
        if (h.compression != BMP_RGB)
            return false;
        break;
    case 1: case 24:
        if (h.compression != BMP_RGB)
            return false;
        break;
    case 16: case 32:
        if (h.compression != BMP_RGB && h.compression != BMP_BITFIELDS)
            return false;
        break;
    default:
        return false;
    }
    // Files without masks get the standard ones, 5-5-5 or 8-8-8 with no alpha, so the decoder
    // needs only one path for 16 and 32 bits.
    if (h.compression == BMP_RGB) {
        if (h.bits == 16) {
            h.masks[0] = 0x7C00; h.masks[1] = 0x03E0; h.masks[2] = 0x001F; h.masks[3] = 0;
        } else if (h.bits == 32) {
            h.masks[0] = 0xFF0000; h.masks[1] = 0xFF00; h.masks[2] = 0xFF; h.masks[3] = 0;
        }
    }
    if (h.bits <= 8) {
        uint32_t maxEntries = 1u << h.bits;
        // A count of zero means the full palette for the depth, for example 16 entries at 4 bits.
        // A smaller count is allowed, which is why the decoder tests each index.
        h.paletteEntries = clrUsed == 0 ? maxEntries : clrUsed;
        if (h.paletteEntries > maxEntries)
            return false;
        h.paletteOffset = 14 + infoSize;
        if (h.paletteOffset + static_cast<size_t>(h.paletteEntries) * h.paletteEntryBytes > size)
            return false;
    }
    // Rows are padded to 4 bytes. A 24-bit row of 5 texels has 120 bits: (120 + 31) / 32 = 4
    // words, or 16 bytes for 15 bytes of colour.
    h.stride = ((static_cast<size_t>(h.width) * h.bits + 31) / 32) * 4;
    if (h.dataOffset > size)
        return false;
    const size_t texels = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    if (IsBmpRle(h)) {
        h.dataBytes = size - h.dataOffset;
        // The declared size can only shorten the data. A larger value is ignored, so the range
        // never passes the end of the file.
        if (sizeImage != 0 && sizeImage < h.dataBytes)
            h.dataBytes = sizeImage;
        return h.dataBytes / 2 * BMP_RLE_MAX_TEXELS_PER_PAIR >= texels;
    }
    return (size - h.dataOffset) / h.stride >= static_cast<size_t>(h.height);
}

// Expands run-length coded palette indices (8 or 4 bits each) into `idx`,
// rows in file order (bottom row first). Runs, literal groups and deltas
// must stay inside the picture; texels the data skips keep index 0. Common
// tools code a row wider than the picture, padded to an even count or to the
// 4-byte stride of an uncoded row: texels inside that padding are dropped,
// and nothing may reach past the stride. The data ends at its end-of-bitmap
// escape or, without one, exactly at a code pair.
bool ExpandBmpRle(const uint8_t* src, size_t n, const BmpHeader& h, uint8_t* idx)
{
    const size_t w = static_cast<size_t>(h.width), rows = static_cast<size_t>(h.height);
    const bool four = h.bits == 4;
    // For 5 texels at 4 bits the stride is 4 bytes, so a coded row may hold 8 texels and the last
    // 3 are dropped.
    const size_t coded = h.stride * 8u / h.bits;  // texels a coded row may hold
    auto texel = [&](const uint8_t* bytes, size_t k) -> uint8_t {
        // At 4 bits the high nibble comes first: byte 0x12 gives index 1 and then 2.
        return four ? static_cast<uint8_t>((k % 2 == 0) ? bytes[k / 2] >> 4 : bytes[k / 2] & 0x0F) : bytes[k];
    };
    size_t x = 0, y = 0, pos = 0;
    // Two invariants carry the loop: `x` stays at or below `coded` and `y` at or below `rows`, so
    // the subtractions in the checks cannot wrap.
    while (n - pos >= 2) {
        const uint8_t count = src[pos], value = src[pos + 1];
        pos += 2;
        if (count > 0) {  // a run: `count` texels of one byte's index (two alternating nibbles)
            if (y >= rows || count > coded - x)
                return false;
            // A 4-bit run of 5 with value 0x12 gives 1, 2, 1, 2, 1. The `x + k < w` test drops
            // padding texels, which would otherwise land at the start of the next row in `idx`.
            for (size_t k = 0; k < count && x + k < w; ++k)
                idx[y * w + x + k] = texel(&value, four ? k % 2 : 0);
            x += count;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            // After the last row `y` equals `rows`. An end-of-bitmap escape may still follow, but
            // another line end or any more texels are refused.
            if (y >= rows)
                return false;
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return true;
        case 2: {  // delta: move right and up
            if (n - pos < 2)
                return false;
            const size_t dx = src[pos], dy = src[pos + 1];
            pos += 2;
            // A delta is measured against the visible width, not the coded one, and `x > w` must
            // be tested first because `w - x` is unsigned. Landing exactly on the right or top
            // edge is allowed.
            if (x > w || dx > w - x || dy > rows - y)
                return false;
            x += dx;
            y += dy;
            break;
        }
        default: {  // a literal group of `value` texels, padded to an even byte count
            // Five 4-bit texels take 3 bytes and are followed by one filler byte. The filler has
            // to be present and skipped, or the next code pair would be read one byte off.
            const size_t bytes = four ? (value + 1u) / 2u : value;
            const size_t padded = bytes + (bytes & 1u);
            if (n - pos < padded || y >= rows || value > coded - x)
                return false;
            for (size_t k = 0; k < value && x + k < w; ++k)
                idx[y * w + x + k] = texel(src + pos, k);
            pos += padded;
            x += value;
            break;
        }
        }
    }
    // Data without an end escape is accepted only if no odd byte is left over.
    return pos == n;
}

// Extracts the bits under `mask` and scales them to 0..255 with rounding. Mask 0x7C00 on 0x4000
// gives v = 16 of 31, and (16 * 255 + 15) / 31 = 132. An absent channel yields 0, so callers
// handle a missing alpha mask themselves.
uint32_t MaskedChannel(uint32_t px, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    uint32_t v = (px & mask) >> shift;
    // A 32-bit shift by 32 is undefined, so a full-width mask gets its maximum directly.
    uint32_t maxv = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return static_cast<uint32_t>((static_cast<uint64_t>(v) * 255u + maxv / 2) / maxv);
}

void FillBmpInfo(const BmpHeader& h, CpuImageInfo& info)
{
    info.width = static_cast<uint32_t>(h.width);
    info.height = static_cast<uint32_t>(h.height);
    info.fileFormat = IMAGE_FILE_BMP;
    info.hasAlpha = h.masks[3] != 0;
    switch (h.bits) {
    case 1: case 4: case 8: info.sourceFormat = IMAGE_SRC_P8; break;
    case 24: info.sourceFormat = IMAGE_SRC_R8G8B8; break;
    case 16:
        // The green mask alone tells 5-6-5 from the 5-5-5 layouts, since only the former gives
        // green six bits.
        info.sourceFormat = h.masks[1] == 0x07E0 ? IMAGE_SRC_R5G6B5
                            : info.hasAlpha      ? IMAGE_SRC_A1R5G5B5
                                                 : IMAGE_SRC_X1R5G5B5;
        break;
    default: info.sourceFormat = info.hasAlpha ? IMAGE_SRC_A8R8G8B8 : IMAGE_SRC_X8R8G8B8; break;
    }
}

}  // namespace

namespace {

bool DecodeBmpInto(const void* data, size_t size, CpuImage& img)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    BmpHeader h;
    if (!ParseBmpHeader(p, size, h))
        return false;
    CpuImageInfo info;
    FillBmpInfo(h, info);
    StartImage(img, info, TexelStart::Zero);
    std::vector<uint32_t> pal(h.paletteEntries);
    for (uint32_t i = 0; i < h.paletteEntries; ++i) {
        const uint8_t* e = p + h.paletteOffset + static_cast<size_t>(i) * h.paletteEntryBytes;
        // Entries are stored blue, green, red. The fourth byte of the longer entries is skipped,
        // so palette colours are opaque.
        pal[i] = 0xFF000000u | (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
    }
    // Only 8-bit files keep their indices; those of 1 and 4 bits are expanded to ARGB alone.
    // Palette slots past the file's count keep the zero from StartImage.
    if (h.bits == 8) {
        img.indexed = true;
        img.indices.resize(img.pixels.size());
        for (uint32_t i = 0; i < h.paletteEntries; ++i)
            img.palette[i] = pal[i];
    }
    std::vector<uint8_t> expanded;  // run-length data as one index byte per texel, file row order
    if (IsBmpRle(h)) {
        // Starts each index at 0, the value that texels skipped by deltas or early line ends will
        // show.
        expanded.assign(img.pixels.size(), 0);
        if (!ExpandBmpRle(p + h.dataOffset, h.dataBytes, h, expanded.data()))
            return false;
    }
    for (int32_t y = 0; y < h.height; ++y) {
        // A parsed picture has at least one texel, so `expanded` is non-empty exactly when the
        // data was run-length coded.
        const bool rle = !expanded.empty();
        const uint8_t* row = rle ? expanded.data() + static_cast<size_t>(y) * img.width
                                 : p + h.dataOffset + static_cast<size_t>(y) * h.stride;
        // Bottom-up files store the lowest row first: with a height of 10, file row 0 goes to
        // destination row 9.
        size_t dstRow = h.topDown ? static_cast<size_t>(y) : static_cast<size_t>(h.height - 1 - y);
        uint32_t* dst = img.pixels.data() + dstRow * img.width;
        for (int32_t x = 0; x < h.width; ++x) {
            uint32_t argb;
            if (h.bits <= 8) {
                uint32_t idx;
                if (rle) {
                    idx = row[x];
                } else {
                    uint32_t bitPos = static_cast<uint32_t>(x) * h.bits;
                    uint32_t byte = row[bitPos / 8];
                    // The leftmost texel sits in the highest bits. At 4 bits, x = 1 gives bitPos 4
                    // and a shift of 0, the low nibble; at 1 bit, x = 0 gives a shift of 7.
                    idx = (byte >> (8 - h.bits - bitPos % 8)) & ((1u << h.bits) - 1u);
                }
                if (idx >= h.paletteEntries)
                    return false;  // index outside the palette
                argb = pal[idx];
                if (img.indexed)
                    img.indices[dstRow * img.width + x] = static_cast<uint8_t>(idx);
            } else if (h.bits == 24) {
                const uint8_t* s = row + static_cast<size_t>(x) * 3;
                argb = 0xFF000000u | (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[1]) << 8) | s[0];
            } else {
                uint32_t px = h.bits == 16 ? Le16(row + static_cast<size_t>(x) * 2) : Le32(row + static_cast<size_t>(x) * 4);
                uint32_t a = h.masks[3] ? MaskedChannel(px, h.masks[3]) : 0xFFu;
                argb = (a << 24) | (MaskedChannel(px, h.masks[0]) << 16) | (MaskedChannel(px, h.masks[1]) << 8) |
                       MaskedChannel(px, h.masks[2]);
            }
            dst[x] = argb;
        }
    }
    return true;
}

}  // namespace

bool DecodeBmp(const void* data, size_t size, CpuImage& out) { return DecodeFresh(DecodeBmpInto, data, size, out); }

namespace {

struct DdsHeader {
    uint32_t width = 0, height = 0, mipCount = 1;
    uint32_t pfFlags = 0, fourCC = 0, bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t dataOffset = 128;
};

constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;

// Requires the top mip level to be complete in the file. Smaller levels are neither checked nor
// decoded.
bool ParseDdsHeader(const uint8_t* p, size_t size, DdsHeader& h)
{
    // The 128 bytes are the 4-byte signature and the 124-byte header, whose own size field and
    // nested 32-byte pixel format are both verified.
    if (!p || size < 128 || std::memcmp(p, "DDS ", 4) != 0 || Le32(p + 4) != 124 || Le32(p + 76) != 32)
        return false;
    h.height = Le32(p + 12);
    h.width = Le32(p + 16);
    h.mipCount = std::max<uint32_t>(1, Le32(p + 28));
    h.pfFlags = Le32(p + 80);
    h.fourCC = Le32(p + 84);
    h.bits = Le32(p + 88);
    for (int i = 0; i < 4; ++i)
        h.masks[i] = Le32(p + 92 + 4 * i);
    if (h.width == 0 || h.height == 0 || h.width > IMAGE_MAX_EDGE || h.height > IMAGE_MAX_EDGE)
        return false;
    const size_t avail = size - h.dataOffset;
    // The top level must lie in the file, checked before anything is
    // allocated for it.
    if (h.pfFlags & DDPF_FOURCC) {
        if (h.fourCC != IMAGE_SRC_DXT1 && h.fourCC != IMAGE_SRC_DXT3 && h.fourCC != IMAGE_SRC_DXT5)
            return false;
        const size_t blockBytes = h.fourCC == IMAGE_SRC_DXT1 ? 8 : 16;
        // Sizes round up to whole 4 by 4 blocks: a 5 by 5 DXT1 picture needs 2 * 2 blocks, 32
        // bytes.
        return avail / blockBytes >= static_cast<size_t>((h.width + 3) / 4) * ((h.height + 3) / 4);
    }
    if (!(h.pfFlags & DDPF_RGB) || (h.bits != 16 && h.bits != 24 && h.bits != 32))
        return false;
    // Clearing the mask here lets later code test `masks[3]` alone instead of looking at the flag
    // again.
    if (!(h.pfFlags & DDPF_ALPHAPIXELS))
        h.masks[3] = 0;
    return avail / (static_cast<size_t>(h.width) * (h.bits / 8)) >= h.height;
}

void FillDdsInfo(const DdsHeader& h, CpuImageInfo& info)
{
    info.width = h.width;
    info.height = h.height;
    info.fileFormat = IMAGE_FILE_DDS;
    if (h.pfFlags & DDPF_FOURCC) {
        info.sourceFormat = h.fourCC;
        // Block-compressed files count as having alpha by format alone; no block is examined to
        // see whether transparency is used.
        info.hasAlpha = true;
        return;
    }
    info.hasAlpha = h.masks[3] != 0;
    info.sourceFormat = h.bits == 32             ? (info.hasAlpha ? IMAGE_SRC_A8R8G8B8 : IMAGE_SRC_X8R8G8B8)
                        : h.bits == 24           ? IMAGE_SRC_R8G8B8
                        : h.masks[1] == 0x07E0   ? IMAGE_SRC_R5G6B5
                        : info.hasAlpha          ? IMAGE_SRC_A1R5G5B5
                                                 : IMAGE_SRC_X1R5G5B5;
}

uint32_t Rgb565(uint32_t v)
{
    uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Colours of one DXT colour block.
void DxtColours(const uint8_t* b, bool dxt1, uint32_t out[16])
{
    // The two endpoints are compared as raw 16-bit values further down, so these must stay
    // unexpanded.
    uint32_t c0 = Le16(b), c1 = Le16(b + 2);
    uint32_t col[4];
    col[0] = 0xFF000000u | Rgb565(c0);
    col[1] = 0xFF000000u | Rgb565(c1);
    auto mix = [&](int w0, int w1, int div) {
        uint32_t r = 0;
        // Blends each 8-bit channel separately, rounding down. Endpoints 255 and 0 give 170 for
        // weights 2, 1 and 85 for weights 1, 2.
        for (int s = 0; s < 24; s += 8)
            r |= ((((col[0] >> s) & 0xFF) * w0 + ((col[1] >> s) & 0xFF) * w1) / div) << s;
        return 0xFF000000u | r;
    };
    // In DXT1 the order of the endpoints selects the mode: c0 > c1 gives four opaque colours,
    // otherwise three and a transparent one. The other formats carry alpha separately and use four
    // colours whatever the order.
    if (!dxt1 || c0 > c1) {
        col[2] = mix(2, 1, 3);
        col[3] = mix(1, 2, 3);
    } else {
        col[2] = mix(1, 1, 2);
        col[3] = 0;  // transparent black
    }
    uint32_t bits = Le32(b + 4);
    // Two bits per texel, lowest bits first, running left to right and then down the block.
    for (int i = 0; i < 16; ++i)
        out[i] = col[(bits >> (2 * i)) & 3];
}

}  // namespace

namespace {

bool DecodeDdsInto(const void* data, size_t size, CpuImage& img)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    DdsHeader h;
    if (!ParseDdsHeader(p, size, h))
        return false;
    CpuImageInfo info;
    FillDdsInfo(h, info);
    StartImage(img, info, TexelStart::Zero);
    const uint8_t* src = p + h.dataOffset;
    if (h.pfFlags & DDPF_FOURCC) {
        const bool dxt1 = h.fourCC == IMAGE_SRC_DXT1;
        const size_t blockBytes = dxt1 ? 8 : 16;
        const size_t bw = (h.width + 3) / 4, bh = (h.height + 3) / 4;
        for (size_t by = 0; by < bh; ++by) {
            for (size_t bx = 0; bx < bw; ++bx) {
                const uint8_t* blk = src + (by * bw + bx) * blockBytes;
                uint32_t texel[16];
                // DXT3 and DXT5 blocks open with 8 bytes of alpha, so their colour part starts at
                // byte 8. Its opaque alpha is then replaced below.
                DxtColours(blk + (dxt1 ? 0 : 8), dxt1, texel);
                if (h.fourCC == IMAGE_SRC_DXT3) {
                    for (int i = 0; i < 16; ++i) {
                        uint32_t a = (blk[i / 2] >> (4 * (i % 2))) & 0xF;
                        // Multiplying by 17 spreads 4 bits over the full range: 8 becomes 136 and
                        // 15 becomes 255.
                        texel[i] = (texel[i] & 0xFFFFFF) | ((a * 17) << 24);
                    }
                } else if (h.fourCC == IMAGE_SRC_DXT5) {
                    uint32_t a0 = blk[0], a1 = blk[1], al[8];
                    al[0] = a0;
                    al[1] = a1;
                    // With a0 = 200 and a1 = 100 the six steps run from 1300 / 7 = 185 down to 800
                    // / 7 = 114. With a0 = 100 and a1 = 200 there are only four, 120 to 180, and
                    // the last two entries are fixed at 0 and 255.
                    for (int i = 2; i < 8; ++i)
                        al[i] = a0 > a1 ? ((8 - i) * a0 + (i - 1) * a1) / 7
                                : i < 6  ? ((6 - i) * a0 + (i - 1) * a1) / 5
                                : i == 6 ? 0
                                         : 255;
                    // The 16 selectors of 3 bits fill 48 bits and cross byte borders, so the six
                    // bytes are joined before any is extracted.
                    uint64_t bits = 0;
                    for (int i = 0; i < 6; ++i)
                        bits |= static_cast<uint64_t>(blk[2 + i]) << (8 * i);
                    for (int i = 0; i < 16; ++i)
                        texel[i] = (texel[i] & 0xFFFFFF) | (al[(bits >> (3 * i)) & 7] << 24);
                }
                for (int i = 0; i < 16; ++i) {
                    size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Edge blocks reach past pictures whose size is not a multiple of 4. At width
                    // 5 the second block supplies only column 4, and its other columns are
                    // dropped.
                    if (x < h.width && y < h.height)
                        img.pixels[y * h.width + x] = texel[i];
                }
            }
        }
    } else {
        const size_t bpp = h.bits / 8;
        // Rows are taken as tightly packed, so a 3-texel row at 24 bits is 9 bytes. This must
        // match the size test in ParseDdsHeader.
        const size_t stride = static_cast<size_t>(h.width) * bpp;
        for (uint32_t y = 0; y < h.height; ++y)
            for (uint32_t x = 0; x < h.width; ++x) {
                uint32_t px = ReadRaw(src + y * stride + x * bpp, static_cast<uint32_t>(bpp));
                uint32_t a = h.masks[3] ? MaskedChannel(px, h.masks[3]) : 0xFFu;
                img.pixels[static_cast<size_t>(y) * h.width + x] = (a << 24) | (MaskedChannel(px, h.masks[0]) << 16) |
                                                                   (MaskedChannel(px, h.masks[1]) << 8) |
                                                                   MaskedChannel(px, h.masks[2]);
            }
    }
    return true;
}

}  // namespace

bool DecodeDds(const void* data, size_t size, CpuImage& out) { return DecodeFresh(DecodeDdsInto, data, size, out); }

namespace {

enum class ImageKind { Tga, Bmp, Dds };

// The file kind by its signature: BMP "BM", DDS "DDS ", anything else TGA.
ImageKind KindOf(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p && size >= 4 && std::memcmp(p, "DDS ", 4) == 0)
        return ImageKind::Dds;
    if (p && size >= 2 && p[0] == 'B' && p[1] == 'M')
        return ImageKind::Bmp;
    // TGA is the fallback for null or very short input too, and its parser then refuses it.
    return ImageKind::Tga;
}

}  // namespace

bool DecodeImage(const void* data, size_t size, CpuImage& out)
{
    return DecodeFresh(DecodeImageReusing, data, size, out);
}

bool DecodeImageReusing(const void* data, size_t size, CpuImage& scratch)
{
    bool ok = false;
    switch (KindOf(data, size)) {
    case ImageKind::Dds: ok = DecodeDdsInto(data, size, scratch); break;
    case ImageKind::Bmp: ok = DecodeBmpInto(data, size, scratch); break;
    case ImageKind::Tga: ok = DecodeTgaInto(data, size, scratch); break;
    }
    if (!ok)
        scratch = CpuImage{};  // a failed decode leaves no memory behind
    return ok;
}

// Reports what the header promises. Faults inside the texel data, such as a bad run or an index
// outside the palette, show up only when decoding.
bool ReadImageInfo(const void* data, size_t size, CpuImageInfo& out)
{
    return ReadImageInfoFromStart(data, size, size, out);
}

bool ReadImageInfoFromStart(const void* start, size_t startSize, size_t fileSize, CpuImageInfo& out)
{
    // The header checks read below IMAGE_HEADER_BYTES and weigh the rest
    // of the file by its size alone.
    if (!start || startSize < std::min(fileSize, IMAGE_HEADER_BYTES))
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(start);
    const void* data = start;
    // The parsers compare offsets with the whole file's size. Passing `startSize` instead would
    // refuse pictures whose texels lie beyond the part that was read.
    const size_t size = fileSize;
    switch (KindOf(data, size)) {
    case ImageKind::Dds: {
        DdsHeader h;
        if (!ParseDdsHeader(p, size, h))
            return false;
        FillDdsInfo(h, out);
        return true;
    }
    case ImageKind::Bmp: {
        BmpHeader h;
        if (!ParseBmpHeader(p, size, h))
            return false;
        FillBmpInfo(h, out);
        return true;
    }
    case ImageKind::Tga:
        break;
    }
    TgaHeader h{};
    if (!ParseTgaHeader(p, size, h))
        return false;
    FillTgaInfo(h, out);
    return true;
}

bool ReadImageInfoOfFile(const char* path, size_t maxBytes, CpuImageInfo& out, ReadFileResult& read)
{
    std::vector<uint8_t> start;
    size_t size = 0;
    read = ReadFileStart(path, IMAGE_HEADER_BYTES, start, size, maxBytes);
    // The caller can tell the failures apart: `read` other than Ok means the file could not be
    // read as asked, while false with Ok means the header was refused.
    return read == ReadFileResult::Ok && ReadImageInfoFromStart(start.data(), start.size(), size, out);
}
