/*
 * Works out the price of each operation and, when asked, books it. Most functions first compute an
 * amount from a price table, the land values or a train slot's figures, then pass it to
 * BookExpense or BookIncome, which change ledger and funds together. Functions that build on
 * another one's price call it with book 0, so that only the outer amount is booked. Deliveries,
 * upkeep and fees also update the structure's own record and, for own cells, the subsidiary
 * statistics.
 */
#include "world/bookings.h"

#include <cmath>

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/cell_queries.h"
#include "world/finances.h"
#include "world/structure_records.h"
#include "world/world_hooks.h"

namespace {

constexpr int TRAIN_SLOT_COUNT = 60;
constexpr int64_t kStationUpkeep[4] = {4000, 8000, 14000, 2000};
constexpr int kTrainKindPercent[10] = {200, 180, 160, 140, 120, 110, 100, 100, 200, 100};
// Unit prices of ChargeUnits, with the ledger value they go to.
struct UnitPrice {
    int64_t price;
    int value;
    bool income;
};
// Indexed directly by UnitCharge, so the rows must keep the order of that enum.
constexpr UnitPrice kUnitPrices[] = {
    {5000, LV_RAILWAY_EXPENSE, false},   {10000, LV_RAILWAY_EXPENSE, false}, {1000, LV_RAILWAY_EXPENSE, false},
    {500, LV_RAILWAY_EXPENSE, false},    {500000, LV_RAILWAY_EXPENSE, false}, {100000, LV_UNIT_INCOME, true},
};

// Takes the amount as a positive number: the ledger adds it as it is, and only the funds see the
// minus sign.
void BookExpense(int value, int64_t amount)
{
    AddLedgerValue(value, amount);
    AddFunds(-amount);
}

void BookIncome(int value, int64_t amount)
{
    AddLedgerValue(value, amount);
    AddFunds(amount);
}

// Returns true only if the hook is set, reports success and leaves a type id of 0 or more. The
// output is reset before the call, so no figures from an earlier slot can remain in it.
bool SlotFigures(int slot, TrainSlotEconomy* out)
{
    if (slot < 0 || slot >= TRAIN_SLOT_COUNT || !GetWorldHooks().getTrainSlot)
        return false;
    *out = TrainSlotEconomy{-1, 0, 0, 0, 0, 0};
    return GetWorldHooks().getTrainSlot(slot, out) && out->typeId >= 0;
}

bool IsOwnCell(int x, int y, int layer) { return IsMarkedStructureCell(g_pCellMap, x, y, layer) != FALSE; }

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The fraction is cut off: (0, 0) to (3, 4) gives 5, and (0, 0) to (1, 1) gives 1.
int64_t StraightDistance(int x0, int y0, int x1, int y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    return int64_t(std::sqrt(dx * dx + dy * dy));
}

// Adds to the record of the structure at (x, y): revenue and cost in
// currency units, profit follows.
void AddToRecord(int x, int y, int64_t revenue, int64_t cost)
{
    CellStructureRecord* r = GetStructureRecord(x, y);
    if (!r)
        return;
    // Each amount is cut to whole units of 10,000 before it is added, so 25,000 counts as 2 and
    // 9,999 as 0. Profit uses the same cut values and so moves by exactly the change in revenue
    // less the change in cost.
    r->revenue += int32_t(revenue / 10000);
    r->cost += int32_t(cost / 10000);
    r->profit += int32_t(revenue / 10000) - int32_t(cost / 10000);
}

}  // namespace

int GetExpenseLedgerValue(int code)
{
    switch (code) {
    case 1: case 2: case 3: case 4: case 37: case 39:
        return LV_GREENERY_EXPENSE;
    case 5: case 6: case 40:
        return LV_RAILWAY_EXPENSE;
    case 28:
        return LV_PORT_EXPENSE;
    case 34:
        return LV_AIRPORT_EXPENSE;
    default:
        // Codes from 45 up are railway; the rest, 0 and negative codes included, fall to
        // subsidiary expense.
        return code >= 45 ? LV_RAILWAY_EXPENSE : LV_SUBSIDIARY_EXPENSE;
    }
}

void BookExpenseByCellCode(int code, int64_t amount) { BookExpense(GetExpenseLedgerValue(code), amount); }

