/*
 * Exercises the world's cell map, a block of 8-byte cells in 16 layers of 256 x 256, together with
 * the one-byte-per-cell flag map beside it. The tests place raw cell bytes, then call the readers
 * that follow a part of a building to its anchor, the removal of track pieces, the class lookups
 * and the loaders. Most loading tests take an image or file of the map, allocate the map afresh
 * and load it back, so that what they find can only come from the load. The flag map is global and
 * is cleared whenever a cell map is constructed or allocated, so flags have to be set after that.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system/file.h"
#include "platform/rand.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/piece_type_table.h"

namespace {

// Gives each test an empty map and a loaded piece table; the loaders need the table to check cells
// and to set up lights.
class CellMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AllocCellMap(&map));
        types.Load(nullptr, nullptr);
    }
    void TearDown() override { FreeCellMap(&map); }

    // Writes only bytes 0, 1, 4 and 5. The orientation in byte 2 and the track slots in bytes 6
    // and 7 keep their old values, so on a fresh map both slots stay 0xFF, which means empty. The
    // order here is x, y, while ResolveCellAnchor takes y before x.
    void Put(int layer, int x, int y, int code, int sub, int b4 = 0, int b5 = 0)
    {
        BYTE* c = map.Cell(layer, x, y);
        c[0] = BYTE(code);
        c[1] = BYTE(sub);
        c[4] = BYTE(b4);
        c[5] = BYTE(b5);
    }

    // A copy, so it outlives the AllocCellMap calls with which the tests empty the map.
    std::vector<BYTE> Image() const { return std::vector<BYTE>(map.m_pCells, map.m_pCells + CELLMAP_BYTES); }

    CCellMap map;
    CPieceTypeTable types;
};

TEST_F(CellMapTest, FreshMapIsEmptyWithNoTrackPieces)
{
    // Looks at 106 of the 1,048,576 cells; the stride does not land on the last one, which is
    // checked separately below.
    for (size_t i = 0; i < CELLMAP_CELL_COUNT; i += 9973) {
        const BYTE* c = map.m_pCells + i * CELL_BYTES;
        EXPECT_EQ(c[0], 0);
        EXPECT_EQ(c[6], 0xFF);
        EXPECT_EQ(c[7], 0xFF);
    }
    const BYTE* last = map.m_pCells + (CELLMAP_CELL_COUNT - 1) * CELL_BYTES;
    EXPECT_EQ(last[6], 0xFF);
    EXPECT_EQ(map.Cell(15, 255, 255), last);
    // Layer is the slowest index, then y, then x: (1 * 256 + 3) * 256 + 2 = 66306 cells of 8
    // bytes, which is byte 530448.
    EXPECT_EQ(map.Cell(1, 2, 3) - map.m_pCells, ((1 * 256 + 3) * 256 + 2) * 8);
}

// Layer, y and x are passed by pointer and replaced by the anchor's position, or by -1 each if the
// cell is empty. They must therefore be set again before every call.
TEST_F(CellMapTest, ResolvingAnchorsOfEmptyContinuationAndComplexCells)
{
    int layer = 2, y = 10, x = 10;
    ResolveCellAnchor(&layer, &y, &x, &map);
    EXPECT_EQ(layer, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(x, -1);

    // A 3 x 2 building anchored at (20, 30): a continuation cell two
    // columns and one row before it.
    Put(1, 20, 30, 15, 2);
    // Bytes 4 and 5 hold the distance to the anchor in columns and rows: 18 + 2 = 20 and 29 + 1 =
    // 30.
    Put(1, 18, 29, CELL_CONTINUATION, 1, 2, 1);
    layer = 1, y = 29, x = 18;
    const BYTE* first = ResolveCellAnchor(&layer, &y, &x, &map);
    // The returned pointer is the cell asked about, not the anchor; the anchor is known only
    // through the changed coordinates.
    EXPECT_EQ(first, map.Cell(1, 18, 29));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(ResolveCellType(1, 18, 29, &map), 15);
    EXPECT_EQ(ResolveCellSubtype(1, 18, 29, &map), 2);

    // 0x83 in byte 4 is a column distance of -3: a factory pile finds its
    // head three columns towards +x, a material-yard pile three towards -x.
    Put(0, 50, 50, CELL_FACTORY, 5, 0x83, 0);
    // The top bit of the byte is the sign and the low seven bits are the amount. A factory pile
    // subtracts the distance, 50 - (-3) = 53, and a material-yard pile adds it, 80 + (-3) = 77.
    Put(0, 53, 50, CELL_FACTORY, 1);
    layer = 0, y = 50, x = 50;
    ResolveCellAnchor(&layer, &y, &x, &map);
    EXPECT_EQ(x, 53);
    EXPECT_EQ(ResolveCellType(0, 50, 50, &map), CELL_FACTORY);
    EXPECT_EQ(ResolveCellSubtype(0, 50, 50, &map), 1);

    Put(0, 80, 50, CELL_MATERIAL_YARD, 4, 0x83, 0);
    Put(0, 77, 50, CELL_MATERIAL_YARD, 0, 0, 0);
    layer = 0, y = 50, x = 80;
    ResolveCellAnchor(&layer, &y, &x, &map);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 50);
}

TEST_F(CellMapTest, ContinuationStepIsNotFollowedFurtherByTheAnchorReader)
{
    // A continuation cell whose anchor is a port pile: the one-step reader
    // stops at the pile, the resolving readers go on to the port head.
    Put(0, 100, 100, CELL_PORT, 0);
    // Only the head gets an orientation, so the 3 read from the continuation cell below proves
    // that the reader went both steps.
    map.Cell(0, 100, 100)[2] = 3;
    Put(0, 102, 100, CELL_PORT, 4, 2, 0);  // head lies 2 columns towards -x
    Put(0, 101, 99, CELL_CONTINUATION, 1, 1, 1);
    int layer = 0, y = 99, x = 101;
    ResolveCellAnchor(&layer, &y, &x, &map);
    EXPECT_EQ(x, 102);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(ResolveCellSubtype(0, 101, 99, &map), 0);
    EXPECT_EQ(ResolveCellOrientation(0, 101, 99, &map), 3);
}

// A rail cell holds up to three pieces in bytes 1, 6 and 7, filled without gaps. Removing one
// moves the later ones up, and removing the last one clears the cell, with byte 6 going back to
// 0xFF and not to 0.
TEST_F(CellMapTest, RemovingTrackPiecesFromTheThreeSlots)
{
    BYTE* c = map.Cell(0, 5, 5);
    c[0] = CELL_RAIL;
    c[1] = 33;
    c[3] = 2;
    RemoveCellPiece(0, 5, 5, &map, 40);  // not held: unchanged
    EXPECT_EQ(c[1], 33);
    RemoveCellPiece(0, 5, 5, &map, 33);  // the only piece: cell cleared
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(c[6], 0xFF);

    c[0] = CELL_RAIL;
    c[1] = 33;
    c[6] = 36;
    RemoveCellPiece(0, 5, 5, &map, 33);  // first of two: the second moves up
    EXPECT_EQ(c[0], CELL_RAIL);
    EXPECT_EQ(c[1], 36);
    EXPECT_EQ(c[6], 0xFF);

    c[1] = 10;
    c[6] = 35;
    c[7] = 11;
    RemoveCellPiece(0, 5, 5, &map, 35);  // middle of three
    EXPECT_EQ(c[1], 10);
    EXPECT_EQ(c[6], 11);
    EXPECT_EQ(c[7], 0xFF);

    // 0xFF marks an empty slot, not a piece: a caller that removes the
    // values of all three slots must not lose the pieces the cell holds.
    RemoveCellPiece(0, 5, 5, &map, 0xFF);
    EXPECT_EQ(c[0], CELL_RAIL);
    EXPECT_EQ(c[1], 10);
    EXPECT_EQ(c[6], 11);
    // Leaves a single piece with both other slots at 0xFF. Removing 0xFF must not take one of
    // those slots for a match and clear the cell.
    RemoveCellPiece(0, 5, 5, &map, 11);
    RemoveCellPiece(0, 5, 5, &map, 0xFF);
    EXPECT_EQ(c[0], CELL_RAIL);
    EXPECT_EQ(c[1], 10);
}

// The code cases sit on both sides of each change of class, for example 6 and 7, 8 and 9, 12 and
// 13. For road classes -1 stands both for a rail piece that has none and for a position off the
// map.
TEST_F(CellMapTest, CodeAndRoadClasses)
{
    struct Case {
        int code, cls;
    } cases[] = {{0, 0}, {1, 0}, {6, 0}, {7, 4}, {8, 4}, {9, 0}, {12, 0}, {13, 1}, {36, 1}, {37, 3},
                 {38, 1}, {39, 3}, {40, 1}, {42, 1}, {43, 0}, {44, 4}};
    for (const Case& c : cases) EXPECT_EQ(GetCellCodeClass(c.code), c.cls) << c.code;

    BYTE cell[8] = {CELL_RAIL, 53, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(GetCellRoadClass(cell), 0);
    cell[1] = 55;
    EXPECT_EQ(GetCellRoadClass(cell), -1);
    // Byte 1 is still 55, which gave -1 for rail, so a road cell gets its class 10 from the code
    // alone.
    cell[0] = CELL_ROAD;
    EXPECT_EQ(GetCellRoadClass(cell), 10);
    Put(3, 255, 0, CELL_ROAD, 1);
    EXPECT_EQ(GetCellRoadClassAt(3, 255, 0, &map), 10);
    EXPECT_EQ(GetCellRoadClassAt(3, 256, 0, &map), -1);
    EXPECT_EQ(GetCellRoadClassAt(16, 0, 0, &map), -1);
    EXPECT_EQ(GetCellRoadClassAt(3, 0, -1, &map), -1);
}

// g_RotateMapCoord turns view coordinates into map coordinates and g_RotateViewCoord turns them
// back. For rotation 1 the first gives (255 - y, x), so (10, 20) becomes (235, 10), and the second
// gives (y, 255 - x), which leads from (235, 10) back to (10, 20).
TEST(CellMapRotation, TablesAreInverseTransforms)
{
    int x, y;
    g_RotateMapCoord[2](0, 0, &x, &y);
    EXPECT_EQ(x, 255);
    EXPECT_EQ(y, 255);
    g_RotateMapCoord[1](10, 20, &x, &y);
    EXPECT_EQ(x, 235);
    EXPECT_EQ(y, 10);
    g_RotateViewCoord[1](10, 20, &x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 245);
    for (int r = 0; r < 4; ++r) {
        for (int vx : {0, 7, 255}) {
            for (int vy : {0, 100, 255}) {
                int mx, my, bx, by;
                g_RotateMapCoord[r](vx, vy, &mx, &my);
                g_RotateViewCoord[r](mx, my, &bx, &by);
                EXPECT_EQ(bx, vx);
                EXPECT_EQ(by, vy);
            }
        }
    }
}

TEST_F(CellMapTest, LoadingASectionRecreatesLightsOnlyForLitObjects)
{
    // A lit hotel on level 3 at (40, 41), an unlit tree elsewhere.
    Put(3, 40, 41, 15, 0);
    Put(0, 7, 7, 1, 0);
    std::vector<BYTE> image = Image();
    AllocCellMap(&map);
    // Lights get random offsets during the load; a fixed seed makes each run see the same ones.
    SRand(5);
    ASSERT_TRUE(LoadCellMapSection(image.data(), image.size(), &map, &types));
    EXPECT_EQ(map.Cell(3, 40, 41)[0], 15);
    const PieceLightRecord* l = types.GetLightRecord(40, 41);
    const PieceTypeRecord* hotel = types.GetRecord(15, 0);
    ASSERT_NE(hotel, nullptr);
    int evening = hotel->eveningTime;
    EXPECT_LT(l->eveningMinute, 1440);
    EXPECT_GE(l->eveningMinute, 0);
    // Minutes after the type's evening time, counted across midnight: with an evening time of 1430
    // and a light at minute 15, (15 - 1430 + 1440) % 1440 = 25. The spread has to stay under an
    // hour.
    int rel = (l->eveningMinute - evening + 1440) % 1440;
    EXPECT_LT(rel, 60);
    EXPECT_LT(l->morningMinute, 1440);
    EXPECT_EQ(l->state, 0);
    EXPECT_EQ(l->intensity, 0xFF);
    EXPECT_GE(l->fadeIn, hotel->fadeIn);
    const PieceLightRecord* other = types.GetLightRecord(7, 7);
    // An object without a light keeps minute 0. Its intensity is 0xFF just as for the lit hotel,
    // so intensity does not tell the two apart.
    EXPECT_EQ(other->eveningMinute, 0);
    EXPECT_EQ(other->intensity, 0xFF);
}

TEST_F(CellMapTest, LoadingRefusesImagesWithUnknownCells)
{
    Put(0, 1, 1, 15, 0);
    const std::vector<BYTE> good = Image();
    struct Bad {
        const char* what;
        int offset;  // cell (0, x=3, y=3)
        BYTE bytes[8];
    } bads[] = {
        {"code past the table", 0, {45, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"code 255", 0, {255, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"rail without a first piece", 0, {6, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"rail piece 2", 0, {6, 2, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"unknown second piece", 0, {6, 32, 0, 0, 0, 0, 230, 0xFF}},
        {"unknown house subtype", 0, {11, 9, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"continuation off the map", 0, {43, 1, 0, 0, 253, 0, 0xFF, 0xFF}},
        {"yard part with its head off the map", 0, {40, 3, 0, 0, 0x80 | 0, 0x05, 0xFF, 0xFF}},
    };
    for (const Bad& b : bads) {
        std::vector<BYTE> image = good;
        int x = std::strcmp(b.what, "continuation off the map") == 0 ? 3 : 3;
        // The yard part adds its row distance of 5, so it needs a row near the edge: 252 + 5 = 257
        // is past 255, while from row 3 the head would lie on the map.
        int y = std::strcmp(b.what, "yard part with its head off the map") == 0 ? 252 : 3;
        std::memcpy(image.data() + ((0 * 256 + y) * 256 + x) * 8, b.bytes, 8);
        AllocCellMap(&map);
        // The marker at (9, 9) must survive and the image's valid cell at (1, 1) must not appear,
        // so the whole image has to be checked before the first cell is stored.
        map.Cell(0, 9, 9)[0] = 1;  // the map must stay as it was
        EXPECT_FALSE(LoadCellMapSection(image.data(), image.size(), &map, &types)) << b.what;
        EXPECT_EQ(map.Cell(0, 9, 9)[0], 1) << b.what;
        EXPECT_EQ(map.Cell(0, 1, 1)[0], 0) << b.what;
    }
    EXPECT_FALSE(LoadCellMapSection(good.data(), good.size() - 1, &map, &types));
    // The same image without an altered cell loads, which shows that the refusals above come from
    // the altered bytes or the missing one.
    EXPECT_TRUE(LoadCellMapSection(good.data(), good.size(), &map, &types));
}

// The third argument of LoadCellMapFile decides about track: 0 loads everything, 1 empties rail
// cells including their further slots and leaves other cells, like the house at (5, 4), as they
// are.
TEST_F(CellMapTest, FileFormsRoundTripAndStripRail)
{
    Put(0, 4, 4, CELL_RAIL, 32);
    map.Cell(0, 4, 4)[6] = 58;
    Put(0, 5, 4, 11, 0);
    const char* path = "cellmap_test.bin";
    ASSERT_TRUE(SaveCellMapFile(&map, path));
    AllocCellMap(&map);
    ASSERT_TRUE(LoadCellMapFile(&map, path, 0, &types));
    EXPECT_EQ(map.Cell(0, 4, 4)[1], 32);
    ASSERT_TRUE(LoadCellMapFile(&map, path, 1, &types));
    EXPECT_EQ(map.Cell(0, 4, 4)[0], 0);
    EXPECT_EQ(map.Cell(0, 4, 4)[6], 0xFF);
    EXPECT_EQ(map.Cell(0, 5, 4)[0], 11);
    std::remove(path);
    EXPECT_FALSE(LoadCellMapFile(&map, "no_such_cellmap.bin", 0, &types));
}

TEST_F(CellMapTest, SaveBlockThroughAFileObject)
{
    size_t size;
    int second;
    GetCellMapSaveSize(&size, &second);
    // 16 layers * 256 * 256 cells * 8 bytes.
    EXPECT_EQ(size, 8388608u);
    EXPECT_EQ(second, 0);
    Put(2, 30, 40, 13, 1);
    SetCellFlag(30, 40);
    const char* path = "cellmap_block_test.bin";
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        // Map and flags follow each other in one file, so they must be read in the order in which
        // they are written.
        EXPECT_TRUE(WriteCellMap(&map, f));
        EXPECT_TRUE(WriteCellFlagMap(f));
        f.Close();
    }
    std::vector<BYTE> copy(size);
    CopyCellMapTo(&map, copy.data());
    EXPECT_EQ(copy[((2 * 256 + 40) * 256 + 30) * 8], 13);
    AllocCellMap(&map);  // also clears the flags
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeRead));
        EXPECT_TRUE(ReadCellMap(&map, f, &types));
        EXPECT_TRUE(ReadCellFlagMap(f));
        EXPECT_FALSE(ReadCellFlagMap(f));  // nothing more to read
        f.Close();
    }
    EXPECT_EQ(map.Cell(2, 30, 40)[0], 13);
    EXPECT_EQ(TestCellFlag(30, 40), 1);
    std::remove(path);
}

TEST(CellFlagMap, BitsAndFileForms)
{
    CCellMap map;  // construction clears the map
    for (size_t i = 0; i < CELL_FLAG_MAP_BYTES; i += 511) EXPECT_EQ(g_CellFlagMap[i], 0);
    SetCellFlag(3, 200);
    // One byte per cell, row by row: 200 * 256 + 3 = 51203. The swapped pair (200, 3) is another
    // byte and must stay 0.
    EXPECT_EQ(g_CellFlagMap[200 * 256 + 3], 1);
    EXPECT_EQ(TestCellFlag(3, 200), 1);
    EXPECT_EQ(TestCellFlag(200, 3), 0);
    SetCellFlag(255, 255);
    const char* path = "cellflag_test.bin";
    ASSERT_TRUE(SaveCellFlagMapFile(path));
    ClearCellFlagMap();
    EXPECT_EQ(TestCellFlag(3, 200), 0);
    ASSERT_TRUE(LoadCellFlagMapFile(path));
    EXPECT_EQ(TestCellFlag(3, 200), 1);
    EXPECT_EQ(TestCellFlag(255, 255), 1);
    ClearCellFlag(3, 200);
    EXPECT_EQ(TestCellFlag(3, 200), 0);
    EXPECT_EQ(TestCellFlag(255, 255), 1);

    // A short file is refused and leaves the map alone.
    FILE* f = std::fopen(path, "wb");
    // One byte is far less than a full flag map, and the flag at (255, 255) is still set from
    // above, so it shows whether a refused load touches the map.
    std::fputc(1, f);
    std::fclose(f);
    EXPECT_FALSE(LoadCellFlagMapFile(path));
    EXPECT_EQ(TestCellFlag(255, 255), 1);
    std::remove(path);
    EXPECT_FALSE(LoadCellFlagMapFile("no_such_flags.bin"));
}

}  // namespace
