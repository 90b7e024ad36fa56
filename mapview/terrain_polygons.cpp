// The ground polygons of the map view: the dispatch of one terrain cell to
// the whole-cell quad or to the cell builders, the one routine through which
// every ground, cut-face and wall polygon is coloured and drawn, and the
// services the cell builders draw through.
#include <algorithm>

#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "mapview/map_view_draw.h"
#include "mapview/terrain_shading.h"
#include "mesher/cell_builders.h"
#include "mesher/cell_geometry.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace mapdraw {

// The low two bits of the table index are the rotation and bit 2 is the flag, and each quarter
// turn swaps the answer. A set flag at rotation 1 reads entry 5 and gives 0.
int SplitDiagonal(int rotation, int splitFlag)
{
    static const int kSplit[8] = {0, 1, 0, 1, 1, 0, 1, 0};
    return kSplit[(rotation & 3) + 4 * (splitFlag ? 1 : 0)];
}

int GroundClass(const BYTE* landCell, int rotation, BOOL uniform)
{
    return uniform ? 6 : mesher::TurnBaseClass(landCell ? landCell[LC_SHAPE] : 0, rotation);
}

int PolygonLightByte(const CLand* land, int kind)
{
    if (kind >= 0) {
        if (land && size_t(kind) < land->m_Shading.shade.size())
            return land->m_Shading.shade[size_t(kind)];
        return 255;
    }
    if (kind == -1)
        return WALL_LIGHT_X;
    if (kind == -2)
        return WALL_LIGHT_Y;
    return 255;
}

// Takes view coordinates and gives back map coordinates in mx and my. On success it also leaves
// the four heights in m_abyCellCorners, which SetCornerOffsets and DrawWallFace read. A view
// position outside the land returns before any of these is written.
const BYTE* LoadViewCell(CMapView& view, int x, int y, int* mx, int* my)
{
    if (!view.m_pLand || x < 0 || y < 0 || x >= LAND_CELLS || y >= LAND_CELLS)
        return nullptr;
    g_RotateMapCoord[view.m_iRotation & 3](x, y, mx, my);
    if (*mx < 0 || *my < 0 || *mx >= LAND_CELLS || *my >= LAND_CELLS)
        return nullptr;
    ReadCellCornerHeights(view.m_iRotation, x, y, view.m_pLand->m_Grid.m_Heights.data(), view.m_abyCellCorners);
    return view.m_pLand->m_Grid.Cell(*mx, *my);
}

const BYTE* LoadVisibleViewCell(CMapView& view, int x, int y, int* sx, int* sy, int* mx, int* my)
{
    *sx = CellBoxPageX(x, y);
    *sy = CellBoxPageY(x, y);
    if (!IsCellBoxVisible(*view.m_pView, *sx, *sy))
        return nullptr;
    return LoadViewCell(view, x, y, mx, my);
}

bool LoadWallCell(CMapView& view, int x, int y)
{
    const int sx = CellBoxPageX(x, y), sy = CellBoxPageY(x, y);
    // A wall reaches down to 396 units below the base corners, so a cell whose own box is out of
    // view can still show its wall. The second test looks at the box that far down.
    if (!IsCellBoxVisible(*view.m_pView, sx, sy) && !IsCellBoxVisible(*view.m_pView, sx, sy + 396))
        return false;
    int mx = 0, my = 0;
    view.m_Context.m_pLandCell = LoadViewCell(view, x, y, &mx, &my);
    if (!view.m_Context.m_pLandCell)
        return false;
    SetCornerOffsets(view);
    return true;
}

// The common starting point of the polygon draws: stage 0 multiplies the texture by the vertex
// colour with the first coordinate set, and stages 1 and 2 are off.
void ResetStageStates(IDirect3DDevice9* dev)
{
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    dev->SetTextureStageState(1, D3DTSS_RESULTARG, D3DTA_CURRENT);
    dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    dev->SetTexture(1, nullptr);
}

