#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "tests/world/small_world.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/city_statistics.h"
#include "world/cursor_cell.h"
#include "world/env_layer.h"
#include "world/factory_growth.h"
#include "world/land.h"
#include "world/material_handling.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/view_link.h"

namespace {

// Flat dry land on level 2 with a strip of sea along y >= 240, an empty map,
// the piece types without textures, a station table and the environment
// layer; the mirrors count their calls.
struct PlacementFixture : ::testing::Test, SmallWorld {
    std::unique_ptr<CEnvLayer> env;
    static inline int shipAdds, shipRemoves, obstacleMarks, obstacleUnmarks, roadSets;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Install());
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                BYTE* c = land->m_Grid.Cell(x, y);
                c[LC_KIND] = y >= 240 ? LAND_KIND_WATER : LAND_KIND_LAND;
                c[LC_LEVEL] = y >= 240 ? 0 : 2;
                c[LC_SLOPED] = 0;
            }
        env = std::make_unique<CEnvLayer>();
        g_EnvLayer = env.get();
        InitEnvLayerGlobals(env.get());
        ClearCellFlagMap();
        ClearCellChanges();
        g_PlaceError = 0;
        shipAdds = shipRemoves = obstacleMarks = obstacleUnmarks = roadSets = 0;
        CellObjectMirrors& m = GetCellObjectMirrors();
        m = CellObjectMirrors{};
        m.shipGridAdded = [](int, int, int) { ++shipAdds; };
        m.shipGridRemoved = [](int, int, int) { ++shipRemoves; };
        m.markObstacle = [](int, int, int) { ++obstacleMarks; };
        m.unmarkObstacle = [](int, int, int) { ++obstacleUnmarks; };
        m.setRoadCell = [](int, int, int, int, int) { ++roadSets; };
    }

    void TearDown() override
    {
        g_nGameStepMs = 0;
        g_bEnvStepping = 0;
        GetCellObjectMirrors() = CellObjectMirrors{};
        GetWorldViewLink() = WorldViewLink{};
        g_EnvLayer = nullptr;
        Restore();
    }

    BYTE* Cell(int layer, int x, int y) { return map->Cell(layer, x, y); }
    bool Valid() { return ValidateCellMapImage(map->m_pCells, CELLMAP_BYTES, types.get()) != FALSE; }
    bool Empty()
    {
        for (size_t i = 0; i < CELLMAP_CELL_COUNT; ++i) {
            const BYTE* c = map->m_pCells + i * CELL_BYTES;
            for (int b = 0; b < 6; ++b)
                if (c[b]) return false;
            if (c[6] != 0xFF || c[7] != 0xFF) return false;
        }
        return true;
    }
    int CountCode(int layer, int code)
    {
        int n = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) n += Cell(layer, x, y)[0] == code;
        return n;
    }
};

TEST_F(PlacementFixture, EveryFamilyPlacesAtAllOrientationsAndRemovesToAnEmptyMap)
{
    struct Case {
        int code, subtype, cells;  // cells of the footprint
    } const cases[] = {
        {11, 1, 2},  // house 2 x 1
        {13, 0, 4},  // condominium 2 x 2
        {15, 3, 9},  // hotel 3 x 3
        {19, 0, 4},  // high-rise 2 x 2, opens a construction site
        {20, 2, 9},  // skyscraper 3 x 3
        {39, 0, 6},  // school 3 x 2
        {41, 4, 16}, // industrial complex 4 x 4
        {1, 0, 1},   // tree
    };
    for (const Case& c : cases)
        for (int o = 0; o < 4; ++o) {
            SCOPED_TRACE(::testing::Message() << "code " << c.code << " subtype " << c.subtype << " orientation " << o);
            ASSERT_EQ(CanPlaceCellObject(map.get(), c.code, c.subtype, o, 100, 100, 2, 0), 0);
            PlaceCellObject(map.get(), c.code, c.subtype, o, 100, 100, 2, 0, 0);
            EXPECT_TRUE(Valid());
            EXPECT_EQ(CountCode(2, c.code), 1);
            EXPECT_EQ(CountCode(2, CELL_CONTINUATION), c.cells - 1);
            EXPECT_EQ(map->m_bPlacing, 0);
            // Removal from the footprint cell farthest from the anchor.
            int w = GetPieceSizeX(types.get(), c.code, c.subtype, o), h = GetPieceSizeY(types.get(), c.code, c.subtype, o);
            RemoveCellObject(map.get(), 100 - w + 1, 100 - h + 1, 2, 1);
            EXPECT_TRUE(Empty());
            EXPECT_EQ(env->Entry(100, 100), nullptr);
        }
}

