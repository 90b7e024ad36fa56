// The station rules of the train step: deciding on a stop when a train
// enters a platform, braking to the stopping point, arriving (fares,
// freight jobs), dwelling against the station timetable and departing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "sim/station_development.h"
#include "sim/train_manager.h"
#include "sim/train_sound_hooks.h"
#include "sim/train_speed_table.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/city_statistics.h"
#include "world/material_handling.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/track_geometry.h"

// Takes a train through a station stop: ApproachStation picks the braking point, ArriveAtStation
// settles the fare or opens a freight job, and DwellAtStation decides on departure and returns the
// time budget the train restarts with. The train status and the run mode, kept in the high four
// bits of m_byCarsMode, tell which of them is due. Trains standing at one station learn of others
// through passedQuadrant and arrivedQuadrant in their TrainRun, which the departure rules read.
// The previous station is written on departure, and the next fare as well as IsClearOfStation
// depend on it.
static_assert(sizeof(FreightJob) == sizeof(MaterialHandlingRecord));
// AsMaterialJob reinterprets a FreightJob as a MaterialHandlingRecord, so size and shared offsets
// have to agree. A field moved in one of the two structures stops the build here instead of making
// StepMaterialHandling work on the wrong bytes.
static_assert(offsetof(FreightJob, duration) == offsetof(MaterialHandlingRecord, duration));
static_assert(offsetof(FreightJob, elapsed) == offsetof(MaterialHandlingRecord, accumulator));
static_assert(offsetof(FreightJob, stationX) == offsetof(MaterialHandlingRecord, x));

namespace {

constexpr int U = TRAIN_UNITS_PER_CELL;
// Three game minutes, given to a freight job whatever its amount.
constexpr int64_t kJobDurationMs = 180000;
constexpr int64_t kHourMs = 3600000;
constexpr int kStationYard = 3;  // no passengers board or alight
constexpr uint16_t kFlagDeparted = 0x0002;
constexpr uint16_t kFlagUnloading = 0x1000;
constexpr uint16_t kFlagLoading = 0x2000;

// The station a point (units) stands in, with its platform track.
struct StationAt {
    StationRecord* station = nullptr;
    int index = -1;
    TimetableRecord* timetable = nullptr;
    // Counted from 1. FindStationAtPoint succeeds only for 1..STATION_MAX_TRACKS, so callers may
    // use track - 1 as an index into the per-track arrays.
    int track = 0;
    int cellX = 0, cellY = 0, layer = 0;
};

// Whole division turns units into cells: with 32 units per cell, x = 100 lies in cell 3. The
// result is filled in before the track number is checked, so its contents count only when the
// function returns true.
bool FindStationAtPoint(int x, int y, int z, StationAt* out)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !g_StationTable || !g_StationTimetables)
        return false;
    const int cx = x / U, cy = y / U, cl = z / U;
    if (cx < 0 || cy < 0 || cl < 0 || cx >= CELLMAP_SIZE || cy >= CELLMAP_SIZE || cl >= CELLMAP_LEVELS)
        return false;
    const int index = FindStationIndexAt(g_StationTable, map, cx, cy, cl);
    StationRecord* station = GetStationRecord(g_StationTable, index);
    TimetableRecord* timetable = GetTimetableRecord(g_StationTimetables, index);
    if (!station || !timetable)
        return false;
    out->station = station;
    out->index = index;
    out->timetable = timetable;
    out->track = GetPlatformCellIndex(map, cx, cy, cl, nullptr);
    out->cellX = cx;
    out->cellY = cy;
    out->layer = cl;
    return out->track >= 1 && out->track <= STATION_MAX_TRACKS;
}

bool FindLeadStation(const CTrainManager& m, int slot, StationAt* out)
{
    int32_t x, y, z;
    return m.GetLeadPoint(slot, &x, &y, &z) && FindStationAtPoint(x, y, z, out);
}

// The part of the lead cell still ahead in the travel quadrant (0 +y,
// 1 +x, 2 -y, 3 -x), in units.
int PartAhead(int quadrant, int x, int y)
{
    // Towards rising coordinates the result is 1..U, towards falling ones 0..U - 1. With U at 32
    // and y = 70 the point is 6 units into its cell, so quadrant 0 has 26 units ahead and quadrant
    // 2 has 6.
    switch (quadrant & 3) {
    case 0: return U - y % U;
    case 1: return U - x % U;
    case 2: return y % U;
    default: return x % U;
    }
}

