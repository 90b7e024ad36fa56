// Piece previews: the dispatch by code, the high-rise, complex and
// multi-cell drawers, the station preview and the track piece previews.
// Every sprite is placed by the difference of its sprite origin from the
// anchor's origin in the unzoomed projection of rotation 1, scaled.
#include "mapview/piece_previews.h"

#include "graphics/piece_groups.h"

#include <algorithm>
#include <climits>

#include "core/engine.h"
#include "graphics/draw2d.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "mapview/piece_draw_internal.h"
#include "mapview/piece_preview_internal.h"
#include "world/cell_map.h"
#include "world/complex_layouts.h"
#include "world/factory_growth.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/tile_sprite.h"
#include "world/track_pieces.h"

namespace {

// High-rise storey sprites: subtype g + 5 x design group.
constexpr int kStoreyBottomBuilding = 12;
constexpr int kStoreyBottom = 13;
constexpr int kStoreyTopBuilding = 14;
constexpr int kStoreyMiddle = 15;
constexpr int kStoreyTop = 16;
// A placement outline shows two storeys, a bottom and a top, whatever height class the building
// type has.
constexpr int kHighlightStoreys = 2;

// Complex pieces.
constexpr int kPortPile = 1;          // (28, 1) the empty port pile
constexpr int kFactoryPile = 3;       // (36, 3) the empty factory pile
// Factory subtypes 0 to 2 are whole complexes and go through PreviewFactory. A higher one, such as
// the pile 3, is drawn as a single sprite.
constexpr int kFactoryLargest = 2;
constexpr int kAirportComplex = 3;    // the subtype drawn as the whole airport
constexpr int kAirportTerminal1 = 1;
constexpr int kAirportTerminal2 = 2;
constexpr int kAirportGreenFirst = 4;  // (34, 4 + part-table value)
constexpr int kYardMultiCellFirst = 13;

// Station pieces of the preview.
constexpr int kStationBuilding = 5;
constexpr int kStationBuilding7 = 21;
constexpr int kUndergroundBuilding = 14;
constexpr int kUndergroundBuilding7 = 30;
constexpr int kStyleCity = 1;
constexpr int kStyleUnderground = 2;

// Map cell of the track-group previews' reference.
constexpr int kTrackReferenceCell = 10;
constexpr int kTrackCellDepth = 64;

// The cast truncates toward zero, so a distance and its negative shrink alike: at scale 0.5, 33
// gives 16 and -33 gives -16. Code that subtracts a scaled difference therefore gets the same
// pixel as code that adds the opposite one.
int Scaled(float scale, int d) { return static_cast<int>(scale * float(d)); }

// Footprint of (code, subtype) seen in direction v (sizes swapped for odd v).
void TurnedSizes(const CPieceTypeTable* types, int code, int subtype, int v, int* a, int* b)
{
    *a = GetPieceSizeX(types, code, subtype, v);
    *b = GetPieceSizeY(types, code, subtype, v);
    // A size below 1 is raised to 1, so a loop over the footprint visits at least one cell and the
    // origin calculation gets no empty footprint.
    if (*a < 1) *a = 1;
    if (*b < 1) *b = 1;
}

}  // namespace

// ---- Shared helpers ----

PreviewPoint PreviewSpriteOrigin(int x, int y, int level, int sizeA, int sizeB, int spriteHeight)
{
    PreviewPoint p;
    GetPieceSpriteOrigin(PREVIEW_ROTATION, x, y, level, sizeA, sizeB, spriteHeight, 1.0f, &p.x, &p.y);
    return p;
}

// A missing table or record does not stop the calculation: the origin is then that of a 1 x 1
// piece with sprite height 0. Callers get no error, so those that must not draw an unknown type
// have to check the record themselves.
PreviewPoint PreviewPieceOrigin(int code, int subtype, int variant, int x, int y, int level)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    int a = 1, b = 1, height = 0;
    if (types && types->GetRecord(code, subtype)) {
        TurnedSizes(types, code, subtype, variant, &a, &b);
        height = GetPieceSpriteHeight(types, code, subtype, variant);
    }
    return PreviewSpriteOrigin(x, y, level, a, b, height);
}

