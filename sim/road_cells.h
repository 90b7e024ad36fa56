// The road cells' shapes: which sides a cell of each shape and orientation
// can be entered by, and the exits a vehicle can take from each side (the
// offset to the next cell is that of the exit's heading). Traffic keeps to
// the left, so a left turn is the tight one.
#pragma once

#include <cstdint>

enum RoadShape : int { ROAD_STRAIGHT = 0, ROAD_CURVE = 1, ROAD_T_JUNCTION = 2, ROAD_CROSSROADS = 3 };
enum RoadTurn : int { ROAD_TURN_STRAIGHT = 0, ROAD_TURN_LEFT = 1, ROAD_TURN_RIGHT = 2, ROAD_TURN_ANY = 4 };

// One way out of a cell: the heading it leaves with and the turn it makes.
struct RoadExit {
    int8_t heading;  // -1: no exit
    int8_t turn;     // RoadTurn
};

namespace road_cell_tables {

// Open sides N, E, S, W by shape and orientation.
inline constexpr uint8_t kOpenSides[4][4][4] = {
    {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}},
    {{1, 1, 0, 0}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 0}},
    {{1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}},
    {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
};

inline constexpr RoadExit kNone{-1, 0};
constexpr RoadExit X(int heading, int turn) { return RoadExit{int8_t(heading), int8_t(turn)}; }
constexpr int N = 0, E = 1, S = 2, W = 3;
constexpr int St = ROAD_TURN_STRAIGHT, Lt = ROAD_TURN_LEFT, Rt = ROAD_TURN_RIGHT;

// [orientation][entry side]: the one exit of straight and curve cells.
inline constexpr RoadExit kStraightExits[4][4] = {
    {X(S, St), kNone, X(N, St), kNone},
    {kNone, X(W, St), kNone, X(E, St)},
    {X(S, St), kNone, X(N, St), kNone},
    {kNone, X(W, St), kNone, X(E, St)},
};
inline constexpr RoadExit kCurveExits[4][4] = {
    {X(E, Lt), X(N, Rt), kNone, kNone},
    {X(W, Rt), kNone, kNone, X(N, Lt)},
    {kNone, kNone, X(W, Lt), X(S, Rt)},
    {kNone, X(S, Lt), X(E, Rt), kNone},
};
// [orientation][entry side][choice]
inline constexpr RoadExit kTExits[4][4][2] = {
    {{X(E, Lt), X(W, Rt)}, {X(N, Rt), X(W, St)}, {kNone, kNone}, {X(N, Lt), X(E, St)}},
    {{X(W, Rt), X(S, St)}, {kNone, kNone}, {X(W, Lt), X(N, St)}, {X(N, Lt), X(S, Rt)}},
    {{kNone, kNone}, {X(S, Lt), X(W, St)}, {X(W, Lt), X(E, Rt)}, {X(S, Rt), X(E, St)}},
    {{X(E, Lt), X(S, St)}, {X(S, Lt), X(N, Rt)}, {X(E, Rt), X(N, St)}, {kNone, kNone}},
};
// [entry side][choice], any orientation.
inline constexpr RoadExit kCrossExits[4][3] = {
    {X(E, Lt), X(W, Rt), X(S, St)},
    {X(S, Lt), X(N, Rt), X(W, St)},
    {X(W, Lt), X(E, Rt), X(N, St)},
    {X(N, Lt), X(S, Rt), X(E, St)},
};

}  // namespace road_cell_tables

// 1 when a cell of the shape and orientation can be entered by `side`.
constexpr int RoadSideOpen(int shape, int orientation, int side)
{
    if (shape < 0 || shape > 3 || side < 0 || side > 3)
        return 0;
    return road_cell_tables::kOpenSides[shape][orientation & 3][side];
}

// Exits a vehicle can choose from a side: 1 for straight and curve cells,
// 2 for a T-junction, 3 for a crossroads.
constexpr int RoadExitChoices(int shape) { return shape == ROAD_T_JUNCTION ? 2 : shape == ROAD_CROSSROADS ? 3 : 1; }

// Exit `choice` of a cell entered by `side`; heading -1 on a closed side or
// a choice the shape does not have.
constexpr RoadExit GetRoadExit(int shape, int orientation, int side, int choice)
{
    using namespace road_cell_tables;
    if (side < 0 || side > 3 || choice < 0 || choice >= RoadExitChoices(shape))
        return kNone;
    const int o = orientation & 3;
    switch (shape) {
    case ROAD_STRAIGHT: return kStraightExits[o][side];
    case ROAD_CURVE: return kCurveExits[o][side];
    case ROAD_T_JUNCTION: return kTExits[o][side][choice];
    case ROAD_CROSSROADS: return kCrossExits[side][choice];
    default: return kNone;
    }
}
