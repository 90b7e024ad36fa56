#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "sim/development_cells.h"
#include "tests/sim/development_fixture.h"

namespace {

class DevelopmentRoads : public DevelopmentFixture {
protected:
    int RoadCount()
    {
        int n = 0;
        for (int y = 0; y < DEV_GRID; ++y)
            for (int x = 0; x < DEV_GRID; ++x)
                n += devcells::IsRoadLike(Ground(x, y)) ? 1 : 0;
        return n;
    }
    int ArcadeCells(int layer)
    {
        int n = 0;
        for (int y = 0; y < DEV_GRID; ++y)
            for (int x = 0; x < DEV_GRID; ++x)
                n += map->Cell(layer, x, y)[0] == CELL_UNDERGROUND_MALL ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(DevelopmentRoads, ADeadEndIsContinuedOnTheLineOfTheRoadBehindIt)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    dev->m_pStation = devcells::StationSlot(slot);
    dev->m_pRecord = &dev->m_Records[slot];
    for (int y = 120; y <= 124; ++y)
        Place(CELL_ROAD, 0, 110, y, 0);
    ASSERT_EQ(dev->MatchRoadPattern(110, 124), 0);  // open towards (x, y - 1)
    const int before = RoadCount();
    int calls = 0;
    while (RoadCount() == before && calls < 64) {
        dev->ExtendRoad(110, 124);
        ++calls;
    }
    EXPECT_EQ(RoadCount(), before + 1);
    EXPECT_EQ(Ground(110, 125)[0], CELL_ROAD);
    EXPECT_GT(calls, 0);
}

TEST_F(DevelopmentRoads, TheRoadActionDoesNothingInHalfOfItsCalls)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    dev->m_pStation = devcells::StationSlot(slot);
    dev->m_pRecord = &dev->m_Records[slot];
    // Of 400 calls on an isolated road (any free side), those that laid a cell.
    const auto growths = [&] {
        int grew = 0;
        for (int i = 0; i < 400; ++i) {
            Place(CELL_ROAD, 0, 150, 150);
            dev->ExtendRoad(150, 150);
            grew += RoadCount() > 1 ? 1 : 0;
            for (int y = 148; y <= 152; ++y)
                for (int x = 148; x <= 152; ++x)
                    if (Ground(x, y)[0] != CELL_EMPTY) RemoveCellObject(map.get(), x, y, kLevel, 0);
        }
        return grew;
    };
    int grew = growths();
    EXPECT_GT(grew, 400 * 0.40);
    EXPECT_LT(grew, 400 * 0.60);
    // A country station: three quarters of the calls do nothing.
    stations->m_pRecords[slot].style = DEV_KIND_COUNTRY;
    grew = growths();
    EXPECT_GT(grew, 400 * 0.15);
    EXPECT_LT(grew, 400 * 0.35);
}

TEST_F(DevelopmentRoads, AnUndergroundStationGrowsTwoArcadeRowsOfEight)
{
    // The station under the ground on level 0; yards on level 1 hold the material.
    const int slot = CreateStationOnMap(stations.get(), timetables.get(), map.get(), DEV_KIND_UNDERGROUND, 1, 0, 100,
                                        100, 0, 0, 0, 5);
    ASSERT_GE(slot, 0);
    for (int i = 0; i < 80; ++i) {
        BYTE* c = map->Cell(1, 90 + i % 10, 110 + i / 10);
        c[0] = CELL_MATERIAL_YARD;
        c[1] = 8;
    }
    dev->m_pStation = devcells::StationSlot(slot);
    DevelopmentRecord& r = dev->m_Records[slot];
    dev->m_pRecord = &r;
    const int need = 20 * 240;
    r.m_iBalance = need - 1;
    EXPECT_EQ(dev->GrowArcade(), 0);
    EXPECT_EQ(ArcadeCells(0), 0);
    r.m_iBalance = 100 * need;
    ASSERT_EQ(dev->GrowArcade(), 1);
    EXPECT_EQ(ArcadeCells(0), 2);
    EXPECT_EQ(r.m_iBalance, 99 * need);
    // Exit cell: anchor + (-3, 1); row 1 starts one cell to +x; both run +y.
    EXPECT_EQ(map->Cell(0, 97, 101)[0], CELL_UNDERGROUND_MALL);
    EXPECT_EQ(map->Cell(0, 97, 101)[1], 0);
    EXPECT_EQ(map->Cell(0, 98, 101)[1], 1);
    int grown = 1;
    while (dev->GrowArcade())
        ++grown;
    EXPECT_EQ(grown, 8);
    EXPECT_EQ(ArcadeCells(0), 16);
    EXPECT_EQ(map->Cell(0, 97, 108)[0], CELL_UNDERGROUND_MALL);
    EXPECT_EQ(map->Cell(0, 97, 109)[0], CELL_EMPTY);
    // A shorter row grows alone, at half the price.
    RemoveCellObject(map.get(), 98, 108, 0, 0);
    RemoveCellObject(map.get(), 98, 107, 0, 0);
    const int balance = r.m_iBalance;
    ASSERT_EQ(dev->GrowArcade(), 1);
    EXPECT_EQ(map->Cell(0, 98, 107)[1], 1);
    EXPECT_EQ(map->Cell(0, 98, 108)[0], CELL_EMPTY);
    EXPECT_EQ(r.m_iBalance, balance - need / 2);
}

TEST_F(DevelopmentRoads, ALevelCrossingWithoutUseBecomesTrack)
{
    // A straight rail cell with a road across it: a level crossing at the
    // dead end of a road that leads to a valued house further on.
    BYTE* rail = map->Cell(kLevel, 200, 200);
    rail[0] = CELL_RAIL;
    rail[1] = 37;
    rail[6] = rail[7] = CELL_PIECE_NONE;
    for (int y = 200; y <= 206; ++y)
        Place(CELL_ROAD, 0, 200, y);
    ASSERT_TRUE(devcells::IsCrossing(Ground(200, 200)));
    Place(CELL_HOUSES, 0, 200, 209);
    dev->m_wValue[209][200] = 4000;
    for (int pass = 0; pass < 3 && devcells::IsCrossing(Ground(200, 200)); ++pass)
        for (int i = 0; i < DEV_GRID * DEV_GRID; ++i)
            dev->DecayMapCell();
    EXPECT_EQ(Ground(200, 200)[0], CELL_RAIL);
    EXPECT_TRUE(Ground(200, 200)[1] == 32 || Ground(200, 200)[1] == 37);
    EXPECT_EQ(Ground(200, 206)[0], CELL_ROAD);
    // The road-access grid kept in step is the one a rebuild finds.
    std::vector<int32_t> kept(&dev->m_iRoadAccess[0][0], &dev->m_iRoadAccess[0][0] + DEV_GRID * DEV_GRID);
    dev->ResetAfterLoad();
    std::vector<int32_t> rebuilt(&dev->m_iRoadAccess[0][0], &dev->m_iRoadAccess[0][0] + DEV_GRID * DEV_GRID);
    EXPECT_EQ(kept, rebuilt);
}

// A busy station paves its entrance points: every point that is not a road
// yet and holds nothing, a tree, a field, track or houses gets a straight
// road when the area is dense enough (the point's hash plus its density
// reaches 10 more per five paved points, and its density in tens covers
// the roads already within stamp 2); anything else there stays.
TEST_F(DevelopmentRoads, ABusyStationPavesItsFreeEntrancePointsWhereTheAreaIsDense)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    ASSERT_GE(slot, 0);
    dev->m_pStation = devcells::StationSlot(slot);
    dev->m_pRecord = &dev->m_Records[slot];
    int points[32][2];
    const int n = dev->FindStationCarPoints(points, 32);
    ASSERT_GE(n, 4);
    const auto setDensity = [&](int value) {
        for (int y = 80; y < 120; ++y)
            for (int x = 80; x < 120; ++x)
                dev->m_iDensity[dev->m_iDensityFront][y][x] = value;
    };
    const auto clearRoads = [&] {
        for (int y = 80; y < 120; ++y)
            for (int x = 80; x < 120; ++x)
                if (Ground(x, y)[0] == CELL_ROAD) RemoveCellObject(map.get(), x, y, kLevel, 0);
    };
    const auto pavedPoints = [&] {
        int paved = 0;
        for (int i = 0; i < n; ++i) {
            const BYTE* c = Ground(points[i][0], points[i][1]);
            paved += c[0] == CELL_ROAD && c[1] == 0 ? 1 : 0;
        }
        return paved;
    };

