// The rules of the piece drawing that need no device: slice offsets of a
// multi-cell sprite, the evening-light records, the storeys of high-rise
// buildings and the layers of material piles.
#include <gtest/gtest.h>

#include <algorithm>

#include "mapview/piece_draw.h"
#include "world/piece_type_table.h"

namespace {

TEST(PieceDrawTest, SliceOffsetsOfA3x2FootprintInEachRotation)
{
    // Anchor offsets (l, m) of the six cells of a 3 x 2 object, a = 3 along,
    // b = 2 across; expected (s1, s2) per rotation.
    const struct {
        int l, m;
        int s[4][2];
    } cases[] = {
        {0, 0, {{0, 0}, {0, 2}, {2, 1}, {1, 0}}},
        {1, 0, {{1, 0}, {0, 1}, {1, 1}, {1, 1}}},
        {2, 0, {{2, 0}, {0, 0}, {0, 1}, {1, 2}}},
        {0, 1, {{0, 1}, {1, 2}, {2, 0}, {0, 0}}},
        {1, 1, {{1, 1}, {1, 1}, {1, 0}, {0, 1}}},
        {2, 1, {{2, 1}, {1, 0}, {0, 0}, {0, 2}}},
    };
    for (const auto& c : cases)
        for (int r = 0; r < 4; ++r) {
            int s1 = -1, s2 = -1;
            GetSliceOffsets(r, c.l, c.m, 3, 2, &s1, &s2);
            EXPECT_EQ(s1, c.s[r][0]) << "cell " << c.l << "," << c.m << " rotation " << r;
            EXPECT_EQ(s2, c.s[r][1]) << "cell " << c.l << "," << c.m << " rotation " << r;
        }
    // A size of 1 gives offset 0 in the far terms.
    int s1 = -1, s2 = -1;
    GetSliceOffsets(2, 0, 0, 1, 1, &s1, &s2);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);
}

PieceLightRecord Light(int state, int evening, int morning, int fadeIn, int fadeOut)
{
    PieceLightRecord r{};
    r.state = BYTE(state);
    r.intensity = 0xFF;
    r.eveningMinute = SHORT(evening);
    r.morningMinute = SHORT(morning);
    r.fadeIn = BYTE(fadeIn);
    r.fadeOut = BYTE(fadeOut);
    r.lastMinute = -1;
    return r;
}

TEST(PieceDrawTest, EveningLightsComeOnFadeInAndGoOffBeforeMorning)
{
    // Evening at 1,100 with 30 minutes of fading in, morning at 150 (02:30)
    // with 60 minutes of fading out; one record followed through the night.
    PieceLightRecord r = Light(PIECE_LIGHT_OFF, 1100, 150, 30, 60);
    const struct {
        int minute;
        int state;
        int intensity;
    } steps[] = {
        {1099, PIECE_LIGHT_OFF, 255},
        {1108, PIECE_LIGHT_FADING_IN, 68},  // 8 / 30 x 255
        {1130, PIECE_LIGHT_FADING_IN, 255},
        {1131, PIECE_LIGHT_ON, 255},
        {1439, PIECE_LIGHT_ON, 255},
        {60, PIECE_LIGHT_ON, 255},            // 90 minutes before the morning
        {100, PIECE_LIGHT_FADING_OUT, 212},   // 50 / 60 x 255
        {150, PIECE_LIGHT_FADING_OUT, 0},
        {151, PIECE_LIGHT_OFF, 0},
        {600, PIECE_LIGHT_OFF, 255},          // by day the record stays off
    };
    for (const auto& s : steps) {
        AdvancePieceLight(&r, s.minute);
        EXPECT_EQ(r.state, s.state) << "minute " << s.minute;
        EXPECT_EQ(r.intensity, s.intensity) << "minute " << s.minute;
        EXPECT_EQ(r.lastMinute, s.minute);
    }
}

