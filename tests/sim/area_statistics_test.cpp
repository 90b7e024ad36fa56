/*
 * Tests the station development object on small hand-made maps, from area sums and passenger
 * profiles to land values, density, road contact and station cars. The helpers write station slots
 * and development records directly, so a test can fix the numbers and compare exact results.
 * Several methods take their subject from shared state instead of an argument: m_pRecord must
 * point at a record before the blocks are flipped, and m_pStation at a slot before sites are
 * measured or station car cells are asked for. Where draws are random, the tests count thousands
 * of them and accept a range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "sim/development_cells.h"
#include "sim/road_traffic.h"
#include "sim/train_manager.h"
#include "tests/sim/development_fixture.h"

using AreaStatistics = DevelopmentFixture;

namespace {

// Marks a station slot in use with an anchor (no cells placed).
void UseSlot(CStationTable* table, int slot, int kind, int x, int y)
{
    StationRecord& r = table->m_pRecords[slot];
    r.flags |= 1;
    r.style = kind;
    r.tracks = 1;
    r.x = x;
    r.y = y;
    r.layer = 2;
}

// Writes the block that m_iBlock selects, the one ranking reads, without a flip. Entry 7 holds the
// total and is set apart from the category amounts, so a test can choose the ranking weight and
// the leading category independently.
void SetFront(DevelopmentRecord& r, int category, int amount, int total)
{
    std::memset(r.m_iAreaSum, 0, sizeof r.m_iAreaSum);
    r.m_iAreaSum[r.m_iBlock][category] = amount;
    r.m_iAreaSum[r.m_iBlock][7] = total;
}

}  // namespace

TEST_F(AreaStatistics, AnEmptyWindowKeepsEvenSharesAndAWeekGivesWeightZero)
{
    DevelopmentRecord& r = dev->m_Records[5];
    dev->ResetRecord(&r);
    dev->m_pRecord = &r;
    // Nothing has been summed since the reset, so the flip must end with an even 1/7 for each
    // category instead of dividing by a zero total.
    dev->FlipAreaBlocks();
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        EXPECT_FLOAT_EQ(r.m_fAreaShare[i], 1.0f / 7.0f);
    dev->ResetRecordWeekly(&r);
    EXPECT_EQ(r.m_iArrivalWeight, 0);
}

TEST_F(AreaStatistics, FlipScalesTheLargestSumToTenThousand)
{
    DevelopmentRecord& r = dev->m_Records[0];
    dev->ResetRecord(&r);
    dev->m_pRecord = &r;
    // Entry 7 must stay out of the scaling. The largest of the first seven is 200, which becomes
    // 10,000, so 50 becomes 50 * 10,000 / 200 = 2,500. The seven add up to 400, so the shares are
    // 200 / 400 = 0.5 and 50 / 400 = 0.125.
    const int32_t sums[8] = {0, 50, 200, 100, 0, 0, 50, 999};
    // The sums go into the block not in front, because the flip brings that one forward and works
    // from it.
    std::memcpy(r.m_iAreaSum[r.m_iBlock ^ 1], sums, sizeof sums);
    dev->FlipAreaBlocks();
    const int32_t norm[7] = {0, 2500, 10000, 5000, 0, 0, 2500};
    const float share[7] = {0, 0.125f, 0.5f, 0.25f, 0, 0, 0.125f};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r.m_iAreaNorm[i], norm[i]) << i;
        EXPECT_FLOAT_EQ(r.m_fAreaValue[i], norm[i] * 0.01f) << i;
        EXPECT_FLOAT_EQ(r.m_fAreaShare[i], share[i]) << i;
    }
    EXPECT_EQ(CStationDevelopment::DominantShare(r.m_fAreaShare), 2);
    // Categories 1 and 2 are equal here, and the lower index wins.
    const float tie[7] = {0.1f, 0.3f, 0.3f, 0, 0, 0, 0};
    EXPECT_EQ(CStationDevelopment::DominantShare(tie), 1);
}

TEST_F(AreaStatistics, ArrivalsMergeWeightedByTheirCounts)
{
    UseSlot(stations.get(), 3, DEV_KIND_CITY, 50, 50);
    DevelopmentRecord& r = dev->m_Records[3];
    dev->ResetRecord(&r);
    TrainTrip a{}, b{};
    a.share[0] = 1.0f;
    b.share[4] = 1.0f;
    // The merged profile is a mean weighted by passengers: 10 of pure category 0 and 30 of pure
    // category 4 give 10 / 40 and 30 / 40. Weight and balance add up to 40, while the last count
    // keeps just the latest 30.
    dev->AddArrivals(3, a, 10);
    dev->AddArrivals(3, b, 30);
    EXPECT_FLOAT_EQ(r.m_fArrival[0], 0.25f);
    EXPECT_FLOAT_EQ(r.m_fArrival[4], 0.75f);
    EXPECT_EQ(r.m_iArrivalWeight, 40);
    EXPECT_EQ(r.m_iBalance, 40);
    EXPECT_EQ(r.m_iLastCount, 30);
    EXPECT_EQ(r.m_iCategory, 4);
    // A slot out of range, one not in use and a count of 0 change nothing.
    dev->AddArrivals(-1, a, 10);
    dev->AddArrivals(4, a, 10);
    dev->AddArrivals(3, a, 0);
    EXPECT_EQ(r.m_iArrivalWeight, 40);
    EXPECT_EQ(dev->m_Records[4].m_iArrivalWeight, 0);
}

TEST_F(AreaStatistics, DestinationProfilesFollowTheChains)
{
    TrainTrip out{};
    dev->DrawDestinationProfile(7, &out);  // not in use
    for (float s : out.share)
        EXPECT_FLOAT_EQ(s, 1.0f / 7.0f);
    dev->DrawDestinationProfile(-1, &out);
    EXPECT_FLOAT_EQ(out.share[0], 1.0f / 7.0f);

    UseSlot(stations.get(), 1, DEV_KIND_CITY, 60, 60);
    DevelopmentRecord& r = dev->m_Records[1];
    dev->ResetRecord(&r);
    // Finds which profile row a trip was given by comparing its shares with the table's
    // percentages, within a small tolerance for float rounding. The result is -1 when no row fits.
    const auto rowOf = [](const TrainTrip& t) {
        for (int row = 0; row < 7; ++row) {
            bool same = true;
            for (int i = 0; i < 7; ++i)
                same = same && std::fabs(t.share[i] - g_ProfileTable[row][i] * 0.01f) < 1e-6f;
            if (same) return row;
        }
        return -1;
    };
    // Area category 5: row 6 when the first draw stops the walk or all five
    // draws move on (about 0.39 + 0.61^5), else a random row.
    std::memset(r.m_fAreaShare, 0, sizeof r.m_fAreaShare);
    r.m_fAreaShare[5] = 1.0f;
    int rows[7] = {};
    for (int i = 0; i < 4000; ++i) {
        dev->DrawDestinationProfile(1, &out);
        const int row = rowOf(out);
        ASSERT_GE(row, 0);
        ++rows[row];
    }
    // Stopping at once or moving on five times comes to about 0.39 + 0.08 = 0.47. The random rest
    // of 0.53 also lands on row 6 one time in seven, which adds 0.08. That makes about 0.55, or
    // 2,200 of 4,000 draws, and leaves about 300 for each other row.
    EXPECT_GT(rows[6], 4000 * 0.50);
    EXPECT_LT(rows[6], 4000 * 0.60);
    for (int row = 0; row < 6; ++row)
        EXPECT_GT(rows[row], 4000 * 0.04) << row;
    // Area category 6: every row about equally often.
    std::memset(r.m_fAreaShare, 0, sizeof r.m_fAreaShare);
    r.m_fAreaShare[6] = 1.0f;
    std::fill(std::begin(rows), std::end(rows), 0);
    // The comma expression makes the draw first and then hands the filled trip to rowOf.
    for (int i = 0; i < 4000; ++i)
        ++rows[rowOf((dev->DrawDestinationProfile(1, &out), out))];
    // The expected count is 571 a row with a standard deviation of about 22, so a margin of 120
    // does not fail by chance.
    for (int row = 0; row < 7; ++row)
        EXPECT_NEAR(rows[row], 4000 / 7, 120) << row;
}

TEST_F(AreaStatistics, RankingAndTopStation)
{
    for (int slot = 0; slot < 20; ++slot) {
        UseSlot(stations.get(), slot, DEV_KIND_CITY, 10 + slot, 10);
        DevelopmentRecord& r = dev->m_Records[slot];
        dev->ResetRecord(&r);
        // Even slots lead in category 2 and odd ones in category 3, and totals rise from 100 to
        // 2,000 with the slot. Ranking divides the total by the number of nearby stations, held to
        // 1..10.
        SetFront(r, slot % 2 ? 3 : 2, 100, 100 * (slot + 1));
        r.m_iNearby = 1;
    }
    dev->m_Records[19].m_iNearby = 0;    // counts as 1
    dev->m_Records[18].m_iNearby = 200;  // counts as 10: 1,900 / 10
    DevelopmentRecord* out[16];
    // Category -1 accepts all stations. Twenty qualify, but the result stops at the 16 places the
    // caller offers.
    ASSERT_EQ(dev->RankStations(-1, out, 16), 16);
    EXPECT_EQ(out[0], &dev->m_Records[19]);
    EXPECT_EQ(out[1], &dev->m_Records[17]);
    for (int i = 1; i < 16; ++i)
        EXPECT_GE(out[i - 1]->m_iAreaSum[out[i - 1]->m_iBlock][7] / std::clamp(out[i - 1]->m_iNearby, 1, 10),
                  out[i]->m_iAreaSum[out[i]->m_iBlock][7] / std::clamp(out[i]->m_iNearby, 1, 10));
    EXPECT_EQ(dev->RankStations(3, out, 16), 10);  // the odd slots are business stations
    EXPECT_EQ(dev->RankStations(0, out, 16), 0);

    // Equal totals: the lower slot wins.
    SetFront(dev->m_Records[4], 2, 100, 5000);
    SetFront(dev->m_Records[6], 2, 100, 5000);
    int x = -1, y = -1, layer = -1;
    // Slot 4 lies at x 14 and slot 6 at x 16, so the x that comes back tells which of the two
    // equal stations won.
    dev->m_Records[4].m_iX = 14, dev->m_Records[4].m_iY = 10, dev->m_Records[4].m_iLayer = 2;
    ASSERT_EQ(dev->FindTopStation(2, &x, &y, &layer), 1);
    EXPECT_EQ(x, 14);
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(dev->FindTopStation(5, &x, &y, &layer), 0);
}

TEST_F(AreaStatistics, ValuesGrowTowardTheCapAndNoFurther)
{
    // The cap is tested before adding and does not trim the sum: 4,799 still takes the full 3 and
    // ends at 4,802, and from there a further step adds nothing.
    dev->m_wValue[9][9] = 4799;
    dev->AddValue(9, 9, 3);
    EXPECT_EQ(dev->m_wValue[9][9], 4802);
    dev->AddValue(9, 9, 3);
    EXPECT_EQ(dev->m_wValue[9][9], 4802);
    // Taking away more than is there stops at 0 and does not wrap round.
    dev->SubtractValue(9, 9, 5000);
    EXPECT_EQ(dev->m_wValue[9][9], 0);
    // Base values by class: a house (class 1) 240..479, a villa 0, a road unchanged.
    dev->ValueBase(11, 0, 1, 1);
    EXPECT_GE(dev->m_wValue[1][1], 240);
    EXPECT_LT(dev->m_wValue[1][1], 480);
    // The 99 is a marker: it tells a value set to 0, as for the villa, from one left untouched, as
    // for the two codes tried at (3, 3).
    dev->m_wValue[2][2] = 99;
    dev->ValueBase(12, 0, 2, 2);
    EXPECT_EQ(dev->m_wValue[2][2], 0);
    dev->m_wValue[3][3] = 99;
    dev->ValueBase(9, 0, 3, 3);
    dev->ValueBase(41, 1, 3, 3);
    EXPECT_EQ(dev->m_wValue[3][3], 99);
}

TEST_F(AreaStatistics, DensityAddsStructuresAndSubtractsTrack)
{
    Place(CELL_HOUSES, 0, 40, 40);       // stamp 1, centre 3
    Place(CELL_ROAD, 0, 80, 40);         // stamp 2, centre 5
    map->Cell(kLevel, 120, 40)[0] = CELL_RAIL;  // rail subtype 0: stamp 1, subtracted
    map->Cell(kLevel, 120, 40)[1] = 0;
    dev->RebuildDensity();
    EXPECT_EQ(dev->GetDensity(40, 40), 3);
    EXPECT_EQ(dev->GetDensity(42, 40), 1);
    EXPECT_EQ(dev->GetDensity(80, 40), 5);
    EXPECT_EQ(dev->GetDensity(120, 40), -3);
    EXPECT_EQ(dev->GetDensity(200, 200), 0);
    // The land-value reader sees the same front buffer.
    EXPECT_EQ(GetWorldHooks().stationDevelopmentValue(40, 40), 3);
    // The incremental pass gives the same grid after 65,536 steps.
    dev->m_wValue[0][0] = 0;
    // One step handles one cell, so a whole pass takes 256 * 256 calls. The house must still read
    // 3 and not 6: a pass builds its grid afresh and does not add to the last one.
    for (int i = 0; i < DEV_GRID * DEV_GRID; ++i)
        dev->StepDensity();
    EXPECT_EQ(dev->GetDensity(40, 40), 3);
    EXPECT_EQ(dev->GetDensity(120, 40), -3);
}

TEST_F(AreaStatistics, RoadPatternsAndRoadContact)
{
    Place(CELL_ROAD, 0, 50, 50);  // isolated
    EXPECT_EQ(dev->MatchRoadPattern(50, 50), -2);
    Place(CELL_ROAD, 0, 50, 49);
    EXPECT_EQ(dev->MatchRoadPattern(50, 50), 0);  // open towards (x, y - 1)
    EXPECT_EQ(dev->MatchRoadPattern(50, 49), 2);  // open towards (x, y + 1)
    Place(CELL_ROAD, 0, 50, 48);
    EXPECT_EQ(dev->MatchRoadPattern(50, 49), -1);  // a through road
    EXPECT_EQ(dev->MatchRoadPattern(60, 60), -1);  // no road
    Place(CELL_ROAD, 0, 0, 10);
    EXPECT_EQ(dev->MatchRoadPattern(0, 10), -1);  // a neighbour off the map fails every pattern
    // The single cell (51, 49) has the through road on its side 3 (x0 - 1, y0).
    EXPECT_EQ(dev->HasRoadOnSide(51, 49, 51, 49, 3), 1);
    EXPECT_EQ(dev->HasRoadOnSide(51, 49, 51, 49, 1), 0);
    EXPECT_EQ(dev->HasRoadContact(51, 49, 51, 49), 1);
    // The road cell (50, 50) touches this site on side 3, but it is a dead end matching pattern 0,
    // and such a cell does not count as contact.
    EXPECT_EQ(dev->HasRoadContact(51, 50, 51, 50), 0);  // beside the dead end only
}

TEST_F(AreaStatistics, SiteMeasures)
{
    UseSlot(stations.get(), 0, DEV_KIND_CITY, 100, 100);
    dev->m_pStation = devcells::StationSlot(0);
    // Closeness is 33 less the straight-line distance. At (103, 104) the offsets 3 and 4 give a
    // distance of 5, hence 28; far away it stops at 0.
    EXPECT_EQ(dev->Closeness(100, 100), 33);
    EXPECT_EQ(dev->Closeness(103, 104), 28);
    EXPECT_EQ(dev->Closeness(200, 200), 0);
    Place(CELL_ROAD, 0, 100, 110);  // road access at (100, 110): 13
    // Ten cells from the anchor the closeness is 23, and the integer half is 11, so the attraction
    // is 3 + 11 = 14.
    EXPECT_EQ(dev->Attraction(100, 110), 3 + 23 / 2);
    dev->m_iAttraction = 20;
    dev->m_iVariation = 3;
    const int expected[8] = {1, 1, 1, 0, 0, 0, 0, 0};  // levels 0..7: 400-30 > 9, 400-250 > 9, 17 > 18 fails...
    for (int level = 0; level < 8; ++level)
        EXPECT_EQ(dev->SiteTest(level), expected[level]) << level;
    // Attraction less variation was 20 - 3 = 17 above and is 40 - 3 = 37 now, so level 6 passes
    // where it failed before. A negative level is refused.
    dev->m_iAttraction = 40;
    EXPECT_EQ(dev->SiteTest(6), 1);  // 37 > 32
    EXPECT_EQ(dev->SiteTest(-1), 0);
}

TEST_F(AreaStatistics, StationCarCellsAreStraightRoadsAtTheEntrances)
{
    // A country station, orientation 0, one track, anchor (100, 100): its
    // first entrance point is the anchor + (0, 1).
    const int slot = AddStation(DEV_KIND_COUNTRY, 100, 100);
    ASSERT_GE(slot, 0);
    Place(CELL_ROAD, 0, 100, 101, 1);
    Place(CELL_ROAD, 0, 101, 101, 1);
    dev->m_pStation = devcells::StationSlot(slot);
    RoadPos cells[8];
    const int n = dev->GetStationCarCells(cells, 8);
    ASSERT_GE(n, 1);
    EXPECT_EQ(cells[0].x, 100);
    EXPECT_EQ(cells[0].y, 101);
    EXPECT_EQ(cells[0].layer, kLevel);
    for (int i = 0; i < n; ++i) {
        const BYTE* c = Ground(cells[i].x, cells[i].y);
        EXPECT_EQ(c[0], CELL_ROAD);
        EXPECT_EQ(c[1], 0);
    }
    EXPECT_EQ(dev->GetStationCarCells(cells, 1), 1);
    // Underground stations and yards have no entrance points.
    int points[32][2];
    EXPECT_EQ(dev->FindStationCarPoints(points, 32), 3);
    // Overwriting the style alone changes the number of points, so they are worked out from the
    // record at each call and not remembered.
    stations->m_pRecords[slot].style = DEV_KIND_UNDERGROUND;
    EXPECT_EQ(dev->FindStationCarPoints(points, 32), 0);
    stations->m_pRecords[slot].style = DEV_KIND_CITY;
    EXPECT_EQ(dev->FindStationCarPoints(points, 32), 6);
}

TEST_F(AreaStatistics, TheHourlyStepStartsStationCarsOnTheStationsRoads)
{
    // A failed ASSERT returns from the test early, so a destructor puts the old global pointer
    // back on every way out.
    struct Restore {
        CRoadTraffic* traffic = g_RoadTraffic;
        ~Restore() { g_RoadTraffic = traffic; }
    } restore;
    auto traffic = std::make_unique<CRoadTraffic>();
    g_RoadTraffic = traffic.get();
    // The hook captures nothing and looks up the traffic through the global at each call. It is
    // set before the roads are laid so that their cells can reach this traffic object.
    GetCellObjectMirrors().setRoadCell = [](int x, int y, int layer, int subtype, int orientation) {
        g_RoadTraffic->SetRoadCell(x, y, layer, subtype, orientation);
    };
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    for (int x = 88; x <= 112; ++x)
        Place(CELL_ROAD, 0, x, 102, 1);
    // The road traffic asks the development for the cells of the station
    // whose hour it is.
    dev->m_pStation = devcells::StationSlot(slot);
    RoadPos cells[16];
    const int n = GetRoadTrafficHooks().getStationCarCells(cells, 16);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(cells[i].y, 102);
    // One hourly step serves the station this index names and then moves the index on by one.
    dev->m_iHourStation = slot;
    dev->StepHourly(DEV_HOUR_MS);
    EXPECT_GE(traffic->ActiveCount(), 1u);
    EXPECT_EQ(dev->m_iHourStation, slot + 1);
}
