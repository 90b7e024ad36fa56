// The follow-camera sub-view: a second viewport with its own cell range,
// cache and zoom, drawn inside a window and then left with every main-view
// setting as it was.
#include <algorithm>

#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "mesher/subview_origin.h"
#include "world/cell_map.h"

// Draws a second view of the world through the same drawing code as the main view. The setters
// only record what to follow and at which zoom; DrawSubView then enters, positions, draws and
// leaves, in that order. EnterSubView points the view, range and cache at the sub-view's own and
// saves the main view's switches, zoom and filters, which LeaveSubView puts back. There is one set
// of save slots, so the pair must be balanced and cannot be nested.
CMapView::FollowTargetFn CMapView::s_pfnFollowTarget = nullptr;
CMapView::FollowTargetFn CMapView::s_pfnFollowShip = nullptr;
void (*CMapView::s_pfnSubViewEntered)() = nullptr;

namespace {

IDirect3DDevice9* Device() { return g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr; }

constexpr int kFollowTrainSlots = 60;

}  // namespace

void CMapView::SetSubViewZoom(float zoom)
{
    // Clamped before the reciprocal is taken, so that the two stay a matching pair. The new zoom
    // takes effect at the next EnterSubView.
    m_fSubZoom = std::clamp(zoom, MAPVIEW_SUB_ZOOM_MIN, MAPVIEW_SUB_ZOOM_MAX);
    m_fSubInvZoom = 1.0f / m_fSubZoom;
}

void CMapView::SetSubViewFollow(int slot)
{
    m_iFollowMode = SUBVIEW_FOLLOW_TRAIN;
    m_iFollowSubState = 0;
    // Stored unchecked; PositionSubView tests the range and treats a slot outside 0..59 as having
    // no target.
    m_iFollowIndex = slot;
}

void CMapView::SetSubViewFixed(int x, int y)
{
    m_iFollowMode = SUBVIEW_FOLLOW_POINT;
    m_iFollowSubState = 0;
    m_iFixedX = x;
    m_iFixedY = y;
}

void CMapView::SetSubViewCell(int x, int y)
{
    m_iFollowMode = SUBVIEW_FOLLOW_CELL;
    m_iFollowSubState = 0;
    // Kept in map coordinates and rotated at each draw, so the view stays on the same cell when
    // the map is turned.
    m_iSubCellX = x;
    m_iSubCellY = y;
}

void CMapView::SetSubViewToCursor()
{
    // A negative cursor coordinate leaves the previous target in place.
    if (m_iCursorX < 0 || m_iCursorY < 0)
        return;
    SetSubViewCell(m_iCursorX, m_iCursorY);
}

// Sums stay signed: a window partly off the screen's left edge has a
// negative origin, and the result is clamped by the scroll setter.
void CMapView::CalcSubViewOrigin(int centreX, int centreY, int* x, int* y) const
{
    const MapViewportRecord& sub = *m_pView;
    int32_t ox, oy;
    // Uses the scroll and zoom saved by EnterSubView, so it is valid only after that call. The
    // viewport's unsigned X and Y are cast back to recover negative window positions.
    mesher::CalcSubViewOrigin(m_MainView.savedScrollX, m_MainView.savedScrollY, m_fSavedInvZoom,
                              static_cast<int32_t>(sub.viewport.X), static_cast<int32_t>(sub.viewport.Y), m_fZoom,
                              float(centreX), float(centreY), &ox, &oy);
    *x = ox;
    *y = oy;
}

void CMapView::EnterSubView(int x, int y, int w, int h)
{
    if (s_pfnSubViewEntered)
        s_pfnSubViewEntered();
    // 1. Sub-view record, range and cache.
    m_MainView.savedScrollX = m_MainView.scrollX;
    m_MainView.savedScrollY = m_MainView.scrollY;
    m_pCache = m_pSubCache;
    m_pRange = &m_SubRange;
    m_pView = &m_SubView;
    m_SubView.pageWidth = m_MainView.pageWidth;
    m_SubView.pageHeight = m_MainView.pageHeight;
    m_SubView.viewport.X = static_cast<DWORD>(x);
    m_SubView.viewport.Y = static_cast<DWORD>(y);
    // A negative size would become a huge unsigned number in the cast.
    m_SubView.viewport.Width = static_cast<DWORD>(std::max(w, 0));
    m_SubView.viewport.Height = static_cast<DWORD>(std::max(h, 0));
    m_SubView.viewport.MinZ = 0.0f;
    m_SubView.viewport.MaxZ = 1.0f;
    m_SubView.scrollX = m_MainView.scrollX + x;
    m_SubView.scrollY = m_MainView.scrollY + y;
    ClampScroll(m_SubView);
    RecomputeCentres(m_SubView);
    if (IDirect3DDevice9* device = Device()) {
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &m_dwSavedMagFilter);
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &m_dwSavedMinFilter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }

    // 2. Main-view switches.
    m_iStateIndex = 0;
    // LeaveSubView reads these back by fixed index, 0 for the grid lines up to 6 for the view
    // level. A switch added or moved here must be changed there too.
    for (int32_t v : {m_bGridLine, m_bWaterMeshLine, m_bCursorHighlight, m_bCrossSectionY, m_bCrossSectionX, m_bCut,
                      m_iViewLevel})
        m_aiStateStack[m_iStateIndex++] = v;
    m_fSavedZoom = m_fZoom;
    m_fSavedInvZoom = m_fInvZoom;

    // 3. A plain picture.
    m_bCut = 0;
    m_bCrossSectionX = 0;
    m_bCrossSectionY = 0;
    m_bCursorHighlight = 0;
    m_bWaterMeshLine = 0;
    m_bGridLine = 0;

    // 4. Its own zoom.
    if (m_fSubZoom > 0.0f) {
        // Replaces the page size copied from the main view, so that it matches the new zoom. While
        // no sub-view zoom has been set, the main view's zoom and page size stay in use.
        m_fZoom = m_fSubZoom;
        m_fInvZoom = m_fSubInvZoom;
        m_SubView.pageWidth = static_cast<int32_t>(m_fZoom * float(MAPVIEW_PAGE_WIDTH));
        m_SubView.pageHeight = static_cast<int32_t>(m_fZoom * float(MAPVIEW_PAGE_HEIGHT));
    }
    UpdateLayerFlags();
}

