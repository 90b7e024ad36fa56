/*
 * Makes bitmaps whose pixels both GDI and this code can reach, works on their alpha, and copies
 * them into textures. ChooseTextFormats settles a pair of bitmap and texture formats by trying
 * them out, CDibSection::Create makes the bitmap, and CopyDibToTexture moves the pixels,
 * converting when the formats differ. FillOpaqueBlack and FlipAlpha belong together: after a fill
 * and a flip, untouched pixels have alpha 0, while pixels whose alpha was cleared in between have
 * full alpha. The format table gives Create its masks and the copies their pixel size.
 */
#include "graphics/dib_section.h"

#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "graphics/text_renderer.h"
#include "platform/system/cpu.h"

namespace {

// The DIB_FORMAT_NONE row ends the search in FindFormatInfo, so new formats go above it.
const DibFormatInfo kFormats[] = {
    {D3DFMT_X8R8G8B8, 32, 0, 0x00FF0000, 0x0000FF00, 0x000000FF, "D3DFMT_X8R8G8B8"},
    {D3DFMT_A8R8G8B8, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X1R5G5B5, 16, 0, 0x7C00, 0x03E0, 0x001F, "D3DFMT_X1R5G5B5"},
    {D3DFMT_R5G6B5, 16, 0, 0xF800, 0x07E0, 0x001F, "D3DFMT_R5G6B5"},
    {D3DFMT_A1R5G5B5, 16, 0x8000, 0x7C00, 0x03E0, 0x001F, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, 16, 0xF000, 0x0F00, 0x00F0, 0x000F, "D3DFMT_A4R4G4B4"},
    {DIB_FORMAT_NONE, 0, 0, 0, 0, 0, nullptr},
};

// The row loops take their block width from the processor features by the
// one rule the feature record gives.
PixelCopyPath CopyPath() { return ChoosePixelCopyPath(GetCpuFeatures()); }

// Moves the whole blocks of a row of `bytes` bytes from s to d, or XORs a
// row with a repeated 16-byte pattern (when s is null); answers how many
// bytes were done, the caller finishing the rest element by element.
template <bool Xor>
int BlockRow(const uint8_t* s, uint8_t* d, int bytes, const uint8_t (&pattern)[16], PixelCopyPath path)
{
    int i = 0;
    switch (path) {
    // Built without SSE, this label has no body and runs on into the 8-byte loop.
    case PixelCopyPath::Block16:
#if defined(__SSE__)
    {
        // The floats merely carry bits; nothing is calculated with them. The unaligned loads and
        // stores let a row start at any address.
        const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(pattern));
        for (; i + 16 <= bytes; i += 16) {
            float* q = reinterpret_cast<float*>(d + i);
            if (Xor)
                _mm_storeu_ps(q, _mm_xor_ps(_mm_loadu_ps(q), p));
            else if (s)
                _mm_storeu_ps(q, _mm_loadu_ps(reinterpret_cast<const float*>(s + i)));
            else
                _mm_storeu_ps(q, p);
        }
        break;
    }
#endif
    case PixelCopyPath::Block8: {
        uint64_t p;
        // Half the pattern is enough, because ApplyPattern repeats its pixel value every 2 or 4
        // bytes.
        std::memcpy(&p, pattern, 8);
        for (; i + 8 <= bytes; i += 8) {
            uint64_t v = p;
            if (Xor) {
                std::memcpy(&v, d + i, 8);
                v ^= p;
            } else if (s) {
                std::memcpy(&v, s + i, 8);
            }
            std::memcpy(d + i, &v, 8);
        }
        break;
    }
    // Leaves i at 0, so the caller's own loop does the whole row.
    case PixelCopyPath::Plain: break;
    }
    return i;
}

