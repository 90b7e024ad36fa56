/*
 * Answers questions about one vehicle by its id and turns the answers into sound cues. Ids below
 * TRAIN_SLOTS are train slots read from g_TrainManager; higher ones stand for a map-edge line and
 * direction read from g_EdgeLines, and the GetVehicle functions choose between the two. For
 * sounds, ComputeVehicleSoundState takes a snapshot, RefreshVehicleSoundState compares it with the
 * caller's stored one to pick a cue, and QueueVehicleSounds turns a pending cue into sound ids.
 * The only state kept between calls is the caller's VehicleSoundState, so refresh must come before
 * queue in each round.
 */
#include "sim/vehicle_queries.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "sim/edge_lines.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "world/cell_placement.h"

namespace {

constexpr int U = TRAIN_UNITS_PER_CELL;
// Stands in for the cut level while the view is uncut; being far above real levels, it lets the
// level tests run without a separate uncut case.
constexpr int kNoLimit = 1 << 30;

bool ValidSlot(int slot) { return slot >= 0 && slot < TRAIN_SLOTS; }

// The mask keeps the rotation within 0..3, as it indexes the screen tables directly.
int RotationNow() { return g_IsoView ? g_IsoView->GetRotation() & 3 : 0; }

// Screen point of cell (x, y) at level l in the current rotation.
void CellScreenPoint(int x, int y, int l, int* sx, int* sy)
{
    // A cell off the map takes the screen point of the nearest edge cell, which also keeps the
    // table lookup in range.
    x = std::clamp(x, 0, ISO_CELLS - 1);
    y = std::clamp(y, 0, ISO_CELLS - 1);
    const int r = RotationNow();
    *sx = g_IsoScreenX[r][y][x];
    *sy = g_IsoScreenY[r][y][x] - GetIsoLevelHeight(l);
}

// The rectangle spanned by two screen points; an axis whose two values are
// equal is one pixel wide.
void SpanRect(int x0, int y0, int x1, int y1, RECT* rect)
{
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    rect->left = x0;
    rect->top = y0;
    rect->right = x1 == x0 ? x0 + 1 : x1;
    rect->bottom = y1 == y0 ? y0 + 1 : y1;
}

bool OnRailPiece(int piece, std::initializer_list<int> list)
{
    for (int p : list)
        if (p == piece)
            return true;
    return false;
}

int CutLevel()
{
    return g_MapView && g_MapView->m_bCut ? g_MapView->m_iViewLevel : kNoLimit;
}

// Sound state transitions: [old][new] -> cue, pending (2: pending only when
// the direction changed).
struct Transition {
    // Column in a row of g_VehicleSoundIds, except that cue 0 queues columns 0 and 1 together.
    int cue;
    // With 0 nothing is queued, with 1 the cue is; 2 is resolved to one of these in
    // RefreshVehicleSoundState and is not stored.
    int pending;
};
// The indices are the classes of GetTrainStatusClass. From running (1) to braking (2) gives cue 2,
// pending; from standing (3) to standing gives cue 3 with nothing pending.
constexpr Transition kTransitions[4][4] = {
    {{1, 0}, {1, 0}, {1, 0}, {3, 1}},
    {{1, 0}, {1, 0}, {2, 1}, {3, 1}},
    {{0, 1}, {1, 1}, {2, 2}, {3, 1}},
    {{0, 1}, {1, 1}, {1, 1}, {3, 0}},
};

// A single -1 among the four fields makes the whole state count as unset; m_bPending has no say.
bool IsUnset(const VehicleSoundState& r)
{
    return r.m_iState == -1 || r.m_iDirection == -1 || r.m_iClockClass == -1 || r.m_iCue == -1;
}

}  // namespace

// The row is 3 * sound set + variant and the column is the cue: set 1, variant 1 is row 4 with 35,
// 38 and 41. Column 3 is -1 in every row, so cue 3 adds no sound.
const int32_t g_VehicleSoundIds[VEHICLE_SOUND_ROWS][4] = {
    {25, 28, 31, -1}, {26, 29, 32, -1}, {27, 30, 33, -1}, {34, 37, 40, -1}, {35, 38, 41, -1},
    {36, 39, 42, -1}, {43, 46, 49, -1}, {44, 47, 50, -1}, {45, 48, 51, -1}, {52, 55, 58, -1},
    {53, 56, 59, -1}, {54, 57, 60, -1}, {61, 64, 67, -1}, {62, 65, 68, -1}, {63, 66, 69, -1},
};

