/*
 * Answers questions about numbered track pieces from fixed tables and number ranges, with no state
 * that changes at run time. One table of multi-cell groups underlies the conversions between a
 * part, its head, its cell count and its cell offsets. A part number is first resolved to its
 * head, and a failed lookup means the number is itself a head or a single piece. Catalogue lookups
 * build on that head, while classification, switch and rotation queries work directly on the
 * numbers, so renumbering a piece means updating several lists together.
 */
#include "world/track_pieces.h"

#include <cstddef>
#include <iterator>

namespace {

// The head cell is implicit, so a group of n cells fills n - 1 offset rows. Five rows limit a
// group to six cells, and unfilled rows are zero.
struct TrackGroup {
    int head;
    int cells;
    signed char offsets[5][2];  // cells 1..cells-1
};

// Multi-cell groups: head piece, cell count and the offsets of the further
// cells relative to the head cell, in enumeration order.
constexpr TrackGroup kGroups[] = {
    {8, 3, {{1, 0}, {1, -1}}},
    {13, 3, {{0, 1}, {-1, 1}}},
    {14, 3, {{0, -1}, {-1, -1}}},
    {19, 3, {{1, 0}, {1, 1}}},
    {20, 3, {{-1, 0}, {-1, 1}}},
    {25, 3, {{0, -1}, {1, -1}}},
    {26, 3, {{0, 1}, {1, 1}}},
    {31, 3, {{-1, 0}, {-1, -1}}},
    {33, 2, {{0, -1}}},
    {35, 2, {{1, 0}}},
    {38, 2, {{-1, 0}}},
    {40, 2, {{0, -1}}},
    {43, 2, {{0, 1}}},
    {45, 2, {{-1, 0}}},
    {48, 2, {{1, 0}}},
    {50, 2, {{0, 1}}},
    {59, 2, {{0, -1}}},
    {61, 2, {{1, 0}}},
    {64, 3, {{1, 0}, {1, -1}}},
    {67, 4, {{0, 1}, {-1, 1}, {1, 0}}},
    {71, 3, {{0, -1}, {-1, -1}}},
    {74, 4, {{1, 0}, {1, 1}, {0, -1}}},
    {78, 3, {{-1, 0}, {-1, 1}}},
    {81, 4, {{0, -1}, {1, -1}, {-1, 0}}},
    {85, 3, {{0, 1}, {1, 1}}},
    {88, 4, {{-1, 0}, {-1, -1}, {0, 1}}},
    {92, 4, {{1, 0}, {1, -1}, {0, 1}}},
    {96, 3, {{0, 1}, {-1, 1}}},
    {99, 4, {{0, -1}, {-1, -1}, {1, 0}}},
    {103, 3, {{1, 0}, {1, 1}}},
    {106, 4, {{-1, 0}, {-1, 1}, {0, -1}}},
    {110, 3, {{0, -1}, {1, -1}}},
    {113, 4, {{0, 1}, {1, 1}, {-1, 0}}},
    {117, 3, {{-1, 0}, {-1, -1}}},
    {123, 4, {{1, 0}, {0, 1}, {1, -1}}},
    {127, 4, {{0, -1}, {1, -1}, {-1, 0}}},
    {131, 4, {{0, -1}, {1, 0}, {-1, -1}}},
    {135, 4, {{-1, 0}, {-1, -1}, {0, 1}}},
    {139, 4, {{-1, 0}, {0, -1}, {-1, 1}}},
    {143, 4, {{0, 1}, {-1, 1}, {1, 0}}},
    {147, 4, {{0, 1}, {-1, 0}, {1, 1}}},
    {151, 4, {{1, 0}, {1, 1}, {0, -1}}},
    {155, 4, {{1, 0}, {1, -1}, {2, -1}}},
    {159, 4, {{0, -1}, {-1, -1}, {-1, -2}}},
    {163, 4, {{1, 0}, {1, 1}, {2, 1}}},
    {167, 4, {{0, -1}, {1, -1}, {1, -2}}},
    {171, 6, {{-1, 0}, {-2, 0}, {0, -1}, {-1, -1}, {-2, -1}}},
    {177, 6, {{0, -1}, {0, -2}, {-1, 0}, {-1, -1}, {-1, -2}}},
    {183, 4, {{0, -1}, {-1, -1}, {-1, -2}}},
    {187, 4, {{-1, 0}, {-1, 1}, {-2, 1}}},
    {191, 4, {{0, 1}, {1, 1}, {1, 2}}},
    {195, 4, {{1, 0}, {1, -1}, {2, -1}}},
    {199, 4, {{0, -1}, {1, -1}, {1, -2}}},
    {203, 4, {{1, 0}, {1, 1}, {2, 1}}},
    {207, 4, {{0, 1}, {-1, 1}, {-1, 2}}},
    {211, 4, {{-1, 0}, {-1, -1}, {-2, -1}}},
};

// These groups count downwards from the head: cells 1 and 2 of head 13 are pieces 12 and 11.
bool IsReversedCurveHead(int head) { return head == 13 || head == 19 || head == 25 || head == 31; }

// Matches head numbers only. A part such as 9 gives nullptr, so callers holding an arbitrary piece
// resolve it with GetTrackPieceBase first.
const TrackGroup* FindGroup(int head)
{
    for (const TrackGroup& g : kGroups)
        if (g.head == head) return &g;
    return nullptr;
}

template <size_t N>
bool InList(int v, const int (&list)[N])
{
    for (int x : list)
        if (x == v) return true;
    return false;
}

// The % operator keeps the sign of the dividend, so the second step lifts negative remainders into
// 0..m-1: Mod(-4, 16) is -4 + 16 = 12.
int Mod(int a, int m) { return ((a % m) + m) % m; }

// Catalogue families: index -> first piece.
constexpr int kFamStraights[] = {32, 33, 35, 37, 38, 40, 42, 43, 45, 47, 48, 50};
// Lowest number of each curve group, not always its head: 11 stands for the group headed by 13.
constexpr int kFamCurves[] = {8, 11, 14, 17, 20, 23, 26, 29};
constexpr int kFamLeftPoints[] = {64, 67, 71, 74, 78, 81, 85, 88};
constexpr int kFamRightPoints[] = {92, 96, 99, 103, 106, 110, 113, 117};
constexpr int kFamCrossings[] = {58, 59, 61};
constexpr int kFamSlips[] = {123, 127, 131, 135, 139, 143, 147, 151};
constexpr int kFamCrossLeft[] = {155, 159};
constexpr int kFamCrossRight[] = {163, 167};
constexpr int kFamDouble[] = {171, 177};
constexpr int kFam183[] = {183, 187, 191, 195};
constexpr int kFam199[] = {199, 203, 207, 211};

struct Family {
    const int* first;
    int count;
};
// The position here is the family number callers pass and receive. Curves must stay at position 1,
// because GetTrackPieceFamily returns that number directly. Each count must match the length of
// its array, as it bounds the index check and the search.
constexpr Family kFamilies[] = {
    {kFamStraights, 12}, {kFamCurves, 8},     {kFamLeftPoints, 8}, {kFamRightPoints, 8},
    {kFamCrossings, 3},  {kFamSlips, 8},      {kFamCrossLeft, 2},  {kFamCrossRight, 2},
    {kFamDouble, 2},     {kFam183, 4},        {kFam199, 4},
};

// Rotation tables of the pieces that do not follow a simple cycle:
// piece -> result for r = 0, 1, 2, 3.
struct RotRow {
    int piece;
    int r[4];
};
// Each row is its cycle read from its own piece: 59 runs 59, 62, 60, 61, and the row of 62 starts
// one step later. A changed entry has to be changed in all four rows of the cycle, or successive
// turns no longer add up.
constexpr RotRow kRotTable[] = {
    {59, {59, 62, 60, 61}},     {60, {60, 61, 59, 62}},     {61, {61, 59, 62, 60}},
    {62, {62, 60, 61, 59}},     {155, {155, 159, 158, 162}}, {156, {156, 160, 157, 161}},
    {157, {157, 161, 156, 160}}, {158, {158, 162, 155, 159}}, {159, {159, 158, 162, 155}},
    {160, {160, 157, 161, 156}}, {161, {161, 156, 160, 157}}, {162, {162, 155, 159, 158}},
    {163, {163, 167, 166, 170}}, {164, {164, 168, 165, 169}}, {165, {165, 169, 164, 168}},
    {166, {166, 170, 163, 167}}, {167, {167, 166, 170, 163}}, {168, {168, 165, 169, 164}},
    {169, {169, 164, 168, 165}}, {170, {170, 163, 167, 166}}, {171, {171, 179, 176, 180}},
    {172, {172, 178, 175, 181}}, {173, {173, 177, 174, 182}}, {174, {174, 182, 173, 177}},
    {175, {175, 181, 172, 178}}, {176, {176, 180, 171, 179}}, {177, {177, 174, 182, 173}},
    {178, {178, 175, 181, 172}}, {179, {179, 176, 180, 171}}, {180, {180, 171, 179, 176}},
    {181, {181, 172, 178, 175}}, {182, {182, 173, 177, 174}},
};

}  // namespace

