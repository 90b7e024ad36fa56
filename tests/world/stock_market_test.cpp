/*
 * Checks the economy rules by setting global state by hand, running one step and reading the
 * globals back. Covered are share prices, trades and dividends, dated loans, the economy rate and
 * index, and the saved sections. Market is another name for EconomyFixture, so the tests write
 * stock records and the calendar directly instead of playing up to them. Money shows up both in
 * g_Funds and in row 0 of g_FinanceLedger, and the two must agree. Notices are counted by row and
 * column, and the advisor list is cleared wherever an earlier notice would blur the count.
 */
#include "platform/rand.h"
#include "tests/world/economy_fixture.h"

namespace {

using Market = EconomyFixture;

TEST_F(Market, DayPricesAndTheNextPrice)
{
    // The part above 1,500 counts 1.8 times (2,000 gives 1,500 + 900), the shortfall below 100
    // counts half (80 gives 90), and the result stops at 50, where -40 would otherwise give 30.
    struct Case {
        int64_t d, adjusted;
    } cases[] = {{2000, 2400}, {1500, 1500}, {1501, 1501}, {80, 90}, {100, 100}, {-40, 50}, {-200, 50}};
    for (const Case& c : cases) EXPECT_EQ(AdjustDayPrice(c.d), c.adjusted) << c.d;

    // The next price weighs yesterday's twice against the day price: with the
    // same draws, yesterday 3,000 higher gives a price exactly 2,000 higher.
    g_StockTable[0].phase = 5;
    int64_t next[2];
    for (int run = 0; run < 2; ++run) {
        for (int64_t& h : g_StockTable[0].history) h = 1000 + 3000 * run;
        // Reseeding before each update repeats the same draws, so the history is the one thing
        // that differs between the runs.
        SRand(11);
        UpdateMarketValues();
        next[run] = g_StockTable[0].history[0];
    }
    EXPECT_EQ(next[1] - next[0], 2000);
    // Dividing by 3 drops at most 2, so tripling the price gives back at least 50 - 2 = 48.
    EXPECT_GE(3 * next[0] - 2000, 48) << "the day price is at least 50";
}

TEST_F(Market, DailyUpdateMovesHistoryAndAccruesDividends)
{
    g_StockTable[0].phase = 5;
    g_StockTable[0].shares = 19999;  // not a whole 20,000: no dividend
    g_StockTable[1].phase = 9;
    g_StockTable[1].shares = 40000;
    for (int i = 0; i < 2; ++i)
        for (int64_t& h : g_StockTable[i].history) h = 1000;
    UpdateMarketValues();
    for (int i = 0; i < 2; ++i) {
        const StockRecord& s = g_StockTable[i];
        EXPECT_EQ(s.history[1], 1000);
        EXPECT_EQ(s.price, s.history[0]);
        EXPECT_EQ(s.change, s.history[0] - 1000);
        // d lies in 50 .. 1500 + 1.8 x 1,028 here, so the price stays near 1,000.
        EXPECT_GE(s.price, (2000 + 50) / 3);
        EXPECT_LE(s.price, 2000);
    }
    EXPECT_EQ(g_StockTable[0].dividend, 0);
    // 40,000 shares are two whole lots of 20,000, and each lot accrues one share price as it
    // stands after the update.
    EXPECT_EQ(g_StockTable[1].dividend, 2 * g_StockTable[1].history[0]);
    EXPECT_EQ(g_FinanceLedger[0][LV_STOCK_VALUE], 19999LL * g_StockTable[0].price + 40000LL * g_StockTable[1].price);

    // June pays what has accrued.
    g_StockTable[1].dividend = 5000;
    BookPendingIncome();
    EXPECT_EQ(g_Funds, 5000);
    EXPECT_EQ(g_FinanceLedger[0][LV_DIVIDENDS], 5000);
    EXPECT_EQ(g_StockTable[1].dividend, 0);
    EXPECT_EQ(Count(5, 1), 1);
    BookPendingIncome();
    EXPECT_EQ(Count(5, 1), 1);
}

TEST_F(Market, TradingPaysItsFee)
{
    g_StockTable[3].phase = 4;
    g_StockTable[3].price = 1000;
    g_Funds = 1050000;
    // 1,000 shares cost 1,000,000 and a fee of 100,000: more than the funds.
    EXPECT_EQ(BuyShares(3, 1000), 0);
    EXPECT_EQ(Count(5, 8), 1);
    // A purchase the funds cannot cover is refused whole: no smaller lot is bought, and neither
    // funds nor shares move.
    EXPECT_EQ(g_Funds, 1050000);
    EXPECT_EQ(g_StockTable[3].shares, 0);
    EXPECT_EQ(BuyShares(3, 900), 1);
    // 900 x 1,000 plus the 10 percent fee of 90,000.
    EXPECT_EQ(g_Funds, 1050000 - 990000);
    EXPECT_EQ(g_FinanceLedger[0][LV_STOCK_PURCHASES], 900000);
    EXPECT_EQ(g_FinanceLedger[0][LV_TRADING_FEES], 90000);
    EXPECT_EQ(g_FinanceLedger[0][LV_STOCK_VALUE], 900000);
    EXPECT_EQ(SellShares(3, 2000), 900);  // no more than held
    EXPECT_EQ(g_Funds, 60000 + 900000 - 90000);
    EXPECT_EQ(g_FinanceLedger[0][LV_STOCK_SALES], 900000);
    EXPECT_EQ(g_FinanceLedger[0][LV_TRADING_FEES], 180000);
    EXPECT_EQ(g_FinanceLedger[0][LV_STOCK_VALUE], 0);
    EXPECT_EQ(BuyShares(4, 1), 0);  // a free record is no stock
    EXPECT_EQ(BuyShares(-1, 1), 0);
    // The table has 63 records, so 63 is the first index past its end.
    EXPECT_EQ(SellShares(63, 1), 0);
}

TEST_F(Market, LoansAreRepaidOnOrAfterTheirDay)
{
    // The date has to be compared year first: in the 2006 case month and day are lower than the
    // due ones, yet the loan is due; in the 2004 case the reverse holds.
    struct Case {
        int dueYear, dueMonth, dueDay, year, month, day;
        bool repaid;
    } cases[] = {
        {2005, 3, 15, 2005, 3, 14, false},
        {2005, 3, 15, 2005, 3, 15, true},
        {2005, 3, 15, 2005, 3, 20, true},
        {2005, 3, 15, 2005, 4, 2, true},   // the due day passed unseen
        {2005, 3, 15, 2006, 1, 1, true},
        {2005, 3, 15, 2004, 12, 31, false},
    };
    for (const Case& c : cases) {
        // The cases share the globals: a booking left over would add to the next sums, and a loan
        // left over would keep slot 0, which is checked below.
        ResetFinances();
        ClearContracts();
        advisor.clear();
        ASSERT_EQ(AddContract(1000000, 50000, c.dueYear, c.dueMonth, c.dueDay), 1);
        EXPECT_EQ(g_FinanceLedger[0][LV_BANK_LOANS], 1000000);
        g_Calendar.year = c.year;
        g_Calendar.month = c.month;
        g_Calendar.day = c.day;
        SettleDueContracts();
        EXPECT_EQ(g_DatedContracts[0].inUse, c.repaid ? 0 : 1) << c.month << "-" << c.day;
        // Repayment takes principal and interest even when that drives the funds below zero. The 0
        // in the other cases shows that AddContract does not pay the principal into g_Funds.
        EXPECT_EQ(g_Funds, c.repaid ? -1050000 : 0);
        EXPECT_EQ(g_FinanceLedger[0][LV_LOAN_INTEREST], c.repaid ? 50000 : 0);
        EXPECT_EQ(g_FinanceLedger[0][LV_BANK_LOANS], c.repaid ? 0 : 1000000);
        EXPECT_EQ(Count(0, 2), c.repaid ? 1 : 0);
    }
}

TEST_F(Market, LoanNoticesAndCompaction)
{
    ASSERT_EQ(AddContract(100, 1, 2005, 6, 10), 1);
    ASSERT_EQ(AddContract(200, 2, 2005, 8, 1), 1);
    ASSERT_EQ(AddContract(300, 3, 2005, 6, 10), 1);
    g_Calendar.year = 2005;
    g_Calendar.month = 5;
    g_Calendar.day = 10;
    CheckContractsDue();
    EXPECT_EQ(Count(0, 1), 1);  // two loans due the same day: one notice
    g_Calendar.month = 6;
    SettleDueContracts();
    EXPECT_EQ(Count(0, 2), 1);  // and one repayment message
    // Slots 0 and 2 are repaid and the remaining loan moves from slot 1 to slot 0, so a slot
    // number does not identify a loan across a settlement.
    EXPECT_EQ(g_DatedContracts[0].principal, 200);
    EXPECT_EQ(g_DatedContracts[1].inUse, 0);
    EXPECT_EQ(SumContractAmountsA(), 200);
    EXPECT_EQ(SumContractAmountsB(), 2);
    // One loan is still held, so CONTRACT_COUNT - 1 more fill the table and the next is refused.
    for (int i = 1; i < CONTRACT_COUNT; ++i) ASSERT_EQ(AddContract(1, 0, 2010, 1, 1), 1);
    EXPECT_EQ(AddContract(1, 0, 2010, 1, 1), 0);
    // A December notice for a loan due in January.
    ClearContracts();
    advisor.clear();
    ASSERT_EQ(AddContract(1, 0, 2006, 1, 5), 1);
    // The year is still 2005, so looking one month ahead must carry into the next year.
    g_Calendar.month = 12;
    g_Calendar.day = 5;
    CheckContractsDue();
    EXPECT_EQ(Count(0, 1), 1);
}

TEST_F(Market, EconomyRateAndClimate)
{
    for (int64_t& e : g_EconomyRateHistory) e = 600;
    g_EconomyRateHistory[ECONOMY_RATE_HISTORY - 1] = 1;
    g_EconomyIndex = 50;
    UpdateEconomyRate();
    // (9 x 600 + 0..199 + 100 + 500) / 10
    EXPECT_GE(g_EconomyRate, 600);
    EXPECT_LE(g_EconomyRate, 619);
    EXPECT_EQ(g_EconomyRateHistory[1], 600);
    EXPECT_EQ(g_EconomyRateHistory[ECONOMY_RATE_HISTORY - 1], 600);  // the oldest dropped out
    g_EconomyRate = 150;
    // 1,000 x 20 / 100 = 200, and the rate of 150 works as a percentage on top: 300.
    EXPECT_EQ(ScaleByRatePercent(1000, 20), 300);
    EXPECT_EQ(PercentOfTenths(1234), 123);

    // Every bonus and a wave at its top is capped at 100.
    g_CityStatistics.firstProjectDone = g_CityStatistics.secondProjectDone = 1;
    g_CityStatistics.ownedAirports = 1;
    g_CityStatistics.ownedQzBuildings = g_CityStatistics.ownedQzTowers = g_CityStatistics.ownedQzHills = 1;
    g_CityStatistics.parksAndSchools = 21;
    // At hour 0 with all phases 90 degrees every sine is 1: (50 + 150 + 100) / 3 = 100.
    EXPECT_EQ(ClimateWave(0, 90, 90, 90), 100);
    g_CityStatistics = CityStatistics{};
    EXPECT_EQ(ClimateWave(0, 90, 90, 90), 100);
    EXPECT_EQ(ClimateWave(0, 270, 270, 270), -100);
}

TEST_F(Market, SectionsRoundTripAndRefuseOtherSizes)
{
    g_StockTable[2].phase = 7;
    g_StockTable[2].shares = 10;
    g_StockTable[2].price = 900;
    g_EconomyRateHistory[61] = 612;
    ASSERT_EQ(AddContract(500, 5, 2007, 2, 3), 1);
    std::vector<BYTE> stocks(GetStockSectionSize()), loans(GetContractSectionSize());
    ASSERT_EQ(stocks.size(), 34808u);
    ASSERT_EQ(loans.size(), 2528u);
    ASSERT_TRUE(WriteStockSection(stocks.data(), stocks.size()));
    ASSERT_TRUE(WriteContractSection(loans.data(), loans.size()));
    int64_t v;
    std::memcpy(&v, stocks.data() + 63 * 552, 8);
    // 10 shares x 900. The records take 63 x 552 = 34,776 bytes, and 32 more follow.
    EXPECT_EQ(v, 9000);  // the held value after the records
    std::memcpy(&v, loans.data() + 2000 + 61 * 8, 8);
    EXPECT_EQ(v, 612);
    std::memset(g_StockTable, 0, sizeof g_StockTable);
    ClearContracts();
    // Cutting 32 bytes leaves exactly the 63 records, and even that is refused without touching
    // the table.
    EXPECT_FALSE(ReadStockSection(stocks.data(), stocks.size() - 32));
    EXPECT_FALSE(ReadContractSection(loans.data(), loans.size() + 1));
    EXPECT_EQ(g_StockTable[2].shares, 0);
    EXPECT_TRUE(ReadStockSection(stocks.data(), stocks.size()));
    EXPECT_TRUE(ReadContractSection(loans.data(), loans.size()));
    EXPECT_EQ(g_StockTable[2].shares, 10);
    EXPECT_EQ(g_DatedContracts[0].principal, 500);
}

}  // namespace

