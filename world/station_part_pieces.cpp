/*
 * Answers questions about station pieces from constant tables: which rail pieces a part's cell
 * rows carry, which parts it joins, which station kind it belongs to and which parts make up the
 * smallest station of a kind. Most lookups go through FindStationPartPiece, which returns a
 * pointer to a row, and read a fixed section of that row up to its end mark.
 * BuildObjectPartDescriptors turns a relative part list, such as one from GetStationObjectParts,
 * into descriptors placed at an anchor. Nothing here changes state, and returned pointers refer to
 * the tables themselves.
 */
#include "world/station_part_pieces.h"

#include <iterator>

namespace {

// Rail pieces a station's tracks are drawn with: along x (direction 0) and
// along y (direction 1), as the trains take them (GetStationRailPiece).
constexpr int32_t kAlong = 32;
constexpr int32_t kAcross = 37;
// Fills the unused places of a row and closes each list. A row of kStationPartPieces is 25 ints:
// the key, eight cell rows for direction 0, eight for direction 1 and eight joins. Every section
// must be padded to its full eight, or the sections after it shift.
constexpr int32_t E = STATION_PIECE_LIST_END;

// clang-format off
constexpr int32_t kStationPartPieces[] = {
    // Station heads of 1..5 tracks: the building row, then a track row per track.
    0,  0, kAlong, E, E, E, E, E, E,                                0, kAcross, E, E, E, E, E, E,                                   E, E, E, E, E, E, E, E,
    1,  0, kAlong, kAlong, E, E, E, E, E,                           0, kAcross, kAcross, E, E, E, E, E,                             E, E, E, E, E, E, E, E,
    2,  0, kAlong, kAlong, kAlong, E, E, E, E,                      0, kAcross, kAcross, kAcross, E, E, E, E,                       E, E, E, E, E, E, E, E,
    3,  0, kAlong, kAlong, kAlong, kAlong, E, E, E,                 0, kAcross, kAcross, kAcross, kAcross, E, E, E,                 E, E, E, E, E, E, E, E,
    4,  0, kAlong, kAlong, kAlong, kAlong, kAlong, E, E,            0, kAcross, kAcross, kAcross, kAcross, kAcross, E, E,           E, E, E, E, E, E, E, E,
    // Buildings, platforms and separators of length 5: a building joins its
    // platform, a platform its separator and building, a separator its platform.
    5,  0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,   6, E, E, E, E, E, E, E,
    6,  0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,   7, 5, E, E, E, E, E, E,
    7,  0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,   6, E, E, E, E, E, E, E,
    8,  0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,   9, E, E, E, E, E, E, E,
    9,  0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  10, 8, E, E, E, E, E, E,
    10, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,   9, E, E, E, E, E, E, E,
    11, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  12, E, E, E, E, E, E, E,
    12, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  13, 11, E, E, E, E, E, E,
    13, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  12, E, E, E, E, E, E, E,
    14, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  15, E, E, E, E, E, E, E,
    15, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  16, 14, E, E, E, E, E, E,
    16, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  15, E, E, E, E, E, E, E,
    // The elevated station's supports: the stair tower's ground part carries
    // its part for the levels above, which carries itself; a pillar a pillar.
    17, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  18, E, E, E, E, E, E, E,
    18, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  18, 17, E, E, E, E, E, E,
    19, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  19, E, E, E, E, E, E, E,
    // The subway entrance stands alone.
    20, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,   E, E, E, E, E, E, E, E,
    // Buildings, platforms and separators of length 7.
    21, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  22, E, E, E, E, E, E, E,
    22, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  23, 21, E, E, E, E, E, E,
    23, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  22, E, E, E, E, E, E, E,
    24, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  25, E, E, E, E, E, E, E,
    25, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  26, 24, E, E, E, E, E, E,
    26, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  25, E, E, E, E, E, E, E,
    27, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  28, E, E, E, E, E, E, E,
    28, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  29, 27, E, E, E, E, E, E,
    29, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  28, E, E, E, E, E, E, E,
    30, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  31, E, E, E, E, E, E, E,
    31, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  32, 30, E, E, E, E, E, E,
    32, 0, E, E, E, E, E, E, E,   0, E, E, E, E, E, E, E,  31, E, E, E, E, E, E, E,
    E,
};

// (piece, station kind): local 0, elevated 1, subway 2, depot 3.
constexpr int32_t kStationPieceGroups[] = {
    5, 0,   6, 0,   7, 0,   21, 0,  22, 0,  23, 0,
    8, 1,   9, 1,   10, 1,  24, 1,  25, 1,  26, 1,  17, 1,  18, 1,  19, 1,
    14, 2,  15, 2,  16, 2,  30, 2,  31, 2,  32, 2,  20, 2,
    11, 3,  12, 3,  13, 3,  27, 3,  28, 3,  29, 3,
    E,
};

// The smallest station of each kind (one track, length 5) in direction 0:
// dx, dy (cell rows back from the anchor), columns, rows, code, subtype and
// mirror flag of each part, in the order the station's part entry lists them.
constexpr int32_t kObjectPartsLocal[] = {
    0, -1, 5, 1, 5, 7,  0,
    0, -1, 5, 1, 6, 32, 0,
    0, -1, 5, 1, 5, 6,  0,
    0, 0,  5, 1, 5, 5,  0,
    OBJECT_PART_LIST_END,
};
// Same layout as the local list; only the code 5 subtypes differ. Here 10, 9 and 8 are the pieces
// that kStationPieceGroups puts under kind 1.
constexpr int32_t kObjectPartsElevated[] = {
    0, -1, 5, 1, 5, 10, 0,
    0, -1, 5, 1, 6, 32, 0,
    0, -1, 5, 1, 5, 9,  0,
    0, 0,  5, 1, 5, 8,  0,
    OBJECT_PART_LIST_END,
};
// Subtypes 16, 15 and 14 are length 5 pieces of kind 2.
constexpr int32_t kObjectPartsSubway[] = {
    0, -1, 5, 1, 5, 16, 0,
    0, -1, 5, 1, 6, 32, 0,
    0, -1, 5, 1, 5, 15, 0,
    0, 0,  5, 1, 5, 14, 0,
    OBJECT_PART_LIST_END,
};
// Subtypes 13, 12 and 11 are length 5 pieces of kind 3.
constexpr int32_t kObjectPartsDepot[] = {
    0, -1, 5, 1, 5, 13, 0,
    0, -1, 5, 1, 6, 32, 0,
    0, -1, 5, 1, 5, 12, 0,
    0, 0,  5, 1, 5, 11, 0,
    OBJECT_PART_LIST_END,
};
// clang-format on

static_assert((std::size(kStationPartPieces) - 1) % STATION_PIECE_ROW_INTS == 0);
// Pairs plus one closing int give an odd size, so a pair missing its kind fails the build.
static_assert(std::size(kStationPieceGroups) % 2 == 1);

// The closing int is left out before dividing: (826 - 1) / 25 = 33 rows, keys 0 to 32.
constexpr int kRowCount = int(std::size(kStationPartPieces) - 1) / STATION_PIECE_ROW_INTS;

bool ValidDirection(int direction) { return direction == 0 || direction == 1; }

}  // namespace