int64_t ChargeUnitCost(int64_t n, int book)
{
    if (n <= 0)
        return 0;
    const int64_t amount = n * UNIT_CHARGE;
    if (book == 1)
        BookExpense(LV_RAILWAY_EXPENSE, amount);
    return amount;
}

int64_t ChargeUnitCost2(int64_t n, int book) { return ChargeUnitCost(n, book); }

void BookMaterialSale(int64_t units) { BookIncome(LV_RAILWAY_INCOME, units * MATERIAL_UNIT_PRICE); }

void BookMaterialPurchase(int64_t units) { BookExpense(LV_RAILWAY_EXPENSE, units * MATERIAL_UNIT_PRICE); }

int64_t BookConstructionCost(int kind, int book, int64_t b, int64_t c, int64_t d)
{
    const int64_t unit = kind >= 0 && kind < 4 ? kStationUpkeep[kind] : 0;
    const int64_t amount = b * c * d * unit;
    if (book == 1)
        BookExpense(LV_RAILWAY_EXPENSE, amount);
    return amount;
}

int GetTrainKindPercent(int kind) { return kind >= 0 && kind < 10 ? kTrainKindPercent[kind] : 100; }

int64_t BookTrainRunningCost(int slot, int book, int64_t m)
{
    TrainSlotEconomy t;
    if (!SlotFigures(slot, &t))
        return 0;
    // Halving and the division by 5 come before the multiplication, so rounding happens per unit
    // of m. With a running value of 1,000, kind 6 and m = 3 the amount goes 500, 100, 300.
    int64_t amount = t.runningValue / 2;
    if (t.kind == 6 || t.kind == 7)
        amount /= 5;
    // A negative m leaves the cost of a single unit, while m = 0 makes it zero.
    if (m >= 0)
        amount *= m;
    if (book == 1)
        BookExpense(LV_RAILWAY_EXPENSE, amount);
    return amount;
}

// An unreadable slot gives -1 here, where the other train functions give 0, so check the result
// before adding it up.
int64_t ComputeTrainPrice(int slot, int book, int64_t distance, int64_t count)
{
    TrainSlotEconomy t;
    if (!SlotFigures(slot, &t))
        return -1;
    const int64_t base = t.baseFare;
    int64_t fare = base;
    if (distance > 0) {
        // distance / 5 is an integer division, so the fare rises in steps of five cells. With a
        // base fare of 100, distance 10 gives 2 to the power 1.3, about 2.46, and a fare of 246.
        // Distances 1 to 4 would give 0, which the check below lifts to the base fare.
        fare = int64_t(std::pow(double(distance / 5), 1.3) * double(base));
        if (fare < base)
            fare = base;
    }
    const int64_t result = count * fare;
    if (book == 1)
        BookIncome(LV_RAILWAY_INCOME, result);
    return result;
}

int64_t GetTrainValue(int slot, int book)
{
    TrainSlotEconomy t;
    if (!SlotFigures(slot, &t))
        return 0;
    const int64_t value = t.valueSum * 60 / 100;
    if (book == 1)
        BookIncome(LV_RAILWAY_INCOME, value);
    return value;
}

int64_t GetFleetValue()
{
    int64_t sum = 0;
    // Book 0 only quotes, so nothing is sold; empty slots add 0.
    for (int slot = 0; slot < TRAIN_SLOT_COUNT; ++slot)
        sum += GetTrainValue(slot, 0);
    return sum;
}

int64_t GetTrainCostRate(int slot)
{
    TrainSlotEconomy t;
    if (!SlotFigures(slot, &t))
        return 0;
    return t.perCarSum * GetTrainKindPercent(t.kind) / 100;
}

int64_t GetStructurePrice(int code, int subtype)
{
    if (code <= 0)
        return 0;
    const StructurePriceRecord* r = GetStructurePriceRecord(code, subtype);
    return r ? r->price : 0;
}

int64_t GetRemovalCost(int code, int book, int subtype)
{
    const int64_t cost = GetStructurePrice(code, subtype) * 20 / 100;
    if (book == 1)
        BookExpenseByCellCode(code, cost);
    return cost;
}