bool Condition(const StationAt& s, int slot, uint16_t bit)
{
    return TestTimetableCondition(s.track, s.timetable, slot, bit) != 0;
}

bool SameStop(const TrainRun& run, const StationRecord* st)
{
    return run.stopX == st->x && run.stopY == st->y && run.stopLayer == st->layer;
}

// Whether the track goes on beyond the platform's end in quadrant q.
bool TrackContinues(const StationAt& s, int q, int leadOrientation)
{
    CCellMap* map = g_pCellMap;
    int nx = s.cellX, ny = s.cellY;
    GetPlatformNextCell(map, s.station, q, &nx, &ny);
    if (nx < 0 || ny < 0 || nx >= CELLMAP_SIZE || ny >= CELLMAP_SIZE)
        return false;
    int piece = -1;
    const int code = ResolveCellType(s.layer, nx, ny, map);
    if (code == CELL_STATION) {
        int orientation = 0;
        const int track = GetPlatformCellIndex(map, nx, ny, s.layer, &orientation);
        // Orientations of equal parity share an axis. A platform standing at right angles to this
        // one is no continuation.
        if (track < 1 || track > STATION_MAX_TRACKS || (orientation & 1) != (leadOrientation & 1))
            return false;
        piece = (leadOrientation & 1) ? 37 : 32;
    } else if (code == CELL_RAIL) {
        piece = ResolveCellSubtype(s.layer, nx, ny, map);
    } else {
        return false;
    }
    int record = -1, reversed = 0;
    // Headings count 64 to the full turn, so a quadrant is 16 of them: quadrant 3 is heading 48. A
    // piece without a route record counts as passable; otherwise one of the two compared route
    // directions must equal the heading.
    FindTrackPieceGeometry(piece, 16 * q, &record, &reversed);
    const TrackRouteRecord* rt = GetTrackRoute(record);
    return !rt || rt->dirs[0] == 16 * q || rt->dirs[2] == 16 * q;
}

MaterialHandlingRecord* AsMaterialJob(FreightJob* job) { return reinterpret_cast<MaterialHandlingRecord*>(job); }

}  // namespace

// Called by the train step while the lead car is on a platform and the run mode is 1. Setting mode
// 4 below therefore ends these calls, and StepStatus takes the train on to its arrival.
void CTrainManager::ApproachStation(int slot)
{
    StationAt s;
    if (!FindLeadStation(*this, slot, &s))
        return;
    const int cars = GetTableCarCount(slot);
    const int length = s.station->state.platformLength;
    const int q = GetTravelQuadrant(slot);
    const int d = GetPlatformDistance(g_pCellMap, s.station, q, s.cellX, s.cellY);
    if (Condition(s, slot, TT_STOP_1) || length < cars) {
        // A train that runs through, by its timetable or because it is longer than the platform,
        // reports itself near the platform's end. Trains waiting there to be passed depend on this
        // report.
        if (d <= 1) {
            NotifyPassing(s.track, slot, s.station->x, s.station->y, s.station->layer);
            m_byCarsMode[slot] &= 0x0F;
        }
        return;
    }
    int32_t x, y, z;
    GetLeadPoint(slot, &x, &y, &z);
    const int D = d * U + PartAhead(q, x, y);
    // B is the distance from the platform's end at which braking starts: half the platform length
    // the train leaves over, plus 96 units. With U at 32, a platform of 6 and 4 cars, that is 64 /
    // 2 + 96 = 128. The cap below keeps the braking point on the platform, here at most 192.
    int B = cars == 1 ? (length * U - 40) / 2 + 96 : ((length - cars) * U) / 2 + 96;
    B = std::min(B, length * U);
    const int status = m_byStatus[slot];
    if ((status == TRAIN_RUNNING || status == TRAIN_ACCELERATING_INTO_STOP) && D <= B) {
        m_byCarsMode[slot] = uint8_t((m_byCarsMode[slot] & 0x0F) | (4 << 4));
        SetStatus(slot, TRAIN_BRAKING);
        // A train first seen closer than B enters the ramp part way, by the units it is late: B =
        // 128 and D = 125 start at step 3. It is written after SetStatus so that this value is the
        // one that stands.
        m_byRampStep[slot] = uint8_t((B - D) & 0xFF);
    } else if ((status == TRAIN_ACCELERATING || status == TRAIN_BRAKING) && GetRunMode(slot) != 4) {
        // Not yet at cruising speed: in this status StepStatus leaves the ramp step alone, so an
        // accelerating train keeps the pace it has reached until D falls to B and the branch above
        // starts the braking.
        m_byStatus[slot] = TRAIN_ACCELERATING_INTO_STOP;
    }
}

