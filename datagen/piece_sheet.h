// The contact sheet of the piece pictures as a PNG file, for looking at
// what the generator draws.
#pragma once

#include <string>

#include "datagen/piece_art.h"

bool WritePngImage(const std::string& path, const ArgbImage& image);
// Writes the day sheet to `path` and the evening sheet beside it ("_night"
// before the extension).
bool WritePieceContactSheets(const std::string& path);