    // Dense: every free point is paved, houses give way, a shop stays.
    const int shopX = points[3][0], shopY = points[3][1];
    Place(21, 0, shopX, shopY);
    ASSERT_EQ(Ground(shopX, shopY)[0], 21);
    Place(CELL_HOUSES, 0, points[0][0], points[0][1]);
    setDensity(100);
    dev->HourlyExpansion();
    for (int i = 0; i < n; ++i) {
        const BYTE* c = Ground(points[i][0], points[i][1]);
        if (points[i][0] == shopX && points[i][1] == shopY)
            EXPECT_EQ(c[0], 21);
        else
            EXPECT_EQ(c[0], CELL_ROAD) << points[i][0] << "," << points[i][1];
    }

    // Density 10 covers one road within stamp 2 of a point, not two.
    clearRoads();
    setDensity(10);
    const int nearX = (points[0][0] + points[1][0] + points[2][0]) / 3;
    const int nearY = (points[0][1] + points[1][1] + points[2][1]) / 3 - 1;
    Place(CELL_ROAD, 0, nearX, nearY);
    Place(CELL_ROAD, 0, nearX + 1, nearY);
    dev->HourlyExpansion();
    EXPECT_EQ(pavedPoints(), 0);
    // With one road near, a point is paved; a point right beside a paved
    // one then has two within its stamp and stays.
    RemoveCellObject(map.get(), nearX + 1, nearY, kLevel, 0);
    ASSERT_EQ(std::abs(points[0][0] - points[4][0]) + std::abs(points[0][1] - points[4][1]), 1);
    dev->HourlyExpansion();
    EXPECT_GE(pavedPoints(), 1);
    const bool bothPaved = Ground(points[0][0], points[0][1])[0] == CELL_ROAD &&
                           Ground(points[4][0], points[4][1])[0] == CELL_ROAD;
    EXPECT_FALSE(bothPaved);
}

