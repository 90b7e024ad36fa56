/*
 * Builds three literal plans and hands them out by index. Each plan function fills one
 * ScenarioPlan from short move helpers, and GetScenarioPlan keeps the results for the life of the
 * program. The lists in a plan lean on each other: stations, crossings and trains name a straight
 * by loop number and mark, then count cells along it in the direction of travel. Changing a loop's
 * moves can therefore shift or invalidate entries further down, and the flats, yards and clear
 * lanes are placed by the same map cells.
 */
#include "datagen/scenario_table.h"

namespace {

// The count must be positive here, because a negative one means a straight sized to close the
// loop. Mark 0 leaves the run unnamed, so nothing can be placed on it by mark.
TrackMove S(int count, int mark = 0) { return TrackMove{TRACK_STRAIGHT, count, mark}; }
// One turn is an eighth, so a right angle takes two in a row: from heading 16 (+x), R R gives 0
// (+y) and L L gives 32 (-y). A single R, a short straight and an L make a diagonal sidestep.
const TrackMove L{TRACK_LEFT, 0, 0};
const TrackMove R{TRACK_RIGHT, 0, 0};
const TrackMove UP{TRACK_SLOPE_UP, 0, 0};
const TrackMove DOWN{TRACK_SLOPE_DOWN, 0, 0};
// Stays on the current level, so the plans put UP before it and DOWN after it.
TrackMove BR(int count) { return TrackMove{TRACK_BRIDGE, count, 0}; }
// An open straight, sized to close its loop.
TrackMove OPEN(int mark = 0) { return TrackMove{TRACK_STRAIGHT, -1, mark}; }

// Marks of the straight runs, shared by the three networks: the double
// track in the middle (1) between loop 0 to its right and loop 1 to its
// left; the far sides of the two loops (2, 5); their other sides (3, 4,
// 6, 12); the freight and local loop's sides (7 .. 11).
enum Mark : int {
    // Plain int values, so they fit the mark fields directly. Numbering starts at 1 because 0
    // means no mark.
    CORRIDOR = 1, A_FAR = 2, A_BACK = 3, B_BACK = 4, B_FAR = 5, B_SIDE = 6,
    C_SOUTH = 7, C_EAST_END = 8, C_EAST = 9, C_NORTH = 10, C_WEST = 11, A_SIDE = 12,
};

// ---- Scenario 0: an autumn morning in the seaside city ----------------------------

ScenarioPlan SeasideCity()
{
    // The style, edge lines, view, departure interval and run length have no defaults in
    // ScenarioPlan, so each plan function must set them. Lists left out stay empty.
    ScenarioPlan p;
    p.land.seaEdge = SEA_SOUTH;
    p.land.coast = 58;
    p.land.wobble = 9;
    p.land.plainLevel = 2;
    p.land.hills = {{40, 25, 30, 4}, {225, 30, 38, 5}, {236, 178, 22, 3}, {20, 95, 22, 2}};
    p.land.waters = {{{{190, 132}}, 9}, {{{186, 134}, {181, 150}, {179, 175}, {177, 215}}, 4}};
    // Read as left, top, right, bottom. The first covers the double track on rows 119 and 120, the
    // second the start of loop 2 at (166, 152).
    p.land.flats = {{50, 82, 160, 204}, {160, 108, 224, 158}, {10, 128, 52, 176}};
    p.land.seed = 11;
    // Loop 0 lays 90 cells from x 56 to 145 on row 120; loop 1 starts at x 145 on row 119 and
    // heads back over the same columns, which makes the double track. Turns must add up to a full
    // circle of eight: loop 0 has ten right and two left, loop 2 eight left. Each loop leaves one
    // straight along x and one along y open.
    p.loops = {
        {56, 120, 2, 16, {S(90, CORRIDOR), R, R, S(14, A_SIDE), L, L, R, R, S(8), R, R, OPEN(A_FAR), R, R, OPEN(A_BACK), R, R}},
        {145, 119, 2, 48, {S(90, CORRIDOR), R, R, OPEN(B_BACK), R, R, OPEN(B_FAR), R, R, S(24, B_SIDE), R, R}},
        {166, 152, 2, 16, {S(4, C_SOUTH), UP, BR(8), DOWN, S(6, C_EAST_END), L, L, S(28, C_EAST), L, L, OPEN(C_NORTH), L, L, OPEN(C_WEST), L, L}},
    };
    // Fields are loop, mark, offset, tracks, length, side, style, name. The two corridor stations
    // put their buildings on outer sides and must not overlap along the double track: the first
    // platform covers x 74 to 80, the second, counted westwards from 145, x 123 down to 119.
    p.stations = {
        {0, CORRIDOR, 18, 2, 7, 1, 1, "臨海中央"},
        {1, CORRIDOR, 22, 2, 5, -1, 1, "港北"},
        {0, A_FAR, 12, 1, 7, 1, 0, "浜町"},
        {0, A_FAR, 52, 1, 5, 1, 0, "汐見台"},
        {1, B_FAR, 12, 1, 7, -1, 0, "北山口"},
        {1, B_FAR, 55, 1, 5, -1, 0, "緑ヶ丘"},
        {2, C_EAST, 6, 1, 7, 1, 3, "工業港"},
        {2, C_NORTH, 8, 1, 5, -1, 0, "湖畔"},
    };
    p.crossings = {{0, A_BACK, 10}, {1, B_SIDE, 12}, {0, A_SIDE, 7}, {2, C_WEST, 12}, {0, A_FAR, 36}};
    // Fields are slot, loop, mark, index, type, cars. The index is the lead car's cell and the
    // rest stand behind it, so it must be at least cars - 1. On A_SIDE five cars from index 12
    // fill cells 12 to 8, just clear of the crossing on cell 7. Slots must not repeat, since
    // seating a train resets its slot first.
    p.trains = {
        {0, 0, A_FAR, 70, 0, 6}, {2, 0, CORRIDOR, 50, 3, 5}, {4, 0, A_BACK, 22, 8, 4}, {8, 0, A_SIDE, 12, 7, 5},
        {1, 1, B_FAR, 75, 2, 6}, {3, 1, CORRIDOR, 80, 6, 6}, {9, 1, B_BACK, 16, 1, 4}, {11, 1, B_SIDE, 14, 12, 2},
        {5, 2, C_EAST, 26, 13, 5}, {6, 2, C_NORTH, 24, 15, 5}, {7, 2, C_WEST, 22, 10, 2},
    };
    p.towns = {{100, 136, 62, 101}, {30, 152, 20, 102}};
    p.harbours = {{66, 136, 4}};
    p.cityStyle = 1;  // dense autumn centre
    p.freightYards = {{166, 112, 178, 146}, {196, 112, 212, 124}};
    p.edgeRow = 70;
    p.edgeColumn = 12;
    p.viewCentre = POINT{100, 128};
    p.departureEvery = 10;
    p.runMinutes = 60;
    return p;
}

// ---- Scenario 1: a spring morning in the hot-spring resort by the sea -------------

ScenarioPlan SpringResort()
{
    ScenarioPlan p;
    p.land.seaEdge = SEA_SOUTH;
    p.land.coast = 27;
    p.land.wobble = 6;
    p.land.plainLevel = 2;
    p.land.hills = {{120, 60, 55, 6}, {30, 40, 35, 4}, {215, 80, 40, 5}, {70, 120, 18, 2}};
    p.land.waters = {{{{37, 152}}, 7}, {{{36, 154}, {33, 172}, {34, 250}}, 4}};
    p.land.flats = {{90, 140, 222, 216}, {14, 130, 62, 176}, {62, 170, 92, 214}};
    p.land.seed = 23;
    // Loop 2 starts at x 20: four straight cells, four climbing, then bridge cells 28 to 35, which
    // span the stream near x 33 on row 170, and four cells down again.
    p.loops = {
        {96, 196, 2, 16, {S(110, CORRIDOR), R, R, S(6, A_SIDE), R, R, OPEN(A_FAR), R, R, OPEN(A_BACK), R, R}},
        {205, 195, 2, 48, {S(110, CORRIDOR), R, R, OPEN(B_BACK), R, S(3), L, S(8), R, R, OPEN(B_FAR), R, R, S(34, B_SIDE), R, R}},
        {20, 170, 2, 16, {S(4, C_SOUTH), UP, BR(8), DOWN, S(8, C_EAST_END), L, L, S(22, C_EAST), L, L, OPEN(C_NORTH), L, L, OPEN(C_WEST), L, L}},
    };
    p.stations = {
        {0, CORRIDOR, 40, 2, 7, 1, 1, "温泉郷"},
        {1, CORRIDOR, 20, 2, 5, -1, 1, "湯元"},
        {0, A_FAR, 12, 1, 7, 1, 0, "海岸通"},
        {0, A_FAR, 64, 1, 5, 1, 0, "磯辺"},
        {1, B_FAR, 10, 1, 7, -1, 0, "山の湯"},
        {1, B_FAR, 60, 1, 5, -1, 0, "高原"},
        {2, C_EAST, 6, 1, 5, 1, 0, "渓谷"},
        {2, C_NORTH, 8, 1, 7, -1, 3, "湖畔"},
    };
    p.crossings = {{0, A_BACK, 3}, {1, B_SIDE, 14}, {0, A_FAR, 40}, {1, CORRIDOR, 70}, {2, C_WEST, 10}};
    p.trains = {
        {0, 0, A_FAR, 90, 0, 6}, {1, 1, B_FAR, 40, 7, 5}, {2, 0, CORRIDOR, 30, 2, 6}, {3, 1, CORRIDOR, 60, 3, 5},
        {4, 0, CORRIDOR, 95, 10, 2}, {5, 1, B_SIDE, 20, 6, 6}, {6, 2, C_EAST, 18, 11, 4}, {7, 2, C_NORTH, 26, 14, 5},
        {8, 1, B_BACK, 14, 8, 4}, {9, 0, A_FAR, 40, 4, 5}, {10, 1, B_FAR, 85, 12, 2},
    };
    p.towns = {{150, 214, 42, 201}, {40, 190, 22, 202}, {118, 166, 20, 203}};
    p.harbours = {{150, 214, 3}};
    p.cityStyle = 0;  // spring town by the sea
    p.freightYards = {{26, 132, 52, 146}};
    p.edgeRow = 128;
    p.edgeColumn = 250;
    p.viewCentre = POINT{150, 205};
    p.departureEvery = 10;
    p.runMinutes = 60;
    return p;
}

// ---- Scenario 2: Christmas Eve in the two districts across the canal --------------

ScenarioPlan CanalDistricts()
{
    ScenarioPlan p;
    p.land.seaEdge = SEA_EAST;
    p.land.coast = 28;
    p.land.wobble = 7;
    p.land.plainLevel = 2;
    p.land.hills = {{60, 30, 40, 5}, {180, 40, 40, 4}, {30, 232, 30, 3}};
    p.land.waters = {{{{100, 0}, {100, 256}}, 4}};
    p.land.flats = {{136, 100, 224, 186}, {20, 150, 132, 216}};
    p.land.seed = 37;
    // Loop 2 crosses the canal twice. From x 40, 48 straight cells and four of slope put the first
    // bridge on x 92 to 103, over the canal's line at x 100. The way back mirrors the 14 cells,
    // slope and 12 bridge cells before the open straight takes up the rest.
    p.loops = {
        {148, 150, 2, 16, {S(65, CORRIDOR), R, R, S(10, A_SIDE), R, R, OPEN(A_FAR), R, R, OPEN(A_BACK), R, R}},
        {212, 149, 2, 48, {S(65, CORRIDOR), R, R, S(10, B_BACK), R, S(3), L, OPEN(), R, R, OPEN(B_FAR), R, R, S(30, B_SIDE), R, R}},
        {40, 192, 2, 16, {S(48, C_SOUTH), UP, BR(12), DOWN, S(14, C_EAST_END), L, L, S(26, C_EAST), L, L, S(14),
                          UP, BR(12), DOWN, OPEN(C_NORTH), L, L, OPEN(C_WEST), L, L}},
    };
    p.stations = {
        {0, CORRIDOR, 14, 2, 7, 1, 1, "東岸中央"},
        {1, CORRIDOR, 12, 2, 5, -1, 1, "東岸北"},
        {0, A_FAR, 20, 1, 7, 1, 0, "港町"},
        {1, B_FAR, 20, 1, 7, -1, 0, "雪見台"},
        {2, C_SOUTH, 8, 1, 7, 1, 1, "西岸中央"},
        {2, C_SOUTH, 30, 1, 5, -1, 0, "西岸西"},
        {2, C_EAST, 8, 1, 5, 1, 0, "運河口"},
        {2, C_NORTH, 10, 1, 5, -1, 0, "西岸北"},
    };
    p.crossings = {{0, A_BACK, 6}, {1, B_SIDE, 10}, {2, C_WEST, 5}, {0, A_FAR, 45}};
    p.trains = {
        {0, 0, A_FAR, 60, 0, 6}, {1, 1, B_FAR, 52, 1, 4}, {2, 0, A_FAR, 32, 8, 4}, {3, 0, CORRIDOR, 40, 3, 6},
        {4, 1, B_BACK, 8, 12, 2}, {5, 1, CORRIDOR, 40, 6, 6}, {6, 2, C_SOUTH, 45, 2, 6}, {7, 1, B_SIDE, 20, 7, 5},
        {8, 2, C_NORTH, 40, 10, 2}, {9, 2, C_EAST, 20, 13, 5}, {10, 2, C_WEST, 16, 14, 5},
    };
    p.towns = {{170, 160, 40, 301}, {66, 178, 36, 302}};
    p.harbours = {{110, 200, 4}};
    p.cityStyle = 2;
    p.freightYards = {{40, 160, 60, 186}};
    // Between the corridor and the loop's far side, east of the towers of
    // the centre, which it supplies.
    p.materialYards = {{178, 151, 191, 165}};
    // Columns 96 to 104, since the right edge is exclusive: x 100 with four cells either side.
    p.keepClear = {{96, 0, 105, 256}};
    p.edgeRow = 90;
    p.edgeColumn = 240;
    p.viewCentre = POINT{144, 145};
    // With a 60-minute run, each train has six departure minutes per station track.
    p.departureEvery = 10;
    p.runMinutes = 60;
    p.deliverySites = 14;
    return p;
}

}  // namespace

const ScenarioPlan& GetScenarioPlan(int index)
{
    // All three are built on the first call, and the references handed out stay valid until the
    // program ends. The order here is the scenario index.
    static const ScenarioPlan plans[SCENARIO_COUNT] = {SeasideCity(), SpringResort(), CanalDistricts()};
    // Out-of-range indices are clamped, not refused: -1 gives plan 0 and 7 gives plan 2.
    return plans[index < 0 ? 0 : index >= SCENARIO_COUNT ? SCENARIO_COUNT - 1 : index];
}
