// Trains against the stations' timetables and the books: a loop with two
// stations run for a simulated day (stops in turn, departures on the
// timetable's minutes, fares booked), the departure rules one by one,
// freight jobs, the ten-minute bill, and a train away beyond the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/world_train_hooks.h"
#include "sim/train_world_hooks.h"
#include "tests/sim/train_world_fixture.h"
#include "world/bookings.h"
#include "world/city_statistics.h"
#include "world/economy_climate.h"
#include "world/finances.h"
#include "world/material_handling.h"
#include "world/station_timetables.h"
#include "world/world_hooks.h"

namespace {

class TrainTimetableRunTest : public TrainWorldFixture {
protected:
    void SetUp() override
    {
        TrainWorldFixture::SetUp();
        savedHooks = GetWorldHooks();
        GetWorldHooks().getTrainSlot = &GetTrainSlotEconomy;
        TrainTypeRecord type = MakeTrainType(0, {100, 100, 100, 100, 100, 100, 100});
        type.m_iUpkeepBase = 100;  // the base fare
        SetTypes({type});
        // Passengers wait everywhere.
        for (auto& grid : g_CategoryGrids)
            for (auto& row : grid)
                for (int32_t& v : row)
                    v = 1000;
        for (auto& row : g_SmoothedWeightGrid)
            for (int32_t& v : row)
                v = 1 << 30;
        speed->SetMinutesPerCell(0, 1);
    }
    void TearDown() override
    {
        ResetCityStatistics();
        GetWorldHooks() = savedHooks;
        TrainWorldFixture::TearDown();
    }

    // A one-track station of length 5 whose platform replaces the track
    // cells x - 4 .. x of row y.
    int StationOn(int x, int y)
    {
        PlaceCellObject(map.get(), CELL_STATION, 0, 0, x, y + 1, 2, 0, 0);
        const int index = CreateStation(stations.get(), timetables.get(), 1, 1, x, y + 1, 2, 0, 0, 5);
        TimetableRecord* t = GetTimetableRecord(timetables.get(), index);
        // A fresh record waits an hour (0x200); this one keeps the minutes.
        ClearTimetableCondition(1, t, 0, TT_STOP_0);
        SetTimetableDayBits(1, t, 0, 0x7F);
        SetTimetableMaskBits(1, t, 0, 0x0FFF);
        for (int m = 0; m < MINUTES_PER_DAY; m += 30)
            SetTimetableMinutes(m / 60, m % 60, 1, t, 0, 1);
        return index;
    }
    // The two runs along x of a laid oval (the top one after curve 19, the
    // bottom one through the start), found from the map: their rows and
    // last track columns. False when the map has fewer.
    bool FindRuns(int rows[2], int lastX[2])
    {
        rows[0] = rows[1] = -1;
        lastX[0] = lastX[1] = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (Cell(2, x, y)[0] == CELL_RAIL && Cell(2, x, y)[1] == 32) {
                    const int k = rows[0] == -1 || rows[0] == y ? 0 : 1;
                    rows[k] = y;
                    lastX[k] = std::max(lastX[k], x);
                }
        return rows[1] != -1;
    }
    WorldHooks savedHooks;
};

TEST_F(TrainTimetableRunTest, ALoopWithTwoStationsKeepsItsTimetableAndItsBooks)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 10, &sx, &sy);
    int rows[2], lastX[2];
    ASSERT_TRUE(FindRuns(rows, lastX));
    const int a = StationOn(lastX[0] - 3, rows[0]);
    const int b = StationOn(lastX[1] - 3, rows[1]);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(ResolveCellType(2, lastX[0] - 5, rows[0], map.get()), CELL_STATION);

    PutTrainOnTrack(0, 3, sx, sy - 4, 2, 32);
    const int64_t funds0 = g_Funds;
    std::vector<int> departures, stops;
    int64_t fares = 0;
    int lastStatus = manager->m_byStatus[0];
    int32_t lastRevenue = 0;
    for (int f = 0; f < 2 * 60 * 24; ++f) {
        const int startMinute = int(g_nGameTimeMs / 60000 % MINUTES_PER_DAY);
        Frame(30000);
        ASSERT_NE(manager->m_byStatus[0], TRAIN_HALTED);
        const int status = manager->m_byStatus[0];
        if (status == TRAIN_AT_STATION && lastStatus != TRAIN_AT_STATION)
            stops.push_back(manager->m_Runs[0].stopY);
        if (lastStatus == TRAIN_AT_STATION && status != TRAIN_AT_STATION)
            departures.push_back(startMinute);
        fares += manager->m_Runs[0].revenue - lastRevenue;
        lastRevenue = manager->m_Runs[0].revenue;
        lastStatus = status;
    }
    ASSERT_GE(stops.size(), 8u) << "a minute a cell: several laps a day";
    for (size_t i = 1; i < stops.size(); ++i)
        EXPECT_NE(stops[i], stops[i - 1]) << "the stations take turns";
    for (int m : departures)
        EXPECT_TRUE(m % 30 == 0 || (m + 1) % 30 == 0) << "departure in the frame from minute " << m;
    EXPECT_GE(departures.size(), stops.size() - 1);
    // Every stop after the first earns the fare of its passengers, booked
    // to the funds.
    EXPECT_GT(fares, 0);
    EXPECT_EQ(g_Funds - funds0, fares);
    EXPECT_GT(stations->m_pRecords[a].state.dailyA + stations->m_pRecords[b].state.dailyA, 0) << "boarding";
}

