// Pre-transformed draws of different vertex formats in one batch. Their
// vertices are laid out again in a format holding the parts of both: a
// part one of them lacks takes the value the fixed-function pipeline
// reads for a missing part (white diffuse, black specular, coordinates
// 0), so the program of the joined format draws each as before.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_formats.h"

namespace {

// The coordinate-size bits of the first `sets` sets of a format.
DWORD TexSizeBits(DWORD fvf, int sets) { return sets > 0 ? (fvf >> 16) & ((1u << (2 * sets)) - 1) : 0; }

}  // namespace

DWORD D3D9JoinFormats(DWORD fvfA, const FvfLayout& a, DWORD fvfB, const FvfLayout& b)
{
    if (!a.valid || !b.valid || !a.pretransformed || !b.pretransformed || a.normalOffset >= 0 ||
        b.normalOffset >= 0 || (fvfA & D3DFVF_PSIZE) || (fvfB & D3DFVF_PSIZE))
        return 0;
    const int common = std::min(a.texCount, b.texCount);
    if (TexSizeBits(fvfA, common) != TexSizeBits(fvfB, common))
        return 0;
    const DWORD wider = a.texCount >= b.texCount ? fvfA : fvfB;
    const int sets = std::max(a.texCount, b.texCount);
    DWORD fvf = D3DFVF_XYZRHW | (static_cast<DWORD>(sets) << D3DFVF_TEXCOUNT_SHIFT) | (TexSizeBits(wider, sets) << 16);
    if (a.diffuseOffset >= 0 || b.diffuseOffset >= 0)
        fvf |= D3DFVF_DIFFUSE;
    if (a.specularOffset >= 0 || b.specularOffset >= 0)
        fvf |= D3DFVF_SPECULAR;
    return fvf;
}

void D3D9ConvertVertices(const BYTE* src, UINT count, UINT srcStride, const FvfLayout& from, const FvfLayout& to,
                         BYTE* dst)
{
    constexpr DWORD kWhite = 0xFFFFFFFFu, kBlack = 0;
    const UINT position = static_cast<UINT>(to.positionSize) * sizeof(float);
    for (UINT v = 0; v < count; ++v, src += srcStride, dst += to.size) {
        std::memset(dst, 0, to.size);
        std::memcpy(dst, src, position);
        if (to.diffuseOffset >= 0)
            std::memcpy(dst + to.diffuseOffset, from.diffuseOffset >= 0 ? static_cast<const void*>(src + from.diffuseOffset) : &kWhite, 4);
        if (to.specularOffset >= 0)
            std::memcpy(dst + to.specularOffset, from.specularOffset >= 0 ? static_cast<const void*>(src + from.specularOffset) : &kBlack, 4);
        for (int i = 0; i < from.texCount && i < to.texCount; ++i)
            std::memcpy(dst + to.texOffset[i], src + from.texOffset[i], static_cast<size_t>(to.texSize[i]) * 4);
    }
}
