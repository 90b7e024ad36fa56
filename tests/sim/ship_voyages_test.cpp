// The ships' movement and voyages: a straight leg and a turn in steps, the
// footprint and probe at the map's edge, the container ship's call at a
// port from its approach planning to its way home, a port it cannot reach,
// a port removed under it, and the excursion ship's launch, anchoring and leaving, never in sight.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mapview/map_view.h"
#include "tests/sim/ship_fixture.h"
#include "world/material_handling.h"

namespace {

class ShipVoyageTest : public ShipFixture {
protected:
    // Steps the manager one 30,000-ms quantum at a time until `done` or
    // `limit` steps; returns the steps taken.
    template <typename Done>
    int StepUntil(Done done, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            ships->Step(SHIP_STEP_MS);
            if (done())
                return i;
        }
        return -1;
    }
    // Ports on a coast at the top of the map: dry rows 0..20.
    void NorthCoast() { Dry(0, 0, 255, 20); }
    int GetPileAmountAt(int x, int y) { return GetPileAmount(map->Cell(SHIP_LAYER, x, y)); }
    void Pile(int x, int y, int units)
    {
        BYTE* c = map->Cell(SHIP_LAYER, x, y);
        c[0] = CELL_PORT;
        c[1] = BYTE(1 + units);
    }
};

// With a map view in place (its shown page area set by hand), restored
// afterwards.
class ShipSightTest : public ShipVoyageTest {
protected:
    void SetUp() override
    {
        ShipVoyageTest::SetUp();
        savedView = g_MapView;
        g_MapView = &view;
    }
    void TearDown() override
    {
        g_MapView = savedView;
        ShipVoyageTest::TearDown();
    }
    void Show(int left, int top, int right, int bottom)
    {
        view.m_MainView.viewLeft = left;
        view.m_MainView.viewTop = top;
        view.m_MainView.viewRight = right;
        view.m_MainView.viewBottom = bottom;
    }

    CMapView view;
    CMapView* savedView = nullptr;
};

}  // namespace

TEST_F(ShipVoyageTest, AStraightLegOfOneCellTakesSixtyFourStepsAndLooksToItsEnd)
{
    CContainerShip& ship = Container();
    ship.m_vPath = {MakeShipCellPoint(10, 50), MakeShipCellPoint(11, 50)};
    ship.m_iState = SHIP_FOLLOWING;
    ship.m_bOutbound = 1;
    ship.UpdateScreenFromPoint(ship.m_vPath[0]);
    ship.m_vPos[0] = ship.m_vPath[0].x;
    ship.m_vPos[2] = ship.m_vPath[0].y;
    ship.SetCellFromPosition();
    ASSERT_EQ(ship.Update(1), 1);
    EXPECT_FLOAT_EQ(ship.m_vLookAhead[0], 368.0f);  // the segment's end from the first step
    EXPECT_FLOAT_EQ(ship.m_vLookAhead[2], -1616.0f);
    EXPECT_FLOAT_EQ(ship.m_vPos[0], 336.5f);
    for (int i = 2; i <= 63; ++i)
        ASSERT_EQ(ship.Update(1), 1);
    EXPECT_EQ(ship.m_iState, SHIP_FOLLOWING);
    EXPECT_EQ(ship.m_iPathIndex, 0);
    ASSERT_EQ(ship.Update(1), 1);
    // At the end of an outbound path the container ship starts docking.
    EXPECT_EQ(ship.m_iState, SHIP_DOCKING);
    EXPECT_EQ(ship.m_iPathIndex, 1);
    EXPECT_EQ(ship.m_sCellX, 11);
    // Its footprint is linked around its cell.
    EXPECT_EQ(ships->CellHasShips(10, 49), 1);
    EXPECT_EQ(ships->CellHasShips(12, 51), 1);
    EXPECT_EQ(ships->CellHasShips(13, 50), 0);
}