TEST_F(TrainTimetableRunTest, ADayOfFaresPastTheFieldsLimitHoldsAtItInsteadOfWrapping)
{
    // So dear a type that one stop earns more than an int32 holds; the
    // funds take every fare in full.
    TrainTypeRecord type = MakeTrainType(0, {100, 100, 100, 100, 100, 100, 100});
    type.m_iUpkeepBase = 400000000;
    SetTypes({type});
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 10, &sx, &sy);
    int rows[2], lastX[2];
    ASSERT_TRUE(FindRuns(rows, lastX));
    ASSERT_GE(StationOn(lastX[0] - 3, rows[0]), 0);
    ASSERT_GE(StationOn(lastX[1] - 3, rows[1]), 0);
    PutTrainOnTrack(0, 3, sx, sy - 4, 2, 32);
    const int64_t funds0 = g_Funds;
    int paidStops = 0;
    int64_t lastFunds = funds0;
    for (int f = 0; f < 60 * 12 && paidStops < 3; ++f) {
        Frame(30000);
        if (g_Funds > lastFunds)
            ++paidStops;
        lastFunds = g_Funds;
        ASSERT_GE(manager->m_Runs[0].revenue, 0) << "frame " << f;
    }
    ASSERT_GE(paidStops, 2);
    EXPECT_EQ(manager->m_Runs[0].revenue, INT32_MAX);
    EXPECT_GT(g_Funds - funds0, int64_t(INT32_MAX));
}

TEST_F(TrainTimetableRunTest, TheFirstArrivalBeforeAnyDepartureEarnsNoFare)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 10, &sx, &sy);
    int row = -1, last = 0;
    for (int y = 0; y < 256 && row == -1; ++y)
        for (int x = 0; x < 256; ++x)
            if (Cell(2, x, y)[0] == CELL_RAIL && Cell(2, x, y)[1] == 32) {
                row = y;
                last = std::max(last, x);
            }
    for (int x = 0; x < 256; ++x)
        if (Cell(2, x, row)[0] == CELL_RAIL && Cell(2, x, row)[1] == 32)
            last = std::max(last, x);
    StationOn(last - 3, row);
    PutTrainOnTrack(0, 3, sx, sy - 4, 2, 32);
    manager->m_Runs[0].passengers = 80;
    const int64_t funds0 = g_Funds;
    for (int f = 0; f < 2000 && manager->m_byStatus[0] != TRAIN_AT_STATION; ++f)
        Frame(30000);
    ASSERT_EQ(manager->m_byStatus[0], TRAIN_AT_STATION);
    EXPECT_EQ(manager->m_Runs[0].revenue, 0);
    EXPECT_EQ(g_Funds, funds0);
    EXPECT_EQ(manager->m_Runs[0].passengers, 0) << "they alighted";
}

}  // namespace

