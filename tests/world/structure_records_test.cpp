#include "tests/world/economy_fixture.h"

namespace {

using StructureRecords = EconomyFixture;

TEST_F(StructureRecords, SweepTracksAndClearsBuildings)
{
    Put(5, 0, 2, 13, 0);  // a condominium in the first row
    g_LandValueGrid[5][0] = 300;
    StepStructureRevenue();  // one row of 256 cells
    const CellStructureRecord* r = GetStructureRecord(5, 0);
    ASSERT_EQ(r->tracked, 1);
    EXPECT_EQ(r->code, 13);
    EXPECT_EQ(r->years, 1);
    // Land under the footprint (its second row lies beyond the map edge and
    // counts the edge cell again) plus the price of 900,000,000.
    EXPECT_EQ(r->price, 90600);
    EXPECT_EQ(g_StructureSweep.revenueY, 1);

    // The next visit of the cell earns.
    for (int i = 0; i < 255; ++i) StepStructureRevenue();
    EXPECT_EQ(g_StructureSweep.revenueY, 0);
    StepStructureRevenue();
    EXPECT_GE(GetStructureRecord(5, 0)->cost, 16);  // v x 80 / 100 of the revenue factor 20
    EXPECT_EQ(g_Funds, 0);                          // not the company's: no money moves

    // Demolished between two passes: cleared on the next visit.
    GetCellAddress(g_pCellMap, 2, 5, 0)[0] = CELL_EMPTY;
    for (int i = 0; i < 256; ++i) StepStructureRevenue();
    r = GetStructureRecord(5, 0);
    EXPECT_EQ(r->tracked, 0);
    EXPECT_EQ(r->years, 1);
    EXPECT_EQ(r->price, 0);
    EXPECT_EQ(r->cost, 0);
}

TEST_F(StructureRecords, OwnBuildingsBookTheirRevenue)
{
    Put(7, 0, 2, 13, 0);
    SetCellFlag(7, 0);
    g_BlockWeightGrid[0][0] = 0;
    StepStructureRevenue();
    g_StructureSweep.revenueX = 7;
    g_StructureSweep.revenueY = 0;
    g_StructureSweep.cellsPerCall = 1;
    StepStructureRevenue();
    const CellStructureRecord* r = GetStructureRecord(7, 0);
    // Without demand there is no revenue, only the cost v x 80 / 100 = 16.
    EXPECT_EQ(r->revenue, 0);
    EXPECT_EQ(r->cost, 16);
    EXPECT_EQ(r->profit, -16);
    EXPECT_EQ(g_FinanceLedger[0][LV_SUBSIDIARY_EXPENSE], 160000);
    EXPECT_EQ(g_Funds, -160000);
    EXPECT_EQ(g_SubsidiaryStatistics[0], -160000);
    EXPECT_EQ(g_SubsidiaryStatistics[5], -160000);  // condominiums count in slot 5
}

TEST_F(StructureRecords, ValueAndAgeing)
{
    SetStructureRecord(9, 9, 13, 0, 0, 2, 900000000);
    CellStructureRecord* r = GetStructureRecord(9, 9);
    g_LandValueGrid[9][9] = 1000;
    // 1000 x 10,000 x 60 / 100 / 10,000 = 600; price 90,000 / 2 = 45,000.
    EXPECT_EQ(GetStructureValue(9, 9), (600 + 45000) * 10000LL);
    r->profit = -100000;  // a long losing business is worth nothing, not less
    EXPECT_EQ(GetStructureValue(9, 9), 0);
    r->profit = 3000;
    r->years = 0;  // read as one year
    EXPECT_EQ(GetStructureValue(9, 9), (600 + 30000 + 45000) * 10000LL);
    EXPECT_EQ(r->years, 1);

    struct Step {
        int years, profit, yearsAfter, profitAfter;
    } steps[] = {{1, 500, 2, 500}, {8, 500, 9, 500}, {9, 500, 10, 450}, {10, 450, 10, 405}, {10, -100, 10, -90}};
    for (const Step& s : steps) {
        r->years = BYTE(s.years);
        r->profit = s.profit;
        r->revenue = 77;
        r->cost = 55;
        g_SubsidiaryStatistics[4] = 99;
        AgeStructureRecords();
        EXPECT_EQ(r->years, s.yearsAfter);
        EXPECT_EQ(r->profit, s.profitAfter);
        EXPECT_EQ(r->revenue, 0);
        EXPECT_EQ(r->cost, 0);
        EXPECT_EQ(g_SubsidiaryStatistics[4], 0);
    }
}

TEST_F(StructureRecords, LandValuesFromDevelopmentAndDemand)
{
    int development = -15;
    GetWorldHooks().stationDevelopmentValue = [&](int, int) { return development; };
    UpdateLandValue(40, 40);
    EXPECT_EQ(g_LandValueGrid[40][40], 100);
    development = 5;
    g_BlockWeightGrid[2][2] = 1600;  // centre (40, 40): demand 1,600
    g_EconomyIndex = 20;
    UpdateLandValue(40, 40);
    EXPECT_EQ(g_LandValueGrid[40][40], 16 * 100 + 1600 + 120 * 1600 / 200);
    // The sweep covers 256 cells a call and wraps around the map.
    g_StructureSweep.landX = 0;
    g_StructureSweep.landY = 255;
    StepLandValues();
    EXPECT_EQ(g_StructureSweep.landX, 0);
    EXPECT_EQ(g_StructureSweep.landY, 0);
    EXPECT_EQ(g_LandValueGrid[17][255], 1600);
}

TEST_F(StructureRecords, SearchListsOwnBuildingsOfTheCategory)
{
    // 250 own condominiums (category 3) and one hotel.
    for (int i = 0; i < 250; ++i) {
        Put(i, 10, 2, 13, 0);
        SetCellFlag(i, 10);
        SetStructureRecord(i, 10, 13, 0, 0, 2, 0);
    }
    Put(3, 20, 2, 15, 0);
    SetCellFlag(3, 20);
    SetStructureRecord(3, 20, 15, 0, 0, 2, 0);
    g_OptionBlock[68].value = 0;
    g_StructureSearch.wantedCategory = 3;
    RestartStructureSearch();
    EXPECT_EQ(g_StructureSearch.count, 200);
    EXPECT_EQ(g_StructureSearch.shownRows, 200);
    EXPECT_EQ(g_StructureSearch.entries[199].x, 199);
    EXPECT_EQ(GetSearchEntryCode(0), 13);
    EXPECT_EQ(g_StructureSearch.budget, 512);

    EXPECT_EQ(FindSearchEntryForCell(15, 3, 20), 0);
    EXPECT_EQ(g_StructureSearch.count, 1);
    EXPECT_EQ(g_StructureSearch.shownRows, 13);
    EXPECT_EQ(FindSearchEntryForCell(5, 3, 20), -1);  // a station has no category
    EXPECT_EQ(GetSearchEntryCode(5), 0);              // beyond the list
}

TEST_F(StructureRecords, SectionLayoutAndRefusal)
{
    SetStructureRecord(1, 2, 13, 0, 1, 2, 50000);
    g_LandValueGrid[3][4] = 777;
    g_CityStatistics.population = 4321;
    g_SmoothedWeightGrid[5][6] = 55;
    g_StructureSweep.revenueX = 9;
    g_StructureSweep.revenueY = 8;
    g_StructureSweep.revenueAccumulator = 1234567;
    g_SubsidiaryStatistics[16] = -3;
    std::vector<BYTE> image(GetStructureSectionSize());
    ASSERT_EQ(image.size(), 1836712u);
    ASSERT_TRUE(WriteStructureSection(image.data(), image.size()));
    int32_t i32;
    int64_t i64;
    std::memcpy(&i32, image.data() + (1 * 256 + 2) * 24 + 8, 4);
    EXPECT_EQ(i32, 5);
    std::memcpy(&i32, image.data() + 1572864 + (3 * 256 + 4) * 4, 4);
    EXPECT_EQ(i32, 777);
    std::memcpy(&i64, image.data() + 1835008, 8);
    EXPECT_EQ(i64, 4321);
    std::memcpy(&i32, image.data() + 1835504 + (5 * 16 + 6) * 4, 4);
    EXPECT_EQ(i32, 55);
    std::memcpy(&i64, image.data() + 1836528 + 8, 8);
    EXPECT_EQ(i64, 1234567);
    std::memcpy(&i64, image.data() + 1836544 + 16 * 8, 8);
    EXPECT_EQ(i64, -3);

    ClearAllStructureRecords();
    EXPECT_FALSE(ReadStructureSection(image.data(), image.size() - 1));
    // A sweep cursor off the map is refused and changes nothing.
    std::vector<BYTE> bad = image;
    const int32_t off = 300;
    std::memcpy(bad.data() + 1836528, &off, 4);
    EXPECT_FALSE(ReadStructureSection(bad.data(), bad.size()));
    EXPECT_EQ(GetStructureRecord(1, 2)->tracked, 0);
    EXPECT_TRUE(ReadStructureSection(image.data(), image.size()));
    EXPECT_EQ(GetStructureRecord(1, 2)->tracked, 1);
    EXPECT_EQ(g_StructureSweep.revenueX, 9);
}

}  // namespace

