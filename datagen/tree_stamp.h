// The stamp of a generated data tree: written last into the tree's root, it
// names the tree's format, the generator that wrote it and the name and size
// of every file it wrote. A tree whose stamp matches the running generator
// and whose files are all there at their sizes is current and is not written
// again; anything else (no stamp, another generator, a file missing or of
// another size, a damaged stamp) is written anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Raised whenever the tree's layout or the stamp's own form changes, so that
// trees written before are written again.
inline constexpr int DATA_TREE_FORMAT = 1;
// The stamp's file name in the tree's root.
inline constexpr char DATA_TREE_STAMP[] = "datagen.stamp";

// One file the generator wrote: its path below the root, '/'-separated.
struct TreeFile {
    std::string path;
    uint64_t size;
};

// The identity of the running generator: a hash of its own executable, as
// 16 hex digits (every change to the generator, its tables or the program
// code it builds the scenarios with changes it). Empty when the executable
// cannot be read, in which case no tree counts as current.
std::string GeneratorIdentity();

// Why the tree at root must be written again by the generator `generator`,
// or an empty string when it is current.
std::string TreeStaleReason(const std::filesystem::path& root, const std::string& generator);

// Every regular file below `folder`, sorted by path, with its size.
std::vector<TreeFile> ListTreeFiles(const std::filesystem::path& folder);

// Writes the stamp into root through a temporary file renamed into place, so
// a stamp is either whole or absent. Returns false when it cannot be written.
bool WriteTreeStamp(const std::filesystem::path& root, const std::string& generator,
                    const std::vector<TreeFile>& files);
