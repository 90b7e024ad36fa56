// What the preview drawers and the station supports share: sprite origins
// in the preview projection, placing a sprite from its anchor, the sprite
// drawing in either paint, and the supports of an elevated station.
#pragma once

#include "mapview/piece_previews.h"

// Previews lay their cells out in the unzoomed projection of rotation 0,
// the view in which a sprite's variant v shows an object of orientation v
// as the map does.
constexpr int PREVIEW_ROTATION = 0;
constexpr int PREVIEW_LEVEL_PIXELS = 33;

struct PreviewPoint {
    int x = 0, y = 0;
};

// Top-left corner of a sprite anchored at cell (x, y, level) in the preview
// projection (GetPieceSpriteOrigin, scale 1).
PreviewPoint PreviewSpriteOrigin(int x, int y, int level, int sizeA, int sizeB, int spriteHeight);
// The same for piece (code, subtype) seen in direction `variant`, with its
// footprint turned by the variant and its own sprite height.
PreviewPoint PreviewPieceOrigin(int code, int subtype, int variant, int x, int y, int level);
// Screen place of a sprite whose origin is `own`, in a preview at (sx, sy)
// whose reference has origin `anchor`: (sx, sy) + trunc(scale x (own -
// anchor)). Every sprite of a preview is placed from the one reference, so
// the sprites join as on the map.
PreviewPoint PlaceFromAnchor(int sx, int sy, PreviewPoint anchor, PreviewPoint own, float scale);

// The whole sprite of (code, subtype) in direction `variant` with its
// top-left corner at (x, y): textured, or its quad in the paint's colour.
void DrawPreviewSprite(int code, int subtype, int variant, int x, int y, const PreviewPaint& paint);
// Alpha blending on (source alpha, inverse source alpha) or off.
void SetPreviewBlend(bool on);

// The station building piece whose sprite height sets a station preview's
// rows: (5, 5) or (5, 21) for length 7; (5, 14) or (5, 30) underground.
int StationPreviewBuilding(int style, int length);
// Cell i (0 at the anchor's end .. length - 1) of the station row `row` (0
// the building, -j track j) of a station of `tracks` tracks anchored at
// the preview anchor, laid out as on the map for the orientation.
void StationRowCell(int orientation, int tracks, int row, int i, int* x, int* y);

// The stair tower and pillar stacks of an elevated station anchored at
// (x, y) with top level `top`, in the order of its orientation (the first
// two corner stacks of a side only for two or more tracks); the first
// non-zero result stops and is returned.
int DrawStationSupports(int x, int y, int tracks, int orientation, int length, int top, int mode,
                        const SupportOrigin& origin, float scale);
