// The HUD's file and help menus (78, 85), the option list (84), the shortcut
// list (91), the small pickers (94, 95, 100, 101), the notice card (103) and
// the still title logo (108).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/message_text.h"
#include "core/options.h"
#include "core/shortcut_file.h"
#include "graphics/draw2d.h"
#include "graphics/ui_pictures.h"
#include "mapview/map_view.h"
#include "platform/input/dinput.h"
#include "ui/advisor.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"

int32_t g_iSectionView = 2;
int32_t g_iAmountLimit = 10000000;
int32_t g_bAmountLimited = 0;
int32_t g_iAmountSelected = 0;
int32_t g_iStockBuyAmount = STOCK_AMOUNT_START;
int32_t g_iStockSellAmount = STOCK_AMOUNT_START;
int64_t g_nLoanAmount = LOAN_AMOUNT_START;
// The amount picker copies this table into an array of ten, so the two sizes have to agree.
// g_iAmountSelected is compared with the row index, not with an amount.
const int64_t g_LoanAmounts[10] = {10000000,  30000000,  50000000,  100000000,  200000000,
                                   300000000, 500000000, 700000000, 1000000000, 2000000000};

namespace {

// Reduces the language to 0 or 1, because the result indexes name and text arrays of two entries;
// a value other than 1 counts as 0.
int Language() { return g_iLanguage == 1 ? 1 : 0; }

// A menu: items from part first + 2 on, each with its label; the window's
// selected item highlighted.
void DrawMenuItems(int window, int first, int last, int alpha)
{
    // The selection is a label number, not a part number or a row, and is compared with m_cLabel
    // below.
    const int selected = g_WindowTable[window].m_iSelected;
    // The window's first two parts are left to BeginFullWindow, which has drawn them by now.
    for (int part = first + 2; part <= last; ++part) {
        UiPart& p = g_UiParts[part];
        // The sign is tested first so that no negative label number is looked up. An item with
        // empty text is skipped entirely and keeps its old state.
        if (p.m_cLabel < 0 || !*GetWindowLabel(window, p.m_cLabel)) continue;
        p.m_cState = p.m_cLabel == selected ? 1 : 0;
        DrawUiPartPlaced(part, alpha);
    }
}

// One picker row drawn directly: white, or the highlight for the current
// one, and its text (right-aligned numbers or centred words).
void PickerRow(int x, int y, int width, int rowHeight, bool current, int alpha)
{
    // The highlight ends one pixel above the separator: a row at y 20 with height 18 is filled
    // from 20 to 36 and has its line at 37.
    if (current)
        DrawFilledRectUi(x + 2, y, x + width - 3, y + rowHeight - 2, 0xFFE478, alpha);
    DrawLineUi(x + 2, y + rowHeight - 1, x + width - 3, y + rowHeight - 1, 0xD8DCE4, alpha);
}

}  // namespace

void DrawFileMenu(const WindowDrawCall& call)
{
    BeginFullWindow(call);
    DrawMenuItems(call.id, FirstPartOfWindow(call.id), 397, call.alpha);
    EndFullWindow(call);
}

void DrawHelpMenu(const WindowDrawCall& call)
{
    BeginFullWindow(call);
    DrawMenuItems(call.id, FirstPartOfWindow(call.id), 850, call.alpha);
    const auto title = GetWindowControlHooks().engineTitle;
    // Both a missing hook and a null or empty title end up as "-".
    const char* text = title ? title() : "";
    DrawUiText(text && *text ? text : "-", call.x + 114, call.y + 225, UI_ALIGN_CENTRE, UI_FONT_AUTO, call.alpha,
               kFullInk);
    EndFullWindow(call);
}