// The difference is taken in unzoomed pixels and scaled once, so rounding stays under one pixel
// per sprite and does not add up across a row. A sprite whose origin equals the anchor's lands
// exactly on (sx, sy).
PreviewPoint PlaceFromAnchor(int sx, int sy, PreviewPoint anchor, PreviewPoint own, float scale)
{
    return {sx + Scaled(scale, own.x - anchor.x), sy + Scaled(scale, own.y - anchor.y)};
}

void DrawPreviewSprite(int code, int subtype, int variant, int x, int y, const PreviewPaint& paint)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    // In highlight paint no texture is looked up. The quad takes the sprite's unscaled width and
    // height, with the scale passed beside them, so the coloured shape has the size of the picture
    // it stands for. An unknown type draws nothing.
    if (paint.highlight) {
        if (!types || !types->GetRecord(code, subtype))
            return;
        BuildPieceQuad(code, subtype, variant, 0, float(x), float(y),
                       float(GetPieceSpriteWidth(types, code, subtype, variant)),
                       float(GetPieceSpriteHeight(types, code, subtype, variant)), paint.scale, paint.colour);
        // Blending is left on here, so the next translucent quad of a multi-part preview does not
        // depend on the state after this one. Whoever started the preview switches it off at the
        // end.
        SetPreviewBlend(true);
        return;
    }
    TileSprite* sprite = nullptr;
    IDirect3DTexture9* texture = nullptr;
    if (FindPieceSprite(code, subtype, variant, 0, &sprite, &texture))
        DrawTileQuads(GetIsoSpriteDevice(), sprite, x, y, texture, variant, paint.scale);
}

void SetPreviewBlend(bool on)
{
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (!dev)
        return;
    // Switching off changes the enable flag alone and leaves the blend factors as they are.
    // Switching on sets both factors again, so callers need not know what was drawn before.
    // Without a device the call does nothing.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
    if (on) {
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
}

// The alpha 0xB0 (176 of 255, about 69 percent) lets the map show through the highlight. Kind 6 is
// the one opaque colour. Kinds 3 and 5 share yellow, and an unlisted kind, 0 included, falls back
// to translucent white.
D3DCOLOR GetHighlightKindColour(int kind)
{
    switch (kind) {
    case 1: return D3DCOLOR_ARGB(0xB0, 255, 128, 128);
    case 2: return D3DCOLOR_ARGB(0xB0, 0, 0, 0);
    case 3:
    case 5: return D3DCOLOR_ARGB(0xB0, 255, 255, 0);
    case 4: return D3DCOLOR_ARGB(0xB0, 0, 0, 255);
    case 6: return D3DCOLOR_ARGB(0xFF, 255, 255, 255);
    default: return D3DCOLOR_ARGB(0xB0, 255, 255, 255);
    }
}

// ---- Dispatch ----

namespace {

// Textured previews and highlights both pass through this choice, so a new composite type added
// here gets both forms. The order matters little since the tests exclude each other, but the final
// branch takes everything left over: a port pile (subtype 1) or a yard below subtype 13 is one
// plain sprite. Callers reduce the variant to 0..3 first.
void DrawPreviewByCode(int variant, int code, int subtype, int sx, int sy, const PreviewPaint& paint)
{
    SetPreviewBlend(true);
    if (code == 19 || code == 20)
        PreviewHighRise(code, subtype, variant, sx, sy, paint);
    else if (code == CELL_PORT && subtype == 0)
        PreviewPort(variant, sx, sy, paint);
    else if (code == CELL_AIRPORT)
        PreviewAirport(subtype, variant, sx, sy, paint);
    else if (code == CELL_FACTORY && subtype >= 0 && subtype <= kFactoryLargest)
        PreviewFactory(subtype, variant, sx, sy, paint);
    else if (code == CELL_MATERIAL_YARD && subtype >= kYardMultiCellFirst)
        PreviewMultiCell(code, subtype, variant, sx, sy, paint);
    else
        DrawPreviewSprite(code, subtype, variant, sx, sy, paint);
    // Some drawers return early or leave blending on, so it is switched off here, once, for
    // whichever branch ran.
    SetPreviewBlend(false);
}

}  // namespace

void DrawPiecePreview(int variant, int code, int subtype, int sx, int sy, float scale)
{
    PreviewPaint paint;
    paint.scale = scale;
    DrawPreviewByCode(variant & 3, code, subtype, sx, sy, paint);
}

// The kind affects nothing but the colour. The drawers test paint.highlight themselves to pick a
// different layout or storey count, so a highlight need not cover the same cells as the textured
// preview.
void DrawCellHighlightByKind(int subtype, int variant, int kind, int code, int sx, int sy, float scale)
{
    PreviewPaint paint;
    paint.scale = scale;
    paint.highlight = true;
    paint.colour = GetHighlightKindColour(kind);
    DrawPreviewByCode(variant & 3, code, subtype, sx, sy, paint);
}

// ---- Category drawers ----

void PreviewHighRise(int code, int subtype, int variant, int sx, int sy, const PreviewPaint& paint)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    if (!types)
        return;
    // The height class is read for textured previews only. A class of 1 gives just the bottom
    // storey, because the test for storey 0 comes before the test for the top; a class of 0 draws
    // nothing.
    const int storeys = paint.highlight ? kHighlightStoreys : GetPieceHeightClass(types, code, subtype);
    const int group = 5 * HighRiseDesignGroup(subtype);
    for (int i = 0; i < storeys; ++i) {
        int g = paint.highlight ? kStoreyMiddle - 1 : kStoreyMiddle;
        if (i == 0)
            g = paint.highlight ? kStoreyBottomBuilding : kStoreyBottom;
        else if (i == storeys - 1)
            g = kStoreyTop;
        static_assert(kStoreyMiddle - 1 == kStoreyTopBuilding);
        // The raise is computed from the storey index each time instead of being summed, so
        // truncation does not build up. At scale 0.5 storey 3 is raised by trunc(33 x 0.5 x 3) =
        // 49 pixels, where adding a truncated 16 three times would give 48.
        const int raise = static_cast<int>(float(PREVIEW_LEVEL_PIXELS) * paint.scale * float(i));
        DrawPreviewSprite(code, g + group, variant, sx, sy - raise, paint);
    }
}

