#include <gtest/gtest.h>

#include <cstring>

#include "sim/development_cells.h"
#include "sim/development_tables.h"
#include "tests/sim/development_fixture.h"
#include "world/cell_flag_map.h"

namespace {

class DevelopmentActions : public DevelopmentFixture {
protected:
    // Yard piles of 8 units in a block of `count` cells from (x, y) along x, on `layer`.
    void Yard(int x, int y, int count, int layer = kLevel)
    {
        for (int i = 0; i < count; ++i) {
            BYTE* c = map->Cell(layer, x + i % 8, y + i / 8);
            c[0] = CELL_MATERIAL_YARD;
            c[1] = 8;
        }
    }
    int CountGround(int x0, int y0, int x1, int y1, bool (*match)(const BYTE*))
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += match(Ground(x, y)) ? 1 : 0;
        return n;
    }
    void Work(int slot, int x, int y)
    {
        dev->m_pStation = devcells::StationSlot(slot);
        dev->m_pRecord = &dev->m_Records[slot];
        dev->SetWorkCell(x, y);
    }
};

bool AnyObject(const BYTE* c) { return c[0] != CELL_EMPTY; }

}  // namespace

// Structures under construction (code 42) have their row: never replaced,
// no density stamp; past the table every record reads as zero.
TEST(StructureAttributes, UnderConstructionIsNeverReplacedAndPastTheTableIsZero)
{
    struct Case {
        int code, subtype, valueClass, stamp;
    } cases[] = {
        {42, 0, 10, STAMP_NONE}, {42, 1, 10, STAMP_NONE}, {42, 2, 0, 0}, {43, 0, 0, 0}, {5, 9, 10, STAMP_NONE}, {1, 31, 1, 0},
    };
    for (const Case& c : cases) {
        const StructureAttr& a = GetStructureAttr(c.code, c.subtype);
        EXPECT_EQ(a.valueClass, c.valueClass) << c.code << "/" << c.subtype;
        EXPECT_EQ(a.stamp, c.stamp) << c.code << "/" << c.subtype;
    }
}

TEST_F(DevelopmentActions, AStationWithoutBalanceNeverBuildsButValuesStillDrift)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    Place(15, 0, 110, 110);  // a hotel, whose value the visits maintain
    dev->m_wValue[110][110] = 3000;
    const int before = CountGround(68, 68, 132, 132, AnyObject);
    dev->m_Records[slot].m_iBalance = 0;
    RunWindowCycle(slot);
    EXPECT_EQ(CountGround(68, 68, 132, 132, AnyObject), before);
    EXPECT_NE(dev->m_wValue[110][110], 3000);
}

TEST_F(DevelopmentActions, AFarmingStationInBandZeroPlantsOnlyFieldsTreesAndGroves)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    for (int y = 60; y < 140; ++y)
        for (int x = 60; x < 140; ++x)
            SetVariation(x, y, (x * 7 + y * 3) % 4);  // band measure below 6 everywhere
    const int before = CountGround(68, 68, 132, 132, AnyObject);
    for (int cycle = 0; cycle < 3; ++cycle) {
        DevelopmentRecord& r = dev->m_Records[slot];
        r.m_iCategory = 0;
        r.m_iBalance = 100000;
        // Keep the farming profile: the step keeps a city station's category.
        RunWindowCycle(slot);
    }
    EXPECT_GT(CountGround(68, 68, 132, 132, AnyObject), before + 20);
    for (int y = 68; y <= 132; ++y)
        for (int x = 68; x <= 132; ++x) {
            const int code = Ground(x, y)[0];
            if (code == CELL_EMPTY || code == CELL_STATION || code == CELL_RAIL || code == CELL_CONTINUATION) continue;
            ASSERT_TRUE(code == CELL_TREE || code == CELL_GROVE || code == CELL_FIELD) << code << " at " << x << "," << y;
        }
}

TEST_F(DevelopmentActions, AHouseBesideAHighRiseIsClearedByTheDispatcher)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    Place(CELL_HOUSES, 0, 110, 110);
    Place(19, 0, 108, 110);  // weight 2 within the 5 x 5 stamp
    ASSERT_EQ(Ground(108, 110)[0], 19);
    dev->m_Records[slot].m_iBalance = 0;
    Work(slot, 110, 110);
    dev->DispatchAction();
    EXPECT_EQ(Ground(110, 110)[0], CELL_EMPTY);
    EXPECT_EQ(Ground(108, 110)[0], 19);
}

