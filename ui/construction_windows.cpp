// The construction palettes of the full game: the rail palette (81) and the
// building and removal palette (82), and their cells, which show the
// preview of a palette entry drawn from the map's own sprites.
#include <algorithm>
#include <cstdio>

#include "core/engine.h"
#include "core/message_text.h"
#include "graphics/draw2d.h"
#include "mapview/piece_previews.h"
#include "sim/edge_lines.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/palette_cells.h"
#include "ui/piece_variant_buttons.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/cost_estimate.h"
#include "world/land.h"
#include "world/overview_draw.h"
#include "world/track_pieces.h"

int32_t g_iRailTab = 0, g_iBuildTab = 0;
int32_t g_RailTabScroll[4] = {}, g_BuildTabScroll[4] = {};
int32_t g_iRailPaletteItem = -1, g_iRailPaletteVariant = 0, g_iRailPaletteMode = 2;
int32_t g_iBuildPaletteItem = -1;

void ClearRailPaletteSelection()
{
    g_iRailPaletteItem = -1;
    g_iRailPaletteVariant = 0;
    g_iRailPaletteMode = 2;
}

void ClearBuildPaletteSelection() { g_iBuildPaletteItem = -1; }

namespace {

// The palette table: PALETTE_CATEGORIES categories of 32 items, each a kind
// (a structure code 0..44, a track family 45..55, 56 a piece group, 57 and
// above a station style) and the item's value (subtype, group index within
// the family, group number, track count). Kind -1 ends a category.
struct PaletteItem {
    int16_t kind, value;
};
constexpr PaletteItem kEnd{-1, 0};
constexpr PaletteItem kPaletteTable[PALETTE_CATEGORIES][PALETTE_ITEMS] = {
    // 0: track (straight, curve, point, cross families).
    {{45, 0}, {45, 1}, {46, 0}, {46, 1}, {47, 0}, {47, 1}, {48, 0}, {49, 0}, {50, 0}, {51, 0}, {52, 0}, kEnd},
    // 1: stations of 1..5 tracks (country, city, underground, yard).
    {{57, 1}, {57, 2}, {57, 3}, {58, 2}, {58, 3}, {58, 5}, {59, 2}, {60, 2}, kEnd},
    // 2: slopes, piers, bridges, crossings and tunnels.
    {{56, 0}, {56, 1}, {56, 2}, {56, 3}, {56, 4}, {56, 6}, {56, 8}, {56, 9}, {56, 10}, {56, 14}, kEnd},
    // 3: houses, shops and offices.
    {{11, 0}, {11, 1}, {11, 2}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0},
     kEnd},
    // 4: leisure, parks, schools, ground and offices.
    {{35, 0}, {35, 1}, {37, 0}, {37, 1}, {39, 0}, {41, 1}, {41, 2}, {41, 3}, {38, 0}, {10, 0}, kEnd},
    // 5: industry and transport: factories, yards, the port and the airport.
    {{36, 0}, {36, 1}, {36, 2}, {40, 0}, {40, 13}, {28, 0}, {34, 3}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {9, 0}, kEnd},
};

int CategoryCount(int category)
{
    int n = 0;
    while (n < PALETTE_ITEMS && kPaletteTable[category][n].kind >= 0) ++n;
    return n;
}

int Language() { return g_iLanguage == 1 ? 1 : 0; }

// The preview of one palette entry at (sx, sy).
void DrawEntryPreview(const PaletteItem& item, int variant, int sx, int sy, float scale)
{
    const int kind = item.kind;
    if (kind < 0) return;
    if (kind <= 44) {
        if (kind == 7 || kind == 8) {
            const int storeys = kind == 8 ? 5 : 4;
            for (int k = 0; k < storeys; ++k)
                DrawPiecePreview(variant, kind, item.value, sx, sy - int(scale * float(33 * k)), scale);
        } else {
            DrawPiecePreview(variant, kind, item.value, sx, sy, kind == 34 ? scale / 2 : scale);
        }
    } else if (kind <= 55) {
        const int piece = GetTrackPieceId(item.value, kind - 45);
        if (piece >= 0) DrawPieceTypePreview(piece, variant, sx, sy, scale);
    } else if (kind == 56) {
        DrawPieceGroupPreview(item.value, sx, sy, scale);
    } else {
        DrawStationPreview(0, (kind - 57) & 3, std::clamp<int>(item.value, 1, 5), 5, variant & 3, sx, sy, scale);
    }
}

