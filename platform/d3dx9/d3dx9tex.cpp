#include "platform/d3dx9/d3dx9tex.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/d3d9_level_source.h"
#include "platform/d3dx9/image_decode.h"
#include "platform/system/readfile.h"

namespace {

// Texels of decoding memory a thread keeps between loads (16 MB).
constexpr size_t kKeptScratchTexels = 4u << 20;

// Memory of one thread's loads kept for its next while the thread keeps
// it (fresh memory is slow to touch: a page fault per page, most of the
// time a large picture takes), each part let go when a load leaves it
// larger than kKeptScratchTexels, and all of it after each load on a
// thread that does not keep it.
struct LoadScratch {
    CpuImage img;             // the decoded picture
    std::vector<float> a, b;  // resampling's working rows, four floats a texel
    int kept = 0;             // D3DXLoadScratchKept alive on the thread
};
thread_local LoadScratch t_scratch;

// Empties a vector and gives its memory back (assigning `{}` would keep it).
template <class Vector>
void LetGo(Vector& v)
{
    Vector().swap(v);
}

UINT RoundUpPow2(UINT v)
{
    UINT p = 1;
    while (p < v && p < (1u << 30))
        p <<= 1;
    return p;
}

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// The source texel under the centre of destination texel `d` along an edge
// of `srcLen` texels made `dstLen` long.
UINT TexelUnderCentre(UINT d, UINT srcLen, UINT dstLen)
{
    const double scale = static_cast<double>(srcLen) / dstLen;
    return std::min<UINT>(static_cast<UINT>((d + 0.5) * scale), srcLen - 1);
}

// Area-weighted resampling along one axis: `count` lines of `srcLen` texels
// (texel k of line l at src[l * lineStride + k * step]) to `dstLen` texels.
void ResampleAxis(const std::vector<float>& src, std::vector<float>& dst, UINT srcW, UINT srcH, UINT dstW,
                  UINT dstH, bool horizontal)
{
    // Every texel of the result is written below.
    dst.resize(static_cast<size_t>(dstW) * dstH * 4);
    const UINT srcLen = horizontal ? srcW : srcH;
    const UINT dstLen = horizontal ? dstW : dstH;
    const UINT lines = horizontal ? dstH : dstW;
    const double scale = static_cast<double>(srcLen) / dstLen;
    for (UINT line = 0; line < lines; ++line) {
        for (UINT d = 0; d < dstLen; ++d) {
            float acc[4] = {0, 0, 0, 0};
            double total = 0;
            auto add = [&](UINT s, double w) {
                size_t at = horizontal ? (static_cast<size_t>(line) * srcW + s) * 4
                                       : (static_cast<size_t>(s) * srcW + line) * 4;
                for (int c = 0; c < 4; ++c)
                    acc[c] += static_cast<float>(src[at + c] * w);
                total += w;
            };
            if (scale <= 1.0) {
                // Magnifying: the source texel under the centre.
                add(TexelUnderCentre(d, srcLen, dstLen), 1.0);
            } else {
                double b = d * scale, e = (d + 1) * scale;
                for (UINT s = static_cast<UINT>(b); s < srcLen && s < e; ++s) {
                    double w = std::min<double>(s + 1, e) - std::max<double>(s, b);
                    if (w > 0)
                        add(s, w);
                }
            }
            size_t out = horizontal ? (static_cast<size_t>(line) * dstW + d) * 4
                                    : (static_cast<size_t>(d) * dstW + line) * 4;
            for (int c = 0; c < 4; ++c)
                dst[out + c] = static_cast<float>(acc[c] / total);
        }
    }
}

TexelBuffer Resample(const TexelBuffer& src, UINT sw, UINT sh, UINT dw, UINT dh, DWORD filter)
{
    if (sw == dw && sh == dh)
        return src;
    const DWORD kind = filter & 0xFF;
    const bool point = kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT;
    // Point sampling, or magnifying along both edges, takes along each the
    // source texel under the destination texel's centre, as the rows below
    // would: the texels themselves, gathered, with no working rows.
    if (point || (dw >= sw && dh >= sh)) {
        std::vector<UINT> columns(dw);
        for (UINT x = 0; x < dw; ++x)
            columns[x] = TexelUnderCentre(x, sw, dw);
        TexelBuffer out(static_cast<size_t>(dw) * dh);
        for (UINT y = 0; y < dh; ++y) {
            const uint32_t* row = src.data() + static_cast<size_t>(TexelUnderCentre(y, sh, dh)) * sw;
            uint32_t* to = out.data() + static_cast<size_t>(y) * dw;
            for (UINT x = 0; x < dw; ++x)
                to[x] = row[columns[x]];
        }
        return out;
    }
    // Working rows kept from the last resampling on this thread, let go
    // when they grew large.
    std::vector<float>& a = t_scratch.a;
    std::vector<float>& b = t_scratch.b;
    struct ShrinkLarge {
        std::vector<float>& a;
        std::vector<float>& b;
        ~ShrinkLarge()
        {
            if (t_scratch.kept == 0 || a.capacity() + b.capacity() > kKeptScratchTexels) {
                LetGo(a);
                LetGo(b);
            }
        }
    } shrink{a, b};
    a.resize(src.size() * 4);
    for (size_t i = 0; i < src.size(); ++i)
        for (int c = 0; c < 4; ++c)
            a[i * 4 + c] = static_cast<float>(Channel(src[i], 24 - 8 * c));
    // An axis that keeps its length is left alone: resampling it would give
    // every texel back as it was.
    if (sw != dw) {
        ResampleAxis(a, b, sw, sh, dw, sh, true);
        a.swap(b);
    }
    if (sh != dh) {
        ResampleAxis(a, b, dw, sh, dw, dh, false);
        a.swap(b);
    }
    TexelBuffer out(static_cast<size_t>(dw) * dh);
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | static_cast<uint32_t>(std::clamp(a[i * 4 + k] + 0.5f, 0.0f, 255.0f));
        out[i] = v;
    }
    return out;
}

