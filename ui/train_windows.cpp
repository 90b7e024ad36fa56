// The train windows (2..61), the train roster (80), the train-type shop (86)
// and its formation-length pickers (98, 99).
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input_state.h"
#include "core/message_text.h"
#include "graphics/draw2d.h"
#include "graphics/ui_pictures.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_roster.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/train_type_lookups.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"

// Type id the shop marks in its list and describes below it; the formation pickers take their car
// range from the same id.
int32_t g_iShopTrainType = 0;
// Car count whose row the pickers draw in state 1; a count outside the type's range marks no row.
int32_t g_iPickedCars = 0;
int32_t g_iTrainShopSortMode = TRAIN_ROSTER_BY_CATEGORY;

// Column 0, 1 or 2 picks a mode through kModeOfColumn and sorts the roster at once; any other
// column leaves both mode and order as they were.
void SortTrainShopByColumn(int column)
{
    constexpr int kModeOfColumn[] = {TRAIN_ROSTER_BY_CATEGORY, TRAIN_ROSTER_BY_SPEED, TRAIN_ROSTER_BY_COMPANY};
    if (column < 0 || column >= int(std::size(kModeOfColumn))) return;
    g_iTrainShopSortMode = kModeOfColumn[column];
    SortTrainTypeRoster(g_iTrainShopSortMode);
}

namespace {

constexpr DWORD kFigure = 0xE8F0FF;
constexpr int kTrainWindowWidth = 208;

// Folds every setting but 1 to 0, so the result can index two-language tables such as the shop's
// heads.
int Language() { return g_iLanguage == 1 ? 1 : 0; }

// The shop's column heads: x in the window and width; the first three sort
// the roster.
struct ShopColumn {
    int x, width;
};
// Starts and widths in window pixels. The first three must stay in the order of kModeOfColumn,
// because the index of a clicked head is used as the column to sort by. The price is set against
// the right end of its column, 450 + 80 = 530.
constexpr ShopColumn kShopColumns[5] = {{60, 160}, {230, 70}, {300, 110}, {410, 40}, {450, 80}};
constexpr int kShopSortColumns = 3;
constexpr int kShopHeadY = 36, kShopHeadHeight = 14;

// The column head under the pointer when the first mouse button went down
// this frame over window 86 while it is the top window; -1 otherwise.
int ClickedShopHead(int x, int y)
{
    if (g_iTopmostWindow != 86) return -1;
    const auto inputState = GetEngineHooks().inputState;
    const DXInputState* input = inputState ? inputState() : nullptr;
    // Bit 0x80 means the button is down in DirectInput's mouse state. Asking for down now and up
    // in the previous frame yields one click per press, so holding the button does not sort again
    // each frame.
    if (!input || !(input->m_Mouse.rgbButtons[0] & 0x80) || (input->m_PrevMouse.rgbButtons[0] & 0x80)) return -1;
    const POINT at = input->m_ptCursorClient;
    if (at.y < y + kShopHeadY - 2 || at.y > y + kShopHeadY + kShopHeadHeight) return -1;
    for (int c = 0; c < kShopSortColumns; ++c) {
        // The cursor is in client pixels while window positions leave out the UI offset, so the
        // offset is added before comparing. Measured from the window's left edge, the first head
        // covers 60 up to but not including 220, and a click at 225 falls in the gap.
        const int left = x + GetUiOffsetX() + kShopColumns[c].x;
        if (at.x >= left && at.x < left + kShopColumns[c].width) return c;
    }
    return -1;
}
}  // namespace

