// The trains of a scenario: timetables for every station and the train
// slots seated on their loops, and the simulated run that brings the world
// forward from the scenario start.
#pragma once

#include <functional>
#include <vector>

#include "datagen/scenario_rail.h"
#include "platform/wintypes.h"

class CGameMain;

// Every listed station's timetable: each listed train departs every `every`
// minutes of the day (staggered by its slot) on every track of the station,
// on all weekdays and in all months, with the station's default hour-long
// stop switched off.
void WriteScenarioTimetables(const std::vector<int>& stations, const std::vector<int>& trains, int every);

// Puts a train of `cars` cars of type `typeId` into `slot`: its lead car
// seated on the run's cell `index`, the others on the cells behind it, all
// heading along the run, running, with its speed ramp and car models.
// FALSE when the run is too short for it or the slot is out of range.
BOOL SeatScenarioTrain(int slot, int typeId, int cars, const TrackRun& run, int index);

// The map-edge lines: line 0 along x at `row`, line 1 along y at `column`
// (-1 leaves a line alone), built by the lines' own daily extension until
// they are open and their first trains have entered. Returns the lines
// open (a line stops where a cell on its way is taken or the land too high).
int OpenEdgeLines(int row, int column);

// Runs the world as the running phase does, frame after frame of `frameMs`
// real milliseconds at the game speed, until `minutes` game minutes have
// passed; `eachFrame` (when given) is called after every frame. The frame
// clock starts afresh with a frame of no game time, so a clock event that
// falls in the first frame of a run sees a step of 0.
void RunScenarioWorld(CGameMain* game, int minutes, int frameMs, const std::function<void()>& eachFrame = {});
