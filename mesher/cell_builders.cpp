/*
 * Draws or hit-tests one terrain cell cut by one or two level classes, by interpreting constant
 * rows picked by corner mask and split. DrawCutCell sets the base class, overlay and level quads,
 * then DrawCellPattern or DrawCellPattern2 fills corners, level points and shade bytes and looks
 * up the row. RunRow and VisitRow share BuildBand, which computes crossings and moves vertices to
 * the screen in place, and then draw polygons or pass them to a callback. The state travels in the
 * CellMeshContext, so the vertices have to be placed afresh before another row runs.
 */
#include "mesher/cell_builders.h"

#include <array>
#include <cstddef>

#include "mesher/cell_geometry.h"
#include "mesher/single_class_rows.h"
#include "mesher/two_class_rows_full.h"
#if __has_include("mesher/two_class_rows_mixed.h")
#include "mesher/two_class_rows_mixed.h"
// Without the mixed rows header the macro stays undefined, kMixedCount is 0 and the two-class
// table holds the full rows alone.
#define TB_MESHER_HAVE_MIXED_ROWS 1
#endif

namespace mesher {
namespace {

constexpr auto kSingleRows = CompileRows(kSingleClassRows, false);
constexpr auto kFullRows = CompileRows(kTwoClassRowsFull, true);
#ifdef TB_MESHER_HAVE_MIXED_ROWS
constexpr auto kMixedRows = CompileRows(kTwoClassRowsMixed, true);
constexpr std::size_t kMixedCount = kMixedRows.size();
#else
constexpr std::size_t kMixedCount = 0;
#endif

// Puts the full rows first and the mixed rows after them, so the positions IndexRows stores refer
// to this joined order.
constexpr std::array<CompiledRow, kFullRows.size() + kMixedCount> JoinTwoClassRows()
{
    std::array<CompiledRow, kFullRows.size() + kMixedCount> out{};
    std::size_t n = 0;
    for (const CompiledRow& r : kFullRows) out[n++] = r;
#ifdef TB_MESHER_HAVE_MIXED_ROWS
    for (const CompiledRow& r : kMixedRows) {
        // n grows with each mixed row, so a row is compared with the full rows and with the mixed
        // rows placed before it. Two rows may share a code as long as their splits differ.
        for (std::size_t j = 0; j < n; ++j)
            if (out[j].code == r.code && out[j].split == r.split) rowparse::Fail("a code and split is given twice");
        out[n++] = r;
    }
#endif
    return out;
}
constexpr auto kTwoRows = JoinTwoClassRows();

// Builds a direct lookup from code * 2 + split to the row's position, with -1 where no row exists.
// Code 0x12 with split 1 lands at 18 * 2 + 1 = 37. For a repeated key the later row would win.
template <std::size_t N, std::size_t Codes>
constexpr std::array<int16_t, Codes * 2> IndexRows(const std::array<CompiledRow, N>& rows)
{
    std::array<int16_t, Codes * 2> index{};
    for (auto& i : index) i = -1;
    for (std::size_t k = 0; k < N; ++k) index[rows[k].code * 2 + rows[k].split] = static_cast<int16_t>(k);
    return index;
}
constexpr auto kSingleIndex = IndexRows<kSingleRows.size(), 16>(kSingleRows);
constexpr auto kTwoIndex = IndexRows<kTwoRows.size(), 256>(kTwoRows);

// Every mask has both splits.
constexpr bool AllMasksPresent()
{
    // Starts at 1 because RowFor refuses mask 0, which has no corner set.
    for (int m = 1; m < 16; ++m)
        if (kSingleIndex[m * 2] < 0 || kSingleIndex[m * 2 + 1] < 0) return false;
    return true;
}
static_assert(AllMasksPresent(), "single-class rows: every mask needs both splits");

// A code may be missing altogether, but not for one split only. Whether a two-class cell finds a
// row therefore depends on its code and not on its diagonal.
constexpr bool SplitsPaired()
{
    for (int c = 0; c < 256; ++c)
        if ((kTwoIndex[c * 2] < 0) != (kTwoIndex[c * 2 + 1] < 0)) return false;
    return true;
}
static_assert(SplitsPaired(), "two-class rows: every code needs both splits");

// Reduces the diagonal to 0 or 1, since the split is added straight into the index and a larger
// value would reach the next code's entry.
inline int SplitOf(const CellMeshContext& ctx) { return ctx.m_iDiagonal != 0 ? 1 : 0; }

// Makes crossing `slot` (4..8 class A / single class, 17..21 class B): the
// edge of the corner set against the same edge of the class's level quad.
void MakeCrossing(CellMeshContext& ctx, int slot, int split, bool textured)
{
    // Class B crossings use the corner copies at 13..16 and the second level quad. Slot 19, for
    // example, is edge 19 - 17 = 2 of class B, just as slot 6 is edge 2 of class A.
    const bool classB = slot >= 17;
    const int first = classB ? 17 : 4;
    const int e = slot - first;
    int i = 0, j = 0;
    rowparse::EdgeCorners(e, split, i, j);
    CellVertex* v = ctx.m_aVertex;
    const CellVertex* corners = v + (classB ? 13 : 0);
    const float(*quad)[3] = classB ? ctx.m_pLevelQuad2 : ctx.m_pLevelQuad;
    CellVertex& n = v[slot];
    n.x = 0.0f;
    n.y = 0.0f;
    // Both lines are in cell coordinates, so the corners read here must not have been moved to the
    // screen yet. Without a level quad the crossing stays at 0, 0.
    if (quad)
        IntersectLines(corners[i].x, corners[i].y, corners[j].x, corners[j].y, quad[i][0], quad[i][1], quad[j][0],
                       quad[j][1], &n.x, &n.y);
    if (textured)
        SetEdgeVertexUV(j, i, e, ctx.m_iAtlasRow, ctx.m_iVariation, ctx.m_iBaseClass, corners, v + first, v + first);
}

// Moves slots to the screen once per cell: (x + X) * zoom + screen origin.
struct ScreenMover {
    // Bit k of `moved` stands for m_aVertex[k]. The positions are overwritten in place, so a slot
    // moved twice would be scaled and offset twice. One mover has to serve the whole run of a row,
    // because band and overlay can share slots.
    CellMeshContext& ctx;
    float fx, fy, ox, oy;
    uint32_t moved = 0;

