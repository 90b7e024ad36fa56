// The pictures of the in-game windows, the title card, the result panel,
// the event cards, the staff roll, the secretary faces and the loading
// screen.
#pragma once

#include "datagen/datagen.h"

// Writes every row of the UI picture table and the staff faces under the
// data root.
bool GenerateUiPictures(const DataTree& tree);
// Writes the nine pictures of the loading screen under the data root.
bool GenerateLoadingScreenPictures(const DataTree& tree);
