// The land of a scenario: corner heights in quarter levels written to the
// land grid, which derives its cells and coastline tiles from them. Open sea
// along one map edge behind a coast with bays, terraced hills, rivers and
// lakes cut down to water, and flat sites on the plain level for towns and
// railway corridors. Deterministic for its plan.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

class CLand;

enum ScenarioSeaEdge : int { SEA_WEST = 0, SEA_NORTH = 1, SEA_EAST = 2, SEA_SOUTH = 3 };

struct LandHill {
    int x, y;     // top, cells
    int radius;   // cells to where it meets the plain
    int levels;   // levels above the plain at the top
};

// A river or canal: a polyline of cells with its width; a lake is a river
// of one point.
struct LandWater {
    std::vector<POINT> path;
    int width;
};

struct ScenarioLandPlan {
    int seaEdge = SEA_SOUTH;
    int coast = 40;       // cells from the sea edge to the mean coastline
    int wobble = 6;       // depth of the bays, cells
    int plainLevel = 2;   // level of the flat land
    std::vector<LandHill> hills;
    std::vector<LandWater> waters;
    // Kept on the plain level whatever the hills do (towns, rail corridors);
    // a RECT covers the cells left <= x < right, top <= y < bottom.
    std::vector<RECT> flats;
    uint32_t seed = 1;
};

// Writes every corner height and derives every land cell.
void BuildScenarioLand(CLand* land, const ScenarioLandPlan& plan);
