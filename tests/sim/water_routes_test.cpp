// Ways over the water: the route search with its straightening and its
// regard for other ships, the sight test, start cells in the map's areas,
// and the path points with their curved corners.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/ship_fixture.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells Unpack(const std::vector<uint32_t>& route)
{
    Cells cells;
    for (uint32_t c : route)
        cells.emplace_back(ShipCellX(c), ShipCellY(c));
    return cells;
}

class WaterRouteTest : public ShipFixture {
protected:
    std::vector<uint32_t> route;
};

}  // namespace

TEST_F(WaterRouteTest, OpenWaterRoutesReduceToTheirEnds)
{
    const struct {
        int sx, sy, gx, gy;
        int found;
        Cells cells;
    } cases[] = {
        {10, 10, 11, 11, 1, {{10, 10}, {11, 11}}},  // a diagonal neighbour, distance 2
        {10, 10, 20, 20, 1, {{10, 10}, {20, 20}}},  // a straight diagonal line
        {10, 10, 40, 10, 1, {{10, 10}, {40, 10}}},
        {30, 5, 2, 60, 1, {{30, 5}, {2, 60}}},      // a bent line with sight from end to end
        {10, 10, 10, 10, 0, {}},                     // the start is never reached again
        {10, 10, 300, 10, 0, {}},                    // off the map
    };
    for (const auto& c : cases) {
        route = {PackShipCell(99, 99)};
        EXPECT_EQ(ships->FindRoute(SHIP_KIND_EXCURSION, PackShipCell(c.sx, c.sy), PackShipCell(c.gx, c.gy), route, 1,
                                   SHIP_ROUTE_LIMIT, nullptr),
                  c.found)
            << c.gx << "," << c.gy;
        if (c.found) {
            EXPECT_EQ(Unpack(route), c.cells) << c.gx << "," << c.gy;
        }
    }
}

TEST_F(WaterRouteTest, WithoutStraighteningTheRouteHoldsEveryCell)
{
    ASSERT_EQ(ships->FindRoute(SHIP_KIND_CONTAINER, PackShipCell(10, 10), PackShipCell(14, 10), route, 0,
                               SHIP_ROUTE_LIMIT, nullptr),
              1);
    EXPECT_EQ(Unpack(route), (Cells{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}));
    // The limit ends the search before the goal is met.
    EXPECT_EQ(ships->FindRoute(SHIP_KIND_CONTAINER, PackShipCell(10, 10), PackShipCell(30, 10), route, 1, 5,
                               nullptr),
              0);
}

TEST_F(WaterRouteTest, ALandWallIsSailedAroundWithEveryLegInSight)
{
    Dry(20, 0, 21, 40);
    ASSERT_EQ(ships->FindRoute(SHIP_KIND_EXCURSION, PackShipCell(10, 10), PackShipCell(30, 10), route, 1,
                               SHIP_ROUTE_LIMIT, nullptr),
              1);
    ASSERT_GE(route.size(), 3u);
    EXPECT_EQ(route.front(), PackShipCell(10, 10));
    EXPECT_EQ(route.back(), PackShipCell(30, 10));
    for (size_t i = 0; i + 1 < route.size(); ++i)
        EXPECT_EQ(ships->HasLineOfSight(route[i], route[i + 1], nullptr, SHIP_KIND_EXCURSION), 1) << i;
    // Around the wall's south end: some corner lies below it.
    bool below = false;
    for (uint32_t c : route)
        below = below || ShipCellY(c) > 40;
    EXPECT_TRUE(below);
    // Land at the goal: no route; a wall across the whole map: none either.
    EXPECT_EQ(ships->FindRoute(SHIP_KIND_EXCURSION, PackShipCell(10, 10), PackShipCell(20, 10), route, 1,
                               SHIP_ROUTE_LIMIT, nullptr),
              0);
    Dry(20, 0, 21, 255);
    EXPECT_EQ(ships->FindRoute(SHIP_KIND_EXCURSION, PackShipCell(10, 10), PackShipCell(30, 10), route, 1,
                               SHIP_ROUTE_LIMIT, nullptr),
              0);
}

TEST_F(WaterRouteTest, AnotherVoyagesShipIsAvoidedOnlyWhenAShipOfOnesOwnAsks)
{
    // The container ship stands at (20, 10) on voyage 5.
    CContainerShip& other = Container();
    other.m_iState = SHIP_FOLLOWING;
    other.m_iSerial = 5;
    other.LinkFootprint(PackShipCell(20, 10));
    CShip& own = Excursion();
    own.m_iSerial = 1;

    ASSERT_EQ(ships->FindRoute(SHIP_KIND_EXCURSION, PackShipCell(10, 10), PackShipCell(30, 10), route, 1,
                               SHIP_ROUTE_LIMIT, nullptr),
              1);
    EXPECT_EQ(Unpack(route), (Cells{{10, 10}, {30, 10}}));

    ASSERT_EQ(ships->FindRoute(SHIP_KIND_EXCURSION, PackShipCell(10, 10), PackShipCell(30, 10), route, 1,
                               SHIP_ROUTE_LIMIT, &own),
              1);
    ASSERT_GE(route.size(), 3u);
    for (size_t i = 0; i + 1 < route.size(); ++i)
        EXPECT_EQ(ships->HasLineOfSight(route[i], route[i + 1], &own, SHIP_KIND_EXCURSION), 1) << i;
    EXPECT_EQ(ships->HasLineOfSight(PackShipCell(10, 10), PackShipCell(30, 10), &own, SHIP_KIND_EXCURSION), 0);
    // A ship of the same voyage does not count.
    own.m_iSerial = 5;
    EXPECT_EQ(ships->HasLineOfSight(PackShipCell(10, 10), PackShipCell(30, 10), &own, SHIP_KIND_EXCURSION), 1);
    other.UnlinkFootprint();
}

