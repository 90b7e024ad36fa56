// The built-in window records, UI part rows, labels and frame colours, and
// the part ranges the window control finds in them.
#include <gtest/gtest.h>

#include <cstring>

#include "ui_test_support.h"

namespace {

// The cases fill these fields by position, so the order here must match their columns; two swapped
// int fields would still compile and then compare the wrong values.
struct TemplateCase {
    int id, flags, open, frameStyle, x, y, slideX, alpha;
    float scale;
    int width, height, maxWidth, autoCloseMs;
};

// The listed rows are checked against g_WindowTemplates, the open state and the size of window 67
// against the live g_WindowTable. A changed default of a listed window has to be changed here as
// well.
TEST_F(UiTablesTest, WindowTemplatesHoldTheirDefaults)
{
    const TemplateCase cases[] = {
        {0, 0, 1, 0, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 1600, 0, 1.0f, 1600, 0, 0, 0},
        {2, 0, 0, 0, 0, 0, 0, 255, 1.0f, 208, 34, 0, 0},
        {61, 0, 0, 0, 0, 0, 0, 255, 1.0f, 208, 34, 0, 0},
        {63, 0, 0, 0, 0, 1200, 0, 255, 1.0f, 208, 67, 0, 0},
        {64, 0, 0, 0, -258, 105, 0, 255, 1.0f, 258, 275, 0, 0},
        {65, 0, 0, 0, -258, 380, 0, 255, 1.0f, 258, 275, 516, 0},
        {68, 0, 0, 0, 5, 52, 0, 255, 1.0f, 45, 45, 0, 0},
        {77, 1, 0, 0, 1600, 1200, 0, 255, 1.0f, 0, 0, 0, 0},
        {83, 1, 0, 6, 0, 0, 0, 200, 1.0f, 755, 317, 0, 0},
        {86, 1, 0, 3, 0, 0, 0, 200, 1.0f, 560, 404, 650, 0},
        {88, 2, 0, 1, 0, 0, 0, 200, 1.0f, 278, 370, 406, 0},
        {90, 2, 0, 8, 0, 0, 0, 255, 1.0f, 490, 462, 0, 0},
        {93, 8, 0, 0, 0, 0, 0, 255, 1.0f, 256, 256, 0, 0},
        {103, 0, 0, 10, 1600, 1200, 0, 255, 1.0f, 452, 175, 0, 0},
        {104, 0, 0, 11, 0, 1200, 0, 255, 1.0f, 452, 175, 0, 7000},
        {107, 8, 0, 0, 0, 0, 0, 10, 0.1f, 553, 172, 0, 0},
        {110, 22, 0, 0, 0, 0, 0, 255, 1.0f, 1107, 284, 0, 0},
    };
    for (const TemplateCase& c : cases) {
        const WindowRecord& t = g_WindowTemplates[c.id];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(t.m_iFlags, c.flags);
        EXPECT_EQ(t.m_iOpen, c.open);
        EXPECT_EQ(t.m_iFrameStyle, c.frameStyle);
        EXPECT_EQ(t.m_iX, c.x);
        EXPECT_EQ(t.m_iY, c.y);
        EXPECT_EQ(t.m_iSlideX, c.slideX);
        EXPECT_EQ(t.m_iAlpha, c.alpha);
        // 0.1 has no exact binary form, so the scale is compared with a tolerance of a few
        // rounding steps and not bit for bit.
        EXPECT_FLOAT_EQ(t.m_fScale, c.scale);
        EXPECT_EQ(t.m_iWidth, c.width);
        EXPECT_EQ(t.m_iHeight, c.height);
        EXPECT_EQ(t.m_iMaxWidth, c.maxWidth);
        EXPECT_EQ(t.m_iAutoCloseMs, c.autoCloseMs);
    }
    // Only window 0 is open at start; the calendar sizes itself.
    for (int id = 1; id < WINDOW_COUNT; ++id)
        EXPECT_EQ(g_WindowTable[id].m_iOpen, 0) << id;
    // The live record holds 0 x 0 while the template keeps the width 111, so the live table cannot
    // be tested as a plain copy of the templates.
    EXPECT_EQ(g_WindowTable[67].m_iWidth, 0);
    EXPECT_EQ(g_WindowTable[67].m_iHeight, 0);
    EXPECT_EQ(g_WindowTemplates[67].m_iWidth, 111);
}

// One expected row of g_UiParts: part is the index of the row, window the id stored in it. The
// rows of a window need not lie together; window 0 has part 0 and also part 1229.
struct PartCase {
    int part, window, flags, inset, style, texture, lookA, lookB, x, y, width, height, imageX, imageY;
};

TEST_F(UiTablesTest, PartRowsOfTheShownWindows)
{
    const PartCase cases[] = {
        {0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {4, 1, 3, 1, 0, 1, 0, 0, 0, 0, 150, 48, 0, 0},
        {5, 1, 3, 1, 0, 2, 10, 10, 0, 0, 246, 48, 0, 0},
        {12, 1, 3, 1, 0, 9, 17, 17, 0, 0, 246, 48, 0, 0},
        {17, 1, 1, 1, 0, 21, 0, 0, 0, 0, 32, 32, 0, 0},
        {18, 1, 3, 1, 0, 28, 34, 22, 0, 0, 37, 32, 0, 0},
        {23, 1, 3, 1, 0, 33, 39, 27, 0, 0, 37, 32, 0, 0},
        {31, 2, 2, 1, 0, 0, 0, 0, 0, 0, 208, 34, 0, 0},
        {90, 61, 2, 1, 0, 0, 0, 0, 0, 0, 208, 34, 0, 0},
        {94, 63, 1, 0, 0, 64, 0, 0, 1, 0, 30, 16, 0, 0},
        {96, 63, 2, 0, 0, 57, 0, 0, 185, 0, 23, 18, 7, 5},
        {106, 64, 1, 0, 0, 70, 1, 1, 0, 0, 16, 16, 0, 0},
        {108, 64, 1, 0, 0, 65, 0, 0, 228, 246, 27, 27, 0, 0},
        {133, 66, 1, 0, 0, 77, 0, 0, 0, 0, 16, 16, 0, 0},
        {143, 67, 4, 0, 2, 0, 1, 1, 0, 0, 0, 16, 0, 0},
        {185, 67, 2, 0, 2, 0, 1, 0, 0, 0, 0, 18, 0, 0},
        {205, 74, 2, 0, 0, 57, 0, 0, 0, 0, 23, 18, 7, 6},
        {1210, 104, 1, 0, 5, 158, 0, 0, 7, 4, 120, 24, 0, 0},
        {1229, 0, 1, 0, 0, 92, 0, 0, 0, 0, 16, 16, 0, 0},
        {1230, 0, 1, 0, 0, 105, 0, 0, 0, 0, 16, 16, 0, 0},
        {1245, 0, 1, 0, 0, 120, 0, 0, 0, 0, 32, 28, 0, 0},
        {1282, 0, 1, 0, 0, 157, 0, 0, 0, 0, 32, 32, 0, 0},
        {1292, 0, 1, 0, 0, 56, 0, 0, 0, 0, 0, 0, 0, 0},
        {1310, 110, 1, 0, 0, 183, 0, 0, 555, 0, 256, 256, 0, 0},
        {1332, 106, 1, 1, 0, 205, 0, 0, 40, 190, 1024, 64, 0, 0},
        {1342, 109, 1, 1, 0, 215, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const PartCase& c : cases) {
        const UiPart& p = g_UiParts[c.part];
        SCOPED_TRACE(c.part);
        EXPECT_EQ(p.m_cWindow, c.window);
        EXPECT_EQ(p.m_cFlags, c.flags);
        EXPECT_EQ(p.m_cInset, c.inset);
        EXPECT_EQ(p.m_cStyle, c.style);
        EXPECT_EQ(p.m_cTexture, c.texture);
        EXPECT_EQ(p.m_cLookA, c.lookA);
        EXPECT_EQ(p.m_cLookB, c.lookB);
        EXPECT_EQ(p.m_iX, c.x);
        EXPECT_EQ(p.m_iY, c.y);
        EXPECT_EQ(p.m_iWidth, c.width);
        EXPECT_EQ(p.m_iHeight, c.height);
        EXPECT_EQ(p.m_iImageX, c.imageX);
        EXPECT_EQ(p.m_iImageY, c.imageY);
    }
    // The two positions derived from the 12 visible list rows.
    EXPECT_EQ(g_UiParts[215].m_iY, 210);
    EXPECT_EQ(g_UiParts[247].m_iY, 229);
}

// Both ends of a range are included. The list has gaps, parts 31 to 96 for example, and it gives
// blocks of rows by owner, which are not always what FindWindowPartRange finds for that window.
TEST_F(UiTablesTest, EveryPartBelongsToTheWindowOfItsRange)
{
    struct Range {
        int first, last, window;
    } ranges[] = {{2, 30, 1},      {97, 108, 64},    {109, 116, 65},   {117, 134, 66},  {135, 185, 67},
                  {186, 187, 68},  {188, 190, 69},   {200, 202, 73},   {206, 208, 75},  {209, 240, 76},
                  {241, 385, 77},  {386, 397, 78},   {398, 411, 79},   {412, 493, 80},  {494, 618, 81},
                  {619, 695, 82},  {696, 754, 83},   {755, 840, 84},   {841, 850, 85},  {851, 879, 86},
                  {880, 887, 87},  {909, 929, 90},   {930, 1029, 91},  {1030, 1042, 94}, {1070, 1071, 97},
                  {1096, 1105, 101}, {1106, 1201, 102}, {1202, 1207, 103}, {1217, 1292, 0}, {1293, 1298, 110},
                  {1299, 1301, 107}, {1315, 1332, 106}, {1333, 1342, 109}};
    for (const Range& r : ranges)
        for (int part = r.first; part <= r.last; ++part)
            EXPECT_EQ(g_UiParts[part].m_cWindow, r.window) << part;
}

// FindWindowPartRange leaves its result in the window's live record. For a window with rows in
// several places the first block counts: window 0 gets 0 to 1 although parts 1217 to 1292 carry
// its id too, and window 110 gets 1216 alone although it also has 1293 to 1298.
TEST_F(UiTablesTest, FindWindowPartRangeOverTheBuiltInTables)
{
    struct RangeCase {
        int window, first, last;
    } cases[] = {
        {0, 0, 1},        {1, 2, 30},       {2, 31, 31},      {61, 90, 90},     {62, 91, 95},
        {63, 92, 96},     {64, 97, 108},    {67, 135, 185},   {74, 203, 205},   {77, 241, 385},
        {80, 412, 493},   {102, 1106, 1201}, {104, 1208, 1213}, {106, 1214, 1214}, {109, 1215, 1215},
        {110, 1216, 1216}, {107, 1299, 0},   {92, 0, 0},       {105, 0, 0},      {108, 0, 0},
    };
    // A result of 0 and 0, as for windows 92, 105 and 108, does not make part 0 theirs, since that
    // row belongs to window 0. For window 107 the last part is 0 and the first 1299, so a loop
    // from first to last takes no turn.
    for (const RangeCase& c : cases) {
        FindWindowPartRange(c.window);
        EXPECT_EQ(g_WindowTable[c.window].m_iFirstPart, c.first) << c.window;
        EXPECT_EQ(g_WindowTable[c.window].m_iLastPart, c.last) << c.window;
    }
}

// The arguments are window, label slot and language, 0 for Japanese and 1 for English. The strings
// are compared byte by byte, so a Japanese label must be in cp932 and not in UTF-8; a language 0
// label can also be plain ASCII, as for window 74.
TEST_F(UiTablesTest, LabelsInBothLanguagesAndEmptySlots)
{
    // "建設" in cp932.
    EXPECT_STREQ(GetWindowLabelIn(1, 4, 0), "\x8c\x9a\x90\xdd");
    EXPECT_STREQ(GetWindowLabelIn(1, 4, 1), "CONSTRACTION");
    EXPECT_STREQ(GetWindowLabelIn(74, 0, 0), "System Data");
    EXPECT_STREQ(GetWindowLabelIn(65, 1, 1), "Train #");
    // GetWindowLabel takes the language from this global and not from an argument. It goes back to
    // 0 right after the check so that later checks and tests see Japanese again.
    g_iLanguage = 1;
    EXPECT_STREQ(GetWindowLabel(104, 0), "Message");
    g_iLanguage = 0;
    // The result must be an empty string and not a null pointer, which EXPECT_STREQ tells apart.
    // Window ids run from 0 to 110, so 111 and -1 lie just outside on either side.
    EXPECT_STREQ(GetWindowLabel(66, 1), "");
    EXPECT_STREQ(GetWindowLabel(111, 0), "");
    EXPECT_STREQ(GetWindowLabel(1, 93), "");
    EXPECT_STREQ(GetWindowLabel(-1, 0), "");
}

// Styles 0 to 11 have a record of their own; 12 and -3 fall back to record 0. The fallback checks
// compare addresses, so the function has to return a reference into g_FrameColours and not a copy
// with equal colours.
TEST_F(UiTablesTest, FrameColourRecordsAndUntrustedIndices)
{
    EXPECT_EQ(FrameColoursOf(1).colour[FRAME_DARK], 0x004177u);
    EXPECT_EQ(FrameColoursOf(6).colour[FRAME_TAB_SELECTED], 0x715947u);
    EXPECT_EQ(FrameColoursOf(11).colour[FRAME_PART_OUTLINE], 0xD7C9ADu);
    EXPECT_EQ(FrameColoursOf(9).colour[FRAME_TABLE_ROW_LINE], 0x748FA4u);
    // A frame style from a damaged saved table reads record 0.
    EXPECT_EQ(&FrameColoursOf(12), &g_FrameColours[0]);
    EXPECT_EQ(&FrameColoursOf(-3), &g_FrameColours[0]);
}

}  // namespace