namespace {

TEST_F(Market, EconomyIndexStepAndMarketNotices)
{
    // At game time 0 with the phase at 90 degrees the wave is 100, at 270
    // degrees -100 (no bonuses): the index moves a third of the way.
    g_StockTable[0].phase = 1;
    g_StockTable[0].shares = 5;
    g_OptionBlock[63].value = 1;
    // Each step adds a third of the gap, cut toward zero: 85 + 15 / 3 = 90, 90 + 10 / 3 = 93. A
    // step of 33 sends the sharp notice, 5 the mild one, 3 none.
    struct Case {
        int phase, old, index, column;  // column 0: no notice
    } cases[] = {
        {90, 0, 33, 4}, {90, 85, 90, 3}, {90, 90, 93, 0},
        {270, 0, -33, 7}, {270, -85, -90, 6}, {270, -90, -93, 0},
    };
    for (const Case& c : cases) {
        advisor.clear();
        g_ClimatePhase = c.phase;
        g_EconomyIndex = c.old;
        StepEconomyIndex(0);
        EXPECT_EQ(g_EconomyIndex, c.index) << c.phase << " from " << c.old;
        if (c.column)
            EXPECT_EQ(Count(5, c.column), 1) << c.phase << " from " << c.old;
        else
            EXPECT_TRUE(advisor.empty()) << c.phase << " from " << c.old;
    }
    // Not repeated while window 104 shows the same notice or its stronger twin.
    GetWorldHooks().isWindowOpen = [](int id) { return id == 104 ? 1 : 0; };
    GetWorldHooks().getShownAdvisorMessage = [](int* row, int* column) {
        *row = 5;
        *column = 4;
        return true;
    };
    advisor.clear();
    g_ClimatePhase = 90;
    g_EconomyIndex = 85;  // a mild rise while the sharp one is shown
    StepEconomyIndex(0);
    EXPECT_TRUE(advisor.empty());
    // Without shares, or with the option off, no notice at all.
    GetWorldHooks() = WorldHooks{};
    g_StockTable[0].shares = 0;
    g_EconomyIndex = 0;
    StepEconomyIndex(0);
    EXPECT_TRUE(advisor.empty());
    // The index moves all the same; having no shares silences just the notice.
    EXPECT_EQ(g_EconomyIndex, 33);
}

TEST_F(Market, NewStocksStartNearTheirBase)
{
    InitStocks();
    for (const StockRecord& s : g_StockTable) {
        // A phase of at least 1 means that InitStocks leaves no record free.
        EXPECT_GE(s.phase, 1);
        EXPECT_LE(s.phase, 63);
        EXPECT_EQ(s.shares, 0);
        for (int64_t h : s.history) {
            EXPECT_GE(h, 900 - 200);
            EXPECT_LT(h, 1300 + 200);
        }
        EXPECT_EQ(s.price, s.history[0]);
        EXPECT_EQ(s.change, s.history[0] - s.history[1]);
    }
    InitEconomyRateHistory();
    for (int64_t e : g_EconomyRateHistory) {
        EXPECT_GE(e, 550);
        EXPECT_LT(e, 650);
    }
}

}  // namespace
