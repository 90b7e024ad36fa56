// The polygon routine every ground, cut-face and wall polygon goes through,
// and the whole-cell path of one terrain cell.
#include <gtest/gtest.h>

#include <vector>

#include "map_view_fixture.h"
#include "mapview/map_view_draw.h"
#include "mapview/terrain_shading.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

// Puts hand-made quads and shaped terrain cells through the map view and checks draw counts,
// vertex colours, masks and pixels. ScreenQuad feeds DrawCellPolygons directly, while ShapeCell
// writes corner heights into the land grid and loads the scratch context that DrawCellTerrain then
// reads. The view's flags and context are shared state: a test sets them before the call and puts
// them back or loads them anew afterwards. Draw counts cover one call, since the statistics are
// reset just before it.
class TerrainPolygonsTest : public MapViewFixture {
protected:
    void SetUp() override
    {
        MapViewFixture::SetUp();
        scene.SetCamera(0, 1.0f, 40, 40);
        dev->SetFVF(CELL_VERTEX_FVF);
    }

    // A flat textured quad over the whole screen (vertices 0..3 as a strip),
    // shaded at height 8.
    void ScreenQuad(CellVertex* v, BYTE* shade)
    {
        // Top left, top right, bottom left, bottom right: in this order a strip makes triangles
        // 0-1-2 and 1-2-3, which together fill the rectangle.
        const float pos[4][2] = {{0, 0}, {float(kW), 0}, {0, float(kH)}, {float(kW), float(kH)}};
        for (int i = 0; i < 4; ++i) {
            v[i] = CellVertex{};
            // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines
            // the quad's edges up with the edges of the target.
            v[i].x = pos[i][0] - 0.5f;
            v[i].y = pos[i][1] - 0.5f;
            v[i].rhw = 1.0f;
            // All four vertices get the same two texture points, so each set gives one flat colour
            // and pixel differences come from the blending, not from the picture.
            v[i].u0 = 0.02f;
            v[i].v0 = 0.02f;  // grass
            v[i].u1 = 0.52f;
            v[i].v1 = 0.77f;  // water
            shade[i] = 8;
        }
    }

    // Four of the settings reach the polygon routine through view members and only kind and
    // highlight as arguments, so the members are set before the draw and put back after it.
    uint64_t CountDraws(int kind, int multi, int method, int uniform, int cutFace, int highlight)
    {
        CellVertex v[4];
        BYTE shade[4];
        ScreenQuad(v, shade);
        view->m_bMultiTexture = multi;
        view->m_iMultiTextureMethod = method;
        view->m_bUniformClass = uniform;
        view->m_bCutFacePass = cutFace;
        static const WORD kStrip[4] = {0, 1, 2, 3};
        D3D9TestResetStats(dev);
        dev->BeginScene();
        view->DrawCellPolygons(D3DPT_TRIANGLESTRIP, kind, shade, v, kStrip, 4, 2, highlight);
        dev->EndScene();
        // Fixed values, not the ones found on entry: all flags off and method 1. A caller that
        // needs other values must set them again.
        view->m_bMultiTexture = 0;
        view->m_iMultiTextureMethod = 1;
        view->m_bUniformClass = 0;
        view->m_bCutFacePass = 0;
        return DrawCalls();
    }

    // Makes view cell (x, y) (rotation 0: the map cell) have the corner
    // heights c0..c3 and prepares the scratch and cache as the terrain pass
    // does.
    void ShapeCell(int x, int y, int c0, int c1, int c2, int c3)
    {
        // The 4 x 4 block of height points around the cell is levelled to c0 first, so that the
        // neighbours have known heights too. The corners then go round the cell: c0 and c2 are
        // opposite each other, as are c1 and c3.
        CLandGrid& grid = scene.Land()->m_Grid;
        for (int dy = -1; dy <= 2; ++dy)
            for (int dx = -1; dx <= 2; ++dx)
                grid.Height(x + dx, y + dy) = BYTE(c0);
        grid.Height(x, y) = BYTE(c0);
        grid.Height(x + 1, y) = BYTE(c1);
        grid.Height(x + 1, y + 1) = BYTE(c2);
        grid.Height(x, y + 1) = BYTE(c3);
        // The cells are derived from the heights, so this follows the last height write and comes
        // before LoadViewCell picks up the cell's record.
        grid.DeriveAllCells();
        view->UpdateVisibleCells();
        int mx = 0, my = 0;
        view->m_Context.m_pLandCell = mapdraw::LoadViewCell(*view, x, y, &mx, &my);
        mapdraw::SetCornerOffsets(*view);
        // Side A is the base level with the base set, side B the view level with the view set.
        // Level and set must stay paired; the tests read the outcome as m_byMaskA and m_byMaskB.
        view->m_Context.m_iLevelA = view->m_iBaseLevel;
        view->m_Context.m_iLevelB = view->m_iViewLevel;
        view->m_Context.m_pLevelQuadA = view->m_afBaseSet;
        view->m_Context.m_pLevelQuadB = view->m_afViewSet;
    }

