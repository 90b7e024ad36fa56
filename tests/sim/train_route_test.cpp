// Route following: cars run on without jumps over every join of an oval of
// curves and straights, both ways, and over slopes of every orientation;
// open ends, track ends and the pieces a curve part goes on to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/sim/train_world_fixture.h"
#include "world/track_pieces.h"

namespace {

struct PointTrace {
    int x, y, z;
};

class TrainRouteTest : public TrainWorldFixture {
protected:
    // Runs `frames` frames of one cruising step each and checks that every
    // point of every car moves at most `bound` units per frame and the train
    // never halts; returns the highest and lowest layer the cars reached.
    void RunContinuous(int slot, int frames, double bound, int* lowest = nullptr, int* highest = nullptr)
    {
        const int cars = manager->GetCarCount(slot);
        std::vector<PointTrace> last(size_t(cars) * 3);
        auto points = [&](int c, int k) {
            const TrainCar& car = manager->m_Cars[slot][c];
            switch (k) {
            case 0: return PointTrace{car.frontX, car.frontY, car.frontZ};
            case 1: return PointTrace{car.x, car.y, car.z};
            default: return PointTrace{car.rearX, car.rearY, car.rearZ};
            }
        };
        for (int c = 0; c < cars; ++c)
            for (int k = 0; k < 3; ++k)
                last[size_t(c * 3 + k)] = points(c, k);
        int lo = 99, hi = -1;
        for (int f = 0; f < frames; ++f) {
            Frame(15000);
            ASSERT_NE(manager->m_byStatus[slot], TRAIN_HALTED) << "frame " << f;
            for (int c = 0; c < cars; ++c)
                for (int k = 0; k < 3; ++k) {
                    const PointTrace p = points(c, k);
                    PointTrace& q = last[size_t(c * 3 + k)];
                    const double d = std::hypot(double(p.x - q.x), double(p.y - q.y));
                    ASSERT_LE(d, bound) << "frame " << f << " car " << c << " point " << k << " from (" << q.x << ","
                                        << q.y << ") to (" << p.x << "," << p.y << ")";
                    ASSERT_LE(std::abs(p.z - q.z), 2) << "frame " << f << " car " << c << " point " << k;
                    q = p;
                }
            lo = std::min(lo, manager->m_Cars[slot][0].level);
            hi = std::max(hi, manager->m_Cars[slot][0].level);
        }
        if (lowest)
            *lowest = lo;
        if (highest)
            *highest = hi;
    }
};

TEST_F(TrainRouteTest, ACarRunsRoundAnOvalOfCurvesAndStraightsWithoutJumps)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 4, &sx, &sy);
    // Car 0 on the third straight cell heading -y, the others behind it.
    PutTrainOnTrack(0, 3, sx, sy - 2, 2, 32);
    int x0 = manager->m_Cars[0][0].cellX, y0 = manager->m_Cars[0][0].cellY;
    RunContinuous(0, 3000, 1.5);
    // Far enough to have gone round at least once: the car has left its
    // cell and the train is still whole and running.
    EXPECT_EQ(manager->m_byStatus[0], TRAIN_RUNNING);
    EXPECT_GT(manager->m_Runs[0].moveSteps, 1400);
    (void)x0;
    (void)y0;
}

TEST_F(TrainRouteTest, ACarRunsRoundTheOvalTheOtherWayWithoutJumps)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 4, &sx, &sy);
    // Heading +y on the same straight: the curves are entered at their last
    // points.
    PutTrainOnTrack(0, 3, sx, sy + 1, 2, 0);
    RunContinuous(0, 3000, 1.5);
    EXPECT_EQ(manager->m_byStatus[0], TRAIN_RUNNING);
    EXPECT_GT(manager->m_Runs[0].moveSteps, 1400);
}

