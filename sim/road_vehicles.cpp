/*
 * Moves road vehicles from cell to cell in small steps, and writes them to and reads them from
 * fixed-layout save records. A vehicle occupies the road through two link slots, a front and a
 * tail, which hang in the lists of the cells they stand in; other vehicles read those lists to
 * decide whether to wait. AdvanceLinks does the moving: near the end of a cell it asks CheckAhead,
 * enters the next cell with the spare slot and lets the old front run out as the tail. A refused
 * step puts the vehicle in a waiting state, which WaitStep ends. Records must pass CheckRecord
 * before Load.
 */
#include "sim/road_vehicles.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/engine.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "sim/road_save_bytes.h"
#include "world/city_statistics.h"
#include "world/economy_climate.h"

// Indexed by the turn made in the previous cell, then the turn in this one. Each entry gives the
// steps spent in the cell and the step to start at, so {7, 1} enters at step 1 and is done on
// reaching 7.
const RoadStepCount g_RoadStepTable[3][3] = {
    {{6, 1}, {6, 1}, {7, 1}},
    {{6, 0}, {6, 0}, {7, 0}},
    {{6, 1}, {6, 1}, {7, 1}},
};
// Steps left in a cell at which the next one is prepared, indexed by the link's turn. With 6 steps
// and a look-ahead of 1 that happens on reaching step 5, with a look-ahead of 2 on reaching step
// 4.
const int8_t g_RoadLookAhead[4] = {1, 2, 1, 0};

namespace {

// Exploration orders of a crossroads' three exits.
constexpr int kCrossOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// The side of a cell that a vehicle with this heading comes in by, which is the opposite
// direction: heading 1 enters by side 3. Applied twice it gives the heading back, and the code
// uses it both ways.
int Side(int heading) { return (heading + 2) & 3; }

RoadStepCount StepsFor(int previousTurn, int turn)
{
    // Clamped so that a turn outside 0 to 2 still picks an entry of the table.
    const int j = std::clamp(previousTurn, 0, 2), k = std::clamp(turn, 0, 2);
    return g_RoadStepTable[j][k];
}

// Fills a link that is in no list: both neighbours are cleared, so the caller must link it into
// the cell afterwards, or restore the neighbours itself as TurnAround does.
void FillLink(RoadLink* link, RoadStepCount steps, int step, int heading, int exitHeading, int turn, int sheet,
              const RoadCell* cell, CRoadVehicle* owner)
{
    link->m_byStep = int8_t(step);
    link->m_bySteps = steps.steps;
    link->m_byHeading = int8_t(heading);
    link->m_byExitHeading = int8_t(exitHeading);
    link->m_iTurn = turn;
    link->m_iSheet = sheet;
    link->m_sX = cell->m_sX;
    link->m_sY = cell->m_sY;
    link->m_sLayer = cell->m_sLayer;
    link->m_pPrev = link->m_pNext = nullptr;
    link->m_pVehicle = owner;
}

}  // namespace

// ---- Life cycle ------------------------------------------------------------------------

CRoadVehicle::CRoadVehicle(CRoadTraffic* owner) : m_pOwner(owner) { ResetBase(ROAD_KIND_NONE); }

// Only clears the fields. The links are wiped without being taken out of their cells' lists, so a
// vehicle on the road must go through Leave, which unlinks first.
void CRoadVehicle::ResetBase(int kind)
{
    m_iKind = kind;
    m_iSheet = 0;
    m_iState = ROAD_IDLE;
    m_iTurn = ROAD_TURN_ANY;
    m_iHeading = 0;
    m_iExitHeading = 0;
    std::memset(static_cast<void*>(m_aLink), 0, sizeof(m_aLink));
    m_iLinkCount = 0;
    m_iFrontLink = 0;
    m_sCellX = m_sCellY = m_sCellLayer = -1;
    m_iLifetime = 0;
    m_iChoice = 0;
    m_iWait = 0;
    m_iSampleSum = 0;
    m_iSampleCount = 0;
    m_iNextTurn = ROAD_TURN_ANY;
    m_iNextHeading = -1;
    m_iNextChoice = -1;
}

void CRoadVehicle::Reset() { ResetBase(ROAD_KIND_NONE); }

RoadCell* CRoadVehicle::CurrentCell() const { return m_pOwner->GetCell(m_sCellLayer, m_sCellX, m_sCellY); }

void CRoadVehicle::UnlinkAll()
{
    // Starts at the front slot, so with one link only the occupied slot is touched.
    for (int i = 0; i < m_iLinkCount && i < 2; ++i)
        m_pOwner->Unlink(&m_aLink[(m_iFrontLink + i) & 1]);
}

