/*
 * Checks how corner heights turn into the bytes of a land cell, how coastline records give cells
 * their tiles, and how the terrain shade tables are built. ComputeLandCellShape reads a cell's
 * four corners and writes the cell bytes, including a tile looked up by coastline key, so the
 * records have to be set before it runs. Loading a section derives the same bytes for the whole
 * grid, and the readers answer from it in view coordinates. The shading tests stand apart and need
 * just the table builder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "world/land.h"

namespace {

std::vector<uint8_t> CoastFile(const std::vector<CoastlineRecord>& recs)
{
    std::vector<uint8_t> out(recs.size() * COASTLINE_RECORD_SIZE);
    for (size_t i = 0; i < recs.size(); ++i)
        EncodeCoastlineRecord(recs[i], out.data() + i * COASTLINE_RECORD_SIZE);
    return out;
}

CoastlineRecord Rec(uint32_t key, uint16_t tile, uint8_t p1 = 0, uint8_t p2 = 0)
{
    CoastlineRecord r{};
    r.key = key;
    r.tile = tile;
    r.param1 = p1;
    r.param2 = p2;
    return r;
}

// Corners go round the cell: 0 at (x, y), 1 at (x + 1, y), 2 at (x + 1, y + 1), 3 at (x, y + 1).
// Neighbouring cells share them, and the cell bytes stay stale until ComputeLandCellShape is
// called.
void SetCorners(CLandGrid& g, int x, int y, int h0, int h1, int h2, int h3)
{
    g.Height(x, y) = BYTE(h0);
    g.Height(x + 1, y) = BYTE(h1);
    g.Height(x + 1, y + 1) = BYTE(h2);
    g.Height(x, y + 1) = BYTE(h3);
}

}  // namespace

TEST(LandCellShape, DerivesBytesFromCorners)
{
    struct Case {
        int h[4];
        int level, kind, diagonal, sloped, lowest, highest, shape;
    };
    // The level is the lowest corner over 4, so 6 gives 1. Below level 2 a cell is shore when a
    // corner reaches 8 and water when none does. Equal heights of 6 or 9 still count as sloped,
    // unlike 8. Among equal corners the lowest is the last one and the highest the first. In the
    // rows with one odd corner the shape is 2 plus its number: corner 3 of {8, 8, 8, 4} gives 5.
    const Case cases[] = {
        {{8, 8, 8, 8}, 2, LAND_KIND_LAND, 0, 0, 3, 0, 0},
        {{6, 6, 6, 6}, 1, LAND_KIND_WATER, 0, 1, 3, 0, 1},
        {{8, 8, 8, 4}, 1, LAND_KIND_SHORE, 1, 1, 3, 0, 5},  // corners 0 and 2 equal, lowest is 3
        {{4, 0, 4, 0}, 0, LAND_KIND_WATER, 1, 1, 3, 0, 1},
        {{12, 8, 8, 8}, 2, LAND_KIND_LAND, 0, 1, 3, 0, 2},
        {{0, 4, 0, 0}, 0, LAND_KIND_WATER, 1, 1, 3, 1, 3},  // corners 0 and 2 equal, highest is 1
        {{9, 9, 9, 9}, 2, LAND_KIND_LAND, 0, 1, 3, 0, 1},
        {{16, 12, 8, 4}, 1, LAND_KIND_SHORE, 0, 1, 3, 0, 1},
    };
    for (const Case& c : cases) {
        CLandGrid g;
        g.SetCoastline(nullptr, 0);
        SetCorners(g, 10, 20, c.h[0], c.h[1], c.h[2], c.h[3]);
        const int level = g.ComputeLandCellShape(10, 20);
        const BYTE* cell = g.Cell(10, 20);
        SCOPED_TRACE(testing::Message() << c.h[0] << "," << c.h[1] << "," << c.h[2] << "," << c.h[3]);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(cell[LC_KIND] & 7, c.kind);
        EXPECT_EQ(cell[LC_DIAGONAL], c.diagonal);
        EXPECT_EQ(cell[LC_SLOPED], c.sloped);
        EXPECT_EQ(cell[LC_LOWEST], c.lowest);
        EXPECT_EQ(cell[LC_HIGHEST], c.highest);
        EXPECT_EQ(cell[LC_SHAPE], c.shape);
        EXPECT_EQ(CLandGrid::CellTile(cell), LAND_NO_TILE);
    }
}

TEST(LandCellShape, KindBitsReplacedVariationKept)
{
    CLandGrid g;
    // The kind fills the low three bits and the variation starts at bit 3; this cell starts as
    // land with variation 9 to show that only the kind is rewritten.
    g.Cell(0, 0)[LC_KIND] = BYTE((9 << 3) | LAND_KIND_LAND);
    SetCorners(g, 0, 0, 0, 0, 0, 0);
    g.ComputeLandCellShape(0, 0);
    EXPECT_EQ(g.Cell(0, 0)[LC_KIND], BYTE((9 << 3) | LAND_KIND_WATER));
}

TEST(Coastline, KeyOfCornerSets)
{
    struct Case {
        int d, h[4];
        uint32_t key;
    };
    // Heights are rounded up to a multiple of 4 and capped at 16 before they form the key: 6
    // becomes 8, 1 becomes 4, 5 becomes 8 and 200 becomes 16.
    const Case cases[] = {
        {1, {4, 0, 4, 0}, uint32_t(TerrainShapeIndex(1, 4, 0, 4, 0))},
        {0, {6, 6, 6, 6}, uint32_t(TerrainShapeIndex(0, 8, 8, 8, 8))},
        {0, {200, 1, 5, 12}, uint32_t(TerrainShapeIndex(0, 16, 4, 8, 12))},
        {1, {16, 16, 16, 16}, uint32_t(TerrainShapeIndex(1, 16, 16, 16, 16))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoastlineKey(c.d, c.h), c.key);
}

TEST(Coastline, CellTakesTileOfItsKeyLaterDuplicateWins)
{
    const uint32_t key = uint32_t(TerrainShapeIndex(1, 4, 0, 4, 0));
    const uint32_t capped = uint32_t(TerrainShapeIndex(0, 16, 0, 0, 0));
    // Two records share a key; the count below still takes in both, while the cell gets tile and
    // parameters from the later one, 5 with 11 and 12.
    std::vector<uint8_t> file = CoastFile({Rec(key, 3, 1, 2), Rec(capped, 7, 9, 9), Rec(key, 5, 11, 12)});
    file.push_back(0xAB);  // a trailing partial record is ignored
    CLandGrid g;
    g.SetCoastline(file.data(), file.size());
    EXPECT_EQ(g.CoastlineCount(), 3);

    SetCorners(g, 3, 4, 4, 0, 4, 0);
    g.ComputeLandCellShape(3, 4);
    EXPECT_EQ(CLandGrid::CellTile(g.Cell(3, 4)), 5);
    EXPECT_EQ(g.Cell(3, 4)[LC_COAST_P1], 11);
    EXPECT_EQ(g.Cell(3, 4)[LC_COAST_P2], 12);

    SetCorners(g, 100, 100, 200, 0, 0, 0);  // corner of 200 counts as 16
    g.ComputeLandCellShape(100, 100);
    EXPECT_EQ(CLandGrid::CellTile(g.Cell(100, 100)), 7);

    // Ground at level 2 or above takes no tile even when a record matches.
    const uint32_t high = uint32_t(TerrainShapeIndex(0, 8, 8, 8, 8));
    file = CoastFile({Rec(high, 1)});
    g.SetCoastline(file.data(), file.size());
    SetCorners(g, 50, 50, 8, 8, 8, 8);
    g.ComputeLandCellShape(50, 50);
    EXPECT_EQ(CLandGrid::CellTile(g.Cell(50, 50)), LAND_NO_TILE);
}

TEST(Coastline, MissingFileGivesEmptyMapAndNoTiles)
{
    CLandGrid g;
    EXPECT_EQ(g.LoadCoastline("DATA\\no_such_coastline.dat"), 0);
    for (int x = 0; x < 5; ++x) {
        // Corners of 4 at most keep these cells under level 2, where a matching record would give
        // a tile.
        SetCorners(g, x, 0, x, 0, 4 - x, 0);
        g.ComputeLandCellShape(x, 0);
        EXPECT_EQ(CLandGrid::CellTile(g.Cell(x, 0)), LAND_NO_TILE);
    }
}

TEST(LandObject, TileNumberBoundedByRecordCount)
{
    CLand land;
    std::vector<uint8_t> file = CoastFile({Rec(1, 0), Rec(2, 1)});
    land.m_Grid.SetCoastline(file.data(), file.size());
    // Tile numbers run from 0, so with two records 2 is the first one past the end; with none,
    // even 0 is refused.
    EXPECT_EQ(land.LoadTerrainTextures(2), nullptr);
    EXPECT_EQ(land.LoadTerrainTextures(0xFFFF), nullptr);
    EXPECT_EQ(land.LoadTerrainTextures(-1), nullptr);
    land.m_Grid.SetCoastline(nullptr, 0);
    EXPECT_EQ(land.LoadTerrainTextures(0), nullptr);
}

TEST(LandSection, LoadDerivesFixedVariationAndRoundTrips)
{
    CLand land;
    std::vector<uint8_t> image(LAND_SECTION_SIZE, 0);
    uint8_t* heights = image.data() + LAND_CELLS_SIZE;
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            heights[y * LAND_CORNERS + x] = uint8_t((x * 7 + y * 3) % 20);
    std::memset(image.data(), 0x77, LAND_CELLS_SIZE);  // stale stored bytes never matter
    ASSERT_TRUE(land.LoadLandSection(image.data(), image.size()));
    std::vector<uint8_t> first;
    land.WriteLandSection(first);
    ASSERT_EQ(first.size(), LAND_SECTION_SIZE);
    EXPECT_EQ(0, std::memcmp(first.data() + LAND_CELLS_SIZE, heights, LAND_HEIGHTS_SIZE));

    // The first output holds derived cell bytes where the image had 0x77, so an equal second
    // output shows that stored cell bytes do not feed into the result.
    ASSERT_TRUE(land.LoadLandSection(first.data(), first.size()));
    std::vector<uint8_t> second;
    land.WriteLandSection(second);
    EXPECT_EQ(first, second);

    // The variation is spread over all 16 values and is a function of the cell number.
    int seen[16] = {};
    for (int i = 0; i < LAND_CELLS * LAND_CELLS; ++i) {
        // Bits 3 to 6 hold the variation, giving 0 to 15; bit 7 must stay clear.
        const int v = (land.m_Grid.CellAt(i)[LC_KIND] >> 3) & 15;
        ASSERT_EQ(v, LandVariationOfCell(i));
        ++seen[v];
        ASSERT_EQ(land.m_Grid.CellAt(i)[LC_KIND] & 0x80, 0);
        ASSERT_EQ(land.m_Grid.CellAt(i)[LC_EDIT_MARK], 0);
    }
    for (int v = 0; v < 16; ++v)
        EXPECT_GT(seen[v], 0) << v;
}

TEST(LandSection, RefusesWrongSizeAndHeightsPastTopLevel)
{
    CLand land;
    std::vector<uint8_t> image(LAND_SECTION_SIZE, 0);
    image[LAND_CELLS_SIZE + 5] = 12;
    ASSERT_TRUE(land.LoadLandSection(image.data(), image.size()));
    std::vector<uint8_t> before;
    land.WriteLandSection(before);

    std::vector<uint8_t> bad = image;
    bad[LAND_CELLS_SIZE + 1000] = LAND_MAX_CORNER_HEIGHT + 1;
    EXPECT_FALSE(land.LoadLandSection(bad.data(), bad.size()));
    EXPECT_FALSE(land.LoadLandSection(image.data(), image.size() - 1));
    EXPECT_FALSE(land.LoadLandSection(nullptr, LAND_SECTION_SIZE));
    std::vector<uint8_t> after;
    land.WriteLandSection(after);
    EXPECT_EQ(before, after);

    bad[LAND_CELLS_SIZE + 1000] = LAND_MAX_CORNER_HEIGHT;  // the top of level 15 is accepted
    EXPECT_TRUE(land.LoadLandSection(bad.data(), bad.size()));
}

TEST(LandReaders, RotatedLevelSlopeAndWater)
{
    CLand land;
    std::vector<uint8_t> image(LAND_SECTION_SIZE, 0);
    uint8_t* h = image.data() + LAND_CELLS_SIZE;
    for (size_t i = 0; i < LAND_HEIGHTS_SIZE; ++i)
        h[i] = 8;
    // Cell (10, 20) raised by two levels, cell (11, 20) then slopes down.
    h[20 * LAND_CORNERS + 10] = h[20 * LAND_CORNERS + 11] = 16;
    h[21 * LAND_CORNERS + 10] = h[21 * LAND_CORNERS + 11] = 16;
    h[0] = 0;  // cell (0, 0) is shore
    ASSERT_TRUE(land.LoadLandSection(image.data(), image.size()));
    EXPECT_EQ(GetLandCellHeight(0, 10, 20, &land), 4);
    EXPECT_EQ(GetMapCellAttr(0, 10, 20, &land.m_Grid), 0);
    EXPECT_EQ(GetMapCellAttr(0, 11, 20, &land.m_Grid), 1);
    // Corner (0, 0) at 0 among corners at 8 makes this cell shore, which answers 1 here; plain
    // land answers 0.
    EXPECT_EQ(IsMapCellMarked(0, 0, 0, &land.m_Grid), 1);
    EXPECT_EQ(IsMapCellMarked(0, 10, 20, &land.m_Grid), 0);
    // Rotation 2 turns view (245, 235) into map (10, 20).
    EXPECT_EQ(GetLandCellHeight(2, 245, 235, &land), 4);
    EXPECT_EQ(land.GetLandCellTopLevel(20 * 256 + 11), 4);
    // Cell (11, 20) has corners 16, 8, 8, 16: the top level is 16 / 4 = 4 and the mean 48 / 4 =
    // 12. The mean lies at level 3, which is above 2 but not above 3, although the top is higher.
    EXPECT_EQ(land.GetLandCellMeanHeight(0, 11, 20), 12);
    EXPECT_EQ(land.IsLandAboveLevel(0, 11, 20, 2), 1);
    EXPECT_EQ(land.IsLandAboveLevel(0, 11, 20, 3), 0);

    // A marked cell answers the ground level of the second cell, through the
    // same rotation; anything else -1.
    land.m_Grid.Cell(10, 20)[LC_EDIT_MARK] = 1;
    struct Case {
        int rotation, x, y, x2, y2, answer;
    };
    // Off-map coordinates must be caught before they are used as an index; an x of 256 is the
    // first past the last cell.
    const Case cases[] = {
        {0, 10, 20, 10, 20, 4},    // marked, itself raised
        {0, 10, 20, 30, 30, 2},    // marked, a plain second cell
        {0, 11, 20, 10, 20, -1},   // not marked
        {2, 245, 235, 245, 235, 4},  // the same cell seen turned round
        {1, 10, 20, 10, 20, -1},   // rotation 1 turns (10, 20) into another cell
        {0, 10, 20, 256, 0, -1},   // second cell off the map
        {0, -1, 20, 10, 20, -1},   // first cell off the map
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLandCellFlaggedAtView(c.rotation, c.x, c.y, c.x2, c.y2, &land), c.answer)
            << c.rotation << " " << c.x << "," << c.y;
    EXPECT_EQ(IsLandCellFlaggedAtView(0, 10, 20, 10, 20, nullptr), -1);
}

TEST(TerrainShading, EntryZeroFlatCellsAndTableShape)
{
    TerrainShadeTables t;
    BuildTerrainShadeTables(t, -60, -60, -60);
    ASSERT_EQ(t.shade.size(), size_t(TERRAIN_SHADE_ENTRIES));
    // Two splits, 17 height classes for each of four corners and two triangles: 2 * 83,521 * 2 =
    // 334,084.
    ASSERT_EQ(t.facing.size(), size_t(334084));
    // Entry 0: corners 0, 3, 2 at their base points; normal (0, -1, -1)/sqrt 2.
    EXPECT_EQ(t.facing[0], 1);
    // The light (-60, -60, -60) becomes (-1, -1, -1) / sqrt 3; its dot product with that normal is
    // 2 / sqrt 6 = 0.8165, and times 255 this is cut to 208.
    EXPECT_EQ(t.shade[0], int(2.0 / std::sqrt(6.0) * 255));
    EXPECT_EQ(t.shade[0], 208);
    for (int q = 0; q <= 16; ++q)
        for (int d = 0; d < 2; ++d)
            for (int tri = 0; tri < 2; ++tri) {
                // Raising the four corners alike keeps the normal, so flat ground has one shade at
                // every height, in both splits and triangles.
                const int e = TerrainShapeIndex(d, q, q, q, q) * 2 + tri;
                EXPECT_EQ(t.shade[e], 208) << q << d << tri;
                EXPECT_EQ(t.facing[e], 1);
            }
    for (int32_t v : t.shown)
        ASSERT_EQ(v, 1);
}

TEST(TerrainShading, SlopedTrianglesMatchTheirNormals)
{
    TerrainShadeTables t;
    BuildTerrainShadeTables(t, -60, -60, -60);
    // Corner 0 raised by 16 classes (132 pixels), split 0, triangle 0 (0, 3, 2).
    const D3DXVECTOR3 a(25, 0 - 132, 64), b(0, 25, 39), c(38, 44, 20);
    const D3DXVECTOR3 n = TriangleNormal(a, b, c);
    // For these points the normal lies along (-2508, -1425, -6441), so n.z is negative and the
    // triangle faces the viewer. The dot product is about 0.849, which gives 216, a little
    // brighter than flat ground.
    const float dot = (n.x + n.y + n.z) * -1.0f / std::sqrt(3.0f);
    const int e = TerrainShapeIndex(0, 16, 0, 0, 0) * 2;
    EXPECT_EQ(t.facing[e], n.z < 0 ? 1 : 0);
    // A triangle that faces away takes the other formula, which maps a dot product from 1 down to
    // -1 onto 0 up to 255.
    const int expect = n.z < 0 ? int(dot * 255.0f) : int((1.0f - dot) * 0.5f * 255.0f);
    EXPECT_EQ(t.shade[e], uint8_t(expect));
    EXPECT_NE(t.shade[e], 208);
    // Triangle 1 of split 1 is (1, 3, 2): corner 0 raised leaves it flat.
    EXPECT_EQ(t.shade[TerrainShapeIndex(1, 16, 0, 0, 0) * 2 + 1], 208);
    // A triangle's normal is unit length.
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5f);
}

TEST(TerrainShading, TrianglesTurnedFromTheLightAreDark)
{
    TerrainShadeTables t;
    BuildTerrainShadeTables(t, -60, -60, -60);
    // Shapes an edit can make (neighbouring corners at most 8 apart) whose
    // visible triangle faces away from the light: it must not come out
    // brighter than flat ground (208), let alone near full light.
    struct Case {
        int d, q0, q1, q2, q3, tri;
    };
    // In the first case corner 3 is lifted by 66 pixels. The normal lies along (2904, -1425,
    // -567): it still faces the viewer, but its dot product is about -0.16. Without a stop at 0
    // that would be -40, which reads as 216 once stored in a byte.
    const Case cases[] = {
        {0, 0, 0, 0, 8, 0},   // one corner two levels up, split 0
        {0, 0, 0, 0, 7, 0},
        {0, 4, 0, 7, 0, 1},
        {1, 3, 0, 7, 11, 1},  // split 1
    };
    for (const Case& c : cases) {
        const int e = TerrainShapeIndex(c.d, c.q0, c.q1, c.q2, c.q3) * 2 + c.tri;
        EXPECT_EQ(t.facing[e], 1) << c.d << " (" << c.q0 << "," << c.q1 << "," << c.q2 << "," << c.q3 << ") " << c.tri;
        EXPECT_EQ(t.shade[e], 0) << c.d << " (" << c.q0 << "," << c.q1 << "," << c.q2 << "," << c.q3 << ") " << c.tri;
    }
}
