// Delivery trucks: the route search between two road cells, starting a truck
// on its route, following it out and back and parking at its ends.
#include <cmath>
#include <cstring>

#include "platform/rand.h"
#include "sim/road_save_bytes.h"
#include "sim/road_traffic.h"
#include "sim/road_vehicles.h"

namespace {

// The side of a cell a vehicle comes in by, opposite to its heading: heading 1 enters through side
// 3.
int Side(int heading) { return (heading + 2) & 3; }

}  // namespace

using namespace road_save;

// ---- Route search ----------------------------------------------------------------------

int CRoadTraffic::FindRoute(RoadPos from, RoadPos to, std::vector<RoadPos>& route, int limit)
{
    // Fills `route` with the cells from `from` to `to`, both included, and returns 1; on failure
    // it returns 0 with the route empty. Both ends must be road cells on the same layer.
    route.clear();
    const RoadCell* a = GetCell(from.layer, from.x, from.y);
    const RoadCell* b = GetCell(to.layer, to.x, to.y);
    if (!a || !b || a->m_byKind != ROAD_CELL_KIND || b->m_byKind != ROAD_CELL_KIND || from.layer != to.layer ||
        !m_pRouteMap || !m_pRouteQueue)
        return 0;
    std::memset(m_pRouteMap, 0, sizeof(uint16_t) * ROAD_GRID * ROAD_GRID);
    auto map = [&](int x, int y) -> uint16_t& { return m_pRouteMap[y * ROAD_GRID + x]; };
    // Breadth first from `from`; the map holds 1 + the steps from it.
    size_t head = 0, tail = 0;
    m_pRouteQueue[tail++] = from;
    // Zero in the map means not reached, so the start holds 1. As the start is already marked, a
    // search from a cell to itself finds nothing.
    map(from.x, from.y) = 1;
    bool found = false;
    while (head < tail && !found) {
        const RoadPos p = m_pRouteQueue[head++];
        const int d = map(p.x, p.y) + 1;
        for (int dir = 0; dir < 4; ++dir) {
            const int qx = p.x + kRoadDx[dir], qy = p.y + kRoadDy[dir];
            // The grid test has to come first, since the map is indexed with these coordinates.
            if (!IsRoadGridCell(qx, qy) || !CanEnterCell(from.layer, qx, qy, Side(dir)) || map(qx, qy) != 0)
                continue;
            // Marking a cell when it is queued, not when it is taken out, lets it enter the queue
            // just once.
            map(qx, qy) = uint16_t(d);
            m_pRouteQueue[tail++] = RoadPos{int16_t(qx), int16_t(qy), from.layer};
            if (qx == to.x && qy == to.y) {
                found = true;
                break;
            }
        }
        // `d` is the length in cells of a route ending at the neighbours just tried. Past `limit`
        // the search gives up; a negative limit searches as far as the roads go.
        if (limit >= 0 && d > limit)
            break;
    }
    if (!found)
        return 0;
    // Back from `to`: each step the neighbour one nearer the start that lies
    // nearest to `to` (the first of N, E, S, W on a tie).
    const int length = map(to.x, to.y);
    // The map value at the target equals the number of cells in the route: 2 when the ends are
    // adjacent.
    route.resize(size_t(length));
    RoadPos current = to;
    route[size_t(length - 1)] = to;
    for (int i = length - 2; i >= 0; --i) {
        // A reached cell has the neighbour it was reached from, one lower, so a pick exists at
        // each step. At index 0 the wanted value is 1, which only the start holds.
        const int want = map(current.x, current.y) - 1;
        double best = -1;
        RoadPos pick = current;
        for (int dir = 0; dir < 4; ++dir) {
            const int nx = current.x + kRoadDx[dir], ny = current.y + kRoadDy[dir];
            if (!IsRoadGridCell(nx, ny) || map(nx, ny) != want)
                continue;
            const double dist = std::hypot(double(nx - to.x), double(ny - to.y));
            if (best < 0 || dist < best) {
                best = dist;
                pick = RoadPos{int16_t(nx), int16_t(ny), from.layer};
            }
        }
        route[size_t(i)] = pick;
        current = pick;
    }
    return 1;
}

