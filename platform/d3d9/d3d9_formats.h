// Private to platform/: vertex layouts and pixel formats of the Direct3D 9 stand-in
// (d3d9_formats.cpp, d3d9_vertex_join.cpp).
#pragma once

#include <epoxy/gl.h>

#include <type_traits>

#include "platform/d3d9/d3d9.h"

// Layout of one vertex of a flexible vertex format. Program keys and draw
// state records hold one and are compared and hashed byte for byte, so the
// layout has no padding: a copy carries no stray bytes into a key.
struct FvfLayout {
    bool valid = false;
    bool pretransformed = false;
    bool lastBetaIndices = false;
    bool unusedByte = false;  // fills the fourth byte before the ints
    int positionSize = 0;     // floats: 3 or 4
    int weights = 0;          // blend weights stored in the vertex
    int weightsOffset = 0;
    int normalOffset = -1;
    int diffuseOffset = -1;
    int specularOffset = -1;
    int texCount = 0;
    int texOffset[8] = {};
    int texSize[8] = {};
    UINT size = 0;
};
static_assert(std::has_unique_object_representations_v<FvfLayout>, "a vertex layout has no padding");
FvfLayout D3D9DescribeFvf(DWORD fvf);
// The format that holds the vertices of two pre-transformed formats (their
// common coordinate sets of the same sizes), or 0 when they cannot join.
DWORD D3D9JoinFormats(DWORD fvfA, const FvfLayout& a, DWORD fvfB, const FvfLayout& b);
// Lays `count` vertices of `from` (`srcStride` bytes apart) out in `to`
// (packed): a part `from` lacks is white diffuse, black specular or zero
// coordinates.
void D3D9ConvertVertices(const BYTE* src, UINT count, UINT srcStride, const FvfLayout& from, const FvfLayout& to,
                         BYTE* dst);

// Pixel conversions between a surface format and 32-bit A8R8G8B8.
bool D3D9IsColorFormat(D3DFORMAT format);
bool D3D9IsDepthFormat(D3DFORMAT format);
bool D3D9FormatHasAlpha(D3DFORMAT format);
DWORD D3D9PixelToArgb(D3DFORMAT format, const BYTE* src);
void D3D9ArgbToPixel(D3DFORMAT format, DWORD argb, BYTE* dst);
// How a format's CPU pixels are handed to OpenGL.
struct D3D9GlUpload {
    GLenum format, type;
};
D3D9GlUpload D3D9UploadFormat(D3DFORMAT format);
// OpenGL storage of a render target of the format.
GLenum D3D9InternalFormat(D3DFORMAT format);
// Storage of a texture's levels: 16-bit formats keep their 16 bits, which
// hold every value they can be given, at half the memory (unless `keep16`
// is false: 32 bits, to compare).
GLenum D3D9TextureInternalFormat(D3DFORMAT format, bool keep16);