namespace {

TEST_F(StructureRecords, ScreenLimitedSearchFollowsTheView)
{
    // Own condominiums around (100, 100) and far away at (10, 10).
    for (int i = 0; i < 5; ++i) {
        for (const int base : {100, 10}) {
            Put(base + i, base, 2, 13, 0);
            SetCellFlag(base + i, base);
            SetStructureRecord(base + i, base, 13, 0, 0, 2, 0);
        }
    }
    int centreX = 100, centreY = 100;
    GetWorldHooks().getMapViewCentreCell = [&](int* x, int* y) {
        *x = centreX;
        *y = centreY;
    };
    GetWorldHooks().getViewCornerCells = [&](int x[4], int y[4]) {
        const int xs[4] = {centreX - 20, centreX + 20, centreX - 20, centreX + 20};
        const int ys[4] = {centreY - 20, centreY - 20, centreY + 20, centreY + 20};
        for (int i = 0; i < 4; ++i) {
            x[i] = xs[i];
            y[i] = ys[i];
        }
    };
    bool follows = true;
    GetWorldHooks().subsidiaryWindowFollowsView = [&] { return follows; };
    g_OptionBlock[68].value = 1;
    g_StructureSearch.wantedCategory = 3;
    RestartStructureSearch();
    // The spiral (100 steps at most) ends within the view: only the near five,
    // shifted by the level (2 x 62 / 100 = 1, 2 x 85 / 100 = 1).
    EXPECT_EQ(g_StructureSearch.closed, 1);
    EXPECT_EQ(g_StructureSearch.count, 5);
    EXPECT_EQ(g_StructureSearch.entries[0].x, 100);
    EXPECT_EQ(g_StructureSearch.shownRows, 13);

    // Scrolling restarts the search around the new centre; an unmoved view
    // or a closed window does not.
    RefreshStructureSearchOnScroll();
    centreX = centreY = 10;
    follows = false;
    RefreshStructureSearchOnScroll();
    EXPECT_EQ(g_StructureSearch.entries[0].x, 100);
    follows = true;
    RefreshStructureSearchOnScroll();
    EXPECT_EQ(g_StructureSearch.entries[0].x, 10);
    EXPECT_EQ(g_StructureSearch.count, 5);
}

}  // namespace
