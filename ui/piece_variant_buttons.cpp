/*
 * Finds how many variants a piece code has, keeps a position and size record per button, and
 * copies those records into the shared UI parts. A layout takes the count first, rebuilds a record
 * that fails its check, then places the matching part. Part numbers are also mapped to dense
 * slots, so the list tables can record which piece and variant a part stands for.
 */
#include "ui/piece_variant_buttons.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/engine.h"
#include "graphics/ui_tables.h"
#include "world/piece_type_table.h"

PieceVariantButton g_PieceVariantButtons[PIECE_VARIANT_CODES][PIECE_VARIANT_BUTTONS];
PieceVariantEntry g_PieceVariantLists[PIECE_VARIANT_LIST_KINDS][PIECE_VARIANT_LIST_ROWS][PIECE_VARIANT_PART_SLOTS];

namespace {

constexpr int kFirstSpecialCode = 45;  // codes from here have fixed counts and 64-pixel buttons

// Variant counts of codes 45..57.
constexpr int kSpecialCounts[] = {12, 8, 8, 8, 3, 8, 2, 2, 2, 4, 4, 16, 4};
static_assert(std::size(kSpecialCounts) == PIECE_VARIANT_CODES - kFirstSpecialCode);

struct PartRange {
    int first, last;
};
constexpr PartRange kVariantParts[] = {{516, 592}, {645, 694}};

bool ButtonValid(const PieceVariantButton& b)
{
    // A zero-filled record fails on inUse, so the first layout of a piece builds its buttons here.
    return b.inUse == 1 && std::abs(b.x) <= 1400 && std::abs(b.y) <= 1400 && std::abs(b.a) <= 400 &&
           std::abs(b.b) <= 400 && std::abs(int(b.flags[0])) <= 3;
}

void ResetButton(PieceVariantButton& b, int piece, int i, int startX, int top)
{
    b = PieceVariantButton{};
    b.inUse = 1;
    b.x = startX + 20 * i;
    // For i = 7 the button starts at startX + 140 and top + 20 + 100 = top + 120.
    b.y = top + (i / 5) * 20 + 100;
    if (piece >= kFirstSpecialCode) {
        b.width = b.height = 64;
    } else {
        b.width = GetPieceSpriteWidth(g_PieceTypeTable, piece, i, 0);
        b.height = GetPieceSpriteHeight(g_PieceTypeTable, piece, i, 0);
    }
    b.rect[0] = 16;
    b.rect[1] = 120;
    b.rect[2] = b.width;
    b.rect[3] = b.height;
}

}  // namespace

int GetPieceVariantCount(int piece)
{
    if (piece >= 0 && piece < kFirstSpecialCode)
        return g_PieceTypeTable ? g_PieceTypeTable->GetTypeCount(piece) : 0;
    if (piece >= kFirstSpecialCode && piece < PIECE_VARIANT_CODES)
        return kSpecialCounts[piece - kFirstSpecialCode];
    return 0;
}

int PieceVariantPartSlot(int part)
{
    int base = 0;
    for (const PartRange& r : kVariantParts) {
        if (part >= r.first && part <= r.last)
            return base + part - r.first;
        // Slots run on across the ranges: the first fills 0..76, so part 645 gets slot 77 and part
        // 694 gets 126.
        base += r.last - r.first + 1;
    }
    return -1;
}

int LayoutPieceVariantButtons(int piece, int kind, int row, int firstPart, int top)
{
    const int count = GetPieceVariantCount(piece);
    // A code outside the table has count 0 and leaves here, before `piece` is used as an index.
    if (count < 1)
        return count;
    // Read before the loop, because placing the first button overwrites this x.
    const int startX = firstPart >= 0 && firstPart < UI_PART_COUNT ? g_UiParts[firstPart].m_iX : 0;
    const bool listed = kind >= 0 && kind < PIECE_VARIANT_LIST_KINDS && row >= 0 && row < PIECE_VARIANT_LIST_ROWS;
    for (int i = 0; i < std::min(count, PIECE_VARIANT_BUTTONS); ++i) {
        PieceVariantButton& b = g_PieceVariantButtons[piece][i];
        if (!ButtonValid(b))
            ResetButton(b, piece, i, startX, top);
        const int slot = PieceVariantPartSlot(firstPart + i);
        if (slot < 0)
            continue;
        UiPart& p = g_UiParts[firstPart + i];
        p.m_iX = b.x + b.a / 2;
        p.m_iY = b.y + b.b / 2;
        p.m_iWidth = b.width / 2;
        p.m_iHeight = b.height / 2;
        p.m_cFlags = 2;
        if (listed)
            g_PieceVariantLists[kind][row][slot] = {static_cast<int16_t>(piece), static_cast<int16_t>(i)};
    }
    return count;
}
