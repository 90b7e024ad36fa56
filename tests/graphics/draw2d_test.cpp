#include <gtest/gtest.h>

#include <cstring>

#include "graphics/draw2d.h"
#include "graphics/ui_tables.h"
#include "tests/graphics/graphics_test_util.h"

namespace {

class Draw2D : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        SetDraw2DDevice(dev);
        // The device wrapper's default stage states.
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        g_WindowTable[1].m_iSlideX = 0;
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override
    {
        dev->EndScene();
        SetDraw2DDevice(nullptr);
        g_WindowTable[1].m_iSlideX = 0;
        D3D9Fixture::TearDown();
    }
    std::vector<DWORD> Frame()
    {
        D3D9TestFlush(dev);
        return ReadBackBuffer();
    }
    static LitBox Lit(const std::vector<DWORD>& px) { return ::Lit(px, kW, kH); }
};

}  // namespace

TEST_F(Draw2D, FilledRectanglesAreInclusiveAndBlend)
{
    DrawFilledRect(5, 7, 5, 7, 0xFFFFFF, 255);  // one pixel
    auto px = Frame();
    LitBox b = Lit(px);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.x0, 5);
    EXPECT_EQ(b.y0, 7);

    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawFilledRect(10, 4, 19, 8, 0xFF0000, 255);
    DrawFilledRect(10, 4, 19, 8, 0x0000FF, 128);  // half over red
    px = Frame();
    b = Lit(px);
    EXPECT_EQ(b.x0, 10);
    EXPECT_EQ(b.x1, 19);
    EXPECT_EQ(b.y0, 4);
    EXPECT_EQ(b.y1, 8);
    EXPECT_EQ(b.count, 50);
    const DWORD mixed = At(px, 12, 6);
    EXPECT_NEAR(Channel(mixed, 16), 127, 2);
    EXPECT_NEAR(Channel(mixed, 0), 128, 2);

    // Blending is switched off again afterwards.
    DWORD blend = 1;
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, 0u);
}

TEST_F(Draw2D, LinesOutlinesAndTheUiOffset)
{
    DrawLine(2, 3, 20, 3, 0x00FF00, 255);
    auto px = Frame();
    LitBox b = Lit(px);
    EXPECT_EQ(b.y0, 3);
    EXPECT_EQ(b.y1, 3);
    EXPECT_GE(b.x0, 2);
    EXPECT_LE(b.x1, 20);
    EXPECT_GE(b.count, 17);

    // The outline and the UI line slide with the HUD; the plain fill does not.
    struct Case {
        int offset;
    } cases[] = {{0}, {30}};
    for (const Case& c : cases) {
        g_WindowTable[1].m_iSlideX = c.offset;
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawRectOutline(2, 10, 12, 20, 0xFFFFFF, 255);
        b = Lit(Frame());
        EXPECT_EQ(b.x0, 2 + c.offset);
        EXPECT_EQ(b.x1, 12 + c.offset);
        EXPECT_EQ(b.y0, 10);
        EXPECT_EQ(b.y1, 20);
        // Inside stays dark.
        px = Frame();
        EXPECT_EQ(At(px, static_cast<UINT>(7 + c.offset), 15), 0u);

        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawLineUi(1, 30, 5, 30, 0xFFFFFF, 255);
        b = Lit(Frame());
        EXPECT_GE(b.x0, 1 + c.offset);
        EXPECT_LE(b.x1, 5 + c.offset);

        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawFilledRect(3, 3, 4, 4, 0xFFFFFF, 255);
        b = Lit(Frame());
        EXPECT_EQ(b.x0, 3);
    }
}

TEST_F(Draw2D, ClockHandsPointWhereTheTimeSays)
{
    // 3:00: the hour hand points right, the minute hand up.
    DrawClockHands(32, 24, 3, 0);
    auto px = Frame();
    int right = 0, up = 0, left = 0, down = 0;
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            if (At(px, x, y) == 0)
                continue;
            if (static_cast<int>(x) > 36)
                ++right;
            if (static_cast<int>(x) < 28)
                ++left;
            if (static_cast<int>(y) < 20)
                ++up;
            if (static_cast<int>(y) > 28)
                ++down;
        }
    EXPECT_GT(right, 5);
    EXPECT_GT(up, 5);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(down, 0);
    const LitBox b = Lit(px);
    EXPECT_LE(b.x1, 32 + 12 + 1);
    EXPECT_GE(b.y0, 24 - 15);
}