TEST_F(PlacementFixture, ABuildingWritesContinuationCellsPointingBackAndTellsTheMirrors)
{
    // School: 3 x 2.
    PlaceCellObject(map.get(), 39, 0, 0, 50, 60, 2, 0, 0);
    const BYTE* anchor = Cell(2, 50, 60);
    EXPECT_EQ(anchor[0], 39);
    EXPECT_EQ(anchor[2], 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            if (!r && !c) continue;
            const BYTE* cell = Cell(2, 50 - c, 60 - r);
            EXPECT_EQ(cell[0], CELL_CONTINUATION);
            EXPECT_EQ(cell[4], c);
            EXPECT_EQ(cell[5], r);
        }
    EXPECT_EQ(shipAdds, 6);
    EXPECT_EQ(obstacleMarks, 6);
    RemoveCellObject(map.get(), 49, 59, 2, 1);
    EXPECT_EQ(shipRemoves, 6);
    EXPECT_EQ(obstacleUnmarks, 6);
    EXPECT_TRUE(Empty());
}

TEST_F(PlacementFixture, RefusalsSetThePlaceErrorAndChangeNothing)
{
    std::vector<BYTE> before(map->m_pCells, map->m_pCells + CELLMAP_BYTES);
    struct Case {
        int code, subtype, x, y, layer;
        const char* what;
    } const cases[] = {
        {11, 0, 100, 100, 3, "a house off its ground level"},
        {20, 11, 100, 100, 14, "a tall building reaching past level 15"},
        {13, 0, 0, 100, 2, "a footprint off the map"},
        {11, 0, 100, 245, 0, "a house on the sea"},
        {6, 32, 100, 245, 2, "rail over water below level 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_PlaceError = 0;
        EXPECT_EQ(CanPlaceCellObject(map.get(), c.code, c.subtype, 0, c.x, c.y, c.layer, 0), 2);
        EXPECT_EQ(g_PlaceError, 1);
    }
    EXPECT_EQ(std::memcmp(before.data(), map->m_pCells, CELLMAP_BYTES), 0);
    // A port on the water is placeable: its type may stand by the sea.
    EXPECT_EQ(CanPlaceCellObject(map.get(), CELL_PORT, 0, 0, 100, 245, 0, 0), 0);
}

TEST_F(PlacementFixture, ObjectsInTheWayAreEnteredAndClearedByThePlacement)
{
    PlaceCellObject(map.get(), 1, 0, 0, 100, 100, 2, 0, 0);  // a tree
    ClearCellChanges();
    EXPECT_EQ(CanPlaceCellObject(map.get(), 13, 0, 0, 100, 100, 2, 0), 1);
    EXPECT_GE(g_CellChangeList.count, 1);
    PlaceCellObject(map.get(), 13, 0, 0, 100, 100, 2, 0, 0);
    EXPECT_EQ(Cell(2, 100, 100)[0], 13);
    EXPECT_EQ(CountCode(2, 1), 0);
    EXPECT_TRUE(Valid());
}

TEST_F(PlacementFixture, MergeableTrackSharesACellAndARoadOverAStraightBecomesACrossing)
{
    // Two mergeable straights (33 and 35) share a cell; placing one again changes nothing.
    PlaceCellObject(map.get(), CELL_RAIL, 33, 0, 80, 80, 2, 0, 0);
    PlaceCellObject(map.get(), CELL_RAIL, 35, 0, 80, 80, 2, 0, 0);
    EXPECT_EQ(Cell(2, 80, 80)[1], 33);
    EXPECT_EQ(Cell(2, 80, 80)[6], 35);
    EXPECT_EQ(Cell(2, 80, 80)[7], 0xFF);
    PlaceCellObject(map.get(), CELL_RAIL, 35, 0, 80, 80, 2, 0, 0);
    EXPECT_EQ(Cell(2, 80, 80)[7], 0xFF);

    // A road on straight head 32 yields crossing piece 52 turned to 1.
    PlaceCellObject(map.get(), CELL_RAIL, 32, 0, 90, 90, 2, 0, 0);
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 90, 90, 2, 0, 0);
    EXPECT_EQ(Cell(2, 90, 90)[0], CELL_RAIL);
    EXPECT_EQ(Cell(2, 90, 90)[1], 52);
    EXPECT_EQ(Cell(2, 90, 90)[2], 1);
    EXPECT_TRUE(Valid());

    // Removed outside a placement, the crossing leaves a road behind.
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 90, 91, 2, 0, 0);
    RemoveCellObject(map.get(), 90, 90, 2, 1);
    EXPECT_EQ(Cell(2, 90, 90)[0], CELL_ROAD);
    EXPECT_TRUE(Valid());
}

