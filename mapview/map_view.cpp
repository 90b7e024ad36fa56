// Map view state and camera: initialisation, zoom, rotation, scroll and
// centring, screen-to-cell conversion, the visible area, the edge strips and
// the visible-cell caches.
#include "mapview/map_view.h"
#include "world/view_link.h"

#include <algorithm>
#include <new>

#include "core/engine.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "world/cell_map.h"
#include "world/cursor_cell.h"
#include "world/piece_type_table.h"
#include "world/land.h"

namespace {

// Four height steps make one level of 33 pixels. The cast drops the fraction, so heights 1 to 4
// give -8, -16, -24 and -33; negative because screen y grows downward.
constexpr int32_t HeightRise(int h) { return -static_cast<int32_t>(8.25 * h); }

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Lower clamp first, then the upper one, which wins when the page is smaller
// than the viewport. TRUE when the axis was moved.
bool ClampAxis(int32_t& scroll, int size, int limit)
{
    bool moved = false;
    if (scroll < 0) {
        scroll = 0;
        moved = true;
    }
    // The limit is the last pixel that may show. With limit 1000 and size 200 the largest scroll
    // is 801. With limit 500 and size 800 the scroll ends at -299, so callers must accept a
    // negative scroll.
    if (scroll + size - 1 > limit) {
        scroll = limit - size + 1;
        moved = true;
    }
    return moved;
}

int Width(const MapViewportRecord& v) { return static_cast<int>(v.viewport.Width); }
int Height(const MapViewportRecord& v) { return static_cast<int>(v.viewport.Height); }

}  // namespace

// Indexed by corner height, not by level: level 3 is entry 12, or -99 pixels. There are 64
// entries, so an index has to be clamped to 0..63 first.
const int32_t g_HeightToPixel[64] = {
#define H(h) HeightRise(h)
    H(0),  H(1),  H(2),  H(3),  H(4),  H(5),  H(6),  H(7),  H(8),  H(9),  H(10), H(11), H(12),
    H(13), H(14), H(15), H(16), H(17), H(18), H(19), H(20), H(21), H(22), H(23), H(24), H(25),
    H(26), H(27), H(28), H(29), H(30), H(31), H(32), H(33), H(34), H(35), H(36), H(37), H(38),
    H(39), H(40), H(41), H(42), H(43), H(44), H(45), H(46), H(47), H(48), H(49), H(50), H(51),
    H(52), H(53), H(54), H(55), H(56), H(57), H(58), H(59), H(60), H(61), H(62), H(63),
#undef H
};

// Corner offsets inside one cell's box. Going from corner 0 to 1 adds (38, 19), one step in x;
// from corner 0 to 3 adds (-25, 25), one step in y. The third value is 64 minus the second, and
// the level sets keep it unchanged when they raise the second.
const float g_BaseCornerTable[4][3] = {{25, 0, 64}, {63, 19, 45}, {38, 44, 20}, {0, 25, 39}};

float g_fMapViewZoom = 1.0f;

namespace {

int LinkedViewRotation() { return g_MapView ? (g_MapView->m_iRotation & 3) : 0; }

void LinkedUpdateCursor()
{
    const auto inputState = GetEngineHooks().inputState;
    if (g_MapView && inputState) g_MapView->UpdateCursorState(inputState());
}

// On FALSE the outputs are left untouched, so the caller must test the result before reading them.
BOOL LinkedPickedCell(int* x, int* y)
{
    if (!g_MapView || g_MapView->m_iCursorX < 0 || g_MapView->m_iCursorY < 0) return FALSE;
    *x = g_MapView->m_iCursorX;
    *y = g_MapView->m_iCursorY;
    return TRUE;
}

}  // namespace

CMapView::CMapView()
{
    // The world asks the map view for its rotation and the picked cell.
    WorldViewLink& link = GetWorldViewLink();
    // The linked functions look up g_MapView at each call rather than holding this object, so they
    // give neutral answers while that pointer is null.
    link.rotation = LinkedViewRotation;
    link.pickedCell = LinkedPickedCell;
    link.updateCursor = LinkedUpdateCursor;
    // Without the caches (no memory) nothing is drawn or picked.
    m_pMainCache = new (std::nothrow) MapVisibleCellCache();
    m_pSubCache = new (std::nothrow) MapVisibleCellCache();
    m_pCache = m_pMainCache;
    for (CellVertex& v : m_Context.m_aVertex)
        v.rhw = 1.0f;
    m_Context.m_pView = this;
}

CMapView::~CMapView()
{
    // When another view is the global one, the links are left in place because they serve that
    // view.
    if (g_MapView == this || g_MapView == nullptr) {
        WorldViewLink& link = GetWorldViewLink();
        link.rotation = nullptr;
        link.pickedCell = nullptr;
        link.updateCursor = nullptr;
    }
    delete m_pMainCache;
    delete m_pSubCache;
    // m_pCache only aliases one of the two owned caches, so it is cleared but not deleted.
    m_pMainCache = m_pSubCache = m_pCache = nullptr;
}