int CRoadVehicle::Leave()
{
    if (m_iState == ROAD_IDLE)
        return 1;
    // The block count needs the cell position, which Reset sets to -1, and unlinking needs the
    // links that it wipes, so Reset comes last.
    UnlinkAll();
    m_pOwner->RemoveActive(this);
    m_pOwner->AdjustBlockCount(m_sCellX, m_sCellY, -1);
    Reset();
    return 1;
}

// Runs up to n single steps and returns 0 as soon as the vehicle has left the road or is found
// idle. The caller must then treat it as gone.
int CRoadVehicle::Update(int n)
{
    for (int i = 0; i < n; ++i) {
        int alive = 1;
        switch (m_iState) {
        case ROAD_IDLE: return 0;
        case ROAD_MOVING: alive = MovingStep(); break;
        case ROAD_WAITING:
        case ROAD_HELD: alive = WaitStep(1); break;
        default: break;
        }
        if (!alive)
            return 0;
    }
    return 1;
}

// Puts the vehicle on the road with one link in slot 0, already at step 2 of 6 and heading
// straight on. The block count is left to the caller.
void CRoadVehicle::PlaceFirstLink(RoadCell* cell, int heading)
{
    m_iState = ROAD_MOVING;
    m_sCellX = cell->m_sX;
    m_sCellY = cell->m_sY;
    m_sCellLayer = cell->m_sLayer;
    m_iTurn = ROAD_TURN_STRAIGHT;
    m_iHeading = m_iExitHeading = heading;
    m_iFrontLink = 0;
    m_iLinkCount = 1;
    FillLink(&m_aLink[0], RoadStepCount{6, 2}, 2, heading, heading, ROAD_TURN_STRAIGHT, m_iSheet, cell, this);
    std::memset(static_cast<void*>(&m_aLink[1]), 0, sizeof(RoadLink));
    m_pOwner->LinkAtTail(&m_aLink[0]);
}

// Starts only on a straight road whose next cell can be entered, in a random one of its two
// directions. An odd orientation runs east-west, an even one north-south. All refusals come before
// the vehicle is placed, so a 0 leaves nothing to undo.
int CRoadVehicle::Start(RoadCell* cell)
{
    if (!cell || cell->m_byKind != ROAD_CELL_KIND || cell->m_byShape != ROAD_STRAIGHT)
        return 0;
    const bool even = (Rand() & 1) == 0;
    const int heading = (cell->m_byOrient & 1) ? (even ? ROAD_WEST : ROAD_EAST) : (even ? ROAD_SOUTH : ROAD_NORTH);
    const RoadExit exit = GetRoadExit(ROAD_STRAIGHT, cell->m_byOrient, Side(heading), 0);
    if (exit.heading < 0)
        return 0;
    const int nx = cell->m_sX + kRoadDx[exit.heading], ny = cell->m_sY + kRoadDy[exit.heading];
    if (!m_pOwner->CanEnterCell(cell->m_sLayer, nx, ny, Side(exit.heading)))
        return 0;
    PlaceFirstLink(cell, heading);
    // Gives 1440 to 3360, counted down by MoveStep.
    m_iLifetime = 1440 + Rand() % 1921;
    m_pOwner->AdjustBlockCount(cell->m_sX, cell->m_sY, 1);
    return 1;
}

int CStationCar::Start(RoadCell* cell, uint32_t value)
{
    // The sheet is chosen before the base start because PlaceFirstLink copies it into the link.
    m_iSheet = ROAD_SHEET_CAR_FIRST + Rand() % 2;
    if (!CRoadVehicle::Start(cell))
        return 0;
    // Replaces the lifetime set by the base start. A value of 10000 gives (10 + 4) * 480 = 6720
    // plus up to 3840; from 31000 upwards the first part stays at 35 * 480 = 16800.
    m_iLifetime = int32_t((std::min(value / 1000u, 31u) + 4u) * 480u) + Rand() % 3841;
    return 1;
}

// ---- Queries ---------------------------------------------------------------------------

int CRoadVehicle::FindStepDirection(RoadPos from, RoadPos to)
{
    // Layers are not compared. The result is -1 when `to` is not one direct step away, including
    // when both positions are the same.
    for (int d = 0; d < 4; ++d)
        if (to.x == from.x + kRoadDx[d] && to.y == from.y + kRoadDy[d])
            return d;
    return -1;
}

int CRoadVehicle::CellDemand(int x, int y) { return AccumulateNearbyDemand(x, y, 0, INT32_MAX) / 1000 + g_EconomyIndex; }

