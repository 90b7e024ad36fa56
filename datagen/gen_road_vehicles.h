// The road traffic's pictures: the four vehicle sprite sheets (delivery
// truck empty and loaded, two car colours), their two night masks and the
// junction lights, painted as small isometric scenes clipped to one road
// cell per sprite in the layout and numbering the road traffic draws them
// with (sim/road_sprites.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "datagen/datagen.h"

struct RoadVehicleImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // top row first
};

// The seven textures in the road traffic's texture order.
std::array<RoadVehicleImage, 7> BuildRoadVehicleImages();

// Writes them under "Graphics\vehicle\".
bool WriteRoadVehicleGraphics(const DataTree& tree);