TEST_F(PlacementFixture, RoadTilesFollowTheirNeighbours)
{
    // A lone road with a road to the south: subtype 0, orientation 0.
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 60, 61, 2, 0, 0);
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 60, 60, 2, 0, 0);
    EXPECT_EQ(Cell(2, 60, 60)[1], 0);
    EXPECT_EQ(Cell(2, 60, 60)[2], 0);
    // Roads on all four sides and no diagonal roads: subtype 3.
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 60, 59, 2, 0, 0);
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 59, 60, 2, 0, 0);
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 61, 60, 2, 0, 0);
    EXPECT_EQ(Cell(2, 60, 60)[1], 3);
    EXPECT_EQ(Cell(2, 60, 60)[2], 0);
    EXPECT_GT(roadSets, 0);
    // A road that would complete a 2 x 2 block is not placed.
    EXPECT_EQ(MatchCellNeighbourPatterns(map.get(), 61, 61), 0);
    PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 61, 61, 2, 0, 0);
    EXPECT_EQ(Cell(2, 61, 61)[0], CELL_EMPTY);
    EXPECT_TRUE(Valid());
}

// The sides a road piece opens by shape and orientation (north, east,
// south, west), as the road traffic enters them.
TEST(RoadSides, EachShapeAndOrientationOpensItsSides)
{
    constexpr int N = ROAD_SIDE_NORTH, E = ROAD_SIDE_EAST, S = ROAD_SIDE_SOUTH, W = ROAD_SIDE_WEST;
    const int expected[4][4] = {
        {N | S, E | W, N | S, E | W},
        {N | E, N | W, S | W, E | S},
        {N | E | W, N | S | W, E | S | W, N | E | S},
        {N | E | S | W, N | E | S | W, N | E | S | W, N | E | S | W},
    };
    for (int shape = 0; shape < 4; ++shape)
        for (int o = 0; o < 4; ++o) EXPECT_EQ(GetRoadPieceSides(shape, o), expected[shape][o]) << shape << "/" << o;
    EXPECT_EQ(GetRoadPieceSides(4, 0), 0);
    EXPECT_EQ(GetLevelCrossingRoadSides(1), N | S);  // on track along x
    EXPECT_EQ(GetLevelCrossingRoadSides(0), E | W);
    const BYTE crossing[8] = {CELL_RAIL, 53, 3, 0, 0, 0, 0xFF, 0xFF}, house[8] = {11, 0, 0, 0, 0, 0, 0, 0};
    const BYTE curve[8] = {CELL_ROAD, 1, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetCellRoadSides(crossing), N | S);
    EXPECT_EQ(GetCellRoadSides(curve), S | W);
    EXPECT_EQ(GetCellRoadSides(house), 0);
}

// Roads laid through the placement join: every road cell opens towards each
// neighbour that opens back to it, and a junction or curve opens towards
// nothing else.
TEST_F(PlacementFixture, PlacedRoadsOpenExactlyTowardsTheRoadsTheyJoin)
{
    // A street along x with a dead end, one along y across track along x
    // (a level crossing), a loop with four curves, T junctions, a crossroads
    // and a short street across track along y.
    for (int x = 40; x <= 60; ++x) PlaceCellObject(map.get(), CELL_RAIL, 32, 0, x, 50, 2, 0, 0);
    for (int y = 30; y <= 60; ++y) PlaceCellObject(map.get(), CELL_RAIL, 37, 0, 70, y, 2, 0, 0);
    for (int x = 30; x <= 75; ++x) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, x, 40, 2, 0, 0);
    for (int y = 40; y <= 58; ++y) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 45, y, 2, 0, 0);
    for (int y = 40; y <= 46; ++y) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 55, y, 2, 0, 0);
    for (int x = 30; x <= 45; ++x) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, x, 46, 2, 0, 0);
    for (int y = 34; y <= 40; ++y) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 30, y, 2, 0, 0);
    for (int x = 30; x <= 36; ++x) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, x, 34, 2, 0, 0);
    for (int y = 34; y <= 40; ++y) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 36, y, 2, 0, 0);
    for (int y = 36; y <= 44; ++y) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 40, y, 2, 0, 0);
    ASSERT_EQ(Cell(2, 45, 50)[1], 52);
    ASSERT_EQ(Cell(2, 70, 40)[1], 52);

    const int dirs[4][3] = {{0, -1, ROAD_SIDE_NORTH}, {1, 0, ROAD_SIDE_EAST}, {0, 1, ROAD_SIDE_SOUTH},
                            {-1, 0, ROAD_SIDE_WEST}};
    auto opposite = [](int side) { return side == ROAD_SIDE_NORTH   ? ROAD_SIDE_SOUTH
                                          : side == ROAD_SIDE_SOUTH ? ROAD_SIDE_NORTH
                                          : side == ROAD_SIDE_EAST  ? ROAD_SIDE_WEST
                                                                    : ROAD_SIDE_EAST; };
    int roads = 0;
    std::array<int, 4> shapes{};
    for (int y = 20; y < 70; ++y)
        for (int x = 20; x < 90; ++x) {
            const BYTE* c = Cell(2, x, y);
            const int sides = GetCellRoadSides(c);
            if (!sides) continue;
            ++roads;
            if (c[0] == CELL_ROAD) ++shapes[c[1]];
            int joined = 0;
            for (const auto& d : dirs) {
                const int back = GetCellRoadSides(Cell(2, x + d[0], y + d[1]));
                if (back & opposite(d[2])) joined |= d[2];
            }
            EXPECT_EQ(sides & joined, joined) << x << "," << y << " turns away from a road that joins it";
            if (c[0] == CELL_ROAD && c[1] != 0) {
                EXPECT_EQ(sides, joined) << x << "," << y << " opens towards no road";
            }
        }
    EXPECT_GT(roads, 100);
    EXPECT_GT(shapes[0], 50);
    EXPECT_EQ(shapes[1], 3);  // three corners of the loop
    EXPECT_EQ(shapes[2], 4);  // its fourth corner and the three streets off y = 40 and x = 45
    EXPECT_EQ(shapes[3], 1);
}

