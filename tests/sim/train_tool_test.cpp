// The train tool: a train put on the straight track under the cursor, its
// cars on the cells behind the lead car, refused where the track is not
// straight along one axis or a train stands.
#include <gtest/gtest.h>

#include "sim/train_tool.h"
#include "tests/sim/train_world_fixture.h"

class TrainToolTest : public TrainWorldFixture {};

TEST_F(TrainToolTest, TrainsStandOnStraightFreeTrackOnly)
{
    LayLine(40, 30, 2, 10, 1, 0);  // along x: 40..49
    LayLine(80, 30, 2, 10, 0, 1);  // along y: 30..39
    MapToolState state;
    ResetMapToolState(&state);
    state.cursor.level = 2;
    struct Case {
        int x, y, cars, heading;
    } cases[] = {
        {45, 30, 4, 16}, {49, 30, 7, 16}, {42, 30, 4, -1},  // the last runs off the line's end
        {80, 36, 3, 0},  {80, 31, 3, -1}, {60, 30, 1, -1},  // no track
        {45, 30, 0, -1}, {45, 30, 8, -1},
    };
    for (const Case& c : cases) {
        state.cursor.x = c.x, state.cursor.y = c.y;
        int cells[7][2];
        EXPECT_EQ(GetTrainToolCells(map.get(), &state, c.cars, cells), c.heading) << c.x << "," << c.y;
    }

    state.cursor.x = 45, state.cursor.y = 30;
    const int slot = PlaceTrainTool(map.get(), &state, 0, 4);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(manager->IsSlotInUse(slot));
    EXPECT_EQ(manager->GetCarCount(slot), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(manager->m_Cars[slot][c].cellX, 45 - c);
        EXPECT_EQ(manager->m_Cars[slot][c].cellY, 30);
        EXPECT_EQ(manager->m_Cars[slot][c].heading, 16);
    }
    // Where a train stands the tool puts no second one.
    EXPECT_EQ(PlaceTrainTool(map.get(), &state, 0, 2), -1);
    state.cursor.x = 80, state.cursor.y = 39;
    const int second = PlaceTrainTool(map.get(), &state, 0, 3);
    EXPECT_GE(second, 0);
    EXPECT_NE(second, slot);
    EXPECT_EQ(manager->m_Cars[second][2].cellY, 37);
}
