// Station cars: placing, moving cell by cell with their two links, their
// lifetime, choosing their way, being held and waiting, and leaving the
// world.
#include <gtest/gtest.h>

#include "sim/road_traffic.h"
#include "sim/road_traffic_draw.h"
#include "sim/road_vehicles.h"
#include "tests/sim/road_traffic_fixture.h"

namespace {

using RoadVehicleTest = RoadTrafficFixture;

TEST_F(RoadVehicleTest, StationCarLifetimeGrowsWithTheStationValueUpToThirtyOneThousand)
{
    RoadAlongX(0, 20, 10);
    struct Case {
        uint32_t value;
        int low, high;
    };
    const Case cases[] = {{0, 1920, 5760}, {999, 1920, 5760}, {7000, 5280, 9120}, {40000, 16800, 20640}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SRand(seed);
            auto* car = static_cast<CStationCar*>(traffic->TakeIdleVehicle(ROAD_KIND_STATION_CAR));
            ASSERT_EQ(car->Start(Cell(10, 10), c.value), 1);
            EXPECT_GE(car->m_iLifetime, c.low) << c.value;
            EXPECT_LE(car->m_iLifetime, c.high) << c.value;
            EXPECT_TRUE(car->m_iSheet == 2 || car->m_iSheet == 3);
            traffic->AddActive(car);
            car->Leave();
        }
    }
}

TEST_F(RoadVehicleTest, PlacingNeedsAStraightRoadWhoseNextCellTakesTheCar)
{
    Road(10, 10, ROAD_STRAIGHT, 1);  // a lone cell: neither neighbour is a road
    Road(12, 12, ROAD_CURVE, 0);
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SRand(seed);
        auto* car = static_cast<CStationCar*>(traffic->TakeIdleVehicle(ROAD_KIND_STATION_CAR));
        EXPECT_EQ(car->Start(Cell(10, 10), 0), 0);
        EXPECT_EQ(car->Start(Cell(12, 12), 0), 0);
        EXPECT_EQ(car->m_iState, ROAD_IDLE);
        EXPECT_EQ(Cell(10, 10)->m_uCount, 0u);
    }
    EXPECT_EQ(traffic->GetBlockCount(10, 10), 0);
}

TEST_F(RoadVehicleTest, ACarPassesIntoTheNextCellWithItsTailBehindForOneStep)
{
    RoadAlongX(0, 40, 10);
    CStationCar* car = StartCar(20, 10, ROAD_EAST);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->m_aLink[0].m_byStep, 2);
    EXPECT_EQ(car->m_aLink[0].m_bySteps, 6);
    StepOnce();
    StepOnce();
    EXPECT_EQ(car->m_iLinkCount, 1);
    StepOnce();  // step 5 of 6: the front moves into the next cell
    EXPECT_EQ(car->m_iLinkCount, 2);
    EXPECT_EQ(car->m_iFrontLink, 1);
    EXPECT_EQ(car->m_sCellX, 21);
    EXPECT_EQ(car->m_aLink[1].m_byStep, 1);
    EXPECT_EQ(car->m_aLink[1].m_bySteps, 6);
    EXPECT_EQ(car->m_aLink[0].m_byStep, 5);
    EXPECT_EQ(Cell(20, 10)->m_uCount, 1u);
    EXPECT_EQ(Cell(21, 10)->m_uCount, 1u);
    StepOnce();  // the tail has run its steps
    EXPECT_EQ(car->m_iLinkCount, 1);
    EXPECT_EQ(Cell(20, 10)->m_uCount, 0u);
    EXPECT_EQ(car->m_aLink[1].m_byStep, 2);
    EXPECT_EQ(traffic->GetBlockCount(21, 10), 1);
}

TEST_F(RoadVehicleTest, TheTailOfACarTurningLeftStaysOneStepLonger)
{
    // East along row 10, then a curve that turns the car left (north).
    RoadAlongX(10, 24, 10);
    Road(25, 10, ROAD_CURVE, 1);
    RoadAlongY(25, 0, 9);
    CStationCar* car = StartCar(23, 10, ROAD_EAST);
    ASSERT_NE(car, nullptr);
    for (int i = 0; i < 7; ++i)
        StepOnce();
    ASSERT_EQ(car->m_sCellX, 25);
    EXPECT_EQ(car->m_iTurn, ROAD_TURN_LEFT);
    EXPECT_EQ(car->m_iExitHeading, ROAD_NORTH);
    const RoadLink& tail = car->m_aLink[1 - car->m_iFrontLink];
    StepOnce();
    ASSERT_EQ(car->m_iLinkCount, 2);
    EXPECT_EQ(tail.m_byStep, 6);
    EXPECT_EQ(tail.m_bySteps, 7);
    // Drawn with the extra step's sprite of the eastward run.
    EXPECT_EQ(traffic->ChooseSprite(Cell(24, 10), &tail), 20);
    StepOnce();
    EXPECT_EQ(car->m_iLinkCount, 1);
    EXPECT_EQ(Cell(24, 10)->m_uCount, 0u);
}