TEST_F(PlacementFixture, SlopeCapsRunFromTheUpperEndAndGoWithTheSlope)
{
    struct Case {
        int orientation, dx, dy;  // step from the anchor along the slope
        int caps[4];              // cap pieces at anchor, anchor + 1 step, ...
    } const cases[] = {
        {0, 0, -1, {217, 218, 216, 215}},
        {1, -1, 0, {217, 218, 216, 215}},
        {2, 0, -1, {215, 216, 218, 217}},
        {3, -1, 0, {215, 216, 218, 217}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        PlaceCellObject(map.get(), CELL_RAIL, 1, c.orientation, 70, 70, 2, 0, 0);
        for (int k = 0; k < 4; ++k) {
            const BYTE* cap = Cell(3, 70 + k * c.dx, 70 + k * c.dy);
            EXPECT_EQ(cap[0], CELL_RAIL);
            EXPECT_EQ(cap[1], c.caps[k]) << k;
            EXPECT_EQ(cap[2], c.orientation);
        }
        EXPECT_TRUE(Valid());
        // Removing any cap removes the slope and all four caps.
        RemoveCellObject(map.get(), 70 + 2 * c.dx, 70 + 2 * c.dy, 3, 1);
        EXPECT_TRUE(Empty());
    }
}

TEST_F(PlacementFixture, ALitTypeGetsItsLightRecord)
{
    PlaceCellObject(map.get(), 11, 0, 0, 40, 40, 2, 0, 0);
    const PieceLightRecord* l = types->GetLightRecord(40, 40);
    const int t = GetPieceEveningTime(types.get(), 11, 0);
    const int d = (l->eveningMinute - t + 1440) % 1440;
    EXPECT_GE(d, 0);
    EXPECT_LE(d, 59);
    EXPECT_EQ(l->intensity, 0xFF);
    RemoveCellObject(map.get(), 40, 40, 2, 1);
    EXPECT_EQ(types->GetLightRecord(40, 40)->eveningMinute, 0);
    EXPECT_EQ(types->GetLightRecord(40, 40)->intensity, 0xFF);
}

TEST_F(PlacementFixture, AFactoryGrowsIntoItsPilesInOrderAndGoesWhole)
{
    ASSERT_TRUE(PlaceFactoryComplex(map.get(), 0, 0, 30, 31, 2));
    int w, h, dx, dy;
    ASSERT_TRUE(GetFactoryComplexLayout(0, 0, &w, &h, &dx, &dy));
    const int hx = 30 + dx, hy = 31 + dy;  // (30, 30)
    EXPECT_EQ(Cell(2, hx, hy)[0], CELL_FACTORY);
    EXPECT_EQ(Cell(2, hx, hy)[1], 0);
    // A small factory at orientation 0 fills (x - 1, y + 1) before (x, y + 1).
    EXPECT_EQ(Cell(2, hx - 1, hy + 1)[1], 3);
    EXPECT_EQ(Cell(2, hx, hy + 1)[1], 3);
    EXPECT_TRUE(Valid());
    CFactoryGrowthGrid grid;
    ResetFactoryGrowthGrid(&grid);
    GrowFactoryMaterialsBy(&grid, 1000);
    EXPECT_EQ(Cell(2, hx - 1, hy + 1)[1], 4);
    EXPECT_EQ(Cell(2, hx, hy + 1)[1], 3);
    for (int i = 0; i < 20; ++i) GrowFactoryMaterialsBy(&grid, 1000);
    EXPECT_EQ(Cell(2, hx - 1, hy + 1)[1], 11);  // 8 units: full
    EXPECT_EQ(Cell(2, hx, hy + 1)[1], 11);
    GrowFactoryMaterialsBy(&grid, 0);  // no game time: no step
    // Removing a pile removes the whole factory with its piles.
    RemoveCellObject(map.get(), hx, hy + 1, 2, 1);
    EXPECT_TRUE(Empty());
}

TEST_F(PlacementFixture, MaterialHandlingLoadsAndUnloadsWithinThePileCapacity)
{
    // Yard piles of 5 and 8 units beside the centre, a factory pile of 0.
    for (int x = 120; x <= 122; ++x) PlaceCellObject(map.get(), CELL_MATERIAL_YARD, 0, 0, x, 120, 2, 0, 0);
    SetPileAmount(Cell(2, 121, 120), 5);
    SetPileAmount(Cell(2, 122, 120), 8);
    EXPECT_EQ(GetPileAmount(Cell(2, 121, 120)), 5);

    MaterialHandlingRecord load{};
    InitMaterialHandling(&load, 0, 10, CARGO_GENERAL, 120, 120, 2, 0);
    load.state = MATERIAL_RUNNING;
    EXPECT_EQ(StepMaterialHandlingBy(&load, 1000), MATERIAL_FINISHED);
    EXPECT_EQ(load.counter, 10);
    EXPECT_EQ(GetPileAmount(Cell(2, 121, 120)) + GetPileAmount(Cell(2, 122, 120)), 3);

    // Unloading general cargo fills yard piles to 8 and no factory pile.
    PlaceCellObject(map.get(), CELL_FACTORY, 3, 0, 119, 120, 2, 0, 0);
    MaterialHandlingRecord unload{};
    InitMaterialHandling(&unload, 1, 30, CARGO_GENERAL, 120, 120, 2, 0);
    unload.state = MATERIAL_RUNNING;
    StepMaterialHandlingBy(&unload, 1000);
    EXPECT_EQ(GetPileAmount(Cell(2, 120, 120)), 8);
    EXPECT_EQ(GetPileAmount(Cell(2, 121, 120)), 8);
    EXPECT_EQ(GetPileAmount(Cell(2, 122, 120)), 8);
    EXPECT_EQ(Cell(2, 119, 120)[1], 3);
    EXPECT_EQ(unload.counter, 30 - 21);
    EXPECT_EQ(unload.state, MATERIAL_RUNNING);  // too little room: keeps going next step

    // Counting stops at the cap.
    EXPECT_EQ(CountMaterialAlongLine(0, 10, 120, 120, 2, 3), 10);
    EXPECT_EQ(CountMaterialAlongLine(0, 0, 120, 120, 2, 3), 24);

    // A piece needs 16 units a cell of the 24 in reach; a piece of no cells
    // is refused (its cap of 0 would count to 1000).
    struct Need {
        int cells, radius;
        BOOL enough;
    } const needs[] = {{1, 3, TRUE}, {2, 3, FALSE}, {1, 1, FALSE}, {0, 3, FALSE}, {-1, 3, FALSE},
                       {1 << 30, 3, FALSE}};
    for (const Need& n : needs)
        EXPECT_EQ(HasMaterialForPiece(0, n.cells, 120, 120, 2, n.radius), n.enough) << n.cells << " " << n.radius;
}

TEST_F(PlacementFixture, AHighRiseOpensASiteThatClosesAtItsHeightClass)
{
    g_nGameStepMs = 1000;
    // A high-rise (2 x 2) with a yard of building material beside it.
    PlaceCellObject(map.get(), 19, 0, 0, 150, 150, 2, 0, 0);
    const int heightClass = GetPieceHeightClass(types.get(), 19, 0);
    ASSERT_NE(env->Entry(150, 150), nullptr);
    EXPECT_EQ(env->Level(150, 150), 2);
    EXPECT_EQ(IsEnvLevelReached(env.get(), 150, 150, 2), 0);
    // Each storey takes the price table's amount (35 units for this type)
    // from the yards around, a unit a step: 20 full yards are enough.
    EXPECT_EQ(env->Entry(150, 150)->amount, 35);
    EXPECT_EQ(env->Entry(150, 150)->cargo, CARGO_BUILDING);
    for (int y = 146; y <= 149; ++y)
        for (int x = 143; x <= 147; ++x) {
            PlaceCellObject(map.get(), CELL_MATERIAL_YARD, 0, 0, x, y, 2, 0, 0);
            SetPileAmount(Cell(2, x, y), 8);
        }
    // A pass is an hour of the site's work, whatever the frame it falls in:
    // a unit takes three.
    g_nGameStepMs = 72000;
    int passes = 0;
    for (; passes < 2000 && env->Entry(150, 150); ++passes) StepEnvEntries(env.get());
    EXPECT_EQ(passes, 3 * 35 * (heightClass + 1 - 2)) << "one unit of material every third pass";
    g_nGameStepMs = 0;
    EXPECT_EQ(env->Entry(150, 150), nullptr);
    EXPECT_EQ(env->Level(150, 150), heightClass + 1);
    EXPECT_EQ(IsEnvLevelReached(env.get(), 150, 150, 2), 1);
    // A sloped cell never advances.
    PlaceCellObject(map.get(), 19, 0, 0, 170, 170, 2, 0, 0);
    land->m_Grid.Cell(170, 170)[LC_SLOPED] = 1;
    g_nGameStepMs = ENV_SITE_DURATION;
    StepEnvEntries(env.get());
    g_nGameStepMs = 0;
    EXPECT_EQ(env->Level(170, 170), 2);
    EXPECT_NE(env->Entry(170, 170), nullptr);
}

// A delivery to a site: the road ends the trucks drive between, or none.
struct TruckSpawn {
    int fromX, fromY, toX, toY, count, kind;
};
std::vector<TruckSpawn> g_TruckSpawns;

// A high-rise (2 x 2, anchor (150, 150)) with a one-pile yard of 8 units at
// (142, 148); a road row y = 153 from x = 140 to 156 and a road column
// x = 139 from y = 140 to 152. The pile's nearest road is (139, 148) to the
// west (the road row lies five cells south); the site's is (150, 153), the
// column being eleven cells west of it.
struct DeliveryFixture : PlacementFixture {
    void SetUp() override
    {
        PlacementFixture::SetUp();
        g_TruckSpawns.clear();
        GetCellObjectMirrors().spawnDeliveryVehicles = [](int fx, int fy, int tx, int ty, int count, int kind) {
            g_TruckSpawns.push_back({fx, fy, tx, ty, count, kind});
        };
        PlaceCellObject(map.get(), 19, 0, 0, 150, 150, 2, 0, 0);
        PlaceCellObject(map.get(), CELL_MATERIAL_YARD, 0, 0, 142, 148, 2, 0, 0);
        SetPileAmount(Cell(2, 142, 148), 8);
        for (int x = 140; x <= 156; ++x) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, x, 153, 2, 0, 0);
        for (int y = 140; y <= 152; ++y) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 139, y, 2, 0, 0);
    }
    void TearDown() override
    {
        g_TruckSpawns.clear();
        PlacementFixture::TearDown();
    }
};