// Folds the train statuses into four classes: 0 accelerating, 1 running, 2 braking, 3 standing.
// The sound code uses them as table indices, so renumbering them means reordering kTransitions as
// well.
int GetTrainStatusClass(int slot)
{
    if (!g_TrainManager || !ValidSlot(slot))
        return -1;
    switch (g_TrainManager->m_byStatus[slot]) {
    case TRAIN_ACCELERATING: return 0;
    case TRAIN_RUNNING:
    case TRAIN_ACCELERATING_INTO_STOP: return 1;
    case TRAIN_BRAKING:
    case TRAIN_BRAKING_TO_REVERSE:
    case TRAIN_SHORT_STOP: return 2;
    case TRAIN_STOPPED:
    case TRAIN_AT_STATION:
    case TRAIN_HALTED: return 3;
    default: return -1;
    }
}

int IsTrainInUse(int slot)
{
    const CTrainManager* m = g_TrainManager;
    return m && ValidSlot(slot) && m->m_byType[slot] != TRAIN_TYPE_FREE && m->m_byInService[slot] == 1 &&
                   m->m_byAway[slot] == 0
               ? 1
               : 0;
}

// Only the first and last car's cells are used, so on a bend the cars between them may lie outside
// the rectangle.
int GetTrainScreenRect(int slot, RECT* rect)
{
    const CTrainManager* m = g_TrainManager;
    if (!g_IsoView || !m || !ValidSlot(slot) || !rect)
        return 0;
    const int cars = m->GetTableCarCount(slot);
    if (cars < 1)
        return 0;
    const TrainCar& a = m->m_Cars[slot][0];
    const TrainCar& b = m->m_Cars[slot][cars - 1];
    int x0, y0, x1, y1;
    CellScreenPoint(a.cellX, a.cellY, a.level, &x0, &y0);
    if (cars == 1) {
        rect->left = x0;
        rect->top = y0;
        rect->right = x0 + 1;
        rect->bottom = y0 + 1;
        return 1;
    }
    CellScreenPoint(b.cellX, b.cellY, b.level, &x1, &y1);
    SpanRect(x0, y0, x1, y1, rect);
    return 1;
}

// Pieces 4 and 6 outrank piece 1. They answer at once, while piece 1 only notes a 2 and the search
// goes on, since a later car may still stand on a 4 or 6.
int GetTrainTrackKindClass(int slot)
{
    const CTrainManager* m = g_TrainManager;
    if (!m || !ValidSlot(slot))
        return 0;
    int result = 0;
    for (int c = 0; c < m->GetTableCarCount(slot); ++c)
        for (int point : {0, 2}) {
            const int piece = m->GetCarPointPiece(slot, c, point);
            if (piece == 6 || piece == 4)
                return 1;
            if (piece == 1)
                result = 2;
        }
    return result;
}

// The first test that passes answers 0. Otherwise the failed tests vote: above the cut adds one,
// too low takes one away. Two above and one below give 1; one of each gives a tie, which answers
// 2.
int GetTrainLevelState(int slot)
{
    const CTrainManager* m = g_TrainManager;
    if (!g_MapView)
        return -1;
    if (!m || !ValidSlot(slot))
        return 2;
    const int cut = CutLevel();
    int counter = 0;
    // One test: 1 above the cut, 0 at once at ground level, -1 below it.
    const auto test = [&](int x, int y, int level, bool point) {
        // Capping the ground at the cut matters under high land: with ground at 5 and the cut at
        // 3, a car on level 3 still passes.
        const int g = std::min(cut, GetLandGroundLevel(x, y));
        if (level > cut) {
            ++counter;
            return false;
        }
        // Points on piece 1 get one level of slack, so a point at level 2 passes a limit of 3.
        if ((point ? level + 1 : level) >= g)
            return true;
        --counter;
        return false;
    };
    for (int c = 0; c < m->GetTableCarCount(slot); ++c) {
        const TrainCar& car = m->m_Cars[slot][c];
        bool tested = false;
        // Each end standing on piece 1 is tested by itself, so one car can vote twice. The car's
        // own cell is tested only when neither end was.
        if (m->GetCarPointPiece(slot, c, 0) == 1) {
            tested = true;
            if (test(car.frontX / U, car.frontY / U, car.frontZ / U, true))
                return 0;
        }
        if (m->GetCarPointPiece(slot, c, 2) == 1) {
            tested = true;
            if (test(car.rearX / U, car.rearY / U, car.rearZ / U, true))
                return 0;
        }
        if (!tested && test(car.cellX, car.cellY, car.level, false))
            return 0;
    }
    return counter > 0 ? 1 : 2;
}

