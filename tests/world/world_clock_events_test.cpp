#include "tests/world/economy_fixture.h"
#include "world/world_clock_events.h"

namespace {

struct WorldClock : EconomyFixture {
    DWORD now = 1000;
    void SetUp() override
    {
        EconomyFixture::SetUp();
        RestartFrameClock();
        g_bBenchStarted = 1;
        g_bClockPaused = g_bMeasurePaused = g_bEventPause = g_bGamePaused = 0;
        g_iGameSpeed = GAME_SPEED_NORMAL;
        InstallWorldClockHandlers();
        StepGameClockAt(nullptr, now);  // the first frame only starts the frame clock
    }
    void TearDown() override
    {
        RemoveWorldClockHandlers();
        g_bBenchStarted = 0;
        EconomyFixture::TearDown();
    }
    void SetDate(int year, int month, int day, int hour, int minute, int weekday)
    {
        g_Calendar.year = year;
        g_Calendar.month = month;
        g_Calendar.day = day;
        g_Calendar.hour = hour;
        g_Calendar.weekday = weekday;
        g_Calendar.holiday = 0;
        g_iGameMinute = minute;
        g_iGameSecond = 0;
    }
    // Frames of 200 ms: six game minutes each at normal speed.
    void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            now += 200;
            StepGameClockAt(nullptr, now);
        }
    }
};

TEST_F(WorldClock, MonthEndAndYearEndKeepTheBooks)
{
    // A city station (kind 1) of two tracks, one level above the ground:
    // an hourly upkeep of 5 x 2 x 2 x 8,000 = 160,000.
    ASSERT_EQ(CreateStation(g_StationTable, nullptr, 1, 2, 50, 50, 3, 0, 0, 5), 0);
    Put(50, 50, 3, CELL_STATION, 1);
    g_StationTable->m_pRecords[0].state.dailyA = 42;
    g_StationTable->m_pRecords[0].state.dailyB = 7;
    g_Funds = 100000000;
    g_FinanceLedger[0][LV_RAILWAY_INCOME] = 2000000;
    RecomputeLedgerTotals();
    ASSERT_EQ(AddContract(10000000, 500000, 2006, 1, 1), 1);
    SetKeyedEntry(0, 1, 2005, 12, 1, 0);

    // 30 November 23:50 to past midnight.
    SetDate(2005, 11, 30, 23, 50, 3);
    RunFrames(3);
    EXPECT_EQ(g_Calendar.month, 12);
    EXPECT_EQ(g_Calendar.day, 1);
    EXPECT_EQ(Count(2, 9), 1);  // the stop timer of 1 December fired once
    EXPECT_EQ(FindKeyedEntry(2005, 12, 1, 0), -1);
    // The close of the month: November's railway balance of 2,000,000
    // makes 200,000 of consumption tax due; nothing was due before.
    EXPECT_EQ(g_FinanceLedger[0][LV_CONSUMPTION_TAX], 200000);
    // Midnight: one hour of upkeep, the daily counters into their history.
    EXPECT_EQ(g_FinanceLedger[0][LV_RAILWAY_EXPENSE], 160000);
    EXPECT_EQ(g_Funds, 100000000 - 160000);
    const StationState& st = g_StationTable->m_pRecords[0].state;
    EXPECT_EQ(st.historyA[0], 42);
    EXPECT_EQ(st.historyB[0], 7);
    EXPECT_EQ(st.dailyA, 0);
    // The minute history saw the funds before midnight, and moved on a day.
    EXPECT_EQ(g_FinanceHistory[6][1], 100000000);
    EXPECT_EQ(g_FinanceHistory[6][0], 100000000 - 160000);

    // 31 December 23:50 to past midnight, with another 1,000,000 of fares.
    g_FinanceLedger[0][LV_RAILWAY_INCOME] += 1000000;
    RecomputeLedgerTotals();
    g_YearlyHistory[0] = 555;
    SetDate(2005, 12, 31, 23, 50, 6);
    RunFrames(3);
    EXPECT_EQ(g_Calendar.year, 2006);
    EXPECT_EQ(g_Calendar.month, 1);
    EXPECT_EQ(g_YearlyHistory[1], 555);
    // December's consumption tax: (3,000,000 - 160,000 - 2,000,000) / 10,
    // settled in the closed year's row before the rows shifted.
    EXPECT_EQ(g_FinanceLedger[1][LV_CONSUMPTION_TAX], 84000);
    EXPECT_EQ(g_FinanceLedger[1][LV_RAILWAY_INCOME], 3000000);
    EXPECT_EQ(g_FinanceLedger[1][LV_RAILWAY_EXPENSE], 160000);
    EXPECT_EQ(g_FinanceLedger[1][LV_CARRIED_PROFIT], 2840000);
    EXPECT_EQ(g_FinanceLedger[1][LV_INCOME_TAX], 568000);
    // The new year: the loan repaid, its interest booked, one hour of upkeep.
    const int64_t* row = g_FinanceLedger[0];
    EXPECT_EQ(row[LV_RAILWAY_INCOME], 0);
    EXPECT_EQ(row[LV_RAILWAY_EXPENSE], 160000);
    EXPECT_EQ(row[LV_LOAN_INTEREST], 500000);
    EXPECT_EQ(row[LV_BANK_LOANS], 0);
    EXPECT_EQ(row[LV_CONSUMPTION_TAX], 84000);
    EXPECT_EQ(row[LV_INCOME_TAX], 568000);
    EXPECT_EQ(g_DatedContracts[0].inUse, 0);
    EXPECT_EQ(Count(0, 2), 1);
    EXPECT_EQ(g_Funds, 100000000 - 160000 - 200000 - 10500000 - 160000);
    EXPECT_EQ(row[LV_ASSETS_TOTAL], g_Funds);
}

TEST_F(WorldClock, HandlersLeaveWithTheWorld)
{
    RemoveWorldClockHandlers();
    EXPECT_FALSE(GetClockEventHandlers().closeMonth);
    EXPECT_FALSE(GetClockEventHandlers().bookStationUpkeep);
    EXPECT_TRUE(GetClockEventHandlers().postAdvisorMessage);  // not the world's
    InstallWorldClockHandlers();
    EXPECT_TRUE(GetClockEventHandlers().closeMonth);
    EXPECT_TRUE(GetClockEventHandlers().takeStopTimer);
}

}  // namespace