// Measures to the platform's end in the travel direction, in units, and not to the centred
// stopping point. The result -1 means no stop here and has to be told apart from a real distance
// before comparing, as it is smaller than any of them.
int CTrainManager::GetDistanceToStop(int slot)
{
    StationAt s;
    if (!FindLeadStation(*this, slot, &s))
        return -1;
    const int cars = GetTableCarCount(slot);
    const int length = s.station->state.platformLength;
    if (Condition(s, slot, TT_STOP_1) || length < cars)
        return -1;
    const int q = GetTravelQuadrant(slot);
    int32_t x, y, z;
    GetLeadPoint(slot, &x, &y, &z);
    return GetPlatformDistance(g_pCellMap, s.station, q, s.cellX, s.cellY) * U + PartAhead(q, x, y);
}

// Reached from StepStatus, which has already set TRAIN_AT_STATION and mode 3. The previous station
// is left untouched here, because the fare is measured from it.
void CTrainManager::ArriveAtStation(int slot)
{
    StationAt s;
    if (!FindLeadStation(*this, slot, &s))
        return;
    TrainRun& run = m_Runs[slot];
    const int q = GetTravelQuadrant(slot);
    const int t = s.track - 1;
    run.arrivalQuadrant = int16_t(q);
    // In both lists 255 means nothing seen on that track and 128 marks the train's own track.
    // Values below 128 are travel quadrants written by other trains, so the departure rules can
    // test for v < 128.
    std::memset(run.passedQuadrant, 255, sizeof run.passedQuadrant);
    std::memset(run.arrivedQuadrant, 255, sizeof run.arrivedQuadrant);
    // A train that comes back to the station it left last brings no arrivals and earns no fare,
    // though its passengers still get off below.
    const bool sameStation = run.prevX == s.station->x && run.prevY == s.station->y &&
                             run.prevLayer == s.station->layer;
    const bool hadStation = run.prevX != 0 || run.prevY != 0 || run.prevLayer != 0;
    run.stopX = int16_t(s.station->x);
    run.stopY = int16_t(s.station->y);
    run.stopLayer = int16_t(s.station->layer);
    run.passedQuadrant[t] = 128;
    run.arrivedQuadrant[t] = 128;
    if (!IsSpecialKindType(slot)) {
        if (s.station->style != kStationYard && !sameStation) {
            s.station->state.dailyB += run.passengers;
            if (g_StationDevelopment)
                g_StationDevelopment->AddArrivals(s.index, m_Trips[slot], run.passengers);
            // Before its first station a train has come from nowhere: no
            // fare (the distance would be counted from cell (0, 0)).
            if (hadStation && run.passengers > 0) {
                // Straight-line distance in cells with the fraction dropped: from (10, 20) to (13,
                // 24) it is 5. The stop coordinates must have been stored by now.
                const int64_t distance = int64_t(std::hypot(double(run.stopX - run.prevX), double(run.stopY - run.prevY)));
                const int64_t fare = ComputeTrainPrice(slot, 1, distance, run.passengers);
                if (fare > 0)
                    AddToDayFigure(run.revenue, fare);
            }
        }
        run.passengers = 0;
    } else {
        const int capacity = GetCargoCapacity(slot);
        FreightJob& job = m_Jobs[slot];
        const auto startJob = [&](int unload, int amount) {
            std::memset(&job, 0, sizeof job);
            job.state = 0;
            job.unload = int16_t(unload);
            job.amount = int16_t(amount);
            // The counter runs down from the load while unloading and up
            // from nothing while loading.
            job.amountLeft = int16_t(unload ? amount : 0);
            job.duration = int32_t(kJobDurationMs);
            job.stationX = int16_t(s.station->x);
            job.stationY = int16_t(s.station->y);
            job.stationLayer = int16_t(s.station->layer);
            ChargeUnitCost(capacity, 1);
        };
        // Unloading comes first. If both conditions are set and there is cargo, the flag set here
        // keeps the loading branch below from replacing the job.
        if (Condition(s, slot, TT_DEPARTURE) && run.cargo > 0) {
            run.flags |= kFlagUnloading;
            startJob(1, run.cargo);
        }
        if (Condition(s, slot, TT_ARRIVAL) && !(run.flags & (kFlagDeparted | kFlagUnloading))) {
            const int room = capacity - run.cargo;
            if (room > 0) {
                run.flags |= kFlagLoading;
                startJob(0, room);
                if (g_TrainModelTable)
                    g_TrainModelTable->RandomizeCarVariants(slot);
            } else {
                // A full train has nothing to load, so the job is marked finished at once and
                // DwellAtStation clears it on its next call.
                job.state = MATERIAL_FINISHED;
            }
        }
    }
    // The budget used so far in this frame dates the arrival: with 5000 ms at the start and 2000
    // ms left, it is 3000 ms after g_nGameTimeMs. The budget may be cleared only after this has
    // been read.
    run.arrivalTime = g_nGameTimeMs + (m_i64FrameBudget[slot] - m_i64TimeBudget[slot]);
    m_i64TimeBudget[slot] = 0;
    for (int o = 0; o < TRAIN_SLOTS; ++o) {
        if (o == slot || !IsSlotValid(o) || m_byStatus[o] != TRAIN_AT_STATION || !SameStop(m_Runs[o], s.station))
            continue;
        m_Runs[o].arrivedQuadrant[t] = uint8_t(q);
    }
}

