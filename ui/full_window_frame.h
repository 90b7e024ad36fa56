// The frame shared by the full game's windows: framed windows (a frame
// style of 1 and more) get the title bar, body and edges of their style, the
// others a dark panel with a white title bar; both draw the title (label 0),
// the window's box and close button. EndFullWindow shades an inactive window
// and draws the guide balloons.
#pragma once

#include "platform/wintypes.h"
#include "ui/window_contents.h"

constexpr DWORD kFullInk = 0x101820;    // texts on the light body
constexpr DWORD kFullLabel = 0x506070;  // column heads and captions
constexpr DWORD kFullPale = 0xE8F0FF;   // texts on a dark panel

// The first UI part of a window (its box); the close button follows it.
int FirstPartOfWindow(int window);
void BeginFullWindow(const WindowDrawCall& call);
void EndFullWindow(const WindowDrawCall& call);
// The white box of a small picker or pop-up with its outline.
void DrawPickerBox(int window, int x, int y, int width, int height, int alpha);
// The texts of a picker row: part `part` placed at row `row` (`rowHeight`
// pixels, from y 2), highlighted when `current`.
void PlacePickerRow(int part, int row, int rowHeight, int width, bool current);
