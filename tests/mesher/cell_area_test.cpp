// The drawn polygons of every row tile what they stand for: in each triangle
// the band polygon covers exactly the part of the raised triangle between the
// levels, and the overlay covers exactly the class region at its level, for
// random corner heights that agree with the row's masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "mesher_fixture.h"

namespace {

using namespace mesher_test;
using mesher::CompiledRow;

struct Pt {
    double x, y, r;  // position and the raise of the ground there
};

// Keeps the part of a convex polygon where r >= bound (above) or r < bound,
// as the classes are formed (at or above a level / below it).
std::vector<Pt> Clip(const std::vector<Pt>& poly, double bound, bool above)
{
    std::vector<Pt> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Pt& a = poly[i];
        const Pt& b = poly[(i + 1) % n];
        const double da = above ? a.r - bound : bound - a.r;
        const double db = above ? b.r - bound : bound - b.r;
        const bool ina = above ? da >= 0 : da > 0;
        const bool inb = above ? db >= 0 : db > 0;
        if (ina) out.push_back(a);
        if (ina != inb) {
            const double t = da / (da - db);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.r + t * (b.r - a.r)});
        }
    }
    return out;
}

double Area(const std::vector<Pt>& poly)
{
    double s = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt& a = poly[i];
        const Pt& b = poly[(i + 1) % poly.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2;
}

struct Tri {
    double ax, ay, bx, by, cx, cy;
    double Area() const { return std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2; }
    bool Contains(double px, double py) const
    {
        const double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        const double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
        const double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
        return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
    }
};

// The triangles of a recorded polygon, lifted by `lift` in y.
std::vector<Tri> Triangles(const Call& c, double lift)
{
    std::vector<Tri> out;
    auto at = [&](int i) { return c.vertices[c.indices[i]]; };
    for (int k = 0; k < c.count; ++k) {
        int i0, i1, i2;
        if (c.primitive == D3DPT_TRIANGLELIST) {
            i0 = 3 * k; i1 = 3 * k + 1; i2 = 3 * k + 2;
        } else if (c.primitive == D3DPT_TRIANGLESTRIP) {
            i0 = k; i1 = k + 1; i2 = k + 2;
        } else {
            i0 = 0; i1 = k + 1; i2 = k + 2;
        }
        out.push_back({at(i0).x, at(i0).y + lift, at(i1).x, at(i1).y + lift, at(i2).x, at(i2).y + lift});
    }
    return out;
}

constexpr int kTriangleCorners[2][2][3] = {{{0, 3, 1}, {1, 3, 2}}, {{0, 3, 2}, {0, 2, 1}}};

// What one drawn cell should cover: the band is where lo <= r <= hi (either
// bound may be open), the overlay the class region at its level.
struct Expectation {
    int split;
    std::array<int, 4> h;
    double lo, hi;            // band bounds in raise pixels (-1e9 / 1e9 for none)
    double regionBound;       // the overlay's level in raise pixels
    bool regionAbove;         // region is r >= bound (else r < bound)
};

Pt CornerPt(const Expectation& e, int k, bool raised)
{
    const double r = Raise(e.h[k]);
    return {mesher::kCornerOffset[k][0], mesher::kCornerOffset[k][1] - (raised ? r : 0.0), r};
}

// Area of the class region over both triangles, in the flat cell.
double RegionArea(const Expectation& e)
{
    double area = 0;
    for (int t = 0; t < 2; ++t) {
        std::vector<Pt> tri;
        for (int k : kTriangleCorners[e.split][t]) tri.push_back(CornerPt(e, k, false));
        auto region = Clip(tri, e.regionBound, e.regionAbove);
        if (!region.empty()) area += Area(region);
    }
    return area;
}

// The overlay's triangles, moved back down from its level to the flat cell.
std::vector<Tri> OverlayTriangles(const RecordingView& view, double level)
{
    std::vector<Tri> out;
    for (const Call& c : view.calls)
        if (!c.line && c.triangle == CELL_TRIANGLE_OVERLAY) {
            auto more = Triangles(c, level);
            out.insert(out.end(), more.begin(), more.end());
        }
    return out;
}

// Checks area and, by sampling, that each point is covered exactly once.
void CheckCover(const std::vector<Tri>& drawn, double expectedArea, const std::vector<Pt>& triangle,
                const std::function<bool(double)>& inside, const std::function<double(double)>& margin,
                std::mt19937& rng, const std::string& what)
{
    double area = 0;
    for (const Tri& t : drawn) area += t.Area();
    EXPECT_NEAR(area, expectedArea, 0.02 + 1e-4 * expectedArea) << what;
    // A triangle seen edge-on (its raised corners in one line) has no inside
    // to sample.
    if (Area(triangle) < 1e-3) return;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int s = 0; s < 120; ++s) {
        double a = u(rng), b = u(rng);
        if (a + b > 1) { a = 1 - a; b = 1 - b; }
        const double c = 1 - a - b;
        if (a < 1e-3 || b < 1e-3 || c < 1e-3) continue;
        const double px = a * triangle[0].x + b * triangle[1].x + c * triangle[2].x;
        const double py = a * triangle[0].y + b * triangle[1].y + c * triangle[2].y;
        const double r = a * triangle[0].r + b * triangle[1].r + c * triangle[2].r;
        if (margin(r) < 0.05) continue;
        int covered = 0;
        for (const Tri& t : drawn) covered += t.Contains(px, py) ? 1 : 0;
        EXPECT_EQ(covered, inside(r) ? 1 : 0) << what << " at (" << px << ", " << py << ") r " << r;
        if (covered != (inside(r) ? 1 : 0)) return;
    }
}