// One 32-bit or 16-bit pattern applied to every pixel of a row: stored
// (fill) or XORed in (flip).
template <bool Xor>
void ApplyPattern(CDibSection* dib, int width, int height)
{
    // LoopArea has let through two formats, so anything but D3DFMT_A8R8G8B8 is D3DFMT_A4R4G4B4
    // here.
    const bool is32 = dib->m_Format == D3DFMT_A8R8G8B8;
    const uint32_t pattern32 = 0xFF000000u;
    const uint16_t pattern16 = 0xF000u;
    const int bytesPerPixel = is32 ? 4 : 2;
    uint8_t block[16];
    for (int i = 0; i < 16; i += bytesPerPixel) {
        if (is32)
            std::memcpy(block + i, &pattern32, 4);
        else
            std::memcpy(block + i, &pattern16, 2);
    }
    const PixelCopyPath path = CopyPath();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(dib->m_pBits) + static_cast<ptrdiff_t>(y) * dib->m_iStride;
        // The blocks are a multiple of the pixel size, so the division is exact. Ten 16-bit pixels
        // are 20 bytes: a 16-byte block covers 8 pixels and the loop below does the last 2.
        int x = BlockRow<Xor>(nullptr, row, width * bytesPerPixel, block, path) / bytesPerPixel;
        for (; x < width; ++x) {
            if (is32) {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                // XOR turns over the alpha bits and leaves the colour: 0x00123456 becomes
                // 0xFF123456. A fill replaces the whole pixel.
                v = Xor ? (v ^ pattern32) : pattern32;
                std::memcpy(row + x * 4, &v, 4);
            } else {
                uint16_t v;
                std::memcpy(&v, row + x * 2, 2);
                v = Xor ? static_cast<uint16_t>(v ^ pattern16) : pattern16;
                std::memcpy(row + x * 2, &v, 2);
            }
        }
    }
}

// Clamps a loop's rectangle to the DIB; false when there is nothing to do
// or the DIB's format has no alpha pattern.
bool LoopArea(CDibSection* dib, int* width, int* height)
{
    // Width and height are lowered in the caller's variables. Zero or negative sizes are not
    // raised but answer false, which FillOpaqueBlack and FlipAlpha turn into S_OK with nothing
    // done.
    if (!dib || !dib->m_pBits)
        return false;
    if (dib->m_Format != D3DFMT_A8R8G8B8 && dib->m_Format != D3DFMT_A4R4G4B4)
        return false;
    if (*width > dib->m_iWidth)
        *width = dib->m_iWidth;
    if (*height > dib->m_iHeight)
        *height = dib->m_iHeight;
    return *width > 0 && *height > 0;
}

// Walks source and destination by their own strides, so padding at the row ends is neither read
// nor written. The empty pattern just fills the parameter: with a source given, BlockRow does not
// use it.
void CopySame(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int rowBytes, int height)
{
    static constexpr uint8_t kNoPattern[16] = {};
    const PixelCopyPath path = CopyPath();
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStride;
        for (int i = BlockRow<false>(s, d, rowBytes, kNoPattern, path); i < rowBytes; ++i)
            d[i] = s[i];
    }
}

// Fits 32-bit sources and 16-bit destinations, as the steps of 4 and 2 bytes show. Copying through
// memcpy puts no alignment demand on either buffer.
template <typename Convert>
void CopyConvert(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height,
                 Convert convert)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, s + x * 4, 4);
            const uint16_t out = convert(v);
            std::memcpy(d + x * 2, &out, 2);
        }
    }
}

}  // namespace

// Null for a format outside the table, and for DIB_FORMAT_NONE itself, which is how Create comes
// to refuse it.
const DibFormatInfo* FindFormatInfo(D3DFORMAT format)
{
    for (const DibFormatInfo* row = kFormats; row->format != DIB_FORMAT_NONE; ++row) {
        if (row->format == format)
            return row;
    }
    return nullptr;
}

CDibSection::~CDibSection() { Release(); }

