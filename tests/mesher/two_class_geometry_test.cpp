// Geometric check of the two-class builder rows.
//
// Everything a row must say follows from its code and split alone: which
// crossings exist, which slots bound the base band in each triangle and class
// B's region, which pieces of the upper edges carry grid lines and outline.
// The checks below derive that independently of the rows and of the mesher,
// read the rows' text with their own reader, and then measure the polygons on
// cells with random corner heights that agree with the masks: the band parts
// and the class regions must tile each triangle, the overlay must cover class
// B's region at its level.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "two_class_oracle.h"

namespace {

using namespace twoclass;

// ---------------------------------------------------------------------------
// What the row says against what the masks imply.

std::vector<std::string> CheckStructure(const PatternRowText& r) {
    std::vector<std::string> errors;
    const Cell cell = CellOf(r);
    if (cell.maskA == 0 || cell.maskB == 0 || (cell.maskA & cell.maskB) != 0 || cell.maskA > 0xF) {
        errors.push_back("not a code of two disjoint non-empty masks");
        return errors;
    }
    if (r.split != 0 && r.split != 1) {
        errors.push_back("split must be 0 or 1");
        return errors;
    }
    ParsedRow p;
    if (!Parse(r, &p, &errors)) return errors;

    // Crossings: exactly those whose side joins a class corner to another
    // corner; class A's diagonal crossing, and only it, waits for the levels
    // to differ.
    std::set<int> expectAlways, expectParen;
    for (int side = 0; side < 5; ++side) {
        if (cell.CrossA(side)) (side == kSideDiagonal ? expectParen : expectAlways).insert(kSlotCrossA + side);
        if (cell.CrossB(side)) expectAlways.insert(kSlotCrossB + side);
    }
    const std::set<int> always(p.crossings.always.begin(), p.crossings.always.end());
    const std::set<int> paren(p.crossings.levelsDiffer.begin(), p.crossings.levelsDiffer.end());
    if (always.size() + paren.size() != p.crossings.always.size() + p.crossings.levelsDiffer.size())
        errors.push_back("a crossing is listed twice");
    if (always != expectAlways)
        errors.push_back("crossings made " + SlotList(always) + ", the masks give " + SlotList(expectAlways));
    if (paren != expectParen)
        errors.push_back("crossings made while the levels differ " + SlotList(paren) + ", the masks give " +
                         SlotList(expectParen));

    // Polygons: the slots of their region, each slot once in a strip or fan.
    auto checkPolygon = [&](const rowtext::Polygon& poly, const std::set<int>& expect, const char* what) {
        const std::set<int> got(poly.slots.begin(), poly.slots.end());
        if (got != expect)
            errors.push_back(std::string(what) + " uses " + SlotList(got) + ", its region is bounded by " +
                             SlotList(expect));
        if (poly.kind != rowtext::PolygonKind::List && got.size() != poly.slots.size())
            errors.push_back(std::string(what) + " repeats a slot");
    };
    checkPolygon(p.part[0], cell.BandSlots(0), "first triangle's part");
    checkPolygon(p.part[1], cell.BandSlots(1), "second triangle's part");
    checkPolygon(p.overlay, cell.OverlaySlots(), "overlay");

    // Grid segments: exactly the band's pieces of the upper edges, with the
    // triangle that owns the edge; a strip only through corner 0.
    for (int t = 0; t < 2; ++t) {
        std::multiset<std::pair<int, int>> expect, got;
        for (int side : kUpperEdges) {
            const auto piece = cell.BandPiece(side);
            if (piece.first >= 0 && cell.OwnerOfUpperEdge(side) == t && !cell.BandSlots(t).empty())
                expect.insert(piece);
        }
        for (const auto& s : p.partLines[t].Segments()) got.insert(std::minmax(s.first, s.second));
        if (got != expect)
            errors.push_back(std::string(t == 0 ? "first" : "second") +
                             " triangle's grid segments are not the band's pieces of the upper edges it owns");
        if (p.partLines[t].kind == rowtext::LineKind::Strip &&
            (p.partLines[t].slots.size() != 3 || p.partLines[t].slots[1] != 0))
            errors.push_back("a grid line strip must run through corner 0");
        if (p.partLines[t].kind == rowtext::LineKind::List && got.size() == 2) {
            const auto segs = p.partLines[t].Segments();
            const std::set<int> ends{segs[0].first, segs[0].second, segs[1].first, segs[1].second};
            if (ends.size() != 4) errors.push_back("joined grid segments belong in a line strip");
        }
    }

    // Outline: class B's pieces of the upper edges at its level; a strip
    // through level point 0 when corner 0 is a B corner.
    {
        std::multiset<std::pair<int, int>> expect, got;
        for (int side : kUpperEdges) {
            const auto piece = cell.OutlinePiece(side);
            if (piece.first >= 0) expect.insert(piece);
        }
        for (const auto& s : p.outline.Segments()) got.insert(std::minmax(s.first, s.second));
        if (got != expect) errors.push_back("the outline is not class B's piece of the upper edges");
        const bool strip = p.outline.kind == rowtext::LineKind::Strip;
        if (strip != cell.InB(0)) errors.push_back("the outline is a line strip exactly when corner 0 is in class B");
        if (strip && (p.outline.slots.size() != 3 || p.outline.slots[1] != kSlotLevelB))
            errors.push_back("the outline strip must run through level point 0");
    }
    return errors;
}

// How many of the triangles hold p strictly inside; -1 when p lies too close
// to one of their edges to tell.
int Coverage(Vec p, const std::vector<std::array<int, 3>>& tris, const Geometry& g) {
    int count = 0;
    for (const auto& t : tris) {
        const Vec a = g.slot[t[0]], b = g.slot[t[1]], c = g.slot[t[2]];
        const double area = Cross(a, b, c);
        if (std::fabs(area) < 1e-9) continue;  // no interior
        const double l0 = Cross(p, b, c) / area, l1 = Cross(a, p, c) / area, l2 = Cross(a, b, p) / area;
        const double m = std::min({l0, l1, l2});
        if (m > 1e-7) {
            ++count;
        } else if (m > -1e-7) {
            return -1;
        }
    }
    return count;
}

enum class Region { A, Band, B, Unsure };

Region Classify(double z, const Geometry& g) {
    const double la = 33.0 * g.levelA, lb = 33.0 * g.levelB;
    if (std::fabs(z - la) < 1e-6 || std::fabs(z - lb) < 1e-6) return Region::Unsure;
    if (z < la) return Region::A;
    if (z >= lb) return Region::B;
    return Region::Band;
}

std::vector<std::string> CheckMeasured(const PatternRowText& r, int cells, int samples, unsigned seed) {
    std::vector<std::string> errors;
    ParsedRow p;
    if (!Parse(r, &p, &errors)) return errors;
    const Cell cell = CellOf(r);
    Sampler s(seed);
    int checkedBand = 0, checkedOverlay = 0;

    for (int n = 0; n < cells && errors.empty(); ++n) {
        int h[4], la, lb;
        RandomCell(cell, s, h, &la, &lb);
        const Geometry g(cell, h, la, lb);
        auto uses = [&](const rowtext::Polygon& poly) {
            for (int v : poly.slots)
                if (!g.made[v]) return false;
            return true;
        };

        // Each triangle: its band part covers the band once and nothing of
        // either class's region.
        for (int t = 0; t < 2 && errors.empty(); ++t) {
            if (!uses(p.part[t])) {
                errors.push_back("a part uses a slot that is not made; " + DescribeCell(h, la, lb));
                break;
            }
            const auto tri = cell.Triangle(t);
            const Vec a = g.slot[tri[0]], b = g.slot[tri[1]], c = g.slot[tri[2]];
            if (std::fabs(Cross(a, b, c)) < 0.5) continue;  // seen edge-on
            const auto tris = p.part[t].Triangles();
            for (int i = 0; i < samples; ++i) {
                const auto w = s.Barycentric();
                const Vec q{w[0] * a.x + w[1] * b.x + w[2] * c.x, w[0] * a.y + w[1] * b.y + w[2] * c.y};
                const double z = w[0] * g.raise[tri[0]] + w[1] * g.raise[tri[1]] + w[2] * g.raise[tri[2]];
                const Region region = Classify(z, g);
                const int cover = Coverage(q, tris, g);
                if (region == Region::Unsure || cover < 0) continue;
                ++checkedBand;
                const int want = region == Region::Band ? 1 : 0;
                if (cover != want) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf,
                                  "%s triangle: point (%.2f, %.2f) in %s is covered %d times by its part; ",
                                  t == 0 ? "first" : "second", q.x, q.y,
                                  region == Region::Band ? "the band" : "a class region", cover);
                    errors.push_back(buf + DescribeCell(h, la, lb));
                    break;
                }
            }
        }