TEST_F(ShipVoyageTest, AHalfTurnTakesAbout400StepsForTheContainerShipAnd800ForTheExcursionShip)
{
    const struct {
        int kind;
        int steps;
    } cases[] = {{SHIP_KIND_CONTAINER, 401}, {SHIP_KIND_EXCURSION, 803}};
    for (const auto& c : cases) {
        CMapObject& ship = *ships->PoolShip(c.kind);
        ship.m_iState = SHIP_TURNING;
        ship.m_fT = 0.0f;
        for (int r = 0; r < 4; ++r) {
            ship.m_afHeading[r] = 0.0f;
            ship.m_afTargetHeading[r] = 3.14159265f;
        }
        int steps = 0;
        while (ship.m_iState == SHIP_TURNING && steps < 2000) {
            ship.TurnToHeading(1, 0);
            ++steps;
        }
        EXPECT_NEAR(steps, c.steps, 3) << c.kind;
        EXPECT_NEAR(ship.m_afHeading[0], 3.14159265f, 0.001f);
    }
}

TEST_F(ShipVoyageTest, AtTheMapsEdgeOnlyCellsOnTheMapAreLinkedAndProbesOffItAreFree)
{
    CShip& ship = Excursion();
    ship.LinkFootprint(PackShipCell(0, 0));
    EXPECT_EQ(ship.m_iNodeCount, 25);
    int linked = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            linked += ships->GridCell(x, y).m_byNodes;
    EXPECT_EQ(linked, 9);
    ship.UnlinkFootprint();
    EXPECT_EQ(ships->GridCell(0, 0).m_byNodes, 0);
    EXPECT_EQ(ships->GridCell(0, 0).m_pHead, nullptr);

    const float offMap[3] = {-5.0f, 0.0f, -100.0f};
    const float beyond[3] = {8200.0f, 0.0f, -100.0f};
    EXPECT_EQ(ship.ProbeCell(offMap, 1), 0);
    EXPECT_EQ(ship.ProbeCell(beyond, 1), 0);
    Dry(3, 3, 3, 3);
    const float dry[3] = {3 * 32 + 16.0f, 0.0f, -(3 * 32 + 16.0f)};
    EXPECT_EQ(ship.ProbeCell(dry, 1), SHIP_CELL_LAND);
    // Another voyage's ship in the cell adds its bit for a probe that asks.
    CContainerShip& other = Container();
    other.m_iSerial = 9;
    other.LinkFootprint(PackShipCell(6, 6));
    const float shipCell[3] = {6 * 32 + 16.0f, 0.0f, -(6 * 32 + 16.0f)};
    EXPECT_EQ(ship.ProbeCell(shipCell, 1), SHIP_PROBE_OTHER_SHIP);
    EXPECT_EQ(ship.ProbeCell(shipCell, 0), 0);
    EXPECT_EQ(ship.FindBlockingShip(PackShipCell(8, 8)), &other);
    EXPECT_EQ(ship.FindBlockingShip(PackShipCell(10, 10)), nullptr);
    other.UnlinkFootprint();
}

TEST_F(ShipVoyageTest, ThePortGeometryByDirection)
{
    const struct {
        int direction;
        int dockX, dockY, approachX, approachY;
    } cases[] = {
        {0, 49, 51, 49, 52},
        {1, 51, 47, 52, 47},  // berth (+1, -3), then one cell east
        {2, 47, 48, 47, 47},
        {3, 48, 49, 47, 49},
    };
    for (const auto& c : cases) {
        CContainerShip& ship = Container();
        ShipPortRecord port{50, 50, 0, uint8_t(c.direction), 1, 0, 0};
        ASSERT_EQ(ship.ToPort(3, port), 1) << c.direction;
        EXPECT_EQ(ship.DockCell(), PackShipCell(c.dockX, c.dockY)) << c.direction;
        EXPECT_EQ(ship.ApproachCell(), PackShipCell(c.approachX, c.approachY)) << c.direction;
        EXPECT_EQ(ship.m_iState, SHIP_PLANNING);
        EXPECT_EQ(ship.m_sContainers, 4);
        EXPECT_EQ(ship.m_iHandleTimer, 60);
        ship.Deactivate();
        ship.ResetState();
    }
    // No free water around the approach cell: the call is refused.
    ships->OnCellObjectAdded(SHIP_LAYER, 48, 53);
    ShipPortRecord port{50, 50, 0, 0, 0, 0, 0};
    EXPECT_EQ(Container().ToPort(3, port), 0);
}

