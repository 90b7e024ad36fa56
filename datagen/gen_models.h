// Writers of static models: text X files and the scrambled ".KSX" container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/datagen.h"

// The container form of a model text: header ('.', 'K', 'S', 'X', the
// unscrambled length, the model text length) and the scrambled payload
// followed by random filling.
std::vector<uint8_t> BuildModelContainer(const std::string& xText);

// Writes `base`.x and `base`.KSX (base is a Windows path without extension,
// e.g. "Model\sample\box").
bool WriteModelPair(const DataTree& tree, const std::string& base, const std::string& xText);

// Sample models: an untextured box and a signpost with two materials, the
// sign textured.
constexpr const char* SAMPLE_BOX_MODEL = "Model\\sample\\box";
constexpr const char* SAMPLE_SIGN_MODEL = "Model\\sample\\signpost";
constexpr const char* SAMPLE_SIGN_TEXTURE = "Model\\sample\\sign.tga";

// Text X form of an axis-aligned box from (x0, y0, z0) to (x1, y1, z1), with
// normals, texture coordinates and one material.
std::string BoxModelText(float x0, float y0, float z0, float x1, float y1, float z1, const float diffuse[4],
                         const char* texture);

bool WriteSampleModels(const DataTree& tree);

// A model made of coloured boxes, one material each, under one frame.
struct ModelBox {
    float x0, y0, z0, x1, y1, z1;
    float diffuse[4];
};
std::string BoxesModelText(const char* name, const std::vector<ModelBox>& boxes);