        // Overlay: class B's region, taken in the ground plane and lifted to
        // class B's level, covered exactly once.
        if (errors.empty() && !uses(p.overlay)) errors.push_back("the overlay uses a slot that is not made");
        if (!errors.empty()) break;
        const auto overlay = p.overlay.Triangles();
        const int lone = cell.LoneBCornerOnDiagonal();
        std::vector<std::array<int, 3>> sliver;
        if (lone >= 0) {
            std::vector<int> edgeCrossings;
            for (int side = 0; side < 4; ++side)
                if (cell.CrossB(side)) edgeCrossings.push_back(kSlotCrossB + side);
            sliver.push_back({kSlotCrossB + kSideDiagonal, edgeCrossings[0], edgeCrossings[1]});
        }
        for (int i = 0; i < 2 * samples; ++i) {
            const auto tri = cell.Triangle(i & 1);
            const auto w = s.Barycentric();
            Vec plan{0, 0};
            double z = 0;
            for (int k = 0; k < 3; ++k) {
                plan.x += w[k] * kCornerOffset[tri[k]].x;
                plan.y += w[k] * kCornerOffset[tri[k]].y;
                z += w[k] * g.raise[tri[k]];
            }
            const Vec q{plan.x, plan.y - 33.0 * lb};
            const Region region = Classify(z, g);
            const int cover = Coverage(q, overlay, g);
            if (region == Region::Unsure || cover < 0) continue;
            ++checkedOverlay;
            if (region == Region::B) {
                if (cover == 1) continue;
            } else if (cover == 0) {
                continue;
            } else if (!sliver.empty() && cover <= 2) {
                // The drawn pair of triangles may reach past a region that
                // bends inward at the diagonal crossing, but only there.
                const int inSliver = Coverage(q, sliver, g);
                if (inSliver == 1) continue;
                if (inSliver < 0) continue;
            }
            char buf[160];
            std::snprintf(buf, sizeof buf, "overlay: point (%.2f, %.2f) %s class B's region is covered %d times; ",
                          q.x, q.y, region == Region::B ? "inside" : "outside", cover);
            errors.push_back(buf + DescribeCell(h, la, lb));
            break;
        }
    }
    if (errors.empty() && (checkedBand == 0 || checkedOverlay == 0))
        errors.push_back("no sample point could be classified");
    return errors;
}

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += "\n  " + s;
    return out;
}