namespace {

TEST_F(TrainTimetableRunTest, TheTenMinuteBillBooksWholeCellsAndMidnightStartsANewDay)
{
    TrainTypeRecord type = MakeTrainType(0, {100, 100, 100, 100, 100, 100, 100});
    for (int32_t& c : type.m_aiCarRunCost)
        c = 40;
    SetTypes({type});
    PutTrain(0, 0, 2);
    manager->m_Runs[0].moveSteps = 100;  // three cells and 4 steps
    manager->m_Runs[0].revenue = 900;
    const int64_t funds0 = g_Funds;
    EXPECT_FALSE(BillTrainRunningCosts(false));
    // Half the formation's running value (2 x 40) a cell: 3 x 40.
    EXPECT_EQ(manager->m_Runs[0].runningCost, 120);
    EXPECT_EQ(manager->m_Runs[0].moveSteps, 4);
    EXPECT_EQ(g_Funds, funds0 - 120);
    // A day's cost past the field's limit holds at it.
    manager->m_Runs[0].runningCost = INT32_MAX - 50;
    manager->m_Runs[0].moveSteps = 64;
    EXPECT_FALSE(BillTrainRunningCosts(false));
    EXPECT_EQ(manager->m_Runs[0].runningCost, INT32_MAX);
    manager->m_byStatus[0] = TRAIN_HALTED;
    EXPECT_TRUE(BillTrainRunningCosts(true));
    EXPECT_EQ(manager->m_Runs[0].runningCost, 0);
    EXPECT_EQ(manager->m_Runs[0].revenue, 0);
}

// A freight train stops at a station whose timetable asks it to load or
// unload and leaves an hour after its arrival, before the job (one unit
// every three game minutes) is done: it leaves with the job's units, and
// nothing more is moved once it has left, at its next stop (a station
// without a freight condition) either.
struct FreightCase {
    const char* name;
    uint16_t condition;  // load or unload at the first station
    int cargo;           // on board on arrival
    int pileUnits;       // in each of the five yard piles beside the station
    int cargoOnLeaving;
    uint16_t jobFlag;    // the train's flag while the job runs
};

TEST_F(TrainTimetableRunTest, AFreightTrainLeavingBeforeItsJobEndsFinishesItThere)
{
    const FreightCase cases[] = {
        {"loading", TT_ARRIVAL, 0, 8, 30, 0x2000},
        {"unloading", TT_DEPARTURE, 30, 0, 0, 0x1000},
    };
    // Type 1: freight cars of 10 units.
    SetTypes({MakeTrainType(0, {100, 100, 100}), MakeTrainType(TRAIN_FREIGHT_CATEGORY_A, {10, 10, 10})});
    speed->SetMinutesPerCell(1, 1);
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 10, &sx, &sy);
    int rows[2], lastX[2];
    ASSERT_TRUE(FindRuns(rows, lastX));
    ASSERT_GE(rows[1] - rows[0], 12) << "the second station lies beyond the first one's pile search";
    const int a = StationOn(lastX[0] - 3, rows[0]);
    const int b = StationOn(lastX[1] - 3, rows[1]);
    ASSERT_GE(b, 0);
    // The second station neither loads nor unloads (a fresh record does both).
    ClearTimetableCondition(1, GetTimetableRecord(timetables.get(), b), 0, TT_ARRIVAL);
    ClearTimetableCondition(1, GetTimetableRecord(timetables.get(), b), 0, TT_DEPARTURE);
    const int anchorY[2] = {rows[0] + 1, rows[1] + 1};  // the stations' anchors lie below their track
    TimetableRecord* t = GetTimetableRecord(timetables.get(), a);
    SetTimetableCondition(1, t, 0, TT_STOP_0);  // an hour at the first station
    // Five yard piles outside the loop beside the first station.
    std::vector<BYTE*> piles;
    for (int k = 0; k < 5; ++k) {
        BYTE* cell = Cell(2, lastX[0] - 4 + k, rows[0] - 3);
        ASSERT_EQ(cell[0], 0);
        piles.push_back(cell);
    }
    const auto pileSum = [&] {
        int sum = 0;
        for (const BYTE* cell : piles) sum += GetPileAmount(cell);
        return sum;
    };