// Collects four samples and then adds their average to the lifetime: 3, 5, 2 and 6 add 16 / 4 = 4.
// The division drops the remainder, and a started group of samples is kept in the save record.
void CRoadVehicle::AddLifetimeSample(int value)
{
    m_iSampleSum += value;
    if (++m_iSampleCount >= 4) {
        m_iLifetime += m_iSampleSum / 4;
        m_iSampleSum = 0;
        m_iSampleCount = 0;
    }
}

int CRoadVehicle::IsOutOfSight() const
{
    // Without a map view the cell is tested at rotation 0. Only the vehicle's current cell counts,
    // not the one its tail may still be in.
    const int rotation = g_MapView ? (g_MapView->m_iRotation & 3) : 0;
    int vx = 0, vy = 0;
    g_MapToViewCoord[rotation](m_sCellX, m_sCellY, &vx, &vy);
    return IsIsoBoxVisible(vx, vy) ? 0 : 1;
}

// Tells whether the traffic inside the link's own cell leaves room. AdvanceLinks asks after it has
// raised the step, so a link going from 2 to 3 is held by one at step 4 with the same heading and
// turn. WaitStep asks with the step put back, so there only one at step 3 holds it.
int CRoadVehicle::CanAdvance(const RoadLink* link) const
{
    const RoadCell* cell = m_pOwner->GetCell(link->m_sLayer, link->m_sX, link->m_sY);
    if (!cell || cell->m_uCount <= 1)
        return 1;
    for (const RoadLink* m = cell->m_pHead; m; m = m->m_pNext) {
        if (m == link)
            continue;
        // Links with the same heading block only when directly in front on the same turn. A link
        // from another side blocks when it leaves by the same exit and has reached step 3, since
        // the two paths merge there.
        if (m->m_byHeading == link->m_byHeading) {
            if (m->m_byStep == link->m_byStep + 1 && m->m_iTurn == link->m_iTurn)
                return 0;
        } else if (m->m_byExitHeading == link->m_byExitHeading && link->m_iTurn >= 0 && link->m_iTurn <= 2 &&
                   m->m_byStep >= 3) {
            return 0;
        }
    }
    return 1;
}

int CRoadVehicle::CountQueue(int layer, int x, int y, int side, int* n, int* held) const
{
    // When the cell cannot be entered the result is passed on and both counters stay unset, so
    // callers must test for 1 before reading them.
    const int open = m_pOwner->CanEnterCell(layer, x, y, side);
    if (open != 1)
        return open;
    *n = 0;
    *held = 0;
    const RoadCell* cell = m_pOwner->GetCell(layer, x, y);
    // Only links that came in by the given side are counted, as they form the queue a newcomer
    // would join.
    const int heading = Side(side);
    for (const RoadLink* m = cell->m_pHead; m; m = m->m_pNext) {
        if (m->m_byHeading != heading)
            continue;
        ++*n;
        if (m->m_pVehicle && m->m_pVehicle->IsWaiting())
            ++*held;
    }
    return 1;
}

// Tells whether the vehicle may go into the next cell now. It also returns 1 when there is no road
// ahead: that is no reason to wait, and AdvanceLinks then finds the dead end through NextCell.
// `next` is filled before the traffic tests, so a caller has the cell even when the answer is 0.
int CRoadVehicle::CheckAhead(const RoadCell* cell, int side, int exitHeading, int turn, RoadCell** next) const
{
    const RoadExit exit = GetRoadExit(cell->m_byShape, cell->m_byOrient, side, IsRoadJunction(cell->m_byShape) ? m_iChoice : 0);
    if (exit.heading < 0)
        return 1;
    RoadCell* n = m_pOwner->GetCell(cell->m_sLayer, cell->m_sX + kRoadDx[exit.heading], cell->m_sY + kRoadDy[exit.heading]);
    if (next)
        *next = n;
    if (!n || n->m_byKind != ROAD_CELL_KIND)
        return 1;
    const bool junction = IsRoadJunction(n->m_byShape);
    if (junction && m_pOwner->m_abPhase[Side(side)] == 0)
        return 0;
    if (n->m_bCrossing && n->m_byCrossingState != ROAD_CROSSING_OPEN)
        return 0;
    for (const RoadLink* m = n->m_pHead; m; m = m->m_pNext) {
        // Traffic entering in the same direction must be past step 3 to leave room. At a junction
        // a waiting vehicle blocks at any step, as it may not clear the cell soon.
        if (m->m_byHeading == exitHeading) {
            if (m->m_byStep <= 3)
                return 0;
            if (junction && m->m_pVehicle && m->m_pVehicle->IsWaiting())
                return 0;
        } else if (junction && turn != ROAD_TURN_ANY && m->m_byHeading == ((exitHeading + 2) & 3)) {
            // Right turns cross the oncoming lane here. A vehicle turning right lets oncoming
            // traffic pass unless that turns left or is already past step 3; one going straight or
            // left only gives way to an oncoming right turn that has begun.
            if (turn == ROAD_TURN_RIGHT) {
                if (m->m_iTurn != ROAD_TURN_LEFT && m->m_byStep <= 3)
                    return 0;
            } else if (m->m_iTurn == ROAD_TURN_RIGHT && m->m_byStep >= 1) {
                return 0;
            }
        }
    }
    return 1;
}

