// The water surface pass: one quad per water or shore cell, a coastline
// tile over every cell that has one (while the coastline switch is on), the
// mesh lines on request, and translucency only with the translucent switch.
#include <gtest/gtest.h>

#include "map_view_fixture.h"
#include "world/land.h"

namespace {

class WaterSurfaceTest : public MapViewFixture {
protected:
    void SetUp() override
    {
        MapViewFixture::SetUp();
        scene.SetCamera(0, 1.0f, 40, 128);  // open sea
        view->m_bTerrainPass = 1;
        view->m_bSurfacePass = 1;
        view->m_bStripPass = 0;
        view->m_bOverlay = 0;
    }
    uint64_t WaterDraws()
    {
        D3D9TestResetStats(dev);
        dev->BeginScene();
        view->DrawWaterSurfacePass();
        dev->EndScene();
        return DrawCalls();
    }
    // Water cells of the visible range whose box meets the view.
    int VisibleWaterCells(int* withTile)
    {
        const MapCellRangeRecord& r = *view->m_pRange;
        const MapViewportRecord& v = *view->m_pView;
        int n = 0;
        *withTile = 0;
        for (int x = r.x0; x <= r.x1; ++x)
            for (int y = r.y0; y <= r.y1; ++y) {
                const int sx = 38 * x - 25 * y + 6374, sy = 19 * x + 25 * y;
                if (sx + 63 < v.viewLeft || sx > v.viewRight || sy + 44 < v.viewTop || sy > v.viewBottom)
                    continue;
                const BYTE* cell = scene.Land()->m_Grid.Cell(x, y);
                if (cell[LC_KIND] & (LAND_KIND_WATER | LAND_KIND_SHORE)) {
                    ++n;
                    *withTile += CLandGrid::CellTile(cell) != LAND_NO_TILE;
                }
            }
        return n;
    }
};

TEST_F(WaterSurfaceTest, QuadsTilesAndMeshLinesPerWaterCell)
{
    int tiled = 0;
    const int cells = VisibleWaterCells(&tiled);
    ASSERT_GT(cells, 20);
    ASSERT_GT(tiled, 0);
    const struct {
        const char* what;
        int coastline, meshLines;
        int expected;
    } cases[] = {
        {"water and coastline tiles", 1, 0, cells + tiled},
        {"no coastline", 0, 0, cells},
        {"with mesh lines", 1, 1, 2 * cells + tiled},
    };
    for (const auto& c : cases) {
        view->m_bCoastline = c.coastline;
        view->m_bWaterMeshLine = c.meshLines;
        EXPECT_EQ(WaterDraws(), uint64_t(c.expected)) << c.what;
    }
    view->m_bCoastline = 1;
    view->m_bWaterMeshLine = 0;
}

TEST_F(WaterSurfaceTest, OpaqueUnlessTheTranslucentSwitchIsOn)
{
    view->m_bCoastline = 0;
    const D3DCOLOR background = 0xFFFF0000u;
    ArgbImage frames[2];
    for (int translucent = 0; translucent < 2; ++translucent) {
        view->m_bTranslucentWater = translucent;
        scene.DrawFrame(background, false);
        frames[translucent] = scene.ReadBackBuffer();
    }
    view->m_bTranslucentWater = 0;
    const uint32_t opaque = frames[0].pixels[size_t(kH / 2) * kW + kW / 2];
    const uint32_t seeThrough = frames[1].pixels[size_t(kH / 2) * kW + kW / 2];
    // Water alpha 65 %: a red background shows through only when blended.
    EXPECT_LT((opaque >> 16) & 0xFF, 0x80u);
    EXPECT_GT((seeThrough >> 16) & 0xFF, ((opaque >> 16) & 0xFF) + 40);
}

}  // namespace

namespace {

// Mean red of a frame drawn over a red background.
double MeanRed(const ArgbImage& frame)
{
    double sum = 0;
    for (uint32_t p : frame.pixels)
        sum += double((p >> 16) & 0xFF);
    return frame.pixels.empty() ? 0.0 : sum / double(frame.pixels.size());
}

TEST_F(WaterSurfaceTest, CoastlineTilesLeaveTheWaterAfterThemOpaque)
{
    // The tiles are blended over their own quads only: the water of the
    // cells drawn after a tiled cell stays as opaque as the water before it.
    int tiled = 0;
    VisibleWaterCells(&tiled);
    ASSERT_GT(tiled, 0);
    const D3DCOLOR background = 0xFFFF0000u;
    double red[2][2] = {};  // [coastline][translucent]
    for (int coastline = 0; coastline < 2; ++coastline)
        for (int translucent = 0; translucent < 2; ++translucent) {
            view->m_bCoastline = coastline;
            view->m_bTranslucentWater = translucent;
            scene.DrawFrame(background, false);
            red[coastline][translucent] = MeanRed(scene.ReadBackBuffer());
        }
    view->m_bCoastline = 1;
    view->m_bTranslucentWater = 0;
    EXPECT_GT(red[0][1], red[0][0] + 40.0);
    EXPECT_LT(red[1][0], red[0][0] + 10.0);
}

}  // namespace