// Puts the truck on the first cell of its route, or on the last for the way home. Returns 1 when
// it is under way, 0 when the next cell cannot be entered now, and -1 when the route cannot be
// used. WaitAtEnd retries on 0 and gives up on -1.
int CRoadTraffic::StartOnRoute(CDeliveryVehicle* truck, int outbound)
{
    truck->m_iSheet = outbound ? ROAD_SHEET_TRUCK_OUT : ROAD_SHEET_TRUCK_HOME;
    const std::vector<RoadPos>& route = truck->m_Route;
    // A single cell gives no direction to set off in.
    if (route.size() < 2)
        return -1;
    const int start = outbound ? 0 : int(route.size()) - 1;
    const int next = outbound ? 1 : start - 1;
    const RoadPos s = route[size_t(start)], n = route[size_t(next)];
    RoadCell* cell = GetCell(s.layer, s.x, s.y);
    if (!cell || cell->m_byKind != ROAD_CELL_KIND)
        return -1;
    const int d = CRoadVehicle::FindStepDirection(s, n);
    // The truck is placed as if it had come in from behind, so the start cell needs an open side
    // opposite to its heading.
    if (d < 0 || !RoadSideOpen(cell->m_byShape, cell->m_byOrient, Side(d)))
        return -1;
    if (!CanEnterCell(n.layer, n.x, n.y, Side(d)))
        return 0;
    truck->PlaceFirstLink(cell, d);
    truck->m_iRouteIndex = start;
    truck->m_iLifetime = -1;
    truck->m_iRouteMode = outbound ? ROAD_ROUTE_OUTBOUND : ROAD_ROUTE_HOMEBOUND;
    return 1;
}

// ---- The truck -------------------------------------------------------------------------

CDeliveryVehicle::CDeliveryVehicle(CRoadTraffic* owner) : CRoadVehicle(owner)
{
    // Reserving once avoids growing the vector on the road; clear() in Reset keeps the capacity.
    m_Route.reserve(ROAD_ROUTE_LIMIT + 2);
    CDeliveryVehicle::Reset();
}

void CDeliveryVehicle::Reset()
{
    ResetBase(ROAD_KIND_TRUCK);
    m_iRouteMode = ROAD_ROUTE_NONE;
    m_Route.clear();
    m_iRouteIndex = 0;
    m_iParkTimer = 0;
    m_iTrips = 0;
}

// Any mode but outbound is judged by index 0, so the answer has meaning only while the truck is on
// a route.
bool CDeliveryVehicle::AtLastRouteCell() const
{
    if (m_iRouteMode == ROAD_ROUTE_OUTBOUND)
        return m_iRouteIndex >= int(m_Route.size()) - 1;
    return m_iRouteIndex == 0;
}

// Looks among the exits of this cell for the one leading to the next route cell. Returns 0 with
// *heading and *turn untouched if there is none or it cannot be entered.
int CDeliveryVehicle::FollowRoute(const RoadCell* cell, int side, int* heading, int* turn)
{
    const int target = m_iRouteMode == ROAD_ROUTE_OUTBOUND ? m_iRouteIndex + 1 : m_iRouteIndex - 1;
    if (target < 0 || target >= int(m_Route.size()))
        return 0;
    const RoadPos want = m_Route[size_t(target)];
    const int choices = RoadExitChoices(cell->m_byShape);
    for (int c = 0; c < choices; ++c) {
        // The choice tried is stored before the exit is tested, and ChooseNewCellExit picks it up
        // after a success. A failed search leaves the last choice tried.
        if (IsRoadJunction(cell->m_byShape))
            m_iChoice = c;
        const RoadExit e = GetRoadExit(cell->m_byShape, cell->m_byOrient, side, c);
        if (e.heading < 0)
            continue;
        const int nx = cell->m_sX + kRoadDx[e.heading], ny = cell->m_sY + kRoadDy[e.heading];
        if (nx != want.x || ny != want.y || cell->m_sLayer != want.layer)
            continue;
        if (!m_pOwner->CanEnterCell(want.layer, nx, ny, Side(e.heading)))
            continue;
        *heading = e.heading;
        *turn = e.turn;
        return 1;
    }
    return 0;
}

