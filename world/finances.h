// The company's books: a ledger of fifteen yearly rows (row 0 the current
// year, rows 1..14 the closed years, newest first) of 32 signed 64-bit money
// values in whole currency units, the per-minute finance history, the
// consumption-tax base, the funds milestones and the two project records.
// Funds change only through AddFunds, which clamps them to +-10^16 and
// recomputes the totals. The ledger, the history and the tax base are save
// section 8; the milestones and project records travel in section 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

constexpr int LEDGER_ROWS = 15;
constexpr int LEDGER_VALUES = 32;
constexpr int FINANCE_SERIES = 12;
constexpr int FINANCE_HISTORY = 62;
constexpr int YEARLY_HISTORY = 20;
constexpr int64_t FUNDS_LIMIT = 10000000000000000LL;

// The values of one ledger row.
enum LedgerValue : int {
    LV_INCOME_TOTAL = 0,       // sum of 1..6
    LV_RAILWAY_INCOME = 1,
    LV_PORT_INCOME = 2,
    LV_UNIT_INCOME = 3,
    LV_STOCK_SALES = 4,
    LV_SUBSIDIARY_INCOME = 5,
    LV_DIVIDENDS = 6,
    LV_EXPENSE_TOTAL = 7,      // sum of 8..15
    LV_RAILWAY_EXPENSE = 8,
    LV_PORT_EXPENSE = 9,
    LV_AIRPORT_EXPENSE = 10,
    LV_STOCK_PURCHASES = 11,
    LV_SUBSIDIARY_EXPENSE = 12,
    LV_GREENERY_EXPENSE = 13,
    LV_TRADING_FEES = 14,
    LV_LOAN_INTEREST = 15,
    LV_LIABILITIES_TOTAL = 16, // sum of 17..20
    LV_BANK_LOANS = 17,
    LV_INCOME_TAX = 18,
    LV_ASSET_TAX = 19,
    LV_CONSUMPTION_TAX = 20,
    LV_ASSETS_TOTAL = 21,      // funds + sum of 23..28
    LV_FUNDS = 22,
    LV_RAILWAY_ASSETS = 23,
    LV_FLEET_VALUE = 24,
    LV_PORT_VALUE = 25,
    LV_AIRPORT_VALUE = 26,
    LV_SUBSIDIARY_VALUE = 27,
    LV_STOCK_VALUE = 28,
    LV_EQUITY_TOTAL = 29,      // 30 + 31
    LV_CAPITAL = 30,
    LV_CARRIED_PROFIT = 31,
};

extern int64_t g_FinanceLedger[LEDGER_ROWS][LEDGER_VALUES];
// Series 0 income total, 1 railway income, 2 subsidiary income, 3 expense
// total, 4 railway expense, 5 subsidiary expense, 6 funds, 7 railway
// profit, 8 subsidiary profit; 9..11 stay zero. Entry 0 is today.
extern int64_t g_FinanceHistory[FINANCE_SERIES][FINANCE_HISTORY];
extern int64_t g_ConsumptionTaxBase;
// Yearly history, entry 0 the current year; shifted by the year event.
extern int64_t g_YearlyHistory[YEARLY_HISTORY];

// The funds: ledger value 22 of row 0.
inline int64_t& g_Funds = g_FinanceLedger[0][LV_FUNDS];

struct FundsMilestones {
    int64_t fundsLevel;   // -10^6, 0, 10^6, 10^8, 10^11, 2*10^11, 5*10^11, 10^12
    int32_t secondLevel;  // track pieces: 0, 500, 1,000, 2,000 .. 5,000, 10,000
    int32_t thirdLevel;   // population: 0, 100,000, 200,000, 500,000, 1,000,000
    int32_t doneFlags[2]; // the two project events raised
    int32_t pendingEvent; // 0 none, 1..17
};
extern FundsMilestones g_FundsMilestones;

// A project of the scenario (two of them, save section 2).
struct ProjectRecord {
    BYTE flag;       // 1 while the project is offered
    BYTE state;      // 2 when the project is completed
    BYTE reserved[6];
    int64_t value;   // value added to the railway assets once completed
};
static_assert(sizeof(ProjectRecord) == 16);
extern ProjectRecord g_ProjectRecords[2];

int AddFunds(int64_t amount);
void RecomputeLedgerTotals();
void ClearLedgerRow(int row);
void ShiftFinanceHistory();
// The minute event's write of entry 0 of series 0..8.
void RecordFinanceHistory();
void ShiftYearlyHistory();

// Row-0 setters and adders; each recomputes the totals.
void AddLoanInterestExpense(int64_t amount);
void SetLedgerValue(int value, int64_t amount);
void AddLedgerValue(int value, int64_t amount);

int64_t ComputeIncomeTax();
int64_t ComputeAssetTax();
int64_t ComputeConsumptionTax();

void CloseMonth();
void CloseYear();
void ResetFinances();
void CheckFundsMilestones();

int CanAffordAmount(int64_t amount);
int64_t SixtyPercentOf(int64_t amount);

// Save section 8: ledger, history, tax base and 32 reserved bytes.
constexpr size_t FINANCE_SECTION_BYTES = 9832;
size_t GetFinanceSectionSize();
BOOL WriteFinanceSection(BYTE* dest, size_t size);
BOOL ReadFinanceSection(const BYTE* source, size_t size);
