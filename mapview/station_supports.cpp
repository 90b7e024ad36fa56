// The supports of an elevated city station: the stair tower beside it and
// the pillar stacks under its four corners. They are drawn in a station
// preview, checked and drawn at their map cells, or written into the cell
// map for a station being placed.
#include <algorithm>

#include "core/engine.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "mapview/piece_preview_internal.h"
#include "mapview/piece_previews.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/tile_sprite.h"

namespace {

// A coordinate of a support cell: kL x L + kT x t + k from the station's
// anchor coordinate.
struct SupportTerm {
    // Factors of length and track count plus a constant: {-1, 0, 1} with length 5 gives -4, four
    // cells back from the anchor.
    int kL, kT, k;
    int Of(int length, int tracks) const { return kL * length + kT * tracks + k; }
};
struct SupportCell {
    SupportTerm x, y;
};

// Pillar corners [orientation][corner].
constexpr SupportCell kPillarCells[4][4] = {
    {{{-1, 0, 1}, {0, -1, 0}}, {{0, 0, 0}, {0, -1, 0}}, {{-1, 0, 1}, {0, 0, -1}}, {{0, 0, 0}, {0, 0, -1}}},
    {{{0, -1, 0}, {-1, 0, 1}}, {{0, 0, -1}, {-1, 0, 1}}, {{0, -1, 0}, {0, 0, 0}}, {{0, 0, -1}, {0, 0, 0}}},
    {{{-1, 0, 1}, {0, -1, 1}}, {{0, 0, 0}, {0, -1, 1}}, {{-1, 0, 1}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
    {{{0, -1, 1}, {-1, 0, 1}}, {{0, 0, 0}, {-1, 0, 1}}, {{0, -1, 1}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
};

// Codes whose presence in a support's column stops it.
constexpr int kBlockingCodes[] = {CELL_STATION, CELL_RAIL, CELL_ROAD};
// Returned by CheckSupportColumn when CellHasTrackAtLevel reports track although the resolved cell
// type is none of the blocking codes.
constexpr int kTrackFound = 1;
// A placement is checked whole before anything is written: the supports
// are walked once in this mode, which only checks.
constexpr int kSupportCheckOnly = 3;

// The order of a station's supports: the tower, or the stack of a corner
// (only for two or more tracks where marked).
struct SupportStep {
    bool tower;
    // Ignored in tower steps.
    int corner;
    // With one track the corners fall together in pairs: in orientation 0, corners 0 and 2 both
    // get y - 1. Skipping the marked one keeps a stack from being put on the same cell twice.
    bool twoTracks;
};
// The walk ends at the first blocked support, so this order also decides which obstacle is
// reported.
constexpr SupportStep kSupportOrder[4][5] = {
    {{false, 0, true}, {false, 1, true}, {false, 2, false}, {false, 3, false}, {true, 0, false}},
    {{false, 0, true}, {false, 1, false}, {true, 0, false}, {false, 2, true}, {false, 3, false}},
    {{true, 0, false}, {false, 0, false}, {false, 1, false}, {false, 2, true}, {false, 3, true}},
    {{false, 0, false}, {false, 1, true}, {true, 0, false}, {false, 2, false}, {false, 3, true}},
};

bool OnMap(int x, int y) { return x >= 0 && y >= 0 && x < CELLMAP_SIZE && y < CELLMAP_SIZE; }

// A preview has no land under it and starts at level 0. Elsewhere the height is clamped so that it
// can serve as a cell map level.
int GroundLevel(int mode, int x, int y)
{
    if (mode == SUPPORT_PREVIEW)
        return 0;
    return std::clamp(GetLandCellHeight(0, x, y, g_Land), 0, CELLMAP_LEVELS - 1);
}

// Map and placement modes: what stands in the column of (x, y) from
// top - 1 down to `ground`; 0 when it is free.
int CheckSupportColumn(int x, int y, int top, int ground)
{
    // Level top belongs to the station itself and is left out, or the station would block its own
    // supports. With top 3 and ground 1, levels 2 and 1 are tested, and the uppermost obstacle is
    // the one returned.
    for (int level = std::min(top, CELLMAP_LEVELS) - 1; level >= ground; --level) {
        const int code = ResolveCellType(level, x, y, g_pCellMap);
        for (int blocking : kBlockingCodes)
            if (code == blocking)
                return code;
        if (CellHasTrackAtLevel(x, y, level))
            return kTrackFound;
    }
    return 0;
}

// One support piece (5, piece) at cell (x, y, level) in the mode.
void PutSupportPiece(int piece, int variant, int x, int y, int level, int mode, const SupportOrigin& origin,
                     float scale)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    // Must come before the placement and drawing branches, since this mode may neither write nor
    // draw.
    if (mode == kSupportCheckOnly)
        return;
    if (mode == SUPPORT_PLACE) {
        PlaceCellObject(g_pCellMap, CELL_STATION, piece, variant, x, y, level, 0, 0);
        return;
    }
    // Only drawing needs the type table, so placement has already returned above.
    if (!types || !types->GetRecord(CELL_STATION, piece))
        return;
    const int a = std::max(GetPieceSizeX(types, CELL_STATION, piece, variant), 1);
    const int b = std::max(GetPieceSizeY(types, CELL_STATION, piece, variant), 1);
    PreviewPaint paint;
    paint.scale = scale;
    if (mode == SUPPORT_PREVIEW) {
        const PreviewPoint own =
            PreviewSpriteOrigin(x, y, level, a, b, GetPieceSpriteHeight(types, CELL_STATION, piece, variant));
        // Shifts the sprite from its own projected position to one relative to the preview's
        // anchor, whose screen point and projected point come in through origin.
        const PreviewPoint at = PlaceFromAnchor(origin.sx, origin.sy, {origin.ax, origin.ay}, own, scale);
        DrawPreviewSprite(CELL_STATION, piece, variant, at.x, at.y, paint);
        return;
    }
    // Map mode: at the map cell in the view's rotation and zoom.
    const int rotation = g_IsoView ? (g_IsoView->GetRotation() & 3) : 0;
    // The piece turns with the view: variant 3 under rotation 2 shows picture 5 & 3 = 1.
    const int seen = (rotation + variant) & 3;
    const int height = GetPieceSpriteHeight(types, CELL_STATION, piece, seen);
    int sx = 0, sy = 0;
    // The sizes were read for the unrotated variant, so an odd rotation swaps the two sides.
    CellToScreen(x, y, level, level, (rotation & 1) ? b : a, height, scale, &sx, &sy);
    // A negative scale means the view's own zoom. CellToScreen receives the negative value as it
    // is; only the paint scale is replaced here.
    if (scale < 0.0f)
        paint.scale = g_IsoView ? g_IsoView->GetZoom() : 1.0f;
    SetPreviewBlend(true);
    DrawPreviewSprite(CELL_STATION, piece, seen, sx, sy, paint);
    SetPreviewBlend(false);
}

bool SupportModeValid(int mode)
{
    // Previews work without a cell map. The other modes read or write cells and need it allocated.
    if (mode == SUPPORT_PREVIEW)
        return true;
    return (mode == SUPPORT_MAP || mode == SUPPORT_PLACE || mode == kSupportCheckOnly) && g_pCellMap &&
           g_pCellMap->m_pCells;
}

}  // namespace

BOOL GetPillarCell(int x, int y, int corner, int tracks, int orientation, int length, int* cx, int* cy)
{
    // On FALSE the outputs are left untouched.
    if (orientation < 0 || orientation > 3 || corner < 0 || corner > 3)
        return FALSE;
    // With the anchor at (20, 30), orientation 0, length 5 and two tracks, corner 0 is (16, 28)
    // and corner 3 is (20, 29).
    const SupportCell& c = kPillarCells[orientation][corner];
    *cx = x + c.x.Of(length, tracks);
    *cy = y + c.y.Of(length, tracks);
    return TRUE;
}

// Gives two cells: the tower's pieces go on (x0, y0), while DrawTrackPieceOverlay only requires
// (x1, y1) to be on the map and its column to be free. In orientation 0, length 5 gives x - 2 and
// x - 3, and length 7 gives x - 3 and x - 5. For an unknown orientation nothing is written.
BOOL GetStairTowerCells(int x, int y, int tracks, int orientation, int length, int* x0, int* y0, int* x1, int* y1)
{
    const int d = length <= 5 ? 1 : 2;
    int dx = 0, dy = 0;
    switch (orientation) {
    case 0:
        *x0 = x - (length == 7 ? 3 : 2);
        *y0 = y;
        dx = -d;
        break;
    case 1:
        *x0 = x;
        *y0 = y - d;
        dy = -d;
        break;
    case 2:
        *x0 = x - d;
        *y0 = y - tracks;
        dx = -d;
        break;
    case 3:
        *x0 = x - tracks;
        *y0 = y - 1 - d;
        dy = -d;
        break;
    default: return FALSE;
    }
    *x1 = *x0 + dx;
    *y1 = *y0 + dy;
    return TRUE;
}

// Puts up the stair tower and returns 0, or returns what blocks it. A bad mode, a cell off the map
// or ground reaching the station also gives 0, so 0 does not prove that a tower was put up.
int DrawTrackPieceOverlay(int x, int y, int tracks, int orientation, int length, int top, int mode,
                          const SupportOrigin& origin, float scale)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!SupportModeValid(mode) || !GetStairTowerCells(x, y, tracks, orientation, length, &x0, &y0, &x1, &y1))
        return 0;
    if (!OnMap(x0, y0) || !OnMap(x1, y1))
        return 0;
    const int ground = GroundLevel(mode, x0, y0);
    if (ground >= top)
        return 0;
    // Both columns are checked before the first piece goes in, each down to its own ground level,
    // so a blocked tower is never left half built.
    if (mode != SUPPORT_PREVIEW) {
        if (const int found = CheckSupportColumn(x0, y0, top, ground))
            return found;
        if (const int found = CheckSupportColumn(x1, y1, top, GroundLevel(mode, x1, y1)))
            return found;
    }
    const int variant = (orientation + 1) & 3;
    // With ground 1 and top 4 the ground piece stands on level 1 and middle pieces on levels 2 and
    // 3.
    PutSupportPiece(SUPPORT_TOWER_GROUND, variant, x0, y0, ground, mode, origin, scale);
    for (int level = ground + 1; level < top && level < CELLMAP_LEVELS; ++level)
        PutSupportPiece(SUPPORT_TOWER_MIDDLE, variant, x0, y0, level, mode, origin, scale);
    return 0;
}

// Works like the tower, but on a single cell and with the same piece on each level from the ground
// to just below top. The return value follows the same rule: 0 covers both a finished stack and
// one that was skipped.
int DrawStationPieceOverlay(int x, int y, int corner, int tracks, int orientation, int length, int top, int mode,
                            const SupportOrigin& origin, float scale)
{
    int cx = 0, cy = 0;
    if (!SupportModeValid(mode) || !GetPillarCell(x, y, corner, tracks, orientation, length, &cx, &cy))
        return 0;
    if (!OnMap(cx, cy))
        return 0;
    const int ground = GroundLevel(mode, cx, cy);
    if (ground >= top)
        return 0;
    if (mode != SUPPORT_PREVIEW)
        if (const int found = CheckSupportColumn(cx, cy, top, ground))
            return found;
    for (int level = ground; level < top && level < CELLMAP_LEVELS; ++level)
        PutSupportPiece(SUPPORT_PILLAR, orientation & 3, cx, cy, level, mode, origin, scale);
    return 0;
}

int DrawStationSupports(int x, int y, int tracks, int orientation, int length, int top, int mode,
                        const SupportOrigin& origin, float scale)
{
    if (orientation < 0 || orientation > 3)
        return 0;
    // The inner call has a different mode and so does not recurse again. Without this pass, a
    // blocker at the third support would leave the first two already written to the map. Map mode
    // has no such pass: supports drawn before a blocked one stay drawn.
    if (mode == SUPPORT_PLACE)
        if (const int found = DrawStationSupports(x, y, tracks, orientation, length, top, kSupportCheckOnly, origin,
                                                  scale))
            return found;
    for (const SupportStep& step : kSupportOrder[orientation]) {
        if (step.twoTracks && tracks < 2)
            continue;
        const int result = step.tower
                               ? DrawTrackPieceOverlay(x, y, tracks, orientation, length, top, mode, origin, scale)
                               : DrawStationPieceOverlay(x, y, step.corner, tracks, orientation, length, top, mode,
                                                         origin, scale);
        if (result != 0)
            return result;
    }
    return 0;
}

int DrawCellPieceOverlays(int x, int y, int layer, int mode)
{
    if ((mode != SUPPORT_MAP && mode != SUPPORT_PLACE) || !g_pCellMap || !g_pCellMap->m_pCells || !OnMap(x, y) ||
        layer < 0 || layer >= CELLMAP_LEVELS)
        return 0;
    // Byte 0 is the cell type, byte 1 the track count less one, and the low two bits of byte 2 the
    // orientation.
    const BYTE* cell = g_pCellMap->Cell(layer, x, y);
    if (cell[0] != CELL_STATION || cell[1] >= STATION_MAX_TRACKS)
        return 0;
    const StationRecord* station = g_StationTable ? FindStation(g_StationTable, x, y, layer) : nullptr;
    // Supports know just two lengths: a platform length of 6 or more counts as 7, anything shorter
    // or a cell without a station record as 5.
    const int length = station && station->state.platformLength >= 6 ? 7 : 5;
    // The station's own layer is passed as top, so the supports fill the levels below it. The
    // scale of -1 selects the view's zoom.
    return DrawStationSupports(x, y, cell[1] + 1, cell[2] & 3, length, layer, mode, SupportOrigin{}, -1.0f);
}

int DrawCellPieceOverlaysAt(int mode, int layer, int x, int y) { return DrawCellPieceOverlays(x, y, layer, mode); }

// Neither draws nor writes. Returns the first obstacle found, but also 0 for an anchor off the map
// or a top out of range, so callers must test the position themselves. Any length other than 7 is
// treated as 5.
int CheckStationSupports(int x, int y, int tracks, int orientation, int length, int top)
{
    if (!OnMap(x, y) || top < 0 || top >= CELLMAP_LEVELS)
        return 0;
    return DrawStationSupports(x, y, tracks, orientation, length == 7 ? 7 : 5, top, kSupportCheckOnly,
                               SupportOrigin{}, -1.0f);
}
