// The shell's record accessors over the map-edge lines, the small train
// record readers, the processor-clock debug timer and the debug text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/debug_timer.h"
#include "app/record_accessors.h"
#include "platform/system/cpu.h"
#include "platform/system/kernel.h"
#include "tests/graphics/graphics_test_util.h"
#include "tests/sim/train_world_fixture.h"

// The lines are a member of the fixture and g_EdgeLines points at them, so a test can pass &lines
// directly and code that goes through the global meets the same block.
class EdgeLineAccessorTest : public TrainWorldFixture {
protected:
    void SetUp() override
    {
        TrainWorldFixture::SetUp();
        // Init leaves both lines not started, the state from which StartEdgeLine accepts a line.
        lines.Init();
        g_EdgeLines = &lines;
    }
    void TearDown() override
    {
        // Trains are released before the base fixture takes its world down, the reverse of the
        // order in SetUp.
        lines.ReleaseTrains();
        TrainWorldFixture::TearDown();
    }
    CEdgeLines lines;
};

// Line 0 along x on rows 70/71, line 1 along y on columns 12/13, built from
// both edges by the daily step until both are open.
TEST_F(EdgeLineAccessorTest, BothLinesFromStartToOpen)
{
    StartEdgeLine(&lines, 0, 70, 3);   // orientation reduced to bit 0: along x
    StartEdgeLine(&lines, 1, 12, 2);   // along y
    EXPECT_EQ(lines.m_Lines[0].m_iOrientation, 1);
    EXPECT_EQ(lines.m_Lines[1].m_iOrientation, 0);
    // Started lines are not started again.
    StartEdgeLine(&lines, 0, 200, 0);
    EXPECT_EQ(lines.m_Lines[0].m_iFixed, 70);
    // A start alone sets the progress to 1, before any daily step, and the refused second start
    // leaves it there.
    EXPECT_EQ(lines.m_Lines[0].m_iProgress, 1);

    for (int day = 0; day < 10; ++day)
        lines.ExtendLines();
    struct Case {
        int line, side, start, end;
    } building[] = {
        {0, 0, 10, 70}, {0, 1, 245, 70},  // along x: the fronts are x
        {1, 0, 12, 10}, {1, 1, 12, 245},  // along y: the fronts are y
    };
    for (const Case& c : building) {
        SCOPED_TRACE(c.line * 10 + c.side);
        EXPECT_EQ(GetEdgeLineStart(&lines, c.line, c.side), c.start);
        EXPECT_EQ(GetEdgeLineEnd(&lines, c.line, c.side), c.end);
        EXPECT_EQ(IsEdgeLineBuilding(&lines, c.line), 1);
        EXPECT_EQ(IsEdgeLineOpen(&lines, c.line), 0);
    }
    // The fronts are the next cells to build: the track ends just before.
    EXPECT_EQ(ResolveCellType(EdgeLineLayer(0), 9, 70, map.get()), CELL_BULLET_TRAIN);
    EXPECT_EQ(ResolveCellType(EdgeLineLayer(0), 10, 70, map.get()), CELL_EMPTY);
    // The layer picks the line and with it the track type. Side 1 builds downwards from 255, so
    // 246 is its newest cell and 245 is still empty.
    EXPECT_EQ(ResolveCellType(EdgeLineLayer(1), 12, 246, map.get()), CELL_MAGLEV);
    EXPECT_EQ(ResolveCellType(EdgeLineLayer(1), 12, 245, map.get()), CELL_EMPTY);

    // Counting goes on from day 10, so the two loops together make exactly EDGE_LINE_BUILD_STEPS
    // steps.
    for (int day = 10; day < EDGE_LINE_BUILD_STEPS; ++day)
        lines.ExtendLines();
    // The fronts have passed each other: side 0 has built up to 127 and side 1 down to 128, which
    // closes the track without a gap.
    const Case open[] = {{0, 0, 128, 70}, {0, 1, 127, 70}, {1, 0, 12, 128}, {1, 1, 12, 127}};
    for (const Case& c : open) {
        SCOPED_TRACE(c.line * 10 + c.side);
        EXPECT_EQ(IsEdgeLineOpen(&lines, c.line), 1);
        // Building stays 1 on an open line, so it can't be used to tell an unfinished line from a
        // finished one.
        EXPECT_EQ(IsEdgeLineBuilding(&lines, c.line), 1);
        EXPECT_EQ(GetEdgeLineStart(&lines, c.line, c.side), c.start);
        EXPECT_EQ(GetEdgeLineEnd(&lines, c.line, c.side), c.end);
    }

    // Both copies get the whole block, trains included.
    CEdgeLines first, second;
    // Two different fill bytes: a byte the copy left out could match the source by chance in one
    // block, but not in both.
    std::memset(&first, 0xAB, sizeof first);
    std::memset(&second, 0xCD, sizeof second);
    CopyEdgeLines(&lines, &first, &second);
    EXPECT_EQ(std::memcmp(&first, &lines, sizeof lines), 0);
    EXPECT_EQ(std::memcmp(&second, &lines, sizeof lines), 0);
}