    for (const FreightCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTimetableCondition(1, t, 0, TT_ARRIVAL);
        ClearTimetableCondition(1, t, 0, TT_DEPARTURE);
        SetTimetableCondition(1, t, 0, c.condition);
        for (BYTE* cell : piles) {
            cell[0] = CELL_MATERIAL_YARD;
            cell[1] = BYTE(c.pileUnits);
        }
        const int material = c.cargo + pileSum();
        manager->ResetSlot(0);
        PutTrainOnTrack(0, 3, sx, sy - 4, 2, 32);
        PutTrain(0, 1, 3);
        manager->BuildSpeedRamp(0);
        manager->m_Runs[0].cargo = int16_t(c.cargo);
        ASSERT_TRUE(manager->IsSpecialKindType(0));
        ASSERT_EQ(manager->GetCargoCapacity(0), 30);
        const TrainRun& run = manager->m_Runs[0];
        const FreightJob& job = manager->m_Jobs[0];

        // Arrival at the first station starts the job.
        for (int f = 0; f < 2000 && !(manager->m_byStatus[0] == TRAIN_AT_STATION && run.stopY == anchorY[0]); ++f)
            Frame(30000);
        ASSERT_EQ(manager->m_byStatus[0], TRAIN_AT_STATION);
        ASSERT_EQ(run.stopY, anchorY[0]);
        EXPECT_TRUE(run.flags & c.jobFlag);
        EXPECT_EQ(job.unload, c.condition == TT_DEPARTURE ? 1 : 0);
        EXPECT_EQ(job.amount, 30);
        EXPECT_EQ(job.amountLeft, c.condition == TT_DEPARTURE ? 30 : 0);

        // The dwell moves units between the train and the piles, one at a
        // time, none lost or made.
        int frames = 0;
        while (manager->m_byStatus[0] == TRAIN_AT_STATION && frames < 400) {
            Frame(30000);
            ++frames;
            if (manager->m_byStatus[0] == TRAIN_AT_STATION) {
                ASSERT_EQ(run.cargo + pileSum(), material) << "frame " << frames;
            }
        }
        ASSERT_NE(manager->m_byStatus[0], TRAIN_AT_STATION) << "it leaves after an hour";
        const int movedAtStation = material - pileSum() - c.cargo;
        EXPECT_NE(movedAtStation, 0) << "material was handled during the hour";
        EXPECT_LT(std::abs(movedAtStation), 30) << "the job was not done when the train left";

        // Leaving finishes the job: the train carries its units.
        EXPECT_EQ(run.cargo, c.cargoOnLeaving);
        EXPECT_FALSE(run.flags & (0x1000 | 0x2000));
        EXPECT_EQ(job.state, MATERIAL_STOPPED);
        const int pilesOnLeaving = pileSum();

        // Nothing more moves, through the next stop and past it.
        bool stoppedAtNext = false;
        for (int f = 0; f < 2000 && !(stoppedAtNext && manager->m_byStatus[0] != TRAIN_AT_STATION); ++f) {
            Frame(30000);
            stoppedAtNext |= manager->m_byStatus[0] == TRAIN_AT_STATION && run.stopY == anchorY[1];
            ASSERT_EQ(run.cargo, c.cargoOnLeaving) << "frame " << f;
            ASSERT_EQ(pileSum(), pilesOnLeaving) << "frame " << f;
        }
        EXPECT_TRUE(stoppedAtNext);
        EXPECT_EQ(job.state, MATERIAL_STOPPED);
    }
}

