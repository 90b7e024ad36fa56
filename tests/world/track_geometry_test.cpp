#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "world/track_geometry.h"
#include "world/track_pieces.h"

namespace {

class TrackGeometryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { geometry.Build(); }
    static CTrackGeometry geometry;

    static const TrackRouteRecord& Rec(int key) { return *GetTrackRoute(FindRecordIndex(key)); }
};
CTrackGeometry TrackGeometryTest::geometry;

TEST_F(TrackGeometryTest, RecordOrderAndTellingRows)
{
    EXPECT_EQ(GetTrackRoute(0)->key, 0);
    EXPECT_EQ(GetTrackRoute(1)->key, 2);
    EXPECT_EQ(GetTrackRoute(1)->mark, 1);
    EXPECT_EQ(GetTrackRoute(242)->key, 254);
    EXPECT_EQ(g_TrackPieceGeometry[243].key, -1);
    EXPECT_EQ(FindRecordIndex(32), 42);
    EXPECT_EQ(FindRecordIndex(219), 113);
    EXPECT_EQ(FindRecordIndex(2), 1);
    EXPECT_EQ(FindRecordIndex(3), -1);

    const TrackRouteRecord& r0 = Rec(0);
    EXPECT_EQ(r0.farStep[1], 1);
    EXPECT_EQ(r0.nearStep[1], -1);
    EXPECT_EQ(r0.pointCount, 32);
    EXPECT_EQ(r0.points[31].y, 31);
    EXPECT_EQ(r0.points[5].x, 16);

    const TrackRouteRecord& r8 = Rec(8);
    EXPECT_EQ(r8.dirs[0], 16);
    EXPECT_EQ(r8.dirs[1], 20);
    EXPECT_EQ(r8.dirs[2], 52);
    EXPECT_EQ(r8.dirs[3], 48);
    EXPECT_EQ(r8.points[0].x, 0);
    EXPECT_EQ(r8.points[0].y, 16);
    EXPECT_EQ(r8.points[0].dir, 16);

    const TrackRouteRecord& r33 = Rec(33);
    ASSERT_EQ(r33.pointCount, 11);
    EXPECT_EQ(r33.points[0].x, 8);
    EXPECT_EQ(r33.points[0].y, 7);
    EXPECT_EQ(r33.points[10].x, 15);
    EXPECT_EQ(r33.points[10].y, 0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(r33.points[i].dir, 24);

    const TrackRouteRecord& r243 = Rec(243);
    EXPECT_EQ(r243.pointCount, 16);
    EXPECT_EQ(r243.points[0].x, 0);
    EXPECT_EQ(r243.points[0].y, 7);
    EXPECT_EQ(r243.points[15].x, 15);
    EXPECT_EQ(r243.points[15].y, 0);
    EXPECT_EQ(r243.dirs[0], 20);
    EXPECT_EQ(r243.dirs[1], 22);

    // Joined diagonals and copies.
    EXPECT_EQ(Rec(219).pointCount, 22);
    EXPECT_EQ(Rec(223).points[0].x, 31);
    EXPECT_EQ(Rec(223).points[0].dir, 56);
    EXPECT_EQ(Rec(227).points[3].x, Rec(35).points[3].x);

    // Slope routes: 128 points, flat over the first and last 22.
    const TrackRouteRecord& s = Rec(251);
    ASSERT_EQ(s.pointCount, 128);
    EXPECT_EQ(s.points[0].height, 31);
    EXPECT_EQ(s.points[21].height, 31);
    EXPECT_EQ(s.points[106].height, 0);
    EXPECT_EQ(s.points[127].height, 0);
    EXPECT_EQ(s.farStep[1], 4);
    EXPECT_EQ(s.farStep[2], -1);
    EXPECT_EQ(s.nearStep[1], -4);
    EXPECT_EQ(s.nearStep[2], 1);
    for (int i = 1; i < 128; ++i) EXPECT_LE(s.points[i].height, s.points[i - 1].height);
    EXPECT_EQ(Rec(253).points[127].height, 31);
    EXPECT_EQ(Rec(33).points[4].height, 0);

    EXPECT_EQ(Rec(10).endMask, 8);
    EXPECT_EQ(Rec(236).endMask, 1);
}

TEST_F(TrackGeometryTest, RouteLookups)
{
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 64, 16, 0, 0), 1);
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 64, 16, 0, 1), FindRecordIndex(8));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 64, 0, 0, 1), FindRecordIndex(8));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 64, 0, 0, 0), 1);
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 1, 32, 0, 0), FindRecordIndex(253));
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 1, 48, 0, 0), FindRecordIndex(254));
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 1, 0, 0, 0), FindRecordIndex(251));
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 215, 16, 0, 0), FindRecordIndex(252));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 1, 0, 0, 0), FindRecordIndex(253));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 1, 16, 0, 0), FindRecordIndex(254));
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 52, 32, 0, 0), 0);
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 52, 48, 0, 0), 1);
    EXPECT_EQ(GetPieceRouteExit(&geometry, 121, 16, 0, 0), 1);
    // Crossings choose by key.
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 59, 0, 24, 0), FindRecordIndex(33));
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 59, 0, 56, 0), FindRecordIndex(33));
    EXPECT_EQ(FindPieceRouteIndex(&geometry, 59, 0, 40, 0), FindRecordIndex(40));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 59, 0, 56, 0), FindRecordIndex(33));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 59, 0, 8, 0), FindRecordIndex(40));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 59, 0, 40, 0), FindRecordIndex(40));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 123, 0, 56, 0), FindRecordIndex(223));
    // Plain pieces and single delegations.
    EXPECT_EQ(GetPieceRouteExit(&geometry, 33, 24, 0, 0), FindRecordIndex(33));
    EXPECT_EQ(GetPieceRouteExit(&geometry, 37, 16, 0, 0), 0);
    EXPECT_EQ(GetPieceRouteExit(&geometry, 183, 0, 0, 1), FindRecordIndex(14));
    // Pieces without a record.
    for (int p : {3, 5, 55, 63, 120, 122, 216, 300}) {
        EXPECT_EQ(FindPieceRouteIndex(&geometry, p, 0, 0, 0), -1) << p;
        EXPECT_EQ(GetPieceRouteExit(&geometry, p, 0, 0, 1), -1) << p;
    }
    int rec, rev;
    FindTrackPieceGeometry(64, 48, &rec, &rev);
    EXPECT_EQ(rec, 1);
    EXPECT_EQ(rev, 0);
    FindTrackPieceGeometry(64, 52, &rec, &rev);  // the curve entered from its far end
    EXPECT_EQ(rec, FindRecordIndex(8));
    EXPECT_EQ(rev, 1);
    FindTrackPieceGeometry(5, 0, &rec, &rev);
    EXPECT_EQ(rec, -1);
    EXPECT_EQ(rev, 0);
}

