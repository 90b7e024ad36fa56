// The ambient objects' models and the star sparkle: a jet, a UFO, an
// airship, a helicopter with its rotor (static meshes), Santa Claus's
// sleigh with two reindeer, a seagull and a whale (bone-animated), and the
// star texture. Every model points its nose along -z with its top along
// +y, and is sized for the picture its kind renders (the kind table of
// mapview/ambient_kinds.h gives the load scale, picture size and camera).
#pragma once

#include <string>

#include "datagen/datagen.h"

// Text X forms, one per model file (heli_b is the rotor of heri).
std::string AmbientModelText(const char* modelName);

// Writes every ambient model under "Model\" and "Model\santa\star.tga".
bool WriteAmbientModels(const DataTree& tree);