void CMapView::Init(CLand* land)
{
    // 1. The land and the context.
    m_pLand = land;
    // This wipes what the constructor put in the context, so the view pointer and the rhw values
    // have to be set again below.
    m_Context = CellMeshContext{};
    m_Context.m_pLand = land;
    m_Context.m_pView = this;
    // Borrowed from the land's facing array, and null when there is no land or the array is empty.
    // It has to be set again if that array is reallocated.
    m_Context.m_piTriangleFlags =
        land && !land->m_Shading.facing.empty() ? land->m_Shading.facing.data() : nullptr;
    for (CellVertex& v : m_Context.m_aVertex)
        v.rhw = 1.0f;

    // 2. Effects.
    m_iWaterAlpha = 65;
    m_iCoastlineAlpha = 7;
    SetDepthEffect(4);
    SetAddBlueEffect(2);
    for (int i = 0; i < 3; ++i) {
        m_abyAmbient[i] = m_abyDiffuse[i] = 127;
        m_awAmbient[i] = m_awDiffuse[i] = 127;
    }
    SetWallColour(158, 150, 133);
    FillShadeSteps();
    InitPalettes();
    SetMultiTextureParam(40, 255, 0);
    SetHeightShading(255, 207);

    // 3. Viewports.
    m_MainView = MapViewportRecord{};
    m_SubView = MapViewportRecord{};
    m_MainView.viewport.MaxZ = 1.0f;
    m_SubView.viewport.MaxZ = 1.0f;
    m_pView = &m_MainView;
    m_pCache = m_pMainCache;

    // 5. Switches, cell ranges, cursor, camera.
    m_bWaterMeshLine = 0;
    m_bOverlay = 1;
    m_bGridLine = 0;
    m_bGridOnBorders = 1;
    m_bCursorHighlight = 0;
    m_bExtendedHiClip = 0;
    // Both ranges start as the whole map, so the UpdateVisibleCells call in step 9 fills the main
    // cache for all cells before any scroll narrows the range.
    for (MapCellRangeRecord* r : {&m_MainRange, &m_SubRange}) {
        *r = MapCellRangeRecord{};
        r->centreX = r->centreY = 128;
        r->clipX = r->clipY = -1;
        r->x0 = r->y0 = 0;
        r->x1 = r->y1 = 255;
        r->stripCount = 1;
        r->stripX1[0] = r->stripY1[0] = 255;
    }
    m_iCursorX = m_iCursorY = -1;
    m_iRotation = 0;
    // Zero means that no zoom has been set. SetViewport then only stores the rectangle,
    // RecomputeCentres does nothing, and ScreenToCell works as if the zoom were 1. The first
    // positive SetZoom supplies the page size.
    m_fZoom = 0.0f;
    m_fInvZoom = 0.0f;
    m_bTranslucentWater = 0;
    m_bWaterSurface = 1;
    m_bCrossSectionY = 0;
    m_bCrossSectionX = 0;
    m_bCut = 0;
    m_bLowerMaskPlane = 0;
    m_bMultiTexture = 0;
    m_iMultiTextureMethod = 1;
    m_bCoastline = 1;
    m_pRange = &m_MainRange;

    // 6. The water line.
    m_iBaseLevel = MAPVIEW_BASE_LEVEL;
    for (int c = 0; c < 4; ++c) {
        m_afBaseSet[c][0] = g_BaseCornerTable[c][0];
        m_afBaseSet[c][1] = g_BaseCornerTable[c][1] - float(MAPVIEW_LEVEL_PIXELS * m_iBaseLevel);
        m_afBaseSet[c][2] = g_BaseCornerTable[c][2];
    }
    // Four heights share a level, so a height belongs to level h / 4. The mask marks corners at or
    // above the base level.
    for (int h = 0; h < MAPVIEW_HEIGHTS; ++h)
        m_abyBaseMask[h] = h / 4 >= m_iBaseLevel ? 1 : 0;

    // 7. View levels.
    SetViewLevel(3, FALSE);
    // Neither level call refreshes here; they fill only their corner sets and masks. The flags and
    // caches that depend on them are built once in step 9, after the sub-view state is set too.
    SetLowerLevel(2, FALSE);

    // 8. Sub-view and cursor words.
    m_iSubCellX = m_iSubCellY = 128;
    m_iCellFlag = 1;
    m_iFollowMode = SUBVIEW_FOLLOW_CELL;
    m_iFollowSubState = 0;
    m_iFollowIndex = 0;
    m_fSubZoom = -1.0f;
    m_fSubInvZoom = 0.0f;
    m_bLevelFollow = 0;
    m_bUniformClass = 0;
    m_bCutFacePass = 0;
    m_iStateIndex = 0;
    m_iPickX = m_iPickY = -1;
    m_iApproxX = m_iApproxY = 0;
    m_iMouseX = m_iMouseY = 0;
    m_iCursorFlags = 0;
    m_iAnchorX = m_iAnchorY = 0;
    m_bLeftDrag = m_bRightDrag = 0;

    // 9. Derived state and colours.
    UpdateLayerFlags();
    UpdateVisibleCells();
    m_colKey = (m_colKey & 0x00FFFFFFu) | 0x01000000u;
    RefreshColours(TRUE);
    m_bLevelFollowDraw = 0;
    m_bSecondPass = 0;
}

// Keeps the scroll, so the top-left page point stays put and the centre moves when the size
// changes. ResizeMainViewport keeps the centre instead.
void CMapView::SetViewport(int x, int y, int width, int height)
{
    MapViewportRecord& v = *m_pView;
    v.viewport.X = static_cast<DWORD>(x);
    v.viewport.Y = static_cast<DWORD>(y);
    // The fields are unsigned, so a negative size would turn into a huge one without this lower
    // bound.
    v.viewport.Width = static_cast<DWORD>(std::max(width, 0));
    v.viewport.Height = static_cast<DWORD>(std::max(height, 0));
    v.viewport.MinZ = 0.0f;
    v.viewport.MaxZ = 1.0f;
    if (m_fZoom > 0.0f)
        SetScroll(v.scrollX, v.scrollY);
}

// Derives the centre, in unzoomed page pixels, from the scroll, in zoomed ones. Width 800, scroll
// 400 and zoom 0.5 give (400 + 400) / 0.5 = 1600. Call it after clamping, or the stored centre
// describes a scroll that is not in use.
void CMapView::RecomputeCentres(MapViewportRecord& v) const
{
    if (m_fZoom <= 0.0f)
        return;
    v.centreX = static_cast<int32_t>(float(Width(v) / 2 + v.scrollX) / m_fZoom);
    v.centreY = static_cast<int32_t>(float(Height(v) / 2 + v.scrollY) / m_fZoom);
}