// Runs `draw` with the device's viewport clipped to the screen box.
template <typename Fn>
void InClippedViewport(int left, int top, int width, int height, Fn draw)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device || width <= 0 || height <= 0) return;
    D3DVIEWPORT9 saved{};
    device->GetViewport(&saved);
    D3DVIEWPORT9 box{DWORD(std::max(0, left)), DWORD(std::max(0, top)), DWORD(width), DWORD(height), 0.0f, 1.0f};
    device->SetViewport(&box);
    draw();
    device->SetViewport(&saved);
}

const PaletteItem& Entry(int entry)
{
    static constexpr PaletteItem kNone{-1, 0};
    const int category = entry / PALETTE_ITEMS, item = entry % PALETTE_ITEMS;
    if (entry < 0 || category >= PALETTE_CATEGORIES) return kNone;
    return kPaletteTable[category][item];
}

// The price of an entry of the construction palettes, in whole units.
int64_t EntryPrice(const PaletteItem& item)
{
    if (item.kind < 0) return 0;
    if (item.kind <= 44) return GetStructurePrice(item.kind, item.value);
    if (item.kind <= 55) return GetConstructionPrice(CELL_RAIL, item.value, 1, 0, 1, 1);
    if (item.kind == 56) return GetConstructionPrice(CELL_RAIL, item.value, 1, 0, 1, 1);
    return GetConstructionPrice(CELL_STATION, item.kind - 57, item.value, 0, 5, 1);
}

// The cell object an entry builds: a structure by its own code, track and
// piece groups as rail cells, a station style as a station cell.
void EntryObject(const PaletteItem& item, int* code, int* subtype)
{
    if (item.kind <= 44) {
        *code = item.kind;
        *subtype = item.value;
    } else if (item.kind <= 56) {
        *code = CELL_RAIL;
        *subtype = item.value;
    } else {
        *code = CELL_STATION;
        *subtype = item.kind - 57;
    }
}

// The row of the price table that prices an entry at its variant: a track
// family by its code with the variant, a piece group by its group, any
// other entry as the object it builds.
void EntryPriceRow(const PaletteItem& item, int variant, int* code, int* subtype)
{
    if (item.kind >= 45 && item.kind <= 55) {
        *code = item.kind;
        *subtype = variant;
    } else if (item.kind == 56) {
        *code = item.kind;
        *subtype = item.value;
    } else {
        EntryObject(item, code, subtype);
    }
}

// The chosen item of a palette category, nullptr when `item` is none of its
// entries.
const PaletteItem* ChosenItem(int category, int item)
{
    return item >= 0 && item < CategoryCount(category) ? &kPaletteTable[category][item] : nullptr;
}

}  // namespace

int GetPaletteEntryKind(int entry) { return Entry(entry).kind; }
int GetPaletteCategoryCount(int category)
{
    return category >= 0 && category < PALETTE_CATEGORIES ? CategoryCount(category) : 0;
}

