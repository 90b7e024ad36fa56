// The per-frame train step: every running train earns the frame's game
// time as budget and spends it on 1/32-cell movement steps whose cost the
// status machine and the speed table give; around the movement the status
// machine (accelerating, cruising, braking, short stops, reversing), the
// look-ahead, trains leaving and re-entering the map, the lights and the
// level crossings.
#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/game_clock.h"
#include "sim/edge_lines.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_sound_hooks.h"
#include "sim/train_speed_table.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/economy_climate.h"

// Moves the trains once per frame, with CTrainManager::Step as the entry point. Step hands out
// time budgets, then repeats passes in which StepTrainOnce lets a train make one step, until no
// train can pay for another. Within a step GetStepSpeed names the price, StepStatus advances the
// status, the cars advance from the lead backwards, and the run mode follows the platform under
// the lead car. Trains whose cars have all left the map go through StepAwayTrain instead.
// Crossings are gathered during the passes and settled at the end. The sound hooks are one shared
// set whose members may be empty, so callers test them first.
TrainSoundHooks& GetTrainSoundHooks()
{
    static TrainSoundHooks hooks;
    return hooks;
}

namespace {

constexpr int kLookAheadCells = 4;
constexpr int64_t kAwayMs = 28800000;  // eight game hours off the map
// A frame ends its passes here even when trains could still move (a
// status whose step costs almost nothing would otherwise spin for the
// whole budget, and a frame with a large budget would hang the program);
// what is left of the budget carries over to the next frame. The cap is
// ours: the pass loop it bounds has no end of its own.
constexpr int kMaxPassesPerFrame = 4096;

// Standing trains earn no budget in Step. TRAIN_SHORT_STOP is not among them, since such a train
// is still rolling to its halt.
bool IsStanding(int status)
{
    return status == TRAIN_STOPPED || status == TRAIN_AT_STATION || status == TRAIN_HALTED;
}

bool OnMap(int x, int y) { return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE; }

void SetCellTrain(int x, int y, int layer, BYTE value)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !OnMap(x, y) || layer < 0 || layer >= CELLMAP_LEVELS)
        return;
    // Byte 3 of a cell holds the slot number plus 1 of the train on it, and 0 when the cell is
    // free.
    map->Cell(layer, x, y)[3] = value;
}

const TrainSpeedRecord* SpeedRecord(int typeByte)
{
    if (!g_TrainSpeedTable || !g_TrainSpeedTable->m_pRecords || typeByte < 0 ||
        typeByte >= g_TrainSpeedTable->m_iCount)
        return nullptr;
    return &g_TrainSpeedTable->m_pRecords[typeByte];
}

}  // namespace

// Despite its name this is a price: the game milliseconds one movement step costs, so larger means
// slower. Zero means the train cannot move. For a standing train the call also clears budget and
// ramp step.
int64_t CTrainManager::GetStepSpeed(int slot)
{
    const int status = m_byStatus[slot];
    if (IsStanding(status)) {
        m_i64TimeBudget[slot] = 0;
        m_byRampStep[slot] = 0;
        return 0;
    }
    const TrainSpeedRecord* speed = SpeedRecord(m_byType[slot]);
    const bool approach = GetRunMode(slot) == 4;
    const int n = approach ? TRAIN_RAMP_STEPS : TRAIN_SPEED_RAMP;
    const int32_t* curve = approach ? m_SpeedRamp[slot] : (speed ? speed->m_aiRamp : nullptr);
    // The ramp step can stand beyond the curve (a status changed mid-ramp):
    // the index is kept inside it.
    const auto at = [&](int i) -> int64_t { return curve ? curve[std::clamp(i, 0, n - 1)] : 0; };
    switch (status) {
    case TRAIN_RUNNING: return speed ? int64_t(int32_t(speed->m_llStepTime & 0xFFFFFFFF)) : 0;
    case TRAIN_ACCELERATING:
    case TRAIN_ACCELERATING_INTO_STOP: return at(m_byRampStep[slot]);
    // Braking reads the same curve backwards: ramp step 0 takes the last, cheapest entry and step
    // n - 1 takes entry 0, the slowest.
    case TRAIN_BRAKING:
    case TRAIN_BRAKING_TO_REVERSE:
    case TRAIN_SHORT_STOP: return at(n - 1 - m_byRampStep[slot]);
    default: return 1;
    }
}

