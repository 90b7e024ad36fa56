// The windows' fields of the save file's chunks 2 and 3 through the save
// code: they round-trip, and stored ids the windows' tables cannot take,
// and palette and shop selections the windows cannot show, are refused with
// nothing taken.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "saveload/save_file.h"
#include "ui/window_save.h"
#include "graphics/ui_tables.h"
#include "sim/train_roster.h"
#include "support/put_back.h"
#include "ui/advisor.h"
#include "ui/full_windows.h"
#include "ui/window_control.h"

namespace {

// The chunk is written once from known values and read back, then serves as the pattern for the
// refusal cases, each of which overwrites one 32-bit field. The offsets follow the chunk's layout:
// 111 order slots of 4 bytes come first (444 bytes), then the window records of 88 bytes each, so
// 444 + 88 * 5 + 12 is the frame style of window 5.
TEST(WindowSaveFields, TheWindowsChunkRoundTripsAndRefusesIdsPastTheTables)
{
    ConnectWindowSaveFields();
    // Declared first and so destroyed last: the fields are disconnected and the order is reset
    // only after the values kept below are back.
    const PutBack fields([] {
        SetWindowChunkFields(nullptr);
        ResetWindowOrder();
    });
    const PutBack cooldown = KeepValue(g_AdvisorCooldown[3][7]);
    const PutBack frameStyle = KeepValue(g_WindowTable[64].m_iFrameStyle);
    // Rail tab 0's item 9 is a crossing of two variants; building tab 0
    // holds twelve items, rail tab 1 eight.
    const PutBack railTab = SetForScope(g_iRailTab, 0);
    const PutBack buildTab = SetForScope(g_iBuildTab, 0);
    const PutBack railItem = SetForScope(g_iRailPaletteItem, 9);
    const PutBack variant = SetForScope(g_iRailPaletteVariant, 1);
    const PutBack buildItem = SetForScope(g_iBuildPaletteItem, 11);
    const PutBack sortMode = SetForScope(g_iTrainShopSortMode, TRAIN_ROSTER_BY_COMPANY);
    ResetWindowOrder();
    g_WindowOrder[78] = 86;
    g_AdvisorCooldown[3][7] = 5;
    g_WindowTable[64].m_iFrameStyle = 2;
    uint64_t size = 0;
    ASSERT_TRUE(GetSaveSectionSize(3, &size));
    std::vector<BYTE> chunk(size);
    ASSERT_TRUE(WriteSaveSection(3, chunk.data(), size));
    // Each of these values differs from the one saved, so the checks after the read pass only if
    // the read really stores into the fields.
    g_WindowOrder[78] = -1;
    g_AdvisorCooldown[3][7] = 0;
    g_WindowTable[64].m_iFrameStyle = 0;
    g_iRailPaletteItem = -1;
    g_iRailPaletteVariant = 0;
    ASSERT_TRUE(ReadSaveSection(3, chunk.data(), size));
    EXPECT_EQ(g_WindowOrder[78], 86);
    EXPECT_EQ(g_iRailPaletteItem, 9);
    EXPECT_EQ(g_iRailPaletteVariant, 1);
    EXPECT_EQ(g_AdvisorCooldown[3][7], 5);
    EXPECT_EQ(g_WindowTable[64].m_iFrameStyle, 2);

    // Some cases are wrong only together with what the chunk already holds: item 9 fits rail tab 0
    // but not the eight items (0 to 7) of tab 1, window 86 already stands in slot 78, and the
    // stored variant 1 needs a chosen item.
    struct Bad {
        size_t offset;
        int32_t value;
        const char* what;
    } const bad[] = {
        {4 * 78, 111, "a window id past the table in the order"},
        {4 * 110, 0, "the title card's slot without the title card"},
        {0, 5, "slot 0 without window 0"},
        {4 * 3, 80, "a panel among the windows 2..77"},
        {4 * 79, 86, "a window twice in the order"},
        {13736, -3, "a negative topmost window"},
        {13732, 86, "a topmost panel that is not one of the HUD's drop-down windows"},
        {13732, 77, "a topmost panel among the windows 2..77"},
        {444 + 88 * 5 + 12, 40, "a frame style past the colours"},
        {444 + 88 * 5 + 80, 5000, "a first part past the part rows"},
        {13796, 11, "a rail palette item past the eleven of its tab"},
        {13796, -2, "a rail palette item below none"},
        {13772, 1, "the rail tab of eight items under item 9"},
        {13800, 12, "a building palette item past the twelve of its tab"},
        {14064, 2, "a variant past the two of the chosen piece"},
        {14064, -1, "a negative variant"},
        {13796, -1, "a variant left without a chosen item"},
        {14072, 3, "a sort mode that no column of the shop sorts by"},
        {14072, -1, "a negative sort mode"},
    };
    for (const Bad& b : bad) {
        std::vector<BYTE> broken = chunk;
        std::memcpy(&broken[b.offset], &b.value, 4);
        // 7 and 3 are neither the stored 86 and 9 nor one of the altered values, so a read that
        // stored part of the chunk before refusing it would show here.
        g_WindowOrder[78] = 7;
        g_iRailPaletteItem = 3;
        EXPECT_FALSE(ReadSaveSection(3, broken.data(), size)) << b.what;
        EXPECT_EQ(g_WindowOrder[78], 7) << "nothing taken";
        EXPECT_EQ(g_iRailPaletteItem, 3) << "nothing taken";
    }
    // An order never set up (every slot 0) is refused as well.
    std::vector<BYTE> zeros = chunk;
    // These 444 bytes are the whole order. Slot 0 still correctly holds window 0, but slot 110
    // lacks window 110 and 0 is repeated.
    std::memset(zeros.data(), 0, 444);
    EXPECT_FALSE(ReadSaveSection(3, zeros.data(), size));
}

}  // namespace
