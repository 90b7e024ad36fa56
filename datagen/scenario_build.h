// The three benchmark scenarios of the data tree: each is built headless in
// a world made by the program's own world-creation steps, through the
// world's operations only (land, track and stations through the cell
// placement, the city painter, timetables, seated trains, scenario start),
// run forward a little, checked, and saved by the save/load controller as a
// new-game file in "Data\NEWGAME" (QZ-NewGame00.qzd .. 02, the new-game
// list's entries 0 .. 2). Beside them a picture of each whole scenario and
// of its city goes to "ScenarioPictures" for people to look at. The same
// build writes the same bytes.
#pragma once

#include "datagen/datagen.h"

// The family writer: FALSE (reason on stderr) when a scenario could not be
// built, saved or checked.
bool WriteScenarios(const DataTree& tree);

// The folder of the pictures, below the tree's root.
inline constexpr const char* SCENARIO_PICTURE_FOLDER = "ScenarioPictures";
