// Cursor picking: the map cell under the pointer, found among the cells in
// front of the flat cell under it by testing the pointer against each cell's
// triangles (or against the polygons of a cell cut by the view level).
#include <algorithm>

#include "core/input_state.h"
#include "mapview/map_view.h"
#include "mesher/cell_builders.h"
#include "mesher/cell_geometry.h"
#include "platform/input/dinput.h"
#include "world/cell_map.h"
#include "world/land.h"

const int8_t g_PickSearchOffsets[MAPVIEW_SEARCH_OFFSETS][2] = {
    {7, 12}, {8, 11}, {7, 11}, {6, 11}, {8, 10}, {7, 10}, {6, 10}, {5, 10}, {7, 9}, {6, 9},
    {5, 9},  {6, 8},  {5, 8},  {4, 8},  {6, 7},  {5, 7},  {4, 7},  {3, 7},  {5, 6}, {4, 6},
    {3, 6},  {4, 5},  {3, 5},  {2, 5},  {4, 4},  {3, 4},  {2, 4},  {1, 4},  {3, 3}, {2, 3},
    {1, 3},  {2, 2},  {1, 2},  {0, 2},  {2, 1},  {1, 1},  {0, 1},  {1, 0},  {0, 0},
};

namespace {

// Triangles of the two splits (corners 0 top, 1 right, 2 bottom, 3 left).
const int kSplitTriangles[2][2][3] = {{{0, 3, 1}, {1, 3, 2}}, {{0, 3, 2}, {0, 2, 1}}};
// Split diagonal by rotation + 4 x the land cell's diagonal flag.
const int kSplitByRotation[8] = {0, 1, 0, 1, 1, 0, 1, 0};
constexpr int kDiagonalZeroBase = TERRAIN_SHAPES;  // 167,042

}  // namespace

void CMapView::UpdateCursorState(const DXInputState* input)
{
    if (!input)
        return;
    const MapViewportRecord& v = *m_pView;
    const int x = input->m_ptCursorClient.x, y = input->m_ptCursorClient.y;
    m_iMouseX = x;
    m_iMouseY = y;
    const int left = static_cast<int>(v.viewport.X), top = static_cast<int>(v.viewport.Y);
    if (x < left || y < top || x >= left + static_cast<int>(v.viewport.Width) ||
        y >= top + static_cast<int>(v.viewport.Height))
        return;
    const bool leftDown = (input->m_Mouse.rgbButtons[0] & 0x80) != 0;
    const bool rightDown = (input->m_Mouse.rgbButtons[1] & 0x80) != 0;
    m_iCursorFlags = 0;
    if (input->IsKeyDown(DIK_LCONTROL) || input->IsKeyDown(DIK_RCONTROL))
        m_iCursorFlags |= CURSOR_CTRL;
    if (input->IsKeyDown(DIK_LSHIFT) || input->IsKeyDown(DIK_RSHIFT))
        m_iCursorFlags |= CURSOR_SHIFT;
    if (leftDown)
        m_iCursorFlags |= CURSOR_LEFT;
    if (rightDown)
        m_iCursorFlags |= CURSOR_RIGHT;
    if (m_bLeftDrag != (leftDown ? 1 : 0)) {
        m_bLeftDrag = leftDown ? 1 : 0;
        m_iAnchorX = x;
        m_iAnchorY = y;
    }
    if (m_bRightDrag != (rightDown ? 1 : 0)) {
        m_bRightDrag = rightDown ? 1 : 0;
        m_iAnchorX = x;
        m_iAnchorY = y;
    }
    if (m_iAnchorX != x || m_iAnchorY != y) {
        PickAtScreen(x, y);
        m_iAnchorX = x;
        m_iAnchorY = y;
    }
}

void CMapView::PickAtScreen(int x, int y)
{
    GetScreenCell(x, y, &m_iApproxX, &m_iApproxY);
    PickCell(x, y);
}

void CMapView::PickCell(int x, int y)
{
    if (x == m_iPickX && y == m_iPickY)
        return;
    m_Context.m_fZoom = m_fZoom;
    m_Context.m_pCornerHeights = m_abyCellCorners;
    m_Context.m_pCornerPoints = m_afCellOffsets;
    m_Context.m_iLevelB = m_iViewLevel;
    m_Context.m_iLevelA = 0;
    m_Context.m_byMaskA = 0;
    m_Context.m_byMaskB = 0;
    const MapCellRangeRecord& r = *m_pRange;
    for (const auto& offset : g_PickSearchOffsets) {
        const int cx = m_iApproxX + offset[0], cy = m_iApproxY + offset[1];
        if (cx < r.x0 || cx > r.x1 || cy < r.y0 || cy > r.y1)
            continue;
        const int pageX = CellBoxPageX(cx, cy), pageY = CellBoxPageY(cx, cy);
        if (!IsPageBoxVisible(pageX, pageY, 64, 45))
            continue;
        if (HitTestCell(cx, cy, x, y, pageX, pageY)) {
            m_iPickX = x;
            m_iPickY = y;
            m_iCursorX = cx;
            m_iCursorY = cy;
            return;
        }
    }
}

