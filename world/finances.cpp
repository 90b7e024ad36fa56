/*
 * Keeps the company's books: row 0 of the ledger is the running year, and older years sit in the
 * rows below. Bookings change row 0 and then have its totals derived again, so a total is never
 * adjusted by itself. CloseMonth refreshes asset values, moves the history along and, on the first
 * of a month, settles taxes; on 1 January it goes on to CloseYear, which archives the row and
 * clears income and expenses. A separate check moves funds, track and population through milestone
 * levels and leaves an event number for display.
 */
#include "world/finances.h"

#include <cstring>

#include "core/game_clock.h"
#include "world/cell_queries.h"
#include "world/bookings.h"
#include "world/city_statistics.h"
#include "world/stock_market.h"
#include "world/structure_records.h"
#include "world/world_hooks.h"

int64_t g_FinanceLedger[LEDGER_ROWS][LEDGER_VALUES];
int64_t g_FinanceHistory[FINANCE_SERIES][FINANCE_HISTORY];
int64_t g_ConsumptionTaxBase = 0;
int64_t g_YearlyHistory[YEARLY_HISTORY];
FundsMilestones g_FundsMilestones;
ProjectRecord g_ProjectRecords[2];

namespace {

constexpr int OPTION_STOP_BEFORE_EVENTS = 60;
constexpr int WINDOW_EVENT_CARD = 106;
constexpr int WINDOW_EVENT_LIST = 109;

int64_t Sum(const int64_t* row, int first, int last)
{
    int64_t s = 0;
    for (int i = first; i <= last; ++i)
        s += row[i];
    return s;
}

// Integer division cuts toward zero, so 12,345 becomes 12,300 and -150 becomes -100.
int64_t TruncateTo100(int64_t v) { return v / 100 * 100; }

// Entry 0 of a history series takes the value of `row`'s value index.
struct HistorySource {
    int series;
    int value;
};
// Series 7 and 8 are missing here because RecordFinanceHistory computes them from differences.
constexpr HistorySource kHistorySources[] = {
    {0, LV_INCOME_TOTAL},   {1, LV_RAILWAY_INCOME}, {2, LV_SUBSIDIARY_INCOME}, {3, LV_EXPENSE_TOTAL},
    {4, LV_RAILWAY_EXPENSE}, {5, LV_SUBSIDIARY_EXPENSE}, {6, LV_FUNDS},
};

// One step of a milestone track: at `level`, go down to `downTo` when the
// figure is below `downBelow`, up to `upTo` (raising `event`) when it is at
// least `upAt`. A bound of kNone does not apply.
struct MilestoneStep {
    int64_t level;
    int64_t downBelow;
    int64_t downTo;
    int64_t upAt;
    int64_t upTo;
    int event;
};
// Zero and negative figures are real bounds in the tracks, so the marker has to lie outside them.
constexpr int64_t kNone = INT64_MIN;

// The bound for falling lies below the one for rising, so a figure wavering around a threshold
// does not raise its event again and again. Funds of 120,000,000 lift level 1,000,000 to
// 100,000,000 with event 1; at 60,000,000 the level holds, and only below 50,500,000 does it drop
// back.
constexpr MilestoneStep kFundsTrack[] = {
    {-1000000, kNone, 0, 0, 0, 0},
    {0, -500000, -1000000, 1000000, 1000000, 0},
    {1000000, 500000, 0, 100000000, 100000000, 0},
    {100000000, 50500000, 1000000, 100000000000, 100000000000, 1},
    {100000000000, 50050000000, 100000000, 200000000000, 200000000000, 2},
    {200000000000, 150000000000, 100000000000, 500000000000, 500000000000, 3},
    {500000000000, 350000000000, 200000000000, 1000000000000, 1000000000000, 4},
    {1000000000000, 750000000000, 500000000000, kNone, 0, 0},
};
constexpr MilestoneStep kTrackPieceTrack[] = {
    {0, kNone, 0, 500, 500, 0},
    {500, 250, 0, 1000, 1000, 6},
    {1000, 750, 500, 2000, 2000, 7},
    {2000, 1500, 1000, 3000, 3000, 8},
    {3000, 2500, 2000, 4000, 4000, 9},
    {4000, 3500, 3000, 5000, 5000, 10},
    {5000, 4500, 4000, 10000, 10000, 11},
    {10000, 7500, 5000, kNone, 0, 0},
};
constexpr MilestoneStep kPopulationTrack[] = {
    {0, kNone, 0, 100000, 100000, 12},
    {100000, 50000, 0, 200000, 200000, 13},
    {200000, 150000, 100000, 500000, 500000, 14},
    {500000, 350000, 200000, 1000000, 1000000, 15},
    {1000000, 750000, 500000, kNone, 0, 0},
};

void RaiseEvent(int event)
{
    // There is room for one event, so when a single check raises several, the last one stands.
    g_FundsMilestones.pendingEvent = event;
    if (GetOptionValue(OPTION_STOP_BEFORE_EVENTS))
        PostWorldAdvisor(2, 7, 0);
}

// At most one move of one track; returns the new level.
template <size_t N>
int64_t MoveTrack(const MilestoneStep (&track)[N], int64_t level, int64_t figure)
{
    // Each downTo and upTo must be the level of some row, since a level without a row would never
    // move again. With 2,500 track pieces, level 0 needs three calls to reach 2000: 500 silently,
    // 1000 with event 6, 2000 with event 7.
    for (const MilestoneStep& s : track) {
        if (s.level != level)
            continue;
        if (s.downBelow != kNone && figure < s.downBelow)
            return s.downTo;
        if (s.upAt != kNone && figure >= s.upAt) {
            if (s.event)
                RaiseEvent(s.event);
            return s.upTo;
        }
        return level;
    }
    return level;
}

// Without a hook the answer is -1, the value CheckFundsMilestones waits for.
int EdgeLineSlot(int line) { return GetWorldHooks().edgeLineSlot ? GetWorldHooks().edgeLineSlot(line) : -1; }

// Pays a tax due on the first of a month and announces it when it was due.
void PayTax(int value, int paidColumn)
{
    int64_t& due = g_FinanceLedger[0][value];
    const int64_t amount = due;
    AddFunds(-amount);
    due = 0;
    // AddFunds derived the totals while the debt still stood, so they are derived again now that
    // it is cleared.
    RecomputeLedgerTotals();
    if (amount > 0)
        PostWorldAdvisor(0, paidColumn, 7000);
}

}  // namespace

