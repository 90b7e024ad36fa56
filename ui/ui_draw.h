// Drawing primitives of the in-game windows: texts and text lines, UI parts
// with their styles, looks and hit rectangles, window frames, captioned
// boxes and table panels, the 30-day series reports, numbers, money,
// percentages and dates, the train-slot badge and the guide balloons.
//
// Every x a primitive takes is given without the UI horizontal offset (the
// HUD's slide x, GetUiOffsetX); the primitive adds it. Colours are 0xRRGGBB
// with a separate alpha 0..255. The primitives keep no state between frames
// beyond what they write into the UI part and window records.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// Alignment flags of the texts (bit 0 centre, bit 1 right, bit 2 centre
// vertically, bit 3 bottom).
constexpr int UI_ALIGN_LEFT = 0;
constexpr int UI_ALIGN_CENTRE = 1;
constexpr int UI_ALIGN_RIGHT = 2;

// Font argument of the text primitives: 0 the GDI font, 1 and 2 automatic
// (the bitmap font for a text without double-byte characters, else the GDI
// font), 36 the second GDI font at (x, y) unaligned; any other draws nothing.
constexpr int UI_FONT_GDI = 0;
constexpr int UI_FONT_AUTO = 1;
constexpr int UI_FONT_AUTO2 = 2;
constexpr int UI_FONT_GDI_PLAIN = 36;

// The money digit grouping in use (3 or 4), copied from the option block by
// the window dispatcher before each window.
extern int32_t g_iDigitGrouping;

// What the text primitives hand to the text renderers, after the UI offset
// and the font choice: a seam through which the tests read what a window
// wrote and where. Null (the default) draws through the renderers.
struct UiTextCall {
    std::string text;
    int x, y;       // with the UI offset added
    int flags;
    int slot;       // renderer slot 0..5
    DWORD colour;   // ARGB
};
using UiTextRecorder = void (*)(const UiTextCall& call);
void SetUiTextRecorder(UiTextRecorder recorder);

// The renderer slot the text rule picks for `font` and `text`; -1 when the
// font argument draws nothing.
int UiTextSlot(const char* text, int font);
// The colour a negative value is drawn in, for the integer, money and
// percentage primitives, and for the fixed-point one.
DWORD NegativeColour(DWORD rgb);
DWORD NegativeColourFixed(DWORD rgb);

void DrawUiText(const char* text, int x, int y, int flags, int font, int alpha, DWORD rgb);
// Lines split at line feeds, 16 px apart; at most ten lines, nothing for a
// text of 500 bytes or more.
void DrawUiTextLines(const char* text, int x, int y, int flags, int font, int alpha, DWORD rgb);

// One UI part at window position (wx, wy) plus part position (px, py).
void DrawUiPart(int part, int wx, int wy, int px, int py, int alpha);
void DrawUiPartPlaced(int part, int alpha);
void DrawUiPartShifted(int part, int dx, int dy, int alpha);
void DrawUiPartInWindowShifted(int window, int part, int dx, int dy, int alpha);
void DrawUiPartShiftedPressed(int part, int dx, int dy, int alpha, int pressed);

void DrawWindowFrame(int window, int alpha);
void DrawCaptionedBox(int window, int x, int y, int width, int height, int labelSlot, int alpha, int corners);
void DrawCaptionedBarGraph(int window, int x, int y, int width, int height, int64_t* series, int labelSlot,
                           int alpha, int corners);
void DrawCaptionedBarGraphRange(int window, int x, int y, int width, int height, const int64_t* series,
                                int labelSlot, int alpha, int corners, int64_t minimum, int64_t maximum);
void DrawTablePanel(int window, int x, int y, int width, int rows, int firstLabel, int alpha, int corners);
// Windows 62 and 63: a finance history of 60 signed 64-bit values (entry 0
// today) followed by its running maximum and minimum, which the drawing
// updates; `current` is the figure shown in the title.
constexpr int SERIES_REPORT_POINTS = 60;
void DrawSeriesReport(int window, int x, int y, int width, int height, int64_t* series, int64_t current,
                      int alpha);
// The report's chart with a caller-given caption at (x, y), w x h.
void DrawCaptionedChart(int x, int y, int width, int height, int64_t* series, int64_t current, const char* caption,
                        int alpha);
// The 128 x 128 thumbnail of new-game list entry `index` (an untextured
// quad for an entry without one or an index out of range).
void DrawNewGameThumbnail(int index, int x, int y, int alpha);

// alignment 0 left, 1 centre, 2 right.
void DrawUiDate(int x, int y, int year, int month, int day, int alignment, int alpha, DWORD rgb);
void DrawUiFloat(int x, int y, float value, int alpha, DWORD rgb);
void DrawUiInteger(int x, int y, int64_t value, int width, int flags, int alpha, DWORD rgb);
void DrawUiMoney(int rightX, int y, int64_t value, int grouping, int alpha, DWORD rgb);
void DrawUiPercent(int x, int y, int64_t part, double whole, int alpha, DWORD rgb);

// The texts the number primitives draw, for the windows that measure them.
std::string FormatUiInteger(int64_t value, int width);
std::string FormatUiPercent(int64_t part, double whole);
// Money unit of the language: 1 Japanese, 100 English.
int64_t MoneyUnit(int language);

void DrawTrainSlotBadge(int slot, int window, int dx, int dy, int alpha);

// One guide balloon entry of a window (the guide data owns them).
struct GuideEntry {
    int32_t anchor;      // 0..3 window corners, 4 and above a part id
    int32_t page;        // 0: every page
    int32_t colourFlag;  // 1: the red balloon
    int32_t x, y;        // balloon position relative to the anchor
    const char* text[2];
};
constexpr int GUIDE_ENTRIES_PER_WINDOW = 96;
constexpr int GUIDE_FIRST_PART = 1106;
// The window whose guide is shown (-1 none) and its page; set by the shell
// on a help request.
extern int32_t g_GuideWindow;
extern int32_t g_GuidePage;
// The entries of a window: count written, up to GUIDE_ENTRIES_PER_WINDOW.
// Set by the guide data's owner; null: no guide data.
using GuideEntrySource = int (*)(int window, GuideEntry* out, int capacity);
extern GuideEntrySource g_pfnGuideEntries;
// The program's entry source: the used records of the window in the guide
// data (g_GuideData), in their order, with the text pairs they name in the
// guide texts; a record naming a text outside the table, or a part anchor
// below part 4, is left out. Set as g_pfnGuideEntries where the game data
// is loaded.
int GuideEntriesFromData(int window, GuideEntry* out, int capacity);
void DrawGuideBalloons(int window);
