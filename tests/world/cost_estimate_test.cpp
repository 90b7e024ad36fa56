/*
 * Checks the prices shown before building, removing or buying, and the same amounts when they are
 * booked. Changes are first collected, either as a rectangle of cells or as an event list, and
 * then priced into a result and a shown total. A plain estimate must leave the funds alone; a
 * separate booking argument moves the money. Land values are set by hand so that the expected sums
 * are easy to follow.
 */
#include "tests/world/economy_fixture.h"

namespace {

using CostEstimate = EconomyFixture;

TEST_F(CostEstimate, PiecePriceByHeightAboveGround)
{
    const int64_t p = GetStructurePrice(13, 0);
    struct Case {
        // Level 2 is the ground and costs the plain price. Going up multiplies it by 6 and then 8,
        // going down by 16 and then 24.
        int level;
        int64_t factor;
    } cases[] = {{2, 1}, {3, 6}, {4, 8}, {1, 16}, {0, 24}};
    for (const Case& c : cases) EXPECT_EQ(GetCellLandPrice(c.level, 0, 13, 0, 30, 30), p * c.factor) << c.level;
    EXPECT_EQ(g_Funds, 0);
    // With the second argument at 1 the price is also booked: code 9 at level 1 adds 16 times its
    // price to the ledger, whereas the calls above only quoted.
    GetCellLandPrice(1, 1, 9, 0, 30, 30);
    EXPECT_EQ(g_FinanceLedger[0][LV_SUBSIDIARY_EXPENSE], GetStructurePrice(9, 0) * 16);
}

TEST_F(CostEstimate, ModesPriceOwnForeignAndEmptyCells)
{
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) g_LandValueGrid[x][y] = 100;  // 1,000,000 a cell
    Put(20, 20, 2, 13, 0);  // a condominium
    const int64_t price = GetStructurePrice(13, 0);
    const int64_t land = GetAreaLandPrice(0, 13, 0, 0, 20, 20);
    // Purchase applies only to cells without the company flag, and the 60 percent refund only in
    // modes 1 and 3. Removal costs a fifth of the price, except for an own building in mode 1.
    // Refunds are negative because the total is a cost.
    struct Case {
        bool own;
        int mode;
        int64_t removal, purchase, refund;
    } cases[] = {
        {true, 1, 0, 0, -(land * 60 / 100)},  // own building: the refund only
        {false, 1, price / 5, land, -(land * 60 / 100)},
        {true, 0, price / 5, 0, 0},
        {false, 0, price / 5, land, 0},
        {true, 3, price / 5, 0, -(land * 60 / 100)},
        {false, 3, price / 5, land, -(land * 60 / 100)},
    };
    for (const Case& c : cases) {
        if (c.own)
            SetCellFlag(20, 20);
        else
            ClearCellFlag(20, 20);
        EstimateRectCost(20, 20, 20, 20, 2, c.mode);
        EXPECT_EQ(g_EstimateResult.removal, c.removal) << c.own << " mode " << c.mode;
        EXPECT_EQ(g_EstimateResult.purchase, c.purchase) << c.own << " mode " << c.mode;
        EXPECT_EQ(g_EstimateResult.refund, c.refund) << c.own << " mode " << c.mode;
        EXPECT_EQ(g_EstimateResult.total, c.removal + c.purchase + c.refund);
        EXPECT_EQ(g_EstimateResult.entries, 1);
        EXPECT_EQ(g_EstimateShown[0], g_EstimateResult.total);
    }
    SetCellFlag(20, 20);
    EstimateRectCost(20, 20, 20, 20, 2, 1);
    EXPECT_LT(g_EstimateResult.total, 0);

