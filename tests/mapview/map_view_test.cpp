#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "core/options.h"
#include "graphics/time_of_day.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

// A land and an initialised map view over an 800 x 600 viewport at zoom 1.
class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        land = std::make_unique<CLand>();
        SetAllHeights(8);
        view = std::make_unique<CMapView>();
        view->Init(land.get());
        view->SetViewport(0, 0, 800, 600);
        view->SetZoom(1.0f);
        view->CenterOnCell(2, 128, 128);
    }

    void SetAllHeights(int h)
    {
        std::fill(land->m_Grid.m_Heights.begin(), land->m_Grid.m_Heights.end(), BYTE(h));
        land->m_Grid.DeriveAllCells();
    }

    void SetCorners(int x, int y, int h0, int h1, int h2, int h3)
    {
        land->m_Grid.Height(x, y) = BYTE(h0);
        land->m_Grid.Height(x + 1, y) = BYTE(h1);
        land->m_Grid.Height(x + 1, y + 1) = BYTE(h2);
        land->m_Grid.Height(x, y + 1) = BYTE(h3);
    }

    // Screen point of the middle of view cell (x, y) at zoom 1 and flat
    // height 0, in the current viewport.
    void CellCentreOnScreen(int x, int y, int* sx, int* sy)
    {
        const MapViewportRecord& v = *view->m_pView;
        const float px = float(38 * x - 25 * y + 6400) + 6.5f;
        const float py = float(19 * x + 25 * y + 25) - 3.0f;
        *sx = static_cast<int>(px * view->m_fZoom) - v.scrollX + static_cast<int>(v.viewport.X);
        *sy = static_cast<int>(py * view->m_fZoom) - v.scrollY + static_cast<int>(v.viewport.Y);
    }

    // Map cell under the point 66 pixels below the viewport centre.
    void CentreMapCell(int* mx, int* my)
    {
        const MapViewportRecord& v = *view->m_pView;
        int vx, vy;
        view->ScreenToCell(v.scrollX + int(v.viewport.Width) / 2, v.scrollY + int(v.viewport.Height) / 2 + 66,
                           &vx, &vy);
        g_RotateMapCoord[view->m_iRotation](vx, vy, mx, my);
    }

    std::unique_ptr<CLand> land;
    std::unique_ptr<CMapView> view;
};

}  // namespace

TEST_F(MapViewTest, InitialisationSetsTheDocumentedState)
{
    CMapView fresh;
    fresh.Init(land.get());
    EXPECT_EQ(fresh.m_fZoom, 0.0f);
    EXPECT_EQ(fresh.m_iRotation, 0);
    EXPECT_EQ(fresh.m_iViewLevel, 3);
    EXPECT_EQ(fresh.m_iLowerLevel, 2);
    EXPECT_EQ(fresh.m_iBaseLevel, 2);
    EXPECT_EQ(fresh.m_MainRange.centreX, 128);
    EXPECT_EQ(fresh.m_MainRange.clipX, -1);
    EXPECT_EQ(fresh.m_MainRange.x1, 255);
    EXPECT_EQ(fresh.m_iCursorX, -1);
    EXPECT_EQ(fresh.m_fSubZoom, -1.0f);
    EXPECT_EQ(fresh.m_MainView.viewport.MaxZ, 1.0f);
    EXPECT_EQ(fresh.m_pView, &fresh.m_MainView);
    EXPECT_EQ(fresh.m_pRange, &fresh.m_MainRange);
    EXPECT_EQ(fresh.m_Context.m_pLand, land.get());
    EXPECT_EQ(fresh.m_Context.m_pView, static_cast<ICellMeshView*>(&fresh));
    for (const CellVertex& v : fresh.m_Context.m_aVertex)
        EXPECT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(fresh.m_iWallRed, 158);
    EXPECT_EQ(fresh.m_iWallGreen, 150);
    EXPECT_EQ(fresh.m_iWallBlue, 133);
    EXPECT_EQ(fresh.m_abyShadeStep[0], 15);
    EXPECT_EQ(fresh.m_abyShadeStep[48], 255);
    EXPECT_EQ(fresh.m_afBaseSet[0][1], -66.0f);
    EXPECT_EQ(fresh.m_afViewSet[1][1], 19.0f - 99.0f);
    EXPECT_EQ(fresh.m_afNextSet[2][1], 44.0f - 132.0f);
    EXPECT_EQ(fresh.m_afLowerSet[3][1], 25.0f - 66.0f);
    // Masks: base h/4 >= 2, view h/4 >= 3, next h/4 >= 4, lower h < 8.
    EXPECT_EQ(fresh.m_abyBaseMask[7], 0);
    EXPECT_EQ(fresh.m_abyBaseMask[8], 1);
    EXPECT_EQ(fresh.m_abyViewMask[11], 0);
    EXPECT_EQ(fresh.m_abyViewMask[12], 1);
    EXPECT_EQ(fresh.m_abyNextMask[15], 0);
    EXPECT_EQ(fresh.m_abyNextMask[16], 1);
    EXPECT_EQ(fresh.m_abyLowerMask[7], 1);
    EXPECT_EQ(fresh.m_abyLowerMask[8], 0);
    // Layer flags of the default switches: surface and terrain on, no strips.
    EXPECT_EQ(fresh.m_bSurfacePass, 1);
    EXPECT_EQ(fresh.m_bTerrainPass, 1);
    EXPECT_EQ(fresh.m_bStripPass, 0);
}