// Windows 2..61 stand for slots 0..59 in order, and their box parts are 31..90: window 5 shows
// slot 3 in part 34. Without a valid train just the box, badge and two fixed parts are drawn.
void DrawTrainWindow(int alpha, int window, int x, int y)
{
    if (window < 2 || window > 61) return;
    const int slot = window - 2;
    const int box = window + 29;
    WindowRecord& w = g_WindowTable[window];
    // The box part and the window record carry the width separately, so both are set on each draw
    // and stay equal.
    g_UiParts[box].m_iWidth = kTrainWindowWidth;
    w.m_iWidth = kTrainWindowWidth;
    const int offset = GetUiOffsetX();
    const int h = w.m_iHeight;
    DrawFilledRectUi(x + 51, y + 1, x + 206, y + h - 2, 0x000000, alpha / 2);
    DrawRectOutline(x + offset, y, x + 207 + offset, y + h - 1, 0x000000, alpha);
    DrawUiPartPlaced(box, alpha);
    DrawTrainSlotBadge(slot, window, 0, 0, alpha);
    DrawUiPartInWindowShifted(window, 484, 55, 5, alpha);
    DrawUiPartInWindowShifted(window, 485, 107, 5, alpha);
    const CTrainManager* trains = g_TrainManager;
    if (slot >= TRAIN_SLOTS || !trains || !trains->IsSlotValid(slot)) return;
    if (trains->m_byInService[slot] != 1) {
        for (const auto& at : {std::pair{101, 4}, std::pair{101, 19}, std::pair{203, 4}, std::pair{203, 19}})
            DrawUiText("-", x + at.first, y + at.second, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFigure);
        return;
    }
    // A load of 150 in a formation holding 200 gives 150 * 100 / 200 = 75 percent below; the load
    // is widened to 64 bits before the product so that it cannot overflow.
    const int load = trains->GetTrainShortValue(slot);
    const int capacity =
        LookupFormationValue56(trains->GetSlotTypeId(slot), g_TrainCatalogue, trains->GetCarCount(slot));
    DrawUiInteger(x + 101, y + 4, load, 0, UI_ALIGN_RIGHT, alpha, kFigure);
    // A type the catalogue does not hold has no capacity: no load factor.
    if (capacity > 0)
        DrawUiInteger(x + 101, y + 19, int64_t(load) * 100 / capacity, 0, UI_ALIGN_RIGHT, alpha, kFigure);
    else
        DrawUiText("-", x + 101, y + 19, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFigure);
    DrawUiMoney(x + 203, y + 4, trains->m_Runs[slot].revenue, g_iDigitGrouping, alpha, kFigure);
    DrawUiMoney(x + 203, y + 19, trains->m_Runs[slot].runningCost, g_iDigitGrouping, alpha, kFigure);
}