// A T-junction whose one free side faces open land is continued through
// that side into a crossroads when the site is busy and close enough
// (band div 50 + closeness - variation at least 16), on the station's
// spacing (x + y - sy mod 5 - sx mod 5 + 10 divisible by (33 - closeness)
// div 8 + 5) and with no other junction within stamp 3.
TEST_F(DevelopmentRoads, ATJunctionIsContinuedUnlessAnotherJunctionIsNear)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    dev->m_pStation = devcells::StationSlot(slot);
    dev->m_pRecord = &dev->m_Records[slot];
    dev->m_iStationX = dev->m_iStationY = 100;
    Place(CELL_ROAD, 0, 130, 129, 0);
    Place(CELL_ROAD, 0, 129, 130, 1);
    Place(CELL_ROAD, 0, 131, 130, 1);
    Place(CELL_ROAD, 2, 130, 130, 0);  // closed to the south
    ASSERT_EQ(Ground(130, 130)[1], 2);
    const struct {
        int band, closeness, variation;
        bool otherJunction, continued;
    } cases[] = {
        {0, 20, 0, false, true},    // 20 >= 16; 270 mod 6 = 0
        {0, 20, 5, false, false},   // 15 < 16
        {50, 20, 5, false, true},   // 1 + 15 = 16
        {0, 17, 0, false, false},   // 270 mod 7 = 4
        {0, 20, 0, true, false},    // a crossroads five cells east
    };
    for (const auto& c : cases) {
        dev->m_iBand = c.band;
        dev->m_iCloseness = c.closeness;
        dev->m_iVariation = c.variation;
        if (c.otherJunction) {
            Place(CELL_ROAD, 0, 135, 129, 0);
            Place(CELL_ROAD, 0, 135, 131, 0);
            Place(CELL_ROAD, 0, 134, 130, 1);
            Place(CELL_ROAD, 0, 136, 130, 1);
            Place(CELL_ROAD, 3, 135, 130, 0);
            ASSERT_EQ(Ground(135, 130)[1], 3);
        }
        for (int call = 0; call < 64 && Ground(130, 131)[0] != CELL_ROAD; ++call)
            dev->ExtendRoad(130, 130);
        EXPECT_EQ(Ground(130, 131)[0] == CELL_ROAD, c.continued)
            << c.band << " " << c.closeness << " " << c.variation << " " << c.otherJunction;
        if (Ground(130, 131)[0] == CELL_ROAD) RemoveCellObject(map.get(), 130, 131, kLevel, 0);
        ASSERT_EQ(Ground(130, 130)[1], 2);
    }
}

// The hourly step paves a station's entrance points only while its balance
// is above 100 and a yard within 16 rings of it holds material.
TEST_F(DevelopmentRoads, TheHourlyStepPavesOnlyForABusyStationWithMaterialNear)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    for (int y = 80; y < 120; ++y)
        for (int x = 80; x < 120; ++x)
            dev->m_iDensity[dev->m_iDensityFront][y][x] = 100;
    const int roads = RoadCount();
    const auto hour = [&](int balance) {
        dev->m_Records[slot].m_iBalance = balance;
        dev->m_iHourStation = slot;
        dev->StepHourly(DEV_HOUR_MS);
        return RoadCount() - roads;
    };
    EXPECT_EQ(hour(5000), 0);  // no yard
    BYTE* yard = map->Cell(kLevel, 110, 110);
    yard[0] = CELL_MATERIAL_YARD;
    yard[1] = 8;
    EXPECT_EQ(hour(100), 0);
    EXPECT_GT(hour(101), 0);
}
