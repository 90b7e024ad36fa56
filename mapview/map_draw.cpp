// The map view's drawing: the passes of one viewport in back-to-front
// order, the ground of each cell around its pieces, the water surface, the
// underwater edge strips, the cut faces and the walls under the cut edges.
#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "mapview/map_view_draw.h"
#include "mapview/piece_draw.h"
#include "mapview/sky_weather.h"
#include "world/cell_map.h"
#include "world/land.h"

MapDrawHooks& GetMapDrawHooks()
{
    // The map view's own passes are there from the start; the owners of the
    // other entries set them when they join.
    static MapDrawHooks hooks = [] {
        MapDrawHooks h;
        h.drawCellContents = &DrawCellContents;
        h.drawCellContentsWithAmbient = &DrawCellContentsWithAmbient;
        h.updateRainEvent = &UpdateRainEventOfView;
        h.drawPrecipitation = &DrawPrecipitationOfView;
        return h;
    }();
    return hooks;
}

namespace {

// Cell codes and subtypes whose ground the drawing treats apart.
constexpr int kTrackPortal = 121;       // tunnel portal
constexpr int kTrackHiddenFirst = 215;  // track pieces that bring their own ground
constexpr int kTrackHiddenLast = 218;

bool IsOwnGroundTrack(int subtype)
{
    return subtype == kTrackPortal || (subtype >= kTrackHiddenFirst && subtype <= kTrackHiddenLast);
}

// Code and subtype of map cell (x, y) at a level; empty without a cell map.
void ReadCellObject(int level, int mx, int my, int* code, int* subtype, int* platform)
{
    *code = 0;
    *subtype = 0;
    *platform = 0;
    if (!g_pCellMap || !g_pCellMap->m_pCells || level < 0 || level >= CELLMAP_LEVELS || mx < 0 || my < 0 ||
        mx >= CELLMAP_SIZE || my >= CELLMAP_SIZE)
        return;
    const BYTE* cell = g_pCellMap->Cell(level, mx, my);
    *code = cell[0];
    *subtype = cell[1];
    *platform = cell[4];
}

// Map cell (x, y) holds at a level a station part or a footprint cell that
// leads to one.
bool HoldsStationPart(int level, int mx, int my)
{
    int code = 0, subtype = 0, platform = 0;
    ReadCellObject(level, mx, my, &code, &subtype, &platform);
    if (code == CELL_CONTINUATION) {
        const BYTE* cell = g_pCellMap->Cell(level, mx, my);
        ReadCellObject(level, mx + cell[4], my + cell[5], &code, &subtype, &platform);
    }
    return code == CELL_STATION;
}

// The water surface: a cell's corners raised by two levels, the water tile
// of the atlas with a half-texel inset; strip order top, right, left, bottom.
constexpr float kWaterQuad[4][2] = {{25, -66}, {63, -47}, {0, -41}, {38, -22}};
constexpr float kWaterUv[4][2] = {
    {0.501953125f, 0.75390625f}, {0.623046875f, 0.75390625f}, {0.501953125f, 0.99609375f},
    {0.623046875f, 0.99609375f}};
// View corner of each water-quad vertex.
constexpr int kWaterCorner[4] = {0, 1, 3, 2};
// Coastline tile coordinates of the map corners 0..3.
constexpr float kTileUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

// ---- Whole viewport ----

void CMapView::Draw()
{
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev || !m_pLand || !m_pCache || m_fZoom <= 0.0f)
        return;
    m_Context.m_fZoom = m_fZoom;
    m_Context.m_iAtlasRow = m_bMultiTexture ? 1 : 0;
    m_Context.m_pCornerHeights = m_abyCellCorners;
    m_Context.m_pCornerPoints = m_afCellOffsets;
    m_Context.m_pView = this;
    m_Context.m_pLand = m_pLand;
    if (!m_Context.m_piTriangleFlags)
        m_Context.m_piTriangleFlags = m_pLand->m_Shading.facing.data();

    D3DVIEWPORT9 saved{};
    dev->GetViewport(&saved);
    dev->SetViewport(&m_pView->viewport);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The stage states every polygon of the passes starts from.
    mapdraw::ResetStageStates(dev);

    const bool subView = m_pView == &m_SubView;
    if (subView)
        FillSubViewBackground();
    else
        RefreshColours(FALSE);