void CMapView::ClampScroll(MapViewportRecord& v) const
{
    ClampAxis(v.scrollX, Width(v), v.pageWidth);
    ClampAxis(v.scrollY, Height(v), v.pageHeight);
}

void CMapView::SetZoom(float zoom)
{
    // The negated test also rejects NaN, which would pass a plain "zoom <= 0" check.
    if (zoom == m_fZoom || !(zoom > 0.0f))
        return;
    MapViewportRecord& v = *m_pView;
    const float halfW = float(v.viewport.Width / 2);
    const float halfH = float(v.viewport.Height / 2);
    m_fZoom = zoom;
    m_fInvZoom = 1.0f / zoom;
    // The page limits must match the new zoom before ScrollToCentre runs, since it clamps against
    // them.
    v.pageWidth = static_cast<int32_t>(zoom * float(MAPVIEW_PAGE_WIDTH));
    v.pageHeight = static_cast<int32_t>(zoom * float(MAPVIEW_PAGE_HEIGHT));
    ScrollToCentre(v, halfW, halfH);
}

// The scroll that puts the record's centre (unzoomed page pixels) in the
// middle of a viewport of twice the half sizes; an axis the page edge stops
// takes the centre the clamped scroll gives.
void CMapView::ScrollToCentre(MapViewportRecord& v, float halfW, float halfH)
{
    // Centre 1000 at zoom 0.5 with a half width of 400 gives scroll 100. The centre is not
    // rewritten on an axis that needs no clamping, so repeated zooming does not build up rounding
    // drift.
    v.scrollX = static_cast<int32_t>(float(v.centreX) * m_fZoom - halfW);
    v.scrollY = static_cast<int32_t>(float(v.centreY) * m_fZoom - halfH);
    // With centre 100, half width 400 and zoom 1 the scroll would be -300. It is clamped to 0 and
    // the centre becomes 400, so the two still agree.
    if (ClampAxis(v.scrollX, Width(v), v.pageWidth))
        v.centreX = static_cast<int32_t>((halfW + float(v.scrollX)) / m_fZoom);
    if (ClampAxis(v.scrollY, Height(v), v.pageHeight))
        v.centreY = static_cast<int32_t>((halfH + float(v.scrollY)) / m_fZoom);
    UpdateCentreCell();
    UpdateVisibleArea();
}

// Keeps the same page point in the middle while the window changes size. The work goes through
// ScrollToCentre, whose refresh steps use the current view and range, so it must not run while the
// sub-view is current.
void CMapView::ResizeMainViewport(int width, int height)
{
    // Between frames the main view is the current one; the sub-view is
    // current only while it draws.
    if (m_pView != &m_MainView)
        return;
    MapViewportRecord& v = m_MainView;
    v.viewport.Width = static_cast<DWORD>(std::max(width, 0));
    v.viewport.Height = static_cast<DWORD>(std::max(height, 0));
    if (m_fZoom > 0.0f)
        ScrollToCentre(v, float(v.viewport.Width / 2), float(v.viewport.Height / 2));
}

// Optional callback. SetRotation calls it last, when scroll, range and caches already match the
// new rotation, and does not call it for a rejected or unchanged rotation.
void (*CMapView::s_pfnRotationChanged)(int rotation) = nullptr;

// Turns the view about the cell near its middle: the view cell is converted to a map cell under
// the old rotation, then back to a view cell under the new one, and the scroll is rebuilt from
// that. The pivot is a whole cell, so the picture may shift by a fraction of a cell.
void CMapView::SetRotation(int rotation)
{
    if (rotation == m_iRotation || rotation < 0 || rotation > 3)
        return;
    MapViewportRecord& v = *m_pView;
    const int w = Width(v), h = Height(v);
    int vx, vy, mx, my;
    // Reads below the middle by two levels' worth of pixels; the same amount is taken off the new
    // scroll, so the pivot returns to its place on screen. This must happen before m_iRotation
    // changes.
    ScreenToCell(v.scrollX + w / 2, v.scrollY + h / 2 + 2 * MAPVIEW_LEVEL_PIXELS, &vx, &vy);
    g_RotateMapCoord[m_iRotation](vx, vy, &mx, &my);
    m_iRotation = rotation;
    g_RotateViewCoord[rotation](mx, my, &vx, &vy);
    const float px = float(38 * vx - 25 * vy + MAPVIEW_WORLD_X);
    const float py = float(19 * vx + 25 * vy + MAPVIEW_WORLD_Y);
    v.scrollX = static_cast<int32_t>(px * m_fZoom) - w / 2;
    v.scrollY = static_cast<int32_t>(py * m_fZoom) - h / 2 - 2 * MAPVIEW_LEVEL_PIXELS;
    ClampScroll(v);
    RecomputeCentres(v);
    UpdateCentreCell();
    UpdateVisibleArea();
    if (g_IsoView)
        g_IsoView->SetRotation(rotation);
    if (s_pfnRotationChanged)
        s_pfnRotationChanged(rotation);
}

// Inverts the projection px = 38x - 25y, py = 19x + 25y, whose determinant is 38 * 25 + 25 * 19 =
// 1425. Cell (10, 4) projects to c = 280, d = 290; back again, 570 * 25 / 1425 = 10 and (11020 -
// 5320) / 1425 = 4. Input is in zoomed page pixels with the scroll included. Ground height is
// ignored, and the result may lie off the map.
void CMapView::ScreenToCell(int x, int y, int* cellX, int* cellY) const
{
    constexpr float kInv1425 = 1.0f / 1425.0f;
    const float zoom = m_fZoom > 0.0f ? m_fZoom : 1.0f;
    const float c = float(x) / zoom - float(MAPVIEW_WORLD_X);
    const float d = float(y) / zoom;
    float fx = (d + c) * 25.0f * kInv1425;
    float fy = (38.0f * d - 19.0f * c) * kInv1425;
    // The cast truncates toward zero, which would put -0.4 in cell 0. Taking 1 off first gives
    // -1.4 and so cell -1, which keeps points beyond the edge off the map.
    if (fx < 0.0f)
        fx -= 1.0f;
    if (fy < 0.0f)
        fy -= 1.0f;
    *cellX = static_cast<int>(fx);
    *cellY = static_cast<int>(fy);
}

