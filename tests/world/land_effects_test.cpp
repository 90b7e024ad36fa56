/*
 * Drives a cloud layer with hand-made clock and step values and checks what its records hold
 * afterwards. Update moves records along their paths, fades them and drops them; Step can also add
 * random or requested clouds, and StepLandEffects feeds a land's layer from the game's own clock
 * and options. The section tests damage a written image and expect a refused load to leave the
 * layer as it was. Random draws come from a shared generator, so draw-sensitive tests take the
 * wind offset draw before they seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/weather_state.h"
#include "platform/system/path.h"
#include "platform/rand.h"
#include "world/land.h"

namespace {

constexpr int64_t kHour = GAME_MS_PER_HOUR;

// The clock and the step are separate here: a test can jump hours ahead with a step of 0, which
// ages a cloud without moving it along its path.
CloudStepInputs At(int64_t time, int64_t step)
{
    CloudStepInputs in;
    in.gameTime = time;
    in.step = step;
    return in;
}

// The first step of the process draws the fixed wind offset; take it here so
// that the seeded draws of a test are the cloud's own.
void TakeWindOffsetDraw()
{
    CCloudLayer warm;
    int32_t request = 0;
    warm.Step(At(0, 0), request);
}

std::vector<uint8_t> Bytes(const CCloudLayer& layer)
{
    std::vector<uint8_t> out;
    layer.WriteSection(out);
    return out;
}

}  // namespace

TEST(CloudUpdate, WholeSecondsStepRemainderCarries)
{
    CCloudLayer layer;
    // The path runs 100 units along y, and a unit counts 25 on both screen axes, hence 2500 and
    // 2500 and a length of about 3535.5.
    layer.Add(0, 50, 50, 0, 100, 0, 0, -1, -1, 1.0f, 18.0f, 0.0f, 0.0f, 255);
    LandEffectRecord& r = *layer.m_Effects[0];
    ASSERT_FLOAT_EQ(r.pathLength, std::sqrt(2500.0f * 2500.0f + 2500.0f * 2500.0f));
    // The first update stamps the start time. An end of -1 stays -1 instead of becoming start plus
    // length, and 600 ms is under a second, so nothing moves yet.
    layer.Update(At(5000, 600));
    EXPECT_EQ(r.startTime, 5000);
    EXPECT_EQ(r.endTime, -1);
    EXPECT_EQ(r.progress, 0.0f);
    EXPECT_EQ(r.accumulated, 600);
    layer.Update(At(5600, 600));  // 1,200 ms: one step of rate / 180
    EXPECT_FLOAT_EQ(r.progress, 0.1f);
    EXPECT_EQ(r.accumulated, 200);
    // The 200 ms left over join the 3,000 new ones: three whole steps, each 18 / 180 doubled to
    // 0.2, and 200 ms are left again.
    CloudStepInputs in = At(9000, 3000);
    in.halfSpeed = 1;  // half speed doubles the distance per step
    layer.Update(in);
    EXPECT_FLOAT_EQ(r.progress, 0.1f + 3 * 0.2f);
    EXPECT_EQ(r.accumulated, 200);
}

TEST(CloudUpdate, EndsFadesAndLeavesThePath)
{
    CCloudLayer layer;
    layer.Add(0, 10, 10, 0, 0, 0, 0, -1, -1, 1.0f, 0.0f, 0, 0, 255);       // never ends
    layer.Add(1, 10, 10, 0, 0, 0, 0, 10, 4, 1.0f, 0.0f, 0, 0, 200);        // ends after 10 h, fades over 4
    layer.Add(2, 10, 10, 0, 0, 0, 1, -1, -1, 1.0f, 180.0f, 0, 0, 255);     // a short path, 1 per second
    layer.Update(At(kHour, 0));
    ASSERT_EQ(layer.m_Effects.size(), 3u);
    EXPECT_EQ(layer.m_Effects[1]->endTime, 11 * kHour);
    const float path = layer.m_Effects[2]->pathLength;  // sqrt(25^2 + 25^2) = 35.4
    ASSERT_GT(path, 35.0f);

    // 8 hours in, 2 hours remain of a 4-hour fade; the path record has
    // left its 35.4-pixel path after 36 whole seconds.
    layer.Update(At(9 * kHour, 35000));
    ASSERT_EQ(layer.m_Effects.size(), 3u);
    // Half of the fade is 127.5 and reads 128, so the result rounds up, which is also why one
    // millisecond before the end still gives 1. The record's opacity of 200 is not mixed in.
    EXPECT_EQ(layer.m_Effects[1]->fadeAlpha, 128);
    EXPECT_FLOAT_EQ(layer.m_Effects[2]->progress, 35.0f);
    layer.Update(At(9 * kHour, 1000));
    ASSERT_EQ(layer.m_Effects.size(), 2u);

    // One millisecond before the end the fade is down to 1; at the end the
    // record goes on that same step.
    layer.Update(At(11 * kHour - 1, 1000));
    ASSERT_EQ(layer.m_Effects.size(), 2u);
    EXPECT_EQ(layer.m_Effects[1]->fadeAlpha, 1);
    layer.Update(At(11 * kHour, 1000));
    ASSERT_EQ(layer.m_Effects.size(), 1u);
    EXPECT_EQ(layer.m_Effects[0]->image, 0);
    // With rate 0 and no end, neither the clock nor a thousand steps can remove this record, even
    // though its start and end coincide and its path has no length.
    layer.Update(At(1000 * kHour, 1000000));
    EXPECT_EQ(layer.m_Effects.size(), 1u);
}

TEST(CloudSpawn, RandomCloudWhenWeatherTurnsAfterADay)
{
    // Without this, layer a could use up the offset draw and layer b not, and the same seed would
    // then give two different clouds.
    TakeWindOffsetDraw();
    auto spawnInputs = [](int64_t time) {
        CloudStepInputs in = At(time, 0);
        in.weatherForecast = 1;
        return in;
    };
    int32_t request = 0;
    CCloudLayer a;
    SRand(77);
    a.Step(spawnInputs(1000), request);  // first spawn time is taken, nothing yet
    EXPECT_TRUE(a.m_Effects.empty());
    EXPECT_EQ(a.m_nLastSpawn, 1000);
    a.Step(spawnInputs(1000 + 82800000), request);  // exactly 23 hours: not yet
    EXPECT_TRUE(a.m_Effects.empty());
    // The wait must be over 82,800,000 ms: equal is refused above, one more passes, and the spawn
    // time then becomes the new mark.
    a.Step(spawnInputs(1001 + 82800000), request);
    ASSERT_EQ(a.m_Effects.size(), 1u);
    const LandEffectRecord& c = *a.m_Effects[0];
    EXPECT_EQ(a.m_nLastSpawn, 1001 + 82800000);
    EXPECT_GE(c.image, 0);
    EXPECT_LE(c.image, 2);
    EXPECT_GE(c.width, 40);
    EXPECT_LE(c.width, 73);
    EXPECT_LE(std::abs(c.width - c.height), 4);
    EXPECT_GE(c.scale, 2.0f);
    EXPECT_LT(c.scale, 5.0f);
    EXPECT_EQ(c.opacity, 238);
    // A bare 48 hours, not the spawn time plus 48: the record has not been through an update yet,
    // and that is what adds the start time, as in 1 h + 10 h = 11 h in the test above.
    EXPECT_EQ(c.endTime, 48 * kHour);
    EXPECT_EQ(c.fadeDuration, 2 * kHour);
    // The wind blows towards -y: the path runs from y 225 up the map.
    EXPECT_EQ(c.startY, int32_t(225.0f * (1.0f / c.scale)));
    // Positions are stored divided by the scale and cut to whole numbers: a scale of 2 turns 225
    // into 112, a scale of 4 into 56.
    EXPECT_LT(c.endY, c.startY);
    EXPECT_GE(c.endAngle - c.startAngle, 0.0f);
    EXPECT_LT(c.endAngle - c.startAngle, 0.1f);

    // The same seed gives the same cloud.
    CCloudLayer b;
    SRand(77);
    b.Step(spawnInputs(1000), request);
    b.Step(spawnInputs(1001 + 82800000), request);
    ASSERT_EQ(b.m_Effects.size(), 1u);
    EXPECT_EQ(0, std::memcmp(&c, b.m_Effects[0].get(), sizeof c));

    // Fine weather or the opening's clouds: no new cloud.
    CCloudLayer fine, opening;
    CloudStepInputs in = spawnInputs(1000);
    in.weatherForecast = 0;
    fine.Step(in, request);
    // 100 hours is well past the 23-hour wait, so only the forecast of 0 can be holding the cloud
    // back.
    in.gameTime += 100 * kHour;
    fine.Step(in, request);
    EXPECT_TRUE(fine.m_Effects.empty());
    in = spawnInputs(1000);
    in.openingClouds = 1;
    opening.Step(in, request);
    in.gameTime += 100 * kHour;
    opening.Step(in, request);
    EXPECT_TRUE(opening.m_Effects.empty());
}

TEST(CloudSpawn, FourCloudsStopTheSpawnTestUntilARequest)
{
    TakeWindOffsetDraw();
    CCloudLayer layer;
    for (int i = 0; i < 4; ++i)
        layer.Add(0, 10, 10, 0, 0, 0, 0, -1, -1, 1.0f, 0.0f, 0, 0, 255);
    CloudStepInputs in = At(200 * kHour, 0);
    in.weatherForecast = 2;
    int32_t request = 0;
    SRand(5);
    // Note the first number of seed 5, then seed again: if Step drew anything, the later Rand
    // would give a later number instead.
    const int next = Rand();
    SRand(5);
    layer.Step(in, request);
    EXPECT_EQ(layer.m_Effects.size(), 4u);
    // Even the first spawn time is not taken while four clouds exist, although the clock stands at
    // 200 hours.
    EXPECT_EQ(layer.m_nLastSpawn, 0);
    EXPECT_EQ(Rand(), next);  // no draw was made
}

TEST(CloudSpawn, RequestsPlaceFixedCloudsAroundTheViewCentre)
{
    TakeWindOffsetDraw();
    CCloudLayer layer;
    layer.Add(0, 10, 10, 0, 0, 0, 0, -1, -1, 1.0f, 0.0f, 0, 0, 255);
    CloudStepInputs in = At(3 * kHour, 0);
    // The fixed clouds are placed from the centre as a map position, (x - 8150) / 38 and (y -
    // 6048) / 38, here 10 and 20. The first then starts at 115 / 1.4, cut to 82, and 130 / 1.4,
    // cut to 92.
    in.viewCentreX = 8150 + 38 * 10;
    in.viewCentreY = 6048 + 38 * 20;
    int32_t request = 3;  // two clouds, the old one stays
    layer.Step(in, request);
    EXPECT_EQ(request, 0);
    EXPECT_EQ(layer.m_nLastSpawn, 3 * kHour);
    ASSERT_EQ(layer.m_Effects.size(), 3u);
    const LandEffectRecord& first = *layer.m_Effects[1];
    EXPECT_EQ(first.image, 1);
    EXPECT_EQ(first.width, 50);
    EXPECT_EQ(first.startX, int32_t(float(10 + 105) * (1.0f / 1.4f)));
    EXPECT_EQ(first.startY, int32_t(float(20 + 110) * (1.0f / 1.4f)));
    EXPECT_EQ(first.endY, int32_t(float(20) * (1.0f / 1.4f)));
    EXPECT_FLOAT_EQ(first.rate, 14.0f / 1.4f);
    EXPECT_EQ(first.endTime, 48 * kHour);
    EXPECT_EQ(first.fadeDuration, 8 * kHour);
    EXPECT_EQ(layer.m_Effects[2]->image, 2);

    request = 15;  // the list is replaced by the four fixed clouds
    layer.Step(in, request);
    ASSERT_EQ(layer.m_Effects.size(), 4u);
    const int images[4] = {1, 2, 1, 0};
    const float rates[4] = {14.0f, 10.0f, 27.0f, 80.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layer.m_Effects[size_t(i)]->image, images[i]);
        EXPECT_FLOAT_EQ(layer.m_Effects[size_t(i)]->rate, rates[i] / 1.4f);
        EXPECT_EQ(layer.m_Effects[size_t(i)]->opacity, 255);
    }
}

TEST(CloudStep, FrameEntryReadsTheWorldState)
{
    CLand land;
    // Rate 90 gives 0.5 a step; option 19 doubles it, and 2,500 ms make two steps with 500 over,
    // so progress is 2.
    land.m_Clouds.Add(0, 10, 10, 0, 0, 0, 10, 5, -1, 1.0f, 90.0f, 0, 0, 255);
    // The clock is a global, so it is put back before the first ASSERT, which would leave the
    // function early on failure.
    const int64_t savedTime = g_nGameTimeMs;
    g_nGameTimeMs = 7 * kHour;
    g_OptionBlock[19].value = 1;
    StepLandEffects(&land, 2500, CloudStepInputs{}.viewCentreX, CloudStepInputs{}.viewCentreY);
    g_OptionBlock[19].value = 0;
    g_nGameTimeMs = savedTime;
    ASSERT_EQ(land.m_Clouds.m_Effects.size(), 1u);
    const LandEffectRecord& r = *land.m_Clouds.m_Effects[0];
    EXPECT_EQ(r.startTime, 7 * kHour);
    EXPECT_EQ(r.endTime, 12 * kHour);
    EXPECT_FLOAT_EQ(r.progress, 2 * 2 * 0.5f);
    EXPECT_EQ(r.accumulated, 500);
    StepLandEffects(nullptr, 1000, 0, 0);
}

TEST(CloudSection, RoundTripAndBadImagesRefused)
{
    CCloudLayer layer;
    layer.Add(0, 50, 60, 10, 20, 30, 40, 48, 8, 1.4f, 14.0f, 0.1f, -0.3f, 255);
    layer.Add(2, 55, 55, -5, 7, 9, -11, -1, -1, 2.5f, 6.5f, -0.2f, -0.1f, 238);
    layer.Update(At(123456, 2500));
    const std::vector<uint8_t> image = Bytes(layer);
    ASSERT_EQ(image.size(), layer.SectionSize());
    ASSERT_EQ(image.size(), 4u + 2 * 96);

    CCloudLayer back;
    ASSERT_TRUE(back.LoadSection(image.data(), image.size()));
    EXPECT_EQ(Bytes(back), image);

    ASSERT_TRUE(WriteLandEffectsFile(layer, "land_effects.tmp"));
    CCloudLayer fromFile;
    ASSERT_TRUE(ReadLandEffectsFile(fromFile, "land_effects.tmp"));
    EXPECT_EQ(Bytes(fromFile), image);

    std::vector<uint8_t> truncated(image.begin(), image.end() - 1);
    std::vector<uint8_t> extra = image;
    extra.push_back(0);
    std::vector<uint8_t> negative = image;
    negative[3] = 0x80;
    std::vector<uint8_t> badImage = image;
    badImage[4 + 96] = 3;  // second record names a fourth image
    std::vector<uint8_t> pending = image;  // first record: 2^40 ms not yet stepped
    // The unstepped time sits at offset 72 of a record. Update leaves less than 1,000 there, so a
    // second or more cannot be a state the layer reached by itself.
    pending[4 + 72 + 5] = 1;
    std::vector<uint8_t> huge(4, 0);
    huge[0] = 0x01;
    huge[2] = 0x01;  // 65,537 records claimed
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated", truncated}, {"extra byte", extra},      {"negative count", negative},
        {"image out of range", badImage}, {"count past the bound", huge}, {"no count", {1, 0}},
        {"a second or more not stepped", pending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checking must finish before the list is touched, or a bad second record would leave the
        // first one already replaced.
        EXPECT_FALSE(back.LoadSection(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(Bytes(back), image);
    }
    {
        std::FILE* f = std::fopen(ResolvePath("land_effects.tmp").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(truncated.data(), 1, truncated.size(), f);
        std::fclose(f);
    }
    EXPECT_FALSE(ReadLandEffectsFile(fromFile, "land_effects.tmp"));
    EXPECT_EQ(Bytes(fromFile), image);
    std::remove(ResolvePath("land_effects.tmp").c_str());

    const uint8_t empty[4] = {0, 0, 0, 0};
    ASSERT_TRUE(back.LoadSection(empty, 4));
    EXPECT_TRUE(back.m_Effects.empty());
}

// Every stored field is bounded: a file cannot hand the step a fade or end
// time whose product with 255 overflows, nor the drawing a scale or path end
// that leaves the int range.
TEST(CloudSection, FieldsOutsideWhatTheLayerHoldsAreRefused)
{
    CCloudLayer layer;
    layer.Add(1, 50, 60, 10, 20, 30, 40, 48, 8, 1.4f, 14.0f, 0.1f, -0.3f, 255);
    layer.Update(At(123456, 2500));
    const std::vector<uint8_t> image = Bytes(layer);
    ASSERT_EQ(image.size(), 4u + 96);
    // Offsets count from the start of the record, after the 4-byte count. The value's own type
    // sets how many bytes are overwritten, so a literal needs the width of its field: int64_t for
    // times, int32_t for sizes and positions.
    auto with = [&](size_t offset, auto value) {
        std::vector<uint8_t> b = image;
        std::memcpy(b.data() + 4 + offset, &value, sizeof(value));
        return b;
    };
    // Comparisons with NaN are false, so a check that only looks for too small or too large would
    // let it through; the loader has to refuse it all the same.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"fade length whose step product overflows", with(80, int64_t(1) << 62)},
        {"end time far past any game", with(64, int64_t(1) << 62)},
        {"end time below the no-end mark", with(64, int64_t(-2))},
        {"negative fade length", with(80, int64_t(-5))},
        {"negative start time", with(56, int64_t(-1))},
        {"zero width", with(8, int32_t(0))},
        {"huge height", with(12, int32_t(1) << 20)},
        {"start far off the map", with(16, int32_t(1) << 30)},
        {"end far off the map", with(28, -(int32_t(1) << 30))},
        {"scale below one", with(32, 0.5f)},
        {"huge scale", with(32, 1.0e9f)},
        {"scale not a number", with(32, nan)},
        {"negative progress", with(36, -1.0f)},
        {"progress past the path", with(36, 1.0e7f)},
        {"infinite path", with(40, inf)},
        {"rate not a number", with(44, nan)},
        {"negative rate", with(44, -3.0f)},
        {"start angle not a number", with(48, nan)},
        {"infinite end angle", with(52, -inf)},
    };
    CCloudLayer back;
    ASSERT_TRUE(back.LoadSection(image.data(), image.size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(back.LoadSection(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(Bytes(back), image);
    }
    // The edges of the bounds still load: no end and no fade, a scale of one.
    std::vector<uint8_t> edges = with(64, int64_t(-1));
    // Eight 0xFF bytes are -1 as an int64, the mark for no fade; the -5 above shows that other
    // negative lengths are not taken for it.
    std::memcpy(edges.data() + 4 + 80, "\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    const float one = 1.0f;
    std::memcpy(edges.data() + 4 + 32, &one, 4);
    EXPECT_TRUE(back.LoadSection(edges.data(), edges.size()));
}