    if (g_IsoView) {
        g_IsoView->SetZoom(m_fZoom);
        g_IsoView->SetRotation(m_iRotation);
        g_IsoView->SetScroll(m_pView->scrollX - int(m_pView->viewport.X), m_pView->scrollY - int(m_pView->viewport.Y));
    }

    if (m_bStripPass)
        DrawStripPass();
    if (m_bTerrainPass) {
        if (m_bSurfacePass)
            DrawWaterSurfacePass();
        DrawTerrainPass();
    }
    if (m_bLevelFollowDraw) {
        m_bSecondPass = 1;
        DrawTerrainPass();
        m_bSecondPass = 0;
    }

    dev->SetFVF(CELL_VERTEX_FVF);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (m_pRange->clipX == m_pRange->x1)
        DrawEdgeWallsX();
    if (m_pRange->clipY == m_pRange->y1)
        DrawEdgeWallsY();

    MapDrawHooks& hooks = GetMapDrawHooks();
    if (g_AmbientManager && hooks.drawAmbientObjects)
        hooks.drawAmbientObjects(this);

    if (!subView && g_OptionBlock[44].value == 0 && g_OptionBlock[47].value == 0) {
        if (hooks.updateRainEvent)
            hooks.updateRainEvent(this);
        if (hooks.drawPrecipitation)
            hooks.drawPrecipitation(this);
        if (m_bOverlay)
            DrawCloudOverlay();
    }

    dev->SetViewport(&saved);
}

void CMapView::FillSubViewBackground()
{
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    const D3DVIEWPORT9& vp = m_pView->viewport;
    const float l = float(vp.X), t = float(vp.Y), r = float(vp.X + vp.Width), b = float(vp.Y + vp.Height);
    CellVertex v[4] = {};
    const float pos[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = pos[i][0];
        v[i].y = pos[i][1];
        v[i].rhw = 1.0f;
        v[i].diffuse = 0xFF000000u;
    }
    dev->SetFVF(CELL_VERTEX_FVF);
    dev->SetTexture(0, nullptr);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CellVertex));
}

// ---- Terrain cell by cell ----

void CMapView::DrawTerrainPass()
{
    const MapCellRangeRecord& range = *m_pRange;
    m_Context.m_iLevelB = m_iViewLevel;
    m_Context.m_iLevelA = m_iBaseLevel;
    m_Context.m_pLevelQuadA = m_afBaseSet;
    m_Context.m_pLevelQuadB = m_afViewSet;
    const bool cutFaces = m_bExtendedHiClip && m_bCut && m_iViewLevel <= 11;
    MapDrawHooks& hooks = GetMapDrawHooks();
    m_aiGroundLaidAhead.fill(-1);

    for (int x = range.x0; x <= range.x1; ++x) {
        for (int y = range.y0; y <= range.y1; ++y) {
            int sx = 0, sy = 0, mx = 0, my = 0;
            const BYTE* cell = mapdraw::LoadVisibleViewCell(*this, x, y, &sx, &sy, &mx, &my);
            if (!cell)
                continue;
            m_Context.m_pLandCell = cell;
            if (cell[LC_KIND] & LAND_KIND_WATER) {
                if (g_pCellMap && hooks.drawCellContents)
                    hooks.drawCellContents(this, x, y);
                continue;
            }
            mapdraw::SetCornerOffsets(*this);
            DrawCell(x, y, sx, sy);
        }
        if (cutFaces)
            DrawCutFaceColumn(x);
    }
}

int CMapView::DrawnCellLevel(int mx, int my) const
{
    const int ground = m_pLand->m_Grid.Cell(mx, my)[LC_LEVEL];
    return m_bCut && m_iViewLevel < ground ? m_iViewLevel : ground;
}