TEST_F(ShipVoyageTest, TheContainerShipCallsAtThePortUnloadsFourContainersAndGoesHome)
{
    NorthCoast();
    PutPort(60, 20, 0);
    Pile(60, 19, 0);
    Pile(59, 19, 0);
    ships->HourlySchedule(2, 10);
    CContainerShip& ship = Container();
    ASSERT_EQ(ship.m_iState, SHIP_PLANNING);
    ASSERT_EQ(ships->m_vActive.size(), 1u);
    EXPECT_EQ(ship.m_sContainers, 4);

    // Four map sides, sixty steps apart; the west edge is the nearest.
    EXPECT_EQ(StepUntil([&] { return ship.m_iState != SHIP_PLANNING; }, 1000), 240);
    EXPECT_EQ(ship.m_iState, SHIP_FOLLOWING);
    EXPECT_EQ(ship.m_iHomeCell, int32_t(PackShipCell(0, 22)));
    EXPECT_EQ(ship.m_sCellX, 0);
    EXPECT_EQ(ship.m_sCellY, 22);

    // 59 cells of 32 units at half a unit a step.
    EXPECT_NEAR(StepUntil([&] { return ship.m_iState != SHIP_FOLLOWING; }, 10000), 3776, 2);
    EXPECT_EQ(ship.m_iState, SHIP_DOCKING);
    EXPECT_EQ(ship.Cell(), PackShipCell(59, 22));

    // Turned alongside and slid into the berth, then unloading.
    ASSERT_GT(StepUntil([&] { return ship.m_iState != SHIP_DOCKING; }, 2000), 0);
    EXPECT_EQ(ship.m_iState, SHIP_UNLOADING);
    EXPECT_EQ(ship.Cell(), PackShipCell(59, 21));
    // One container every 61 steps.
    std::vector<int> at;
    int steps = 0;
    for (int left = 4; ship.m_iState == SHIP_UNLOADING && steps < 1000; ++steps) {
        ships->Step(SHIP_STEP_MS);
        if (ship.m_sContainers < left) {
            at.push_back(steps + 1);
            left = ship.m_sContainers;
        }
    }
    EXPECT_EQ(at, (std::vector<int>{61, 122, 183, 244}));
    EXPECT_EQ(ship.m_iState, SHIP_UNDOCKING);
    EXPECT_EQ(GetPileAmountAt(60, 19) + GetPileAmountAt(59, 19), 4);
    // The piles took all four: the next call unloads again.
    EXPECT_EQ(ships->m_vPorts[0].cargo, 1);

    // Out to the approach cell, turned for home, and home along the route.
    ASSERT_GT(StepUntil([&] { return ship.m_iState == SHIP_FOLLOWING; }, 2000), 0);
    EXPECT_EQ(ship.m_bOutbound, 0);
    EXPECT_EQ(ship.Cell(), PackShipCell(59, 22));
    ASSERT_GT(StepUntil([&] { return ship.m_iState == SHIP_IDLE; }, 10000), 0);
    EXPECT_TRUE(ships->m_vActive.empty());
    EXPECT_EQ(ships->CellHasShips(0, 22), 0);
    EXPECT_EQ(ships->CellHasShips(59, 22), 0);
}