// The geometry lookup answers only routes of the piece itself, and -1 when
// none of them runs along the direction: record 0 is the plain straight
// along y, so answering it for "none" would put a train onto track the cell
// does not have. The axis direction of the by-axis pieces and the crossing
// keys of the crossings are directions, not route keys.
TEST_F(TrackGeometryTest, GeometryLookupAnswersOnlyThePiecesOwnRoutes)
{
    struct Case {
        int piece, key, record, reversed;
    } cases[] = {
        {64, 0, -1, 0},                    // a left point has no route along y
        {64, 32, -1, 0},                   //
        {5, 0, -1, 0},                     // no record at all
        {123, 8, -1, 0},                   // slip: axis x and one diagonal only
        {58, 40, -1, 0},                   // crossing A: the two axes only
        {59, 58, -1, 0},                   // crossing: two diagonals only
        {58, 48, 1, 0},                    // crossing A along x
        {37, 32, 0, 0},                    // the straight along y is a real answer
        {64, 52, FindRecordIndex(8), 1},   // the curve entered from its far end
        {172, 20, FindRecordIndex(243), 0},  // a third route key of a crossover
        {1, 32, FindRecordIndex(251), 0},  // the slope along y
    };
    for (const Case& c : cases) {
        int rec = 99, rev = 99;
        FindTrackPieceGeometry(c.piece, c.key, &rec, &rev);
        EXPECT_EQ(rec, c.record) << c.piece << " key " << c.key;
        EXPECT_EQ(rev, c.reversed) << c.piece << " key " << c.key;
    }

    // Every answer, for every piece and direction, is a route that the
    // piece's route lookups can give (or a crossover's third route) and
    // runs along the direction; -1 only when no such route exists.
    for (int p = 0; p <= 254; ++p) {
        std::set<int> own;
        for (int d = 0; d < 64; ++d)
            for (int b = 0; b < 2; ++b) {
                int q = FindPieceRouteIndex(&geometry, p, d, d, b);
                if (q >= 0) own.insert(q);
            }
        if (p == 172) own.insert(FindRecordIndex(243));
        if (p == 175) own.insert(FindRecordIndex(247));
        if (p == 178) own.insert(FindRecordIndex(250));
        if (p == 181) own.insert(FindRecordIndex(246));
        for (int key = 0; key < 64; ++key) {
            auto along = [&](int q) {
                const TrackRouteRecord* r = GetTrackRoute(q);
                return r->dirs[0] % 32 == key % 32 || r->dirs[2] % 32 == key % 32;
            };
            bool any = false;
            for (int q : own) any |= along(q);
            int rec, rev;
            FindTrackPieceGeometry(p, key, &rec, &rev);
            if (!any) {
                EXPECT_EQ(rec, -1) << p << " key " << key;
                continue;
            }
            ASSERT_TRUE(own.count(rec)) << p << " key " << key << " answered " << rec;
            EXPECT_TRUE(along(rec)) << p << " key " << key;
        }
    }
}