// Runs once per paid step, before the cars move, and may leave the train standing; the caller
// checks for that and then skips the movement. The ramp length is chosen from the run mode on
// entry, before an arrival changes the mode.
void CTrainManager::StepStatus(int slot)
{
    const bool approach = GetRunMode(slot) == 4;
    const int n = approach ? TRAIN_RAMP_STEPS : TRAIN_SPEED_RAMP;
    uint8_t& ramp = m_byRampStep[slot];
    const auto arriveIfAtStop = [&]() {
        const int d = GetDistanceToStop(slot);
        // The -1 for "no stop here" has to be ruled out first, as it would pass the test d <= 1.
        // Mode 4 is required so that a train that has not begun to brake for the stop does not
        // arrive.
        if (d != -1 && GetRunMode(slot) == 4 && d <= 1) {
            ramp = 0;
            m_byCarsMode[slot] = uint8_t((m_byCarsMode[slot] & 0x0F) | (3 << 4));
            m_byStatus[slot] = TRAIN_AT_STATION;
            ArriveAtStation(slot);
        }
    };
    // A ramp completes when its step reaches n or lies beyond it (">=",
    // where "at n" would be the plain test). The two ramps differ in length
    // (TRAIN_RAMP_STEPS into a station, TRAIN_SPEED_RAMP elsewhere), so a
    // status change between them, or a loaded file, can leave the step
    // beyond n; an equality test would then count the byte on through 255
    // and wrap before the train ever changed status. Counted up from 0, both
    // tests end the ramp at the same step.
    switch (m_byStatus[slot]) {
    case TRAIN_ACCELERATING:
        if (++ramp >= n) {
            ramp = 0;
            m_byStatus[slot] = TRAIN_RUNNING;
        }
        arriveIfAtStop();
        break;
    case TRAIN_RUNNING:
    case TRAIN_ACCELERATING_INTO_STOP: arriveIfAtStop(); break;
    case TRAIN_BRAKING:
        if (++ramp >= n) {
            ramp = 0;
            if (approach) {
                m_byCarsMode[slot] = uint8_t((m_byCarsMode[slot] & 0x0F) | (3 << 4));
                m_byStatus[slot] = TRAIN_AT_STATION;
                ArriveAtStation(slot);
            } else {
                m_byStatus[slot] = TRAIN_STOPPED;
                // A train that stands has no claim to the rest of the frame. Its next start comes
                // from the look-ahead in StepTrainOnce.
                m_i64TimeBudget[slot] = 0;
            }
        }
        break;
    case TRAIN_BRAKING_TO_REVERSE:
        if (++ramp >= n) {
            ramp = 0;
            m_byStatus[slot] = TRAIN_ACCELERATING;
            ReverseTrain(slot, 0);
        }
        break;
    case TRAIN_SHORT_STOP:
        // A short stop uses a third of the ramp, so the train halts sooner than by normal braking.
        if (++ramp >= n / 3) {
            ramp = 0;
            m_byStatus[slot] = TRAIN_STOPPED;
        }
        break;
    default: break;
    }
}