// The size reported through ints counts the closing int too, 826 in all.
const int32_t* GetStationPartPieceList(int* ints)
{
    if (ints)
        *ints = int(std::size(kStationPartPieces));
    return kStationPartPieces;
}

// Returns a pointer to the key at the start of its row, so callers add the section offsets to it.
// Negative keys are refused at once, since the end mark is negative and is no piece.
const int32_t* FindStationPartPiece(int key)
{
    if (key < 0)
        return nullptr;
    // Row by row up to the -1 end, never past the storage.
    for (int i = 0; i + STATION_PIECE_ROW_INTS <= int(std::size(kStationPartPieces)); i += STATION_PIECE_ROW_INTS) {
        if (kStationPartPieces[i] == STATION_PIECE_LIST_END)
            return nullptr;
        if (kStationPartPieces[i] == key)
            return &kStationPartPieces[i];
    }
    return nullptr;
}

// Counts the ints before the first end mark and stops at capacity, so a completely filled section
// is not read past its end. A null list counts as empty.
int CountIntList(const int32_t* list, int capacity)
{
    int n = 0;
    while (list && n < capacity && list[n] != STATION_PIECE_LIST_END)
        ++n;
    return n;
}

int CountStationPartPieces() { return kRowCount; }

// Key 2 in direction 0 holds 0, 32, 32, 32 and then end marks, so the answer is 4: the building
// row and three tracks. Key 5 answers 1. An unknown key or direction gives -1.
int CountStationPartCellRows(int key, int direction)
{
    const int32_t* row = FindStationPartPiece(key);
    if (!row || !ValidDirection(direction))
        return -1;
    return CountIntList(row + (direction ? STATION_PIECE_CELLS_1 : STATION_PIECE_CELLS_0), STATION_PIECE_CELL_ROWS);
}

