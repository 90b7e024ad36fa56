// Every two-class builder run on real cells under every combination of the
// switches that steer it, against what its row says: the draws in their
// order (first part, its segments, second part, its segments, overlay,
// outline), each with its primitive, triangle index, slot order and counts;
// the flag guards, the same-level rule and the overlay rule; every drawn slot
// at the screen position of the crossing it stands for, with the shade byte
// of its level and, for lines, the colour of its group; and the slots that no
// draw uses left where the frame put them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "mesher/cell_builders.h"
#include "mesher/cell_geometry.h"
#include "mesher_fixture.h"
#include "two_class_oracle.h"

namespace {

using namespace twoclass;
using mesher_test::Call;
using mesher_test::RecordingView;

constexpr int kFirstShape = 6;  // m_iTriangle: the flag table is read at 6 and 7
constexpr int kX = 380, kY = 190;
constexpr float kZoom = 0.75f;
constexpr int kOriginX = 17, kOriginY = -40;

// count is the number of primitives, as in a Direct3D draw call, not the number of slots. The
// outline field does not enter the text comparison; it only picks the colour a line's slots must
// carry.
struct Expected {
    bool line;
    int primitive;
    int triangle;  // polygons: shape index or CELL_TRIANGLE_OVERLAY
    int count;
    std::vector<int> slots;
    bool outline;  // lines: the overlay outline (else grid segments)
};

// Turns a draw into text so that two lists can be compared as strings and a mismatch can be read
// in the failure message. A strip of slots 7, 20, 8, 21 drawn for shape 6 becomes
// "P5/6x2:7-20-8-21". Lines leave the triangle index out, so it is not compared for them.
std::string Describe(bool line, int primitive, int triangle, int count, const std::vector<int>& slots) {
    std::ostringstream s;
    s << (line ? "L" : "P") << primitive;
    if (!line) s << "/" << triangle;
    s << "x" << count << ":";
    for (size_t k = 0; k < slots.size(); ++k) s << (k ? "-" : "") << slots[k];
    return s.str();
}

std::string Describe(const std::vector<Expected>& v) {
    std::string out;
    for (const auto& e : v) out += (out.empty() ? "" : " ") + Describe(e.line, e.primitive, e.triangle, e.count, e.slots);
    return out;
}

std::string Describe(const std::vector<Call>& v) {
    std::string out;
    for (const auto& c : v) {
        const std::vector<int> slots(c.indices.begin(), c.indices.end());
        out += (out.empty() ? "" : " ") + Describe(c.line, c.primitive, c.triangle, c.count, slots);
    }
    return out;
}

// A list takes three slots per triangle; a strip or fan gets one triangle from each slot after the
// second, so the five-slot fan 8-5-18-19-3 must be drawn with count 3. An absent polygon adds no
// draw.
void AddPolygon(std::vector<Expected>* out, const rowtext::Polygon& p, int triangle) {
    const int n = static_cast<int>(p.slots.size());
    switch (p.kind) {
    case rowtext::PolygonKind::None: return;
    case rowtext::PolygonKind::List: out->push_back({false, D3DPT_TRIANGLELIST, triangle, n / 3, p.slots, false}); return;
    case rowtext::PolygonKind::Strip: out->push_back({false, D3DPT_TRIANGLESTRIP, triangle, n - 2, p.slots, false}); return;
    case rowtext::PolygonKind::Fan: out->push_back({false, D3DPT_TRIANGLEFAN, triangle, n - 2, p.slots, false}); return;
    }
}

// Slots pair up in a list, giving n / 2 segments, and chain in a strip, giving n - 1. A row
// without lines matches neither kind and adds nothing.
void AddLines(std::vector<Expected>* out, const rowtext::Lines& l, bool outline) {
    const int n = static_cast<int>(l.slots.size());
    if (l.kind == rowtext::LineKind::List) out->push_back({true, D3DPT_LINELIST, 0, n / 2, l.slots, outline});
    if (l.kind == rowtext::LineKind::Strip) out->push_back({true, D3DPT_LINESTRIP, 0, n - 1, l.slots, outline});
}

struct Switches {
    bool sameLevel, overlay, grid, levelGrid;
    int32_t flag0, flag1;
    int highlight;
};

// The draws a row asks for under the switches.
std::vector<Expected> ExpectedDraws(const ParsedRow& p, const Switches& s) {
    std::vector<Expected> out;
    if (!s.sameLevel) {
        const int32_t flags[2] = {s.flag0, s.flag1};
        for (int t = 0; t < 2; ++t) {
            // Skipping here drops the part's grid segments along with its polygon, so a zero flag
            // silences both.
            if (p.part[t].kind == rowtext::PolygonKind::None || flags[t] == 0) continue;
            AddPolygon(&out, p.part[t], kFirstShape + t);
            if (s.grid) AddLines(&out, p.partLines[t], false);
        }
    }
    // The overlay depends neither on the same-level switch nor on the triangle flags, hence its
    // place outside the block above.
    if (s.overlay) {
        AddPolygon(&out, p.overlay, CELL_TRIANGLE_OVERLAY);
        // Either grid switch brings the outline, while the segments of the two parts answer to the
        // plain grid switch alone.
        if (s.grid || s.levelGrid) AddLines(&out, p.outline, true);
    }
    return out;
}

// Cell-local to screen: shift by the cell position, zoom, then add the view origin. Corner 0 at
// height 0, local (25, 0), lands at (405 * 0.75 + 17, 190 * 0.75 - 40) = (320.75, 102.5).
Vec Screen(Vec p) {
    return {(p.x + kX) * kZoom + kOriginX, (p.y + kY) * kZoom + kOriginY};
}

// Corner slots 0-3 and their second set 13-16 carry the corner's own height. Slots 4-12 belong to
// class A's level and 17 upward to class B's. Heights count four to a level, so with level B at 3
// slot 19 must have shade 12.
int ShadeOf(int slot, const int heights[4], int la, int lb) {
    if (slot < 4) return heights[slot];
    if (slot >= 13 && slot < 17) return heights[slot - 13];
    return slot < 13 ? 4 * la : 4 * lb;
}

constexpr float kSentinel = -9999.0f;

// Runs one row's builder on a cell with the given heights and switches and
// checks everything it drew and left; returns the first fault found.
std::string RunAndCheck(const PatternRowText& row, const ParsedRow& p, const int h[4], int la, int lb,
                        const Switches& s) {
    const Cell cell = CellOf(row);
    const Geometry g(cell, h, la, lb);

    mesher_test::CellSetup setup;
    setup.Set({h[0], h[1], h[2], h[3]}, row.split, la, lb);
    CellMeshContext& ctx = setup.ctx;
    // The expectations come from the row's masks, so they only hold if the context derived the
    // same masks from these heights.
    if (ctx.m_byMaskA != cell.maskA || ctx.m_byMaskB != cell.maskB) return "heights do not give the row's masks";
    // Eight entries make the two shape indices, 6 and 7, the last ones in the table.
    int32_t flags[8] = {};
    flags[kFirstShape] = s.flag0;
    flags[kFirstShape + 1] = s.flag1;
    ctx.m_piTriangleFlags = flags;
    ctx.m_iTriangle = kFirstShape;
    ctx.m_fZoom = kZoom;
    ctx.m_bHighlight = s.highlight;
    ctx.m_bOverlay = s.overlay;
    ctx.m_bSameLevel = s.sameLevel;
    ctx.m_pLevelQuad = ctx.m_pLevelQuadA;
    ctx.m_pLevelQuad2 = ctx.m_pLevelQuadB;
    for (int k = 0; k < 4; ++k) ctx.m_abyShade[k] = ctx.m_abyShade[13 + k] = static_cast<BYTE>(h[k]);
    // Slots 4-8 are class A's crossings. Marking them beforehand shows afterwards whether the call
    // wrote them.
    for (int k = 4; k <= 8; ++k) ctx.m_aVertex[k].x = ctx.m_aVertex[k].y = kSentinel;
    RecordingView& view = setup.view;
    view.originX = kOriginX;
    view.originY = kOriginY;
    view.grid = s.grid;
    view.levelGrid = s.levelGrid;

    mesher::DrawCellPattern2(ctx, kX, kY);

    const auto want = ExpectedDraws(p, s);
    // Once the texts agree, both lists have the same length and order, so the loop below can pair
    // want[n] with calls[n].
    if (Describe(want) != Describe(view.calls))
        return "draws " + Describe(view.calls) + ", the row gives " + Describe(want);

    char buf[200];
    for (size_t n = 0; n < want.size(); ++n) {
        const Call& c = view.calls[n];
        if (c.vertexCount != 26) return "a draw without all 26 slots";
        if (!c.line && c.highlight != s.highlight) return "polygon drawn without the cell's highlight";
        for (WORD i : c.indices) {
            // Only slots the draw indexes are compared; the other entries of the 26 may hold
            // unscreened positions or the sentinel.
            const Vec at = Screen(g.slot[i]);
            if (std::fabs(c.vertices[i].x - at.x) > 0.02 || std::fabs(c.vertices[i].y - at.y) > 0.02) {
                std::snprintf(buf, sizeof buf, "slot %d drawn at (%.3f, %.3f), belongs at (%.3f, %.3f)", i,
                              c.vertices[i].x, c.vertices[i].y, at.x, at.y);
                return buf;
            }
            if (!c.line && c.shade[i] != ShadeOf(i, h, la, lb)) {
                std::snprintf(buf, sizeof buf, "slot %d drawn with shade %d, its level gives %d", i, c.shade[i],
                              ShadeOf(i, h, la, lb));
                return buf;
            }
            const D3DCOLOR colour = want[n].outline ? mesher_test::ShadeColour(static_cast<BYTE>(4 * lb))
                                                    : mesher_test::kLineColour;
            if (c.line && c.vertices[i].diffuse != colour) {
                std::snprintf(buf, sizeof buf, "line slot %d has colour %08X, not %08X", i, c.vertices[i].diffuse,
                              colour);
                return buf;
            }
        }
    }

    // Slots no draw needs stay where the frame put them.
    auto unmoved = [&](int slot, Vec at) {
        // Compares with cell-local positions, without Screen, because an untouched slot has been
        // neither zoomed nor shifted.
        return std::fabs(ctx.m_aVertex[slot].x - at.x) < 1e-3 && std::fabs(ctx.m_aVertex[slot].y - at.y) < 1e-3;
    };
    for (int k = 0; k < 4; ++k) {
        // Base corners are exempt, since they bound the band and may be moved to the screen for
        // drawing.
        if (!cell.IsBase(k) && !unmoved(k, g.slot[k])) return "a class corner was moved";
        if (!unmoved(13 + k, g.slot[k])) return "a corner of class B's set was moved";
        const Vec levelA{kCornerOffset[k].x, kCornerOffset[k].y - 33.0 * la};
        if (!unmoved(9 + k, levelA)) return "a level point of class A was touched";
        // Even with the overlay on, only the level points of class B's own corners may move.
        const bool overlayUses = s.overlay && cell.InB(k);
        if (!overlayUses && !unmoved(kSlotLevelB + k, g.slot[kSlotLevelB + k]))
            return "a level point of class B was moved without the overlay";
    }
    // Class B's crossings are made and moved on every call.
    for (int side = 0; side < 5; ++side) {
        if (!cell.CrossB(side)) continue;
        const int slot = kSlotCrossB + side;
        const Vec at = Screen(g.slot[slot]);
        if (std::fabs(ctx.m_aVertex[slot].x - at.x) > 0.02 || std::fabs(ctx.m_aVertex[slot].y - at.y) > 0.02)
            return "class B's crossing " + std::to_string(slot) + " is not at its screen position";
    }
    // RandomCell always puts level B above level A, so this case rests on the switch alone, not on
    // equal levels.
    if (s.sameLevel && (ctx.m_aVertex[8].x != kSentinel || ctx.m_aVertex[8].y != kSentinel))
        return "class A's diagonal crossing made while the levels are the same";
    return "";
}

TEST(TwoClassBuilders, EveryRowDrawsWhatItSaysUnderEverySwitch) {
    // A fixed seed gives the same cells on each run, so a reported fault can be repeated.
    Sampler rng(20261214);
    int runs = 0;
    for (const auto& ref : AllRows()) {
        const PatternRowText& row = *ref.row;
        std::vector<std::string> errors;
        ParsedRow p;
        ASSERT_TRUE(Parse(row, &p, &errors)) << RowName(row);
        const Cell cell = CellOf(row);
        for (int combo = 0; combo < 64; ++combo) {
            // Six bits give the 64 combinations; the highlight follows combo % 3 instead of
            // doubling them. Combo 38 (binary 100110) sets overlay, grid and the second flag, with
            // no highlight.
            const Switches s{(combo & 1) != 0, (combo & 2) != 0, (combo & 4) != 0, (combo & 8) != 0,
                             (combo >> 4) & 1, (combo >> 5) & 1, combo % 3 == 0 ? 1 : 0};
            int h[4], la, lb;
            RandomCell(cell, rng, h, &la, &lb);
            const std::string fault = RunAndCheck(row, p, h, la, lb, s);
            ++runs;
            EXPECT_EQ(fault, "") << ref.table << " " << RowName(row) << " " << DescribeCell(h, la, lb)
                                 << " same level " << s.sameLevel << " overlay " << s.overlay << " grid " << s.grid
                                 << " level grid " << s.levelGrid << " flags " << s.flag0 << s.flag1;
            // One fault per row is enough; the remaining combinations would mostly repeat it.
            if (!fault.empty()) break;
        }
    }
    // Keeps the test from passing on empty or shortened tables, where the loop would check little
    // or nothing.
    EXPECT_GE(runs, 72 * 64);
}

}  // namespace