    uint64_t DrawCellTerrainCalls(int x, int y)
    {
        D3D9TestResetStats(dev);
        dev->BeginScene();
        // Cell index, cell position and screen position all come from the same x and y: cell (40,
        // 40) gives index 10280 and the position 6894, 1760.
        view->DrawCellTerrain(y * 256 + x, x, y, 38 * x - 25 * y + 6374, 19 * x + 25 * y);
        dev->EndScene();
        return DrawCalls();
    }
};

TEST_F(TerrainPolygonsTest, DrawsOnceOrTwiceByMultiTextureMethod)
{
    const int ground = mapdraw::kFlatShapeDiagonal0;
    // The counts add up: one draw for the polygon, one more for plain ground under method 1, one
    // more for the outline, so the last row gives 3. The cut-face, wall and underwater rows also
    // have multi-texturing on with method 1 and still expect 1, which pins down that the second
    // set is left out there.
    const struct {
        const char* what;
        int kind, multi, method, uniform, cutFace, highlight;
        uint64_t draws;
    } cases[] = {
        {"single texture", ground, 0, 1, 0, 0, 0, 1},
        {"method 1 draws the second set blended", ground, 1, 1, 0, 0, 0, 2},
        {"method 0 blends in the stages", ground, 1, 0, 0, 0, 0, 1},
        {"untextured cut face", CELL_TRIANGLE_OVERLAY, 1, 1, 0, 0, 0, 1},
        {"wall", -1, 1, 1, 0, 0, 0, 1},
        {"underwater strip", ground, 1, 1, 1, 0, 0, 1},
        {"cut-face band", ground, 1, 1, 0, 1, 0, 1},
        {"cursor outline", ground, 0, 1, 0, 0, 1, 2},
        {"method 1 with the outline", ground, 1, 1, 0, 0, 1, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountDraws(c.kind, c.multi, c.method, c.uniform, c.cutFace, c.highlight), c.draws) << c.what;
}

TEST_F(TerrainPolygonsTest, BothMultiTextureMethodsBlendTheSecondSetByVertexAlpha)
{
    // The second stage samples the atlas the way the first does.
    dev->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    std::vector<uint32_t> pictures[2];
    for (int method = 0; method < 2; ++method) {
        CellVertex v[4];
        BYTE shade[4];
        ScreenQuad(v, shade);
        for (BYTE& s : shade)
            s = 40;  // multi-texture alpha of height 40: half way up the ramp
        view->m_bMultiTexture = 1;
        view->m_iMultiTextureMethod = method;
        static const WORD kStrip[4] = {0, 1, 2, 3};
        dev->BeginScene();
        // Method 1 blends over what is already in the target, so each picture starts from the same
        // opaque black and nothing of the one before shows through.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        view->DrawCellPolygons(D3DPT_TRIANGLESTRIP, mapdraw::kFlatShapeDiagonal0, shade, v, kStrip, 4, 2, 0);
        dev->EndScene();
        pictures[method] = scene.ReadBackBuffer().pixels;
    }
    view->m_bMultiTexture = 0;
    // The same mix in both ways, and not just the first set: compare with a
    // single-textured draw of the first set.
    CellVertex v[4];
    BYTE shade[4];
    ScreenQuad(v, shade);
    for (BYTE& s : shade)
        s = 40;
    static const WORD kStrip[4] = {0, 1, 2, 3};
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    view->DrawCellPolygons(D3DPT_TRIANGLESTRIP, mapdraw::kFlatShapeDiagonal0, shade, v, kStrip, 4, 2, 0);
    dev->EndScene();
    const std::vector<uint32_t> single = scene.ReadBackBuffer().pixels;
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    int differentFromSingle = 0, worst = 0;
    for (size_t i = 0; i < single.size(); ++i) {
        // Blue, green and red are compared one by one; the alpha byte of the target is left out.
        for (int shift : {0, 8, 16}) {
            const int a = int((pictures[0][i] >> shift) & 0xFF), b = int((pictures[1][i] >> shift) & 0xFF);
            worst = std::max(worst, std::abs(a - b));
        }
        differentFromSingle += (pictures[1][i] & 0xFFFFFF) != (single[i] & 0xFFFFFF);
    }
    // The two ways round at different points, one in the texture stages and one when blending into
    // the target, so a channel may be off by up to 3 steps of 255.
    EXPECT_LE(worst, 3);
    // Equal pictures alone would also come out if neither method drew the second set, so over half
    // the pixels must differ from the single-textured draw.
    EXPECT_GT(differentFromSingle, int(single.size()) / 2);
}

TEST_F(TerrainPolygonsTest, MarkedCellsAreRedderOncePerVertex)
{
    // A blank cell record with just the mark set. The context points at this local array, so the
    // pointer has to be cleared before the test returns.
    BYTE cell[LAND_CELL_BYTES] = {};
    cell[LC_EDIT_MARK] = 1;
    view->m_Context.m_pLandCell = cell;
    // Two triangles sharing vertices 1 and 2, drawn as a list; the wall
    // shade of height index h is shade step h scaled by the wall colour.
    CellVertex v[4];
    BYTE shade[4];
    ScreenQuad(v, shade);
    // Indices 1 and 2 are listed twice. Raising the red once per index instead of once per vertex
    // would raise those two twice.
    static const WORD kList[6] = {0, 1, 2, 2, 1, 3};
    dev->BeginScene();
    view->DrawCellPolygons(D3DPT_TRIANGLELIST, CELL_TRIANGLE_OVERLAY, shade, v, kList, 4, 2, 0);
    dev->EndScene();
    const D3DCOLOR plain = view->m_aPaletteA[4 * view->m_iViewLevel];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i].diffuse, RaiseMarkedRed(plain)) << i;

    // Red 200 becomes 255, red 100 becomes 228.
    for (DWORD red : {200u, 100u}) {
        // The same vertices can be drawn again without a new ScreenQuad, because each draw writes
        // their colours afresh from this palette entry.
        view->m_aPaletteA[4 * view->m_iViewLevel] = 0xFF000000u | red << 16;
        dev->BeginScene();
        view->DrawCellPolygons(D3DPT_TRIANGLELIST, CELL_TRIANGLE_OVERLAY, shade, v, kList, 4, 2, 0);
        dev->EndScene();
        // Vertex 1 is a shared one. 100 + 128 = 228 shows a single raise, as a second would reach
        // 255; 200 + 128 is past the byte and stops at 255.
        EXPECT_EQ((v[1].diffuse >> 16) & 0xFF, red == 200 ? 255u : 228u);
    }
    view->m_aPaletteA[4 * view->m_iViewLevel] = plain;
    view->m_Context.m_pLandCell = nullptr;
}

