#include <gtest/gtest.h>

#include <vector>

#include "mapview/map_view.h"
#include "platform/system/kernel.h"
#include "world/cell_map.h"
#include "world/land.h"

TEST(MapGeometry, EasedRampEdgeCases)
{
    std::vector<int32_t> out(12, -7);
    BuildEasedRamp(0, 2, 100, out.data(), 1, 1);
    EXPECT_EQ(out, std::vector<int32_t>(12, -7)) << "two steps write nothing";

    // Linear: 5 steps 10..110.
    BuildEasedRamp(10, 5, 110, out.data(), 1, 0);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 5), (std::vector<int32_t>{10, 35, 60, 85, 110}));

    // Bent by one squaring: 0, 6, 25, 56, 100 over 0..100.
    BuildEasedRamp(0, 5, 100, out.data(), 1, 1);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 5), (std::vector<int32_t>{0, 6, 25, 56, 100}));

    // Falling: the same curve reversed, starting from the lower end, every
    // second slot.
    std::vector<int32_t> strided(10, -1);
    BuildEasedRamp(100, 5, 0, strided.data(), 2, 1);
    EXPECT_EQ(strided, (std::vector<int32_t>{100, -1, 56, -1, 25, -1, 6, -1, 0, -1}));

    // Eased toward the top.
    BuildEasedRamp(0, 5, 100, out.data(), 1, -1);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 5), (std::vector<int32_t>{0, 44, 75, 94, 100}));

    // A flat ramp stays flat (no bend by a zero span).
    BuildEasedRamp(7, 4, 7, out.data(), 1, 2);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 4), (std::vector<int32_t>{7, 7, 7, 7}));
}

TEST(MapGeometry, CornerHeightsFollowTheViewRotation)
{
    std::vector<BYTE> grid(LAND_HEIGHTS_SIZE, 0);
    // Map cell (3, 5): corners (3,5)=1, (4,5)=2, (4,6)=3, (3,6)=4.
    grid[5 * 257 + 3] = 1;
    grid[5 * 257 + 4] = 2;
    grid[6 * 257 + 4] = 3;
    grid[6 * 257 + 3] = 4;
    struct Case {
        int rotation;
        BYTE expect[4];
    };
    const Case cases[] = {{0, {1, 2, 3, 4}}, {1, {2, 3, 4, 1}}, {2, {3, 4, 1, 2}}, {3, {4, 1, 2, 3}}};
    for (const Case& c : cases) {
        int vx, vy;
        g_RotateViewCoord[c.rotation](3, 5, &vx, &vy);
        BYTE out[4];
        EXPECT_EQ(ReadCellCornerHeights(c.rotation, vx, vy, grid.data(), out), 5 * 257 + 3);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.expect[i]) << "rotation " << c.rotation << " corner " << i;
    }
    BYTE out[4] = {9, 9, 9, 9};
    EXPECT_EQ(ReadCellCornerHeights(0, 256, 0, grid.data(), out), -1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ReadCellCornerHeights(0, 0, -1, grid.data(), out), -1);
}