TEST_F(MapViewTest, EffectTables)
{
    view->SetAddBlueEffect(9);
    EXPECT_EQ(view->m_iAddBuleEffect, 4);
    EXPECT_EQ(view->m_abyAddBlue[0], 128);
    EXPECT_EQ(view->m_abyAddBlue[1], 112);
    EXPECT_EQ(view->m_abyAddBlue[8], 0);
    EXPECT_EQ(view->m_abyAddBlue[48], 0);
    view->SetAddBlueEffect(0);
    EXPECT_EQ(view->m_abyAddBlue[0], 0);

    view->SetDepthEffect(-1);
    EXPECT_EQ(view->m_iDepthEffect, 0);
    EXPECT_EQ(view->m_abyDepth[0], 127);
    EXPECT_EQ(view->m_abyDepth[1], 143);
    EXPECT_EQ(view->m_abyDepth[8], 255);
    EXPECT_EQ(view->m_abyDepth[48], 255);

    view->SetHeightShading(255, 207);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view->m_abyHeightShading[i], 255);
    EXPECT_EQ(view->m_abyHeightShading[8], 254);
    EXPECT_EQ(view->m_abyHeightShading[48], 207);
    for (int i = 9; i < 49; ++i)
        EXPECT_LE(view->m_abyHeightShading[i], view->m_abyHeightShading[i - 1]);

    // The default ramp: nine zeros, then 0 .. 255 over the last 40 entries.
    EXPECT_EQ(view->m_abyMultiTexAlpha[8], 0);
    EXPECT_EQ(view->m_abyMultiTexAlpha[9], 0);
    EXPECT_EQ(view->m_abyMultiTexAlpha[10], 6);
    EXPECT_EQ(view->m_abyMultiTexAlpha[48], 255);

    view->SetAmbientLight(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(view->m_abyAmbient[0], 255);
    EXPECT_EQ(view->m_abyAmbient[1], 127);
    EXPECT_EQ(view->m_abyAmbient[2], 0);
    EXPECT_EQ(view->m_awAmbient[0], 0);  // z first
    EXPECT_EQ(view->m_awAmbient[2], 255);
    view->SetWallColour(-5, 300, 40);
    EXPECT_EQ(view->m_iWallRed, 0);
    EXPECT_EQ(view->m_iWallGreen, 255);
    EXPECT_EQ(view->m_iWallBlue, 40);
}

// Heights below 2 have no step between the end and top alpha: one step is
// the end alpha alone and none leaves the table empty, without dividing by
// zero.
TEST_F(MapViewTest, MultiTextureRampOfShortAndLongHeights)
{
    struct Case {
        int height;
        int entry48, entry47, entry0;
    };
    const Case cases[] = {
        {1, 30, 0, 0}, {0, 0, 0, 0}, {-3, 0, 0, 0}, {2, 200, 30, 0}, {49, 200, 196, 30}, {60, 200, 197, 61},
    };
    for (const Case& c : cases) {
        view->SetMultiTextureParam(c.height, 200, 30);
        EXPECT_EQ(view->m_abyMultiTexAlpha[48], c.entry48) << c.height;
        EXPECT_EQ(view->m_abyMultiTexAlpha[47], c.entry47) << c.height;
        EXPECT_EQ(view->m_abyMultiTexAlpha[0], c.entry0) << c.height;
        int h, t, e;
        view->GetMultiTextureParam(&h, &t, &e);
        EXPECT_EQ(h, c.height);
    }
}

