// Writers of the time-of-day palettes and of the recolourable land texture.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "datagen/datagen.h"

// The land texture that the time-of-day palette recolours.
constexpr const char* RECOLOURABLE_LAND_TEXTURE = "Graphics\\land\\ln_h01_p02.tga";

// The 33 distinct palette files named by the palette table, under
// "Graphics\palette".
bool WriteTimeOfDayPalettes(const DataTree& tree);
bool WriteRecolourableLandTexture(const DataTree& tree);
// The 256 entries (0xAARRGGBB) written into the palette file of that name.
std::array<uint32_t, 256> TimeOfDayPaletteColours(const std::string& fileName);