void CMapView::PositionSubView(int w, int h)
{
    const int halfW = w / 2, halfH = h / 2;
    float px = 0.0f, py = 0.0f;
    int level = 0;
    bool target = false;
    switch (m_iFollowMode) {
    case SUBVIEW_FOLLOW_POINT:
        px = float(m_iFixedX);
        py = float(m_iFixedY);
        target = true;
        break;
    case SUBVIEW_FOLLOW_TRAIN:
        target = m_iFollowIndex >= 0 && m_iFollowIndex < kFollowTrainSlots && s_pfnFollowTarget &&
                 s_pfnFollowTarget(m_iFollowMode, m_iFollowIndex, m_iRotation, &px, &py, &level);
        // Cuts the world at the train's level. This changes the shared view level, which is why
        // the old one was saved on entry.
        if (target && m_bLevelFollow) {
            m_bCut = 1;
            SetViewLevel(level, TRUE);
            m_bLevelFollowDraw = 1;
            if (g_IsoView)
                g_IsoView->m_bLevelFollow = 1;
        }
        break;
    case SUBVIEW_FOLLOW_SHIP:
        if (s_pfnFollowShip) {
            target = s_pfnFollowShip(m_iFollowMode, 0, m_iRotation, &px, &py, &level);
            break;
        }
        // Without a ship callback the general one is asked instead, still with the ship mode as
        // its first argument.
        [[fallthrough]];
    case SUBVIEW_FOLLOW_AMBIENT:
        target = s_pfnFollowTarget && s_pfnFollowTarget(m_iFollowMode, 0, m_iRotation, &px, &py, &level);
        break;
    default: {
        int vx, vy;
        g_RotateViewCoord[m_iRotation & 3](m_iSubCellX, m_iSubCellY, &vx, &vy);
        // Does the scrolling itself, so the code after the switch is skipped.
        CenterOnCell(-1, vx, vy);
        return;
    }
    }
    int sx, sy;
    if (target) {
        // The target is in pixels at zoom 1: px 1000 at zoom 0.5 in a window 200 wide gives 500 -
        // 100 = 400, which puts it in the middle.
        sx = static_cast<int>(px * m_fZoom - float(halfW));
        sy = static_cast<int>(py * m_fZoom - float(halfH));
    } else {
        // With no target, the origin is derived from the main view's saved scroll.
        CalcSubViewOrigin(halfW, halfH, &sx, &sy);
    }
    SetScroll(sx, sy);
}

void CMapView::LeaveSubView()
{
    if (m_bLevelFollow) {
        m_bLevelFollowDraw = 0;
        if (g_IsoView)
            g_IsoView->m_bLevelFollow = 0;
    }
    // Back in reverse order of the push.
    const int32_t level = m_aiStateStack[6];
    m_bCut = m_aiStateStack[5];
    m_bCrossSectionX = m_aiStateStack[4];
    m_bCrossSectionY = m_aiStateStack[3];
    m_bCursorHighlight = m_aiStateStack[2];
    m_bWaterMeshLine = m_aiStateStack[1];
    m_bGridLine = m_aiStateStack[0];
    m_iStateIndex = 0;
    // The sets and masks of the view level are rebuilt even without the cut,
    // since following a train may have moved them.
    SetViewLevel(level, m_bCut ? TRUE : FALSE);
    if (m_bWaterMeshLine || m_bGridLine)
        RefreshColours(TRUE);
    m_fZoom = m_fSavedZoom;
    m_fInvZoom = m_fSavedInvZoom;
    UpdateLayerFlags();

    // The pointers go back last, so the steps above still run with the sub-view's record, range
    // and cache selected.
    m_pView = &m_MainView;
    m_pRange = &m_MainRange;
    m_pCache = m_pMainCache;
    if (IDirect3DDevice9* device = Device()) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, m_dwSavedMagFilter);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, m_dwSavedMinFilter);
    }
}

void CMapView::DrawSubView(int x, int y, int w, int h)
{
    EnterSubView(x, y, w, h);
    // Has to follow EnterSubView, because it scales by the zoom set there and scrolls the view
    // selected there.
    PositionSubView(w, h);
    Draw();
    LeaveSubView();
}