// Uses the exit already chosen for this cell; m_iChoice matters only at junctions. With no exit
// the outputs stay untouched, but they are filled when the cell ahead exists and merely cannot be
// entered.
int CRoadVehicle::NextCell(const RoadCell* cell, int side, RoadPos* pos, int* heading) const
{
    const RoadExit exit = GetRoadExit(cell->m_byShape, cell->m_byOrient, side, IsRoadJunction(cell->m_byShape) ? m_iChoice : 0);
    if (exit.heading < 0)
        return 0;
    pos->x = int16_t(cell->m_sX + kRoadDx[exit.heading]);
    pos->y = int16_t(cell->m_sY + kRoadDy[exit.heading]);
    pos->layer = cell->m_sLayer;
    *heading = exit.heading;
    return m_pOwner->CanEnterCell(pos->layer, pos->x, pos->y, Side(exit.heading));
}

// `turn` is read as well as written: on entry it is the wished turn or ROAD_TURN_ANY, on return
// the turn really taken. The three outputs are filled even when the result is 0, which means that
// the chosen exit cannot be entered.
int CRoadVehicle::ChooseExit(const RoadCell* cell, int side, int* exitHeading, int* turn, int* choice) const
{
    const int choices = RoadExitChoices(cell->m_byShape);
    auto enterable = [&](const RoadExit& e) {
        return e.heading >= 0 && m_pOwner->CanEnterCell(cell->m_sLayer, cell->m_sX + kRoadDx[e.heading],
                                                       cell->m_sY + kRoadDy[e.heading], Side(e.heading));
    };
    auto take = [&](int c) {
        const RoadExit e = GetRoadExit(cell->m_byShape, cell->m_byOrient, side, c);
        *exitHeading = e.heading >= 0 ? e.heading : Side(side);
        *turn = e.heading >= 0 ? int(e.turn) : int(ROAD_TURN_STRAIGHT);
        *choice = c;
    };
    if (choices == 1) {
        take(0);
        return enterable(GetRoadExit(cell->m_byShape, cell->m_byOrient, side, 0)) ? 1 : 0;
    }
    int valid[3];
    int count = 0;
    for (int c = 0; c < choices; ++c)
        if (enterable(GetRoadExit(cell->m_byShape, cell->m_byOrient, side, c)))
            valid[count++] = c;
    // A vehicle already in the cell needs some exit, so a closed one is drawn; the dead end is
    // dealt with when it gets there.
    if (count == 0) {
        take(Rand() % choices);
        return 0;
    }
    // The wish is met only by an exit that can be entered. Otherwise the choice falls through to a
    // random one among the valid exits.
    if (*turn != ROAD_TURN_ANY) {
        for (int i = 0; i < count; ++i) {
            if (GetRoadExit(cell->m_byShape, cell->m_byOrient, side, valid[i]).turn == *turn) {
                take(valid[i]);
                return 1;
            }
        }
    }
    take(valid[Rand() % count]);
    return 1;
}

