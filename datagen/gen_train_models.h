// Car models of the demo trains: for every authored train type the models
// its records name, in "Train\<folder>\<name>" (plain X file and scrambled
// container), the lamp textures they use, and the shared freight containers
// in "Train\share".
//
// Model space: one car is about 19 units long (the loader scales by 4.6, so
// a car fills most of its 128 x 128 picture), the length runs along z with
// the car's front (its cab) at -z, x across, y up from the rail top.
// Of a model row's three models the first is the car body with its own
// colours, the second its glazing and lamp lenses (drawn dark by day and
// lit from inside at night), the third the lamp glow shown at night.
#pragma once

#include <string>
#include <vector>

#include "datagen/datagen.h"
#include "datagen/train_types.h"

constexpr float TRAIN_CAR_HALF_LENGTH = 9.5f;

bool WriteTrainModels(const DataTree& tree);

// The three models of model row `row` of a type as X text: the body, the
// lit part and the lamp glow (the tail lamps' red on a row drawn turned
// round); all empty for a row the type does not have.
struct TrainRowModels {
    std::string body, lit, glow;
};
TrainRowModels BuildTrainRowModels(const AuthoredTrainType& t, size_t row);
// The lamp textures the lit parts and glows use, into `folder` (a path as
// the program names it, "Train\\<folder>").
bool WriteTrainLampTextures(const DataTree& tree, const std::string& folder);
