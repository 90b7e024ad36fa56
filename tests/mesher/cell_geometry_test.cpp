#include <gtest/gtest.h>

#include <cmath>

#include "mesher/cell_geometry.h"
#include "mesher/subview_origin.h"

namespace {

using namespace mesher;

TEST(CellGeometry, IntersectLinesMeetsAndRefusesParallelLines)
{
    float x = -7.0f, y = -9.0f;
    // A raised edge against the same edge flat at a level.
    ASSERT_EQ(IntersectLines(25, -33, 63, 19, 25, -16, 63, 3, &x, &y), 1);
    // The crossing lies on both lines.
    float t = (x - 25.0f) / 38.0f;
    EXPECT_NEAR(y, -33.0f + t * 52.0f, 1e-3f);
    EXPECT_NEAR(y, -16.0f + t * 19.0f, 1e-3f);

    // Crossing lines at a known point.
    ASSERT_EQ(IntersectLines(0, 0, 10, 10, 0, 10, 10, 0, &x, &y), 1);
    EXPECT_NEAR(x, 5.0f, 1e-5f);
    EXPECT_NEAR(y, 5.0f, 1e-5f);

    // Parallel (an edge whose corners have the same height against its level
    // edge): 0 and the outputs untouched.
    x = -7.0f;
    y = -9.0f;
    EXPECT_EQ(IntersectLines(25, -8, 63, 11, 25, -33, 63, -14, &x, &y), 0);
    EXPECT_EQ(x, -7.0f);
    EXPECT_EQ(y, -9.0f);
    EXPECT_EQ(IntersectLines(0, 0, 3, 1, 1, 5, 7, 7, &x, &y), 0);
    EXPECT_EQ(x, -7.0f);
    EXPECT_EQ(IntersectLines(0, 0, 3, 1, 0, 0, 6, 2, &x, &y), 0);  // the same line

    // A first line of no length is taken as the horizontal through p0.
    ASSERT_EQ(IntersectLines(4, 2, 4, 2, 0, 0, 8, 8, &x, &y), 1);
    EXPECT_NEAR(x, 2.0f, 1e-5f);
    EXPECT_NEAR(y, 2.0f, 1e-5f);

    D3DXVECTOR2 p(5, 5);
    EXPECT_EQ(IntersectEdges({0, 0}, {3, 1}, {1, 5}, {7, 7}, &p), 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(IntersectEdges({0, 0}, {10, 10}, {0, 10}, {10, 0}, &p), 1);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
}

// Corners of a flat cell: the fraction along an edge is exact.
std::array<CellVertex, 4> FlatCorners()
{
    std::array<CellVertex, 4> c{};
    for (int k = 0; k < 4; ++k) {
        c[k].x = kCornerOffset[k][0];
        c[k].y = kCornerOffset[k][1];
    }
    return c;
}

TEST(CellGeometry, EdgeVertexUVPlacesTheFractionOnTheUnitSquare)
{
    const auto corners = FlatCorners();
    // Class 0, atlas row 0, variation 0: u = u_in / 8, v = v_in / 4.
    struct Case { int a, c; float t; float uIn, vIn; };
    // t measured from c toward a; the diagonal 0-2 and 1-3 take the y fraction too.
    const Case cases[] = {
        {1, 0, 0.25f, 0.25f, 0.0f},  {2, 0, 0.25f, 0.25f, 0.25f}, {3, 0, 0.25f, 0.0f, 0.25f},
        {2, 1, 0.25f, 1.0f, 0.25f},  {3, 1, 0.25f, 0.75f, 0.25f}, {3, 2, 0.25f, 0.75f, 1.0f},
    };
    for (const Case& k : cases) {
        CellVertex n[1] = {};
        n[0].x = corners[k.c].x + k.t * (corners[k.a].x - corners[k.c].x);
        n[0].y = corners[k.c].y + k.t * (corners[k.a].y - corners[k.c].y);
        SetEdgeVertexUV(k.a, k.c, 0, 0, 0, 0, corners.data(), n, n);
        const float u = k.uIn * 31.0f / 32.0f + 1.0f / 64.0f;
        const float v = k.vIn * 31.0f / 32.0f + 1.0f / 64.0f;
        EXPECT_NEAR(n[0].u0, u / 8.0f, 1e-6f) << k.a << "-" << k.c;
        EXPECT_NEAR(n[0].v0, v / 4.0f, 1e-6f) << k.a << "-" << k.c;
        // Second pair: class 8's tile (0, 2).
        EXPECT_NEAR(n[0].u1, u / 8.0f, 1e-6f);
        EXPECT_NEAR(n[0].v1, (v + 2.0f) / 4.0f, 1e-6f);
    }

    // At the measuring corner (t = 0) the pulled-in coordinate is 1/64, not 0.
    CellVertex n[1] = {};
    n[0].x = corners[0].x;
    n[0].y = corners[0].y;
    SetEdgeVertexUV(1, 0, 0, 0, 0, 0, corners.data(), n, n);
    EXPECT_FLOAT_EQ(n[0].u0 * 8.0f, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(n[0].v0 * 4.0f, 1.0f / 64.0f);

    // An edge that is not one of the six leaves the pairs alone.
    n[0].u0 = n[0].v0 = n[0].u1 = n[0].v1 = 0.125f;
    SetEdgeVertexUV(0, 1, 0, 0, 0, 0, corners.data(), n, n);
    SetEdgeVertexUV(3, 3, 0, 0, 0, 0, corners.data(), n, n);
    EXPECT_EQ(n[0].u0, 0.125f);
    EXPECT_EQ(n[0].v1, 0.125f);
}

TEST(CellGeometry, CrossingHalfWayAlongTheTopEdgeGetsTheAtlasTiles)
{
    const auto corners = FlatCorners();
    CellVertex n[1] = {};
    n[0].x = (corners[0].x + corners[1].x) / 2;
    n[0].y = (corners[0].y + corners[1].y) / 2;
    // Base class 2 in atlas row 0; class 8 with variation 5 on the second pair.
    SetEdgeVertexUV(1, 0, 0, 0, 5, 2, corners.data(), n, n);
    EXPECT_FLOAT_EQ(n[0].u0, 0.5625f);
    EXPECT_FLOAT_EQ(n[0].v0, 0.50390625f);
    EXPECT_FLOAT_EQ(n[0].u1, 0.1875f);
    EXPECT_FLOAT_EQ(n[0].v1, 0.50390625f);
}

TEST(CellGeometry, AtlasTilesByRowClassAndVariation)
{
    struct Case { int row, cls, variation; float u, v; };
    const Case cases[] = {
        {0, 0, 11, (0 + 3) / 8.0f, 0.0f},       // 8 frames: 11 mod 8
        {0, 1, 2, 2 / 8.0f, 1 / 4.0f},
        {1, 1, 2, 2 / 8.0f, 0.0f},              // row 1 puts class 1 on class 0's tiles
        {0, 2, 7, 4 / 8.0f, 2 / 4.0f},          // one frame: no variation
        {1, 5, 7, 7 / 8.0f, 0.0f},              // row 1: frame 7 of class 0
        {0, 6, 6, 2 / 8.0f, 3 / 4.0f},          // 4 frames: 6 mod 4
        {1, 7, 1, 5 / 8.0f, 3 / 4.0f},
        {0, 8, 5, 1 / 8.0f, 2 / 4.0f},
        {0, 9, 3, 0.0f, 0.0f},                  // no such class: no tile
    };
    for (const Case& c : cases) {
        float u = 0, v = 0;
        AddAtlasOffset(&u, &v, c.row, c.cls, c.variation);
        EXPECT_FLOAT_EQ(u, c.u) << c.row << "/" << c.cls;
        EXPECT_FLOAT_EQ(v, c.v) << c.row << "/" << c.cls;
        float u2 = 0, v2 = 0;
        ApplyAtlasTile(c.row, c.cls, &u2, c.variation, &v2);
        EXPECT_EQ(u2, u);
        EXPECT_EQ(v2, v);
    }
}

TEST(CellGeometry, PointInTriangleIsStrict)
{
    EXPECT_EQ(PointInTriangle(0, 0, 10, 0, 0, 10, 2, 2), 1);
    EXPECT_EQ(PointInTriangle(0, 0, 0, 10, 10, 0, 2, 2), 1);  // either winding
    EXPECT_EQ(PointInTriangle(0, 0, 10, 0, 0, 10, 5, 0), 0);  // on an edge
    EXPECT_EQ(PointInTriangle(0, 0, 10, 0, 0, 10, 5, 5), 0);  // on the long edge
    EXPECT_EQ(PointInTriangle(0, 0, 10, 0, 0, 10, 0, 0), 0);  // a corner
    EXPECT_EQ(PointInTriangle(0, 0, 10, 0, 0, 10, 6, 6), 0);  // outside
    EXPECT_EQ(PointInTriangle(0, 0, 10, 10, 20, 20, 5, 5), 0);  // degenerate
}

CellVertex V(float x, float y)
{
    CellVertex v{};
    v.x = x;
    v.y = y;
    return v;
}

TEST(CellGeometry, HitTestPolygonWalksListsStripsAndFans)
{
    // A square 0..10 as two triangles sharing the diagonal (0,10)-(10,0).
    const CellVertex vs[5] = {V(0, 0), V(10, 0), V(0, 10), V(10, 10), V(0, 0)};
    const WORD strip[] = {0, 1, 2, 3};
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLESTRIP, 0, nullptr, vs, strip, 5, 2, 8, 8, 1.0f), 1);   // second triangle
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLESTRIP, 0, nullptr, vs, strip, 5, 1, 8, 8, 1.0f), 0);   // only the first
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLESTRIP, 0, nullptr, vs, strip, 5, 2, 5, 5, 1.0f), 0);   // on the shared edge
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLESTRIP, 0, nullptr, vs, strip, 5, 2, 12, 5, 1.0f), 0);  // outside

    const WORD list[] = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLELIST, 0, nullptr, vs, list, 5, 2, 8, 8, 1.0f), 1);
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLELIST, 0, nullptr, vs, list, 5, 1, 8, 8, 1.0f), 0);
    const WORD fan[] = {0, 1, 3, 2};
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLEFAN, 0, nullptr, vs, fan, 5, 2, 2, 8, 1.0f), 1);   // (0, 3, 2)
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLEFAN, 0, nullptr, vs, fan, 5, 2, 5, 5, 1.0f), 0);   // on the fan's spoke

    // A strip triangle with two vertices at the same place never answers,
    // even when the point lies on it; the next triangle still does.
    const CellVertex ds[4] = {V(0, 0), V(10, 0), V(10, 0), V(10, 10)};
    const WORD dstrip[] = {0, 1, 2, 3};
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLESTRIP, 0, nullptr, ds, dstrip, 4, 2, 5, 0, 1.0f), 0);
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLESTRIP, 0, nullptr, ds, dstrip, 4, 2, 8, 3, 1.0f), 0);  // (1,2,3) degenerate
    const CellVertex ds2[4] = {V(0, 0), V(0, 0), V(10, 0), V(10, 10)};
    EXPECT_EQ(HitTestPolygon(D3DPT_TRIANGLESTRIP, 0, nullptr, ds2, dstrip, 4, 2, 8, 3, 1.0f), 1);  // (1,2,3) counts
}