TEST_F(TerrainPolygonsTest, VertexColoursByKindAndPass)
{
    CellVertex v[4] = {};
    const BYTE shade[4] = {0, 8, 20, 48};
    static const WORD kAll[4] = {0, 1, 2, 3};
    // Must agree with the light the view itself uses, since the expected colours below are
    // computed from it and only the key colour is taken from the view.
    const TerrainLight light{{127, 127, 127}, {127, 127, 127}, view->m_colKey};

    // The two wall faces differ only by their light byte.
    CellVertex w1[4] = {}, w2[4] = {};
    view->SetCellVertexColours(-1, shade, w1, kAll, 4);
    view->SetCellVertexColours(-2, shade, w2, kAll, 4);
    for (int i = 0; i < 4; ++i) {
        // The height index picks a shade step, which the wall colour then scales in 256ths: step
        // 255 with colour 255 gives 254. Walls take the key at half weight (TRUE), ground at full
        // weight.
        const int s = view->m_abyShadeStep[shade[i]];
        const int r = (s * view->m_iWallRed) >> 8, g = (s * view->m_iWallGreen) >> 8, b = (s * view->m_iWallBlue) >> 8;
        EXPECT_EQ(w1[i].diffuse, ShadeVertexColour(light, 255, TRUE, WALL_LIGHT_X, r, g, b, 255, 255, 255)) << i;
        EXPECT_EQ(w2[i].diffuse, ShadeVertexColour(light, 255, TRUE, WALL_LIGHT_Y, r, g, b, 255, 255, 255)) << i;
    }
    // Guards the two loops above: they would pass as well if both light constants gave the same
    // colour.
    EXPECT_NE(w1[3].diffuse, w2[3].diffuse);

    // Ground: the height shading, the land's light of the shape and the
    // multi-texture alpha of the height.
    const int ground = mapdraw::kFlatShapeDiagonal0;
    const int groundLight = scene.Land()->m_Shading.shade[size_t(ground)];
    view->SetCellVertexColours(ground, shade, v, kAll, 4);
    for (int i = 0; i < 4; ++i) {
        const int s = view->m_abyHeightShading[shade[i]];
        EXPECT_EQ(v[i].diffuse, ShadeVertexColour(light, 255, FALSE, groundLight, s, s, s, 255, 255,
                                                  view->m_abyMultiTexAlpha[shade[i]]))
            << i;
    }

    // Underwater strip: depth and added blue, capped by themselves.
    view->m_bUniformClass = 1;
    view->SetCellVertexColours(ground, shade, v, kAll, 4);
    view->m_bUniformClass = 0;
    for (int i = 0; i < 4; ++i) {
        // Blue is held to a byte before it serves as both value and cap: a depth of 200 with 80
        // added gives 255, not 280.
        const int d = view->m_abyDepth[shade[i]], b = std::min(d + view->m_abyAddBlue[shade[i]], 255);
        EXPECT_EQ(v[i].diffuse, ShadeVertexColour(light, d, FALSE, groundLight, d, d, b, d, b, 255)) << i;
    }

    // Cut-face band: alpha 100 over everything else.
    view->m_bCutFacePass = 1;
    // Kind -1 had alpha 255 above, so the 100 can only come from the pass flag.
    view->SetCellVertexColours(-1, shade, v, kAll, 4);
    view->m_bCutFacePass = 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i].diffuse >> 24, 100u) << i;

    // The overlay ignores the heights.
    view->SetCellVertexColours(CELL_TRIANGLE_OVERLAY, shade, v, kAll, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i].diffuse, view->m_aPaletteA[4 * view->m_iViewLevel]) << i;
}

