// The world data files of the demo data tree.
#pragma once

struct DataTree;

// Writes "data\guidedata.dat", "data\guidetext.dat" and "data\itemdata.dat"
// from the authored guide balloons, their texts and the item table, through
// the world's own writers.
bool WriteWorldDataFiles(const DataTree& tree);