TEST_F(EdgeLineAccessorTest, LimitsAndLinesThatAreNotThere)
{
    EXPECT_EQ(IsEdgeLineBuilding(&lines, 0), 0);
    StartEdgeLine(&lines, 0, 255, 1);
    // A line takes the fixed row and the one after it, so 254 is the last start whose second row,
    // 255, is still on the map.
    EXPECT_EQ(lines.m_Lines[0].m_iFixed, 254);
    StartEdgeLine(&lines, 1, -3, 0);
    EXPECT_EQ(lines.m_Lines[1].m_iFixed, 0);
    // -1 and 2 lie just outside the two lines. Starting them does nothing, and -1 from the
    // coordinate readers can't be mistaken for a map cell.
    for (int line : {-1, 2}) {
        StartEdgeLine(&lines, line, 5, 0);
        EXPECT_EQ(GetEdgeLineStart(&lines, line, 0), -1);
        EXPECT_EQ(GetEdgeLineEnd(&lines, line, 1), -1);
        EXPECT_EQ(IsEdgeLineOpen(&lines, line), 0);
        EXPECT_EQ(IsEdgeLineBuilding(&lines, line), 0);
    }
    EXPECT_EQ(IsEdgeLineBuilding(nullptr, 0), 0);
    // With no source the destination must stay as it was, hence the 254 from above; a null
    // destination is accepted too.
    CopyEdgeLines(nullptr, &lines, nullptr);
    EXPECT_EQ(lines.m_Lines[0].m_iFixed, 254);
}