int GetTrainHeadLevelState(int slot)
{
    const CTrainManager* m = g_TrainManager;
    if (!g_IsoView || !g_MapView || !m || !ValidSlot(slot))
        return -1;
    const int cars = m->GetTableCarCount(slot);
    if (cars < 1)
        return -1;
    int chosen;
    // With positive travel car 0 leads and its point 0 is the front; otherwise the last car leads
    // with its point 2. The piece test comes before the cut test, so a head on piece 4 or 6
    // answers 1 even above the cut.
    if (m->m_Cars[slot][0].travel > 0) {
        chosen = 0;
        if (OnRailPiece(m->GetCarPointPiece(slot, 0, 0), {6, 4}))
            return 1;
    } else {
        chosen = cars - 1;
        if (OnRailPiece(m->GetCarPointPiece(slot, chosen, 2), {6, 4}))
            return 1;
    }
    const TrainCar& car = m->m_Cars[slot][chosen];
    if (g_MapView->m_bCut && car.level > g_MapView->m_iViewLevel)
        return -1;
    return car.level >= GetLandGroundLevel(car.cellX, car.cellY) ? 0 : 2;
}

int IsEdgeLineActive(int line, int direction)
{
    if (line < 0 || line > 1 || direction < 0 || direction > 1 || !g_EdgeLines)
        return 0;
    return g_EdgeLines->m_Lines[line].m_asActive[direction][0] == 1 ? 1 : 0;
}

const TrainTypeRecord* GetEdgeTrainTypeRecord(int line, int direction)
{
    if (line < 0 || line > 1 || direction < 0 || direction > 1 || !g_EdgeLines || !g_TrainCatalogue)
        return nullptr;
    const int slot = g_EdgeLines->m_Lines[line].m_aiSlot[direction][0];
    // Edge trains are numbered from TRAIN_SLOTS up, so a lower value is no edge train and has no
    // record here.
    if (slot < TRAIN_SLOTS || slot >= TRAIN_RENDER_SLOTS)
        return nullptr;
    return FindTrainTypeRecord(EdgeTrainTypeId(slot));
}

// Estimates the place from the line's end cell and the sum of both car counts, at one cell per
// car, rather than from car positions.
int GetEdgeTrainScreenRect(int line, int direction, RECT* rect)
{
    if (!g_IsoView || !g_EdgeLines || !rect || line < 0 || line > 1 || direction < 0 || direction > 1)
        return 0;
    const EdgeLineRecord& l = g_EdgeLines->m_Lines[line];
    const int n = l.m_aiCars[direction][0] + l.m_aiCars[direction][1];
    if (n < 1)
        return 0;
    int x = 0, y = 0, layer = 0;
    g_EdgeLines->GetEndCell(0, line, direction, &x, &y, &layer);
    int left, right, top, bottom;
    // Along x with direction 1, end cell (0, 10) and 4 cars, the span is x 0..4 and y 10..11;
    // after the margin and the clamp it is x 0..5 and y 9..12.
    if (l.m_iOrientation != 0) {
        left = x;
        top = y;
        bottom = y + 1;
        right = direction == 1 ? x + n : x - n;
    } else {
        left = x;
        right = x + 1;
        top = y;
        // The sign is the reverse of the one along x: direction 1 runs toward smaller y here, but
        // toward larger x above.
        bottom = direction == 1 ? y - n : y + n;
    }
    // The ends must be in order before the margin is added, or it would shrink a reversed span
    // instead of widening it.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    left = std::clamp(left - 1, 0, 255);
    top = std::clamp(top - 1, 0, 255);
    right = std::clamp(right + 1, 0, 255);
    bottom = std::clamp(bottom + 1, 0, 255);
    int x0, y0, x1, y1;
    CellScreenPoint(left, top, layer, &x0, &y0);
    CellScreenPoint(right, bottom, layer, &x1, &y1);
    SpanRect(x0, y0, x1, y1, rect);
    return 1;
}