void SetCornerOffsets(CMapView& view)
{
    for (int i = 0; i < 4; ++i) {
        // Heights above 63 use entry 63, which bounds the table index for any byte. Only y is
        // moved, since height shifts a corner straight up the screen.
        const int h = std::min<int>(view.m_abyCellCorners[i], 63);
        view.m_afCellOffsets[i][0] = 0.0f;
        view.m_afCellOffsets[i][1] = float(g_HeightToPixel[h]);
        view.m_afCellOffsets[i][2] = 0.0f;
    }
}

void PrepareCell(CMapView& view, int index)
{
    CellMeshContext& ctx = view.m_Context;
    const BYTE* cell = ctx.m_pLandCell;
    // Bits 3 to 6 of the byte hold the variation: 43 >> 3 is 5, and the mask drops the top bit.
    ctx.m_iVariation = cell ? (cell[LC_KIND] >> 3) & 15 : 0;
    ctx.m_iDiagonal = SplitDiagonal(view.m_iRotation, cell ? cell[LC_DIAGONAL] : 0);
    // Each split has its own block of shapes, so the diagonal has to be known first. The result
    // names the first triangle of a pair; DispatchCell reads the second at the next index.
    ctx.m_iTriangle =
        (ctx.m_iDiagonal == 0 ? kShapeBaseDiagonal0 : kShapeBaseDiagonal1) + view.m_pCache->shape[index];
}

// Runs after the cell has been loaded into the context, since PrepareCell reads it, and before
// DispatchCell, which uses the triangle, split and highlight set here.
void BeginCellTerrain(CMapView& view, int index, int x, int y)
{
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    dev->SetFVF(CELL_VERTEX_FVF);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    PrepareCell(view, index);
    view.m_Context.m_bHighlight = (view.m_bCursorHighlight && x == view.m_iCursorX && y == view.m_iCursorY) ? 1 : 0;
}