TEST(MapGeometry, PointInTriangleExcludesEdges)
{
    const float a[2] = {0, 0}, b[2] = {10, 0}, c[2] = {0, 10};
    struct Case {
        float x, y;
        int hit;
    };
    const Case cases[] = {
        {1, 1, 1}, {4.9f, 4.9f, 1}, {5, 5, 0} /* on the long edge */, {5, 0, 0} /* on an edge */,
        {0, 0, 0} /* a corner */,  {-1, 1, 0}, {6, 6, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PointInTriangle(a, b, c, k.x, k.y), k.hit) << k.x << "," << k.y;
    // Either winding.
    EXPECT_EQ(PointInTriangle(a, c, b, 1, 1), 1);
}

TEST(MapColoursTint, ChannelsMoveTowardTheKeyByItsWeight)
{
    // Weight 0 leaves the colour; the alpha is always the given one.
    EXPECT_EQ(TintTowardColour(0xFF000000u, 0, 10, 20, 30, 40), 0x280A141Eu);
    // Weight 128 moves half way, with an arithmetic shift for darkening.
    EXPECT_EQ(TintTowardColour(0x80FF0000u, 128, 100, 100, 100, 255), 0xFFB13232u);
    // (0 - 101) * 128 >> 8 = -51 (floor), so 101 becomes 50.
    EXPECT_EQ(TintTowardColour(0x80000000u, 128, 101, 0, 0, 255) & 0x00FF0000u, 0x00320000u);
}

TEST(MapColoursFrameRate, CountsCallsOverMoreThanASecondOfTheTimer)
{
    // Whatever window earlier calls left open is closed by a call more than
    // a second later; the next window starts there.
    MeasureFrameRate();
    KernelTestAdvanceTime(1001);
    const int before = MeasureFrameRate();
    // (calls in the window, ms the timer runs ahead before the last of
    // them, rate): calls x 1,000 / elapsed, cut to a whole number. Real
    // time passing meanwhile adds a little to each span; up to 280 ms of it
    // give the same rates.
    const struct {
        int calls;
        DWORD ahead;
        int rate;
    } windows[] = {
        {30, 4001, 7},
        {1, 1001, 0},   // one call over a second: rate 0
        {3, 1001, 2},
        {10, 2001, 4},
    };
    int last = before;
    for (const auto& w : windows) {
        // Inside the window every call answers the last rate.
        for (int i = 0; i < w.calls - 1; ++i)
            ASSERT_EQ(MeasureFrameRate(), last) << w.calls << " calls, call " << i;
        KernelTestAdvanceTime(w.ahead);
        last = MeasureFrameRate();
        EXPECT_EQ(last, w.rate) << w.calls << " calls over " << w.ahead << " ms";
    }
}

TEST(MapGeometry, LandEditEntriesAndCellLevels)
{
    CellPoint p{4, 5};
    ResetCellPoint(&p);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -1);

    CLandEditMap map;
    map.SetAt(300, 2);
    LandMapEntry& e = map.LookupOrAdd(300, 9);  // found: the byte stays
    EXPECT_EQ(e.flag, 2);
    EXPECT_EQ(e.b, -1);
    EXPECT_EQ(e.c, -1);
    e.a = 7;
    map.LookupOrAdd(5, 1);
    map.SetAt(300, 3);  // replaced by a new entry
    ASSERT_NE(map.Find(300), nullptr);
    EXPECT_EQ(map.Find(300)->a, 0);
    EXPECT_EQ(map.Find(300)->flag, 3);
    EXPECT_EQ(map.Count(), 2u);
    EXPECT_EQ(map.Find(6), nullptr);
    LandMapEntry copy;
    MakeLandMapEntry(&copy, LandMapEntry{11, 12, 13, 0}, 4);
    EXPECT_EQ(copy.a, 11);
    EXPECT_EQ(copy.c, 13);
    EXPECT_EQ(copy.flag, 4);
    MakeLandMapEntry(&copy, copy, 5);  // onto itself: only the byte
    EXPECT_EQ(copy.b, 12);
    EXPECT_EQ(copy.flag, 5);

    CLand land;
    land.m_Grid.Height(10, 20) = 12;
    land.m_Grid.Height(11, 20) = 12;
    land.m_Grid.Height(11, 21) = 12;
    land.m_Grid.Height(10, 21) = 12;
    land.m_Dirty.Reset();
    UpdateCellLevel(&land, 20 * 256 + 10);
    EXPECT_EQ(land.m_Grid.Cell(10, 20)[LC_LEVEL], 3);
    UpdateCellLevelXY(&land, 30, 2);
    UpdateCellLevel(&land, -1);
    UpdateCellLevel(&land, 65536);
    EXPECT_EQ(land.m_Dirty.minX, 10);
    EXPECT_EQ(land.m_Dirty.minY, 2);
    EXPECT_EQ(land.m_Dirty.maxX, 30);
    EXPECT_EQ(land.m_Dirty.maxY, 20);
}

TEST(MapGeometry, QuadVectorTransform)
{
    CellVertex v[5] = {};
    for (int i = 0; i < 5; ++i) {
        v[i].x = float(i);
        v[i].y = float(10 * i);
    }
    TransformQuadVertices(v, 1.0f, 2.0f, 0.5f, 100.0f, 200.0f);
    EXPECT_EQ(v[0].x, 100.5f);
    EXPECT_EQ(v[0].y, 201.0f);
    EXPECT_EQ(v[3].x, 102.0f);
    EXPECT_EQ(v[3].y, 216.0f);
    EXPECT_EQ(v[4].x, 4.0f) << "only four vertices";
}

