// Charges and revenue bookings: the money operations the simulation calls
// when something is built, removed, run, sold or delivered. Each computes
// an amount (signed 64-bit currency units) from fixed unit prices, the
// structure price table, the land values or the train slots' catalogue
// figures; with book = 1 it also adds the amount to one value of ledger row
// 0 and moves the funds through AddFunds, with any other value it only
// quotes. Structure record amounts are in units of 10,000.
#pragma once

#include <cstdint>

constexpr int64_t UNIT_CHARGE = 5000;
constexpr int64_t MATERIAL_UNIT_PRICE = 400000;
constexpr int64_t OWN_MATERIAL_UNIT_PRICE = 300000;

// The ledger value an expense of a cell code is booked to.
int GetExpenseLedgerValue(int code);
void BookExpenseByCellCode(int code, int64_t amount);

// Railway operation.
int64_t ChargeUnitCost(int64_t n, int book);
int64_t ChargeUnitCost2(int64_t n, int book);
void BookMaterialSale(int64_t units);
void BookMaterialPurchase(int64_t units);
// b x c x d x the station-upkeep unit of the kind (4,000 / 8,000 / 14,000 /
// 2,000 for kinds 0..3, 0 otherwise).
int64_t BookConstructionCost(int kind, int book, int64_t b, int64_t c, int64_t d);
int64_t BookTrainRunningCost(int slot, int book, int64_t m);
// Fare of `count` passengers over `distance` cells; -1 for an empty slot,
// which books nothing.
int64_t ComputeTrainPrice(int slot, int book, int64_t distance, int64_t count);
int64_t GetTrainValue(int slot, int book);
int64_t GetFleetValue();
int64_t GetTrainCostRate(int slot);
// The train-kind percentage of kinds 0..9 (100 for any other kind).
int GetTrainKindPercent(int kind);

// Construction and removal.
int64_t GetStructurePrice(int code, int subtype);
int64_t GetRemovalCost(int code, int book, int subtype);
int64_t GetConstructionPrice(int code, int subtype, int n, int book, int length, int count);
int64_t GetConstructionSurcharge(int code, int subtype, int n, int book, int length, int count);
// Sum of the land values x 10,000 under the object's footprint, whose
// corner cell is (x, y); cells beyond the map count the edge cell.
int64_t GetAreaLandPrice(int orientation, int code, int subtype, int book, int x, int y);

// Structure deliveries and fees.
int64_t BookMaterialDelivery(int mode, int64_t units, int code, int x, int y, int layer);
int64_t BookPortMaterialPurchase(int mode, int64_t units, int code, int x, int y, int layer);
int64_t BookFactoryUpkeepA(int stage, int x, int y, int layer, int book);
int64_t BookFactoryUpkeepB(int stage, int x, int y, int layer, int book);
void BookStructureFee(int flag, int x, int y, int layer);

// Per-unit and flat charges of the editing tools (ledger value 8, income
// value 3), by the unit price they charge.
enum UnitCharge : int {
    UNIT_CHARGE_5000 = 0,
    UNIT_CHARGE_10000,
    UNIT_CHARGE_1000,
    UNIT_CHARGE_500,
    UNIT_CHARGE_500000,
    UNIT_INCOME_100000,
};
int64_t ChargeUnits(UnitCharge which, int64_t n, int book);
// A flat charge of 5,000 (ledger value 8).
int64_t ChargeFlat(int book);
// Running cost and fare over the straight distance between two cells.
int64_t BookTrainRunningCostBetween(int slot, int book, int x0, int y0, int x1, int y1);
int64_t ComputeTrainPriceBetween(int slot, int book, int x0, int y0, int x1, int y1, int64_t count);
// The price-table price of (code, subtype) booked through the routing.
int64_t BookStructurePrice(int code, int subtype, int book);
// The land value of one cell x 10,000 (ledger value 12).
int64_t BookCellLandPrice(int x, int y, int book);
// 60 % of GetAreaLandPrice as income (ledger value 5).
int64_t BookAreaLandIncome(int orientation, int code, int subtype, int book, int x, int y);
// 6,000 for a cell of the company's own (ledger value 9).
int64_t ChargeOwnCell(int x, int y, int layer, int book);
