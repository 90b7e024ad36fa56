// The cloud quads over the main view: fade by zoom, parallax scrolling,
// turning, path position and colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/options.h"
#include "map_view_fixture.h"
#include "mapview/cloud_overlay.h"
#include "world/land.h"

namespace {

LandEffectRecord Cloud(float scale)
{
    LandEffectRecord r;
    std::memset(&r, 0, sizeof r);
    r.image = 1;
    r.width = 40;
    r.height = 30;
    r.startX = 100;
    r.startY = 90;
    r.endX = 120;
    r.endY = 90;
    r.scale = scale;
    r.pathLength = 100.0f;
    r.fadeAlpha = 255;
    r.opacity = 255;
    return r;
}

CloudViewState View(int scrollX, int scrollY, float zoom = 1.0f, int rotation = 0)
{
    return CloudViewState{rotation, zoom, 0, 0, scrollX, scrollY, 0x00000000};
}

TEST(CloudOverlay, FadeFactorByZoom)
{
    const struct {
        float zoom, fade;
    } cases[] = {{0.25f, 1.0f}, {1.0f, 1.0f}, {1.25f, 1.0f}, {2.0f, 0.625f}, {1.6f, 0.78125f}, {10.0f, 0.2f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CloudFadeFactor(c.zoom), c.fade) << c.zoom;
}

TEST(CloudOverlay, ACloudMovesByTheScrollOverItsScale)
{
    for (float scale : {1.0f, 2.0f, 4.0f}) {
        const LandEffectRecord cloud = Cloud(scale);
        CloudVertex a[4], b[4];
        ASSERT_TRUE(BuildCloudQuad(cloud, View(0, 0), a));
        ASSERT_TRUE(BuildCloudQuad(cloud, View(400, 200), b));
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(b[i].x - a[i].x, -400.0f / scale, 1e-3) << scale;
            EXPECT_NEAR(b[i].y - a[i].y, -200.0f / scale, 1e-3) << scale;
        }
    }
}

TEST(CloudOverlay, AScaleOneCloudSitsOnItsMapPosition)
{
    LandEffectRecord cloud = Cloud(1.0f);
    cloud.startAngle = cloud.endAngle = 0.0f;
    CloudVertex q[4];
    ASSERT_TRUE(BuildCloudQuad(cloud, View(1000, 500, 0.5f), q));
    // Footprint corner (0, 0) at the page position of view cell (100, 90),
    // zoomed, minus the scroll; the layer is not shifted at scale 1.
    const float px = 38.0f * 100 - 25.0f * 90 + 6374 + 26, py = 19.0f * 100 + 25.0f * 90;
    EXPECT_NEAR(q[0].x, px * 0.5f - 1000.0f, 1e-2);
    EXPECT_NEAR(q[0].y, py * 0.5f - 500.0f, 1e-2);
    // Corner (w, h) of the footprint.
    EXPECT_NEAR(q[3].x, (px + 38.0f * 40 - 25.0f * 30) * 0.5f - 1000.0f, 1e-2);
    EXPECT_NEAR(q[3].y, (py + 19.0f * 40 + 25.0f * 30) * 0.5f - 500.0f, 1e-2);
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].u, uv[i][0]);
        EXPECT_EQ(q[i].v, uv[i][1]);
        EXPECT_EQ(q[i].rhw, 1.0f);
    }
}

TEST(CloudOverlay, ProgressMovesAlongThePathAndTurnsTheQuad)
{
    LandEffectRecord cloud = Cloud(1.0f);
    cloud.startAngle = 0.0f;
    cloud.endAngle = 1.0f;
    CloudVertex start[4], half[4];
    ASSERT_TRUE(BuildCloudQuad(cloud, View(0, 0), start));
    cloud.progress = 50.0f;
    ASSERT_TRUE(BuildCloudQuad(cloud, View(0, 0), half));
    // Half way: the centre moved by half of the 20-cell path along x.
    const float cx0 = (start[0].x + start[3].x) / 2, cx1 = (half[0].x + half[3].x) / 2;
    const float cy0 = (start[0].y + start[3].y) / 2, cy1 = (half[0].y + half[3].y) / 2;
    EXPECT_NEAR(cx1 - cx0, 38.0f * 10, 1e-2);
    EXPECT_NEAR(cy1 - cy0, 19.0f * 10, 1e-2);
    // Turned by half a radian: the corners are no longer where the unturned
    // footprint has them relative to the centre.
    EXPECT_GT(std::fabs((half[1].x - cx1) - (start[1].x - cx0)), 1.0f);
    // A limit of 0 keeps the start angle and the start position.
    cloud.pathLength = 0.0f;
    CloudVertex still[4];
    ASSERT_TRUE(BuildCloudQuad(cloud, View(0, 0), still));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(still[i].x, start[i].x);
        EXPECT_FLOAT_EQ(still[i].y, start[i].y);
    }
}

