// The built-in contents of the in-game window tables: the 111 window
// templates, the 1,343 UI part rows, the label texts of every window in both
// languages and the twelve frame colour records. The records themselves
// (g_WindowTable, g_UiParts) live with the drawing layer in
// graphics/ui_tables.h; this file owns what they hold at start and what
// closing a window restores.
//
// Part ids are fixed: the window drawing names its parts by number. Parts
// 0..1216 are the ones the part-range search of a window sees; 1217..1342
// are the shared frame pieces and digit images and the pictures of the
// title card, the event cards and the staff roll, which their drawing
// addresses directly.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/ui_tables.h"

// Highest part id the part-range search of a window can return as its last.
constexpr int UI_PART_RANGE_LAST = 1216;
constexpr int WINDOW_LABEL_SLOTS = 93;
constexpr int FRAME_STYLE_COUNT = 12;

// Default values of the records. InitGameData and a closing window copy the
// animation fields (flags, open, slides, alpha, scale, auto-close, closing)
// back from here.
extern std::array<WindowRecord, WINDOW_COUNT> g_WindowTemplates;

// The built-in UI part rows, ids 0..1342, with the two derived positions
// (parts 215 and 247) already in place.
const UiPart& BuiltInUiPart(int part);

// Puts the built-in window records and UI part rows into g_WindowTable and
// g_UiParts. Runs once at program start, before any window is drawn; the
// window records keep their template values except window 67, whose size
// stays 0 until its drawing sets it.
void InitUiTables();

// Copies the animation fields of the template into the record of `id`.
void CopyWindowTemplateFields(int id);

// Label slot `slot` of window `window` in the language g_iLanguage; an
// empty text for an empty slot or ids out of range (never null).
const char* GetWindowLabel(int window, int slot);
// The same in a given language (0 Japanese, 1 English).
const char* GetWindowLabelIn(int window, int slot, int language);

// One frame colour record: eleven RGB colours (0xRRGGBB).
enum FrameColour : int {
    FRAME_TAB_STATE1 = 0,   // tab fill while the tab's look is 1
    FRAME_TAB_SELECTED,     // tab fill of the selected tab
    FRAME_TAB_EDGE,         // the tab's right edge line
    FRAME_TABLE_ROW_LINE,   // row lines of a table panel
    FRAME_DARK,             // table header, captioned-box edges
    FRAME_MEDIUM,           // table body
    FRAME_PART_OUTLINE,     // outline of a style-6 box
    FRAME_TITLE_LIGHT,      // kept with the record, drawn by nothing
    FRAME_BODY_LIGHT,
    FRAME_SHADOW,
    FRAME_HIGHLIGHT,
    FRAME_COLOUR_COUNT
};
struct FrameColourRecord {
    uint32_t colour[FRAME_COLOUR_COUNT];
};
extern const FrameColourRecord g_FrameColours[FRAME_STYLE_COUNT];
// Record `index`, or record 0 for an index outside 0..11 (a frame style
// read from a saved window table is not trusted).
const FrameColourRecord& FrameColoursOf(int index);

// Month names, index month - 1 (both languages use the same short names).
extern const char* const g_MonthNames[12][2];
