// Pixel formats and vertex layouts of the Direct3D 9 stand-in.
#include "platform/d3d9_internal.h"

// A result of 0 marks a format without a size here, so test for it before using the result as a
// size or divisor.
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

// Narrower than the size table: R8G8B8, A8B8G8R8, X8B8G8R8, A8, L8 and R3G3B2 have a size but are
// refused here. The accepted formats are the ones D3D9PixelToArgb and D3D9ArgbToPixel convert, so
// the three lists have to change together.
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

// The X variants carry unused bits instead of alpha and read back as opaque.
bool D3D9FormatHasAlpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

namespace {
// Repeats the top bits in the freed low bits so that full scale stays full scale: 5-bit 31 becomes
// 248 | 7 = 255, and 16 becomes 128 | 4 = 132. Widths below 4 would make the right shift negative.
DWORD Expand(DWORD v, int bits) { return bits == 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8)); }
}

// Pixels are read with memcpy because src need not be aligned. An unsupported format gives 0,
// which looks the same as transparent black.
DWORD D3D9PixelToArgb(D3DFORMAT format, const BYTE* src)
{
    DWORD v;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        std::memcpy(&v, src, 4);
        return v;
    case D3DFMT_X8R8G8B8:
        std::memcpy(&v, src, 4);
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
        // The single alpha bit becomes 0 or 255. 0x7C00 gives 0x00FF0000 as A1R5G5B5 but
        // 0xFFFF0000 as X1R5G5B5.
        DWORD a = (format == D3DFMT_X1R5G5B5 || (p & 0x8000)) ? 0xFF : 0;
        return (a << 24) | (Expand((p >> 10) & 31, 5) << 16) | (Expand((p >> 5) & 31, 5) << 8) |
               Expand(p & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        WORD p;
        std::memcpy(&p, src, 2);
        // Multiplying by 17 repeats the nibble: 8 becomes 0x88 and 15 becomes 0xFF.
        DWORD a = format == D3DFMT_X4R4G4B4 ? 0xFF : ((p >> 12) & 15) * 17;
        return (a << 24) | ((((p >> 8) & 15) * 17) << 16) | ((((p >> 4) & 15) * 17) << 8) | ((p & 15) * 17);
    }
    default:
        return 0;
    }
}

// Channels are cut, not rounded, which undoes the bit repetition of D3D9PixelToArgb exactly. An
// unsupported format leaves dst untouched.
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
        p = static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // Alpha is split at the middle: 127 clears the bit, 128 sets it.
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
        return;
    }
    std::memcpy(dst, &p, 2);
}

// Walks the components in the fixed order of an FVF vertex while `off` counts bytes. XYZ, NORMAL
// and one 2-float texture set give a normal at 12, texture at 24 and a size of 32. `valid` is set
// last, so early exits don't set it.
FvfLayout D3D9DescribeFvf(DWORD fvf)
{
    FvfLayout l;
    UINT off = 0;
    DWORD pos = fvf & D3DFVF_POSITION_MASK;
    switch (pos) {
    case D3DFVF_XYZ:
        l.positionSize = 3;
        off = 12;
        break;
    case D3DFVF_XYZRHW:
        l.positionSize = 4;
        l.pretransformed = true;
        off = 16;
        break;
    case D3DFVF_XYZW:
        l.positionSize = 4;
        off = 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        // The XYZBn codes rise in steps of 2 from XYZRHW, so XYZB3 gives 3.
        int betas = static_cast<int>((pos - D3DFVF_XYZRHW) / 2);
        l.positionSize = 3;
        l.weightsOffset = 12;
        l.lastBetaIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        l.weights = l.lastBetaIndices ? betas - 1 : betas;
        if (l.weights > 4)
            l.weights = 4;
        // Counts all betas, including packed indices and a fifth beta beyond the cap of 4 weights,
        // because they still take room in the vertex.
        off = 12 + 4 * static_cast<UINT>(betas);
        break;
    }
    default:
        return l;  // no position: not drawable
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normalOffset = static_cast<int>(off);
        off += 12;
    }
    // The point size is only stepped over; its offset is not kept.
    if (fvf & D3DFVF_PSIZE)
        off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuseOffset = static_cast<int>(off);
        off += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specularOffset = static_cast<int>(off);
        off += 4;
    }
    l.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (l.texCount > 8)
        return FvfLayout{};
    for (int i = 0; i < l.texCount; ++i) {
        static const int kSizes[4] = {2, 3, 4, 1};
        // Each set has a 2-bit size code from bit 16 up, where 0 means 2 floats and 3 means 1
        // float.
        l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = static_cast<int>(off);
        off += 4 * static_cast<UINT>(l.texSize[i]);
    }
    l.size = off;
    l.valid = true;
    return l;
}
