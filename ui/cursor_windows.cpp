// The windows of the map cell under the cursor: the property window (75),
// the point setup (76) and the station setup (77) with their choice pop-ups
// (97 and 96).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/message_text.h"
#include "graphics/draw2d.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/cell_queries.h"
#include "world/view_link.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/structure_records.h"
#include "world/world_data_files.h"

// Draws the windows for the map cell under the cursor and the two pop-ups that offer a choice for
// them. The three cell windows call PickWindowCursor first, which stores the cell in globals; they
// then search that cell from layer 15 down for an object, point or station and print what its
// record holds. They write their own size to g_WindowTable before the frame is drawn. The pop-ups
// pick no cell and only read the shared choice variables. RegisterCursorWindows ties the draw
// routines to their slots.
CursorRecord g_WindowCursor{0, 0, 2, 2, CURSOR_FOLLOW_GROUND};
int32_t g_WindowCursorX = 0, g_WindowCursorY = 0, g_WindowCursorLevel = 2;
int32_t g_iStationChoiceColumn = 0;
int32_t g_iStationChoiceValue = 0;
int32_t g_iPointChoice = 0;

namespace {

constexpr int kRowHeight = 17;
constexpr int kPointRows = 12;    // visible rows of the point setup
constexpr int kStationRows = 12;  // and of the station setup
// Folds g_iLanguage to 0 or 1, so that it can index the two-column text tables whatever value the
// setting holds.
int Language() { return g_iLanguage == 1 ? 1 : 0; }

// The owner classes of a cell's object and their colours.
enum OwnerClass { OWNER_OWN, OWNER_OTHER_COMPANY, OWNER_NONE };
// Indexed by OwnerClass, as is kOwnerText below; a change to the enum order has to be made in both
// tables.
constexpr DWORD kOwnerColour[3] = {0x7CE07C, 0xFF9944, 0xE8F0FF};
constexpr const char* kOwnerText[3][2] = {{"\x8e\xa9\x8e\xd0", "Own"},
                                          {"\x91\xbc\x8e\xd0", "Other Company"},
                                          {"\x82\xbb\x82\xcc\x91\xbc", "Other"}};

// The topmost object on the cursor cell: code, subtype, layer (0 when none).
int TopObjectAt(int x, int y, int* subtype, int* layer)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells) return CELL_EMPTY;
    for (int l = 15; l >= 0; --l) {
        // ResolveCellAnchor takes these by address, so it gets copies; the scan position and the
        // layer reported to the caller stay those of the cell asked for.
        int al = l, ay = y, ax = x;
        const BYTE* anchor = ResolveCellAnchor(&al, &ay, &ax, map);
        if (!anchor || anchor[0] == CELL_EMPTY) continue;
        *subtype = anchor[1];
        *layer = l;
        return anchor[0];
    }
    // Here and on the early exit for a missing map, subtype and layer are left unwritten, so the
    // caller has to set them beforehand.
    return CELL_EMPTY;
}

void Row(const char* label, int x, int y, int alpha)
{
    DrawUiText(label, x, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, 0xA8B8D0);
}

}  // namespace

// Looks for the first g_ItemTable entry with this code and subtype and copies its name in the
// current language to the buffer. Use the returned pointer, not the buffer: when no name is found
// the result is a constant "-" and the buffer stays unwritten.
const char* StructureItemName(int code, int subtype, char* buffer, int size)
{
    for (const ItemRecord& item : g_ItemTable) {
        if (item.code != code || item.subtype != subtype) continue;
        const char* name = Language() ? item.nameE : item.nameJ;
        // The length is bounded and then passed to %.*s, so the print does not rely on a closing
        // zero.
        const size_t n = strnlen(name, sizeof item.nameJ);
        if (n == 0) break;
        std::snprintf(buffer, size, "%.*s", int(n), name);
        return buffer;
    }
    return "-";
}

// Blocks are 32 cells wide: the letter comes from a, the digit from b. Cell (40, 70) gives 40 / 32
// = 1 and 70 / 32 = 2, so "B3 (040,070)". The block digit stays within 1 to 9 while b is 0 to 287.
void FormatCellPosition(int a, int b, char* out, int size)
{
    std::snprintf(out, size, "%c%c (%03d,%03d)", 'A' + a / 32, '1' + b / 32, a, b);
}

void FormatBlockName(int a, int b, char* out, int size) { std::snprintf(out, size, "%c%c", 'A' + a / 32, '1' + b / 32); }