// Only the line's layer counts, so both directions get the same answer, and unlike
// GetTrainLevelState this does not answer 2.
int GetEdgeLineLevelState(int line, int /*direction*/)
{
    if (!g_MapView)
        return -1;
    if (!g_MapView->m_bCut)
        return 0;
    return EdgeLineLayer(line == 0 ? 0 : 1) > g_MapView->m_iViewLevel ? 1 : 0;
}

void GetVehicleEdgeLine(int id, int* line, int* direction)
{
    *line = (id == 61 || id == 62) ? 0 : 1;
    *direction = (id == 61 || id == 63) ? 1 : 0;
}

int IsVehicleActive(int id)
{
    if (id < 0 || id >= VEHICLE_IDS)
        return 0;
    if (id < TRAIN_SLOTS)
        return IsTrainInUse(id);
    int line, direction;
    GetVehicleEdgeLine(id, &line, &direction);
    return IsEdgeLineActive(line, direction);
}

int GetVehicleStatusClass(int id)
{
    if (id < TRAIN_SLOTS)
        return GetTrainStatusClass(id);
    int line, direction;
    GetVehicleEdgeLine(id, &line, &direction);
    // An active edge train counts as running throughout; it has no accelerating, braking or
    // standing class.
    return IsEdgeLineActive(line, direction) ? 1 : -1;
}

int GetVehicleDirection(int id)
{
    // A travel of exactly 0 counts as direction 1, the same split GetTrainHeadLevelState uses to
    // find the head.
    if (id < TRAIN_SLOTS)
        return g_TrainManager && ValidSlot(id) && g_TrainManager->m_Cars[id][0].travel <= 0 ? 1 : 0;
    int line, direction;
    GetVehicleEdgeLine(id, &line, &direction);
    return direction;
}

const TrainTypeRecord* GetVehicleTypeRecord(int id)
{
    if (id < TRAIN_SLOTS) {
        if (!g_TrainManager || !ValidSlot(id) || g_TrainManager->m_byType[id] == TRAIN_TYPE_FREE || !g_TrainCatalogue)
            return nullptr;
        return FindTrainTypeRecord(TrainTypeIdOfByte(g_TrainManager->m_byType[id]));
    }
    int line, direction;
    GetVehicleEdgeLine(id, &line, &direction);
    return GetEdgeTrainTypeRecord(line, direction);
}

int GetVehicleScreenRect(int id, RECT* rect)
{
    if (id < TRAIN_SLOTS)
        return GetTrainScreenRect(id, rect);
    int line, direction;
    GetVehicleEdgeLine(id, &line, &direction);
    return GetEdgeTrainScreenRect(line, direction, rect);
}

int GetVehicleLevelState(int id)
{
    if (id < TRAIN_SLOTS)
        return GetTrainLevelState(id);
    int line, direction;
    GetVehicleEdgeLine(id, &line, &direction);
    return GetEdgeLineLevelState(line, direction);
}