TEST_F(DeliveryFixture, ASiteTakesAUnitEveryThirdHourlyPassAndSendsItsTruckByRoad)
{
    ASSERT_NE(env->Entry(150, 150), nullptr);
    ASSERT_EQ(Cell(2, 139, 148)[0], CELL_ROAD);
    ASSERT_EQ(Cell(2, 150, 153)[0], CELL_ROAD);
    g_nGameStepMs = 72000;  // a 40 ms frame at the normal speed
    StepEnvEntries(env.get());
    StepEnvEntries(env.get());
    EXPECT_EQ(GetPileAmount(Cell(2, 142, 148)), 8);
    EXPECT_TRUE(g_TruckSpawns.empty());
    StepEnvEntries(env.get());
    EXPECT_EQ(GetPileAmount(Cell(2, 142, 148)), 7);
    EXPECT_EQ(env->Entry(150, 150)->counter, 1);
    ASSERT_EQ(g_TruckSpawns.size(), 1u);
    const TruckSpawn& t = g_TruckSpawns[0];
    EXPECT_EQ(t.fromX, 139);
    EXPECT_EQ(t.fromY, 148);
    EXPECT_EQ(t.toX, 150);
    EXPECT_EQ(t.toY, 153);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.kind, 4);
    EXPECT_EQ(g_bEnvStepping, 0);
    // A pass while the clock stands does nothing.
    g_nGameStepMs = 0;
    for (int i = 0; i < 3; ++i) StepEnvEntries(env.get());
    EXPECT_EQ(GetPileAmount(Cell(2, 142, 148)), 7);
}

