/*
 * Checks the lookups on track piece codes in two ways: against fixed expected values, and against
 * rules swept over ranges of codes. The sweeps play the lookups off against each other, so a code
 * turned by RotatePieceCode has to agree with the head, cell count and cell offsets that the group
 * lookups report, and a catalogue entry has to survive the trip to a piece code and back. The
 * tests call the lookups with plain integers, set nothing up and share no state, so they do not
 * depend on running order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "world/track_pieces.h"

namespace {

TEST(TrackPieces, RotationCases)
{
    // r counts quarter turns. Some rows undo each other: 59 turned once gives 62, and 62 turned
    // three times gives 59, four quarters in total. Codes such as 1, 52 and 215 map to themselves.
    struct Case {
        int piece, r, expect;
    } cases[] = {{8, 1, 14},   {31, 1, 13},  {32, 3, 47},  {199, 1, 211}, {199, 3, 203}, {214, 1, 210},
                 {183, 1, 187}, {59, 1, 62}, {62, 3, 59},  {155, 1, 159}, {171, 2, 176}, {182, 3, 174},
                 {64, 1, 71},  {92, 2, 106}, {123, 1, 131}, {1, 2, 1},    {52, 1, 52},   {215, 3, 215}};
    for (const Case& c : cases) EXPECT_EQ(RotatePieceCode(c.piece, c.r), c.expect) << c.piece << " r" << c.r;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(RotatePieceCode(58, r), 58);
}

TEST(TrackPieces, FourQuarterTurnsGiveThePieceBack)
{
    for (int p = 1; p <= 218; ++p) {
        int q = p;
        std::set<int> seen;
        for (int i = 0; i < 4; ++i) {
            q = RotatePieceCode(q, 1);
            seen.insert(q);
        }
        EXPECT_EQ(q, p) << p;
        // Turning by r at once equals r single turns.
        int step = p;
        // step starts at p, so the pass with r = 0 also proves that zero turns change nothing.
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(RotatePieceCode(p, r), step) << p << " r" << r;
            step = RotatePieceCode(step, 1);
        }
        // A routed piece stays inside its kind of piece.
        if (IsRoutedTrackPiece(p)) {
            for (int s : seen) EXPECT_TRUE(IsRoutedTrackPiece(s)) << p;
        }
    }
}

TEST(TrackPieces, GroupsCountsAndBases)
{
    EXPECT_EQ(GetTrackPieceCellCount(7), 1);
    EXPECT_EQ(GetTrackPieceCellCount(215), 1);
    EXPECT_EQ(GetTrackPieceCellCount(176), 6);
    EXPECT_EQ(GetTrackPieceCellCount(12), 3);
    EXPECT_EQ(GetTrackPieceCellCount(60), 2);
    EXPECT_EQ(GetTrackPieceCellCount(95), 4);
    EXPECT_EQ(GetTrackPieceCellCount(300), 1);
    // The head need not have the lowest code of its group: 12 belongs to 13, while 9 belongs to 8.
    // A piece that is itself a head answers -1, not its own code.
    EXPECT_EQ(GetTrackPieceBase(12), 13);
    EXPECT_EQ(GetTrackPieceBase(8), -1);
    EXPECT_EQ(GetTrackPieceBase(9), 8);
    EXPECT_EQ(GetTrackPieceBase(182), 177);
    EXPECT_EQ(GetTrackPieceBase(58), -1);

    // The counts the predicate lists agree with the group table for every
    // piece, and every part maps back to a head whose group holds it.
    for (int p = 1; p <= 218; ++p) {
        int head = GetTrackPieceBase(p);
        int h = head < 0 ? p : head;
        int cells = GetTrackPieceCellCount(p);
        // A single cell has no further parts to search, and a head passes below through head < 0,
        // so the loop can start at k = 1 and only has to find the parts.
        bool found = cells == 1;
        for (int k = 1; k < cells; ++k) found |= GetTrackGroupPiece(h, k) == p;
        EXPECT_TRUE(found || head < 0) << p;
    }
    int dx, dy;
    GetTrackPieceCellOffset(171, 5, &dx, &dy);
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, -1);
    // Index 6 must overwrite both outputs with 0; the -2 and -1 from the call before would
    // otherwise still be there.
    GetTrackPieceCellOffset(171, 6, &dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST(TrackPieces, CatalogueFamilies)
{
    // The arguments are index first, then family, the reverse of the outputs of
    // GetTrackPieceFamily.
    EXPECT_EQ(GetTrackPieceId(3, 6), -1);
    EXPECT_EQ(GetTrackPieceId(7, 1), 29);
    EXPECT_EQ(GetTrackPieceId(11, 0), 50);
    EXPECT_EQ(GetTrackPieceId(0, 11), -1);
    // Several pieces can share one entry: 31 reports family 1, index 7, yet that entry's own piece
    // is 29. Only the way from entry to piece and back is exact. A piece outside the catalogue
    // reports family -1 with index 0.
    struct Case {
        int piece, family, index;
    } cases[] = {{32, 0, 0}, {34, 0, 1}, {36, 0, 2}, {51, 0, 11}, {13, 1, 1}, {31, 1, 7}, {65, 2, 0},
                 {91, 2, 7}, {95, 3, 0}, {60, 4, 1}, {58, 4, 0}, {154, 5, 7}, {160, 6, 1}, {170, 7, 1},
                 {182, 8, 1}, {186, 9, 0}, {214, 10, 3}, {1, -1, 0}, {52, -1, 0}};
    for (const Case& c : cases) {
        int f, i;
        GetTrackPieceFamily(c.piece, &f, &i);
        EXPECT_EQ(f, c.family) << c.piece;
        EXPECT_EQ(i, c.index) << c.piece;
    }
    // Every first piece of every family maps back to its own family entry.
    for (int f = 0; f <= 10; ++f) {
        // The -1 past a family's last index ends this loop, so a family without entries would pass
        // unchecked.
        for (int i = 0; GetTrackPieceId(i, f) >= 0; ++i) {
            int ff, ii;
            GetTrackPieceFamily(GetTrackPieceId(i, f), &ff, &ii);
            EXPECT_EQ(ff, f);
            EXPECT_EQ(ii, i);
        }
    }
}

TEST(TrackPieces, Predicates)
{
    EXPECT_TRUE(IsRoutedTrackPiece(8));
    EXPECT_FALSE(IsRoutedTrackPiece(52));
    EXPECT_FALSE(IsRoutedTrackPiece(120));
    EXPECT_TRUE(IsRoutedTrackPiece(214));
    EXPECT_EQ(GetPointSwitchPiece(68), 69);
    EXPECT_EQ(GetPointSwitchPiece(175), 174);
    EXPECT_EQ(GetPointSwitchPiece(183), -1);
    EXPECT_EQ(GetPointBranchDirection(94), 56);
    EXPECT_EQ(GetPointBranchDirection(65), 0);
    EXPECT_TRUE(HasPointBranch(64));
    EXPECT_FALSE(HasPointBranch(66));
    EXPECT_FALSE(HasPointBranch(130));
    EXPECT_TRUE(HasPointBranch(185));
    EXPECT_FALSE(HasPointBranch(63));
    int a, b;
    EXPECT_EQ(GetCrossingDirections(61, &a, &b), 1);
    EXPECT_EQ(a, 40);
    EXPECT_EQ(b, 56);
    EXPECT_EQ(GetCrossingDirections(58, &a, &b), 0);
    EXPECT_EQ(GetDiagonalDirection(48), 8);
    EXPECT_EQ(GetDiagonalDirection(49), 0);
    EXPECT_EQ(GetCurveHeadStep(25), -1);
    EXPECT_EQ(GetCurveHeadStep(26), 1);
    // 117, 88 and 151 all give 56, so this index alone cannot tell pieces apart.
    EXPECT_EQ(GetTrackGroupIndex(117), 56);
    EXPECT_EQ(GetTrackGroupIndex(88), 56);
    EXPECT_EQ(GetTrackGroupIndex(177), 12);
    EXPECT_EQ(GetTrackGroupIndex(151), 56);
}

// Turning a whole group by the view rotation gives another group of the
// table, each part piece at the turned offset of its cell.
TEST(TrackPieces, TurnedGroupsAreGroups)
{
    for (int head = 8; head <= 214; ++head) {
        // Parts are skipped because their head already covers the whole group.
        if (GetTrackPieceBase(head) >= 0 || GetTrackPieceCellCount(head) < 2) continue;
        int cells = GetTrackPieceCellCount(head);
        for (int r = 1; r < 4; ++r) {
            // Turned cells: map offset (dx, dy) -> view (dy, -dx) per turn.
            std::map<int, std::pair<int, int>> turned;  // piece -> offset
            for (int k = 0; k < cells; ++k) {
                int dx, dy;
                GetTrackPieceCellOffset(head, k, &dx, &dy);
                for (int i = 0; i < r; ++i) {
                    // dx is overwritten before dy is computed, so its old value is kept in t. An
                    // offset (-2, -1) becomes (-1, 2) after one turn and (2, 1) after two.
                    int t = dx;
                    dx = dy;
                    dy = -t;
                }
                turned[RotatePieceCode(GetTrackGroupPiece(head, k), r)] = {dx, dy};
            }
            int thead = RotatePieceCode(head, r);
            // The turned head may be a mere part of its new group, so that group's own head is
            // looked up and serves as the reference cell.
            int base = GetTrackPieceBase(thead) < 0 ? thead : GetTrackPieceBase(thead);
            ASSERT_EQ(GetTrackPieceCellCount(base), cells) << head << " r" << r;
            // Indexing a std::map with a missing key would insert offset (0, 0), so presence is
            // asserted before the lookup.
            ASSERT_TRUE(turned.count(base)) << head << " r" << r;
            auto [bx, by] = turned[base];
            for (int k = 0; k < cells; ++k) {
                int piece = GetTrackGroupPiece(base, k);
                int dx, dy;
                GetTrackPieceCellOffset(base, k, &dx, &dy);
                ASSERT_TRUE(turned.count(piece)) << head << " r" << r << " piece " << piece;
                // Table offsets count from the group's head, so the new head's turned position is
                // subtracted. With the head at (2, 1), a cell at (0, 0) must be listed as (-2,
                // -1).
                EXPECT_EQ(turned[piece].first - bx, dx) << head << " r" << r << " piece " << piece;
                EXPECT_EQ(turned[piece].second - by, dy) << head << " r" << r << " piece " << piece;
            }
        }
    }
}

}  // namespace
