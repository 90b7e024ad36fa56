// The demo data tree: every file the program reads is written here by the
// project's own writers, into a folder laid out as the program expects
// (Data, Data\NEWGAME, User, Graphics, Model, Train, Font, SoundData, ...).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Where a family writer puts its files.
struct DataTree {
    std::filesystem::path root;
    // A path given the way the program names it ("Data\NEWGAME",
    // "Graphics\opening\logo_b01.tga"): backslashes become folder steps
    // under the root.
    std::filesystem::path Path(std::string_view windowsPath) const;
};

// Creates the folder skeleton under outDir (made when missing) and runs the
// writer of every data family in a fixed order. On failure it names what
// failed on stderr and returns false; running it again rewrites the tree.
bool GenerateDataTree(const std::string& outDir);
