// The generator's harbour read back from the cell map: ports on the shore,
// landing stages and a breakwater out on the water standing on the water
// line (level 2), where the map view draws them over the water surface, and
// the breakwater in straight walls between its openings however the coast
// winds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/engine.h"
#include "datagen/scenario_harbour.h"
#include "datagen/scenario_land.h"
#include "sim/ship_manager.h"
#include "sim/ship_voyages.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/city_statistics.h"
#include "world/land.h"
#include "world/piece_type_table.h"

namespace {

constexpr int kLevel = 2;
// The coast: water from this distance on, two cells further out from
// position kStepAt along the coast on.
constexpr int kWaterFrom = 200;
constexpr int kStepAt = 100;
constexpr int kStep = 3;

struct HarbourFixture : ::testing::Test {
    std::unique_ptr<CCellMap> map;
    std::unique_ptr<CLand> land;
    std::unique_ptr<CPieceTypeTable> types;

    // Flat land on level 2 with the sea (ground level 0) beyond the coast,
    // towards +y (sea south) or +x (sea east).
    void MakeCoast(int seaEdge)
    {
        land = std::make_unique<CLand>();
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int along = seaEdge == SEA_SOUTH ? x : y, depth = seaEdge == SEA_SOUTH ? y : x;
                const bool water = depth >= kWaterFrom + (along >= kStepAt ? kStep : 0);
                BYTE* c = land->m_Grid.Cell(x, y);
                c[LC_KIND] = water ? LAND_KIND_WATER : LAND_KIND_LAND;
                c[LC_LEVEL] = water ? 0 : kLevel;
                c[LC_SLOPED] = 0;
                c[LC_TILE] = c[LC_TILE + 1] = 0xFF;  // open water: no coastline piece
            }
        g_Land = land.get();
        types = std::make_unique<CPieceTypeTable>();
        types->Load(nullptr, nullptr);
        g_PieceTypeTable = types.get();
        map = std::make_unique<CCellMap>();
        ASSERT_TRUE(AllocCellMap(map.get()));
        g_pCellMap = map.get();
        ClearCellFlagMap();
        ClearCellChanges();
    }

    void TearDown() override
    {
        g_pCellMap = nullptr;
        if (map)
            FreeCellMap(map.get());
        map.reset();
        g_Land = nullptr;
        land.reset();
        g_PieceTypeTable = nullptr;
        if (types)
            types->Release();
        types.reset();
    }
};

