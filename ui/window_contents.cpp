/*
 * Turns a window id into a drawing call in two steps: a fixed table gives the id's routine number,
 * and a second table, filled at start, gives the function for that number. RegisterWindowRoutines
 * fills the second table and hands DrawWindowContents to the window control as a hook, so it has
 * to run before windows can show their contents. While a number has no function registered, its
 * entry is null and its windows draw nothing.
 */
#include "ui/window_contents.h"

#include "core/options.h"
#include "ui/full_windows.h"
#include "ui/ui_draw.h"
#include "ui/title_card.h"
#include "ui/window_control.h"
#include "ui/window_routines.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"

namespace {

// Routine number of each window id.
constexpr uint8_t kRoutineOfId[WINDOW_COUNT] = {
    0,                                                   // 0 screen layer
    1,                                                   // 1 HUD
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  // 2..61 train windows
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
    2,  2,  2,  2,  2,  2,  2,  2,
    3,  4,  5,  6,  7,  8,  9,                           // 62..68
    43, 43, 43, 43, 43,                                  // 69..73
    10, 11, 12, 13,                                      // 74..77
    14, 15, 16, 17, 18, 19, 20, 21,                      // 78..85 drop-downs
    22, 23, 24, 25, 26, 27,                              // 86..91
    43, 43,                                              // 92, 93
    28, 29, 30, 31, 32, 33, 34, 35,                      // 94..101
    43, 36, 37, 43, 38, 39, 40, 41, 42,                  // 102..110
};

WindowRoutine g_Routines[WINDOW_ROUTINE_COUNT] = {};

}  // namespace

int WindowRoutineOf(int id)
{
    return (id >= 0 && id < WINDOW_COUNT) ? kRoutineOfId[id] : WINDOW_ROUTINE_NONE;
}

void SetWindowRoutine(int routine, WindowRoutine fn)
{
    // Number 43 is refused so that its entry stays null; DrawWindowContents relies on that to draw
    // nothing for ids such as 102 and 105.
    if (routine >= 0 && routine < WINDOW_ROUTINE_COUNT && routine != WINDOW_ROUTINE_NONE)
        g_Routines[routine] = fn;
}

WindowRoutine GetWindowRoutine(int routine)
{
    return (routine >= 0 && routine < WINDOW_ROUTINE_COUNT) ? g_Routines[routine] : nullptr;
}

void DrawWindowContents(int id, int x, int y, int alpha, float scale)
{
    // The digit grouping is refreshed before the id is checked, so this happens even for a window
    // that draws nothing. A setting other than 3 counts as 4.
    const int grouping = g_OptionBlock[UI_OPT_DIGIT_GROUPING].second;
    g_iDigitGrouping = grouping == 3 ? 3 : 4;
    if (id < 0 || id >= WINDOW_COUNT)
        return;
    const WindowRoutine routine = g_Routines[kRoutineOfId[id]];
    if (!routine)
        return;
    const WindowRecord& w = g_WindowTable[id];
    routine(WindowDrawCall{id, x, y, alpha, scale, w.m_iWidth, w.m_iHeight});
}

void RegisterWindowRoutines()
{
    SetWindowRoutine(0, DrawScreenLayer);
    SetWindowRoutine(1, DrawHudBar);
    SetWindowRoutine(3, DrawReportWindow);
    // Ids 62 and 63 have their own numbers but share one function, as do ids 106 and 109 with
    // routines 38 and 41; the id in WindowDrawCall tells the function which window it is drawing.
    SetWindowRoutine(4, DrawReportWindow);
    SetWindowRoutine(5, DrawOverviewWindow);
    SetWindowRoutine(6, DrawCameraWindow);
    SetWindowRoutine(7, DrawPaletteWindow);
    SetWindowRoutine(8, DrawCalendarWindow);
    SetWindowRoutine(9, DrawCompassWindow);
    SetWindowRoutine(10, DrawMonitorWindow);
    SetWindowRoutine(37, DrawAdvisorWindow);
    SetWindowRoutine(38, DrawEventCard);
    SetWindowRoutine(39, DrawLogoWindow);
    SetWindowRoutine(41, DrawEventCard);
    SetWindowRoutine(42, DrawTitleCard);
    RegisterFullGameWindows();
    GetWindowControlHooks().drawWindowContents = DrawWindowContents;
}