// Writes the travel quadrant of the given train into the lists of the trains standing at that
// station. A repeated call in the same direction changes nothing, and a later train on the track
// overwrites an earlier one.
void CTrainManager::NotifyPassing(int track, int slot, int stationX, int stationY, int stationLayer)
{
    if (track < 1 || track > STATION_MAX_TRACKS)
        return;
    const int q = GetTravelQuadrant(slot);
    for (int o = 0; o < TRAIN_SLOTS; ++o) {
        if (o == slot || !IsSlotValid(o) || m_byStatus[o] != TRAIN_AT_STATION)
            continue;
        const TrainRun& run = m_Runs[o];
        if (run.stopX == stationX && run.stopY == stationY && run.stopLayer == stationLayer)
            m_Runs[o].passedQuadrant[track - 1] = uint8_t(q);
    }
}

// Ends mode 5 after a departure. While the lead car is still in the station just left the answer
// is FALSE, so the train does not take the same platform for a new stop.
BOOL CTrainManager::IsClearOfStation(int slot)
{
    StationAt s;
    if (!FindLeadStation(*this, slot, &s))
        return TRUE;
    const TrainRun& run = m_Runs[slot];
    return (run.prevX == s.station->x && run.prevY == s.station->y && run.prevLayer == s.station->layer) ? FALSE
                                                                                                          : TRUE;
}