TEST_F(MapViewTest, ColoursFollowTheKeyOnlyWhenItChanges)
{
    CTimeOfDayColour colour;
    CTimeOfDayColour* saved = g_pTimeOfDayColour;
    g_pTimeOfDayColour = &colour;

    // Alpha 0: nothing is tinted.
    colour.m_colRaw = 0x00203040u;
    view->RefreshColours(TRUE);
    EXPECT_EQ(view->m_colWater >> 24, 165u);
    EXPECT_EQ(view->m_colWater & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(view->m_colCoastline, 0x11FFFFFFu);
    for (int i = 0; i < MAPVIEW_HEIGHTS; ++i)
        EXPECT_EQ(view->m_aPaletteA[i], view->m_aPaletteASource[i]);
    EXPECT_EQ(view->m_aPaletteASource[0], 0xFFB28D23u);   // (178, 141, 35)
    EXPECT_EQ(view->m_aPaletteASource[48], 0xFFFAD56Bu);  // (250, 213, 107)
    EXPECT_EQ(view->m_aPaletteBSource[0], 0xFF824D03u);
    EXPECT_EQ(view->m_aPaletteBSource[48], 0xFFCA954Bu);

    // A night key: water at full weight, palettes at half.
    colour.m_colRaw = 0x80000040u;
    const int before = view->m_nColourRefreshes;
    view->RefreshColours(FALSE);
    EXPECT_EQ(view->m_nColourRefreshes, before + 1);
    EXPECT_EQ(view->m_colWater, 0xA57F7F9Fu);
    EXPECT_EQ(view->m_aPaletteA[48], TintTowardColour(0x80000040u, 64, 250, 213, 107, 255));

    // The same key again: nothing is computed.
    view->m_colWater = 0;
    view->RefreshColours(FALSE);
    EXPECT_EQ(view->m_nColourRefreshes, before + 1);
    EXPECT_EQ(view->m_colWater, 0u);
    view->RefreshColours(TRUE);
    EXPECT_EQ(view->m_nColourRefreshes, before + 2);

    // Grid colour and palette B only with their switches.
    view->m_bGridLine = 1;
    view->RefreshColours(TRUE);
    EXPECT_EQ(view->m_colGridLine, TintTowardColour(0x80000040u, 64, 41, 232, 202, 255));
    g_pTimeOfDayColour = saved;
}

TEST_F(MapViewTest, ZoomKeepsTheCentreAndClampsToThePage)
{
    const MapViewportRecord& v = view->m_MainView;
    const int cx = v.centreX, cy = v.centreY;
    const int sx = v.scrollX, sy = v.scrollY;
    view->SetZoom(1.0f);  // same zoom: no recentring
    EXPECT_EQ(v.scrollX, sx);
    EXPECT_EQ(v.scrollY, sy);

    view->SetZoom(0.5f);
    EXPECT_EQ(v.pageWidth, 8064);
    EXPECT_EQ(v.pageHeight, 5632);
    EXPECT_EQ(v.scrollX, static_cast<int>(cx * 0.5f - 400.0f));
    EXPECT_EQ(v.scrollY, static_cast<int>(cy * 0.5f - 300.0f));
    EXPECT_EQ(view->m_fInvZoom, 2.0f);

    // A page smaller than the viewport: the upper clamp wins.
    view->SetZoom(0.04f);
    EXPECT_EQ(v.pageWidth, 645);
    EXPECT_LT(v.scrollX, 0);
    // Scrolling off the page's corner keeps the scroll on the page and the
    // centre on the map.
    view->SetZoom(1.0f);
    view->SetScroll(-500, -500);
    EXPECT_GE(v.scrollX, 0);
    EXPECT_GE(v.scrollY, 0);
    view->SetScroll(100000, 100000);
    EXPECT_LE(v.scrollX, 16128 - 800 + 1);
    EXPECT_LE(v.scrollY, 11264 - 600 + 1);
    for (int c : {view->m_MainRange.centreX, view->m_MainRange.centreY}) {
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
    }
}

TEST_F(MapViewTest, ScreenToCellOfPagePoints)
{
    int x, y;
    view->ScreenToCell(38 * 10 - 25 * 20 + 6400, 19 * 10 + 25 * 20, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    view->ScreenToCell(10, 10, &x, &y);  // left of the page
    EXPECT_LT(x, 0);
    float px, py;
    view->CellToWorldPixel(0, 10, 20, &px, &py);
    EXPECT_EQ(px, 38 * 10 - 25 * 20 + 6400);
    EXPECT_EQ(py, 19 * 10 + 25 * 20 + 25);
    view->CellToWorldPixel(3, 10, 20, &px, &py);
    EXPECT_EQ(py, 19 * 10 + 25 * 20 + 25 - 99);
    view->CellToWorldPixel(-1, 10, 20, &px, &py);  // the ground: level 2
    EXPECT_EQ(py, 19 * 10 + 25 * 20 + 25 - 66);
}

TEST_F(MapViewTest, EveryCellRoundTripsThroughTheScreenInAllRotations)
{
    struct Camera {
        float zoom;
        int scrollX, scrollY;
    };
    const Camera cameras[] = {{1.0f, 3000, 2000}, {0.5f, 0, 0}, {1.5f, 12345, 7777}, {0.25f, 900, 33}};
    for (const Camera& cam : cameras)
        for (int r = 0; r < 4; ++r) {
            view->SetRotation(r);
            view->SetZoom(cam.zoom);
            view->SetScroll(cam.scrollX, cam.scrollY);
            int bad = 0;
            for (int my = 0; my < 256; ++my)
                for (int mx = 0; mx < 256; ++mx) {
                    int vx, vy, sx, sy, cx, cy, bx, by;
                    g_RotateViewCoord[r](mx, my, &vx, &vy);
                    CellCentreOnScreen(vx, vy, &sx, &sy);
                    view->GetScreenCell(sx, sy, &cx, &cy);
                    g_RotateMapCoord[r](cx, cy, &bx, &by);
                    if (bx != mx || by != my)
                        ++bad;
                }
            EXPECT_EQ(bad, 0) << "zoom " << cam.zoom << " rotation " << r;
        }
}

TEST_F(MapViewTest, RotationKeepsTheCentreCell)
{
    for (float zoom : {1.0f, 0.5f, 1.25f}) {
        view->SetZoom(zoom);
        view->CenterOnCell(2, 90, 160);
        int mx0, my0;
        CentreMapCell(&mx0, &my0);
        for (int r : {1, 2, 3, 0}) {
            view->SetRotation(r);
            EXPECT_EQ(view->m_iRotation, r);
            int mx, my;
            CentreMapCell(&mx, &my);
            EXPECT_EQ(mx, mx0) << "zoom " << zoom << " rotation " << r;
            EXPECT_EQ(my, my0) << "zoom " << zoom << " rotation " << r;
        }
    }
    view->SetRotation(7);  // refused
    EXPECT_EQ(view->m_iRotation, 0);
}

TEST_F(MapViewTest, ViewCentreAsPagePoint)
{
    CMapView* saved = g_MapView;
    g_MapView = view.get();
    struct Case {
        float zoom;
        int x, y;          // page point asked for
        int scrollX, scrollY;
        int cx, cy;        // centre read back
    } cases[] = {
        {1.0f, 6400, 3000, 6000, 2700, 6400, 3000},
        {0.5f, 6400, 3000, 2800, 1200, 6400, 3000},
        {2.0f, 6401, 3001, 12402, 5702, 6401, 3001},
        {1.0f, 6400, 100, 6000, 0, 6400, 300},  // clamped to the page's top
    };
    for (const Case& c : cases) {
        view->SetZoom(c.zoom);
        SetMapViewCentre(c.x, c.y);
        EXPECT_EQ(view->m_MainView.scrollX, c.scrollX) << c.zoom << " " << c.x;
        EXPECT_EQ(view->m_MainView.scrollY, c.scrollY) << c.zoom << " " << c.x;
        int x, y;
        GetMapViewCentre(&x, &y);
        EXPECT_EQ(x, c.cx) << c.zoom << " " << c.x;
        EXPECT_EQ(y, c.cy) << c.zoom << " " << c.x;
    }
    g_MapView = nullptr;
    int x = 5, y = 5;
    GetMapViewCentre(&x, &y);
    EXPECT_EQ(x, 0);
    SetMapViewCentre(100, 100);  // no view: nothing to do
    g_MapView = saved;
}

TEST_F(MapViewTest, CentreCellsAndVisibleRange)
{
    view->CenterOnCell(0, 100, 60);
    const MapCellRangeRecord& r = view->m_MainRange;
    EXPECT_EQ(r.centreX, 100);
    EXPECT_EQ(r.centreY, 60);
    EXPECT_LE(r.x0, 100);
    EXPECT_GE(r.x1, 100);
    EXPECT_LE(r.y0, 60);
    EXPECT_GE(r.y1, 60);
    EXPECT_LT(r.x1 - r.x0, 60);
    EXPECT_EQ(r.clipX, 255);
    const MapViewportRecord& v = view->m_MainView;
    EXPECT_EQ(v.viewLeft, v.scrollX);
    EXPECT_EQ(v.viewBottom, v.scrollY + 600 + 561);

    // Map cells under the centre and corners, through the rotation.
    CMapView* saved = g_MapView;
    g_MapView = nullptr;
    int x, y;
    GetMapViewCentreCell(&x, &y);
    EXPECT_EQ(x, -1);
    g_MapView = view.get();
    GetMapViewCentreCell(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 60);
    view->SetRotation(2);
    int cx[4], cy[4], vx[4], vy[4];
    GetViewCornerCells(cx, cy);
    view->GetViewCornerCells(vx, vy);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cx[i], 255 - vx[i]);
        EXPECT_EQ(cy[i], 255 - vy[i]);
    }
    EXPECT_LT(vx[0], vx[1]);  // right of the top-left corner lies further along x
    EXPECT_GT(vy[2], vy[0]);  // below it further along y
    g_MapView = saved;

    // The page's corner: the centre cell is pulled back onto the map.
    view->SetScroll(0, 0);
    EXPECT_GE(r.centreX, 0);
    EXPECT_GE(r.centreY, 0);
}

