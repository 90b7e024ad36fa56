// The number, money, percentage, date and text primitives: what text they
// hand to the renderers, where, in which colour and font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_test_support.h"

namespace {

// One text call reduced to the values the tests list: string, position, flags, font slot and the
// colour with alpha in its top byte, so 0xFF101820 is alpha 255 over 0x101820. The field order
// matters, because the expected lists are written as positional braces.
struct Text {
    std::string text;
    int x, y, flags, slot;
    DWORD colour;
};

// Copies the recorder's list into a new vector, so a result taken here stays usable after
// RecordedTexts() is cleared.
std::vector<Text> Recorded()
{
    std::vector<Text> out;
    for (const UiTextCall& c : RecordedTexts())
        out.push_back(Text{c.text, c.x, c.y, c.flags, c.slot, c.colour});
    return out;
}

// Compares in call order, so a drawing function that emits the right pieces in another order
// fails. Expects the recorder to hold only the calls under test; tests that draw more than once
// clear it between checks.
void ExpectTexts(const std::vector<Text>& want)
{
    const std::vector<Text> got = Recorded();
    // A differing count ends this helper before the loop indexes both lists; the calling test
    // itself carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << i;
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].flags, want[i].flags) << i;
        EXPECT_EQ(got[i].colour, want[i].colour) << i;
    }
}

using UiDrawTest = UiTablesTest;

// A figure is drawn as one text per digit group, lowest group first, each further left: steps of
// 33 for groups of four (500, 467, 434) and 25 for groups of three. Lower groups carry the comma,
// the leading one a space or the minus. Zero still yields one piece, and a negative sum turns
// every piece to the negative colour.
TEST_F(UiDrawTest, MoneyInGroupsOfFourAndThree)
{
    struct Case {
        int64_t value;
        int grouping;
        std::vector<Text> texts;
    } cases[] = {
        {123456789, 4,
         {{",6789", 500, 4, 2, 4, 0xFF101820}, {",2345", 467, 4, 2, 4, 0xFF101820}, {" 1", 434, 4, 2, 4, 0xFF101820}}},
        {123456789, 3,
         {{",789", 500, 4, 2, 4, 0xFF101820}, {",456", 475, 4, 2, 4, 0xFF101820}, {" 123", 450, 4, 2, 4, 0xFF101820}}},
        {0, 4, {{" 0", 500, 4, 2, 4, 0xFF101820}}},
        {-12345, 4, {{",2345", 500, 4, 2, 4, 0xFFE00000}, {"-1", 467, 4, 2, 4, 0xFFE00000}}},
    };
    for (const Case& c : cases) {
        RecordedTexts().clear();
        DrawUiMoney(500, 4, c.value, c.grouping, 255, 0x101820);
        SCOPED_TRACE(c.value);
        ExpectTexts(c.texts);
    }
}

// 1234567 becomes 12345 before grouping, hence ",345" and " 12". Alpha 128 gives the 0x80 top
// byte. The language needs no restoring, since the fixture's set-up puts it back to 0.
TEST_F(UiDrawTest, MoneyInEnglishIsDividedByAHundred)
{
    g_iLanguage = 1;
    DrawUiMoney(300, 0, 1234567, 3, 128, 0xE8F0FF);
    ExpectTexts({{",345", 300, 0, 2, 4, 0x80E8F0FF}, {" 12", 275, 0, 2, 4, 0x80E8F0FF}});
}

// The two functions differ for 0x77BBFF and 0xEEEEEE, and for 0xFF9944, which the first leaves as
// it is; for the last two colours they agree.
TEST_F(UiDrawTest, NegativeNumbersChangeTheirColour)
{
    struct Case {
        DWORD rgb, negative, fixed;
    } cases[] = {
        {0x77BBFF, 0xFF9944, 0xE00000}, {0xEEEEEE, 0xFF9944, 0xE00000}, {0xFF9944, 0xFF9944, 0xE00000},
        {0xE8F0FF, 0xFFB86C, 0xFFB86C}, {0x101820, 0xE00000, 0xE00000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NegativeColour(c.rgb), c.negative) << std::hex << c.rgb;
        EXPECT_EQ(NegativeColourFixed(c.rgb), c.fixed) << std::hex << c.rgb;
    }
}

