#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>

#include "mesher_fixture.h"

namespace {

using namespace mesher_test;
using mesher::CompiledRow;

// "P5:0:7-3-4-1" for a polygon (primitive, triangle, slots), "L2:7-3-4-1"
// for a line draw.
std::string Describe(const Call& c)
{
    std::ostringstream s;
    s << (c.line ? "L" : "P") << c.primitive << ":";
    if (!c.line) s << c.triangle << ":";
    for (size_t k = 0; k < c.indices.size(); ++k) s << (k ? "-" : "") << c.indices[k];
    return s.str();
}

std::string Describe(const RecordingView& v)
{
    std::string out;
    for (const Call& c : v.calls) out += (out.empty() ? "" : " ") + Describe(c);
    return out;
}

TEST(CellBuilders, MainPassCellWithOneLowCorner)
{
    // Heights 0, 16, 16, 16 in the main pass: class A is the ground below
    // level 2 (height 8), so corner 0 alone is in it.
    CellSetup cell;
    cell.Set({0, 16, 16, 16}, 0, 2, 12);
    ASSERT_EQ(cell.ctx.m_byMaskA, 0x1);
    ASSERT_EQ(cell.ctx.m_byMaskB, 0);
    EXPECT_TRUE(cell.Draw());
    // Band only (class A never gets an overlay), grid lines on the upper edges.
    EXPECT_EQ(Describe(cell.view), "P5:0:7-3-4-1 L2:7-3-4-1 P4:1:3-2-1");
    // Crossings half way along edges 0-1 and 3-0.
    float x0, y0, x1, y1, x3, y3;
    RaisedCorner(cell.heights, 0, x0, y0);
    RaisedCorner(cell.heights, 1, x1, y1);
    RaisedCorner(cell.heights, 3, x3, y3);
    const CellVertex* v = cell.view.calls[0].vertices.data();
    EXPECT_NEAR(v[4].x, (x0 + x1) / 2, 1e-3f);
    EXPECT_NEAR(v[4].y, (y0 + y1) / 2, 1e-3f);
    EXPECT_NEAR(v[7].x, (x0 + x3) / 2, 1e-3f);
    EXPECT_NEAR(v[7].y, (y0 + y3) / 2, 1e-3f);
    // Shade bytes: corners by height, crossings and level points 4 x level.
    EXPECT_EQ(cell.view.calls[0].shade[0], 0);
    EXPECT_EQ(cell.view.calls[0].shade[1], 16);
    EXPECT_EQ(cell.view.calls[0].shade[4], 8);
    EXPECT_EQ(cell.view.calls[0].shade[12], 8);

    // The 0-2 split cuts the diagonal too: crossing 8 half way from corner 0 to 2.
    cell.Set({0, 16, 16, 16}, 1, 2, 12);
    cell.Draw();
    EXPECT_EQ(Describe(cell.view), "P5:0:8-7-2-3 L2:3-7 P5:1:8-2-4-1 L2:4-1");
    float x2, y2;
    RaisedCorner(cell.heights, 2, x2, y2);
    v = cell.view.calls[0].vertices.data();
    EXPECT_NEAR(v[8].x, (x0 + x2) / 2, 1e-3f);
    EXPECT_NEAR(v[8].y, (y0 + y2) / 2, 1e-3f);
    // The crossing's texture (base class 0): half way along edge 0-1 at (0.5, 1/64) in the cell.
    EXPECT_NEAR(v[4].u0 * 8.0f, 0.5f, 1e-5f);
    EXPECT_NEAR(v[4].v0 * 4.0f, 1.0f / 64.0f, 1e-5f);
}

TEST(CellBuilders, ScreenTransformMovesEachUsedVertexOnceAndNeverAClassCorner)
{
    CellSetup cell;
    cell.Set({40, 0, 0, 0}, 0, -1, 8);  // class B at corner 0
    cell.view.originX = 7;
    cell.view.originY = -9;
    cell.ctx.m_fZoom = 0.5f;
    cell.Draw(TRUE, 0, FALSE, 100, 50);
    ASSERT_EQ(Describe(cell.view), "P5:0:7-3-4-1 L2:7-3-4-1 P4:1:3-2-1 P4:-3:9-7-4 L3:7-9-4");
    const CellVertex* v = cell.ctx.m_aVertex;
    // Corner 1 is moved once: (x + X) * zoom + origin.
    EXPECT_FLOAT_EQ(v[1].x, (63.0f + 100.0f) * 0.5f + 7.0f);
    EXPECT_FLOAT_EQ(v[1].y, (19.0f + 50.0f) * 0.5f - 9.0f);
    // Level point 0 at level 8 (264 pixels up) moved for the overlay.
    EXPECT_FLOAT_EQ(v[9].x, (25.0f + 100.0f) * 0.5f + 7.0f);
    EXPECT_FLOAT_EQ(v[9].y, (0.0f - 264.0f + 50.0f) * 0.5f - 9.0f);
    // The class corner 0 stays where the frame put it.
    EXPECT_FLOAT_EQ(v[0].x, 25.0f);
    EXPECT_FLOAT_EQ(v[0].y, -330.0f);
    // Level points outside the class are not moved.
    EXPECT_FLOAT_EQ(v[10].x, 63.0f);
}

TEST(CellBuilders, LinesTakeTheLineColourAndOutlinesTheShadeOfTheLevel)
{
    CellSetup cell;
    cell.Set({40, 0, 0, 0}, 0, -1, 8);
    cell.Draw();
    const auto lines = cell.view.Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (WORD k : lines[0]->indices) EXPECT_EQ(lines[0]->vertices[k].diffuse, kLineColour) << k;
    EXPECT_EQ(lines[1]->primitive, D3DPT_LINESTRIP);
    for (WORD k : lines[1]->indices) EXPECT_EQ(lines[1]->vertices[k].diffuse, ShadeColour(32)) << k;
    // The overlay polygon is untextured at triangle index -3 with the vertex count 13.
    const auto polys = cell.view.Polygons();
    EXPECT_EQ(polys.back()->triangle, CELL_TRIANGLE_OVERLAY);
    EXPECT_EQ(polys.back()->vertexCount, 13);
}

TEST(CellBuilders, SingleClassCases)
{
    struct Case {
        const char* what;
        std::array<int, 4> h;
        int split;
        int levelA, levelB;
        BOOL overlay, grid, levelGrid;
        int32_t flag0, flag1;
        const char* expect;
    };
    const Case cases[] = {
        {"flag 0 removes the first part and its lines, not the overlay", {40, 0, 0, 0}, 0, -1, 8, TRUE, TRUE, FALSE,
         0, 1, "P4:1:3-2-1 P4:-3:9-7-4 L3:7-9-4"},
        {"flag 0 on the second triangle of the 0-2 split takes edge 0-1's line", {40, 0, 0, 0}, 1, -1, 8, TRUE, TRUE,
         FALSE, 1, 0, "P5:0:8-7-2-3 L2:3-7 P5:-3:7-8-9-4 L3:7-9-4"},
        {"grid off, level grid on: outline only", {40, 0, 0, 0}, 0, -1, 8, TRUE, FALSE, TRUE, 1, 1,
         "P5:0:7-3-4-1 P4:1:3-2-1 P4:-3:9-7-4 L3:7-9-4"},
        {"both switches off: no lines", {40, 0, 0, 0}, 0, -1, 8, TRUE, FALSE, FALSE, 1, 1,
         "P5:0:7-3-4-1 P4:1:3-2-1 P4:-3:9-7-4"},
        {"overlay switch off: band only", {40, 0, 0, 0}, 0, -1, 8, FALSE, TRUE, TRUE, 1, 1,
         "P5:0:7-3-4-1 L2:7-3-4-1 P4:1:3-2-1"},
        {"0xF: overlay only", {40, 44, 48, 33}, 0, -1, 8, TRUE, TRUE, FALSE, 1, 1, "P5:-3:9-12-10-11 L3:12-9-10"},
        {"0xF on the 0-2 split", {40, 44, 48, 33}, 1, -1, 8, TRUE, FALSE, TRUE, 0, 0, "P5:-3:9-12-10-11 L3:12-9-10"},
        {"0xF without the overlay draws nothing", {40, 44, 48, 33}, 0, -1, 8, FALSE, TRUE, TRUE, 1, 1, ""},
        {"0xF of class A draws nothing", {0, 4, 1, 2}, 0, 2, -1, TRUE, TRUE, TRUE, 1, 1, ""},
        {"0x4 (bottom corner): no outline, 1-3", {0, 0, 40, 0}, 0, -1, 8, TRUE, TRUE, TRUE, 1, 1,
         "P4:0:0-3-1 L3:3-0-1 P5:1:3-6-1-5 P4:-3:6-11-5"},
        {"0x4: no outline, 0-2", {0, 0, 40, 0}, 1, -1, 8, TRUE, TRUE, TRUE, 1, 1,
         "P5:0:0-3-8-6 L2:3-0 P5:1:0-8-1-5 L2:0-1 P5:-3:8-6-5-11"},
        {"0x5 on 1-3: two overlay triangles", {40, 0, 40, 0}, 0, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P5:0:7-3-4-1 L2:3-7-4-1 P5:1:3-6-1-5 P4:-3:9-7-4-5-6-11 L3:7-9-4"},
        {"0x5 on 0-2: one six-sided fan", {40, 0, 40, 0}, 1, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P4:0:7-3-6 L2:3-7 P4:1:4-5-1 L2:4-1 P6:-3:9-7-6-11-5-4 L3:7-9-4"},
        {"0xA on 1-3: one six-sided fan", {0, 40, 0, 40}, 0, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P4:0:0-7-4 L3:7-0-4 P4:1:5-6-2 P6:-3:12-6-5-10-4-7 L2:12-7-4-10"},
        {"0xA on 0-2: two overlay triangles", {0, 40, 0, 40}, 1, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P5:0:7-6-0-2 L2:7-0 P5:1:0-2-4-5 L2:0-4 P4:-3:7-12-6-4-5-10 L2:12-7-4-10"},
        {"0xB on 1-3: the first triangle is all class", {40, 40, 0, 40}, 0, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P4:1:5-6-2 P6:-3:9-12-6-5-10 L3:12-9-10"},
        {"0xE on 1-3: the second triangle is all class", {0, 40, 40, 40}, 0, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P4:0:0-7-4 L3:7-0-4 P6:-3:11-10-4-7-12 L2:12-7-4-10"},
        {"0x7 on 0-2: the second triangle is all class", {40, 40, 40, 0}, 1, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P4:0:7-3-6 L2:3-7 P6:-3:10-9-7-6-11 L3:7-9-10"},
        {"0xD on 0-2: the first triangle is all class", {40, 0, 40, 40}, 1, -1, 8, TRUE, TRUE, FALSE, 1, 1,
         "P4:1:4-5-1 L2:4-1 P6:-3:12-11-5-4-9 L3:12-9-4"},
        {"class A alone never draws the overlay", {0, 20, 20, 20}, 0, 2, -1, TRUE, TRUE, TRUE, 1, 1,
         "P5:0:7-3-4-1 L2:7-3-4-1 P4:1:3-2-1"},
    };
    for (const Case& c : cases) {
        CellSetup cell;
        cell.Set(c.h, c.split, c.levelA, c.levelB);
        cell.flags[0] = c.flag0;
        cell.flags[1] = c.flag1;
        cell.view.grid = c.grid;
        cell.view.levelGrid = c.levelGrid;
        cell.Draw(c.overlay);
        EXPECT_EQ(Describe(cell.view), c.expect) << c.what;
    }
}

TEST(CellBuilders, TwoClassSwitchCombinations)
{
    // Code 0xE1: corners 1, 2, 3 below level A, corner 0 at or above level B.
    struct Case {
        const char* what;
        int split;
        bool sameLevel;
        BOOL overlay, grid, levelGrid;
        int32_t flag0, flag1;
        const char* expect;
    };
    const Case cases[] = {
        {"levels differ, all on", 0, false, TRUE, TRUE, FALSE, 1, 1,
         "P5:0:17-20-4-7 L2:7-20-17-4 P4:-3:22-20-17 L3:20-22-17"},
        {"same level: overlay and outline only", 0, true, TRUE, TRUE, FALSE, 1, 1, "P4:-3:22-20-17 L3:20-22-17"},
        {"same level without the overlay: nothing", 0, true, FALSE, TRUE, TRUE, 1, 1, ""},
        {"overlay off: band and its lines", 0, false, FALSE, TRUE, TRUE, 1, 1, "P5:0:17-20-4-7 L2:7-20-17-4"},
        {"level grid alone: outline, no grid lines", 0, false, TRUE, FALSE, TRUE, 1, 1,
         "P5:0:17-20-4-7 P4:-3:22-20-17 L3:20-22-17"},
        {"no switches: no lines", 0, false, TRUE, FALSE, FALSE, 1, 1, "P5:0:17-20-4-7 P4:-3:22-20-17"},
        {"second triangle holds no part: its zero flag changes nothing", 0, false, TRUE, TRUE, FALSE, 1, 0,
         "P5:0:17-20-4-7 L2:7-20-17-4 P4:-3:22-20-17 L3:20-22-17"},
        {"0-2 split, all on", 1, false, TRUE, TRUE, FALSE, 1, 1,
         "P5:0:21-20-8-7 L2:7-20 P5:1:21-8-17-4 L2:17-4 P5:-3:22-20-17-21 L3:20-22-17"},
        {"0-2 split, second flag 0 drops edge 0-1's segment only", 1, false, TRUE, TRUE, FALSE, 1, 0,
         "P5:0:21-20-8-7 L2:7-20 P5:-3:22-20-17-21 L3:20-22-17"},
        {"0-2 split, first flag 0", 1, false, TRUE, TRUE, FALSE, 0, 1,
         "P5:1:21-8-17-4 L2:17-4 P5:-3:22-20-17-21 L3:20-22-17"},
        {"0-2 split, same level", 1, true, TRUE, FALSE, TRUE, 1, 1, "P5:-3:22-20-17-21 L3:20-22-17"},
    };
    for (const Case& c : cases) {
        CellSetup cell;
        if (c.sameLevel)
            cell.Set({40, 0, 0, 0}, c.split, 8, 8);
        else
            cell.Set({40, 0, 0, 0}, c.split, 2, 8);
        ASSERT_EQ(cell.ctx.m_byMaskA * 16 + cell.ctx.m_byMaskB, 0xE1);
        cell.flags[0] = c.flag0;
        cell.flags[1] = c.flag1;
        cell.view.grid = c.grid;
        cell.view.levelGrid = c.levelGrid;
        cell.Draw(c.overlay);
        EXPECT_EQ(cell.ctx.m_bSameLevel, c.sameLevel ? 1 : 0) << c.what;
        EXPECT_EQ(Describe(cell.view), c.expect) << c.what;
        for (const Call& call : cell.view.calls) EXPECT_EQ(call.vertexCount, 26) << c.what;
    }
}

TEST(CellBuilders, TwoClassRowsWithOnePart)
{
    // 0x2D on the 0-2 split and 0xB4 on either split: one band polygon only.
    CellSetup cell;
    cell.Set({40, 0, 40, 40}, 1, 2, 8);  // A = corner 1, B = 0, 2, 3
    ASSERT_EQ(cell.ctx.m_byMaskA * 16 + cell.ctx.m_byMaskB, 0x2D);
    cell.Draw();
    EXPECT_EQ(Describe(cell.view), "P5:1:17-18-4-5 L2:17-4 P6:-3:17-22-25-24-18 L3:25-22-17");
    // 0xB4: no grid segments and no outline on either split.
    for (int split = 0; split < 2; ++split) {
        cell.Set({0, 0, 40, 0}, split, 2, 8);
        ASSERT_EQ(cell.ctx.m_byMaskA * 16 + cell.ctx.m_byMaskB, 0xB4);
        cell.view.levelGrid = TRUE;
        cell.Draw();
        EXPECT_TRUE(cell.view.Lines().empty()) << split;
    }
}

TEST(CellBuilders, CutCellChoosesTheBuilderAndTheBaseClass)
{
    CellSetup cell;
    // No mask: the view draws the cell itself.
    cell.Set({20, 20, 20, 20}, 0, 2, 8);
    EXPECT_FALSE(cell.Draw());
    EXPECT_TRUE(cell.view.calls.empty());

    // Base class: directional classes 2..5 turn with the rotation, the others
    // stay, a class the atlas does not know draws as class 0; the low-ground
    // pass always uses class 6.
    struct Turn { int landClass, rotation; BOOL lowGround; int expect; };
    const Turn turns[] = {
        {2, 0, FALSE, 2}, {2, 1, FALSE, 5}, {3, 1, FALSE, 2}, {5, 3, FALSE, 2}, {4, 2, FALSE, 2},
        {0, 3, FALSE, 0}, {1, 2, FALSE, 1}, {6, 1, FALSE, 6}, {7, 1, FALSE, 7}, {8, 3, FALSE, 8},
        {9, 1, FALSE, 0}, {255, 0, FALSE, 0}, {2, 1, TRUE, 6}, {0, 0, TRUE, 6},
    };
    for (const Turn& t : turns) {
        cell.Set({0, 16, 16, 16}, 0, 2, 12);
        cell.landCell[7] = static_cast<BYTE>(t.landClass);
        cell.Draw(TRUE, t.rotation, t.lowGround);
        EXPECT_EQ(cell.ctx.m_iBaseClass, t.expect) << t.landClass << " r" << t.rotation;
        // Corner 1's first texture pair carries the class's tile.
        float u = 63.0f / 64.0f, v = 1.0f / 64.0f;
        mesher::AddAtlasOffset(&u, &v, 0, t.expect, 0);
        EXPECT_FLOAT_EQ(cell.view.calls.at(0).vertices[1].u0, u);
        EXPECT_FLOAT_EQ(cell.view.calls.at(0).vertices[1].v0, v);
    }

    // Masks set by hand: a 0xF mask beside another draws nothing.
    cell.Set({0, 16, 16, 16}, 0, 2, 12);
    cell.ctx.m_byMaskA = 0xF;
    cell.ctx.m_byMaskB = 0x1;
    EXPECT_TRUE(cell.Draw());
    EXPECT_TRUE(cell.view.calls.empty());
    // Overlapping masks name no builder.
    cell.ctx.m_byMaskA = 0x3;
    cell.ctx.m_byMaskB = 0x1;
    cell.Draw();
    EXPECT_TRUE(cell.view.calls.empty());
    // Class B alone with all corners: the overlay.
    cell.Set({40, 40, 40, 40}, 0, -1, 8);
    cell.Draw(TRUE);
    EXPECT_EQ(Describe(cell.view), "P5:-3:9-12-10-11 L3:12-9-10");
    // Masks beyond four bits are refused.
    cell.Set({40, 0, 0, 0}, 0, -1, 8);
    cell.ctx.m_byMaskB = 0x11;
    cell.Draw(TRUE);
    EXPECT_TRUE(cell.view.calls.empty());
}

// A triangle that holds no part of the band is not looked up: its flag entry
// lies on a page that may not be read.
TEST(CellBuilders, TriangleWithoutPartIsNotLookedUp)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    char* base = static_cast<char*>(mem);
    // Entry 0 at the end of the first page, entry 1 at the start of the
    // second; the page of the triangle without a part is guarded.
    int32_t* flags = reinterpret_cast<int32_t*>(base + page - 4);
    flags[0] = flags[1] = 1;

    int checked = 0;
    auto run = [&](const CompiledRow& row, bool twoClass) {
        const bool noFirst = row.polygon[mesher::kDrawFirst].primitive == 0;
        const bool noSecond = row.polygon[mesher::kDrawSecond].primitive == 0;
        if (noFirst == noSecond) return;  // both or neither
        CellSetup cell;
        if (twoClass)
            cell.Set({0, 0, 0, 0}, row.split, 2, 8);
        else
            cell.Set({0, 0, 0, 0}, row.split, -1, 8);
        cell.ctx.m_byMaskA = twoClass ? row.code >> 4 : 0;
        cell.ctx.m_byMaskB = twoClass ? row.code & 0xF : row.code;
        ASSERT_EQ(mprotect(noSecond ? base + page : base, page, PROT_NONE), 0);
        cell.ctx.m_piTriangleFlags = flags;
        cell.Draw();
        ASSERT_EQ(mprotect(base, 2 * page, PROT_READ | PROT_WRITE), 0);
        EXPECT_EQ(cell.view.Polygons().size(), 2u) << std::hex << row.code << " split " << row.split;
        ++checked;
    };
    for (const CompiledRow& row : mesher::SingleClassRows()) run(row, false);
    for (const CompiledRow& row : mesher::TwoClassRows()) run(row, true);
    EXPECT_GE(checked, 4 + 8);
    munmap(mem, 2 * page);
}

// ---- visitors ----

std::vector<Call> g_visits;
int g_hitAt = -1;

int RecordVisit(int primitive, int triangle, const BYTE* shade, const CellVertex* vertices, const WORD* indices,
                int vertexCount, int primitiveCount, int, int, float)
{
    Call c;
    c.primitive = primitive;
    c.triangle = triangle;
    c.vertexCount = vertexCount;
    c.count = primitiveCount;
    c.indices.assign(indices, indices + RecordingView::IndexCount(primitive, primitiveCount));
    for (int k = 0; k < vertexCount; ++k) {
        c.vertices[k] = vertices[k];
        c.shade[k] = shade[k];
    }
    g_visits.push_back(c);
    return static_cast<int>(g_visits.size()) - 1 == g_hitAt ? 7 : 0;
}

TEST(CellVisitors, VisitExactlyTheBuildersPolygonsInOrder)
{
    std::mt19937 rng(1234);
    for (int mask = 1; mask <= 0xF; ++mask) {
        for (int split = 0; split < 2; ++split) {
            for (int variant = 0; variant < 8; ++variant) {
                std::array<int, 4> h{};
                int level = 0;
                SingleClassHeights(rng, mask, split, true, h, level);
                CellSetup cell;
                cell.Set(h, split, -1, level);
                ASSERT_EQ(cell.ctx.m_byMaskB, mask);
                cell.flags[0] = variant & 1;
                cell.flags[1] = (variant >> 1) & 1;
                cell.view.originX = 17;
                cell.view.originY = -40;
                cell.ctx.m_fZoom = 0.75f;
                const BOOL overlay = (variant & 4) ? TRUE : FALSE;
                cell.Draw(overlay, 0, FALSE, 380, 190);
                const auto drawn = cell.view.Polygons();

                CellSetup probe;
                probe.Set(h, split, -1, level);
                probe.flags[0] = cell.flags[0];
                probe.flags[1] = cell.flags[1];
                probe.view.originX = 17;
                probe.view.originY = -40;
                probe.ctx.m_fZoom = 0.75f;
                probe.ctx.m_bOverlay = overlay;
                probe.ctx.m_pLevelQuad = probe.quadB;
                g_visits.clear();
                g_hitAt = -1;
                EXPECT_EQ(mesher::VisitCellPattern(probe.ctx, level, mask, 380, 190, 0, 0, RecordVisit), 0);
                EXPECT_TRUE(probe.view.calls.empty());
                ASSERT_EQ(g_visits.size(), drawn.size()) << mask << "/" << split << "/" << variant;
                for (size_t k = 0; k < drawn.size(); ++k) {
                    EXPECT_EQ(Describe(g_visits[k]), Describe(*drawn[k])) << mask << "/" << split;
                    EXPECT_EQ(g_visits[k].vertexCount, 13);
                    for (WORD i : drawn[k]->indices) {
                        EXPECT_FLOAT_EQ(g_visits[k].vertices[i].x, drawn[k]->vertices[i].x) << mask << " slot " << i;
                        EXPECT_FLOAT_EQ(g_visits[k].vertices[i].y, drawn[k]->vertices[i].y) << mask << " slot " << i;
                    }
                }
                // A hit at the first polygon stops the visit there.
                if (!drawn.empty()) {
                    g_visits.clear();
                    g_hitAt = 0;
                    EXPECT_EQ(mesher::VisitCellPattern(probe.ctx, level, mask, 380, 190, 0, 0, RecordVisit), 7);
                    EXPECT_EQ(g_visits.size(), 1u);
                }
            }
        }
    }
}

TEST(CellVisitors, HitTestFollowsTheDrawnPolygons)
{
    // Class B at corner 0 (40, others 0) at level 8 on the 1-3 split.
    CellSetup cell;
    cell.Set({40, 0, 0, 0}, 0, -1, 8);
    cell.ctx.m_pLevelQuad = cell.quadB;
    auto visit = [&](BOOL overlay, int px, int py) {
        cell.ctx.m_bOverlay = overlay;
        return mesher::VisitCellPattern(cell.ctx, 8, 0x1, 0, 0, px, py, mesher::HitTestPolygon);
    };
    // Inside the second triangle, well below the cut.
    EXPECT_EQ(visit(FALSE, 38, 30), 1);
    // Near the top corner at the cut level: only the overlay is there.
    EXPECT_EQ(visit(FALSE, 25, -262), 0);
    EXPECT_EQ(visit(TRUE, 25, -262), 1);
    // A zero flag makes the triangle unpickable.
    cell.flags[1] = 0;
    EXPECT_EQ(visit(TRUE, 38, 30), 0);
    cell.flags[1] = 1;
    // 0xF with the overlay clear answers 0, with it set the face is pickable.
    cell.Set({40, 40, 40, 40}, 0, -1, 8);
    cell.ctx.m_pLevelQuad = cell.quadB;
    cell.ctx.m_bOverlay = FALSE;
    EXPECT_EQ(mesher::VisitCellPattern(cell.ctx, 8, 0xF, 0, 0, 31, -250, mesher::HitTestPolygon), 0);
    cell.ctx.m_bOverlay = TRUE;
    EXPECT_EQ(mesher::VisitCellPattern(cell.ctx, 8, 0xF, 0, 0, 31, -250, mesher::HitTestPolygon), 1);
    // Mask 0 answers 0.
    EXPECT_EQ(mesher::VisitCellPattern(cell.ctx, 8, 0, 0, 0, 31, -250, mesher::HitTestPolygon), 0);
}

}  // namespace

namespace {

// Every row, both families: each slot a draw uses is on the screen at its
// first use and moved exactly once; class corners and the second corner set
// stay put; shade bytes, corner texture copies and the highlight as the frame
// sets them.
TEST(CellBuilders, EveryRowMovesEachDrawnSlotOnceBeforeItsFirstUse)
{
    std::mt19937 rng(4321);
    const float kZoom = 0.5f;
    const int kX = 380, kY = 190, kOx = 13, kOy = -7;
    auto check = [&](const CompiledRow& row, bool twoClass) {
        std::array<int, 4> h{};
        int levelA = -1, levelB = 0;
        if (twoClass)
            TwoClassHeights(rng, row.code >> 4, row.code & 0xF, row.split, h, levelA, levelB);
        else
            SingleClassHeights(rng, row.code, row.split, true, h, levelB);
        const std::string name = std::to_string(row.code) + "/" + std::to_string(row.split);

        CellSetup plain;  // zoom 1, origin 0: the unmoved positions
        plain.Set(h, row.split, levelA, levelB);
        plain.Draw(TRUE);
        CellSetup moved;
        moved.Set(h, row.split, levelA, levelB);
        moved.ctx.m_fZoom = kZoom;
        moved.ctx.m_bHighlight = 1;
        moved.view.originX = kOx;
        moved.view.originY = kOy;
        moved.view.levelGrid = TRUE;
        moved.Draw(TRUE, 0, FALSE, kX, kY);
        ASSERT_FALSE(moved.view.calls.empty()) << name;

        uint32_t used = 0;
        for (const Call& c : moved.view.calls) {
            for (WORD i : c.indices) {
                used |= 1u << i;
                // Already at its final place when first drawn.
                EXPECT_EQ(c.vertices[i].x, moved.ctx.m_aVertex[i].x) << name << " slot " << i;
                EXPECT_EQ(c.vertices[i].y, moved.ctx.m_aVertex[i].y) << name << " slot " << i;
            }
            if (c.line) continue;
            EXPECT_EQ(c.highlight, 1) << name;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(c.shade[k], h[k]) << name;
            if (twoClass) {
                for (int k = 0; k < 4; ++k) EXPECT_EQ(c.shade[13 + k], h[k]) << name;
                for (int k = 4; k <= 12; ++k) EXPECT_EQ(c.shade[k], 4 * levelA) << name;
                for (int k = 17; k <= 25; ++k) EXPECT_EQ(c.shade[k], 4 * levelB) << name;
            } else {
                for (int k = 4; k <= 12; ++k) EXPECT_EQ(c.shade[k], 4 * levelB) << name;
            }
        }
        const unsigned classCorners = twoClass ? row.code >> 4 | (row.code & 0xF) : row.code;
        for (int i = 0; i < (twoClass ? 26 : 13); ++i) {
            const CellVertex& a = plain.ctx.m_aVertex[i];
            const CellVertex& b = moved.ctx.m_aVertex[i];
            if (used & (1u << i)) {
                EXPECT_NEAR(b.x, (a.x + kX) * kZoom + kOx, 1e-3f) << name << " slot " << i;
                EXPECT_NEAR(b.y, (a.y + kY) * kZoom + kOy, 1e-3f) << name << " slot " << i;
            } else if (i < 4 || (i >= 13 && i < 17)) {
                EXPECT_EQ(b.x, a.x) << name << " slot " << i;
                EXPECT_EQ(b.y, a.y) << name << " slot " << i;
            }
            if (i < 4 && ((classCorners >> i) & 1u)) {
                EXPECT_FALSE(used & (1u << i)) << name << " class corner " << i;
            }
        }
        if (twoClass) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(moved.ctx.m_aVertex[13 + k].u0, moved.ctx.m_aVertex[k].u0) << name;
                EXPECT_EQ(moved.ctx.m_aVertex[13 + k].v1, moved.ctx.m_aVertex[k].v1) << name;
            }
            EXPECT_EQ(used & (0xFu << 9), 0u) << name << ": class A's level points are never drawn";
            EXPECT_EQ(used & (0xFu << 13), 0u) << name << ": the second corner set is never drawn";
        }
    };
    for (const CompiledRow& row : mesher::SingleClassRows()) check(row, false);
    for (const CompiledRow& row : mesher::TwoClassRows()) check(row, true);
}

}  // namespace

namespace {

// Masks that disagree with the heights: an edge whose corners rise alike runs
// parallel to its level edge, so the crossing finds no point, stays at the
// cell origin and is still textured and drawn there.
TEST(CellBuilders, CrossingWithoutIntersectionLandsOnTheCellOrigin)
{
    CellSetup cell;
    cell.Set({20, 20, 20, 20}, 0, -1, 8);
    cell.ctx.m_byMaskB = 0x1;  // corner 0 claimed above level 8 at height 20
    cell.view.originX = 5;
    cell.view.originY = 6;
    cell.ctx.m_fZoom = 2.0f;
    cell.Draw(TRUE, 0, FALSE, 100, 40);
    ASSERT_EQ(Describe(cell.view), "P5:0:7-3-4-1 L2:7-3-4-1 P4:1:3-2-1 P4:-3:9-7-4 L3:7-9-4");
    for (int slot : {4, 7}) {
        const CellVertex& v = cell.view.calls[0].vertices[slot];
        EXPECT_FLOAT_EQ(v.x, 100.0f * 2.0f + 5.0f) << slot;
        EXPECT_FLOAT_EQ(v.y, 40.0f * 2.0f + 6.0f) << slot;
        EXPECT_TRUE(std::isfinite(v.u0) && std::isfinite(v.v0) && std::isfinite(v.u1) && std::isfinite(v.v1));
    }
}

}  // namespace