TEST_F(MapViewTest, CrossSectionCutsTheRangeAndMakesEdgeStrips)
{
    MapCellRangeRecord& r = view->m_MainRange;
    view->m_bCrossSectionX = 1;
    view->UpdateLayerFlags();
    view->UpdateVisibleArea();
    EXPECT_NE(r.clipX, 255);
    EXPECT_EQ(r.x1, r.clipX);
    EXPECT_EQ(r.clipY, 255);
    EXPECT_EQ(r.stripCount, 1);
    EXPECT_EQ(r.stripX0[0], r.x1 - 1);
    EXPECT_EQ(r.stripX1[0], r.x1);
    EXPECT_EQ(r.stripY0[0], r.y0);
    EXPECT_EQ(r.stripY1[0], r.y1);
    EXPECT_EQ(view->m_bStripPass, 1);

    view->m_bCrossSectionY = 1;
    view->UpdateVisibleArea();
    EXPECT_EQ(r.stripCount, 2);
    EXPECT_EQ(r.stripY0[0], r.y1 - 1);
    EXPECT_EQ(r.stripX1[0], r.x1 - 1);
    EXPECT_EQ(r.stripX0[1], r.x1 - 1);

    // Translucent water: one strip over the whole range.
    view->m_bTranslucentWater = 1;
    view->UpdateEdgeStrips();
    EXPECT_EQ(r.stripCount, 1);
    EXPECT_EQ(r.stripX0[0], r.x0);
    EXPECT_EQ(r.stripY1[0], r.y1);
}