TEST_F(TerrainPolygonsTest, AFlatCellIsOneQuadAndASunkenCellNothing)
{
    ShapeCell(40, 40, 8, 8, 8, 8);
    EXPECT_EQ(DrawCellTerrainCalls(40, 40), 1u);  // one strip of two triangles
    EXPECT_EQ(view->m_Context.m_byMaskA, 0);
    EXPECT_EQ(view->m_Context.m_byMaskB, 0);

    ShapeCell(40, 40, 4, 4, 4, 4);  // under the water line everywhere
    // Still 0 from the draw before, so the 15 read below is the work of the second draw. 15 is 1 +
    // 2 + 4 + 8, one bit for each corner under the line.
    EXPECT_EQ(view->m_Context.m_byMaskA, 0);
    EXPECT_EQ(DrawCellTerrainCalls(40, 40), 0u);
    EXPECT_EQ(view->m_Context.m_byMaskA, 15);
}

TEST_F(TerrainPolygonsTest, ACellCrossingTheWaterLineGoesToTheBuilderOfItsMask)
{
    // Only the 6 lies under the line at 8. The two corners at exactly 8 do not count as below,
    // which leaves mask 1.
    ShapeCell(40, 40, 6, 8, 10, 8);
    const uint64_t calls = DrawCellTerrainCalls(40, 40);
    EXPECT_EQ(view->m_Context.m_byMaskA, 1);  // corner 0 below the water line
    EXPECT_EQ(view->m_Context.m_byMaskB, 0);
    EXPECT_EQ(view->m_Context.m_pLevelQuad, view->m_afBaseSet);
    EXPECT_EQ(view->m_Context.m_abyShade[4], 8);  // boundary vertices at 4 x level 2
    // Just a lower bound: how many draws the builder splits the cell into is not fixed here.
    EXPECT_GE(calls, 1u);
}