// Plans the exit of the cell ahead before the vehicle is in it, and keeps the plan in the m_iNext
// fields. At a junction it takes the exit whose following cell has the fewest links queued in that
// direction.
int CRoadVehicle::ChooseNextExit()
{
    m_iNextTurn = ROAD_TURN_ANY;
    const RoadCell* cell = CurrentCell();
    RoadPos pos{};
    int heading = 0;
    if (!cell || !NextCell(cell, Side(m_iHeading), &pos, &heading))
        return 0;
    const RoadCell* next = m_pOwner->GetCell(pos.layer, pos.x, pos.y);
    const int side = Side(heading);
    auto set = [&](int c) {
        const RoadExit e = GetRoadExit(next->m_byShape, next->m_byOrient, side, c);
        m_iNextHeading = e.heading;
        m_iNextTurn = e.heading >= 0 ? int(e.turn) : int(ROAD_TURN_ANY);
        m_iNextChoice = c;
    };
    const int choices = RoadExitChoices(next->m_byShape);
    if (choices == 1) {
        set(0);
        return 1;
    }
    const int* order = kCrossOrders[0];
    constexpr int kTOrders[2][3] = {{0, 1, 2}, {1, 0, 2}};
    // The random order settles ties, because a later exit wins only with a strictly shorter queue:
    // with queues 2, 1, 1 the second one tried is taken.
    order = choices == 2 ? kTOrders[Rand() % 2] : kCrossOrders[Rand() % 6];
    int valid = 0, best = -1, bestQueue = 0;
    for (int i = 0; i < choices; ++i) {
        const int c = order[i];
        const RoadExit e = GetRoadExit(next->m_byShape, next->m_byOrient, side, c);
        if (e.heading < 0)
            continue;
        int n = 0, held = 0;
        if (CountQueue(next->m_sLayer, next->m_sX + kRoadDx[e.heading], next->m_sY + kRoadDy[e.heading],
                       Side(e.heading), &n, &held) != 1)
            continue;
        ++valid;
        if (best < 0 || n < bestQueue) {
            best = c;
            bestQueue = n;
        }
    }
    if (valid == 0) {
        set(Rand() % choices);
        return 0;
    }
    set(best);
    return 1;
}

// ---- Moving ----------------------------------------------------------------------------

int CRoadVehicle::OnNoNextCell()
{
    // Turning back is tried first. If that fails the vehicle leaves the road, and the 0 tells
    // callers that its fields have been reset.
    if (TurnAround())
        return 1;
    Leave();
    return 0;
}

// Passes the planned turn on as a wish, so the vehicle makes the turn that CheckAhead was asked
// about as long as that exit can still be entered.
void CRoadVehicle::ChooseNewCellExit(RoadCell* cell, int* exitHeading, int* turn, int* choice)
{
    *turn = m_iNextTurn;
    ChooseExit(cell, Side(m_iHeading), exitHeading, turn, choice);
}

// Moves the front link and then the tail by n steps. `route` marks a truck on its route, which may
// stop at a look-ahead point, obeys CheckAhead however long it has waited, and still moves its
// tail when the front is stopped. Returns 0 when the vehicle has left the road.
int CRoadVehicle::AdvanceLinks(int n, bool route)
{
    const int front = m_iFrontLink, count = std::min(m_iLinkCount, 2);
    // A car's step ends where it is stopped; a truck on its route brings
    // its tail on all the same.
    bool stopped = false;
    for (int i = 0; i < count; ++i) {
        const int k = (front + i) & 1;
        RoadLink& link = m_aLink[k];
        link.m_byStep = int8_t(link.m_byStep + n);
        if (link.m_byStep < link.m_bySteps) {
            // A tail with steps left just follows; the front has already made the checks for both.
            if (k != front)
                continue;
            const int remaining = link.m_bySteps - link.m_byStep;
            if (remaining > g_RoadLookAhead[link.m_iTurn & 3]) {
                if (!CanAdvance(&link)) {
                    m_iState = ROAD_HELD;
                    // The step was added before the test, so it is taken back and the same step is
                    // tried again once the way is clear.
                    link.m_byStep = int8_t(link.m_byStep - n);
                    if (!route)
                        return OnStopped();
                    stopped = true;
                }
                continue;
            }
            // Within the look-ahead distance: prepare the next cell.
            if (route) {
                // A result of 0 or more ends this step with that value; a negative one means carry
                // on into the next cell.
                const int parked = AtLookAheadPoint();
                if (parked >= 0)
                    return parked;
            }
            // Must come before CheckAhead, which judges oncoming traffic by m_iNextTurn.
            PrepareNextExit();
            RoadCell* cell = CurrentCell();
            if (!cell)
                return OnNoNextCell();
            // A vehicle that waited long enough before a junction goes in
            // whatever the check says (the waiting step let it move for
            // that); a truck on its route always obeys the check.
            RoadCell* ahead = nullptr;
            if (!CheckAhead(cell, Side(m_iHeading), m_iExitHeading, m_iNextTurn, &ahead) &&
                (route || !JunctionWaitOver(ahead))) {
                m_iState = ROAD_WAITING;
                link.m_byStep = int8_t(link.m_byStep - n);
                if (!route)
                    return OnStopped();
                stopped = true;
                continue;
            }
            RoadPos pos{};
            int heading = 0;
            if (!NextCell(cell, Side(m_iHeading), &pos, &heading))
                return OnNoNextCell();
            // The block counts move while m_sCellX and m_sCellY still name the old cell.
            m_pOwner->AdjustBlockCount(m_sCellX, m_sCellY, -1);
            m_pOwner->AdjustBlockCount(pos.x, pos.y, 1);
            m_sCellX = pos.x;
            m_sCellY = pos.y;
            m_sCellLayer = pos.layer;
            m_iHeading = heading;
            RoadCell* next = CurrentCell();
            // At this call the position and heading are those of the new cell, while the exit
            // heading, choice and turn still belong to the old one.
            OnEnteringCell();
            int exitHeading = heading, turn = ROAD_TURN_STRAIGHT, choice = 0;
            ChooseNewCellExit(next, &exitHeading, &turn, &choice);
            m_iExitHeading = exitHeading;
            m_iChoice = choice;
            // The two slots swap roles: with the front in slot 0 the new link goes into slot 1,
            // and the old front stays where it is as the tail.
            const int slot = 1 - front;
            // The tail has always left its cell by now; a damaged save
            // could still hold one there.
            if (count == 2 && i == 0) {
                m_pOwner->Unlink(&m_aLink[slot]);
                --m_iLinkCount;
            }
            // m_iTurn still holds the turn of the cell being left, which selects the row of the
            // step table, so it is updated only afterwards.
            FillLink(&m_aLink[slot], StepsFor(m_iTurn, turn), StepsFor(m_iTurn, turn).first, m_iHeading,
                     m_iExitHeading, turn, m_iSheet, next, this);
            m_pOwner->LinkAtTail(&m_aLink[slot]);
            m_iFrontLink = slot;
            ++m_iLinkCount;
            m_iTurn = turn;
            m_iWait = 0;
            OnEnteredCell(next);
            return 1;
        }
        // The link has run its steps: a tail behind a left turn stays one
        // step longer, otherwise it leaves its cell.
        const RoadLink& other = m_aLink[1 - k];
        // The cap keeps the extension from repeating: a tail of 6 steps with cap 7 grows to 7, and
        // the next time it runs out it is removed.
        const int cap = link.m_iTurn == ROAD_TURN_RIGHT ? 8 : 7;
        if (other.m_iTurn == ROAD_TURN_LEFT && link.m_bySteps < cap) {
            link.m_bySteps = int8_t(link.m_bySteps + 1);
        } else {
            // Unlinking needs the link's neighbours and cell, so the slot is wiped only after it.
            m_pOwner->Unlink(&link);
            std::memset(static_cast<void*>(&link), 0, sizeof(RoadLink));
            --m_iLinkCount;
        }
    }
    return stopped ? OnStopped() : 1;
}

