// The market the company trades in and its bank loans: the economy index
// step, the daily economy rate with its history, the 63 stocks with their
// daily prices and dividends, and the loans with their due dates. All money
// moves through the ledger (finances.h). The stocks are save section 5, the
// loans and the rate history save section 6.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

constexpr int STOCK_COUNT = 63;
constexpr int STOCK_PRICE_HISTORY = 30;
// The rate history is 62 entries long, as the stored section holds them.
constexpr int ECONOMY_RATE_HISTORY = 62;
constexpr int CONTRACT_COUNT = 50;

struct StockRecord {
    int8_t phase;          // 1..63 in use (wave shifted by phase x 6 degrees), 0 free
    BYTE reserved0[7];
    int64_t shares;        // shares held by the company
    int32_t price;         // current price per share
    int32_t change;        // since the previous day
    int64_t purchases;     // total paid
    int64_t sales;         // total received
    int64_t fees;          // total trading fees
    int64_t dividend;      // accrued, not yet paid
    int64_t history[STOCK_PRICE_HISTORY];  // entry 0 today
    BYTE unused[256];
};
static_assert(sizeof(StockRecord) == 552);
static_assert(offsetof(StockRecord, history) == 56);

struct DatedContract {
    int32_t inUse;
    int32_t reserved;
    int64_t principal;
    int64_t interest;  // due with the repayment
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t reserved2;
};
static_assert(sizeof(DatedContract) == 40);

extern StockRecord g_StockTable[STOCK_COUNT];
extern DatedContract g_DatedContracts[CONTRACT_COUNT];
extern int64_t g_EconomyRateHistory[ECONOMY_RATE_HISTORY];
extern int32_t g_EconomyRate;

// Climate and index.
void RedrawClimatePeriods(int mask);
int32_t GetEconomyIndex();
void StepEconomyIndex(int64_t time);

void UpdateEconomyRate();
int64_t ScaleByRatePercent(int64_t amount, int32_t percent);
void InitEconomyRateHistory();

void InitStocks();
// The day price d of a stock brought into its range: above 1,500 the excess
// counts 1.8 times, below 100 half of it, never below 50.
int64_t AdjustDayPrice(int64_t d);
void UpdateMarketValues();
void BookPendingIncome();
int64_t GetHeldStockValue();
int64_t SumSharesHeld();
int64_t PercentOfTenths(int64_t amount);
int64_t PercentOfTenths2(int64_t amount);
// Sells up to `count` shares; returns the number sold.
int64_t SellShares(int stock, int64_t count);
// Buys `count` shares; 0 (with the refusal message) when the cost and its
// fee exceed the funds, else 1.
int BuyShares(int stock, int64_t count);

void SetContract(int index, int inUse, int64_t principal, int64_t interest, int year, int month, int day);
int AddContract(int64_t principal, int64_t interest, int year, int month, int day);
int64_t SumContractAmountsA();
int64_t SumContractAmountsB();
int64_t SumContractTotal();
void SettleDueContracts();
void CheckContractsDue();
void ClearContracts();

// Save section 5: the stocks, the held value and the shares total, then
// reserved bytes. Section 6: the loans, the rate history, reserved bytes.
constexpr size_t STOCK_SECTION_BYTES = 34808;
constexpr size_t CONTRACT_SECTION_BYTES = 2528;
size_t GetStockSectionSize();
BOOL WriteStockSection(BYTE* dest, size_t size);
BOOL ReadStockSection(const BYTE* source, size_t size);
size_t GetContractSectionSize();
BOOL WriteContractSection(BYTE* dest, size_t size);
BOOL ReadContractSection(const BYTE* source, size_t size);