// Draws the wall below edge a-b as a strip, then, for a partly masked cell, one triangle that
// fills the gap where a slope crosses the cut. Mask 0 means no cut and keeps the true heights;
// with mask 15 the clamped strip is the whole face.
void DrawWallFace(CMapView& view, int mask, int sx, int sy, int a, int b, int kind)
{
    CellMeshContext& ctx = view.m_Context;
    CellVertex* v = ctx.m_aVertex;
    const int level = view.m_iViewLevel;
    // A level is four heights and 33 units on screen, so level 3 cuts at height 12 and offset -99.
    const int cut = 4 * level;
    const int ca = view.m_abyCellCorners[a], cb = view.m_abyCellCorners[b];
    const float trueDyA = view.m_afCellOffsets[a][1], trueDyB = view.m_afCellOffsets[b][1];
    float dyA = trueDyA, dyB = trueDyB;
    int ha = ca, hb = cb;
    if (mask != 0) {
        // Raised corners have negative offsets, so the larger value is the lower one on screen. At
        // level 3 a corner at -120 is held to -99, while one at -50 stays.
        dyA = std::max(dyA, -33.0f * float(level));
        dyB = std::max(dyB, -33.0f * float(level));
        ha = std::min(ca, cut);
        hb = std::min(cb, cut);
    }
    const float (*base)[3] = g_BaseCornerTable;
    const float pos[4][2] = {{base[b][0], base[b][1] + dyB},
                             {base[b][0], base[b][1] + 396.0f},
                             {base[a][0], base[a][1] + dyA},
                             {base[a][0], base[a][1] + 396.0f}};
    // The shade entries are heights, one per vertex. The top vertices get (height + 48) / 2, so 12
    // gives 30, and the two bottom ones get 0. Entries 4 to 6 wait for the triangle.
    BYTE shade[7] = {BYTE((hb + 48) / 2), 0, BYTE((ha + 48) / 2), 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        v[i] = CellVertex{};
        v[i].x = pos[i][0];
        v[i].y = pos[i][1];
        v[i].rhw = 1.0f;
    }
    view.TransformCellVertices(v, sx, sy);
    static const WORD kQuad[4] = {0, 1, 2, 3};
    view.DrawCellPolygons(D3DPT_TRIANGLESTRIP, kind, shade, v, kQuad, 4, 2, 0);
    if (mask == 15)
        return;

    // A corner counts as above the cut only with its mask bit set and its level reached: at level
    // 3, height 13 gives 13 / 4 = 3 and passes, while 11 gives 2 and is lower.
    const bool aUpper = ((mask >> a) & 1) && ca / 4 >= level;
    const bool bUpper = ((mask >> b) & 1) && cb / 4 >= level;
    const bool aLower = ca / 4 < level, bLower = cb / 4 < level;
    if (!((aUpper && bLower) || (bUpper && aLower)))
        return;
    const int upper = aUpper && bLower ? a : b;
    const int lower = upper == a ? b : a;
    // The crossing is sought on the true slope, not on the clamped tops. With heights 8 and 16 at
    // level 3 the slope passes 12 midway, but the strip runs straight from 8 to the clamped
    // corner, which leaves a sliver above it.
    const D3DXVECTOR2 topA(base[a][0], base[a][1] + trueDyA), topB(base[b][0], base[b][1] + trueDyB);
    const D3DXVECTOR2 cutA(view.m_afViewSet[a][0], view.m_afViewSet[a][1]);
    const D3DXVECTOR2 cutB(view.m_afViewSet[b][0], view.m_afViewSet[b][1]);
    D3DXVECTOR2 cross(0.0f, 0.0f);
    mesher::IntersectEdges(topA, topB, cutA, cutB, &cross);
    const float lowerDy = lower == a ? trueDyA : trueDyB;
    const float tri[3][2] = {{cross.x, cross.y},
                             {view.m_afViewSet[upper][0], view.m_afViewSet[upper][1]},
                             {base[lower][0], base[lower][1] + lowerDy}};
    const MapViewportRecord& vp = *view.m_pView;
    const float ox = float(int(vp.viewport.X) - vp.scrollX), oy = float(int(vp.viewport.Y) - vp.scrollY);
    for (int i = 0; i < 3; ++i) {
        CellVertex& t = v[4 + i];
        t = CellVertex{};
        t.x = (tri[i][0] + float(sx)) * view.m_fZoom + ox;
        t.y = (tri[i][1] + float(sy)) * view.m_fZoom + oy;
        t.rhw = 1.0f;
    }
    shade[4] = shade[5] = BYTE((cut + 48) / 2);
    shade[6] = BYTE((std::min(ca, cut) + 48) / 2);
    static const WORD kTriangle[3] = {4, 5, 6};
    view.DrawCellPolygons(D3DPT_TRIANGLELIST, kind, shade, v, kTriangle, 7, 1, 0);
}

}  // namespace mapdraw

// ---- One terrain cell ----