void DrawPaletteCell(int part, int entry, int variant, int alpha)
{
    if (part < 0 || part >= UI_PART_COUNT) return;
    const UiPart& p = g_UiParts[part];
    const WindowRecord& w = g_WindowTable[p.m_cWindow >= 0 && p.m_cWindow < WINDOW_COUNT ? p.m_cWindow : 0];
    const int offset = GetUiOffsetX();
    const int left = w.m_iX + w.m_iSlideX + p.m_iX + offset, top = w.m_iY + w.m_iSlideY + p.m_iY;
    DrawHatchedPanel(left, top, p.m_iWidth, p.m_iHeight, alpha, 0, 0);
    const PaletteItem& item = Entry(entry);
    // A single-cell sprite box of 32 x 22 sits in the middle; a track group
    // is centred by the box its cells cover.
    int sx = left + p.m_iWidth / 2 - 16, sy = top + p.m_iHeight / 2 - 14;
    if (item.kind >= 45 && item.kind <= 55) {
        const int piece = GetTrackPieceId(item.value, item.kind - 45);
        int box[4] = {0, 0, 32, 22};
        if (piece >= 0) GetPieceTypePreviewBox(piece, variant, 0.5f, box);
        sx = left + p.m_iWidth / 2 - (box[0] + box[2]) / 2;
        sy = top + p.m_iHeight / 2 - (box[1] + box[3]) / 2 - 20;
    }
    InClippedViewport(left + 1, top + 1, p.m_iWidth - 2, p.m_iHeight - 2,
                      [&] { DrawEntryPreview(item, variant, sx, sy, 0.5f); });
}

void DrawPaletteListCell(int part, int entry, int variant, int alpha)
{
    if (part < 0 || part >= UI_PART_COUNT) return;
    const UiPart& p = g_UiParts[part];
    const WindowRecord& w = g_WindowTable[p.m_cWindow >= 0 && p.m_cWindow < WINDOW_COUNT ? p.m_cWindow : 0];
    const int offset = GetUiOffsetX();
    const int left = w.m_iX + w.m_iSlideX + p.m_iX, top = w.m_iY + w.m_iSlideY + p.m_iY;
    DrawFilledRectUi(left, top, left + p.m_iWidth - 1, top + p.m_iHeight - 1, 0xFFFFFF, alpha);
    DrawRectOutline(left + offset, top, left + p.m_iWidth - 1 + offset, top + p.m_iHeight - 1, 0xA0A8B8, alpha);
    if (p.m_cState == 1)
        DrawFilledRectUi(left + 1, top + 1, left + p.m_iWidth - 2, top + p.m_iHeight - 2, 0xFFF5CD, alpha);
    const PaletteItem& item = Entry(entry);
    const float scale = p.m_iHeight >= 40 ? 0.5f : 0.25f;
    InClippedViewport(left + offset + 1, top + 1, std::min(p.m_iWidth, 60) - 2, p.m_iHeight - 2, [&] {
        DrawEntryPreview(item, variant, left + offset + 10, top + p.m_iHeight - int(48 * scale), scale);
    });
    if (item.kind < 0) {
        DrawUiText("-", left + p.m_iWidth - 6, top + 4, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, 0x606068);
        return;
    }
    DrawUiInteger(left + p.m_iWidth - 6, top + 4, EntryPrice(item), 0, UI_ALIGN_RIGHT, alpha, 0x808090);
    char quantity[24];
    std::snprintf(quantity, sizeof quantity, "x%d", item.kind >= 57 ? item.value : 1);
    DrawUiText(quantity, left + p.m_iWidth - 6, top + p.m_iHeight - 14, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha,
               0x606068);
}

void DrawPaletteCellPlain(int part, int entry, int alpha) { DrawPaletteCell(part, entry, 0, alpha); }
void DrawPaletteListCellPlain(int part, int entry, int alpha) { DrawPaletteListCell(part, entry, 0, alpha); }