// The cars keep their places and each turns round, so the car at the other end becomes the lead:
// index 0 changes with cars - 1. With leadCarDone set, the lead car has already turned in its own
// advance and is left out; for 4 cars led by car 3, cars 2, 1 and 0 are turned. A single car takes
// its picture set from the sign of its travel.
void CTrainManager::ReverseTrain(int slot, int leadCarDone)
{
    const int cars = GetTableCarCount(slot);
    if (cars <= 0)
        return;
    int reversedFlag;
    if (cars == 1) {
        if (leadCarDone != 1)
            m_Cars[slot][0].Reverse();
        reversedFlag = m_Cars[slot][0].travel < 0 ? 1 : 0;
    } else if (m_byLeadCar[slot] == 0) {
        for (int c = leadCarDone ? 1 : 0; c < cars; ++c)
            m_Cars[slot][c].Reverse();
        m_byLeadCar[slot] = uint8_t(cars - 1);
        reversedFlag = 1;
    } else {
        for (int c = leadCarDone ? cars - 2 : cars - 1; c >= 0; --c)
            m_Cars[slot][c].Reverse();
        m_byLeadCar[slot] = 0;
        reversedFlag = 0;
    }
    if (g_TrainModelTable)
        g_TrainModelTable->SetAlternateSet(slot, reversedFlag);
    for (int c = 0; c < TRAIN_RENDER_CARS; ++c)
        m_byImageState[slot][c] = 1;
    // Mode 3 is kept because DwellAtStation reverses a train while it still stands at the
    // platform, and sets mode 5 itself afterwards. Otherwise the mode starts again at 0.
    if (GetRunMode(slot) != 3)
        m_byCarsMode[slot] &= 0x0F;
}

BOOL CTrainManager::HasCarGap(int slot) const
{
    const int cars = GetTableCarCount(slot);
    for (int c = 0; c + 1 < cars; ++c) {
        const TrainCar& a = m_Cars[slot][c];
        const TrainCar& b = m_Cars[slot][c + 1];
        const double dx = std::abs(b.midX - a.midX + 1), dy = std::abs(b.midY - a.midY + 1);
        // Compares the distance between neighbouring midpoints, with 1 added to both differences
        // and the fraction dropped. A difference of (32, 0) gives 33 and passes; (36, 0) gives 37
        // and counts as a gap, for which StepTrainOnce halts the train.
        if (int(std::sqrt(dx * dx + dy * dy)) >= 37)
            return TRUE;
    }
    return FALSE;
}

// Lights come up from 19:30 to 20:30 and fade from 4:00 to 5:00, at 4.25 levels a minute: 20:00
// gives 127 and 4:30 gives 127 again. The level has to be read together with the state, since 255
// is also returned by day in state 0.
int CTrainManager::UpdateLightLevel()
{
    const int m = g_Calendar.hour * 60 + g_iGameMinute;
    // Times up to noon are moved past midnight, so the night is one unbroken range and 5:00
    // becomes 1740.
    const int wrapped = (m >= 0 && m <= 720) ? m + 1440 : m;
    if (m_iLightState == 0 || m_iLightState == 1) {
        if (wrapped >= 1740 || m <= 1170)
            return 255;
        if (m <= 1230) {
            m_iLightState = 1;
            return int((m - 1170) * 4.25);
        }
        m_iLightState = 2;
        return 255;
    }
    const int e = 1740 - wrapped;
    if (e < 0) {
        m_iLightState = 0;
        return 0;
    }
    if (e > 60)
        return 255;
    m_iLightState = 4;
    return int(e * 4.25);
}

void CTrainManager::CollectCrossingCells(int slot, std::set<TrainCellKey>* cells) const
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !IsSlotValid(slot) || !m_byInService[slot] || m_byAway[slot])
        return;
    constexpr int U = TRAIN_UNITS_PER_CELL;
    const int cars = GetTableCarCount(slot);
    for (int c = 0; c < cars; ++c) {
        const TrainCar& car = m_Cars[slot][c];
        // Both ends of a car are tested, as it can reach over two cells. The set drops cells found
        // twice.
        const int pts[2][3] = {{car.frontX, car.frontY, car.frontZ}, {car.rearX, car.rearY, car.rearZ}};
        for (const auto& p : pts) {
            const int x = p[0] / U, y = p[1] / U, l = p[2] / U;
            if (!OnMap(x, y) || l < 0 || l >= CELLMAP_LEVELS)
                continue;
            const BYTE* cell = map->Cell(l, x, y);
            if (cell[0] == CELL_RAIL && (cell[1] == 52 || cell[6] == 52 || cell[7] == 52))
                cells->insert(TrainCellKey{x, y, l});
        }
    }
}

