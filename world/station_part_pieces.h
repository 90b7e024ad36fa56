// Station part pieces: the constant lists the construction tools read about
// the pieces of cell code 5. One 25-int row per station part, the list ended
// by -1:
//   int 0       key: the part's subtype (code 5)
//   ints 1..8   the part's sprite cells for direction 0 (orientations 0 and
//               2): one int per cell row across the part, from the building
//               side (the row GetPlatformCellIndex numbers 0) outward: the
//               rail piece drawn in that row, which is the piece variant
//               track joins there (0 for a row without track), -1 after
//               the last row
//   ints 9..16  the same for direction 1 (orientations 1 and 3)
//   ints 17..24 the keys of the parts that join it, ended by -1; the first
//               is the part that follows it in a run
// Beside it a (piece, group) pair list ended by -1 gives the station kind
// (0 local, 1 elevated, 2 subway, 3 depot; the station record's style) of
// every part that belongs to one kind, and object part lists of 7-int
// records ended by a first value of 999 give the parts of the smallest
// station of each kind, turned into 8-int draw descriptors at a cell.
// Every look-up walks its list only up to the list's end and its storage;
// a key that is not there answers the failure value.
#pragma once

#include <cstdint>

constexpr int STATION_PIECE_ROW_INTS = 25;
constexpr int STATION_PIECE_CELL_ROWS = 8;     // sprite cells of one direction
constexpr int STATION_PIECE_JOIN_INTS = 8;     // joining keys with their -1 end
constexpr int STATION_PIECE_CELLS_0 = 1;       // first sprite cell, direction 0
constexpr int STATION_PIECE_CELLS_1 = 9;       // first sprite cell, direction 1
constexpr int STATION_PIECE_JOINS = 17;        // first joining key
constexpr int32_t STATION_PIECE_LIST_END = -1;
constexpr int32_t OBJECT_PART_LIST_END = 999;
constexpr int OBJECT_PART_RECORD_INTS = 7;     // dx, dy, columns, rows, code, subtype, mirror
constexpr int OBJECT_PART_DESCRIPTOR_INTS = 8; // x, y, columns, rows, code, subtype, 16, mirror
constexpr int32_t OBJECT_PART_DESCRIPTOR_LEVEL = 16;  // the level follows the ground
constexpr int STATION_KINDS = 4;

static_assert(1 + 2 * STATION_PIECE_CELL_ROWS + STATION_PIECE_JOIN_INTS == STATION_PIECE_ROW_INTS);

// The whole row list (rows of 25 ints, then the -1 end) and its length in
// ints, end included.
const int32_t* GetStationPartPieceList(int* ints);
// The length of a list of ints ended by -1 (at most `capacity` read).
int CountIntList(const int32_t* list, int capacity);
// The row of station part `key`; nullptr when the list holds none.
const int32_t* FindStationPartPiece(int key);
// The number of rows.
int CountStationPartPieces();

// The piece variant that track joins in cell row `across` (0 the building
// side) of part `key` lying in `direction` (0 or 1): the rail piece drawn
// there, 0 when the row carries no track. -1 when the key is not in the
// list, the direction is not 0 or 1, or the row lies past the part's last.
int GetStationPartJoinVariant(int key, int direction, int across);
// The number of cell rows across the part (its sprite cells up to the -1),
// -1 for a key not in the list or a direction other than 0 or 1.
int CountStationPartCellRows(int key, int direction);
// The keys of the parts that join `key`, up to `capacity`; the count, -1
// for a key not in the list.
int GetStationPartJoins(int key, int32_t out[], int capacity);
// The part that follows `key` in a run: its first joining part; -1 when it
// has none or the key is not in the list.
int GetStationPartNext(int key);

// The whole (piece, group) pair list and its length in ints, end included.
const int32_t* GetStationPieceGroupList(int* ints);
// The station kind 0..3 of part `piece`; -1 for a part of no one kind
// (the station heads 0..4 serve every kind) and a piece not in the list.
int GetStationPieceGroup(int piece);

// The object part list of station kind 0..3 (7-int records, then the 999
// end) and its length in ints, end included; nullptr for another kind.
const int32_t* GetStationObjectParts(int kind, int* ints);
// Turns the 7-int records of `list` (`ints` long) up to its 999 end into
// 8-int draw descriptors at cell (x, y): position (x + dx, y + dy), size,
// code, subtype, 16 in the seventh field, the mirror flag last. Answers the
// count; -1, nothing written, when the list has no 999 end at a record
// start within `ints` or more records than `capacity`.
int BuildObjectPartDescriptors(const int32_t* list, int ints, int x, int y, int32_t out[][OBJECT_PART_DESCRIPTOR_INTS],
                               int capacity);