// Takes view coordinates and turns them into map coordinates for the lookup. A cell off the map,
// or a view without land, counts as level 0.
int CMapView::GetViewCellGroundLevel(int x, int y) const
{
    if (!m_pLand || x < 0 || x > 255 || y < 0 || y > 255)
        return 0;
    int mx, my;
    g_RotateMapCoord[m_iRotation & 3](x, y, &mx, &my);
    return m_pLand->m_Grid.Cell(mx, my)[LC_LEVEL];
}

void CMapView::GetViewCellCorners(int x, int y, BYTE out[4]) const
{
    // The corner reader gets a bare pointer, so the height array must have its full size before it
    // is used.
    if (!m_pLand || m_pLand->m_Grid.m_Heights.size() < LAND_HEIGHTS_SIZE) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    ReadCellCornerHeights(m_iRotation, x, y, m_pLand->m_Grid.m_Heights.data(), out);
}

// Gives unzoomed page pixels for a view cell; PageToScreen adds zoom and scroll. Level -1 stands
// for the cell's own ground level.
void CMapView::CellToWorldPixel(int level, int x, int y, float* px, float* py) const
{
    if (level == -1)
        level = GetViewCellGroundLevel(x, y);
    // The clamp keeps the table index valid: level 3 reads entry 12, while level 16 would read 64
    // and is held at 63.
    const int h = std::clamp(4 * level, 0, 63);
    *px = float(38 * x - 25 * y + MAPVIEW_WORLD_X);
    *py = float(19 * x + 25 * y + MAPVIEW_WORLD_Y + g_HeightToPixel[h]);
}

void CMapView::MapCellToWorldPixel(int level, int x, int y, float* px, float* py) const
{
    int vx, vy;
    // The level is passed on unresolved, so -1 still works: the ground lookup turns the view cell
    // back into this map cell.
    g_RotateViewCoord[m_iRotation & 3](x, y, &vx, &vy);
    CellToWorldPixel(level, vx, vy, px, py);
}

// Takes view coordinates, not map coordinates, and puts the cell's projected origin, raised by the
// level, in the middle of the viewport.
void CMapView::CenterOnCell(int level, int x, int y)
{
    if (level == -1)
        level = GetViewCellGroundLevel(x, y);
    MapViewportRecord& v = *m_pView;
    const int h = std::clamp(4 * level, 0, 63);
    v.scrollX = static_cast<int32_t>(float(38 * x - 25 * y + MAPVIEW_WORLD_X) * m_fZoom) - Width(v) / 2;
    // Ground and height are scaled and truncated separately. At zoom 0.5, level 3 adds -49 (from
    // -49.5).
    v.scrollY = static_cast<int32_t>(float(19 * x + 25 * y + MAPVIEW_WORLD_Y) * m_fZoom) +
                static_cast<int32_t>(float(g_HeightToPixel[h]) * m_fZoom) - Height(v) / 2;
    ClampScroll(v);
    RecomputeCentres(v);
    UpdateCentreCell();
    UpdateVisibleArea();
}

// Takes unzoomed page pixels, the unit GetMapViewCentre returns, so a saved centre can be restored
// at another zoom.
void CMapView::CenterOnPixel(int px, int py)
{
    MapViewportRecord& v = *m_pView;
    v.scrollX = static_cast<int32_t>(float(px) * m_fZoom) - Width(v) / 2;
    v.scrollY = static_cast<int32_t>(float(py) * m_fZoom) - Height(v) / 2;
    ClampScroll(v);
    RecomputeCentres(v);
    UpdateCentreCell();
    UpdateVisibleArea();
}

void CMapView::SetScroll(int x, int y)
{
    MapViewportRecord& v = *m_pView;
    v.scrollX = x;
    v.scrollY = y;
    // The order matters. The centre is derived from the clamped scroll, UpdateCentreCell may still
    // move that scroll to stay on the map, and the visible area has to be taken from the final
    // position.
    ClampScroll(v);
    RecomputeCentres(v);
    UpdateCentreCell();
    UpdateVisibleArea();
}

void CMapView::SetScrollX(int x) { SetScroll(x, m_pView->scrollY); }

void CMapView::SetScrollY(int y) { SetScroll(m_pView->scrollX, y); }

// The map is a slanted diamond inside the rectangular page, so a scroll within the page limits can
// still centre on empty space. In that case the scroll is pulled back to the nearest clamped cell.
void CMapView::UpdateCentreCell()
{
    MapViewportRecord& v = *m_pView;
    MapCellRangeRecord& r = *m_pRange;
    const int w = Width(v), h = Height(v);
    int cx, cy;
    ScreenToCell(v.scrollX + w / 2, v.scrollY + h / 2, &cx, &cy);
    if (cx < 0 || cx > 255 || cy < 0 || cy > 255) {
        cx = Clamp255(cx);
        cy = Clamp255(cy);
        // Aims 25 pixels below the cell's top corner, at its inside and not on its border, where
        // rounding could pick a neighbour.
        const float px = float(38 * cx + 25 * (256 - cy));
        const float py = float(19 * cx + 25 * (cy + 1));
        v.scrollX = static_cast<int32_t>(px * m_fZoom) - w / 2;
        v.scrollY = static_cast<int32_t>(py * m_fZoom) - h / 2;
        ClampScroll(v);
        RecomputeCentres(v);
        // Clamping to the page may have moved the view off the chosen cell, so the cell is read
        // again; the final clamp below covers a result that is still off the map.
        ScreenToCell(v.scrollX + w / 2, v.scrollY + h / 2, &cx, &cy);
    }
    r.centreX = Clamp255(cx);
    r.centreY = Clamp255(cy);
}

