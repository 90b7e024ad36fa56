// The land's pictures and tables: the colour-mapped ground atlas, the
// coastline records with their tile pictures, and the cloud sprites.
#pragma once

#include "datagen/datagen.h"

bool WriteLandGraphics(const DataTree& tree);