// The ship's section written at any moment of a call loads back, and the
// call goes on from it: docking, unloading and undocking follow a short
// path of their own while the voyage's path index stays where the voyage
// ended.
TEST_F(ShipVoyageTest, TheContainerShipsRecordLoadsBackThroughoutItsCall)
{
    NorthCoast();
    // A basin walled to the west, the east and most of the south: the way
    // in goes round the walls, a path with corners.
    Dry(30, 21, 31, 62);
    Dry(90, 21, 91, 62);
    Dry(30, 61, 75, 62);
    PutPort(60, 20, 0);
    Pile(60, 19, 0);
    Pile(59, 19, 0);
    ships->HourlySchedule(2, 10);
    CContainerShip& ship = Container();
    ASSERT_EQ(ship.m_iState, SHIP_PLANNING);
    std::vector<int> states;
    std::vector<BYTE> payload;
    int steps = 0;
    for (; ship.m_iState != SHIP_IDLE && steps < 40000; ++steps) {
        if (states.empty() || states.back() != ship.m_iState) {
            states.push_back(ship.m_iState);
            payload.resize(size_t(ships->GetSaveSize()));
            ASSERT_EQ(ships->SaveSection(payload.data(), int64_t(payload.size())), 1);
            ASSERT_EQ(ships->LoadSection(payload.data(), int64_t(payload.size())), 1)
                << "state " << ship.m_iState << ", path index " << ship.m_iPathIndex << " of "
                << ship.m_vPath.size() << " points";
            ASSERT_EQ(ships->m_vActive.size(), 1u);
        }
        ships->Step(SHIP_STEP_MS);
    }
    EXPECT_EQ(ship.m_iState, SHIP_IDLE) << "home after " << steps << " steps";
    EXPECT_EQ(states, (std::vector<int>{SHIP_PLANNING, SHIP_FOLLOWING, SHIP_DOCKING, SHIP_UNLOADING, SHIP_UNDOCKING,
                                        SHIP_FOLLOWING}));
    EXPECT_EQ(GetPileAmountAt(60, 19) + GetPileAmountAt(59, 19), 4);
}

TEST_F(ShipVoyageTest, APortInALakeIsMarkedUnreachableAndSkipped)
{
    Dry(0, 0, 255, 255);
    for (int y = 100; y <= 120; ++y)
        for (int x = 100; x <= 120; ++x)
            SetWater(x, y);
    ships->RebuildObjectGrid();
    PutPort(110, 99, 0);
    PutPort(10, 10, 0);  // unreachable from here too: its berth is dry
    ships->HourlySchedule(2, 10);
    CContainerShip& ship = Container();
    ASSERT_EQ(ship.m_iState, SHIP_PLANNING);
    EXPECT_EQ(StepUntil([&] { return ship.m_iState == SHIP_IDLE; }, 1000), 240);
    EXPECT_EQ(ships->m_vPorts[0].noRoute, 1);
    EXPECT_EQ(ships->m_iCurrentPortId, 1);
    // The other port refuses the call (no water); the lake port is skipped.
    ships->HourlySchedule(2, 11);
    EXPECT_EQ(ships->m_iCurrentPortId, 0);
    ships->HourlySchedule(2, 12);
    EXPECT_EQ(ships->m_iCurrentPortId, 1);
    EXPECT_EQ(ship.m_iState, SHIP_IDLE);
}

TEST_F(ShipVoyageTest, RemovingThePortWhilePlanningEndsTheCallWithoutMarks)
{
    NorthCoast();
    PutPort(60, 20, 0);
    PutPort(120, 20, 0);
    ships->HourlySchedule(2, 10);
    CContainerShip& ship = Container();
    ASSERT_EQ(ship.m_iState, SHIP_PLANNING);
    RemovePort(60, 20);
    EXPECT_EQ(ship.m_bPortGone, 1);
    ships->Step(SHIP_STEP_MS);
    EXPECT_EQ(ship.m_iState, SHIP_IDLE);
    EXPECT_TRUE(ships->m_vActive.empty());
    ASSERT_EQ(ships->m_vPorts.size(), 1u);
    EXPECT_EQ(ships->m_vPorts[0].noRoute, 0);
    EXPECT_EQ(ships->m_iCurrentPortId, 1);
}

