// Options file and settings file of the demo data tree.
#pragma once

#include <string>

// Writes "data\option.dat" (the built-in option block) under outDir.
bool GenerateOptionsFile(const std::string& outDir);
// Writes the settings file "TessaronBench.ini" into outDir, the folder of
// the program, unless one is there already.
bool GenerateSettingsFile(const std::string& outDir);
