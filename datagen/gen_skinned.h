// Demo models drawn into textures: a static ball, a skinned reed of three
// bones that bends to the left and back once every two seconds, and the
// effect description every skinned model loads.
#pragma once

#include <string>

#include "datagen/datagen.h"

// Static model: a sphere of radius SAMPLE_BALL_RADIUS around the origin,
// light grey, smooth normals.
constexpr const char* SAMPLE_BALL_MODEL = "Model\\sample\\ball";
constexpr float SAMPLE_BALL_RADIUS = 24.0f;

// Skinned model: a square tube along y from -SAMPLE_REED_HALF_LENGTH to
// +SAMPLE_REED_HALF_LENGTH, SAMPLE_REED_HALF_WIDTH either side of the axis,
// skinned to the chain Bone1 (bottom) - Bone2 - Bone3 (top). Animation set
// "Bend": Bone2 and Bone3 turn about z from 0 to SAMPLE_REED_BEND_DEGREES
// (the tip going to -x) at 1 s and back at SAMPLE_REED_PERIOD_S.
constexpr const char* SAMPLE_REED_MODEL = "Model\\sample\\reed";
constexpr float SAMPLE_REED_HALF_LENGTH = 24.0f;
constexpr float SAMPLE_REED_HALF_WIDTH = 5.0f;
constexpr float SAMPLE_REED_BEND_DEGREES = 40.0f;
constexpr double SAMPLE_REED_PERIOD_S = 2.0;
// Its material's texture, beside the model: light grey bands.
constexpr const char* SAMPLE_REED_TEXTURE_FILE = "reed.tga";

// Text X forms of the two models.
std::string BallModelText();
std::string ReedModelText();
// The effect description of "Data\skinmesh.bin".
std::string SkinMeshEffectText();

// Writes the ball and the reed as X files, and "Data\skinmesh.bin".
bool WriteSkinnedSamples(const DataTree& tree);
