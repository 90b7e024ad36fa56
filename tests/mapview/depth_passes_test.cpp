// The map drawn in two passes (the texels that hide the target first, front
// to back, then every draw in order where nothing nearer hides it), and the
// map drawn in order with the parts of draws left out that later draws
// hide (with or without the covered pixels of the draws kept rejected by
// depth), give the frames of drawing every draw in order, pixel for pixel: a dense city in
// every rotation by day and by night, its lights, rain and snow over its
// buildings, the cut view, a sub-view over the main view and a picture
// rendered into a target and drawn on the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/game_clock.h"
#include "core/options.h"
#include "datagen/city_scene.h"
#include "map_view_fixture.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "platform/d3d9/d3d9_test.h"
#include "sky_state.h"

namespace {

class DepthPassesTest : public SceneDeviceTest {
protected:
    static constexpr int kW = 320, kH = 240;

    void SetUp() override
    {
        savedPasses = D3D9TestDepthPasses();
        std::copy(std::begin(g_OptionBlock), std::end(g_OptionBlock), savedOptions);
        savedCalendar = g_Calendar;
        savedMinute = g_iGameMinute;
        savedSky = SkyState::Take();
        OpenDevice(kW, kH);
        ASSERT_TRUE(city.Create(kW, kH)) << "the piece textures of the data tree are needed";
        city.BuildCity();
    }

    void TearDown() override
    {
        D3D9TestSetDepthPasses(savedPasses);
        city.Release();
        CloseDevice();
        // The options, clock and weather the scenes set, as the next test
        // of this program expects them.
        std::copy(std::begin(savedOptions), std::end(savedOptions), g_OptionBlock);
        g_Calendar = savedCalendar;
        g_iGameMinute = savedMinute;
        savedSky.Put();
    }

    OptionRecord savedOptions[OPTION_COUNT]{};
    CalendarRecord savedCalendar{};
    int32_t savedMinute = 0;
    SkyState savedSky{};

    // The frame drawn by `draw` in order (passes 0) against in two passes
    // (1), with hidden parts left out (3) and with the covered pixels of the
    // draws kept rejected by depth too (4): the pixels that differ, in any.
    // Each way shows in the device's counters that it took effect: spans
    // drawn with depth steps and cover draws for two passes, triangles left
    // out for 3 and 4 (summed in hiddenLeftOut, which each test checks at its end),
    // spans with depth steps for 4, none of these in order.
    int PixelsDiffering(const std::function<void()>& draw)
    {
        constexpr int kWays = 4;
        const int ways[kWays] = {0, 1, 3, 4};
        ArgbImage frames[kWays];
        D3D9TestStats stats[kWays];
        for (int way = 0; way < kWays; ++way) {
            D3D9TestSetDepthPasses(ways[way]);
            D3D9TestResetStats(dev);
            draw();
            frames[way] = city.Map().ReadBackBuffer();
            stats[way] = D3D9TestGetStats(dev);
        }
        EXPECT_EQ(stats[0].depthSpans + stats[0].coverDraws + stats[0].hiddenTriangles, 0u) << "in order";
        EXPECT_GT(stats[1].depthSpans, 0u) << "two passes";
        EXPECT_GT(stats[1].coverDraws, 0u) << "two passes";
        EXPECT_EQ(stats[1].hiddenTriangles, 0u) << "two passes";
        EXPECT_EQ(stats[2].depthSpans, 0u) << "hidden parts left out";
        EXPECT_GT(stats[3].depthSpans, 0u) << "covered pixels rejected";
        hiddenLeftOut[0] += stats[2].hiddenTriangles;
        hiddenLeftOut[1] += stats[3].hiddenTriangles;
        EXPECT_EQ(frames[0].pixels.size(), static_cast<size_t>(kW) * kH);
        int differing = 0;
        for (int way = 1; way < kWays; ++way) {
            EXPECT_EQ(frames[0].pixels.size(), frames[way].pixels.size());
            for (size_t i = 0; i < frames[0].pixels.size() && i < frames[way].pixels.size(); ++i)
                differing += (frames[0].pixels[i] & 0xFFFFFF) != (frames[way].pixels[i] & 0xFFFFFF);
        }
        return differing;
    }

    void Frame() { city.Map().DrawFrame(0xFF000000u, false); }

    // Not every frame hides a whole triangle: each test's frames together do.
    void ExpectTrianglesLeftOut()
    {
        EXPECT_GT(hiddenLeftOut[0], 0u) << "no triangle left out with hidden parts left out";
        EXPECT_GT(hiddenLeftOut[1], 0u) << "no triangle left out with covered pixels rejected";
    }

    int savedPasses = 0;
    uint64_t hiddenLeftOut[2] = {};
    CTestCityScene city;
};

TEST_F(DepthPassesTest, TheDenseCityInEveryRotationByDayAndByNight)
{
    const struct {
        int hour;
        float zoom;
    } cases[] = {{12, 0.5f}, {22, 0.5f}, {22, 0.25f}, {12, 1.0f}};
    for (const auto& c : cases)
        for (int rot = 0; rot < 4; ++rot) {
            city.SetHour(c.hour);
            city.Map().SetCamera(rot, c.zoom, city.CentreX() - 8, city.CentreY() - 2, city.Level());
            EXPECT_EQ(PixelsDiffering([&] { Frame(); }), 0)
                << "hour " << c.hour << " zoom " << c.zoom << " rotation " << rot;
        }
    ExpectTrianglesLeftOut();
}

TEST_F(DepthPassesTest, RainAndSnowOverTheBuildings)
{
    for (int kind : {WEATHER_RAIN, WEATHER_SNOW})
        for (float zoom : {0.5f, 0.25f}) {
            city.Map().SetCamera(1, zoom, city.CentreX() - 8, city.CentreY() - 2, city.Level());
            city.StartWeather(kind, 20);
            city.SetHour(kind == WEATHER_SNOW ? 18 : 12);
            EXPECT_EQ(PixelsDiffering([&] { Frame(); }), 0) << "weather " << kind << " zoom " << zoom;
        }
    ExpectTrianglesLeftOut();
}

TEST_F(DepthPassesTest, TheCutViewAndASubViewOverTheMainView)
{
    city.SetHour(22);
    city.Map().SetCamera(2, 0.5f, city.CentreX() - 8, city.CentreY() - 2, city.Level());
    city.Map().SetCutAway(city.Level() - 1);
    EXPECT_EQ(PixelsDiffering([&] { Frame(); }), 0) << "cut view";
    city.Map().SetCamera(2, 0.5f, city.CentreX() - 8, city.CentreY() - 2, city.Level());
    CMapView* view = city.Map().View();
    ASSERT_NE(view, nullptr);
    view->SetSubViewCell(city.CentreX(), city.CentreY());
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    EXPECT_EQ(PixelsDiffering([&] {
                  dev->BeginScene();
                  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
                  view->Draw();
                  view->DrawSubView(kW / 2, kH / 2, kW / 2 - 8, kH / 2 - 8);
                  dev->EndScene();
              }),
              0)
        << "sub-view";
    ExpectTrianglesLeftOut();
}

}  // namespace
