/*
 * Turns a list's length into a scroll range, clamps the thumb part's scroll to it and places the
 * thumb. The public clamps only supply range and track to ClampSpan, which spreads a fixed travel
 * over the range, or ClampStep, which moves a fixed distance per unit. The follow functions first
 * write a scroll that may be out of range and then call the list's clamp, which corrects it and
 * moves the thumb. State is kept in g_UiParts, plus one value per palette tab.
 */
#include "ui/list_scroll.h"

#include <algorithm>

#include "core/options.h"
#include "graphics/ui_tables.h"
#include "sim/train_manager.h"

namespace {

// The option that lays the station setup out per track.
constexpr int kPerTrackTimetableOption = 25;
constexpr int kThumbTop = 54;

// Clamps part `part`'s scroll to 0..last and puts its thumb at
// top + span / last x scroll (top when the range is empty). The thumb
// position is worked out in extended precision and truncated.
int ClampSpan(int part, int last, long double span, int top)
{
    UiPart& p = g_UiParts[part];
    const int s = ClampScrollValue(p.m_iScroll, last);
    p.m_iScroll = s;
    // With span 182, last 10 and scroll 5 the thumb stands at 18.2 * 5 + 54 = 145.
    p.m_iY = last > 0 ? static_cast<int32_t>(span / last * s + top) : top;
    return s;
}

// Clamps to 0..last with the thumb at scroll x step + top.
int ClampStep(int part, int last, long double step, int top)
{
    UiPart& p = g_UiParts[part];
    const int s = ClampScrollValue(p.m_iScroll, last);
    p.m_iScroll = s;
    p.m_iY = static_cast<int32_t>(step * s + top);
    return s;
}

int ClampTab(int part, int last, long double span, int32_t* tabScroll)
{
    // The part is shared by the tabs, so the current tab's value is loaded before the clamp and
    // stored back after it. A null tabScroll leaves the part's own scroll in use.
    if (tabScroll) g_UiParts[part].m_iScroll = *tabScroll;
    const int s = ClampSpan(part, last, span, kThumbTop);
    if (tabScroll) *tabScroll = s;
    return s;
}

int StationListLast(int rows, int visible)
{
    const int mode = g_OptionBlock[kPerTrackTimetableOption].value ? 1 : 0;
    // Mode 1 counts 60 entries per track, mode 0 just 60: 4 rows with 10 visible end at 230 or at
    // 50.
    return 60 * rows + (60 - 60 * rows) * (1 - mode) - visible;
}

// Scrolls `part` so that `entry` stands at row `at` of the visible rows when
// it lies outside rows scroll .. scroll + visible - 1.
void ScrollEntryTo(int part, int entry, int visible, int at)
{
    UiPart& p = g_UiParts[part];
    // The result can be negative or too large near the ends of a list, so a clamp has to follow.
    if (entry < p.m_iScroll || entry >= p.m_iScroll + visible) p.m_iScroll = entry - at;
}

}  // namespace

// The outer max makes a negative last give 0; std::clamp would be undefined with such bounds.
int ClampScrollValue(int s, int last) { return std::max(0, std::min(s, last)); }

int ClampPartScroll_916(int length) { return ClampSpan(SCROLL_NEW_GAMES, length - 384, 327, kThumbTop); }
int ClampPartScroll_937() { return ClampStep(SCROLL_SHORTCUTS, 36, 5.8055553L, kThumbTop); }
int ClampPartScroll_762() { return ClampStep(SCROLL_OPTION_LIST, 24, 9.125L, kThumbTop); }

int ClampPartScroll_739(int count)
{
    const int last = count - ESTATE_VISIBLE_ROWS;
    // With nothing to scroll, the step version multiplies by scroll 0 and leaves the thumb at the
    // top without dividing.
    return last > 0 ? ClampSpan(SCROLL_ESTATE_LIST, last, 182, kThumbTop)
                    : ClampStep(SCROLL_ESTATE_LIST, last, 182, kThumbTop);
}