namespace {

void TrainWindowRoutine(const WindowDrawCall& call) { DrawTrainWindow(call.alpha, call.id, call.x, call.y); }

// One detail line of the roster's or the shop's selected type.
void DetailLine(int x, int y, const char* label, const std::string& value, int alpha)
{
    DrawUiText(label, x, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
    DrawUiText(value.c_str(), x + 96, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
}

// The lookups answer -1 for what they do not know, so a negative number is shown as a dash.
std::string Number(int64_t v) { return v < 0 ? std::string("-") : std::to_string(v); }

}  // namespace

void DrawTrainRosterWindow(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    // Scroll counts whole rows, so the first slot shown is five times it: scroll 2 starts at slot
    // 10, badge number 11.
    const int scroll = ClampPartScroll_419();
    DrawUiPartPlaced(SCROLL_TRAIN_ROSTER, alpha);
    // Rows of five badges; slots scroll .. scroll + 5 rows.
    const int first = scroll * TRAIN_ROSTER_COLUMNS;
    for (int row = 0; row < TRAIN_ROSTER_VISIBLE_ROWS; ++row)
        for (int column = 0; column < TRAIN_ROSTER_COLUMNS; ++column) {
            const int slot = first + row * TRAIN_ROSTER_COLUMNS + column;
            if (slot >= TRAIN_SLOTS) continue;
            DrawTrainSlotBadge(slot, id, 14 + column * 48, 34 + row * 34, alpha);
        }
    // The selected slot's train.
    const int slot = std::clamp(g_WindowTable[id].m_iSelected, 0, TRAIN_SLOTS - 1);
    const int top = y + 34 + TRAIN_ROSTER_VISIBLE_ROWS * 34 + 6;
    const CTrainManager* trains = g_TrainManager;
    const bool used = trains && trains->IsSlotValid(slot);
    const int type = used ? trains->GetSlotTypeId(slot) : -1;
    const int lang = Language();
    char head[64];
    std::snprintf(head, sizeof head, "#%02d", slot + 1);
    DrawUiText(head, x + 20, top, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    if (!used) {
        DrawUiText("-", x + 60, top, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
        // Each path out of this function calls EndFullWindow, to pair with BeginFullWindow above.
        EndFullWindow(call);
        return;
    }
    // The clip is in client pixels, so unlike the text positions it includes the UI offset; it
    // keeps the icon inside a 60 by 60 square.
    const RECT clip{x + GetUiOffsetX() + 200, top, x + GetUiOffsetX() + 260, top + 60};
    DrawTrainTypeIcon(type, float(x + GetUiOffsetX() + 206), float(top), 1.0f, alpha, clip);
    DrawUiText(LookupTrainTypeTitle(type, g_TrainCatalogue, lang).c_str(), x + 60, top, UI_ALIGN_LEFT, UI_FONT_AUTO,
               alpha, kFullInk);
    DrawUiText(LookupTrainTypeKindName(type, g_TrainCatalogue, lang), x + 60, top + 16, UI_ALIGN_LEFT, UI_FONT_AUTO,
               alpha, kFullLabel);
    const int cars = trains->GetCarCount(slot);
    const int capacity = LookupFormationValue56(type, g_TrainCatalogue, cars);
    // Freight changes only the label: the same load figure is shown as containers or passengers.
    const bool freight = trains->IsSpecialKindType(slot) != 0;
    const bool running = trains->m_byInService[slot] == 1;
    DetailLine(x + 20, top + 36, lang ? "Formation" : "\x95\xd2\x90\xac", Number(cars), alpha);
    DetailLine(x + 20, top + 52, lang ? "Capacity" : "\x92\xe8\x88\xf5", Number(capacity), alpha);
    DetailLine(x + 20, top + 68,
               freight ? (lang ? "Containers" : "\x83R\x83\x93\x83" "e\x83i") : (lang ? "Passengers" : "\x8f\xe6\x8b\x71"),
               running ? Number(trains->GetTrainShortValue(slot)) : std::string("-"), alpha);
    DrawUiText(lang ? "Sales / day" : "\x94\x84\x8f\xe3 / \x93\xfa", x + 20, top + 84, UI_ALIGN_LEFT, UI_FONT_AUTO,
               alpha, kFullLabel);
    DrawUiText(lang ? "Cost / day" : "\x8c\x6f\x94\xef / \x93\xfa", x + 20, top + 100, UI_ALIGN_LEFT, UI_FONT_AUTO,
               alpha, kFullLabel);
    if (running) {
        DrawUiMoney(x + 250, top + 84, trains->m_Runs[slot].revenue, g_iDigitGrouping, alpha, kFullInk);
        DrawUiMoney(x + 250, top + 100, trains->m_Runs[slot].runningCost, g_iDigitGrouping, alpha, kFullInk);
    } else {
        DrawUiText("-", x + 250, top + 84, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullInk);
        DrawUiText("-", x + 250, top + 100, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullInk);
    }
    EndFullWindow(call);
}

void DrawTrainShopWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    // A click on a sorting head sorts the roster before it is listed.
    const int clicked = ClickedShopHead(x, y);
    if (clicked >= 0) SortTrainShopByColumn(clicked);
    // The count is clamped before scrolling and listing, since it bounds the index into
    // g_TrainRoster.
    const int count = std::clamp<int>(g_TrainRosterCount, 0, TRAIN_ROSTER_MAX);
    const int scroll = ClampPartScroll_875(count);
    DrawUiPartPlaced(SCROLL_TRAIN_TYPES, alpha);
    const int lang = Language();
    const int offset = GetUiOffsetX();
    // Column heads, the sorting one marked, then one 22-pixel row per type
    // in roster order.
    const char* heads[2][5] = {{"\x8e\xd4\x97\xbc", "\x91\xac\x93x", "\x83\x81\x81\x5b\x83\x4a\x81\x5b",
                                "\x95\xd2\x90\xac", "\x89\xbf\x8ai"},
                               {"Train", "Speed", "Maker", "Cars", "Price"}};
    for (int c = 0; c < 5; ++c) {
        // The column index is compared with the mode itself, so the mark sits on the right head
        // only while the three modes have the values 0, 1 and 2 in column order.
        const bool sorting = c < kShopSortColumns && c == g_iTrainShopSortMode;
        DrawUiText(heads[lang][c], x + kShopColumns[c].x, y + kShopHeadY, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   sorting ? 0xC07000 : kFullLabel);
    }
    const int listTop = y + 52;
    for (int row = 0; row < TRAIN_TYPE_VISIBLE_ROWS && scroll + row < count; ++row) {
        const int type = g_TrainRoster[scroll + row];
        const int ry = listTop + row * 22;
        if (type == g_iShopTrainType)
            DrawFilledRectUi(x + 20, ry - 2, x + call.width - 40, ry + 19, 0xFFE478, alpha / 2);
        const RECT clip{x + offset + 20, ry - 2, x + offset + 56, ry + 20};
        DrawTrainTypeIcon(type, float(x + offset + 22), float(ry - 4), 0.5f, alpha, clip);
        DrawUiText(LookupTrainTypeTitle(type, g_TrainCatalogue, lang).c_str(), x + kShopColumns[0].x, ry + 4,
                   UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
        char speed[16];
        // An unknown speed of -1 is raised to 0 and prints as 000; a speed of 95 prints as
        // 095km/h.
        std::snprintf(speed, sizeof speed, "%03d", std::max(0, LookupTrainTypeSpeed(type, g_TrainCatalogue)));
        DrawUiText((std::string(speed) + "km/h").c_str(), x + kShopColumns[1].x, ry + 4, UI_ALIGN_LEFT,
                   UI_FONT_AUTO, alpha, kFullInk);
        const char* company = LookupTrainTypeCompanyName(type, g_TrainCatalogue, lang);
        DrawUiText(*company ? company : "-", x + kShopColumns[2].x, ry + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   kFullInk);
        const int maxCars = LookupTypeTableValue(type, g_TrainCatalogue);
        char cars[24];
        std::snprintf(cars, sizeof cars, "%d-%d", LookupTrainTypeMinCars(type, g_TrainCatalogue), maxCars);
        DrawUiText(cars, x + kShopColumns[3].x, ry + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
        // The price is for the longest formation, the upper number of the car range, and ends at
        // the right edge of its column.
        DrawUiMoney(x + kShopColumns[4].x + kShopColumns[4].width, ry + 4,
                    LookupFormationValue112(type, g_TrainCatalogue, maxCars), g_iDigitGrouping, alpha, kFullInk);
    }
    if (count == 0)
        DrawUiText("-", x + 60, listTop + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    // The selected type: picture, banner, kind, class, company and the
    // capacity of its longest formation.
    const int type = g_iShopTrainType;
    const int bottom = listTop + TRAIN_TYPE_VISIBLE_ROWS * 22 + 6;
    const RECT pictureClip{x + offset + 20, bottom, x + offset + 200, bottom + 60};
    DrawTrainTypeImage(type, float(x + offset + 20), float(bottom), 0.5f, alpha, pictureClip);
    const RECT bannerClip{x + offset + 210, bottom, x + offset + 530, bottom + 24};
    DrawTrainTypeBanner(type, float(x + offset + 210), float(bottom), 0.5f, alpha, bannerClip);
    const char* kind = LookupTrainTypeKindName(type, g_TrainCatalogue, lang);
    const char* company = LookupTrainTypeCompanyName(type, g_TrainCatalogue, lang);
    DrawUiText(*kind ? kind : "-", x + 210, bottom + 30, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    DrawUiText(*company ? company : "-", x + 210, bottom + 46, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    const int kindNumber = LookupTrainTypeKind(type, g_TrainCatalogue);
    // The freight test comes first; then -1, an unknown type, gives a dash and all other kinds
    // count as passenger.
    DrawUiText(kindNumber == TRAIN_FREIGHT_CATEGORY_A || kindNumber == TRAIN_FREIGHT_CATEGORY_B
                   ? (lang ? "Freight" : "\x89\xdd\x95\xa8")
                   : kindNumber < 0 ? "-" : (lang ? "Passenger" : "\x97\xb7\x8b\x71"),
               x + 400, bottom + 30, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    DrawUiText(lang ? "Capacity" : "\x92\xe8\x88\xf5", x + 400, bottom + 46, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
               kFullLabel);
    const int capacity = LookupFormationValue56(type, g_TrainCatalogue, LookupTypeTableValue(type, g_TrainCatalogue));
    DrawUiText(Number(capacity).c_str(), x + 520, bottom + 46, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullInk);
    EndFullWindow(call);
}

void DrawFormationPicker(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    const int type = g_iShopTrainType;
    // An unknown type answers -1 for both ends: least becomes 1, most stays -1, the loop draws no
    // row and the height falls to 23.
    const int least = std::max(1, LookupTrainTypeMinCars(type, g_TrainCatalogue));
    const int most = LookupTypeTableValue(type, g_TrainCatalogue);
    WindowRecord& w = g_WindowTable[id];
    // One 20-pixel row per car count plus 3 pixels of border: 2 to 6 cars gives 20 * 4 + 23 = 103,
    // room for five rows.
    w.m_iHeight = 20 * std::max(0, most - least) + 23;
    DrawPickerBox(call.id, x, y, w.m_iWidth, w.m_iHeight, alpha);
    // Each picker owns a run of seven parts, 1072..1078 or 1079..1085, which is why the loop stops
    // after seven rows.
    const int first = id == 98 ? 1072 : 1079;
    for (int cars = least, row = 0; cars <= most && row < 7; ++cars, ++row) {
        // The row parts are rewritten on each draw, since their number and marking depend on the
        // selected type and count. Label -1 keeps DrawUiPart from adding a label; the car count is
        // drawn over the part instead.
        UiPart& p = g_UiParts[first + row];
        p.m_iY = 2 + row * 20;
        p.m_iHeight = 19;
        p.m_cLabel = -1;
        p.m_cState = cars == g_iPickedCars ? 1 : 0;
        DrawUiPartPlaced(first + row, alpha);
        DrawUiInteger(x + w.m_iWidth - 8, y + 2 + row * 20 + 5, cars, 0, UI_ALIGN_RIGHT, alpha, kFullInk);
    }
    // Comes last so that the balloons lie over the rows and find this frame's part rectangles.
    DrawGuideBalloons(id);
}

void RegisterTrainWindows()
{
    // The first argument is a routine number and not a window number: 2 serves all of windows
    // 2..61, 16 the roster in window 80 and 22 the shop in window 86.
    SetWindowRoutine(2, TrainWindowRoutine);
    SetWindowRoutine(16, DrawTrainRosterWindow);
    SetWindowRoutine(22, DrawTrainShopWindow);
    SetWindowRoutine(32, DrawFormationPicker);
    SetWindowRoutine(33, DrawFormationPicker);
}