// ---------------------------------------------------------------------------

TEST(TwoClassRows, MixedTableHoldsEachCodeWithABaseCornerOncePerSplitInOrder) {
    std::set<unsigned> codes;
    const size_t n = std::size(mesher::kTwoClassRowsMixed);
    ASSERT_EQ(n % 2, 0u);
    for (size_t i = 0; i < n; i += 2) {
        const auto& r0 = mesher::kTwoClassRowsMixed[i];
        const auto& r1 = mesher::kTwoClassRowsMixed[i + 1];
        SCOPED_TRACE(RowName(r0));
        EXPECT_EQ(r0.code, r1.code);
        EXPECT_EQ(r0.split, 0);
        EXPECT_EQ(r1.split, 1);
        EXPECT_TRUE(codes.insert(r0.code).second) << "code listed twice";
    }
    std::set<unsigned> expect;
    for (unsigned a = 1; a < 16; ++a)
        for (unsigned b = 1; b < 16; ++b)
            if ((a & b) == 0 && (a | b) != 0xF) expect.insert(a * 16 + b);
    EXPECT_EQ(codes, expect);
}

TEST(TwoClassRows, FullTableHoldsEachCodeCoveringAllCornersOncePerSplit) {
    std::set<std::pair<unsigned, int>> rows;
    for (const auto& r : mesher::kTwoClassRowsFull) {
        SCOPED_TRACE(RowName(r));
        EXPECT_EQ((r.code >> 4) | (r.code & 0xF), 0xFu);
        EXPECT_EQ((r.code >> 4) & (r.code & 0xF), 0u);
        EXPECT_TRUE(rows.insert({r.code, r.split}).second) << "row listed twice";
    }
    EXPECT_EQ(rows.size(), 28u);
}

