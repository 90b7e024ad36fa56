/*
 * Builds cities on a small prepared world and checks the finished map for road connections,
 * untouched cells, building heights, repeatability and the spread of districts. The fixture owns
 * the land, tables, environment layer and cell map, and publishes them through globals. NewMap
 * restores the starting map and plan, so a test can build several cities in turn. The tests then
 * scan the cells themselves and often compare what they find with the counts the builder returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/engine.h"
#include "datagen/scenario_city.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/city_statistics.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/material_handling.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"

namespace {

constexpr int kLevel = 2;
constexpr int kCentre = 128;
constexpr int kRadius = 40;
constexpr int kRailRow = 141;    // a line of track along x
constexpr int kCrossingX = 136;  // its level crossing
constexpr int kFarAnchorX = 200;
// The ring's own cells lie on rows and columns 92 and 107.
constexpr int kRing0 = 92, kRing1 = 108;  // a ring of keep-clear cells, corners inclusive / exclusive

// Flat dry land on level 2 with a hill (level 3) and a pond inside the
// city, the piece types without textures, the environment layer, and a
// railway with a level crossing and a few objects already standing.
struct CityFixture : ::testing::Test {
    // The globals set in SetUp only borrow these objects, so TearDown clears them before the
    // members are destroyed.
    std::unique_ptr<CCellMap> map;
    std::unique_ptr<CLand> land;
    std::unique_ptr<CPieceTypeTable> types;
    std::unique_ptr<CStationTable> stations;
    std::unique_ptr<CEnvLayer> env;
    CityDistrictPlan plan;

    static bool InHill(int x, int y) { return x >= 100 && x < 106 && y >= 100 && y < 106; }
    static bool InPond(int x, int y) { return x >= 150 && x < 155 && y >= 105 && y < 110; }
    // True only inside the ring, for 93 to 106 on both axes; the ring's own cells do not count.
    static bool InRing(int x, int y) { return x > kRing0 && x < kRing1 - 1 && y > kRing0 && y < kRing1 - 1; }

    void SetUp() override
    {
        land = std::make_unique<CLand>();
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                BYTE* c = land->m_Grid.Cell(x, y);
                c[LC_KIND] = InPond(x, y) ? LAND_KIND_WATER : LAND_KIND_LAND;
                c[LC_LEVEL] = InHill(x, y) ? 3 : InPond(x, y) ? 0 : kLevel;
                c[LC_SLOPED] = 0;
            }
        types = std::make_unique<CPieceTypeTable>();
        types->Load(nullptr, nullptr);
        stations = std::make_unique<CStationTable>();
        // A failed assertion leaves SetUp at once, with env still null. TearDown runs all the
        // same, which is why it tests its pointers.
        ASSERT_TRUE(stations->Construct());
        ResetStationTable(stations.get());
        env = std::make_unique<CEnvLayer>();
        g_Land = land.get();
        g_PieceTypeTable = types.get();
        g_StationTable = stations.get();
        g_EnvLayer = env.get();
        InitEnvLayerGlobals(env.get());
        // Has to come after the environment layer is made, because NewMap resets that layer.
        NewMap();
    }

    // A fresh cell map with the railway and the standing objects.
    void NewMap()
    {
        // Tests call NewMap again for each further city, so the cells of the previous map are
        // released before its object is replaced.
        if (map)
            FreeCellMap(map.get());
        map = std::make_unique<CCellMap>();
        ASSERT_TRUE(AllocCellMap(map.get()));
        g_pCellMap = map.get();
        // This state lies outside the cell map and would otherwise carry over from the previous
        // city into the next.
        ClearCellFlagMap();
        ClearCellChanges();
        ResetEnvLayer(env.get());
        // The track is laid before the road at x = 136, which turns that cell into a level
        // crossing. The cell keeps the type CELL_RAIL and gets a subtype from 52 to 54, as
        // IsCrossing expects.
        for (int x = 60; x < 200; ++x)
            PlaceCellObject(map.get(), CELL_RAIL, 32, 0, x, kRailRow, kLevel, 0, 0);
        // The crossing and its stubs on both sides, the station front at the
        // centre.
        PlaceCellObject(map.get(), CELL_ROAD, 0, 0, kCrossingX, kRailRow, kLevel, 0, 0);
        PlaceCellObject(map.get(), CELL_ROAD, 0, 0, kCrossingX, kRailRow - 1, kLevel, 0, 0);
        PlaceCellObject(map.get(), CELL_ROAD, 0, 0, kCrossingX, kRailRow + 1, kLevel, 0, 0);
        PlaceCellObject(map.get(), CELL_ROAD, 0, 0, kCentre + 1, kCentre + 1, kLevel, 0, 0);
        PlaceCellObject(map.get(), CELL_SCHOOL, 0, 0, 120, 112, kLevel, 0, 0);
        PlaceCellObject(map.get(), CELL_TREE, 2, 0, 140, 120, kLevel, 0, 0);

        // The plan goes back to its defaults here, so a test that calls NewMap must set its style
        // or seed afterwards.
        plan = CityDistrictPlan{};
        plan.centreX = kCentre;
        plan.centreY = kCentre;
        plan.radius = kRadius;
        plan.level = kLevel;
        // A station front far out of town (the road there must be built).
        PlaceCellObject(map.get(), CELL_ROAD, 0, 0, kFarAnchorX, kCentre, kLevel, 0, 0);
        // The stubs on rows 140 and 142 force the network to both sides of the railway. The last
        // anchor is 72 cells from the centre, well outside the radius of 40.
        plan.roadAnchors = {{kCentre + 1, kCentre + 1}, {kCrossingX, kRailRow - 1}, {kCrossingX, kRailRow + 1},
                            {kFarAnchorX, kCentre}};
        // The railway, a yard and a fenced-in ring no road can leave.
        plan.keepClear = {{60, kRailRow, 200, kRailRow + 1}, {90, 150, 110, 160},
                          {kRing0, kRing0, kRing1, kRing0 + 1}, {kRing0, kRing1 - 1, kRing1, kRing1},
                          {kRing0, kRing0, kRing0 + 1, kRing1}, {kRing1 - 1, kRing0, kRing1, kRing1}};
        // One yard in town, one out beyond the fields.
        plan.freightYards = {{150, 143, 168, 154}, {190, 143, 206, 156}};
        plan.seed = 7;
    }

    void TearDown() override
    {
        g_pCellMap = nullptr;
        if (map)
            FreeCellMap(map.get());
        g_Land = nullptr;
        g_PieceTypeTable = nullptr;
        g_StationTable = nullptr;
        if (env)
            FreeEnvEntries(env.get());
        g_EnvLayer = nullptr;
        if (types)
            types->Release();
        if (stations)
            stations->Destroy();
    }

    const BYTE* Ground(int x, int y) const { return map->Cell(kLevel, x, y); }
    bool IsCrossing(int x, int y) const
    {
        const BYTE* c = Ground(x, y);
        // A crossing is stored as rail, so a test for CELL_ROAD alone would break the network at
        // the railway.
        return c[0] == CELL_RAIL && c[1] >= 52 && c[1] <= 54;
    }
    bool IsRoad(int x, int y) const
    {
        // The range test comes first, so Reachable can ask about neighbours such as x = -1 without
        // reading outside the map.
        return x >= 0 && y >= 0 && x < 256 && y < 256 && (Ground(x, y)[0] == CELL_ROAD || IsCrossing(x, y));
    }
    // A crossing lets road traffic through along its road only.
    bool Opens(int x, int y, int dx, int dy) const
    {
        if (!IsCrossing(x, y))
            return true;
        // With the low bit of the third byte set the road runs along y and only moves with dx = 0
        // pass; with it clear only moves along x do.
        return (Ground(x, y)[2] & 1) ? dx == 0 : dy == 0;
    }
    // Road cells reachable from (x, y).
    std::vector<char> Reachable(int x, int y) const
    {
        // One mark per cell at y * 256 + x. Cells are marked when queued, so none enters the queue
        // twice.
        std::vector<char> seen(65536, 0);
        std::vector<int> queue{y * 256 + x};
        seen[size_t(queue[0])] = 1;
        const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        // The queue grows during the loop, so it is walked by index; push_back could invalidate an
        // iterator.
        for (size_t q = 0; q < queue.size(); ++q) {
            const int cx = queue[q] % 256, cy = queue[q] / 256;
            for (const auto& d : dirs) {
                const int nx = cx + d[0], ny = cy + d[1];
                // Both the cell being left and the one being entered must allow the direction.
                // Asking only one of them would let the search slip sideways onto or off a
                // crossing.
                if (!IsRoad(nx, ny) || seen[size_t(ny * 256 + nx)] || !Opens(cx, cy, d[0], d[1]) ||
                    !Opens(nx, ny, d[0], d[1]))
                    continue;
                seen[size_t(ny * 256 + nx)] = 1;
                queue.push_back(ny * 256 + nx);
            }
        }
        return seen;
    }
    std::vector<BYTE> Snapshot() const { return std::vector<BYTE>(map->m_pCells, map->m_pCells + CELLMAP_BYTES); }
};

TEST_F(CityFixture, RoadsFormOneNetworkThatReachesEveryAnchor)
{
    for (int style = 0; style < 3; ++style) {
        SCOPED_TRACE(style);
        NewMap();
        plan.style = style;
        const CityDistrictResult r = BuildCityDistricts(map.get(), plan);
        EXPECT_GT(r.roads, 100);
        const std::vector<char> seen = Reachable(kCentre + 1, kCentre + 1);
        for (const POINT& a : plan.roadAnchors)
            EXPECT_TRUE(seen[size_t(a.y * 256 + a.x)]) << a.x << "," << a.y;
        int roads = 0, unreached = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (IsRoad(x, y)) {
                    ++roads;
                    unreached += seen[size_t(y * 256 + x)] ? 0 : 1;
                }
        EXPECT_EQ(unreached, 0);
        // The painter's roads plus the two stubs, the two station fronts and
        // the crossing; none in the fenced-in ring.
        EXPECT_EQ(roads, r.roads + 5);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                EXPECT_FALSE(InRing(x, y) && IsRoad(x, y)) << x << "," << y;
        // No square of four road cells anywhere.
        for (int y = 0; y < 255; ++y)
            for (int x = 0; x < 255; ++x)
                EXPECT_FALSE(IsRoad(x, y) && IsRoad(x + 1, y) && IsRoad(x, y + 1) && IsRoad(x + 1, y + 1))
                    << x << "," << y;
    }
}

TEST_F(CityFixture, KeepsClearAndLeavesStandingObjectsAndOtherLandAlone)
{
    const std::vector<BYTE> before = Snapshot();
    BuildCityDistricts(map.get(), plan);
    const std::vector<BYTE> after = Snapshot();
    for (int l = 0; l < CELLMAP_LEVELS; ++l)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Byte offset of a cell in the snapshot, ordered by level, row and column. Level
                // 2, x = 128, y = 128 is cell (2 * 256 + 128) * 256 + 128 = 163968, times
                // CELL_BYTES.
                const size_t at = ((size_t(l) * 256 + size_t(y)) * 256 + size_t(x)) * CELL_BYTES;
                // The 16 by 16 block without its 14 by 14 inside, which leaves the 60 cells of the
                // ring.
                const bool ring = (x >= kRing0 && x < kRing1 && y >= kRing0 && y < kRing1) && !InRing(x, y);
                // The plan's keep-clear rectangles again, with the right and bottom edges
                // exclusive: the yard covers x 90 to 109 and y 150 to 159.
                const bool kept = (y == kRailRow && x >= 60 && x < 200) || (x >= 90 && x < 110 && y >= 150 && y < 160) ||
                                  ring;
                // Tested before empty cells are skipped, because an empty cell in a kept area must
                // stay empty too.
                if (kept) {
                    EXPECT_EQ(std::memcmp(&before[at], &after[at], CELL_BYTES), 0) << "kept " << x << "," << y;
                }
                if (before[at] == CELL_EMPTY)
                    continue;
                if (before[at] == CELL_ROAD) {
                    EXPECT_EQ(after[at], CELL_ROAD) << x << "," << y;  // joined roads are re-tiled
                } else {
                    EXPECT_EQ(std::memcmp(&before[at], &after[at], CELL_BYTES), 0) << x << "," << y;
                }
            }
    // Nothing on the hill, in the pond, or on any level but the city's.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            for (int l = 0; l < CELLMAP_LEVELS; ++l) {
                if (InHill(x, y) || InPond(x, y)) {
                    EXPECT_EQ(map->Cell(l, x, y)[0], CELL_EMPTY) << x << "," << y;
                }
                if (l != kLevel) {
                    EXPECT_EQ(map->Cell(l, x, y)[0], before[((size_t(l) * 256 + size_t(y)) * 256 + size_t(x)) * 8]);
                }
            }
        }
    EXPECT_TRUE(ValidateCellMapImage(map->m_pCells, CELLMAP_BYTES, types.get()));
}

TEST_F(CityFixture, BuildingsBesideTheRailwayStayLowSoTrainsStayInSight)
{
    plan.style = 1;  // the tallest and densest
    BuildCityDistricts(map.get(), plan);
    int tallNear = 0, tallFar = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 60; x < 200; ++x) {
            const BYTE* c = map->Cell(kLevel, x, y);
            // Continuation cells are skipped, so a building of several cells is judged once, at
            // the cell that carries its type.
            if (c[0] == CELL_EMPTY || c[0] == CELL_CONTINUATION || !types->GetRecord(c[0], c[1]))
                continue;
            const int height = GetPieceHeightClass(types.get(), c[0], c[1]);
            // The low two bits of the third byte choose the variant, and a turned building can
            // have a different depth.
            const int sizeY = GetPieceSizeY(types.get(), c[0], c[1], c[2] & 3);
            // Rows from the railway to the footprint's nearest row.
            const int gap = y < kRailRow ? kRailRow - y : y - sizeY + 1 - kRailRow;
            // A footprint extends from its anchor towards smaller y. An anchor at y = 145 with a
            // depth of 3 reaches row 143, a gap of 2 from row 141, and so counts as near. Gaps of
            // 3 to 11 are left unchecked.
            if (gap <= 2)
                tallNear += height > 2 ? 1 : 0;
            if (gap >= 12)
                tallFar += height >= 8 ? 1 : 0;
        }
    EXPECT_EQ(tallNear, 0);
    EXPECT_GT(tallFar, 0);
}

TEST_F(CityFixture, SameSeedWritesTheSameMapAndAnotherSeedAnother)
{
    BuildCityDistricts(map.get(), plan);
    const std::vector<BYTE> first = Snapshot();
    // Whether a tower is finished is kept in the environment layer, which Snapshot does not cover,
    // so its 256 * 256 levels are compared separately.
    std::vector<BYTE> firstLevels(env->m_Level, env->m_Level + 65536);
    NewMap();
    BuildCityDistricts(map.get(), plan);
    EXPECT_TRUE(first == Snapshot());
    EXPECT_TRUE(std::equal(firstLevels.begin(), firstLevels.end(), env->m_Level));
    NewMap();
    // Set after NewMap, which has just put the seed back to 7.
    plan.seed = 8;
    BuildCityDistricts(map.get(), plan);
    EXPECT_FALSE(first == Snapshot());
}

// Mean distance from the centre of the anchors of the given codes.
double MeanReach(CCellMap* map, std::initializer_list<int> codes, int* count)
{
    double sum = 0;
    *count = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int code : codes)
                if (map->Cell(kLevel, x, y)[0] == code) {
                    sum += std::hypot(double(x - kCentre), double(y - kCentre));
                    ++*count;
                }
    // With nothing found the mean is 0, which would pass a "less than" check, so callers also
    // check the count.
    return *count ? sum / *count : 0;
}

TEST_F(CityFixture, TowersStandAtTheCentreHousesAndFieldsTowardsTheEdge)
{
    for (int style = 0; style < 3; ++style) {
        SCOPED_TRACE(style);
        NewMap();
        plan.style = style;
        const CityDistrictResult r = BuildCityDistricts(map.get(), plan);
        std::printf("style %d: roads %d towers %d offices %d shops %d houses %d fields %d factories %d yards %d "
                    "parks %d trees %d\n",
                    style, r.roads, r.towers, r.offices, r.shops, r.houses, r.fields, r.factories, r.yards, r.parks,
                    r.trees);
        EXPECT_GT(r.towers, 3);
        EXPECT_GT(r.offices + r.shops, 10);
        EXPECT_GT(r.houses, 30);
        EXPECT_GT(r.fields, 10);
        EXPECT_GT(r.trees, 10);
        int towers = 0, houses = 0, fields = 0;
        const double towerReach = MeanReach(map.get(), {19, 20}, &towers);
        const double houseReach = MeanReach(map.get(), {11, 12}, &houses);
        const double fieldReach = MeanReach(map.get(), {CELL_FIELD}, &fields);
        // The towers found on the map must match the reported number, so none was counted and then
        // overwritten.
        EXPECT_EQ(towers, r.towers);
        // With a radius of 40 the towers must average less than 14 cells from the centre, and the
        // fields below more than 28.
        EXPECT_LT(towerReach, 0.35 * kRadius);
        EXPECT_LT(towerReach, houseReach);
        EXPECT_LT(houseReach, fieldReach);
        EXPECT_GT(fieldReach, 0.7 * kRadius);
        // Every tower stands complete or as an open building site. Towers
        // with building material in a yard within the material handling's
        // reach are sites (the yard's trucks supply them) for about every
        // other one, part way through their units in three steps; the
        // others keep to the style's share.
        int sites = 0, supplied = 0, suppliedSites = 0;
        std::set<int64_t> phases;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const BYTE* c = map->Cell(kLevel, x, y);
                if (c[0] != 19 && c[0] != 20)
                    continue;
                // A tower is complete once the environment layer has reached the city's level at
                // its cell. One that is not complete needs an entry there, which marks it as an
                // open site.
                const bool complete = IsEnvLevelReached(env.get(), x, y, kLevel) != 0;
                EXPECT_TRUE(complete || env->Entry(x, y) != nullptr) << x << "," << y;
                if (GetPieceHeightClass(types.get(), c[0], c[1]) > 3 &&
                    CountMaterialAlongLine(CARGO_BUILDING, 1, x, y, kLevel, MATERIAL_RINGS) > 0) {
                    // The set keeps only distinct progress values, however many sites share one.
                    if (!complete) phases.insert(env->Entry(x, y)->accumulator);
                    ++supplied;
                    suppliedSites += complete ? 0 : 1;
                } else {
                    sites += complete ? 0 : 1;
                }
            }
        // At most a fifth of the towers without supply may be open: of 12 such towers 2 may be
        // sites (10 <= 12) but not 3 (15 > 12). Multiplying avoids the rounding of an integer
        // division.
        EXPECT_LE(sites * 5, towers - supplied);
        // Between a quarter and three quarters of the supplied towers must be sites, so 8 towers
        // allow 2 to 6. Below six towers the share says too little to be tested.
        if (supplied >= 6) {
            EXPECT_GE(suppliedSites * 4, supplied) << supplied << " towers in reach";
            EXPECT_LE(suppliedSites * 4, supplied * 3) << supplied << " towers in reach";
        }
        if (suppliedSites >= 3) {
            EXPECT_EQ(phases, (std::set<int64_t>{0, 3600000, 7200000}));
        }
    }
}

TEST_F(CityFixture, FactoriesAndYardsFillTheFreightYardsWithTheirPiles)
{
    const CityDistrictResult r = BuildCityDistricts(map.get(), plan);
    EXPECT_GT(r.factories, 0);
    EXPECT_GT(r.yards, 0);
    int piles = 0, heads[2] = {};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const BYTE* c = map->Cell(kLevel, x, y);
            if (c[0] != CELL_FACTORY && c[0] != CELL_MATERIAL_YARD)
                continue;
            // The two rectangles of plan.freightYards, with exclusive far edges. Each factory or
            // yard cell has to lie in one of them.
            const bool town = x >= 150 && x < 168 && y >= 143 && y < 154;
            const bool out = x >= 190 && x < 206 && y >= 143 && y < 156;
            EXPECT_TRUE(town || out) << x << "," << y;
            // Factory subtypes 0 to 2 count as factory heads, kept apart for each yard; subtypes
            // from 3 up are counted with the piles below.
            heads[out ? 1 : 0] += c[0] == CELL_FACTORY && c[1] < 3 ? 1 : 0;
            // Every pile cell leads to its head.
            EXPECT_EQ(ResolveCellType(kLevel, x, y, map.get()), c[0]);
            piles += (c[0] == CELL_FACTORY && c[1] >= 3) || c[0] == CELL_MATERIAL_YARD ? 1 : 0;
        }
    EXPECT_GT(piles, 4);
    EXPECT_GT(heads[0], 0);
    EXPECT_GT(heads[1], 0);
    // The yard out of town is served by a road of the network.
    const std::vector<char> seen = Reachable(kCentre + 1, kCentre + 1);
    // Reachable marks road cells only, so a single mark inside the rectangle proves that a road
    // from the centre enters the yard.
    bool served = false;
    for (int y = 143; y < 156; ++y)
        for (int x = 190; x < 206; ++x)
            served = served || seen[size_t(y * 256 + x)];
    EXPECT_TRUE(served);
}

TEST_F(CityFixture, AMaterialYardHoldsYardPilesAloneAndSuppliesTheTowersAround)
{
    // The freight yards swapped for one material yard in the core.
    plan.freightYards.clear();
    // Covers x 132 to 141 and y 116 to 125, close to the centre where the towers stand.
    plan.materialYards = {{kCentre + 4, kCentre - 12, kCentre + 14, kCentre - 2}};
    plan.style = 1;
    const CityDistrictResult r = BuildCityDistricts(map.get(), plan);
    EXPECT_EQ(r.factories, 0);
    EXPECT_GT(r.yards, 0);
    int units = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const BYTE* c = map->Cell(kLevel, x, y);
            EXPECT_NE(c[0], CELL_FACTORY) << x << "," << y;
            if (c[0] != CELL_MATERIAL_YARD) continue;
            EXPECT_TRUE(x >= kCentre + 4 && x < kCentre + 14 && y >= kCentre - 12 && y < kCentre - 2) << x << "," << y;
            // Amounts are added up rather than cells, so yard cells without any material would not
            // satisfy the check below.
            units += GetPileAmount(c);
        }
    EXPECT_GT(units, 0);
    EXPECT_GT(r.yardSites, 0);
    int open = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (const MaterialHandlingRecord* site = env->Entry(x, y))
                open += IsEnvLevelReached(env.get(), x, y, site->layer) ? 0 : 1;
    // Not an equality, because towers beyond the yard's reach can be open sites too and are
    // counted here.
    EXPECT_GE(open, r.yardSites);
}

TEST_F(CityFixture, StylesDiffer)
{
    CityDistrictResult r[3];
    for (int style = 0; style < 3; ++style) {
        // Each style starts from the same fresh map, so the differences in the counts come from
        // the style alone.
        NewMap();
        plan.style = style;
        r[style] = BuildCityDistricts(map.get(), plan);
    }
    // The dense centre has the most towers and the fewest fields; the
    // seaside town the most fields.
    EXPECT_GT(r[1].towers, r[0].towers);
    EXPECT_GT(r[1].towers, r[2].towers);
    EXPECT_GT(r[0].fields, r[1].fields);
    EXPECT_GT(r[1].offices + r[1].shops, r[0].offices + r[0].shops);
}

}  // namespace