// View x grows toward the lower right and view y toward the lower left. The smallest x is
// therefore at the top left, the smallest y at the top right, the largest x at the bottom right
// and the largest y at the bottom left. The result is a bounding box, which also holds cells
// outside the rectangle.
void CMapView::GetVisibleCellRange(int left, int top, int right, int bottom, int* x0, int* y0, int* x1,
                                   int* y1) const
{
    int cx, cy;
    ScreenToCell(left, top, &cx, &cy);
    *x0 = Clamp255(cx);
    ScreenToCell(right + 1, top, &cx, &cy);
    *y0 = Clamp255(cy);
    // Subtracting the negative value widens the area by about one cell picture: 64 pixels to the
    // right here and 45 down below. At zoom 0.5 that is 32 and 22 pixels.
    ScreenToCell(right + 1 - static_cast<int>(-64.0f * m_fZoom), bottom + 1, &cx, &cy);
    *x1 = Clamp255(cx);
    ScreenToCell(left, bottom + 1 - static_cast<int>(-45.0f * m_fZoom), &cx, &cy);
    *y1 = Clamp255(cy);
}

void CMapView::UpdateVisibleArea()
{
    MapViewportRecord& v = *m_pView;
    MapCellRangeRecord& r = *m_pRange;
    const int w = Width(v), h = Height(v);
    // Raised ground is drawn up to 519 pixels above its flat position, so cells below the lower
    // edge can reach into view. The area is extended by 165 + 396 = 561 unzoomed pixels; at zoom
    // 0.5 that is 82 + 198 = 280.
    const int bottom =
        v.scrollY + h + static_cast<int>(165.0f * m_fZoom) + static_cast<int>(396.0f * m_fZoom);
    // A clip of 255 is the last cell of the map, which means no cross section on that axis.
    r.clipX = r.clipY = 255;
    GetVisibleCellRange(v.scrollX, v.scrollY, v.scrollX + w, bottom, &r.x0, &r.y0, &r.x1, &r.y1);
    if (m_bCrossSectionX || m_bCrossSectionY) {
        int cx, cy;
        // The section passes through the cell a little right of the middle and four fifths of the
        // way down: in a viewport 1000 pixels high, 800 below its top. An axis whose switch is off
        // gets its clip back to 255.
        ScreenToCell(v.scrollX + w / 2 + static_cast<int>(64.0f * m_fZoom), v.scrollY + 4 * h / 5, &cx, &cy);
        r.clipX = Clamp255(cx);
        r.clipY = Clamp255(cy);
        if (m_bCrossSectionX)
            r.x1 = r.clipX;
        else
            r.clipX = 255;
        if (m_bCrossSectionY)
            r.y1 = r.clipY;
        else
            r.clipY = 255;
    }
    // Needs the final range and clip values, because it compares them to find the edges.
    UpdateEdgeStrips();
    const float inv = m_fInvZoom;
    // This box is in unzoomed page pixels for IsPageBoxVisible, with the same 561 extra pixels at
    // the bottom as the cell range.
    v.viewLeft = static_cast<int32_t>(float(v.scrollX) * inv);
    v.viewTop = static_cast<int32_t>(float(v.scrollY) * inv);
    v.viewRight = static_cast<int32_t>(float(v.scrollX + w) * inv);
    v.viewBottom = static_cast<int32_t>(float(v.scrollY + h) * inv) + 396 + 165;
    UpdateVisibleCells();
}

// Chooses the cells for the strip pass: either the whole range as one strip, or just the last two
// columns or rows where the range ends at the map edge or at a cross section.
void CMapView::UpdateEdgeStrips()
{
    MapCellRangeRecord& r = *m_pRange;
    r.stripCount = 1;
    const bool xEdge = m_bCrossSectionX || r.clipX == r.x1;
    const bool yEdge = m_bCrossSectionY || r.clipY == r.y1;
    const auto setStrip = [&r](int i, int x0, int y0, int x1, int y1) {
        r.stripX0[i] = x0;
        r.stripY0[i] = y0;
        r.stripX1[i] = x1;
        r.stripY1[i] = y1;
    };
    const int x1m = std::max(r.x1 - 1, 0);
    const int y1m = std::max(r.y1 - 1, 0);
    // In these states, or when no edge is in range, one strip covers the whole range. m_bStripPass
    // is not touched here, so the value from UpdateLayerFlags stands.
    if ((m_bCut && m_iViewLevel < 2) || !m_bWaterSurface || m_bTranslucentWater || (!xEdge && !yEdge)) {
        setStrip(0, r.x0, r.y0, r.x1, r.y1);
        return;
    }
    // For a range of 0..255 on both axes, strip 0 is x 0..254 with y 254..255, and strip 1 is x
    // 254..255 with y 0..255.
    if (xEdge && yEdge) {
        r.stripCount = 2;
        setStrip(0, r.x0, y1m, x1m, r.y1);
        setStrip(1, x1m, r.y0, r.x1, r.y1);
    } else if (xEdge) {
        setStrip(0, x1m, r.y0, r.x1, r.y1);
    } else {
        setStrip(0, r.x0, y1m, r.x1, r.y1);
    }
    // UpdateLayerFlags may have set this to 0, so that call has to come before this method and not
    // after it.
    m_bStripPass = 1;
}