// The caller stores the result as the train's time budget. Zero covers both staying and leaving
// without time in hand; a timetable departure returns the time passed since the departure minute.
int64_t CTrainManager::DwellAtStation(int slot)
{
    StationAt s;
    // The lead point can stand just beyond the platform's cell, so the lead car's midpoint gets a
    // second try before the call gives up.
    if (!FindLeadStation(*this, slot, &s)) {
        int32_t x, y, z;
        if (!GetLeadMidPoint(slot, &x, &y, &z) || !FindStationAtPoint(x, y, z, &s))
            return 0;
    }
    TrainRun& run = m_Runs[slot];
    const int q = GetTravelQuadrant(slot);
    const int leadOrientation = ResolveCellOrientation(s.layer, s.cellX, s.cellY, g_pCellMap);
    const bool freight = IsSpecialKindType(slot) != 0;
    FreightJob& job = m_Jobs[slot];
    if (freight) {
        if (job.state == MATERIAL_WAITING || job.state == MATERIAL_RUNNING) {
            StepMaterialHandling(AsMaterialJob(&job));
            const int moved = GetMaterialMoved(AsMaterialJob(&job));
            if (moved > 0) {
                if (job.unload)
                    run.cargo = int16_t(std::max(0, run.cargo - moved));
                else if (run.cargo < GetCargoCapacity(slot))
                    run.cargo = int16_t(std::min(GetCargoCapacity(slot), run.cargo + moved));
                DistributeLoad(slot);
                if (GetTrainSoundHooks().playTrainSound)
                    GetTrainSoundHooks().playTrainSound(s.index, slot, job.unload);
            }
        }
        if (job.state == MATERIAL_FINISHED) {
            // The flags go together with the job, and the stopped state keeps later calls from
            // stepping or finishing it again.
            run.flags &= uint16_t(~(kFlagUnloading | kFlagLoading));
            job.state = MATERIAL_STOPPED;
        }
    }

    // The departure rules: the first whose condition is set decides.
    const int64_t now = g_nGameTimeMs;
    const int64_t frame = g_nGameStepMs;
    const auto anyQuadrant = [](const uint8_t (&list)[5], auto test) {
        for (uint8_t v : list)
            if (test(v))
                return true;
        return false;
    };
    bool depart = false;
    int64_t result = 0;
    uint16_t decider = 0;
    if (Condition(s, slot, TT_STOP_0)) {
        decider = TT_STOP_0;
        depart = now >= run.arrivalTime + kHourMs;
    } else if (Condition(s, slot, TT_STOP_2)) {
        decider = TT_STOP_2;
        // Waits for a train passing the other way: for q = 1 the list must hold 3.
        if (!Condition(s, slot, TT_ON_OFF))
            depart = anyQuadrant(run.passedQuadrant, [&](uint8_t v) { return v == ((q + 2) & 3); });
    } else if (Condition(s, slot, TT_STOP_3)) {
        decider = TT_STOP_3;
        if (run.waitingForPass == 1) {
            if (now >= run.arrivalTime + kHourMs) {
                depart = true;
                run.waitingForPass = 0;
            }
        } else if (!Condition(s, slot, TT_ON_OFF) &&
                   anyQuadrant(run.passedQuadrant, [&](uint8_t v) { return v < 128 && v == q; })) {
            // The awaited train has gone by in the same direction. The arrival time is reused as
            // the start of a further hour, so the train follows at a distance.
            run.waitingForPass = 1;
            run.arrivalTime = now + frame;
        }
    } else if (Condition(s, slot, TT_STOP_4)) {
        decider = TT_STOP_4;
        depart = anyQuadrant(run.arrivedQuadrant, [](uint8_t v) { return v < 128; });
    } else if (Condition(s, slot, TT_STOP_6)) {
        // Sets no departure, and the check after the rules holds the train even if TT_STOP_1 is
        // set too.
        decider = TT_STOP_6;
    } else {
        const bool month = TestTimetableMaskBits(s.track, s.timetable, slot, uint16_t(1u << (g_Calendar.month - 1))) != 0;
        const bool day = TestTimetableDayBits(s.track, s.timetable, slot, TimetableWeekdayBit(g_Calendar.weekday)) != 0;
        bool kind = true;
        if (Condition(s, slot, TT_REST_DAYS))
            kind = g_Calendar.holiday != 0;
        else if (Condition(s, slot, TT_WORKING_DAYS))
            kind = g_Calendar.holiday == 0;
        if ((month && day && kind) || Condition(s, slot, TT_STOP_1)) {
            // Every whole game minute of this frame, oldest first; the time
            // of day comes from the calendar, which stands at `now`.
            const int nowMinute = g_Calendar.hour * 60 + g_iGameMinute;
            // With a frame of 150000 ms and the clock at 10:01, k runs from 0 to 2 and tests 9:59,
            // 10:00 and 10:01. A departure at 10:00 is found at k = 1 and returns 90000 ms. The
            // modulo carries the count back over midnight, so one minute before 0:00 is 23:59.
            const int64_t minutes = frame / 60000;
            for (int64_t k = 0; k <= minutes && !depart; ++k) {
                const int64_t tk = now - frame + k * 60000;
                const int64_t back = (now - tk) / 60000;
                const int m = int(((nowMinute - back) % 1440 + 1440) % 1440);
                if (TestTimetableMinute(s.track, m / 60, m % 60, s.timetable, slot)) {
                    depart = true;
                    result = now - tk;
                }
            }
        }
    }
    if (!depart) {
        if (!Condition(s, slot, TT_STOP_1) || decider == TT_STOP_6)
            return 0;
        depart = true;
        result = 0;
    }

    // Which way the train leaves.
    if (TrackContinues(s, q, leadOrientation)) {
        if (Condition(s, slot, TT_ON_OFF))
            ReverseTrain(slot, 0);
    } else if (decider == TT_STOP_2 || decider == TT_STOP_3 || !TrackContinues(s, (q + 2) & 3, leadOrientation)) {
        return 0;
    } else {
        ReverseTrain(slot, 0);
    }

    // Leaving: a job still running is finished at once, so that the train
    // leaves with what the job was to load or unload and nothing more is
    // moved at the stations it reaches later.
    if (freight) {
        const int16_t cargoBefore = run.cargo;
        const bool running = job.state == MATERIAL_WAITING || job.state == MATERIAL_RUNNING;
        if (running && (run.flags & kFlagLoading) && !job.unload) {
            const int capacity = GetCargoCapacity(slot);
            // The counter rises while loading, so the rest is the difference: 15 of 40 done leaves
            // 25 to add. While unloading it falls, and amountLeft itself is what still has to go.
            const int rest = std::max(0, job.amount - job.amountLeft);
            if (run.cargo < capacity)
                run.cargo = int16_t(std::min(capacity, run.cargo + rest));
        } else if (running && (run.flags & kFlagUnloading) && job.unload) {
            run.cargo = int16_t(run.cargo - std::max<int>(0, job.amountLeft));
        }
        if (running) {
            job.state = MATERIAL_STOPPED;
            job.moved = 0;
        }
        const uint16_t before = run.flags;
        run.flags &= uint16_t(~(kFlagLoading | kFlagUnloading | kFlagDeparted));
        if (run.cargo < 0)
            run.cargo = 0;
        if (before != run.flags || run.cargo != cargoBefore)
            DistributeLoad(slot);
    } else if (s.station->style == kStationYard) {
        run.passengers = 0;
    } else {
        // The passenger count is stored in 16 bits, so the capacity is limited before demand is
        // drawn against it.
        const int32_t capacity = int32_t(std::min<int64_t>(GetTrainCostRate(slot), INT16_MAX));
        const int32_t boarding = AccumulateNearbyDemand(s.station->x, s.station->y, 1, capacity);
        run.passengers = int16_t(std::clamp(boarding, 0, capacity));
        s.station->state.dailyA += run.passengers;
        if (g_StationDevelopment)
            g_StationDevelopment->DrawDestinationProfile(s.index, &m_Trips[slot]);
        DistributeLoad(slot);
        if (GetTrainSoundHooks().playStationSound)
            GetTrainSoundHooks().playStationSound(s.index, slot);
    }
    run.prevX = int16_t(s.station->x);
    run.prevY = int16_t(s.station->y);
    run.prevLayer = int16_t(s.station->layer);
    m_byStatus[slot] = TRAIN_ACCELERATING;
    m_byRampStep[slot] = 0;
    m_byCarsMode[slot] = uint8_t((m_byCarsMode[slot] & 0x0F) | (5 << 4));
    // Leaving counts as passing for the trains still standing here. It comes after a possible
    // reversal, so they get the direction in which the train really leaves.
    NotifyPassing(s.track, slot, s.station->x, s.station->y, s.station->layer);
    return result;
}

