// The report window (79: city information and balance sheet) and the
// market window (83: stocks, bank, real estate).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/game_clock.h"
#include "core/message_text.h"
#include "graphics/draw2d.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/city_statistics.h"
#include "world/finances.h"
#include "world/stock_market.h"
#include "world/structure_records.h"

// Selected tabs, counted from 0. The draw routines clamp a local copy and leave these values as
// they are.
int32_t g_iReportTab = 0;
int32_t g_iMarketTab = 0;

namespace {

constexpr int kChartPoints = 30;
// Integer division by this unit drops the remainder toward zero: a history value of 19,999 is
// charted as 1.
constexpr int64_t kChartUnit = 10000;
constexpr int FINANCE_FUNDS_SERIES = 6;
constexpr int FINANCE_RAIL_PROFIT_SERIES = 7;

// Reduces the language setting to 0 or 1, so the result can index the two-element caption arrays
// directly; a setting other than 1 selects element 0.
int Language() { return g_iLanguage == 1 ? 1 : 0; }

// Terms of a new bank loan in years; a loan's interest over a term is the
// amount at the economy rate per year (ScaleByRatePercent).
constexpr int kLoanTermYears[] = {1, 2, 3, 5, 10};

// The amount chosen in the loan picker, the first one while the choice is
// none of the picker's rows.
int64_t LoanAmountChosen()
{
    // The bound comes from the table itself, so the check still holds when amounts are added or
    // removed. A selection of -1 or n falls back to row 0.
    const int n = int(std::size(g_LoanAmounts));
    return g_LoanAmounts[g_iAmountSelected >= 0 && g_iAmountSelected < n ? g_iAmountSelected : 0];
}

// A 30-day chart of a finance history in units of 10,000, with its running
// maximum and minimum.
void DrawHistoryChart(int window, int bx, int by, int width, int height, const int64_t* history, int label,
                      int alpha)
{
    // Zero-filled with two elements more than the 30 points; the loop and both range calls stop at
    // kChartPoints, so the extra two stay outside the data.
    int64_t series[kChartPoints + 2] = {};
    for (int i = 0; i < kChartPoints; ++i) series[i] = history[i] / kChartUnit;
    // Maximum and minimum are taken after the scaling, so the graph's range is in the same unit as
    // its bars.
    const int64_t maximum = UpdateSeriesMax64(series, kChartPoints);
    const int64_t minimum = UpdateSeriesMin64(series, kChartPoints);
    DrawCaptionedBarGraphRange(window, bx, by, width, height, series, label, alpha, 15, minimum, maximum);
}

// One "caption ... figure" line of a table.
void MoneyLine(int x, int y, int right, const char* caption, int64_t value, int alpha)
{
    DrawUiText(caption, x, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
    DrawUiMoney(right, y, value, g_iDigitGrouping, alpha, kFullInk);
}

// Uses the same geometry as MoneyLine, caption from x and figure ending at `right`, so counts and
// amounts can be stacked in one column.
void CountLine(int x, int y, int right, const char* caption, int64_t value, int alpha)
{
    DrawUiText(caption, x, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
    DrawUiInteger(right, y, value, 0, UI_ALIGN_RIGHT, alpha, kFullInk);
}

// Places `count` consecutive UI parts, starting at `first`, as a row of tabs and draws them. The
// caller passes a selection that it has already clamped to 0..count - 1.
void DrawTabs(int window, int first, int count, int selected, int alpha)
{
    // Selection and tab labels both count from 1, so tab k is the selected one when its label k +
    // 1 equals this value. Change the two together.
    g_WindowTable[window].m_iSelected = selected + 1;
    for (int k = 0; k < count; ++k) {
        UiPart& p = g_UiParts[first + k];
        p.m_cStyle = 4;
        // Tabs start at 20, 140 and 260; with a width of 118 this leaves a gap of 2 pixels between
        // neighbours.
        p.m_iX = 20 + k * 120;
        p.m_iY = 30;
        p.m_iWidth = 118;
        p.m_iHeight = 20;
        p.m_cLabel = static_cast<int8_t>(k + 1);
        DrawUiPartPlaced(first + k, alpha);
    }
}

}  // namespace

// Draws the tabs, the date and both charts whichever tab is chosen, then fills the left column
// from one of two tables. Tab 0 lists counts from the city statistics, tab 1 amounts from one
// ledger row.
void DrawCityReportWindow(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    const int lang = Language();
    const int tab = std::clamp<int>(g_iReportTab, 0, 1);
    DrawTabs(id, 400, 2, tab, alpha);
    DrawUiDate(x + call.width - 40, y + 34, g_Calendar.year, g_Calendar.month, g_Calendar.day, 2, alpha, kFullInk);
    // The two charts on the right: funds and railway profit.
    DrawHistoryChart(id, 420, 60, 350, 130, g_FinanceHistory[FINANCE_FUNDS_SERIES], 3, alpha);
    // The charts are given the window id and coordinates without x and y added, whereas the text
    // lines below add the window's origin themselves.
    DrawHistoryChart(id, 420, 196, 350, 130, g_FinanceHistory[FINANCE_RAIL_PROFIT_SERIES], 4, alpha);
    const int left = x + 36, right = x + 380;
    int row = y + 66;
    if (tab == 0) {
        const CityStatistics& c = g_CityStatistics;
        // Built anew on each draw, so the figures follow the current statistics. A new line needs
        // only an entry here, as the loop moves `row` down by itself.
        const struct {
            const char* name[2];
            int64_t value;
        } lines[] = {
            {{"\x90\x6c\x8c\xfb", "Population"}, c.population},
            {{"\x89\x77", "Stations"}, c.stationsInUse},
            {{"\x97\xf1\x8e\xd4", "Trains"}, c.trainsInUse},
            {{"\x90\xfc\x98\x48", "Track Pieces"}, c.trackPieces},
            {{"\x93\xa5\x90\xd8", "Crossings"}, c.railroadCrossings},
            {{"\x83\x67\x83\x93\x83\x6c\x83\x8b", "Tunnels"}, c.tunnels},
            {{"\x8b\xb4", "Bridges"}, c.bridges},
            {{"\x93\xb9\x98\x48", "Roads"}, c.roads},
            {{"\x8d\x60", "Own Ports"}, c.ownedPorts},
            {{"\x8b\xf3\x8d\x60", "Own Airports"}, c.ownedAirports},
            {{"\x8c\xf6\x89\x80\x81\x45\x8a\x77\x8d\x5a", "Parks and Schools"}, c.parksAndSchools},
        };
        for (const auto& line : lines) {
            CountLine(left, row, right, line.name[lang], line.value, alpha);
            row += 20;
        }
        // `row` has been moved past the 11 counts by now, so this line lands at y + 66 + 11 * 20 =
        // y + 286.
        MoneyLine(left, row, right, lang ? "Owned Buildings" : "\x8f\x8a\x97\x4c\x8c\x9a\x95\xa8",
                  GetOwnedStructureValue(), alpha);
    } else {
        // The books of the year the window shows: row 0 is the current year,
        // the rows after it the closed years, newest first.
        const int64_t* year = g_FinanceLedger[std::clamp(g_Calendar.year - g_iReportYear, 0, LEDGER_ROWS - 1)];
        // Here `value` is a column index into the chosen ledger row, not the amount itself as in
        // the table of the other tab; the loop reads year[line.value].
        const struct {
            const char* name[2];
            int value;
        } lines[] = {
            {{"\x8e\x91\x8b\xe0", "Funds"}, LV_FUNDS},
            {{"\x93\x53\x93\xb9\x8e\x91\x8e\x59", "Railway Assets"}, LV_RAILWAY_ASSETS},
            {{"\x8e\xd4\x97\xbc", "Fleet"}, LV_FLEET_VALUE},
            {{"\x8d\x60\x98\x70", "Ports"}, LV_PORT_VALUE},
            {{"\x8b\xf3\x8d\x60", "Airports"}, LV_AIRPORT_VALUE},
            {{"\x8e\x71\x89\xef\x8e\xd0", "Subsidiaries"}, LV_SUBSIDIARY_VALUE},
            {{"\x8a\x94\x8e\xae", "Stocks"}, LV_STOCK_VALUE},
            {{"\x8e\x91\x8e\x59\x8d\x87\x8c\x76", "Total Assets"}, LV_ASSETS_TOTAL},
            {{"\x8e\xd8\x93\xfc\x8b\xe0", "Bank Loans"}, LV_BANK_LOANS},
            {{"\x95\x89\x8d\xc2\x8d\x87\x8c\x76", "Total Liabilities"}, LV_LIABILITIES_TOTAL},
            {{"\x8e\xfb\x93\xfc\x8d\x87\x8c\x76", "Total Income"}, LV_INCOME_TOTAL},
            {{"\x8e\x78\x8f\x6f\x8d\x87\x8c\x76", "Total Expenses"}, LV_EXPENSE_TOTAL},
        };
        for (const auto& line : lines) {
            MoneyLine(left, row, right, line.name[lang], year[line.value], alpha);
            row += 20;
        }
    }
    EndFullWindow(call);
}

// Draws the frame, tabs and date, then one of three bodies: stocks, bank or real estate. Every
// body runs on to the closing EndFullWindow, so a new branch must not return early.
void DrawMarketWindow(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    const int lang = Language();
    const int tab = std::clamp<int>(g_iMarketTab, 0, 2);
    DrawTabs(id, 698, 3, tab, alpha);
    DrawUiDate(x + call.width - 40, y + 34, g_Calendar.year, g_Calendar.month, g_Calendar.day, 2, alpha, kFullInk);
    const int left = x + 30;
    if (tab == 0) {
        // The scroll is an index into the whole stock table, not a count of listed stocks: with
        // scroll 3 and record 3 unlisted, the first line shown is No.05.
        const int scroll = ClampPartScroll_705();
        DrawUiPartPlaced(SCROLL_STOCK_LIST, alpha);
        const char* heads[2][4] = {{"\x96\xc1\x95\xbf", "\x8a\x94\x89\xbf", "\x91\x4f\x93\xfa\x94\xe4",
                                    "\x95\xdb\x97\x4c\x8a\x94"},
                                   {"Stock", "Price", "Change", "Held"}};
        // These are left edges for the headings. The figures below are aligned by their right
        // ends, at 210, 300 and 400, so moving a column means changing both.
        const int columnX[4] = {0, 150, 230, 330};
        for (int c = 0; c < 4; ++c)
            DrawUiText(heads[lang][c], left + columnX[c], y + 58, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
        int shown = 0;
        // Stops after 11 lines, the last at y + 276. `shown` counts drawn lines and sets the
        // height, so skipped records leave no gaps.
        for (int i = scroll; i < STOCK_COUNT && shown < 11; ++i) {
            const StockRecord& s = g_StockTable[i];
            if (s.phase == 0) continue;
            const int ry = y + 76 + shown * 20;
            char name[16];
            // The number comes from the table position, so a stock keeps it when the list is
            // scrolled or other stocks are skipped.
            std::snprintf(name, sizeof name, "No.%02d", i + 1);
            DrawUiText(name, left, ry, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
            DrawUiMoney(left + 210, ry, s.price, g_iDigitGrouping, alpha, kFullInk);
            DrawUiInteger(left + 300, ry, s.change, 0, UI_ALIGN_RIGHT, alpha, kFullInk);
            DrawUiInteger(left + 400, ry, s.shares, 0, UI_ALIGN_RIGHT, alpha, kFullInk);
            ++shown;
        }
        if (shown == 0) DrawUiText("-", left, y + 76, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
        // The amounts of the next purchase and sale.
        MoneyLine(x + 470, y + 258, x + 720, lang ? "Purchase" : "\x8d\x77\x93\xfc\x8a\x7a", g_iStockBuyAmount, alpha);
        MoneyLine(x + 470, y + 274, x + 720, lang ? "Sale" : "\x94\x84\x8b\x70\x8a\x7a", g_iStockSellAmount, alpha);
        // The first listed stock's 30 days.
        int first = 0;
        while (first < STOCK_COUNT && g_StockTable[first].phase == 0) ++first;
        // When no stock is listed, the search ends with `first` equal to STOCK_COUNT, and this
        // test keeps that index from being used on the table.
        if (first < STOCK_COUNT) {
            int64_t series[kChartPoints + 2] = {};
            // Copies 30 whole 64-bit values, so the record's history must have that element type
            // and at least that length. Unlike DrawHistoryChart, this plots the values unscaled.
            std::memcpy(series, g_StockTable[first].history, sizeof(int64_t) * kChartPoints);
            const int64_t maximum = UpdateSeriesMax64(series, kChartPoints);
            const int64_t minimum = UpdateSeriesMin64(series, kChartPoints);
            DrawCaptionedBarGraphRange(id, 470, 60, 250, 160, series, 4, alpha, 15, minimum, maximum);
            // Widened before the multiplication: a price of 3,000,000 gives 3,000,000,000, which
            // is beyond a signed 32-bit integer.
            const int64_t cost = int64_t(g_StockTable[first].price) * 1000;
            MoneyLine(x + 470, y + 226, x + 720, lang ? "1,000 shares" : "1,000\x8a\x94", cost, alpha);
            MoneyLine(x + 470, y + 242, x + 720, lang ? "Commission" : "\x8e\xe8\x90\x94\x97\xbf",
                      PercentOfTenths(cost), alpha);
        }
    } else if (tab == 1) {
        ClampPartScroll_731();
        DrawUiPartPlaced(SCROLL_BANK_LIST, alpha);
        const int rate = g_EconomyRate;
        char text[32];
        // The rate is held in hundredths of a percent: 525 prints as 5.25%, and the two-digit
        // fraction turns 205 into 2.05% rather than 2.5%.
        std::snprintf(text, sizeof text, "%d.%02d%%", rate / 100, std::abs(rate % 100));
        DrawUiText(lang ? "Loan Rate" : "\x8b\xe0\x97\x98", left, y + 62, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   kFullLabel);
        DrawUiText(text, left + 200, y + 62, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullInk);
        MoneyLine(left, y + 82, left + 300, lang ? "Loans" : "\x8e\xd8\x93\xfc\x8a\x7a", SumContractAmountsA(), alpha);
        MoneyLine(left, y + 102, left + 300, lang ? "Interest" : "\x97\x98\x91\xa7", SumContractAmountsB(), alpha);
        int row = 0;
        for (const DatedContract& c : g_DatedContracts) {
            // Free entries take up no line. Once eight contracts are drawn, the last at y + 270,
            // the rest of the table is passed over.
            if (!c.inUse || row >= 8) continue;
            const int ry = y + 130 + row * 20;
            DrawUiDate(left, ry, c.year, c.month, c.day, 0, alpha, kFullInk);
            DrawUiMoney(left + 250, ry, c.principal, g_iDigitGrouping, alpha, kFullInk);
            DrawUiMoney(left + 400, ry, c.interest, g_iDigitGrouping,
                        alpha, kFullInk);
            ++row;
        }
        if (row == 0) DrawUiText("-", left, y + 130, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
        // The terms of a new loan of the amount chosen in the loan picker
        // (window 101): its interest over each term at today's rate, and
        // what falls due.
        const int64_t amount = LoanAmountChosen();
        // Left edge of the right-hand column. The interest figures end 150 pixels and the sums due
        // 250 pixels to the right of it, under their headings.
        const int termsX = x + 470;
        MoneyLine(termsX, y + 62, termsX + 250, lang ? "New loan" : "\x90\x56\x8b\x4b\x8e\xd8\x93\xfc", amount,
                  alpha);
        DrawUiText(lang ? "Term" : "\x8a\xfa\x8a\xd4", termsX, y + 86, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
        DrawUiText(lang ? "Interest" : "\x97\x98\x91\xa7", termsX + 150, y + 86, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha,
                   kFullLabel);
        DrawUiText(lang ? "Due" : "\x95\xd4\x8d\xcf\x8a\x7a", termsX + 250, y + 86, UI_ALIGN_RIGHT, UI_FONT_AUTO,
                   alpha, kFullLabel);
        // Five terms fill y + 106 to y + 186, which leaves room for the request line at y + 216. A
        // sixth would still fit above it at y + 206, close to that line.
        for (int k = 0; k < int(std::size(kLoanTermYears)); ++k) {
            const int years = kLoanTermYears[k];
            const int ry = y + 106 + k * 20;
            char term[24];
            // The second format has a single conversion, so the plural argument is evaluated but
            // ignored. The English one gives "1 year" and "2 years".
            std::snprintf(term, sizeof term, lang ? "%d year%s" : "%d\x94\x4e", years, lang && years > 1 ? "s" : "");
            DrawUiText(term, termsX, ry, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
            // Each term is worked out from the full amount, not from the row above, and the sum
            // due is that amount plus this interest.
            const int64_t interest = ScaleByRatePercent(amount, years);
            DrawUiMoney(termsX + 150, ry, interest, g_iDigitGrouping, alpha, kFullInk);
            DrawUiMoney(termsX + 250, ry, amount + interest, g_iDigitGrouping, alpha, kFullInk);
        }
        // The amount of the loan request under way.
        MoneyLine(termsX, y + 216, termsX + 250, lang ? "Loan Request" : "\x8e\xd8\x93\xfc\x90\x5c\x8d\x9e\x8a\x7a",
                  g_nLoanAmount, alpha);
    } else {
        // The listed structures: name, block, asking price and value.
        const int count = std::clamp<int>(g_StructureSearch.count, 0, STRUCTURE_SEARCH_MAX);
        // The count is clamped first, because both the scroll limit and the row loop rely on it to
        // keep entry indices below STRUCTURE_SEARCH_MAX.
        const int scroll = ClampPartScroll_739(count);
        DrawUiPartPlaced(SCROLL_ESTATE_LIST, alpha);
        for (int row = 0; row < ESTATE_VISIBLE_ROWS && scroll + row < count; ++row) {
            // The helpers for code, subtype and price take this list index, not the screen row;
            // using `row` would show the wrong entries once the list is scrolled.
            const int i = scroll + row;
            const StructureSearchEntry& e = g_StructureSearch.entries[i];
            const int ry = y + 60 + row * 18;
            char name[64];
            DrawUiText(StructureItemName(GetSearchEntryCode(i), GetSearchEntrySubtype(i), name, sizeof name), left,
                       ry, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
            char block[8];
            FormatBlockName(e.x, e.y, block, sizeof block);
            DrawUiText(block, left + 220, ry, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
            DrawUiMoney(left + 400, ry, GetListedStructurePrice(i), g_iDigitGrouping, alpha, kFullInk);
            // The price is looked up by list index, but the value by the entry's map position.
            DrawUiMoney(left + 550, ry, GetStructureValue(e.x, e.y), g_iDigitGrouping, alpha, kFullInk);
        }
        if (count == 0) DrawUiText("-", left, y + 60, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    }
    EndFullWindow(call);
}

// Must run before these windows can be drawn through their routine slots. The slots are not the
// window ids: 79 and 83 are each 64 higher than the slot used here.
void RegisterReportWindows()
{
    SetWindowRoutine(15, DrawCityReportWindow);
    SetWindowRoutine(19, DrawMarketWindow);
}
