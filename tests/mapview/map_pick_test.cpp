#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/dx_input.h"
#include "core/engine.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "platform/input/dinput.h"
#include "support/put_back.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/cursor_cell.h"
#include "world/land.h"
#include "world/view_link.h"

namespace {

// Land at level 2 with a plateau at height 32 (level 8) over the corners
// 140..150 x 140..150; the view looks at it at zoom 1.
class MapPickTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_land = new CLand();
        std::fill(s_land->m_Grid.m_Heights.begin(), s_land->m_Grid.m_Heights.end(), BYTE(8));
        for (int y = 140; y <= 150; ++y)
            for (int x = 140; x <= 150; ++x)
                s_land->m_Grid.Height(x, y) = 32;
        s_land->m_Grid.DeriveAllCells();
        BuildTerrainShadeTables(s_land->m_Shading, -60, -60, -60);
    }
    static void TearDownTestSuite()
    {
        delete s_land;
        s_land = nullptr;
    }

    void SetUp() override
    {
        view = std::make_unique<CMapView>();
        view->Init(s_land);
        view->SetViewport(16, 8, 1600, 1200);
        view->SetZoom(1.0f);
        view->CenterOnCell(8, 145, 145);
    }

    // Screen point of the centroid of the first triangle of view cell
    // (x, y) with its corner heights.
    void FirstTriangleCentroid(int x, int y, int* sx, int* sy)
    {
        BYTE c[4];
        view->GetViewCellCorners(x, y, c);
        int mx, my;
        g_RotateMapCoord[view->m_iRotation](x, y, &mx, &my);
        const int diagonal = (view->m_iRotation + 4 * s_land->m_Grid.Cell(mx, my)[LC_DIAGONAL]) % 2 == 0 ? 0 : 1;
        const int tri[2][3] = {{0, 3, 1}, {0, 3, 2}};
        float px = 0, py = 0;
        for (int k : tri[diagonal == 0 ? 0 : 1]) {
            px += g_BaseCornerTable[k][0];
            py += g_BaseCornerTable[k][1] + float(g_HeightToPixel[c[k]]);
        }
        ToScreen(x, y, px / 3.0f, py / 3.0f, sx, sy);
    }

    // Screen point of an unzoomed offset inside view cell (x, y).
    void ToScreen(int x, int y, float dx, float dy, int* sx, int* sy)
    {
        const MapViewportRecord& v = *view->m_pView;
        const float px = (float(38 * x - 25 * y + 6374) + dx) * view->m_fZoom;
        const float py = (float(19 * x + 25 * y) + dy) * view->m_fZoom;
        *sx = static_cast<int>(px) - v.scrollX + static_cast<int>(v.viewport.X);
        *sy = static_cast<int>(py) - v.scrollY + static_cast<int>(v.viewport.Y);
    }

    static CLand* s_land;
    std::unique_ptr<CMapView> view;
};

CLand* MapPickTest::s_land = nullptr;

}  // namespace

TEST_F(MapPickTest, FindsTheCellUnderThePointerOnAHill)
{
    // Rotations (bit r) in which the cell faces the viewer and is not
    // hidden behind the plateau.
    struct Case {
        int x, y;
        int rotations;
        const char* what;
    };
    const Case cases[] = {
        {145, 145, 0xF, "plateau middle, 8 rows above its flat place"},
        {141, 147, 0xF, "plateau near an edge"},
        {149, 149, 0xF, "plateau corner"},
        {150, 145, 0x9, "slope down along x"},
        {145, 150, 0x3, "slope down along y"},
        {155, 152, 0x1, "flat ground in front of the hill"},
        {134, 137, 0x4, "flat ground in front of the hill"},
    };
    for (int rotation : {0, 1, 2, 3}) {
        view->SetRotation(rotation);
        for (const Case& c : cases) {
            if (!(c.rotations & (1 << rotation)))
                continue;
            int vx, vy;
            g_RotateViewCoord[rotation](c.x, c.y, &vx, &vy);
            int sx, sy;
            FirstTriangleCentroid(vx, vy, &sx, &sy);
            view->m_iCursorX = view->m_iCursorY = -1;
            view->m_iPickX = view->m_iPickY = -1;
            view->PickAtScreen(sx, sy);
            int mx = -1, my = -1;
            if (view->m_iCursorX >= 0)
                g_RotateMapCoord[rotation](view->m_iCursorX, view->m_iCursorY, &mx, &my);
            EXPECT_EQ(mx, c.x) << c.what << ", rotation " << rotation;
            EXPECT_EQ(my, c.y) << c.what << ", rotation " << rotation;
        }
    }
}