int IsRoutedTrackPiece(int p)
{
    return (p >= 8 && p <= 51) || (p >= 58 && p <= 62) || (p >= 64 && p <= 119) ||
                   (p >= 123 && p <= 214)
               ? 1
               : 0;
}

int IsLevelCrossingPiece(int p) { return p >= 52 && p <= 54 ? 1 : 0; }
int IsCrossingPiece(int p) { return p >= 59 && p <= 62 ? 1 : 0; }

int GetTrackGroupPiece(int head, int k) { return IsReversedCurveHead(head) ? head - k : head + k; }

int GetTrackPieceBase(int p)
{
    // k starts at 1, so a head never matches its own group and ends at -1, just like a single
    // piece. For piece 11 the match is head 13 with k = 2.
    for (const TrackGroup& g : kGroups)
        for (int k = 1; k < g.cells; ++k)
            if (GetTrackGroupPiece(g.head, k) == p) return g.head;
    return -1;
}

int GetTrackPieceCellCount(int p)
{
    int head = GetTrackPieceBase(p);
    if (head < 0) head = p;
    const TrackGroup* g = FindGroup(head);
    return g ? g->cells : 1;
}

void GetTrackPieceCellOffset(int head, int k, int* dx, int* dy)
{
    *dx = 0;
    *dy = 0;
    // The argument has to be the head itself; a part number finds no group and leaves the zero
    // offset, the same answer as for the head cell.
    const TrackGroup* g = FindGroup(head);
    if (!g || k < 1 || k >= g->cells) return;
    *dx = g->offsets[k - 1][0];
    *dy = g->offsets[k - 1][1];
}