namespace {

// Ties a row of the list to an index in g_OptionBlock. The indexes have gaps, so a row number must
// not be used as an option number. The names are ordered as Language() answers.
struct OptionRow {
    int option;
    const char* name[2];
};
// The option list: the switches of the option block by name.
constexpr OptionRow kOptionRows[] = {
    {0, {"\x8e\x6c\x8b\x47", "Seasons"}},
    {1, {"\x96\xe9\x8c\x69", "Night View"}},
    {2, {"\x93\x56\x8b\x43", "Weather"}},
    {3, {"\x89\x5f", "Clouds"}},
    {4, {"\x89\x4a", "Rain"}},
    {5, {"\x90\xe1", "Snow"}},
    {6, {"\x83\x7d\x83\x8b\x83\x60\x83\x65\x83\x4c\x83\x58\x83\x60\x83\x83", "Multi Texture"}},
    {7, {"\x90\x85\x96\xca", "Water"}},
    {8, {"\x8a\x43\x8a\xdd\x90\xfc", "Coastline"}},
    {9, {"\x90\x46\x90\x94", "Colour Depth"}},
    {10, {"\x95\xc0\x82\xd1", "Line-Up"}},
    {11, {"\x91\xac\x93\x78\x8a\x67\x92\xa3", "Speed Extension"}},
    {16, {"\x8a\x4a\x82\xad\x82\xc6\x88\xea\x8e\x9e\x92\xe2\x8e\x7e", "Pause on Open"}},
    {19, {"\x8e\x9e\x8c\x76\x94\xbc\x91\xac", "Half Speed Clock"}},
    {28, {"\x97\xf1\x8e\xd4\x82\xcc\x93\x94\x89\xce", "Train Lights"}},
    {29, {"\x8d\x4c\x8a\x70\x83\x59\x81\x5b\x83\x80", "Wide Zoom"}},
    {38, {"\x91\x53\x91\xcc\x90\x7d", "Overview Map"}},
    {42, {"\x83\x4a\x83\x81\x83\x89", "Camera"}},
    {44, {"\x92\x66\x96\xca", "Section Cut"}},
    {51, {"\x83\x70\x83\x8c\x83\x62\x83\x67", "Palette"}},
    {55, {"\x83\x54\x83\x45\x83\x93\x83\x68", "Sound"}},
    {56, {"\x89\xb9\x8a\x79", "Music"}},
    {57, {"\x8c\xf8\x89\xca\x89\xb9", "Sound Effects"}},
    {59, {"\x83\x41\x83\x68\x83\x6f\x83\x43\x83\x55\x81\x5b", "Advisor"}},
    {72, {"\x83\x41\x83\x6a\x83\x81\x81\x5b\x83\x56\x83\x87\x83\x93", "Animations"}},
};
// Rows of two columns, so up to 24 switches are in view at once.
constexpr int kOptionRowsShown = 12;

// The name of a DirectInput key: letters, digits, function keys and the
// named keys; "?" for any other.
const char* KeyName(int dik, char* buffer, int size)
{
    // DirectInput key codes follow the keyboard's rows, not the alphabet, so each string lists one
    // row in key order: DIK_E is DIK_Q + 2 and picks the third letter. The result is either the
    // caller's buffer or a literal, so the buffer has to outlive its use.
    static const char kLetters[] = "QWERTYUIOP";
    static const char kHome[] = "ASDFGHJKL";
    static const char kBottom[] = "ZXCVBNM";
    if (dik >= DIK_1 && dik <= DIK_9) { std::snprintf(buffer, size, "%d", dik - DIK_1 + 1); return buffer; }
    // The 0 key comes after 9 in the codes, outside what the digit formula can express.
    if (dik == DIK_0) return "0";
    if (dik >= DIK_Q && dik <= DIK_P) { std::snprintf(buffer, size, "%c", kLetters[dik - DIK_Q]); return buffer; }
    if (dik >= DIK_A && dik <= DIK_L) { std::snprintf(buffer, size, "%c", kHome[dik - DIK_A]); return buffer; }
    if (dik >= DIK_Z && dik <= DIK_M) { std::snprintf(buffer, size, "%c", kBottom[dik - DIK_Z]); return buffer; }
    if (dik >= DIK_F1 && dik <= DIK_F10) { std::snprintf(buffer, size, "F%d", dik - DIK_F1 + 1); return buffer; }
    // F11 and F12 do not follow F10 in the key codes, so they are named here instead of by the
    // range above.
    switch (dik) {
    case DIK_F11: return "F11";
    case DIK_F12: return "F12";
    case DIK_ESCAPE: return "Esc";
    case DIK_TAB: return "Tab";
    case DIK_RETURN: return "Enter";
    case DIK_SPACE: return "Space";
    case DIK_BACK: return "BackSpace";
    // Left and right modifiers share one name, so the text does not tell which side is meant.
    case DIK_LCONTROL: case DIK_RCONTROL: return "Ctrl";
    case DIK_LSHIFT: case DIK_RSHIFT: return "Shift";
    case DIK_LMENU: case DIK_RMENU: return "Alt";
    case DIK_UP: return "Up";
    case DIK_DOWN: return "Down";
    case DIK_LEFT: return "Left";
    case DIK_RIGHT: return "Right";
    case DIK_HOME: return "Home";
    case DIK_END: return "End";
    case DIK_PRIOR: return "PageUp";
    case DIK_NEXT: return "PageDown";
    case DIK_INSERT: return "Insert";
    case DIK_DELETE: return "Delete";
    case DIK_MINUS: return "-";
    case DIK_EQUALS: return "=";
    case DIK_COMMA: return ",";
    case DIK_PERIOD: return ".";
    case DIK_SLASH: return "/";
    case DIK_ADD: return "Num+";
    case DIK_SUBTRACT: return "Num-";
    default: return "?";
    }
}

}  // namespace