void CMapView::UpdateLayerFlags()
{
    // A cut below the base level turns off both the surface and the terrain pass and leaves the
    // strip pass on.
    const bool cut = m_bCut && m_iViewLevel < m_iBaseLevel;
    m_bSurfacePass = cut ? 0 : m_bWaterSurface;
    m_bTerrainPass = cut ? 0 : 1;
    m_bStripPass = (m_bTranslucentWater == 1 || m_bWaterSurface == 0 || cut || m_bCrossSectionX ||
                    m_bCrossSectionY)
                       ? 1
                       : 0;
}

// Prepares corner positions and height masks for the cut level and the one above it; at the top
// level both are the same. Without refresh, the flags, caches and strips still describe the old
// level.
void CMapView::SetViewLevel(int level, BOOL refresh)
{
    level = std::clamp(level, 0, MAPVIEW_MAX_LEVEL);
    m_iViewLevel = level;
    const int next = std::min(level + 1, MAPVIEW_MAX_LEVEL);
    for (int c = 0; c < 4; ++c) {
        m_afViewSet[c][0] = m_afNextSet[c][0] = g_BaseCornerTable[c][0];
        m_afViewSet[c][1] = g_BaseCornerTable[c][1] - float(MAPVIEW_LEVEL_PIXELS * level);
        m_afNextSet[c][1] = g_BaseCornerTable[c][1] - float(MAPVIEW_LEVEL_PIXELS * next);
        m_afViewSet[c][2] = m_afNextSet[c][2] = g_BaseCornerTable[c][2];
    }
    for (int h = 0; h < MAPVIEW_HEIGHTS; ++h) {
        // Level 3 marks heights 12 and up, and the next level marks 16 and up. Classifying a
        // corner is then a table lookup.
        m_abyViewMask[h] = h / 4 >= level ? 1 : 0;
        m_abyNextMask[h] = h / 4 >= next ? 1 : 0;
    }
    if (refresh) {
        // The flags come first, because UpdateEdgeStrips may switch the strip pass back on.
        UpdateLayerFlags();
        UpdateVisibleCells();
        UpdateEdgeStrips();
    }
}

void CMapView::SetLowerLevel(int level, BOOL refresh)
{
    level = std::clamp(level, 0, MAPVIEW_MAX_LEVEL);
    m_iLowerLevel = level;
    for (int c = 0; c < 4; ++c) {
        m_afLowerSet[c][0] = g_BaseCornerTable[c][0];
        m_afLowerSet[c][1] = g_BaseCornerTable[c][1] - float(MAPVIEW_LEVEL_PIXELS * level);
        m_afLowerSet[c][2] = g_BaseCornerTable[c][2];
    }
    // The opposite sense to the view mask: it marks heights below the level, so level 2 marks
    // 0..7.
    for (int h = 0; h < MAPVIEW_HEIGHTS; ++h)
        m_abyLowerMask[h] = h < 4 * level ? 1 : 0;
    if (refresh) {
        UpdateLayerFlags();
        UpdateVisibleCells();
    }
}

// Bit i is set when corner i reaches the view level. At level 3, corners 12, 11, 16 and 8 give
// bits 0 and 2, so the mask is 5.
BYTE CMapView::CutMaskOfCorners(const BYTE corners[4]) const
{
    BYTE mask = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = std::min<int>(corners[i], MAPVIEW_HEIGHTS - 1);
        // At level 0 every height passes the mask, so a corner at height 0 is excluded separately;
        // otherwise flat ground at the bottom would count as cut.
        if (m_abyViewMask[h] && !(m_iViewLevel == 0 && corners[i] == 0))
            mask |= BYTE(1 << i);
    }
    return mask;
}

// Masks and shape codes of the visible cells, read row by row of the map so
// that the corner grid is walked in memory order.
void CMapView::UpdateVisibleCells()
{
    // A cache is null when its allocation failed, and the corner reads need the full height array.
    if (!m_pCache || !m_pLand || m_pLand->m_Grid.m_Heights.size() < LAND_HEIGHTS_SIZE)
        return;
    const MapCellRangeRecord& r = *m_pRange;
    const int rot = m_iRotation & 3;
    int ax, ay, bx, by;
    g_RotateMapCoord[rot](Clamp255(r.x0), Clamp255(r.y0), &ax, &ay);
    g_RotateMapCoord[rot](Clamp255(r.x1), Clamp255(r.y1), &bx, &by);
    // Turning the range can reverse its ends: under a half turn, x 10..20 becomes 245..235.
    // Sorting them gives loops that run upward.
    const int mx0 = std::min(ax, bx), mx1 = std::max(ax, bx);
    const int my0 = std::min(ay, by), my1 = std::max(ay, by);
    const BYTE* grid = m_pLand->m_Grid.m_Heights.data();
    MapVisibleCellCache& cache = *m_pCache;
    const bool lower = m_bLowerMaskPlane != 0;
    const bool cut = m_bCut != 0;
    const bool next = cut && m_bExtendedHiClip;
    for (int my = my0; my <= my1; ++my)
        for (int mx = mx0; mx <= mx1; ++mx) {
            int vx, vy;
            g_RotateViewCoord[rot](mx, my, &vx, &vy);
            // Entries are addressed by view cell, so after a rotation the same index stands for
            // another map cell. Cells outside the range keep what an earlier update wrote.
            const int index = vy * MAPVIEW_CELLS + vx;
            BYTE c[4];
            ReadCellCornerHeights(rot, vx, vy, grid, c);
            BYTE lowerBits = 0, nextBits = 0, baseBits = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = std::min<int>(c[i], MAPVIEW_HEIGHTS - 1);
                lowerBits |= BYTE(m_abyLowerMask[h] << i);
                nextBits |= BYTE(m_abyNextMask[h] << i);
                baseBits |= BYTE(m_abyBaseMask[h] << i);
            }
            // Planes that are switched off are written as zero, so bits from an earlier state do
            // not linger in the visible cells.
            cache.lowerMask[index] = lower ? lowerBits : 0;
            cache.cutMask[index] = cut ? CutMaskOfCorners(c) : 0;
            cache.nextMask[index] = next ? nextBits : 0;
            cache.baseMask[index] = baseBits;
            // Heights relative to the lowest corner; the shading tables know
            // differences of up to four levels.
            const int m = std::min({c[0], c[1], c[2], c[3]});
            int d[4];
            for (int i = 0; i < 4; ++i)
                d[i] = std::min(c[i] - m, 16);
            // Each difference is 0..16, so the four form a base-17 number (4913, 289, 17, 1) and
            // every combination has its own code. Corners 10, 8, 8, 9 give differences 2, 0, 0, 1
            // and 2 * 9827 = 19654. The largest code, 167040, does not fit in 16 bits.
            cache.shape[index] = 2 * (d[0] * 4913 + d[1] * 289 + d[2] * 17 + d[3]);
        }
}