int CDeliveryVehicle::MoveStep(int n)
{
    if (!OnRoute())
        return CRoadVehicle::MoveStep(n);
    return AdvanceLinks(n, true);
}

// Parks the truck when it is on the final cell of its way and returns 1; -1 means the end is not
// reached. It relies on the index OnEnteringCell keeps.
int CDeliveryVehicle::AtLookAheadPoint()
{
    if (m_iRouteMode == ROAD_ROUTE_HOMEBOUND && m_iRouteIndex == 0) {
        ParkAtStart();
        return 1;
    }
    if (m_iRouteMode == ROAD_ROUTE_OUTBOUND && m_iRouteIndex >= int(m_Route.size()) - 1) {
        ParkAtDestination();
        return 1;
    }
    return -1;
}

void CDeliveryVehicle::PrepareNextExit()
{
    if (!OnRoute()) {
        CRoadVehicle::PrepareNextExit();
        return;
    }
    const RoadCell* cell = CurrentCell();
    // If the route offers no exit, the next heading and turn stay as they were.
    if (cell)
        FollowRoute(cell, Side(m_iHeading), &m_iNextHeading, &m_iNextTurn);
}

int CDeliveryVehicle::OnNoNextCell()
{
    if (OnRoute()) {
        // The route is blocked for good: wander like a station car.
        m_iRouteMode = ROAD_ROUTE_NONE;
        // StartOnRoute had set the lifetime to -1; a wandering truck gets a finite one.
        m_iLifetime = ROAD_WAIT_LIMIT;
    }
    return CRoadVehicle::OnNoNextCell();
}

// Keeps m_iRouteIndex on the cell being entered. It must move exactly once per cell, because
// FollowRoute looks one cell on from it and the end tests compare it with the route's ends.
void CDeliveryVehicle::OnEnteringCell()
{
    if (m_iRouteMode == ROAD_ROUTE_OUTBOUND)
        ++m_iRouteIndex;
    else if (m_iRouteMode == ROAD_ROUTE_HOMEBOUND)
        --m_iRouteIndex;
}

void CDeliveryVehicle::OnEnteredCell(RoadCell* cell)
{
    if (!OnRoute())
        CRoadVehicle::OnEnteredCell(cell);
}

void CDeliveryVehicle::ChooseNewCellExit(RoadCell* cell, int* exitHeading, int* turn, int* choice)
{
    // FollowRoute fills the heading and turn and leaves a junction's choice in m_iChoice, which is
    // handed out below. Cells that are no junction report choice 0.
    if (!OnRoute() || AtLastRouteCell() || !FollowRoute(cell, Side(m_iHeading), exitHeading, turn)) {
        // The last cell of the way (or one off the route) takes its exit as
        // a car would, with the turn asked for.
        CRoadVehicle::ChooseNewCellExit(cell, exitHeading, turn, choice);
        return;
    }
    *choice = IsRoadJunction(cell->m_byShape) ? m_iChoice : 0;
}

// A truck held up too long is removed only while out of sight, so it does not vanish in view. 0
// means it is gone.
int CDeliveryVehicle::OnStopped()
{
    if (OnRoute() && m_iWait > ROAD_WAIT_LIMIT && IsOutOfSight()) {
        Leave();
        return 0;
    }
    return 1;
}

