// The contact sheet of the piece pictures as a PNG file, for looking at
// what the generator draws.
#pragma once

#include <string>

#include "datagen/piece_art.h"

bool WritePngImage(const std::string& path, const ArgbImage& image);
// Where the evening sheet of a day sheet goes: "_night" before the
// extension of the file name ("sheets/piece.png" -> "sheets/piece_night.png").
std::string NightSheetPath(const std::string& path);
// Writes the day sheet to `path` and the evening sheet to NightSheetPath.
// Run by "datagen --piece-sheet <file.png>".
bool WritePieceContactSheets(const std::string& path);