// Compares this frame's crossings with those held since the last one. Crossings no longer in use
// are released first; then new ones are added, and the hook is called only when the insertion
// really added a cell.
void CTrainManager::UpdateCrossings(const std::set<TrainCellKey>& cells)
{
    const TrainSoundHooks& sound = GetTrainSoundHooks();
    for (auto it = m_CrossingsHeld.begin(); it != m_CrossingsHeld.end();) {
        if (cells.count(*it)) {
            ++it;
            continue;
        }
        if (sound.removeCrossing)
            sound.removeCrossing(it->x, it->y, it->layer);
        // The road opens again once no train holds the crossing.
        if (g_pCellMap && g_pCellMap->m_pCells && OnMap(it->x, it->y) && it->layer >= 0 &&
            it->layer < CELLMAP_LEVELS)
            g_pCellMap->Cell(it->layer, it->x, it->y)[4] = 0;
        it = m_CrossingsHeld.erase(it);
    }
    for (const TrainCellKey& key : cells) {
        if (m_CrossingsHeld.insert(key).second && sound.addCrossing)
            sound.addCrossing(key.x, key.y, key.layer);
    }
}

// Works through m_byAwayState: 0 begins the absence, 1 waits out the time and does the business
// beyond the map, 2 looks for a free way back, and from 3 on one car after another is fed in. TRUE
// means something changed, which keeps the pass loop in Step going.
BOOL CTrainManager::StepAwayTrain(int slot)
{
    const int cars = GetTableCarCount(slot);
    TrainRun& run = m_Runs[slot];
    switch (m_byAwayState[slot]) {
    case 0:
        m_byAway[slot] = 1;
        m_byAwayState[slot] = 1;
        return TRUE;
    case 1: {
        BOOL moved = FALSE;
        const int64_t st = GetStepSpeed(slot);
        if (st > 0 && m_i64TimeBudget[slot] >= st) {
            m_i64TimeBudget[slot] -= st;
            ++run.moveSteps;
            moved = TRUE;
        }
        if (g_nGameTimeMs < m_i64OutTime[slot] + kAwayMs)
            return moved;
        if (!IsSpecialKindType(slot)) {
            // The trip beyond the map counts 30 cells more than the way
            // back to the last station; before a first station, nothing.
            const TrainCar& c0 = m_Cars[slot][0];
            int64_t distance = 0;
            if (run.prevX != 0 || run.prevY != 0)
                distance = int64_t(std::hypot(double(run.prevX - c0.cellX), double(run.prevY - c0.cellY))) + 30;
            if (run.passengers > 0 && distance > 0) {
                const int64_t fare = ComputeTrainPrice(slot, 1, distance, run.passengers);
                if (fare > 0)
                    AddToDayFigure(run.revenue, fare);
            }
            const int64_t capacity = GetTrainCostRate(slot);
            // A third of the load follows the economy index and two thirds are fixed. With a
            // capacity of 300 and an index of 70 this is (210 + 600) / 3 = 270; an index above 100
            // is cut to the capacity below.
            const int64_t board = (capacity * g_EconomyIndex / 100 + 2 * capacity) / 3;
            run.passengers = int16_t(std::clamp<int64_t>(std::min(capacity, board), 0, INT16_MAX));
        } else {
            const int capacity = GetCargoCapacity(slot);
            // A loaded train sells its whole cargo and comes back empty; an empty one buys a full
            // load. Both pay the unit cost for the capacity.
            if (run.cargo > 0) {
                BookMaterialSale(run.cargo);
                ChargeUnitCost(capacity, 1);
                run.cargo = 0;
            } else {
                run.cargo = int16_t(std::min(capacity, int(INT16_MAX)));
                ChargeUnitCost(capacity, 1);
                BookMaterialPurchase(capacity);
            }
        }
        DistributeLoad(slot);
        m_byAwayState[slot] = 2;
        return TRUE;
    }
    case 2: {
        CCellMap* map = g_pCellMap;
        if (!map || !map->m_pCells || cars <= 0)
            return FALSE;
        TrainCar& c0 = m_Cars[slot][0];
        if (!OnMap(c0.cellX, c0.cellY) || c0.level < 0 || c0.level >= CELLMAP_LEVELS)
            return FALSE;
        const BYTE* cell = map->Cell(c0.level, c0.cellX, c0.cellY);
        const int piece = cell[1];
        const int quadrant = (c0.heading & 63) / 16;
        const bool alongX = piece == 32 || piece == 42;
        const bool alongY = piece == 37 || piece == 47;
        // The way back needs a straight rail piece lying along the heading of car 0, and no train
        // marked on the cell. On failure the state stays at 2, so the attempt is repeated later.
        if (cell[0] != CELL_RAIL || !(alongX || alongY) || (alongX && quadrant % 2 == 0) ||
            (alongY && quadrant % 2 == 1) || cell[3] != 0)
            return FALSE;
        int kind = TRAIN_AHEAD_NOTHING, count = 0, points = 0;
        LookAhead(m_byLeadCar[slot], slot, -(cars + 3), &kind, &count, &points, nullptr);
        if (kind == TRAIN_AHEAD_TRAIN || kind == TRAIN_AHEAD_TRACK_END)
            return FALSE;
        // Copied first because c0 refers to car 0, which the loop seats before the others.
        const int x = c0.x, y = c0.y, z = c0.z;
        for (int c = 0; c < cars; ++c) {
            m_Cars[slot][c].heading = c0.heading;
            m_Cars[slot][c].SeatOnCell(x, y, z);
        }
        // The cars still point the way they left. Turning them faces the train back into the map
        // and changes the lead car, which sets the order of entry below.
        ReverseTrain(slot, 0);
        m_byStatus[slot] = TRAIN_RUNNING;
        m_byEntrySteps[slot] = 0;
        m_i64TimeBudget[slot] = g_nGameStepMs;
        m_i64FrameBudget[slot] = 0;
        m_byAway[slot] = 0;
        m_byAwayState[slot] = 3;
        return TRUE;
    }
    default: break;
    }
    const int state = m_byAwayState[slot];
    if (state > cars + 2) {
        // Until here the out flags stay set, and they are what sends the train to this method.
        // Clearing them gives it back to the normal step.
        std::fill(std::begin(m_byCarOut[slot]), std::end(m_byCarOut[slot]), uint8_t(0));
        m_i64TimeBudget[slot] = 0;
        m_i64FrameBudget[slot] = 0;
        m_byAwayState[slot] = 0;
        m_i64OutTime[slot] = 0;
        return TRUE;
    }
    const bool leadFirst = m_byLeadCar[slot] == 0;
    // With 4 cars, states 3 to 6 bring in cars 0, 1, 2, 3 when car 0 leads, or 3, 2, 1, 0 when car
    // 3 does. State 7 is past the last car and ends the entry.
    const int k = leadFirst ? state - 3 : cars - state + 2;
    if (k < 0 || k >= cars)
        return FALSE;
    const int64_t st = GetStepSpeed(slot);
    if (st <= 0 || m_i64TimeBudget[slot] < st)
        return FALSE;
    StepStatus(slot);
    if (IsStanding(m_byStatus[slot]))
        return FALSE;
    m_Cars[slot][k].Advance(slot, k);
    // A car moves a full cell before the next one starts. The cars already under way move along
    // with it, and this is what spaces out a train that was seated on a single cell.
    if (++m_byEntrySteps[slot] >= TRAIN_UNITS_PER_CELL) {
        m_byEntrySteps[slot] = 0;
        ++m_byAwayState[slot];
    }
    if (leadFirst) {
        for (int c = 0; c < k; ++c)
            m_Cars[slot][c].Advance(slot, c);
    } else {
        for (int c = cars - 1; c > k; --c)
            m_Cars[slot][c].Advance(slot, c);
    }
    ++m_Runs[slot].moveSteps;
    m_i64TimeBudget[slot] -= st;
    return TRUE;
}