// Returns the entry of cell row across: key 2 in direction 1 gives 0 for across 0 and 37 for
// across 1 to 3, while across 4 gives -1.
int GetStationPartJoinVariant(int key, int direction, int across)
{
    const int rows = CountStationPartCellRows(key, direction);
    if (rows < 0 || across < 0 || across >= rows)
        return -1;
    // The row count above was not negative, so the key exists and this second search cannot return
    // null.
    return FindStationPartPiece(key)[(direction ? STATION_PIECE_CELLS_1 : STATION_PIECE_CELLS_0) + across];
}

// With a null out it answers the full number of joins, so a caller can size its buffer first.
// Otherwise it answers how many were written: key 6 joins 7 and 5, and a capacity of 1 writes 7
// and returns 1. Key 20 has no joins and answers 0, an unknown key -1.
int GetStationPartJoins(int key, int32_t out[], int capacity)
{
    const int32_t* row = FindStationPartPiece(key);
    if (!row)
        return -1;
    const int n = CountIntList(row + STATION_PIECE_JOINS, STATION_PIECE_JOIN_INTS);
    if (!out)
        return n;
    const int copied = n < capacity ? n : capacity;
    for (int k = 0; k < copied; ++k)
        out[k] = row[STATION_PIECE_JOINS + k];
    return copied;
}

// Takes the first join only: key 6 gives 7, and key 18 gives 18 itself. For key 20 the first place
// holds the end mark, so the answer is -1, the same as for an unknown key.
int GetStationPartNext(int key)
{
    const int32_t* row = FindStationPartPiece(key);
    return row ? row[STATION_PIECE_JOINS] : -1;
}

const int32_t* GetStationPieceGroupList(int* ints)
{
    if (ints)
        *ints = int(std::size(kStationPieceGroups));
    return kStationPieceGroups;
}

// Walks the pairs of piece and kind two ints at a time: piece 17 gives 1. The station heads 0 to 4
// are not in the list and answer -1.
int GetStationPieceGroup(int piece)
{
    if (piece < 0)
        return -1;
    for (int i = 0; i + 1 < int(std::size(kStationPieceGroups)); i += 2) {
        if (kStationPieceGroups[i] == STATION_PIECE_LIST_END)
            return -1;
        if (kStationPieceGroups[i] == piece)
            return kStationPieceGroups[i + 1];
    }
    return -1;
}

const int32_t* GetStationObjectParts(int kind, int* ints)
{
    struct List {
        const int32_t* data;
        int ints;
    };
    // The order must follow the kind numbers in kStationPieceGroups, because kind indexes this
    // array directly.
    static constexpr List kLists[STATION_KINDS] = {
        {kObjectPartsLocal, int(std::size(kObjectPartsLocal))},
        {kObjectPartsElevated, int(std::size(kObjectPartsElevated))},
        {kObjectPartsSubway, int(std::size(kObjectPartsSubway))},
        {kObjectPartsDepot, int(std::size(kObjectPartsDepot))},
    };
    if (kind < 0 || kind >= STATION_KINDS) {
        // The size is set to 0 as well, so a caller that looks only at the size sees an empty
        // list.
        if (ints)
            *ints = 0;
        return nullptr;
    }
    if (ints)
        *ints = kLists[kind].ints;
    return kLists[kind].data;
}

// Adds the anchor to each record's offsets and inserts the level before the mirror flag. With the
// elevated list and anchor (10, 20), the first descriptor starts 10, 19, 5, 1, 5, 10, then comes
// the level and last the mirror flag 0; the result is 4. The ints argument must include the
// closing int.
int BuildObjectPartDescriptors(const int32_t* list, int ints, int x, int y, int32_t out[][OBJECT_PART_DESCRIPTOR_INTS],
                               int capacity)
{
    if (!list || ints < 1)
        return -1;
    // Find the end first: a list without it, or with more records than
    // room, writes nothing.
    int count = 0;
    int at = 0;
    // Only the first int of each record is compared with the end mark, so the ints after it may
    // hold any value.
    while (at < ints && list[at] != OBJECT_PART_LIST_END) {
        // A last record cut short makes the whole list invalid.
        if (at + OBJECT_PART_RECORD_INTS > ints)
            return -1;
        at += OBJECT_PART_RECORD_INTS;
        ++count;
    }
    // Reaching ints here means that no end mark was found. A list holding just the end mark is
    // valid, needs no out and answers 0.
    if (at >= ints || count > capacity || (count > 0 && !out))
        return -1;
    for (int i = 0; i < count; ++i) {
        const int32_t* r = list + i * OBJECT_PART_RECORD_INTS;
        int32_t* d = out[i];
        d[0] = x + r[0];
        d[1] = y + r[1];
        d[2] = r[2];
        d[3] = r[3];
        d[4] = r[4];
        d[5] = r[5];
        d[6] = OBJECT_PART_DESCRIPTOR_LEVEL;
        d[7] = r[6];
    }
    return count;
}
