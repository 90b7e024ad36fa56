// The piece textures of the data tree.
#pragma once

#include <string>

struct DataTree;

// Writes every texture of the piece types (the alternative groups with
// their lit pictures, the main groups with their second textures) as 32-bit
// TGA files under the data root.
bool GeneratePieceGraphics(const std::string& root);
// The same as a family writer of the data tree.
bool WritePieceGraphics(const DataTree& tree);