TEST_F(UiDrawTest, IntegersPercentagesAndFixedPoint)
{
    EXPECT_EQ(FormatUiInteger(7, 3), "007");
    EXPECT_EQ(FormatUiInteger(7, 0), " 7");
    EXPECT_EQ(FormatUiInteger(-42, 0), "-42");
    // A zero base acts like a base of 1: 5 gives 500.00%. The next two would be 20000% and
    // -10000%, too large to show, so dashes replace the digits.
    EXPECT_EQ(FormatUiPercent(5, 0.0), "500.00%");
    EXPECT_EQ(FormatUiPercent(200, 1.0), "----.--%");
    EXPECT_EQ(FormatUiPercent(-100, 1.0), "----.--%");
    EXPECT_EQ(FormatUiPercent(1, 3.0), "33.33%");
    DrawUiPercent(100, 10, -5, 10.0, 255, 0xE8F0FF);
    // Expected in 0xE00000, the result of NegativeColourFixed for 0x77BBFF, not the 0xFF9944 of
    // NegativeColour.
    DrawUiFloat(100, 30, -1.5f, 255, 0x77BBFF);
    DrawUiInteger(50, 20, 150, 0, 2, 200, 0x101820);
    ExpectTexts({{"-50.00%", 100, 10, 2, 4, 0xFFFFB86C},
                 {"-1.50", 100, 30, 2, 4, 0xFFE00000},
                 {" 150", 50, 20, 2, 4, 0xC8101820}});
}

// Alignment 0 starts at x, 1 centres on it and 2 ends at it. Widths are 28, 21 and 14 with gaps of
// 6, so from 100 the month lands at 134 and the day at 161. Month 13 and day 40 fall back to Jan
// and 01, and a negative year draws a single dash. Right-aligned dates are emitted from the day
// backwards.
TEST_F(UiDrawTest, DatesInBothLanguagesAndAlignments)
{
    DrawUiDate(100, 4, 2005, 1, 1, 0, 255, 0xE8F0FF);
    DrawUiDate(100, 20, 2005, 13, 40, 1, 255, 0xE8F0FF);
    DrawUiDate(200, 30, 2004, 4, 9, 2, 255, 0xE8F0FF);
    DrawUiDate(100, 40, -3, 5, 5, 0, 255, 0xE8F0FF);
    const DWORD c = 0xFFE8F0FF;
    ExpectTexts({{"2005", 100, 4, 0, 4, c},
                 {"Jan", 134, 4, 0, 4, c},
                 {"01", 161, 4, 0, 4, c},
                 // Centred: 28 + 21 + 14 + 12 = 75 wide, from 100 - 37.
                 {"2005", 63, 20, 0, 4, c},
                 {"Jan", 97, 20, 0, 4, c},
                 {"01", 124, 20, 0, 4, c},
                 {"09", 200, 30, 2, 4, c},
                 {"Apl", 159, 30, 0, 4, c},
                 {"2004", 153, 30, 2, 4, c},
                 {"-", 100, 40, 0, 4, c}});
    RecordedTexts().clear();
    // Language 1 puts the day first: 100, then 100 + 14 + 6 = 120, then 120 + 21 + 6 = 147.
    g_iLanguage = 1;
    DrawUiDate(100, 4, 2005, 12, 25, 0, 255, 0xE8F0FF);
    ExpectTexts({{"25", 100, 4, 0, 4, c}, {"Dec", 120, 4, 0, 4, c}, {"2005", 147, 4, 0, 4, c}});
}

TEST_F(UiDrawTest, TextsTakeTheFontByTheirCharacters)
{
    EXPECT_EQ(UiTextSlot("System Data", UI_FONT_AUTO), 4);
    EXPECT_EQ(UiTextSlot("System Data", UI_FONT_AUTO2), 4);
    EXPECT_EQ(UiTextSlot("\x8c\x9a\x90\xdd", UI_FONT_AUTO), 0);
    EXPECT_EQ(UiTextSlot("abc", UI_FONT_GDI), 0);
    EXPECT_EQ(UiTextSlot("abc", UI_FONT_GDI_PLAIN), 1);
    // An unknown font yields -1, and DrawUiText then hands nothing to the renderer.
    EXPECT_EQ(UiTextSlot("abc", 5), -1);
    DrawUiText("abc", 10, 10, 0, 5, 255, 0);
    EXPECT_TRUE(RecordedTexts().empty());
}

TEST_F(UiDrawTest, TextsShiftWithTheHudSlide)
{
    g_WindowTable[1].m_iSlideX = 300;
    DrawUiText("x", 10, 5, 0, UI_FONT_AUTO, 255, 0xFFFFFF);
    DrawUiMoney(100, 0, 5, 4, 255, 0xFFFFFF);
    ExpectTexts({{"x", 310, 5, 0, 4, 0xFFFFFFFF}, {" 5", 400, 0, 2, 4, 0xFFFFFFFF}});
}

