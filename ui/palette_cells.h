// The cells of the construction palettes (windows 81, 82): a palette entry
// (category x 32 + item of the palette table) drawn as a grid cell or as a
// list row, with the preview of what it builds.
#pragma once

constexpr int PALETTE_CATEGORIES = 6;
constexpr int PALETTE_ITEMS = 32;

// The kind of an entry (a structure code 0..44, a track family 45..55, 56 a
// piece group, 57 and above a station style); -1 for an empty entry.
int GetPaletteEntryKind(int entry);
int GetPaletteCategoryCount(int category);

// A grid cell: a hatched panel at UI part `part`'s place and the entry's
// preview clipped to the part's box.
void DrawPaletteCell(int part, int entry, int variant, int alpha);
// A list row: outline, highlight while the part's look state is 1, the
// preview at half or quarter scale, the price and the quantity.
void DrawPaletteListCell(int part, int entry, int variant, int alpha);
// The same with variant 0.
void DrawPaletteCellPlain(int part, int entry, int alpha);
void DrawPaletteListCellPlain(int part, int entry, int alpha);
