// Render-target holders, aspect fitting and the scaled capture of the back
// buffer, read back from the device.
#include <gtest/gtest.h>

#include "graphics/render_target.h"
#include "graphics_test_util.h"
#include "picture_file.h"

TEST(FitRectKeepAspect, FitsWithAnEvenLeftover)
{
    const struct {
        SIZE source, destination, fitted;
    } cases[] = {
        {{800, 600}, {128, 96}, {128, 96}},    // same aspect, the float ratio rounding aside
        {{800, 500}, {128, 96}, {128, 80}},    // leftover 16
        {{1000, 600}, {130, 100}, {130, 78}},  // 78 from truncation, leftover 22
        {{600, 800}, {128, 96}, {72, 96}},     // tall source, leftover 56
        {{100, 100}, {101, 50}, {51, 50}},     // odd leftover 51 grows the side by one
        {{100, 100}, {52, 50}, {52, 50}},      // leftover below 3 is given up
        {{64, 48}, {32, 24}, {32, 24}},
    };
    for (const auto& c : cases) {
        SIZE out{-1, -1};
        ASSERT_TRUE(FitRectKeepAspect(c.source, c.destination, &out));
        EXPECT_EQ(out.cx, c.fitted.cx) << c.source.cx << "x" << c.source.cy;
        EXPECT_EQ(out.cy, c.fitted.cy) << c.source.cx << "x" << c.source.cy;
    }
    SIZE out{};
    EXPECT_FALSE(FitRectKeepAspect({0, 10}, {10, 10}, &out));
    EXPECT_FALSE(FitRectKeepAspect({10, 10}, {10, -1}, &out));
    EXPECT_FALSE(FitRectKeepAspect({10, 10}, {10, 10}, nullptr));
}

namespace {

class CaptureTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        g_hMainFrameWnd = hwnd;
    }
    void TearDown() override
    {
        capture.Release();
        g_hMainFrameWnd = nullptr;
        GraphicsFixture::TearDown();
    }

    // Left half red, right half blue, a green band over the top eighth.
    void PaintKnownFrame()
    {
        const D3DRECT left{0, 0, kW / 2, kH}, right{kW / 2, 0, kW, kH}, top{0, 0, kW, kH / 8};
        dev->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        dev->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        dev->Clear(1, &top, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    }

    CScaledCapture capture;
};

}  // namespace

TEST_F(CaptureTest, OneEighthCaptureOfAKnownFrameAndItsWayBack)
{
    const SIZE box{32, 32};
    EXPECT_FALSE(CopyToScaledTarget(&capture, box, POINT{0, 0}));
    ASSERT_TRUE(capture.Create(0.125f));
    EXPECT_EQ(capture.m_Target.m_iWidth, kW / 8);
    EXPECT_EQ(capture.m_Target.m_iHeight, kH / 8);
    EXPECT_EQ(capture.m_Filter, static_cast<DWORD>(D3DTEXF_LINEAR));
    // Nothing captured yet: nothing to draw.
    EXPECT_FALSE(CopyToScaledTarget(&capture, box, POINT{0, 0}));

    PaintKnownFrame();
    ASSERT_TRUE(CaptureScaledBackBuffer(&capture));
    EXPECT_EQ(capture.m_iContentWidth, 8);
    EXPECT_EQ(capture.m_iContentHeight, 6);
    const std::vector<DWORD> small = ReadTarget(capture.m_Target.m_pSurface);
    SavePictureForViewing("capture", small, 8, 6);
    EXPECT_EQ(At(small, 0, 0, 8), 0x00FF00u);
    EXPECT_EQ(At(small, 1, 3, 8), 0xFF0000u);
    EXPECT_EQ(At(small, 3, 5, 8), 0xFF0000u);
    EXPECT_EQ(At(small, 4, 5, 8), 0x0000FFu);
    EXPECT_EQ(At(small, 7, 2, 8), 0x0000FFu);

    // Drawn back into a 32 x 32 box at (10, 8): fitted to 32 x 24, moved
    // down by 4 to sit in the middle.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_TRUE(CopyToScaledTarget(&capture, box, POINT{10, 8}));
    const std::vector<DWORD> back = ReadBackBuffer();
    SavePictureForViewing("capture_back", back, kW, kH);
    EXPECT_EQ(At(back, 20, 11), 0x000000u);  // above the picture
    EXPECT_EQ(At(back, 20, 12), 0x00FF00u);
    EXPECT_EQ(At(back, 12, 25), 0xFF0000u);
    EXPECT_EQ(At(back, 40, 25), 0x0000FFu);
    EXPECT_EQ(At(back, 20, 35), 0xFF0000u);
    EXPECT_EQ(At(back, 20, 36), 0x000000u);  // below it
    EXPECT_EQ(At(back, 9, 25), 0x000000u);
    EXPECT_EQ(At(back, 42, 25), 0x000000u);

    // A failed capture drops the content: nothing stale is drawn.
    g_hMainFrameWnd = nullptr;
    CD3DDevice* wrapperWas = g_pD3DDevice;
    g_pD3DDevice = nullptr;
    EXPECT_FALSE(CaptureScaledBackBuffer(&capture));
    g_pD3DDevice = wrapperWas;
    EXPECT_FALSE(CopyToScaledTarget(&capture, box, POINT{0, 0}));
}