int AddFunds(int64_t amount)
{
    int64_t funds = g_Funds;
    // Saturating add: neither the sum nor the clamp may overflow.
    if (amount > 0 && funds > FUNDS_LIMIT - amount)
        funds = FUNDS_LIMIT;
    else if (amount < 0 && funds < -FUNDS_LIMIT - amount)
        funds = -FUNDS_LIMIT;
    else
        funds += amount;
    // Catches a balance that was already beyond the limit before the call, for instance when
    // amount is 0.
    if (funds > FUNDS_LIMIT)
        funds = FUNDS_LIMIT;
    if (funds < -FUNDS_LIMIT)
        funds = -FUNDS_LIMIT;
    g_Funds = funds;
    RecomputeLedgerTotals();
    return 0;
}

// Works on row 0 only. Code that writes an entry directly must call this afterwards, or the totals
// go stale.
void RecomputeLedgerTotals()
{
    int64_t* row = g_FinanceLedger[0];
    row[LV_INCOME_TOTAL] = Sum(row, 1, 6);
    row[LV_EXPENSE_TOTAL] = Sum(row, 8, 15);
    row[LV_LIABILITIES_TOTAL] = Sum(row, 17, 20);
    row[LV_ASSETS_TOTAL] = row[LV_FUNDS] + Sum(row, 23, 28);
    row[LV_EQUITY_TOTAL] = row[LV_CAPITAL] + row[LV_CARRIED_PROFIT];
}

void ClearLedgerRow(int row)
{
    if (row >= 0 && row < LEDGER_ROWS)
        std::memset(g_FinanceLedger[row], 0, sizeof g_FinanceLedger[row]);
}

// Entry 0 keeps its old value after the shift until RecordFinanceHistory overwrites it.
void ShiftFinanceHistory()
{
    for (int s = 0; s <= 8; ++s)
        std::memmove(&g_FinanceHistory[s][1], &g_FinanceHistory[s][0], sizeof(int64_t) * (FINANCE_HISTORY - 1));
}

void RecordFinanceHistory()
{
    const int64_t* row = g_FinanceLedger[0];
    for (const HistorySource& h : kHistorySources)
        g_FinanceHistory[h.series][0] = row[h.value];
    int64_t railway = row[LV_RAILWAY_INCOME] - row[LV_RAILWAY_EXPENSE];
    int64_t subsidiary = row[LV_SUBSIDIARY_INCOME] - row[LV_SUBSIDIARY_EXPENSE];
    // Ledger figures run up over the year, so the previous entry is subtracted to get the change:
    // 500 income and 200 expense after 400 and 150 give 300 - 250 = 50. This relies on the shift
    // having run first. On 1 January there is no earlier balance of the same year to subtract.
    if (!(g_Calendar.month == 1 && g_Calendar.day == 1)) {
        railway -= g_FinanceHistory[1][1] - g_FinanceHistory[4][1];
        subsidiary -= g_FinanceHistory[2][1] - g_FinanceHistory[5][1];
    }
    g_FinanceHistory[7][0] = railway;
    g_FinanceHistory[8][0] = subsidiary;
}

