// Scrolling of the full game's list windows: each clamp keeps a list's
// scroll value inside its range and moves the list's scroll thumb. The
// scroll value lives in the thumb part's m_iScroll (rows or pixels), the
// thumb's position in its m_iY (pixels from the window's top); the number in
// each name is the thumb part.
//
// Every clamp answers the clamped scroll value. A list that fits its window
// (an empty range) keeps the scroll at 0 and the thumb at the top of its
// track; no clamp divides by an empty range.
#pragma once

#include <cstdint>

// Thumb part ids of the scrolling lists.
constexpr int SCROLL_POINT_TRAINS = 216;     // window 76
constexpr int SCROLL_STATION_TRAINS = 248;   // window 77
constexpr int SCROLL_TRAIN_ROSTER = 419;     // window 80
constexpr int SCROLL_RAIL_PALETTE = 602;     // window 81
constexpr int SCROLL_BUILD_PALETTE = 636;    // window 82
constexpr int SCROLL_STOCK_LIST = 705;       // window 83, its three tabs
constexpr int SCROLL_BANK_LIST = 731;
constexpr int SCROLL_ESTATE_LIST = 739;
constexpr int SCROLL_OPTION_LIST = 762;      // window 84
constexpr int SCROLL_TRAIN_TYPES = 875;      // window 86
constexpr int SCROLL_NEW_GAMES = 916;        // window 90
constexpr int SCROLL_SHORTCUTS = 937;        // window 91

// The train roster shows 30 of the 60 slots, five to a row.
constexpr int TRAIN_ROSTER_COLUMNS = 5;
constexpr int TRAIN_ROSTER_VISIBLE_ROWS = 6;
constexpr int TRAIN_ROSTER_LAST_SCROLL = 6;
// Visible rows of the train-type list (window 86) and the estate list.
constexpr int TRAIN_TYPE_VISIBLE_ROWS = 11;
constexpr int ESTATE_VISIBLE_ROWS = 13;

// `s` clamped to 0..`last` (0 when `last` is below 0).
int ClampScrollValue(int s, int last);

// New-game list of `length` pixels in a 384-pixel area.
int ClampPartScroll_916(int length);
int ClampPartScroll_937();
int ClampPartScroll_762();
int ClampPartScroll_739(int count);
int ClampPartScroll_731();
int ClampPartScroll_705();
// The construction palettes keep one scroll value per tab: `tabScroll`
// (pixels) is the current tab's, clamped in place and copied into the part.
int ClampPartScroll_636(int tabLength, int32_t* tabScroll);
int ClampPartScroll_602(int tabLength, int32_t* tabScroll);
int ClampPartScroll_419();
int ClampPartScroll_875(int count);
// Point setup: the 60 trains in `count` visible rows.
int ClampPartScroll_216(int count);
// Station setup: `rows` tracks of 60 trains, `visible` rows in view; option 25 picks
// the per-track timetable layout.
int ClampPartScroll_248(int rows, int visible);

// The train roster follows the selected slot when it lies outside the 30
// visible ones (rows slot / 5 - 2, clamped); nothing for a slot outside
// 0..59.
void ScrollTrainListToSelection(int slot);
// The selected slot's train type becomes the selection of the train-type
// list (`typeIds`, `count` entries, `*selection` the chosen row) and the list
// scrolls so that it is visible. Nothing for a slot of 60 or more or a free
// one.
void SelectTrainEntryInList(int slot, const int32_t* typeIds, int count, int32_t* selection);
// Scroll-to-selection of the estate list (the entry becomes the sixth row)
// and of the point and station setup lists (the entry comes to the middle).
void ScrollEstateListToEntry(int entry, int count);
void ScrollPointListToEntry(int entry, int count);
void ScrollStationListToEntry(int entry, int rows, int visible);