TEST_F(CaptureTest, SidesNeverFallBelowOneAndBadScalesAreRefused)
{
    EXPECT_FALSE(capture.Create(0.0f));
    EXPECT_FALSE(capture.Create(-1.0f));
    EXPECT_FALSE(capture.HasTexture());
    ASSERT_TRUE(capture.Create(0.01f));
    EXPECT_EQ(capture.m_Target.m_iWidth, 1);
    EXPECT_EQ(capture.m_Target.m_iHeight, 1);
    EXPECT_TRUE(capture.HasTexture());
    capture.Release();
    capture.Release();  // twice is harmless
    EXPECT_FALSE(capture.HasTexture());
    EXPECT_EQ(capture.m_Target.m_pDevice, nullptr);
}

TEST_F(GraphicsFixture, RenderTextureHolderTakesTheBackBufferDefaultsAndCopiesBothWays)
{
    CRenderTarget rt;
    IDirect3DTexture9* tex = nullptr;
    EXPECT_FALSE(rt.GetTexture(&tex));
    EXPECT_FALSE(rt.CopyIn(nullptr, nullptr, nullptr, D3DTEXF_POINT));
    ASSERT_TRUE(CreateRenderTexture(dev, &rt, 0, 16, 0));
    EXPECT_EQ(rt.m_iWidth, static_cast<int32_t>(kW));
    EXPECT_EQ(rt.m_iHeight, 16);
    EXPECT_EQ(rt.m_Format, static_cast<DWORD>(D3DFMT_X8R8G8B8));
    ASSERT_TRUE(rt.GetTexture(&tex));
    IDirect3DSurface9* surface = nullptr;
    ASSERT_TRUE(rt.GetSurface(&surface));
    EXPECT_EQ(surface, rt.m_pSurface);
    surface->Release();
    tex->Release();

    // Back buffer rows 0..15 into the holder, then the holder into another
    // texture's level 0 and, halved, back into the back buffer.
    const D3DRECT band{0, 0, kW, 16};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->Clear(1, &band, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
    const RECT source{0, 0, static_cast<LONG>(kW), 16};
    ASSERT_TRUE(rt.CopyIn(nullptr, &source, nullptr, D3DTEXF_POINT));
    CRenderTarget other;
    ASSERT_TRUE(CreateRenderTexture(dev, &other, 8, 8, D3DFMT_X8R8G8B8));
    ASSERT_TRUE(rt.CopyOutToTexture(other.m_pTexture, nullptr, nullptr, D3DTEXF_POINT));
    EXPECT_EQ(At(ReadTarget(other.m_pSurface), 3, 3, 8), 0x336699u);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const RECT dest{0, 30, static_cast<LONG>(kW) / 2, 38};
    ASSERT_TRUE(rt.CopyOut(nullptr, nullptr, &dest, D3DTEXF_POINT));
    const std::vector<DWORD> bb = ReadBackBuffer();
    EXPECT_EQ(At(bb, 5, 33), 0x336699u);
    EXPECT_EQ(At(bb, 40, 33), 0x000000u);
    EXPECT_EQ(At(bb, 5, 10), 0x000000u);
    // A rectangle outside the holder fails and leaves the holder as it is.
    const RECT outside{0, 0, static_cast<LONG>(kW) + 1, 16};
    EXPECT_FALSE(rt.CopyOut(nullptr, &outside, nullptr, D3DTEXF_POINT));
    EXPECT_NE(rt.m_pTexture, nullptr);
    other.Release();
    rt.Release();
    rt.Release();
    EXPECT_EQ(rt.m_pTexture, nullptr);
}
