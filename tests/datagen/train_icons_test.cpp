#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "datagen/gen_trains.h"
#include "datagen/train_types.h"

namespace {

// Pixels within a small distance of a colour.
int CountNear(const Canvas& c, uint32_t argb, int tolerance = 12)
{
    int n = 0;
    for (uint32_t p : c.pixels) {
        bool near = (p >> 24) == 0xFF;
        for (int shift = 0; shift < 24 && near; shift += 8)
            near = std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((argb >> shift) & 0xFF)) <=
                   tolerance;
        n += near ? 1 : 0;
    }
    return n;
}

TEST(TrainIcons, EveryTypeGetsThreeSizesShowingItsColours)
{
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes()) {
        SCOPED_TRACE(t.name.english);
        const Canvas small = DrawTrainIcon(t, 0);
        const Canvas banner = DrawTrainIcon(t, 1);
        const Canvas large = DrawTrainIcon(t, 2);
        EXPECT_EQ(small.width, 32);
        EXPECT_EQ(small.height, 32);
        EXPECT_EQ(banner.width, 256);
        EXPECT_EQ(banner.height, 32);
        EXPECT_EQ(large.width, 256);
        EXPECT_EQ(large.height, 256);
        // The train's own body colour covers a good part of each picture.
        EXPECT_GT(CountNear(large, t.bodyColour), 256 * 256 / 60);
        EXPECT_GT(CountNear(banner, t.bodyColour), 256 * 32 / 60);
        EXPECT_GT(CountNear(small, t.bodyColour), 32 * 32 / 20);
        // The small icon stands free: the corner above the train is clear.
        EXPECT_EQ(small.At(0, 0) >> 24, 0u);
        EXPECT_EQ(small.At(31, 31) >> 24, 0u) << "below the rail";
    }
}

TEST(TrainIcons, FormationDecidesTheCarsDrawn)
{
    // The tank train: a locomotive, then tank wagons in the stripe colour.
    const auto& types = GetAuthoredTrainTypes();
    const auto tank = std::find_if(types.begin(), types.end(),
                                   [](const AuthoredTrainType& t) { return t.look == TrainLook::TankTrain; });
    ASSERT_NE(tank, types.end());
    Canvas one(300, 40, 0);
    DrawTrainSideView(one, *tank, 1, 299.0f, 36.0f, 1.0f);
    Canvas three(300, 40, 0);
    DrawTrainSideView(three, *tank, 3, 299.0f, 36.0f, 1.0f);
    EXPECT_GT(CountNear(three, tank->stripeColour), CountNear(one, tank->stripeColour) + 2 * 300)
        << "two tank wagons behind the locomotive";
    EXPECT_GT(CountNear(one, tank->bodyColour), 60 * 12);
    EXPECT_EQ(CountNear(one, tank->bodyColour), CountNear(three, tank->bodyColour)) << "one locomotive";
    // Nothing is drawn left of the train.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(one.At(10, y) >> 24, 0u) << y;
}

}  // namespace
