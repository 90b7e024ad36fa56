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

// One family of data files and its writer.
struct DataFamily {
    const char* name;
    bool (*write)(const DataTree& tree);
};

// Writes the demo data tree into outDir (made when missing) unless the tree
// there is current (its stamp names this generator and every file it lists
// is there at its size) or force is set. The families are written into a
// staging folder inside outDir first and moved into place only when all of
// them succeeded; the stamp goes last. So a failed or interrupted run leaves
// the tree as it was, or without a stamp, and is written again next time.
// On failure it names what failed on stderr and returns false.
bool GenerateDataTree(const std::string& outDir, bool force = false);

// The same with the families, and the generator's identity the stamp
// records, given: the families run in the order given.
bool WriteDataTree(const std::string& outDir, const DataFamily* families, size_t familyCount,
                   const std::string& generator, bool force);

// The staging folder's name inside the target.
inline constexpr char DATA_TREE_STAGING[] = ".datagen-staging";
