/*
 * Joins the ship manager to the function-pointer tables through which the clock, the map drawing,
 * the view controls and other systems reach the ships. Connect fills or empties the whole set, so
 * creation connects after the manager exists and release disconnects before deleting it. Callbacks
 * that need the manager read g_ShipManager at each call and do nothing, or report no ship, while
 * it is null.
 */
#include "app/ship_wiring.h"

#include <new>

#include "app/camera_script.h"
#include "app/view_controls.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/ambient_objects.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "sim/map_objects.h"
#include "sim/ship_manager.h"
#include "world/cell_placement.h"
#include "world/overview_draw.h"
#include "world/world_hooks.h"

namespace {

// Returns how many markers were written. With a capacity of 2 and three cargo carriers, the third
// fails the `n < capacity` test and the result is 2.
int ListContainerShips(OverviewMarker* out, int capacity)
{
    int n = 0;
    if (!g_ShipManager)
        return 0;
    for (const CMapObject* ship : g_ShipManager->m_vActive)
        if (n < capacity && ship->IsCargoCarrier())
            out[n++] = OverviewMarker{ship->m_sCellX, ship->m_sCellY, 0};
    return n;
}

// Follows entry 0 of the active ships. The mask keeps the rotation within 0..3, so 5 reads
// position 1. On FALSE the outputs stay unwritten, so test the result before using them.
BOOL FollowShip(int, int, int rotation, float* px, float* py, int* level)
{
    const CMapObject* ship = g_ShipManager ? g_ShipManager->GetActiveShip(0) : nullptr;
    if (!ship)
        return FALSE;
    *px = ship->m_afScreen[rotation & 3][0];
    *py = ship->m_afScreen[rotation & 3][1];
    *level = SHIP_LAYER;
    return TRUE;
}

void ClearDrawnFlags() { g_abShipDrawn[0] = g_abShipDrawn[1] = 0; }

void Connect(bool on)
{
    CellObjectMirrors& mirrors = GetCellObjectMirrors();
    // The unary plus turns the lambda into a plain function pointer; without it the conditional
    // has no common type with nullptr. The manager takes the layer first, hence the reordered
    // arguments.
    mirrors.shipGridAdded = on ? +[](int x, int y, int layer) {
        if (g_ShipManager)
            g_ShipManager->OnCellObjectAdded(layer, x, y);
    } : nullptr;
    mirrors.shipGridRemoved = on ? +[](int x, int y, int layer) {
        if (g_ShipManager)
            g_ShipManager->OnCellObjectRemoved(layer, x, y);
    } : nullptr;
    GetWorldHooks().refreshShipWater = nullptr;
    if (on)
        GetWorldHooks().refreshShipWater = [](int x, int y, int columns, int rows) {
            if (g_ShipManager)
                g_ShipManager->RefreshWaterCells(x, y, columns, rows);
        };

    ClockEventHandlers& clock = GetClockEventHandlers();
    clock.shipHourlySchedule = nullptr;
    clock.clearShipMonthWords = nullptr;
    if (on) {
        // The clock passes hour then month, the manager takes month then hour. Two ints in the
        // wrong order would still compile.
        clock.shipHourlySchedule = [](int hour, int month) {
            if (g_ShipManager)
                g_ShipManager->HourlySchedule(month, hour);
        };
        clock.clearShipMonthWords = [] {
            if (g_ShipManager)
                g_ShipManager->ClearMonthFlags();
        };
    }

    PieceDrawServices& draw = GetPieceDrawServices();
    draw.cellHasShips = on ? +[](int x, int y) { return BOOL(g_ShipManager && g_ShipManager->CellHasShips(x, y)); }
                           : nullptr;
    draw.drawCellShips = on ? +[](int x, int y, float, float, float zoom) {
        if (g_ShipManager)
            g_ShipManager->DrawCellObjects(x, y, zoom);
    } : nullptr;

    GetViewTurnHooks().turnShips = on ? +[](int rotation) {
        if (g_ShipManager)
            g_ShipManager->SetViewRotation(rotation);
    } : nullptr;
    GetCameraScriptHooks().clearShipFollow = on ? +[] {
        if (g_ShipManager)
            g_ShipManager->ClearFollowFlags();
    } : nullptr;
    GetOverviewMarkerSources().containerShips = on ? &ListContainerShips : nullptr;
    AmbientServices& ambient = GetAmbientServices();
    ambient.clearShipFollow = on ? +[] {
        if (g_ShipManager)
            g_ShipManager->ClearFollowFlags();
    } : nullptr;
    ambient.pickShip = on ? +[](int x, int y) { return BOOL(g_ShipManager && g_ShipManager->PickAt(x, y)); } : nullptr;
    CMapView::s_pfnFollowShip = on ? &FollowShip : nullptr;
    CMapView::s_pfnSubViewEntered = on ? &ClearDrawnFlags : nullptr;
}

}  // namespace

BOOL CreateShipManager()
{
    g_ShipManager = new (std::nothrow) CShipManager();
    if (!g_ShipManager)
        return FALSE;
    Connect(true);
    return TRUE;
}

void ReleaseShipManager()
{
    if (!g_ShipManager)
        return;
    // Must precede the delete: g_ShipManager is still non-null while the destructor runs, so the
    // callbacks' null tests would not stop a call made during it.
    Connect(false);
    delete g_ShipManager;
    g_ShipManager = nullptr;
}