TEST_F(DevelopmentActions, ReplacementRules)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    Work(slot, 120, 120);
    Place(CELL_FIELD, 0, 120, 120);
    Place(CELL_HOUSES, 0, 120, 122);
    Place(CELL_ROAD, 0, 120, 124);
    Place(14, 0, 120, 126);  // a guest house, class 3
    struct Case {
        int x, y, code, subtype, value, expected;
        const char* what;
    } cases[] = {
        {130, 130, 11, 0, 0, 1, "an empty cell"},
        {120, 120, 4, 1, 0, 0, "a field over a field"},
        {120, 122, 11, 0, 0, 0, "the same code and subtype"},
        {120, 124, 11, 0, 0, 0, "a road (class 10)"},
        {100, 100, 11, 0, 0, 0, "a station"},
        {120, 120, 11, 0, 500, 0, "houses over a field of a value (classes 1 and 1)"},
        {120, 120, 11, 0, 0, 1, "houses over a field of no value"},
        {120, 122, 12, 0, 500, 1, "villas (class 2) over houses: twice the class"},
        {120, 126, 13, 2, 0, 1, "condominium 3 (class 4) over a guest house of no value"},
    };
    for (const Case& c : cases) {
        dev->m_wValue[c.y][c.x] = uint16_t(c.value);
        EXPECT_EQ(dev->CanReplace(c.x, c.y, kLevel, c.code, c.subtype), c.expected) << c.what;
    }
    // A structure under the cell flag is never replaced.
    Place(15, 0, 130, 120);
    SetCellFlag(130, 120);
    dev->m_wValue[120][130] = 0;
    EXPECT_EQ(dev->CanReplace(130, 120, kLevel, 20, 0), 0);
    ClearCellFlag(130, 120);
}

TEST_F(DevelopmentActions, PlacementNeedsARoadOnTheNamedSide)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    Work(slot, 120, 120);
    // Condominium 1 (1 x 1) needs a road on side o in orientation o.
    EXPECT_EQ(dev->TryPlace(13, 0, 0, 120, 120, kLevel), -1);
    for (int x = 118; x <= 122; ++x)
        Place(CELL_ROAD, 0, x, 121, 1);  // a through road below the site: side 0
    EXPECT_EQ(dev->TryPlace(13, 0, 2, 120, 120, kLevel), 0);
    land->m_Grid.Cell(120, 120)[LC_SLOPED] = 1;
    EXPECT_EQ(dev->TryPlace(13, 0, 0, 120, 120, kLevel), -1);
}

TEST_F(DevelopmentActions, BuildingTakesMaterialFromNearbyYards)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    Work(slot, 120, 120);
    EXPECT_EQ(dev->PlaceStructure(CELL_HOUSES, 0, 0, 120, 120, kLevel), 0);  // 2 units, no yard
    EXPECT_EQ(Ground(120, 120)[0], CELL_EMPTY);
    Yard(125, 125, 1);
    EXPECT_EQ(dev->PlaceStructure(CELL_HOUSES, 0, 0, 120, 120, kLevel), 1);
    EXPECT_EQ(Ground(120, 120)[0], CELL_HOUSES);
    EXPECT_EQ(Ground(125, 125)[1], 6);
    EXPECT_GE(dev->m_wValue[120][120], 240);
    EXPECT_EQ(dev->PlaceStructure(CELL_HOUSES, 0, 0, 121, 121, kLevel + 1), 0);  // not on the ground
    // Fields take no material.
    EXPECT_EQ(dev->PlaceStructure(CELL_FIELD, 0, 0, 140, 140, kLevel), 1);
}

TEST_F(DevelopmentActions, DecayLeavesProtectedStructuresAndCatchmentsAlone)
{
    AddStation(DEV_KIND_CITY, 100, 100);
    Place(CELL_HOUSES, 0, 200, 200);  // unprotected, outside every catchment
    Place(CELL_HOUSES, 0, 210, 200);
    Place(15, 0, 220, 200);
    SetCellFlag(220, 200);            // protected hotel
    Place(CELL_HOUSES, 0, 110, 110);  // inside the station's catchment
    std::memset(dev->m_wValue, 0, sizeof dev->m_wValue);
    for (int pass = 0; pass < 20; ++pass)
        for (int i = 0; i < DEV_GRID * DEV_GRID; ++i)
            dev->DecayMapCell();
    EXPECT_EQ(Ground(200, 200)[0], CELL_EMPTY);
    EXPECT_EQ(Ground(210, 200)[0], CELL_EMPTY);
    EXPECT_EQ(Ground(220, 200)[0], 15);
    EXPECT_EQ(Ground(110, 110)[0], CELL_HOUSES);
    ClearCellFlag(220, 200);
}