int CRoadVehicle::JunctionWaitOver(const RoadCell* next) const
{
    // m_iWait is cleared only on entering a new cell, so the answer that let WaitStep resume still
    // holds when AdvanceLinks asks again.
    return next && next->m_byKind == ROAD_CELL_KIND && IsRoadJunction(next->m_byShape) && m_iWait > ROAD_JUNCTION_WAIT;
}

int CRoadVehicle::MoveStep(int n)
{
    m_iLifetime -= n;
    // An expired vehicle drives on at lifetime 0 until its cell is out of view, so it does not
    // vanish before the player's eyes.
    if (m_iLifetime < 1) {
        m_iLifetime = 0;
        if (IsOutOfSight()) {
            Leave();
            return 0;
        }
    }
    return AdvanceLinks(n, false);
}

int CRoadVehicle::WaitStep(int)
{
    // ROAD_WAITING stands before the next cell and ROAD_HELD behind another link in its own cell,
    // so each repeats the test that stopped it. Clearing the state uses up this step; the movement
    // comes with the next one.
    if (m_iState == ROAD_WAITING) {
        const RoadCell* cell = CurrentCell();
        RoadCell* next = nullptr;
        if (cell && CheckAhead(cell, Side(m_iHeading), m_iExitHeading, m_iNextTurn, &next)) {
            m_iState = ROAD_MOVING;
        } else {
            ++m_iWait;
            if (JunctionWaitOver(next))
                m_iState = ROAD_MOVING;
        }
    } else if (m_iState == ROAD_HELD) {
        if (CanAdvance(&m_aLink[m_iFrontLink & 1]))
            m_iState = ROAD_MOVING;
        else
            ++m_iWait;
    }
    return LongWaitEnds() ? 0 : 1;
}

// Returns 1 when the vehicle was removed, the reverse of the other step methods. Past the limit
// each waiting step has a small chance of removal, and only out of view, so a jam dissolves slowly
// and unseen.
int CRoadVehicle::LongWaitEnds()
{
    if (m_iWait <= ROAD_WAIT_LIMIT)
        return 0;
    // 1000 + rand mod 1001 reaching 1997: 4 chances in 1001.
    const int r = 1000 + Rand() % 1001;
    if (r < 1997 || !IsOutOfSight())
        return 0;
    Leave();
    return 1;
}

