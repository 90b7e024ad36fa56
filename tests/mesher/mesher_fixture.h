// A recording map view and a cell set-up for the terrain cell builder tests.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "mesher/cell_builders.h"
#include "mesher/cell_geometry.h"
#include "mesher/cell_mesh.h"

namespace mesher_test {

constexpr D3DCOLOR kLineColour = D3DCOLOR_ARGB(255, 41, 232, 202);
inline D3DCOLOR ShadeColour(BYTE shade) { return D3DCOLOR_ARGB(255, 0, shade, 0x11); }

struct Call {
    bool line = false;
    int primitive = 0;
    int triangle = 0;
    std::vector<WORD> indices;
    int vertexCount = 0;
    int count = 0;
    int highlight = 0;
    std::array<CellVertex, CELL_MESH_VERTICES> vertices{};  // as they were at the call
    std::array<BYTE, CELL_MESH_VERTICES> shade{};
};

class RecordingView : public ICellMeshView {
public:
    std::vector<Call> calls;
    int originX = 0, originY = 0;
    BOOL grid = TRUE, levelGrid = FALSE;

    int DrawCellPolygons(int primitive, int triangle, const BYTE* shade, CellVertex* vertices, const WORD* indices,
                         int vertexCount, int primitiveCount, int highlight) override
    {
        Call c;
        c.primitive = primitive;
        c.triangle = triangle;
        c.vertexCount = vertexCount;
        c.count = primitiveCount;
        c.highlight = highlight;
        c.indices.assign(indices, indices + IndexCount(primitive, primitiveCount));
        for (int k = 0; k < vertexCount; ++k) {
            c.vertices[k] = vertices[k];
            c.shade[k] = shade[k];
        }
        calls.push_back(c);
        return 1;
    }
    void DrawCellLines(D3DPRIMITIVETYPE type, const CellVertex* vertices, int vertexCount, const WORD* indices,
                       int segments) override
    {
        Call c;
        c.line = true;
        c.primitive = static_cast<int>(type);
        c.vertexCount = vertexCount;
        c.count = segments;
        c.indices.assign(indices, indices + IndexCount(c.primitive, segments));
        for (int k = 0; k < vertexCount; ++k) c.vertices[k] = vertices[k];
        calls.push_back(c);
    }
    void GetCellScreenOrigin(int* x, int* y) const override
    {
        *x = originX;
        *y = originY;
    }
    BOOL IsGridLineOn() const override { return grid; }
    BOOL IsLevelGridOn() const override { return levelGrid; }
    D3DCOLOR GetLineColour() const override { return kLineColour; }
    D3DCOLOR GetShadeColour(BYTE shade) const override { return ShadeColour(shade); }

    static int IndexCount(int primitive, int count)
    {
        switch (primitive) {
        case D3DPT_TRIANGLELIST: return 3 * count;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count + 2;
        case D3DPT_LINELIST: return 2 * count;
        case D3DPT_LINESTRIP: return count + 1;
        default: return 0;
        }
    }
    std::vector<const Call*> Polygons() const
    {
        std::vector<const Call*> out;
        for (const Call& c : calls)
            if (!c.line) out.push_back(&c);
        return out;
    }
    std::vector<const Call*> Lines() const
    {
        std::vector<const Call*> out;
        for (const Call& c : calls)
            if (c.line) out.push_back(&c);
        return out;
    }
};

// One cell with its heights, levels and the context filled as the map view
// fills it before DrawCutCell.
struct CellSetup {
    RecordingView view;
    CellMeshContext ctx;
    uint8_t heights[4] = {};
    float cornerPoints[4][3] = {};
    float quadA[4][3] = {};
    float quadB[4][3] = {};
    int32_t flags[2] = {1, 1};
    BYTE landCell[12] = {};

