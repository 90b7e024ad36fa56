// Rail track pieces: numbering, multi-cell groups and their cell offsets,
// classification predicates, catalogue families and the turning of piece
// numbers by a view rotation.
#pragma once

// Pieces that carry a route through the cell (curves, straights, crossings,
// points, slips, crossovers and the two further families).
int IsRoutedTrackPiece(int piece);
// Level crossings 52..54.
int IsLevelCrossingPiece(int piece);
// Two-cell crossings 59..62.
int IsCrossingPiece(int piece);

// Head piece of the group a part piece belongs to; -1 for heads and singles.
int GetTrackPieceBase(int piece);
// Number of cells of the group the piece belongs to (1 for single pieces).
int GetTrackPieceCellCount(int piece);
// Offset of cell k (1 <= k < cell count) of the group whose head is `head`;
// cell 0 is the head cell (0, 0). Unknown heads or k give (0, 0).
void GetTrackPieceCellOffset(int head, int k, int* dx, int* dy);
// The piece of cell k of a group: head + k, or head - k for the curve heads
// 13, 19, 25 and 31 whose parts are numbered below them.
int GetTrackGroupPiece(int head, int k);

// Pieces that hold a switch and carry track-point time settings.
int IsPointPiece(int piece);
// The switch piece of a point group member, -1 for other pieces.
int GetPointSwitchPiece(int piece);
// Pieces with a switchable branch.
int HasPointBranch(int piece);
// Direction of the branch of a switch piece in 1/64 turns, 0 otherwise.
int GetPointBranchDirection(int piece);
// The two directions of a two-cell crossing piece; 0 for other pieces.
int GetCrossingDirections(int piece, int* a, int* b);

int IsStraightHeadPiece(int piece);
int IsAxisStraight(int piece);
int IsCurveHeadPiece(int piece);
int IsPlainPointHead(int piece);
// Direction of a diagonal straight head (24, 40, 56 or 8), 0 otherwise.
int GetDiagonalDirection(int piece);
int IsDiagonalStraight(int piece);

// Group index used by the drawing and editing code (see the .cpp table).
int GetTrackGroupIndex(int piece);
// -1 for the curve groups whose head is their last number, else 1.
int GetCurveHeadStep(int piece);

// First piece of catalogue group `index` of `family` (0..10), -1 when none.
int GetTrackPieceId(int index, int family);
// Family and index of any piece of a catalogue group; family -1, index 0
// for pieces outside the families.
void GetTrackPieceFamily(int piece, int* family, int* index);

// The piece that shows the same track after turning the view by r quarter
// turns (r taken modulo 4).
int RotatePieceCode(int piece, int r);

constexpr int TRACK_PIECE_SLOPE = 1;
constexpr int TRACK_PIECE_SLOPE_TOP = 215;
constexpr int TRACK_PIECE_LAST = 218;