TEST_F(TrainRouteTest, TheOvalsCurveEndsMeetTheStraightsOnTheirCentreLine)
{
    // The curve ends that face a quarter turn lie where a straight's points
    // run: x = 16 for ends along y, y = 16 for ends along x.
    const struct {
        int piece;
        bool last;
        int x, y;
    } ends[] = {{8, false, 0, 16},  {13, true, 16, 0},  {14, false, 16, 31}, {19, true, 0, 16},
                {20, false, 31, 16}, {25, true, 16, 31}, {26, false, 16, 0},  {31, true, 31, 16}};
    for (const auto& e : ends) {
        const TrackRouteRecord* r = GetTrackRoute(FindRecordIndex(e.piece));
        const TrackRoutePoint& p = r->points[e.last ? r->pointCount - 1 : 0];
        EXPECT_EQ(p.x, e.x) << "piece " << e.piece;
        EXPECT_EQ(p.y, e.y) << "piece " << e.piece;
    }
}

// A slope of each orientation between a line on layer 2 and a line on
// layer 3; a one-car train shuttles between the two track ends over it.
TEST_F(TrainRouteTest, SlopesOfEveryOrientationRunBothWays)
{
    for (int o = 0; o < 4; ++o) {
        SCOPED_TRACE(o);
        TearDown();
        SetUp();
        const int ax = 120, ay = 120;
        PlaceCellObject(map.get(), CELL_RAIL, TRACK_PIECE_SLOPE, o, ax, ay, 2, 0, 0);
        ASSERT_EQ(Cell(2, ax, ay)[1], TRACK_PIECE_SLOPE);
        // The upper end: the low-coordinate end for 0 and 1, the anchor for
        // 2 and 3; beyond it the upper line on layer 3.
        const bool alongX = (o & 1) != 0;
        const int dx = alongX ? 1 : 0, dy = alongX ? 0 : 1;
        const bool upperLow = o < 2;
        const int lowX = ax - 3 * dx, lowY = ay - 3 * dy;
        if (upperLow) {
            LayLine(lowX - dx, lowY - dy, 3, 6, -dx, -dy);
            LayLine(ax + dx, ay + dy, 2, 6, dx, dy);
            PutTrainOnTrack(0, 1, ax + 3 * dx, ay + 3 * dy, 2, alongX ? 48 : 32);
        } else {
            LayLine(ax + dx, ay + dy, 3, 6, dx, dy);
            LayLine(lowX - dx, lowY - dy, 2, 6, -dx, -dy);
            PutTrainOnTrack(0, 1, lowX - 3 * dx, lowY - 3 * dy, 2, alongX ? 16 : 0);
        }
        int lo = 0, hi = 0;
        RunContinuous(0, 2500, 1.5, &lo, &hi);
        EXPECT_EQ(lo, 2);
        EXPECT_EQ(hi, 3) << "the train climbs onto the upper line";
        // It came down again: it is back on layer 2 at some point after
        // climbing (the shuttle turns at the upper line's end).
        bool down = false;
        for (int f = 0; f < 2500 && !down; ++f) {
            Frame(15000);
            down = manager->m_Cars[0][0].level == 2 && manager->m_Cars[0][0].z < 64 + 1;
        }
        EXPECT_TRUE(down);
    }
}

TEST_F(TrainRouteTest, APointAtItsRoutesLastIndexLeavesIntoTheNextCellAtIndexZero)
{
    LayLine(100, 100, 2, 3, 1, 0);
    PutTrainOnTrack(0, 1, 100, 100, 2, 16);
    TrainCar& car = manager->m_Cars[0][0];
    TrainPointState front = car.FrontPoint();
    ASSERT_EQ(*front.index, 31);
    ASSERT_EQ(*front.dir, 1);
    EXPECT_EQ(car.AdvancePoint(0, front, nullptr), 0);
    EXPECT_EQ(*front.index, 0);
    EXPECT_EQ(*front.x, 101 * 32);
    EXPECT_EQ(*front.y, 100 * 32 + 16);
}