TEST_F(WaterRouteTest, AStartCellNeedsAnAreaWithAtLeast128FreeCells)
{
    CShip& ship = Excursion();
    // Area 5 (x and y 64..127): dry but for 127 cells of water in its
    // top rows, then one more.
    Dry(64, 64, 127, 127);
    for (int i = 0; i < 127; ++i)
        SetWater(64 + i % 64, 64 + i / 64);
    ships->RebuildObjectGrid();
    uint32_t cell = 0;
    EXPECT_EQ(FindStartCell(&ship, 5, &cell, 4, 0), 0);

    // A whole free area: any try finds a cell whose 5 x 5 footprint is water.
    for (int y = 64; y < 128; ++y)
        for (int x = 64; x < 128; ++x)
            SetWater(x, y);
    ships->RebuildObjectGrid();
    ASSERT_EQ(FindStartCell(&ship, 5, &cell, 4, 0), 1);
    EXPECT_GE(ShipCellX(cell), 64);
    EXPECT_LT(ShipCellX(cell), 128);
    EXPECT_GE(ShipCellY(cell), 64);
    EXPECT_LT(ShipCellY(cell), 128);

    // Border only: area 5 has no border cell; area 3 (x 192..255, y 0..63)
    // gives cells on the top or right edge.
    EXPECT_EQ(FindStartCell(&ship, 5, &cell, 4, 1), 0);
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(FindStartCell(&ship, 3, &cell, 4, 1), 1);
        EXPECT_TRUE(ShipCellY(cell) == 0 || ShipCellX(cell) == 255) << ShipCellX(cell) << "," << ShipCellY(cell);
    }
    EXPECT_EQ(FindStartCell(&ship, 16, &cell, 4, 0), 0);
}

TEST_F(WaterRouteTest, NeighbourDirections)
{
    const struct {
        int dx, dy, direction;
    } cases[] = {{0, -1, 0}, {1, -1, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4},
                 {-1, 1, 5}, {-1, 0, 6}, {-1, -1, 7}, {2, 0, -1}, {0, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetNeighbourDirection(PackShipCell(50, 50), PackShipCell(50 + c.dx, 50 + c.dy)), c.direction)
            << c.dx << "," << c.dy;
}

TEST_F(WaterRouteTest, EveryInnerCornerBecomesACurveOfThreePoints)
{
    std::vector<ShipPathPoint> path(1);
    path[0].x = 7.0f;
    EXPECT_EQ(BuildPathPoints({PackShipCell(10, 10)}, path, nullptr), 0);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].x, 7.0f);

    ASSERT_EQ(BuildPathPoints({PackShipCell(10, 10), PackShipCell(14, 10), PackShipCell(14, 14)}, path, nullptr), 1);
    const struct {
        float x, y;
        int cellX, cellY, corner;
    } expected[] = {
        {336.0f, -336.0f, 10, 10, 0},    // start
        {451.2f, -336.0f, 14, 10, 1},    // entry: 0.1 start + 0.9 corner
        {464.0f, -336.0f, 14, 10, 1},    // apex
        {464.0f, -348.8f, 14, 10, 0},    // exit: 0.1 goal + 0.9 corner
        {464.0f, -464.0f, 14, 14, 0},    // goal
    };
    ASSERT_EQ(path.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(path[i].x, expected[i].x, 0.01f) << i;
        EXPECT_NEAR(path[i].y, expected[i].y, 0.01f) << i;
        EXPECT_EQ(path[i].z, 0.0f) << i;
        EXPECT_EQ(path[i].cellX, expected[i].cellX) << i;
        EXPECT_EQ(path[i].cellY, expected[i].cellY) << i;
        EXPECT_EQ(path[i].corner, expected[i].corner) << i;
    }
    // Screen positions: rotation 0 of cell (10, 10) lies 38 - 25 pixels
    // right and 19 + 25 down per cell from cell (0, 0); the entry's are
    // mixed like its position.
    EXPECT_FLOAT_EQ(path[0].screen[0][0], 6400.0f + 130.0f);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(path[1].screen[r][k], 0.1f * path[0].screen[r][k] + 0.9f * path[2].screen[r][k], 0.01f);

    // A start point given replaces the first cell's point.
    ShipPathPoint start = MakeShipCellPoint(10, 10);
    start.x = 340.0f;
    ASSERT_EQ(BuildPathPoints({PackShipCell(10, 10), PackShipCell(14, 10)}, path, &start), 1);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].x, 340.0f);
    EXPECT_EQ(path[1].cellX, 14);
}

TEST_F(WaterRouteTest, AFailedSearchRemembersTheWaterItSearchedInVain)
{
    // A pond cut off from the sea by a dry ring.
    Dry(100, 100, 110, 110);
    for (int y = 102; y <= 108; ++y)
        for (int x = 102; x <= 108; ++x)
            SetWater(x, y);
    ships->RebuildObjectGrid();
    EXPECT_EQ(ships->FindRoute(SHIP_KIND_CONTAINER, PackShipCell(105, 105), PackShipCell(50, 50), route, 1,
                               SHIP_ROUTE_LIMIT, nullptr),
              0);
    EXPECT_EQ(ships->WasSearchedInVain(PackShipCell(102, 108)), 1);
    EXPECT_EQ(ships->WasSearchedInVain(PackShipCell(60, 60)), 0);
    // A search stopped by its limit proves nothing about the rest.
    EXPECT_EQ(ships->FindRoute(SHIP_KIND_CONTAINER, PackShipCell(10, 10), PackShipCell(50, 10), route, 1, 5, nullptr),
              0);
    EXPECT_EQ(ships->WasSearchedInVain(PackShipCell(11, 10)), 0);
}