int64_t GetConstructionPrice(int code, int subtype, int n, int book, int length, int count)
{
    int64_t base = GetStructurePrice(code, subtype);
    if (subtype == 1 || subtype == 2) {
        // n of 1 or more multiplies by 6, 0 by 1, and a negative n by 8 * (1 - n), so -1 gives 16.
        const int k = n < 1 ? n : 1;
        base *= k == 1 ? 6 : k == 0 ? 1 : 8 * (1 - k);
    }
    // A count of 1 gives the base price, rounded down to a multiple of 4, and each further one
    // adds a quarter. A base of 6,000 with count 5 gives 1,500 * 8 = 12,000; length 7 then makes
    // it 18,000.
    int64_t total = base / 4 * (int64_t(count) + 3);
    if (length == 7)
        total += total / 2;
    if (book == 1)
        BookExpense(LV_RAILWAY_EXPENSE, total);
    return total;
}

int64_t GetConstructionSurcharge(int code, int subtype, int n, int book, int length, int count)
{
    if (code <= 0)
        return 0;
    // Quotes the price with book 0, so only the 20 % is booked, as a subsidiary expense rather
    // than a railway one.
    const int64_t amount = GetConstructionPrice(code, subtype, n, 0, length, count) * 20 / 100;
    if (book == 1)
        BookExpense(LV_SUBSIDIARY_EXPENSE, amount);
    return amount;
}

int64_t GetAreaLandPrice(int orientation, int code, int subtype, int book, int x, int y)
{
    int w = 1, h = 1;
    GetCellObjectSize(g_PieceTypeTable, orientation, code, subtype, &w, &h);
    if (w <= 0 || h <= 0)
        w = h = 1;
    int64_t sum = 0;
    // (x, y) is the corner with the highest coordinates: x = 10 and w = 2 cover columns 9 and 10.
    // Clamping applies per cell, so x = 0 and w = 2 count column 0 twice.
    for (int i = x - w + 1; i <= x; ++i)
        for (int j = y - h + 1; j <= y; ++j)
            sum += int64_t(g_LandValueGrid[Clamp255(i)][Clamp255(j)]) * 10000;
    if (book == 1)
        BookExpense(LV_SUBSIDIARY_EXPENSE, sum);
    return sum;
}

int64_t BookMaterialDelivery(int mode, int64_t units, int code, int x, int y, int layer)
{
    const bool own = IsOwnCell(x, y, layer);
    if ((code == CELL_FACTORY || code == CELL_PORT) && mode == 0) {
        const int64_t amount = units * (own ? OWN_MATERIAL_UNIT_PRICE : MATERIAL_UNIT_PRICE);
        BookExpense(LV_RAILWAY_EXPENSE, amount);
        AddToRecord(x, y, amount, 0);
        // For an own structure the same amount comes back as income, so the funds end unchanged
        // while both ledger values grow. Two units to an own factory book 600,000 each way and add
        // 60 to its record.
        if (own) {
            g_SubsidiaryStatistics[code == CELL_FACTORY ? 1 : 14] += amount;
            BookIncome(code == CELL_FACTORY ? LV_SUBSIDIARY_INCOME : LV_PORT_INCOME, amount);
        }
        return amount;
    }
    if (code == CELL_MATERIAL_YARD && mode == 3) {
        const int64_t amount = units * MATERIAL_UNIT_PRICE;
        BookIncome(LV_RAILWAY_INCOME, amount);
        return amount;
    }
    if (code == CELL_PORT && mode == 1) {
        const int64_t amount = units * MATERIAL_UNIT_PRICE;
        // The port's record gets the revenue whoever owns it; ledger, funds and statistics change
        // only for an own port.
        AddToRecord(x, y, amount, 0);
        if (own) {
            g_SubsidiaryStatistics[14] += amount;
            BookIncome(LV_PORT_INCOME, amount);
        }
        return amount;
    }
    return 0;
}

int64_t BookPortMaterialPurchase(int mode, int64_t units, int code, int x, int y, int layer)
{
    if (code != CELL_PORT || mode != 1)
        return 0;
    const int64_t amount = units * MATERIAL_UNIT_PRICE;
    AddToRecord(x, y, 0, amount);
    if (IsOwnCell(x, y, layer))
        g_SubsidiaryStatistics[14] -= amount;
    // The funds pay for the material in every case, so the ledger books it
    // in every case.
    BookExpense(LV_PORT_EXPENSE, amount);
    return amount;
}

