// Options file and settings file of the demo data tree.
#pragma once

#include "datagen/datagen.h"

// Writes "data\option.dat" with the built-in option block.
bool GenerateOptionsFile(const DataTree& tree);
// Writes the settings file "TessaronBench.ini" into the root, the folder of
// the program, unless one is there already (it keeps the window placement).
bool GenerateSettingsFile(const DataTree& tree);
