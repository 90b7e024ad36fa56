// Pixel formats and vertex layouts of the Direct3D 9 stand-in.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/fvf_bytes.h"

// Sizes cover more formats than the converters below handle: depth formats, R8G8B8, A8, L8 and
// others have a size but no conversion to A8R8G8B8. A result of 0 means the format is not listed,
// so check for it before using the size as a divisor or pitch.
UINT D3D9FormatBytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_R3G3B2:
        return 1;
    default:
        return 0;
    }
}

// Accepts exactly the formats that D3D9PixelToArgb and D3D9ArgbToPixel convert. Keep the three in
// step: a format added here alone would read as 0 and write nothing.
bool D3D9IsColorFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool D3D9IsDepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return true;
    default:
        return false;
    }
}

// X formats count as having no alpha, which makes D3D9InternalFormat give them storage without an
// alpha channel.
bool D3D9FormatHasAlpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

namespace {
// Widens a channel to 8 bits by repeating its top bits in the low ones, so that zero stays 0 and
// the maximum becomes 255. With 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. Needs 4
// to 8 bits, since fewer would make the right shift negative.
DWORD Expand(DWORD v, int bits) { return bits == 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8)); }
}

DWORD D3D9PixelToArgb(D3DFORMAT format, const BYTE* src)
{
    DWORD v;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        std::memcpy(&v, src, 4);
        return v;
    case D3DFMT_X8R8G8B8:
        std::memcpy(&v, src, 4);
        // The X byte may hold anything, so alpha is forced to opaque.
        return v | 0xFF000000u;
    case D3DFMT_R5G6B5: {
        WORD p;
        std::memcpy(&p, src, 2);
        return 0xFF000000u | (Expand((p >> 11) & 31, 5) << 16) | (Expand((p >> 5) & 63, 6) << 8) |
               Expand(p & 31, 5);
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        WORD p;
        std::memcpy(&p, src, 2);
        DWORD a = (format == D3DFMT_X1R5G5B5 || (p & 0x8000)) ? 0xFF : 0;
        return (a << 24) | (Expand((p >> 10) & 31, 5) << 16) | (Expand((p >> 5) & 31, 5) << 8) |
               Expand(p & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        WORD p;
        std::memcpy(&p, src, 2);
        // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136
        // (0x88), 15 becomes 255.
        DWORD a = format == D3DFMT_X4R4G4B4 ? 0xFF : ((p >> 12) & 15) * 17;
        return (a << 24) | ((((p >> 8) & 15) * 17) << 16) | ((((p >> 4) & 15) * 17) << 8) | ((p & 15) * 17);
    }
    default:
        return 0;
    }
}

void D3D9ArgbToPixel(D3DFORMAT format, DWORD argb, BYTE* dst)
{
    DWORD a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    WORD p = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        std::memcpy(dst, &argb, 4);
        return;
    case D3DFMT_R5G6B5:
        // Low bits are cut off, not rounded, so a pixel widened by D3D9PixelToArgb returns to its
        // old value: 16 widens to 132, and 132 >> 3 is 16 again.
        p = static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One bit of alpha: 128 and above is opaque, below is clear. X1R5G5B5 gets its unused bit
        // set whatever the alpha.
        p = static_cast<WORD>(((a >= 128 || format == D3DFMT_X1R5G5B5) ? 0x8000 : 0) | ((r >> 3) << 10) |
                              ((g >> 3) << 5) | (b >> 3));
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        p = static_cast<WORD>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        if (format == D3DFMT_X4R4G4B4)
            p |= 0xF000;
        break;
    default:
        // An unlisted format leaves dst untouched.
        return;
    }
    std::memcpy(dst, &p, 2);
}

FvfLayout D3D9DescribeFvf(DWORD fvf)
{
    const FvfBytes b = DescribeFvfBytes(fvf);
    FvfLayout l;
    const DWORD pos = fvf & D3DFVF_POSITION_MASK;
    if (!b.valid || pos == 0)
        return l;  // no position: not drawable
    l.positionSize = pos == D3DFVF_XYZRHW || pos == D3DFVF_XYZW ? 4 : 3;
    l.pretransformed = pos == D3DFVF_XYZRHW;
    // Here the position's byte size includes the blend values after the 12 bytes of x, y, z. XYZB3
    // has 24 bytes, so (24 - 12) / 4 = 3 betas: three weights, or two when the last holds matrix
    // indices. XYZB5 without indices is capped at 4.
    if (pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5) {
        // Blend weights follow x, y, z; the last may carry matrix indices.
        const int betas = static_cast<int>(b.positionSize - 12) / 4;
        l.weightsOffset = 12;
        l.lastBetaIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        l.weights = std::min(l.lastBetaIndices ? betas - 1 : betas, 4);
    }
    l.normalOffset = b.normal;
    l.diffuseOffset = b.diffuse;
    l.specularOffset = b.specular;
    l.texCount = static_cast<int>(b.texCount);
    for (int i = 0; i < l.texCount; ++i) {
        l.texOffset[i] = b.tex[i];
        l.texSize[i] = static_cast<int>(b.texSize[i] / 4);  // in floats
    }
    l.size = b.stride;
    l.valid = true;
    return l;
}

D3D9GlUpload D3D9UploadFormat(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_R5G6B5:
        return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // The REV types put the first component, blue, in the lowest bits, matching Direct3D's
        // layout with alpha on top.
        return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return {GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default:
        return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
}

GLenum D3D9InternalFormat(D3DFORMAT f) { return D3D9FormatHasAlpha(f) ? GL_RGBA8 : GL_RGB8; }

GLenum D3D9TextureInternalFormat(D3DFORMAT f, bool keep16)
{
    if (!keep16)
        return D3D9InternalFormat(f);
    switch (f) {
    case D3DFMT_A4R4G4B4: return GL_RGBA4;
    case D3DFMT_A1R5G5B5: return GL_RGB5_A1;
    case D3DFMT_R5G6B5: return GL_RGB565;
    // X1R5G5B5 and X4R4G4B4 end up as GL_RGB8, which drops their undefined top bits, so sampling
    // reads alpha as 1.
    default: return D3D9InternalFormat(f);
    }
}