void CMapView::DrawCell(int x, int y, int sx, int sy)
{
    int mx = 0, my = 0;
    g_RotateMapCoord[m_iRotation & 3](x, y, &mx, &my);
    const int ground = m_pLand->m_Grid.Cell(mx, my)[LC_LEVEL];
    const bool hiddenByCut = m_bCut && m_iViewLevel < ground;
    const int level = DrawnCellLevel(mx, my);
    int code = 0, subtype = 0, platform = 0;
    ReadCellObject(level, mx, my, &code, &subtype, &platform);
    (void)platform;
    const int index = y * MAPVIEW_CELLS + x;

    // The ground goes under the pieces of its cell: a piece's picture stands
    // on the cell's diamond, so ground drawn after it would hide the piece's
    // foot (road and track pictures entirely). Only the tunnel portal and
    // the track openings bring their own ground: the portal gets its flat
    // quad before and the cell's ground after its picture, the openings the
    // ground after.
    bool before = true, portal = false;
    if (code == CELL_RAIL && IsOwnGroundTrack(subtype)) {
        before = subtype == kTrackPortal && hiddenByCut;
        portal = subtype == kTrackPortal && !hiddenByCut;
    }
    if (before) {
        // (A station cell's ground may have been laid ahead of its turn.)
        if (m_aiGroundLaidAhead[y] != x)
            DrawCellTerrain(index, x, y, sx, sy);
    } else if (portal) {
        DrawPortalGround(x, y, sx, sy, ground);
    }
    if (HoldsStationPart(level, mx, my))
        LayStationGroundAhead(x, y);

    MapDrawHooks& hooks = GetMapDrawHooks();
    if (g_pCellMap && hooks.drawCellContents)
        hooks.drawCellContents(this, x, y);

    if (!before) {
        // Corner offsets and the land cell are the cell's still: the contents
        // draw through their own context.
        m_Context.m_pLandCell = m_pLand->m_Grid.Cell(mx, my);
        DrawCellTerrain(index, x, y, sx, sy);
    }
    if (!m_bSecondPass && g_FireworksManager && hooks.drawFireworksIfDue)
        hooks.drawFireworksIfDue(m_iRotation, x);
}

void CMapView::LayStationGroundAhead(int x, int y)
{
    // A station's side pieces are cut into columns that start near the
    // top corner of their cell's diamond rather than at its left corner, so
    // the column a station cell draws reaches over the diamond of the
    // station cell drawn next along the view's x (across the view's y, the
    // one in front). That cell's ground, drawn in its own turn, would cover
    // the column wherever the next cell's pieces leave a gap: the ground
    // showed through the platforms in wedges and strips. Its ground goes
    // down now, under this cell's pieces, and is not drawn again in its
    // turn.
    const MapCellRangeRecord& range = *m_pRange;
    const int next[2][2] = {{x, y + 1}, {x + 1, y}};
    bool laid = false;
    for (const auto& n : next) {
        const int nx = n[0], ny = n[1];
        if (nx > range.x1 || ny > range.y1 || m_aiGroundLaidAhead[ny] == nx)
            continue;
        int sx = 0, sy = 0, mx = 0, my = 0;
        const BYTE* cell = mapdraw::LoadVisibleViewCell(*this, nx, ny, &sx, &sy, &mx, &my);
        if (!cell || (cell[LC_KIND] & LAND_KIND_WATER))
            continue;
        if (!HoldsStationPart(DrawnCellLevel(mx, my), mx, my))
            continue;
        m_Context.m_pLandCell = cell;
        mapdraw::SetCornerOffsets(*this);
        DrawCellTerrain(ny * MAPVIEW_CELLS + nx, nx, ny, sx, sy);
        m_aiGroundLaidAhead[ny] = int16_t(nx);
        laid = true;
    }
    if (!laid)
        return;
    // The scratch is the current cell's again for what follows its pieces.
    int mx = 0, my = 0;
    m_Context.m_pLandCell = mapdraw::LoadViewCell(*this, x, y, &mx, &my);
    mapdraw::SetCornerOffsets(*this);
}

void CMapView::DrawCellTerrain(int index, int x, int y, int sx, int sy)
{
    if (m_bSecondPass)
        return;
    mapdraw::BeginCellTerrain(*this, index, x, y);
    m_Context.m_byMaskB = m_bCut ? m_pCache->cutMask[index] : 0;
    m_Context.m_byMaskA = BYTE(m_pCache->baseMask[index] ^ 15);
    DispatchCell(sx, sy);
}