TEST_F(UiDrawTest, TextLinesStopAtTenAndLongTextsAreDropped)
{
    // Holds twelve lines, L0 to L11, two more than are drawn. Lines are 16 apart, so the tenth
    // sits at 40 + 144 = 184.
    std::string eleven;
    for (int k = 0; k < 12; ++k)
        eleven += "L" + std::to_string(k) + (k < 11 ? "\n" : "");
    DrawUiTextLines(eleven.c_str(), 120, 40, 0, UI_FONT_AUTO, 255, 0x101820);
    const std::vector<Text> got = Recorded();
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0].text, "L0");
    EXPECT_EQ(got[9].text, "L9");
    EXPECT_EQ(got[9].y, 40 + 9 * 16);
    RecordedTexts().clear();
    DrawUiTextLines("one\ntwo", 0, 0, 0, UI_FONT_AUTO, 255, 0);
    ASSERT_EQ(Recorded().size(), 2u);
    EXPECT_EQ(Recorded()[1].text, "two");
    RecordedTexts().clear();
    // The limit lies between 499 and 500 characters: 500 draw nothing at all rather than a
    // shortened text, 499 draw as one line.
    const std::string long500(500, 'a');
    DrawUiTextLines(long500.c_str(), 0, 0, 0, UI_FONT_AUTO, 255, 0);
    EXPECT_TRUE(RecordedTexts().empty());
    DrawUiTextLines(long500.substr(0, 499).c_str(), 0, 0, 0, UI_FONT_AUTO, 255, 0);
    EXPECT_EQ(RecordedTexts().size(), 1u);
}

TEST_F(UiDrawTest, PartsStoreTheirHitRectangles)
{
    // Part 95 (the report's close button, flags 2) of window 62 at (30, 40).
    g_WindowTable[62].m_iX = 30;
    g_WindowTable[62].m_iY = 40;
    g_WindowTable[1].m_iSlideX = 10;
    DrawUiPartPlaced(95, 255);
    const UiPart& p = g_UiParts[95];
    EXPECT_EQ(p.m_cDrawn, 1);
    EXPECT_EQ(p.m_iLeft, 10 + 30 + 185);
    EXPECT_EQ(p.m_iTop, 40);
    EXPECT_EQ(p.m_iRight, 10 + 30 + 185 + 22);
    EXPECT_EQ(p.m_iBottom, 40 + 17);
    // A part of window 1 takes no UI offset of its own: its window's slide
    // is its position already.
    g_UiParts[13].m_iX = 100;
    DrawUiPartPlaced(13, 255);
    EXPECT_EQ(g_UiParts[13].m_iLeft, 110);
    // A framed window's inset part keeps a smaller rectangle.
    g_WindowTable[104].m_iX = 0;
    g_WindowTable[104].m_iY = 500;
    // With the slide back at zero, the expected rectangle depends on the window's position alone.
    g_WindowTable[1].m_iSlideX = 0;
    DrawUiPartPlaced(1208, 255);
    EXPECT_EQ(g_UiParts[1208].m_iLeft, 5);
    EXPECT_EQ(g_UiParts[1208].m_iTop, 503);
    EXPECT_EQ(g_UiParts[1208].m_iRight, 451 - 5);
    EXPECT_EQ(g_UiParts[1208].m_iBottom, 674 - 7);
}

}  // namespace

namespace {

TEST_F(UiDrawTest, SeriesReportShowsItsTitleAndTheCurrentFigure)
{
    // The two extra elements are required: DrawSeriesReport writes the maximum and then the
    // minimum behind the points. With k % 7 running from 0 to 6, the values span -2000 to 4000.
    int64_t series[SERIES_REPORT_POINTS + 2] = {};
    for (int k = 0; k < SERIES_REPORT_POINTS; ++k)
        series[k] = 1000 * (k % 7) - 2000;
    DrawSeriesReport(63, 10, 20, 208, 67, series, 56789, 255);
    const std::vector<Text> got = Recorded();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, "\x93S\x93\xb9\x83\x8a\x83|\x81[\x83g \x97\x98\x89v\x90\x84\x88\xda\x82R\x82O\x93\xfa");
    EXPECT_EQ(got[0].x, 44);
    EXPECT_EQ(got[0].y, 24);
    EXPECT_EQ(got[1].text, ",6789");
    EXPECT_EQ(got[1].x, 187);
    EXPECT_EQ(got[2].text, " 5");
    // The running extremes are kept after the 60 values.
    EXPECT_EQ(series[SERIES_REPORT_POINTS], 4000);
    EXPECT_EQ(series[SERIES_REPORT_POINTS + 1], -2000);
    EXPECT_EQ(g_UiParts[96].m_iX, 185);
    // Another window draws no report.
    RecordedTexts().clear();
    DrawSeriesReport(64, 10, 20, 208, 67, series, 1, 255);
    EXPECT_TRUE(RecordedTexts().empty());
}

// A null series is accepted, and the caption and figure are still drawn. They sit at the same
// offsets from the chart's corner as in the series report: 34 and 177 across, 4 down.
TEST_F(UiDrawTest, CaptionedChartTakesTheCaptionItIsGiven)
{
    DrawCaptionedChart(0, 0, 208, 67, nullptr, -3, "Chart", 255);
    ExpectTexts({{"Chart", 34, 4, 0, 4, 0xFF101820}, {"-3", 177, 4, 2, 4, 0xFFE00000}});
}

}  // namespace