TEST_F(TerrainPolygonsTest, GroundClassTurnsWithTheView)
{
    BYTE cell[LAND_CELL_BYTES] = {};
    // In these rows classes 2 to 5 step down by the rotation and wrap round: 3 turned once is 2, 2
    // turned once is 5, 5 turned three times is 2. Classes 0, 1 and 8 do not turn, and a TRUE last
    // argument gives 6 whatever the class.
    const struct {
        int landClass, rotation, expected;
    } cases[] = {{3, 1, 2}, {3, 0, 3}, {2, 1, 5}, {5, 3, 2}, {0, 2, 0}, {1, 3, 1}, {8, 1, 8}};
    for (const auto& c : cases) {
        cell[LC_SHAPE] = BYTE(c.landClass);
        EXPECT_EQ(mapdraw::GroundClass(cell, c.rotation, FALSE), c.expected) << c.landClass << " " << c.rotation;
        EXPECT_EQ(mapdraw::GroundClass(cell, c.rotation, TRUE), 6);
    }
}

TEST_F(TerrainPolygonsTest, GridLinesFollowTheTrianglesThatAreShown)
{
    // A flat cell: split flag 0, so rotation 0 gives the 1-3 split (0) and
    // rotation 1 the 0-2 split (1).
    std::vector<int32_t> flags(scene.Land()->m_Shading.facing.size(), 1);
    const struct {
        int rotation;
        bool firstShown;
        uint64_t draws;  // polygons + line draws
    } cases[] = {
        {0, true, 2},   // strip + the two back edges
        {0, false, 1},  // second triangle only, no lines
        {1, true, 2},
        {1, false, 2},  // second triangle + the edge 0-1
    };
    view->m_bGridLine = 1;
    for (const auto& c : cases) {
        view->SetRotation(c.rotation);
        int vx = 0, vy = 0;
        // Heights are set by map cell but drawing goes by view cell, so map cell (40, 40) is
        // turned into its view position for this rotation.
        g_RotateViewCoord[c.rotation](40, 40, &vx, &vy);
        ShapeCell(40, 40, 8, 8, 8, 8);
        int mx = 0, my = 0;
        // ShapeCell loaded view cell (40, 40), which under rotation 1 need not be the shaped map
        // cell, so the context is loaded again for (vx, vy).
        view->m_Context.m_pLandCell = mapdraw::LoadViewCell(*view, vx, vy, &mx, &my);
        mapdraw::SetCornerOffsets(*view);
        view->UpdateVisibleCells();
        std::fill(flags.begin(), flags.end(), 1);
        mapdraw::PrepareCell(*view, vy * 256 + vx);
        // Clears the flag of the first triangle only; the second keeps its 1 from the fill above.
        // PrepareCell comes first, so that m_iTriangle belongs to this cell.
        flags[size_t(view->m_Context.m_iTriangle)] = c.firstShown ? 1 : 0;
        view->m_Context.m_piTriangleFlags = flags.data();
        D3D9TestResetStats(dev);
        dev->BeginScene();
        view->DrawCellTerrain(vy * 256 + vx, vx, vy, 38 * vx - 25 * vy + 6374, 19 * vx + 25 * vy);
        dev->EndScene();
        EXPECT_EQ(DrawCalls(), c.draws) << c.rotation << " " << c.firstShown;
        EXPECT_EQ(view->m_Context.m_iDiagonal, c.rotation);
    }
    // Back to the land's own flags, as the local vector ends with this test.
    view->m_Context.m_piTriangleFlags = scene.Land()->m_Shading.facing.data();
    view->m_bGridLine = 0;
}

}  // namespace
