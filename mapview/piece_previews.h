// Piece previews: pictures of single pieces, complexes and stations drawn
// outside the map (a construction list shows what a piece looks like before
// it is placed), from the same sprites as the map. A preview puts the
// piece's anchor at the virtual cell (100, 100) of level 0 and draws every
// footprint cell's sprite at its projected place relative to that anchor,
// so that a multi-cell piece looks as it does on the map. The placement
// cursor's outline uses the same drawers in highlight mode: every sprite
// becomes a quad in the colour of a highlight kind.
//
// Screen positions are in pixels: (sx, sy) is the top-left corner of the
// anchor's sprite; `scale` scales every sprite and offset. Relative places
// come from the unzoomed projection of view rotation 1. Everything draws on
// the map's sprite device (GetIsoSpriteDevice) with the engine's piece-type
// table; with either missing nothing is drawn.
//
// The elevated city station's supports (stair tower and pillar stacks) can
// be drawn in a preview, checked and drawn at their map cells, or written
// into the cell map (see StationSupportMode).
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

// The virtual anchor cell of every preview.
constexpr int PREVIEW_ANCHOR_X = 100;
constexpr int PREVIEW_ANCHOR_Y = 100;

// ARGB colour of a highlight kind: 1 red, 2 shadow, 3 and 5 yellow, 4 blue,
// 6 opaque white, any other translucent white.
D3DCOLOR GetHighlightKindColour(int kind);

// How a preview drawer draws its sprites: textured, or (highlight) each
// sprite's quad in `colour`.
struct PreviewPaint {
    float scale = 1.0f;
    bool highlight = false;
    D3DCOLOR colour = 0xFFFFFFFFu;
};

// The preview of piece (code, subtype) seen in direction `variant` (0..3),
// dispatched by code: high-rises, port, airport and factory complexes and
// the large material yards have their own drawers, any other piece is its
// one sprite.
void DrawPiecePreview(int variant, int code, int subtype, int sx, int sy, float scale);
// The same dispatch in highlight mode in the colour of `kind`; a piece
// without a drawer of its own is its single quad.
void DrawCellHighlightByKind(int subtype, int variant, int kind, int code, int sx, int sy, float scale);

// A station of `tracks` tracks, platforms of `length` cells (5 or 7) and
// the station-part style (0 country, 1 city, 2 underground, 3 yard) in
// orientation 0..3. An elevated city station (`elevation` levels above the
// ground) stands on its stair tower and pillar stacks.
void DrawStationPreview(int elevation, int style, int tracks, int length, int orientation, int sx, int sy,
                        float scale);
// The ground rectangle of cells that the station preview of the same
// arguments covers (its building row and track rows over the platform
// length), outlined in the colour of highlight kind `kind` and placed as
// that preview places its sprites.
void DrawStationPreviewCells(int style, int tracks, int length, int orientation, int sx, int sy, float scale,
                             int kind);

// ---- Category drawers (called by the dispatch) ----

// Storeys of a high-rise (codes 19, 20), bottom first, 33 x scale apart;
// two storeys in highlight mode.
void PreviewHighRise(int code, int subtype, int variant, int sx, int sy, const PreviewPaint& paint);
// The port head (28, 0) with its strip of empty piles.
void PreviewPort(int variant, int sx, int sy, const PreviewPaint& paint);
// A factory (36, subtype 0..2) with its area of empty piles.
void PreviewFactory(int subtype, int variant, int sx, int sy, const PreviewPaint& paint);
// The airport: subtype 3 as the whole complex (green areas and both
// terminals), any other subtype as its one sprite.
void PreviewAirport(int subtype, int variant, int sx, int sy, const PreviewPaint& paint);
// A piece drawn as the one-cell sprite of (code, 0) on every footprint cell
// (the large material yards, code 40 from subtype 13).
void PreviewMultiCell(int code, int subtype, int orientation, int sx, int sy, const PreviewPaint& paint);

