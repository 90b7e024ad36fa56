/*
 * Puts trains into slots and checks the money figures that the installed world hooks and the
 * finance functions work out from each slot's type and number of cars. The hooks are global, so
 * the fixture saves them whole and puts them back.
 */
#include <gtest/gtest.h>

#include "app/world_train_hooks.h"
#include "tests/sim/train_test_fixture.h"
#include "world/bookings.h"
#include "world/finances.h"
#include "world/world_hooks.h"

namespace {

class WorldTrainHooks : public TrainFixture {
protected:
    void SetUp() override
    {
        TrainFixture::SetUp();
        saved = GetWorldHooks();
        InstallWorldTrainHooks();
        ResetFinances();
    }
    void TearDown() override
    {
        GetWorldHooks() = saved;
        ResetFinances();
        TrainFixture::TearDown();
    }
    WorldHooks saved;
};

TEST_F(WorldTrainHooks, MoneyOperationsReadTheSlotsFormation)
{
    TrainTypeRecord passenger = MakeTrainType(2, {120, 120, 120, 120, 120, 120, 120}, 3);
    passenger.m_iUpkeepBase = 300;
    for (int i = 0; i < 3; ++i) {
        passenger.m_aiCarRunCost[i] = 1000;
        passenger.m_aiCarPrice[i] = 25000000;
    }
    TrainTypeRecord freight = passenger;
    freight.m_iCategory = 6;
    SetTypes({passenger, freight});
    // Slot, type index and number of cars: three passenger cars, then two freight cars.
    PutTrain(0, 0, 3);
    PutTrain(1, 1, 2);

    TrainSlotEconomy t{};
    ASSERT_TRUE(GetTrainSlotEconomy(0, &t));
    EXPECT_EQ(t.kind, 2);
    EXPECT_EQ(t.baseFare, 300);
    EXPECT_EQ(t.runningValue, 3000);
    EXPECT_EQ(t.valueSum, 75000000);
    // Three cars at 120 each; the running value and price are summed the same way.
    EXPECT_EQ(t.perCarSum, 360);
    EXPECT_FALSE(GetTrainSlotEconomy(5, &t));

    EXPECT_EQ(BookTrainRunningCost(0, 0, 2), 3000);       // half of 3,000, twice
    EXPECT_EQ(BookTrainRunningCost(1, 0, 2), 2000 / 2 / 5 * 2);  // freight: a fifth
    // 2^1.3 is about 2.462, and 738.7 is cut to 738.
    EXPECT_EQ(ComputeTrainPrice(0, 0, 10, 1), 738);        // 2^1.3 x 300
    // 60 percent of the 75,000,000 price; the freight train's 50,000,000 gives 30,000,000.
    EXPECT_EQ(GetTrainValue(0, 0), 45000000);
    EXPECT_EQ(GetFleetValue(), 45000000 + 30000000);
    EXPECT_EQ(GetTrainCostRate(0), 360 * 160 / 100);
    EXPECT_EQ(GetWorldHooks().trainSlotEntry(0), 0);
    // An empty slot answers 255.
    EXPECT_EQ(GetWorldHooks().trainSlotEntry(7), 255);
}

}  // namespace
