/*
 * Checks lookups on map cells (zoom scale, object size, centre, rotation) and the option and
 * item-grid state used by the windows. The table-driven cases are independent of one another, but
 * the option and grid checks share global state, so each call there starts from what the previous
 * one left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/chunk_fields.h"
#include "core/options.h"
#include "world/cell_map.h"
#include "world/cell_queries.h"
#include "world/piece_type_table.h"
#include "world/world_state_save.h"

namespace {

TEST(CellQueries, ZoomScales)
{
    // Up to step 56 the scale is 1.5 - step / 56, so step 28 gives 1.0 and step 56 gives 0.5; step
    // 84 gives 0.25. The last two rows lie just outside 0 to 84 and fall back to 1.0.
    struct Case {
        int step;
        float scale;
    } cases[] = {{0, 1.5f}, {27, 1.5f - 27.0f / 56}, {28, 1.0f}, {55, 1.0f - 27.0f / 56}, {56, 0.5f}, {84, 0.25f},
                 {85, 1.0f}, {-1, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(ZoomLevelToScale(c.step), c.scale, 1e-5) << c.step;
}

TEST(CellQueries, ObjectSizesAndYardPiles)
{
    CPieceTypeTable types;
    types.Load(nullptr, nullptr);
    struct Case {
        int orientation, code, subtype, w, h;
    } cases[] = {{0, 0, 0, 1, 1},  {1, 43, 1, 1, 1},  {0, 28, 0, 5, 3},  {1, 28, 0, 3, 5},   {1, 28, 7, 3, 5},
                 {0, 34, 5, 26, 19}, {3, 34, 0, 19, 26}, {0, 36, 1, 5, 2}, {1, 36, 2, 4, 4},   {1, 36, 0, 2, 2},
                 {0, 36, 9, 1, 1},  {1, 40, 14, 3, 3}, {0, 40, 3, 1, 1},  {1, 5, 2, 4, 5},    {0, 15, 2, 3, 2},
                 {1, 15, 2, 2, 3}};
    for (const Case& c : cases) {
        int w, h;
        // An odd orientation swaps width and height: code 28 is 5 x 3 at orientation 0 and 3 x 5
        // at orientation 1.
        GetCellObjectSize(&types, c.orientation, c.code, c.subtype, &w, &h);
        EXPECT_EQ(w, c.w) << c.code << "/" << c.subtype << " o" << c.orientation;
        EXPECT_EQ(h, c.h) << c.code << "/" << c.subtype << " o" << c.orientation;
    }
    EXPECT_EQ(GetYardSubtype(4), 14);
    EXPECT_EQ(GetYardSubtype(1), 0);
    EXPECT_EQ(GetYardSubtype(2 | 4), 13);
    EXPECT_EQ(GetYardSubtype(8), 15);
}

TEST(CellQueries, CentreOfAFactory)
{
    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    BYTE* head = map.Cell(0, 10, 10);
    head[0] = CELL_FACTORY;
    head[1] = 1;
    head[2] = 0;
    BYTE* pile = map.Cell(0, 12, 11);  // a pile 2 columns and 1 row past its head
    pile[0] = CELL_FACTORY;
    pile[1] = 4;
    pile[4] = 2;
    pile[5] = 1;
    int x = 12, y = 11, level = 0;
    GetObjectCentreCell(&map, &x, &y, &level);
    EXPECT_EQ(x, 12);  // head (10, 10), medium, variant 0: two columns on
    EXPECT_EQ(y, 10);
    x = 50, y = 50, level = 0;
    GetObjectCentreCell(&map, &x, &y, &level);
    EXPECT_EQ(level, -1);
    FreeCellMap(&map);
}

TEST(CellQueries, RotationOptionsAndSelections)
{
    int x = 10, y = 20;
    // Quarter turns on a 256-wide map: one turn maps (x, y) to (y, 255 - x), here (20, 245), and
    // three turns map it to (255 - y, x), here (235, 10).
    RotateCellToView(1, &x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 245);
    x = 10, y = 20;
    RotateCellToView(3, &x, &y);
    EXPECT_EQ(x, 235);
    EXPECT_EQ(y, 10);

    ResetOptionBlock();
    int before = GetOptionValue(25);
    EXPECT_EQ(ToggleOption(25), before ^ 1);
    SetOptionSecondValue(3, 77);
    EXPECT_EQ(GetOptionSecondValue(3), 77);
    EXPECT_EQ(GetOptionValue(200), 0);

    ClearItemGridSelection();
    SetOptionValue(25, 0);
    SetItemGridRowIfOption(4, 1);
    EXPECT_EQ(g_ItemGridSelection[4][0], 0);
    SetOptionValue(25, 1);
    SetItemGridRowIfOption(4, 1);
    EXPECT_EQ(g_ItemGridSelection[4][4], 1);
    // A plain selection clears the other rows and moves the anchor to 7. The next call extends
    // from that anchor to row 3, and the last one toggles row 5 off inside the range, so the order
    // matters.
    SelectItemGridRow(7, 0, 0);
    EXPECT_EQ(g_ItemGridSelection[4][0], 0);
    EXPECT_EQ(g_ItemGridAnchor, 7);
    SelectItemGridRow(3, 1, 0);
    for (int r = 3; r <= 7; ++r) EXPECT_EQ(g_ItemGridSelection[r][2], 1) << r;
    SelectItemGridRow(5, 0, 1);
    EXPECT_EQ(g_ItemGridSelection[5][0], 0);
    ResetOptionBlock();
}

// The grid's anchor comes back from the windows' chunk only when it is one
// of the grid's rows: a Shift selection walks from it to the row clicked.
TEST(ItemSelectionSave, TheGridAnchorIsTakenOnlyWithinTheGrid)
{
    std::vector<BYTE> chunk(CHUNK3_BYTES);
    for (int32_t anchor : {0, 59, 60, -1, 1 << 30}) {
        // The other bytes stay zero, so the anchor alone decides whether the chunk is accepted.
        std::memcpy(&chunk[18472], &anchor, 4);
        EXPECT_EQ(CheckChunkFields(GetWorldStateChunkFields(), 3, chunk.data()) != FALSE, anchor >= 0 && anchor < 60)
            << anchor;
    }
}

}  // namespace