TEST_F(Draw2D, PanelsStayInsideTheirBox)
{
    // Grid and hatch fill the box and restore the viewport.
    D3DVIEWPORT9 before{};
    dev->GetViewport(&before);
    DrawGridBackground16(8, 8, 40, 30, 5, 4, 255);
    DrawHatchedPanel(8, 8, 40, 30, 255, -50, 77);
    D3DVIEWPORT9 after{};
    dev->GetViewport(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    const LitBox b = Lit(Frame());
    EXPECT_EQ(b.x0, 8);
    EXPECT_EQ(b.y0, 8);
    EXPECT_EQ(b.x1, 47);
    EXPECT_EQ(b.y1, 37);
    // Cell size 0 and an empty box draw nothing rather than dividing by 0.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawGridBackground(0, 8, 8, 40, 30, 3, 2, 255);
    DrawHatchedPanel(8, 8, 0, 0, 255, 0, 0);
    EXPECT_EQ(Lit(Frame()).count, 0);
}

// The second family: an outline closed on all four sides with a dark
// inside, and a texture at its own size times the scale with its texels
// on whole pixels (left half red, right half blue).
TEST_F(Draw2D, SecondFamilyOutlinesAndScaledTexturesCoverTheirBoxes)
{
    DrawRectOutline2D(4, 6, 0, 20, 10, 0xFFFFFFFFu);
    auto px = Frame();
    const LitBox outline = Lit(px);
    EXPECT_EQ(outline.x0, 4);
    EXPECT_EQ(outline.y0, 6);
    EXPECT_EQ(outline.x1, 24);
    EXPECT_EQ(outline.y1, 16);
    for (auto [x, y] : {std::pair{14, 6}, {14, 16}, {4, 11}, {24, 11}})
        EXPECT_NE(At(px, x, y), 0u) << x << "," << y;
    EXPECT_EQ(At(px, 14, 11), 0u);

    IDirect3DTexture9* tex8x4 =
        ArgbTexture(dev, 8, 4, 1, [](UINT, UINT x, UINT) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
    IDirect3DTexture9* tex4x2 =
        ArgbTexture(dev, 4, 2, 1, [](UINT, UINT x, UINT) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
    struct Case {
        IDirect3DTexture9* texture;
        float x, y, scale;
        int x0, y0, x1, y1;  // the lit box; x1 < x0: nothing drawn
        DWORD left, right;   // the leftmost and rightmost column's colour
    } cases[] = {
        {tex8x4, 10, 8, 1.0f, 10, 8, 17, 11, 0xFF0000, 0x0000FF},
        {tex4x2, 10, 8, 3.0f, 10, 8, 21, 13, 0xFF0000, 0x0000FF},
        {tex8x4, 30, 20, 0.5f, 30, 20, 33, 21, 0xFF0000, 0x0000FF},
        {tex4x2, 2, 30, 4.0f, 2, 30, 17, 37, 0xFF0000, 0x0000FF},
        {nullptr, 10, 8, 1.0f, 0, 0, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " x" << c.scale);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawTextureScaled2D(c.x, c.y, 0, c.scale, 0xFFFFFFFFu, c.texture);
        px = Frame();
        if (c.x1 < c.x0) {
            EXPECT_EQ(Lit(px).count, 0);
            continue;
        }
        const LitBox b = Lit(px);
        EXPECT_EQ(b.x0, c.x0);
        EXPECT_EQ(b.y0, c.y0);
        EXPECT_EQ(b.x1, c.x1);
        EXPECT_EQ(b.y1, c.y1);
        EXPECT_EQ(b.count, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
        EXPECT_EQ(At(px, c.x0, c.y0), c.left);
        EXPECT_EQ(At(px, c.x1, c.y1), c.right);
    }
    tex8x4->Release();
    tex4x2->Release();
}

TEST_F(Draw2D, BarGraphScalesAndSurvivesAnEmptyArea)
{
    struct Case {
        int64_t bottom, top;
        int height;
        int64_t smallest, largest, want;
    } cases[] = {
        {0, 300000, 100, 1, 0, 5000},      // needs 3,000 a pixel: drawn at 5,000
        {0, 500000, 100, 1, 0, 5000},      // exactly 5,000 stays
        {0, 500001, 100, 1, 0, 5000},
        {0, 600000, 100, 1, 0, 10000},
        {0, 50, 100, 1, 0, 1},             // less than one a pixel
        {0, 50, 100, 7, 0, 10},            // the smallest step first
        {0, 600000, 100, 1, 2000, 2000},   // the largest step last
        {-100, 100, 20, 1, 0, 10},
        {0, 0, 0, 1, 0, 0},                // no height: no scale
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarGraphValuePerPixel(c.bottom, c.top, c.height, c.smallest, c.largest), c.want)
            << c.top << "/" << c.height;

    const int64_t series[4] = {100, 200, -50, 0};
    BarGraph64 g{};
    g.x = 4;
    g.y = 4;
    g.areaLeft = 0;
    g.areaTop = 0;
    g.areaWidth = 40;
    g.areaHeight = 30;
    g.clipWidth = 55;
    g.clipHeight = 39;
    g.series = series;
    g.count = 4;
    g.highlight = -1;
    g.bottom = -100;
    g.top = 200;
    g.smallestStep = 1;
    g.alpha = 255;
    DrawBarGraph64(g);
    auto px = Frame();
    // Zero row: 4 + 30 + (30 * -100) / 300 = 24. Slot 0 shows element 3 (0),
    // slot 1 element 2 (negative, red below), slot 2 element 1 (200: 20 px).
    EXPECT_EQ(Channel(At(px, 16, 26), 16), 0xC1);  // red bar under the zero row
    EXPECT_EQ(At(px, 26, 10), 0x4B799Eu);           // tallest bar
    EXPECT_EQ(At(px, 26, 3), 0u);                    // above it
    g.areaHeight = 0;
    DrawBarGraph64(g);  // must not divide by zero
    g.areaHeight = 30;
    g.count = 0;
    DrawBarGraph64(g);
}

TEST(Draw2DMeasure, TextLinesFollowTheUiFontPitch)
{
    struct Case {
        const char* text;
        int width, lines;
    } cases[] = {
        {"abc", 21, 1},
        {"\x93\x8C\x8B\x9E", 24, 1},            // double-byte: 6 a byte
        {"ab\x93\x8C", 24, 1},                    // mixed line: 6 a byte
        {"abc\nab\x93\x8C" "cd", 36, 2},
        {"abc\n", 21, 2},                         // the empty part after the last feed counts
        {"", 0, 1},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nthe rest is ignored", 14, 10},
    };
    for (const Case& c : cases) {
        int w = -1, n = -1;
        MeasureTextLines(c.text, &w, &n);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(n, c.lines) << c.text;
    }
    std::string longText(500, 'x');
    int w = 99, n = 98;
    MeasureTextLines(longText.c_str(), &w, &n);
    EXPECT_EQ(w, 99);
    EXPECT_EQ(n, 98);
}

TEST(Draw2DClip, PartRectanglesAreClipped)
{
    UiPart& p = g_UiParts[500];
    struct Case {
        int clip[4];
        int in[4];
        int out[4];
    } cases[] = {
        {{0, 0, 0, 0}, {10, 10, 50, 50}, {10, 10, 50, 50}},          // width 0: no clipping
        {{20, 0, 100, 30}, {10, 10, 50, 50}, {20, 10, 50, 29}},
        {{100, 100, 10, 10}, {10, 10, 50, 50}, {0, 0, 0, 0}},         // nothing left
    };
    for (const Case& c : cases) {
        SetUiClipRect(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        p.m_iLeft = c.in[0];
        p.m_iTop = c.in[1];
        p.m_iRight = c.in[2];
        p.m_iBottom = c.in[3];
        ClipWindowRect(500);
        EXPECT_EQ(p.m_iLeft, c.out[0]);
        EXPECT_EQ(p.m_iTop, c.out[1]);
        EXPECT_EQ(p.m_iRight, c.out[2]);
        EXPECT_EQ(p.m_iBottom, c.out[3]);
    }
    ResetUiClipRect();
    ClipWindowRect(-1);
    ClipWindowRect(UI_PART_COUNT);
    p = UiPart{};
}

TEST(Draw2DSeries, RunningExtremesKeepTheirSlots)
{
    int64_t s[5] = {5, -3, 9, 0, 0};  // three values, then the running max and min
    EXPECT_EQ(UpdateSeriesMax64(s, 3), 9);
    EXPECT_EQ(UpdateSeriesMin64(s, 3), -3);
    s[2] = 4;
    s[1] = -1;
    EXPECT_EQ(UpdateSeriesMax64(s, 3), 9);   // the running maximum stays
    EXPECT_EQ(UpdateSeriesMin64(s, 3), -3);
    int64_t neg[4] = {-5, -7, 0, 0};
    EXPECT_EQ(UpdateSeriesMax64(neg, 2), 0);  // at least 0
    EXPECT_EQ(UpdateSeriesMin64(neg, 2), -7);
}