    ScreenMover(CellMeshContext& c, int X, int Y) : ctx(c), fx(static_cast<float>(X)), fy(static_cast<float>(Y))
    {
        int sx = 0, sy = 0;
        if (ctx.m_pView) ctx.m_pView->GetCellScreenOrigin(&sx, &sy);
        ox = static_cast<float>(sx);
        oy = static_cast<float>(sy);
    }
    void Move(uint32_t slots)
    {
        slots &= ~moved;
        moved |= slots;
        const float zoom = ctx.m_fZoom;
        while (slots) {
            // Takes the lowest set bit, then clears it: slots 0b10010 handles vertex 1, then
            // vertex 4. With x = 0.5, X = 3, zoom 64 and origin 10, the result is 3.5 * 64 + 10 =
            // 234.
            int k = __builtin_ctz(slots);
            slots &= slots - 1;
            CellVertex& v = ctx.m_aVertex[k];
            v.x = (v.x + fx) * zoom + ox;
            v.y = (v.y + fy) * zoom + oy;
        }
    }
};

// A null flag array hides the band's triangles. The overlay does not ask here.
bool TriangleShown(const CellMeshContext& ctx, int triangle)
{
    return ctx.m_piTriangleFlags && ctx.m_piTriangleFlags[triangle] != 0;
}

void DrawPolygon(CellMeshContext& ctx, const CompiledRow& row, const CompiledDraw& d, int triangle)
{
    ctx.m_pView->DrawCellPolygons(d.primitive, triangle, ctx.m_abyShade, ctx.m_aVertex, d.indices,
                                  row.vertexCount, d.count, ctx.m_bHighlight);
}

void DrawGridLines(CellMeshContext& ctx, const CompiledRow& row, const CompiledDraw& d)
{
    const D3DCOLOR colour = ctx.m_pView->GetLineColour();
    // The line colour stays in the shared vertices after the call.
    for (int k = 0; k < d.indexCount; ++k) ctx.m_aVertex[d.indices[k]].diffuse = colour;
    ctx.m_pView->DrawCellLines(d.primitive, ctx.m_aVertex, row.vertexCount, d.indices, d.count);
}

// Unlike the grid lines, which have one colour, the outline takes each vertex's colour from its
// shade byte.
void DrawOutline(CellMeshContext& ctx, const CompiledRow& row, const CompiledDraw& d)
{
    for (int k = 0; k < d.indexCount; ++k) {
        const WORD slot = d.indices[k];
        ctx.m_aVertex[slot].diffuse = ctx.m_pView->GetShadeColour(ctx.m_abyShade[slot]);
    }
    ctx.m_pView->DrawCellLines(d.primitive, ctx.m_aVertex, row.vertexCount, d.indices, d.count);
}

// Crossings and moves shared by drawing and visiting. Returns whether the
// band is drawn (the two levels differ, or a single class).
bool BuildBand(CellMeshContext& ctx, const CompiledRow& row, ScreenMover& mover, bool textured)
{
    // The first crossings are needed even when the band is skipped, as the overlay may use them.
    // moveAlways must leave out corners that a `differ` crossing still needs, because those
    // crossings are computed after this move.
    const int split = row.split;
    for (int k = 0; k < row.alwaysCount; ++k) MakeCrossing(ctx, row.always[k], split, textured);
    mover.Move(row.moveAlways);
    // With both classes at the same level there is no band between them, so its crossings and
    // moves are skipped and only the overlay can still be drawn.
    if (row.twoClass && ctx.m_bSameLevel) return false;
    for (int k = 0; k < row.differCount; ++k) MakeCrossing(ctx, row.differ[k], split, textured);
    mover.Move(row.moveBand);
    return true;
}

const CompiledRow* RowFor(const std::array<int16_t, 32>& index, int mask, int split)
{
    if (mask < 1 || mask > 0xF) return nullptr;
    int k = index[mask * 2 + split];
    return k < 0 ? nullptr : &kSingleRows[k];
}

// Corners 0..3 from the corner offsets and points, level points 9..12 from a
// level quad.
void PlaceCorners(CellMeshContext& ctx)
{
    for (int k = 0; k < 4; ++k) {
        float px = 0.0f, py = 0.0f;
        // The corner points are displacements added to the fixed offsets; without them the corners
        // sit exactly on the offsets.
        if (ctx.m_pCornerPoints) {
            px = ctx.m_pCornerPoints[k][0];
            py = ctx.m_pCornerPoints[k][1];
        }
        ctx.m_aVertex[k].x = kCornerOffset[k][0] + px;
        ctx.m_aVertex[k].y = kCornerOffset[k][1] + py;
    }
}

void PlaceLevelPoints(CellMeshContext& ctx, int firstSlot, const float (*quad)[3])
{
    for (int k = 0; k < 4; ++k) {
        CellVertex& v = ctx.m_aVertex[firstSlot + k];
        v.x = quad ? quad[k][0] : 0.0f;
        v.y = quad ? quad[k][1] : 0.0f;
    }
}

void TextureCorners(CellMeshContext& ctx)
{
    // Keeps the coordinates 1/64 inside the tile on each side. Both sets start from the same
    // inset, then one is shifted to the base class's tile and the other to the blend class's tile.
    constexpr float kLo = 1.0f / 64.0f, kHi = 63.0f / 64.0f;
    constexpr float kInset[4][2] = {{kLo, kLo}, {kHi, kLo}, {kHi, kHi}, {kLo, kHi}};
    for (int k = 0; k < 4; ++k) {
        CellVertex& v = ctx.m_aVertex[k];
        v.u0 = v.u1 = kInset[k][0];
        v.v0 = v.v1 = kInset[k][1];
        AddAtlasOffset(&v.u0, &v.v0, ctx.m_iAtlasRow, ctx.m_iBaseClass, ctx.m_iVariation);
        AddAtlasOffset(&v.u1, &v.v1, ctx.m_iAtlasRow, kBlendClass, ctx.m_iVariation);
    }
}

void ShadeCorners(CellMeshContext& ctx, int firstSlot)
{
    for (int k = 0; k < 4; ++k)
        ctx.m_abyShade[firstSlot + k] = ctx.m_pCornerHeights ? ctx.m_pCornerHeights[k] : 0;
}

void ShadeLevel(CellMeshContext& ctx, int firstSlot, int lastSlot, int level)
{
    // The shade is four times the level, cut to a byte: level 10 gives 40, while level 64 would
    // wrap to 0.
    const uint8_t shade = static_cast<uint8_t>(4 * level);
    for (int k = firstSlot; k <= lastSlot; ++k) ctx.m_abyShade[k] = shade;
}

}  // namespace

std::span<const CompiledRow> SingleClassRows() { return kSingleRows; }
std::span<const CompiledRow> TwoClassRows() { return kTwoRows; }

const CompiledRow* FindSingleClassRow(int mask, int split)
{
    return RowFor(kSingleIndex, mask, split != 0 ? 1 : 0);
}

const CompiledRow* FindTwoClassRow(int code, int split)
{
    if (code < 0 || code > 0xFF) return nullptr;
    int k = kTwoIndex[code * 2 + (split != 0 ? 1 : 0)];
    return k < 0 ? nullptr : &kTwoRows[k];
}

void RunRow(CellMeshContext& ctx, const CompiledRow& row, int X, int Y)
{
    // Returns before any vertex is touched, so the context is unchanged when there is no view.
    if (!ctx.m_pView) return;
    ICellMeshView& view = *ctx.m_pView;
    ScreenMover mover(ctx, X, Y);
    if (BuildBand(ctx, row, mover, true)) {
        const bool grid = view.IsGridLineOn() != 0;
        for (int t = kDrawFirst; t <= kDrawSecond; ++t) {
            const CompiledDraw& part = row.polygon[t];
            if (!part.primitive) continue;  // no part: its flag is not looked up
            const int triangle = ctx.m_iTriangle + t;
            if (!TriangleShown(ctx, triangle)) continue;
            DrawPolygon(ctx, row, part, triangle);
            // Grid lines belong to their triangle: a hidden triangle gets none, and they go on top
            // of its polygon.
            if (grid && row.lines[t].primitive) DrawGridLines(ctx, row, row.lines[t]);
        }
    }
    // The overlay is outside the band test, so it is drawn for equal levels too, and it ignores
    // the triangle flags. Its move only touches slots the band has not moved already.
    const CompiledDraw& overlay = row.polygon[kDrawOverlay];
    if (ctx.m_bOverlay && overlay.primitive) {
        mover.Move(row.moveOverlay);
        DrawPolygon(ctx, row, overlay, CELL_TRIANGLE_OVERLAY);
        const CompiledDraw& outline = row.lines[kDrawOverlay];
        if (outline.primitive && (view.IsGridLineOn() || view.IsLevelGridOn())) DrawOutline(ctx, row, outline);
    }
}

int VisitRow(CellMeshContext& ctx, const CompiledRow& row, int X, int Y, CellVisitCallback callback, int px,
             int py)
{
    // Follows the same order as RunRow so that hits match what is drawn. A null view is accepted
    // here and leaves the screen origin at 0, 0.
    ScreenMover mover(ctx, X, Y);
    if (BuildBand(ctx, row, mover, false)) {
        for (int t = kDrawFirst; t <= kDrawSecond; ++t) {
            const CompiledDraw& part = row.polygon[t];
            if (!part.primitive) continue;
            const int triangle = ctx.m_iTriangle + t;
            if (!TriangleShown(ctx, triangle)) continue;
            if (callback) {
                int hit = callback(part.primitive, triangle, ctx.m_abyShade, ctx.m_aVertex, part.indices,
                                   row.vertexCount, part.count, px, py, ctx.m_fZoom);
                // The first non-zero answer ends the visit, so the band's triangles take
                // precedence over the overlay.
                if (hit) return hit;
            }
        }
    }
    const CompiledDraw& overlay = row.polygon[kDrawOverlay];
    if (ctx.m_bOverlay && overlay.primitive) {
        mover.Move(row.moveOverlay);
        if (callback)
            return callback(overlay.primitive, CELL_TRIANGLE_OVERLAY, ctx.m_abyShade, ctx.m_aVertex,
                            overlay.indices, row.vertexCount, overlay.count, px, py, ctx.m_fZoom);
    }
    return 0;
}

BOOL DrawCellPatternByMask(CellMeshContext& ctx, int mask, int X, int Y)
{
    const CompiledRow* row = FindSingleClassRow(mask, SplitOf(ctx));
    if (!row) return FALSE;
    RunRow(ctx, *row, X, Y);
    return TRUE;
}

int VisitCellPatternByMask(CellMeshContext& ctx, int mask, int X, int Y, CellVisitCallback callback, int px,
                           int py)
{
    const CompiledRow* row = FindSingleClassRow(mask, SplitOf(ctx));
    if (!row) return 0;
    return VisitRow(ctx, *row, X, Y, callback, px, py);
}

BOOL DrawCellPattern2ByCode(CellMeshContext& ctx, int code, int X, int Y)
{
    const CompiledRow* row = FindTwoClassRow(code, SplitOf(ctx));
    if (!row) return FALSE;
    RunRow(ctx, *row, X, Y);
    return TRUE;
}

int TurnBaseClass(int landClass, int rotation)
{
    // A class the atlas does not know draws as class 0.
    if (landClass < 0 || landClass > 8) return 0;
    if (landClass < 2 || landClass > 5) return landClass;
    // Turns classes 2..5 as a ring of four. The remainder can be negative in C++, hence the
    // correction: class 3 with rotation 2 gives -1, then 3, and so class 5.
    int turned = (landClass - 2 - rotation) % 4;
    if (turned < 0) turned += 4;
    return 2 + turned;
}

void DrawCellPattern(CellMeshContext& ctx, int level, int mask, int X, int Y)
{
    ShadeCorners(ctx, 0);
    // Slots 4..12 cover the crossings 4..8 and the level points 9..12, which all lie on the level.
    ShadeLevel(ctx, 4, 12, level);
    PlaceCorners(ctx);
    TextureCorners(ctx);
    PlaceLevelPoints(ctx, 9, ctx.m_pLevelQuad);
    DrawCellPatternByMask(ctx, mask, X, Y);
}

// The level points come from m_pLevelQuadA and m_pLevelQuadB, but the crossings read m_pLevelQuad
// and m_pLevelQuad2. A direct caller has to set all four, as DrawCutCell does.
void DrawCellPattern2(CellMeshContext& ctx, int X, int Y)
{
    PlaceCorners(ctx);
    PlaceLevelPoints(ctx, 9, ctx.m_pLevelQuadA);
    PlaceLevelPoints(ctx, 22, ctx.m_pLevelQuadB);
    TextureCorners(ctx);
    // Class B needs its own corners because MakeCrossing reads them from slot 13 on. The copy has
    // to come after placing and texturing, and before the row moves anything to the screen.
    for (int k = 0; k < 4; ++k) {
        CellVertex& copy = ctx.m_aVertex[13 + k];
        const CellVertex& corner = ctx.m_aVertex[k];
        copy.x = corner.x;
        copy.y = corner.y;
        copy.u0 = corner.u0;
        copy.v0 = corner.v0;
        copy.u1 = corner.u1;
        copy.v1 = corner.v1;
    }
    ShadeLevel(ctx, 4, 12, ctx.m_iLevelA);
    ShadeLevel(ctx, 17, 25, ctx.m_iLevelB);
    // Checked before the masks are combined, since a mask above 0xF would alias another code: A =
    // 1 and B = 0x12 would give 0x22.
    if (ctx.m_byMaskA > 0xF || ctx.m_byMaskB > 0xF) return;
    DrawCellPattern2ByCode(ctx, ctx.m_byMaskA * 16 + ctx.m_byMaskB, X, Y);
}

int VisitCellPattern(CellMeshContext& ctx, int level, int mask, int X, int Y, int px, int py,
                     CellVisitCallback callback)
{
    // Returns before the context is changed. For other masks only shade bytes 4..12 are written,
    // so the corner bytes handed to the callback are the caller's.
    if (mask == 0) return 0;
    ShadeLevel(ctx, 4, 12, level);
    PlaceCorners(ctx);
    PlaceLevelPoints(ctx, 9, ctx.m_pLevelQuad);
    return VisitCellPatternByMask(ctx, mask, X, Y, callback, px, py);
}

BOOL DrawCutCell(CellMeshContext& ctx, int rotation, BOOL lowGroundPass, BOOL overlaySwitch, int X, int Y)
{
    const int maskA = ctx.m_byMaskA, maskB = ctx.m_byMaskB;
    if (maskA == 0 && maskB == 0) return FALSE;
    if (lowGroundPass) {
        ctx.m_iBaseClass = 6;
    } else {
        // Byte 7 of the land cell holds its texture class.
        const int landClass = ctx.m_pLandCell ? ctx.m_pLandCell[7] : 0;
        ctx.m_iBaseClass = TurnBaseClass(landClass, rotation);
    }
    if (maskA != 0 && maskB != 0) {
        // A full mask beside another set mask draws nothing, yet TRUE tells the view not to draw
        // the whole cell itself.
        if (maskA == 0xF || maskB == 0xF) return TRUE;
        ctx.m_bOverlay = overlaySwitch ? 1 : 0;
        ctx.m_bSameLevel = ctx.m_iLevelB == ctx.m_iLevelA ? 1 : 0;
        // Selects the quads that MakeCrossing reads, class A's first and class B's second.
        ctx.m_pLevelQuad = ctx.m_pLevelQuadA;
        ctx.m_pLevelQuad2 = ctx.m_pLevelQuadB;
        ShadeCorners(ctx, 0);
        ShadeCorners(ctx, 13);
        DrawCellPattern2(ctx, X, Y);
    } else if (maskB != 0) {
        ctx.m_bOverlay = overlaySwitch ? 1 : 0;
        ctx.m_pLevelQuad = ctx.m_pLevelQuadB;
        DrawCellPattern(ctx, ctx.m_iLevelB, maskB, X, Y);
    } else {
        // A cell with class A alone has no overlay whatever the switch says. A full A mask draws
        // nothing here, while a full B mask on its own does run its builder.
        ctx.m_bOverlay = 0;
        ctx.m_pLevelQuad = ctx.m_pLevelQuadA;
        if (maskA != 0xF) DrawCellPattern(ctx, ctx.m_iLevelA, maskA, X, Y);
    }
    return TRUE;
}

}  // namespace mesher