// A train standing at a platform asks the station's timetable whether it
// may leave: the first rule whose condition is set decides, "pass" lets it
// leave whatever a rule says (but for "never"), and the minute timetable
// takes the first whole minute of the frame whose bit is set, handing on
// the game time after it as the train's budget.
struct DepartureCase {
    const char* name;
    uint16_t conditions;  // besides the minute timetable's own
    int passedTurn;       // a passing train's quadrant: travel quadrant + this, mod 4; -1 none
    int arrivedValue;     // into arrivedQuadrant[0] (255 none)
    int waiting;          // waitingForPass on entry
    int64_t sinceArrival; // game ms from the arrival to now
    int64_t frameMs;
    std::vector<int> minutes;  // departure minutes after the frame's first minute
    int weekdayOff;       // 1: the day mask leaves today out
    int holiday;
    bool departs;
    int64_t budget;       // what the train keeps on leaving
    int waitingAfter;
    bool reversed;
};

TEST_F(TrainTimetableRunTest, TheFirstDepartureRuleThatIsSetDecides)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 10, &sx, &sy);
    int rows[2], lastX[2];
    ASSERT_TRUE(FindRuns(rows, lastX));
    const int a = StationOn(lastX[0] - 3, rows[0]);
    ASSERT_GE(a, 0);
    TimetableRecord* t = GetTimetableRecord(timetables.get(), a);
    SetTimetableCondition(1, t, 0, TT_STOP_6);  // it stays once there
    PutTrainOnTrack(0, 3, sx, sy - 4, 2, 32);
    for (int f = 0; f < 2000 && manager->m_byStatus[0] != TRAIN_AT_STATION; ++f)
        Frame(30000);
    ASSERT_EQ(manager->m_byStatus[0], TRAIN_AT_STATION);
    ASSERT_EQ(manager->GetRunMode(0), 3);
    const int q = manager->GetTravelQuadrant(0);

    // The standing train, put back before every case.
    const TrainRun run0 = manager->m_Runs[0];
    TrainCar cars0[TRAIN_SLOT_CARS];
    std::copy(std::begin(manager->m_Cars[0]), std::end(manager->m_Cars[0]), cars0);
    const uint8_t carsMode0 = manager->m_byCarsMode[0];

    constexpr int64_t H = 3600000;
    const DepartureCase cases[] = {
        {"the hour's wait not yet over", TT_STOP_0, -1, 255, 0, H - 1, 30000, {}, 0, 0, false, 0, 0, false},
        {"the hour's wait over", TT_STOP_0, -1, 255, 0, H, 30000, {}, 0, 0, true, 0, 0, false},
        {"reversing here turns it before it leaves", TT_STOP_0 | TT_ON_OFF, -1, 255, 0, H, 30000, {}, 0, 0, true, 0,
         0, true},
        {"a train passed the other way", TT_STOP_2, 2, 255, 0, 0, 30000, {}, 0, 0, true, 0, 0, false},
        {"a train passed the same way", TT_STOP_2, 0, 255, 0, 0, 30000, {}, 0, 0, false, 0, 0, false},
        {"reversing here keeps it from looking at passing trains", TT_STOP_2 | TT_ON_OFF, 2, 255, 0, 0, 30000, {}, 0,
         0, false, 0, 0, false},
        {"a train passing the same way starts an hour's wait", TT_STOP_3, 0, 255, 0, 0, 30000, {}, 0, 0, false, 0, 1,
         false},
        {"the hour after the passing train over", TT_STOP_3, -1, 255, 1, H, 30000, {}, 0, 0, true, 0, 0, false},
        {"the hour after the passing train not over", TT_STOP_3, -1, 255, 1, H - 1, 30000, {}, 0, 0, false, 0, 1,
         false},
        {"another train arrived after it", TT_STOP_4, -1, 1, 0, 0, 30000, {}, 0, 0, true, 0, 0, false},
        {"only its own arrival", TT_STOP_4, -1, 128, 0, 0, 30000, {}, 0, 0, false, 0, 0, false},
        {"never, even when passing", TT_STOP_6 | TT_STOP_1, -1, 255, 0, H, 30000, {0}, 0, 0, false, 0, 0, false},
        {"passing leaves though the rule says stay", TT_STOP_0 | TT_STOP_1, -1, 255, 0, 0, 30000, {}, 0, 0, true, 0,
         0, false},
        {"the hour rule decides before the arrival rule", TT_STOP_0 | TT_STOP_4, -1, 1, 0, 0, 30000, {}, 0, 0, false,
         0, 0, false},
        {"the first set minute of the frame wins", 0, -1, 255, 0, 0, 150000, {1, 2}, 0, 0, true, 90000, 0, false},
        {"a frame's first minute counts", 0, -1, 255, 0, 0, 150000, {0}, 0, 0, true, 150000, 0, false},
        {"no minute of the frame set", 0, -1, 255, 0, 0, 150000, {3}, 0, 0, false, 0, 0, false},
        {"today left out of the day mask", 0, -1, 255, 0, 0, 150000, {1}, 1, 0, false, 0, 0, false},
        {"holidays only, on a working day", TT_REST_DAYS, -1, 255, 0, 0, 150000, {1}, 0, 0, false, 0, 0, false},
        {"holidays only, on a holiday", TT_REST_DAYS, -1, 255, 0, 0, 150000, {1}, 0, 1, true, 90000, 0, false},
        {"working days only, on a holiday", TT_WORKING_DAYS, -1, 255, 0, 0, 150000, {1}, 0, 1, false, 0, 0, false},
    };
    for (const DepartureCase& c : cases) {
        SCOPED_TRACE(c.name);
        manager->m_Runs[0] = run0;
        std::copy(std::begin(cars0), std::end(cars0), manager->m_Cars[0]);
        manager->m_byCarsMode[0] = carsMode0;
        manager->m_byLeadCar[0] = 0;
        manager->m_byStatus[0] = TRAIN_AT_STATION;
        manager->m_byRampStep[0] = 0;
        for (uint16_t bit : {TT_STOP_1, TT_ON_OFF, TT_STOP_2, TT_STOP_3, TT_STOP_6, TT_REST_DAYS, TT_WORKING_DAYS,
                             TT_STOP_0, TT_STOP_4})
            ClearTimetableCondition(1, t, 0, bit);
        for (uint16_t bit = 1; bit != 0; bit = uint16_t(bit << 1))
            if (c.conditions & bit)
                SetTimetableCondition(1, t, 0, bit);
        ClearTimetableDayBits(1, t, 0, 0x7F);
        SetTimetableDayBits(1, t, 0, BYTE(0x7F & ~(c.weekdayOff ? TimetableWeekdayBit(g_Calendar.weekday) : 0)));
        g_Calendar.holiday = c.holiday;
        // The frame began on minute 600 (10:00) of the day.
        const int first = 600;
        g_nGameStepMs = c.frameMs;
        g_nGameTimeMs = int64_t(first) * 60000 + c.frameMs;
        g_Calendar.hour = int32_t(g_nGameTimeMs / 60000 / 60);
        g_iGameMinute = int32_t(g_nGameTimeMs / 60000 % 60);
        ClearTimetableMinutes(0, 0, 1, t, 0, MINUTES_PER_DAY);
        for (int m : c.minutes)
            SetTimetableMinutes((first + m) / 60, (first + m) % 60, 1, t, 0, 1);
        TrainRun& run = manager->m_Runs[0];
        std::memset(run.passedQuadrant, 255, sizeof run.passedQuadrant);
        std::memset(run.arrivedQuadrant, 255, sizeof run.arrivedQuadrant);
        run.passedQuadrant[0] = 128;
        if (c.passedTurn >= 0)
            run.passedQuadrant[2] = uint8_t((q + c.passedTurn) & 3);
        run.arrivedQuadrant[0] = uint8_t(c.arrivedValue);
        run.waitingForPass = uint8_t(c.waiting);
        run.arrivalTime = g_nGameTimeMs - c.sinceArrival;

        const int64_t kept = manager->DwellAtStation(0);
        EXPECT_EQ(manager->m_byStatus[0] == TRAIN_ACCELERATING && manager->GetRunMode(0) == 5, c.departs);
        EXPECT_EQ(manager->m_byStatus[0] == TRAIN_AT_STATION && manager->GetRunMode(0) == 3, !c.departs);
        EXPECT_EQ(kept, c.budget);
        EXPECT_EQ(run.waitingForPass, c.waitingAfter);
        if (c.waitingAfter && !c.waiting) {
            EXPECT_EQ(run.arrivalTime, g_nGameTimeMs + c.frameMs) << "the hour counts from this frame's end";
        }
        EXPECT_EQ(manager->m_byLeadCar[0], c.reversed ? 2 : 0);
        if (c.departs) {
            EXPECT_EQ(run.prevY, rows[0] + 1) << "departed from the station's anchor";
        }
    }
}

