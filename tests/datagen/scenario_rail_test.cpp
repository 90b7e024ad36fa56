// The track pen's diagonal S-bends: an eighth turn one way, a diagonal
// stretch and an eighth turn back, laid through the world's placement on
// each side of a loop and in both senses; a train runs round every such
// loop either way over every cell of it, without turning back or halting.
// Raised track and bridges standing on viaduct legs down to the ground.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "datagen/scenario_rail.h"
#include "tests/sim/train_world_fixture.h"

namespace {

using ScenarioRailTest = TrainWorldFixture;

TrackMove S(int n, int mark = 0) { return TrackMove{TRACK_STRAIGHT, n, mark}; }
constexpr TrackMove L{TRACK_LEFT};
constexpr TrackMove R{TRACK_RIGHT};
constexpr TrackMove OPEN{TRACK_STRAIGHT, -1, 0};
constexpr TrackMove UP{TRACK_SLOPE_UP};
constexpr TrackMove DOWN{TRACK_SLOPE_DOWN};
TrackMove BR(int n) { return TrackMove{TRACK_BRIDGE, n, 0}; }
constexpr int kStartRun = 1;

// A loop from (100, 100) heading +x, turning right at its four corners,
// with a diagonal S-bend (`first` turn, three diagonal cells, `second`
// turn) on side `side` (0 heading +x, 1 +y, 2 -x, 3 -y).
std::vector<TrackMove> LoopWithSBend(int side, TrackMove first, TrackMove second)
{
    const std::vector<TrackMove> bend = {S(3), first, S(3), second};
    std::vector<std::vector<TrackMove>> sides = {{S(20, kStartRun)}, {OPEN}, {OPEN}, {S(20)}};
    sides[size_t(side)].insert(sides[size_t(side)].end() - 1 + (side == 0 ? 1 : 0), bend.begin(), bend.end());
    std::vector<TrackMove> moves;
    for (const auto& s : sides) {
        moves.insert(moves.end(), s.begin(), s.end());
        moves.push_back(R);
        moves.push_back(R);
    }
    return moves;
}

TEST_F(ScenarioRailTest, TrainsRunRoundLoopsWithADiagonalSBendOnAnySide)
{
    const struct {
        int side;
        TrackMove first, second;
    } cases[] = {{0, L, R}, {0, R, L}, {1, L, R}, {1, R, L}, {2, L, R}, {2, R, L}, {3, L, R}, {3, R, L}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << (c.first.kind == TRACK_LEFT ? " left-right" : " right-left"));
        TearDown();
        SetUp();
        std::vector<TrackRun> runs;
        ASSERT_TRUE(LayTrackLoop(map.get(), 100, 100, 2, 16, LoopWithSBend(c.side, c.first, c.second), &runs));
        ASSERT_EQ(runs.size(), 1u);
        std::set<std::pair<int, int>> track, diagonal;
        for (int y = 60; y < 160; ++y)
            for (int x = 60; x < 160; ++x) {
                const BYTE* cell = Cell(2, x, y);
                if (cell[0] != CELL_RAIL)
                    continue;
                track.insert({x, y});
                for (int k : {1, 6, 7})  // 33..51 but for the axis straights 37, 42, 47
                    if (cell[k] >= 33 && cell[k] <= 51 && cell[k] != 37 && cell[k] != 42 && cell[k] != 47)
                        diagonal.insert({x, y});
            }
        ASSERT_GE(diagonal.size(), 3u) << "the S-bend has its diagonal stretch";

        // Round the loop either way from the start run (heading +x, or -x
        // with the S-bend's turns taken from their other ends).
        for (int heading : {16, 48}) {
            SCOPED_TRACE(heading);
            const POINT start = runs[0].cells[heading == 16 ? 4 : 14];
            PutTrainOnTrack(0, 3, start.x, start.y, 2, heading);
            std::set<std::pair<int, int>> visited;
            for (int f = 0; f < 3000 && visited.size() < track.size(); ++f) {
                Frame(150000);
                const TrainCar& lead = manager->m_Cars[0][0];
                ASSERT_NE(manager->m_byStatus[0], TRAIN_HALTED) << "frame " << f;
                ASSERT_EQ(manager->m_byLeadCar[0], 0) << "frame " << f << ": the train turned back at ("
                                                      << lead.cellX << ", " << lead.cellY << ")";
                ASSERT_EQ(lead.travel, 1) << "frame " << f;
                visited.insert({lead.x / 32, lead.y / 32});
            }
            EXPECT_EQ(visited.size(), track.size()) << "the lead car's centre passed every cell of the loop";
        }
    }
}