int CRoadVehicle::TurnAround()
{
    RoadCell* cell = CurrentCell();
    if (!cell)
        return 0;
    int exitHeading = 0, turn = ROAD_TURN_ANY, choice = 0;
    // Coming back means entering by the side it was about to leave through: with exit heading 1 it
    // enters by side 1 and now heads 3. Nothing has been changed yet if no exit is found.
    if (!ChooseExit(cell, m_iExitHeading, &exitHeading, &turn, &choice))
        return 0;
    m_iHeading = (m_iExitHeading + 2) & 3;
    m_iExitHeading = exitHeading;
    m_iChoice = choice;
    RoadLink& link = m_aLink[m_iFrontLink & 1];
    // FillLink clears the neighbours, and losing them would break the cell's list, so they are
    // kept and put back.
    RoadLink* prev = link.m_pPrev;
    RoadLink* next = link.m_pNext;
    FillLink(&link, StepsFor(ROAD_TURN_STRAIGHT, turn), 2, m_iHeading, m_iExitHeading, turn, m_iSheet, cell, this);
    // Rewritten in place: the link keeps its place in the cell's list.
    link.m_pPrev = prev;
    link.m_pNext = next;
    m_iTurn = turn;
    return 1;
}

// ---- Save record -----------------------------------------------------------------------

using namespace road_save;

namespace {

// Uses the first 18 bytes of a 32-byte slot. The list pointers and the owner are not stored; Load
// rebuilds them.
void PutLink(BYTE* p, const RoadLink& link)
{
    p[0] = BYTE(link.m_byStep);
    p[1] = BYTE(link.m_bySteps);
    p[2] = BYTE(link.m_byHeading);
    p[3] = BYTE(link.m_byExitHeading);
    Put32(p + 4, link.m_iTurn);
    Put32(p + 8, link.m_iSheet);
    Put16(p + 12, link.m_sX);
    Put16(p + 14, link.m_sY);
    Put16(p + 16, link.m_sLayer);
}

void GetLink(const BYTE* p, RoadLink* link)
{
    link->m_byStep = int8_t(p[0]);
    link->m_bySteps = int8_t(p[1]);
    link->m_byHeading = int8_t(p[2]);
    link->m_byExitHeading = int8_t(p[3]);
    link->m_iTurn = Get32(p + 4);
    link->m_iSheet = Get32(p + 8);
    link->m_sX = Get16(p + 12);
    link->m_sY = Get16(p + 14);
    link->m_sLayer = Get16(p + 16);
    link->m_pPrev = link->m_pNext = nullptr;
}

bool IsRoad(const CRoadTraffic& traffic, int layer, int x, int y)
{
    const RoadCell* cell = traffic.GetCell(layer, x, y);
    return cell && cell->m_byKind == ROAD_CELL_KIND;
}

}  // namespace

int64_t CRoadVehicle::Save(BYTE* r) const
{
    // Clearing first gives the gaps and the route fields from offset 140, which are not written
    // here, a defined value.
    std::memset(r, 0, ROAD_RECORD_SIZE);
    // The stored size comes from GetSaveSize and may exceed the part written here, as a truck's
    // route steps follow the fixed record.
    Put32(r, int32_t(GetSaveSize()));
    Put32(r + 4, m_iKind);
    Put32(r + 8, m_iSheet);
    Put32(r + 12, m_iState);
    Put32(r + 16, m_iTurn);
    Put32(r + 20, m_iHeading);
    Put32(r + 24, m_iExitHeading);
    PutLink(r + 28, m_aLink[0]);
    PutLink(r + 60, m_aLink[1]);
    Put32(r + 92, m_iLinkCount);
    Put32(r + 96, m_iFrontLink);
    Put16(r + 100, m_sCellX);
    Put16(r + 102, m_sCellY);
    Put16(r + 104, m_sCellLayer);
    Put32(r + 108, m_iLifetime);
    Put32(r + 112, m_iChoice);
    Put32(r + 116, m_iWait);
    Put32(r + 120, m_iSampleSum);
    Put32(r + 124, m_iSampleCount);
    Put32(r + 128, m_iNextTurn);
    Put32(r + 132, m_iNextHeading);
    Put32(r + 136, m_iNextChoice);
    return ROAD_RECORD_SIZE;
}