void CMapView::DispatchCell(int sx, int sy)
{
    // Works on what PrepareCell and SetCornerOffsets left for this cell. The bound below looks one
    // past the index because the triangles come as a pair, k and k + 1.
    CellMeshContext& ctx = m_Context;
    // A shape outside the land's tables has nothing to draw.
    if (ctx.m_iTriangle < 0 || size_t(ctx.m_iTriangle) + 1 >= m_pLand->m_Shading.facing.size() ||
        !ctx.m_piTriangleFlags)
        return;
    // A cell cut by a pass's levels is the mesher's; it picks the builder.
    ctx.m_pCornerPoints = m_afCellOffsets;
    // Once the mesher has drawn a cut cell nothing below may run, or the whole quad would cover
    // the cut.
    if (mesher::DrawCutCell(ctx, m_iRotation, m_bUniformClass, m_iCellFlag, sx, sy))
        return;
    ctx.m_iBaseClass = mapdraw::GroundClass(ctx.m_pLandCell, m_iRotation, m_bUniformClass);

    // No boundary: the whole cell as its two triangles.
    static const float kInset[4][2] = {{1.0f / 64, 1.0f / 64}, {63.0f / 64, 1.0f / 64}, {63.0f / 64, 63.0f / 64},
                                       {1.0f / 64, 63.0f / 64}};
    CellVertex* v = ctx.m_aVertex;
    for (int i = 0; i < 4; ++i) {
        // Both coordinate sets begin at the same corner, held 1/64 inside the tile so that
        // filtering stays off the neighbouring tiles. The offsets then move the first to the
        // cell's base class and the second to the blend class.
        v[i].u0 = v[i].u1 = kInset[i][0];
        v[i].v0 = v[i].v1 = kInset[i][1];
        mesher::AddAtlasOffset(&v[i].u0, &v[i].v0, ctx.m_iAtlasRow, ctx.m_iBaseClass, ctx.m_iVariation);
        mesher::AddAtlasOffset(&v[i].u1, &v[i].v1, ctx.m_iAtlasRow, mesher::kBlendClass, ctx.m_iVariation);
        v[i].x = g_BaseCornerTable[i][0] + m_afCellOffsets[i][0];
        v[i].y = g_BaseCornerTable[i][1] + m_afCellOffsets[i][1];
        v[i].z = 0.0f;
        v[i].rhw = 1.0f;
        ctx.m_abyShade[i] = m_abyCellCorners[i];
    }
    TransformCellVertices(v, sx, sy);

    const int k = ctx.m_iTriangle;
    const bool first = ctx.m_piTriangleFlags[k] != 0, second = ctx.m_piTriangleFlags[k + 1] != 0;
    static const WORD kStrip[4] = {0, 3, 1, 2};
    // Split 0 shares the edge 1-3 between its triangles and split 1 the edge 0-2. All four lists
    // wind the same way, which culling, where it is on, depends on.
    static const WORD kTriangles[2][2][3] = {{{0, 3, 1}, {1, 3, 2}}, {{0, 3, 2}, {0, 2, 1}}};
    const int d = ctx.m_iDiagonal ? 1 : 0;
    // A draw call takes one light byte, that of its kind, so a single strip will do only when both
    // triangles have the same byte.
    if (first && second &&
        mapdraw::PolygonLightByte(m_pLand, k) == mapdraw::PolygonLightByte(m_pLand, k + 1)) {
        DrawCellPolygons(D3DPT_TRIANGLESTRIP, k, ctx.m_abyShade, v, kStrip, 4, 2, ctx.m_bHighlight);
    } else {
        if (first)
            DrawCellPolygons(D3DPT_TRIANGLELIST, k, ctx.m_abyShade, v, kTriangles[d][0], 4, 1, ctx.m_bHighlight);
        if (second)
            DrawCellPolygons(D3DPT_TRIANGLELIST, k + 1, ctx.m_abyShade, v, kTriangles[d][1], 4, 1,
                             ctx.m_bHighlight);
    }

    if (m_bGridLine) {
        for (int i = 0; i < 4; ++i)
            v[i].diffuse = m_colGridLine;
        static const WORD kBackEdges[3] = {3, 0, 1};
        // With split 0 the first triangle, 0-3-1, holds both back edges and the second holds
        // neither. With split 1 the first holds 3-0 and the second 0-1, so a single shown triangle
        // gets its own edge.
        static const WORD kEdge30[2] = {3, 0};
        static const WORD kEdge01[2] = {0, 1};
        if (first && second)
            DrawCellLines(D3DPT_LINESTRIP, v, 4, kBackEdges, 2);
        else if (d == 0 && first)
            DrawCellLines(D3DPT_LINESTRIP, v, 4, kBackEdges, 2);
        else if (d == 1)
            DrawCellLines(D3DPT_LINESTRIP, v, 4, first ? kEdge30 : kEdge01, 1);
    }
}

// ---- Colours and the polygon draw ----