// Order is top left, top right, bottom left, bottom right. The cells are view cells and are not
// clamped, so they can lie off the map.
void CMapView::GetViewCornerCells(int x[4], int y[4]) const
{
    const MapViewportRecord& v = *m_pView;
    const int right = v.scrollX + Width(v) - 1, bottom = v.scrollY + Height(v) - 1;
    ScreenToCell(v.scrollX, v.scrollY, &x[0], &y[0]);
    ScreenToCell(right, v.scrollY, &x[1], &y[1]);
    ScreenToCell(v.scrollX, bottom, &x[2], &y[2]);
    ScreenToCell(right, bottom, &x[3], &y[3]);
}

void CMapView::GetViewCornerMapCells(int x[4], int y[4]) const
{
    int vx[4], vy[4];
    GetViewCornerCells(vx, vy);
    for (int i = 0; i < 4; ++i)
        g_RotateMapCoord[m_iRotation & 3](vx[i], vy[i], &x[i], &y[i]);
}

void CMapView::PageToScreen(float px, float py, float* sx, float* sy) const
{
    const MapViewportRecord& v = *m_pView;
    *sx = float(static_cast<int>(v.viewport.X) - v.scrollX) + px * m_fZoom;
    *sy = float(static_cast<int>(v.viewport.Y) - v.scrollY) + py * m_fZoom;
}

// Works in place on cell-local offsets, so vertices must be refilled before another call. (sx, sy)
// is the cell's position in unzoomed page pixels.
void CMapView::TransformCellVertices(CellVertex* vertices, int sx, int sy) const
{
    const MapViewportRecord& v = *m_pView;
    // X is unsigned. Without the cast, 0 - 100 would wrap to about 4.29 billion instead of giving
    // -100.
    const float ox = float(static_cast<int>(v.viewport.X) - v.scrollX);
    const float oy = float(static_cast<int>(v.viewport.Y) - v.scrollY);
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = (vertices[i].x + float(sx)) * m_fZoom + ox;
        vertices[i].y = (vertices[i].y + float(sy)) * m_fZoom + oy;
    }
}

// Takes unzoomed page pixels. Both edges are inclusive: x = 10 with w = 5 covers 10..14, and a box
// that shares one pixel with the view counts as visible.
int CMapView::IsPageBoxVisible(int x, int y, int w, int h) const
{
    const MapViewportRecord& v = *m_pView;
    return (x <= v.viewRight && x + w - 1 >= v.viewLeft && y <= v.viewBottom && y + h - 1 >= v.viewTop) ? 1 : 0;
}

void CMapView::GetPageLimits(int* width, int* height) const
{
    *width = m_pView->pageWidth;
    *height = m_pView->pageHeight;
}

// This is a view cell, whereas the free function GetMapViewCentreCell returns a map cell.
void CMapView::GetCentreCell(int* x, int* y) const
{
    *x = m_pRange->centreX;
    *y = m_pRange->centreY;
}

void CMapView::GetScreenCell(int x, int y, int* cellX, int* cellY) const
{
    const MapViewportRecord& v = *m_pView;
    // Moves a window pixel to page pixels by removing the viewport origin and adding the scroll,
    // which is what ScreenToCell expects.
    ScreenToCell(v.scrollX + x - static_cast<int>(v.viewport.X), v.scrollY + y - static_cast<int>(v.viewport.Y),
                 cellX, cellY);
}

void GetMapViewCentreCell(int* x, int* y)
{
    if (!g_MapView) {
        *x = *y = -1;
        return;
    }
    // Reads the main view even while the sub-view is the current one. The cell is not clamped.
    const MapViewportRecord& v = g_MapView->m_MainView;
    int vx, vy;
    g_MapView->ScreenToCell(v.scrollX + Width(v) / 2, v.scrollY + Height(v) / 2, &vx, &vy);
    g_RotateMapCoord[g_MapView->m_iRotation & 3](vx, vy, x, y);
}

void GetMapViewCentre(int* x, int* y)
{
    if (!g_MapView || !(g_MapView->m_fZoom > 0.0f)) {
        *x = *y = 0;
        return;
    }
    const MapViewportRecord& v = g_MapView->m_MainView;
    *x = static_cast<int>(float(v.scrollX + Width(v) / 2) / g_MapView->m_fZoom);
    *y = static_cast<int>(float(v.scrollY + Height(v) / 2) / g_MapView->m_fZoom);
}