// The subtype supplies nothing but the footprint; the sprite repeated over it is subtype 0 of the
// same code. A type whose turned size is 3 x 2 is thus drawn as six one-piece sprites, going from
// the anchor toward smaller x and y. The variant also comes from subtype 0, as that is the picture
// drawn.
void PreviewMultiCell(int code, int subtype, int orientation, int sx, int sy, const PreviewPaint& paint)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    if (!types || !types->GetRecord(code, subtype))
        return;
    int columns = 1, rows = 1;
    TurnedSizes(types, code, subtype, orientation, &columns, &rows);
    const int variant = SelectPieceVariant(GetPieceVariantKind(types, code, 0), orientation);
    // This is the origin of the sprite at i = 0, j = 0, so that cell lands exactly on (sx, sy) and
    // the others are offset from it.
    const PreviewPoint anchor = PreviewPieceOrigin(code, 0, variant, PREVIEW_ANCHOR_X, PREVIEW_ANCHOR_Y, 0);
    SetPreviewBlend(true);
    // Rows from the anchor's, each from the anchor's column.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const PreviewPoint cell =
                PreviewPieceOrigin(code, 0, variant, PREVIEW_ANCHOR_X - i, PREVIEW_ANCHOR_Y - j, 0);
            const PreviewPoint at = PlaceFromAnchor(sx, sy, anchor, cell, paint.scale);
            DrawPreviewSprite(code, 0, variant, at.x, at.y, paint);
        }
    SetPreviewBlend(false);
}

// ---- Complexes ----