void CMapView::SetCellVertexColours(int kind, const BYTE* shade, CellVertex* vertices, const WORD* indices, int count)
{
    if (!vertices || !indices)
        return;
    const TerrainLight light{{m_abyAmbient[0], m_abyAmbient[1], m_abyAmbient[2]},
                             {m_abyDiffuse[0], m_abyDiffuse[1], m_abyDiffuse[2]},
                             m_colKey};
    const int lightByte = mapdraw::PolygonLightByte(m_pLand, kind);
    auto heightOf = [&](WORD v) { return shade ? std::min<int>(shade[v], MAPVIEW_HEIGHTS - 1) : 0; };
    for (int i = 0; i < count; ++i) {
        const WORD v = indices[i];
        const int h = heightOf(v);
        D3DCOLOR c;
        // The order of the cases matters: the cut-face pass wins over the kind, and the overlay
        // and wall kinds win over the uniform mode.
        if (m_bCutFacePass) {
            const int s = m_abyHeightShading[h];
            c = ShadeVertexColour(light, 255, FALSE, lightByte, s, s, s, 255, 255, 100);
        } else if (kind == CELL_TRIANGLE_OVERLAY) {
            c = m_aPaletteA[std::clamp(4 * m_iViewLevel, 0, MAPVIEW_HEIGHTS - 1)];
        } else if (kind == -1 || kind == -2) {
            const int s = m_abyShadeStep[h];
            c = ShadeVertexColour(light, 255, TRUE, lightByte, (s * m_iWallRed) >> 8, (s * m_iWallGreen) >> 8,
                                  (s * m_iWallBlue) >> 8, 255, 255, 255);
        } else if (m_bUniformClass) {
            const int depth = m_abyDepth[h];
            // The depth is both the value and the cap of red and green, so before the tint, light
            // can darken but not lift them. A depth of 100 with 30 added gives blue 130, capped at
            // 130.
            const int blue = std::min(depth + m_abyAddBlue[h], 255);
            c = ShadeVertexColour(light, depth, FALSE, lightByte, depth, depth, blue, depth, blue, 255);
        } else {
            const int s = m_abyHeightShading[h];
            // Here alpha is no opacity but the weight of the second texture set, used by
            // DrawCellPolygons when multitexturing is on.
            c = ShadeVertexColour(light, 255, FALSE, lightByte, s, s, s, 255, 255, m_abyMultiTexAlpha[h]);
        }
        vertices[v].diffuse = c;
    }
}