TEST(SubViewOrigin, FollowsTheMainViewsPagePixel)
{
    int32_t x = 0, y = 0;
    // Equal zooms: main scroll plus the sub-view's screen position.
    CalcSubViewOrigin(1200, 800, 1.0f, 40, 30, 1.0f, 100, 60, &x, &y);
    EXPECT_EQ(x, 1240);
    EXPECT_EQ(y, 830);
    // Twice the main zoom doubles the distance before the half size comes off.
    CalcSubViewOrigin(1200, 800, 1.0f, 40, 30, 2.0f, 100, 60, &x, &y);
    EXPECT_EQ(x, (1240 + 100) * 2 - 100);
    EXPECT_EQ(y, (830 + 60) * 2 - 60);
    // Main zoom 0.5: its page pixels are half the world pixels.
    CalcSubViewOrigin(1000, 500, 2.0f, 0, 0, 1.0f, 50, 50, &x, &y);
    EXPECT_EQ(x, (1000 + 50) * 2 - 50);
    EXPECT_EQ(y, (500 + 50) * 2 - 50);
    // Fractions are dropped toward zero.
    CalcSubViewOrigin(0, 0, 1.0f, 1, 1, 1.5f, 0, 0, &x, &y);
    EXPECT_EQ(x, 1);
}

TEST(SubViewOrigin, ScrollLeftOfThePageStaysNegative)
{
    // The main view scrolled past the page's left and top edges: the sums
    // are negative and must not wrap to values near 4.29e9.
    int32_t x = 0, y = 0;
    CalcSubViewOrigin(-300, -200, 1.0f, 20, 10, 1.0f, 100, 50, &x, &y);
    EXPECT_EQ(x, -280);
    EXPECT_EQ(y, -190);
    CalcSubViewOrigin(-300, -200, 1.0f, 20, 10, 2.0f, 100, 50, &x, &y);
    EXPECT_EQ(x, (-280 + 100) * 2 - 100);
    EXPECT_EQ(y, (-190 + 50) * 2 - 50);
    // Extreme input is clamped, never undefined.
    CalcSubViewOrigin(INT32_MAX, INT32_MIN, 1.0f, INT32_MAX, INT32_MIN, 4.0f, 0, 0, &x, &y);
    EXPECT_EQ(x, INT32_MAX);
    EXPECT_EQ(y, INT32_MIN);
}

}  // namespace
