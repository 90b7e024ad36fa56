/*
 * Sails the excursion ship and the container ship through their voyages, each as a state machine
 * that handles one step at a time. Update runs the steps, each step reaches one handler through
 * HandleState, and a result of 0 means the voyage is over. Handlers ask the manager for a route of
 * cells in m_vRoute, turn it into path points, and OnPointReached decides what follows at the end
 * of a path. The excursion ship wanders between map areas and goes home; the container ship plans
 * an approach, docks, moves containers and returns. m_fT and m_iTimer change meaning with the
 * state, so a change of state has to set them anew.
 */
#include "sim/ship_voyages.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/positional_sound.h"
#include "graphics/mesh_cache.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/render_target.h"
#include "graphics/time_of_day.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "world/complex_layouts.h"

// The order matters to RenderModel: entry 0 is the hull, entry 1 the night lights, and entries 2
// to 5 the loads of one to four containers.
const ShipModelSet g_ContainerShipModels = {
    {"Model\\ship\\fu000", "Model\\ship\\fu000in", "Model\\container\\container01", "Model\\container\\container02",
     "Model\\container\\container03", "Model\\container\\container04"},
    6,
    256,
    0.0f,
};
const ShipModelSet g_ExcursionShipModels = {
    {"Model\\ship2\\fu001", "Model\\ship2\\fu001in", nullptr, nullptr, nullptr, nullptr},
    2,
    512,
    14.0f,
};

namespace {

constexpr float kPi = 3.14159265358979f;
// Added to m_fT on each step of a turn at the berth, so m_fT itself would need about 10000 steps
// to get from 0 to 1.
constexpr float kDockTurn = 0.0001f;
// Added to m_fT on each step of a slide, so the way between approach cell and berth takes about
// 100 steps.
constexpr float kSlideStep = 0.01f;
constexpr float kSameHeading = 0.0044f;  // a quarter degree, radians
constexpr int kHornExcursion = SOUND_KIND_SHIP;
constexpr int kHornContainer = SOUND_KIND_CONTAINER_SHIP;
// Approach sides tried in order, by port direction: 0 north edge, 1 east,
// 2 south, 3 west.
constexpr int kApproachSides[4][4] = {{3, 1, 2, 0}, {2, 0, 1, 3}, {1, 3, 0, 2}, {0, 2, 3, 1}};
// The starting cell and 127 cells to either side of it along the map edge.
constexpr int kApproachCandidates = 255;

int ClampGrid(int v) { return std::clamp(v, 0, SHIP_GRID_SIZE - 1); }

// Areas are numbered row by row, four to a row: a cell in the second column and third row of areas
// gives 1 + 4 * 2 = 9.
int AreaOfCell(int x, int y) { return x / SHIP_AREA_CELLS + 4 * (y / SHIP_AREA_CELLS); }

bool InLaunchMonth() { return IsShipLaunchMonth(g_Calendar.month); }

// The ship's roll for its horn on the last step of a moving frame.
void RollHorn(CMapObject* ship, int kind)
{
    // r runs from 0 to 1000 and about three rolls in a thousand pass: 999, 1000 and also 998,
    // since 1998 * 0.001f rounds to just above 1.998f. The number is drawn before the horn is
    // asked about, so the random sequence moves on either way.
    const int r = Rand() % 1001;
    if (float(1000 + r) * 0.001f > 1.998f && ship->IsHornPlaying() == 0)
        ship->SoundHorn(kind);
}

void CentreOnShip(const CMapObject* ship)
{
    // The screen position is kept for all four view rotations, so the one for the current rotation
    // has to be picked.
    if (ship->m_bFollow == 1 && g_MapView) {
        const int r = CurrentShipRotation();
        g_MapView->CenterOnPixel(int(ship->m_afScreen[r][0]), int(ship->m_afScreen[r][1]));
    }
}

void SetupCamera(CModelTextureRenderer* renderer, float lift)
{
    // SetCamera takes no arguments, so the renderer's own record is filled in first; clearing it
    // keeps settings of an earlier use out.
    ModelCameraRecord& camera = renderer->m_Camera;
    camera = ModelCameraRecord{};
    camera.fPitch = SHIP_CAMERA_PITCH;
    camera.fHeight = lift;
    camera.fEyeDistance = SHIP_CAMERA_DISTANCE;
    renderer->SetCamera();
}

// The model picture common to both ships: the hull lit with the
// time-of-day colour, `extra` (the containers) lit as well, and the lights
// model unlit when the day is not at its brightest.
void RenderShipPicture(CMapObject* ship, CMeshEntry* hull, CMeshEntry* lights, CMeshEntry* extra, float heading)
{
    CModelTextureRenderer* renderer = ship->m_pRenderer;
    // The hull is null when the models failed to load, and such a ship is left undrawn.
    if (!renderer || !ship->m_pSurface || !hull)
        return;
    // The picture is drawn again only when it would change: a new heading
    // (by more than a quarter degree), light colour, night lights or load.
    const D3DCOLOR light = g_pTimeOfDayColour ? g_pTimeOfDayColour->m_colColour : 0xFFFFFFFFu;
    // A missing lights model makes this false, which also keeps the null pointer away from
    // DrawMesh below.
    const bool night = lights && g_pTimeOfDayColour && g_pTimeOfDayColour->m_byBlend > 0;
    // The heading is compared with the one last drawn, not the one last asked for, so a slow turn
    // adds up until it shows. At 0.001 radians a frame, four frames give 0.004 and are skipped,
    // and the fifth gives 0.005 and draws.
    CMapObject::RenderedPicture& shown = ship->m_Rendered;
    if (shown.valid && std::fabs(shown.heading - heading) < kSameHeading && shown.light == light &&
        shown.lights == night && shown.extra == extra)
        return;
    shown = CMapObject::RenderedPicture{true, heading, light, night, extra};
    D3DXMatrixRotationY(&ship->m_mWorld, heading + kPi);
    CRenderTarget target;
    target.m_pSurface = ship->m_pSurface;
    renderer->Begin(&target);
    renderer->EnableLight(light);
    renderer->DrawMesh(hull, &ship->m_mWorld);
    if (extra)
        renderer->DrawMesh(extra, &ship->m_mWorld);
    // This has to follow the hull and the load, which are both drawn lit.
    renderer->DisableLighting();
    if (night)
        renderer->DrawMesh(lights, &ship->m_mWorld);
    renderer->End();
    // The surface belongs to the ship and was only lent to the local target, so it is taken back
    // before the target goes out of scope.
    target.m_pSurface = nullptr;
}

// The models, render targets and camera of a ship kind.
void PrepareShip(CMapObject* ship, CShipModels& models, const ShipModelSet& set)
{
    // Load is all or nothing, so after a failure no render targets are made and RenderShipPicture
    // returns early for want of a hull.
    if (!models.Load(set))
        return;
    if (ship->CreateRenderTargets(set.textureSize, set.textureSize))
        SetupCamera(ship->m_pRenderer, set.lift);
}

}  // namespace

