// The land's pictures and tables: the coastline records with their tile
// pictures, and the cloud sprites. (The ground atlas is the recolourable
// land texture of the time-of-day palettes.)
#pragma once

#include "datagen/datagen.h"

bool WriteLandGraphics(const DataTree& tree);
