// Road traffic drawing: which sprite a vehicle part shows in a cell at each
// view rotation, the junction lights' sprites and the sprite square.
#include <gtest/gtest.h>

#include <vector>

#include "sim/road_traffic.h"
#include "sim/road_traffic_draw.h"
#include "sim/road_vehicles.h"

namespace {

// The sprites of steps 0 to count - 1 of one movement, with -1 where nothing is drawn.
std::vector<int> Steps(int shape, int orientation, int rotation, int heading, int exitHeading, int turn, int count)
{
    std::vector<int> sprites;
    for (int k = 0; k < count; ++k)
        sprites.push_back(RoadSpriteFor(shape, orientation, rotation, heading, exitHeading, turn, k));
    return sprites;
}

// The heading is turned counterclockwise by one quarter per rotation before a sprite is chosen.
// North at rotation 1 is therefore shown as west and begins 29, 13, and so does south at rotation
// 3. Shown headings north, east, south and west begin with 24, 39, 34 and 29. The closing sprites
// follow the exit heading in the same way: shown north ends 9, 25 and shown west ends 14, 30.
TEST(RoadTrafficDrawTest, VehicleSpritesFollowTheMovementSequencesInViewTerms)
{
    struct Case {
        const char* name;
        int shape, orientation, rotation, heading, exitHeading, turn;
        std::vector<int> sprites;
    };
    const Case cases[] = {
        {"crossroads from the south, straight", ROAD_CROSSROADS, 0, 0, ROAD_NORTH, ROAD_NORTH, ROAD_TURN_STRAIGHT,
         {24, 8, 5, 6, 7, 9, 25}},
        {"straight northward at rotation 1", ROAD_STRAIGHT, 0, 1, ROAD_NORTH, ROAD_NORTH, ROAD_TURN_STRAIGHT,
         {29, 13, 10, 11, 12, 14, 30}},
        {"straight eastward", ROAD_STRAIGHT, 1, 0, ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT,
         {39, 4, 0, 1, 2, 3, 20}},
        {"straight heading across its road", ROAD_STRAIGHT, 0, 0, ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT,
         {-1, -1, -1, -1, -1, -1, -1}},
        {"curve from the west turning left", ROAD_CURVE, 1, 0, ROAD_EAST, ROAD_NORTH, ROAD_TURN_LEFT,
         {39, 4, 21, 22, 23, 9, 25, -1}},
        {"curve from the north turning right, rotation 3", ROAD_CURVE, 1, 3, ROAD_SOUTH, ROAD_WEST,
         ROAD_TURN_RIGHT, {29, 13, 40, 41, 42, 43, 9, 25}},
        {"T-junction from the north turning left, rotation 2", ROAD_T_JUNCTION, 0, 2, ROAD_SOUTH, ROAD_EAST,
         ROAD_TURN_LEFT, {24, 8, 26, 27, 28, 14, 30, -1}},
        {"T-junction entered by its closed side", ROAD_T_JUNCTION, 0, 0, ROAD_NORTH, ROAD_NORTH, ROAD_TURN_STRAIGHT,
         {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"crossroads from the east turning right, rotation 1", ROAD_CROSSROADS, 2, 1, ROAD_WEST, ROAD_NORTH,
         ROAD_TURN_RIGHT, {34, 19, 52, 53, 54, 55, 14, 30}},
    };
    // The expected list sets how many steps are asked for, so a trailing -1 also checks that the
    // movement ends there.
    for (const Case& c : cases)
        EXPECT_EQ(Steps(c.shape, c.orientation, c.rotation, c.heading, c.exitHeading, c.turn, int(c.sprites.size())),
                  c.sprites)
            << c.name;
    // A straight movement has seven sprites, steps 0 to 6, so step 7 is past its end.
    EXPECT_EQ(RoadSpriteFor(ROAD_STRAIGHT, 1, 0, ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT, 7), -1);
    // Shapes run from 0 to 3; 4 is no road piece.
    EXPECT_EQ(RoadSpriteFor(4, 0, 0, ROAD_EAST, ROAD_EAST, ROAD_TURN_STRAIGHT, 2), -1);
}

TEST(RoadTrafficDrawTest, ALinkThatRanItsStepsIsNotDrawn)
{
    CRoadTraffic traffic;
    traffic.SetRoadCell(4, 4, 0, ROAD_STRAIGHT, 1);
    RoadLink link{};
    link.m_byHeading = link.m_byExitHeading = ROAD_EAST;
    link.m_bySteps = 6;
    link.m_byStep = 5;
    EXPECT_EQ(traffic.ChooseSprite(traffic.GetCell(0, 4, 4), &link), 3);
    // Step 6 of a straight eastward movement has a sprite in the sequence, 20, but this link has
    // only six steps, 0 to 5, so its own limit must be what hides it.
    link.m_byStep = 6;
    EXPECT_EQ(traffic.ChooseSprite(traffic.GetCell(0, 4, 4), &link), -1);
}

TEST(RoadTrafficDrawTest, JunctionLightsByShapeOrientationAndPhase)
{
    // For a T-junction the post is 10 + q and the two lamps are q and q + 4. With q even phase 0
    // lights q + 4, with q odd it lights q: q = 1 gives 1, then 5. A crossroads has one post and
    // one pair of lamps, and shapes without lights give -1.
    struct Case {
        int shape, q, post, lampRed, lampGreen;  // lamps of phases 0 and 1
    };
    const Case cases[] = {
        {ROAD_T_JUNCTION, 0, 10, 4, 0}, {ROAD_T_JUNCTION, 1, 11, 1, 5}, {ROAD_T_JUNCTION, 2, 12, 6, 2},
        {ROAD_T_JUNCTION, 3, 13, 3, 7}, {ROAD_CROSSROADS, 2, 14, 8, 9}, {ROAD_STRAIGHT, 0, -1, -1, -1},
        {ROAD_CURVE, 1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoadLightPost(c.shape, c.q), c.post) << c.shape << " " << c.q;
        EXPECT_EQ(RoadLightLamp(0, c.shape, c.q), c.lampRed) << c.shape << " " << c.q;
        EXPECT_EQ(RoadLightLamp(1, c.shape, c.q), c.lampGreen) << c.shape << " " << c.q;
    }
    // At rotations 1 and 3 the view's north-south axis is the map's
    // east-west one.
    EXPECT_EQ(RoadShownPhase(1, 0), 1);
    // An odd rotation swaps the two phases and an even one keeps them.
    EXPECT_EQ(RoadShownPhase(1, 1), 0);
    EXPECT_EQ(RoadShownPhase(1, 2), 1);
    EXPECT_EQ(RoadShownPhase(0, 3), 1);
    // By day the lamps glow at 128, at night at the blend value once higher.
    EXPECT_EQ(RoadLampColour(0), 0x80808080u);
    EXPECT_EQ(RoadLampColour(127), 0x80808080u);
    EXPECT_EQ(RoadLampColour(200), 0xC8C8C8C8u);
}

TEST(RoadTrafficDrawTest, TheSpriteSquareHangsNineteenZoomedPixelsAboveTheCell)
{
    IsoSpriteVertex v[4];
    // At zoom 2 the 64-pixel sprite is 128 wide, from 100 - 0.5 = 99.5 to 227.5. Its top is 200 -
    // 19 x 2 - 0.5 = 161.5. The half pixel lines texels up with pixel centres in Direct3D 9. The
    // corners go top left, top right, bottom left, bottom right, the order of a triangle strip.
    BuildRoadSpriteQuad(v, 100, 200, 2.0f, 0.25f, 0.5f, 0.125f, 0.125f, 0xFF102030u);
    const float xs[4] = {99.5f, 227.5f, 99.5f, 227.5f};
    const float ys[4] = {161.5f, 161.5f, 289.5f, 289.5f};
    const float us[4] = {0.25f, 0.375f, 0.25f, 0.375f};
    const float vs[4] = {0.5f, 0.5f, 0.625f, 0.625f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(v[i].y, ys[i]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 1.0f);
        EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
        EXPECT_FLOAT_EQ(v[i].u, us[i]) << i;
        EXPECT_FLOAT_EQ(v[i].v, vs[i]) << i;
        EXPECT_EQ(v[i].colour, 0xFF102030u);
    }
}

}  // namespace
