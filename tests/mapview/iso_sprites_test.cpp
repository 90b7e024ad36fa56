#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "platform/d3d9_test_util.h"
#include "support/put_back.h"
#include "tests/mapview/recording_device.h"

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

// The three position flags: 64 x 64 quads tinted yellow, blue and red, at
// the cell, then points a and b (in 1/32 cell), each standing on its page
// point raised by 19 pixels and the level's height, all scaled by the zoom.
TEST_F(IsoSpriteDrawTest, PositionFlagsAreThreeTintedQuads)
{
    CIsoView iso;
    const PutBack keepIso = SetForScope(g_IsoView, &iso);
    RecordingDevice recorder;
    wrapper.m_pDevice = &recorder;
    PositionFlagRecord flags{};
    flags.cellX = 10, flags.cellY = 20, flags.level = 3;
    flags.aX = 10 * 32, flags.aY = 20 * 32;  // the cell's own corner
    flags.bX = 11 * 32, flags.bY = 20 * 32;  // one cell further along x

    // Rotation 0 at zoom 1: page (38x - 25y + 6374, 19x + 25y), less the
    // scroll, raised by 19 + 3 x 33.
    iso.SetScroll(100, 50);
    DrawPositionFlags(flags, white);
    ASSERT_EQ(recorder.draws.size(), 3u);
    const D3DCOLOR colours[3] = {0xB0FFFF00u, 0xB00000FFu, 0xB0FF8080u};
    const float expected[3][2] = {{38 * 10 - 25 * 20 + 6374 - 100, 19 * 10 + 25 * 20 - 50 - 19 - 99},
                                  {38 * 10 - 25 * 20 + 6374 - 100, 19 * 10 + 25 * 20 - 50 - 19 - 99},
                                  {38 * 11 - 25 * 20 + 6374 - 100, 19 * 11 + 25 * 20 - 50 - 19 - 99}};
    for (int i = 0; i < 3; ++i) {
        const RecordedDraw& d = recorder.draws[size_t(i)];
        ASSERT_EQ(d.vertices.size(), 4u) << i;
        EXPECT_EQ(d.vertices[0].colour, colours[i]) << i;
        EXPECT_EQ(d.texture, white) << i;
        EXPECT_FLOAT_EQ(d.Left(), expected[i][0]) << i;
        EXPECT_FLOAT_EQ(d.Top(), expected[i][1]) << i;
        float right = d.Left(), bottom = d.Top();
        for (const RecordedVertex& v : d.vertices)
            right = std::max(right, v.x), bottom = std::max(bottom, v.y);
        EXPECT_FLOAT_EQ(right - d.Left(), 64.0f) << i;
        EXPECT_FLOAT_EQ(bottom - d.Top(), 64.0f) << i;
    }

    // Rotation 2 at zoom 0.5: half-size quads; a still on the cell, b one
    // cell step of that rotation away; the rise halves as well.
    recorder.Clear();
    iso.SetRotation(2);
    iso.SetZoom(0.5f);
    iso.SetScroll(0, 0);
    DrawPositionFlags(flags, white);
    ASSERT_EQ(recorder.draws.size(), 3u);
    const RecordedDraw& cell = recorder.draws[0];
    EXPECT_FLOAT_EQ(cell.Left(), float(iso.ProjectX(2, 10.0f, 20.0f)));
    EXPECT_FLOAT_EQ(cell.Top(), float(iso.ProjectY(2, 10.0f, 20.0f)) - 9.5f - 49.0f);
    EXPECT_FLOAT_EQ(recorder.draws[1].Left(), cell.Left());
    EXPECT_FLOAT_EQ(recorder.draws[1].Top(), cell.Top());
    EXPECT_NEAR(recorder.draws[2].Left() - cell.Left(), -19.0f, 1.0f);  // -38 / 2 in rotation 2, whole pixels
    EXPECT_NEAR(recorder.draws[2].Top() - cell.Top(), -9.5f, 1.0f);
    EXPECT_FLOAT_EQ(recorder.draws[2].vertices[3].x - recorder.draws[2].vertices[0].x, 32.0f);
    DWORD blending = 1;
    recorder.GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, 0u) << "alpha blending is off after the quads";

    // Without the isometric view nothing is drawn.
    recorder.Clear();
    g_IsoView = nullptr;
    DrawPositionFlags(flags, white);
    EXPECT_TRUE(recorder.draws.empty());
    wrapper.m_pDevice = dev;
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
