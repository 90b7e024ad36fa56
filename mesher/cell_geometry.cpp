/*
 * Computes the geometry of one terrain cell: upward offsets for heights and levels, crossings of
 * lines, atlas coordinates for points on cell edges, and point-in-polygon tests. SetEdgeVertexUV
 * turns a position into cell-local coordinates and runs them through AddAtlasOffset once per
 * texture layer. HitTestPolygon unpacks an index list into triangles and leaves each decision to
 * PointInTriangle. No state is kept between calls; results go to the caller's storage, so an edge
 * vertex needs its position before its texture coordinates can be derived.
 */
#include "mesher/cell_geometry.h"

#include <cmath>

namespace mesher {

void MakeCornerPoints(const uint8_t heights[4], float out[4][3])
{
    for (int k = 0; k < 4; ++k) {
        // The clamp limits the raise to 396 pixels. Height 5 gives 33 * 5 / 4 = 41 in integer
        // division, stored as y = -41 because screen y grows downward.
        int h = heights[k] > kMaxCornerHeight ? kMaxCornerHeight : heights[k];
        out[k][0] = 0.0f;
        out[k][1] = -static_cast<float>(HeightRaise(h));
        out[k][2] = 0.0f;
    }
}

void MakeLevelQuad(int level, float out[4][3])
{
    for (int k = 0; k < 4; ++k) {
        out[k][0] = kCornerOffset[k][0];
        // At level 2 corner 1 moves from y = 19 to 19 - 66 = -47.
        out[k][1] = kCornerOffset[k][1] - static_cast<float>(kLevelPixels * level);
        out[k][2] = 0.0f;
    }
}

void AddAtlasOffset(float* u, float* v, int atlasRow, int cls, int variation)
{
    if (cls >= 0 && cls < kAtlasClasses && (atlasRow == 0 || atlasRow == 1)) {
        const AtlasTile& tile = kAtlasTiles[cls];
        float column = static_cast<float>(tile.column[atlasRow]);
        if (tile.frames > 1) {
            int frame = variation % tile.frames;
            // The remainder of a negative variation is negative in C++, so it is wrapped back into
            // 0..frames-1.
            if (frame < 0) frame += tile.frames;
            column += static_cast<float>(frame);
        }
        *u += column;
        *v += static_cast<float>(tile.row[atlasRow]);
    }
    *u = *u / 8.0f;
    *v = *v / 4.0f;
}

void ApplyAtlasTile(int atlasRow, int cls, float* u, int variation, float* v)
{
    AddAtlasOffset(u, v, atlasRow, cls, variation);
}

int IntersectLines(float p0x, float p0y, float p1x, float p1y, float q0x, float q0y, float q1x,
                   float q1y, float* outX, float* outY)
{
    // Turn q0 and q1 into the frame of the first line (p0 at the origin, the
    // line along +x); the crossing lies where the turned segment's line
    // reaches y = 0. The turn is done with the line's unit direction, which
    // keeps a parallel pair exactly parallel.
    double dx = static_cast<double>(p1x) - p0x;
    double dy = static_cast<double>(p1y) - p0y;
    double len = std::sqrt(dx * dx + dy * dy);
    double c = 1.0, s = 0.0;
    if (len > 0.0) {
        c = dx / len;
        s = dy / len;
    }
    double ax = static_cast<double>(q0x) - p0x, ay = static_cast<double>(q0y) - p0y;
    double bx = static_cast<double>(q1x) - p0x, by = static_cast<double>(q1y) - p0y;
    // Parallel when both points have the same distance from the line: the
    // cross product of the two directions is zero (exact for float input).
    double qdx = bx - ax, qdy = by - ay;
    double cross = (len > 0.0 ? dx : 1.0) * qdy - (len > 0.0 ? dy : 0.0) * qdx;
    if (cross == 0.0) return 0;
    // Only the rotated y of each end decides t. For the line (0,0)-(10,0) and the segment
    // (4,-2)-(4,2), ay1 = -2 and by1 = 2, so t = 0.5, along = 4 and the crossing is (4, 0).
    double ay1 = -s * ax + c * ay;
    double by1 = -s * bx + c * by;
    double ax1 = c * ax + s * ay;
    double bx1 = c * bx + s * by;
    double t = ay1 / (ay1 - by1);
    double along = ax1 + t * (bx1 - ax1);
    *outX = static_cast<float>(p0x + along * c);
    *outY = static_cast<float>(p0y + along * s);
    return 1;
}

int IntersectEdges(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c,
                   const D3DXVECTOR2& d, D3DXVECTOR2* point)
{
    // IntersectLines leaves its outputs untouched for a parallel pair, so these zeros are what the
    // caller then receives.
    float x = 0.0f, y = 0.0f;
    int ok = IntersectLines(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, &x, &y);
    point->x = x;
    point->y = y;
    return ok;
}

void SetEdgeVertexUV(int a, int c, int b, int atlasRow, int variation, int cls,
                     const CellVertex* corners, const CellVertex* positions, CellVertex* uvs)
{
    if (a < 0 || a > 3 || c < 0 || c > 3) return;
    const CellVertex& pa = corners[a];
    const CellVertex& pc = corners[c];
    const CellVertex& n = positions[b];
    // The fraction runs from 0 at corner c to 1 at corner a. An axis on which both corners
    // coincide yields 0 instead of a division by zero.
    float tx = pc.x != pa.x ? (pc.x - n.x) / (pc.x - pa.x) : 0.0f;
    float ty = pc.y != pa.y ? (pc.y - n.y) / (pc.y - pa.y) : 0.0f;
    float u, v;
    // The higher corner sits in the low digit, so a = 2, c = 1 gives 18. Swapped corners miss
    // every case and return before u and v, still unset, are read.
    switch (a + 16 * c) {
    case 1: u = tx; v = 0.0f; break;          // 0 -> 1
    case 2: u = tx; v = ty; break;            // 0 -> 2, diagonal
    case 3: u = 0.0f; v = tx; break;          // 0 -> 3
    case 18: u = 1.0f; v = tx; break;         // 1 -> 2
    case 19: u = 1.0f - tx; v = ty; break;    // 1 -> 3, diagonal
    case 35: u = 1.0f - tx; v = 1.0f; break;  // 2 -> 3
    default: return;
    }
    // Pull in so that no sample reaches the neighbouring tile.
    u = u * (31.0f / 32.0f) + 1.0f / 64.0f;
    v = v * (31.0f / 32.0f) + 1.0f / 64.0f;
    CellVertex& out = uvs[b];
    // Both pairs start from the same cell-local point because AddAtlasOffset changes its arguments
    // in place, each pair with its own tile.
    out.u0 = out.u1 = u;
    out.v0 = out.v1 = v;
    AddAtlasOffset(&out.u0, &out.v0, atlasRow, cls, variation);
    AddAtlasOffset(&out.u1, &out.v1, atlasRow, kBlendClass, variation);
}

int PointInTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py)
{
    double e0x = static_cast<double>(cx) - ax, e0y = static_cast<double>(cy) - ay;
    double e1x = static_cast<double>(bx) - ax, e1y = static_cast<double>(by) - ay;
    double e2x = static_cast<double>(px) - ax, e2y = static_cast<double>(py) - ay;
    double d00 = e0x * e0x + e0y * e0y;
    double d01 = e0x * e1x + e0y * e1y;
    double d11 = e1x * e1x + e1y * e1y;
    double d02 = e0x * e2x + e0y * e2y;
    double d12 = e1x * e2x + e1y * e2y;
    // s and t are the barycentric weights of b and c, left multiplied by the determinant d00 * d11
    // - d01 * d01 to avoid a division. That determinant is a square of the doubled area, so either
    // winding works. With a = (0,0), b = (4,0), c = (0,4), the point (1,1) gives 64 + 64 < 256,
    // inside; (2,2) gives 256, on the edge and rejected.
    double s = d00 * d12 - d01 * d02;
    double t = d11 * d02 - d01 * d12;
    return (s > 0.0 && t > 0.0 && s + t < d00 * d11 - d01 * d01) ? 1 : 0;
}

