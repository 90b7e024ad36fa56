// Glyph-atlas pictures of the three bitmap fonts under "Font\".
#pragma once

#include "datagen/datagen.h"

// Writes Font\CenturyGothic01.tga, Font\myriad.tga and Font\Arial.tga under
// the data root: 16 x 16 cells of the codes 32..127, 16 to a row, as
// colour-mapped pictures whose map runs from transparent to opaque white.
bool GenerateFontAtlases(const DataTree& tree);