// Stores the cell in the globals even when it returns false, so callers that need a real hit must
// test the result and not the coordinates.
bool PickWindowCursor()
{
    int x = 0, y = 0, level = 2;
    PickCursorCell(&g_WindowCursor, &x, &y, &level);
    g_WindowCursorX = x;
    g_WindowCursorY = y;
    g_WindowCursorLevel = level;
    int vx = 0, vy = 0;
    const WorldViewLink& link = GetWorldViewLink();
    // The result comes from the world view, not from PickCursorCell: an unset pickedCell hook
    // counts as no cell, and the position it reports in vx and vy is dropped.
    return link.pickedCell && link.pickedCell(&vx, &vy);
}

void DrawPropertyWindow(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    WindowRecord& w = g_WindowTable[id];
    w.m_iWidth = 258;
    w.m_iHeight = 93;
    const WindowDrawCall sized{id, x, y, alpha, call.scale, w.m_iWidth, w.m_iHeight};
    BeginFullWindow(sized);
    const bool picked = PickWindowCursor();
    const int a = g_WindowCursorX, b = g_WindowCursorY;
    int subtype = 0, layer = 0;
    const int code = picked ? TopObjectAt(a, b, &subtype, &layer) : CELL_EMPTY;
    const CellStructureRecord* record = picked ? GetStructureRecord(a, b) : nullptr;
    // Guards the figures and the owner test below: record may be null, and record->level is read
    // only when this is true.
    const bool priced = record && record->tracked && code != CELL_EMPTY;
    // A tracked structure that is not marked on the map is shown as another company's, while an
    // object without a tracked record falls in the third class.
    const int owner = !priced                                                ? OWNER_NONE
                      : IsMarkedStructureCell(g_pCellMap, a, b, record->level) ? OWNER_OWN
                                                                             : OWNER_OTHER_COMPANY;
    const int lang = Language();
    char name[40];
    DrawFilledRectUi(x + 8, y + 24, x + 14, y + 30, kOwnerColour[owner], alpha);
    DrawUiText(picked && code != CELL_EMPTY ? kOwnerText[owner][lang] : "-", x + 20, y + 22, UI_ALIGN_LEFT,
               UI_FONT_AUTO, alpha, kOwnerColour[owner]);
    DrawUiText(picked && code != CELL_EMPTY ? StructureItemName(code, subtype, name, sizeof name) : "-", x + 110, y + 22,
               UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
    const char* labels[3][2] = {{"\x94\x84\x8f\xe3", "Sales"},
                                {"\x8e\xfb\x89\x76\x90\xab", "Profit"},
                                {"\x89\xbf\x92\x6c", "Value"}};
    const int64_t figures[3] = {priced ? GetStructureRevenue(a, b) : 0, priced ? GetStructureProfit(a, b) : 0,
                                priced ? GetStructureValue(a, b) : 0};
    // Sales and profit side by side, the value below them.
    const int rowX[3] = {x + 8, x + 134, x + 8}, rowY[3] = {y + 38, y + 38, y + 54};
    for (int i = 0; i < 3; ++i) {
        Row(labels[i][lang], rowX[i], rowY[i], alpha);
        // Figures are right-aligned 116 pixels after the start of their label: the left column
        // ends at x + 124, the right one at x + 250, 8 pixels inside the 258 wide window.
        const int right = rowX[i] + 116;
        // A structure that earned nothing shows its 0, while a cell without figures shows a dash.
        if (priced)
            DrawUiMoney(right, rowY[i], figures[i], g_iDigitGrouping, alpha, kFullPale);
        else
            DrawUiText("-", right, rowY[i], UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullPale);
    }
    char position[32];
    if (picked) {
        FormatCellPosition(a, b, position, sizeof position);
        char height[16];
        std::snprintf(height, sizeof height, "H%02d", GetLandGroundLevel(a, b));
        DrawUiText(position, x + 8, y + 74, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
        DrawUiText(height, x + 134, y + 74, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
    } else {
        DrawUiText("-", x + 8, y + 74, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
    }
    EndFullWindow(sized);
}

void DrawPointSetupWindow(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    WindowRecord& w = g_WindowTable[id];
    w.m_iWidth = 147;
    w.m_iHeight = 24 + kRowHeight * kPointRows + 24;
    const WindowDrawCall sized{id, x, y, alpha, call.scale, w.m_iWidth, w.m_iHeight};
    PickWindowCursor();
    PointRecord* point = nullptr;
    int layer = 0;
    // Stops at the first layer with a point, so of several points stacked on a cell the highest is
    // shown.
    for (int l = 15; l >= 0 && !point; --l)
        if ((point = FindPointRecord(g_PointTable, g_WindowCursorX, g_WindowCursorY, l))) layer = l;
    (void)layer;
    if (!point) {
        // The point is gone: the window closes itself.
        SetWindowOpen(id, 0, nullptr);
    }
    // Drawing goes on even after the close request above, so the code below has to cope with a
    // null point; its rows then show dashes.
    BeginFullWindow(sized);
    const int scroll = ClampPartScroll_216(kPointRows);
    DrawUiPartPlaced(SCROLL_POINT_TRAINS, alpha);
    const int lang = Language();
    // The setting of each train at the current game hour: thrown to the
    // branch when its minute bit is set.
    for (int row = 0; row < kPointRows; ++row) {
        // scroll counts trains: with scroll 5 the first row is slot 5, labelled "#06", as slots
        // count from 0 and labels from 1.
        const int slot = scroll + row;
        if (slot >= POINT_TRAINS) break;
        const int ry = y + 24 + row * kRowHeight;
        char number[16];
        std::snprintf(number, sizeof number, "#%02d", slot + 1);
        DrawUiText(number, x + 8, ry + 3, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
        if (!point) {
            DrawUiText("-", x + 60, ry + 3, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
            continue;
        }
        const int hour = std::clamp<int>(g_Calendar.hour, 0, 23);
        bool branch = false;
        // One set minute is enough to mark the whole hour: a train with only minute 45 of hour 8
        // set shows the branch setting from 8:00 on. The loop ends at the first hit.
        for (int minute = 0; minute < 60 && !branch; ++minute)
            branch = TestPointMinute(slot, minute, hour, point) != 0;
        // Labels 3 and 4 of window 76 are the same two that DrawPointChoicePopup offers as rows 0
        // and 1.
        DrawUiText(GetWindowLabelIn(76, branch ? 4 : 3, lang), x + 60, ry + 3, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   branch ? 0xFFE478 : kFullPale);
    }
    EndFullWindow(sized);
}

void DrawStationSetupWindow(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    // The station has to be known before the frame is drawn, because its track count sets the
    // width.
    PickWindowCursor();
    StationRecord* station = nullptr;
    for (int l = 15; l >= 0 && !station; --l)
        station = FindStation(g_StationTable, g_WindowCursorX, g_WindowCursorY, l);
    const int index = station ? GetStationIndex(g_StationTable, station) : -1;
    const TimetableRecord* timetable = index >= 0 ? GetTimetableRecord(g_StationTimetables, index) : nullptr;
    // Bounds both the window width and the track index into timetable->minutes, and leaves one
    // column when there is no station.
    const int tracks = station ? std::clamp(station->tracks, 1, TIMETABLE_TRACKS) : 1;
    WindowRecord& w = g_WindowTable[id];
    // Three tracks give 70 + 138 + 30 = 238 pixels.
    w.m_iWidth = 70 + 46 * tracks + 30;
    w.m_iHeight = 44 + kRowHeight * kStationRows + 24;
    const WindowDrawCall sized{id, x, y, alpha, call.scale, w.m_iWidth, w.m_iHeight};
    BeginFullWindow(sized);
    DrawUiText(station ? station->name : "-", x + 8, y + 22, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
    for (int t = 0; t < tracks; ++t) {
        char head[16];
        std::snprintf(head, sizeof head, "%d", t + 1);
        DrawUiText(head, x + 70 + t * 46 + 16, y + 36, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, 0xA8B8D0);
    }
    const int scroll = ClampPartScroll_248(tracks, kStationRows);
    DrawUiPartPlaced(SCROLL_STATION_TRAINS, alpha);
    for (int row = 0; row < kStationRows; ++row) {
        // The row count may run to TIMETABLE_TRAINS for each track, so the remainder brings the
        // slot back into the table: row TIMETABLE_TRAINS + 2 is slot 2, labelled "#03".
        const int slot = (scroll + row) % TIMETABLE_TRAINS;
        if (scroll + row >= TIMETABLE_TRAINS * std::max(1, tracks)) break;
        const int ry = y + 50 + row * kRowHeight;
        char number[16];
        std::snprintf(number, sizeof number, "#%02d", slot + 1);
        DrawUiText(number, x + 8, ry + 3, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
        for (int t = 0; t < tracks; ++t) {
            const int cx = x + 70 + t * 46;
            if (!timetable) {
                DrawUiText("-", cx + 8, ry + 3, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullPale);
                continue;
            }
            bool stops = false;
            // A single byte that is not zero in the train's minute map for this track is enough
            // for the "P" mark.
            for (int m = 0; m < MINUTE_MAP_BYTES && !stops; ++m) stops = timetable->minutes[t][slot][m] != 0;
            // Takes the track counted from 1, unlike the minutes array above, which counts from 0.
            const bool holds = TestTimetableCondition(t + 1, timetable, slot, TT_DEPARTURE) != 0;
            DrawUiText(stops ? "P" : "-", cx + 8, ry + 3, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                       stops ? 0x7CE07C : kFullPale);
            DrawUiText(holds ? "H" : "-", cx + 26, ry + 3, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                       holds ? 0xFFE478 : kFullPale);
        }
    }
    EndFullWindow(sized);
}

namespace {

// The choice lists of the station setup's columns: the work kinds, the day
// kinds; other columns choose numbers.
constexpr const char* kWorkKinds[4][2] = {{"\x8d\xec\x8b\xc6\x82\xc8\x82\xb5", "No Work"},
                                          {"\x90\xcf\x82\xdd", "Load"},
                                          {"\x8d\x7e\x82\xeb\x82\xb5", "Unload"},
                                          {"\x90\xcf\x82\xdd\x8d\x7e\x82\xeb\x82\xb5", "Load & Unload"}};
// The row order matters in both lists, because the pop-up highlights the row whose number equals
// g_iStationChoiceValue.
constexpr const char* kDayKinds[3][2] = {{"\x96\x88\x93\xfa", "Every Day"},
                                         {"\x95\xbd\x93\xfa", "Weekday"},
                                         {"\x8b\x78\x93\xfa", "Holiday"}};

}  // namespace

void DrawStationChoicePopup(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    const int lang = Language();
    const int column = g_iStationChoiceColumn;
    int rows = 0;
    char texts[24][24];
    if (column == 1) {
        for (const auto& kind : kWorkKinds) std::snprintf(texts[rows++], 24, "%s", kind[lang]);
    } else if (column == 2) {
        for (const auto& kind : kDayKinds) std::snprintf(texts[rows++], 24, "%s", kind[lang]);
    } else {
        // Minutes in steps of 10 for the interval column, else 0, 1, 2, ...
        const int step = column == 3 ? 10 : 1;
        // Twelve rows: 0 to 110 for column 3, 0 to 11 for the other number columns.
        for (int i = 0; i < 12; ++i) std::snprintf(texts[rows++], 24, "%d", i * step);
    }
    // Without a station under the cursor nothing can be chosen.
    const bool available = g_WindowTable[77].m_iOpen != 0;
    WindowRecord& w = g_WindowTable[id];
    w.m_iWidth = column == 1 || column == 2 ? 110 : 50;
    w.m_iHeight = rows * 18 + 4;
    DrawPickerBox(id, x, y, w.m_iWidth, w.m_iHeight, alpha);
    for (int row = 0; row < rows && row < 24; ++row) {
        // The 24 rows allowed use parts 1046 to 1069, just below 1070, where the parts of
        // DrawPointChoicePopup begin.
        PlacePickerRow(1046 + row, row, 18, w.m_iWidth, row == g_iStationChoiceValue);
        g_UiParts[1046 + row].m_cLabel = -1;
        DrawUiPartPlaced(1046 + row, alpha);
        DrawUiText(available ? texts[row] : "-", x + w.m_iWidth / 2, y + 2 + row * 18 + 4, UI_ALIGN_CENTRE,
                   UI_FONT_AUTO, alpha, kFullInk);
    }
    DrawGuideBalloons(id);
}

void DrawPointChoicePopup(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    // The size is taken from the record as it stands, whereas the station pop-up works out its own
    // from its rows.
    const WindowRecord& w = g_WindowTable[id];
    DrawPickerBox(id, x, y, w.m_iWidth, w.m_iHeight, alpha);
    for (int row = 0; row < 2; ++row) {
        PlacePickerRow(1070 + row, row, 18, w.m_iWidth, row == g_iPointChoice);
        g_UiParts[1070 + row].m_cLabel = -1;
        DrawUiPartPlaced(1070 + row, alpha);
        DrawUiText(GetWindowLabel(76, 3 + row), x + w.m_iWidth / 2, y + 2 + row * 18 + 4, UI_ALIGN_CENTRE,
                   UI_FONT_AUTO, alpha, kFullInk);
    }
    DrawGuideBalloons(id);
}

// The numbers are routine slots, not window ids. The routines learn their id from the call and use
// it to find their window record.
void RegisterCursorWindows()
{
    SetWindowRoutine(11, DrawPropertyWindow);
    SetWindowRoutine(12, DrawPointSetupWindow);
    SetWindowRoutine(13, DrawStationSetupWindow);
    SetWindowRoutine(30, DrawStationChoicePopup);
    SetWindowRoutine(31, DrawPointChoicePopup);
}
