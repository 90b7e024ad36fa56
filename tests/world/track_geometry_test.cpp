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
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(rev, 0);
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