int ClampPartScroll_731() { return ClampStep(SCROLL_BANK_LIST, 36, 5.5277777L, kThumbTop); }
int ClampPartScroll_705() { return ClampStep(SCROLL_STOCK_LIST, 50, 3.64L, kThumbTop); }

int ClampPartScroll_636(int tabLength, int32_t* tabScroll)
{
    return ClampTab(SCROLL_BUILD_PALETTE, tabLength - 400, 343, tabScroll);
}

int ClampPartScroll_602(int tabLength, int32_t* tabScroll)
{
    return ClampTab(SCROLL_RAIL_PALETTE, tabLength - 320, 279, tabScroll);
}

int ClampPartScroll_419() { return ClampStep(SCROLL_TRAIN_ROSTER, TRAIN_ROSTER_LAST_SCROLL, 23.5L, kThumbTop); }

int ClampPartScroll_875(int count)
{
    const int last = count - TRAIN_TYPE_VISIBLE_ROWS;
    return last > 0 ? ClampSpan(SCROLL_TRAIN_TYPES, last, 273, kThumbTop)
                    : ClampStep(SCROLL_TRAIN_TYPES, last, 273, kThumbTop);
}

int ClampPartScroll_216(int count)
{
    // The travel grows with the visible rows: 10 rows give a last scroll of 50 and a travel of
    // 115, so y runs from 37 to 152.
    return ClampSpan(SCROLL_POINT_TRAINS, 60 - count, 17.0L * count - 55, 37);
}

int ClampPartScroll_248(int rows, int visible)
{
    return ClampSpan(SCROLL_STATION_TRAINS, StationListLast(rows, visible), 17.0L * visible - 55, 56);
}

void ScrollTrainListToSelection(int slot)
{
    if (slot < 0 || slot >= TRAIN_SLOTS) return;
    // The scroll counts rows, so it is multiplied into slots: scroll 2 shows slots 10..39.
    const int first = g_UiParts[SCROLL_TRAIN_ROSTER].m_iScroll * TRAIN_ROSTER_COLUMNS;
    if (slot >= first && slot < first + TRAIN_ROSTER_COLUMNS * TRAIN_ROSTER_VISIBLE_ROWS) return;
    // Puts the slot's row third in view where the range allows: slot 47 is in row 9, wants 7 and
    // gets 6.
    g_UiParts[SCROLL_TRAIN_ROSTER].m_iScroll =
        std::clamp(slot / TRAIN_ROSTER_COLUMNS - 2, 0, TRAIN_ROSTER_LAST_SCROLL);
    ClampPartScroll_419();
}

void SelectTrainEntryInList(int slot, const int32_t* typeIds, int count, int32_t* selection)
{
    if (slot < 0 || slot >= TRAIN_SLOTS || !g_TrainManager || !g_TrainManager->IsSlotValid(slot) || !typeIds)
        return;
    const int type = g_TrainManager->GetSlotTypeId(slot);
    // The first matching type wins. Without a match the selection stays as it was, and the scroll
    // is still clamped.
    for (int row = 0; row < count; ++row) {
        if (typeIds[row] != type) continue;
        if (selection) *selection = row;
        ScrollEntryTo(SCROLL_TRAIN_TYPES, row, TRAIN_TYPE_VISIBLE_ROWS, TRAIN_TYPE_VISIBLE_ROWS / 2);
        break;
    }
    ClampPartScroll_875(count);
}

void ScrollEstateListToEntry(int entry, int count)
{
    ScrollEntryTo(SCROLL_ESTATE_LIST, entry, ESTATE_VISIBLE_ROWS, 5);
    ClampPartScroll_739(count);
}

void ScrollPointListToEntry(int entry, int count)
{
    ScrollEntryTo(SCROLL_POINT_TRAINS, entry, count, count / 2);
    ClampPartScroll_216(count);
}

void ScrollStationListToEntry(int entry, int rows, int visible)
{
    ScrollEntryTo(SCROLL_STATION_TRAINS, entry, visible, visible / 2);
    ClampPartScroll_248(rows, visible);
}