// A train that runs off the map at an open track end is away for eight
// game hours: it is not in use meanwhile, earns the fare of the trip beyond
// the map when the hours are up, boards new passengers, and comes back
// reversed onto the cell it left by, car by car, running the other way.
TEST_F(TrainTimetableRunTest, ATrainLeavingTheMapComesBackAfterEightHours)
{
    LayLine(236, 100, 2, 20, 1, 0);  // x 236 .. 255, an open end at the map's edge
    PutTrainOnTrack(0, 3, 244, 100, 2, 16);
    TrainRun& run = manager->m_Runs[0];
    run.prevX = 200;  // departed from a station 55 cells back
    run.prevY = 100;
    run.prevLayer = 2;
    run.passengers = 50;
    int64_t allOutAt = -1;
    for (int f = 0; f < 400 && allOutAt < 0; ++f) {
        Frame(30000);
        if (manager->m_byAway[0])
            allOutAt = g_nGameTimeMs;
    }
    ASSERT_GE(allOutAt, 0) << "the train left the map";
    const int64_t outTime = manager->m_i64OutTime[0];
    EXPECT_GT(outTime, 0);
    EXPECT_LE(outTime, allOutAt);
    EXPECT_FALSE(manager->IsSlotInUse(0)) << "away: not in use for the windows and sounds";
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Cell(2, 255 - c, 100)[3], 0) << "no cell is held while away";

    // Away until eight game hours after the lead car left: no fare yet.
    while (g_nGameTimeMs + 30000 < outTime + 28800000) {
        Frame(30000);
        ASSERT_EQ(manager->m_byAwayState[0], 1);
        ASSERT_EQ(run.revenue, 0);
    }
    const int64_t capacity = GetTrainCostRate(0);
    const int64_t boarding = std::min(capacity, (capacity * g_EconomyIndex / 100 + 2 * capacity) / 3);
    int32_t revenue = 0;
    bool cameBack = false, reversed = false;
    for (int f = 0; f < 400 && !cameBack; ++f) {
        Frame(30000);
        if (revenue == 0 && run.revenue > 0) {
            revenue = run.revenue;
            EXPECT_EQ(run.passengers, boarding) << "new passengers beyond the map";
            EXPECT_EQ(revenue, ComputeTrainPrice(0, 0, 55 + 30, 50)) << "the trip beyond the map: 30 cells more";
        }
        reversed |= manager->m_byLeadCar[0] == 2;
        cameBack = manager->m_byAwayState[0] == 0 && !manager->m_byAway[0];
    }
    ASSERT_TRUE(cameBack);
    EXPECT_GT(revenue, 0);
    EXPECT_TRUE(reversed) << "it comes back with its last car leading";
    EXPECT_TRUE(manager->IsSlotInUse(0));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(manager->m_byCarOut[0][c], 0);
    EXPECT_EQ(manager->m_i64OutTime[0], 0);
    // It runs back along the line, away from the edge.
    const int32_t x0 = manager->m_Cars[0][2].x;
    for (int f = 0; f < 20; ++f)
        Frame(30000);
    EXPECT_LT(manager->m_Cars[0][2].x, x0);
    for (int c = 0; c < 3; ++c) {
        const TrainCar& car = manager->m_Cars[0][c];
        EXPECT_EQ(Cell(2, car.cellX, car.cellY)[3], 1) << "its cells are held again";
    }
}

}  // namespace
