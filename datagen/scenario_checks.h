// The checks the scenario builder runs on its own output: the trains in
// service stand on track and move (and keep moving over a long run), the file loads back through the
// program's own loader into a world whose cell map validates, and it stays
// small. Each check names what failed on stderr and answers false.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/wintypes.h"

class CGameMain;

// The lead car's position (units) of every operated slot.
struct TrainPositions {
    std::vector<int> slots;
    std::vector<int32_t> x, y;
};
TrainPositions RecordTrainPositions();

// Every car of every train in service lies on a rail or station cell of its
// level (or of the level a unit above it, where a slope meets a bridge).
bool CheckTrainsOnTrack(const char* scenario);
// Every train of `before` in service has a lead car somewhere else now.
bool CheckTrainsMoved(const char* scenario, const TrainPositions& before);
// Runs the world (see RunScenarioWorld) for `hours` game hours, about a game
// minute at a time; at the end of every hour each train in service must have
// moved since the hour began and stand on track. Returns the hours in which
// one had not (each named on stderr). The slots whose lead car was seen on a
// cell holding diagonal track go to `diagonal` (may be null).
int RunCountingFailedHours(const char* scenario, CGameMain* game, int hours, int frameMs, std::set<int>* diagonal);
// The open building sites (a structure below its full height) with building
// material in a yard pile within the material handling's reach whose
// delivery finds road ends beside the pile and the site and a road route
// between them within the trucks' search limit: the sites that send trucks.
int CountDeliverySites();
// At least `minimum` such sites.
bool CheckDeliverySites(const char* scenario, int minimum);
// The game time a benchmark run of the scenario lets pass: its measured
// part (from the opening's measurement start to the run's end) at the
// normal game speed.
int64_t BenchmarkRunGameMs(int scenario);
// The delivery trucks of a run of the loaded world (see RunScenarioWorld)
// for `gameMs` of game time in frames of `frameMs`: the trucks the material
// handling asked for and those started (a truck whose route search or
// start fails stays in its pool), the most on the roads at once (counted
// every frame) and the game time after the run's start at which the first
// one started (-1 none).
struct TruckRunFigures {
    int requested = 0;
    int started = 0;
    int mostActive = 0;
    int64_t firstMs = -1;
};
TruckRunFigures RunCountingTrucks(CGameMain* game, int64_t gameMs, int frameMs);
// The file's size is within `maxBytes`; it loads back with the program's
// loader and the loaded cell map validates; the trains in service after
// the load are the ones in `slots`.
bool CheckScenarioFile(const char* scenario, const std::string& path, uint64_t maxBytes,
                       const std::vector<int>& slots);