namespace {

// A complex's anchor as its anchor global holds it, with the head piece
// whose sprite origin at the anchor is the preview's reference.
struct ComplexAnchor {
    int x = PREVIEW_ANCHOR_X, y = PREVIEW_ANCHOR_Y, level = 0;
    PreviewPoint reference;
};

// The reference depends on the head subtype and variant as well as on the anchor. The head and the
// parts of one complex must pass the same values here, or the two groups are placed from different
// origins and drift apart.
ComplexAnchor ReadAnchor(const IsoComplexAnchor& global, int code, int headSubtype, int variant)
{
    ComplexAnchor a;
    GetComplexAnchorTriple(global, &a.x, &a.y, &a.level);
    a.reference = PreviewPieceOrigin(code, headSubtype, variant, a.x, a.y, a.level);
    return a;
}

// The kind's anchor global set to the preview anchor with the preview's
// scale, then read back.
ComplexAnchor SetPreviewAnchor(IsoComplexAnchor& global, float scale, int code, int headSubtype, int variant)
{
    // This writes a global that the part drawers read back through ReadAnchor, so it has to run
    // before them. The preview's anchor stays in the global after the drawing.
    SetComplexAnchorPreview(global, PREVIEW_ANCHOR_X, PREVIEW_ANCHOR_Y, 0, scale);
    return ReadAnchor(global, code, headSubtype, variant);
}

// One piece of a complex at cell (x, y), placed from the complex's
// reference.
void DrawComplexPiece(int code, int subtype, int variant, const ComplexAnchor& anchor, int x, int y, int sx, int sy,
                      const PreviewPaint& paint)
{
    // The piece's own footprint and sprite height go into its origin, so pieces of different sizes
    // still meet on the cell grid although they share one reference.
    const PreviewPoint own = PreviewPieceOrigin(code, subtype, variant, x, y, anchor.level);
    const PreviewPoint at = PlaceFromAnchor(sx, sy, anchor.reference, own, paint.scale);
    DrawPreviewSprite(code, subtype, variant, at.x, at.y, paint);
}

// The one-cell sprites of a rectangle of cells (columns x rows from cell
// (x0, y0)); the piece of every cell is given by `pieceOf` (column, row).
template <typename PieceOf>
void DrawPartRectangle(int code, const ComplexAnchor& anchor, int x0, int y0, int columns, int rows, int sx, int sy,
                       const PreviewPaint& paint, PieceOf pieceOf)
{
    // Back to front: rows and columns from the smallest y and x.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            int subtype = 0, variant = 0;
            pieceOf(column, row, &subtype, &variant);
            DrawComplexPiece(code, subtype, variant, anchor, x0 + column, y0 + row, sx, sy, paint);
        }
}

// The variant a one-cell part takes: 0, or the parity of the complex's
// variant for a two-variant type.
int PartVariant(int code, int subtype, int variant)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    // A type with two variants keeps the parity, so complex variants 1 and 3 both give 1. Types of
    // any other variant kind use 0 in every direction.
    return types && GetPieceVariantKind(types, code, subtype) == 2 ? (variant & 1) : 0;
}

}  // namespace

// The pile layout's dx and dy count from the head's cell (hx, hy), not from the anchor. The anchor
// is read from g_PortAnchor, which PreviewPort sets beforehand. If there is no layout for the
// variant, no pile is drawn and the head can still follow.
void PreviewPortPart(int hx, int hy, int variant, int sx, int sy, const PreviewPaint& paint)
{
    int columns = 0, rows = 0, dx = 0, dy = 0;
    if (!GetPortPileLayout(0, variant, &columns, &rows, &dx, &dy))
        return;
    const int v = PartVariant(CELL_PORT, kPortPile, variant);
    DrawPartRectangle(CELL_PORT, ReadAnchor(g_PortAnchor, CELL_PORT, 0, variant), hx + dx, hy + dy, columns, rows,
                      sx, sy, paint, [&](int, int, int* subtype, int* pv) {
                          *subtype = kPortPile;
                          *pv = v;
                      });
}

void PreviewPort(int variant, int sx, int sy, const PreviewPaint& paint)
{
    // The anchor is set before the layout is looked up because PreviewPortPart reads it from the
    // global. A failed lookup therefore leaves the global changed though nothing is drawn.
    const ComplexAnchor anchor = SetPreviewAnchor(g_PortAnchor, paint.scale, CELL_PORT, 0, variant);
    int columns = 0, rows = 0, dx = 0, dy = 0;
    const int found = paint.highlight ? GetPortLayoutB(0, variant, &columns, &rows, &dx, &dy)
                                      : GetPortLayoutA(0, variant, &columns, &rows, &dx, &dy);
    if (!found)
        return;
    const int hx = anchor.x + dx, hy = anchor.y + dy;
    SetPreviewBlend(true);
    // The piles go first so that the head piece, drawn next, covers them where their pictures
    // overlap.
    PreviewPortPart(hx, hy, variant, sx, sy, paint);
    DrawComplexPiece(CELL_PORT, 0, variant, anchor, hx, hy, sx, sy, paint);
}

