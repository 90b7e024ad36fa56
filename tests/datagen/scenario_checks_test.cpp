// The scenario builder's on-track check: a car stands on the rail or
// station cell of its level, or, between a slope's top (a unit below the
// level it climbs to) and a bridge end, on the bridge a unit above.
#include <gtest/gtest.h>

#include "datagen/scenario_checks.h"
#include "tests/sim/train_world_fixture.h"

namespace {

using ScenarioChecksTest = TrainWorldFixture;

TEST_F(ScenarioChecksTest, ACarIsOnTrackOnItsLevelOrAUnitBelowABridge)
{
    LayPiece(50, 50, 3, 4);  // a bridge end on level 3
    LayPiece(60, 50, 2, 32);
    PutTrain(0, 0, 1);
    TrainCar& car = manager->m_Cars[0][0];
    const struct {
        int x, level, midZ;
        bool onTrack;
    } cases[] = {
        {60, 2, 64, true},   // the straight's own level
        {50, 3, 96, true},   // on the bridge
        {50, 2, 95, true},   // off the slope's top, a unit below the bridge
        {50, 2, 94, false},  // two units below: under the bridge
        {55, 2, 64, false},  // no track
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " z " << c.midZ);
        car.cellX = c.x;
        car.cellY = 50;
        car.level = c.level;
        car.midZ = c.midZ;
        EXPECT_EQ(CheckTrainsOnTrack("test"), c.onTrack);
    }
}

}  // namespace
