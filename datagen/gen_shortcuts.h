// The shortcut-key file of the demo data tree.
#pragma once

struct DataTree;

// Writes "data\shortcut.dat": the built-in shortcut keys as the program
// takes them into its live table at world creation.
bool WriteShortcutFile(const DataTree& tree);