void PreviewFactoryPart(int size, int hx, int hy, int variant, int sx, int sy, const PreviewPaint& paint)
{
    int columns = 0, rows = 0, dx = 0, dy = 0;
    if (!GetFactoryPileLayout(size, variant, &columns, &rows, &dx, &dy))
        return;
    const int v = PartVariant(CELL_FACTORY, kFactoryPile, variant);
    // The size doubles as the head subtype, so this reference equals the one PreviewFactory uses
    // for the factory itself. A different subtype here would shift the piles against the building.
    DrawPartRectangle(CELL_FACTORY, ReadAnchor(g_FactoryAnchor, CELL_FACTORY, size, variant), hx + dx, hy + dy,
                      columns, rows, sx, sy, paint, [&](int, int, int* subtype, int* pv) {
                          *subtype = kFactoryPile;
                          *pv = v;
                      });
}

void PreviewFactory(int subtype, int variant, int sx, int sy, const PreviewPaint& paint)
{
    const ComplexAnchor anchor = SetPreviewAnchor(g_FactoryAnchor, paint.scale, CELL_FACTORY, subtype, variant);
    int columns = 0, rows = 0, dx = 0, dy = 0;
    const int found = paint.highlight ? GetFactoryComplexLayout(subtype, variant, &columns, &rows, &dx, &dy)
                                      : GetFactoryComplexDrawLayout(subtype, variant, &columns, &rows, &dx, &dy);
    if (!found)
        return;
    const int hx = anchor.x + dx, hy = anchor.y + dy;
    SetPreviewBlend(true);
    PreviewFactoryPart(subtype, hx, hy, variant, sx, sy, paint);
    DrawComplexPiece(CELL_FACTORY, subtype, variant, anchor, hx, hy, sx, sy, paint);
}

// Unlike the port and factory parts, an airport part has its layout offset counted from the anchor
// itself. The subtype may differ from cell to cell, so it is looked up by row and column and its
// variant is worked out for each cell.
void PreviewAirportPart(int part, int variant, int sx, int sy, const PreviewPaint& paint)
{
    int columns = 0, rows = 0, dx = 0, dy = 0;
    if (!GetAirportDrawLayout(part, variant, &columns, &rows, &dx, &dy))
        return;
    const ComplexAnchor anchor = ReadAnchor(g_AirportAnchor, CELL_AIRPORT, kAirportComplex, variant);
    DrawPartRectangle(CELL_AIRPORT, anchor, anchor.x + dx, anchor.y + dy, columns, rows, sx, sy, paint,
                      [&](int column, int row, int* subtype, int* pv) {
                          *subtype = GetStructurePartEntry(row, part, variant, column);
                          // Subtypes 1 to 3 are the terminals and the whole airport, so a lower
                          // table entry is raised to the first ground piece: an entry of 0 draws
                          // subtype 4, while 6 stays 6.
                          if (*subtype < kAirportGreenFirst)
                              *subtype = kAirportGreenFirst;
                          *pv = PartVariant(CELL_AIRPORT, *subtype, variant);
                      });
}

