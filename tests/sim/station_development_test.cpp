/*
 * Checks how stations survey and value their surroundings as game time passes. The tests put
 * objects on the fixture's map, drive `dev` by its clock or by stepping one station slot, and read
 * its records and grids directly. A record's window is scanned one visit at a time and its area
 * sums sit in two alternating blocks, so those tests take a baseline first, add a building and
 * compare after a whole cycle. Nearby counts, catchment and road access instead follow placing and
 * removing at once, without a clock step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/development_cells.h"
#include "sim/train_manager.h"
#include "tests/sim/development_fixture.h"

using StationDevelopmentState = DevelopmentFixture;

TEST_F(StationDevelopmentState, StationStepsFollowWholeSecondsOfGameTime)
{
    dev->UpdateClockBy(2500);
    EXPECT_EQ(dev->m_iStepStation, 2);
    EXPECT_EQ(dev->m_llSecondAcc, 500);
    // No station in use: every second still moves the three cursors.
    EXPECT_EQ(dev->m_iDecayCursor, 2);
    EXPECT_EQ(dev->m_iDensityCursor, 2);
    dev->UpdateClockBy(0);
    EXPECT_EQ(dev->m_iStepStation, 2);
    EXPECT_EQ(dev->m_llSecondAcc, 500);
    // The 500 ms left over count too: 500 + 99500 gives exactly 100 more seconds. The station
    // cursor wraps back to 2, while the density cursor runs on from 2 to 102.
    dev->UpdateClockBy(99500);
    EXPECT_EQ(dev->m_iStepStation, 2);  // 102 steps: around the 100 slots once more
    EXPECT_EQ(dev->m_iDensityCursor, 102);
    EXPECT_EQ(dev->m_llSecondAcc, 0);
}

TEST_F(StationDevelopmentState, VisitCounterRunsThroughTheWindowAndFlipsTheBlocks)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    ASSERT_GE(slot, 0);
    DevelopmentRecord& r = dev->m_Records[slot];
    const int block = r.m_iBlock;
    // A full cycle is DEV_WINDOW_CELLS + 1 steps: after the last visit the counter rests at the
    // window's size, and only the next step zeroes it and flips the block.
    for (int i = 0; i < DEV_WINDOW_CELLS; ++i)
        StepStation(slot);
    EXPECT_EQ(r.m_iVisit, DEV_WINDOW_CELLS);
    EXPECT_EQ(r.m_iBlock, block);
    StepStation(slot);
    EXPECT_EQ(r.m_iVisit, 0);
    EXPECT_EQ(r.m_iBlock, block ^ 1);
}

TEST_F(StationDevelopmentState, StationsInEachOthersWindowCountEachOther)
{
    const int a = AddStation(DEV_KIND_CITY, 100, 100);
    const int b = AddStation(DEV_KIND_COUNTRY, 120, 110);
    const int far = AddStation(DEV_KIND_CITY, 200, 200);
    // The count includes the station itself, so a lone station has 1, not 0.
    EXPECT_EQ(dev->m_Records[a].m_iNearby, 2);
    EXPECT_EQ(dev->m_Records[b].m_iNearby, 2);
    EXPECT_EQ(dev->m_Records[far].m_iNearby, 1);
    // The refresh must count afresh; adding to the counts already there would leave more than 2.
    dev->ResetAfterLoad();
    EXPECT_EQ(dev->m_Records[a].m_iNearby, 2);
    EXPECT_EQ(dev->m_Records[b].m_iNearby, 2);
    EXPECT_EQ(dev->m_Records[far].m_iNearby, 1);
    // Removing one station takes it off the other's count.
    RemoveCellObject(map.get(), 120, 110, kLevel, 1);
    EXPECT_EQ(dev->m_Records[a].m_iNearby, 1);
}

TEST_F(StationDevelopmentState, CatchmentAndRoadAccessFollowPlacementAndRemoval)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    EXPECT_GT(dev->m_iCatchment[100][100], 0);
    // The platform covers x 96..100, y 99..100; the city stamp reaches 32 cells.
    EXPECT_GT(dev->m_iCatchment[100 + 32][100], 0);
    // The grids are indexed [y][x]. From platform rows 99..100 the stamp reaches rows 67..132, so
    // 66 and 133 stay zero.
    EXPECT_EQ(dev->m_iCatchment[100 + 33][100], 0);
    EXPECT_GT(dev->m_iCatchment[99 - 32][100], 0);
    EXPECT_EQ(dev->m_iCatchment[99 - 33][100], 0);
    EXPECT_EQ(dev->m_iCatchment[100][100 + 33], 0);
    Place(CELL_ROAD, 0, 50, 50);
    EXPECT_EQ(dev->m_iRoadAccess[50][50], 13);  // the centre of stamp 6
    EXPECT_EQ(dev->m_iRoadAccess[50][62], 1);
    RemoveCellObject(map.get(), 50, 50, kLevel, 0);
    RemoveCellObject(map.get(), 100, 100, kLevel, 1);
    EXPECT_FALSE(devcells::StationInUse(devcells::StationSlot(slot)));
    // Removal must take off exactly what placing added, so any nonzero cell here is a leftover.
    // ASSERT stops at the first one instead of reporting the whole grid.
    for (int y = 0; y < DEV_GRID; ++y)
        for (int x = 0; x < DEV_GRID; ++x) {
            ASSERT_EQ(dev->m_iCatchment[y][x], 0) << x << "," << y;
            ASSERT_EQ(dev->m_iRoadAccess[y][x], 0) << x << "," << y;
        }
}

TEST_F(StationDevelopmentState, AWindowPastTheMapEdgeScansOnlyCellsOnTheMap)
{
    const int slot = AddStation(DEV_KIND_CITY, 4, 40);
    DevelopmentRecord& r = dev->m_Records[slot];
    // The baseline keeps the sums already present out of the comparison. The block index is read
    // again after the cycle, since the cycle flips it.
    const int housingBefore = r.m_iAreaSum[r.m_iBlock][6], totalBefore = r.m_iAreaSum[r.m_iBlock][7];
    Place(CELL_HOUSES, 0, 0, 60);  // housing 4, size 8
    RunWindowCycle(slot);
    EXPECT_EQ(r.m_iAreaSum[r.m_iBlock][6] - housingBefore, 4);
    EXPECT_EQ(r.m_iAreaSum[r.m_iBlock][7] - totalBefore, 8);
}

TEST_F(StationDevelopmentState, ALargeBuildingCountsOnceAtItsAnchor)
{
    // The test means something only if the piece covers several cells; counted per cell, its 120
    // and 180 would come out multiplied.
    ASSERT_GT(GetPieceSizeX(types.get(), 13, 1, 0) * GetPieceSizeY(types.get(), 13, 1, 0), 1);
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    DevelopmentRecord& r = dev->m_Records[slot];
    const int housingBefore = r.m_iAreaSum[r.m_iBlock][6], totalBefore = r.m_iAreaSum[r.m_iBlock][7];
    Place(13, 1, 90, 120);  // condominium 2: housing 120, size 180
    RunWindowCycle(slot);
    EXPECT_EQ(r.m_iAreaSum[r.m_iBlock][6] - housingBefore, 120);
    EXPECT_EQ(r.m_iAreaSum[r.m_iBlock][7] - totalBefore, 180);
}

TEST_F(StationDevelopmentState, TheSeventhDayResetsTheArrivalProfiles)
{
    const int slot = AddStation(DEV_KIND_CITY, 100, 100);
    TrainTrip trip{};
    trip.share[3] = 1.0f;
    dev->AddArrivals(slot, trip, 50);
    DevelopmentRecord& r = dev->m_Records[slot];
    // Taken after the 50 arrivals, so it shows that six day changes leave the profile alone.
    const int weight = r.m_iArrivalWeight;
    for (int day = 1; day <= 6; ++day)
        dev->UpdateClockBy(DEV_DAY_MS);
    EXPECT_EQ(r.m_iArrivalWeight, weight);
    EXPECT_EQ(r.m_iLastCount, 50);
    dev->UpdateClockBy(DEV_DAY_MS);
    EXPECT_EQ(dev->m_iWeekday, 0);
    // The week starts again from the station's own area, weighted by its size.
    EXPECT_EQ(r.m_iBalance, 0);
    EXPECT_EQ(r.m_iArrivalWeight, r.m_iLastCount);
    for (int i = 0; i < DEV_CATEGORIES; ++i)
        EXPECT_FLOAT_EQ(r.m_fArrival[i], r.m_fAreaShare[i]) << i;
}

TEST_F(StationDevelopmentState, ValueMapSectionRoundTripsAndRefusesBadPayloads)
{
    Place(CELL_HOUSES, 0, 30, 30);
    dev->m_wValue[30][30] = 1234;
    dev->m_wValue[255][0] = 4321;
    std::vector<BYTE> payload(static_cast<size_t>(CStationDevelopment::GetValueMapSize()));
    // An 8-byte header and 256 * 256 cells of 2 bytes: 8 + 131072.
    ASSERT_EQ(payload.size(), 131080u);
    ASSERT_TRUE(dev->SaveValueMap(payload.data(), payload.size()));
    int32_t tag = 0, size = 0;
    std::memcpy(&tag, payload.data(), 4);
    std::memcpy(&size, payload.data() + 4, 4);
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(size, 131080);
    // Cells are stored row by row, low byte first: 4321 is 0x10E1, so 0xE1 stands at offset 8 +
    // 65280 * 2 = 130568.
    EXPECT_EQ(payload[8 + (255 * 256 + 0) * 2], 4321 & 0xFF);

    std::memset(dev->m_wValue, 0, sizeof dev->m_wValue);
    ASSERT_TRUE(dev->LoadValueMap(payload.data(), payload.size()));
    EXPECT_EQ(dev->m_wValue[30][30], 1234);
    EXPECT_EQ(dev->m_wValue[255][0], 4321);

    // A wrong tag or a short payload is refused and changes nothing.
    std::vector<BYTE> bad = payload;
    bad[0] = 2;
    EXPECT_FALSE(dev->LoadValueMap(bad.data(), bad.size()));
    EXPECT_FALSE(dev->LoadValueMap(payload.data(), payload.size() - 2));
    EXPECT_FALSE(dev->SaveValueMap(payload.data(), payload.size() - 1));
    EXPECT_EQ(dev->m_wValue[30][30], 1234);

    // No section: a rebuilt map, in which only cells with objects have value.
    EXPECT_TRUE(dev->LoadValueMap(nullptr, 0));
    EXPECT_GE(dev->m_wValue[30][30], 240 + 240);  // houses: class 1, then the rebuild's own 240..479
    EXPECT_LT(dev->m_wValue[30][30], 960);
    EXPECT_EQ(dev->m_wValue[255][0], 0);

    // A loaded map stays through the refresh unless the world is a new game.
    dev->m_wValue[30][30] = 77;
    dev->ResetAfterLoad();
    EXPECT_EQ(dev->m_wValue[30][30], 77);
    g_bNewGame = 1;
    dev->ResetAfterLoad();
    EXPECT_NE(dev->m_wValue[30][30], 77);
}

TEST_F(StationDevelopmentState, EveryInitShufflesNewVisitOrders)
{
    // Init overwrites the global order in place, so the first one has to be copied.
    std::vector<uint16_t> first(std::begin(g_NearVisitOrder), std::end(g_NearVisitOrder));
    dev->Init();
    std::vector<uint16_t> second(std::begin(g_NearVisitOrder), std::end(g_NearVisitOrder));
    EXPECT_NE(first, second);
    // Sorted, the ends are the smallest and largest entries, which shows that no visit falls
    // outside the window.
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second.front(), 0);
    EXPECT_EQ(second.back(), DEV_WINDOW_CELLS - 1);
}