TEST_F(RoadVehicleTest, ARearCarIsHeldOnlyRightBehindOneMakingTheSameTurn)
{
    Road(30, 30, ROAD_CROSSROADS, 0);
    auto* rear = traffic->m_StationCars[0];
    auto* other = traffic->m_StationCars[1];
    auto put = [&](CRoadVehicle* v, int heading, int exitHeading, int turn, int step) {
        RoadLink& l = v->m_aLink[0];
        l = RoadLink{};
        l.m_byStep = int8_t(step);
        l.m_bySteps = 6;
        l.m_byHeading = int8_t(heading);
        l.m_byExitHeading = int8_t(exitHeading);
        l.m_iTurn = turn;
        l.m_sX = l.m_sY = 30;
        l.m_pVehicle = v;
        traffic->LinkAtTail(&l);
    };
    struct Case {
        const char* name;
        int heading, exitHeading, turn, step;
        int advance;
    };
    // The rear car heads east, goes straight and is at step 2.
    const Case cases[] = {
        {"one step ahead, same turn", ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT, 3, 0},
        {"two steps ahead", ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT, 4, 1},
        {"one step ahead, turning", ROAD_EAST, ROAD_NORTH, ROAD_TURN_LEFT, 3, 1},
        {"crossing into the same exit", ROAD_SOUTH, ROAD_EAST, ROAD_TURN_LEFT, 3, 0},
        {"crossing, not far in yet", ROAD_SOUTH, ROAD_EAST, ROAD_TURN_LEFT, 2, 1},
        {"crossing to another exit", ROAD_SOUTH, ROAD_SOUTH, ROAD_TURN_STRAIGHT, 4, 1},
    };
    for (const Case& c : cases) {
        put(rear, ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT, 2);
        put(other, c.heading, c.exitHeading, c.turn, c.step);
        EXPECT_EQ(rear->CanAdvance(&rear->m_aLink[0]), c.advance) << c.name;
        traffic->Unlink(&rear->m_aLink[0]);
        traffic->Unlink(&other->m_aLink[0]);
    }
    put(rear, ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT, 2);
    EXPECT_EQ(rear->CanAdvance(&rear->m_aLink[0]), 1);  // alone in its cell
    traffic->Unlink(&rear->m_aLink[0]);
}

// A car lives longer in busy places: every fourth cell it enters adds the
// average of the four cells' demand to its lifetime.
TEST_F(RoadVehicleTest, EveryFourthCellAddsTheAverageDemandToTheLifetime)
{
    RoadAlongX(0, 60, 10);
    g_EconomyIndex = 37;
    ASSERT_EQ(CRoadVehicle::CellDemand(24, 10), 37) << "on an empty map the demand is the economy index";
    CStationCar* car = StartCar(20, 10, ROAD_EAST);
    ASSERT_NE(car, nullptr);
    int cells = 0, steps = 0, x = car->m_sCellX;
    int32_t lifetime = car->m_iLifetime;
    while (cells < 8 && steps < 100) {
        StepOnce();
        ++steps;
        --lifetime;
        if (car->m_sCellX != x) {
            x = car->m_sCellX;
            ++cells;
            if (cells % 4 == 0)
                lifetime += 37;
            EXPECT_EQ(car->m_iSampleCount, cells % 4) << "cell " << cells;
        }
        ASSERT_EQ(car->m_iLifetime, lifetime) << "step " << steps;
    }
    EXPECT_EQ(cells, 8);
}

// Before a junction a car picks the exit whose next cell holds the fewest
// cars going its way, whichever order it happens to look at the exits in.
TEST_F(RoadVehicleTest, BeforeACrossroadsACarPicksTheLeastCrowdedWayOn)
{
    RoadAlongX(10, 24, 10);
    Road(25, 10, ROAD_CROSSROADS, 0);
    RoadAlongX(26, 40, 10);
    RoadAlongY(25, 0, 9);
    RoadAlongY(25, 11, 20);
    // Cars already in the cells after the junction: two going on east, one
    // going north.
    ASSERT_NE(StartCar(26, 10, ROAD_EAST), nullptr);
    ASSERT_NE(StartCar(26, 10, ROAD_EAST), nullptr);
    ASSERT_NE(StartCar(25, 9, ROAD_NORTH), nullptr);
    const struct {
        int southCars;  // cars going south in the cell after the right turn
        int heading, turn;
    } cases[] = {
        {0, ROAD_SOUTH, ROAD_TURN_RIGHT},
        {2, ROAD_NORTH, ROAD_TURN_LEFT},
    };
    int started = 0;
    for (const auto& c : cases) {
        for (; started < c.southCars; ++started)
            ASSERT_NE(StartCar(25, 11, ROAD_SOUTH), nullptr);
        for (unsigned seed = 1; seed <= 24; ++seed) {
            CStationCar* car = StartCar(24, 10, ROAD_EAST);
            ASSERT_NE(car, nullptr);
            SRand(seed);
            EXPECT_EQ(car->ChooseNextExit(), 1);
            EXPECT_EQ(car->m_iNextHeading, c.heading) << "seed " << seed << ", " << c.southCars << " south";
            EXPECT_EQ(car->m_iNextTurn, c.turn) << "seed " << seed;
            car->Leave();
        }
    }
}

