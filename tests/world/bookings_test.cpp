#include "tests/world/economy_fixture.h"
#include "world/bookings.h"

namespace {

struct Bookings : EconomyFixture {
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // Slot 0: kind 2, fare 100; slot 1: kind 6; slot 2: kind 7; others empty.
        GetWorldHooks().getTrainSlot = [](int slot, TrainSlotEconomy* t) {
            if (slot > 2)
                return false;
            *t = TrainSlotEconomy{slot, slot == 0 ? 2 : slot == 1 ? 6 : 7, 100, 1000, 50000, 3000};
            return true;
        };
    }
};

TEST_F(Bookings, ExpenseRoutingByCellCode)
{
    struct Case {
        int code, value;
    } cases[] = {{1, 13}, {4, 13}, {37, 13}, {39, 13}, {5, 8}, {6, 8}, {40, 8}, {45, 8}, {57, 8}, {28, 9},
                 {34, 10}, {0, 12}, {7, 12}, {27, 12}, {36, 12}, {38, 12}, {41, 12}, {44, 12}};
    for (const Case& c : cases) {
        ResetFinances();
        BookExpenseByCellCode(c.code, 1000);
        EXPECT_EQ(g_FinanceLedger[0][c.value], 1000) << c.code;
        EXPECT_EQ(g_Funds, -1000) << c.code;
        EXPECT_EQ(g_FinanceLedger[0][LV_EXPENSE_TOTAL], 1000) << c.code;
    }
}

TEST_F(Bookings, RailwayOperation)
{
    EXPECT_EQ(ChargeUnitCost(0, 1), 0);
    EXPECT_EQ(ChargeUnitCost(-3, 1), 0);
    EXPECT_EQ(g_Funds, 0);
    EXPECT_EQ(ChargeUnitCost(3, 0), 15000);
    EXPECT_EQ(g_Funds, 0);
    EXPECT_EQ(ChargeUnitCost2(3, 1), 15000);
    EXPECT_EQ(g_FinanceLedger[0][LV_RAILWAY_EXPENSE], 15000);
    EXPECT_EQ(g_Funds, -15000);

    // Station upkeep by kind: 4,000 / 8,000 / 14,000 / 2,000 a unit.
    const int64_t upkeep[6] = {5 * 3 * 2 * 4000, 5 * 3 * 2 * 8000, 5 * 3 * 2 * 14000, 5 * 3 * 2 * 2000, 0, 0};
    for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(BookConstructionCost(kind, 0, 5, 3, 2), upkeep[kind]) << kind;
    EXPECT_EQ(BookConstructionCost(-1, 0, 5, 3, 2), 0);

    // Running cost: half the running value, a fifth of it for kinds 6 and 7.
    struct Run {
        int slot;
        int64_t m, cost;
    } runs[] = {{0, -1, 500}, {0, 3, 1500}, {1, 1, 100}, {2, 2, 200}, {3, 5, 0}, {60, 1, 0}, {-1, 1, 0}};
    for (const Run& r : runs) EXPECT_EQ(BookTrainRunningCost(r.slot, 0, r.m), r.cost) << r.slot << " x" << r.m;

    // Fares: the distance counts in whole fives, raised to 1.3.
    struct Fare {
        int64_t distance, count, fare;
    } fares[] = {{0, 1, 100}, {4, 1, 100}, {9, 2, 200}, {10, 1, 246}, {25, 1, 810}, {-5, 3, 300}};
    for (const Fare& f : fares) EXPECT_EQ(ComputeTrainPrice(0, 0, f.distance, f.count), f.fare) << f.distance;
    EXPECT_EQ(ComputeTrainPrice(5, 1, 10, 1), -1);  // an empty slot books nothing
    ResetFinances();
    EXPECT_EQ(ComputeTrainPrice(0, 1, 10, 2), 492);
    EXPECT_EQ(g_FinanceLedger[0][LV_RAILWAY_INCOME], 492);
    EXPECT_EQ(g_Funds, 492);

    // Values: 60 % of the value sum; the fleet sums three trains.
    EXPECT_EQ(GetTrainValue(1, 0), 30000);
    EXPECT_EQ(GetFleetValue(), 90000);
    EXPECT_EQ(GetTrainCostRate(0), 3000 * 160 / 100);
    EXPECT_EQ(GetTrainCostRate(1), 3000);
    EXPECT_EQ(GetTrainCostRate(7), 0);
}