// Gives the step from the berth to the approach cell, out from the quay. The mask keeps the index
// in the table whatever the direction holds: 5 is read as 1.
void GetShipApproachStep(int direction, int* dx, int* dy)
{
    static constexpr int kStep[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    *dx = kStep[direction & 3][0];
    *dy = kStep[direction & 3][1];
}

// This is at right angles to the approach step for all four directions, so the ship ends up
// alongside: direction 0 is approached along (0, 1) and headed (-1, 0).
void GetShipDockedHeading(int direction, int* dx, int* dy)
{
    static constexpr int kHeading[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    *dx = kHeading[direction & 3][0];
    *dy = kHeading[direction & 3][1];
}

// ---- Models ----

bool CShipModels::Load(const ShipModelSet& set)
{
    // Models from an earlier load are given back first, as their slots are about to be
    // overwritten.
    Release();
    for (int i = 0; i < set.modelCount; ++i) {
        m_apModels[i] = g_pMeshCache ? FindOrLoadMesh(g_pMeshCache, set.models[i], SHIP_MODEL_SCALE) : nullptr;
        // The count goes up before the check so that Release covers this slot as well. If the
        // third model fails, the count is 3 and Release frees the first two and skips the null.
        m_iCount = i + 1;
        if (!m_apModels[i]) {
            Release();
            return false;
        }
    }
    return true;
}

void CShipModels::Release()
{
    // The count ends at 0, so a second call finds nothing left to release.
    for (int i = 0; i < m_iCount; ++i)
        if (m_apModels[i] && g_pMeshCache)
            ReleaseMesh(g_pMeshCache, m_apModels[i]);
    for (CMeshEntry*& model : m_apModels)
        model = nullptr;
    m_iCount = 0;
}

// ---- Excursion ship ----

CShip::CShip(CShipManager* manager) : CMapObject(manager)
{
    CShip::ResetState();
    PrepareShip(this, m_Models, g_ExcursionShipModels);
}

CShip::~CShip() { CShip::Release(); }

void CShip::Release()
{
    CMapObject::Release();
    m_Models.Release();
}

void CShip::ResetState()
{
    CMapObject::ResetState();
    m_fSpeed = 0.3f;
    m_iKind = SHIP_KIND_EXCURSION;
    m_iVariant = 1;
    // Areas seen on one voyage must not bar the next from choosing them.
    std::fill(std::begin(m_abVisited), std::end(m_abVisited), uint8_t(0));
}

// Runs one step of the current state. A handler may change m_iState, and the new state's handler
// then takes over on the next call.
int CShip::HandleState(int last)
{
    switch (m_iState) {
    case SHIP_FOLLOWING: return FollowPath(1, last);
    case SHIP_BLOCKED: return WaitWhileBlocked(1, last);
    case SHIP_TURNING: return TurnToHeading(1, last);
    case SHIP_CHOOSING_AREA: return ChooseNextArea(1, last);
    case SHIP_AT_ANCHOR: return WaitAtAnchor(1, last);
    case SHIP_LEAVING: return LeaveWhenHidden(1, last);
    default: return 1;
    }
}

int CShip::Update(int steps)
{
    // A voyage that ended during the steps must not be linked into the map or drawn again.
    if (!RunSteps(steps))
        return 0;
    // A ship choosing its next area stands still, so it is neither relinked nor followed.
    if (m_iState != SHIP_CHOOSING_AREA) {
        RelinkAndFollow();
        CentreOnShip(this);
    }
    // A frame without steps has no last step to draw in, so the picture is brought up to date
    // here, for instance after the view has been turned.
    if (steps == 0)
        RenderModel(m_afHeading[CurrentShipRotation()]);
    return 1;
}

int CShip::Launch(int serial)
{
    const int area = g_ShipBorderAreas[Rand() % 12];
    uint32_t cell = 0;
    if (!FindStartCell(this, area, &cell, 4, 1))
        return 0;
    int vx = 0, vy = 0;
    g_MapToViewCoord[CurrentShipRotation()](ShipCellX(cell), ShipCellY(cell), &vx, &vy);
    // A ship must not appear out of nowhere in front of the player, so a start cell in view
    // refuses the launch.
    if (IsIsoBoxVisible(vx, vy))
        return 0;
    const ShipPathPoint at = MakeShipCellPoint(ShipCellX(cell), ShipCellY(cell));
    // m_vPos holds x, height, y in that order, so the map's y goes into element 2.
    m_vPos[0] = at.x;
    m_vPos[1] = 0.0f;
    m_vPos[2] = at.y;
    m_sCellX = at.cellX;
    m_sCellY = at.cellY;
    m_iState = SHIP_CHOOSING_AREA;
    UpdateScreenFromPoint(at);
    std::fill(std::begin(m_afHeading), std::end(m_afHeading), 0.0f);
    m_iPathIndex = 0;
    m_fT = 0.0f;
    m_iArea = area;
    m_iSerial = serial;
    // While an area is being chosen the timer counts failed attempts, see ChooseNextArea.
    m_iTimer = 6;
    m_iHomeCell = int32_t(cell);
    // Just the start area is marked; marks of an earlier voyage are cleared by ResetState, not
    // here.
    m_abVisited[area] = 1;
    m_bOutbound = 1;
    return 1;
}

// Another ship in the way holds this one, unless this one lies on that ship's destination: then it
// has to move off, or the two could wait for each other.
bool CShip::HeldByOtherShip() const
{
    const CMapObject* other = FindBlockingShip(Cell());
    return other && !IsOverDestinationOf(Cell(), other);
}

void CShip::LeaveOutsideLaunchMonth()
{
    // Handlers call this after settling their own next state, so outside the launch months leaving
    // takes precedence.
    if (!InLaunchMonth())
        m_iState = SHIP_LEAVING;
}

int CShip::FollowPath(int steps, int last)
{
    // While held the ship skips the path step altogether, so its progress is kept and it later
    // goes on from the same spot.
    if (HeldByOtherShip()) {
        RenderIfShown(last);
        LeaveOutsideLaunchMonth();
        return 1;
    }
    const int result = CMapObject::FollowPath(steps, last);
    if (result == 1 && last == 1)
        RollHorn(this, kHornExcursion);
    return result;
}

int CShip::TurnToHeading(int steps, int last)
{
    if (HeldByOtherShip()) {
        RenderIfShown(last);
        LeaveOutsideLaunchMonth();
        return 1;
    }
    return CMapObject::TurnToHeading(steps, last);
}

int CShip::WaitWhileBlocked(int steps, int last)
{
    m_iTimer += steps;
    if (m_iTimer > SHIP_BLOCKED_WAIT) {
        m_iTimer = 0;
        // When the cell ahead is clear the old path is resumed, but if another ship still holds
        // this one the state stays as it is and a new wait begins.
        if (ProbeCell(m_vLookAhead, 1) == 0) {
            const CMapObject* other = FindBlockingShip(Cell());
            if (!other || IsOverDestinationOf(Cell(), other))
                m_iState = SHIP_FOLLOWING;
        } else {
            // With the way still barred, another route to the same end is sought from the present
            // cell; without one the ship gives up its voyage.
            ShipPathPoint end{};
            if (GetLastPathPoint(&end) && m_pManager &&
                m_pManager->FindRoute(m_iKind, Cell(), PackShipCell(end.cellX, end.cellY), m_vRoute, 1,
                                      SHIP_ROUTE_LIMIT, this))
                SetPathFromHere(m_vRoute);
            else
                m_iState = SHIP_LEAVING;
        }
        LeaveOutsideLaunchMonth();
    }
    RenderIfShown(last);
    return 1;
}

int CShip::OnPointReached(int index)
{
    // With 5 points, index 3 still has a successor and the ship sails on; index 4 is the end of
    // the path.
    if (size_t(index) + 1 < m_vPath.size())
        return 1;
    // The end of a homeward path is the end of the voyage.
    if (!m_bOutbound)
        return 0;
    if (InLaunchMonth()) {
        m_iPathIndex = 0;
        m_fT = 0.0f;
        m_iTimer = 6;
        m_iState = SHIP_CHOOSING_AREA;
    } else {
        m_iState = SHIP_LEAVING;
    }
    return 1;
}

int CShip::ChooseNextArea(int, int last)
{
    const int b = AreaOfCell(m_sCellX, m_sCellY);
    int candidates[4];
    int count = 0;
    // The neighbours in the row above, to the right, in the row below and to the left.
    const int steps[4] = {-4, 1, 4, -1};
    for (int s : steps) {
        const int a = b + s;
        if (a < 0 || a >= SHIP_AREAS || m_abVisited[a])
            continue;
        // A sideways step must stay in its row: from area 3, one to the right would be 4, which is
        // the first area of the next row.
        if ((s == 1 || s == -1) && a / 4 != b / 4)
            continue;
        candidates[count++] = a;
    }
    bool chosen = false;
    if (count > 0) {
        const int area = candidates[Rand() % count];
        uint32_t goal = 0;
        if (FindStartCell(this, area, &goal, 4, 0) && m_pManager &&
            m_pManager->FindRoute(m_iKind, Cell(), goal, m_vRoute, 1, SHIP_ROUTE_LIMIT, nullptr)) {
            SetPathFromHere(m_vRoute);
            // It is the area being left that is recorded and marked; the chosen one gets its mark
            // when the ship moves on from there.
            m_iArea = b;
            m_abVisited[b] = 1;
            chosen = true;
        }
    }
    // A failed try is repeated on a later step with a new random pick. Starting from 6, the
    // seventh failure takes the timer below zero and the ship drops anchor.
    if (!chosen && --m_iTimer < 0) {
        m_iState = SHIP_AT_ANCHOR;
        // From here on the timer holds the weekday of anchoring rather than a count.
        m_iTimer = g_Calendar.weekday;
    }
    RenderIfShown(last);
    return 1;
}

int CShip::WaitAtAnchor(int, int last)
{
    // The ship lies at anchor for six days and sails from noon: anchored on weekday 2, it waits
    // for (2 + 6) % 7 = 1, the day before that weekday comes round again.
    if (g_Calendar.weekday == (m_iTimer + 6) % 7 && g_Calendar.hour >= 12) {
        if (m_pManager && m_pManager->FindRoute(m_iKind, Cell(), uint32_t(m_iHomeCell), m_vRoute, 1,
                                                SHIP_ROUTE_LIMIT, nullptr)) {
            SetPathFromHere(m_vRoute);
            // Clearing this makes OnPointReached end the voyage at the home cell instead of
            // choosing another area.
            m_bOutbound = 0;
            RenderIfShown(last);
            return 1;
        }
        m_iState = SHIP_LEAVING;
    }
    LeaveOutsideLaunchMonth();
    RenderIfShown(last);
    return 1;
}

int CShip::LeaveWhenHidden(int, int last)
{
    // The ship is removed only while out of view; until then it stays where it is and is still
    // drawn.
    if (!IsOnScreen()) {
        Deactivate();
        return 0;
    }
    if (last == 1)
        RenderModel(m_afHeading[CurrentShipRotation()]);
    return 1;
}

void CShip::RenderModel(float heading)
{
    RenderShipPicture(this, m_Models.m_apModels[0], m_Models.m_apModels[1], nullptr, heading);
}

// ---- Container ship ----

CContainerShip::CContainerShip(CShipManager* manager) : CMapObject(manager)
{
    CContainerShip::ResetState();
    PrepareShip(this, m_Models, g_ContainerShipModels);
}

CContainerShip::~CContainerShip() { CContainerShip::Release(); }

void CContainerShip::Release()
{
    CMapObject::Release();
    m_Models.Release();
    m_vBestApproach.clear();
    // clear alone keeps the memory, which is what ResetState wants for reuse; here it is offered
    // back as well.
    m_vBestApproach.shrink_to_fit();
}

void CContainerShip::ResetState()
{
    CMapObject::ResetState();
    m_iKind = SHIP_KIND_CONTAINER;
    m_iVariant = 0;
    m_fSpeed = 0.5f;
    m_sContainers = 0;
    m_iHandleTimer = 0;
    m_bPortGone = 0;
    m_vBestApproach.clear();
    m_iApproachSide = 0;
}

int CContainerShip::HandleState(int last)
{
    switch (m_iState) {
    case SHIP_FOLLOWING: return FollowPath(1, last);
    case SHIP_BLOCKED: return WaitWhileBlocked(1, last);
    case SHIP_TURNING: return TurnToHeading(1, last);
    case SHIP_PLANNING: return PlanApproach(1, last);
    case SHIP_DOCKING: return Dock(1, last);
    case SHIP_UNDOCKING: return Undock(1, last);
    case SHIP_LOADING: return LoadContainers(1, last);
    case SHIP_UNLOADING: return UnloadContainers(1, last);
    default: return 1;
    }
}

int CContainerShip::Update(int steps)
{
    if (!RunSteps(steps))
        return 0;
    // A planning ship has not been given a position by ToPort yet, so there is nothing to link,
    // draw or follow.
    if (m_iState != SHIP_PLANNING) {
        RelinkAndFollow();
        if (steps == 0)
            RenderModel(m_afHeading[CurrentShipRotation()]);
        CentreOnShip(this);
    }
    return 1;
}

uint32_t CContainerShip::DockCell() const
{
    int bx = 0, by = 0;
    GetBerthOffsetOf(m_Port.direction, &bx, &by);
    return PackShipCell(m_Port.x + bx, m_Port.y + by);
}

// Lies one step out from the berth. Routes lead here, not to the berth itself, and Dock and Undock
// cover the last cell by sliding.
uint32_t CContainerShip::ApproachCell() const
{
    const uint32_t dock = DockCell();
    int sx = 0, sy = 0;
    GetShipApproachStep(m_Port.direction, &sx, &sy);
    return PackShipCell(ShipCellX(dock) + sx, ShipCellY(dock) + sy);
}

int CContainerShip::ToPort(int serial, const ShipPortRecord& port)
{
    // The port is stored before the check because ApproachCell works from m_Port; a refusal
    // therefore still leaves the new port in place.
    m_Port = port;
    const uint32_t approach = ApproachCell();
    // The whole footprint around the approach cell must be navigable. Clamping turns cells beyond
    // the map into edge cells, so the lookup stays within the grid.
    for (const ShipCellOffset& o : g_ShipFootprint3)
        if (!m_pManager || !m_pManager->IsCellNavigable(ClampGrid(ShipCellX(approach) + o.dx),
                                                        ClampGrid(ShipCellY(approach) + o.dy), SHIP_KIND_CONTAINER))
            return 0;
    m_iState = SHIP_PLANNING;
    m_iTimer = 0;
    m_iSerial = serial;
    m_iHandleTimer = SHIP_HANDLE_STEPS;
    m_bOutbound = 1;
    m_bPortGone = 0;
    // The ship comes full to a port with cargo set and empty otherwise; Dock reads the same flag
    // to choose between unloading and loading.
    m_sContainers = port.cargo ? SHIP_MAX_CONTAINERS : 0;
    m_vBestApproach.clear();
    m_iApproachSide = 0;
    return 1;
}

// Tries one map edge every SHIP_SIDE_STEPS steps, which spreads the costly route searches out, and
// keeps the best route of the four edges in m_vBestApproach.
int CContainerShip::PlanApproach(int steps, int)
{
    if (m_bPortGone) {
        Deactivate();
        return 0;
    }
    m_iTimer += steps;
    if (m_iTimer < SHIP_SIDE_STEPS)
        return 1;
    m_iTimer = 0;
    const uint32_t approach = ApproachCell();
    const int ax = ShipCellX(approach), ay = ShipCellY(approach);
    const int side = kApproachSides[m_Port.direction & 3][m_iApproachSide & 3];
    const bool alongX = side == 0 || side == 2;
    const int start = alongX ? ax : ay;
    // East and south are the far edges, at the highest x or y; north and west lie at 0.
    const int fixed = side == 1 || side == 2 ? SHIP_GRID_SIZE - 1 : 0;
    bool found = false;
    for (int k = 0; k < kApproachCandidates && !found; ++k) {
        // Candidates fan out from the point opposite the approach cell: k = 0, 1, 2, 3, 4 gives 0,
        // -1, 1, -2, 2. The first to yield a route is therefore among the nearest.
        const int offset = (k + 1) / 2 * (k % 2 == 1 ? -1 : 1);
        const int along = start + offset;
        if (along < 0 || along >= SHIP_GRID_SIZE)
            continue;
        const int cx = alongX ? along : fixed, cy = alongX ? fixed : along;
        if (m_pManager->CellHasShips(cx, cy))
            continue;
        // Water the last search from this edge met without reaching the
        // port would fail the same way; it is not searched again.
        if (m_pManager->WasSearchedInVain(PackShipCell(cx, cy)))
            continue;
        found = m_pManager->FindRoute(SHIP_KIND_CONTAINER, PackShipCell(cx, cy), approach, m_vRoute, 1,
                                      SHIP_ROUTE_LIMIT, nullptr) != 0;
    }
    if (found) {
        // Fewer cells win, and between routes of equal length the one that starts nearer to the
        // approach cell in a straight line.
        bool better = m_iApproachSide == 0 || m_vBestApproach.empty() || m_vRoute.size() < m_vBestApproach.size();
        if (!better && m_vRoute.size() == m_vBestApproach.size()) {
            auto distance = [&](uint32_t c) {
                const float dx = float(ShipCellX(c) - ax), dy = float(ShipCellY(c) - ay);
                return std::sqrt(dx * dx + dy * dy);
            };
            better = distance(m_vRoute.front()) < distance(m_vBestApproach.front());
        }
        if (better)
            m_vBestApproach = m_vRoute;
    }
    if (++m_iApproachSide < 4)
        return 1;
    if (!m_vBestApproach.empty()) {
        // The cell where the ship enters the map is also where it will return to.
        m_iHomeCell = int32_t(m_vBestApproach.front());
        if (StartOnPath(m_vBestApproach, m_iSerial))
            return 1;
    }
    // The port id and the manager are still needed after Deactivate, so they are copied out
    // beforehand.
    const int id = m_Port.id;
    CShipManager* manager = m_pManager;
    Deactivate();
    manager->SetPortNoRoute(id, 1);
    manager->AdvancePort();
    return 0;
}

int CContainerShip::FollowPath(int steps, int last)
{
    if (m_bPortGone) {
        if (m_bOutbound) {
            if (m_pManager->FindRoute(m_iKind, Cell(), uint32_t(m_iHomeCell), m_vRoute, 1, SHIP_ROUTE_LIMIT,
                                      nullptr)) {
                SetPathFromHere(m_vRoute);
                m_bOutbound = 0;
                m_bPortGone = 0;
            } else {
                // m_bPortGone stays set, so the route home is sought again when the ship next
                // follows its path.
                m_iState = SHIP_BLOCKED;
                m_iTimer = 0;
            }
            RenderIfShown(last);
            return 1;
        }
        // A ship already on its way home needs no port, so the flag is simply dropped.
        m_bPortGone = 0;
    }
    const int result = CMapObject::FollowPath(steps, last);
    if (result == 1 && last == 1)
        RollHorn(this, kHornContainer);
    return result;
}

int CContainerShip::WaitWhileBlocked(int steps, int last)
{
    m_iTimer += steps;
    if (m_iTimer > SHIP_BLOCKED_WAIT) {
        m_iTimer = 0;
        ShipPathPoint end{};
        // Unlike the excursion ship, this one does not give up when no other route exists: it
        // stays blocked and tries again after the next wait.
        if (ProbeCell(m_vLookAhead, 1) == 0)
            m_iState = SHIP_FOLLOWING;
        else if (GetLastPathPoint(&end) &&
                 m_pManager->FindRoute(m_iKind, Cell(), PackShipCell(end.cellX, end.cellY), m_vRoute, 1,
                                       SHIP_ROUTE_LIMIT, this))
            SetPathFromHere(m_vRoute);
    }
    RenderIfShown(last);
    return 1;
}

int CContainerShip::OnPointReached(int index)
{
    if (size_t(index) + 1 < m_vPath.size())
        return 1;
    // A ship back home hands the turn to the next port before its voyage ends.
    if (!m_bOutbound) {
        m_pManager->AdvancePort();
        return 0;
    }
    m_iState = SHIP_DOCKING;
    m_iDockPhase = 0;
    return 1;
}

// Moves the ship one step along the straight line between the two points of m_vPath and tells
// whether it has arrived. A path of fewer than two points counts as arrived.
bool CContainerShip::Slide()
{
    if (m_vPath.size() < 2)
        return true;
    m_fT = std::min(m_fT + kSlideStep, 1.0f);
    const ShipPathPoint& a = m_vPath[0];
    const ShipPathPoint& b = m_vPath[1];
    m_vPos[0] = a.x + (b.x - a.x) * m_fT;
    m_vPos[2] = a.y + (b.y - a.y) * m_fT;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k)
            m_afScreen[r][k] = a.screen[r][k] + (b.screen[r][k] - a.screen[r][k]) * m_fT;
    // The cell follows from the position, so this comes after the move.
    SetCellFromPosition();
    RefreshCellOffsets();
    return m_fT >= 1.0f;
}

// The phases run 0 to 3: find the berth heading, turn to it, lay the slide, slide. The loop passes
// through finished phases within one step and stops at the first that needs more time.
int CContainerShip::Dock(int, int last)
{
    for (bool going = true; going;) {
        switch (m_iDockPhase) {
        case 0: {
            int hx = 0, hy = 0;
            GetShipDockedHeading(m_Port.direction, &hx, &hy);
            for (int r = 0; r < 4; ++r) {
                float a[2], b[2];
                // Headings are angles on the screen, so each view rotation needs its own, measured
                // from the port cell to its neighbour in the docked direction.
                ShipCellWorldPixel(r, m_Port.x, m_Port.y, &a[0], &a[1]);
                ShipCellWorldPixel(r, m_Port.x + hx, m_Port.y + hy, &b[0], &b[1]);
                m_afTargetHeading[r] = ShipScreenHeading(a, b);
            }
            m_iDockPhase = 1;
            m_fT = 0.0f;
            break;
        }
        case 1:
            m_fT = std::min(m_fT + kDockTurn, 1.0f);
            going = TurnHeadings(m_afHeading, m_afTargetHeading, m_fT);
            if (going) {
                m_fT = 0.0f;
                m_iDockPhase = 2;
            }
            break;
        case 2: {
            const uint32_t dock = DockCell();
            m_vPath.clear();
            // Starting from the exact present position rather than the cell's centre avoids a
            // jump.
            m_vPath.push_back(CurrentPoint());
            m_vPath.push_back(MakeShipCellPoint(ShipCellX(dock), ShipCellY(dock)));
            m_fT = 0.0f;
            m_iDockPhase = 3;
            break;
        }
        default:
            if (Slide())
                m_iState = m_Port.cargo ? SHIP_UNLOADING : SHIP_LOADING;
            going = false;
            break;
        }
    }
    RenderIfShown(last);
    return 1;
}

int CContainerShip::LoadContainers(int steps, int last) { return HandleContainers(false, steps, last); }

int CContainerShip::UnloadContainers(int steps, int last) { return HandleContainers(true, steps, last); }

int CContainerShip::HandleContainers(bool unload, int steps, int last)
{
    // Loading fills the ship up to four, unloading empties it; a pile that
    // refuses a container turns the port's next call the other way.
    const bool more = unload ? m_sContainers > 0 : m_sContainers < SHIP_MAX_CONTAINERS;
    if (more) {
        m_iHandleTimer -= steps;
        // The timer has to fall below zero, so at one step a call a container moves every
        // SHIP_HANDLE_STEPS + 1 steps.
        if (m_iHandleTimer < 0) {
            const int moved = unload ? m_pManager->UnloadContainer(m_Port.id) : m_pManager->LoadContainer(m_Port.id);
            if (moved > 0) {
                m_sContainers = int16_t(m_sContainers + (unload ? -1 : 1));
                m_iHandleTimer = SHIP_HANDLE_STEPS;
            } else {
                m_pManager->SetPortCargo(m_Port.id, unload ? 0 : 1);
                m_iState = SHIP_UNDOCKING;
                // Undock begins at phase 2, while Dock leaves the phase at 3, so it must be set
                // here.
                m_iDockPhase = 2;
            }
        }
    } else {
        m_iState = SHIP_UNDOCKING;
        m_iDockPhase = 2;
    }
    RenderIfShown(last);
    return 1;
}

// The phases run 2, 3, 0, 1: lay the slide out to the approach cell, slide, find the route home,
// turn towards it. As in Dock, finished phases are passed through within one step.
int CContainerShip::Undock(int, int last)
{
    for (bool going = true; going;) {
        switch (m_iDockPhase) {
        case 2: {
            const uint32_t approach = ApproachCell();
            m_vPath.clear();
            m_vPath.push_back(MakeShipCellPoint(m_sCellX, m_sCellY));
            m_vPath.push_back(MakeShipCellPoint(ShipCellX(approach), ShipCellY(approach)));
            m_fT = 0.0f;
            m_iDockPhase = 3;
            break;
        }
        case 3:
            going = Slide();
            if (going)
                m_iDockPhase = 0;
            break;
        case 0:
            // Without a route the phase stays at 0, so the search is repeated on the next step
            // while the ship waits at the approach cell.
            going = m_pManager->FindRoute(SHIP_KIND_CONTAINER, Cell(), uint32_t(m_iHomeCell), m_vRoute, 1,
                                          SHIP_ROUTE_LIMIT, nullptr) != 0 &&
                    BuildPathPoints(m_vRoute, m_vPath, nullptr) != 0;
            if (going) {
                for (int r = 0; r < 4; ++r) {
                    float w[2];
                    ShipCellWorldPixel(r, m_sCellX, m_sCellY, &w[0], &w[1]);
                    m_afTargetHeading[r] = ShipScreenHeading(w, m_vPath[1].screen[r]);
                }
                m_fT = 0.0f;
                m_iDockPhase = 1;
            }
            break;
        default:
            m_fT = std::min(m_fT + kDockTurn, 1.0f);
            if (TurnHeadings(m_afHeading, m_afTargetHeading, m_fT)) {
                // The ship is set exactly on the first path point, and m_fT, which has measured
                // the turn until now, goes back to 0 before path following uses it as progress.
                const ShipPathPoint& p0 = m_vPath.front();
                m_sCellX = p0.cellX;
                m_sCellY = p0.cellY;
                m_vPos[0] = p0.x;
                m_vPos[1] = p0.z;
                m_vPos[2] = p0.y;
                m_iPathIndex = 0;
                m_fT = 0.0f;
                m_bOutbound = 0;
                m_iState = SHIP_FOLLOWING;
                SoundHorn(kHornContainer);
            }
            going = false;
            break;
        }
    }
    RenderIfShown(last);
    return 1;
}

void CContainerShip::RenderModel(float heading)
{
    // The load model follows from the number aboard: 3 containers pick entry 4, container03. The
    // clamp keeps the index within the six models, and an empty ship passes no load at all.
    const int stack = std::clamp<int>(m_sContainers, 0, SHIP_MAX_CONTAINERS);
    RenderShipPicture(this, m_Models.m_apModels[0], m_Models.m_apModels[1],
                      stack > 0 ? m_Models.m_apModels[1 + stack] : nullptr, heading);
}