namespace {

// A palette: its category's cells in a grid of `columns`, scrolled by
// `scroll` pixels inside the list area, the chosen item outlined.
void DrawPaletteGrid(const WindowDrawCall& call, int firstCell, int cells, int category, int chosen, int columns,
                     int scroll, int listTop, int listHeight)
{
    const int count = CategoryCount(category);
    SetUiClipRect(call.x + GetUiOffsetX() + 10, call.y + listTop, call.width - 40, listHeight);
    for (int i = 0; i < count && i < cells; ++i) {
        UiPart& p = g_UiParts[firstCell + i];
        p.m_iX = 16 + (i % columns) * 54;
        p.m_iY = listTop + (i / columns) * 54 - scroll;
        p.m_iWidth = 52;
        p.m_iHeight = 52;
        if (p.m_iY + 52 < listTop || p.m_iY > listTop + listHeight) continue;
        DrawPaletteCell(firstCell + i, category * PALETTE_ITEMS + i, 1, call.alpha);
        if (i == chosen)
            DrawRectOutline(call.x + GetUiOffsetX() + p.m_iX, call.y + p.m_iY,
                            call.x + GetUiOffsetX() + p.m_iX + 51, call.y + p.m_iY + 51, 0xFFE478, call.alpha);
    }
    ResetUiClipRect();
}

void CostLine(int x, int y, int right, const char* caption, int64_t value, int alpha)
{
    DrawUiText(caption, x, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
    DrawUiMoney(right, y, value, g_iDigitGrouping, alpha, kFullInk);
}

// A cost line whose figure is not known: its caption and "-".
void CostLineUnknown(int x, int y, int right, const char* caption, int alpha)
{
    DrawUiText(caption, x, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
    DrawUiText("-", right, y, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, kFullInk);
}

// The variant buttons sit on a 20-pixel pitch (LayoutPieceVariantButtons);
// each is drawn as a box one pixel smaller with the variant's preview.
constexpr int kVariantPitch = 20;
constexpr int kVariantFirstPart = 516;
constexpr int kVariantLeft = 20;   // window x of the first button
constexpr int kVariantTop = 118;   // the layout puts the first row 100 below

void DrawVariantButton(const WindowDrawCall& call, int part, const PaletteItem& item, int variant, bool chosen)
{
    UiPart& p = g_UiParts[part];
    const int offset = GetUiOffsetX();
    const int size = std::min({p.m_iWidth, p.m_iHeight, kVariantPitch - 1});
    if (size <= 2) return;
    const int left = call.x + p.m_iX, top = call.y + p.m_iY;
    DrawFilledRectUi(left, top, left + size - 1, top + size - 1, chosen ? 0xFFF5CD : 0xFFFFFF, call.alpha);
    DrawRectOutline(left + offset, top, left + size - 1 + offset, top + size - 1, chosen ? 0xFFB000 : 0xA0A8B8,
                    call.alpha);
    // At quarter scale a cell's sprite box is 16 x 11; a track piece is
    // centred by the box its cells cover, as the palette's cells do.
    int sx = left + offset + size / 2 - 8, sy = top + size / 2 - 7;
    if (item.kind >= 45 && item.kind <= 55) {
        const int piece = GetTrackPieceId(item.value, item.kind - 45);
        int box[4] = {0, 0, 16, 11};
        if (piece >= 0) GetPieceTypePreviewBox(piece, variant, 0.25f, box);
        sx = left + offset + size / 2 - (box[0] + box[2]) / 2;
        sy = top + size / 2 - (box[1] + box[3]) / 2 - 10;
    }
    InClippedViewport(left + offset + 1, top + 1, size - 2, size - 2,
                      [&] { DrawEntryPreview(item, variant, sx, sy, 0.25f); });
    p.m_cState = chosen ? 1 : 0;
    p.m_cDrawn = 1;
    p.m_iLeft = left + offset;
    p.m_iTop = top;
    p.m_iRight = left + offset + size - 1;
    p.m_iBottom = top + size - 1;
}

// The map cell the construction costs are reckoned at: the cursor cell of
// this frame at the cursor record's level (the ground, or the level the
// record is set to); FALSE when the pointer is over no cell.
bool CostCell(int* x, int* y, int* level)
{
    if (!PickWindowCursor()) return false;
    *x = g_WindowCursorX;
    *y = g_WindowCursorY;
    *level = g_WindowCursor.level;
    return true;
}

}  // namespace

void DrawRailPaletteWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    const int lang = Language();
    const int tab = std::clamp<int>(g_iRailTab, 0, 2);
    const int rows = (CategoryCount(tab) + 7) / 8;
    const int scroll = ClampPartScroll_602(rows * 54 + 40, &g_RailTabScroll[tab]);
    DrawUiPartPlaced(SCROLL_RAIL_PALETTE, alpha);
    DrawUiText(lang ? "Straight,Curve,Point,Cross" : "\x92\xbc\x90\xfc,\x83\x4a\x81\x5b\x83\x75,"
                                                     "\x83\x7c\x83\x43\x83\x93\x83\x67,\x83\x4e\x83\x8d\x83\x58",
               x + 20, y + 34, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullLabel);
    DrawPaletteGrid(call, 496, 100, tab, g_iRailPaletteItem, 8, scroll, 52, 164);
    const char* captions[5][2] = {{"\x8c\x9a\x90\xdd\x94\xef", "Construction"},
                                  {"\x89\xc1\x8e\x5a", "Surcharge"},
                                  {"\x93\x79\x92\x6e", "Land"},
                                  {"\x90\xae\x92\x6e", "Clearing"},
                                  {"\x8d\x87\x8c\x76", "Total"}};
    const int lineY[5] = {302, 318, 334, 350, 370};
    const PaletteItem* chosen = ChosenItem(tab, g_iRailPaletteItem);
    if (!chosen) {
        // Nothing chosen: no buttons and no figures.
        for (int k = 0; k < 5; ++k) CostLineUnknown(x + 20, y + lineY[k], x + 420, captions[k][lang], alpha);
        DrawLineUi(x + 20, y + 365, x + 430, y + 365, 0x808890, alpha);
        EndFullWindow(call);
        return;
    }
    // The variant buttons of the chosen piece, the chosen variant marked.
    const int entry = tab * PALETTE_ITEMS + g_iRailPaletteItem;
    if (g_UiParts[kVariantFirstPart].m_iX != kVariantLeft) g_UiParts[kVariantFirstPart].m_iX = kVariantLeft;
    const int variants =
        LayoutPieceVariantButtons(std::clamp<int>(chosen->kind, 0, PIECE_VARIANT_CODES - 1), 0, 0,
                                  kVariantFirstPart, kVariantTop);
    const int variant = std::clamp<int>(g_iRailPaletteVariant, 0, std::max(0, variants - 1));
    for (int i = 0; i < std::min(variants, PIECE_VARIANT_BUTTONS); ++i)
        if (PieceVariantPartSlot(kVariantFirstPart + i) >= 0)
            DrawVariantButton(call, kVariantFirstPart + i, Entry(entry), i, i == variant);
    char text[40];
    std::snprintf(text, sizeof text, lang ? "%d variants" : "%d\x8e\xed\x97\xde", variants);
    DrawUiText(text, x + 360, y + 220, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    // The costs of building it at the cursor cell: the piece, its surcharge,
    // the land price at the cursor's level and the clearing of its footprint.
    const int64_t price = EntryPrice(*chosen);
    const int64_t surcharge = chosen->kind >= 45 && chosen->kind <= 56
                                  ? GetConstructionSurcharge(CELL_RAIL, chosen->value, 1, 0, 1, 1)
                                  : 0;
    CostLine(x + 20, y + lineY[0], x + 420, captions[0][lang], price, alpha);
    CostLine(x + 20, y + lineY[1], x + 420, captions[1][lang], surcharge, alpha);
    int cx = 0, cy = 0, level = 0, code = 0, subtype = 0, priceCode = 0, priceSubtype = 0;
    EntryObject(*chosen, &code, &subtype);
    EntryPriceRow(*chosen, variant, &priceCode, &priceSubtype);
    if (CostCell(&cx, &cy, &level)) {
        const int64_t land = GetCellLandPrice(level, 0, priceCode, priceSubtype, cx, cy);
        EstimateObjectAreaCost(0, code, subtype, 1, cx, cy, level);
        const int64_t clearing = g_EstimateResult.total;
        CostLine(x + 20, y + lineY[2], x + 420, captions[2][lang], land, alpha);
        CostLine(x + 20, y + lineY[3], x + 420, captions[3][lang], clearing, alpha);
        CostLine(x + 20, y + lineY[4], x + 420, captions[4][lang], price + surcharge + land + clearing, alpha);
    } else {
        for (int k = 2; k < 5; ++k) CostLineUnknown(x + 20, y + lineY[k], x + 420, captions[k][lang], alpha);
    }
    DrawLineUi(x + 20, y + 365, x + 430, y + 365, 0x808890, alpha);
    EndFullWindow(call);
}

void DrawBuildPaletteWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    BeginFullWindow(call);
    const int lang = Language();
    const int category = 3 + std::clamp<int>(g_iBuildTab, 0, 2);
    const int rows = (CategoryCount(category) + 7) / 8;
    const int scroll = ClampPartScroll_636(rows * 54 + 40, &g_BuildTabScroll[category - 3]);
    DrawUiPartPlaced(SCROLL_BUILD_PALETTE, alpha);
    const char* tabs[3][2] = {{"\x8f\x5a\x91\xee\x81\x45\x93\x58\x95\xdc", "Houses & Shops"},
                              {"\x8c\xf6\x8b\xa4", "Public"},
                              {"\x8e\x59\x8b\xc6", "Industry"}};
    for (int k = 0; k < 3; ++k)
        DrawUiText(tabs[k][lang], x + 24 + k * 140, y + 34, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   k + 3 == category ? kFullInk : kFullLabel);
    DrawPaletteGrid(call, 621, 40, category, g_iBuildPaletteItem, 8, scroll, 52, 170);
    // The land preview and the costs of the chosen structure: building it,
    // removing it, and clearing its footprint at the cursor cell.
    const int offset = GetUiOffsetX();
    DrawLand(alpha, g_Land, 0, x + offset + 20, y + 236, 128, 128, 0);
    const char* captions[4][2] = {{"\x8c\x9a\x90\xdd\x94\xef", "Construction"},
                                  {"\x93\x50\x8b\x8e\x94\xef", "Removal"},
                                  {"\x90\xae\x92\x6e", "Clearing"},
                                  {"\x8d\x87\x8c\x76", "Total"}};
    const int lineY[4] = {240, 260, 280, 304};
    const PaletteItem* chosen = ChosenItem(category, g_iBuildPaletteItem);
    int cx = 0, cy = 0, level = 0;
    if (!chosen) {
        for (int k = 0; k < 4; ++k) CostLineUnknown(x + 170, y + lineY[k], x + 460, captions[k][lang], alpha);
    } else {
        const int64_t price = EntryPrice(*chosen);
        const int64_t removal = GetRemovalCost(chosen->kind, 0, chosen->value);
        CostLine(x + 170, y + lineY[0], x + 460, captions[0][lang], price, alpha);
        CostLine(x + 170, y + lineY[1], x + 460, captions[1][lang], removal, alpha);
        if (CostCell(&cx, &cy, &level)) {
            int code = 0, subtype = 0;
            EntryObject(*chosen, &code, &subtype);
            EstimateObjectAreaCost(0, code, subtype, 1, cx, cy, level);
            const int64_t clearing = g_EstimateResult.total;
            CostLine(x + 170, y + lineY[2], x + 460, captions[2][lang], clearing, alpha);
            CostLine(x + 170, y + lineY[3], x + 460, captions[3][lang], price + removal + clearing, alpha);
        } else {
            for (int k = 2; k < 4; ++k) CostLineUnknown(x + 170, y + lineY[k], x + 460, captions[k][lang], alpha);
        }
    }
    DrawLineUi(x + 170, y + 298, x + 470, y + 298, 0x808890, alpha);
    // The map-edge lines' free rows, with their block names.
    const CEdgeLines* lines = g_EdgeLines;
    for (int line = 0; line < 2; ++line) {
        const int a = 128;
        char block[8];
        FormatBlockName(line == 0 ? a : 0, line == 0 ? 0 : a, block, sizeof block);
        const bool free = lines && lines->IsLineFree(a, line == 0 ? 1 : 0, line);
        char text[48];
        std::snprintf(text, sizeof text, "%s %s: %s", lang ? "Edge line" : "\x8a\x4f\x8e\xfc\x90\xfc", block,
                      free ? (lang ? "free" : "\x89\xc2") : "-");
        DrawUiText(text, x + 170, y + 332 + line * 18, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    }
    EndFullWindow(call);
}

void RegisterConstructionWindows()
{
    SetWindowRoutine(17, DrawRailPaletteWindow);
    SetWindowRoutine(18, DrawBuildPaletteWindow);
}
