/*
 * Checks how FindTrainAtCell turns a map cell into a train slot number, with 32 units to a cell
 * and 0 as the answer for no train. The fixture makes a fresh manager current through
 * g_TrainManager and parks its cars far off, so a hit can come only from a point that a test
 * moved. A test then opens a slot with PutTrain, moves single car ends into a cell and asks for
 * that cell.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "sim/train_manager.h"
#include "world/cell_map.h"

namespace {

class FindTrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = g_TrainManager;
        manager = std::make_unique<CTrainManager>();
        g_TrainManager = manager.get();
        // Every car of every slot far away from the cells asked for.
        for (auto& cars : manager->m_Cars)
            for (TrainCar& car : cars) {
                car.frontX = car.rearX = car.midX = 200 * 32;
                car.frontY = car.rearY = car.midY = 200 * 32;
                car.frontZ = car.rearZ = car.midZ = 10 * 32;
            }
    }
    // Runs before the fixture's members are destroyed, so the global does not point at a dead
    // manager.
    void TearDown() override { g_TrainManager = saved; }

    void PutTrain(int slot, int cars, bool inService = true)
    {
        manager->m_byType[slot] = 0;
        manager->m_byInService[slot] = inService ? 1 : 0;
        manager->m_byCarsMode[slot] = uint8_t(cars);
    }
    static void SetFront(TrainCar& car, int x, int y, int z) { car.frontX = x, car.frontY = y, car.frontZ = z; }
    static void SetRear(TrainCar& car, int x, int y, int z) { car.rearX = x, car.rearY = y, car.rearZ = z; }

    std::unique_ptr<CTrainManager> manager;
    CTrainManager* saved = nullptr;
};

TEST_F(FindTrainTest, ACarEndInTheCellNamesItsSlotPlusOne)
{
    EXPECT_EQ(FindTrainAtCell(10, 20, 2), 0);
    PutTrain(3, 2);
    // The last unit of column 10 still counts: 351 / 32 is 10 and 69 / 32 is 2. Slot 3 is reported
    // as 4, which leaves 0 free for no train.
    SetFront(manager->m_Cars[3][1], 10 * 32 + 31, 20 * 32, 2 * 32 + 5);
    EXPECT_EQ(FindTrainAtCell(10, 20, 2), 4);
    // The cell must match on every axis.
    EXPECT_EQ(FindTrainAtCell(11, 20, 2), 0);
    EXPECT_EQ(FindTrainAtCell(10, 19, 2), 0);
    EXPECT_EQ(FindTrainAtCell(10, 20, 3), 0);

    // The rear point counts as well; the middle point does not.
    SetFront(manager->m_Cars[3][1], 200 * 32, 200 * 32, 10 * 32);
    SetRear(manager->m_Cars[3][0], 10 * 32, 20 * 32 + 1, 2 * 32);
    EXPECT_EQ(FindTrainAtCell(10, 20, 2), 4);
    SetRear(manager->m_Cars[3][0], 200 * 32, 200 * 32, 10 * 32);
    manager->m_Cars[3][0].midX = 10 * 32, manager->m_Cars[3][0].midY = 20 * 32, manager->m_Cars[3][0].midZ = 64;
    EXPECT_EQ(FindTrainAtCell(10, 20, 2), 0);
}

TEST_F(FindTrainTest, OnlyCarsOfTrainsInServiceCountAndTheFirstSlotWins)
{
    PutTrain(1, 3, false);  // standing aside
    SetFront(manager->m_Cars[1][0], 5 * 32, 6 * 32, 32);
    SetFront(manager->m_Cars[2][0], 5 * 32, 6 * 32, 32);  // free slot
    PutTrain(4, 1);
    SetFront(manager->m_Cars[4][3], 5 * 32, 6 * 32, 32);  // beyond its one car
    EXPECT_EQ(FindTrainAtCell(5, 6, 1), 0);

    PutTrain(9, 2);
    SetRear(manager->m_Cars[9][1], 5 * 32 + 3, 6 * 32 + 3, 32);
    PutTrain(7, 2);
    SetFront(manager->m_Cars[7][0], 5 * 32 + 9, 6 * 32 + 9, 40);
    // Slots 7 and 9 both have an end in the cell; the lower index wins although slot 9 was filled
    // first.
    EXPECT_EQ(FindTrainAtCell(5, 6, 1), 8);
    // The front of slot 1 has been in the cell since the start, so putting it in service is enough
    // to win.
    PutTrain(1, 3);
    EXPECT_EQ(FindTrainAtCell(5, 6, 1), 2);

    g_TrainManager = nullptr;
    EXPECT_EQ(FindTrainAtCell(5, 6, 1), 0);
}

// Unit coordinates become cells by division truncating toward zero, so the
// first 31 units left of the map still read as column 0.
TEST_F(FindTrainTest, NegativeCoordinatesTruncateTowardZero)
{
    PutTrain(0, 1);
    struct Case {
        int x, cellX;
    } cases[] = {{-5, 0}, {-31, 0}, {-32, -1}, {-40, -1}, {-64, -2}, {31, 0}, {32, 1}};
    for (const Case& c : cases) {
        // The height of -3 also truncates, to layer 0.
        SetFront(manager->m_Cars[0][0], c.x, 7 * 32, -3);
        EXPECT_EQ(FindTrainAtCell(c.cellX, 7, 0), 1) << c.x;
        EXPECT_EQ(FindTrainAtCell(c.cellX - 1, 7, 0), 0) << c.x;
        EXPECT_EQ(FindTrainAtCell(c.cellX + 1, 7, 0), 0) << c.x;
    }
}

}  // namespace