// The ground colour by level: the sand palette climbs from (178, 141, 35)
// at level 0 to (250, 213, 107) at level 12, the grid palette from
// (130, 77, 3) to (202, 149, 75); levels beyond the ends are held there.
TEST(MapGeometry, LevelColourBySandOrGridPalette)
{
    CMapView view;
    view.InitPalettes();
    view.m_bGridLine = 1;
    view.RefreshColours(TRUE);
    const struct {
        int level;
        BOOL flag;
        D3DCOLOR colour;
    } cases[] = {
        {0, FALSE, 0xFFB28D23u},  {12, FALSE, 0xFFFAD56Bu}, {6, FALSE, 0xFFD6B147u}, {20, FALSE, 0xFFFAD56Bu},
        {-3, FALSE, 0xFFB28D23u}, {0, TRUE, 0xFF824D03u},   {12, TRUE, 0xFFCA954Bu}, {6, TRUE, 0xFFA67127u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view.GetLevelColour(c.level, c.flag), c.colour) << c.level << " " << c.flag;
}

namespace {

// A map view that keeps the polygons it is given instead of drawing them.
class PolygonRecordingView : public CMapView {
public:
    struct Polygon {
        int primitive, kind, count;
        std::vector<CellVertex> vertices;
        std::vector<int> shades;
    };
    std::vector<Polygon> polygons;

    int DrawCellPolygons(int primitive, int triangle, const BYTE* shade, CellVertex* vertices, const WORD* indices,
                         int, int primitiveCount, int) override
    {
        Polygon p{primitive, triangle, primitiveCount, {}, {}};
        for (int i = 0; i < primitiveCount + 2; ++i) {
            p.vertices.push_back(vertices[indices[i]]);
            p.shades.push_back(shade[indices[i]]);
        }
        polygons.push_back(p);
        return 1;
    }
};

}  // namespace

// A flat cell's walls: three faces, each a two-triangle strip in the y
// face's colour kind, its top edge along one edge of the cell raised to the
// level and its foot 396 pixels below the cell's base, in the cell's screen
// place at the view's zoom.
TEST(MapGeometry, FlatWallFacesDropThreeFacesFromTheLevel)
{
    PolygonRecordingView view;
    view.m_fZoom = 0.5f;
    view.m_pView->scrollX = 100;
    view.m_pView->scrollY = 40;
    const int level = 3;
    view.DrawFlatWallFaces(1000, 600, level);
    ASSERT_EQ(view.polygons.size(), 3u);
    // The cell's outline at zoom 0.5 from (1000, 600): top (25, 0), right
    // (63, 19), bottom (38, 44), left (0, 25), less the scroll.
    auto screenX = [](float x) { return (x + 1000.0f) * 0.5f - 100.0f; };
    auto screenY = [](float y) { return (y + 600.0f) * 0.5f - 40.0f; };
    const float outline[4][2] = {{25, 0}, {63, 19}, {38, 44}, {0, 25}};
    const float rise = float(g_HeightToPixel[4 * level]);
    EXPECT_LT(rise, 0.0f);
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const auto& p = view.polygons[size_t(f)];
        EXPECT_EQ(p.primitive, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(p.kind, -2);
        ASSERT_EQ(p.vertices.size(), 4u);
        // Top b, foot b, top a, foot a with a = corner f, b = corner f + 1.
        const int corners[4] = {f + 1, f + 1, f, f};
        for (int i = 0; i < 4; ++i) {
            const bool top = i % 2 == 0;
            EXPECT_FLOAT_EQ(p.vertices[size_t(i)].x, screenX(outline[corners[i]][0])) << i;
            EXPECT_FLOAT_EQ(p.vertices[size_t(i)].y, screenY(outline[corners[i]][1] + (top ? rise : 396.0f))) << i;
            EXPECT_EQ(p.shades[size_t(i)], top ? (4 * level + 48) / 2 : 0) << i;
        }
    }
}