TEST_F(MapPickTest, ThePlateauCoversTheGroundBehindIt)
{
    // The flat cell whose flat picture lies under the plateau's middle is
    // hidden: the pointer there finds the plateau.
    int sx, sy;
    FirstTriangleCentroid(145, 145, &sx, &sy);
    int fx, fy;
    view->GetScreenCell(sx, sy, &fx, &fy);
    EXPECT_LT(fx + fy, 145 + 145 - 8) << "the flat cell lies rows behind";
    view->PickAtScreen(sx, sy);
    EXPECT_EQ(view->m_iCursorX, 145);
    EXPECT_EQ(view->m_iCursorY, 145);
}

TEST_F(MapPickTest, SharedEdgeOfTheTwoTrianglesHitsNeither)
{
    view->SetZoom(2.0f);
    view->CenterOnCell(2, 160, 160);
    // Flat cell at height 8, split 0: the shared edge runs from corner 1
    // (63, 19) to corner 3 (0, 25); its middle is (31.5, 22) - 66.
    int sx, sy, qx, qy;
    ToScreen(160, 160, 31.5f, 22.0f - 66.0f, &sx, &sy);
    const int pageX = 38 * 160 - 25 * 160 + 6374, pageY = 19 * 160 + 25 * 160;
    EXPECT_EQ(view->HitTestCell(160, 160, sx, sy, pageX, pageY), 0);
    ToScreen(160, 160, 31.5f, 22.0f - 66.0f - 2.0f, &qx, &qy);  // just above it
    EXPECT_EQ(view->HitTestCell(160, 160, qx, qy, pageX, pageY), 1);
    ToScreen(160, 160, 31.5f, 22.0f - 66.0f + 2.0f, &qx, &qy);  // just below it
    EXPECT_EQ(view->HitTestCell(160, 160, qx, qy, pageX, pageY), 1);
    ToScreen(160, 160, 31.5f, 22.0f, &qx, &qy);  // the flat place, not the raised picture
    EXPECT_EQ(view->HitTestCell(160, 160, qx, qy, pageX, pageY), 0);
}

// Cells tile the screen: over a block of flat cells, no pixel of the
// middle cell's bounding box (which its neighbours cover where it does not)
// belongs to two cells of the block, and none falls between them, whatever
// zoom puts the cells' corners between pixels. A cell's triangles hold the
// points strictly inside them, so a pixel exactly on an edge belongs to no
// cell: such pixels are points of a line, never a gap a pixel wide, so the
// pixels beside them across the edge are owned.
TEST_F(MapPickTest, EveryPixelOfABlockOfCellsBelongsToOneCellAtMost)
{
    constexpr int kMid = 160, kReach = 2;  // a block of 5 x 5 cells round the middle one
    for (float zoom : {1.0f, 1.25f, 1.5f, 2.0f, 0.75f}) {
        view->SetZoom(zoom);
        view->CenterOnCell(2, kMid, kMid);
        int left, top, right, bottom;
        ToScreen(kMid, kMid, 0.0f, 0.0f, &left, &top);
        ToScreen(kMid, kMid, 63.0f, 44.0f, &right, &bottom);
        const int lift = static_cast<int>(float(g_HeightToPixel[8]) * zoom);  // the flat cells' height
        const int width = right - left + 3;
        std::vector<int> owners;  // a pixel's owners; a column more on each side
        for (int sy = top + lift; sy <= bottom + lift; ++sy)
            for (int sx = left - 1; sx <= right + 1; ++sx) {
                int n = 0;
                for (int y = kMid - kReach; y <= kMid + kReach; ++y)
                    for (int x = kMid - kReach; x <= kMid + kReach; ++x)
                        n += view->HitTestCell(x, y, sx, sy, 38 * x - 25 * y + 6374, 19 * x + 25 * y) != 0;
                owners.push_back(n);
            }
        int shared = 0, gaps = 0, unowned = 0;
        for (size_t i = 0; i < owners.size(); ++i) {
            const int column = int(i % size_t(width));
            if (column == 0 || column == width - 1)
                continue;
            shared += owners[i] > 1;
            unowned += owners[i] == 0;
            gaps += owners[i] == 0 && (owners[i - 1] == 0 || owners[i + 1] == 0);
        }
        EXPECT_EQ(shared, 0) << "zoom " << zoom << ": pixels of two cells";
        EXPECT_EQ(gaps, 0) << "zoom " << zoom << ": pixels of no cell beside another of none";
        EXPECT_LT(unowned * 20, int(owners.size())) << "zoom " << zoom << ": the block hardly covers the box";
    }
}