TEST_F(TrackGeometryTest, BuildingTwiceGivesTheSameTable)
{
    std::vector<TrackRouteRecord> before(g_TrackPieceGeometry, g_TrackPieceGeometry + TRACK_ROUTE_RECORDS);
    CTrackGeometry again;
    again.Build();
    for (int i = 0; i < TRACK_ROUTE_RECORDS; ++i)
        EXPECT_EQ(std::memcmp(&before[size_t(i)], &g_TrackPieceGeometry[i], sizeof(TrackRouteRecord)), 0) << i;
    for (int p = 0; p < 255; ++p)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(again.m_Routes[p][k], geometry.m_Routes[p][k]);
}

// All route records a piece can use.
std::vector<int> RoutesOfPiece(int piece)
{
    std::vector<int> out;
    int rec = FindRecordIndex(piece);
    if (rec < 0) return out;
    const TrackRouteRecord* r = GetTrackRoute(rec);
    if (!(r->kind & TRACK_ROUTE_KIND_DELEGATE)) return {rec};
    int keys = (r->kind & TRACK_ROUTE_KIND_SWITCH) ? 3 : (r->kind & (TRACK_ROUTE_KIND_AXIS | TRACK_ROUTE_KIND_CROSSING)) ? 2 : 1;
    for (int i = 0; i < keys; ++i)
        if (r->dirs[i] >= 0) out.push_back(FindRecordIndex(r->dirs[i]));
    return out;
}

struct End {
    double x, y;  // position relative to the route's own cell
    int dir;      // travel direction on leaving
    int sx, sy;   // cell step
};

End FarEnd(const TrackRouteRecord& r)
{
    const TrackRoutePoint& p = r.points[r.pointCount - 1];
    return {double(p.x), double(p.y), r.dirs[1], r.farStep[0], r.farStep[1]};
}

End NearEnd(const TrackRouteRecord& r)
{
    const TrackRoutePoint& p = r.points[0];
    return {double(p.x), double(p.y), r.dirs[3], r.nearStep[0], r.nearStep[1]};
}

// A route continues `e` when it can be entered with the travel direction
// at one of its ends and that end lies next to `e` across the cell step.
bool Continues(const End& e, const TrackRouteRecord& q)
{
    auto near = [&](const TrackRoutePoint& p) {
        double x = p.x + 32.0 * e.sx, y = p.y + 32.0 * e.sy;
        return std::hypot(x - e.x, y - e.y) <= 4.5;
    };
    if (q.dirs[0] == e.dir && near(q.points[0])) return true;
    if (q.dirs[2] == e.dir && near(q.points[q.pointCount - 1])) return true;
    return false;
}

// The routes a player's plain track offers: the two straights, the
// diagonal halves and the curves.
std::vector<int> StandardRoutes()
{
    std::vector<int> keys = {0, 2};
    for (int k = 8; k <= 51; ++k)
        if (k != 32 && k != 37 && k != 42 && k != 47) keys.push_back(k);
    std::vector<int> out;
    for (int k : keys) out.push_back(FindRecordIndex(k));
    return out;
}

