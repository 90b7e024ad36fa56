/*
 * Checks the company's books: funds, the yearly ledger, the taxes, the finance history, the
 * milestones and the saved section. Row 0 of g_FinanceLedger is the running year and higher rows
 * are older years, while entry 0 of each history series is the newest. The tests write these
 * globals directly, set g_Calendar and call the closing functions. The ledger's totals are stored
 * values, so after direct writes RecomputeLedgerTotals has to run before they are read.
 */
#include "tests/world/economy_fixture.h"

namespace {

using Finances = EconomyFixture;

TEST_F(Finances, FundsSaturateAtTenToTheSixteenth)
{
    struct Case {
        int64_t funds, amount, expected;
    } cases[] = {
        {9999999999999990LL, 100, 10000000000000000LL},
        {-9999999999999990LL, -100, -10000000000000000LL},
        {10000000000000000LL, INT64_MAX, 10000000000000000LL},
        {-10000000000000000LL, INT64_MIN, -10000000000000000LL},
        {5, -7, -2},
    };
    for (const Case& c : cases) {
        g_Funds = c.funds;
        // Adding INT64_MAX to funds already at the limit would overflow a plain 64-bit sum, so the
        // limit has to be applied without forming that sum first.
        AddFunds(c.amount);
        EXPECT_EQ(g_Funds, c.expected) << c.funds << " + " << c.amount;
        // The total follows the funds without a separate recomputation, and as the other assets
        // are zero here it equals them.
        EXPECT_EQ(g_FinanceLedger[0][LV_ASSETS_TOTAL], c.expected);
    }
}

TEST_F(Finances, TotalsAndTaxes)
{
    int64_t* row = g_FinanceLedger[0];
    row[LV_RAILWAY_INCOME] = 3000000;
    row[LV_SUBSIDIARY_INCOME] = 1000050;
    row[LV_RAILWAY_EXPENSE] = 1200000;
    row[LV_LOAN_INTEREST] = 300000;
    row[LV_BANK_LOANS] = 5000000;
    row[LV_RAILWAY_ASSETS] = 7000000;
    row[LV_STOCK_VALUE] = 1000499;
    row[LV_CAPITAL] = 100;
    row[LV_CARRIED_PROFIT] = 23;
    g_Funds = 40;
    // Assets are the funds too: 40 + 7,000,000 + 1,000,499 = 8,000,539. Equity is 100 + 23.
    RecomputeLedgerTotals();
    EXPECT_EQ(row[LV_INCOME_TOTAL], 4000050);
    EXPECT_EQ(row[LV_EXPENSE_TOTAL], 1500000);
    EXPECT_EQ(row[LV_LIABILITIES_TOTAL], 5000000);
    EXPECT_EQ(row[LV_ASSETS_TOTAL], 8000539);
    EXPECT_EQ(row[LV_EQUITY_TOTAL], 123);
    EXPECT_EQ(ComputeIncomeTax(), 500000);    // 2,500,050 / 5 = 500,010 -> 500,000
    // The funds of 40 count in the total above but not in the base of this tax. The result is cut
    // to full hundreds, like the income tax.
    EXPECT_EQ(ComputeAssetTax(), 1600000);    // 8,000,499 / 5 = 1,600,099 -> 1,600,000

    // Consumption tax: a tenth of the railway balance's growth since the last
    // computation, cut to 100.
    struct Step {
        // The steps build on each other, as each one stores its balance as the next base. In the
        // third, 2,312,345 - 1,800,000 = 512,345, a tenth is 51,234 and the cut gives 51,200. In
        // the last, the balance of -4,900 is stored as 0, and no tax is refunded.
        int64_t income, expense, tax, base;
    } steps[] = {
        {3000000, 1200000, 180000, 1800000}, {3000000, 1200000, 0, 1800000},
        {3512345, 1200000, 51200, 2312345},  {100, 5000, 0, 0},
    };
    for (const Step& s : steps) {
        row[LV_RAILWAY_INCOME] = s.income;
        row[LV_RAILWAY_EXPENSE] = s.expense;
        EXPECT_EQ(ComputeConsumptionTax(), s.tax) << s.income;
        EXPECT_EQ(g_ConsumptionTaxBase, s.base);
    }
}

TEST_F(Finances, TaxDaysOfTheMonthlyClose)
{
    struct Case {
        int month;
        // A tax is announced one month and paid the next: income tax in March and April, asset tax
        // in May and June. Paying 500 in April takes the funds from 10,000 to 9,500 and clears the
        // ledger entry.
        int64_t incomeTax, assetTax;
        int64_t fundsAfter, incomeTaxAfter, assetTaxAfter;
        int row, column;  // the notice, -1 none
    } cases[] = {
        {3, 500, 0, 10000, 500, 0, 0, 3},
        {3, 0, 0, 10000, 0, 0, -1, -1},
        {4, 500, 0, 9500, 0, 0, 0, 4},
        {4, 0, 700, 10000, 0, 700, -1, -1},  // a zero tax posts nothing
        {5, 0, 700, 10000, 0, 700, 0, 5},
        {6, 0, 700, 9300, 0, 0, 0, 6},
        {7, 500, 700, 10000, 500, 700, -1, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh books and an empty log, so a payment or notice can't leak
        // into the next one.
        ResetFinances();
        advisor.clear();
        g_Calendar.month = c.month;
        // Taxes move only when the close falls on day 1; the block after the loop checks day 2.
        g_Calendar.day = 1;
        g_Funds = 10000;
        g_FinanceLedger[0][LV_INCOME_TAX] = c.incomeTax;
        g_FinanceLedger[0][LV_ASSET_TAX] = c.assetTax;
        CloseMonth();
        EXPECT_EQ(g_Funds, c.fundsAfter) << "month " << c.month;
        EXPECT_EQ(g_FinanceLedger[0][LV_INCOME_TAX], c.incomeTaxAfter) << "month " << c.month;
        EXPECT_EQ(g_FinanceLedger[0][LV_ASSET_TAX], c.assetTaxAfter) << "month " << c.month;
        if (c.row < 0)
            EXPECT_TRUE(advisor.empty()) << "month " << c.month;
        else
            EXPECT_EQ(Count(c.row, c.column), 1) << "month " << c.month;
    }
    // On any other day only the assets and the history move.
    ResetFinances();
    g_Calendar.month = 4;
    g_Calendar.day = 2;
    g_FinanceLedger[0][LV_INCOME_TAX] = 500;
    g_FinanceHistory[3][0] = 77;
    // The ledger takes the railway's assets from the city statistics at the close, even when no
    // tax is due that day.
    g_CityStatistics.railwayAssetValue = 1234;
    CloseMonth();
    EXPECT_EQ(g_FinanceLedger[0][LV_INCOME_TAX], 500);
    EXPECT_EQ(g_FinanceLedger[0][LV_RAILWAY_ASSETS], 1234);
    EXPECT_EQ(g_FinanceHistory[3][1], 77);
}

TEST_F(Finances, YearEndSettlesDecembersConsumptionTaxInTheOldRow)
{
    // Stays on row 0. Closing the year copies the rows upwards, so the same pointer reads the old
    // year before the close and the new year after it.
    int64_t* row = g_FinanceLedger[0];
    // December: the railway earned 5,000,000 net since the base of 1,000,000.
    row[LV_RAILWAY_INCOME] = 9000000;
    row[LV_RAILWAY_EXPENSE] = 3000000;
    row[LV_CONSUMPTION_TAX] = 40000;  // November's, due now
    g_ConsumptionTaxBase = 1000000;
    g_Funds = 1000000;
    RecomputeLedgerTotals();
    g_Calendar.year = 2006;
    g_Calendar.month = 1;
    g_Calendar.day = 1;
    // The order inside the close matters. November's 40,000 has to be paid before December's tax
    // overwrites the same entry: 6,000,000 - 1,000,000 = 5,000,000, a tenth of which is 500,000.
    // That figure must be in the row before it is copied to row 1.
    CloseMonth();
    // November's tax is paid, December's (500,000) is due in the new row.
    EXPECT_EQ(g_Funds, 960000);
    EXPECT_EQ(row[LV_CONSUMPTION_TAX], 500000);
    // The closed year keeps its figures in row 1, with December's tax due.
    EXPECT_EQ(g_FinanceLedger[1][LV_RAILWAY_INCOME], 9000000);
    EXPECT_EQ(g_FinanceLedger[1][LV_CONSUMPTION_TAX], 500000);
    EXPECT_EQ(g_FinanceLedger[1][LV_CARRIED_PROFIT], 6000000);
    // A fifth of the year's profit, 9,000,000 - 3,000,000 = 6,000,000.
    EXPECT_EQ(g_FinanceLedger[1][LV_INCOME_TAX], 1200000);
    // The new year starts with cleared income and expense and the carried
    // profit, taxes and funds kept.
    EXPECT_EQ(row[LV_RAILWAY_INCOME], 0);
    EXPECT_EQ(row[LV_EXPENSE_TOTAL], 0);
    EXPECT_EQ(row[LV_CARRIED_PROFIT], 6000000);
    EXPECT_EQ(row[LV_INCOME_TAX], 1200000);
    // The new year's consumption tax is measured from zero: February's close
    // charges a tenth of January's railway balance.
    row[LV_RAILWAY_INCOME] = 200000;
    // A tenth of 200,000 is 20,000. Had the old base of 6,000,000 stayed, there would be no growth
    // to tax and the result would be 0.
    g_Calendar.month = 2;
    CloseMonth();
    EXPECT_EQ(row[LV_CONSUMPTION_TAX], 20000);
}

TEST_F(Finances, ClosingRowsDropsTheOldestYear)
{
    for (int r = 0; r < LEDGER_ROWS; ++r)
        g_FinanceLedger[r][LV_CAPITAL] = 1000 + r;
    // Each row moves up by one, so row 14, the last, receives 1013 from row 13 and its own 1014 is
    // dropped. Row 0 keeps its capital for the new year.
    CloseYear();
    EXPECT_EQ(g_FinanceLedger[1][LV_CAPITAL], 1000);
    EXPECT_EQ(g_FinanceLedger[14][LV_CAPITAL], 1013);
    EXPECT_EQ(g_FinanceLedger[0][LV_CAPITAL], 1000);
}

TEST_F(Finances, FinanceHistoryOfTheMinute)
{
    int64_t* row = g_FinanceLedger[0];
    row[LV_RAILWAY_INCOME] = 900;
    row[LV_RAILWAY_EXPENSE] = 300;
    row[LV_SUBSIDIARY_INCOME] = 80;
    row[LV_SUBSIDIARY_EXPENSE] = 50;
    g_Funds = 4242;
    RecomputeLedgerTotals();
    // Yesterday's entry: railway 500 - 200, subsidiary 60 - 40.
    g_FinanceHistory[1][1] = 500;
    g_FinanceHistory[4][1] = 200;
    g_FinanceHistory[2][1] = 60;
    g_FinanceHistory[5][1] = 40;
    g_Calendar.month = 3;
    g_Calendar.day = 9;
    RecordFinanceHistory();
    // Series 0 to 2 hold total, railway and subsidiary income, 3 to 5 the same for expenses, and 6
    // the funds. Series 7 and 8 are the day's profits, the running year's balance less
    // yesterday's: (900 - 300) - (500 - 200) = 300 for the railway and 30 - 20 = 10 for the
    // subsidiaries.
    const int64_t expected[9] = {980, 900, 80, 350, 300, 50, 4242, 600 - 300, 30 - 20};
    for (int s = 0; s < 9; ++s) EXPECT_EQ(g_FinanceHistory[s][0], expected[s]) << s;
    // On 1 January the profit is the whole row's.
    g_Calendar.month = 1;
    g_Calendar.day = 1;
    // The ledger starts from zero with the year, so yesterday's figures belong to another row and
    // are not subtracted.
    RecordFinanceHistory();
    EXPECT_EQ(g_FinanceHistory[7][0], 600);
    EXPECT_EQ(g_FinanceHistory[8][0], 30);
    ShiftFinanceHistory();
    EXPECT_EQ(g_FinanceHistory[7][1], 600);
    // The shift copies entry 0 to entry 1 and leaves entry 0 standing until the next recording
    // replaces it.
    EXPECT_EQ(g_FinanceHistory[7][0], 600);
    EXPECT_EQ(g_FinanceHistory[9][1], 0);
}

// Each track keeps the level it last reached and moves to a neighbouring one when its figure
// passes a threshold. Some moves also set pendingEvent. The highest funds level, 10^12, is kept
// even when the funds fall to 8 * 10^11.
TEST_F(Finances, MilestoneTracks)
{
    struct Case {
        int64_t level, funds, expectedLevel;
        int event;
    } cases[] = {
        {100000000, 50000000, 1000000, 0},   // falls without an event
        {1000000, 100000000, 100000000, 0},  // rises again: still no event
        {100000000, 100000000000, 100000000000, 1},
        {200000000000, 500000000000, 500000000000, 3},
        {1000000000000, 800000000000, 1000000000000, 0},
        {0, -500001, -1000000, 0},
        {-1000000, 0, 0, 0},
        {12345, 1000000000000, 12345, 0},    // an unknown level does nothing
    };
    for (const Case& c : cases) {
        // A fresh record per case makes sure that the event read afterwards comes from this call.
        g_FundsMilestones = FundsMilestones{};
        g_FundsMilestones.fundsLevel = c.level;
        g_Funds = c.funds;
        CheckFundsMilestones();
        EXPECT_EQ(g_FundsMilestones.fundsLevel, c.expectedLevel) << c.level << " / " << c.funds;
        EXPECT_EQ(g_FundsMilestones.pendingEvent, c.event) << c.level << " / " << c.funds;
    }
    // The track-piece and population tracks, one move each per call.
    g_FundsMilestones = FundsMilestones{};
    g_FundsMilestones.fundsLevel = 0;
    g_CityStatistics.trackPieces = 20000;
    g_CityStatistics.population = 150000;
    // 20,000 track pieces are enough for 1,000 at once, but the first call stops at 500. Both
    // tracks move while there is a single pendingEvent, which ends as 12; in the second call
    // secondLevel moves alone and gives 6.
    CheckFundsMilestones();
    EXPECT_EQ(g_FundsMilestones.secondLevel, 500);
    EXPECT_EQ(g_FundsMilestones.thirdLevel, 100000);
    EXPECT_EQ(g_FundsMilestones.pendingEvent, 12);
    CheckFundsMilestones();
    EXPECT_EQ(g_FundsMilestones.secondLevel, 1000);
    EXPECT_EQ(g_FundsMilestones.thirdLevel, 100000);  // 150,000 is short of 200,000
    EXPECT_EQ(g_FundsMilestones.pendingEvent, 6);

    // Projects: raised once when the edge line has no train, with the stop
    // message when the option asks for it.
    g_FundsMilestones = FundsMilestones{};
    g_Funds = 0;
    g_CityStatistics.trackPieces = 0;
    g_CityStatistics.population = 0;
    g_ProjectRecords[1].flag = 1;
    g_OptionBlock[60].value = 1;
    CheckFundsMilestones();
    EXPECT_EQ(g_FundsMilestones.pendingEvent, 17);
    EXPECT_EQ(g_FundsMilestones.doneFlags[1], 1);
    EXPECT_EQ(Count(2, 7), 1);
    // Clearing the event does not raise it again, because doneFlags[1] remains set.
    g_FundsMilestones.pendingEvent = 0;
    CheckFundsMilestones();
    EXPECT_EQ(g_FundsMilestones.pendingEvent, 0);
    // Nothing moves while the event card is open.
    GetWorldHooks().isWindowOpen = [](int id) { return id == 106 ? 1 : 0; };
    g_Funds = 10000000;
    CheckFundsMilestones();
    EXPECT_EQ(g_FundsMilestones.fundsLevel, 0);
}

TEST_F(Finances, SectionRoundTripAndRefusal)
{
    g_FinanceLedger[3][7] = 77;
    g_FinanceHistory[11][61] = -5;
    g_ConsumptionTaxBase = 123456;
    std::vector<BYTE> image(GetFinanceSectionSize());
    // The ledger takes 15 * 32 * 8 = 3840 bytes and the history 12 * 62 * 8 = 5952. The remaining
    // 40 bytes hold further values, the consumption tax base among them.
    ASSERT_EQ(image.size(), 9832u);
    ASSERT_TRUE(WriteFinanceSection(image.data(), image.size()));
    EXPECT_FALSE(WriteFinanceSection(image.data(), image.size() - 1));
    int64_t v;
    // Copies the bytes out because a byte buffer need not be aligned for an int64_t. The entry
    // lies at (3 * 32 + 7) * 8 = 824; the history's last one lies at 3840 + 743 * 8 = 9784.
    std::memcpy(&v, image.data() + (3 * 32 + 7) * 8, 8);
    EXPECT_EQ(v, 77);
    std::memcpy(&v, image.data() + 3840 + (11 * 62 + 61) * 8, 8);
    EXPECT_EQ(v, -5);
    ResetFinances();
    // Reading wants the exact size, just as writing does. The size is judged before anything is
    // stored, so the base is still 0 afterwards.
    EXPECT_FALSE(ReadFinanceSection(image.data(), image.size() + 8));
    EXPECT_EQ(g_ConsumptionTaxBase, 0);
    EXPECT_TRUE(ReadFinanceSection(image.data(), image.size()));
    EXPECT_EQ(g_FinanceLedger[3][7], 77);
    EXPECT_EQ(g_ConsumptionTaxBase, 123456);
}

}  // namespace
