/*
 * Checks which cells count as a structure, who owns them, and where the pile areas of factories
 * and ports lie. The cell tests write raw records into a fresh map and ask several queries about
 * the same position, which must agree or differ in a defined way: the plain lookup judges the cell
 * itself, while the anchor form first follows the stored offsets to the object's main cell.
 * Ownership comes from a separate flag map that is kept by position. The layout tests need no map
 * and compare returned rectangles with listed cells.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_queries.h"
#include "world/complex_layouts.h"
#include "world/factory_growth.h"

namespace {

// The map belongs to each test, but the flag map is global, so it has to be cleared on teardown or
// one test's ownership bits would show up in the next.
class CellStructureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AllocCellMap(&map)); }
    void TearDown() override
    {
        FreeCellMap(&map);
        ClearCellFlagMap();
    }
    // Writes bytes 0 to 3 only and returns the record, so a caller can add the offsets in bytes 4
    // and 5. Those two bytes keep whatever they held before, which matters when a cell is reused.
    BYTE* Put(int x, int y, int level, int code, int subtype, int orientation = 0, int state = 0)
    {
        BYTE* c = map.Cell(level, x, y);
        c[0] = BYTE(code);
        c[1] = BYTE(subtype);
        c[2] = BYTE(orientation);
        c[3] = BYTE(state);
        return c;
    }
    CCellMap map;
};

TEST_F(CellStructureTest, WhichCellsHoldAStructure)
{
    struct Case {
        const char* what;
        int code, subtype, orientation, state;
        BOOL found;
        // The subtype is reported even when no structure is found, as for the factory pile with 5.
        // For a yard it is worked out from the state byte instead of the stored subtype: stored 7
        // with state 8 gives 15.
        int foundSubtype;
    } cases[] = {
        {"hotel", 15, 2, 1, 0, TRUE, 2},
        {"under construction", 42, 0, 0, 0, TRUE, 0},
        {"port head", 28, 0, 1, 0, TRUE, 0},
        {"port pile", 28, 3, 0, 0, FALSE, 3},
        {"port head turned past 3", 28, 0, 4, 0, FALSE, 0},
        {"small factory", 36, 0, 3, 0, TRUE, 0},
        {"large factory", 36, 2, 2, 0, TRUE, 2},
        {"factory pile", 36, 5, 0, 0, FALSE, 5},
        {"yard with a 3 x 3 block", 40, 0, 0, 4, TRUE, 14},
        {"yard with a 2 x 2 block", 40, 0, 0, 2 | 4, TRUE, 13},
        {"yard with a 4 x 4 block", 40, 7, 0, 8, TRUE, 15},
        {"yard with only bit 0", 40, 0, 0, 1, FALSE, 0},
        {"park", 37, 1, 0, 0, FALSE, 1},
        {"school", 39, 0, 0, 0, FALSE, 0},
        {"house", 11, 0, 0, 0, FALSE, 0},
        {"road", 9, 2, 0, 0, FALSE, 2},
        {"rail", 6, 32, 0, 0, FALSE, 32},
        {"continuation", 43, 1, 0, 0, FALSE, 1},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same cell, so each row has to set all four bytes for nothing
        // to leak from the row before.
        Put(20, 30, 3, c.code, c.subtype, c.orientation, c.state);
        int code = -1, subtype = -1, parameter = -1;
        EXPECT_EQ(GetCellStructure(&map, 20, 30, 3, &code, &subtype, &parameter), c.found) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(subtype, c.foundSubtype) << c.what;
        EXPECT_EQ(parameter, c.orientation) << c.what;
        EXPECT_EQ(HasCellStructure(&map, 20, 30, 3), c.found) << c.what;
        EXPECT_EQ(IsStructureCellRecord(map.Cell(3, 20, 30)), c.found) << c.what;
        EXPECT_FALSE(HasCellStructure(&map, 20, 30, 2)) << c.what;  // another level is empty
    }
}

TEST_F(CellStructureTest, PositionsOffTheMapHoldNothing)
{
    // A real structure at the corner means that an implementation which clamped a negative
    // coordinate to 0 would find it and fail the test.
    Put(0, 0, 0, 15, 0);
    int code = 7, subtype = 7, parameter = 7;
    const int off[][3] = {{-1, 0, 0}, {256, 0, 0}, {0, -1, 0}, {0, 256, 0}, {0, 0, -1}, {0, 0, 16}};
    for (const auto& p : off) {
        EXPECT_FALSE(GetCellStructure(&map, p[0], p[1], p[2], &code, &subtype, &parameter));
        // The code starts at 7, so reading 0 shows that a failed lookup off the map resets it
        // instead of leaving the caller's value.
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(HasAnchorCellStructure(&map, p[0], p[1], p[2]));
        EXPECT_FALSE(IsMarkedStructureCell(&map, p[0], p[1], p[2]));
    }
    EXPECT_TRUE(HasCellStructure(&map, 0, 0, 0));
}

TEST_F(CellStructureTest, AnchorFormFollowsTheObjectAndSkipsTheLayouts)
{
    // A continuation cell of a hotel two columns west of its anchor.
    Put(12, 10, 2, 15, 1);
    BYTE* part = Put(10, 10, 2, CELL_CONTINUATION, 1);
    // A continuation stores the distance to add to reach its anchor: 10 + 2 = 12 in x, with y
    // unchanged.
    part[4] = 2;
    EXPECT_FALSE(HasCellStructure(&map, 10, 10, 2));
    EXPECT_TRUE(HasAnchorCellStructure(&map, 10, 10, 2));

    // A factory pile leads to its head; the pile itself is no structure.
    Put(40, 40, 2, CELL_FACTORY, 1, 0);
    BYTE* pile = Put(42, 39, 2, CELL_FACTORY, 6);
    // A pile stores its own position relative to the head, the opposite sense to a continuation,
    // so the offsets are subtracted: (42 - 2, 39 + 1) = (40, 40). They may be negative, hence the
    // sign-magnitude encoding.
    pile[4] = EncodeSignedMagnitude(2);
    pile[5] = EncodeSignedMagnitude(-1);
    EXPECT_FALSE(HasCellStructure(&map, 42, 39, 2));
    EXPECT_TRUE(HasAnchorCellStructure(&map, 42, 39, 2));

    // Without the layout test a port head of any orientation counts.
    Put(60, 60, 2, CELL_PORT, 0, 6);
    EXPECT_FALSE(HasCellStructure(&map, 60, 60, 2));
    EXPECT_TRUE(HasAnchorCellStructure(&map, 60, 60, 2));

    EXPECT_FALSE(HasAnchorCellStructure(&map, 100, 100, 2));  // empty
}

TEST_F(CellStructureTest, CompanyStructuresAreMarkedOrMaterialYards)
{
    // Two conditions meet here. A yard with a block counts without any flag, while other
    // structures need the flag at their position. The flag alone is not enough: a park, a pile or
    // a yard without a block stays unmarked.
    struct Case {
        const char* what;
        int code, subtype, state;
        bool flagged;
        BOOL marked;
    } cases[] = {
        {"hotel of another owner", 15, 0, 0, false, FALSE},
        {"own hotel", 15, 0, 0, true, TRUE},
        {"yard with a block", 40, 0, 4, false, TRUE},
        {"yard without a block, flagged", 40, 0, 1, true, FALSE},
        {"flagged park", 37, 0, 0, true, FALSE},
        {"own factory pile", 36, 4, 0, true, FALSE},
    };
    for (const Case& c : cases) {
        // The cases share one position, so a flag set by an earlier row would otherwise carry over
        // into the unflagged ones.
        ClearCellFlagMap();
        Put(77, 5, 4, c.code, c.subtype, 0, c.state);
        if (c.flagged) SetCellFlag(77, 5);
        EXPECT_EQ(IsMarkedStructureCell(&map, 77, 5, 4), c.marked) << c.what;
        int code = 0, subtype = 0, parameter = 0;
        EXPECT_EQ(GetMarkedCellStructure(&map, 77, 5, 4, &code, &subtype, &parameter), c.marked) << c.what;
        if (c.marked) {
            EXPECT_EQ(code, c.code) << c.what;
        }
    }
    // The flag of another position does not count.
    ClearCellFlagMap();
    Put(77, 5, 4, 15, 0);
    // The coordinates are swapped on purpose, so a lookup that mixed up x and y would wrongly find
    // the flag.
    SetCellFlag(5, 77);
    EXPECT_FALSE(IsMarkedStructureCell(&map, 77, 5, 4));
}

// The code class of the object a cell belongs to, with 2 for a structure
// whose position does not carry the company bit.
TEST_F(CellStructureTest, OwnershipClassOfAResolvedCell)
{
    Put(40, 40, 0, 15, 2);                                 // hotel anchor
    Put(39, 40, 0, CELL_CONTINUATION, 1)[4] = 1;           // its continuation
    Put(10, 10, 0, 37, 0);                                 // park
    Put(12, 10, 0, 7, 0);                                  // bullet-train track
    Put(20, 20, 0, CELL_FACTORY, 5)[4] = EncodeSignedMagnitude(-2);  // pile, head at (22, 20)
    Put(22, 20, 0, CELL_FACTORY, 1);
    // Classes 3 (park) and 4 (track) do not react to the flag, and neither does 0 for an empty
    // cell. Only the structure cells move from 2 to 1, including the continuation and the pile,
    // which are first resolved to their main cell.
    struct Case {
        const char* what;
        int x, y, unflagged, flagged;
    } cases[] = {
        {"hotel anchor", 40, 40, 2, 1}, {"hotel continuation", 39, 40, 2, 1}, {"park", 10, 10, 3, 3},
        {"bullet-train track", 12, 10, 4, 4}, {"factory pile", 20, 20, 2, 1}, {"empty cell", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ClearCellFlagMap();
        EXPECT_EQ(GetCellOwnerClass(&map, 0, c.x, c.y), c.unflagged) << c.what;
        SetCellFlag(c.x, c.y);
        EXPECT_EQ(GetCellOwnerClass(&map, 0, c.x, c.y), c.flagged) << c.what;
    }
    // The bit of the cell's own position counts, not that of its anchor.
    ClearCellFlagMap();
    SetCellFlag(40, 40);
    EXPECT_EQ(GetCellOwnerClass(&map, 0, 39, 40), 2);
    // x = 256 is one past the last column and is treated like an empty cell.
    EXPECT_EQ(GetCellOwnerClass(&map, 0, 256, 0), 0);
}

using CellSet = std::set<std::pair<int, int>>;

// Lists the cells of an area whose lowest corner is (dx, dy), with columns along x and rows along
// y. Two columns and one row at (-1, 1) give (-1, 1) and (0, 1).
CellSet Rectangle(int columns, int rows, int dx, int dy)
{
    CellSet cells;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) cells.insert({dx + c, dy + r});
    return cells;
}

TEST(ComplexLayouts, FactoryPileAreasCoverThePileCells)
{
    // The pile cells of each size and orientation relative to the head.
    const std::vector<std::pair<int, int>> piles[3][4] = {
        {{{-1, 1}, {0, 1}}, {{1, -1}, {1, 0}}, {{-1, -1}, {0, -1}}, {{-1, -1}, {-1, 0}}},
        {{{2, -1}, {1, -1}, {2, 0}, {1, 0}},
         {{-1, -4}, {0, -4}, {-1, -3}, {0, -3}},
         {{-4, -1}, {-3, -1}, {-4, 0}, {-3, 0}},
         {{0, 2}, {-1, 2}, {0, 1}, {-1, 1}}},
        {{{-3, 2}, {-2, 2}, {-1, 2}, {0, 2}, {-3, 1}, {-2, 1}, {-1, 1}, {0, 1}},
         {{2, -3}, {1, -3}, {2, -2}, {1, -2}, {2, -1}, {1, -1}, {2, 0}, {1, 0}},
         {{-3, -3}, {-2, -3}, {-1, -3}, {0, -3}, {-3, -2}, {-2, -2}, {-1, -2}, {0, -2}},
         {{-3, -3}, {-2, -3}, {-3, -2}, {-2, -2}, {-3, -1}, {-2, -1}, {-3, 0}, {-2, 0}}},
    };
    for (int size = 0; size < 3; ++size)
        for (int o = 0; o < 4; ++o) {
            int w = 0, h = 0, dx = 0, dy = 0;
            ASSERT_EQ(GetFactoryPileLayout(size, o, &w, &h, &dx, &dy), 1) << size << "/" << o;
            // Comparing sets ignores the order in which the piles are listed. For size 1,
            // orientation 0, the lowest x is 1 and the lowest y is -1, so the match needs a 2 x 2
            // area at offset (1, -1).
            EXPECT_EQ(Rectangle(w, h, dx, dy), CellSet(piles[size][o].begin(), piles[size][o].end()))
                << "size " << size << " orientation " << o;
        }
}

TEST(ComplexLayouts, PortPileStripsTurnWithThePort)
{
    struct Case {
        // Odd orientations turn the 5 x 1 strip into 1 x 5. At orientation 0 it covers x from -4
        // to 0 at y = -2, relative to the port's anchor.
        int orientation, columns, rows, dx, dy;
    } cases[] = {{0, 5, 1, -4, -2}, {1, 1, 5, -2, -4}, {2, 5, 1, -4, 1}, {3, 1, 5, 1, -4}};
    for (const Case& c : cases) {
        int columns = 0, rows = 0, dx = 0, dy = 0;
        ASSERT_EQ(GetPortPileLayout(0, c.orientation, &columns, &rows, &dx, &dy), 1);
        EXPECT_EQ(columns, c.columns) << c.orientation;
        EXPECT_EQ(rows, c.rows) << c.orientation;
        EXPECT_EQ(dx, c.dx) << c.orientation;
        EXPECT_EQ(dy, c.dy) << c.orientation;
    }
}

TEST(ComplexLayouts, UnknownArgumentsLeaveTheOutputs)
{
    // (factory size or port subtype, orientation)
    const int factory[][2] = {{3, 0}, {-1, 0}, {0, 4}, {1, -1}};
    const int port[][2] = {{1, 0}, {13, 1}, {0, 4}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        // Distinct starting values reveal any write, or any swap between outputs, by either call.
        // Callers can therefore keep defaults in these variables when the result is 0.
        int w = 11, h = 12, dx = 13, dy = 14;
        EXPECT_EQ(GetFactoryPileLayout(factory[i][0], factory[i][1], &w, &h, &dx, &dy), 0) << i;
        EXPECT_EQ(GetPortPileLayout(port[i][0], port[i][1], &w, &h, &dx, &dy), 0) << i;
        EXPECT_EQ(w, 11);
        EXPECT_EQ(h, 12);
        EXPECT_EQ(dx, 13);
        EXPECT_EQ(dy, 14);
    }
}

}  // namespace