TEST_F(MapViewTest, ViewLevelsAreClamped)
{
    view->SetViewLevel(20, TRUE);
    EXPECT_EQ(view->m_iViewLevel, 12);
    EXPECT_EQ(view->m_afViewSet[0][1], -396.0f);
    EXPECT_EQ(view->m_afNextSet[0][1], -396.0f);
    EXPECT_EQ(view->m_abyNextMask[47], 0);
    EXPECT_EQ(view->m_abyNextMask[48], 1);
    view->SetViewLevel(-4, FALSE);
    EXPECT_EQ(view->m_iViewLevel, 0);

    // Cut below the water line: only the strip pass draws.
    view->m_bCut = 1;
    view->SetViewLevel(1, TRUE);
    EXPECT_EQ(view->m_bTerrainPass, 0);
    EXPECT_EQ(view->m_bSurfacePass, 0);
    EXPECT_EQ(view->m_bStripPass, 1);
}

TEST_F(MapViewTest, VisibleCellCacheHoldsMasksAndShapes)
{
    SetCorners(130, 130, 6, 8, 12, 8);
    SetCorners(131, 125, 0, 0, 0, 0);
    SetCorners(125, 131, 12, 14, 40, 12);
    land->m_Grid.DeriveAllCells();
    view->m_bCut = 1;
    view->SetViewLevel(3, TRUE);  // refreshes the cache
    const MapVisibleCellCache& c = *view->m_pCache;
    const int i = 130 * 256 + 130;
    EXPECT_EQ(c.baseMask[i], 0b1110);  // corner 0 below the water line
    EXPECT_EQ(c.baseMask[i] ^ 15, 1);
    EXPECT_EQ(c.cutMask[i], 0b0100);   // only corner 2 reaches level 3
    EXPECT_EQ(c.shape[i], 2 * (0 * 4913 + 2 * 289 + 6 * 17 + 2));
    // Level 0 cut: a corner at height 0 counts as below.
    view->SetViewLevel(0, TRUE);
    EXPECT_EQ(c.cutMask[125 * 256 + 131], 0);
    EXPECT_EQ(c.cutMask[i], 15);
    // Differences beyond four levels stay inside the shading tables.
    EXPECT_EQ(c.shape[131 * 256 + 125], 2 * (0 * 4913 + 2 * 289 + 16 * 17 + 0));

    // In rotation 1 the same map cell is read in turned corner order.
    view->SetRotation(1);
    int vx, vy;
    g_RotateViewCoord[1](130, 130, &vx, &vy);
    const int j = vy * 256 + vx;
    EXPECT_EQ(c.baseMask[j], 0b0111);  // map corner 0 is view corner 3
    EXPECT_EQ(c.shape[j], 2 * (2 * 4913 + 6 * 289 + 2 * 17 + 0));
}

