// Pairs of draws drawn as one pass: a draw with blending off and, right
// after it, the same draw blended source alpha over the target with stage
// 0 reading another coordinate set (a second texture layer laid over the
// first). The pair's first draw is marked in the batch; its program
// computes both colours and the blend (d3d9_shaders.cpp), so the target is
// written once instead of written and then read back and blended.
#include <cmath>

#include "platform/d3d9/d3d9_device.h"

namespace {

using Corner = const float*;  // x, y, 1/w

bool SameCorner(Corner a, Corner b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

// Twice the signed area of (a, b, c).
double Orient(Corner a, Corner b, Corner c)
{
    return (double{b[0]} - a[0]) * (double{c[1]} - a[1]) - (double{b[1]} - a[1]) * (double{c[0]} - a[0]);
}

// The most Orient(a, b, c) can change when each corner moves by up to the
// snapping error on each axis: each difference vector moves by at most
// 2 sqrt(2) e, less than 3 e, in length.
double OrientSlack(Corner a, Corner b, Corner c)
{
    const double e = 3.0 * d3d9fuse::kSnapError;
    const double u = std::fabs(double{b[0]} - a[0]) + std::fabs(double{b[1]} - a[1]);
    const double w = std::fabs(double{c[0]} - a[0]) + std::fabs(double{c[1]} - a[1]);
    return e * (u + w) + e * e;
}

// True when the line through the edge (a, b) of a triangle whose third
// corner is c keeps the triangle `other` on its far side however the
// corners snap: other's corners are a or b themselves or beyond the line
// by more than snapping moves them, and c is clear of the line too.
bool EdgeSeparates(Corner a, Corner b, Corner c, const Corner (&other)[3])
{
    const double side = Orient(a, b, c);
    if (std::fabs(side) <= OrientSlack(a, b, c))
        return false;
    for (Corner v : other) {
        if (SameCorner(v, a) || SameCorner(v, b))
            continue;
        const double o = Orient(a, b, v);
        if (side > 0 ? o >= -OrientSlack(a, b, v) : o <= OrientSlack(a, b, v))
            return false;
    }
    return true;
}

}  // namespace

bool d3d9fuse::TrianglesApart(const float (*positions)[3], const uint32_t* indices, size_t triangles)
{
    if (triangles > kMaxTriangles)
        return false;
    // Corners well inside the range the rasteriser holds exactly.
    constexpr float kRange = 8192.0f;
    for (size_t i = 0; i < 3 * triangles; ++i) {
        const float* p = positions[indices[i]];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || std::fabs(p[0]) > kRange ||
            std::fabs(p[1]) > kRange || !(p[2] > 0.0f))
            return false;
    }
    // A triangle with two corners of the same bits snaps to a line, which
    // covers no pixel.
    auto collapsed = [&](size_t t) {
        const float* p[3] = {positions[indices[3 * t]], positions[indices[3 * t + 1]], positions[indices[3 * t + 2]]};
        return SameCorner(p[0], p[1]) || SameCorner(p[1], p[2]) || SameCorner(p[2], p[0]);
    };
    for (size_t i = 0; i < triangles; ++i)
        for (size_t j = i + 1; j < triangles; ++j) {
            if (collapsed(i) || collapsed(j))
                continue;
            const Corner a[3] = {positions[indices[3 * i]], positions[indices[3 * i + 1]], positions[indices[3 * i + 2]]};
            const Corner b[3] = {positions[indices[3 * j]], positions[indices[3 * j + 1]], positions[indices[3 * j + 2]]};
            bool apart = false;
            for (int e = 0; e < 3 && !apart; ++e)
                apart = EdgeSeparates(a[e], a[(e + 1) % 3], a[(e + 2) % 3], b) ||
                        EdgeSeparates(b[e], b[(e + 1) % 3], b[(e + 2) % 3], a);
            if (!apart)
                return false;
        }
    return true;
}

bool D3D9Device::FusionStatesAllow(int stages) const
{
    // One texture stage; pre-transformed vertices without a specular colour
    // added; no alpha test, fog, depth or stencil (the second pass would
    // test or write them again); the blend adding colour and alpha alike;
    // every colour channel written, to a target of 8 bits a channel;
    // solid triangles.
    const DWORD* rs = m_rs;
    if (stages != 1 || !m_batchLayout.pretransformed ||
        (rs[D3DRS_SPECULARENABLE] && m_batchLayout.specularOffset >= 0))
        return false;
    if (rs[D3DRS_ALPHATESTENABLE] || rs[D3DRS_FOGENABLE] || rs[D3DRS_SRGBWRITEENABLE])
        return false;
    if (m_depthStencil && (rs[D3DRS_ZENABLE] || rs[D3DRS_STENCILENABLE]))
        return false;
    if (rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD || rs[D3DRS_SEPARATEALPHABLENDENABLE])
        return false;
    if ((rs[D3DRS_COLORWRITEENABLE] & 7) != 7 || rs[D3DRS_FILLMODE] != D3DFILL_SOLID)
        return false;
    return m_renderTarget && (m_renderTarget->format == D3DFMT_A8R8G8B8 || m_renderTarget->format == D3DFMT_X8R8G8B8);
}

bool D3D9Device::FuseWithLast(const BYTE* vertices, uint64_t state, int stages)
{
    using namespace d3d9state;
    const FuseCandidate& last = m_fuseCandidate;
    // The same textures and the same coordinate sets but stage 0's.
    uint64_t probe = state;
    if (!JoinStages(probe, stages, false))
        return false;
    probe |= uint64_t{kBlendOff} << kBlendShift;
    const uint64_t stage0Coords = uint64_t{kCoordMask} << kCoordShift[0];
    if ((probe & ~stage0Coords) != (last.state & ~stage0Coords))
        return false;
    // The same triangles of the same vertices.
    uint32_t* idx = m_fuseIndices.data();
    if (std::memcmp(idx, m_batchIndices.data() + last.firstIndex, last.indexCount * sizeof(uint32_t)) != 0)
        return false;
    const BYTE* kept = m_batchVertices.data() + static_cast<size_t>(last.firstVertex) * m_batchStride;
    if (std::memcmp(vertices, kept, static_cast<size_t>(last.vertexCount) * m_batchStride) != 0)
        return false;
    if (!FusionStatesAllow(stages))
        return false;
    // No pixel under two of its triangles, depth inside the clip range.
    m_fusePositions.resize(static_cast<size_t>(last.vertexCount) * 3);
    for (uint32_t v = 0; v < last.vertexCount; ++v) {
        float pos[4];
        std::memcpy(pos, kept + static_cast<size_t>(v) * m_batchStride, sizeof(pos));
        if (!(pos[2] >= 0.0f && pos[2] <= 1.0f))
            return false;
        m_fusePositions[3 * v] = pos[0];
        m_fusePositions[3 * v + 1] = pos[1];
        m_fusePositions[3 * v + 2] = pos[3];
    }
    for (uint32_t& i : m_fuseIndices)
        i -= last.firstVertex;
    if (!d3d9fuse::TrianglesApart(reinterpret_cast<const float(*)[3]>(m_fusePositions.data()), idx,
                                  last.indexCount / 3))
        return false;
    const uint64_t mark = kFused | ((state >> kCoordShift[0]) & kCoordMask) << kFusedCoordShift;
    for (uint32_t v = 0; v < last.vertexCount; ++v)
        m_batchStates[last.firstVertex + v] |= mark;
    m_batchMixed = true;
    m_batchFused = true;
    m_fuseCandidate.valid = false;
    ++stats.fusedDraws;
    return true;
}