TEST_F(MapPickTest, ThePointerBackAtTheLastPickDoesNotSearchAgain)
{
    int sx, sy;
    FirstTriangleCentroid(147, 143, &sx, &sy);
    view->PickAtScreen(sx, sy);
    ASSERT_EQ(view->m_iCursorX, 147);
    view->m_iCursorX = 3;  // would be overwritten by a new search
    view->PickAtScreen(sx, sy);
    EXPECT_EQ(view->m_iCursorX, 3);
    // A miss keeps the old cell.
    view->PickAtScreen(sx, sy + 1);
    EXPECT_EQ(view->m_iCursorX, 147);
    view->m_iCursorX = 3;
    view->CenterOnCell(2, 20, 20);  // the cells there are out of the range
    view->PickCell(sx + 1, sy);
    EXPECT_EQ(view->m_iCursorX, 3);
}

TEST_F(MapPickTest, CursorStateReadsTheInputAndPicksWhenThePointerMoves)
{
    CDXInput input;
    int sx, sy;
    FirstTriangleCentroid(146, 144, &sx, &sy);
    input.m_ptCursorClient = {sx, sy};
    input.m_Keyboard[DIK_LSHIFT] = 0x80;
    input.m_Keyboard[DIK_RCONTROL] = 0x80;
    input.m_Mouse.rgbButtons[0] = 0x80;
    view->UpdateCursorState(&input);
    EXPECT_EQ(view->m_iCursorFlags, CURSOR_CTRL | CURSOR_SHIFT | CURSOR_LEFT);
    EXPECT_EQ(view->m_bLeftDrag, 1);
    EXPECT_EQ(view->m_iAnchorX, sx);
    EXPECT_EQ(view->m_iCursorX, -1) << "the anchor moved with the button: no pick";

    FirstTriangleCentroid(146, 145, &sx, &sy);
    input.m_ptCursorClient = {sx, sy};
    input.m_Mouse.rgbButtons[0] = 0;
    input.m_Mouse.rgbButtons[1] = 0x80;
    input.m_Keyboard[DIK_LSHIFT] = 0;
    view->UpdateCursorState(&input);
    EXPECT_EQ(view->m_iCursorFlags, CURSOR_CTRL | CURSOR_RIGHT);
    EXPECT_EQ(view->m_bLeftDrag, 0);
    EXPECT_EQ(view->m_bRightDrag, 1);
    EXPECT_EQ(view->m_iCursorX, -1);

    FirstTriangleCentroid(148, 146, &sx, &sy);
    input.m_ptCursorClient = {sx, sy};
    view->UpdateCursorState(&input);
    EXPECT_EQ(view->m_iCursorX, 148);
    EXPECT_EQ(view->m_iCursorY, 146);
    EXPECT_EQ(view->m_iAnchorX, sx);

    // Outside the viewport nothing changes.
    input.m_ptCursorClient = {4, 4};
    input.m_Mouse.rgbButtons[1] = 0;
    view->UpdateCursorState(&input);
    EXPECT_EQ(view->m_bRightDrag, 1);
    EXPECT_EQ(view->m_iCursorX, 148);
}