void PreviewAirport(int subtype, int variant, int sx, int sy, const PreviewPaint& paint)
{
    if (subtype != kAirportComplex) {
        DrawPreviewSprite(CELL_AIRPORT, subtype, variant, sx, sy, paint);
        return;
    }
    // The anchor must be set before the first part, as PreviewAirportPart reads g_AirportAnchor.
    // The calls below are in painting order: parts 1 and 2 lie under the terminals, and parts 0
    // and 3 are painted over them.
    const ComplexAnchor anchor =
        SetPreviewAnchor(g_AirportAnchor, paint.scale, CELL_AIRPORT, kAirportComplex, variant);
    SetPreviewBlend(true);
    PreviewAirportPart(1, variant, sx, sy, paint);
    PreviewAirportPart(2, variant, sx, sy, paint);
    // The terminals stand at the first cells of their layouts (the second
    // form for the placement outline).
    const int terminals[2] = {kAirportTerminal1, kAirportTerminal2};
    for (int terminal : terminals) {
        int columns = 0, rows = 0, dx = 0, dy = 0;
        const int found = paint.highlight ? GetTerminalLayoutB(terminal, variant, &columns, &rows, &dx, &dy)
                                          : GetTerminalLayoutA(terminal, variant, &columns, &rows, &dx, &dy);
        if (found)
            DrawComplexPiece(CELL_AIRPORT, terminal, variant, anchor, anchor.x + dx, anchor.y + dy, sx, sy, paint);
    }
    PreviewAirportPart(0, variant, sx, sy, paint);
    PreviewAirportPart(3, variant, sx, sy, paint);
}

// ---- Stations ----

int StationPreviewBuilding(int style, int length)
{
    if (style == kStyleUnderground)
        return length == 7 ? kUndergroundBuilding7 : kUndergroundBuilding;
    return length == 7 ? kStationBuilding7 : kStationBuilding;
}

// The station covers the same rectangle in opposite orientations, with the building on the other
// side. For two tracks, orientation 0 puts the building at ay and the tracks at ay - 1 and ay - 2;
// orientation 2 puts the building at ay - 2 and the tracks at ay - 1 and ay.
void StationRowCell(int orientation, int tracks, int row, int i, int* x, int* y)
{
    const int ax = PREVIEW_ANCHOR_X, ay = PREVIEW_ANCHOR_Y;
    switch (orientation & 3) {
    case 0: *x = ax - i; *y = ay + row; break;
    case 1: *x = ax + row; *y = ay - i; break;
    case 2: *x = ax - i; *y = ay - tracks - row; break;
    default: *x = ax - tracks - row; *y = ay - i; break;
    }
}

void DrawStationPreview(int elevation, int style, int tracks, int length, int orientation, int sx, int sy,
                        float scale)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    const StationPartEntry* entry = GetStationTypeTableEntry(tracks, style, length);
    if (!types || !entry || orientation < 0 || orientation > 3)
        return;
    const int o = orientation;
    const int L = length == 7 ? 7 : 5;
    int n = 0;
    // The records are packed from the front, so the first one with code 0 ends the list. The count
    // is needed up front because two orientations walk it backwards.
    while (n < STATION_PART_RECORDS && entry->parts[n].code != 0)
        ++n;
    PreviewPaint paint;
    paint.scale = scale;
    SetPreviewBlend(true);
    // The reference: the building's sprite at the anchor on the ground.
    const PreviewPoint anchor =
        PreviewPieceOrigin(CELL_STATION, StationPreviewBuilding(style, L), o, PREVIEW_ANCHOR_X, PREVIEW_ANCHOR_Y, 0);
    // An elevated city station stands on its supports, its deck `elevation`
    // levels up.
    const int deck = (style == kStyleCity && elevation >= 1) ? std::min(elevation, CELLMAP_LEVELS - 1) : 0;
    if (deck > 0) {
        SupportOrigin origin;
        origin.sx = sx;
        origin.sy = sy;
        // The supports get the same ground reference as the station parts, so the pillars meet the
        // deck. The parts below use the deck level against that ground reference, which is what
        // lifts them above (sx, sy).
        origin.ax = anchor.x;
        origin.ay = anchor.y;
        DrawStationSupports(PREVIEW_ANCHOR_X, PREVIEW_ANCHOR_Y, tracks, o, L, deck, SUPPORT_PREVIEW, origin, scale);
        SetPreviewBlend(true);
    }
    // Back to front: for orientations 2 and 3 the building row is the
    // farthest and comes first.
    const bool reversed = o == 2 || o == 3;
    for (int k = 0; k < n; ++k) {
        const StationPart& r = entry->parts[reversed ? n - 1 - k : k];
        // A mirrored part is turned by half a circle: orientation 3 with mirror 1 gives (3 + 2) &
        // 3 = 1. The rails below ignore this and use the orientation itself.
        const int variant = (o + (r.mirror == 1 ? 2 : 0)) & 3;
        int x = 0, y = 0;
        if (r.code == CELL_RAIL) {
            // A row of one-cell rails along the platform, from its far end.
            for (int i = L - 1; i >= 0; --i) {
                StationRowCell(o, tracks, r.row, i, &x, &y);
                const PreviewPoint own = PreviewPieceOrigin(CELL_RAIL, r.subtype, o, x, y, deck);
                const PreviewPoint at = PlaceFromAnchor(sx, sy, anchor, own, scale);
                DrawPreviewSprite(CELL_RAIL, r.subtype, o, at.x, at.y, paint);
            }
            continue;
        }
        // Parts other than rails are one sprite for the row, placed from its cell 0, so there is
        // no loop along the platform.
        StationRowCell(o, tracks, r.row, 0, &x, &y);
        const PreviewPoint own = PreviewPieceOrigin(r.code, r.subtype, variant, x, y, deck);
        const PreviewPoint at = PlaceFromAnchor(sx, sy, anchor, own, scale);
        DrawPreviewSprite(r.code, r.subtype, variant, at.x, at.y, paint);
    }
    SetPreviewBlend(false);
}