// Turns a level of a mip chain into the next, in place: each texel the
// average of its 2 x 2 block (a 1-texel edge averages along the other axis
// only), or with point filtering the block's first texel. A texel is
// written only after every texel it reads, and no later texel reads one
// written before it, so the level can shrink into its own storage.
void HalfLevel(TexelBuffer& texels, UINT w, UINT h, UINT& nw, UINT& nh, DWORD filter)
{
    nw = std::max<UINT>(1, w / 2);
    nh = std::max<UINT>(1, h / 2);
    const DWORD kind = filter & 0xFF;
    const bool point = kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT;
    uint32_t* t = texels.data();
    for (UINT y = 0; y < nh; ++y) {
        const UINT y0 = std::min(y * 2, h - 1), y1 = std::min(y * 2 + 1, h - 1);
        const uint32_t* r0 = t + static_cast<size_t>(y0) * w;
        const uint32_t* r1 = t + static_cast<size_t>(y1) * w;
        for (UINT x = 0; x < nw; ++x) {
            const UINT x0 = std::min(x * 2, w - 1), x1 = std::min(x * 2 + 1, w - 1);
            uint32_t v;
            if (point) {
                v = r0[x0];
            } else {
                const uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
                v = 0;
                for (int s = 24; s >= 0; s -= 8) {
                    uint32_t sum = Channel(a, s) + Channel(b, s) + Channel(c, s) + Channel(d, s);
                    v |= ((sum + 2) / 4) << s;
                }
            }
            t[static_cast<size_t>(y) * nw + x] = v;
        }
    }
    texels.resize(static_cast<size_t>(nw) * nh);
}

// Writes rows of ARGB texels into a locked level, converting each texel
// with `convert(argb, destination)`.
template <size_t bytes, class Convert>
void WriteRows(const uint32_t* argb, UINT width, UINT height, const D3DLOCKED_RECT& locked, Convert convert)
{
    for (UINT y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
        const uint32_t* s = argb + static_cast<size_t>(y) * width;
        for (UINT x = 0; x < width; ++x)
            convert(s[x], row + x * bytes);
    }
}

