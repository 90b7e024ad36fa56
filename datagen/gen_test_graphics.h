// The data of the graphics test scenes under "TestGraphics": the grid
// tile of the grid scene, the texture of the line test and two small
// trains (a multiple unit and a goods train) with their descriptions and
// car models.
#pragma once

#include "datagen/datagen.h"

// The trains written under TEST_TRAIN_FOLDER.
constexpr char TEST_TRAIN_PASSENGER[] = "TESTEMU";
constexpr char TEST_TRAIN_GOODS[] = "TESTFREIGHT";

bool WriteTestGraphics(const DataTree& tree);
