// Delivery trucks: the route search, starting on a route and the round
// trips out and back with their stops at both ends.
#include <gtest/gtest.h>

#include <vector>

#include "sim/road_traffic.h"
#include "sim/road_vehicles.h"
#include "tests/sim/road_traffic_fixture.h"

namespace {

using DeliveryTruckTest = RoadTrafficFixture;

// Builds an expected route on layer 0 from x, y pairs, in driving order with both end cells
// included.
std::vector<RoadPos> Route(std::initializer_list<std::pair<int, int>> cells)
{
    std::vector<RoadPos> r;
    for (auto [x, y] : cells)
        r.push_back(RoadPos{int16_t(x), int16_t(y), 0});
    return r;
}

TEST_F(DeliveryTruckTest, FindsTheShortestRoadRouteRoundACorner)
{
    RoadAlongX(10, 14, 10);
    Road(15, 10, ROAD_CURVE, 2);  // west and south
    RoadAlongY(15, 11, 13);
    // Orientation 0 runs north to south, so this cell touches the start without opening towards
    // it. The search must go by how cells join, not by their being neighbours.
    Road(9, 10, ROAD_STRAIGHT, 0);  // next to the start, but not joined to it
    std::vector<RoadPos> route;
    ASSERT_EQ(traffic->FindRoute({10, 10, 0}, {15, 13, 0}, route, 128), 1);
    EXPECT_EQ(route, Route({{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}, {15, 11}, {15, 12}, {15, 13}}));
    // Too far for the limit.
    EXPECT_EQ(traffic->FindRoute({10, 10, 0}, {15, 13, 0}, route, 3), 0);
    EXPECT_TRUE(route.empty());
}

TEST_F(DeliveryTruckTest, EqualRoutesTakeTheNeighbourNearestTheDestinationNorthFirst)
{
    // A ring of road round (11, 11): two routes of four steps from the
    // north-west corner to the south-east one.
    Road(10, 10, ROAD_CURVE, 3);
    Road(11, 10, ROAD_STRAIGHT, 1);
    Road(12, 10, ROAD_CURVE, 2);
    Road(12, 11, ROAD_STRAIGHT, 0);
    Road(12, 12, ROAD_CURVE, 1);
    Road(11, 12, ROAD_STRAIGHT, 1);
    Road(10, 12, ROAD_CURVE, 0);
    Road(10, 11, ROAD_STRAIGHT, 0);
    std::vector<RoadPos> route;
    // The route is traced back from the destination. From (12, 12) the cells to the north and to
    // the west are equally near, and north wins, which leads round by the north-east corner.
    ASSERT_EQ(traffic->FindRoute({10, 10, 0}, {12, 12, 0}, route, 128), 1);
    EXPECT_EQ(route, Route({{10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12}}));
    // In the other direction the tie at (10, 10) is between east and south, and east wins. The
    // truck therefore uses the same cells in reverse.
    ASSERT_EQ(traffic->FindRoute({12, 12, 0}, {10, 10, 0}, route, 128), 1);
    EXPECT_EQ(route, Route({{12, 12}, {12, 11}, {12, 10}, {11, 10}, {10, 10}}));
}

TEST_F(DeliveryTruckTest, OnAGridOfJunctionsTheWalkBackKeepsNearTheDestination)
{
    for (int y = 10; y <= 12; ++y)
        for (int x = 10; x <= 12; ++x)
            Road(x, y, ROAD_CROSSROADS, 0);
    std::vector<RoadPos> route;
    // Every shortest route here has four steps. Going back from (12, 11), the cell (11, 11) is
    // nearer the destination than (12, 10), with squared distances of 2 and 4, so it is taken. At
    // (11, 11) north and west tie again and north wins.
    ASSERT_EQ(traffic->FindRoute({10, 10, 0}, {12, 12, 0}, route, 128), 1);
    EXPECT_EQ(route, Route({{10, 10}, {11, 10}, {11, 11}, {12, 11}, {12, 12}}));
}

TEST_F(DeliveryTruckTest, NoRouteToItselfAcrossLayersOrOffTheRoads)
{
    RoadAlongX(10, 14, 10);
    RoadAlongX(10, 14, 10, 1);
    // The vector starts with a cell in it, so the check for an empty one proves that the failed
    // search cleared it.
    std::vector<RoadPos> route = Route({{1, 1}});
    EXPECT_EQ(traffic->FindRoute({10, 10, 0}, {10, 10, 0}, route, 128), 0);
    EXPECT_TRUE(route.empty());
    // Both layers have road at these places, so it is the change of layer alone that rules the
    // route out.
    EXPECT_EQ(traffic->FindRoute({10, 10, 0}, {14, 10, 1}, route, 128), 0);
    EXPECT_EQ(traffic->FindRoute({10, 10, 0}, {16, 10, 0}, route, 128), 0);
    EXPECT_EQ(traffic->FindRoute({-1, 10, 0}, {14, 10, 0}, route, 128), 0);
}

TEST_F(DeliveryTruckTest, StartingOnARouteChecksItsFirstTwoSteps)
{
    RoadAlongX(10, 14, 10);
    Road(20, 10, ROAD_STRAIGHT, 0);
    Road(21, 10, ROAD_STRAIGHT, 1);
    struct Case {
        const char* name;
        std::vector<RoadPos> route;
        int outbound;
        int expected;
    };
    // A result of 1 means started, -1 that the route or its start cell cannot be used, and 0 that
    // the next cell is closed. Cell (20, 10) runs north to south: as the start of a drive east it
    // gives -1, but as the next cell of a drive west it gives 0.
    const Case cases[] = {
        {"outbound", Route({{10, 10}, {11, 10}, {12, 10}}), 1, 1},
        {"homebound", Route({{10, 10}, {11, 10}, {12, 10}}), 0, 1},
        {"steps not neighbours", Route({{10, 10}, {12, 10}}), 1, -1},
        {"start off the road", Route({{10, 11}, {10, 10}}), 1, -1},
        {"one step only", Route({{10, 10}}), 1, -1},
        {"start closed behind", Route({{20, 10}, {21, 10}}), 1, -1},
        {"next cell closed to it", Route({{21, 10}, {20, 10}}), 1, 0},
    };
    for (const Case& c : cases) {
        auto* truck = static_cast<CDeliveryVehicle*>(traffic->TakeIdleVehicle(ROAD_KIND_TRUCK));
        truck->m_Route = c.route;
        EXPECT_EQ(traffic->StartOnRoute(truck, c.outbound), c.expected) << c.name;
        if (c.expected == 1) {
            EXPECT_EQ(truck->m_iRouteMode, c.outbound ? ROAD_ROUTE_OUTBOUND : ROAD_ROUTE_HOMEBOUND) << c.name;
            EXPECT_EQ(truck->m_iSheet, c.outbound ? 1 : 0) << c.name;
            // A homebound truck keeps the route in its outbound order and walks it from the last
            // index down, so three cells start it at index 2, heading west.
            EXPECT_EQ(truck->m_iRouteIndex, c.outbound ? 0 : 2) << c.name;
            EXPECT_EQ(truck->m_iHeading, c.outbound ? ROAD_EAST : ROAD_WEST) << c.name;
            // A lifetime of -1 stands for no time limit while the truck follows a route.
            EXPECT_EQ(truck->m_iLifetime, -1) << c.name;
            // A started truck is made active and then leaves, so that it is out of the way of the
            // next case on the same cells.
            traffic->AddActive(truck);
            truck->Leave();
        } else {
            EXPECT_EQ(truck->m_iState, ROAD_IDLE) << c.name;
        }
    }
}

TEST_F(DeliveryTruckTest, ATruckDrivesOutAndBackForEachTripAndLeavesAtTheStart)
{
    RoadAlongX(0, 30, 10);
    ASSERT_EQ(traffic->SpawnVehicles({11, 10, 0}, {18, 10, 0}, 1, 2), 1);
    auto* truck = static_cast<CDeliveryVehicle*>(traffic->ActiveAt(0));
    // The mode and sheet are noted at the start and again whenever the mode changes, so the two
    // lists stay in step. The limit of 500 steps ends the loop if the truck never leaves.
    std::vector<int> modes{truck->m_iRouteMode};
    std::vector<int> sheets{truck->m_iSheet};
    int steps = 0;
    while (truck->m_iState != ROAD_IDLE && steps < 500) {
        StepOnce();
        ++steps;
        if (truck->m_iRouteMode != modes.back()) {
            modes.push_back(truck->m_iRouteMode);
            sheets.push_back(truck->m_iSheet);
            // A parked truck has no part linked into any road cell, so others can pass, yet the
            // block on its start cell stays at 1 until all its trips are done.
            if (truck->IsParked()) {
                EXPECT_EQ(truck->m_iLinkCount, 0);
                EXPECT_EQ(traffic->GetBlockCount(11, 10), 1);
                for (int x = 0; x <= 30; ++x)
                    EXPECT_EQ(Cell(x, 10)->m_uCount, 0u);
                EXPECT_EQ(truck->m_sCellX, truck->m_iRouteMode == ROAD_ROUTE_PARKED_END ? 18 : 11);
            }
        }
    }
    // Two trips: out, park, back, park, out, park, back, park, gone.
    EXPECT_EQ(modes, (std::vector<int>{1, 4, 2, 3, 1, 4, 2, 3, 0}));
    // The sheet changes as a drive begins, 1 for out and 0 for back, and keeps its value through
    // the stop that follows.
    EXPECT_EQ(sheets, (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(truck->m_iState, ROAD_IDLE);
    EXPECT_TRUE(truck->m_Route.empty());
    EXPECT_EQ(traffic->ActiveCount(), 0u);
    EXPECT_EQ(traffic->GetBlockCount(11, 10), 0);
}

TEST_F(DeliveryTruckTest, ATruckWhoseWayBackIsBlockedWaitsAtTheEndAndTriesAgain)
{
    RoadAlongX(0, 30, 10);
    ASSERT_EQ(traffic->SpawnVehicles({11, 10, 0}, {18, 10, 0}, 1, 4), 1);
    auto* truck = static_cast<CDeliveryVehicle*>(traffic->ActiveAt(0));
    for (int i = 0; i < 200 && truck->m_iRouteMode != ROAD_ROUTE_PARKED_END; ++i)
        StepOnce();
    ASSERT_EQ(truck->m_iRouteMode, ROAD_ROUTE_PARKED_END);
    Road(17, 10, ROAD_STRAIGHT, 0);  // turned across: closed to the truck
    for (int i = 0; i < 6; ++i) {
        StepOnce();
        EXPECT_EQ(truck->m_iRouteMode, ROAD_ROUTE_PARKED_END);
    }
    // The timer is held at 1 while the way is closed, so each step tries again at once. The failed
    // tries use up no trips: the count is still 4.
    EXPECT_EQ(truck->m_iParkTimer, 1);
    EXPECT_EQ(truck->m_iTrips, 4);
    Road(17, 10, ROAD_STRAIGHT, 1);
    StepOnce();
    EXPECT_EQ(truck->m_iRouteMode, ROAD_ROUTE_HOMEBOUND);
    EXPECT_EQ(truck->m_sCellX, 18);
}

TEST_F(DeliveryTruckTest, ATruckWhoseRoadIsRemovedLeavesAndOneCutOffWandersOnWithoutItsRoute)
{
    RoadAlongX(0, 30, 10);
    ASSERT_EQ(traffic->SpawnVehicles({5, 10, 0}, {25, 10, 0}, 2, 4), 2);
    auto* first = static_cast<CDeliveryVehicle*>(traffic->ActiveAt(0));
    auto* second = static_cast<CDeliveryVehicle*>(traffic->ActiveAt(1));
    // Removing the cell both trucks were started from takes them off the road within this call,
    // with no step needed.
    traffic->ClearRoadCell(5, 10, 0);
    EXPECT_EQ(first->m_iState, ROAD_IDLE);
    EXPECT_EQ(second->m_iState, ROAD_IDLE);
    EXPECT_EQ(traffic->ActiveCount(), 0u);

    RoadAlongX(0, 30, 10);
    ASSERT_EQ(traffic->SpawnVehicles({5, 10, 0}, {25, 10, 0}, 1, 4), 1);
    auto* truck = static_cast<CDeliveryVehicle*>(traffic->ActiveAt(0));
    // The road ends ahead of it: it drops the route and turns back.
    traffic->ClearRoadCell(9, 10, 0);
    // The loop stops at the very step that drops the route, so the lifetime is read before it can
    // count down.
    for (int i = 0; i < 16 && truck->m_iRouteMode != ROAD_ROUTE_NONE; ++i)
        StepOnce();
    EXPECT_EQ(truck->m_iRouteMode, ROAD_ROUTE_NONE);
    EXPECT_EQ(truck->m_iState, ROAD_MOVING);
    EXPECT_EQ(truck->m_iHeading, ROAD_WEST);
    // Without a route the truck gets a finite lifetime in place of -1, so its wandering comes to
    // an end.
    EXPECT_EQ(truck->m_iLifetime, 480);
}

// A vehicle held behind another part in its cell (state 3): a car's step
// ends there, its tail standing where it was; a truck on its route goes
// on with its tail, which runs its steps and leaves the cell behind.
TEST_F(DeliveryTruckTest, AHeldTruckBringsItsTailOnWhereACarsTailStands)
{
    RoadAlongX(0, 30, 10);
    const struct {
        const char* name;
        bool truck;
        bool tailMoves;
    } cases[] = {{"truck on its route", true, true}, {"station car", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRoadVehicle* v = nullptr;
        if (c.truck) {
            ASSERT_EQ(traffic->SpawnVehicles({11, 10, 0}, {25, 10, 0}, 1, 4), 1);
            v = traffic->ActiveAt(0);
        } else {
            v = StartCar(11, 10, ROAD_EAST, 1000000);
            ASSERT_NE(v, nullptr);
        }
        // Drives until the front has entered cell 12 while the tail is still in cell 11, the one
        // moment when the vehicle holds two links.
        for (int i = 0; i < 40 && v->m_sCellX != 12; ++i)
            ASSERT_EQ(v->Update(1), 1);
        ASSERT_EQ(v->m_sCellX, 12);
        ASSERT_EQ(v->m_iLinkCount, 2);
        // The two links take turns as the front, so the index is masked to 0 or 1 and the other
        // link is the tail.
        RoadLink& front = v->m_aLink[v->m_iFrontLink & 1];
        RoadLink& tail = v->m_aLink[(v->m_iFrontLink + 1) & 1];
        ASSERT_EQ(tail.m_sX, 11);
        // Another vehicle's part one step ahead of the front's next step.
        CStationCar* other = traffic->m_StationCars[5];
        RoadLink& block = other->m_aLink[0];
        // Copying the front's link puts the obstacle in the same cell on the same course. If the
        // front is at step s, its next is s + 1 and the obstacle stands at s + 2.
        block = front;
        block.m_byStep = int8_t(front.m_byStep + 2);
        // The copy still names the tested vehicle as its owner, so it must be given another one to
        // count as a foreign part.
        block.m_pVehicle = other;
        traffic->LinkAtTail(&block);
        const int frontStep = front.m_byStep, tailStep = tail.m_byStep;

        ASSERT_EQ(v->Update(1), 1);
        EXPECT_EQ(v->m_iState, ROAD_HELD);
        EXPECT_EQ(front.m_byStep, frontStep);
        // One update either moves the truck's tail one step or, if that was its last step in the
        // cell, removes its link, so both outcomes are accepted.
        if (c.tailMoves)
            EXPECT_TRUE(v->m_iLinkCount == 1 || tail.m_byStep == tailStep + 1) << int(tail.m_byStep);
        else
            EXPECT_EQ(tail.m_byStep, tailStep);
        for (int i = 0; i < 8; ++i)
            v->Update(1);
        // After eight more updates the truck's tail has left cell 11 and freed it. The car still
        // holds both cells for as long as its front is held.
        EXPECT_EQ(v->m_iLinkCount, c.tailMoves ? 1 : 2);
        EXPECT_EQ(Cell(11, 10)->m_uCount, c.tailMoves ? 0u : 1u);

        // The obstacle is taken out by hand, since no vehicle is driving it, and the tested
        // vehicle leaves too. The second case needs the same road empty.
        traffic->Unlink(&block);
        v->Leave();
    }
}

}  // namespace