namespace {

// The cost is returned even when nothing is booked. A structure that is not the company's own
// still has the cost added to its record, but the funds stay untouched.
int64_t BookFactoryUpkeep(int64_t cost, int x, int y, int layer, int book)
{
    if (book == 1 && HasCellStructure(g_pCellMap, x, y, layer)) {
        AddToRecord(x, y, 0, cost);
        if (IsOwnCell(x, y, layer)) {
            g_SubsidiaryStatistics[1] -= cost;
            BookExpense(LV_SUBSIDIARY_EXPENSE, cost);
        }
    }
    return cost;
}

}  // namespace

int64_t BookFactoryUpkeepA(int stage, int x, int y, int layer, int book)
{
    const int64_t cost = stage == 0 ? 120000 : stage == 1 ? 90000 : stage == 2 ? 60000 : 0;
    return BookFactoryUpkeep(cost, x, y, layer, book);
}

int64_t BookFactoryUpkeepB(int stage, int x, int y, int layer, int book)
{
    // Stages other than 1 and 2 cost 60,000 here, whereas BookFactoryUpkeepA charges nothing for a
    // stage outside 0 to 2.
    const int64_t cost = stage == 1 ? 70000 : stage == 2 ? 80000 : 60000;
    return BookFactoryUpkeep(cost, x, y, layer, book);
}

void BookStructureFee(int flag, int x, int y, int layer)
{
    if (flag != 1)
        return;
    constexpr int64_t fee = 20000;
    AddToRecord(x, y, 0, fee);
    if (IsOwnCell(x, y, layer)) {
        g_SubsidiaryStatistics[15] -= fee;
        BookExpense(LV_AIRPORT_EXPENSE, fee);
    }
}

int64_t ChargeUnits(UnitCharge which, int64_t n, int book)
{
    // The range check protects the table index; UNIT_INCOME_100000 must stay the last enum value
    // for it to cover all rows.
    if (which < 0 || which > UNIT_INCOME_100000 || n <= 0)
        return 0;
    const UnitPrice& p = kUnitPrices[which];
    const int64_t amount = n * p.price;
    if (book == 1) {
        if (p.income)
            BookIncome(p.value, amount);
        else
            BookExpense(p.value, amount);
    }
    return amount;
}

int64_t ChargeFlat(int book)
{
    if (book == 1)
        BookExpense(LV_RAILWAY_EXPENSE, UNIT_CHARGE);
    return UNIT_CHARGE;
}

int64_t BookTrainRunningCostBetween(int slot, int book, int x0, int y0, int x1, int y1)
{
    // The distance is the multiplier m, so two equal cells cost 0, while ComputeTrainPriceBetween
    // still charges the base fare for them.
    return BookTrainRunningCost(slot, book, StraightDistance(x0, y0, x1, y1));
}

int64_t ComputeTrainPriceBetween(int slot, int book, int x0, int y0, int x1, int y1, int64_t count)
{
    return ComputeTrainPrice(slot, book, StraightDistance(x0, y0, x1, y1), count);
}

int64_t BookStructurePrice(int code, int subtype, int book)
{
    const int64_t price = GetStructurePrice(code, subtype);
    if (book == 1)
        BookExpenseByCellCode(code, price);
    return price;
}

int64_t BookCellLandPrice(int x, int y, int book)
{
    const int64_t price = int64_t(g_LandValueGrid[Clamp255(x)][Clamp255(y)]) * 10000;
    if (book == 1)
        BookExpense(LV_SUBSIDIARY_EXPENSE, price);
    return price;
}

int64_t BookAreaLandIncome(int orientation, int code, int subtype, int book, int x, int y)
{
    // The full price is only quoted, so that the sale does not also book it as an expense.
    const int64_t income = GetAreaLandPrice(orientation, code, subtype, 0, x, y) * 60 / 100;
    if (book == 1)
        BookIncome(LV_SUBSIDIARY_INCOME, income);
    return income;
}

int64_t ChargeOwnCell(int x, int y, int layer, int book)
{
    if (!IsOwnCell(x, y, layer))
        return 0;
    constexpr int64_t charge = 6000;
    if (book == 1)
        BookExpense(LV_PORT_EXPENSE, charge);
    return charge;
}