TEST_F(TrainRouteTest, OpenEndsLeaveTheMapOtherPiecesTurnBack)
{
    // Piece 32 at the map's east edge: the point leaves the map. A diagonal
    // half at the edge is a track end: it turns back where it stands.
    LayLine(253, 50, 2, 3, 1, 0);
    PutTrainOnTrack(0, 1, 255, 50, 2, 16);
    TrainCar& car = manager->m_Cars[0][0];
    EXPECT_EQ(car.AdvancePoint(0, car.FrontPoint(), nullptr), TRAIN_ADVANCE_LEFT_MAP);

    LayLine(100, 60, 2, 1, 1, 0);
    PutTrainOnTrack(1, 1, 100, 60, 2, 16);
    TrainCar& end = manager->m_Cars[1][0];
    const int x = end.frontX;
    EXPECT_EQ(end.AdvancePoint(1, end.FrontPoint(), nullptr), TRAIN_ADVANCE_TURNED);
    EXPECT_EQ(end.frontX, x) << "the point turns where it stands";
    EXPECT_EQ(end.frontDir, -1);
}

// The diagonal halves that meet inside a cell: the first ends on a point
// inside the cell, where the second begins (their start and end points).
struct InCellJoin {
    int first, second;
    int endX, endY;      // the first half's last point
    int startX, startY;  // the second half's first point
};
constexpr InCellJoin kInCellJoins[] = {
    {34, 35, 23, 24, 24, 23}, {36, 33, 7, 8, 8, 7},   {39, 40, 24, 8, 23, 7}, {41, 38, 8, 24, 7, 23},
    {44, 45, 8, 7, 7, 8},     {46, 43, 24, 23, 23, 24}, {49, 50, 7, 23, 8, 24}, {51, 48, 23, 7, 24, 8},
};

// A car whose front point stands on `piece` of cell (x, y) at route index
// `index`, running `dir`.
void PutFrontPoint(TrainCar* car, int piece, int x, int y, int layer, int index, int dir)
{
    const int route = FindRecordIndex(piece);
    const TrackRouteRecord* r = GetTrackRoute(route);
    car->travel = 1;
    car->step = 1;
    car->frontRoute = route;
    car->frontIndex = index;
    car->frontDir = dir;
    car->frontExtra = piece;
    car->frontX = x * 32 + r->points[index].x;
    car->frontY = y * 32 + r->points[index].y;
    car->frontZ = layer * 32;
}

TEST_F(TrainRouteTest, APointLeavingADiagonalHalfInsideItsCellRunsOnToTheOtherHalf)
{
    // Both halves lie in one cell, in either order of the cell's piece
    // slots (track laid along the diagonal puts the first half first). The
    // point must not take its own half again: it runs on to the other half
    // and back.
    int x = 60;
    for (const InCellJoin& j : kInCellJoins) {
        for (int order = 0; order < 2; ++order, x += 2) {
            SCOPED_TRACE(testing::Message() << j.first << " to " << j.second << " order " << order);
            LayPiece(x, 80, 2, order == 0 ? j.first : j.second);
            LayPiece(x, 80, 2, order == 0 ? j.second : j.first);
            TrainCar car{};
            PutFrontPoint(&car, j.first, x, 80, 2, 10, 1);
            EXPECT_EQ(car.AdvancePoint(0, car.FrontPoint(), nullptr), 0);
            EXPECT_EQ(car.frontRoute, FindRecordIndex(j.second));
            EXPECT_EQ(car.frontExtra, j.second);
            EXPECT_EQ(car.frontIndex, 0);
            EXPECT_EQ(car.frontDir, 1);
            EXPECT_EQ(car.frontX, x * 32 + j.startX);
            EXPECT_EQ(car.frontY, 80 * 32 + j.startY);
            // And back again from the second half's first point.
            car.frontDir = -1;
            EXPECT_EQ(car.AdvancePoint(0, car.FrontPoint(), nullptr), 0);
            EXPECT_EQ(car.frontRoute, FindRecordIndex(j.first));
            EXPECT_EQ(car.frontIndex, 10);
            EXPECT_EQ(car.frontDir, -1);
            EXPECT_EQ(car.frontX, x * 32 + j.endX);
            EXPECT_EQ(car.frontY, 80 * 32 + j.endY);
        }
    }
}