TEST(PieceDrawTest, SmallHoursCountAsTheEveningBefore)
{
    // Lit, morning at 400 (06:40): minute 300 counts as 1,740, 100 minutes
    // before the morning's 1,840, so the light stays on; 20 minutes before it
    // the light fades.
    PieceLightRecord r = Light(PIECE_LIGHT_ON, 1140, 400, 60, 30);
    AdvancePieceLight(&r, 300);
    EXPECT_EQ(r.state, PIECE_LIGHT_ON);
    EXPECT_EQ(r.intensity, 255);
    AdvancePieceLight(&r, 380);
    EXPECT_EQ(r.state, PIECE_LIGHT_FADING_OUT);
    EXPECT_EQ(r.intensity, 170);
}

TEST(PieceDrawTest, ALightRecordAdvancesOncePerMinute)
{
    PieceLightRecord r = Light(PIECE_LIGHT_OFF, 1100, 150, 30, 60);
    AdvancePieceLight(&r, 1110);
    ASSERT_EQ(r.state, PIECE_LIGHT_FADING_IN);
    // The same minute again leaves the record as it is, whatever it holds.
    r.intensity = 7;
    AdvancePieceLight(&r, 1110);
    EXPECT_EQ(r.intensity, 7);
    AdvancePieceLight(&r, 1111);
    EXPECT_EQ(r.intensity, 93);  // 11 / 30 x 255
}

TEST(PieceDrawTest, HighRiseStoreysByBuildState)
{
    // (subtype, built P, storeys w) and the sprite subtype of each storey
    // drawn (i < P and i < w).
    const struct {
        int subtype, built, storeys;
        int expected[6];
    } cases[] = {
        // Complete (P > w), design group 0: bottom, middles, top.
        {0, 5, 4, {13, 15, 15, 16}},
        // Under construction with P < w, group 1: the last two built are
        // the unfinished top.
        {4, 3, 4, {17, 19, 19}},
        // All storeys built but not finished (P = w), group 3.
        {9, 4, 4, {27, 30, 30, 29}},
        // Group 2, just begun.
        {7, 1, 6, {22}},
        // Group 3 takes every subtype from 9 up.
        {11, 7, 6, {28, 30, 30, 30, 30, 31}},
    };
    for (const auto& c : cases) {
        const int drawn = std::min(c.built, c.storeys);
        for (int i = 0; i < drawn; ++i)
            EXPECT_EQ(HighRiseStoreySubtype(c.subtype, i, c.built, c.storeys), c.expected[i])
                << "subtype " << c.subtype << " storey " << i;
    }
    EXPECT_EQ(HighRiseDesignGroup(2), 0);
    EXPECT_EQ(HighRiseDesignGroup(3), 1);
    EXPECT_EQ(HighRiseDesignGroup(8), 2);
    EXPECT_EQ(HighRiseDesignGroup(9), 3);
}

TEST(PieceDrawTest, MaterialPileLayersByStage)
{
    const struct {
        int code, subtype;
        int count;
        int layers[3];
    } cases[] = {
        {40, 0, 0, {}},           // the bare yard
        {40, 1, 1, {1}},
        {40, 4, 1, {4}},
        {40, 5, 2, {4, 1}},
        {40, 11, 3, {4, 4, 3}},
        {40, 12, 3, {4, 4, 4}},   // the fullest yard
        {40, 13, 0, {}},          // the larger yards carry no piles
        {28, 1, 0, {}},
        {28, 2, 1, {2}},
        {28, 6, 2, {5, 2}},
        {28, 13, 3, {5, 5, 5}},
        {36, 3, 0, {}},
        {36, 7, 1, {7}},
        {36, 12, 3, {7, 7, 4}},
        {19, 0, 0, {}},
    };
    for (const auto& c : cases) {
        int layers[3] = {-1, -1, -1};
        ASSERT_EQ(MaterialPileLayers(c.code, c.subtype, layers), c.count) << c.code << "/" << c.subtype;
        for (int n = 0; n < c.count; ++n)
            EXPECT_EQ(layers[n], c.layers[n]) << c.code << "/" << c.subtype << " layer " << n;
    }
}

}  // namespace