// The outline uses the same reference as DrawStationPreview, so both match when given the same
// (sx, sy), style, length and orientation. It takes no elevation and marks the cells on the
// ground.
void DrawStationPreviewCells(int style, int tracks, int length, int orientation, int sx, int sy, float scale,
                             int kind)
{
    if (tracks < 1 || tracks > STATION_MAX_TRACKS || orientation < 0 || orientation > 3)
        return;
    const int L = length == 7 ? 7 : 5;
    const PreviewPoint anchor = PreviewPieceOrigin(CELL_STATION, StationPreviewBuilding(style, L), orientation,
                                                   PREVIEW_ANCHOR_X, PREVIEW_ANCHOR_Y, 0);
    // The rectangle from the building row's and the last track row's ends.
    int x0 = PREVIEW_ANCHOR_X, y0 = PREVIEW_ANCHOR_Y, x1 = x0, y1 = y0;
    // Two rows and two ends are enough, as the cells between them lie inside. With orientation 0,
    // two tracks and length 5, x runs from the anchor - 4 to the anchor and y from the anchor - 2
    // to the anchor: 5 x 3 cells, the building row included.
    for (int row : {0, -tracks})
        for (int i : {0, L - 1}) {
            int x = 0, y = 0;
            StationRowCell(orientation, tracks, row, i, &x, &y);
            x0 = std::min(x0, x), y0 = std::min(y0, y);
            x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    // Its four outer corners on the ground (the diamond of the cells'
    // boxes: top of the first cell, right of the last column, bottom of the
    // last cell, left of the last row).
    const int cells[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    PreviewPoint corners[4];
    for (int k = 0; k < 4; ++k) {
        // A one-cell sprite 64 high stands 19 pixels above its cell's box.
        const PreviewPoint sprite = PreviewSpriteOrigin(cells[k][0], cells[k][1], 0, 1, 1, 64);
        // The index k picks both the corner cell and the corner of that cell's box, so the order
        // of `cells` must stay in step with g_BaseCornerTable.
        const PreviewPoint own{sprite.x + int(g_BaseCornerTable[k][0]), sprite.y + 19 + int(g_BaseCornerTable[k][1])};
        corners[k] = PlaceFromAnchor(sx, sy, anchor, own, scale);
    }
    const D3DCOLOR colour = GetHighlightKindColour(kind);
    for (int k = 0; k < 4; ++k) {
        const PreviewPoint& a = corners[k];
        // The mask closes the outline by joining corner 3 to corner 0.
        const PreviewPoint& b = corners[(k + 1) & 3];
        DrawLine2D(float(a.x), float(a.y), 0.0f, float(b.x), float(b.y), 0.0f, colour);
    }
}

// ---- Track pieces ----

void DrawPieceTypePreview(int piece, int rotation, int sx, int sy, float scale)
{
    const int base = GetTrackPieceBase(piece);
    const int head = base < 0 ? piece : base;
    const int cells = GetTrackPieceCellCount(head);
    // A single cell is turned by choosing the sprite variant. A routed group is turned by changing
    // its piece codes instead, which is why its parts are drawn with variant 0 further down;
    // applying the rotation there too would turn them twice.
    if (cells <= 1 || !IsRoutedTrackPiece(piece)) {
        DrawPiecePreview(rotation & 3, CELL_RAIL, piece, sx, sy, scale);
        return;
    }
    // The group as built turned: the turned head's own cells and parts.
    const int turned = RotatePieceCode(head, rotation & 3);
    // Turning a head may give a code that is not the head of its new group, so the base is looked
    // up again before cells and parts are read.
    const int turnedHead = GetTrackPieceBase(turned) < 0 ? turned : GetTrackPieceBase(turned);
    int rx = 0, ry = 0;
    CellToScreen(kTrackReferenceCell, kTrackReferenceCell, 0, 0, 1, kTrackCellDepth, 1.0f, &rx, &ry);
    for (int k = 0; k < GetTrackPieceCellCount(turnedHead); ++k) {
        int dx = 0, dy = 0;
        GetTrackPieceCellOffset(turnedHead, k, &dx, &dy);
        int cx = 0, cy = 0;
        CellToScreen(kTrackReferenceCell + dx, kTrackReferenceCell + dy, 0, 0, 1, kTrackCellDepth, 1.0f, &cx, &cy);
        const int part = GetTrackGroupPiece(turnedHead, k);
        // Only the difference between the two projected points counts, so both projections must
        // use the same settings. A cell with offset (0, 0) lands exactly on (sx, sy).
        DrawPiecePreview(0, CELL_RAIL, part, sx - Scaled(scale, rx - cx), sy - Scaled(scale, ry - cy), scale);
    }
}

// The box is relative to the point handed to DrawPieceTypePreview, as left, top, right, bottom,
// and can have negative left or top values. It repeats that function's head lookup and cell
// placement, so a change to one has to be made in the other.
void GetPieceTypePreviewBox(int piece, int rotation, float scale, int box[4])
{
    const int base = GetTrackPieceBase(piece);
    const int turned = RotatePieceCode(base < 0 ? piece : base, rotation & 3);
    const int head = GetTrackPieceBase(turned) < 0 ? turned : GetTrackPieceBase(turned);
    const int cells = IsRoutedTrackPiece(piece) ? GetTrackPieceCellCount(head) : 1;
    int rx = 0, ry = 0;
    CellToScreen(kTrackReferenceCell, kTrackReferenceCell, 0, 0, 1, kTrackCellDepth, 1.0f, &rx, &ry);
    // The inverted start values make the first cell set all four sides.
    box[0] = box[1] = INT_MAX;
    box[2] = box[3] = INT_MIN;
    for (int k = 0; k < cells; ++k) {
        int dx = 0, dy = 0;
        GetTrackPieceCellOffset(head, k, &dx, &dy);
        int cx = rx, cy = ry;
        if (cells > 1)
            CellToScreen(kTrackReferenceCell + dx, kTrackReferenceCell + dy, 0, 0, 1, kTrackCellDepth, 1.0f, &cx, &cy);
        const int x = -Scaled(scale, rx - cx), y = -Scaled(scale, ry - cy);
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x + Scaled(scale, 64));
        // A cell counts as 64 x 45 unzoomed pixels. A one-cell piece at scale 0.5 gives the box 0,
        // 0, 32, 22, since 22.5 is truncated.
        box[3] = std::max(box[3], y + Scaled(scale, 45));
    }
}

void DrawPieceGroupPreview(int group, int sx, int sy, float scale)
{
    // There is room for two codes, which is the most a group may return. The second is drawn 40
    // scaled pixels to the right of the first, less than the 64 of a cell, so their cell boxes
    // overlap and the second is painted on top.
    int codes[2] = {};
    const int n = GetPieceGroupCodes(group, codes);
    for (int k = 0; k < n; ++k)
        DrawPieceTypePreview(codes[k], 1, sx + Scaled(scale, 40 * k), sy, scale);
}

void DrawPieceTypePreviewAt(int sx, int sy, int piece, int rotation, float scale)
{
    DrawPieceTypePreview(piece, rotation, sx, sy, scale);
}
