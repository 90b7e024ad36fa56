#include <gtest/gtest.h>

#include "world/piece_type_table.h"
#include "world/tile_sprite.h"

namespace {

// A building picture's strip for piece (code, subtype), from its type
// record, with its columns cut building-wise.
TileSprite BuildingSprite(const PieceTypeRecord& r, int code, int subtype)
{
    TileSprite s;
    InitTileQuadStrip(&s, r.sizeX, r.sizeY, 0, r.heightClass, r.spriteWidth[0], r.spriteHeight[0]);
    s.pieceType = code;
    s.subtype = subtype;
    s.rotationMode = 4;
    return s;
}

// The screen point of a picture's column: its own cell's point, with the
// meeting column k at (mx, my); columns before it step up-left, after it
// up-right.
void ColumnCellPoint(int column, int k, int mx, int my, int* px, int* py)
{
    *px = mx;
    *py = my;
    if (column < k)
        *px -= 38 * (k - column), *py -= 19 * (k - column);
    if (column > k)
        *px += 26 * (column - k), *py -= 26 * (column - k);
}

TEST(TileSprite, StripSizesAndOrigins)
{
    TileSprite s;
    InitTileQuadStrip(&s, 3, 2, 0, 5, 166, 128);
    EXPECT_EQ(s.columns, 4);
    EXPECT_EQ(s.columns * s.vertsPerColumn, 16);
    EXPECT_EQ(s.primsPerColumn, 2);
    EXPECT_FLOAT_EQ(s.originY, 83.0f);
    EXPECT_FLOAT_EQ(s.originX, -76.0f);
    EXPECT_EQ(s.vertices[15].rhw, 1.0f);
    EXPECT_EQ(s.vertices[15].color, 0xFFFFFFFFu);
    TileSprite t;
    InitTileQuadStrip(&t, 1, 1, 1, 0, 64, 64);
    EXPECT_FLOAT_EQ(t.originY, 19.0f);
    EXPECT_EQ(t.vertsPerColumn, 6);
    EXPECT_EQ(t.primsPerColumn, 4);
    ReleaseTileQuadStrip(&s);
    ReleaseTileQuadStrip(&t);
    EXPECT_EQ(s.vertices, nullptr);
}

TEST(TileSprite, Tints)
{
    SetTileDayColour(0xFF64C850);  // red 100, green 200, blue 80
    SetTileWarmMode(1);
    EXPECT_EQ(GetTileTint(0, 0), 0xFFDCFF28u);
    ClearTileWarmMode();
    SetTileCoolMode(1);
    EXPECT_EQ(GetTileTint(0, 0), 0xFF32FFB8u);  // 50, 255, 80 * 180 / 100 + 40
    ClearTileCoolMode();
    EXPECT_EQ(GetTileTint(0, 0), 0xFF64C850u);
    EXPECT_EQ(GetTileTint(3, 0), 0xFF326435u);
    EXPECT_EQ(GetTileTint(2, 0x40), 0xFF404040u);
    SetTileHighlight(1);
    EXPECT_EQ(GetTileTint(1, 0), 0xFFFF8080u);
    ClearTileHighlight();
    EXPECT_EQ(GetTileTint(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetTileTint(9, 0), 0xFFFFFFFFu);
    SetTileDayColour(0xFFFFFFFF);
}

// The columns of a picture join into the whole picture when each is drawn
// at the screen point of its own cell.
TEST(TileSprite, ColumnsJoinIntoThePicture)
{
    CPieceTypeTable types;
    types.Load(nullptr, nullptr);
    // A 3 x 2 hotel (code 15, subtype 2): 4 columns in both rotations.
    const PieceTypeRecord* r = types.GetRecord(15, 2);
    ASSERT_EQ(r->sizeX, 3);
    ASSERT_EQ(r->sizeY, 2);
    TileSprite s = BuildingSprite(*r, 15, 2);
    for (bool exact : {true, false}) {
        for (int rot = 0; rot < 2; ++rot) {
            int a = rot ? 2 : 3, b = rot ? 3 : 2, k = a - 1;
            float W = r->spriteWidth[rot], H = r->spriteHeight[rot];
            for (int v = 0; v < 4; ++v) {
                s.texWidth[v] = exact ? int(W) : 1024;
                s.texHeight[v] = exact ? int(H) : 1024;
                s.texU[v] = 0.25f;
                s.texV[v] = 0.5f;
            }
            const int mx = 500, my = 300;
            float prevRight = 0;
            for (int c = 0; c < a + b - 1; ++c) {
                int px = 0, py = 0;
                ColumnCellPoint(c, k, mx, my, &px, &py);
                BuildTileQuads(&s, s.vertices, c, px, py, rot, 1.0f);
                const TileVertex* q = s.vertices + c * 4;
                // All columns share the picture's top and bottom.
                EXPECT_FLOAT_EQ(q[0].y, my - (H - 45)) << exact << rot << c;
                EXPECT_FLOAT_EQ(q[2].y - q[0].y, H);
                // Texture and screen stay in step: u maps back to x.
                float tw = exact ? W : 1024;
                float u0 = exact ? 0 : 0.25f;
                float left = mx - 38 * k + (q[0].u - u0) * tw;
                EXPECT_NEAR(q[0].x, left, 1e-3) << exact << rot << c;
                if (c > 0) {
                    if (exact) EXPECT_NEAR(q[0].x, prevRight, 1e-3);
                    else EXPECT_LE(q[0].x, prevRight);
                }
                prevRight = q[1].x;
            }
            EXPECT_NEAR(prevRight, mx - 38 * k + W + (exact ? 0 : 2), 1e-3);
        }
    }
    ReleaseTileQuadStrip(&s);
}

// A station's side piece inside the atlas (5 x 1 cells, 216 x 162 along
// the first axis, 168 x 186 along the second) is cut into the building
// columns: across the first axis each column after the first starts one
// pixel before its cell's top corner (the cell's point + 24), so it covers
// the corner of the ground of the cell behind it in every view rotation;
// across the second axis the last column runs to the picture's right edge.
TEST(TileSprite, StationSideColumnsCoverTheWholePictureFromTheirCells)
{
    CPieceTypeTable types;
    types.Load(nullptr, nullptr);
    const PieceTypeRecord* r = types.GetRecord(5, 6);
    ASSERT_EQ(r->sizeX, 5);
    ASSERT_EQ(r->sizeY, 1);
    TileSprite s = BuildingSprite(*r, 5, 6);
    for (int v = 0; v < 4; ++v) {
        s.texWidth[v] = 1024;
        s.texHeight[v] = 1024;
        s.texU[v] = 0.25f;
        s.texV[v] = 0.5f;
    }
    // Screen [left, right) of each column drawn at its own cell's point,
    // the meeting column's point being (500, 300).
    const struct {
        int rotation;
        float left[5], right[5];
    } cases[] = {
        {0, {348, 410, 448, 486, 524}, {416, 452, 490, 528, 564}},
        {1, {500, 526, 552, 578, 604}, {528, 555, 581, 607, 668}},
    };
    for (const auto& c : cases) {
        const int k = c.rotation ? 0 : 4;
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << ", column " << column);
            int px = 0, py = 0;
            ColumnCellPoint(column, k, 500, 300, &px, &py);
            BuildBuildingTileQuads(&s, s.vertices, column, px, py, c.rotation, 1.0f);
            const TileVertex* q = s.vertices + column * 4;
            EXPECT_FLOAT_EQ(q[0].x, c.left[column]);
            EXPECT_FLOAT_EQ(q[1].x, c.right[column]);
            // The picture stays in one place: u maps back to x from the
            // picture's left edge (348 and 500), and the top is shared.
            EXPECT_NEAR(0.25f + (q[0].x - (c.rotation ? 500.0f : 348.0f)) / 1024.0f, q[0].u, 1e-6);
            EXPECT_FLOAT_EQ(q[0].y, c.rotation ? 300.0f - 141.0f : 300.0f - 117.0f);
        }
    }
    ReleaseTileQuadStrip(&s);
}

