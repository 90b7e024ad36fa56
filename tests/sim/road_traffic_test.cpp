// The road traffic manager: stepping in quanta, the road mirror with its
// level crossings, block counts, spawning and save section 18.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/road_traffic.h"
#include "sim/road_vehicles.h"
#include "tests/sim/road_traffic_fixture.h"

namespace {

using RoadTrafficTest = RoadTrafficFixture;

// Reads a little-endian value at any alignment. The bytes are widened to unsigned first so that
// shifting the top one into the sign bit is well defined. The caller must leave four bytes from at
// onward.
int32_t Read32(const std::vector<BYTE>& b, size_t at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

TEST_F(RoadTrafficTest, StepsInWholeQuantaOfGameTimeAtMostSixtyFourAFrame)
{
    // Long enough that the car, which ends in column 76, does not reach the end of the road.
    RoadAlongX(0, 120, 10);
    CStationCar* car = StartCar(60, 10, ROAD_EAST);
    ASSERT_NE(car, nullptr);
    // A car on a straight road enters the next cell on its 3rd step and
    // then every 4th.
    traffic->Step(179999);
    // No quantum has run yet, so this is the step a new car starts with; the time is only
    // collected.
    EXPECT_EQ(car->m_aLink[car->m_iFrontLink].m_byStep, 2);
    EXPECT_EQ(traffic->m_uStepAccum, 179999u);
    traffic->Step(1);
    EXPECT_EQ(car->m_aLink[car->m_iFrontLink].m_byStep, 3);
    EXPECT_EQ(traffic->m_uStepAccum, 0u);
    // 100 quanta at once: 64 steps, the rest dropped.
    traffic->Step(int64_t(100) * 180000);
    // 64 steps at 4 a cell are 16 cells, from 60 to 76, and the car is back at step 3. The other
    // 36 quanta must not stay in the accumulator, or they would run in later frames.
    EXPECT_EQ(car->m_sCellX, 76);
    EXPECT_EQ(car->m_aLink[car->m_iFrontLink].m_byStep, 3);
    EXPECT_EQ(traffic->m_uStepAccum, 0u);
    // Only the low 32 bits of the step count.
    traffic->Step((int64_t(1) << 32) + 5);
    // 2^32 + 5 is cut to 5, which is less than a quantum, so no step runs.
    EXPECT_EQ(traffic->m_uStepAccum, 5u);
}

TEST_F(RoadTrafficTest, LevelCrossingsBecomeStraightCellsListedOnceAndReopenEveryStep)
{
    traffic->SetRoadCell(5, 5, 0, 53, 3);
    // Setting the same crossing again must not add a second entry to m_Crossings.
    traffic->SetRoadCell(5, 5, 0, 53, 3);
    const RoadCell* cell = Cell(5, 5);
    EXPECT_EQ(cell->m_byKind, 9);
    EXPECT_EQ(cell->m_byShape, ROAD_STRAIGHT);
    // The orientation given with a crossing code is not copied as it stands: code 53 with
    // orientation 3 is stored as a straight road of orientation 0.
    EXPECT_EQ(cell->m_byOrient, 0);
    EXPECT_EQ(cell->m_bCrossing, 1);
    EXPECT_EQ(cell->m_byCrossingState, 52);
    EXPECT_EQ(cell->m_sX, 5);
    EXPECT_EQ(cell->m_sY, 5);
    ASSERT_EQ(traffic->m_Crossings.size(), 1u);

    // The map drawer closes it; the next traffic step opens it again.
    Cell(5, 5)->m_byCrossingState = 54;
    StepOnce();
    EXPECT_EQ(cell->m_byCrossingState, 52);

    // A plain road piece keeps its code as the shape.
    traffic->SetRoadCell(6, 5, 0, ROAD_T_JUNCTION, 2);
    EXPECT_EQ(Cell(6, 5)->m_byShape, ROAD_T_JUNCTION);
    EXPECT_EQ(Cell(6, 5)->m_byOrient, 2);
    EXPECT_EQ(Cell(6, 5)->m_bCrossing, 0);

    // Clearing a crossing must also take it out of m_Crossings, since the list is kept beside the
    // cells. The pointer taken above stays usable because the cell is emptied in place.
    traffic->ClearRoadCell(5, 5, 0);
    EXPECT_TRUE(traffic->m_Crossings.empty());
    EXPECT_EQ(cell->m_byKind, 0);
}

TEST_F(RoadTrafficTest, CanEnterCellFollowsTheOpenSidesOfRoadCellsOnly)
{
    struct Case {
        int shape, orientation, side, open;
    };
    // Even orientations of a straight road open to north and south, odd ones to east and west. A
    // T-junction is named by its one closed side: south at orientation 0, east at 1, west at 3.
    const Case cases[] = {
        {ROAD_STRAIGHT, 0, ROAD_NORTH, 1}, {ROAD_STRAIGHT, 0, ROAD_EAST, 0}, {ROAD_STRAIGHT, 3, ROAD_WEST, 1},
        {ROAD_CURVE, 1, ROAD_WEST, 1},     {ROAD_CURVE, 1, ROAD_EAST, 0},    {ROAD_CURVE, 3, ROAD_SOUTH, 1},
        {ROAD_T_JUNCTION, 0, ROAD_SOUTH, 0}, {ROAD_T_JUNCTION, 1, ROAD_EAST, 0}, {ROAD_T_JUNCTION, 3, ROAD_WEST, 0},
        {ROAD_T_JUNCTION, 2, ROAD_WEST, 1}, {ROAD_CROSSROADS, 2, ROAD_SOUTH, 1},
    };
    for (const Case& c : cases) {
        // Each case lays its piece over the last one, so sides left from an earlier shape would
        // show up as a wrong answer.
        Road(20, 20, c.shape, c.orientation);
        EXPECT_EQ(traffic->CanEnterCell(0, 20, 20, c.side), c.open)
            << "shape " << c.shape << " orientation " << c.orientation << " side " << c.side;
    }
    EXPECT_EQ(traffic->CanEnterCell(0, 21, 20, ROAD_NORTH), 0);  // not a road
    // Positions outside the map or its layers give 0 like a closed side, so a caller may ask about
    // a neighbour beyond the edge.
    EXPECT_EQ(traffic->CanEnterCell(0, -1, 20, ROAD_NORTH), 0);
    EXPECT_EQ(traffic->CanEnterCell(0, 20, 256, ROAD_NORTH), 0);
    EXPECT_EQ(traffic->CanEnterCell(16, 20, 20, ROAD_NORTH), 0);
}

TEST_F(RoadTrafficTest, BlockCountsAreKeptPerBlockAndNeverBelowZero)
{
    struct Case {
        int x, y, delta, expected;
    };
    // The rows run in order and add up. A block is 32 x 32 cells, so (10, 10) and (31, 31) share
    // one: 0 - 1 stays 0, + 3 gives 3, - 1 gives 2, - 5 stops at 0. A position off the map returns
    // -1.
    const Case cases[] = {
        {10, 10, -1, 0}, {10, 10, 3, 3}, {31, 31, -1, 2}, {32, 10, 1, 1},
        {10, 10, -5, 0}, {-1, 0, 1, -1}, {0, 256, 1, -1}, {255, 255, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(traffic->AdjustBlockCount(c.x, c.y, c.delta), c.expected) << c.x << "," << c.y;
    // The first index is the block row, the second the column. Block (0, 0) still being 0 shows
    // that column -1 was not counted there, although -1 / 32 truncates to 0.
    EXPECT_EQ(traffic->m_aBlockCount[0][0], 0);
    EXPECT_EQ(traffic->m_aBlockCount[0][1], 1);
    EXPECT_EQ(traffic->m_aBlockCount[7][7], 2);
}

TEST_F(RoadTrafficTest, ClearingARoadCellMakesItsVehiclesLeave)
{
    RoadAlongX(0, 40, 10);
    CStationCar* car = StartCar(20, 10, ROAD_WEST);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(traffic->ActiveCount(), 1u);
    ASSERT_EQ(traffic->GetBlockCount(20, 10), 1);
    // Clearing the cell has to undo all that starting the car did: its place in the active list,
    // its state, its cell and its share of the block count.
    traffic->ClearRoadCell(20, 10, 0);
    EXPECT_EQ(traffic->ActiveCount(), 0u);
    EXPECT_EQ(car->m_iState, ROAD_IDLE);
    EXPECT_EQ(car->m_sCellX, -1);
    EXPECT_EQ(traffic->GetBlockCount(20, 10), 0);
}

TEST_F(RoadTrafficTest, SpawningTrucksWithAFullActiveListTouchesNoTruck)
{
    RoadAlongX(0, 40, 10);
    // Pushes the pooled vehicles straight into the list without starting them. Both pools together
    // make up the 1024 entries at which spawning stops.
    for (CStationCar* car : traffic->m_StationCars)
        traffic->m_Active.push_back(car);
    for (CDeliveryVehicle* truck : traffic->m_DeliveryVehicles)
        traffic->m_Active.push_back(truck);
    ASSERT_EQ(traffic->ActiveCount(), 1024u);
    EXPECT_EQ(traffic->SpawnVehicles({2, 10, 0}, {30, 10, 0}, 5, 4), 0);
    // The lack of room must be noticed before a truck is prepared; one with a route or a state but
    // no place in the active list would not be idle any more.
    for (CDeliveryVehicle* truck : traffic->m_DeliveryVehicles) {
        EXPECT_EQ(truck->m_iState, ROAD_IDLE);
        EXPECT_TRUE(truck->m_Route.empty());
    }
    // Emptying the list by hand is enough here, as none of these vehicles was started or linked
    // into a cell.
    traffic->m_Active.clear();

    EXPECT_EQ(traffic->SpawnVehicles({2, 10, 0}, {30, 10, 0}, 1, 4), 1);
    EXPECT_EQ(traffic->ActiveCount(), 1u);
    auto* truck = static_cast<CDeliveryVehicle*>(traffic->ActiveAt(0));
    EXPECT_EQ(truck->m_iTrips, 4);
    EXPECT_EQ(truck->m_iSheet, ROAD_SHEET_TRUCK_OUT);
    // The route holds both end cells: columns 2 to 30 are 29 steps.
    EXPECT_EQ(truck->m_Route.size(), 29u);
    EXPECT_EQ(traffic->GetBlockCount(2, 10), 1);
    // No road between the two places: nothing starts.
    EXPECT_EQ(traffic->SpawnVehicles({2, 10, 0}, {30, 12, 0}, 3, 4), 0);
}

// The number of random draws SpawnStationCars makes when every position it
// is given lies off the map (one draw per attempt).
int DrawsOfSpawn(CRoadTraffic* traffic, uint32_t value)
{
    // Counts draws without a hook in the generator: after the spawn the next number is noted, then
    // the series is replayed from the same seed until that number comes up. Its index equals the
    // draws used, provided the number does not occur earlier in the series. The result is -1 if 64
    // draws do not reach it.
    SRand(7);
    traffic->SpawnStationCars(value);
    const int next = Rand();
    SRand(7);
    for (int draws = 0; draws < 64; ++draws)
        if (Rand() == next)
            return draws;
    return -1;
}

TEST_F(RoadTrafficTest, StationCarAttemptsGrowWithTheValueFromOneToTwenty)
{
    // Both positions lie off the map, so no car starts and the attempts are the only thing that
    // draws random numbers.
    GetRoadTrafficHooks().getStationCarCells = [](RoadPos* out, int max) {
        EXPECT_EQ(max, 32);
        out[0] = RoadPos{-3, 4, 0};
        out[1] = RoadPos{300, 4, 0};
        return 2;
    };
    struct Case {
        uint32_t value;
        int attempts;
    };
    // The attempts are value / 1000 held between 1 and 20: 999 gives 0, raised to 1, and 25000
    // gives 25, cut to 20. The last value does not fit a signed 32-bit integer and would turn
    // negative if it were treated as one.
    const Case cases[] = {{0, 1}, {999, 1}, {1999, 1}, {2000, 2}, {19999, 19}, {25000, 20}, {4000000000u, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(DrawsOfSpawn(traffic.get(), c.value), c.attempts) << c.value;
    // Without a position to choose from no attempt is made, however high the value.
    GetRoadTrafficHooks().getStationCarCells = [](RoadPos*, int) { return 0; };
    EXPECT_EQ(DrawsOfSpawn(traffic.get(), 25000), 0);
}

TEST_F(RoadTrafficTest, StationCarsStartOnlyOnEmptyStraightRoadsOfQuietBlocks)
{
    RoadAlongX(0, 20, 10);
    Road(21, 10, ROAD_CURVE, 1);
    // Static, so that the hook below can read it without a capture while the test changes it
    // between spawns.
    static RoadPos position;
    GetRoadTrafficHooks().getStationCarCells = [](RoadPos* out, int) {
        out[0] = position;
        return 1;
    };
    position = RoadPos{21, 10, 0};  // a curve
    // A value of 999 means a single attempt, and the hook offers a single cell, so the outcome
    // does not depend on the random series.
    traffic->SpawnStationCars(999);
    EXPECT_EQ(traffic->ActiveCount(), 0u);

    position = RoadPos{5, 10, 0};
    traffic->m_aBlockCount[0][0] = 41;
    traffic->SpawnStationCars(999);
    EXPECT_EQ(traffic->ActiveCount(), 0u);
    // 40 vehicles in the block are still accepted and 41 are not; the new car then brings the
    // count to 41.
    traffic->m_aBlockCount[0][0] = 40;
    traffic->SpawnStationCars(999);
    ASSERT_EQ(traffic->ActiveCount(), 1u);
    EXPECT_EQ(traffic->GetBlockCount(5, 10), 41);
    const CRoadVehicle* car = traffic->ActiveAt(0);
    EXPECT_TRUE(car->m_iSheet == 2 || car->m_iSheet == 3);
    EXPECT_EQ(Cell(5, 10)->m_uCount, 1u);

    // The cell is taken now.
    traffic->SpawnStationCars(999);
    EXPECT_EQ(traffic->ActiveCount(), 1u);
}

// ---- Save section 18 ----

class RoadTrafficSaveTest : public RoadTrafficFixture {
protected:
    // Leaves one car and one truck on the road, in that order, which is also the order of their
    // records. Three steps put them in the middle of their movements, and the flipped phases
    // differ from those of a new manager, so a load that restored nothing would be noticed.
    void SetUp() override
    {
        RoadTrafficFixture::SetUp();
        RoadAlongX(0, 40, 10);
        ASSERT_NE(StartCar(20, 10, ROAD_EAST, 5000), nullptr);
        ASSERT_EQ(traffic->SpawnVehicles({2, 10, 0}, {8, 10, 0}, 1, 4), 1);
        for (int i = 0; i < 3; ++i)
            StepOnce();
        traffic->FlipPhases();
    }
    std::vector<BYTE> Save()
    {
        // The buffer must have exactly the size GetSaveSize reports, since SaveSection refuses a
        // different one.
        std::vector<BYTE> bytes(size_t(traffic->GetSaveSize()));
        EXPECT_EQ(traffic->SaveSection(bytes.data(), bytes.size()), 1);
        return bytes;
    }
};

TEST_F(RoadTrafficSaveTest, WritesTheHeaderAndOneRecordPerActiveVehicle)
{
    // 16 + a car's 160 + a truck's 160 + 6 x 7 route steps.
    ASSERT_EQ(traffic->GetSaveSize(), 16 + 160 + 160 + 42);
    const std::vector<BYTE> bytes = Save();
    // The header holds the version, the size of the whole section and the number of records, then
    // the two phases at bytes 12 and 13.
    EXPECT_EQ(Read32(bytes, 0), 2);
    EXPECT_EQ(Read32(bytes, 4), 378);
    EXPECT_EQ(Read32(bytes, 8), 2);
    EXPECT_EQ(bytes[12], 0);
    EXPECT_EQ(bytes[13], 1);
    EXPECT_EQ(bytes[14], 0);
    EXPECT_EQ(bytes[15], 1);
    EXPECT_EQ(Read32(bytes, 16), 160);
    EXPECT_EQ(Read32(bytes, 20), 0);
    // The truck's record begins at 16 + 160 = 176. Its size includes its route, 160 + 7 x 6 = 202,
    // so a reader can find the next record. The kind follows at offset 4 and the number of route
    // steps at offset 144.
    EXPECT_EQ(Read32(bytes, 176), 202);
    EXPECT_EQ(Read32(bytes, 180), 1);
    EXPECT_EQ(Read32(bytes, 176 + 144), 7);
    // The first route step: x 2, y 10, layer 0.
    EXPECT_EQ(bytes[176 + 160], 2);
    EXPECT_EQ(bytes[176 + 162], 10);
    EXPECT_EQ(bytes[176 + 164], 0);

    // A buffer of another size is refused before anything is written.
    std::vector<BYTE> small(bytes.size() - 1, 0xEE);
    EXPECT_EQ(traffic->SaveSection(small.data(), small.size()), 0);
    EXPECT_EQ(small[0], 0xEE);
}

TEST_F(RoadTrafficSaveTest, ReadsBackWhatItWrote)
{
    const std::vector<BYTE> bytes = Save();
    // Moves the phases away from the saved ones, so that the load has to bring them back.
    traffic->FlipPhases();
    ASSERT_EQ(traffic->LoadSection(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(traffic->ActiveCount(), 2u);
    EXPECT_EQ(traffic->m_abPhase[0], 0);
    EXPECT_EQ(traffic->m_abPhase[1], 1);
    // Saving again compares every stored field at once, without naming them here.
    EXPECT_EQ(Save(), bytes);
    // The vehicles are linked in their cells again and keep moving.
    const CRoadVehicle* car = traffic->ActiveAt(0);
    EXPECT_GE(Cell(car->m_sCellX, car->m_sCellY)->m_uCount, 1u);
    StepOnce();
    EXPECT_EQ(traffic->ActiveCount(), 2u);
}

TEST_F(RoadTrafficSaveTest, RefusesDamagedSectionsAndLeavesNoVehicle)
{
    // Each case changes a fresh copy of this section in one place, so a refusal can be put down to
    // that one change.
    const std::vector<BYTE> good = Save();
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"last record cut short", std::vector<BYTE>(good.begin(), good.end() - 1)});
    cases.push_back({"header only, records counted", std::vector<BYTE>(good.begin(), good.begin() + 16)});
    std::vector<BYTE> b = good;
    b[8] = 200;  // more records than the section holds
    cases.push_back({"record count", b});
    b = good;
    // 200 steps of 6 bytes are 1200 bytes, far more than the 42 that follow the record.
    b[176 + 144] = 200;  // route steps beyond the section
    cases.push_back({"route steps", b});
    b = good;
    b[16 + 12] = 0;  // an idle vehicle
    cases.push_back({"state", b});
    b = good;
    // Offset 100 holds the car's column; the road ends at column 40.
    b[16 + 100] = 60;  // a cell that is no road
    cases.push_back({"cell", b});
    b = good;
    b[16 + 4] = 5;  // a kind that does not exist
    cases.push_back({"kind", b});
    for (const Case& c : cases) {
        // In the cases that damage the truck's record the car's record before it is still good, so
        // a refusal must also take back vehicles already read. The first case starts with the
        // vehicles from SetUp, which have to go as well.
        EXPECT_EQ(traffic->LoadSection(c.bytes.data(), c.bytes.size()), 0) << c.name;
        EXPECT_EQ(traffic->ActiveCount(), 0u) << c.name;
        EXPECT_EQ(traffic->m_aBlockCount[0][0], 0) << c.name;
        for (int x = 0; x <= 40; ++x)
            EXPECT_EQ(Cell(x, 10)->m_uCount, 0u) << c.name;
    }
}

TEST_F(RoadTrafficSaveTest, OtherVersionsAndEmptySectionsLoadAsQuietRoads)
{
    std::vector<BYTE> bytes = Save();
    // Turns version 2 into 3. An unknown version counts as success without vehicles, unlike a
    // damaged section, which returns 0.
    bytes[0] = 3;
    EXPECT_EQ(traffic->LoadSection(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(traffic->ActiveCount(), 0u);
    // With no vehicle active the saved section is the 16-byte header alone. The temporary buffer
    // lives until the call has returned.
    ASSERT_EQ(traffic->LoadSection(Save().data(), 16), 1);
    EXPECT_EQ(traffic->LoadSection(nullptr, 0), 1);
    EXPECT_EQ(traffic->ActiveCount(), 0u);
    // The mirror was rebuilt from the cell map.
    EXPECT_EQ(Cell(40, 10)->m_byKind, 9);
    EXPECT_EQ(Cell(41, 10)->m_byKind, 0);
}

}  // namespace