int ComputeVehicleSoundState(int id, VehicleSoundState* r)
{
    if (id < 0 || id >= VEHICLE_IDS || !IsVehicleActive(id)) {
        r->m_iState = r->m_iDirection = r->m_iClockClass = r->m_iCue = -1;
        r->m_bPending = 0;
        return -1;
    }
    r->m_iDirection = GetVehicleDirection(id);
    // The thresholds are tried from the highest down, so a speed of 6000 gives class 1. A paused
    // clock shares class 3 with the speeds below 180.
    if (g_bClockPaused)
        r->m_iClockClass = 3;
    else if (g_iGameSpeed >= 50000)
        r->m_iClockClass = 0;
    else if (g_iGameSpeed >= 5000)
        r->m_iClockClass = 1;
    else if (g_iGameSpeed >= 180)
        r->m_iClockClass = 2;
    else
        r->m_iClockClass = 3;
    // A snapshot has no earlier state to compare with, so it is pending at once and its cue is
    // simply its state.
    r->m_bPending = 1;
    // Class 0 forces the standing state on every active vehicle, whose cue has no sound. Class 1
    // keeps only running and standing, folding accelerating and braking into running; classes 2
    // and 3 use the full status.
    if (r->m_iClockClass == 0) {
        r->m_iState = 3;
    } else if (r->m_iClockClass == 1) {
        const int s = GetVehicleStatusClass(id);
        r->m_iState = s == -1 ? -1 : (s == 3 ? 3 : 1);
    } else {
        r->m_iState = GetVehicleStatusClass(id);
    }
    r->m_iCue = r->m_iState;
    return r->m_iState;
}

void RefreshVehicleSoundState(int id, VehicleSoundState* r)
{
    // With nothing remembered there is no transition to look up, so the fresh snapshot is taken
    // whole.
    if (IsUnset(*r)) {
        ComputeVehicleSoundState(id, r);
        return;
    }
    VehicleSoundState fresh;
    ComputeVehicleSoundState(id, &fresh);
    if (IsUnset(fresh)) {
        *r = VehicleSoundState{};
        return;
    }
    const Transition t = kTransitions[std::clamp(r->m_iState, 0, 3)][std::clamp(fresh.m_iState, 0, 3)];
    int cue = t.cue, pending = t.pending;
    // Only braking followed by braking gets here. If the direction changed in between, the running
    // cue 1 is queued; if not, cue 2 stays without being queued again.
    if (pending == 2) {
        const bool turned = fresh.m_iDirection != r->m_iDirection;
        cue = turned ? 1 : 2;
        pending = turned ? 1 : 0;
    }
    // The state is stored even when nothing is pending, because the next transition starts from
    // it. Pending is overwritten too, so a cue not queued before the next refresh is lost.
    r->m_iState = fresh.m_iState;
    r->m_iDirection = fresh.m_iDirection;
    r->m_iClockClass = fresh.m_iClockClass;
    r->m_iCue = cue;
    r->m_bPending = pending;
}

// The pending mark is left set here, so a second call without a refresh between queues the same
// ids again. The result does not depend on it: 0 for an unset state or cue 3, otherwise 1.
int QueueVehicleSounds(VehicleSoundState* r, int soundSet, int variant, std::vector<int32_t>* requests)
{
    if (IsUnset(*r))
        return 0;
    if (r->m_bPending == 1 && requests) {
        // Set 2 with variant 1 gives row 7; combinations past either end use the first or last
        // row.
        const int row = std::clamp(3 * soundSet + variant, 0, VEHICLE_SOUND_ROWS - 1);
        const int32_t* ids = g_VehicleSoundIds[row];
        const int cue = std::clamp(r->m_iCue, 0, 3);
        // Setting off queues two sounds, the column 0 one first and then the running one from
        // column 1.
        if (cue == 0) {
            for (int col : {0, 1})
                if (ids[col] != -1)
                    requests->push_back(ids[col]);
        } else if (ids[cue] != -1) {
            requests->push_back(ids[cue]);
        }
    }
    return r->m_iCue == 3 ? 0 : 1;
}

// The two ranges lie 58 apart, so 25 becomes 83 and 80 becomes 138. An id already in the upper
// range is kept, and one in neither range, such as 81, answers -1.
int MapIdToUpperRange(int soundId)
{
    if (soundId >= 25 && soundId <= 80)
        return soundId + 58;
    if (soundId >= 83 && soundId <= 138)
        return soundId;
    return -1;
}

// The reverse of MapIdToUpperRange: 83 becomes 25, and ids already in the lower range are kept.
int MapIdToLowerRange(int soundId)
{
    if (soundId >= 83 && soundId <= 138)
        return soundId - 58;
    if (soundId >= 25 && soundId <= 80)
        return soundId;
    return -1;
}
