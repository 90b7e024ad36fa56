// Options file and settings file of the demo data tree.
#pragma once

#include "datagen/datagen.h"

// Writes "data\option.dat" with the built-in option block.
bool GenerateOptionsFile(const DataTree& tree);
// The settings file in the root, the folder of the program. Once there it
// is the user's (it keeps the window placement): a tree written again keeps
// it as it is.
inline constexpr char SETTINGS_FILE_NAME[] = "TessaronBench.ini";

// Writes the settings file into the tree's root, unless one is there already.
bool GenerateSettingsFile(const DataTree& tree);
