/*
 * Moves the economy index, the economy rate and the stock prices forward, and carries out share
 * trades and bank loans. StepEconomyIndex smooths a climate wave into the index, and
 * UpdateEconomyRate blends that index into the rate. UpdateMarketValues sets the prices and
 * accrues dividends in the stock records, where they wait until BookPendingIncome pays them.
 * Trades, dividends and loan repayments change the funds and the ledger together, and the ledger's
 * stock and loan totals are recomputed from the tables after a change. The section functions copy
 * these tables to and from the save.
 */
#include "world/stock_market.h"

#include <cstring>

#include "core/game_clock.h"
#include "platform/rand.h"
#include "world/cell_queries.h"
#include "world/economy_climate.h"
#include "world/finances.h"
#include "world/world_hooks.h"

StockRecord g_StockTable[STOCK_COUNT];
DatedContract g_DatedContracts[CONTRACT_COUNT];
int64_t g_EconomyRateHistory[ECONOMY_RATE_HISTORY];
// A 32-bit copy of g_EconomyRateHistory[0]. Code that changes entry 0 must refresh it, as the
// update, the initialisation and the section read do.
int32_t g_EconomyRate = 0;

namespace {

constexpr int OPTION_MARKET_NOTICES = 63;
constexpr int WINDOW_ADVISOR = 104;

// Phase 0 marks a free record, so a stock index within the table can still be refused.
bool ValidStock(int stock) { return stock >= 0 && stock < STOCK_COUNT && g_StockTable[stock].phase != 0; }

void UpdateStockLedger()
{
    SetLedgerValue(LV_STOCK_VALUE, GetHeldStockValue());
}

// The market notice is not repeated while the advisor window shows it, or
// shows the stronger twin of a mild notice.
bool NoticeShown(int kind)
{
    // Without the hook nothing is known about the window's content, so the notice counts as not
    // shown and gets posted.
    if (!IsWorldWindowOpen(WINDOW_ADVISOR) || !GetWorldHooks().getShownAdvisorMessage)
        return false;
    int row = -1, column = -1;
    if (!GetWorldHooks().getShownAdvisorMessage(&row, &column) || row != 5)
        return false;
    // This works one way: a shown 4 holds back 3, but a shown 3 does not hold back 4, so a
    // stronger move is still announced.
    return column == kind || (column == 7 && kind == 6) || (column == 4 && kind == 3);
}

// A key that orders dates.
int64_t DateKey(int year, int month, int day) { return (int64_t(year) * 12 + (month - 1)) * 32 + day; }

}  // namespace

// Each mask bit redraws one period, so several can be combined. The ranges are 150..249,
// 1400..2099 and 8000..11999.
void RedrawClimatePeriods(int mask)
{
    if (mask & 1)
        g_ClimatePeriods[0] = Rand() % 100 + 150;
    if (mask & 2)
        g_ClimatePeriods[1] = Rand() % 700 + 1400;
    if (mask & 4)
        g_ClimatePeriods[2] = Rand() % 4000 + 8000;
}

int32_t GetEconomyIndex() { return g_EconomyIndex; }

void StepEconomyIndex(int64_t time)
{
    const int32_t old = g_EconomyIndex;
    // The old index counts twice and the wave once: old 90 and wave 120 give (120 + 180) / 3 =
    // 100.
    const int32_t now = (ClimateWave(time, g_ClimatePhase, g_ClimatePhase, g_ClimatePhase) + 2 * old) / 3;
    g_EconomyIndex = now;
    if (GetOptionValue(OPTION_MARKET_NOTICES) && SumSharesHeld() > 0) {
        int kind = 0;
        // A rise of 4 to 7 points is the mild notice and 8 or more the strong one, with falls
        // treated alike. The step from 90 to 100 above posts kind 4.
        if (now > old + 7)
            kind = 4;
        else if (now > old + 3)
            kind = 3;
        if (now < old - 7)
            kind = 7;
        else if (now < old - 3)
            kind = 6;
        if (kind && !NoticeShown(kind))
            PostWorldAdvisor(5, kind, 7000);
    }
    // The three draws are independent, so one step can redraw several periods. On average the
    // first is redrawn every 240 steps.
    if (Rand() % 240 == 0)
        RedrawClimatePeriods(1);
    if (Rand() % 720 == 0)
        RedrawClimatePeriods(2);
    if (Rand() % 2400 == 0)
        RedrawClimatePeriods(4);
}