// Takes a grid corner in map coordinates, 0..256, and returns window pixels with zoom, scroll and
// viewport origin applied. Each level raises the point by 33 unzoomed pixels.
void ProjectMapCorner(int cornerX, int cornerY, int level, float* sx, float* sy)
{
    const CMapView* view = g_MapView;
    if (!view || !view->m_pView) {
        *sx = *sy = 0.0f;
        return;
    }
    // Map corner points turn like cells, with 256 in place of 255.
    int cx = cornerX, cy = cornerY;
    switch (view->m_iRotation & 3) {
    // Corner (10, 20) becomes (20, 246).
    case 1: cx = cornerY, cy = CELLMAP_SIZE - cornerX; break;
    case 2: cx = CELLMAP_SIZE - cornerX, cy = CELLMAP_SIZE - cornerY; break;
    case 3: cx = CELLMAP_SIZE - cornerY, cy = cornerX; break;
    default: break;
    }
    const MapViewportRecord& v = *view->m_pView;
    *sx = (38.0f * float(cx) - 25.0f * float(cy) + 6399.0f) * view->m_fZoom - float(v.scrollX) + float(v.viewport.X);
    *sy = (19.0f * float(cx) + 25.0f * float(cy) - 33.0f * float(level)) * view->m_fZoom - float(v.scrollY) +
          float(v.viewport.Y);
}

namespace {

// The selected object's anchor and footprint.
struct FocusItem {
    // The anchor is the footprint's highest x and y; columns and rows extend from it toward lower
    // values.
    int x, y, layer;
    int columns, rows;
};

bool GetFocusItem(FocusItem* item)
{
    CCellMap* map = g_pCellMap;
    int layer = g_SelectedObjectLayer, y = g_SelectedObjectY, x = g_SelectedObjectX;
    if (!map || !map->m_pCells || x < 0 || x >= CELLMAP_SIZE || y < 0 || y >= CELLMAP_SIZE || layer < 0 ||
        layer >= CELLMAP_LEVELS)
        return false;
    // The selection may be any cell of an object, so it is replaced by the anchor cell, whose
    // bytes identify the piece. The result is tested again before it is used as an index.
    ResolveCellAnchor(&layer, &y, &x, map);
    if (layer < 0 || x < 0 || y < 0)
        return false;
    const BYTE* anchor = map->Cell(layer, x, y);
    // A type missing from the table counts as one cell, and a size below 1 is raised to 1, so the
    // footprint is not empty.
    int columns = 1, rows = 1;
    if (const CPieceTypeTable* types = g_PieceTypeTable; types && types->FindRecord(anchor[0], anchor[1]) != PIECE_INDEX_NONE) {
        columns = std::max(1, GetPieceSizeX(types, anchor[0], anchor[1], anchor[2]));
        rows = std::max(1, GetPieceSizeY(types, anchor[0], anchor[1], anchor[2]));
    }
    *item = FocusItem{x, y, layer, columns, rows};
    return true;
}

}  // namespace

BOOL GetFocusItemScreenPos2D(int* x, int* y)
{
    *x = *y = -1;
    FocusItem item{};
    const CIsoView* iso = g_IsoView;
    if (!iso || !GetFocusItem(&item))
        return FALSE;
    // The anchor's place as piece drawing puts it, moved back by half the
    // footprint.
    const int rotation = g_MapView ? (g_MapView->m_iRotation & 3) : (iso->GetRotation() & 3);
    // The middle of the footprint: an anchor at x = 10 with 3 columns covers 8..10, giving 9.
    const float fx = float(item.x) - float(item.columns - 1) * 0.5f;
    const float fy = float(item.y) - float(item.rows - 1) * 0.5f;
    int sx = 0, sy = 0;
    // The anchor's position comes from CellToScreen. The difference between two projections then
    // shifts it to the middle, so any constant offset in the projection cancels out.
    CellToScreen(item.x, item.y, item.layer, item.layer, 1, 64, -1.0f, &sx, &sy);
    *x = sx + iso->ProjectX(rotation, fx, fy) - iso->ProjectX(rotation, float(item.x), float(item.y));
    *y = sy + iso->ProjectY(rotation, fx, fy) - iso->ProjectY(rotation, float(item.x), float(item.y));
    return TRUE;
}

BOOL GetFocusItemScreenPos3D(int* x, int* y)
{
    *x = *y = -1;
    FocusItem item{};
    if (!g_MapView || !g_MapView->m_pView || !GetFocusItem(&item))
        return FALSE;
    // The corners span whole cells: anchor x = 10 with 3 columns gives x0 = 8 and x1 = 11.
    const int x1 = item.x + 1, y1 = item.y + 1, x0 = x1 - item.columns, y0 = y1 - item.rows;
    const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    float sumX = 0.0f, sumY = 0.0f;
    for (const auto& c : corners) {
        float sx = 0.0f, sy = 0.0f;
        ProjectMapCorner(c[0], c[1], item.layer, &sx, &sy);
        sumX += sx;
        sumY += sy;
    }
    *x = int(sumX * 0.25f);
    *y = int(sumY * 0.25f - 22.5f);
    return TRUE;
}

// Kept in unzoomed page pixels, so the value stays usable after a zoom change. It becomes 0, 0 if
// it is saved while there is no view or no zoom.
int32_t g_RememberedMapCentre[2] = {0, 0};

void RememberMapViewCentre()
{
    int x = 0, y = 0;
    GetMapViewCentre(&x, &y);
    g_RememberedMapCentre[0] = x;
    g_RememberedMapCentre[1] = y;
}

void SetMapViewCentre(int x, int y)
{
    // CenterOnPixel moves whichever view is current, so the request is dropped while the sub-view
    // is drawing.
    if (g_MapView && g_MapView->m_pView == &g_MapView->m_MainView)
        g_MapView->CenterOnPixel(x, y);
}

// Unlike the method of the same name, this returns map cells, with the rotation removed; without a
// view all entries are -1.
void GetViewCornerCells(int x[4], int y[4])
{
    if (!g_MapView) {
        for (int i = 0; i < 4; ++i)
            x[i] = y[i] = -1;
        return;
    }
    g_MapView->GetViewCornerMapCells(x, y);
}