int IsPointPiece(int p)
{
    static constexpr int kList[] = {64,  69,  71,  76,  78,  83,  85,  90,  94,  96,
                                    101, 103, 108, 110, 115, 117, 155, 158, 159, 162,
                                    163, 166, 167, 170, 171, 173, 174, 176, 177, 179,
                                    180, 182, 186, 190, 194, 198, 202, 206, 210, 214};
    return InList(p, kList) ? 1 : 0;
}

// Maps the cells around a switch to the piece that holds it, which may be either end of the range:
// 65 gives 64, but 67 gives 69. Every result is a piece accepted by IsPointPiece. Remaining group
// cells, such as 66 and 70, give -1.
int GetPointSwitchPiece(int p)
{
    struct Range {
        int lo, hi, sw;
    };
    static constexpr Range kRanges[] = {
        {64, 65, 64},    {67, 69, 69},    {71, 72, 71},    {74, 76, 76},    {78, 79, 78},
        {81, 83, 83},    {85, 86, 85},    {88, 90, 90},    {92, 94, 94},    {96, 97, 96},
        {99, 101, 101},  {103, 104, 103}, {106, 108, 108}, {110, 111, 110}, {113, 115, 115},
        {117, 118, 117}, {155, 156, 155}, {157, 158, 158}, {159, 160, 159}, {161, 162, 162},
        {163, 164, 163}, {165, 166, 166}, {167, 168, 167}, {169, 170, 170}, {171, 172, 171},
        {173, 173, 173}, {174, 175, 174}, {176, 176, 176}, {177, 178, 177}, {179, 179, 179},
        {180, 181, 180}, {182, 182, 182}, {185, 186, 186}, {189, 190, 190}, {193, 194, 194},
        {197, 198, 198}, {201, 202, 202}, {205, 206, 206}, {209, 210, 210}, {213, 214, 214},
    };
    for (const Range& r : kRanges)
        if (p >= r.lo && p <= r.hi) return r.sw;
    return -1;
}

