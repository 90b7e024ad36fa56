// Fills the world hooks that answer for the train slots (with the train
// manager) and for the map-edge lines (with the edge lines).
#pragma once

void RegisterTrainWorldHooks();
void RegisterEdgeLineWorldHooks();
// The train half of the world refresh after a load: the train-type roster
// in its first sort mode and the paces of every type by the slow-clock
// option.
void RefreshTrainTypesAfterLoad();