TEST_F(DevelopmentActions, UnusedRoadsDecayAndUsedOnesStay)
{
    // A dead-end road with nothing near goes at its first decay visit; one
    // beside a house stays.
    Place(CELL_ROAD, 0, 200, 200);
    Place(CELL_ROAD, 0, 200, 201);
    Place(CELL_ROAD, 0, 60, 200);
    Place(CELL_ROAD, 0, 60, 201);
    Place(CELL_HOUSES, 0, 61, 202);
    dev->m_wValue[202][61] = 4000;  // worth keeping for the whole run
    // The second cell of the pair is left isolated and goes with 1/10 a visit.
    for (int pass = 0; pass < 100; ++pass)
        for (int i = 0; i < DEV_GRID * DEV_GRID; ++i)
            dev->DecayMapCell();
    EXPECT_EQ(Ground(200, 200)[0], CELL_EMPTY);
    EXPECT_EQ(Ground(200, 201)[0], CELL_EMPTY);
    EXPECT_EQ(Ground(60, 200)[0], CELL_ROAD);
    EXPECT_EQ(Ground(60, 201)[0], CELL_ROAD);
    for (int y = 0; y < DEV_GRID; ++y)
        for (int x = 0; x < DEV_GRID; ++x) {
            if (x < 40 || x > 80) {
                ASSERT_EQ(dev->m_iRoadAccess[y][x], 0) << x << "," << y;
            }
        }
}

// Condominiums go up only among houses (nine within stamp 2), and beside
// one that stands within stamp 4 if there is one: the new block takes its
// subtype and orientation and stands a footprint away from it, not on the
// site, at the cost of the block.
TEST_F(DevelopmentActions, ACondominiumIsBuiltBesideOneNearbyAmongHouses)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    for (int x = 108; x <= 112; ++x)
        Place(CELL_HOUSES, 0, x, 112);
    for (int x = 108; x <= 110; ++x)
        Place(CELL_HOUSES, 0, x, 113);
    Place(13, 0, 110, 107, 1);  // 2 x 2 cells, its anchor the corner of largest x and y
    ASSERT_EQ(Ground(110, 107)[0], 13);
    ASSERT_EQ(Ground(109, 106)[0], CELL_CONTINUATION);
    Yard(118, 100, 16);
    DevelopmentRecord& r = dev->m_Records[slot];
    r.m_iCategory = 6;  // housing: 35 % of the passengers head for housing
    for (float& share : r.m_fAreaShare)
        share = 0.1f;
    r.m_iBalance = 5000;
    Work(slot, 110, 110);
    const auto condominiums = [&] {
        int n = 0;
        for (int y = 100; y <= 115; ++y)
            for (int x = 100; x <= 115; ++x)
                n += Ground(x, y)[0] == 13 ? 1 : 0;
        return n;
    };

    // Eight houses near: no condominium.
    EXPECT_EQ(dev->RunHandler(13, 110, 110, kLevel), 0);
    EXPECT_EQ(condominiums(), 1);
    EXPECT_EQ(r.m_iBalance, 5000);

    Place(CELL_HOUSES, 0, 111, 113);
    ASSERT_EQ(dev->RunHandler(13, 110, 110, kLevel), 1);
    EXPECT_EQ(condominiums(), 2);
    EXPECT_EQ(Ground(110, 110)[0], CELL_EMPTY);
    EXPECT_EQ(r.m_iBalance, 5000 - 10 * 117);
    int beside = 0;
    for (const auto& at : {std::pair{112, 107}, std::pair{110, 109}, std::pair{108, 107}, std::pair{110, 105}}) {
        const BYTE* c = Ground(at.first, at.second);
        if (c[0] != 13)
            continue;
        ++beside;
        EXPECT_EQ(c[1], 0);
        EXPECT_EQ(c[2] & 3, 1);
    }
    EXPECT_EQ(beside, 1);
}
