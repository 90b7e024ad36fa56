// The map-edge lines: trains enter at one edge, cross and leave at the
// other; the daily construction; the end cells the map and sounds read.
#include <gtest/gtest.h>

#include "tests/sim/train_world_fixture.h"

namespace {

class EdgeLinesTest : public TrainWorldFixture {
protected:
    void SetUp() override
    {
        TrainWorldFixture::SetUp();
        edge.Init();
        g_EdgeLines = &edge;
    }
    // Line `line` open along y (orientation 0) or x at column/row `fixed`.
    void Open(int line, int orientation, int fixed)
    {
        EdgeLineRecord& l = edge.m_Lines[line];
        l.m_iFixed = fixed;
        l.m_iOrientation = orientation;
        l.m_iProgress = EDGE_LINE_OPEN;
    }
    void Update(int64_t step)
    {
        g_nGameStepMs = step;
        edge.Update();
    }
    CEdgeLines edge;
};

TEST_F(EdgeLinesTest, AFreshObjectHasNoOpenLineAndItsUpdateDoesNothing)
{
    for (const EdgeLineRecord& l : edge.m_Lines) {
        EXPECT_EQ(l.m_iProgress, 0);
        for (int d = 0; d < 2; ++d) {
            EXPECT_EQ(l.m_aiSlot[d][0], -1);
            EXPECT_GE(l.m_aiTimer[d][0], 3600005);
            EXPECT_LE(l.m_aiTimer[d][0], 3600008);
        }
    }
    const CEdgeLines before = edge;
    Update(4000000);
    EXPECT_EQ(std::memcmp(&before, &edge, sizeof edge), 0);
}

TEST_F(EdgeLinesTest, ATimerThatReachesExactlyZeroStartsATrainJustOutsideTheMap)
{
    Open(0, 0, 100);
    edge.m_Lines[0].m_aiTimer[0][0] = 1000;
    edge.m_Lines[0].m_aiTimer[1][0] = 5000;
    Update(1000);
    const EdgeLineRecord& l = edge.m_Lines[0];
    ASSERT_EQ(l.m_asActive[0][0], 1);
    EXPECT_EQ(l.m_asActive[1][0], 0);
    const int slot = l.m_aiSlot[0][0];
    ASSERT_GE(slot, 60);
    ASSERT_LE(slot, 71);
    const int cars = g_EdgeTrainCars[slot - 60];
    EXPECT_EQ(l.m_aiCars[0][0], cars);
    EXPECT_EQ(l.m_aiX[0][0], 100 * 32 + 16);
    EXPECT_EQ(l.m_aiY[0][0], (255 + cars) * 32);
    EXPECT_GE(l.m_aiTimer[0][0], 18000000);
}

TEST_F(EdgeLinesTest, PlacingATrainWhereOneRunsChangesNothing)
{
    Open(1, 1, 40);
    edge.PlaceTrain(1, 0, 0);
    const CEdgeLines before = edge;
    edge.PlaceTrain(1, 0, 0);
    EXPECT_EQ(std::memcmp(&before, &edge, sizeof edge), 0);
    EXPECT_EQ(edge.m_Lines[1].m_aiSlot[0][0], 72);
    EXPECT_EQ(edge.m_Lines[1].m_aiX[0][0], -32);
    EXPECT_EQ(edge.m_Lines[1].m_aiY[0][0], 40 * 32 + 16);
}

TEST_F(EdgeLinesTest, TrainsEnterCrossAndLeaveTheMapBothWays)
{
    // Line 1 along x: direction 0 runs +x from x = -32, direction 1 -x.
    Open(1, 1, 40);
    edge.PlaceTrain(1, 1, 0);
    edge.PlaceTrain(1, 0, 0);
    const int64_t s = int32_t(speed->m_pRecords[g_EdgeTrainTypes[72 - 60] - 1].m_llStepTime);
    ASSERT_GT(s, 0);
    int lastX0 = edge.m_Lines[1].m_aiX[0][0], lastX1 = edge.m_Lines[1].m_aiX[1][0];
    bool entered0 = false, entered1 = false;
    int frames = 0;
    while ((edge.m_Lines[1].m_asActive[0][0] || edge.m_Lines[1].m_asActive[1][0]) && frames < 20000) {
        Update(s * 16);  // sixteen units a frame
        ++frames;
        const EdgeLineRecord& l = edge.m_Lines[1];
        if (l.m_asActive[0][0]) {
            EXPECT_EQ(l.m_aiX[0][0] - lastX0, 16);
            lastX0 = l.m_aiX[0][0];
            entered0 = entered0 || (lastX0 >= 0 && lastX0 < 8192);
        }
        if (l.m_asActive[1][0]) {
            EXPECT_EQ(l.m_aiX[1][0] - lastX1, -16);
            lastX1 = l.m_aiX[1][0];
            entered1 = entered1 || (lastX1 >= 0 && lastX1 < 8192);
        }
    }
    EXPECT_TRUE(entered0);
    EXPECT_TRUE(entered1);
    EXPECT_EQ(edge.m_Lines[1].m_aiSlot[0][0], -1) << "left the map";
    EXPECT_EQ(edge.m_Lines[1].m_aiSlot[1][0], -1);
    // Direction 0 leaves once x reaches (16 + 256) * 32: 8,736 units from
    // -32 at 16 a frame; direction 1 from (16 + 255) * 32 down to -32.
    EXPECT_EQ(frames, (8704 + 32 + 15) / 16);
}

TEST_F(EdgeLinesTest, AFrameWithoutGameTimeOnlyRedraws)
{
    Open(1, 0, 30);
    edge.PlaceTrain(1, 0, 0);
    const int y = edge.m_Lines[1].m_aiY[0][0];
    Update(0);
    EXPECT_EQ(edge.m_Lines[1].m_aiY[0][0], y);
}

TEST_F(EdgeLinesTest, EndCellsOfBothDirections)
{
    // Head (end 0) and tail (end 1) of each direction's train, on a line
    // along y and one along x; layer 5 for line 0 and 6 for line 1.
    Open(0, 0, 100);
    Open(1, 1, 40);
    EdgeLineRecord& a = edge.m_Lines[0];
    a.m_aiCars[0][0] = a.m_aiCars[1][0] = 10;
    a.m_aiX[0][0] = 100 * 32 + 16, a.m_aiY[0][0] = 50 * 32;
    a.m_aiX[1][0] = 101 * 32 + 16, a.m_aiY[1][0] = 60 * 32;
    EdgeLineRecord& b = edge.m_Lines[1];
    b.m_aiCars[0][0] = b.m_aiCars[1][0] = 16;
    b.m_aiX[0][0] = 70 * 32, b.m_aiY[0][0] = 40 * 32 + 16;
    b.m_aiX[1][0] = 90 * 32, b.m_aiY[1][0] = 41 * 32 + 16;
    const struct {
        int end, line, direction, x, y, layer;
    } cases[] = {
        {0, 0, 0, 100, 50, 5}, {1, 0, 0, 100, 59, 5}, {0, 0, 1, 101, 69, 5}, {1, 0, 1, 101, 60, 5},
        {0, 1, 0, 70, 40, 6},  {1, 1, 0, 55, 40, 6},  {0, 1, 1, 75, 41, 6},  {1, 1, 1, 90, 41, 6},
    };
    for (const auto& c : cases) {
        int x = -9, y = -9, layer = -9;
        edge.GetEndCell(c.end, c.line, c.direction, &x, &y, &layer);
        EXPECT_EQ(x, c.x) << c.end << " " << c.line << " " << c.direction;
        EXPECT_EQ(y, c.y) << c.end << " " << c.line << " " << c.direction;
        EXPECT_EQ(layer, c.layer);
    }
}

TEST_F(EdgeLinesTest, TheLastConstructionStepLaysTheMiddleAndOpensTheLine)
{
    EdgeLineRecord& l = edge.m_Lines[1];
    l.m_iFixed = 60;
    l.m_iOrientation = 0;
    l.m_iProgress = 128;
    g_EdgeLineConstruction[1] = EdgeLineConstruction{1, 0, 0, 0, 0};
    g_Calendar.year = 2006, g_Calendar.month = 4, g_Calendar.day = 9;
    edge.ExtendLines();
    EXPECT_EQ(Cell(6, 60, 127)[0], CELL_MAGLEV);
    EXPECT_EQ(Cell(6, 61, 127)[0], CELL_MAGLEV);
    EXPECT_EQ(Cell(6, 60, 128)[0], CELL_MAGLEV);
    EXPECT_EQ(Cell(6, 61, 128)[1], 1) << "the second cell of a pair is part 1";
    EXPECT_EQ(l.m_iProgress, EDGE_LINE_OPEN);
    EXPECT_EQ(l.m_aiSlot[0][0], 72);
    EXPECT_EQ(l.m_aiSlot[1][0], 73);
    EXPECT_EQ(g_EdgeLineConstruction[1].state, EDGE_CONSTRUCTION_DONE);
    EXPECT_EQ(g_EdgeLineConstruction[1].year, 2006);
    EXPECT_EQ(g_EdgeLineConstruction[1].day, 9);
    g_EdgeLineConstruction[1] = EdgeLineConstruction{};
}

TEST_F(EdgeLinesTest, ConstructionWaitsWhileACellIsTakenAndPillarsStandEveryFifthCell)
{
    EdgeLineRecord& l = edge.m_Lines[0];
    l.m_iFixed = 80;
    l.m_iOrientation = 1;  // along x: rows 80 and 81
    l.m_iProgress = 1;
    // A rail cell at the line's layer at the far end blocks the first day.
    LayPiece(255, 80, 5, 32);
    edge.ExtendLines();
    EXPECT_EQ(l.m_iProgress, 1);
    EXPECT_EQ(Cell(5, 0, 80)[0], CELL_EMPTY);
    Cell(5, 255, 80)[0] = CELL_EMPTY;
    edge.ExtendLines();
    EXPECT_EQ(l.m_iProgress, 2);
    EXPECT_EQ(Cell(5, 0, 80)[0], CELL_BULLET_TRAIN);
    EXPECT_EQ(Cell(5, 255, 81)[0], CELL_BULLET_TRAIN);
    // Column 0 is divisible by 5: shafts from the ground (2) to layer 3 and
    // the heads on layer 4.
    EXPECT_EQ(Cell(2, 0, 80)[0], CELL_BULLET_TRAIN);
    EXPECT_EQ(Cell(3, 0, 81)[1], 5);
    EXPECT_EQ(Cell(4, 0, 80)[1], 2);
    EXPECT_EQ(Cell(4, 0, 81)[1], 3);
    EXPECT_EQ(Cell(4, 255, 80)[1], 2) << "255 is divisible by 5 too";
    edge.ExtendLines();
    EXPECT_EQ(Cell(4, 1, 80)[0], CELL_EMPTY) << "no pillar at column 1";
    // Only station parts and rail at the line's layer (or high ground) take
    // a cell: the line's own track does not.
    EXPECT_EQ(edge.IsLineFree(80, 1, 0), 1);
    LayPiece(10, 91, 5, 32);
    EXPECT_EQ(edge.IsLineFree(90, 1, 0), 0);
    EXPECT_EQ(edge.IsLineFree(92, 1, 0), 1);
}

TEST_F(EdgeLinesTest, FindInKeyTableGivesTheCarsOfTheSlotOr16)
{
    Open(1, 1, 40);
    edge.PlaceTrain(1, 1, 0);
    EXPECT_EQ(FindInKeyTable2x2x2(&edge, 73), 16);
    edge.m_Lines[1].m_aiCars[1][0] = 9;
    EXPECT_EQ(FindInKeyTable2x2x2(&edge, 73), 9);
    EXPECT_EQ(FindInKeyTable2x2x2(&edge, 65), 16);
}

}  // namespace