// Validates a record without changing anything. Load takes indexes and counts as they are, so a
// record has to pass here first. The length is tested before any field is read.
int CRoadVehicle::CheckRecord(const CRoadTraffic& traffic, const BYTE* r, size_t size, int kind)
{
    if (size < size_t(ROAD_RECORD_SIZE) || (kind != ROAD_KIND_STATION_CAR && kind != ROAD_KIND_TRUCK) ||
        Get32(r + 4) != kind)
        return 0;
    const int32_t recordSize = Get32(r);
    const int32_t steps = Get32(r + 144);
    if (kind == ROAD_KIND_STATION_CAR) {
        if (recordSize != ROAD_RECORD_SIZE)
            return 0;
    } else {
        // Whole route steps that fit in what is left of the payload.
        if (steps < 0 || size_t(steps) > (size - ROAD_RECORD_SIZE) / ROAD_ROUTE_STEP_SIZE ||
            recordSize != ROAD_RECORD_SIZE + ROAD_ROUTE_STEP_SIZE * steps)
            return 0;
        const int32_t mode = Get32(r + 140);
        if (mode < ROAD_ROUTE_NONE || mode > ROAD_ROUTE_PARKED_END)
            return 0;
        const int32_t index = Get32(r + 148);
        // A route in use needs at least a start and an end, with the index on one of its steps:
        // for 2 steps that is 0 or 1.
        if (mode != ROAD_ROUTE_NONE && (steps < 2 || index < 0 || index >= steps))
            return 0;
        for (int32_t i = 0; i < steps; ++i) {
            const BYTE* p = r + ROAD_RECORD_SIZE + ROAD_ROUTE_STEP_SIZE * i;
            // Route steps hold x, y and layer in that order. The cell only has to exist; it need
            // not be a road.
            if (traffic.GetCell(Get16(p + 4), Get16(p), Get16(p + 2)) == nullptr)
                return 0;
        }
    }
    const int32_t state = Get32(r + 12);
    const int32_t sheet = Get32(r + 8);
    const int32_t links = Get32(r + 92), front = Get32(r + 96);
    const int32_t heading = Get32(r + 20), exitHeading = Get32(r + 24);
    // These values later serve as indexes or loop bounds, such as the headings into the direction
    // tables and the front into the two link slots.
    if (state < ROAD_MOVING || state > ROAD_HELD || sheet < 0 || sheet > 3 || links < 0 || links > 2 ||
        front < 0 || front > 1 || heading < 0 || heading > 3 || exitHeading < 0 || exitHeading > 3)
        return 0;
    if (!IsRoad(traffic, Get16(r + 104), Get16(r + 100), Get16(r + 102)))
        return 0;
    // Checks just the links in use, from the front slot on as Load links them. The content of an
    // unused slot does not matter.
    for (int i = 0; i < links; ++i) {
        const BYTE* p = r + 28 + 32 * ((front + i) & 1);
        if (!IsRoad(traffic, Get16(p + 16), Get16(p + 12), Get16(p + 14)))
            return 0;
        // The limit of 8 steps matches the longest stay that AdvanceLinks grants a tail.
        if (int8_t(p[2]) < 0 || int8_t(p[2]) > 3 || int8_t(p[3]) < 0 || int8_t(p[3]) > 3 || int8_t(p[0]) < 0 ||
            int8_t(p[1]) < 0 || int8_t(p[1]) > 8 || Get32(p + 8) < 0 || Get32(p + 8) > 3)
            return 0;
    }
    return 1;
}

int64_t CRoadVehicle::Load(const BYTE* r)
{
    m_iSheet = Get32(r + 8);
    m_iState = Get32(r + 12);
    m_iTurn = Get32(r + 16);
    m_iHeading = Get32(r + 20);
    m_iExitHeading = Get32(r + 24);
    GetLink(r + 28, &m_aLink[0]);
    GetLink(r + 60, &m_aLink[1]);
    m_iLinkCount = Get32(r + 92);
    m_iFrontLink = Get32(r + 96);
    m_sCellX = Get16(r + 100);
    m_sCellY = Get16(r + 102);
    m_sCellLayer = Get16(r + 104);
    m_iLifetime = Get32(r + 108);
    m_iChoice = Get32(r + 112);
    m_iWait = Get32(r + 116);
    m_iSampleSum = Get32(r + 120);
    m_iSampleCount = Get32(r + 124);
    m_iNextTurn = Get32(r + 128);
    m_iNextHeading = Get32(r + 132);
    m_iNextChoice = Get32(r + 136);
    // Hangs the links in use back into their cells, front first. GetLink has cleared their
    // neighbours, so the vehicle must not be linked anywhere when it is loaded.
    for (int i = 0; i < m_iLinkCount; ++i) {
        RoadLink& link = m_aLink[(m_iFrontLink + i) & 1];
        link.m_pVehicle = this;
        m_pOwner->LinkAtTail(&link);
    }
    // Returns the size stored in the record, route steps included, not the number of bytes read
    // here.
    return Get32(r);
}
