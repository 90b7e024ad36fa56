/*
 * Checks the train manager's per-slot state, from empty slots through type lookup, status changes
 * and load spreading to the reset that empties a slot again. The tests put a train into a numbered
 * slot with PutTrain, overwrite the fields they care about and then ask the manager, so no
 * simulation step has to run. Several of them swap a global, such as the model table, the cell map
 * or the follow-camera lookup, and put the old value back at the end. The last test builds a
 * manager through the world step table and takes it apart by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/engine.h"
#include "app/game_main.h"
#include "mapview/map_view.h"
#include "sim/train_model_table.h"
#include "sim/train_manager.h"
#include "tests/sim/train_test_fixture.h"
#include "world/cell_map.h"
#include "world/track_pieces.h"

namespace {

using TrainManagerTest = TrainFixture;

// An empty slot is not all zero bytes: type byte 0 names a real type, so a free slot needs
// TRAIN_TYPE_FREE, and a car without a route holds -1. Clearing a slot with zeros alone would
// leave it looking like a train of type 0.
TEST_F(TrainManagerTest, AFreshManagerHasSixtyFreeStoppedSlots)
{
    const CTrainManager& m = *manager;
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        EXPECT_EQ(m.m_byType[s], TRAIN_TYPE_FREE);
        EXPECT_EQ(m.m_byInService[s], 0);
        EXPECT_EQ(m.m_byStatus[s], TRAIN_STOPPED);
        EXPECT_EQ(m.m_byRampStep[s], 0);
        EXPECT_EQ(m.GetCarCount(s), 0);
        EXPECT_EQ(m.m_i64TimeBudget[s], 0);
        EXPECT_EQ(m.m_Runs[s].passengers, 0);
        EXPECT_FALSE(m.IsSlotValid(s));
        EXPECT_EQ(m.GetSlotType(s), -1);
        for (const TrainCar& car : m.m_Cars[s])
            EXPECT_EQ(car.route, -1);
    }
    // Valid slots are 0..59, so -1 and 60 are the nearest numbers outside on either side.
    for (int s : {-1, 60, 61, 73, 255, 1000})
        EXPECT_FALSE(m.IsSlotValid(s)) << s;
    // The picture tables are sized by TRAIN_RENDER_SLOTS rather than TRAIN_SLOTS, so they need a
    // loop of their own.
    for (int r = 0; r < TRAIN_RENDER_SLOTS; ++r)
        for (int c = 0; c < TRAIN_RENDER_CARS; ++c) {
            EXPECT_EQ(m.m_byImageState[r][c], 0);
            EXPECT_EQ(m.m_pCarImage[r][c], nullptr);
            EXPECT_EQ(m.m_RenderCars[r][c].valid, 0);
        }
    EXPECT_EQ(m.m_pCarScreen, nullptr);
    EXPECT_EQ(m.m_iLightState, 0);
    EXPECT_TRUE(m.m_CrossingsHeld.empty());
}

// With three system types, bytes 0 to 2 are the type ids themselves, and a byte from 3 up becomes
// 1000 plus the byte, so 3 gives 1003 and 7 gives 1007. The split moves with the number of system
// types. Ids that have no record here count as not freight.
TEST_F(TrainManagerTest, TheTypeByteNamesSystemTypesBelowTheCountAndUserIdsFromIt)
{
    // Types: 0 passengers, 1 and 2 freight, nothing else.
    SetTypes({MakeTrainType(1, {100}), MakeTrainType(TRAIN_FREIGHT_CATEGORY_A, {40}),
              MakeTrainType(TRAIN_FREIGHT_CATEGORY_B, {40})});
    struct Case {
        int byte, typeId;
        BOOL freight;
    } cases[] = {{0, 0, FALSE}, {1, 1, TRUE}, {2, 2, TRUE}, {3, 1003, FALSE}, {7, 1007, FALSE}};
    for (const Case& c : cases) {
        PutTrain(10, c.byte, 3);
        // Cargo and passengers get different values so that the result shows which one was read: 5
        // for a freight type, 77 for the others.
        manager->m_Runs[10].cargo = 5;
        manager->m_Runs[10].passengers = 77;
        EXPECT_EQ(manager->GetSlotType(10), c.byte);
        EXPECT_EQ(manager->GetSlotTypeId(10), c.typeId) << c.byte;
        EXPECT_EQ(manager->IsSpecialKindType(10), c.freight) << c.byte;
        EXPECT_EQ(manager->GetTrainShortValue(10), c.freight ? 5 : 77) << c.byte;
    }
    // Free and out-of-range slots are never freight.
    EXPECT_FALSE(manager->IsSpecialKindType(11));
    EXPECT_FALSE(manager->IsSpecialKindType(60));
    EXPECT_EQ(manager->GetSlotTypeId(11), -1);
}

// The return value says whether the status differs from the old one. A change into running,
// stopped, at station or halted zeroes the ramp step, while a change into one of the accelerating,
// braking or short-stop states keeps it. Setting the status a slot already has touches nothing,
// which is why stopped to stopped leaves the ramp at 10.
TEST_F(TrainManagerTest, SetStatusReportsAChangeAndClearsTheRampOnlyForSteadyStates)
{
    struct Case {
        int from, to;
        BOOL changed;
        int ramp;
    } cases[] = {
        {TRAIN_ACCELERATING, TRAIN_ACCELERATING, FALSE, 10},
        {TRAIN_ACCELERATING, TRAIN_BRAKING, TRUE, 10},
        {TRAIN_BRAKING, TRAIN_BRAKING_TO_REVERSE, TRUE, 10},
        {TRAIN_RUNNING, TRAIN_ACCELERATING_INTO_STOP, TRUE, 10},
        {TRAIN_RUNNING, TRAIN_SHORT_STOP, TRUE, 10},
        {TRAIN_ACCELERATING, TRAIN_RUNNING, TRUE, 0},
        {TRAIN_BRAKING, TRAIN_STOPPED, TRUE, 0},
        {TRAIN_BRAKING, TRAIN_AT_STATION, TRUE, 0},
        {TRAIN_RUNNING, TRAIN_HALTED, TRUE, 0},
        {TRAIN_STOPPED, TRAIN_STOPPED, FALSE, 10},
    };
    for (const Case& c : cases) {
        manager->m_byStatus[4] = uint8_t(c.from);
        // Set again for each case, so 10 afterwards means the ramp was left alone and 0 means it
        // was cleared.
        manager->m_byRampStep[4] = 10;
        EXPECT_EQ(manager->SetStatus(4, c.to), c.changed) << c.from << " -> " << c.to;
        EXPECT_EQ(manager->m_byStatus[4], c.to);
        EXPECT_EQ(manager->m_byRampStep[4], c.ramp) << c.from << " -> " << c.to;
    }
    EXPECT_FALSE(manager->SetStatus(60, TRAIN_RUNNING));
    EXPECT_FALSE(manager->SetStatus(-1, TRAIN_RUNNING));
}

// Normally the capacity is the sum over the first cars of the type, as many as the train has. A
// first capacity of 1 switches to the positions the formation table gives for that train length,
// and the 1 itself is still added in.
TEST_F(TrainManagerTest, CargoCapacityCountsTheFirstCarsOrTheFormationTablePositions)
{
    SetTypes({MakeTrainType(1, {100, 100, 100}),
              MakeTrainType(TRAIN_FREIGHT_CATEGORY_A, {40, 30, 20, 10}),
              // First capacity 1: the positions come from the formation table
              // (4 cars: positions 0, 1, 5, 6).
              MakeTrainType(TRAIN_FREIGHT_CATEGORY_B, {1, 10, 20, 30, 40, 50, 60})});
    PutTrain(0, 0, 3);
    PutTrain(1, 1, 3);
    PutTrain(2, 2, 4);
    PutTrain(3, 2, 7);
    EXPECT_EQ(manager->GetCargoCapacity(0), 0);  // not freight
    // Three cars take 40 + 30 + 20 = 90; the type's fourth capacity, 10, is not counted.
    EXPECT_EQ(manager->GetCargoCapacity(1), 90);
    EXPECT_EQ(manager->GetCargoCapacity(2), 1 + 10 + 50 + 60);
    // Seven cars use every position: 1 + 10 + 20 + 30 + 40 + 50 + 60 = 211.
    EXPECT_EQ(manager->GetCargoCapacity(3), 211);
    EXPECT_EQ(manager->GetCargoCapacity(4), 0);  // free slot
}

// Points the global model table at one owned by the fixture, because DistributeLoad writes the car
// loads there and ResetSlot frees the row with the slot's number. Each load byte starts at 77, so
// a test can tell a car that was given 0 from one that was never written.
class TrainLoadTest : public TrainFixture {
protected:
    void SetUp() override
    {
        TrainFixture::SetUp();
        savedTable = g_TrainModelTable;
        g_TrainModelTable = &table;
        for (TrainRenderRow& row : table.m_aRows)
            for (uint8_t& load : row.loads)
                load = 77;  // not written yet
    }
    void TearDown() override
    {
        // The table is a member of this fixture, so the global has to stop pointing at it before
        // the fixture is destroyed.
        g_TrainModelTable = savedTable;
        TrainFixture::TearDown();
    }
    CTrainModelTable table;
    CTrainModelTable* savedTable = nullptr;
};

TEST_F(TrainLoadTest, TheLoadFillsTheCarsFrontToBack)
{
    SetTypes({MakeTrainType(1, {100, 100, 100, 100, 100, 100, 100}),
              MakeTrainType(TRAIN_FREIGHT_CATEGORY_A, {40, 30, 20}),
              MakeTrainType(1, {100, 0, 100})});
    PutTrain(6, 0, 5);
    manager->m_Runs[6].passengers = 250;
    manager->DistributeLoad(6);
    // The 250 passengers fill two cars with 100 each and leave 50 for the third. The last two of
    // the five cars are still written, with 0, and their image state becomes 1 as well; cars past
    // the count keep 77 and state 0.
    const uint8_t expected[] = {100, 100, 50, 0, 0, 77, 77};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(table.m_aRows[6].loads[c], expected[c]) << c;
        EXPECT_EQ(manager->m_byImageState[6][c], c < 5 ? 1 : 0) << c;
    }

    // A freight train spreads its cargo, not its passengers.
    PutTrain(7, 1, 3);
    // The cargo of 50 gives 40 and then 10. Had the 999 passengers been used, the cars would be
    // full at 40, 30 and 20.
    manager->m_Runs[7].cargo = 50;
    manager->m_Runs[7].passengers = 999;
    manager->DistributeLoad(7);
    EXPECT_EQ(table.m_aRows[7].loads[0], 40);
    EXPECT_EQ(table.m_aRows[7].loads[1], 10);
    EXPECT_EQ(table.m_aRows[7].loads[2], 0);

    // A car without capacity takes nothing and keeps its picture.
    PutTrain(8, 2, 3);
    // The capacities are 100, 0 and 100, so the 50 left after the first car passes over the second
    // and lands in the third.
    manager->m_Runs[8].passengers = 150;
    manager->DistributeLoad(8);
    EXPECT_EQ(table.m_aRows[8].loads[0], 100);
    EXPECT_EQ(table.m_aRows[8].loads[1], 77);
    EXPECT_EQ(table.m_aRows[8].loads[2], 50);
    EXPECT_EQ(manager->m_byImageState[8][1], 0);
    EXPECT_EQ(manager->m_byImageState[8][2], 1);
}

TEST_F(TrainLoadTest, ResettingASlotFreesItsModelRowOnly)
{
    PutTrain(5, 0, 3);
    table.m_aRows[5].loaded = 1;
    table.m_aRows[5].carCount = 3;
    table.m_aRows[6].loaded = 1;
    EXPECT_TRUE(manager->ResetSlot(5));
    EXPECT_EQ(table.m_aRows[5].loaded, 0);
    EXPECT_EQ(table.m_aRows[5].carCount, 0);
    EXPECT_EQ(table.m_aRows[6].loaded, 1);
    // The flag was set by hand with no LoadRow behind it, so it is taken back before the table is
    // destroyed.
    table.m_aRows[6].loaded = 0;
}

// In a train of several cars the lead car decides the end: car 0 leads with its front point, the
// car at the other end with its rear point. A single car has only its travel sign to go by. When
// the rear point leads, the quadrant turns by two, modulo four: the last case goes from 3 to 5,
// which wraps to 1.
TEST_F(TrainManagerTest, TheLeadPointAndQuadrantFollowTheDirectionOfTravel)
{
    struct Case {
        const char* what;
        int cars, lead, travel, heading;
        int leadCar;    // whose point is the front of the train
        bool front;     // its front or its rear point
        int quadrant;
    } cases[] = {
        {"one car forward", 1, 0, 1, 10, 0, true, 0},
        {"one car backward", 1, 0, -1, 10, 0, false, 2},
        {"long train, car 0 leads", 3, 0, 1, 40, 0, true, 2},
        {"long train reversed", 3, 2, 1, 40, 2, false, 0},
        {"turned past a full turn", 4, 3, -1, 60, 3, false, 1},
    };
    for (const Case& c : cases) {
        PutTrain(9, 0, c.cars);
        manager->m_byLeadCar[9] = uint8_t(c.lead);
        // Each coordinate names its car and point. With car 2 leading by its rear, the lead point
        // must be 204, 205, 206 and the middle x 207.
        for (int i = 0; i < 7; ++i) {
            TrainCar& car = manager->m_Cars[9][i];
            car.travel = c.travel;
            car.heading = c.heading;
            car.frontX = 100 * i + 1, car.frontY = 100 * i + 2, car.frontZ = 100 * i + 3;
            car.rearX = 100 * i + 4, car.rearY = 100 * i + 5, car.rearZ = 100 * i + 6;
            car.midX = 100 * i + 7, car.midY = 100 * i + 8, car.midZ = 100 * i + 9;
        }
        int32_t x, y, z;
        ASSERT_TRUE(manager->GetLeadPoint(9, &x, &y, &z));
        const int base = 100 * c.leadCar + (c.front ? 1 : 4);
        EXPECT_EQ(x, base) << c.what;
        EXPECT_EQ(y, base + 1) << c.what;
        EXPECT_EQ(z, base + 2) << c.what;
        // The middle point depends on the lead car alone, not on which of its ends is in front.
        ASSERT_TRUE(manager->GetLeadMidPoint(9, &x, &y, &z));
        EXPECT_EQ(x, 100 * c.lead + 7) << c.what;
        EXPECT_EQ(manager->GetTravelQuadrant(9), c.quadrant) << c.what;
    }
    int32_t x, y, z;
    EXPECT_FALSE(manager->GetLeadPoint(60, &x, &y, &z));
}

// Windows and sounds name trains by slot numbers they keep themselves; a
// number outside 0..59 reads no neighbouring field as if it were the slot's.
TEST_F(TrainManagerTest, SlotsOutsideTheTableAnswerAsEmpty)
{
    // Bytes on either side of the cars-and-mode array.
    manager->m_byInService[59] = 0x35;
    // Both halves of these two bytes are nonzero, so a stray read through index -1 or 60 would
    // show up as a car count or run mode other than 0.
    manager->m_byLeadCar[0] = 0x46;
    for (int slot : {-1, 60, 61, 200}) {
        EXPECT_EQ(manager->GetCarCount(slot), 0) << slot;
        EXPECT_EQ(manager->GetRunMode(slot), 0) << slot;
        EXPECT_FALSE(manager->IsSlotInUse(slot)) << slot;
        EXPECT_EQ(manager->GetTrainShortValue(slot), 0) << slot;
        EXPECT_EQ(manager->GetCargoCapacity(slot), 0) << slot;
        EXPECT_EQ(manager->GetTravelQuadrant(slot), 0) << slot;
        EXPECT_EQ(manager->GetCarPointPiece(slot, 0, 0), -1) << slot;
        EXPECT_FALSE(manager->IsCarMirrored(slot == 61 ? 80 : slot, 0)) << slot;
        // A refused lookup must leave the caller's variables as they were, hence the 7.
        int32_t x = 7, y = 7, z = 7;
        EXPECT_FALSE(manager->GetLeadMidPoint(slot, &x, &y, &z)) << slot;
        EXPECT_EQ(x, 7);
        // These calls return nothing to check here; the two marker bytes compared after the loop
        // show that they did not write over them.
        manager->DistributeLoad(slot);
        manager->ReplaceCar(slot, 0);
        manager->ReplaceEnteringCars(slot);
        manager->ClearRenderSlot(slot + 74);
    }
    EXPECT_EQ(manager->m_byInService[59], 0x35);
    EXPECT_EQ(manager->m_byLeadCar[0], 0x46);
}

// Every field is first given a value that differs from its empty one, since a field left at its
// default would pass even if ResetSlot skipped it. A new per-slot field belongs in both halves of
// this test.
TEST_F(TrainManagerTest, ResettingASlotFreesItAndLeavesTheOthers)
{
    PutTrain(5, 2, 4);
    PutTrain(6, 3, 2);
    CTrainManager& m = *manager;
    m.m_byLeadCar[5] = 3;
    // The mode bits are ORed in because the same byte also holds the car count that PutTrain
    // stored; the reset has to clear both.
    m.m_byCarsMode[5] |= 0x30;
    m.m_byStatus[5] = TRAIN_RUNNING;
    m.m_byRampStep[5] = 12;
    m.m_CarPointFlags[5][2] = 1;
    m.m_i64TimeBudget[5] = 1234;
    m.m_i64FrameBudget[5] = 99;
    m.m_Cars[5][1].route = 17;
    m.m_Runs[5].passengers = 40;
    m.m_Runs[5].revenue = 5000;
    m.m_Trips[5].share[3] = 0.5f;
    m.m_Jobs[5].amount = 8;
    m.m_byCarOut[5][0] = 1;
    m.m_i64OutTime[5] = 42;
    m.m_byAwayState[5] = 3;
    m.m_byEntrySteps[5] = 9;
    m.m_byAway[5] = 1;
    m.m_byImageState[5][1] = 2;
    m.m_RenderCars[5][1].valid = 1;
    m.m_Cars[6][0].route = 8;

    EXPECT_TRUE(m.ResetSlot(5));
    EXPECT_FALSE(m.IsSlotValid(5));
    EXPECT_EQ(m.m_byInService[5], 0);
    EXPECT_EQ(m.m_byCarsMode[5], 0);
    EXPECT_EQ(m.m_byLeadCar[5], 0);
    EXPECT_EQ(m.m_byStatus[5], TRAIN_STOPPED);
    EXPECT_EQ(m.m_byRampStep[5], 0);
    EXPECT_EQ(m.m_CarPointFlags[5][2], 0);
    EXPECT_EQ(m.m_i64TimeBudget[5], 0);
    EXPECT_EQ(m.m_i64FrameBudget[5], 0);
    EXPECT_EQ(m.m_Cars[5][1].route, -1);
    EXPECT_EQ(m.m_Runs[5].passengers, 0);
    EXPECT_EQ(m.m_Runs[5].revenue, 0);
    EXPECT_EQ(m.m_Trips[5].share[3], 0.0f);
    EXPECT_EQ(m.m_Jobs[5].amount, 0);
    EXPECT_EQ(m.m_byCarOut[5][0], 0);
    EXPECT_EQ(m.m_i64OutTime[5], 0);
    EXPECT_EQ(m.m_byAwayState[5], 0);
    EXPECT_EQ(m.m_byEntrySteps[5], 0);
    EXPECT_EQ(m.m_byAway[5], 0);
    EXPECT_EQ(m.m_byImageState[5][1], 0);
    EXPECT_EQ(m.m_RenderCars[5][1].valid, 0);
    // The neighbour keeps its train.
    EXPECT_TRUE(m.IsSlotValid(6));
    EXPECT_EQ(m.m_Cars[6][0].route, 8);
    EXPECT_FALSE(m.ResetSlot(60));
    EXPECT_FALSE(m.ResetSlot(-1));
}

// A cell is 32 units long on each axis, and a point is divided down to its level, x and y. The
// front point (325, 671, 103) lies in cell x 10, y 20 on level 3, whose second byte is piece 33.
// Offsets 0 and 31 are used so that both edges of a cell are covered.
TEST_F(TrainManagerTest, TheRailPieceUnderACarPoint)
{
    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    CCellMap* savedMap = g_pCellMap;
    g_pCellMap = &map;
    BYTE* rail = map.Cell(3, 10, 20);
    rail[0] = CELL_RAIL;
    rail[1] = 33;
    BYTE* road = map.Cell(3, 11, 20);
    road[0] = CELL_ROAD;
    road[1] = 1;
    BYTE* slope = map.Cell(3, 12, 20);
    slope[0] = CELL_RAIL;
    slope[1] = TRACK_PIECE_SLOPE;

    PutTrain(2, 0, 2);
    TrainCar& car = manager->m_Cars[2][1];
    car.frontX = 10 * 32 + 5, car.frontY = 20 * 32 + 31, car.frontZ = 3 * 32 + 7;
    car.rearX = 11 * 32, car.rearY = 20 * 32, car.rearZ = 3 * 32;
    car.midX = 12 * 32 + 31, car.midY = 20 * 32 + 1, car.midZ = 3 * 32 + 31;
    EXPECT_EQ(manager->GetCarPointPiece(2, 1, 0), 33);
    EXPECT_EQ(manager->GetCarPointPiece(2, 1, 2), -1);  // a road is not rail
    EXPECT_EQ(manager->GetCarPointPiece(2, 1, 1), 1);   // any other point: the middle
    EXPECT_EQ(manager->GetCarPointPiece(2, 1, 5), 1);
    EXPECT_EQ(manager->GetCarPointPiece(2, 2, 0), -1);  // beyond the car count
    EXPECT_EQ(manager->GetCarPointPiece(2, -1, 0), -1);
    // A point off the map reads no cell.
    car.frontX = -40;
    // At -40 the point is more than a whole cell below zero, so the cell number stays negative
    // even when the division truncates: -40 / 32 is -1, whereas -5 / 32 would be 0.
    EXPECT_EQ(manager->GetCarPointPiece(2, 1, 0), -1);
    // Here x is back in column 10 and only the level, 16, lies off the map.
    car.frontX = 10 * 32, car.frontZ = 16 * 32;
    EXPECT_EQ(manager->GetCarPointPiece(2, 1, 0), -1);

    // The global goes back first, so it does not point at a map that has been freed.
    g_pCellMap = savedMap;
    FreeCellMap(&map);
}

// The follow camera of the map view finds a train in service at the middle
// of its lead and trailing cars' screen positions.
TEST_F(TrainManagerTest, TheFollowCameraFollowsATrainInService)
{
    // The lookup is a plain function pointer, so the lambda cannot capture and has to count in a
    // static. It is zeroed by hand because a static keeps its value if the test runs again in the
    // same process.
    static int otherCalls;
    otherCalls = 0;
    const CMapView::FollowTargetFn saved = CMapView::s_pfnFollowTarget;
    // This stub must be in place before the registration below, which keeps whatever lookup it
    // finds and passes on the targets that are not trains.
    CMapView::s_pfnFollowTarget = [](int, int, int, float* px, float* py, int*) -> BOOL {
        ++otherCalls;
        *px = 1.0f;
        *py = 2.0f;
        return TRUE;
    };
    RegisterTrainFollowTarget();
    RegisterTrainFollowTarget();  // registering twice does not chain to itself
    // A fresh manager has no screen tables, and the next lines dereference them.
    ASSERT_TRUE(manager->AllocCarTables());

    PutTrain(12, 0, 3);
    TrainCarScreen& screen = *manager->m_pCarScreen;
    // The tables are flat, seven cars to a slot, so a car is at slot * 7 + car. The centre comes
    // to (100 + 140) / 2 = 120 and (300 + 360) / 2 = 330.
    screen.x[12 * 7 + 0] = 100, screen.y[12 * 7 + 0] = 300;
    screen.x[12 * 7 + 2] = 140, screen.y[12 * 7 + 2] = 360;
    manager->m_Cars[12][0].level = 4;
    manager->m_Cars[12][2].level = 5;
    float px = 0, py = 0;
    int level = 0;
    const CMapView::FollowTargetFn follow = CMapView::s_pfnFollowTarget;
    ASSERT_TRUE(follow(SUBVIEW_FOLLOW_TRAIN, 12, 0, &px, &py, &level));
    EXPECT_FLOAT_EQ(px, 120.0f);
    EXPECT_FLOAT_EQ(py, 330.0f);
    EXPECT_EQ(level, 4);
    // Reversed: car 2 leads, car 0 trails; the level is the lead car's.
    manager->m_byLeadCar[12] = 2;
    ASSERT_TRUE(follow(SUBVIEW_FOLLOW_TRAIN, 12, 0, &px, &py, &level));
    EXPECT_FLOAT_EQ(px, 120.0f);
    EXPECT_EQ(level, 5);

    // For a train target the answer is final: a slot that is out of service, free or out of range
    // gives FALSE and is not handed to the earlier lookup, so the stub's count stays 0.
    manager->m_byInService[12] = 0;
    EXPECT_FALSE(follow(SUBVIEW_FOLLOW_TRAIN, 12, 0, &px, &py, &level));
    EXPECT_FALSE(follow(SUBVIEW_FOLLOW_TRAIN, 13, 0, &px, &py, &level));
    EXPECT_FALSE(follow(SUBVIEW_FOLLOW_TRAIN, 60, 0, &px, &py, &level));
    EXPECT_EQ(otherCalls, 0);
    // Ships and ambient objects go to the lookup that was there before.
    EXPECT_TRUE(follow(SUBVIEW_FOLLOW_SHIP, 0, 0, &px, &py, &level));
    EXPECT_EQ(otherCalls, 1);
    EXPECT_FLOAT_EQ(px, 1.0f);

    CMapView::s_pfnFollowTarget = saved;
}

// There is no fixture here, so the test saves and restores the manager and the camera lookup
// itself.
TEST(TrainManagerWorldStep, TheWorldStepMakesTheManagerWithItsScreenTable)
{
    const WorldStep* step = nullptr;
    for (const WorldStep& s : g_WorldSteps)
        if (std::string(s.name) == "train manager")
            step = &s;
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->create, nullptr);
    // The position is pinned as well as the name, so inserting or moving a step ahead of this one
    // fails the test.
    EXPECT_EQ(step - g_WorldSteps, 12);  // the thirteenth step
    CTrainManager* saved = g_TrainManager;
    const CMapView::FollowTargetFn savedFollow = CMapView::s_pfnFollowTarget;
    // With no earlier lookup installed, the step must still register its own.
    CMapView::s_pfnFollowTarget = nullptr;
    ASSERT_TRUE(step->create());
    ASSERT_NE(g_TrainManager, nullptr);
    ASSERT_NE(g_TrainManager->m_pCarScreen, nullptr);
    ASSERT_NE(g_TrainManager->m_pCarScreen->x, nullptr);
    ASSERT_NE(g_TrainManager->m_pCarScreen->y, nullptr);
    // The last entry being 0 shows that the table reaches the final car of the final slot and
    // starts out cleared.
    EXPECT_EQ(g_TrainManager->m_pCarScreen->x[TRAIN_CAR_COUNT - 1], 0);
    EXPECT_NE(CMapView::s_pfnFollowTarget, nullptr);
    EXPECT_FALSE(g_TrainManager->IsSlotValid(0));

    // As the engine's release does it.
    g_TrainManager->ReleaseDrawNodes();
    // ReleaseDrawNodes gives up the coordinate arrays but leaves their holder, which the caller
    // deletes afterwards, followed by the manager. It has to run first, while the manager still
    // points at the holder.
    EXPECT_EQ(g_TrainManager->m_pCarScreen->x, nullptr);
    delete g_TrainManager->m_pCarScreen;
    g_TrainManager->m_pCarScreen = nullptr;
    delete g_TrainManager;
    g_TrainManager = saved;
    CMapView::s_pfnFollowTarget = savedFollow;
}

}  // namespace