// Complex parts: the one-cell sprites of a part rectangle placed relative
// to the complex anchor held in the kind's anchor global. The port's pile
// strip from the head cell (hx, hy); the factory's pile area of a size
// 0..2; airport part 0..3 of the draw layout.
void PreviewPortPart(int hx, int hy, int variant, int sx, int sy, const PreviewPaint& paint);
void PreviewFactoryPart(int size, int hx, int hy, int variant, int sx, int sy, const PreviewPaint& paint);
void PreviewAirportPart(int part, int variant, int sx, int sy, const PreviewPaint& paint);

// ---- Track piece previews ----

// Rail piece `piece` as it would be built in view rotation `rotation`: a
// single-cell or non-routed piece as its sprite, a group as the turned
// group cell by cell at the places of its cells (relative to map cell
// (10, 10)).
void DrawPieceTypePreview(int piece, int rotation, int sx, int sy, float scale);
// The box (left, top, right, bottom, relative to (sx, sy)) that the cells of
// DrawPieceTypePreview's group turned by `rotation` cover at `scale`, each
// cell counted as one 64 x 45 sprite box.
void GetPieceTypePreviewBox(int piece, int rotation, float scale, int box[4]);
// The structure piece group `group` of the construction menu (0..15): the
// preview of its one or two piece codes, the second one beside the first.
void DrawPieceGroupPreview(int group, int sx, int sy, float scale);
// The same with the screen position first.
void DrawPieceTypePreviewAt(int sx, int sy, int piece, int rotation, float scale);

// ---- Elevated-station supports ----

enum StationSupportMode : int {
    SUPPORT_PREVIEW = 0,  // drawn relative to a preview anchor
    SUPPORT_MAP = 1,      // site checked, then drawn at the map cells
    SUPPORT_PLACE = 2,    // site checked, then written into the cell map
};

// Where preview mode draws: the preview's screen position and the sprite
// origin A of its anchor (unzoomed, rotation 1).
struct SupportOrigin {
    int sx = 0, sy = 0;
    int ax = 0, ay = 0;
};

// Support pieces.
constexpr int SUPPORT_TOWER_GROUND = 17;  // stair tower, ground part
constexpr int SUPPORT_TOWER_MIDDLE = 18;  // stair tower, each level above
constexpr int SUPPORT_PILLAR = 19;        // pillar, every level

// The cells of the supports of a station anchored at (x, y) with t tracks,
// length L and orientation o: pillar corner k (0..3), and the tower's two
// cells. FALSE for an orientation or corner outside 0..3.
BOOL GetPillarCell(int x, int y, int corner, int tracks, int orientation, int length, int* cx, int* cy);
BOOL GetStairTowerCells(int x, int y, int tracks, int orientation, int length, int* x0, int* y0, int* x1, int* y1);

// The stair tower: (5, 17) on the ground level of its first cell, (5, 18)
// on every level above up to top - 1. In map and placement mode the site
// is checked first: the code (5, 6 or 9) of a station part, track or road
// in the columns, or 1 where there is track at a level; 0 otherwise (also
// when there is no tower).
int DrawTrackPieceOverlay(int x, int y, int tracks, int orientation, int length, int top, int mode,
                          const SupportOrigin& origin, float scale);
// The pillar stack under corner k: (5, 19) from the ground level of its
// cell up to top - 1. Results as for the tower.
int DrawStationPieceOverlay(int x, int y, int corner, int tracks, int orientation, int length, int top, int mode,
                            const SupportOrigin& origin, float scale);
// The tower and the four stacks of the elevated station whose anchor is
// map cell (x, y, layer), in map or placement mode, in the order of its
// orientation; the first non-zero result stops it and is returned. 0 also
// when the cell holds no station.
int DrawCellPieceOverlays(int x, int y, int layer, int mode);
// The same with the mode first.
int DrawCellPieceOverlaysAt(int mode, int layer, int x, int y);
// The site check of the supports of a station still to be placed, its
// anchor at (x, y, top): what placement mode would answer, nothing drawn
// or written.
int CheckStationSupports(int x, int y, int tracks, int orientation, int length, int top);