void ShiftYearlyHistory()
{
    std::memmove(&g_YearlyHistory[1], &g_YearlyHistory[0], sizeof(int64_t) * (YEARLY_HISTORY - 1));
    g_YearlyHistory[0] = 0;
}

void AddLoanInterestExpense(int64_t amount) { AddLedgerValue(LV_LOAN_INTEREST, amount); }

void SetLedgerValue(int value, int64_t amount)
{
    if (value < 0 || value >= LEDGER_VALUES)
        return;
    g_FinanceLedger[0][value] = amount;
    RecomputeLedgerTotals();
}

// An amount added to one of the total entries does not last, because the recomputation replaces
// it.
void AddLedgerValue(int value, int64_t amount)
{
    if (value < 0 || value >= LEDGER_VALUES)
        return;
    g_FinanceLedger[0][value] += amount;
    RecomputeLedgerTotals();
}

// A fifth of the profit, and nothing on a loss: 12,345 gives 2,469, cut to 2,400.
int64_t ComputeIncomeTax()
{
    const int64_t* row = g_FinanceLedger[0];
    const int64_t profit = row[LV_INCOME_TOTAL] - row[LV_EXPENSE_TOTAL];
    return TruncateTo100((profit > 0 ? profit : 0) / 5);
}

// Cash is not taxed, as entries 23..28 are summed without LV_FUNDS.
int64_t ComputeAssetTax() { return TruncateTo100(Sum(g_FinanceLedger[0], 23, 28) / 5); }

// Taxes a tenth of the rise in the year's railway balance since the last call. With a base of
// 40,000 and a balance of 52,345, the rise of 12,345 gives 1,234, cut to 1,200. The call also
// moves the base, so a second one in the same month would return 0.
int64_t ComputeConsumptionTax()
{
    const int64_t* row = g_FinanceLedger[0];
    int64_t b = row[LV_RAILWAY_INCOME] - row[LV_RAILWAY_EXPENSE];
    if (b < 0)
        b = 0;
    int64_t d = b - g_ConsumptionTaxBase;
    if (d < 0)
        d = 0;
    g_ConsumptionTaxBase = b;
    return TruncateTo100(d / 10);
}

void CloseMonth()
{
    int64_t* row = g_FinanceLedger[0];
    row[LV_RAILWAY_ASSETS] = g_CityStatistics.railwayAssetValue;
    row[LV_PORT_VALUE] = g_CityStatistics.ownedPortValue;
    row[LV_AIRPORT_VALUE] = g_CityStatistics.ownedAirportValue;
    RecomputeLedgerTotals();
    ShiftFinanceHistory();
    // Asset values and the history shift above happen on every call; everything below belongs to
    // the first of a month.
    if (g_Calendar.day != 1)
        return;
    switch (g_Calendar.month) {
    case 3:
        if (row[LV_INCOME_TAX] > 0)
            PostWorldAdvisor(0, 3, 7000);
        break;
    case 4:
        PayTax(LV_INCOME_TAX, 4);
        break;
    case 5:
        if (row[LV_ASSET_TAX] > 0)
            PostWorldAdvisor(0, 5, 7000);
        break;
    case 6:
        PayTax(LV_ASSET_TAX, 6);
        break;
    default:
        break;
    }
    // Last month's consumption tax is paid and this month's becomes due;
    // on 1 January this settles December in the old row before the close.
    const int64_t old = row[LV_CONSUMPTION_TAX];
    row[LV_CONSUMPTION_TAX] = ComputeConsumptionTax();
    AddFunds(-old);
    if (g_Calendar.month == 1) {
        CloseYear();
        if (GetWorldHooks().setStatisticsYear)
            GetWorldHooks().setStatisticsYear(g_Calendar.year);
    }
}