// A car heading east on row 10 towards the cell at x = 25.
class RoadVehicleWaitTest : public RoadTrafficFixture {
protected:
    CStationCar* CarBefore(int shape)
    {
        RoadAlongX(10, 24, 10);
        Road(25, 10, shape, 0);  // crossroads, or a crossing of east-west road
        RoadAlongX(26, 40, 10);
        CStationCar* car = StartCar(23, 10, ROAD_EAST, 40000);
        EXPECT_NE(car, nullptr);
        return car;
    }
    // Steps until the car waits at the end of its cell (at most 20).
    void StepUntilWaiting(CRoadVehicle* car, bool closeCrossing = false)
    {
        for (int i = 0; i < 20 && car->m_iState != ROAD_WAITING; ++i) {
            if (closeCrossing)
                Cell(25, 10)->m_byCrossingState = 54;
            StepOnce();
        }
    }
};

TEST_F(RoadVehicleWaitTest, ACarAtARedJunctionGoesInAfterFortyOneSteps)
{
    CStationCar* car = CarBefore(ROAD_CROSSROADS);
    ASSERT_EQ(traffic->m_abPhase[ROAD_EAST], 0);  // eastward traffic waits
    StepUntilWaiting(car);
    ASSERT_EQ(car->m_iState, ROAD_WAITING);
    EXPECT_EQ(car->m_sCellX, 24);
    for (int i = 0; i < 40; ++i)
        StepOnce();
    EXPECT_EQ(car->m_iState, ROAD_WAITING);
    EXPECT_EQ(car->m_iWait, 40);
    StepOnce();
    EXPECT_EQ(car->m_iState, ROAD_MOVING);
    EXPECT_EQ(car->m_sCellX, 24);
    StepOnce();
    EXPECT_EQ(car->m_sCellX, 25);
}

TEST_F(RoadVehicleWaitTest, AGreenJunctionLetsTheCarStraightIn)
{
    CStationCar* car = CarBefore(ROAD_CROSSROADS);
    traffic->FlipPhases();
    for (int i = 0; i < 8; ++i)
        StepOnce();
    EXPECT_EQ(car->m_sCellX, 25);
    EXPECT_EQ(car->m_iWait, 0);
}

TEST_F(RoadVehicleWaitTest, ACarWaitsAtAClosedCrossingUntilItOpens)
{
    CStationCar* car = CarBefore(52);
    ASSERT_EQ(Cell(25, 10)->m_bCrossing, 1);
    StepUntilWaiting(car, true);
    ASSERT_EQ(car->m_iState, ROAD_WAITING);
    for (int i = 0; i < 60; ++i) {
        Cell(25, 10)->m_byCrossingState = 54;
        StepOnce();
    }
    EXPECT_EQ(car->m_sCellX, 24);
    EXPECT_EQ(car->m_iState, ROAD_WAITING);
    StepOnce();  // nobody closed it for this step
    StepOnce();
    EXPECT_EQ(car->m_sCellX, 25);
}

TEST_F(RoadVehicleWaitTest, AfterFourHundredEightyStepsOfWaitingACarOutOfSightVanishes)
{
    CStationCar* car = CarBefore(52);
    StepUntilWaiting(car, true);
    for (int i = 0; i < 480; ++i) {
        Cell(25, 10)->m_byCrossingState = 54;
        StepOnce();
    }
    EXPECT_EQ(car->m_iState, ROAD_WAITING);
    EXPECT_EQ(traffic->ActiveCount(), 1u);
    int steps = 0;
    while (car->m_iState != ROAD_IDLE && steps < 20000) {
        Cell(25, 10)->m_byCrossingState = 54;
        StepOnce();
        ++steps;
    }
    EXPECT_EQ(car->m_iState, ROAD_IDLE);
    EXPECT_EQ(traffic->ActiveCount(), 0u);
    EXPECT_EQ(traffic->GetBlockCount(24, 10), 0);
    EXPECT_EQ(Cell(24, 10)->m_uCount, 0u);
}

TEST_F(RoadVehicleTest, ACarAtADeadEndTurnsAroundAndASpentLifetimeEndsItOutOfSight)
{
    RoadAlongX(10, 14, 10);
    CStationCar* car = StartCar(12, 10, ROAD_EAST);
    ASSERT_NE(car, nullptr);
    for (int i = 0; i < 12; ++i)
        StepOnce();
    EXPECT_EQ(car->m_iState, ROAD_MOVING);
    EXPECT_EQ(car->m_iHeading, ROAD_WEST);
    car->m_iLifetime = 1;
    StepOnce();
    EXPECT_EQ(car->m_iState, ROAD_IDLE);
    EXPECT_EQ(traffic->ActiveCount(), 0u);
}

}  // namespace