int CMapView::DrawCellPolygons(int primitive, int triangle, const BYTE* shade, CellVertex* vertices,
                               const WORD* indices, int vertexCount, int primitiveCount, int highlight)
{
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    const int listed = ListedVertexCount(primitive, primitiveCount);
    if (!dev || !vertices || !indices || listed <= 0 || vertexCount <= 0 || vertexCount > CELL_MESH_VERTICES + 4)
        return 1;
    // ListedVertexCount takes each type other than a list as n + 2, which is right only for strips
    // and fans, so other types stop here.
    if (primitive != D3DPT_TRIANGLELIST && primitive != D3DPT_TRIANGLESTRIP && primitive != D3DPT_TRIANGLEFAN)
        return 1;
    // Checked before the colours are set, since they are written through these indices and a bad
    // one would write outside the vertices.
    for (int i = 0; i < listed; ++i)
        if (indices[i] >= vertexCount)
            return 1;

    IDirect3DTexture9* texture = triangle >= 0 && m_pLand ? m_pLand->m_pLandTexture : nullptr;
    SetCellVertexColours(triangle, shade, vertices, indices, listed);
    const BYTE* cell = m_Context.m_pLandCell;
    if (cell && cell[LC_EDIT_MARK]) {
        // Each vertex once, however often the list names it.
        uint32_t done = 0;
        for (int i = 0; i < listed; ++i) {
            const WORD v = indices[i];
            // Raising is not repeatable: red 40 becomes 168, and a second time 255. A shared
            // vertex would come out redder than the rest.
            if (done & (1u << v))
                continue;
            done |= 1u << v;
            vertices[v].diffuse = RaiseMarkedRed(vertices[v].diffuse);
        }
    }

    dev->SetTexture(0, texture);
    dev->SetTexture(1, nullptr);
    bool secondDraw = false;
    bool stagesChanged = false;  // stage states left set for the two-set draw
    if (m_bCutFacePass) {
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else if (m_bMultiTexture && triangle >= 0 && !m_bUniformClass) {
        if (m_iMultiTextureMethod == 0) {
            // Both texture sets in one draw: stage 1 puts the second set,
            // lit by the diffuse colour, into the temporary register; stage 2
            // blends it over the first by the vertex alpha.
            dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            // Passes the vertex alpha, not the texture alpha, down the stages, because stage 2
            // reads it from there as the blend weight.
            dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            dev->SetTexture(1, texture);
            dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
            dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
            dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            dev->SetTextureStageState(1, D3DTSS_RESULTARG, D3DTA_TEMP);
            dev->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            dev->SetTextureStageState(2, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
            dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
            dev->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEMP);
            dev->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
            stagesChanged = true;
        } else {
            secondDraw = true;
            stagesChanged = true;
        }
    }

    const auto type = static_cast<D3DPRIMITIVETYPE>(primitive);
    dev->DrawIndexedPrimitiveUP(type, 0, UINT(vertexCount), UINT(primitiveCount), indices, D3DFMT_INDEX16, vertices,
                                sizeof(CellVertex));
    if (secondDraw) {
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
        dev->DrawIndexedPrimitiveUP(type, 0, UINT(vertexCount), UINT(primitiveCount), indices, D3DFMT_INDEX16,
                                    vertices, sizeof(CellVertex));
    }

    // Every call starts from the same stage states: a call that set them
    // for the second texture set puts them back (the others left them as
    // they found them, and the pass set them at its start). The polygons of
    // the cut-face band are all blended; the band switches blending off when
    // its column is done, so that its run of polygons stays one run.
    if (stagesChanged)
        mapdraw::ResetStageStates(dev);
    if (!m_bCutFacePass)
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    // The draw takes its data straight from memory and is done with it on return, so the array can
    // be recoloured here. Callers get the listed vertices back in the outline colour.
    if (highlight) {
        for (int i = 0; i < listed; ++i)
            vertices[indices[i]].diffuse = CELL_OUTLINE_COLOUR;
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // Adds to what is already drawn rather than replacing it, so the highlighted cell
        // brightens and keeps its pattern.
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        dev->DrawIndexedPrimitiveUP(type, 0, UINT(vertexCount), UINT(primitiveCount), indices, D3DFMT_INDEX16,
                                    vertices, sizeof(CellVertex));
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, m_bCutFacePass ? TRUE : FALSE);
    }
    return 1;
}

// ---- Services of the cell builders ----

void CMapView::DrawCellLines(D3DPRIMITIVETYPE type, const CellVertex* vertices, int vertexCount, const WORD* indices,
                             int segments)
{
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev || !vertices || !indices || segments <= 0 || vertexCount <= 0)
        return;
    // Two segments need four indices as a list but three as a strip, where neighbours share a
    // point.
    const int listed = type == D3DPT_LINELIST ? 2 * segments : segments + 1;
    for (int i = 0; i < listed; ++i)
        if (indices[i] >= vertexCount)
            return;
    dev->SetTexture(0, nullptr);
    dev->DrawIndexedPrimitiveUP(type, 0, UINT(vertexCount), UINT(segments), indices, D3DFMT_INDEX16, vertices,
                                sizeof(CellVertex));
}

void CMapView::GetCellScreenOrigin(int* x, int* y) const
{
    *x = int(m_pView->viewport.X) - m_pView->scrollX;
    *y = int(m_pView->viewport.Y) - m_pView->scrollY;
}

BOOL CMapView::IsGridLineOn() const { return m_bGridLine ? TRUE : FALSE; }

BOOL CMapView::IsLevelGridOn() const { return m_bGridOnBorders ? TRUE : FALSE; }

D3DCOLOR CMapView::GetLineColour() const { return m_colGridLine; }

// A byte can exceed the last height, so larger shades take the entry of that last height.
D3DCOLOR CMapView::GetShadeColour(BYTE shade) const { return m_aPaletteB[std::min<int>(shade, MAPVIEW_HEIGHTS - 1)]; }