void CloseYear()
{
    // The order matters here: the profit is carried over and both taxes are computed while the
    // year's income and expenses are still in the row. The stock, fleet and subsidiary values are
    // refreshed before the asset tax reads the row, and the subsidiary value is taken before the
    // records age.
    RunFullRollUp();

    int64_t* row = g_FinanceLedger[0];
    row[LV_FLEET_VALUE] = GetFleetValue();
    row[LV_CARRIED_PROFIT] += row[LV_INCOME_TOTAL] - row[LV_EXPENSE_TOTAL];
    row[LV_STOCK_VALUE] = GetHeldStockValue();
    row[LV_SUBSIDIARY_VALUE] = GetOwnedStructureValue();
    AgeStructureRecords();
    row[LV_INCOME_TAX] = ComputeIncomeTax();
    row[LV_ASSET_TAX] = ComputeAssetTax();
    RecomputeLedgerTotals();
    // Totals are current at this point, so the archived copy in row 1 is consistent. The oldest
    // row drops out, and row 0 keeps its balance entries for the new year.
    std::memmove(g_FinanceLedger[1], g_FinanceLedger[0], sizeof(g_FinanceLedger[0]) * (LEDGER_ROWS - 1));
    for (int v = 1; v <= 6; ++v)
        row[v] = 0;
    for (int v = 8; v <= 15; ++v)
        row[v] = 0;
    // The new year's railway balance starts from zero, and so does the
    // base its consumption tax is measured from.
    g_ConsumptionTaxBase = 0;
    RecomputeLedgerTotals();
}

void ResetFinances()
{
    std::memset(g_FinanceLedger, 0, sizeof g_FinanceLedger);
    std::memset(g_FinanceHistory, 0, sizeof g_FinanceHistory);
    std::memset(g_YearlyHistory, 0, sizeof g_YearlyHistory);
    g_ConsumptionTaxBase = 0;
    g_FundsMilestones = FundsMilestones{};
    std::memset(g_ProjectRecords, 0, sizeof g_ProjectRecords);
}

void CheckFundsMilestones()
{
    // While either event window is open no track moves, so this check cannot replace the pending
    // event.
    if (IsWorldWindowOpen(WINDOW_EVENT_CARD) || IsWorldWindowOpen(WINDOW_EVENT_LIST))
        return;
    FundsMilestones& m = g_FundsMilestones;
    const int64_t funds = g_Funds;
    m.fundsLevel = MoveTrack(kFundsTrack, m.fundsLevel, funds);
    m.secondLevel = int32_t(MoveTrack(kTrackPieceTrack, m.secondLevel, g_CityStatistics.trackPieces));
    m.thirdLevel = int32_t(MoveTrack(kPopulationTrack, m.thirdLevel, g_CityStatistics.population));
    for (int p = 0; p < 2; ++p) {
        // The done flag limits each project to one event, 16 or 17, until the milestones are
        // reset.
        if (g_ProjectRecords[p].flag == 1 && m.doneFlags[p] == 0 && EdgeLineSlot(p) == -1) {
            m.doneFlags[p] = 1;
            RaiseEvent(16 + p);
        }
    }
}

// The amount is added, so a cost has to be negative, and 100,000,000 must remain: with funds of
// 150,000,000, -40,000,000 passes and -60,000,000 does not.
int CanAffordAmount(int64_t amount) { return g_Funds + amount >= 100000000 ? 1 : 0; }

// Multiplying before dividing keeps the precision: 99 gives 59.
int64_t SixtyPercentOf(int64_t amount) { return amount * 60 / 100; }

size_t GetFinanceSectionSize() { return FINANCE_SECTION_BYTES; }

BOOL WriteFinanceSection(BYTE* dest, size_t size)
{
    if (!dest || size != FINANCE_SECTION_BYTES)
        return FALSE;
    // Clearing first gives any bytes not covered by the three copies a fixed value of 0.
    std::memset(dest, 0, size);
    std::memcpy(dest, g_FinanceLedger, sizeof g_FinanceLedger);
    std::memcpy(dest + 3840, g_FinanceHistory, sizeof g_FinanceHistory);
    std::memcpy(dest + 9792, &g_ConsumptionTaxBase, sizeof g_ConsumptionTaxBase);
    return TRUE;
}

BOOL ReadFinanceSection(const BYTE* source, size_t size)
{
    // The size is checked before the first copy, so a refused section leaves the books as they
    // were.
    if (!source || size != FINANCE_SECTION_BYTES)
        return FALSE;
    std::memcpy(g_FinanceLedger, source, sizeof g_FinanceLedger);
    std::memcpy(g_FinanceHistory, source + 3840, sizeof g_FinanceHistory);
    std::memcpy(&g_ConsumptionTaxBase, source + 9792, sizeof g_ConsumptionTaxBase);
    return TRUE;
}
// The section's fixed offsets rest on these sizes: the history starts at 3840 and the tax base at
// 3840 + 5952 = 9792.
static_assert(sizeof(g_FinanceLedger) == 3840);
static_assert(sizeof(g_FinanceHistory) == 5952);