TEST_F(DeliveryFixture, TrucksGoOnlyFromTheSitesPassBetweenRoadsOfTheTraffic)
{
    struct Case {
        const char* what;
        bool stepping;        // inside the hourly pass of the sites
        bool roadAtSite;      // the site's road row stays
        int trafficClass;     // what the road traffic says of every road (-2: no traffic mirror)
        size_t spawns;
    };
    const Case cases[] = {
        {"site pass, roads of the traffic", true, true, 10, 1},
        {"site pass, no traffic mirror: any road cell counts", true, true, -2, 1},
        {"a train's load outside the pass", false, true, 10, 0},
        {"roads the traffic does not know", true, true, -1, 0},
        {"no road within 10 cells of the site", true, false, 10, 0},  // last: takes the road row away
    };
    static int s_class;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_TruckSpawns.clear();
        SetPileAmount(Cell(2, 142, 148), 8);
        s_class = c.trafficClass;
        GetCellObjectMirrors().roadTrafficClass =
            c.trafficClass == -2 ? nullptr : +[](int, int) { return s_class; };
        if (!c.roadAtSite)
            for (int x = 143; x <= 156; ++x) RemoveCellObject(map.get(), x, 153, 2, 0);
        MaterialHandlingRecord load{};
        InitMaterialHandling(&load, 0, 1, CARGO_BUILDING, 150, 150, 2, 0);
        load.state = MATERIAL_RUNNING;
        g_bEnvStepping = c.stepping ? 1 : 0;
        EXPECT_EQ(StepMaterialHandlingBy(&load, 1000), MATERIAL_FINISHED);
        g_bEnvStepping = 0;
        EXPECT_EQ(g_TruckSpawns.size(), c.spawns);
        DeliveryRoads roads{-1, -1, -1, -1};
        const BOOL found = FindDeliveryRoads(&load, 142, 148, &roads);
        EXPECT_EQ(found != FALSE, c.roadAtSite && c.trafficClass != -1);
        if (found) {
            EXPECT_EQ(roads.fromX, 139);
            EXPECT_EQ(roads.fromY, 148);
            EXPECT_EQ(roads.toX, 150);
            EXPECT_EQ(roads.toY, 153);
        } else {
            EXPECT_EQ(roads.fromX, -1) << "left as it was";
        }
    }
}