TEST(CloudOverlay, ColourIsAShadowInTheLightsColourFadedByZoom)
{
    LandEffectRecord cloud = Cloud(1.0f);
    cloud.fadeAlpha = 200;
    cloud.opacity = 128;
    CloudViewState view = View(0, 0, 2.0f);
    view.key = 0x80FF0000;  // red light at half strength
    CloudVertex q[4];
    ASSERT_TRUE(BuildCloudQuad(cloud, view, q));
    // alpha = trunc(0.625 * 200 * 128 / 255) = 62; red 255 - 255 * 128 / 255.
    EXPECT_EQ(q[0].diffuse >> 24, 62u);
    EXPECT_EQ((q[0].diffuse >> 16) & 0xFF, 127u);
    EXPECT_EQ((q[0].diffuse >> 8) & 0xFF, 255u);
    EXPECT_EQ(q[0].diffuse & 0xFF, 255u);
}

TEST(CloudOverlay, RotationsTakeTheFootprintCornersInTheirOrder)
{
    LandEffectRecord cloud = Cloud(1.0f);
    CloudVertex q[4][4];
    for (int r = 0; r < 4; ++r)
        ASSERT_TRUE(BuildCloudQuad(cloud, View(0, 0, 1.0f, r), q[r]));
    // The quad keeps its size in every rotation: vertices 0 and 3 are
    // opposite corners, so the diagonal 0-3 is either footprint diagonal.
    const float d00 = std::hypot(q[0][0].x - q[0][3].x, q[0][0].y - q[0][3].y);
    const float d01 = std::hypot(q[0][1].x - q[0][2].x, q[0][1].y - q[0][2].y);
    for (int r = 1; r < 4; ++r) {
        const float d = std::hypot(q[r][0].x - q[r][3].x, q[r][0].y - q[r][3].y);
        EXPECT_TRUE(std::fabs(d - d00) < 0.5f || std::fabs(d - d01) < 0.5f) << r;
    }
}

TEST(CloudOverlay, ACloudWithoutAreaIsNotDrawn)
{
    LandEffectRecord cloud = Cloud(1.0f);
    cloud.width = 0;
    CloudVertex q[4];
    EXPECT_FALSE(BuildCloudQuad(cloud, View(0, 0), q));
    cloud.width = 10;
    cloud.height = -3;
    EXPECT_FALSE(BuildCloudQuad(cloud, View(0, 0), q));
}

}  // namespace

namespace {

class CloudOverlayDrawTest : public MapViewFixture {
protected:
    uint64_t FrameDraws()
    {
        D3D9TestResetStats(dev);
        scene.DrawFrame(0xFF000000u, false);
        return DrawCalls();
    }
};

TEST_F(CloudOverlayDrawTest, TheMainViewDrawsOneQuadPerCloudWhenTheOverlayIsOn)
{
    scene.SetCamera(0, 0.5f, 120, 120);
    const uint64_t clouds = scene.Land()->m_Clouds.m_Effects.size();
    ASSERT_GT(clouds, 0u);
    const uint64_t with = FrameDraws();
    view->m_bOverlay = 0;
    const uint64_t without = FrameDraws();
    EXPECT_EQ(with - without, clouds);
    // The cut and cross-section options leave the sky out.
    view->m_bOverlay = 1;
    g_OptionBlock[44].value = 1;
    EXPECT_EQ(FrameDraws(), without);
    g_OptionBlock[44].value = 0;
}

}  // namespace