TEST_F(Bookings, ConstructionPrices)
{
    // Stations (code 57) carry their price; kind 0 is "Station Local".
    const int64_t p = GetStructurePrice(57, 0);
    ASSERT_EQ(p, 1448000000);
    struct Case {
        int subtype, n, length, count;
        int64_t price;
    } cases[] = {
        {0, 0, 5, 1, p / 4 * 4},
        {0, 0, 7, 1, p / 4 * 4 + p / 4 * 4 / 2},  // length 7 adds half again
        {0, 5, 5, 2, p / 4 * 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetConstructionPrice(57, c.subtype, c.n, 0, c.length, c.count), c.price) << c.length;
    // Subtypes 1 and 2 take the slope factor of min(n, 1).
    const int64_t p1 = GetStructurePrice(57, 1);
    struct Slope {
        int n;
        int64_t factor;
    } slopes[] = {{3, 6}, {1, 6}, {0, 1}, {-1, 16}, {-2, 24}};
    for (const Slope& s : slopes)
        EXPECT_EQ(GetConstructionPrice(57, 1, s.n, 0, 5, 1), p1 * s.factor / 4 * 4) << s.n;
    EXPECT_EQ(GetConstructionPrice(0, 0, 0, 0, 5, 1), 0);
    EXPECT_EQ(GetConstructionSurcharge(57, 0, 0, 0, 5, 1), p / 4 * 4 * 20 / 100);
    EXPECT_EQ(GetConstructionSurcharge(0, 0, 0, 1, 5, 1), 0);
    EXPECT_EQ(g_Funds, 0);
    EXPECT_EQ(GetRemovalCost(57, 1, 0), p * 20 / 100);
    EXPECT_EQ(g_FinanceLedger[0][LV_RAILWAY_EXPENSE], p * 20 / 100);
}

TEST_F(Bookings, AreaLandPriceClampsAtTheMapEdge)
{
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y)
            g_LandValueGrid[x][y] = x + 1000 * y;
    // A single cell.
    EXPECT_EQ(GetAreaLandPrice(0, 0, 0, 0, 10, 20), int64_t(10 + 20000) * 10000);
    // A port measures 5 x 3 at orientation 0 and 3 x 5 at orientation 1.
    int64_t sum0 = 0, sum1 = 0;
    for (int i = 6; i <= 10; ++i)
        for (int j = 18; j <= 20; ++j) sum0 += i + 1000 * j;
    for (int i = 8; i <= 10; ++i)
        for (int j = 16; j <= 20; ++j) sum1 += i + 1000 * j;
    EXPECT_EQ(GetAreaLandPrice(0, 28, 0, 0, 10, 20), sum0 * 10000);
    EXPECT_EQ(GetAreaLandPrice(1, 28, 0, 0, 10, 20), sum1 * 10000);
    // At the corner the cells beyond the map count the edge cell again.
    g_LandValueGrid[0][0] = 7;
    EXPECT_EQ(GetAreaLandPrice(0, 28, 0, 1, 0, 0), 15 * 7 * 10000);
    EXPECT_EQ(g_FinanceLedger[0][LV_SUBSIDIARY_EXPENSE], 15 * 7 * 10000);
}

TEST_F(Bookings, DeliveriesToOwnAndForeignStructures)
{
    // A factory head at (30, 30) of the company and one at (40, 40) of others.
    Put(30, 30, 2, CELL_FACTORY, 0);
    Put(40, 40, 2, CELL_FACTORY, 0);
    SetCellFlag(30, 30);
    SetStructureRecord(30, 30, CELL_FACTORY, 0, 0, 2, 0);
    g_Funds = 10000000;
    EXPECT_EQ(BookMaterialDelivery(0, 3, CELL_FACTORY, 30, 30, 2), 900000);
    EXPECT_EQ(g_Funds, 10000000);  // own factory: the cost comes back as income
    EXPECT_EQ(g_FinanceLedger[0][LV_RAILWAY_EXPENSE], 900000);
    EXPECT_EQ(g_FinanceLedger[0][LV_SUBSIDIARY_INCOME], 900000);
    EXPECT_EQ(g_SubsidiaryStatistics[1], 900000);
    EXPECT_EQ(GetStructureRecord(30, 30)->revenue, 90);
    EXPECT_EQ(GetStructureRecord(30, 30)->profit, 90);
    EXPECT_EQ(BookMaterialDelivery(0, 3, CELL_FACTORY, 40, 40, 2), 1200000);
    EXPECT_EQ(g_Funds, 8800000);
    EXPECT_EQ(BookMaterialDelivery(3, 2, CELL_MATERIAL_YARD, 40, 40, 2), 800000);
    EXPECT_EQ(g_FinanceLedger[0][LV_RAILWAY_INCOME], 800000);
    EXPECT_EQ(BookMaterialDelivery(2, 2, CELL_FACTORY, 40, 40, 2), 0);

    // A purchase at a foreign port still books what the funds pay.
    ResetFinances();
    Put(50, 50, 2, CELL_PORT, 0);
    EXPECT_EQ(BookPortMaterialPurchase(1, 2, CELL_PORT, 50, 50, 2), 800000);
    EXPECT_EQ(g_Funds, -800000);
    EXPECT_EQ(g_FinanceLedger[0][LV_PORT_EXPENSE], 800000);
    EXPECT_EQ(g_FinanceLedger[0][LV_EXPENSE_TOTAL], 800000);
    EXPECT_EQ(BookPortMaterialPurchase(0, 2, CELL_PORT, 50, 50, 2), 0);

    // Factory upkeep by stage, booked only with a structure on the cell.
    const int64_t a[4] = {120000, 90000, 60000, 0}, b[4] = {60000, 70000, 80000, 60000};
    for (int stage = 0; stage < 4; ++stage) {
        EXPECT_EQ(BookFactoryUpkeepA(stage, 1, 1, 2, 0), a[stage]);
        EXPECT_EQ(BookFactoryUpkeepB(stage, 1, 1, 2, 0), b[stage]);
    }
}

}  // namespace
