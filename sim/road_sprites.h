// The road vehicles' sprite numbering, shared by the drawing and by the data
// generator that paints the sheets.
//
// A sheet holds 8 x 8 sprites of 64 x 64 pixels (sprite s in column s mod 8,
// row s div 8); the junction-light texture holds 8 x 2. A sprite is drawn
// with its top-left corner 19 pixels (zoomed) above the cell's top corner
// and its left edge on the cell's left corner, so the cell's diamond covers
// sprite pixels (25, 19) top, (63, 38) right, (38, 63) bottom, (0, 44) left.
//
// In view terms (after the view rotation) a vehicle's sprite in a cell
// follows from the side it entered by, the turn it makes there and its step:
// twelve movement sequences, sprite numbers for steps 0..7 (-1: none).
// Step 1 has the vehicle's middle on the entry edge, the last drawn step
// (5 straight and left, 6 right) on the exit edge; step 0 and the step after
// the exit show the part that reaches into the cell from the neighbour.
#pragma once

#include <cstdint>

constexpr int ROAD_SPRITE_PIXELS = 64;
constexpr int ROAD_SHEET_COLUMNS = 8;
constexpr int ROAD_SHEET_ROWS = 8;
constexpr int ROAD_LIGHT_ROWS = 2;
// Pixels of a sprite above the cell's top corner (zoom 1).
constexpr int ROAD_SPRITE_HEADROOM = 19;

// [entry side N, E, S, W][turn straight, left, right][step 0..7]
inline constexpr int8_t g_RoadMoveSequences[4][3][8] = {
    {{34, 19, 15, 16, 17, 18, 35, -1}, {34, 19, 36, 37, 38, 3, 20, -1}, {34, 19, 52, 53, 54, 55, 14, 30}},
    {{29, 13, 10, 11, 12, 14, 30, -1}, {29, 13, 31, 32, 33, 18, 35, -1}, {29, 13, 40, 41, 42, 43, 9, 25}},
    {{24, 8, 5, 6, 7, 9, 25, -1}, {24, 8, 26, 27, 28, 14, 30, -1}, {24, 8, 44, 45, 46, 47, 3, 20}},
    {{39, 4, 0, 1, 2, 3, 20, -1}, {39, 4, 21, 22, 23, 9, 25, -1}, {39, 4, 48, 49, 50, 51, 18, 35}},
};

// Junction lights: the post by view orientation q of a T-junction (q 0..3)
// and of a crossroads; the lamps by the shown phase p (1: view north and
// south may go) and q. Lamps 0..3 show a T's stem green, 4..7 its through
// road green; 8 the crossroads east-west green, 9 north-south.
inline constexpr int8_t g_RoadLightPostT[4] = {10, 11, 12, 13};
constexpr int8_t ROAD_LIGHT_POST_CROSS = 14;
inline constexpr int8_t g_RoadLampT[2][4] = {{4, 1, 6, 3}, {0, 5, 2, 7}};
inline constexpr int8_t g_RoadLampCross[2] = {8, 9};
