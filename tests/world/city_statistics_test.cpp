#include "tests/world/economy_fixture.h"

namespace {

using CityStatisticsTest = EconomyFixture;

TEST_F(CityStatisticsTest, FullPassOverAnEmptyMap)
{
    g_CityStatistics.population = 12345;
    g_CityStatistics.sizeClass = 4;
    RunFullRollUp();
    RollUpCityStatistics();  // the next call publishes the finished pass
    EXPECT_EQ(g_CityStatistics.population, 0);
    EXPECT_EQ(g_CityStatistics.sizeClass, 0);
    EXPECT_EQ(g_CityStatistics.dominantFigure, 0);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(g_CityStatistics.figureShares[f], 0);
    EXPECT_EQ(g_CityStatistics.stationsInUse, 0);
    EXPECT_EQ(g_CityStatistics.trackPieces, 0);
    EXPECT_EQ(g_RollUp.blocksPerCall, 1);
    EXPECT_EQ(g_RollUp.bx, 1);
    EXPECT_EQ(g_RollUp.by, 0);
}

TEST_F(CityStatisticsTest, BuildingsRoadsAndTrackOfOnePass)
{
    // Twelve condominiums of 80 residents and two hotels, a road, a park.
    for (int i = 0; i < 12; ++i) Put(10 + i, 40, 2, 13, 0);
    Put(60, 60, 2, 15, 0);
    Put(61, 60, 2, 15, 0);
    Put(70, 70, 2, CELL_ROAD, 0);
    Put(71, 70, 2, CELL_PARK, 0);
    // Straight track (family 0) on level 4 and a bridge end.
    Put(100, 100, 4, CELL_RAIL, 32);
    Put(101, 100, 4, CELL_RAIL, 4);
    RunFullRollUp();
    RollUpCityStatistics();
    const CityStatistics& s = g_CityStatistics;
    EXPECT_EQ(s.population, 12 * 80);
    EXPECT_EQ(s.sizeClass, 0);
    EXPECT_EQ(s.roads, 1);
    EXPECT_EQ(s.parksAndSchools, 1);
    EXPECT_EQ(s.trackPieces, 2);
    EXPECT_EQ(s.bridges, 0);  // one bridge end is half a bridge
    EXPECT_EQ(g_FigureTotals[2], 62);  // two hotels of 30 and the park's 2
    EXPECT_EQ(s.dominantFigure, 0);  // below 1,000
    EXPECT_EQ(s.figureShares[2], 10000);
    EXPECT_EQ(s.figureShares[0], 1612);  // 10 of 62
    // Condominiums weigh 120 each, six in block (0, 2) and six in (1, 2),
    // in category 14.
    EXPECT_EQ(g_BlockWeightGrid[0][2], 720);
    EXPECT_EQ(g_BlockWeightGrid[1][2], 720);
    EXPECT_EQ(g_CategoryGrids[14][0][2], 720);
    EXPECT_EQ(g_BlockWeightGrid[3][3], 800);
    // The railway assets: half the price of a straight and of a bridge end.
    EXPECT_EQ(s.railwayAssetValue, (GetStructurePrice(45, 0) + GetStructurePrice(56, 4)) / 2);

    // A second pass publishes the same totals: they are not carried over.
    RunFullRollUp();
    RollUpCityStatistics();
    EXPECT_EQ(g_FigureTotals[2], 62);
    EXPECT_EQ(g_CityStatistics.population, 12 * 80);
}

TEST_F(CityStatisticsTest, NearbyDemandFallsOffWithTheBlockDistance)
{
    g_BlockWeightGrid[0][0] = 1600;  // centre (8, 8)
    struct Case {
        int x, y, demand;
    } cases[] = {
        {8, 8, 1600},        // d 0
        {19, 19, 100},       // d = trunc(15.56) = 15: a sixteenth
        {8 + 16, 8, 0},      // exactly 16 cells away
        {8 + 11, 8 + 12, 0}, // d = trunc(16.28) = 16
        {12, 11, 1100},      // d = 5
    };
    for (const Case& c : cases) EXPECT_EQ(NearbyDemand(c.x, c.y), c.demand) << c.x << "," << c.y;
}

TEST_F(CityStatisticsTest, TakeModeNeverExceedsItsCap)
{
    g_Calendar.month = 6;
    g_Calendar.hour = 12;
    for (int k = 0; k < CITY_CATEGORIES; ++k) g_CategoryGrids[k][2][2] = 1000;
    g_SmoothedWeightGrid[2][2] = 60;
    g_SmoothedWeightGrid[2][3] = 500;
    const int32_t quote = AccumulateNearbyDemand(40, 40, 0, 0);
    EXPECT_GT(quote, 100);
    EXPECT_EQ(g_SmoothedWeightGrid[2][2], 60);  // a quote takes nothing
    const int32_t taken = AccumulateNearbyDemand(40, 40, 1, 100);
    EXPECT_EQ(taken, 60);  // the block had only 60 to give
    EXPECT_EQ(g_SmoothedWeightGrid[2][2], 0);
    g_SmoothedWeightGrid[2][2] = 1000;
    EXPECT_EQ(AccumulateNearbyDemand(40, 40, 1, 100), 100);
    EXPECT_LE(1000 - g_SmoothedWeightGrid[2][2], 100 * CITY_CATEGORIES);
    EXPECT_GE(1000 - g_SmoothedWeightGrid[2][2], 100);
}

TEST_F(CityStatisticsTest, CategoryTimeFactorsOfTheCalendar)
{
    struct Case {
        int category, month, day, hour, weather, economy, factor;
    } cases[] = {
        // Christmas Eve: 125 x 125 / 100 = 156, x 1.8, x 1.2, x 1.2.
        {10, 12, 24, 20, 1, 0, 403},
        {10, 12, 24, 17, 1, 0, 160},  // before 18:00 only x 1.2 x 1.2 (112 -> 134 -> 160)
        {10, 12, 10, 20, 1, 0, 187},  // 156 x 1.2
        {11, 1, 1, 20, 1, 0, 270},    // New Year's Day: 110 x 125 / 100 = 137, x 1.8, x 1.1
        {11, 1, 5, 20, 1, 0, 150},    // 137 x 1.1
        {3, 5, 3, 8, 1, 0, 143},      // Golden Week: 110 x 1.3
        {3, 5, 3, 8, 0, 0, 157},      // fine weather x 1.1
        {3, 5, 3, 8, 3, 0, 100},      // snow x 0.7
        {3, 5, 3, 8, 1, 50, 157},     // economy index 50: x 110 / 100
    };
    for (const Case& c : cases) {
        g_Calendar.month = c.month;
        g_Calendar.day = c.day;
        g_Calendar.hour = c.hour;
        g_WeatherKind = c.weather;
        g_EconomyIndex = c.economy;
        EXPECT_EQ(GetCategoryTimeFactor(c.category), c.factor) << c.category << " " << c.month << "-" << c.day;
    }
    EXPECT_EQ(GetCategoryTimeFactor(-1), 0);
    EXPECT_EQ(GetCategoryTimeFactor(21), 0);
}

TEST_F(CityStatisticsTest, CellChangeList)
{
    Put(5, 5, 2, 13, 0);
    RecordCellChangesInRect(4, 6, 4, 6, 2);
    EXPECT_EQ(g_CellChangeList.count, 9);
    EXPECT_EQ(g_CellChangeList.entries[4].code, 13);
    EXPECT_EQ(g_CellChangeList.entries[9].used, 0);
    RecordCellChange(5, 5, 2);  // already listed
    EXPECT_EQ(g_CellChangeList.count, 9);
    EXPECT_EQ(FindCellChange(5, 5, 2), 1);
    EXPECT_EQ(FindCellChange(5, 5, 3), 0);
    // A material-yard cell takes its subtype from byte 3.
    Put(9, 9, 2, CELL_MATERIAL_YARD, 0)[3] = 4;
    RecordCellChange(9, 9, 2);
    EXPECT_EQ(g_CellChangeList.entries[9].subtype, 14);

    // The list holds 2,500 entries; the 2,501st is ignored.
    RecordCellChangesInRect(0, 49, 0, 49, 3);
    EXPECT_EQ(g_CellChangeList.count, 2500);
    RecordCellChange(200, 200, 3);
    EXPECT_EQ(g_CellChangeList.count, 2500);
    EXPECT_EQ(FindCellChange(200, 200, 3), 0);

    NotePlaceResult(1);
    EXPECT_EQ(g_PlaceError, 0);
    NotePlaceResult(2);
    EXPECT_EQ(g_PlaceError, 1);
    ClearCellChanges();
    EXPECT_EQ(g_PlaceError, 0);
    EXPECT_EQ(g_CellChangeList.count, 0);

    // The event list: no cell twice, at most 520 entries.
    for (int i = 0; i < 600; ++i) AddCellEventEntry(6, 32, 0, i % 256, i / 256, 2, 0);
    EXPECT_EQ(g_CellEventList.count, 520);
    AddCellEventEntry(6, 32, 0, 0, 0, 2, 0);
    EXPECT_EQ(g_CellEventList.count, 520);
    EXPECT_EQ(FindCellEventEntry(3, 1, 2), 1);
    EXPECT_EQ(FindCellEventEntry(3, 1, 4), 0);
}

TEST_F(CityStatisticsTest, SmoothingMovesAnEighthOfTheWay)
{
    g_BlockWeightGrid[1][2] = 800;
    g_SmoothedWeightGrid[1][2] = 0;
    g_SmoothedWeightGrid[3][3] = -9;
    SmoothDemandGrids();
    EXPECT_EQ(g_SmoothedWeightGrid[1][2], 100);
    EXPECT_EQ(g_SmoothedWeightGrid[3][3], -7);  // (7 x -9) / 8 truncates toward zero
    SmoothDemandGrids();
    EXPECT_EQ(g_SmoothedWeightGrid[1][2], 187);
}

}  // namespace
