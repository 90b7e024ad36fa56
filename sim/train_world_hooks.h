// The world hook that answers for the map-edge lines (set with the edge
// lines).
#pragma once

void RegisterEdgeLineWorldHooks();
// The train half of the world refresh after a load: the train-type roster
// in its first sort mode and the paces of every type by the slow-clock
// option.
void RefreshTrainTypesAfterLoad();