void UpdateEconomyRate()
{
    // The ranges overlap, which is why this is memmove. The oldest entry drops out and yesterday's
    // rate is then in entry 1, where the next statement reads it.
    std::memmove(&g_EconomyRateHistory[1], &g_EconomyRateHistory[0], sizeof(int64_t) * (ECONOMY_RATE_HISTORY - 1));
    // Nine tenths of the old rate are kept: 600 with a random 100 and index 100 gives (5400 + 100
    // + 200 + 500) / 10 = 620.
    g_EconomyRateHistory[0] =
        (9 * g_EconomyRateHistory[1] + Rand() % 200 + 2 * int64_t(g_EconomyIndex) + 500) / 10;
    g_EconomyRate = int32_t(g_EconomyRateHistory[0]);
}

// A rate of 100 is neutral. Amount 1000 at rate 600 and 50 percent gives 6000, then 3000; each
// division truncates before the next factor is applied.
int64_t ScaleByRatePercent(int64_t amount, int32_t percent) { return amount * g_EconomyRate / 100 * percent / 100; }

void InitEconomyRateHistory()
{
    for (int64_t& e : g_EconomyRateHistory)
        e = Rand() % 100 + 550;
    g_EconomyRate = int32_t(g_EconomyRateHistory[0]);
}

void InitStocks()
{
    for (StockRecord& s : g_StockTable) {
        std::memset(&s, 0, sizeof s);
        // The draw is 1..63, never 0, so every stock starts in use.
        s.phase = int8_t(Rand() % 63 + 1);
        const int base = Rand() % 400 + 900;
        // The past days scatter around one base per stock (900..1299), so the starting prices lie
        // between 700 and 1498.
        for (int64_t& h : s.history)
            h = base + Rand() % 400 - 200;
        s.price = int32_t(s.history[0]);
        s.change = int32_t(s.history[0] - s.history[1]);
    }
}

// 2000 becomes 500 * 1.8 + 1500 = 2400, and 60 becomes 30 + 50 = 80. Both bends meet the unchanged
// range at 1500 and 100 without a jump. The floor of 50 catches negative inputs: -20 gives 40,
// then 50.
int64_t AdjustDayPrice(int64_t d)
{
    if (d > 1500)
        d = (d - 1500) * 18 / 10 + 1500;
    if (d < 100)
        d = d / 2 + 50;
    if (d < 50)
        d = 50;
    return d;
}

void UpdateMarketValues()
{
    for (StockRecord& s : g_StockTable) {
        if (s.phase == 0)
            continue;
        std::memmove(&s.history[1], &s.history[0], sizeof(int64_t) * (STOCK_PRICE_HISTORY - 1));
        const int64_t w = ClimateWave(g_nGameTimeMs, 0, 0, s.phase * 6);
        const int64_t d = AdjustDayPrice(Rand() % 400 + 8 * w + 900);
        // Entry 0 still holds the previous price after the shift. Two thirds of it remain: 1000
        // with a day price of 1300 gives 1100.
        s.history[0] = (2 * s.history[0] + d) / 3;
        s.price = int32_t(s.history[0]);
        s.change = int32_t(s.history[0] - s.history[1]);
        // Dividends count whole blocks of 20,000 shares, as the division comes first: 45,000
        // shares at 1100 accrue 2 * 1100 = 2200, and 19,999 shares accrue nothing.
        s.dividend += (s.shares / 20000) * s.history[0];
    }
    UpdateStockLedger();
}

void BookPendingIncome()
{
    bool paid = false;
    for (StockRecord& s : g_StockTable) {
        if (s.phase == 0)
            continue;
        const int64_t amount = s.dividend;
        AddFunds(amount);
        AddLedgerValue(LV_DIVIDENDS, amount);
        // Cleared once booked, or the next call would pay the same dividend again.
        s.dividend = 0;
        paid = paid || amount > 0;
    }
    if (paid)
        PostWorldAdvisor(5, 1, 7000);
}

int64_t GetHeldStockValue()
{
    int64_t sum = 0;
    for (const StockRecord& s : g_StockTable)
        if (s.phase != 0)
            sum += s.shares * s.price;
    return sum;
}

