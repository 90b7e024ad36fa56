// The capture and print panels (87 photo, 88 movie, 89 print) with their
// screen thumbnail, and the new-game browser (90).
#include <algorithm>
#include <cstdio>

#include "core/engine.h"
#include "core/message_text.h"
#include "graphics/draw2d.h"
#include "graphics/render_target.h"
#include "graphics/ui_pictures.h"
#include "saveload/file_lists.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/title_card.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"
#include "world/city_statistics.h"

namespace {

// Draws the capture panels and the new-game browser. DrawCaptureWindow serves three windows: it
// shows the last scaled capture and a table of switches chosen by call.id, whose values are fixed
// texts. DrawNewGameWindow lists g_NewGameList with pixel scrolling inside a clip rectangle, then
// resets the clip and draws the population line. RegisterFileWindows ties both to their slots.
int Language() { return g_iLanguage == 1 ? 1 : 0; }
// A null text reads as empty. The pointer belongs to the shared text, so use it only while that
// text lives.
const char* Text(const SharedText& text) { return text ? text->c_str() : ""; }

// Both arrays are indexed by Language(), with the English text at 1.
struct Switch {
    const char* name[2];
    const char* value[2];
};
// The switches of each panel, with the value each shows.
constexpr Switch kPhotoSwitches[] = {
    {{"\x83\x81\x83\x6a\x83\x85\x81\x5b", "Menu"}, {"\x95\x5c\x8e\xa6\x82\xb5\x82\xc8\x82\xa2", "Hide"}},
    {{"\x8c\x60\x8e\xae", "Format"}, {"BMP", "BMP"}},
    {{"\x83\x54\x83\x43\x83\x59", "Size"}, {"1024x768", "1024x768"}},
};
constexpr Switch kMovieSwitches[] = {
    {{"\x83\x81\x83\x6a\x83\x85\x81\x5b", "Menu"}, {"\x95\x5c\x8e\xa6\x82\xb5\x82\xc8\x82\xa2", "Hide"}},
    {{"\x83\x74\x83\x8c\x81\x5b\x83\x80\x83\x8c\x81\x5b\x83\x67", "Frame Rate"}, {"15", "15"}},
    {{"\x90\x46\x90\x94", "Colour Depth"}, {"24bit", "24bit"}},
    {{"\x88\xb3\x8f\x6b", "Compression"}, {"\x82\xc8\x82\xb5", "None"}},
    {{"\x83\x6f\x83\x62\x83\x74\x83\x40", "Buffer Limit"}, {"256MB", "256MB"}},
};
constexpr Switch kPrintSwitches[] = {
    {{"\x83\x81\x83\x6a\x83\x85\x81\x5b", "Menu"}, {"\x95\x5c\x8e\xa6\x82\xb5\x82\xc8\x82\xa2", "Hide"}},
    {{"\x83\x66\x81\x5b\x83\x5e", "Data"}, {"\x88\xf3\x8d\xfc\x82\xb7\x82\xe9", "Print"}},
};

}  // namespace

void DrawCaptureWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    // Added for the copied thumbnail and the outlines, while the texts and filled rectangles get
    // plain x; keep that difference when moving items.
    const int offset = GetUiOffsetX();
    // The screen thumbnail (the last scaled capture) in a 240 x 180 frame.
    const int tx = x + offset + 19, ty = y + 36;
    DrawFilledRectUi(x + 19, ty, x + 19 + 239, ty + 179, 0x000000, alpha);
    // Copied over the black rectangle, which stays visible when there is no capture.
    if (g_pScaledCapture) CopyToScaledTarget(g_pScaledCapture, SIZE{240, 180}, POINT{tx, ty});
    DrawRectOutline(tx - 1, ty - 1, tx + 240, ty + 180, 0x303840, alpha);
    // The photo table is the default, so an id other than 88 or 89 uses it too.
    const Switch* switches = kPhotoSwitches;
    int count = int(std::size(kPhotoSwitches));
    if (call.id == 88) {
        switches = kMovieSwitches;
        count = int(std::size(kMovieSwitches));
    } else if (call.id == 89) {
        switches = kPrintSwitches;
        count = int(std::size(kPrintSwitches));
    }
    const int lang = Language();
    for (int i = 0; i < count; ++i) {
        // Rows are 20 pixels apart: the fifth movie switch is at y + 228 + 80 = y + 308.
        const int ry = y + 228 + i * 20;
        DrawUiText(switches[i].name[lang], x + 24, ry, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
        DrawFilledRectUi(x + 130, ry - 3, x + 254, ry + 13, 0xFFFFFF, alpha);
        DrawRectOutline(x + offset + 130, ry - 3, x + offset + 254, ry + 13, 0xA0A8B8, alpha);
        DrawUiText(switches[i].value[lang], x + 248, ry, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullInk);
    }
    EndFullWindow(call);
}

void DrawNewGameWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    constexpr int kRow = NEW_GAME_LIST_ROW_HEIGHT, kAreaTop = 36, kAreaHeight = 384;
    const int count = g_NewGameList.GetCount();
    const int scroll = ClampPartScroll_916(g_nNewGameListHeight);
    DrawUiPartPlaced(SCROLL_NEW_GAMES, alpha);
    const int lang = Language();
    // The rows, clipped to the list area.
    SetUiClipRect(x + GetUiOffsetX() + 16, y + kAreaTop, call.width - 56, kAreaHeight);
    for (int i = 0; i < count; ++i) {
        // scroll is in pixels here, not rows, so a row may lie partly outside the area.
        const int ry = y + kAreaTop + i * kRow - scroll;
        // Skips rows wholly outside; a row cut by an edge is still drawn, and the clip rectangle
        // trims it.
        if (ry + kRow <= y + kAreaTop || ry >= y + kAreaTop + kAreaHeight) continue;
        const CSaveFileEntry& entry = GetListEntry(&g_NewGameList, i, 1);
        // The shade follows the entry index and not the screen row, so it moves with the entry
        // while scrolling.
        DrawFilledRectUi(x + 16, ry, x + call.width - 40, ry + kRow - 1, i % 2 ? 0xF8F8F4 : 0xFFFFFF, alpha);
        DrawNewGameThumbnail(i, x + 16, ry, alpha);
        DrawUiText(Text(entry.m_GameName), x + 156, ry + 8, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
        DrawUiText(Text(entry.m_CityName), x + 156, ry + 28, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
        char number[24];
        // A negative scenario number shows as "No.00"; 7 shows as "No.07".
        std::snprintf(number, sizeof number, "No.%02d", std::max(0, entry.m_iScenarioNumber));
        DrawUiText(number, x + call.width - 48, ry + 8, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullLabel);
        DrawUiTextLines(Text(entry.m_Description), x + 156, ry + 50, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                        kFullInk);
    }
    // Must come before the footer, which starts 36 + 384 + 6 = 426 below y, outside the clip area.
    ResetUiClipRect();
    if (count == 0)
        DrawUiText(lang ? "No scenarios" : "-", x + 24, y + kAreaTop + 8, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   kFullInk);
    // Below the list: the population of the city in play.
    const int footY = y + kAreaTop + kAreaHeight + 6;
    DrawUiText(lang ? "Population" : "\x90\x6c\x8c\xfb", x + 24, footY, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
               kFullLabel);
    DrawUiInteger(x + 220, footY, g_CityStatistics.population, 0, UI_ALIGN_RIGHT, alpha, kFullInk);
    EndFullWindow(call);
}

// Slots 23 to 25 share one routine, which tells its windows apart by call.id.
void RegisterFileWindows()
{
    SetWindowRoutine(23, DrawCaptureWindow);
    SetWindowRoutine(24, DrawCaptureWindow);
    SetWindowRoutine(25, DrawCaptureWindow);
    SetWindowRoutine(26, DrawNewGameWindow);
}