TEST(TwoClassRows, SlotsAndSegmentsAreThoseTheMasksImply) {
    for (const auto& ref : AllRows()) {
        const auto errors = CheckStructure(*ref.row);
        EXPECT_TRUE(errors.empty()) << ref.table << " " << RowName(*ref.row) << Join(errors);
    }
}

TEST(TwoClassRows, PartsTileTheBandAndTheOverlayCoversClassB) {
    unsigned seed = 1;
    for (const auto& ref : AllRows()) {
        const auto errors = CheckMeasured(*ref.row, 300, 48, seed++);
        EXPECT_TRUE(errors.empty()) << ref.table << " " << RowName(*ref.row) << Join(errors);
    }
}

// The checks must reject the faults a transcription or a derivation makes.
TEST(TwoClassRows, ChecksRejectBrokenRows) {
    struct Broken {
        PatternRowText row;
        bool structural;  // caught without measuring
        const char* fault;
    };
    const Broken broken[] = {
        {{0x34, 0, "5 7 18 19 8", "list 8-3-7", "7-3", "fan 8-5-18-19-3", "none", "list 19-24-18", "none"}, true,
         "diagonal crossing made at the same level"},
        {{0x34, 0, "5 7 18 19 (8)", "list 8-3-6", "7-3", "fan 8-5-18-19-3", "none", "list 19-24-18", "none"}, true,
         "crossing of another edge"},
        {{0x38, 0, "5 7 19 20 21 (8)", "strip 7-21-8-20", "20-7", "fan 21-19-2-5-8", "none", "strip 21-20-19-25",
          "25-20"},
         false, "strip in the wrong order (folded)"},
        {{0x38, 0, "5 7 19 20 21 (8)", "strip 7-20-8-21", "20-7", "fan 21-2-19-5-8", "none", "strip 21-20-19-25",
          "25-20"},
         false, "fan in the wrong order"},
        {{0x58, 1, "4 5 6 7 19 20", "strip 7-20-6-19", "none", "list 4-5-1", "4-1, 7-20", "list 20-25-19", "25-20"},
         true, "segment with the wrong triangle"},
        {{0x68, 0, "4 6 19 20 21 (8)", "fan 0-20-21-8-4", "20-0, 0-4", "strip 21-19-8-6", "none",
          "strip 21-20-19-25", "25-20"},
         true, "joined segments as a list"},
        {{0x16, 0, "4 7 17 19 21", "fan 4-7-3-21-17", "7-3, 4-17", "list 21-3-19", "none", "fan 21-19-24-23-17",
          "none"},
         true, "outline missing"},
        {{0x16, 0, "4 7 17 19 21", "fan 4-7-3-21-17", "7-3, 4-17", "list 21-3-19", "none", "fan 21-24-19-23-17",
          "17-23"},
         false, "overlay fan crossing itself"},
        {{0x1A, 1, "4 7 (8) 17 18 19 20", "fan 8-7-20-19-2", "7-20", "fan 4-8-2-18-17", "4-17",
          "fan 20-25-19-17-18-23", "25-20, 17-23"},
         false, "two separate overlay pieces drawn as one fan"},
        {{0x12, 0, "4 7 17 18 21", "fan 17-4-7-3-21", "3-7, 4-17", "strip 21-3-18-2", "none", "strip 17-21-18-23",
          "17-23"},
         false, "overlay quadrilateral split the wrong way round"},
        {{0x12, 1, "4 7 (8) 17 18", "strip 8-7-2-3", "7-3", "fan 17-4-18-8-2", "4-17", "list 17-18-23", "17-23"},
         false, "strip written as a fan"},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.fault);
        const auto structural = CheckStructure(b.row);
        if (b.structural) {
            EXPECT_FALSE(structural.empty());
        } else {
            EXPECT_TRUE(structural.empty()) << Join(structural);
            EXPECT_FALSE(CheckMeasured(b.row, 300, 48, 7).empty());
        }
    }
}

}  // namespace