// Bad arguments return before Release, so the old bitmap survives them. A failure further down
// leaves the object empty, because the members are filled in last.
BOOL CDibSection::Create(int width, int height, D3DFORMAT format)
{
    const DibFormatInfo* info = FindFormatInfo(format);
    if (!info || width <= 0 || height <= 0)
        return FALSE;
    Release();
    // Rounds a row up to a multiple of 4 bytes, as GDI lays out its bitmaps: 5 pixels of 16 bits
    // are 10 bytes, and (10 + 3) & ~3 gives 12. The 64-bit type keeps large widths from
    // overflowing.
    const int64_t stride = ((static_cast<int64_t>(width) * info->bits / 8) + 3) & ~int64_t{3};
    const int64_t size = stride * height;
    // The size is stored as a 32-bit signed number. 32768 x 32768 at 32 bits would be
    // 4,294,967,296 bytes and is refused.
    if (size > INT32_MAX)
        return FALSE;
    BITMAPV4HEADER header{};
    header.bV4Size = sizeof header;
    header.bV4Width = width;
    // A negative height makes the bitmap top-down, so m_pBits points at the top row and row y lies
    // y strides further on. The row loops count on that.
    header.bV4Height = -height;
    header.bV4Planes = 1;
    header.bV4BitCount = static_cast<WORD>(info->bits);
    // Makes GDI use the masks below; without it a 16-bit bitmap would be taken as 5-5-5.
    header.bV4V4Compression = BI_BITFIELDS;
    header.bV4SizeImage = static_cast<DWORD>(size);
    header.bV4RedMask = info->redMask;
    header.bV4GreenMask = info->greenMask;
    header.bV4BlueMask = info->blueMask;
    header.bV4AlphaMask = info->alphaMask;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    if (!bitmap || !bits)
        return FALSE;
    std::memset(bits, 0, static_cast<size_t>(size));
    m_Format = format;
    m_iWidth = width;
    m_iHeight = height;
    m_iImageSize = static_cast<int32_t>(size);
    m_iStride = static_cast<int32_t>(stride);
    m_hBitmap = bitmap;
    m_pBits = bits;
    return TRUE;
}

// The pixel memory belongs to the bitmap and goes with it, so m_pBits is just cleared. GDI does
// not delete a bitmap still selected into a device context, so it has to be deselected before
// this.
void CDibSection::Release()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_Format = DIB_FORMAT_NONE;
    m_iWidth = m_iHeight = m_iImageSize = m_iStride = 0;
    m_hBitmap = nullptr;
    m_pBits = nullptr;
}

// Sets alpha to full and colour to zero in the top-left width by height pixels, cut to the
// bitmap's size. A null or empty bitmap, or one in another format, also answers S_OK.
HRESULT FillOpaqueBlack(CDibSection* dib, int width, int height)
{
    if (!LoopArea(dib, &width, &height))
        return S_OK;
    ApplyPattern<false>(dib, width, height);
    return S_OK;
}

// Calling it twice on the same area brings the old pixels back. In 16 bits, 0x2345 becomes 0xD345.
HRESULT FlipAlpha(CDibSection* dib, int width, int height)
{
    if (!LoopArea(dib, &width, &height))
        return S_OK;
    ApplyPattern<true>(dib, width, height);
    return S_OK;
}

