// Road traffic drawing on a device: a vehicle part shows the sprite of its
// sheet in the square over its cell, with the night mask added under the
// night light; a junction shows its post and the lamps of the phase.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/engine.h"
#include "graphics/time_of_day.h"
#include "platform/d3d9_test_util.h"
#include "sim/road_traffic.h"
#include "sim/road_vehicles.h"

namespace {

// Sheets whose sprite s is one flat colour: red by texture, green 4 x s,
// blue 0x80; the car night mask a flat grey 0x40; the lights red 8 x s on
// green and blue 0x10.
DWORD SheetTexel(int texture, UINT x, UINT y)
{
    const DWORD s = (y / 64) * 8 + x / 64;
    if (texture == 5)
        return 0xFF404040u;
    if (texture == 6)
        return 0xFF001010u | (8 * s) << 16;
    return 0xFF000080u | DWORD(40 * texture + 20) << 16 | (4 * s) << 8;
}

class RoadTrafficPixelTest : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        savedColour = g_pTimeOfDayColour;
        g_pTimeOfDayColour = nullptr;
        traffic = std::make_unique<CRoadTraffic>();
        traffic->m_pDevice = dev;
        for (int t = 0; t < ROAD_TEXTURE_COUNT; ++t) {
            const UINT h = t == 6 ? 128 : 512;
            traffic->m_apTexture[t] = ArgbTexture(dev, 512, h, 1, [t](UINT, UINT x, UINT y) { return SheetTexel(t, x, y); });
        }
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    }
    void TearDown() override
    {
        traffic.reset();  // releases the textures before the device goes
        g_pTimeOfDayColour = savedColour;
        D3D9Fixture::TearDown();
    }
    // One frame of cell (4, 4) drawn with its square over the whole target.
    DWORD DrawCell(uint8_t crossingState = 52)
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev->BeginScene();
        traffic->DrawRoadCell(4, 4, 0, 0, 19, crossingState, 1.0f);
        dev->EndScene();
        return At(ReadBackBuffer(), 32, 24);
    }
    // A link of a car of `sheet` heading east at `step` in cell (4, 4).
    void PutCar(int sheet, int step, int steps = 6)
    {
        RoadLink& l = traffic->m_StationCars[0]->m_aLink[0];
        l = RoadLink{};
        l.m_byStep = int8_t(step);
        l.m_bySteps = int8_t(steps);
        l.m_byHeading = l.m_byExitHeading = ROAD_EAST;
        l.m_iSheet = sheet;
        l.m_sX = l.m_sY = 4;
        l.m_pVehicle = traffic->m_StationCars[0];
        traffic->LinkAtTail(&l);
    }
    static void ExpectNear(DWORD got, int r, int g, int b)
    {
        EXPECT_NEAR(int((got >> 16) & 255), r, 2) << std::hex << got;
        EXPECT_NEAR(int((got >> 8) & 255), g, 2) << std::hex << got;
        EXPECT_NEAR(int(got & 255), b, 2) << std::hex << got;
    }

    CTimeOfDayColour* savedColour = nullptr;
    std::unique_ptr<CRoadTraffic> traffic;
};

TEST_F(RoadTrafficPixelTest, AVehiclePartShowsItsSpriteOfItsSheet)
{
    traffic->SetRoadCell(4, 4, 0, ROAD_STRAIGHT, 1);
    PutCar(2, 2);  // sprite 0
    ExpectNear(DrawCell(), 100, 0, 0x80);
    traffic->Unlink(&traffic->m_StationCars[0]->m_aLink[0]);
    PutCar(3, 5);  // sprite 3 of the other car sheet
    ExpectNear(DrawCell(), 140, 12, 0x80);
    traffic->Unlink(&traffic->m_StationCars[0]->m_aLink[0]);
    PutCar(3, 6);  // has run its steps
    ExpectNear(DrawCell(), 0, 0, 0);
}

TEST_F(RoadTrafficPixelTest, UnderTheNightLightTheMaskIsAddedAtTheBlendValue)
{
    CTimeOfDayColour night;
    night.m_colColour = 0xFF808080u;
    night.m_byBlend = 200;
    g_pTimeOfDayColour = &night;
    traffic->SetRoadCell(4, 4, 0, ROAD_STRAIGHT, 1);
    PutCar(2, 2);
    // 100 and 0x80 at half light, plus 0x40 x 200 / 255.
    ExpectNear(DrawCell(), 50 + 50, 50, 64 + 50);
    g_pTimeOfDayColour = nullptr;
}

TEST_F(RoadTrafficPixelTest, AJunctionShowsItsPostAndTheLampsOfThePhase)
{
    traffic->SetRoadCell(4, 4, 0, ROAD_CROSSROADS, 0);
    // Post 14 (red 112), then lamp 9 (north phase on at view rotation 0,
    // red 72) added at 128 by day.
    ExpectNear(DrawCell(), 112 + 72 * 128 / 255, 16 + 16 * 128 / 255, 16 + 16 * 128 / 255);
    traffic->FlipPhases();  // lamp 8, red 64
    ExpectNear(DrawCell(), 112 + 64 * 128 / 255, 16 + 16 * 128 / 255, 16 + 16 * 128 / 255);
    // Straight roads have no light.
    traffic->SetRoadCell(4, 4, 0, ROAD_STRAIGHT, 0);
    ExpectNear(DrawCell(), 0, 0, 0);
}

TEST_F(RoadTrafficPixelTest, ALevelCrossingTakesTheStateTheMapDrawerGives)
{
    traffic->SetRoadCell(4, 4, 0, 52, 0);
    DrawCell(54);
    EXPECT_EQ(traffic->GetCell(0, 4, 4)->m_byCrossingState, 54);
    traffic->SetRoadCell(5, 4, 0, ROAD_STRAIGHT, 1);
    traffic->DrawRoadCell(5, 4, 0, 0, 19, 54, 1.0f);
    EXPECT_EQ(traffic->GetCell(0, 5, 4)->m_byCrossingState, 0);
}

}  // namespace
