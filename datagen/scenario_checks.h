// The checks the scenario builder runs on its own output: the trains in
// service stand on track and move, the file loads back through the
// program's own loader into a world whose cell map validates, and it stays
// small. Each check names what failed on stderr and answers false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

// The lead car's position (units) of every operated slot.
struct TrainPositions {
    std::vector<int> slots;
    std::vector<int32_t> x, y;
};
TrainPositions RecordTrainPositions();

// Every car of every train in service lies on a rail or station cell of its
// level.
bool CheckTrainsOnTrack(const char* scenario);
// Every train of `before` in service has a lead car somewhere else now.
bool CheckTrainsMoved(const char* scenario, const TrainPositions& before);
// The file's size is within `maxBytes`; it loads back with the program's
// loader and the loaded cell map validates; the trains in service after
// the load are the ones in `slots`.
bool CheckScenarioFile(const char* scenario, const std::string& path, uint64_t maxBytes,
                       const std::vector<int>& slots);
