/*
 * Takes up to three track pieces from a rail cell, widens each to the cells it spans and looks for
 * a train there. IsTrackCellOccupied picks the pieces, and PieceTaken follows a routed group or
 * hands a slope top to SlopeTaken. Both test single cells through CellTaken, and the first taken
 * cell ends the search.
 */
#include "sim/track_occupancy.h"

#include "sim/train_manager.h"
#include "world/cell_map.h"
#include "world/track_pieces.h"

namespace {

constexpr int kCurveHeads[4] = {13, 19, 25, 31};

bool OnMap(int x, int y) { return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE; }
bool OnLevel(int l) { return l >= 0 && l < CELLMAP_LEVELS; }

bool IsCurveHead(int piece)
{
    for (int h : kCurveHeads)
        if (piece == h) return true;
    return false;
}

// A cell off the map or outside the levels counts as free, so a group crossing the border is
// judged by its other cells.
bool CellTaken(CCellMap* map, int x, int y, int layer, int checkTrains)
{
    if (!OnMap(x, y) || !OnLevel(layer)) return false;
    if (map->Cell(layer, x, y)[3] != 0) return true;
    return checkTrains == 1 && FindTrainAtCell(x, y, layer) != 0;
}

// The slope's four cells from its anchor and the cells above them.
bool SlopeTaken(CCellMap* map, int x, int y, int layer, int checkTrains)
{
    int l = layer, ay = y, ax = x;
    ResolveCellAnchor(&l, &ay, &ax, map);
    if (l < 0 || ax < 0 || ay < 0) return false;
    // Bit 0 picks the axis: from anchor (10, 20), 1 gives x 10 down to 7, and 0 gives y 20 down to
    // 17.
    const int orientation = map->Cell(l, ax, ay)[2] & 3;
    for (int k = 0; k < 4; ++k) {
        const int cx = (orientation & 1) ? ax - k : ax;
        const int cy = (orientation & 1) ? ay : ay - k;
        if (CellTaken(map, cx, cy, l, checkTrains) || CellTaken(map, cx, cy, l + 1, checkTrains)) return true;
    }
    return false;
}

bool PieceTaken(CCellMap* map, int piece, int x, int y, int layer, int checkTrains)
{
    if (piece >= TRACK_PIECE_SLOPE_TOP && piece <= TRACK_PIECE_SLOPE_TOP + 3)
        return OnLevel(layer - 1) && SlopeTaken(map, x, y, layer - 1, checkTrains);
    // Other pieces go by their own cell's state byte alone, even when checkTrains is 1.
    if (!IsRoutedTrackPiece(piece)) return map->Cell(layer, x, y)[3] != 0;
    const int base = GetTrackPieceBase(piece);
    const int head = base < 0 ? piece : base;
    // Curve pieces count down from their head, others up: piece 17 with head 19 has k = 2. Offset
    // k then leads back to the head's cell.
    const int k = IsCurveHead(head) ? head - piece : piece - head;
    int dx = 0, dy = 0;
    GetTrackPieceCellOffset(head, k, &dx, &dy);
    const int hx = x - dx, hy = y - dy;
    const int cells = GetTrackPieceCellCount(head);
    for (int j = 0; j < cells; ++j) {
        int ox = 0, oy = 0;
        GetTrackPieceCellOffset(head, j, &ox, &oy);
        if (CellTaken(map, hx + ox, hy + oy, layer, checkTrains)) return true;
    }
    return false;
}

}  // namespace

int IsTrackCellOccupied(CCellMap* map, int x, int y, int layer, int checkTrains)
{
    if (!map || !map->m_pCells || !OnMap(x, y) || !OnLevel(layer)) return 0;
    if (ResolveCellType(layer, x, y, map) != CELL_RAIL) return 0;
    const BYTE* cell = map->Cell(layer, x, y);
    const int pieces[3] = {ResolveCellSubtype(layer, x, y, map), cell[6], cell[7]};
    for (int p : pieces) {
        if (p < 0 || p == CELL_PIECE_NONE) continue;
        if (PieceTaken(map, p, x, y, layer, checkTrains)) return 1;
    }
    return 0;
}