// Accepts exactly the pieces for which GetPointSwitchPiece finds a switch, though it is written as
// exclusions. A change to one list needs the matching change in the other.
int HasPointBranch(int p)
{
    if (p < 64 || p > 214) return 0;
    // 119 is the last cell of the group headed by 117, and 123..154 are the slips.
    if (p >= 119 && p <= 154) return 0;
    static constexpr int kNot[] = {66,  70,  73,  77,  80,  84,  87,  91,  95,  98,  102,
                                   105, 109, 112, 116, 183, 184, 187, 188, 191, 192, 195,
                                   196, 199, 200, 203, 204, 207, 208, 211, 212};
    return InList(p, kNot) ? 0 : 1;
}

// Directions follow the rotation of the pieces: 64, 71, 78 and 85 are a quarter turn apart and
// give 16, 32, 48 and 0. Zero is therefore a real direction for 85, 96, 162, 170, 179, 182, 186
// and 202 as well as the answer for other pieces; IsPointPiece tells the two apart.
int GetPointBranchDirection(int p)
{
    static constexpr int k8[] = {90, 101};
    static constexpr int k16[] = {64, 103, 155, 163, 173, 176, 190, 214};
    static constexpr int k24[] = {69, 108};
    static constexpr int k32[] = {71, 110, 159, 167, 177, 180, 194, 210};
    static constexpr int k40[] = {76, 115};
    static constexpr int k48[] = {78, 117, 158, 166, 171, 174, 198, 206};
    static constexpr int k56[] = {83, 94};
    if (InList(p, k8)) return 8;
    if (InList(p, k16)) return 16;
    if (InList(p, k24)) return 24;
    if (InList(p, k32)) return 32;
    if (InList(p, k40)) return 40;
    if (InList(p, k48)) return 48;
    if (InList(p, k56)) return 56;
    return 0;
}

// On a 0 return neither output is written, so the caller must check the result before reading
// them.
int GetCrossingDirections(int p, int* a, int* b)
{
    switch (p) {
    case 59: *a = 8; *b = 56; return 1;
    case 60: *a = 24; *b = 40; return 1;
    case 61: *a = 40; *b = 56; return 1;
    case 62: *a = 8; *b = 24; return 1;
    default: return 0;
    }
}

int IsStraightHeadPiece(int p) { return p == 32 || p == 37 || p == 42 || p == 47 ? 1 : 0; }
int IsAxisStraight(int p) { return p == 32 || p == 42 ? 1 : 0; }

int IsCurveHeadPiece(int p)
{
    static constexpr int kList[] = {8, 13, 14, 19, 20, 25, 26, 31};
    return InList(p, kList) ? 1 : 0;
}

// Lists the switch pieces of the groups in 64..119. In four-cell groups that is not the group
// head: 69 belongs to head 67.
int IsPlainPointHead(int p)
{
    static constexpr int kList[] = {64, 69, 71, 76, 78, 83, 85, 90, 94, 96, 101, 103, 108, 110, 115, 117};
    return InList(p, kList) ? 1 : 0;
}

int GetDiagonalDirection(int p)
{
    switch (p) {
    case 33: case 35: return 24;
    case 38: case 40: return 40;
    case 43: case 45: return 56;
    case 48: case 50: return 8;
    default: return 0;
    }
}

// Zero can serve as "none" here because no diagonal has direction 0. Only heads qualify; parts
// such as 34 do not.
int IsDiagonalStraight(int p) { return GetDiagonalDirection(p) != 0 ? 1 : 0; }

