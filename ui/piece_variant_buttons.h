// The variant buttons of the construction palette: for each structure piece
// code up to 32 button records (position, offset, size, flags, picture
// rectangle), validated and laid out into the palette's UI parts, and per
// palette list (kind 0 or 1) and row the piece variant that each of those
// parts stands for. The construction windows own these tables.
#pragma once

#include <cstdint>

constexpr int PIECE_VARIANT_CODES = 58;    // piece codes 0..57 have variants
constexpr int PIECE_VARIANT_BUTTONS = 32;  // buttons per piece code
constexpr int PIECE_VARIANT_LIST_KINDS = 2;
constexpr int PIECE_VARIANT_LIST_ROWS = 16;
// The UI parts that show variant buttons: 516..592, then 645..694.
constexpr int PIECE_VARIANT_PART_SLOTS = 77 + 50;

// One variant button: in use (1), position, offset a and b, size, nine
// signed flag bytes (the first one at most 3 in magnitude) and the picture
// rectangle (x, y, width, height).
struct PieceVariantButton {
    uint8_t inUse;
    uint8_t pad0[3];
    int32_t x, y;
    int32_t a, b;
    int32_t width, height;
    int8_t flags[9];
    uint8_t pad1[3];
    int32_t rect[4];
};
static_assert(sizeof(PieceVariantButton) == 56);

// The piece variant a palette part stands for; (0, 0) until a layout
// records one.
struct PieceVariantEntry {
    int16_t piece;
    int16_t variant;
};
static_assert(sizeof(PieceVariantEntry) == 4);

extern PieceVariantButton g_PieceVariantButtons[PIECE_VARIANT_CODES][PIECE_VARIANT_BUTTONS];
extern PieceVariantEntry g_PieceVariantLists[PIECE_VARIANT_LIST_KINDS][PIECE_VARIANT_LIST_ROWS]
                                            [PIECE_VARIANT_PART_SLOTS];

// Number of variants of a piece code: the piece-type table's count below
// 45; 45 -> 12; 46, 47, 48, 50 -> 8; 49 -> 3; 51..53 -> 2; 54, 55, 57 -> 4;
// 56 -> 16; 0 for any other code.
int GetPieceVariantCount(int piece);

// Lays out the variant buttons of `piece`: each button record of variant
// i < min(count, 32) that is out of range is reset to its start position
// (the first part's x + 20 i, top + (i / 5) x 20 + 100); UI part
// firstPart + i, when it is one of the palette's variant parts, takes the
// button's position plus half its offset and half its size, type 2, and is
// recorded as (piece, i) in list `kind`, row `row` (kinds and rows outside
// the tables record nothing). Returns the number of variants.
int LayoutPieceVariantButtons(int piece, int kind, int row, int firstPart, int top);

// Slot of a UI part in a variant list, -1 for a part that shows no variant.
int PieceVariantPartSlot(int part);
