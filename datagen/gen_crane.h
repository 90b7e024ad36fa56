// The construction crane's two models: the tower (mast, foot and cab) and
// the jib that slews and luffs on top of it.
#pragma once

#include "datagen/datagen.h"

bool WriteCraneModels(const DataTree& tree);
