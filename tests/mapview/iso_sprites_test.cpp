#include <gtest/gtest.h>

#include <functional>

#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "platform/d3d9_test_util.h"

TEST(IsoNightGlow, BrightnessByClockTime)
{
    struct Case {
        int hour, minute, brightness;
    };
    const Case cases[] = {
        {18, 59, -1}, {19, 0, 0}, {19, 1, 17}, {19, 14, 238}, {19, 15, 255}, {23, 49, 255},
        {19, 50, 226}, {0, 59, 1},  {4, 55, 101}, {5, 0, -1},   {12, 30, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NightGlowBrightness(c.hour, c.minute), c.brightness) << c.hour << ":" << c.minute;
}

namespace {

// The sprite quads drawn through the engine's device wrapper on a white
// texture bound to stage 0.
class IsoSpriteDrawTest : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        savedDevice = g_pD3DDevice;
        savedTable = g_PieceTypeTable;
        wrapper.m_pDevice = dev;
        g_pD3DDevice = &wrapper;
        g_PieceTypeTable = nullptr;
        ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white, nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(white->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFFFFFFu;
        white->UnlockRect(0);
        dev->SetTexture(0, white);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    void TearDown() override
    {
        dev->SetTexture(0, nullptr);
        white->Release();
        wrapper.m_pDevice = nullptr;
        g_pD3DDevice = savedDevice;
        g_PieceTypeTable = savedTable;
        D3D9Fixture::TearDown();
    }

    void Frame(DWORD clear, const std::function<void()>& draw)
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        dev->BeginScene();
        draw();
        dev->EndScene();
        px = ReadBackBuffer();
    }

    CD3DDevice wrapper;
    CD3DDevice* savedDevice = nullptr;
    CPieceTypeTable* savedTable = nullptr;
    IDirect3DTexture9* white = nullptr;
    std::vector<DWORD> px;
};

}  // namespace

TEST_F(IsoSpriteDrawTest, TintedQuadsByKind)
{
    Frame(0xFF000000u, [&] { DrawTintedQuad(6, white, 9.5f, 9.5f, 8, 4, 2.0f); });
    EXPECT_EQ(At(px, 12, 12), 0xFFFFFFu);
    EXPECT_EQ(At(px, 24, 16), 0xFFFFFFu);  // 16 x 8 pixels from (10, 10)
    EXPECT_EQ(At(px, 27, 12), 0x000000u);
    EXPECT_EQ(At(px, 12, 19), 0x000000u);
    // Kind 2 is a translucent shadow (alpha 0xB0) over white.
    Frame(0xFFFFFFFFu, [&] { DrawTintedQuad(2, white, 9.5f, 9.5f, 8, 8, 1.0f); });
    EXPECT_NEAR(Channel(At(px, 12, 12), 0), 255 - 0xB0, 2);
    EXPECT_EQ(At(px, 30, 30), 0xFFFFFFu);
    DWORD blend = 1;
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, 0u);
}

TEST_F(IsoSpriteDrawTest, NightGlowFollowsTheClock)
{
    const CalendarRecord savedCalendar = g_Calendar;
    const int32_t savedMinute = g_iGameMinute;
    g_Calendar.hour = 19;
    g_iGameMinute = 50;
    Frame(0xFF101010u, [&] { DrawNightGlow(3.5f, 3.5f, 1.0f); });
    EXPECT_EQ(At(px, 6, 6), 0xF2F2F2u) << "226 added to 16";
    EXPECT_EQ(At(px, 13, 6), 0x101010u);
    DWORD src = 0;
    dev->GetRenderState(D3DRS_SRCBLEND, &src);
    EXPECT_EQ(src, DWORD(D3DBLEND_SRCALPHA));

    g_Calendar.hour = 18;
    g_iGameMinute = 59;
    Frame(0xFF101010u, [&] { DrawNightGlow(3.5f, 3.5f, 1.0f); });
    EXPECT_EQ(At(px, 6, 6), 0x101010u);

    // The structure's points for rotation 2 (delta 2 from rotation 0) at a
    // quarter scale: (-14, 10) lands at (x + 3, y - 68), (36, 15) at
    // (x - 9, y - 69), each a 2 x 2 glow.
    CIsoView iso;
    CIsoView* savedIso = g_IsoView;
    g_IsoView = &iso;
    g_Calendar.hour = 22;
    g_iGameMinute = 30;
    Frame(0xFF000000u, [&] { DrawStructureNightLights(2, 20.5f, 100.5f, 0.25f); });
    EXPECT_EQ(At(px, 24, 33), 0xFFFFFFu);
    EXPECT_EQ(At(px, 12, 32), 0xFFFFFFu);
    EXPECT_EQ(At(px, 23, 32), 0x000000u);
    EXPECT_EQ(At(px, 40, 40), 0x000000u);
    g_IsoView = savedIso;
    g_Calendar = savedCalendar;
    g_iGameMinute = savedMinute;
}