// A waiting truck tests the road ahead and a held one its front link; either moves again once its
// test passes. m_iWait grows by one per call, whatever `n` is.
int CDeliveryVehicle::WaitStep(int n)
{
    if (!OnRoute())
        return CRoadVehicle::WaitStep(n);
    const RoadCell* cell = CurrentCell();
    if (m_iState == ROAD_WAITING) {
        if (cell && CheckAhead(cell, Side(m_iHeading), m_iExitHeading, m_iNextTurn, nullptr))
            m_iState = ROAD_MOVING;
    } else if (m_iState == ROAD_HELD) {
        if (CanAdvance(&m_aLink[m_iFrontLink & 1]))
            m_iState = ROAD_MOVING;
    }
    ++m_iWait;
    return LongWaitEnds() ? 0 : 1;
}

// Takes the truck off the road at one end of its route. UnlinkAll runs before the memset, which
// wipes the link data. The route itself stays for the next start.
void CDeliveryVehicle::Park(int mode)
{
    m_iRouteMode = mode;
    m_iParkTimer = 2;
    UnlinkAll();
    std::memset(static_cast<void*>(m_aLink), 0, sizeof(m_aLink));
    m_iLinkCount = 0;
    m_iFrontLink = 0;
}

// Runs down the parking time and then sends the truck the other way: out from the start, home from
// the destination.
int CDeliveryVehicle::WaitAtEnd(int n)
{
    m_iParkTimer -= n;
    if (m_iParkTimer > 0)
        return 1;
    m_iParkTimer = 0;
    const bool atStart = m_iRouteMode == ROAD_ROUTE_PARKED_START;
    // A trip is spent on leaving the start, not on the way home. With m_iTrips at 2 the truck sets
    // out once more, leaving 1, and is removed when it has parked at the start again.
    if (atStart && --m_iTrips <= 0) {
        Leave();
        return 0;
    }
    switch (m_pOwner->StartOnRoute(this, atStart ? 1 : 0)) {
    case 1: return 1;
    case 0:
        // Not now: the trip is not spent, the next step tries again.
        if (atStart)
            ++m_iTrips;
        // The timer was just set to 0; at 1 it runs out at the next step, which tries again.
        ++m_iParkTimer;
        return 1;
    default: Leave(); return 0;
    }
}

// ---- Save record -----------------------------------------------------------------------

int64_t CDeliveryVehicle::GetSaveSize() const
{
    // The fixed record is followed by one entry per route cell, so the size varies with the route.
    return ROAD_RECORD_SIZE + int64_t(ROAD_ROUTE_STEP_SIZE) * int64_t(m_Route.size());
}

int64_t CDeliveryVehicle::Save(BYTE* r) const
{
    // The base class writes its part first; the truck's own fields follow from offset 140. The
    // buffer must hold GetSaveSize() bytes.
    CRoadVehicle::Save(r);
    Put32(r + 140, m_iRouteMode);
    Put32(r + 144, int32_t(m_Route.size()));
    Put32(r + 148, m_iRouteIndex);
    Put32(r + 152, m_iParkTimer);
    Put32(r + 156, m_iTrips);
    BYTE* p = r + ROAD_RECORD_SIZE;
    for (const RoadPos& step : m_Route) {
        Put16(p, step.x);
        Put16(p + 2, step.y);
        Put16(p + 4, step.layer);
        p += ROAD_ROUTE_STEP_SIZE;
    }
    return GetSaveSize();
}

int64_t CDeliveryVehicle::Load(const BYTE* r)
{
    const int64_t size = CRoadVehicle::Load(r);
    m_iRouteMode = Get32(r + 140);
    m_iRouteIndex = Get32(r + 148);
    m_iParkTimer = Get32(r + 152);
    m_iTrips = Get32(r + 156);
    // The count tells how many route entries follow the fixed record. Each is read as x, y, layer,
    // the order in which Save writes them; a count of 0 leaves the route empty.
    const int32_t steps = Get32(r + 144);
    m_Route.clear();
    const BYTE* p = r + ROAD_RECORD_SIZE;
    for (int32_t i = 0; i < steps; ++i, p += ROAD_ROUTE_STEP_SIZE)
        m_Route.push_back(RoadPos{Get16(p), Get16(p + 2), Get16(p + 4)});
    return size;
}