void FormatShortcutKey(const ShortcutKeyRecord& record, char* out, int size)
{
    // Two buffers, because both names are used in a single snprintf call; with one, the second
    // name could overwrite the first.
    char a[16], b[16];
    if (record.key <= 0) {
        std::snprintf(out, size, "-");
        return;
    }
    // At most one modifier is shown: modifier2 counts only when modifier1 is not positive.
    const int modifier = record.modifier1 > 0 ? record.modifier1 : record.modifier2;
    if (modifier > 0)
        std::snprintf(out, size, "%s+%s", KeyName(modifier, a, sizeof a), KeyName(record.key, b, sizeof b));
    else
        std::snprintf(out, size, "%s", KeyName(record.key, a, sizeof a));
}

void DrawOptionListWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    // Comes before the thumb is drawn, because the clamp sets the thumb's y as well as returning
    // the scroll.
    const int scroll = ClampPartScroll_762();
    DrawUiPartPlaced(SCROLL_OPTION_LIST, alpha);
    const int lang = Language();
    const int count = int(std::size(kOptionRows));
    for (int row = 0; row < kOptionRowsShown; ++row)
        for (int column = 0; column < 2; ++column) {
            // The scroll counts rows of two, and entries run left to right. At scroll 1 the last
            // row has entry 24 on the left, while 25 on the right is past the table's end and
            // stays blank.
            const int i = (scroll + row) * 2 + column;
            if (i >= count) continue;
            const int rx = x + 30 + column * 260, ry = y + 40 + row * 22;
            const bool on = g_OptionBlock[kOptionRows[i].option].value != 0;
            DrawFilledRectUi(rx, ry, rx + 13, ry + 13, 0xFFFFFF, alpha);
            // The outline is given the UI offset explicitly while the filled boxes beside it are
            // not, as in the window frame; keep that difference when moving the box.
            DrawRectOutline(rx + GetUiOffsetX(), ry, rx + 13 + GetUiOffsetX(), ry + 13, 0x505868, alpha);
            if (on) DrawFilledRectUi(rx + 3, ry + 3, rx + 10, ry + 10, 0x3776AB, alpha);
            DrawUiText(kOptionRows[i].name[lang], rx + 22, ry + 2, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
            DrawUiText(on ? "ON" : "OFF", rx + 230, ry + 2, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha,
                       on ? 0x236195 : 0x808890);
        }
    EndFullWindow(call);
}

void DrawShortcutWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    const int scroll = ClampPartScroll_937();
    DrawUiPartPlaced(SCROLL_SHORTCUTS, alpha);
    // The 90 commands, two to a row, 14 rows in view.
    for (int row = 0; row < 14; ++row)
        for (int column = 0; column < 2; ++column) {
            // Commands count from 1, so record 0 is not listed. Scroll 5, row 2, column 1 gives 1
            // + 14 + 1 = 16; numbers past the last record leave their cell blank.
            const int command = 1 + (scroll + row) * 2 + column;
            if (command >= SHORTCUT_RECORD_COUNT) continue;
            const int rx = x + 24 + column * 200, ry = y + 40 + row * 19;
            // Two key names of up to 15 characters, the plus sign and the terminator take 32, so
            // 40 is enough.
            char number[16], keys[40];
            std::snprintf(number, sizeof number, "No.%02d", command);
            FormatShortcutKey(g_ShortcutKeys[command], keys, sizeof keys);
            DrawUiText(number, rx, ry, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
            DrawUiText(keys, rx + 60, ry, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
        }
    EndFullWindow(call);
}

void DrawViewLevelPicker(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    const WindowRecord& w = g_WindowTable[call.id];
    DrawPickerBox(call.id, x, y, w.m_iWidth, w.m_iHeight, alpha);
    // Rows "+9" .. "-2" for the view levels 11 .. 0.
    const int current = g_MapView ? std::clamp(g_MapView->m_iViewLevel, 0, 11) : -1;
    // The top row is the highest level: row 0 is level 11 and row 11 is level 0. Without a map
    // view current is -1, which no row equals, so nothing is highlighted. A level outside 0..11
    // highlights the nearest end.
    for (int row = 0; row < 12; ++row) {
        const int ry = y + 2 + row * 18;
        PickerRow(x, ry, w.m_iWidth, 18, 11 - row == current, alpha);
        // The rows' labels start at 1, hence row + 1.
        DrawUiText(GetWindowLabel(94, row + 1), x + w.m_iWidth / 2, ry + 4, UI_ALIGN_CENTRE, UI_FONT_AUTO, alpha,
                   kFullInk);
    }
    DrawGuideBalloons(call.id);
}

void DrawSectionPicker(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    const WindowRecord& w = g_WindowTable[call.id];
    DrawPickerBox(call.id, x, y, w.m_iWidth, w.m_iHeight, alpha);
    for (int row = 0; row < 3; ++row) {
        const int ry = y + 2 + row * 18;
        PickerRow(x, ry, w.m_iWidth, 18, row == g_iSectionView, alpha);
        DrawUiText(GetWindowLabel(95, row + 1), x + w.m_iWidth / 2, ry + 4, UI_ALIGN_CENTRE, UI_FONT_AUTO, alpha,
                   kFullInk);
    }
    DrawGuideBalloons(call.id);
}

void DrawAmountPicker(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    // Not const, because window 100 changes its own height below to fit the rows it offers.
    WindowRecord& w = g_WindowTable[call.id];
    int64_t amounts[10];
    int rows = 0;
    if (call.id == 100) {
        for (int64_t a = 1000000; a <= 10000000; a += 1000000) {
            // A limit of 3,500,000 leaves three rows and a height of 63. A limit below 1,000,000
            // leaves no row, only a box 3 pixels high. Without a limit the loop makes ten rows, as
            // many as the array holds.
            if (g_bAmountLimited && a > g_iAmountLimit) break;
            amounts[rows++] = a;
        }
        w.m_iHeight = 20 * rows + 3;
    } else {
        // The loan table is taken whole: the limit does not apply, and the window keeps the height
        // in its record.
        for (int64_t a : g_LoanAmounts) amounts[rows++] = a;
    }
    DrawPickerBox(call.id, x, y, w.m_iWidth, w.m_iHeight, alpha);
    for (int row = 0; row < rows; ++row) {
        const int ry = y + 2 + row * 20;
        PickerRow(x, ry, w.m_iWidth, 20, row == g_iAmountSelected, alpha);
        DrawUiMoney(x + w.m_iWidth - 8, ry + 5, amounts[row], g_iDigitGrouping, alpha, kFullInk);
    }
    DrawGuideBalloons(call.id);
}

void DrawNoticeWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    DrawWindowFrame(103, alpha);
    for (int part = 1202; part <= 1204; ++part) DrawUiPartPlaced(part, alpha);
    const int lang = Language();
    // Taken as one copy, so that speaker, text and face all come from the same request.
    const NoticeRequest shown = g_NoticeShown;
    // A notice names an adviser row (a), a message column (b) and a face (c).
    const AdvisorMessage* message =
        shown.a >= 0 && shown.a < ADVISOR_ROWS ? GetAdvisorMessage(shown.a, shown.b) : nullptr;
    // A message exists only for a row inside the table, so the speaker lookup is reached with a
    // valid row alone. Otherwise the window's own label is the title and the body shows "-".
    DrawUiText(message ? g_AdvisorSpeakers[shown.a][lang] : GetWindowLabel(103, 0), x + 24, y + 10, UI_ALIGN_LEFT,
               UI_FONT_AUTO, alpha, kFullPale);
    DrawUiPartPlaced(1205, alpha);
    // Part 1206 is stretched sideways until it meets part 1207: a gap of 320 pixels gives a scale
    // of 20. Moving either part changes the stretch by itself.
    const float reach = static_cast<float>(g_UiParts[1207].m_iX - g_UiParts[1206].m_iX) / 16.0f;
    DrawUiPartInWindow(1206, 103, 0, 0, alpha, reach, 1.0f);
    DrawUiPartPlaced(1207, alpha);
    if (!message) {
        DrawUiText("-", x + 120, y + 40, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    } else {
        // The face is limited to 0..3, whatever the request says; the adviser row was checked
        // before the message was fetched.
        DrawUiImage(std::clamp(shown.c, 0, 3), shown.a, alpha, float(x + 11), float(y + 36));
        DrawUiTextLines(message->text[lang], x + 120, y + 40, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    }
    DrawGuideBalloons(103);
}

void DrawStillLogoWindow(const WindowDrawCall& call)
{
    // Centres an area of 1107 by 284 and then shifts it 16 pixels left. The halving is done in
    // integers, so the corner falls on whole pixels: a 1920 by 1080 screen gives 390 and 398.
    const float x0 = float((ScreenWidth() - 1107) / 2 - 16), y0 = float((ScreenHeight() - 284) / 2);
    // The list is the drawing order, not the numeric one: later parts cover earlier ones where
    // they overlap.
    for (int part : {1303, 1311, 1312, 1302, 1310})
        DrawUiElementSprite(part, x0, y0, 1107.0f, 284.0f, call.alpha, call.scale);
}

void RegisterMenuWindows()
{
    // The first argument is a routine number, not the window number: the file menu, window 78, is
    // routine 14. DrawAmountPicker is entered under two numbers and tells its windows apart by
    // call.id.
    SetWindowRoutine(14, DrawFileMenu);
    SetWindowRoutine(20, DrawOptionListWindow);
    SetWindowRoutine(21, DrawHelpMenu);
    SetWindowRoutine(27, DrawShortcutWindow);
    SetWindowRoutine(28, DrawViewLevelPicker);
    SetWindowRoutine(29, DrawSectionPicker);
    SetWindowRoutine(34, DrawAmountPicker);
    SetWindowRoutine(35, DrawAmountPicker);
    SetWindowRoutine(36, DrawNoticeWindow);
    SetWindowRoutine(40, DrawStillLogoWindow);
}