namespace {

// One pass of one train; TRUE when it moved.
BOOL StepTrainOnce(CTrainManager& m, int s)
{
    if (m.m_byType[s] == TRAIN_TYPE_FREE || !m.m_byInService[s] || m.m_byStatus[s] == TRAIN_HALTED)
        return FALSE;
    const int cars = m.GetTableCarCount(s);
    bool allOut = true;
    for (int c = 0; c < cars; ++c)
        allOut = allOut && m.m_byCarOut[s][c] != 0;
    if (cars == 0 || allOut)
        return m.StepAwayTrain(s);
    if (m.m_byStatus[s] == TRAIN_AT_STATION && m.GetRunMode(s) == 3)
        m.m_i64TimeBudget[s] = m.DwellAtStation(s);
    // The price is taken before StepStatus changes the status, and that same price is charged
    // further down if the train still moves.
    const int64_t st = m.GetStepSpeed(s);
    bool move = st != 0 && m.m_i64TimeBudget[s] >= st;
    if (move) {
        m.StepStatus(s);
        move = !IsStanding(m.m_byStatus[s]);
    }
    const int lead = std::min<int>(m.m_byLeadCar[s], cars - 1);
    // This runs even when the train cannot pay for a step, because a stopped train has no budget
    // and gets its restart here once nothing blocks the way.
    if (m.m_byStatus[s] != TRAIN_AT_STATION && m.m_byStatus[s] != TRAIN_HALTED) {
        int kind = TRAIN_AHEAD_NOTHING, count = 0, points = 0;
        m.LookAhead(lead, s, kLookAheadCells, &kind, &count, &points, &m.m_CrossingsNow);
        const int mode = m.GetRunMode(s);
        if (kind == TRAIN_AHEAD_TRAIN) {
            if (m.m_byStatus[s] != TRAIN_STOPPED)
                m.m_byStatus[s] = TRAIN_SHORT_STOP;
        } else if (kind == TRAIN_AHEAD_TRACK_END) {
            // Braking to reverse begins with fewer than 3 cells counted to the track's end, and
            // only in modes 0 and 2, so a train busy with a station stop is left alone.
            if (m.m_byStatus[s] != TRAIN_BRAKING_TO_REVERSE && count < 3 && (mode == 0 || mode == 2))
                m.m_byStatus[s] = TRAIN_BRAKING_TO_REVERSE;
        } else if (kind != TRAIN_AHEAD_OPEN_END && m.m_byStatus[s] == TRAIN_STOPPED) {
            m.m_byStatus[s] = TRAIN_ACCELERATING;
        }
    }
    if (!move)
        return FALSE;
    m.m_i64TimeBudget[s] -= st;
    // The old marks are removed before the cars move and set again at their new cells afterwards;
    // otherwise cells the train has left would stay occupied.
    for (int c = 0; c < cars; ++c) {
        const TrainCar& car = m.m_Cars[s][c];
        SetCellTrain(car.cellX, car.cellY, car.level, 0);
    }
    int leadResult = 0;
    bool turned = false;
    for (int i = 0; i < cars && !turned; ++i) {
        const int c = lead == 0 ? i : cars - 1 - i;
        if (m.m_byCarOut[s][c])
            continue;
        const int r = m.m_Cars[s][c].Advance(s, c);
        if (c == lead)
            leadResult = r;
        if (r == TRAIN_ADVANCE_LEFT_MAP) {
            m.m_byCarOut[s][c] = 1;
            m.RemoveCarNodes(s, c);
            // The waiting time beyond the map counts from the moment the lead car leaves, not from
            // the last car.
            if (c == lead)
                m.m_i64OutTime[s] = g_nGameTimeMs;
            continue;
        }
        // Each car keeps what its own advance over the point reported: a
        // car behind the lead reaches the point in a later step, when the
        // lead car's result no longer tells of it.
        if (r & TRAIN_ADVANCE_POINT)
            m.m_CarPointFlags[s][c] = uint8_t((r & TRAIN_ADVANCE_BRANCH) ? 1 : 0);
        if (c == lead && r == TRAIN_ADVANCE_TURNED) {
            m.m_byStatus[s] = TRAIN_ACCELERATING;
            m.m_byRampStep[s] = 0;
            // The lead car has turned itself in Advance, so ReverseTrain turns the others. The
            // loop ends here, and the remaining cars do not advance in this step.
            m.ReverseTrain(s, 1);
            turned = true;
        }
    }
    ++m.m_Runs[s].moveSteps;
    if (m.HasCarGap(s)) {
        m.m_byStatus[s] = TRAIN_HALTED;
        m.m_byRampStep[s] = 0;
        return TRUE;
    }
    const int mode = m.GetRunMode(s);
    const auto setMode = [&](int v) { m.m_byCarsMode[s] = uint8_t((m.m_byCarsMode[s] & 0x0F) | (v << 4)); };
    // On a platform mode 0 becomes 1, and mode 1 calls ApproachStation on each step until that
    // changes the mode. A departing train in mode 5 is skipped here and returns to 0 once it is
    // clear of the station.
    if (leadResult != TRAIN_ADVANCE_LEFT_MAP && (leadResult & TRAIN_ADVANCE_PLATFORM)) {
        if (mode == 0)
            setMode(1);
        if (m.GetRunMode(s) == 1)
            m.ApproachStation(s);
    } else {
        if (mode == 2)
            setMode(0);
        else if (mode == 5 && m.IsClearOfStation(s))
            setMode(0);
    }
    for (int c = 0; c < cars; ++c) {
        if (m.m_byCarOut[s][c])
            continue;
        const TrainCar& car = m.m_Cars[s][c];
        SetCellTrain(car.cellX, car.cellY, car.level, BYTE(s + 1));
    }
    return TRUE;
}

}  // namespace