int PointInTriangle(const CellVertex& a, const CellVertex& b, const CellVertex& c, float px, float py)
{
    return PointInTriangle(a.x, a.y, b.x, b.y, c.x, c.y, px, py);
}

namespace {

bool SamePlace(const CellVertex& a, const CellVertex& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

int HitTestPolygon(int primitive, int /*triangle*/, const BYTE* /*shade*/, const CellVertex* vertices,
                   const WORD* indices, int /*vertexCount*/, int primitiveCount, int px, int py,
                   float /*zoom*/)
{
    if (!vertices || !indices) return 0;
    for (int k = 0; k < primitiveCount; ++k) {
        int i0, i1, i2;
        switch (primitive) {
        case D3DPT_TRIANGLELIST: i0 = 3 * k; i1 = 3 * k + 1; i2 = 3 * k + 2; break;
        // Odd strip triangles need no index swap, since the test ignores winding.
        case D3DPT_TRIANGLESTRIP: i0 = k; i1 = k + 1; i2 = k + 2; break;
        case D3DPT_TRIANGLEFAN: i0 = 0; i1 = k + 1; i2 = k + 2; break;
        default: return 0;
        }
        const CellVertex& a = vertices[indices[i0]];
        const CellVertex& b = vertices[indices[i1]];
        const CellVertex& c = vertices[indices[i2]];
        if (SamePlace(a, b) || SamePlace(b, c) || SamePlace(a, c)) continue;
        // The point is compared with the vertices as they stand, so both must be in the same
        // coordinate space; zoom is not applied here.
        if (PointInTriangle(a, b, c, static_cast<float>(px), static_cast<float>(py))) return 1;
    }
    return 0;
}

}  // namespace mesher
