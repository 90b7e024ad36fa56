#include "ui/piece_variant_buttons.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/engine.h"
#include "graphics/ui_tables.h"
#include "ui_test_support.h"
#include "world/piece_type_table.h"

namespace {

class PieceVariantButtonsTest : public UiTablesTest {
protected:
    void SetUp() override
    {
        UiTablesTest::SetUp();
        std::memset(g_PieceVariantButtons, 0, sizeof g_PieceVariantButtons);
        std::memset(g_PieceVariantLists, 0, sizeof g_PieceVariantLists);
        types.Load(nullptr, nullptr);
        saved = g_PieceTypeTable;
        g_PieceTypeTable = &types;
    }
    void TearDown() override
    {
        g_PieceTypeTable = saved;
        UiTablesTest::TearDown();
    }
    CPieceTypeTable types;
    CPieceTypeTable* saved = nullptr;
};

TEST_F(PieceVariantButtonsTest, VariantCounts)
{
    struct Case {
        int piece, count;
    } cases[] = {{5, 33},  {6, 217}, {43, 0}, {45, 12}, {46, 8},  {48, 8},  {49, 3},  {50, 8},
                 {51, 2},  {53, 2},  {54, 4}, {55, 4},  {56, 16}, {57, 4},  {58, 0},  {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPieceVariantCount(c.piece), c.count) << c.piece;
}

TEST_F(PieceVariantButtonsTest, BadRecordsAreResetAndPartsLaidOut)
{
    g_UiParts[516].m_iX = 40;
    // Variant 1 is valid and kept; variant 2 is out of range and reset.
    PieceVariantButton& kept = g_PieceVariantButtons[56][1];
    kept = PieceVariantButton{};
    kept.inUse = 1;
    kept.x = 300;
    kept.y = -200;
    kept.a = -7;
    kept.b = 9;
    kept.width = 50;
    kept.height = 31;
    kept.flags[0] = -3;
    PieceVariantButton& bad = g_PieceVariantButtons[56][2];
    bad = kept;
    bad.a = 401;

    EXPECT_EQ(LayoutPieceVariantButtons(56, 1, 3, 516, 10), 16);

    // Variant 0 (never set) and variant 7 start at their grid places.
    struct Reset {
        int i, x, y;
    } resets[] = {{0, 40, 110}, {2, 80, 110}, {7, 180, 130}, {15, 340, 170}};
    for (const Reset& r : resets) {
        const PieceVariantButton& b = g_PieceVariantButtons[56][r.i];
        EXPECT_EQ(b.inUse, 1) << r.i;
        EXPECT_EQ(b.x, r.x) << r.i;
        EXPECT_EQ(b.y, r.y) << r.i;
        EXPECT_EQ(b.a, 0) << r.i;
        EXPECT_EQ(b.width, 64) << r.i;
        EXPECT_EQ(b.rect[0], 16) << r.i;
        EXPECT_EQ(b.rect[1], 120) << r.i;
        EXPECT_EQ(b.rect[3], 64) << r.i;
        EXPECT_EQ(g_UiParts[516 + r.i].m_iX, r.x) << r.i;
        EXPECT_EQ(g_UiParts[516 + r.i].m_iWidth, 32) << r.i;
    }
    // The kept record: half its offset (toward zero) and half its size.
    EXPECT_EQ(g_UiParts[517].m_iX, 297);
    EXPECT_EQ(g_UiParts[517].m_iY, -196);
    EXPECT_EQ(g_UiParts[517].m_iWidth, 25);
    EXPECT_EQ(g_UiParts[517].m_iHeight, 15);
    EXPECT_EQ(g_UiParts[517].m_cFlags, 2);
    EXPECT_EQ(g_PieceVariantLists[1][3][1].piece, 56);
    EXPECT_EQ(g_PieceVariantLists[1][3][1].variant, 1);
    EXPECT_EQ(g_PieceVariantLists[1][3][15].variant, 15);
    EXPECT_EQ(g_PieceVariantLists[0][3][15].piece, 0);
}

TEST_F(PieceVariantButtonsTest, SpriteSizesAndPartsOutsideThePalette)
{
    // Piece 5 below code 45 takes its subtype's sprite size; parts 590..592
    // are palette parts, 593 onward are not and keep what they had.
    g_UiParts[593].m_iX = 777;
    g_UiParts[593].m_cFlags = 5;
    EXPECT_EQ(LayoutPieceVariantButtons(5, 0, 0, 570, 0), 33);
    EXPECT_EQ(g_PieceVariantButtons[5][22].width, 292);
    EXPECT_EQ(g_UiParts[592].m_iWidth, 146);
    EXPECT_EQ(g_UiParts[593].m_iX, 777);
    EXPECT_EQ(g_UiParts[593].m_cFlags, 5);
    EXPECT_EQ(g_PieceVariantLists[0][0][PieceVariantPartSlot(592)].variant, 22);
    // The second range of palette parts follows the first in the lists.
    EXPECT_EQ(PieceVariantPartSlot(515), -1);
    EXPECT_EQ(PieceVariantPartSlot(592), 76);
    EXPECT_EQ(PieceVariantPartSlot(645), 77);
    EXPECT_EQ(PieceVariantPartSlot(694), 126);
    EXPECT_EQ(PieceVariantPartSlot(695), -1);
    // Codes without variants lay out nothing; a row outside the lists
    // records nothing.
    EXPECT_EQ(LayoutPieceVariantButtons(43, 0, 0, 645, 0), 0);
    EXPECT_EQ(g_PieceVariantButtons[43][0].inUse, 0);
    EXPECT_EQ(LayoutPieceVariantButtons(49, 0, 16, 645, 0), 3);
    EXPECT_EQ(g_PieceVariantLists[0][15][77].piece, 0);
}

}  // namespace