TEST_F(MapPickTest, ACutCellIsPickedOnlyWhereItsCutPolygonsAre)
{
    // The view cut at level 5 takes the plateau (level 8) down to its cut
    // faces 99 pixels below the plateau's picture.
    view->m_bCut = 1;
    view->SetViewLevel(5, TRUE);
    ASSERT_EQ(view->m_pCache->cutMask[145 * 256 + 145], 15);
    const auto centroidAt = [&](int x, int y, int height, int* sx, int* sy) {
        float px = 0, py = 0;
        for (int k : {0, 3, 1}) {
            px += g_BaseCornerTable[k][0];
            py += g_BaseCornerTable[k][1] + float(g_HeightToPixel[height]);
        }
        ToScreen(x, y, px / 3.0f, py / 3.0f, sx, sy);
    };
    int sx, sy;
    centroidAt(145, 145, 20, &sx, &sy);
    view->PickAtScreen(sx, sy);
    EXPECT_EQ(view->m_iCursorX, 145);
    EXPECT_EQ(view->m_iCursorY, 145);

    // Where the uncut plateau was drawn lie the cut faces of cells further
    // back.
    centroidAt(145, 145, 32, &sx, &sy);
    view->PickAtScreen(sx, sy);
    EXPECT_LT(view->m_iCursorX + view->m_iCursorY, 145 + 145 - 2);

    // A slope cut across: its lower half is still ground, its upper half is
    // gone. Cell (150, 145) falls from height 32 at corners 0 and 3 to 8.
    view->SetViewLevel(3, TRUE);
    ASSERT_EQ(view->m_pCache->cutMask[145 * 256 + 150], 0b1001);
    // Along the slope from the middle of its high edge (corners 0, 3 at
    // height 32) to the middle of its low edge (corners 1, 2 at height 8),
    // the cut at height 12 lies 5/6 of the way down.
    const auto alongSlope = [&](float t, int* px, int* py) {
        const float hx = 12.5f, hy = 12.5f + float(g_HeightToPixel[32]);
        const float lx = 50.5f, ly = 31.5f + float(g_HeightToPixel[8]);
        ToScreen(150, 145, hx + t * (lx - hx), hy + t * (ly - hy), px, py);
    };
    alongSlope(0.15f, &sx, &sy);
    view->PickAtScreen(sx, sy);
    EXPECT_FALSE(view->m_iCursorX == 150 && view->m_iCursorY == 145) << "the cut-away upper part";
    alongSlope(0.95f, &sx, &sy);
    view->PickAtScreen(sx, sy);
    EXPECT_EQ(view->m_iCursorX, 150) << "the ground left below the cut";
    EXPECT_EQ(view->m_iCursorY, 145);
    // Without the cut the upper part is the cell's own.
    view->m_bCut = 0;
    view->SetViewLevel(3, TRUE);
    alongSlope(0.15f, &sx, &sy);
    view->PickAtScreen(sx, sy);
    EXPECT_EQ(view->m_iCursorX, 150);
    EXPECT_EQ(view->m_iCursorY, 145);
}

