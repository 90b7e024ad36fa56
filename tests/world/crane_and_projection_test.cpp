/*
 * Checks the crane pictures drawn into textures, the layout tables of port and airport parts, the
 * view's cell projection with its clip marks, and the occupancy of track cells. The crane tests
 * render through the graphics fixture's Direct3D 9 device and read the pixels back. The map tests
 * allocate a cell map, write its bytes directly or through placement calls, query it and free it
 * again. Where a test swaps a global such as g_MapView or g_pCellMap for a local object, the old
 * pointer has to go back before that object goes out of scope.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

#include "core/engine.h"
#include "graphics/graphics_test_util.h"
#include "graphics/mesh_cache.h"
#include "graphics/picture_file.h"
#include "mapview/cell_projection.h"
#include "mapview/map_view.h"
#include "sim/track_occupancy.h"
#include "sim/train_manager.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/complex_layouts.h"
#include "world/crane_targets.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/piece_type_table.h"

namespace {

// Lends its own mesh cache to g_pMeshCache for the length of one test. The base fixture goes up
// first and comes down last, so the swapped pointer lives strictly inside the graphics set-up.
class CraneTargetsTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        saved = g_pMeshCache;
        g_pMeshCache = &meshes;
    }
    void TearDown() override
    {
        // The old pointer goes back here because meshes dies with the fixture object and the
        // global would then dangle.
        g_pMeshCache = saved;
        GraphicsFixture::TearDown();
    }
    CMeshCache meshes;
    CMeshCache* saved = nullptr;

    // Counts the pixels whose top byte, the alpha of an ARGB colour, is not zero. An opaque black
    // pixel 0xFF000000 counts, while 0x00FFFFFF does not.
    static int Covered(const std::vector<DWORD>& px)
    {
        int n = 0;
        for (DWORD p : px) n += (p >> 24) != 0;
        return n;
    }
};

TEST_F(CraneTargetsTest, TheCraneIsDrawnIntoItsTargetAndTurnsWithItsAngles)
{
    CCraneTargets targets;
    ASSERT_NE(targets.m_pBody, nullptr) << "the generated crane models load";
    ASSERT_NE(targets.m_pArm, nullptr);
    CraneTargetEntry* entry = CreateCraneTarget(0, &targets);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(targets.m_Entries.size(), 1u);

    // The reset angles: the body turned by -90 degrees, the arm raised 45.
    ASSERT_EQ(RenderCraneTarget(&targets, entry, 90.0f, 45.0f), entry->texture);
    const std::vector<DWORD> a = ReadTarget(entry->surface);
    const int coverA = Covered(a);
    // Of the 4096 pixels, more than 204 (4096 / 20, cut) and fewer than 2048 must be covered. The
    // bounds are wide so that they catch an empty or a filled picture without fixing the exact
    // shape.
    EXPECT_GT(coverA, 64 * 64 / 20) << "the crane fills a good part of its picture";
    EXPECT_LT(coverA, 64 * 64 / 2) << "around it the picture stays clear";
    SavePictureForViewing("crane_90_45", std::vector<uint32_t>(a.begin(), a.end()), 64, 64);

    RenderCraneTarget(&targets, entry, 180.0f, 10.0f);
    const std::vector<DWORD> b = ReadTarget(entry->surface);
    SavePictureForViewing("crane_180_10", std::vector<uint32_t>(b.begin(), b.end()), 64, 64);
    EXPECT_NE(a, b) << "slewing and lowering the arm changes the picture";

    // Removing an entry that is not the targets' own changes nothing.
    CraneTargetEntry stranger;
    RemoveCraneTarget(&targets, &stranger);
    EXPECT_EQ(targets.m_Entries.size(), 1u);
    RemoveCraneTarget(&targets, entry);
    EXPECT_TRUE(targets.m_Entries.empty());
    // With a null entry there is nothing to draw into, and the result is null rather than a
    // texture.
    EXPECT_EQ(RenderCraneTarget(&targets, nullptr, 0.0f, 0.0f), nullptr);
}

// Rendering the same angles twice must cost draw calls once, yet both calls have to leave the same
// render states, texture and render target. Otherwise code that runs after the call would depend
// on whether the picture was kept.
TEST_F(CraneTargetsTest, ATargetAlreadyHoldingItsAnglesIsNotDrawnAgain)
{
    CCraneTargets targets;
    CraneTargetEntry* entry = CreateCraneTarget(0, &targets);
    ASSERT_NE(entry, nullptr);
    // The render states each way leaves, beside the draws it made.
    struct After {
        // Holds the six render states in the order of the loop below, then the enable flag of
        // light 0, so two runs compare with one vector equality.
        std::vector<DWORD> states;
        // The two pointers serve for comparison alone: their references are released before the
        // struct is returned, so they must not be used to reach the objects.
        IDirect3DBaseTexture9* texture;
        IDirect3DSurface9* target;
        uint64_t draws;
    };
    // Sets the states to known other values, clears the draw counter, renders, and records what
    // the device holds afterwards. Since both runs start alike, a state that only one path sets
    // shows up as a difference.
    auto render = [&](float azimuth, float elevation) {
        // States a render changes, set otherwise first.
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0x00102030);
        dev->SetTexture(0, entry->texture);
        // The flush stands before the reset so that work queued earlier is not counted as part of
        // this render.
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        EXPECT_EQ(RenderCraneTarget(&targets, entry, azimuth, elevation), entry->texture);
        After a{};
        for (D3DRENDERSTATETYPE s : {D3DRS_ALPHABLENDENABLE, D3DRS_CULLMODE, D3DRS_ZENABLE, D3DRS_ZWRITEENABLE,
                                     D3DRS_LIGHTING, D3DRS_AMBIENT}) {
            DWORD v = 0;
            dev->GetRenderState(s, &v);
            a.states.push_back(v);
        }
        BOOL light = TRUE;
        dev->GetLightEnable(0, &light);
        a.states.push_back(DWORD(light));
        // GetTexture and GetRenderTarget each add a reference to what they return. The releases
        // below balance them, or the objects would outlive the device's own use of them.
        dev->GetTexture(0, &a.texture);
        dev->GetRenderTarget(0, &a.target);
        a.draws = D3D9TestGetStats(dev).drawCalls;
        if (a.texture)
            a.texture->Release();
        if (a.target)
            a.target->Release();
        return a;
    };
    const After first = render(90.0f, 45.0f);
    const std::vector<DWORD> picture = ReadTarget(entry->surface);
    EXPECT_GT(first.draws, 0u);
    const After again = render(90.0f, 45.0f);
    EXPECT_EQ(again.draws, 0u) << "the same angles: the picture is kept";
    EXPECT_EQ(ReadTarget(entry->surface), picture);
    EXPECT_EQ(again.states, first.states) << "the device is left as a render leaves it";
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(again.target, first.target);
    // Another angle draws again; going back draws the first picture again.
    EXPECT_GT(render(90.0f, 46.0f).draws, 0u);
    EXPECT_NE(ReadTarget(entry->surface), picture);
    // The target remembers its last angles and no earlier ones: after the draw at 46 degrees, the
    // return to 45 has to draw again.
    EXPECT_GT(render(90.0f, 45.0f).draws, 0u);
    EXPECT_EQ(ReadTarget(entry->surface), picture);
    RemoveCraneTarget(&targets, entry);
}

// The layout lookups return non-zero on success and fill columns, rows and the offset from the
// anchor. On failure they return 0.
TEST(ComplexLayouts, TablesOfThePortAirportAndBerth)
{
    // Starts at -1 so that a column or row count left unwritten fails its check.
    int c = -1, r = -1, dx = -1, dy = -1;
    // The port's pile strip at orientation 1: one column of five rows, 2
    // left of and 4 above the anchor.
    ASSERT_EQ(GetPortPileLayout(0, 1, &c, &r, &dx, &dy), 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, -4);
    // Part 4 of the airport has no layout and leaves the outputs alone.
    c = r = dx = dy = 99;
    EXPECT_EQ(GetAirportPartLayout(4, 0, &c, &r, &dx, &dy), 0);
    EXPECT_EQ(GetAirportDrawLayout(4, 2, &c, &r, &dx, &dy), 0);
    // One sum covers the four outputs: 4 * 99 = 396 if both failed lookups left them as they were.
    EXPECT_EQ(c + r + dx + dy, 4 * 99);
    EXPECT_EQ(GetTerminalLayoutA(3, 0, &c, &r, &dx, &dy), 0);
    ASSERT_EQ(GetAirportPartLayout(3, 1, &c, &r, &dx, &dy), 1);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(r, 26);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, -18);
    // Every cell of every part's drawing rectangle finds one of the four
    // green parts.
    for (int part = 0; part < 4; ++part)
        for (int o = 0; o < 4; ++o) {
            ASSERT_TRUE(GetAirportDrawLayout(part, o, &c, &r, &dx, &dy));
            // The row count bounds a and the column count bounds b. The lookup takes the row first
            // and the column last, so swapping them would read outside the part's rectangle
            // wherever it isn't square.
            for (int a = 0; a < r; ++a)
                for (int b = 0; b < c; ++b) {
                    const int e = GetStructurePartEntry(a, part, o, b);
                    EXPECT_GE(e, 4) << part << " " << o;
                    EXPECT_LE(e, 7);
                }
        }

    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    // Cell takes the level first, then x and y. Byte 0 is the cell's code, byte 1 its subtype and
    // byte 2 its orientation.
    BYTE* head = map.Cell(0, 50, 50);
    head[0] = CELL_PORT;
    head[2] = 2;
    // The return value repeats the orientation in byte 2, while the offset comes back through dx
    // and dy.
    EXPECT_EQ(GetBerthOffset(0, 50, 50, &map, &dx, &dy), 2);
    EXPECT_EQ(dx, -3);
    EXPECT_EQ(dy, -2);
    head[1] = 3;  // a pile of the port
    GetBerthOffset(0, 50, 50, &map, &dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    FreeCellMap(&map);
}

TEST(CellProjection, AnglesBoxesAndClipMarks)
{
    // Compares the bits with those of the float nearest to pi, so even the last binary digit has
    // to match. The two angles below allow the usual small float tolerance.
    EXPECT_EQ(std::bit_cast<uint32_t>(g_ViewRotationAngle[2]), 0x40490FDBu);
    EXPECT_FLOAT_EQ(g_ViewRotationAngle[1], 4.390639f);
    EXPECT_FLOAT_EQ(g_ViewRotationAngle[3], 1.249046f);
    // The longer of the two components picks the axis and its sign picks the end. A quarter turn
    // is 16: +y gives 0, +x 16, -y 32 and -x 48.
    EXPECT_EQ(GetDominantDirection(5, 1), 16);
    EXPECT_EQ(GetDominantDirection(-5, 1), 48);
    EXPECT_EQ(GetDominantDirection(1, -5), 32);
    EXPECT_EQ(GetDominantDirection(1, 5), 0);
    // On a tie the answer is still 1.
    EXPECT_EQ(IsAxisDominant(3, 3), 1);

    CMapView view;
    CMapView* savedView = g_MapView;
    g_MapView = &view;
    view.m_MainView.viewLeft = 100;
    view.m_MainView.viewTop = 100;
    view.m_MainView.viewRight = 500;
    view.m_MainView.viewBottom = 400;
    EXPECT_EQ(IsIsoBoxVisible64x45(500, 200), 1) << "touching the right edge";
    EXPECT_EQ(IsIsoBoxVisible64x45(501, 200), 0);
    // A 64 x 45 box at (37, 56) has its last pixel at 37 + 63 = 100 and 56 + 44 = 100, exactly the
    // view's top-left corner, so it still counts as visible.
    EXPECT_EQ(IsIsoBoxVisible64x45(37, 56), 1) << "touching the top-left corner";

    CPieceTypeTable types;
    types.Load(nullptr, nullptr);
    CPieceTypeTable* savedTypes = g_PieceTypeTable;
    g_PieceTypeTable = &types;
    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    CLand land;
    CLand* savedLand = g_Land;
    g_Land = &land;
    CCellMap* savedMap = g_pCellMap;
    g_pCellMap = &map;
    PlaceCellObject(&map, 13, 0, 0, 100, 100, 0, 0, 0);  // 2 x 2
    PlaceCellObject(&map, 11, 0, 0, 120, 120, 0, 0, 0);  // 1 x 1
    // The two rules in the loop have to hold whichever way the view is turned.
    for (int rotation = 0; rotation < 4; ++rotation) {
        view.m_iRotation = rotation;
        view.m_bCrossSectionX = view.m_bCrossSectionY = 0;
        EXPECT_EQ(MarkCellClipped(&map, 0, 100, 100), 0) << "clipping off: never clipped";
        view.m_bCrossSectionX = view.m_bCrossSectionY = 1;
        view.m_pRange->clipX = view.m_pRange->clipY = 0;
        EXPECT_EQ(MarkCellClipped(&map, 0, 120, 120), 0) << "a 1 x 1 building is never marked";
    }
    view.m_iRotation = 0;
    // Both cross sections are still switched on, and clipY keeps the 0 of the loop.
    view.m_pRange->clipX = 99;
    EXPECT_EQ(MarkCellClipped(&map, 0, 100, 100), 1) << "cells beyond x 99";
    // The mark is kept in byte 3 of the anchor cell.
    EXPECT_EQ(map.Cell(0, 100, 100)[3], 1);
    view.m_pRange->clipX = 100;
    view.m_pRange->clipY = 100;
    // The 2 x 2 building takes x and y 99 to 100, with its anchor at the high corner. With both
    // limits at 100 none of its cells lies beyond, so the call clears the mark set above, on the
    // anchor, although it was asked about (99, 99).
    EXPECT_EQ(MarkCellClipped(&map, 0, 99, 99), 0) << "a continuation cell answers for its anchor";
    EXPECT_EQ(map.Cell(0, 100, 100)[3], 0);

    // The objects are removed while the globals still point at the local map, land and type table.
    // The pointers go back next and the cells are freed last.
    RemoveAllCellObjects(&map);
    g_pCellMap = savedMap;
    g_Land = savedLand;
    g_PieceTypeTable = savedTypes;
    g_MapView = savedView;
    FreeCellMap(&map);
}

// Byte 1 of a rail cell holds the track piece and byte 3 what stands on it. Pieces that form a
// group share the byte of the head cell, so a query on the tail has to look there.
TEST(TrackOccupancy, GroupsSlotsAndTrains)
{
    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    CCellMap* savedMap = g_pCellMap;
    g_pCellMap = &map;
    // A curve part 12 at (40, 41) with its head 13 at (40, 40).
    map.Cell(2, 40, 40)[0] = CELL_RAIL;
    map.Cell(2, 40, 40)[1] = 13;
    map.Cell(2, 40, 41)[0] = CELL_RAIL;
    map.Cell(2, 40, 41)[1] = 12;
    EXPECT_EQ(IsTrackCellOccupied(&map, 40, 41, 2, 1), 0);
    // The byte holds the slot number plus one, 4 + 1 = 5, which leaves 0 to mean an empty track.
    map.Cell(2, 40, 40)[3] = 5;  // train slot 4 on the head cell
    EXPECT_EQ(IsTrackCellOccupied(&map, 40, 41, 2, 0), 1) << "the group's head cell is taken";
    map.Cell(2, 40, 40)[3] = 0;

    // A level crossing counts its own state byte.
    map.Cell(2, 60, 60)[0] = CELL_RAIL;
    map.Cell(2, 60, 60)[1] = 52;
    EXPECT_EQ(IsTrackCellOccupied(&map, 60, 60, 2, 1), 0);
    map.Cell(2, 60, 60)[3] = 1;
    EXPECT_EQ(IsTrackCellOccupied(&map, 60, 60, 2, 0), 1);
    EXPECT_EQ(IsTrackCellOccupied(&map, 61, 60, 2, 1), 0) << "no track";
    g_pCellMap = savedMap;
    FreeCellMap(&map);
}

}  // namespace