// Copies equal formats as they are and knows three conversions from 32 to 16 bits. For another
// pair, or equal formats missing from the table, the destination stays untouched and no error is
// reported. Both buffers must hold the whole rectangle, since nothing is checked here.
void CopyDibPixels(const void* src, int srcStride, D3DFORMAT srcFormat, void* dst, int dstStride,
                   D3DFORMAT dstFormat, int width, int height)
{
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    if (srcFormat == dstFormat) {
        const DibFormatInfo* info = FindFormatInfo(srcFormat);
        if (info)
            CopySame(s, srcStride, d, dstStride, width * info->bits / 8, height);
        return;
    }
    if (srcFormat == D3DFMT_X8R8G8B8 && dstFormat == D3DFMT_R5G6B5) {
        CopyConvert(s, srcStride, d, dstStride, width, height, [](uint32_t v) {
            const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // The low bits of each channel are cut off, not rounded: 0x00FF8040 gives 31, 32 and
            // 8, packed as 0xFC08.
            return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        });
    } else if (srcFormat == D3DFMT_A8R8G8B8 && dstFormat == D3DFMT_A4R4G4B4) {
        CopyConvert(s, srcStride, d, dstStride, width, height, [](uint32_t v) {
            const uint32_t a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // Keeps the top four bits of each channel: 0x80FF8040 becomes 0x8F84.
            return static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        });
    } else if (srcFormat == D3DFMT_A8R8G8B8 && dstFormat == D3DFMT_A1R5G5B5) {
        CopyConvert(s, srcStride, d, dstStride, width, height, [](uint32_t v) {
            const uint32_t a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // One alpha bit remains, set for any alpha above 0, so faint edges turn opaque:
            // 0x01FF8040 becomes 0xFE08.
            return static_cast<uint16_t>(((a != 0) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        });
    }
}

// The position x, y applies to the texture; the pixels are taken from the top-left corner of the
// bitmap.
HRESULT CopyDibToTexture(CDibSection* dib, IDirect3DTexture9* texture, int x, int y, int width, int height)
{
    if (!dib || !dib->m_pBits || !texture)
        return E_POINTER;
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return hr;
    // The rectangle must lie inside both the DIB and the texture.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > dib->m_iWidth || height > dib->m_iHeight ||
        static_cast<int64_t>(x) + width > desc.Width || static_cast<int64_t>(y) + height > desc.Height)
        return D3DERR_INVALIDCALL;
    // Right and bottom are exclusive. Locking just this rectangle makes locked.pBits point at its
    // first pixel, so the copy needs no offset of its own.
    const RECT rect{x, y, x + width, y + height};
    D3DLOCKED_RECT locked{};
    hr = texture->LockRect(0, &locked, &rect, 0);
    if (FAILED(hr))
        return hr;
    CopyDibPixels(dib->m_pBits, dib->m_iStride, dib->m_Format, locked.pBits, locked.Pitch, desc.Format, width,
                  height);
    return texture->UnlockRect(0);
}

// Prefers one format for both sides, which makes the later copy a plain one. The outputs are
// written on success and left alone on FALSE.
BOOL ChooseTextFormatsFor(IDirect3DDevice9* device, int textTextureFlag, D3DFORMAT* dibFormat,
                          D3DFORMAT* textureFormat)
{
    if (!device || !dibFormat || !textureFormat)
        return FALSE;
    // Finds out by making a small managed texture and releasing it again.
    auto textureWorks = [device](D3DFORMAT format) {
        IDirect3DTexture9* probe = nullptr;
        const HRESULT hr = device->CreateTexture(32, 32, 1, 0, format, D3DPOOL_MANAGED, &probe, nullptr);
        if (probe)
            probe->Release();
        return SUCCEEDED(hr) && probe != nullptr;
    };
    // The probe bitmap is deleted by its destructor on return.
    auto dibWorks = [](D3DFORMAT format) {
        CDibSection probe;
        return probe.Create(32, 32, format) != FALSE;
    };
    // A nonzero flag asks for 32 bits straight away, which makes both entries the same; otherwise
    // 16 bits come first and 32 bits second.
    const D3DFORMAT candidates[2] = {textTextureFlag ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
    for (D3DFORMAT candidate : candidates) {
        const bool tex = textureWorks(candidate);
        const bool dib = dibWorks(candidate);
        if (tex && dib) {
            *dibFormat = candidate;
            *textureFormat = candidate;
            return TRUE;
        }
    }
    // No shared format worked, so the bitmap becomes 32-bit and the texture 16-bit. Both texture
    // formats tried below have a conversion in CopyDibPixels.
    if (!dibWorks(D3DFMT_A8R8G8B8))
        return FALSE;
    if (textureWorks(D3DFMT_A4R4G4B4))
        *textureFormat = D3DFMT_A4R4G4B4;
    else if (textureWorks(D3DFMT_A1R5G5B5))
        *textureFormat = D3DFMT_A1R5G5B5;
    else
        return FALSE;
    *dibFormat = D3DFMT_A8R8G8B8;
    return TRUE;
}

// The renderer's fields change together, after a pair has been found; on FALSE they keep their
// values.
BOOL ChooseTextFormats(CGdiTextRenderer* renderer)
{
    if (!renderer)
        return FALSE;
    D3DFORMAT dib = DIB_FORMAT_NONE, texture = DIB_FORMAT_NONE;
    if (!ChooseTextFormatsFor(renderer->m_pDevice, renderer->TextTextureFlag(), &dib, &texture))
        return FALSE;
    renderer->m_DibFormat = dib;
    renderer->m_TextureFormat = texture;
    // The lookup cannot give null here: the chosen bitmap format is D3DFMT_A8R8G8B8 or
    // D3DFMT_A4R4G4B4, and both are in the table.
    renderer->m_iDibBitsPerPixel = FindFormatInfo(dib)->bits;
    return TRUE;
}