    // Railway cells cost nothing here; an empty cell buys only its land in
    // mode 0 and nothing in mode 1.
    Put(22, 20, 2, CELL_RAIL, 32);
    EstimateRectCost(21, 22, 20, 20, 2, 0);
    // The rail cell is still counted as an entry although it adds nothing to the total.
    EXPECT_EQ(g_EstimateResult.entries, 2);
    EXPECT_EQ(g_EstimateResult.total, 1000000);
    EstimateRectCost(21, 22, 20, 20, 2, 1);
    EXPECT_EQ(g_EstimateResult.total, 0);
    EXPECT_EQ(g_Funds, 0);
}

TEST_F(CostEstimate, PlacementErrorKeepsThePreviousEstimate)
{
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) g_LandValueGrid[x][y] = 100;
    EstimateRectCost(10, 11, 10, 10, 2, 0);
    ASSERT_EQ(g_EstimateShown[0], 2000000);
    RecordCellChangesInRect(10, 14, 10, 10, 2);
    // Result 2 raises the placement error, so the five listed cells are not priced and the total
    // stays at the earlier 2 x 1,000,000.
    NotePlaceResult(2);
    EstimateChanges(0);
    EXPECT_EQ(g_EstimateShown[0], 2000000);
    EXPECT_EQ(g_EstimateResult.total, 2000000);
    EXPECT_EQ(EstimateChangeListCost(0, 0), 0);
    // A rectangle estimate clears the flag first.
    EstimateRectCost(10, 14, 10, 10, 2, 0);
    EXPECT_EQ(g_EstimateShown[0], 5000000);
}

TEST_F(CostEstimate, FootprintFollowsTheObjectsOrientation)
{
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) g_LandValueGrid[x][y] = x < 100 ? 1 : 1000;
    // A port (5 x 3, turned 3 x 5) whose anchor sits at x = 102: turned, its
    // footprint stays east of x = 100; unturned it reaches the cheap land.
    Put(102, 50, 2, CELL_PORT, 0, 1);
    // Only the anchor cell is listed, yet all 15 cells of the port are charged, at 1000 x 10,000
    // each.
    RecordCellChangesInRect(102, 102, 50, 50, 2);
    EstimateChanges(0);
    EXPECT_EQ(g_EstimateResult.purchase, GetAreaLandPrice(1, CELL_PORT, 0, 0, 102, 50));
    EXPECT_EQ(g_EstimateResult.purchase, 15 * 1000 * 10000LL);
    // Booking moves the estimated amount through the routing.
    EXPECT_EQ(EstimateChangeListCost(1, 0), g_EstimateResult.total);
    EXPECT_EQ(g_FinanceLedger[0][LV_PORT_EXPENSE], g_EstimateResult.total);
}

TEST_F(CostEstimate, EventListPricesPieces)
{
    AddCellEventEntry(CELL_RAIL, 32, 0, 10, 10, 3, 0);   // straight, one level up
    AddCellEventEntry(CELL_RAIL, 4, 0, 11, 10, 2, 0);    // bridge end on the ground
    AddCellEventEntry(CELL_RAIL, 32, 0, 12, 10, 2, 1);   // marked: not priced
    CommitCellEvents();
    // The straight is priced as piece 45 with the factor 6 of level 3, the bridge end as piece 56
    // at the plain ground price.
    EXPECT_EQ(SumEventPiecePrices(), GetStructurePrice(45, 0) * 6 + GetStructurePrice(56, 4));
    EXPECT_EQ(g_PieceEstimate.shown, g_PieceEstimate.total);
    // The third argument is a set of bits whose project costs add up, here three of them. The
    // first argument is 0, so nothing is paid; the next call passes 1, and the funds drop by
    // exactly its own amount.
    EXPECT_EQ(EstimateEdgeProjectCost(0, 0, 1 | 2 | 8, 0, 0, 0, 0), 59136000000LL + 2656000000LL + 1215400000LL);
    EXPECT_EQ(EstimateEdgeProjectCost(1, 1, 1, 0, 0, 0, 0), 991488000000LL);
    EXPECT_EQ(g_Funds, -991488000000LL);
}

}  // namespace