TEST_F(MapViewTest, SubViewZoomAndItsOriginStaySigned)
{
    view->SetSubViewZoom(0.1f);
    EXPECT_EQ(view->m_fSubZoom, 0.25f);
    EXPECT_EQ(view->m_fSubInvZoom, 4.0f);
    view->SetSubViewZoom(3.0f);
    EXPECT_EQ(view->m_fSubZoom, 2.0f);
    EXPECT_EQ(view->m_fSubInvZoom, 0.5f);

    // A window partly off the screen's left edge with the main view at the
    // page's left: the origin is a small negative number, and the scroll
    // set from it is clamped to 0 instead of jumping to the far end.
    view->m_MainView.scrollX = 0;
    view->m_MainView.scrollY = 0;
    view->SetSubViewZoom(1.0f);
    view->SetSubViewFollow(70);  // no such slot: falls back to the point under the window
    view->EnterSubView(-300, 10, 200, 150);
    int x, y;
    view->CalcSubViewOrigin(100, 75, &x, &y);
    EXPECT_EQ(x, -300);
    EXPECT_EQ(y, 10);
    view->PositionSubView(200, 150);
    EXPECT_GE(view->m_SubView.scrollX, 0);
    EXPECT_LT(view->m_SubView.scrollX, view->m_SubView.pageWidth);
    view->LeaveSubView();
}

TEST_F(MapViewTest, TheSubViewTakesTheCursorCellOnlyWhenOneIsRemembered)
{
    const struct {
        int cursorX, cursorY;
        bool taken;
    } cases[] = {
        {-1, -1, false}, {-1, 40, false}, {30, -1, false},  // no cursor cell
        {30, 40, true},  {0, 0, true},    {255, 255, true},
    };
    for (const auto& c : cases) {
        view->SetSubViewFollow(5);
        view->m_iFollowSubState = 3;
        view->m_iSubCellX = view->m_iSubCellY = 128;
        view->m_iCursorX = c.cursorX;
        view->m_iCursorY = c.cursorY;
        view->SetSubViewToCursor();
        const int mode = c.taken ? SUBVIEW_FOLLOW_CELL : SUBVIEW_FOLLOW_TRAIN;
        EXPECT_EQ(view->m_iFollowMode, mode) << c.cursorX << "," << c.cursorY;
        EXPECT_EQ(view->m_iFollowSubState, c.taken ? 0 : 3) << c.cursorX << "," << c.cursorY;
        EXPECT_EQ(view->m_iSubCellX, c.taken ? c.cursorX : 128) << c.cursorX << "," << c.cursorY;
        EXPECT_EQ(view->m_iSubCellY, c.taken ? c.cursorY : 128) << c.cursorX << "," << c.cursorY;
    }
}

TEST_F(MapViewTest, SubViewLeavesTheMainViewAsItWas)
{
    view->m_bGridLine = 1;
    view->m_bWaterMeshLine = 1;
    view->m_bCursorHighlight = 1;
    view->m_bCrossSectionX = 1;
    view->m_bCut = 1;
    view->SetViewLevel(5, TRUE);
    view->UpdateVisibleArea();
    const MapViewportRecord mainBefore = view->m_MainView;
    const MapCellRangeRecord rangeBefore = view->m_MainRange;
    const float zoom = view->m_fZoom;
    view->SetSubViewZoom(0.5f);
    view->SetSubViewCell(40, 50);
    view->DrawSubView(100, 100, 320, 240);
    EXPECT_EQ(view->m_bGridLine, 1);
    EXPECT_EQ(view->m_bWaterMeshLine, 1);
    EXPECT_EQ(view->m_bCursorHighlight, 1);
    EXPECT_EQ(view->m_bCrossSectionX, 1);
    EXPECT_EQ(view->m_bCrossSectionY, 0);
    EXPECT_EQ(view->m_bCut, 1);
    EXPECT_EQ(view->m_iViewLevel, 5);
    EXPECT_EQ(view->m_afViewSet[0][1], -165.0f);
    EXPECT_EQ(view->m_fZoom, zoom);
    EXPECT_EQ(view->m_pView, &view->m_MainView);
    EXPECT_EQ(view->m_pRange, &view->m_MainRange);
    EXPECT_EQ(view->m_pCache, view->m_pMainCache);
    EXPECT_EQ(view->m_MainView.scrollX, mainBefore.scrollX);
    EXPECT_EQ(view->m_MainView.scrollY, mainBefore.scrollY);
    EXPECT_EQ(view->m_MainRange.x1, rangeBefore.x1);
    // The sub-view looked at the stored cell at its own zoom.
    EXPECT_NEAR(view->m_SubRange.centreX, 40, 2);
    EXPECT_NEAR(view->m_SubRange.centreY, 50, 2);
    EXPECT_EQ(view->m_SubView.pageWidth, 8064);
}

