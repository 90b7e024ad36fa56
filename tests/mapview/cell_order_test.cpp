// The ground of a cell goes under its contents, except for the track
// pieces that bring their own ground (the tunnel portal and the openings).
#include <gtest/gtest.h>

#include "core/engine.h"
#include "map_view_fixture.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view_draw.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

IDirect3DDevice9* g_OrderDevice = nullptr;
// -1 means the hook has not run, since 0 is a valid count: the contents came before any ground.
int64_t g_DrawsAtContents = -1;

BOOL RecordContents(CMapView*, int, int)
{
    // The hook draws nothing itself, so every draw call counted for a cell is a ground draw.
    g_DrawsAtContents = int64_t(D3D9TestGetStats(g_OrderDevice).drawCalls);
    return TRUE;
}

class CellOrderTest : public MapViewFixture {
protected:
    void SetUp() override
    {
        MapViewFixture::SetUp();
        scene.SetCamera(0, 1.0f, 170, 120);
        ASSERT_TRUE(AllocCellMap(&cells));
        saved = g_pCellMap;
        g_pCellMap = &cells;
        g_OrderDevice = dev;
        savedHook = GetMapDrawHooks().drawCellContents;
        GetMapDrawHooks().drawCellContents = &RecordContents;
    }
    void TearDown() override
    {
        GetMapDrawHooks().drawCellContents = savedHook;
        // The global pointer goes back before the map is freed, so it never points at released
        // cells.
        g_pCellMap = saved;
        FreeCellMap(&cells);
        MapViewFixture::TearDown();
    }

    CCellMap cells;
    CCellMap* saved = nullptr;
    BOOL (*savedHook)(CMapView*, int, int) = nullptr;
};

TEST_F(CellOrderTest, GroundBeforeOrAfterTheContents)
{
    // A flat land cell on level 3 in the middle of the view.
    const int x = 170, y = 120;
    CLandGrid& grid = scene.Land()->m_Grid;
    for (int dy = 0; dy <= 1; ++dy)
        for (int dx = 0; dx <= 1; ++dx)
            grid.Height(x + dx, y + dy) = 12;
    // The cells are derived from the corner heights, so this must follow the height changes and
    // come before the view's update and the level read below.
    grid.DeriveAllCells();
    view->UpdateVisibleCells();
    const int level = grid.Cell(x, y)[LC_LEVEL];
    ASSERT_EQ(level, 3);

    const struct {
        const char* what;
        int code, subtype, platform;
        int64_t before;  // ground draws before the contents
        // The difference from `before` is the ground drawn after the contents: 2 - 1 = 1 for the
        // portal, 1 - 0 = 1 for subtype 216.
        int64_t total;   // ground draws of the cell
    } cases[] = {
        {"empty", CELL_EMPTY, 0, 0, 1, 1},
        {"forest", CELL_FOREST, 0, 0, 1, 1},
        {"road", CELL_ROAD, 0, 0, 1, 1},
        {"houses", CELL_HOUSES, 2, 0, 1, 1},
        {"plain track", CELL_RAIL, 10, 0, 1, 1},
        {"track with its own ground", CELL_RAIL, 216, 0, 0, 1},
        {"tunnel portal", CELL_RAIL, 121, 0, 1, 2},
        {"shore works with ground", CELL_SHORE_WORKS, 7, 0, 1, 1},
        {"other shore works", CELL_SHORE_WORKS, 1, 0, 1, 1},
        {"station platform part", CELL_STATION, 6, 1, 1, 1},
        {"other station part", CELL_STATION, 5, 0, 1, 1},
    };
    // For cell (170, 120) this gives 9834 and 6230. The cell's level is not part of it.
    const int sx = 38 * x - 25 * y + 6374, sy = 19 * x + 25 * y;
    for (const auto& c : cases) {
        // All cases share one map cell, so each must write all three bytes or it would inherit the
        // previous case's.
        BYTE* cell = cells.Cell(level, x, y);
        cell[0] = BYTE(c.code);
        cell[1] = BYTE(c.subtype);
        cell[4] = BYTE(c.platform);
        int mx = 0, my = 0;
        // DrawCell is called here without the view's whole pass, so the land cell and then its
        // corner offsets are set up by hand.
        view->m_Context.m_pLandCell = mapdraw::LoadViewCell(*view, x, y, &mx, &my);
        mapdraw::SetCornerOffsets(*view);
        // Reset for each case; otherwise a hook that did not run would leave the previous case's
        // count to be compared.
        g_DrawsAtContents = -1;
        D3D9TestResetStats(dev);
        dev->BeginScene();
        view->DrawCell(x, y, sx, sy);
        dev->EndScene();
        EXPECT_EQ(g_DrawsAtContents, c.before) << c.what;
        EXPECT_EQ(int64_t(DrawCalls()), c.total) << c.what;
    }
}

}  // namespace