TEST_F(ScenarioRailTest, RaisedTrackAndBridgesStandOnLegsDownToTheGround)
{
    // From (100, 100) along x or along y: two cells, a slope up over cells
    // 102..105, raised track on 106, 107, a bridge on 108..113, raised
    // track on 114, 115, a slope down over 116..119; the loop closes on
    // level 2. Under the raised part the land is low dry land at 106 (level
    // 1) and 107 (level 0), shore at 109, water at 110 and 111; a tree
    // stands on 114.
    struct Land {
        int along, kind, level;
    } const land[] = {{106, LAND_KIND_LAND, 1}, {107, LAND_KIND_LAND, 0}, {109, LAND_KIND_SHORE, 1},
                      {110, LAND_KIND_WATER, 0}, {111, LAND_KIND_WATER, 0}};
    // What each level 0..2 holds afterwards: a leg part (its piece) or
    // something else (-code), 0 empty.
    struct Column {
        int along, levels[3];
    } const columns[] = {
        {101, {0, 0, -CELL_RAIL}},   // ground track: no leg
        {103, {0, 0, -CELL_CONTINUATION}},  // under the slope: none
        {106, {0, 3, 63}},           // foot on level 1, upper part under the track
        {107, {3, 120, 63}},         // foot on level 0, a part between, upper part
        {108, {0, 0, 3}},            // bridge end on the ground level
        {109, {0, 0, 0}},            // shore: the placement test refuses track below level 3
        {110, {0, 0, 0}},            // water: the same
        {111, {0, 0, 0}},
        {112, {0, 0, 3}},
        {113, {0, 0, 3}},
        {114, {0, 0, -CELL_TREE}},   // the tree stays, no leg
        {115, {0, 0, 3}},
        {117, {0, 0, -CELL_CONTINUATION}},
    };
    for (const bool alongY : {false, true}) {
        SCOPED_TRACE(alongY ? "along y" : "along x");
        TearDown();
        SetUp();
        auto at = [&](int along) { return alongY ? POINT{100, along} : POINT{along, 100}; };
        for (const Land& l : land) {
            BYTE* c = this->land->m_Grid.Cell(at(l.along).x, at(l.along).y);
            c[LC_KIND] = BYTE(l.kind);
            c[LC_LEVEL] = BYTE(l.level);
        }
        PlaceCellObject(map.get(), CELL_TREE, 0, 0, at(114).x, at(114).y, 2, 0, 0);
        const std::vector<TrackMove> moves = {S(2), UP, S(2), BR(6), S(2), DOWN, S(2), R, R, OPEN, R, R,
                                              OPEN, R, R, S(20), R, R};
        std::vector<RaisedCell> raised;
        ASSERT_TRUE(LayTrackLoop(map.get(), 100, 100, 2, alongY ? 0 : 16, moves, nullptr, &raised));
        ASSERT_EQ(raised.size(), 10u) << "cells 106 to 115";
        EXPECT_EQ(PlaceViaductLegs(map.get(), raised), 6);
        for (const Column& col : columns) {
            SCOPED_TRACE(col.along);
            const POINT p = at(col.along);
            if (col.along >= 106 && col.along <= 115) {
                ASSERT_EQ(Cell(3, p.x, p.y)[0], CELL_RAIL) << "the raised track";
            }
            for (int l = 0; l < 3; ++l) {
                const BYTE* c = Cell(l, p.x, p.y);
                if (col.levels[l] > 0) {
                    EXPECT_EQ(c[0], CELL_RAIL) << "level " << l;
                    EXPECT_EQ(c[1], col.levels[l]) << "level " << l;
                    EXPECT_EQ(c[2], alongY ? 1 : 0) << "level " << l << ": turned to the track";
                } else {
                    EXPECT_EQ(c[0], -col.levels[l]) << "level " << l;
                }
            }
        }
        // A second pass finds every leg in place and adds none.
        EXPECT_EQ(PlaceViaductLegs(map.get(), raised), 0);
    }
}

}  // namespace