TEST(TileSprite, WholePictureForOneCell)
{
    CPieceTypeTable types;
    types.Load(nullptr, nullptr);
    TileSprite s;
    const PieceTypeRecord* r = types.GetRecord(1, 0);
    InitTileQuadStrip(&s, 1, 1, 0, 1, r->spriteWidth[0], r->spriteHeight[0]);
    s.pieceType = 1;
    s.rotationMode = 1;
    for (int v = 0; v < 4; ++v) {
        s.texWidth[v] = 512;
        s.texHeight[v] = 256;
        s.texU[v] = 0.5f;
        s.texV[v] = 0.25f;
    }
    BuildTileQuads(&s, s.vertices, 0, 100, 200, 3, 2.0f);
    EXPECT_FLOAT_EQ(s.vertices[0].x, 100.0f);
    EXPECT_FLOAT_EQ(s.vertices[0].y, 200.0f - (r->spriteHeight[0] - 45) * 2.0f);
    EXPECT_FLOAT_EQ(s.vertices[3].x, 100.0f + r->spriteWidth[0] * 2.0f);
    EXPECT_FLOAT_EQ(s.vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(s.vertices[3].u, 0.5f + r->spriteWidth[0] / 512.0f);
    EXPECT_FLOAT_EQ(s.vertices[3].v, 0.25f + r->spriteHeight[0] / 256.0f);
    ReleaseTileQuadStrip(&s);
}

}  // namespace