void CMapView::DrawPortalGround(int x, int y, int sx, int sy, int level)
{
    (void)x;
    (void)y;
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    CellVertex* v = m_Context.m_aVertex;
    const float inset[4][2] = {{1.0f / 64, 1.0f / 64}, {63.0f / 64, 1.0f / 64}, {1.0f / 64, 63.0f / 64},
                               {63.0f / 64, 63.0f / 64}};
    BYTE shade[4];
    for (int i = 0; i < 4; ++i) {
        v[i].x = kWaterQuad[i][0];
        v[i].y = kWaterQuad[i][1] + 66.0f - 33.0f * float(level);
        v[i].z = 0.0f;
        v[i].rhw = 1.0f;
        v[i].u0 = v[i].u1 = inset[i][0] / 8.0f;
        v[i].v0 = v[i].v1 = inset[i][1] / 4.0f;
        shade[i] = BYTE(std::min(4 * std::max(level, 0), MAPVIEW_HEIGHTS - 1));
    }
    TransformCellVertices(v, sx, sy);
    static const WORD kStrip[4] = {0, 1, 2, 3};
    // A flat cell of the 1-3 split lit as such.
    SetCellVertexColours(mapdraw::kFlatShapeDiagonal0, shade, v, kStrip, 4);
    dev->SetFVF(CELL_VERTEX_FVF);
    dev->SetTexture(0, m_pLand->m_pLandTexture);
    dev->SetTexture(1, nullptr);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CellVertex));
}

// ---- Underwater edge strips ----

void CMapView::DrawStripPass()
{
    const MapCellRangeRecord& range = *m_pRange;
    const bool cutBelowBase = m_bCut && m_iViewLevel < m_iBaseLevel;
    MapDrawHooks& hooks = GetMapDrawHooks();
    m_bUniformClass = 1;
    const int strips = std::clamp(range.stripCount, 0, 2);
    for (int s = 0; s < strips; ++s) {
        const int x0 = std::clamp(range.stripX0[s], 0, 255), x1 = std::clamp(range.stripX1[s], 0, 255);
        const int y0 = std::clamp(range.stripY0[s], 0, 255), y1 = std::clamp(range.stripY1[s], 0, 255);
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
                int sx = 0, sy = 0, mx = 0, my = 0;
                const BYTE* cell = mapdraw::LoadVisibleViewCell(*this, x, y, &sx, &sy, &mx, &my);
                if (!cell)
                    continue;
                if ((cell[LC_KIND] & LAND_KIND_LAND) && !cutBelowBase)
                    continue;
                m_Context.m_pLandCell = cell;
                mapdraw::SetCornerOffsets(*this);
                int code = 0, subtype = 0, platform = 0;
                ReadCellObject(m_iViewLevel, mx, my, &code, &subtype, &platform);
                const bool ownGround = (code == CELL_RAIL && IsOwnGroundTrack(subtype)) || code == CELL_STATION;
                if (!ownGround)
                    DrawStripCellTerrain(y * MAPVIEW_CELLS + x, x, y, sx, sy);
                if (g_pCellMap && hooks.drawCellContentsWithAmbient)
                    hooks.drawCellContentsWithAmbient(this, x, y);
            }
    }
    m_bUniformClass = 0;
    m_Context.m_iLevelB = m_iViewLevel;
    m_Context.m_iLevelA = m_iBaseLevel;
    m_Context.m_pLevelQuadA = m_afBaseSet;
    m_Context.m_pLevelQuadB = m_afViewSet;
}

void CMapView::DrawStripCellTerrain(int index, int x, int y, int sx, int sy)
{
    if (m_bSecondPass)
        return;
    mapdraw::BeginCellTerrain(*this, index, x, y);
    if (m_bCut && m_iViewLevel < m_iBaseLevel) {
        m_Context.m_iLevelB = m_iViewLevel;
        m_iCellFlag = 1;
        m_Context.m_pLevelQuadB = m_afViewSet;
        m_Context.m_byMaskB = m_pCache->cutMask[index];
    } else {
        m_Context.m_iLevelB = m_iBaseLevel;
        m_iCellFlag = 0;
        m_Context.m_pLevelQuadB = m_afBaseSet;
        m_Context.m_byMaskB = m_pCache->baseMask[index];
    }
    m_Context.m_byMaskA = 0;
    m_Context.m_iLevelA = 0;
    DispatchCell(sx, sy);
    m_iCellFlag = 1;
}

// ---- Water surface ----

