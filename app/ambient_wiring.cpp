/*
 * Connects the ambient object manager to the rest of the program through tables of hooks.
 * CreateAmbientManager allocates g_AmbientManager and then fills entries for the camera script,
 * drawing, world, clock and save code; ReleaseAmbientManager takes the entries back before it
 * deletes the object. The hooks are captureless lambdas or free functions, and those that reach
 * the manager look g_AmbientManager up at each call and cope with null. A few entries run the
 * other way and give the ambient code access to station ranking and ships.
 */
#include "app/ambient_wiring.h"

#include <algorithm>
#include <new>

#include "app/camera_script.h"
#include "app/view_controls.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/ambient_objects.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "saveload/save_file.h"
#include "sim/ship_manager.h"
#include "sim/station_development.h"
#include "world/cell_placement.h"
#include "world/overview_draw.h"
#include "world/world_hooks.h"

namespace {

constexpr int kAmbientSection = 20;

// The handler installed before FollowAmbient, or null; it answers the modes other than 4.
CMapView::FollowTargetFn s_pfnOtherFollowTarget = nullptr;

// The follow camera's mode 4: the first active ambient object.
BOOL FollowAmbient(int mode, int index, int rotation, float* px, float* py, int* level)
{
    if (mode != SUBVIEW_FOLLOW_AMBIENT)
        return s_pfnOtherFollowTarget ? s_pfnOtherFollowTarget(mode, index, rotation, px, py, level) : FALSE;
    // Without a manager or an active object the outputs stay unwritten. The mask below keeps the
    // rotation in 0 to 3, so 5 reads the position stored for 1.
    const CAmbientObject* object = g_AmbientManager ? g_AmbientManager->GetActiveObject(0) : nullptr;
    if (!object)
        return FALSE;
    *px = object->m_Screen[rotation & 3][0];
    *py = object->m_Screen[rotation & 3][1];
    *level = object->m_iLevel;
    return TRUE;
}

int ListJets(OverviewMarker* out, int capacity)
{
    int count = 0;
    for (int i = 0; g_AmbientManager && count < capacity; ++i) {
        const CAmbientObject* object = g_AmbientManager->GetActiveObject(i);
        // Null marks the end of the active objects, so the walk needs no count from the manager.
        if (!object)
            break;
        // Other kinds are passed over without using up capacity, so count can trail i.
        if (object->IsJetKind())
            out[count++] = {object->m_iCellX, object->m_iCellY, 0};
    }
    return count;
}

void ConnectCameraScript()
{
    CameraScriptHooks& h = GetCameraScriptHooks();
    h.isAmbientActive = [](int kind) -> BOOL { return g_AmbientManager && g_AmbientManager->IsKindActive(kind); };
    h.startAmbient = [](int kind, const ScriptWaypoint* points, int count) {
        if (!g_AmbientManager)
            return;
        AmbientPath path;
        // The script hands over null and 0 for Santa Claus, which leaves the path empty.
        for (int i = 0; points && i < count; ++i)
            path.push_back({points[i].x, points[i].y, points[i].height});
        g_AmbientManager->StartObject(path, kind);
    };
    h.stopAmbient = [](int kind) {
        if (g_AmbientManager)
            g_AmbientManager->StopKind(kind);
    };
    h.clearAmbientEffects = [] {
        if (g_AmbientManager)
            g_AmbientManager->ClearEffects();
    };
    h.clearAmbientFollow = [] {
        if (g_AmbientManager)
            g_AmbientManager->ClearFollowFlags();
    };
    h.followAmbientKind = [](int kind) {
        if (g_AmbientManager)
            g_AmbientManager->FollowKind(kind);
    };
}

void ConnectDrawing()
{
    GetMapDrawHooks().drawAmbientObjects = [](CMapView*) {
        if (g_AmbientManager)
            g_AmbientManager->DrawAll();
    };
    PieceDrawServices& s = GetPieceDrawServices();
    // The hook gets level, x, y but the manager takes level, y, x, so the two are swapped here and
    // in drawCellAmbient.
    s.cellHasAmbient = [](int level, int x, int y) -> BOOL {
        return g_AmbientManager && g_AmbientManager->GetCellObjectCount(level, y, x) > 0;
    };
    s.drawCellAmbient = [](int level, int x, int y, float sx, float sy, float zoom) {
        if (g_AmbientManager)
            g_AmbientManager->DrawCellObjects(level, y, x, sx, sy, zoom);
    };
    // Installing twice would save FollowAmbient as its own fallback, and any other mode would then
    // recurse without end.
    if (CMapView::s_pfnFollowTarget != &FollowAmbient) {
        s_pfnOtherFollowTarget = CMapView::s_pfnFollowTarget;
        CMapView::s_pfnFollowTarget = &FollowAmbient;
    }
    GetViewTurnHooks().turnAmbientObjects = [](int rotation) {
        if (g_AmbientManager)
            g_AmbientManager->SetViewRotationAll(rotation);
    };
    GetOverviewMarkerSources().jets = &ListJets;
}

// Santa Claus and the visitors fly over the stations of the development
// (every category).
int RankDevelopedStations(int max, AmbientPathPoint* out)
{
    if (!g_StationDevelopment)
        return 0;
    DevelopmentRecord* records[32];
    // The local array holds 32 records: a max of 50 asks for 32, a max of 10 asks for 10.
    const int count = g_StationDevelopment->RankStations(-1, records, std::min(max, 32));
    for (int i = 0; i < count; ++i)
        out[i] = {int16_t(records[i]->m_iX), int16_t(records[i]->m_iY), int16_t(records[i]->m_iLayer)};
    return count;
}

BOOL FindTopDevelopedStation(int* x, int* y, int* level)
{
    return g_StationDevelopment && g_StationDevelopment->FindTopStation(-1, x, y, level) ? TRUE : FALSE;
}

void ConnectWorld()
{
    AmbientServices& services = GetAmbientServices();
    services.rankStations = &RankDevelopedStations;
    services.findTopStation = &FindTopDevelopedStation;
    services.clearShipFollow = [] {
        if (g_ShipManager)
            g_ShipManager->ClearFollowFlags();
    };
    services.pickShip = [](int x, int y) -> BOOL { return g_ShipManager && g_ShipManager->PickAt(x, y); };
    CellObjectMirrors& m = GetCellObjectMirrors();
    // The hook passes x, y, layer while the manager expects x, layer, y; unmarkObstacle reorders
    // them the same way.
    m.markObstacle = [](int x, int y, int layer) {
        if (g_AmbientManager)
            g_AmbientManager->MarkCellObstacle(x, layer, y);
    };
    m.unmarkObstacle = [](int x, int y, int layer) {
        if (g_AmbientManager)
            g_AmbientManager->UnmarkCellObstacle(x, layer, y);
    };
    GetWorldHooks().refreshAmbientTerrain = [](int x, int y, int width, int height) {
        if (g_AmbientManager)
            g_AmbientManager->UpdateTerrainFlags(x, y, width, height);
    };
    ClockEventHandlers& clock = GetClockEventHandlers();
    clock.setAmbientAppearanceDay = [](int day) {
        if (g_AmbientManager)
            g_AmbientManager->m_iAppearanceDay = int16_t(day);
    };
    clock.clearAmbientMonthWords = [] {
        if (g_AmbientManager)
            for (int16_t& word : g_AmbientManager->m_MonthWords)
                word = 0;
    };
    SaveSectionOwner& owner = GetSaveSectionOwner(kAmbientSection);
    // Without a manager the section counts as empty: size reports 0 with success, write accepts
    // only size 0, and read accepts the data without using it.
    owner.size = [](uint64_t* size) -> BOOL {
        *size = 0;
        return g_AmbientManager ? g_AmbientManager->GetSaveSize(size) : TRUE;
    };
    owner.write = [](BYTE* dest, uint64_t size) -> BOOL {
        return g_AmbientManager ? g_AmbientManager->WriteSaveHeader(dest, size) : (size == 0 ? TRUE : FALSE);
    };
    owner.read = [](const BYTE* data, uint64_t size) -> BOOL {
        return g_AmbientManager ? g_AmbientManager->LoadState(data, size) : TRUE;
    };
}

}  // namespace

