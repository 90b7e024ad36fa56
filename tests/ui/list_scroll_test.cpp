// The list windows' scroll clamps: their ranges and thumb positions, empty
// and full lists, and the scroll-to-selection operations.
#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "sim/train_manager.h"
#include "ui/list_scroll.h"
#include "ui_test_support.h"

namespace {

using ListScrollTest = UiTablesTest;

// Each clamp is checked three ways: the scroll it returns, the same scroll written back to the
// part's m_iScroll, and the thumb's y in m_iY. With content that fits, the scroll goes to 0 and
// the thumb to its top. Otherwise the thumb moves in proportion: 20 estate entries against 13
// visible leave a range of 7, so scroll 9 becomes 7 and the thumb ends at 54 + 182.
TEST_F(ListScrollTest, ClampsKeepTheScrollInRangeAndPlaceTheThumb)
{
    struct Case {
        const char* what;
        int part;
        // The argument's unit depends on the clamp: content height in pixels for 916, number of
        // entries for 739 and 875, and number of visible rows out of 60 for 216.
        int (*clamp)(int);
        int argument;
        int scroll;
        int wantScroll, wantThumb;
    };
    const Case cases[] = {
        {"new games: 3 rows of 128 px fit", 916, ClampPartScroll_916, 384, 40, 0, 54},
        {"new games: shorter than the area", 916, ClampPartScroll_916, 128, 5, 0, 54},
        {"new games: one row more, half way", 916, ClampPartScroll_916, 512, 64, 64, 54 + 327 / 2},
        {"new games: past the end", 916, ClampPartScroll_916, 512, 900, 128, 54 + 327},
        {"estate: 13 entries fit", 739, ClampPartScroll_739, 13, 3, 0, 54},
        {"estate: empty", 739, ClampPartScroll_739, 0, 3, 0, 54},
        {"estate: 20 entries at the end", 739, ClampPartScroll_739, 20, 9, 7, 54 + 182},
        {"train types: 11 fit", 875, ClampPartScroll_875, 11, 4, 0, 54},
        {"train types: 21, row 5", 875, ClampPartScroll_875, 21, 5, 5, 54 + 273 / 2},
        {"train types: negative scroll", 875, ClampPartScroll_875, 21, -3, 0, 54},
        {"point setup: 12 of 60 rows, row 24", 216, ClampPartScroll_216, 12, 24, 24, 37 + (17 * 12 - 55) / 2},
        {"point setup: all 60 rows shown", 216, ClampPartScroll_216, 60, 9, 0, 37},
        {"point setup: more rows than trains", 216, ClampPartScroll_216, 70, 9, 0, 37},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, because the clamp overwrites it and several cases share a
        // part.
        g_UiParts[c.part].m_iScroll = c.scroll;
        EXPECT_EQ(c.clamp(c.argument), c.wantScroll) << c.what;
        EXPECT_EQ(g_UiParts[c.part].m_iScroll, c.wantScroll) << c.what;
        // Half-way positions are cut to whole pixels: 54 + 327 / 2 is 217.
        EXPECT_EQ(g_UiParts[c.part].m_iY, c.wantThumb) << c.what;
    }

    // These clamps take no argument, so their range is fixed and both ends can be tested by
    // overshooting: last + 10 must come back to last, and -1 to 0.
    struct Fixed {
        int part;
        int (*clamp)();
        int last, thumbAtLast;
    };
    // The thumb's step times the range: 36 x 5.8055553 = 208.99, and so on.
    const Fixed fixed[] = {{937, ClampPartScroll_937, 36, 54 + 208}, {762, ClampPartScroll_762, 24, 54 + 219},
                           {731, ClampPartScroll_731, 36, 54 + 198}, {705, ClampPartScroll_705, 50, 54 + 182},
                           {419, ClampPartScroll_419, 6, 54 + 141}};
    for (const Fixed& f : fixed) {
        g_UiParts[f.part].m_iScroll = f.last + 10;
        EXPECT_EQ(f.clamp(), f.last) << f.part;
        EXPECT_EQ(g_UiParts[f.part].m_iY, f.thumbAtLast) << f.part;
        g_UiParts[f.part].m_iScroll = -1;
        EXPECT_EQ(f.clamp(), 0) << f.part;
        EXPECT_EQ(g_UiParts[f.part].m_iY, 54) << f.part;
    }
}

TEST_F(ListScrollTest, PaletteTabsKeepTheirOwnScrollAndStationRowsFollowTheLayoutOption)
{
    int32_t tab = 500;
    // The scroll lives in the caller's variable, so each palette tab can keep its own; only the
    // thumb is stored in the part. 800 px leave a range of 400, which cuts 500 to 400.
    EXPECT_EQ(ClampPartScroll_636(800, &tab), 400);
    EXPECT_EQ(tab, 400);
    EXPECT_EQ(g_UiParts[636].m_iY, 54 + 343);
    tab = 50;
    EXPECT_EQ(ClampPartScroll_636(400, &tab), 0) << "a tab that fits its area";
    EXPECT_EQ(g_UiParts[636].m_iY, 54);
    tab = 80;
    EXPECT_EQ(ClampPartScroll_602(480, &tab), 80);
    EXPECT_EQ(g_UiParts[602].m_iY, 54 + 279 / 2);

    // Per-track layout (option 25 on): 3 tracks x 60 rows, 12 visible.
    g_OptionBlock[25].value = 1;
    g_UiParts[248].m_iScroll = 500;
    // 3 x 60 rows less the 12 visible give 168.
    EXPECT_EQ(ClampPartScroll_248(3, 12), 168);
    EXPECT_EQ(g_UiParts[248].m_iY, 56 + 17 * 12 - 55);
    // One list of 60 whatever the tracks.
    g_OptionBlock[25].value = 0;
    g_UiParts[248].m_iScroll = 500;
    EXPECT_EQ(ClampPartScroll_248(3, 12), 48);
    // All 60 in view: nothing to scroll, no division.
    g_UiParts[248].m_iScroll = 5;
    EXPECT_EQ(ClampPartScroll_248(1, 60), 0);
    EXPECT_EQ(g_UiParts[248].m_iY, 56);
}

TEST_F(ListScrollTest, SelectionsScrollTheirListsIntoView)
{
    // The roster shows slots 0..29 at scroll 0.
    g_UiParts[419].m_iScroll = 0;
    ScrollTrainListToSelection(12);
    EXPECT_EQ(g_UiParts[419].m_iScroll, 0) << "visible already";
    // The roster has five slots a row and six rows in view. Slot 37 is in row 7, below rows 0..5,
    // so the list scrolls to two rows above it. Slot 54 is in row 10, the last one visible at
    // scroll 5.
    ScrollTrainListToSelection(37);
    EXPECT_EQ(g_UiParts[419].m_iScroll, 7 - 2);
    ScrollTrainListToSelection(54);
    EXPECT_EQ(g_UiParts[419].m_iScroll, 5) << "still visible";
    ScrollTrainListToSelection(59);
    EXPECT_EQ(g_UiParts[419].m_iScroll, 6) << "row 11 - 2 clamps to 6";
    EXPECT_EQ(g_UiParts[419].m_iY, 54 + 141);
    ScrollTrainListToSelection(2);
    EXPECT_EQ(g_UiParts[419].m_iScroll, 0) << "row 0 - 2 clamps to 0";
    EXPECT_EQ(g_UiParts[419].m_iY, 54);

    // A slot's type becomes the type list's selection.
    CTrainManager* const saved = g_TrainManager;
    auto manager = std::make_unique<CTrainManager>();
    g_TrainManager = manager.get();
    manager->m_byType[4] = 17;
    int32_t types[20];
    for (int row = 0; row < 20; ++row) types[row] = 2000 + row;
    // The list is searched by type id, not by the type byte, so row 17 takes the id the manager
    // gives for slot 4.
    types[17] = manager->GetSlotTypeId(4);
    int32_t selection = -1;
    g_UiParts[875].m_iScroll = 0;
    SelectTrainEntryInList(4, types, 20, &selection);
    EXPECT_EQ(selection, 17);
    EXPECT_EQ(g_UiParts[875].m_iScroll, 9) << "clamped to 20 - 11";
    // Back to -1, so that a call which writes nothing can be told from one which selects a row.
    selection = -1;
    SelectTrainEntryInList(5, types, 20, &selection);
    EXPECT_EQ(selection, -1) << "a free slot selects nothing";
    SelectTrainEntryInList(60, types, 20, &selection);
    EXPECT_EQ(selection, -1);
    // Must come before the end of the test, where manager is destroyed and the global would be
    // left pointing at it.
    g_TrainManager = saved;

    g_UiParts[739].m_iScroll = 0;
    // 30 - 5 is 25, within the range of 40 - 13 = 27, so no clamping interferes.
    ScrollEstateListToEntry(30, 40);
    EXPECT_EQ(g_UiParts[739].m_iScroll, 25) << "the entry becomes the sixth row";
}

}  // namespace
