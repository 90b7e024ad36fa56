// Private to platform/: the device's state tables (render, texture stage and
// sampler states) and what is read of them: their sizes, the states the
// rasteriser builds its code from beside the program, how a filter samples,
// and the number the device's keys and records are found by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/d3d9.h"

// The tables' sizes: render states by D3DRS_*, texture stage states by
// stage and D3DTSS_*, sampler states by sampler and D3DSAMP_*.
constexpr int kD3D9RenderStates = 256;
constexpr int kD3D9Stages = 8;  // texture stages, and samplers
constexpr int kD3D9StageStates = 33;
constexpr int kD3D9SamplerStates = 14;
using D3D9RenderStateTable = DWORD[kD3D9RenderStates];
using D3D9StageStateTable = DWORD[kD3D9Stages][kD3D9StageStates];
using D3D9SamplerStateTable = DWORD[kD3D9Stages][kD3D9SamplerStates];

// Copies a state table over another of its kind (tables of two kinds do not
// compile).
template <class Table>
void D3D9CopyTable(Table& to, const Table& from)
{
    static_assert(std::is_array_v<Table>, "a state table");
    std::memcpy(to, from, sizeof(Table));
}
template <class Table>
bool D3D9SameTable(const Table& a, const Table& b)
{
    static_assert(std::is_array_v<Table>, "a state table");
    return std::memcmp(a, b, sizeof(Table)) == 0;
}

// A running 64-bit FNV-1a number of bytes.
struct D3D9Fnv1a {
    uint64_t value = 0xCBF29CE484222325ull;
    void Bytes(const void* p, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            value = (value ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001B3ull;
    }
    // A number's eight bytes, lowest first (the same on any machine).
    void Number(uint64_t v)
    {
        for (int i = 0; i < 8; ++i, v >>= 8)
            value = (value ^ (v & 0xFF)) * 0x100000001B3ull;
    }
};
inline uint64_t D3D9HashBytes(const void* p, size_t size)
{
    D3D9Fnv1a h;
    h.Bytes(p, size);
    return h.value;
}

// How OpenGL samples with a filter of magnification or minification: none
// and point as the nearest texel, linear and anisotropic (and any other) as
// linear; with a mip filter, point and linear as they are, any other as one
// level alone (none).
constexpr DWORD D3D9SampledFilter(DWORD filter)
{
    return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC ? D3DTEXF_LINEAR : D3DTEXF_POINT;
}
constexpr DWORD D3D9SampledMipFilter(DWORD filter)
{
    return filter == D3DTEXF_POINT || filter == D3DTEXF_LINEAR ? filter : D3DTEXF_NONE;
}

// When a state read by the rasteriser counts.
enum class D3D9StateCounts : uint8_t {
    Always,
    Blending,       // the batch blends
    SeparateAlpha,  // the batch blends, alpha apart from colour
    DepthTest,      // tested against a depth surface, outside a span's depth passes
    Stencil,        // tested against a depth surface's stencil
    Deciding,       // read for the conditions above or the batch's blend, not counted itself
};
// A state the rasteriser reads: its number in its table, and how its value
// is read (`bits` of it; `onOff`: whether it is zero).
struct D3D9StateRead {
    DWORD state;
    D3D9StateCounts counts;
    DWORD bits = ~0u;
    bool onOff = false;
};
// The render states the rasteriser builds its code for a draw from, beside
// the program: the blending, the depth and stencil tests, the colours
// written and the fill (D3D9Device::RasteriserStateKey counts them; the
// states drawn ahead keep them).
inline constexpr D3D9StateRead kD3D9RasteriserRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, D3D9StateCounts::Deciding},
    {D3DRS_SRCBLEND, D3D9StateCounts::Deciding},
    {D3DRS_DESTBLEND, D3D9StateCounts::Deciding},
    {D3DRS_SEPARATEALPHABLENDENABLE, D3D9StateCounts::Deciding},
    {D3DRS_ZENABLE, D3D9StateCounts::Deciding},
    {D3DRS_STENCILENABLE, D3D9StateCounts::Deciding},
    {D3DRS_BLENDOP, D3D9StateCounts::Blending},
    {D3DRS_SRCBLENDALPHA, D3D9StateCounts::SeparateAlpha},
    {D3DRS_DESTBLENDALPHA, D3D9StateCounts::SeparateAlpha},
    {D3DRS_BLENDOPALPHA, D3D9StateCounts::SeparateAlpha},
    {D3DRS_ZFUNC, D3D9StateCounts::DepthTest},
    {D3DRS_ZWRITEENABLE, D3D9StateCounts::DepthTest, ~0u, true},
    {D3DRS_STENCILFUNC, D3D9StateCounts::Stencil},
    {D3DRS_STENCILFAIL, D3D9StateCounts::Stencil},
    {D3DRS_STENCILZFAIL, D3D9StateCounts::Stencil},
    {D3DRS_STENCILPASS, D3D9StateCounts::Stencil},
    {D3DRS_COLORWRITEENABLE, D3D9StateCounts::Always, 0xF},
    {D3DRS_FILLMODE, D3D9StateCounts::Always},
};
// The sampler states it builds its code from, for each unit the program
// samples (the filters as D3D9SampledFilter reads them).
inline constexpr DWORD kD3D9RasteriserSamplerStates[] = {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER,
                                                         D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};
// A sampler state's value as the rasteriser reads it.
constexpr DWORD D3D9SampledState(DWORD state, DWORD value)
{
    switch (state) {
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
        return D3D9SampledFilter(value);
    case D3DSAMP_MIPFILTER:
        return D3D9SampledMipFilter(value);
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
        return value & 7;
    default:
        return value;
    }
}
// The render and texture stage states a fixed-function program is made
// from (D3D9Device::ProgramKey reads them).
inline constexpr DWORD kD3D9ProgramRenderStates[] = {
    D3DRS_LIGHTING, D3DRS_SPECULARENABLE, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS, D3DRS_COLORVERTEX,
    D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_VERTEXBLEND, D3DRS_SHADEMODE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC};
inline constexpr DWORD kD3D9ProgramStageStates[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLORARG0, D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ALPHAARG0, D3DTSS_RESULTARG, D3DTSS_TEXCOORDINDEX};