int64_t SumSharesHeld()
{
    int64_t sum = 0;
    for (const StockRecord& s : g_StockTable)
        if (s.phase != 0)
            sum += s.shares;
    return sum;
}

// Ten percent, truncated: 1239 gives 123. Both trade directions take their fee from here.
int64_t PercentOfTenths(int64_t amount) { return amount * 10 / 100; }
int64_t PercentOfTenths2(int64_t amount) { return PercentOfTenths(amount); }

int64_t SellShares(int stock, int64_t count)
{
    if (!ValidStock(stock) || count <= 0)
        return 0;
    StockRecord& s = g_StockTable[stock];
    // Asking for more than is held sells the whole holding. With no shares held, n and every
    // amount below are 0.
    const int64_t n = count < s.shares ? count : s.shares;
    s.shares -= n;
    const int64_t proceeds = n * s.price;
    s.sales += proceeds;
    const int64_t fee = PercentOfTenths(proceeds);
    s.fees += fee;
    // The funds get the net sum while the ledger shows gross sales and fee apart: 10 shares at
    // 1000 book 10,000 and 1,000, and the funds rise by 9,000.
    AddFunds(proceeds - fee);
    AddLedgerValue(LV_STOCK_SALES, proceeds);
    AddLedgerValue(LV_TRADING_FEES, fee);
    UpdateStockLedger();
    return n;
}

// A purchase is all or nothing, unlike a sale, which is cut to what is possible. Nothing is
// changed before the funds check has passed.
int BuyShares(int stock, int64_t count)
{
    if (!ValidStock(stock) || count <= 0)
        return 0;
    StockRecord& s = g_StockTable[stock];
    const int64_t cost = int64_t(s.price) * count;
    const int64_t fee = PercentOfTenths(cost);
    // The purchase pays its fee too, so both must be covered.
    if (cost + fee > g_Funds) {
        PostWorldAdvisor(5, 8, 7000);
        return 0;
    }
    s.shares += count;
    s.purchases += cost;
    s.fees += fee;
    AddFunds(-(cost + fee));
    AddLedgerValue(LV_STOCK_PURCHASES, cost);
    AddLedgerValue(LV_TRADING_FEES, fee);
    UpdateStockLedger();
    return 1;
}

// Overwrites the slot whatever it held and leaves the ledger alone, so a caller has to refresh
// LV_BANK_LOANS as AddContract does.
void SetContract(int index, int inUse, int64_t principal, int64_t interest, int year, int month, int day)
{
    if (index < 0 || index >= CONTRACT_COUNT)
        return;
    DatedContract& c = g_DatedContracts[index];
    std::memset(&c, 0, sizeof c);
    c.inUse = inUse;
    c.principal = principal;
    c.interest = interest;
    c.year = year;
    c.month = month;
    c.day = day;
}

// Takes the first free slot and returns 0 when all are in use. It records the loan and its ledger
// total but does not touch the funds.
int AddContract(int64_t principal, int64_t interest, int year, int month, int day)
{
    for (int i = 0; i < CONTRACT_COUNT; ++i) {
        if (!g_DatedContracts[i].inUse) {
            SetContract(i, 1, principal, interest, year, month, day);
            SetLedgerValue(LV_BANK_LOANS, SumContractAmountsA());
            return 1;
        }
    }
    return 0;
}

int64_t SumContractAmountsA()
{
    int64_t sum = 0;
    for (const DatedContract& c : g_DatedContracts)
        if (c.inUse)
            sum += c.principal;
    return sum;
}

int64_t SumContractAmountsB()
{
    int64_t sum = 0;
    for (const DatedContract& c : g_DatedContracts)
        if (c.inUse)
            sum += c.interest;
    return sum;
}

int64_t SumContractTotal() { return SumContractAmountsA() + SumContractAmountsB(); }