void CMapView::DrawWaterSurfacePass()
{
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    const MapCellRangeRecord& range = *m_pRange;
    const BOOL translucent = m_bTranslucentWater ? TRUE : FALSE;
    dev->SetFVF(CELL_VERTEX_FVF);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, translucent);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTexture(0, m_pLand->m_pLandTexture);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);

    const int rot = m_iRotation & 3;
    // The quads of the water cells never overlap one another, so the water
    // of every cell goes first in one run, then the coastline tiles grouped
    // by their texture, then the mesh lines: the same picture as cell after
    // cell, with far fewer texture and blending changes. The tiles switch
    // blending on for themselves only: no water quad is opaque or see-through
    // by whether a tiled cell happened to come before it.
    struct WaterQuad {
        CellVertex v[4];
        uint16_t tile;
    };
    static std::vector<WaterQuad> quads;
    quads.clear();
    for (int x = range.x0; x <= range.x1; ++x)
        for (int y = range.y0; y <= range.y1; ++y) {
            const int sx = CellBoxPageX(x, y), sy = CellBoxPageY(x, y);
            if (!mapdraw::IsCellBoxVisible(*m_pView, sx, sy))
                continue;
            int mx = 0, my = 0;
            g_RotateMapCoord[rot](x, y, &mx, &my);
            if (mx < 0 || my < 0 || mx >= LAND_CELLS || my >= LAND_CELLS)
                continue;
            const BYTE* cell = m_pLand->m_Grid.Cell(mx, my);
            if (!(cell[LC_KIND] & (LAND_KIND_WATER | LAND_KIND_SHORE)))
                continue;
            WaterQuad& q = quads.emplace_back();
            CellVertex* v = q.v;
            for (int i = 0; i < 4; ++i) {
                v[i].x = kWaterQuad[i][0];
                v[i].y = kWaterQuad[i][1];
                v[i].z = 0.0f;
                v[i].rhw = 1.0f;
                v[i].diffuse = m_colWater;
                v[i].u0 = kWaterUv[i][0];
                v[i].v0 = kWaterUv[i][1];
                // The coastline tile turns with the view: view corner c is
                // map corner (c + rotation) & 3.
                const int mapCorner = (kWaterCorner[i] + rot) & 3;
                v[i].u1 = kTileUv[mapCorner][0];
                v[i].v1 = kTileUv[mapCorner][1];
            }
            TransformCellVertices(v, sx, sy);
            q.tile = CLandGrid::CellTile(cell);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CellVertex));
        }

    if (m_bCoastline) {
        std::stable_sort(quads.begin(), quads.end(),
                         [](const WaterQuad& a, const WaterQuad& b) { return a.tile < b.tile; });
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
        int boundTile = -1;
        IDirect3DTexture9* tileTexture = nullptr;
        for (WaterQuad& q : quads) {
            if (q.tile == LAND_NO_TILE)
                break;  // sorted last
            if (q.tile != boundTile) {
                boundTile = q.tile;
                tileTexture = m_pLand->LoadTerrainTextures(q.tile);
                dev->SetTexture(0, tileTexture);
            }
            if (!tileTexture)
                continue;
            CellVertex v[4];
            std::copy(q.v, q.v + 4, v);
            for (CellVertex& c : v)
                c.diffuse = m_colCoastline;
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CellVertex));
        }
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        dev->SetTexture(0, m_pLand->m_pLandTexture);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, translucent);
    }
    if (m_bWaterMeshLine) {
        static const WORD kMeshLine[3] = {2, 0, 1};
        dev->SetTexture(0, nullptr);
        for (WaterQuad& q : quads) {
            for (CellVertex& c : q.v)
                c.diffuse = m_colWaterMeshLine;
            dev->DrawIndexedPrimitiveUP(D3DPT_LINESTRIP, 0, 4, 2, kMeshLine, D3DFMT_INDEX16, q.v, sizeof(CellVertex));
        }
        dev->SetTexture(0, m_pLand->m_pLandTexture);
    }
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// ---- Cross-section: cut faces and walls ----