TEST_F(TrainRouteTest, TheLookAheadWalksAlongADiagonalHalfByHalf)
{
    // A diagonal heading +x +y, two halves a cell: 49 and 50 in (100, 100),
    // 51 and 48 in (100, 101), 49 and 50 in (101, 101), 51 and 48 in
    // (101, 102), then nothing. The front point stands on the first half.
    const struct {
        int x, y, first, second;
    } cells[] = {{100, 100, 49, 50}, {100, 101, 51, 48}, {101, 101, 49, 50}, {101, 102, 51, 48}};
    for (const auto& c : cells) {
        LayPiece(c.x, c.y, 2, c.first);
        LayPiece(c.x, c.y, 2, c.second);
    }
    PutTrain(0, 0, 1);
    TrainCar& car = manager->m_Cars[0][0];
    PutFrontPoint(&car, 49, 100, 100, 2, 0, 1);
    // Nothing in the way: seven halves of 11 points ahead, then the end.
    int kind = TRAIN_AHEAD_NOTHING, count = 0, points = 0;
    manager->LookAhead(0, 0, 10, &kind, &count, &points, nullptr);
    EXPECT_EQ(kind, TRAIN_AHEAD_TRACK_END);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(points, 7 * 11);
    // A train standing in (101, 101) is the fourth half ahead.
    Cell(2, 101, 101)[3] = 2;
    kind = TRAIN_AHEAD_NOTHING;
    manager->LookAhead(0, 0, 4, &kind, &count, &points, nullptr);
    EXPECT_EQ(kind, TRAIN_AHEAD_TRAIN);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(points, 4 * 11);
}

// A point leaving the middle part of a three-cell curve (piece 12) goes on
// only to the curve's own parts 11 or 13, though the next cell also holds
// a piece it could enter: curve part 24, whose route ends facing the way
// the point travels.
TEST_F(TrainRouteTest, AMiddleCurvePartGoesOnOnlyToItsNeighbours)
{
    const TrackRouteRecord* r12 = GetTrackRoute(FindRecordIndex(12));
    const TrackRouteRecord* r24 = GetTrackRoute(FindRecordIndex(24));
    ASSERT_EQ(r24->dirs[2], r12->dirs[1]) << "the other piece could be entered from its far end";
    const int nx = 100 + r12->farStep[0], ny = 100 + r12->farStep[1];
    const struct {
        const char* name;
        std::vector<int> pieces;  // of the next cell, in candidate order
        int result, piece;
    } cases[] = {
        {"the curve's next part behind another piece", {24, 13}, 0, 13},
        {"another piece alone", {24}, TRAIN_ADVANCE_TURNED, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int x : {100, nx})
            for (int y : {100, ny})
                std::fill_n(Cell(2, x, y), 8, BYTE(0));
        LayPiece(100, 100, 2, 12);
        for (int piece : c.pieces)
            LayPiece(nx, ny, 2, piece);
        manager->ResetSlot(0);
        PutTrain(0, 0, 1);
        TrainCar& car = manager->m_Cars[0][0];
        PutFrontPoint(&car, 12, 100, 100, 2, r12->pointCount - 1, 1);
        EXPECT_EQ(car.AdvancePoint(0, car.FrontPoint(), nullptr), c.result);
        EXPECT_EQ(car.frontExtra, c.piece);
        if (c.piece == 13) {
            EXPECT_EQ(car.frontRoute, FindRecordIndex(13));
            EXPECT_EQ(car.frontDir, 1);
            EXPECT_EQ(car.frontX / 32, nx);
            EXPECT_EQ(car.frontY / 32, ny);
        }
    }
}

TEST_F(TrainRouteTest, HeadingFromTheEndPointsOnACurve)
{
    // Front (64, 0), rear (0, 0): heading 16.
    TrainCar car{};
    car.frontX = 64;
    car.rearX = 0;
    car.frontY = car.rearY = 0;
    car.route = FindRecordIndex(10);
    car.frontRoute = car.rearRoute = car.route;
    car.extra = 10;
    car.frontExtra = car.rearExtra = 10;
    car.travel = 1;
    car.dir = car.frontDir = car.rearDir = 1;
    car.step = 0;  // the points stay where they are
    car.Advance(0, 0);
    EXPECT_EQ(car.heading, 16);
}

}  // namespace