TEST_F(MapViewTest, PageToScreenAndCellVertices)
{
    view->SetViewport(10, 20, 800, 600);
    view->SetZoom(0.5f);
    view->m_MainView.scrollX = 300;
    view->m_MainView.scrollY = 200;
    float sx, sy;
    view->PageToScreen(1000.0f, 600.0f, &sx, &sy);
    EXPECT_EQ(sx, 10 - 300 + 500.0f);
    EXPECT_EQ(sy, 20 - 200 + 300.0f);
    CellVertex v[4] = {};
    v[1].x = 63;
    v[1].y = 19;
    view->TransformCellVertices(v, 1000, 600);
    EXPECT_EQ(v[0].x, 500.0f + 10 - 300);
    EXPECT_EQ(v[1].x, (63 + 1000) * 0.5f + 10 - 300);
    EXPECT_EQ(v[1].y, (19 + 600) * 0.5f + 20 - 200);
}

TEST_F(MapViewTest, LevellingACellMakesARampUnlessAPortalWouldSlope)
{
    // Rotation 1: view corner 0 is map corner 1, so corner 0 raises map
    // corners 1 and 2.
    view->SetRotation(1);
    ASSERT_TRUE(view->LevelCellCorners(40, 50, 3, 0));
    EXPECT_EQ(land->m_Grid.Height(40, 50), 12);
    EXPECT_EQ(land->m_Grid.Height(41, 50), 16);
    EXPECT_EQ(land->m_Grid.Height(41, 51), 16);
    EXPECT_EQ(land->m_Grid.Height(40, 51), 12);
    EXPECT_EQ(land->m_Grid.Cell(40, 50)[LC_LEVEL], 3);
    EXPECT_EQ(land->m_Grid.Cell(39, 50)[LC_SLOPED], 1) << "the neighbour shares the corners";
    EXPECT_FALSE(view->LevelCellCorners(256, 0, 3, 0));
    ASSERT_TRUE(view->LevelCellCornersAndRefresh(10, 10, 20, 2));  // level 11 at most
    EXPECT_EQ(land->m_Grid.Height(10, 10), 48);
    EXPECT_EQ(land->m_Grid.Height(11, 10), 44);
    EXPECT_EQ(land->m_Grid.Height(10, 11), 48);

    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    CCellMap* saved = g_pCellMap;
    g_pCellMap = &map;
    BYTE* portal = map.Cell(2, 71, 60);  // a neighbour of (70, 60)
    portal[0] = CELL_RAIL;
    portal[1] = 121;
    EXPECT_FALSE(view->LevelCellCorners(70, 60, 4, 1));
    for (int y = 60; y <= 61; ++y)
        for (int x = 70; x <= 71; ++x)
            EXPECT_EQ(land->m_Grid.Height(x, y), 8);
    EXPECT_EQ(land->m_Grid.Cell(71, 60)[LC_SLOPED], 0);
    EXPECT_TRUE(view->LevelCellCorners(90, 60, 4, 1)) << "far from the portal";
    g_pCellMap = saved;
    FreeCellMap(&map);
    // Each levelling is an edit of the land: the newest is undone first.
    ASSERT_TRUE(land->UndoLandEdit());
    EXPECT_EQ(land->m_Grid.Height(91, 60), 8);
    EXPECT_EQ(land->m_Grid.Height(10, 10), 48);
    ASSERT_TRUE(land->UndoLandEdit());
    EXPECT_EQ(land->m_Grid.Height(10, 10), 8);
}

TEST_F(MapViewTest, DisplayOptionsSetTheSwitchesAndTheirFollowUps)
{
    OptionRecord options[OPTION_COUNT] = {};
    for (int n : {2, 3, 8, 10})
        options[n].value = 1;
    // The view level follows option 44's second value with the cut off too.
    options[44].second = 4;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_bOverlay, 1);
    EXPECT_EQ(view->m_bWaterSurface, 1);
    EXPECT_EQ(view->m_bCut, 0);
    EXPECT_EQ(view->m_iViewLevel, 4);
    EXPECT_EQ(view->m_bStripPass, 0);

    // Option 3 off: no overlay. Translucent water: the strip pass comes on.
    options[3].value = 0;
    options[9].value = 1;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_bOverlay, 0);
    EXPECT_EQ(view->m_bTranslucentWater, 1);
    EXPECT_EQ(view->m_bStripPass, 1);

    // The cut at the second value's level (at most 11), with the cut plane
    // of the cache filled.
    SetCorners(128, 128, 30, 30, 30, 30);
    land->m_Grid.DeriveAllCells();
    options[44].value = 1;
    options[44].second = 40;
    const int refreshes = view->m_nColourRefreshes;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_bCut, 1);
    EXPECT_EQ(view->m_iViewLevel, 11);
    EXPECT_EQ(view->m_nColourRefreshes, refreshes + 1);
    options[44].second = 6;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_iViewLevel, 6);
    EXPECT_EQ(view->m_pCache->cutMask[128 * 256 + 128], 15);
    EXPECT_EQ(view->m_nColourRefreshes, refreshes + 1) << "a level change alone recomputes no colours";

    // Cross-sections by the bits of option 47's second value, only with the
    // option on.
    options[47].second = 2;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_bCrossSectionX, 0);
    options[47].value = 1;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_bCrossSectionX, 1);
    EXPECT_EQ(view->m_bCrossSectionY, 0);
    EXPECT_EQ(view->m_MainRange.x1, view->m_MainRange.clipX);

    // Grid lines and water mesh lines only under option 48.
    options[49].value = 1;
    options[50].value = 1;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_bGridLine, 0);
    options[48].value = 1;
    view->ApplyDisplayOptions(options);
    EXPECT_EQ(view->m_bGridLine, 1);
    EXPECT_EQ(view->m_bWaterMeshLine, 1);
    EXPECT_EQ(view->m_nColourRefreshes, refreshes + 3) << "each switch turned on recomputes the colours";
    EXPECT_NE(view->m_colGridLine, 0u);
}