TEST_F(MapPickTest, TheWorldsCursorPicksTheCellThatCellToScreenPutsUnderThePointer)
{
    // The program's map view, its isometric view in step with it, and the
    // input of this frame as the shell hands it down.
    static CDXInput input;
    const PutBack land = SetForScope(g_Land, s_land);
    const PutBack inputHook =
        SetForScope(GetEngineHooks().inputState, []() -> const DXInputState* { return &input; });
    CIsoView iso;
    ASSERT_TRUE(iso.Init());
    const PutBack mapView = SetForScope(g_MapView, view.get());
    const PutBack isoView = SetForScope(g_IsoView, &iso);
    for (int rotation : {0, 1, 2, 3}) {
        view->SetRotation(rotation);
        const MapViewportRecord& v = *view->m_pView;
        iso.SetZoom(view->m_fZoom);
        iso.SetRotation(rotation);
        iso.SetScroll(v.scrollX - int(v.viewport.X), v.scrollY - int(v.viewport.Y));
        for (const auto& cell : {std::pair{145, 145}, std::pair{143, 148}, std::pair{160, 138}, std::pair{132, 151}}) {
            const int level = GetLandGroundLevel(cell.first, cell.second);
            int sx, sy;
            CellToScreen(cell.first, cell.second, 0, level, 1, 64, -1.0f, &sx, &sy);
            input.m_ptCursorClient = {sx + 32, sy};
            CursorRecord record{0, 0, 0, 0, CURSOR_FOLLOW_GROUND};
            int x = -1, y = -1, picked = -1;
            PickCursorCell(&record, &x, &y, &picked);
            EXPECT_EQ(x, cell.first) << "rotation " << rotation << " sx " << sx << " sy " << sy;
            EXPECT_EQ(y, cell.second) << "rotation " << rotation;
        }
    }
}

namespace {

// The selected map item's screen position: picking at the 3D position
// (lowered back by the 22.5-pixel raise) and at the 2D position (as piece
// drawing places the anchor) finds the selected cell again in all four
// rotations; with no selection both answer FALSE and (-1, -1).
TEST_F(MapPickTest, TheFocusItemsScreenPositionsLieOverItsCell)
{
    static CDXInput input;
    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    const PutBack freeMap([&map] { FreeCellMap(&map); });
    const PutBack cellMap = SetForScope(g_pCellMap, &map);
    const PutBack land = SetForScope(g_Land, s_land);
    CIsoView iso;
    ASSERT_TRUE(iso.Init());
    const PutBack mapView = SetForScope(g_MapView, view.get());
    const PutBack isoView = SetForScope(g_IsoView, &iso);
    const PutBack inputHook =
        SetForScope(GetEngineHooks().inputState, []() -> const DXInputState* { return &input; });
    const PutBack selection([] { ClearSelectedObject(); });

    int x = 0, y = 0;
    ClearSelectedObject();
    EXPECT_FALSE(GetFocusItemScreenPos2D(&x, &y));
    EXPECT_EQ(x, -1);
    EXPECT_FALSE(GetFocusItemScreenPos3D(&x, &y));
    EXPECT_EQ(y, -1);
    for (int rotation : {0, 1, 2, 3}) {
        view->SetRotation(rotation);
        const MapViewportRecord& v = *view->m_pView;
        iso.SetZoom(view->m_fZoom);
        iso.SetRotation(rotation);
        iso.SetScroll(v.scrollX - int(v.viewport.X), v.scrollY - int(v.viewport.Y));
        for (const auto& cell : {std::pair{145, 145}, std::pair{143, 148}, std::pair{160, 138}}) {
            const int level = GetLandGroundLevel(cell.first, cell.second);
            // A tree stands there, selected.
            map.Cell(level, cell.first, cell.second)[0] = CELL_TREE;
            SetSelectedObject(level, cell.first, cell.second);
            for (int kind = 0; kind < 2; ++kind) {
                ASSERT_TRUE(kind ? GetFocusItemScreenPos3D(&x, &y) : GetFocusItemScreenPos2D(&x, &y));
                input.m_ptCursorClient = kind ? POINT{x, y + 22} : POINT{x + 32, y};
                CursorRecord record{0, 0, 0, 0, CURSOR_FOLLOW_GROUND};
                int px = -1, py = -1, picked = -1;
                PickCursorCell(&record, &px, &py, &picked);
                EXPECT_EQ(px, cell.first) << "rotation " << rotation << (kind ? " 3D" : " 2D");
                EXPECT_EQ(py, cell.second) << "rotation " << rotation << (kind ? " 3D" : " 2D");
            }
            map.Cell(level, cell.first, cell.second)[0] = CELL_EMPTY;
        }
    }
    // The selection gone from the map: nothing to show.
    EXPECT_FALSE(GetFocusItemScreenPos3D(&x, &y));
}

}  // namespace