template <class Convert>
void WriteRows16(const uint32_t* argb, UINT width, UINT height, const D3DLOCKED_RECT& locked, Convert convert)
{
    WriteRows<2>(argb, width, height, locked, [&](uint32_t v, uint8_t* d) {
        const uint16_t o = convert(v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        std::memcpy(d, &o, 2);
    });
}

bool WriteLevel(const uint32_t* argb, UINT width, UINT height, D3DFORMAT format, const D3DLOCKED_RECT& locked)
{
    using u16 = uint16_t;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                        argb + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
        return true;
    case D3DFMT_X8R8G8B8:
        WriteRows<4>(argb, width, height, locked, [](uint32_t v, uint8_t* d) {
            const uint32_t o = v | 0xFF000000u;
            std::memcpy(d, &o, 4);
        });
        return true;
    case D3DFMT_R8G8B8:
        WriteRows<3>(argb, width, height, locked, [](uint32_t v, uint8_t* d) {
            d[0] = static_cast<uint8_t>(v);
            d[1] = static_cast<uint8_t>(v >> 8);
            d[2] = static_cast<uint8_t>(v >> 16);
        });
        return true;
    case D3DFMT_R5G6B5:
        WriteRows16(argb, width, height, locked, [](uint32_t, uint32_t r, uint32_t g, uint32_t b) {
            return static_cast<u16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        });
        return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const bool opaque = format == D3DFMT_X1R5G5B5;
        WriteRows16(argb, width, height, locked, [=](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
            return static_cast<u16>(((opaque || a >= 0x80) ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) |
                                    (b >> 3));
        });
        return true;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const bool opaque = format == D3DFMT_X4R4G4B4;
        WriteRows16(argb, width, height, locked, [=](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
            return static_cast<u16>(((opaque ? 0xF : (a >> 4)) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        });
        return true;
    }
    case D3DFMT_A8:
        WriteRows<1>(argb, width, height, locked, [](uint32_t v, uint8_t* d) { d[0] = static_cast<uint8_t>(v >> 24); });
        return true;
    case D3DFMT_L8:
        WriteRows<1>(argb, width, height, locked, [](uint32_t v, uint8_t* d) {
            const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            d[0] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
        });
        return true;
    default: return false;
    }
}

bool FormatHasAlpha(D3DFORMAT f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_A8;
}

// The texture format a file's own pixel layout loads into.
D3DFORMAT FormatForSource(const CpuImageInfo& img)
{
    switch (img.sourceFormat) {
    case IMAGE_SRC_A8R8G8B8: return D3DFMT_A8R8G8B8;
    case IMAGE_SRC_X8R8G8B8:
    case IMAGE_SRC_R8G8B8: return D3DFMT_X8R8G8B8;
    case IMAGE_SRC_R5G6B5: return D3DFMT_R5G6B5;
    case IMAGE_SRC_X1R5G5B5: return D3DFMT_X1R5G5B5;
    case IMAGE_SRC_A1R5G5B5: return D3DFMT_A1R5G5B5;
    default: return img.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
}

// A colour key needs an alpha channel to become transparent.
D3DFORMAT WithAlpha(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return D3DFMT_A8R8G8B8;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R5G6B5: return D3DFMT_A1R5G5B5;
    case D3DFMT_X4R4G4B4: return D3DFMT_A4R4G4B4;
    default: return f;
    }
}

void FillInfo(const CpuImageInfo& img, D3DXIMAGE_INFO* info)
{
    if (!info)
        return;
    info->Width = img.width;
    info->Height = img.height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = img.sourceFormat;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = img.fileFormat;
}

UINT ChooseSize(UINT requested, UINT fromFile)
{
    if (requested == 0 || requested == D3DX_DEFAULT)
        return RoundUpPow2(fromFile);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
        return fromFile;
    return requested;
}

// The texture a picture of the header's size and layout becomes: its
// size, levels and format as asked for (before the device may refuse the
// format).
struct TextureShape {
    UINT width = 0, height = 0, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

HRESULT ChooseShape(const CpuImageInfo& info, UINT width, UINT height, UINT mipLevels, D3DFORMAT format,
                    D3DCOLOR colorKey, TextureShape& shape)
{
    shape.width = ChooseSize(width, info.width);
    shape.height = ChooseSize(height, info.height);
    if (shape.width == 0 || shape.height == 0 || shape.width > IMAGE_MAX_EDGE || shape.height > IMAGE_MAX_EDGE)
        return D3DERR_INVALIDCALL;
    UINT fullChain = 1;
    for (UINT m = std::max(shape.width, shape.height); m > 1; m >>= 1)
        ++fullChain;
    shape.levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? fullChain
                   : mipLevels == D3DX_FROM_FILE                  ? 1
                                                                  : std::min(mipLevels, fullChain);
    shape.format = (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) ? FormatForSource(info) : format;
    // A format no texture holds (block-compressed, say) loads as 32-bit.
    if (!D3D9IsColorFormat(shape.format))
        shape.format = D3DFMT_A8R8G8B8;
    if (colorKey != 0 && !FormatHasAlpha(shape.format))
        shape.format = WithAlpha(shape.format);
    return D3D_OK;
}

HRESULT ResultOfRead(ReadFileResult read)
{
    switch (read) {
    case ReadFileResult::Ok: return D3D_OK;
    case ReadFileResult::TooLarge: return E_OUTOFMEMORY;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT ReadFileForD3DX(LPCSTR file, std::vector<uint8_t>& bytes)
{
    if (!file)
        return D3DERR_INVALIDCALL;
    return ResultOfRead(ReadWholeFile(file, bytes));
}

// The header of a picture file, read from the file's first bytes: the
// answer ReadFileForD3DX and ReadImageInfo give for the whole file.
HRESULT ReadImageInfoForD3DX(LPCSTR file, CpuImageInfo& info)
{
    if (!file)
        return D3DERR_INVALIDCALL;
    ReadFileResult read = ReadFileResult::Ok;
    if (ReadImageInfoOfFile(file, READ_FILE_MAX_BYTES, info, read))
        return D3D_OK;
    return read == ReadFileResult::Ok ? D3DXERR_INVALIDDATA : ResultOfRead(read);
}

uint32_t FileCrc(const void* data, size_t size)
{
    return static_cast<uint32_t>(crc32_z(crc32_z(0, Z_NULL, 0), static_cast<const Bytef*>(data), size));
}

// How a picture's texels become a texture's levels: the texture's size
// and format, the filters, the colour key.
struct LevelSteps {
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD resize = 0, mipKind = 0;
    D3DCOLOR colorKey = 0;
};

void ApplyColorKey(TexelBuffer& texels, D3DCOLOR colorKey)
{
    if (colorKey == 0)
        return;
    for (uint32_t& t : texels)
        if (t == colorKey)
            t = 0;
}

// The decoded (and colour-keyed) picture as the texture's first level:
// the picture itself when it has the texture's size, else resampled into
// `resampled`.
TexelBuffer& FirstLevelTexels(CpuImage& img, const LevelSteps& steps, TexelBuffer& resampled)
{
    if (steps.width == img.width && steps.height == img.height)
        return img.pixels;
    resampled = Resample(img.pixels, img.width, img.height, steps.width, steps.height, steps.resize);
    return resampled;
}

// Makes levels 1 .. count - 1 below `level` (the first level's texels,
// shrunk in place) and hands each to `write(l, texels, width, height)`,
// stopping at the first it refuses.
template <class Write>
bool MakeChain(TexelBuffer& level, const LevelSteps& steps, UINT count, Write write)
{
    UINT lw = steps.width, lh = steps.height;
    for (UINT l = 1; l < count; ++l) {
        UINT nw, nh;
        HalfLevel(level, lw, lh, nw, nh, steps.mipKind);
        lw = nw;
        lh = nh;
        if (!write(l, level, lw, lh))
            return false;
    }
    return true;
}

// The levels below the first of a texture loaded from a picture file,
// made again by the same steps from the same file when the texture needs
// them. The file must still hold what it held (its size and checksum);
// otherwise the levels are made from the texture's first level as it is.
class PictureFileLevels final : public D3D9LevelSource {
public:
    PictureFileLevels(std::string path, size_t size, uint32_t crc, const LevelSteps& steps)
        : m_path(std::move(path)), m_size(size), m_crc(crc), m_steps(steps)
    {
    }

    bool MakeLevels(const BYTE* first, UINT firstPitch, BYTE* const* levels, const UINT* pitches,
                    UINT count) override
    {
        CpuImage img;
        TexelBuffer resampled;
        TexelBuffer* level = nullptr;
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(m_path.c_str(), bytes) == ReadFileResult::Ok && bytes.size() == m_size &&
            FileCrc(bytes.data(), bytes.size()) == m_crc && DecodeImage(bytes.data(), bytes.size(), img)) {
            ApplyColorKey(img.pixels, m_steps.colorKey);
            level = &FirstLevelTexels(img, m_steps, resampled);
        }
        const bool fromFile = level != nullptr;
        if (!fromFile) {
            const UINT bpp = D3D9FormatBytesPerPixel(m_steps.format);
            resampled.resize(static_cast<size_t>(m_steps.width) * m_steps.height);
            for (UINT y = 0; y < m_steps.height; ++y)
                for (UINT x = 0; x < m_steps.width; ++x)
                    resampled[static_cast<size_t>(y) * m_steps.width + x] =
                        D3D9PixelToArgb(m_steps.format, first + static_cast<size_t>(y) * firstPitch + x * bpp);
            level = &resampled;
        }
        MakeChain(*level, m_steps, count, [&](UINT l, const TexelBuffer& texels, UINT w, UINT h) {
            const D3DLOCKED_RECT out{static_cast<INT>(pitches[l]), levels[l]};
            return WriteLevel(texels.data(), w, h, m_steps.format, out);
        });
        return fromFile;
    }

private:
    std::string m_path;
    size_t m_size;
    uint32_t m_crc;
    LevelSteps m_steps;
};

// Where the bytes of a picture being loaded came from: a file, whose
// texture may then make its lower levels again from it when needed.
struct PictureOrigin {
    LPCSTR path = nullptr;
};

HRESULT CreateTextureFromPicture(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                 UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                 PALETTEENTRY* palette, IDirect3DTexture9** texture, const PictureOrigin& origin);

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo)
{
    if (!srcData || !srcInfo)
        return D3DERR_INVALIDCALL;
    CpuImage img;
    if (!DecodeImage(srcData, srcDataSize, img))
        return D3DXERR_INVALIDDATA;
    CpuImageInfo info{img.width, img.height, img.fileFormat, img.sourceFormat, img.hasAlpha};
    FillInfo(info, srcInfo);
    return D3D_OK;
}

HRESULT D3DXGetImageInfoFromFileA(LPCSTR srcFile, D3DXIMAGE_INFO* srcInfo)
{
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadFileForD3DX(srcFile, bytes);
    if (FAILED(hr))
        return hr;
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), srcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture)
{
    return CreateTextureFromPicture(device, srcData, srcDataSize, width, height, mipLevels, usage, format, pool,
                                    filter, mipFilter, colorKey, srcInfo, palette, texture, PictureOrigin{});
}

namespace {

HRESULT CreateTextureFromPicture(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize, UINT width,
                                 UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                 PALETTEENTRY* palette, IDirect3DTexture9** texture, const PictureOrigin& origin)
{
    if (!device || !srcData || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Decoded pictures land in memory kept from the last load on this
    // thread, let go when it grew large.
    CpuImage& img = t_scratch.img;
    struct ShrinkLargeScratch {
        CpuImage& img;
        ~ShrinkLargeScratch()
        {
            if (t_scratch.kept == 0 || img.pixels.capacity() > kKeptScratchTexels) {
                LetGo(img.pixels);
                LetGo(img.indices);
            }
        }
    } shrink{img};
    if (!DecodeImageReusing(srcData, srcDataSize, img))
        return D3DXERR_INVALIDDATA;

    TextureShape shape;
    const HRESULT shaped = ChooseShape(CpuImageInfo{img.width, img.height, img.fileFormat, img.sourceFormat, img.hasAlpha},
                                       width, height, mipLevels, format, colorKey, shape);
    if (FAILED(shaped))
        return shaped;
    const UINT w = shape.width, h = shape.height, levels = shape.levels;
    D3DFORMAT fmt = shape.format;
    ApplyColorKey(img.pixels, colorKey);

    IDirect3DTexture9* tex = nullptr;
    HRESULT hr = device->CreateTexture(w, h, levels, usage, fmt, pool, &tex, nullptr);
    if (FAILED(hr) && fmt != D3DFMT_A8R8G8B8) {
        // A format this device refuses loads as 32-bit.
        fmt = D3DFMT_A8R8G8B8;
        hr = device->CreateTexture(w, h, levels, usage, fmt, pool, &tex, nullptr);
    }
    if (FAILED(hr) || !tex)
        return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    fmt = desc.Format;

    LevelSteps steps;
    steps.width = w;
    steps.height = h;
    steps.format = fmt;
    steps.resize = filter == D3DX_DEFAULT ? (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER) : filter;
    steps.mipKind = mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : mipFilter;
    steps.colorKey = colorKey;
    // A picture already of the texture's size is its top level as it stands;
    // the chain below it is made in the same storage.
    TexelBuffer resampled;
    TexelBuffer& level = FirstLevelTexels(img, steps, resampled);
    HRESULT failure = D3D_OK;
    auto writeLevel = [&](UINT l, const TexelBuffer& texels, UINT lw, UINT lh) {
        D3DLOCKED_RECT lr{};
        if (FAILED(tex->LockRect(l, &lr, nullptr, 0))) {
            failure = D3DERR_INVALIDCALL;
            return false;
        }
        const bool ok = WriteLevel(texels.data(), lw, lh, fmt, lr);
        tex->UnlockRect(l);
        if (!ok)
            failure = D3DXERR_INVALIDDATA;
        return ok;
    };
    writeLevel(0, level, w, h);
    // A picture from a file leaves the levels below its first to be made
    // from the file again when the texture needs them (most never do).
    const UINT made = tex->GetLevelCount();
    const bool later = SUCCEEDED(failure) && made > 1 && origin.path && pool == D3DPOOL_MANAGED &&
                       D3D9MakeLowerLevelsWhenNeeded(
                           tex, std::make_unique<PictureFileLevels>(origin.path, srcDataSize,
                                                                    FileCrc(srcData, srcDataSize), steps));
    if (SUCCEEDED(failure) && !later)
        MakeChain(level, steps, made, writeLevel);
    if (FAILED(failure)) {
        tex->Release();
        return failure;
    }
    if (srcInfo) {
        CpuImageInfo info{img.width, img.height, img.fileFormat, img.sourceFormat, img.hasAlpha};
        FillInfo(info, srcInfo);
    }
    if (palette && img.indexed) {
        for (int i = 0; i < 256; ++i) {
            uint32_t c = img.palette[i];
            palette[i] = {static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c),
                          static_cast<BYTE>(c >> 24)};
        }
    }
    *texture = tex;
    return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize,
                                          IDirect3DTexture9** texture)
{
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                     PALETTEENTRY* palette, IDirect3DTexture9** texture)
{
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadFileForD3DX(srcFile, bytes);
    if (FAILED(hr))
        return hr;
    if (bytes.empty())
        return D3DXERR_INVALIDDATA;  // no header: as its layout is refused
    return CreateTextureFromPicture(device, bytes.data(), static_cast<UINT>(bytes.size()), width, height, mipLevels,
                                    usage, format, pool, filter, mipFilter, colorKey, srcInfo, palette, texture,
                                    PictureOrigin{srcFile});
}

HRESULT D3DXGetTextureLayoutFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        D3DCOLOR colorKey, D3D9TextureLayout* layout)
{
    if (!device || !layout)
        return D3DERR_INVALIDCALL;
    CpuImageInfo info;
    HRESULT hr = ReadImageInfoForD3DX(srcFile, info);
    if (FAILED(hr))
        return hr;
    TextureShape shape;
    hr = ChooseShape(info, width, height, mipLevels, format, colorKey, shape);
    if (FAILED(hr))
        return hr;
    // A texture from a file makes its levels below the first from the file
    // when it needs them (see CreateTextureFromPicture).
    const bool firstAlone = D3D9MayMakeLowerLevelsWhenNeeded(pool, usage, shape.format, shape.levels);
    *layout = {shape.width, shape.height, firstAlone ? 1u : shape.levels, shape.format};
    return D3D_OK;
}

size_t D3DXLoadScratchBytes()
{
    const LoadScratch& s = t_scratch;
    return s.img.pixels.capacity() * sizeof(TexelBuffer::value_type) + s.img.indices.capacity() +
           (s.a.capacity() + s.b.capacity()) * sizeof(float);
}

D3DXLoadScratchKept::D3DXLoadScratchKept() { ++t_scratch.kept; }

D3DXLoadScratchKept::~D3DXLoadScratchKept()
{
    if (--t_scratch.kept == 0)
        D3DXReleaseLoadScratch();
}

void D3DXReleaseLoadScratch()
{
    LetGo(t_scratch.img.pixels);
    LetGo(t_scratch.img.indices);
    LetGo(t_scratch.a);
    LetGo(t_scratch.b);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile, IDirect3DTexture9** texture)
{
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}