// The single-switch setters: a value equal to the stored one changes
// nothing and runs no follow-up; the colours are recomputed only where the
// switch asks for it.
TEST_F(MapViewTest, SingleSwitchSettersRunTheirFollowUpOnlyOnAChange)
{
    using Setter = BOOL (CMapView::*)(BOOL);
    const struct {
        Setter set;
        int32_t CMapView::*field;
        int recolourOnSwitchOn;  // colour recomputations when switched on
    } switches[] = {
        {&CMapView::SetOverlaySwitch, &CMapView::m_bOverlay, 0},
        {&CMapView::SetMultiTextureSwitch, &CMapView::m_bMultiTexture, 0},
        {&CMapView::SetWaterSurfaceSwitch, &CMapView::m_bWaterSurface, 0},
        {&CMapView::SetTranslucentWaterSwitch, &CMapView::m_bTranslucentWater, 0},
        {&CMapView::SetCoastlineSwitch, &CMapView::m_bCoastline, 0},
        {&CMapView::SetCutSwitch, &CMapView::m_bCut, 1},
        {&CMapView::SetExtendedHiClipSwitch, &CMapView::m_bExtendedHiClip, 0},
        {&CMapView::SetGridLineSwitch, &CMapView::m_bGridLine, 1},
        {&CMapView::SetWaterMeshLineSwitch, &CMapView::m_bWaterMeshLine, 1},
    };
    for (const auto& s : switches) {
        const int32_t was = (*view).*s.field;
        int refreshes = view->m_nColourRefreshes;
        EXPECT_FALSE(((*view).*s.set)(was));
        EXPECT_EQ(view->m_nColourRefreshes, refreshes);
        EXPECT_TRUE(((*view).*s.set)(!was));
        EXPECT_EQ((*view).*s.field, was ? 0 : 1);
        if (!was) {
            EXPECT_EQ(view->m_nColourRefreshes, refreshes + s.recolourOnSwitchOn);
        }
        refreshes = view->m_nColourRefreshes;
        EXPECT_TRUE(((*view).*s.set)(was));
        EXPECT_EQ((*view).*s.field, was);
        // A non-zero value other than 1 is the switch on.
        if (!was) {
            EXPECT_FALSE(((*view).*s.set)(0));
        }
    }

    // Grid on terrain borders recolours only while the grid is on.
    view->SetGridLineSwitch(FALSE);
    int refreshes = view->m_nColourRefreshes;
    EXPECT_TRUE(view->SetGridOnBordersSwitch(!view->m_bGridOnBorders));
    EXPECT_EQ(view->m_nColourRefreshes, refreshes);
    view->SetGridLineSwitch(TRUE);
    refreshes = view->m_nColourRefreshes;
    EXPECT_TRUE(view->SetGridOnBordersSwitch(!view->m_bGridOnBorders));
    EXPECT_EQ(view->m_nColourRefreshes, refreshes + 1);

    // Cross-sections by bits: bit 0 along y, bit 1 along x; the clip cell
    // follows.
    EXPECT_TRUE(view->SetCrossSections(2));
    EXPECT_EQ(view->m_bCrossSectionX, 1);
    EXPECT_EQ(view->m_bCrossSectionY, 0);
    EXPECT_EQ(view->m_MainRange.x1, view->m_MainRange.clipX);
    EXPECT_FALSE(view->SetCrossSections(2));
    EXPECT_TRUE(view->SetCrossSections(0));
    EXPECT_EQ(view->m_MainRange.clipX, 255);
}