TEST_F(ShipVoyageTest, TheExcursionShipSetsOutFromTheBorderAndAnchorsWhenNoAreaIsLeft)
{
    CShip& ship = Excursion();
    ASSERT_EQ(ship.Launch(4), 1);
    const int x = ship.m_sCellX, y = ship.m_sCellY;
    EXPECT_TRUE(x == 0 || y == 0 || x == 255 || y == 255) << x << "," << y;
    EXPECT_EQ(ship.m_iState, SHIP_CHOOSING_AREA);
    EXPECT_EQ(ship.m_iHomeCell, int32_t(PackShipCell(x, y)));
    EXPECT_EQ(ship.m_iTimer, 6);
    EXPECT_EQ(ship.m_bOutbound, 1);
    EXPECT_EQ(ship.m_abVisited[ship.m_iArea], 1);
    EXPECT_FLOAT_EQ(ship.m_vPos[0], float(x * 32 + 16));

    // Every area visited: seven fruitless choices, then anchored with the
    // weekday it anchored on.
    ship.m_sCellX = ship.m_sCellY = 100;
    ship.m_vPos[0] = ShipWorldX(100);
    ship.m_vPos[2] = ShipWorldY(100);
    for (uint8_t& v : ship.m_abVisited)
        v = 1;
    g_Calendar.weekday = 2;
    for (int i = 0; i < 6; ++i)
        ship.Update(1);
    EXPECT_EQ(ship.m_iState, SHIP_CHOOSING_AREA);
    EXPECT_EQ(ship.m_iTimer, 0);
    ship.Update(1);
    EXPECT_EQ(ship.m_iState, SHIP_AT_ANCHOR);
    EXPECT_EQ(ship.m_iTimer, 2);

    // Six days later, from noon on, it turns for home.
    g_Calendar.weekday = 1;
    g_Calendar.hour = 11;
    ship.Update(1);
    EXPECT_EQ(ship.m_iState, SHIP_AT_ANCHOR);
    g_Calendar.hour = 12;
    ship.Update(1);
    EXPECT_EQ(ship.m_iState, SHIP_TURNING);
    EXPECT_EQ(ship.m_bOutbound, 0);
    ShipPathPoint last{};
    ASSERT_EQ(ship.GetLastPathPoint(&last), 1);
    EXPECT_EQ(PackShipCell(last.cellX, last.cellY), uint32_t(ship.m_iHomeCell));

    // At anchor outside a launch month it leaves at once.
    ship.m_iState = SHIP_AT_ANCHOR;
    g_Calendar.month = 2;
    g_Calendar.hour = 11;
    ship.Update(1);
    EXPECT_EQ(ship.m_iState, SHIP_LEAVING);
    // Out of sight (no view shows it) it is gone.
    EXPECT_EQ(ship.Update(1), 0);
    EXPECT_EQ(ship.m_iState, SHIP_IDLE);
}

// The excursion ship never appears or vanishes before the player's eyes:
// a launch whose border cell the view shows is refused, and a leaving ship
// stays while any of the four 64 x 45 boxes at (x +- 158, y +- 111) round
// its picture's point lies in the shown page area.
TEST_F(ShipSightTest, TheExcursionShipNeitherSetsOutNorVanishesInSight)
{
    CShip& ship = Excursion();
    Show(-20000, -20000, 40000, 40000);  // the whole map
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(ship.Launch(1), 0);
    EXPECT_EQ(ship.m_iState, SHIP_IDLE);
    Show(-20000, -20000, -19000, -19000);  // none of it
    ASSERT_EQ(ship.Launch(1), 1);
    ship.Deactivate();

    // The picture's point at (1000, 1000): the boxes cover x 842..905 and
    // 1158..1221, y 889..933 and 1111..1155.
    const struct {
        int left, top, right, bottom;
        bool stays;
    } cases[] = {
        {1221, 0, 3000, 3000, true}, {1222, 0, 3000, 3000, false},  // from the right
        {0, 0, 842, 3000, true},     {0, 0, 841, 3000, false},      // from the left
        {0, 1155, 3000, 3000, true}, {0, 1156, 3000, 3000, false},  // from below
        {0, 0, 3000, 889, true},     {0, 0, 3000, 888, false},      // from above
    };
    for (const auto& c : cases) {
        ship.m_iState = SHIP_LEAVING;
        for (float(&point)[2] : ship.m_afScreen)
            point[0] = point[1] = 1000.0f;
        Show(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(ship.Update(1), c.stays ? 1 : 0) << c.left << "," << c.top << " .. " << c.right << "," << c.bottom;
        EXPECT_EQ(ship.m_iState, c.stays ? SHIP_LEAVING : SHIP_IDLE);
        ship.Deactivate();
    }
}