BOOL CreateAmbientManager()
{
    // The nothrow form gives null when memory runs out, and the function then returns before it
    // touches a hook table.
    g_AmbientManager = new (std::nothrow) CAmbientManager();
    if (!g_AmbientManager)
        return FALSE;
    ConnectCameraScript();
    ConnectDrawing();
    ConnectWorld();
    return TRUE;
}

void ReleaseAmbientManager()
{
    if (!g_AmbientManager)
        return;
    // Only the ambient entries are cleared; playBgm and clearShipFollow are not set in
    // ConnectCameraScript and stay as they are.
    CameraScriptHooks& h = GetCameraScriptHooks();
    h.isAmbientActive = nullptr;
    h.startAmbient = nullptr;
    h.stopAmbient = nullptr;
    h.clearAmbientEffects = nullptr;
    h.clearAmbientFollow = nullptr;
    h.followAmbientKind = nullptr;
    GetMapDrawHooks().drawAmbientObjects = nullptr;
    GetPieceDrawServices().cellHasAmbient = nullptr;
    GetPieceDrawServices().drawCellAmbient = nullptr;
    // Put back only while FollowAmbient is still the installed handler, so that one installed
    // after it is not overwritten.
    if (CMapView::s_pfnFollowTarget == &FollowAmbient)
        CMapView::s_pfnFollowTarget = s_pfnOtherFollowTarget;
    s_pfnOtherFollowTarget = nullptr;
    GetViewTurnHooks().turnAmbientObjects = nullptr;
    GetOverviewMarkerSources().jets = nullptr;
    // Resets the whole table, including the ship and station entries from ConnectWorld.
    GetAmbientServices() = AmbientServices{};
    GetCellObjectMirrors().markObstacle = nullptr;
    GetCellObjectMirrors().unmarkObstacle = nullptr;
    GetWorldHooks().refreshAmbientTerrain = nullptr;
    GetClockEventHandlers().setAmbientAppearanceDay = nullptr;
    GetClockEventHandlers().clearAmbientMonthWords = nullptr;
    // The read entry stays set and reports success, so data stored for this section is accepted
    // even with no manager.
    GetSaveSectionOwner(kAmbientSection) = SaveSectionOwner{nullptr, nullptr, [](const BYTE*, uint64_t) -> BOOL {
                                                                 return TRUE;
                                                             }};
    // Comes last, when the entries cleared above no longer lead to the manager.
    delete g_AmbientManager;
    g_AmbientManager = nullptr;
}