// The result is the group's position in its catalogue family times a fixed stride: 4 for curves
// and straights, 2 for crossings, 12 for the six-cell groups and 8 for the rest. Values repeat
// between families, 13 and 33 both giving 4, so the family must be known too. First groups and
// unlisted pieces both give 0.
int GetTrackGroupIndex(int p)
{
    switch (p) {
    // curve heads
    case 13: return 4;
    case 14: return 8;
    case 19: return 12;
    case 20: return 16;
    case 25: return 20;
    case 26: return 24;
    case 31: return 28;
    // straights
    case 33: return 4;
    case 35: return 8;
    case 37: return 12;
    case 38: return 16;
    case 40: return 20;
    case 42: return 24;
    case 43: return 28;
    case 45: return 32;
    case 47: return 36;
    case 48: return 40;
    case 50: return 44;
    // crossing heads
    case 59: return 2;
    case 61: return 4;
    default: break;
    }
    static constexpr int kRight[] = {96, 99, 103, 106, 110, 113, 117};
    static constexpr int kLeft[] = {67, 71, 74, 78, 81, 85, 88};
    for (int i = 0; i < 7; ++i) {
        if (p == kRight[i] || p == kLeft[i]) return 8 * (i + 1);
    }
    // From here on any cell of a group is accepted, since the integer division drops the position
    // within the group: 130 gives 7 / 4 = 1, hence 8. The cases above match only the listed heads.
    if (p >= 123 && p <= 154) return (p - 123) / 4 * 8;
    if (p >= 155 && p <= 162) return (p - 155) / 4 * 8;
    if (p >= 163 && p <= 170) return (p - 163) / 4 * 8;
    if (p >= 183 && p <= 198) return (p - 183) / 4 * 8;
    if (p >= 199 && p <= 214) return (p - 199) / 4 * 8;
    if (p >= 171 && p <= 182) return (p - 171) / 6 * 12;
    return 0;
}

int GetCurveHeadStep(int p) { return IsReversedCurveHead(p) ? -1 : 1; }

// For curves the result can be a part, not the head: index 1 of family 1 is 11, whose head is 13.
int GetTrackPieceId(int index, int family)
{
    if (family < 0 || family >= static_cast<int>(std::size(kFamilies))) return -1;
    const Family& f = kFamilies[family];
    if (index < 0 || index >= f.count) return -1;
    return f.first[index];
}

void GetTrackPieceFamily(int p, int* family, int* index)
{
    *family = -1;
    *index = 0;
    int head = GetTrackPieceBase(p);
    if (head < 0) head = p;
    // Curve groups are catalogued by their lowest piece number.
    if (p >= 8 && p <= 31) {
        *family = 1;
        *index = (p - 8) / 3;
        return;
    }
    // Single pieces such as 32 and 58 are found here as well, because they stand as their own
    // head.
    for (int f = 0; f < static_cast<int>(std::size(kFamilies)); ++f) {
        for (int i = 0; i < kFamilies[f].count; ++i) {
            if (kFamilies[f].first[i] == head) {
                *family = f;
                *index = i;
                return;
            }
        }
    }
}

// A quarter turn advances a regular family by a quarter of its size: 8 becomes 14, and 29 wraps to
// (21 + 6) mod 24 + 8 = 11. Pieces in no range and no table row, such as 58, come back unchanged.
int RotatePieceCode(int p, int r)
{
    // Negative turns become their positive equivalent, -1 acting as 3, which also keeps the row
    // index below within 0..3.
    r = Mod(r, 4);
    if (p >= 8 && p <= 31) return Mod(p - 8 + 6 * r, 24) + 8;
    if (p >= 32 && p <= 51) return Mod(p - 32 + 5 * r, 20) + 32;
    if (p >= 64 && p <= 91) return Mod(p - 64 + 7 * r, 28) + 64;
    if (p >= 92 && p <= 119) return Mod(p - 92 + 7 * r, 28) + 92;
    if (p >= 123 && p <= 154) return Mod(p - 123 + 8 * r, 32) + 123;
    if (p >= 183 && p <= 198) return Mod(p - 183 + 4 * r, 16) + 183;
    // This family turns in the opposite sense; the modulo must stay
    // non-negative or quarter turns would leave the family.
    if (p >= 199 && p <= 214) return Mod(p - 199 - 4 * r, 16) + 199;
    for (const RotRow& row : kRotTable)
        if (row.piece == p) return row.r[r];
    return p;
}
