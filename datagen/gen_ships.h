// The ships' models: the container ship (hull "Model\ship\fu000" with its
// lights "fu000in", and the container stacks "Model\container\container01"
// to "container04" for one to four containers on board) and the excursion
// ship ("Model\ship2\fu001" and its lights "fu001in"), with the glow
// textures their lights use.
//
// Model space: the bow points to -z, x across, y up from the water line; one
// unit is 2.8 pixels of the ship's picture once loaded (the container ship
// about 150 pixels long in its 256 x 256 picture, the excursion ship about
// 180 in its 512 x 512 one).
#pragma once

#include "datagen/datagen.h"

bool WriteShipModels(const DataTree& tree);