TEST(RecordAccessors, TrainRecordReaders)
{
    Record24 record;
    // Filled with a nonzero pattern first, so that a value ClearRecord24 skipped would show.
    std::memset(&record, 0x5A, sizeof record);
    ClearRecord24(&record);
    for (int32_t v : record.m_aiValue)
        EXPECT_EQ(v, 0);

    // Column i holds 10 + i, so each result tells which column was read.
    const int32_t row[TRAIN_RECORD_ROW] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    // The table holds column numbers counted from 1: position 1 gives 14, which is row[13] = 23,
    // while 15 is past the row and gives 0. Without a table the position is the column itself,
    // counted from 0, and the count of 3 does not limit it.
    const int32_t table[3] = {1, 14, 15};
    struct Case {
        int position;
        const int32_t* table;
        int32_t value;
    } cases[] = {{0, nullptr, 10}, {13, nullptr, 23}, {14, nullptr, 0}, {-1, nullptr, 0},
                 {0, table, 10},   {1, table, 23},    {2, table, 0},    {3, table, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetTrainRowValue(row, c.position, c.table, 3), c.value) << c.position;

    // The sum is beyond the 2147483647 a 32-bit int can hold, so the addition has to be done in 64
    // bits.
    const int32_t pair[2] = {2000000000, 2000000000};
    EXPECT_EQ(SumTrainPair(pair), 4000000000LL);
    // The low byte comes first: FE FF is 0xFFFE, read as -2 when signed, and 34 12 is 0x1234.
    const uint8_t bytes[4] = {0xFE, 0xFF, 0x34, 0x12};
    EXPECT_EQ(ReadTrainInt16(bytes, 4, 0), -2);
    EXPECT_EQ(ReadTrainUint16(bytes, 4, 0), 0xFFFE);
    EXPECT_EQ(ReadTrainUint16(bytes, 4, 2), 0x1234);
    // A value at offset 3 would need a fifth byte, so the reader returns 0 instead of reading past
    // the length.
    EXPECT_EQ(ReadTrainUint16(bytes, 4, 3), 0);
    EXPECT_EQ(TrainRecordColumns(bytes), 6);
    EXPECT_EQ(TrainRecordColumns(nullptr), 5);
    int a = -1, b = -1;
    SplitTrainFlag(3, &a, &b);
    // Both results in one number: 3 gives a = 0 and b = 1, and 2 below gives a = 1 and b = 0.
    EXPECT_EQ(a * 10 + b, 1);
    SplitTrainFlag(2, &a, &b);
    EXPECT_EQ(a * 10 + b, 10);
    // The first argument chooses between the other two: 0 looks at 15, 1 at the last one. The
    // multiples of five, 15 and -10, give 1 and 7 gives 0.
    EXPECT_EQ(IsChosenTrainValueFifth(0, 15, 7), 1);
    EXPECT_EQ(IsChosenTrainValueFifth(1, 15, 7), 0);
    EXPECT_EQ(IsChosenTrainValueFifth(1, 15, -10), 1);
}

namespace {
// The output hook is a plain function pointer that carries no state, so the caught text is kept
// here and grows with each call.
std::string g_debugText;
void CatchDebugText(LPCSTR text) { g_debugText += text; }
}  // namespace

TEST(DebugTimer, ElapsedIsTheCountBetweenStartAndStopAndOutputNamesIt)
{
    // The stamps the timer keeps lie between two read around it, and the
    // elapsed count is the distance between them in 32 bits (the low halves'
    // difference, which wraps as the 64-bit distance's low half does).
    CDebugTimer timer;
    const uint64_t before = ReadTimeStampCounter();
    timer.Start();
    // Volatile keeps the compiler from dropping the loop, so there is real work between the
    // stamps.
    volatile int sink = 0;
    for (int i = 0; i < 10000; ++i)
        sink = sink + i;
    const int32_t elapsed = timer.Stop();
    const uint64_t after = ReadTimeStampCounter();
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const uint64_t start = uint64_t(timer.m_dwStartHigh) << 32 | timer.m_dwStartLow;
    const uint64_t stop = uint64_t(timer.m_dwStopHigh) << 32 | timer.m_dwStopLow;
    EXPECT_LE(before, start);
    EXPECT_LE(start, stop);
    EXPECT_LE(stop, after);
    EXPECT_EQ(uint32_t(elapsed), uint32_t(stop - start));
    EXPECT_EQ(timer.m_iElapsed, elapsed);

    g_debugText.clear();
    g_pfnDebugOutput = &CatchDebugText;
    // A set count replaces the measured one, so that the text is predictable.
    timer.m_iElapsed = 32;
    timer.Output();
    timer.m_iElapsed = -5;
    timer.Output();
    g_pfnDebugOutput = nullptr;
    EXPECT_EQ(g_debugText, "\x8c\x6f\x89\xdf\x83\x4e\x83\x8d\x83\x62\x83\x4e\x90\x94=32\n"
                           "\x8c\x6f\x89\xdf\x83\x4e\x83\x8d\x83\x62\x83\x4e\x90\x94=-5\n");
}

class DebugTextTest : public GraphicsFixture {
protected:
    void TearDown() override
    {
        if (wrapper.m_pFont)
            wrapper.m_pFont->Release();
        if (wrapper.m_pSprite)
            wrapper.m_pSprite->Release();
        // Cleared so that the base teardown doesn't meet pointers already released.
        wrapper.m_pFont = nullptr;
        wrapper.m_pSprite = nullptr;
        GraphicsFixture::TearDown();
    }
};

TEST_F(DebugTextTest, TextGoesThroughTheDevicesFontAtThePosition)
{
    // No font: nothing drawn.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawDebugText("A", 0, 0, 0xFFFFFFFF);
    D3DXFONT_DESCA desc{};
    desc.Height = 14;
    desc.Weight = 900;
    ASSERT_EQ(D3DXCreateFontIndirectA(dev, &desc, &wrapper.m_pFont), D3D_OK);
    ASSERT_EQ(D3DXCreateSprite(dev, &wrapper.m_pSprite), D3D_OK);
    // Checks the call made without a font: creating the font and the sprite draws nothing. The
    // mask drops the alpha of the clear colour.
    for (DWORD p : ReadBackBuffer())
        ASSERT_EQ(p & 0xFFFFFF, 0u);

    DrawDebugText("A&B\tC", 20, 16, 0xFF00FF00);
    // Starts one past the last column, so the first lit pixel always lowers it.
    int lit = 0, first = kW;
    const std::vector<DWORD> px = ReadBackBuffer();
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            const DWORD p = px[y * kW + x] & 0xFFFFFF;
            if (!p)
                continue;
            ++lit;
            first = std::min<int>(first, x);
            EXPECT_GE(y, 16u);
            // The mask takes red and blue only, so the darker greens of smoothed edges pass.
            EXPECT_EQ(p & 0xFF00FF, 0u) << "only green";
        }
    EXPECT_GT(lit, 10);
    EXPECT_GE(first, 20);
}