void CMapView::DrawCutFaceColumn(int x)
{
    const MapCellRangeRecord& range = *m_pRange;
    const int level = m_iViewLevel;
    const int savedFlag = m_iCellFlag;
    const int32_t* savedTable = m_Context.m_piTriangleFlags;

    m_bCutFacePass = 1;
    m_bLowerMaskPlane = 1;
    m_Context.m_iLevelA = level;
    m_Context.m_iLevelB = level + 1;
    m_Context.m_pLevelQuadA = m_afViewSet;
    m_Context.m_pLevelQuadB = m_afNextSet;
    m_iCellFlag = 0;
    m_Context.m_bHighlight = 0;
    m_Context.m_piTriangleFlags = m_pLand->m_Shading.shown.data();

    for (int y = range.y0; y <= range.y1; ++y) {
        int sx = 0, sy = 0, mx = 0, my = 0;
        const BYTE* cell = mapdraw::LoadVisibleViewCell(*this, x, y, &sx, &sy, &mx, &my);
        if (!cell)
            continue;
        if ((cell[LC_KIND] & LAND_KIND_WATER) || cell[LC_LEVEL] >= level + 1)
            continue;
        const int lo = *std::min_element(m_abyCellCorners, m_abyCellCorners + 4);
        const int hi = *std::max_element(m_abyCellCorners, m_abyCellCorners + 4);
        if (!cell[LC_SLOPED] && !(lo < 4 * level && hi > 4 * level))
            continue;
        int code = 0, subtype = 0, platform = 0;
        ReadCellObject(level, mx, my, &code, &subtype, &platform);
        if (code == CELL_RAIL && subtype == kTrackPortal)
            continue;
        m_Context.m_pLandCell = cell;
        mapdraw::SetCornerOffsets(*this);
        const int index = y * MAPVIEW_CELLS + x;
        mapdraw::PrepareCell(*this, index);
        m_Context.m_byMaskB = m_pCache->nextMask[index];
        m_Context.m_byMaskA = BYTE(m_pCache->cutMask[index] ^ 15);
        DispatchCell(sx, sy);
    }

    m_iCellFlag = savedFlag;
    m_Context.m_piTriangleFlags = savedTable;
    m_Context.m_iLevelA = m_iBaseLevel;
    m_Context.m_iLevelB = m_iViewLevel;
    m_Context.m_pLevelQuadA = m_afBaseSet;
    m_Context.m_pLevelQuadB = m_afViewSet;
    m_bLowerMaskPlane = 0;
    m_bCutFacePass = 0;
    g_pD3DDevice->m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void CMapView::DrawEdgeWallsX()
{
    const MapCellRangeRecord& range = *m_pRange;
    const int x = std::clamp(range.clipX, 0, 255);
    for (int y = std::max(range.y0 - 14, 0); y <= range.y1; ++y)
        if (mapdraw::LoadWallCell(*this, x, y))
            DrawWallFaceX(m_pCache->cutMask[y * MAPVIEW_CELLS + x], CellBoxPageX(x, y), CellBoxPageY(x, y));
}

void CMapView::DrawEdgeWallsY()
{
    const MapCellRangeRecord& range = *m_pRange;
    const int y = std::clamp(range.clipY, 0, 255);
    for (int x = std::max(range.x0 - 9, 0); x <= range.x1; ++x)
        if (mapdraw::LoadWallCell(*this, x, y))
            DrawWallFaceY(m_pCache->cutMask[y * MAPVIEW_CELLS + x], CellBoxPageX(x, y), CellBoxPageY(x, y));
}

void CMapView::DrawWallFaceX(int mask, int sx, int sy)
{
    mapdraw::DrawWallFace(*this, mask, sx, sy, 1, 2, -1);
}

void CMapView::DrawWallFaceY(int mask, int sx, int sy)
{
    mapdraw::DrawWallFace(*this, mask, sx, sy, 2, 3, -2);
}

void CMapView::DrawFlatWallFaces(int sx, int sy, int level)
{
    static const int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 3}};  // corners a, b
    static const WORD kQuad[4] = {0, 1, 2, 3};
    const int height = std::clamp(4 * level, 0, MAPVIEW_HEIGHTS - 1);
    const float rise = float(g_HeightToPixel[height]);
    BYTE shade[4] = {BYTE((height + 48) / 2), 0, BYTE((height + 48) / 2), 0};
    CellVertex* v = m_Context.m_aVertex;
    for (const auto& edge : kEdges) {
        const float* a = g_BaseCornerTable[edge[0]];
        const float* b = g_BaseCornerTable[edge[1]];
        const float pos[4][2] = {{b[0], b[1] + rise}, {b[0], b[1] + 396.0f}, {a[0], a[1] + rise}, {a[0], a[1] + 396.0f}};
        for (int i = 0; i < 4; ++i) {
            v[i] = CellVertex{};
            v[i].x = pos[i][0];
            v[i].y = pos[i][1];
            v[i].rhw = 1.0f;
        }
        TransformCellVertices(v, sx, sy);
        DrawCellPolygons(D3DPT_TRIANGLESTRIP, -2, shade, v, kQuad, 4, 2, 0);
    }
}