void CTrainManager::Step()
{
    const int64_t frame = g_nGameStepMs;
    m_iLightLevel = UpdateLightLevel();
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        m_i64FrameBudget[s] = 0;
        if (m_byType[s] == TRAIN_TYPE_FREE || !m_byInService[s]) {
            m_i64TimeBudget[s] = 0;
            continue;
        }
        if (IsStanding(m_byStatus[s]))
            m_i64TimeBudget[s] = 0;
        else
            m_i64TimeBudget[s] += frame;
        // Remembered so that ArriveAtStation can tell from the difference how much of the time was
        // used up before the arrival.
        m_i64FrameBudget[s] = m_i64TimeBudget[s];
    }
    // Has to precede the passes, because the look-ahead adds the crossings in front of the trains
    // to this set.
    m_CrossingsNow.clear();
    for (int pass = 0; pass < kMaxPassesPerFrame; ++pass) {
        bool moved = false;
        for (int s = 0; s < TRAIN_SLOTS; ++s)
            moved = StepTrainOnce(*this, s) || moved;
        if (!moved)
            break;
    }
    // Every car on the map into the draw lists at its new place.
    RelinkCarDrawNodes();
    if (g_EdgeLines)
        g_EdgeLines->Update();
    // Adds the crossings under the cars at their final places to those found ahead, so that a
    // crossing is held from the approach until the last car is off it.
    for (int s = 0; s < TRAIN_SLOTS; ++s)
        CollectCrossingCells(s, &m_CrossingsNow);
    UpdateCrossings(m_CrossingsNow);
}