TEST_F(HarbourFixture, ShoreWorksStandOnTheWaterLineInStraightWalls)
{
    const struct {
        int seaEdge;
        int orientation;  // of the ports and the shore works
    } edges[] = {{SEA_SOUTH, 0}, {SEA_EAST, 1}};
    // Positions along the coast 66..136 with four ports; an opening of four
    // cells every fourteen; each wall six cells beyond the furthest shore
    // cell (199 or 202) of its stretch.
    const struct {
        int from, to, depth;
    } walls[] = {{70, 79, 205}, {84, 93, 205}, {98, 107, 208}, {112, 121, 208}, {126, 135, 208}};
    // One landing stage of two cells before each port, at the end of the
    // port away from its berth: the west end of a port facing south, the
    // south end of one facing east.
    const struct {
        int along, depth;
    } stages[2][8] = {{{72, 200}, {72, 201}, {90, 200}, {90, 201}, {107, 203}, {107, 204}, {125, 203}, {125, 204}},
                      {{76, 200}, {76, 201}, {94, 200}, {94, 201}, {111, 203}, {111, 204}, {129, 203}, {129, 204}}};

    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.seaEdge);
        MakeCoast(edge.seaEdge);
        auto at = [&](int level, int along, int depth) {
            return edge.seaEdge == SEA_SOUTH ? map->Cell(level, along, depth) : map->Cell(level, depth, along);
        };
        // Rocks already standing on the wall's line stay.
        PlaceCellObject(map.get(), CELL_SHORE_WORKS, 5, 0, edge.seaEdge == SEA_SOUTH ? 75 : 205,
                        edge.seaEdge == SEA_SOUTH ? 205 : 75, kLevel, 0, 0);
        std::vector<POINT> roads;
        std::vector<RECT> keepClear;
        EXPECT_EQ(BuildHarbour(map.get(), edge.seaEdge, kLevel, ScenarioHarbour{66, 136, 4}, &roads, &keepClear), 4);
        EXPECT_EQ(roads.size(), 4u);

        int expectedWorks = 0;
        for (const auto& w : walls)
            for (int a = w.from; a <= w.to; ++a) {
                const BYTE* c = at(kLevel, a, w.depth);
                EXPECT_EQ(c[0], CELL_SHORE_WORKS) << "wall at " << a;
                ++expectedWorks;
                if (a == 75 && w.depth == 205) {
                    EXPECT_EQ(c[1], 5) << "the rocks";
                    continue;
                }
                EXPECT_EQ(c[1], 0) << "wall at " << a;
                EXPECT_EQ(c[2], edge.orientation) << "wall at " << a;
            }
        for (const auto& s : stages[edge.orientation]) {
            const BYTE* c = at(kLevel, s.along, s.depth);
            EXPECT_EQ(c[0], CELL_SHORE_WORKS) << "stage at " << s.along << "," << s.depth;
            EXPECT_EQ(c[1], 2) << "stage at " << s.along << "," << s.depth;
            EXPECT_EQ(c[2], edge.orientation) << "stage at " << s.along << "," << s.depth;
            ++expectedWorks;
        }
        // Nothing else (the rocks included), and nothing on the sea bed below
        // the water surface.
        int works[CELLMAP_LEVELS] = {};
        int ports = 0;
        for (int level = 0; level < CELLMAP_LEVELS; ++level)
            for (int y = 0; y < CELLMAP_SIZE; ++y)
                for (int x = 0; x < CELLMAP_SIZE; ++x) {
                    const BYTE* c = map->Cell(level, x, y);
                    works[level] += c[0] == CELL_SHORE_WORKS;
                    if (c[0] == CELL_PORT && c[1] == 0) {
                        ++ports;
                        EXPECT_EQ(level, kLevel);
                        EXPECT_EQ(c[2], edge.orientation);
                    }
                }
        EXPECT_EQ(works[0], 0);
        EXPECT_EQ(works[1], 0);
        EXPECT_EQ(works[kLevel], expectedWorks);
        EXPECT_EQ(expectedWorks, 58);
        EXPECT_EQ(ports, 4);
        // The openings are kept clear for the ships: 4 + 4 + 4 + 4 + 4 + 1.
        EXPECT_EQ(keepClear.size(), 21u);
        TearDown();
    }
}

TEST_F(HarbourFixture, EveryPortTakesTheContainerShipFromTheOpenSea)
{
    for (int seaEdge : {SEA_SOUTH, SEA_EAST}) {
        SCOPED_TRACE(seaEdge);
        MakeCoast(seaEdge);
        CShipManager ships;
        ships.RebuildObjectGrid();
        CShipManager* saved = g_ShipManager;
        g_ShipManager = &ships;
        CellObjectMirrors& mirrors = GetCellObjectMirrors();
        const CellObjectMirrors before = mirrors;
        mirrors.shipGridAdded = [](int x, int y, int layer) { g_ShipManager->OnCellObjectAdded(layer, x, y); };
        std::vector<POINT> roads;
        std::vector<RECT> keepClear;
        EXPECT_EQ(BuildHarbour(map.get(), seaEdge, kLevel, ScenarioHarbour{66, 136, 4}, &roads, &keepClear), 4);
        mirrors = before;
        // Every port registered itself, and the water beside its quay is
        // free: the call is taken and a way in from the map's edge exists.
        ASSERT_EQ(ships.m_vPorts.size(), 4u);
        CContainerShip& ship = *static_cast<CContainerShip*>(ships.PoolShip(SHIP_KIND_CONTAINER));
        for (const ShipPortRecord& port : ships.m_vPorts) {
            ASSERT_EQ(ship.ToPort(port.id, port), 1) << port.x << "," << port.y;
            std::vector<uint32_t> route;
            const uint32_t edge = seaEdge == SEA_SOUTH ? PackShipCell(ShipCellX(ship.ApproachCell()), 255)
                                                       : PackShipCell(255, ShipCellY(ship.ApproachCell()));
            EXPECT_EQ(ships.FindRoute(SHIP_KIND_CONTAINER, edge, ship.ApproachCell(), route, 1, SHIP_ROUTE_LIMIT,
                                      nullptr),
                      1)
                << port.x << "," << port.y;
            ship.ResetState();
        }
        g_ShipManager = saved;
        TearDown();
    }
}

}  // namespace