    // Masks from the heights: class A below levelA, class B at or above levelB
    // (a mask is left empty when its level is negative).
    void Set(std::array<int, 4> h, int split, int levelA, int levelB)
    {
        for (int k = 0; k < 4; ++k) heights[k] = static_cast<uint8_t>(h[k]);
        mesher::MakeCornerPoints(heights, cornerPoints);
        mesher::MakeLevelQuad(levelA < 0 ? 0 : levelA, quadA);
        mesher::MakeLevelQuad(levelB < 0 ? 0 : levelB, quadB);
        ctx = CellMeshContext{};
        ctx.m_pView = &view;
        ctx.m_piTriangleFlags = flags;
        ctx.m_pLandCell = landCell;
        ctx.m_iTriangle = 0;
        ctx.m_iDiagonal = split;
        ctx.m_iLevelA = levelA < 0 ? 0 : levelA;
        ctx.m_iLevelB = levelB < 0 ? 0 : levelB;
        uint8_t maskA = 0, maskB = 0;
        for (int k = 0; k < 4; ++k) {
            if (levelA >= 0 && h[k] < 4 * levelA) maskA |= 1 << k;
            if (levelB >= 0 && h[k] >= 4 * levelB) maskB |= 1 << k;
        }
        ctx.m_byMaskA = maskA;
        ctx.m_byMaskB = maskB;
        ctx.m_pCornerHeights = heights;
        ctx.m_pCornerPoints = cornerPoints;
        ctx.m_pLevelQuadA = quadA;
        ctx.m_pLevelQuadB = quadB;
        ctx.m_fZoom = 1.0f;
        for (CellVertex& v : ctx.m_aVertex) v.rhw = 1.0f;
        view.calls.clear();
    }
    BOOL Draw(BOOL overlaySwitch = TRUE, int rotation = 0, BOOL lowGround = FALSE, int X = 0, int Y = 0)
    {
        return mesher::DrawCutCell(ctx, rotation, lowGround, overlaySwitch, X, Y);
    }
};

// Unzoomed raised corner k of a cell at origin (0, 0).
inline void RaisedCorner(const uint8_t* heights, int k, float& x, float& y)
{
    x = mesher::kCornerOffset[k][0];
    y = mesher::kCornerOffset[k][1] - static_cast<float>(mesher::HeightRaise(heights[k]));
}

// Raise of a height on screen, as the corner points carry it.
inline int Raise(int h) { return mesher::HeightRaise(h); }

// The region of a lone class corner k that the split diagonal runs through
// is convex at the diagonal crossing only when the corner and its opposite
// rise at least as much as the other two (for a class below its level: at
// most as much). Otherwise its overlay, drawn as two triangles on either
// side of the line between the two edge crossings, reaches over a sliver of
// the band.
inline bool LoneCornerRegionConvex(unsigned mask, int split, const std::array<int, 4>& h, bool above)
{
    int k = -1;
    for (int c = 0; c < 4; ++c)
        if (mask == (1u << c)) k = c;
    if (k < 0) return true;
    const bool onDiagonal = split == 0 ? (k == 1 || k == 3) : (k == 0 || k == 2);
    if (!onDiagonal) return true;
    const int m = (k + 2) % 4, j1 = (k + 1) % 4, j2 = (k + 3) % 4;
    const int lhs = Raise(h[k]) + Raise(h[m]), rhs = Raise(h[j1]) + Raise(h[j2]);
    return above ? lhs >= rhs : lhs <= rhs;
}

inline int RandomIn(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Random corner heights that agree with a row's masks. Single class: the
// class lies at or above `level` (above) or below it. Two classes: class A
// below levelA, class B at or above levelB > levelA, the others between.
// The lone-corner convexity is kept so that the overlay is exact.
inline void SingleClassHeights(std::mt19937& rng, unsigned mask, int split, bool above, std::array<int, 4>& h,
                               int& level)
{
    for (;;) {
        level = RandomIn(rng, 1, 12);
        for (int k = 0; k < 4; ++k) {
            const bool in = (mask >> k) & 1u;
            if (in == above)
                h[k] = RandomIn(rng, 4 * level, 48);
            else
                h[k] = RandomIn(rng, 0, 4 * level - 1);
        }
        if (LoneCornerRegionConvex(mask, split, h, above)) return;
    }
}

inline void TwoClassHeights(std::mt19937& rng, unsigned maskA, unsigned maskB, int split, std::array<int, 4>& h,
                            int& levelA, int& levelB)
{
    for (;;) {
        levelA = RandomIn(rng, 1, 11);
        levelB = RandomIn(rng, levelA + 1, 12);
        for (int k = 0; k < 4; ++k) {
            if ((maskA >> k) & 1u)
                h[k] = RandomIn(rng, 0, 4 * levelA - 1);
            else if ((maskB >> k) & 1u)
                h[k] = RandomIn(rng, 4 * levelB, 48);
            else
                h[k] = RandomIn(rng, 4 * levelA, 4 * levelB - 1);
        }
        if (LoneCornerRegionConvex(maskB, split, h, true)) return;
    }
}

}  // namespace mesher_test
