// The three benchmark scenarios as the data generator builds them, authored
// once here: the land, the railway loops with their stations and level
// crossings, the trains of every slot, the towns the city painter fills,
// the map-edge lines and where the view looks when the file opens. The
// calendar, weather and texts of each come from the program's own scenario
// table (the row of the same index), which scenario start applies.
//
// Coordinates are map cells; RECTs cover left <= x < right, top <= y < bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "datagen/scenario_harbour.h"
#include "datagen/scenario_land.h"
#include "datagen/scenario_rail.h"
#include "platform/wintypes.h"

// A closed line: start cell, level and heading, and its moves.
struct ScenarioLoop {
    int x, y, layer, heading;
    std::vector<TrackMove> moves;
};

// A station on the straight run `mark` of loop `loop`: its platform starts
// `offset` cells into the run (-1: in the middle).
struct ScenarioStation {
    int loop, mark, offset;
    int tracks, length;
    int side;   // +1 the building on the +y (+x) side of the run, -1 on the other
    int style;  // 0 country, 1 city, 2 underground, 3 yard
    const char* name;  // UTF-8
};

struct ScenarioCrossing {
    int loop, mark, index;
};

// A train of `cars` cars of type `typeId` in `slot`, its lead car on cell
// `index` of the run `mark` of loop `loop`, heading along the run.
struct ScenarioTrain {
    int slot, loop, mark, index;
    int typeId, cars;
};

// A town the city painter fills around its centre.
struct ScenarioTown {
    int x, y, radius;
    uint32_t seed;
};

struct ScenarioPlan {
    ScenarioLandPlan land;
    std::vector<ScenarioLoop> loops;
    std::vector<ScenarioStation> stations;
    std::vector<ScenarioCrossing> crossings;
    std::vector<ScenarioTrain> trains;
    std::vector<ScenarioTown> towns;
    std::vector<ScenarioHarbour> harbours;
    int cityStyle;                    // the painter's style
    std::vector<RECT> freightYards;   // beside the freight line
    std::vector<RECT> materialYards;  // in town: material yards alone, for the building sites round them
    std::vector<RECT> keepClear;      // harbour and water lanes
    // The map-edge lines: line 0 along x at this row, line 1 along y at
    // this column (-1 none).
    int edgeRow, edgeColumn;
    POINT viewCentre;                 // the cell the view shows when the file opens
    int departureEvery;               // minutes between departures at every station
    int runMinutes;                   // game minutes simulated before the save (every train must move in them)
    // Building sites beside the freight yards whose material the yards'
    // trucks bring by road: the file must hold at least this many.
    int deliverySites = 0;
};

constexpr int SCENARIO_COUNT = 3;
// The plan of scenario 0, 1 or 2 (the new-game list's order).
const ScenarioPlan& GetScenarioPlan(int index);