// Every route of every multi-cell group and routed single piece leads, at
// both ends, into a route of the group's next cell or into plain track
// that a player can lay there, with matching travel direction and position.
TEST_F(TrackGeometryTest, RoutesJoinTheirNeighbours)
{
    std::vector<int> standard = StandardRoutes();
    int checked = 0;
    for (int head = 8; head <= 214; ++head) {
        if (!IsRoutedTrackPiece(head) || GetTrackPieceBase(head) >= 0) continue;
        int cells = GetTrackPieceCellCount(head);
        std::map<std::pair<int, int>, std::vector<int>> cellRoutes;
        std::vector<std::pair<std::pair<int, int>, int>> all;
        for (int k = 0; k < cells; ++k) {
            int dx, dy;
            GetTrackPieceCellOffset(head, k, &dx, &dy);
            for (int rec : RoutesOfPiece(GetTrackGroupPiece(head, k))) {
                ASSERT_GE(rec, 0) << head;
                cellRoutes[{dx, dy}].push_back(rec);
                all.push_back({{dx, dy}, rec});
            }
        }
        for (auto& [cell, rec] : all) {
            const TrackRouteRecord& r = *GetTrackRoute(rec);
            ASSERT_GT(r.pointCount, 0) << "route " << r.key;
            for (const End& e : {FarEnd(r), NearEnd(r)}) {
                std::pair<int, int> target{cell.first + e.sx, cell.second + e.sy};
                bool ok = false;
                auto it = cellRoutes.find(target);
                if (it != cellRoutes.end())
                    for (int q : it->second)
                        if (q != rec || e.sx != 0 || e.sy != 0) ok |= Continues(e, *GetTrackRoute(q));
                for (int q : standard) ok |= Continues(e, *GetTrackRoute(q));
                EXPECT_TRUE(ok) << "group " << head << " route " << r.key << " end at (" << e.x << ", " << e.y
                                << ") dir " << e.dir << " step (" << e.sx << ", " << e.sy << ")";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
}

// The routes of a piece turned by the view are those of the piece turned
// by RotatePieceCode, with every direction turned by a quarter (a route and
// its reverse being the same track). Where pieces join other pieces the
// directions agree exactly; inside a curve the stepped circle may differ
// by one.
TEST_F(TrackGeometryTest, TurnedPiecesHaveTurnedRoutes)
{
    auto close = [](int a, int b) {
        int d = ((a - b) % 64 + 64) % 64;
        if (a % 8 == 0) return d == 0;
        return d <= 1 || d >= 63;
    };
    auto same = [&](int e0, int e1, const TrackRouteRecord* q) {
        return (close(e0, q->dirs[0]) && close(e1, q->dirs[1])) ||
               (close((e1 + 32) % 64, q->dirs[0]) && close((e0 + 32) % 64, q->dirs[1]));
    };
    for (int p = 8; p <= 214; ++p) {
        std::vector<int> routes = RoutesOfPiece(p);
        if (routes.empty()) continue;
        std::vector<int> turnedRoutes = RoutesOfPiece(RotatePieceCode(p, 1));
        ASSERT_EQ(routes.size(), turnedRoutes.size()) << "piece " << p;
        for (int rec : routes) {
            const TrackRouteRecord* r = GetTrackRoute(rec);
            int e0 = (r->dirs[0] + 16) % 64, e1 = (r->dirs[1] + 16) % 64;
            bool found = false;
            for (int q : turnedRoutes) found |= same(e0, e1, GetTrackRoute(q));
            EXPECT_TRUE(found) << "piece " << p << " route " << r->key;
        }
    }
}

}  // namespace

namespace {

// How a train leaves a route: past its last point with the far step and
// the exit direction, before its first point with the near step and the
// reversed exit direction. On the slope the step spans the four cells and
// the train steps one cell beyond the cell it has reached.
struct Leaving {
    int sx, sy, dir;
    TrackRoutePoint at;
};

Leaving LeaveRoute(const TrackRouteRecord& r, bool forward, int piece)
{
    Leaving l{forward ? r.farStep[0] : r.nearStep[0], forward ? r.farStep[1] : r.nearStep[1],
              forward ? r.dirs[1] : r.dirs[3], forward ? r.points[r.pointCount - 1] : r.points[0]};
    if (piece == 1 || piece == 215) {
        l.sx /= 4;
        l.sy /= 4;
    }
    return l;
}

}  // namespace

// The train's choice in the cell it steps into: the route the piece's
// geometry gives for its direction, else the piece's route exit for the
// switch setting; it enters only when the route starts or ends with exactly
// that direction. Every end of every route of every group (a turned group
// is another group of the table) must lead on that way inside the group,
// into a route that starts where the train left off, or
// leave the group where plain track continues: along an axis through the
// middle of the matching cell edge, or along a diagonal at the start of a
// diagonal half (the stepped curve ends lie up to two units off).
TEST_F(TrackGeometryTest, TrainsFollowEveryRouteOfAGroupIntoItsNextCell)
{
    auto enters = [&](int c, int R, int branch) {
        int rec, rev;
        FindTrackPieceGeometry(c, R, &rec, &rev);
        int q = rec >= 0 ? rec : GetPieceRouteExit(&geometry, c, R, R, branch);
        if (q < 0) return -1;
        const TrackRouteRecord* Q = GetTrackRoute(q);
        return Q->dirs[0] == R || Q->dirs[2] == R ? q : -1;
    };
    auto plainTrackContinues = [&](const Leaving& l) {
        if (l.dir % 16 == 0) {
            const int ex = l.dir == 16 ? 1 : l.dir == 48 ? -1 : 0, ey = l.dir == 0 ? 1 : l.dir == 32 ? -1 : 0;
            if (l.sx != ex || l.sy != ey) return false;
            int across = ex ? l.at.y : l.at.x, along = ex ? l.at.x : l.at.y;
            return along == (ex + ey > 0 ? 31 : 0) && std::abs(across - 16) <= 2;
        }
        if (l.dir % 16 != 8) return false;
        for (int k = 33; k <= 51; ++k) {
            if (!IsRoutedTrackPiece(k) || IsStraightHeadPiece(k)) continue;
            const TrackRouteRecord& d = Rec(k);
            const TrackRoutePoint* p = d.dirs[0] == l.dir ? &d.points[0]
                                       : d.dirs[2] == l.dir ? &d.points[d.pointCount - 1]
                                                            : nullptr;
            if (p && std::hypot(p->x + 32.0 * l.sx - l.at.x, p->y + 32.0 * l.sy - l.at.y) <= 4.5) return true;
        }
        return false;
    };

    int ends = 0;
    std::vector<int> heads = {1, 215};
    for (int p = 8; p <= 214; ++p)
        if (IsRoutedTrackPiece(p) && GetTrackPieceBase(p) < 0) heads.push_back(p);
    for (int head : heads) {
        std::map<std::pair<int, int>, std::vector<int>> cells;
        for (int k = 0; k < GetTrackPieceCellCount(head); ++k) {
            int dx, dy;
            GetTrackPieceCellOffset(head, k, &dx, &dy);
            cells[{dx, dy}].push_back(GetTrackGroupPiece(head, k));
        }
        for (const auto& [cell, pieces] : cells) {
            for (int piece : pieces) {
                for (int rec : RoutesOfPiece(piece)) {
                    const TrackRouteRecord& r = *GetTrackRoute(rec);
                    for (bool forward : {true, false}) {
                        const Leaving l = LeaveRoute(r, forward, piece);
                        ++ends;
                        bool ok = false;
                        auto it = cells.find({cell.first + l.sx, cell.second + l.sy});
                        if (it != cells.end())
                            for (int c : it->second)
                                for (int b : {0, 1}) {
                                    int q = enters(c, l.dir, b);
                                    if (q < 0 || (q == rec && l.sx == 0 && l.sy == 0)) continue;
                                    // ... and goes on where the train left off.
                                    const TrackRouteRecord& Q = *GetTrackRoute(q);
                                    const TrackRoutePoint& e = Q.dirs[0] == l.dir ? Q.points[0]
                                                                                  : Q.points[Q.pointCount - 1];
                                    ok |= std::hypot(e.x + 32.0 * l.sx - l.at.x, e.y + 32.0 * l.sy - l.at.y) <= 4.5;
                                }
                        // A group cell that the route leads into must take
                        // the train; only an end inside the cell may meet a
                        // diagonal half laid into the same cell.
                        bool intoGroup = it != cells.end() && (l.sx != 0 || l.sy != 0);
                        if (!ok && !intoGroup) ok = plainTrackContinues(l);
                        EXPECT_TRUE(ok) << "group " << head << " piece " << piece << " route " << r.key
                                        << (forward ? " far" : " near") << " end (" << l.at.x << ", " << l.at.y
                                        << ") dir " << l.dir << " step (" << l.sx << ", " << l.sy << ")";
                    }
                }
            }
        }
    }
    EXPECT_GT(ends, 600);
}