int CMapView::HitTestCell(int viewX, int viewY, int screenX, int screenY, int pageX, int pageY)
{
    if (!m_pLand || !m_pCache || viewX < 0 || viewX > 255 || viewY < 0 || viewY > 255)
        return 0;
    const int rot = m_iRotation & 3;
    int mx, my;
    g_RotateMapCoord[rot](viewX, viewY, &mx, &my);
    const BYTE* cell = m_pLand->m_Grid.Cell(mx, my);
    m_Context.m_pLandCell = cell;
    GetViewCellCorners(viewX, viewY, m_abyCellCorners);
    for (int c = 0; c < 4; ++c) {
        m_afCellOffsets[c][0] = 0.0f;
        m_afCellOffsets[c][1] = float(g_HeightToPixel[std::min<int>(m_abyCellCorners[c], 63)]);
        m_afCellOffsets[c][2] = 0.0f;
    }
    m_Context.m_pCornerHeights = m_abyCellCorners;
    m_Context.m_pCornerPoints = m_afCellOffsets;
    m_Context.m_iDiagonal = kSplitByRotation[rot + 4 * (cell[LC_DIAGONAL] ? 1 : 0)];
    const int index = viewY * MAPVIEW_CELLS + viewX;
    m_Context.m_iTriangle = (m_Context.m_iDiagonal == 0 ? kDiagonalZeroBase : 0) + m_pCache->shape[index];
    m_Context.m_byMaskB = m_pCache->cutMask[index];
    m_Context.m_pLevelQuadB = m_afViewSet;
    m_Context.m_pLevelQuad = m_afViewSet;
    m_Context.m_bOverlay = m_iCellFlag;  // the cut face belongs to the cell's picture
    return HitTestCellPolygons(pageX, pageY, screenX, screenY);
}

int CMapView::HitTestCellPolygons(int pageX, int pageY, int screenX, int screenY)
{
    if (m_Context.m_byMaskB)
        return VisitCellPattern(m_Context.m_byMaskB, &CMapView::HitTestPolygons, pageX, pageY, screenX, screenY);
    const MapViewportRecord& v = *m_pView;
    const float px = float(screenX - static_cast<int>(v.viewport.X) + v.scrollX);
    const float py = float(screenY - static_cast<int>(v.viewport.Y) + v.scrollY);
    float corner[4][2];
    for (int c = 0; c < 4; ++c) {
        corner[c][0] = (g_BaseCornerTable[c][0] + m_afCellOffsets[c][0] + float(pageX)) * m_fZoom;
        corner[c][1] = (g_BaseCornerTable[c][1] + m_afCellOffsets[c][1] + float(pageY)) * m_fZoom;
    }
    const int(&tris)[2][3] = kSplitTriangles[m_Context.m_iDiagonal & 1];
    // The corners span the cell's box, a quick refusal before the triangles:
    // every point inside them lies inside it, so that a cell keeps all of
    // its picture whatever zoom puts its corners between pixels.
    float minX = corner[0][0], maxX = minX, minY = corner[0][1], maxY = minY;
    for (const auto& c : corner) {
        minX = std::min(minX, c[0]);
        maxX = std::max(maxX, c[0]);
        minY = std::min(minY, c[1]);
        maxY = std::max(maxY, c[1]);
    }
    if (px < minX || px > maxX || py < minY || py > maxY)
        return 0;
    const int32_t* present = m_Context.m_piTriangleFlags;
    for (int t = 0; t < 2; ++t) {
        if (present && !present[m_Context.m_iTriangle + t])
            continue;
        if (PointInTriangle(corner[tris[t][0]], corner[tris[t][1]], corner[tris[t][2]], px, py))
            return 1;
    }
    return 0;
}

int CMapView::HitTestPolygons(int primitive, int triangle, const BYTE* shade, const CellVertex* vertices,
                              const WORD* indices, int vertexCount, int primitiveCount, int px, int py, float zoom)
{
    return mesher::HitTestPolygon(primitive, triangle, shade, vertices, indices, vertexCount, primitiveCount, px, py,
                                  zoom);
}

// The mesher's visitor of the mask builds the cell's polygons at the screen
// place (page position, zoom, the view's screen origin) and hands each to the
// callback with the screen point.
int CMapView::VisitCellPattern(int mask, CellVisitCallback callback, int pageX, int pageY, int px, int py)
{
    if (mask == 0)
        return 0;
    return mesher::VisitCellPattern(m_Context, m_Context.m_iLevelB, mask, pageX, pageY, px, py, callback);
}
