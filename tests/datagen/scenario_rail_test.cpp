// The track pen's diagonal S-bends: an eighth turn one way, a diagonal
// stretch and an eighth turn back, laid through the world's placement on
// each side of a loop and in both senses; a train runs round every such
// loop either way over every cell of it, without turning back or halting.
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

}  // namespace