void SettleDueContracts()
{
    // Factor 32 leaves room for days 1..31, so keys compare like dates: 10 March 2005 is (2005 *
    // 12 + 2) * 32 + 10 = 769994.
    const int64_t today = DateKey(g_Calendar.year, g_Calendar.month, g_Calendar.day);
    bool repaid = false;
    for (DatedContract& c : g_DatedContracts) {
        // A loan whose due date passed while the game was not running is
        // repaid on the first day it sees, not only within its due month.
        if (!c.inUse || DateKey(c.year, c.month, c.day) > today)
            continue;
        AddFunds(-(c.principal + c.interest));
        AddLoanInterestExpense(c.interest);
        // The slot is cleared before the sum is taken, so the ledger's loan total no longer
        // includes it.
        std::memset(&c, 0, sizeof c);
        SetLedgerValue(LV_BANK_LOANS, SumContractAmountsA());
        repaid = true;
    }
    // Closes the gaps left by repaid loans while keeping the order of the rest. The copies left
    // behind the last kept loan are zeroed below, or they would count twice.
    int next = 0;
    for (int i = 0; i < CONTRACT_COUNT; ++i) {
        if (g_DatedContracts[i].inUse) {
            if (i != next)
                g_DatedContracts[next] = g_DatedContracts[i];
            ++next;
        }
    }
    for (int i = next; i < CONTRACT_COUNT; ++i)
        std::memset(&g_DatedContracts[i], 0, sizeof g_DatedContracts[i]);
    if (repaid)
        PostWorldAdvisor(0, 2, 7000);
}

void CheckContractsDue()
{
    bool due = false;
    for (const DatedContract& c : g_DatedContracts) {
        if (!c.inUse)
            continue;
        if (c.year < 2004 || (c.year == 2004 && c.month <= 1))
            break;
        // The notice comes one month ahead, so a loan due in January 2006 is looked for in
        // December 2005.
        int year = c.year, month = c.month - 1;
        if (month < 1) {
            month = 12;
            --year;
        }
        if (year == g_Calendar.year && month == g_Calendar.month && c.day == g_Calendar.day)
            due = true;
    }
    if (due)
        PostWorldAdvisor(0, 1, 7000);
}

void ClearContracts()
{
    std::memset(g_DatedContracts, 0, sizeof g_DatedContracts);
    SetLedgerValue(LV_BANK_LOANS, 0);
}

size_t GetStockSectionSize() { return STOCK_SECTION_BYTES; }

BOOL WriteStockSection(BYTE* dest, size_t size)
{
    if (!dest || size != STOCK_SECTION_BYTES)
        return FALSE;
    // Zeroing first gives the reserved tail a fixed content. The table takes 63 * 552 = 34776
    // bytes, then come two 8-byte totals and 16 bytes left at zero.
    std::memset(dest, 0, size);
    std::memcpy(dest, g_StockTable, sizeof g_StockTable);
    const int64_t held = GetHeldStockValue(), shares = SumSharesHeld();
    std::memcpy(dest + sizeof g_StockTable, &held, 8);
    std::memcpy(dest + sizeof g_StockTable + 8, &shares, 8);
    return TRUE;
}

BOOL ReadStockSection(const BYTE* source, size_t size)
{
    if (!source || size != STOCK_SECTION_BYTES)
        return FALSE;
    // The stored held value and share total are not read back, as both can be computed from the
    // table.
    std::memcpy(g_StockTable, source, sizeof g_StockTable);
    return TRUE;
}

size_t GetContractSectionSize() { return CONTRACT_SECTION_BYTES; }

BOOL WriteContractSection(BYTE* dest, size_t size)
{
    if (!dest || size != CONTRACT_SECTION_BYTES)
        return FALSE;
    std::memset(dest, 0, size);
    std::memcpy(dest, g_DatedContracts, sizeof g_DatedContracts);
    std::memcpy(dest + sizeof g_DatedContracts, g_EconomyRateHistory, sizeof g_EconomyRateHistory);
    return TRUE;
}

BOOL ReadContractSection(const BYTE* source, size_t size)
{
    if (!source || size != CONTRACT_SECTION_BYTES)
        return FALSE;
    std::memcpy(g_DatedContracts, source, sizeof g_DatedContracts);
    std::memcpy(g_EconomyRateHistory, source + sizeof g_DatedContracts, sizeof g_EconomyRateHistory);
    // The rate itself is not in the section, so it is rebuilt from the newest history entry.
    g_EconomyRate = int32_t(g_EconomyRateHistory[0]);
    return TRUE;
}
// The 32 is what follows the tables: here two totals and 16 reserved bytes, in the loan section 32
// reserved bytes. A change in a table's size stops the build instead of altering the save layout.
static_assert(sizeof(g_StockTable) + 32 == STOCK_SECTION_BYTES);
static_assert(sizeof(g_DatedContracts) + sizeof(g_EconomyRateHistory) + 32 == CONTRACT_SECTION_BYTES);