void CTrainManager::BuildSpeedRamp(int slot)
{
    if (slot < 0 || slot >= TRAIN_SLOTS)
        return;
    const int typeByte = m_byType[slot];
    int minutes = TRAIN_INITIAL_MINUTES_PER_CELL;
    if (g_TrainSpeedTable && g_TrainSpeedTable->m_pRecords && typeByte < g_TrainSpeedTable->m_iCount)
        minutes = g_TrainSpeedTable->m_pRecords[typeByte].m_iMinutesPerCell;
    // Cost of one unit at cruising speed in game milliseconds. With 4 minutes per cell and U at 32
    // this is 7500, and the ramp falls along a parabola from 30000 to 7500. Half way along it
    // costs about 1.75 v, or 13125.
    const int64_t v = int64_t(minutes) * 60000 / U;
    const int64_t d = 3 * v;
    for (int i = 0; i < TRAIN_RAMP_STEPS; ++i) {
        const int64_t t = int64_t(i) * d / (TRAIN_RAMP_STEPS - 1);
        const int64_t u = d > 0 ? t * t / d : 0;
        // Reversed and raised by v: entry 0 is 4v, the last entry v.
        m_SpeedRamp[slot][TRAIN_RAMP_STEPS - 1 - i] = int32_t(u + v);
    }
}