void CheckCell(const RecordingView& view, const Expectation& e, std::mt19937& rng, const std::string& what)
{
    auto inBand = [&](double r) { return r >= e.lo && r <= e.hi; };
    auto bandMargin = [&](double r) { return std::min(std::fabs(r - e.lo), std::fabs(r - e.hi)); };
    for (int t = 0; t < 2; ++t) {
        std::vector<Pt> tri;
        for (int k : kTriangleCorners[e.split][t]) tri.push_back(CornerPt(e, k, true));
        std::vector<Pt> band = tri;
        if (e.lo > -1e8) band = Clip(band, e.lo, true);
        if (e.hi < 1e8 && !band.empty()) band = Clip(band, e.hi, false);
        std::vector<Tri> drawn;
        for (const Call& c : view.calls)
            if (!c.line && c.triangle == t) {
                auto more = Triangles(c, 0.0);
                drawn.insert(drawn.end(), more.begin(), more.end());
            }
        CheckCover(drawn, band.empty() ? 0.0 : Area(band), tri, inBand, bandMargin, rng,
                   what + " band of triangle " + std::to_string(t));
    }
    const std::vector<Tri> overlay = OverlayTriangles(view, e.regionBound);
    auto inRegion = [&](double r) { return e.regionAbove ? r >= e.regionBound : r < e.regionBound; };
    auto regionMargin = [&](double r) { return std::fabs(r - e.regionBound); };
    const double regionArea = RegionArea(e);
    double drawnArea = 0;
    for (const Tri& t : overlay) drawnArea += t.Area();
    EXPECT_NEAR(drawnArea, regionArea, 0.02 + 1e-4 * regionArea) << what << " overlay";
    for (int t = 0; t < 2; ++t) {
        std::vector<Pt> tri;
        for (int k : kTriangleCorners[e.split][t]) tri.push_back(CornerPt(e, k, false));
        // Area is checked over the whole cell above; here only the sampling.
        CheckCover(overlay, drawnArea, tri, inRegion, regionMargin, rng, what + " overlay");
    }
}

std::string Name(const CompiledRow& row, const std::array<int, 4>& h)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "code %02X split %d heights %d %d %d %d", row.code, row.split, h[0], h[1], h[2],
                  h[3]);
    return buf;
}

constexpr int kTrials = 60;

TEST(CellArea, SingleClassRowsTileTheCell)
{
    std::mt19937 rng(99);
    int rows = 0;
    for (const CompiledRow& row : mesher::SingleClassRows()) {
        ++rows;
        for (int trial = 0; trial < kTrials; ++trial) {
            const bool above = trial % 2 == 0;  // the class at or above its level, or below it
            std::array<int, 4> h{};
            int level = 0;
            SingleClassHeights(rng, row.code, row.split, above, h, level);
            CellSetup cell;
            if (above)
                cell.Set(h, row.split, -1, level);
            else
                cell.Set(h, row.split, level, -1);
            ASSERT_EQ(above ? cell.ctx.m_byMaskB : cell.ctx.m_byMaskA, row.code);
            cell.ctx.m_bOverlay = 1;
            cell.ctx.m_pLevelQuad = above ? cell.quadB : cell.quadA;
            mesher::DrawCellPattern(cell.ctx, level, row.code, 0, 0);
            const double bound = 33.0 * level;
            Expectation e{row.split, h, above ? -1e9 : bound, above ? bound : 1e9, bound, above};
            CheckCell(cell.view, e, rng, Name(row, h) + (above ? " above" : " below"));
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_EQ(rows, 30);
}

TEST(CellArea, TwoClassRowsTileTheCell)
{
    std::mt19937 rng(7);
    int rows = 0;
    for (const CompiledRow& row : mesher::TwoClassRows()) {
        ++rows;
        for (int trial = 0; trial < kTrials; ++trial) {
            std::array<int, 4> h{};
            int levelA = 0, levelB = 0;
            TwoClassHeights(rng, row.code >> 4, row.code & 0xF, row.split, h, levelA, levelB);
            CellSetup cell;
            cell.Set(h, row.split, levelA, levelB);
            ASSERT_EQ(cell.ctx.m_byMaskA * 16 + cell.ctx.m_byMaskB, row.code);
            cell.Draw(TRUE);
            Expectation e{row.split, h, 33.0 * levelA, 33.0 * levelB, 33.0 * levelB, true};
            CheckCell(cell.view, e, rng, Name(row, h));
            if (::testing::Test::HasFailure()) return;
        }
    }
    // The rows covering all corners are always there, both splits.
    EXPECT_GE(rows, 28);
}

// The overlay of a lone class B corner on the split diagonal is drawn as two
// triangles on either side of the line between its edge crossings; when the
// region bends inward at the diagonal crossing it reaches over the band.
TEST(CellArea, LoneCornerOverlayBeyondTheBendCoversASliver)
{
    CellSetup cell;
    // Code 0x78 on the 1-3 split: B corner 3 with its opposite corner 1 rise
    // less than corners 0 and 2 together.
    const std::array<int, 4> h = {31, 0, 31, 44};
    cell.Set(h, 0, 8, 9);
    ASSERT_EQ(cell.ctx.m_byMaskA * 16 + cell.ctx.m_byMaskB, 0x78);
    ASSERT_FALSE(LoneCornerRegionConvex(0x8, 0, h, true));
    cell.Draw(TRUE);
    double drawn = 0;
    for (const Tri& t : OverlayTriangles(cell.view, 33.0 * 9)) drawn += t.Area();
    const double region = RegionArea(Expectation{0, h, 0, 0, 33.0 * 9, true});
    EXPECT_GT(drawn, region + 0.01);
}

}  // namespace