TEST_F(PlacementFixture, TheSiteSectionRoundTripsAndRefusesBrokenImages)
{
    PlaceCellObject(map.get(), 19, 0, 0, 10, 10, 2, 0, 0);
    PlaceCellObject(map.get(), 20, 0, 0, 30, 40, 2, 0, 0);
    env->Level(5, 5) = 7;
    const size_t size = GetEnvLayerSectionSize(env.get());
    EXPECT_EQ(size, 65548u + 2 * 40u);
    std::vector<BYTE> image(size);
    ASSERT_TRUE(WriteEnvLayerSection(env.get(), image.data(), image.size()));

    CEnvLayer copy;
    ASSERT_TRUE(ReadEnvLayerSection(&copy, image.data(), image.size()));
    EXPECT_EQ(copy.Level(5, 5), 7);
    ASSERT_NE(copy.Entry(30, 40), nullptr);
    EXPECT_EQ(std::memcmp(copy.Entry(30, 40), env->Entry(30, 40), sizeof(MaterialHandlingRecord)), 0);

    copy.Level(5, 5) = 3;
    struct Bad {
        size_t size;
        size_t offset;
        BYTE value;
        const char* what;
    } const bad[] = {
        {size - 1, 0, 0, "truncated"},
        {size, 65544, 3, "a count larger than the records"},
        {size, 65548, 200, "a site off the map (x = 200 + 256 * k)"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        std::vector<BYTE> broken(image.begin(), image.begin() + long(b.size));
        if (b.offset < broken.size()) broken[b.offset] = b.value;
        if (b.offset == 65548) broken[65549] = 1;  // x = 456
        EXPECT_FALSE(ReadEnvLayerSection(&copy, broken.data(), broken.size()));
        EXPECT_EQ(copy.Level(5, 5), 3) << "the layer is unchanged";
    }
    // A section with no sites leaves no entries.
    std::vector<BYTE> none(65548, 0);
    ASSERT_TRUE(ReadEnvLayerSection(&copy, none.data(), none.size()));
    EXPECT_EQ(copy.Entry(30, 40), nullptr);
}

TEST_F(PlacementFixture, CranesOfTheSameTableStayInStep)
{
    ResetEnvLayer(env.get());
    g_bEnvWorkingHours = 1;
    for (int i = 0; i < 40; ++i) StepCraneCycleBy(60000);
    g_bEnvWorkingHours = 0;
    EXPECT_EQ(g_CraneStep[0], g_CraneStep[4]);
    EXPECT_FLOAT_EQ(g_CraneRecords[0].azimuth, g_CraneRecords[4].azimuth);
    EXPECT_FLOAT_EQ(g_CraneRecords[0].elevationOffset, g_CraneRecords[4].elevationOffset);
    // Table 0 begins (azimuth +30 in 30 min), (elevation +30 in 30 min).
    // The 30th minute folds the offset of minute 29 into the azimuth and
    // starts the second step, which is 10 minutes on after 40 calls.
    EXPECT_FLOAT_EQ(g_CraneRecords[0].azimuth, 90.0f + 29.0f);
    EXPECT_FLOAT_EQ(g_CraneRecords[0].elevationOffset, 10.0f);
    EXPECT_EQ(g_CraneRecords[0].enabled, 1);
}

TEST_F(PlacementFixture, TheCursorCellTurnsThePickedViewCellIntoTheMap)
{
    static int rotation = 0;
    static int pickX = -1, pickY = -1;
    WorldViewLink& link = GetWorldViewLink();
    link.rotation = [] { return rotation; };
    link.pickedCell = [](int* x, int* y) -> BOOL {
        *x = pickX;
        *y = pickY;
        return pickX >= 0 ? TRUE : FALSE;
    };
    int x = -1, y = -1, level = -1;
    CursorRecord record{7, 8, 3, 2, CURSOR_FOLLOW_GROUND};
    pickX = -1;
    EXPECT_EQ(PickCursorCell(&record, &x, &y, &level), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(record.x, 7) << "no picked cell: the record is unchanged";

    pickX = 10;
    pickY = 20;
    struct Case {
        int rotation, x, y;
    } const cases[] = {{0, 10, 20}, {1, 235, 10}, {2, 245, 235}, {3, 20, 245}};
    for (const Case& c : cases) {
        rotation = c.rotation;
        int mx = 0, my = 0;
        g_RotateMapCoord[c.rotation](10, 20, &mx, &my);
        PickCursorCell(&record, &x, &y, &level);
        EXPECT_EQ(x, mx) << c.rotation;
        EXPECT_EQ(y, my) << c.rotation;
        EXPECT_EQ(record.x, mx);
        EXPECT_EQ(record.level, GetLandGroundLevel(mx, my)) << "follows the ground";
    }
    // The selected object answers for every cell of it.
    PlaceCellObject(map.get(), 13, 0, 0, 90, 90, 2, 0, 0);
    SetSelectedObject(2, 89, 89);
    EXPECT_EQ(IsSelectedObjectCell(2, 90, 89), 1);
    EXPECT_EQ(IsSelectedObjectCell(2, 91, 90), 0);
    ClearSelectedObject();
    EXPECT_EQ(IsSelectedObjectCell(2, 90, 90), 0);
}

TEST_F(PlacementFixture, ASmallTownBuiltThroughThePlacementValidates)
{
    // A line of track with a station, roads with a crossing, houses, a
    // factory with its piles, a port on the sea and a high-rise under
    // construction.
    for (int x = 20; x < 120; ++x)
        if (x < 40 || x > 46) PlaceCellObject(map.get(), CELL_RAIL, 37, 1, x, 100, 2, 0, 0);
    ASSERT_EQ(CanPlaceCellObject(map.get(), CELL_STATION, 0, 1, 46, 100, 2, 5), 0);
    PlaceCellObject(map.get(), CELL_STATION, 0, 1, 46, 100, 2, 0, 0);
    ASSERT_GE(CreateStation(stations.get(), nullptr, 1, 1, 46, 100, 2, 0, 0, 5), 0);
    for (int y = 80; y < 120; ++y) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 60, y, 2, 0, 0);
    for (int x = 50; x < 75; ++x)
        if (x != 60) PlaceCellObject(map.get(), CELL_ROAD, 0, 0, x, 90, 2, 0, 0);
    EXPECT_EQ(Cell(2, 60, 100)[0], CELL_RAIL);
    EXPECT_EQ(Cell(2, 60, 100)[1], 52) << "the road crosses the track";
    for (int k = 0; k < 6; ++k) PlaceCellObject(map.get(), 11, k % 3, 0, 62 + 3 * k, 88, 2, 0, 0);
    ASSERT_TRUE(PlaceFactoryComplex(map.get(), 1, 0, 100, 80, 2));
    PlaceCellObject(map.get(), CELL_PORT, 0, 0, 140, 240, 0, 0, 0);
    PlaceCellObject(map.get(), 19, 3, 0, 70, 80, 2, 0, 0);
    EXPECT_NE(env->Entry(70, 80), nullptr) << "the high-rise is under construction";
    EXPECT_TRUE(Valid());
    EXPECT_NE(FindStation(stations.get(), 46, 100, 2), nullptr);

    RemoveAllCellObjects(map.get());
    EXPECT_TRUE(Empty());
    EXPECT_EQ(FindStation(stations.get(), 46, 100, 2), nullptr) << "the station record went with its track";
}

}  // namespace
