/*
 * Walks the format's bits in the order the parts lie in a vertex, adding up a byte offset that
 * ends as the stride.
 */
#include "platform/d3d9/fvf_bytes.h"

FvfBytes DescribeFvfBytes(DWORD fvf)
{
    FvfBytes l;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: l.positionSize = 0; break;
    case D3DFVF_XYZ: l.positionSize = 12; break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW: l.positionSize = 16; break;
    case D3DFVF_XYZB1: l.positionSize = 16; break;
    case D3DFVF_XYZB2: l.positionSize = 20; break;
    case D3DFVF_XYZB3: l.positionSize = 24; break;
    case D3DFVF_XYZB4: l.positionSize = 28; break;
    case D3DFVF_XYZB5: l.positionSize = 32; break;
    default: l.valid = false; break;
    }
    UINT at = l.positionSize;
    if (fvf & D3DFVF_NORMAL) {
        l.normal = static_cast<int>(at);
        at += 12;
    }
    // No offset is recorded for the point size, but its 4 bytes still move the later parts.
    if (fvf & D3DFVF_PSIZE)
        at += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = static_cast<int>(at);
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = static_cast<int>(at);
        at += 4;
    }
    l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The field can hold up to 15, while the arrays hold eight.
    if (l.texCount > 8) {
        l.valid = false;
        l.texCount = 8;
    }
    for (UINT i = 0; i < l.texCount; ++i) {
        // Indexed by a set's two-bit code: XYZRHW with diffuse and one set of code 0 puts them at
        // 0, 16 and 20, stride 28.
        static const UINT sizes[4] = {8, 12, 16, 4};
        l.tex[i] = static_cast<int>(at);
        l.texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        at += l.texSize[i];
    }
    l.stride = at;
    return l;
}
