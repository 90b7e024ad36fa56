#include "app/view_controls.h"

#include <algorithm>

#include "app/game_main.h"
#include "core/engine.h"
#include "core/options.h"
#include "core/view_zoom.h"
#include "mapview/map_view.h"
#include "platform/window/afxwin.h"
#include "ui/window_control.h"
#include "world/cell_queries.h"

namespace {

constexpr float kZoomStepSize = 0.005f;
constexpr int kZoomIndicatorFrames = 15;
constexpr int kCutOption = 44;
constexpr int kRequestedLevelMin = 2;
constexpr int kViewLevelMax = 11;

// Page-pixel signs of the eight scroll directions (x, y).
constexpr int kScrollSigns[SCROLL_DIRECTION_COUNT][2] = {
    {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},
};

// The zoom of the current step into the zoom global and the controller,
// clamped; `toView` also hands it to the map view (with or without a
// controller).
void TakeZoomOfStep(bool toView)
{
    ClampZoomStep();
    const float zoom = ZoomLevelToScale(g_iZoomStep);
    g_fMapViewZoom = zoom;
    const float clamped = g_pGameMain ? g_pGameMain->SetZoomOnly(zoom) : ClampToZoomLimits(zoom);
    if (toView && g_MapView)
        g_MapView->SetZoom(clamped);
}

// New scroll origin of one axis: kept within 0 and the page less the
// viewport; a page narrower than the viewport keeps it at 0.
int32_t ScrollAxis(int32_t scroll, int64_t delta, int size, int page)
{
    return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(scroll + delta, page - size), 0));
}

}  // namespace

// ---- Zoom ----

float CGameMain::ClampZoom(float zoom) { return ClampToZoomLimits(zoom); }

float CGameMain::ClampZoom()
{
    m_fZoom = ClampToZoomLimits(m_fZoom);
    return m_fZoom;
}

float CGameMain::SetZoomOnly(float zoom)
{
    m_fZoom = zoom;
    return ClampZoom();
}

float CGameMain::ApplyZoom()
{
    ClampZoom();
    if (g_MapView)
        g_MapView->SetZoom(m_fZoom);
    return m_fZoom;
}

float CGameMain::SetZoom(float zoom)
{
    m_fZoom = zoom;
    return ApplyZoom();
}

float CGameMain::ZoomInStep() { return SetZoomOnly(m_fZoom + kZoomStepSize); }

float CGameMain::ZoomOutStep() { return SetZoomOnly(m_fZoom - kZoomStepSize); }

float CGameMain::ZoomInStepView() { return SetZoom(m_fZoom + kZoomStepSize); }

float CGameMain::ZoomOutStepView() { return SetZoom(m_fZoom - kZoomStepSize); }

void ClampZoomStep() { g_iZoomStep = ClampToZoomStepLimits(g_iZoomStep); }

void ApplyZoomStep() { TakeZoomOfStep(true); }

void SetZoomStep(int step)
{
    g_iZoomStep = step;
    ApplyZoomStep();
}

void SetZoomStepOnly(int step)
{
    g_iZoomStep = step;
    TakeZoomOfStep(false);
    g_iZoomIndicatorCount = kZoomIndicatorFrames;
}

// ---- Rotation ----

int32_t CGameMain::RotateRight()
{
    m_iViewRotation = (m_iViewRotation + 1) & 3;
    return m_iViewRotation;
}

int32_t CGameMain::RotateLeft()
{
    m_iViewRotation = (m_iViewRotation + 3) & 3;
    return m_iViewRotation;
}

namespace {

// Turns the map view to the controller's rotation (keeping the map point
// at the viewport's centre; the train cars relink through the map view)
// and tells the ambient objects and the ships.
void TurnViewTo(int rotation)
{
    if (g_MapView)
        g_MapView->SetRotation(rotation);
    const ViewTurnHooks& hooks = GetViewTurnHooks();
    if (hooks.turnAmbientObjects)
        hooks.turnAmbientObjects(rotation);
    if (hooks.turnShips)
        hooks.turnShips(rotation);
}

}  // namespace

void CGameMain::RotateViewRight() { TurnViewTo(RotateRight()); }

void CGameMain::RotateViewLeft() { TurnViewTo(RotateLeft()); }

ViewTurnHooks& GetViewTurnHooks()
{
    static ViewTurnHooks hooks;
    return hooks;
}

// ---- Phase, title and rectangles ----

int32_t CGameMain::SetPhase(int32_t phase)
{
    m_iPreviousPhase = m_iPhase;
    m_iPhase = phase;
    return m_iPreviousPhase;
}

RECT HudRectOfClient(const RECT& client)
{
    RECT r = client;
    r.bottom = std::min<LONG>(client.top + HUD_HEIGHT, client.bottom);
    return r;
}

RECT MapRectOfClient(const RECT& client)
{
    RECT r = client;
    r.top = std::min<LONG>(client.top + HUD_HEIGHT, client.bottom);
    return r;
}

namespace {

RECT MainClientRect()
{
    RECT client{0, 0, 0, 0};
    if (CWnd* main = AfxGetMainWnd())
        main->GetClientRect(&client);
    return client;
}

}  // namespace

RECT CGameMain::GetHudRect() const { return HudRectOfClient(MainClientRect()); }

RECT CGameMain::GetMapRect() const { return MapRectOfClient(MainClientRect()); }

// ---- Scrolling and the view level ----

void CGameMain::ScrollView(int direction, int pixels)
{
    // Nothing before the map view has a zoom (it has no page yet) or while
    // the follow camera's sub-view is current.
    if (!g_MapView || direction < 0 || direction >= SCROLL_DIRECTION_COUNT || !(g_MapView->m_fZoom > 0.0f) ||
        g_MapView->m_pView != &g_MapView->m_MainView)
        return;
    CMapView& view = *g_MapView;
    const MapViewportRecord& v = view.m_MainView;
    const int width = static_cast<int>(v.viewport.Width);
    const int height = static_cast<int>(v.viewport.Height);
    const int32_t x = ScrollAxis(v.scrollX, int64_t{kScrollSigns[direction][0]} * pixels, width, v.pageWidth);
    const int32_t y = ScrollAxis(v.scrollY, int64_t{kScrollSigns[direction][1]} * pixels, height, v.pageHeight);
    // The map view recomputes the centre, keeps it over the map's cells and
    // refreshes the view rectangle and the visible cells.
    view.SetScroll(x, y);
}

int32_t GetRequestedViewLevel(int level)
{
    const OptionRecord& cut = g_OptionBlock[kCutOption];
    if (cut.value)
        return std::clamp(cut.second, 0, kViewLevelMax);
    return std::clamp(level, kRequestedLevelMin, kViewLevelMax);
}

void SetMapViewLevel(int level)
{
    if (g_MapView)
        g_MapView->SetViewLevel(std::clamp(level, 0, kViewLevelMax), TRUE);
}

void ConnectViewControls()
{
    WindowControlHooks& hooks = GetWindowControlHooks();
    hooks.setZoomStep = SetZoomStep;
}
