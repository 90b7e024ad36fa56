// The firework burst model "Model\hanabi\hanabi" and its spark texture. The
// burst is centred on the origin: an outer shell of streaks, an inner shell
// of shorter streaks and a late ring of glitter, each shell skinned to its
// own bone whose scale keys throw the sparks out and whose position keys
// let them fall. The streaks are flat quads turned towards the fireworks'
// fixed camera, so they keep their width on the picture. The sparks are
// near-white; the map tints each burst with its colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/datagen.h"

// Radius of the outer shell at full size, model units (pixels of the
// firework's render target before the burst's own scale of 2 to 4).
constexpr float FIREWORK_MODEL_RADIUS = 28.0f;
// The animation: 30 ticks a second, the burst over by 1.5 s, the keys run
// to 2 s so the burst never starts over while it is shown.
constexpr int FIREWORK_MODEL_TICKS = 30;
constexpr int FIREWORK_MODEL_LAST_TICK = 60;
constexpr const char* FIREWORK_SPARK_TEXTURE_FILE = "spark.tga";
constexpr int FIREWORK_SPARK_TEXTURE_WIDTH = 64;
constexpr int FIREWORK_SPARK_TEXTURE_HEIGHT = 32;

// The text X form of the burst.
std::string FireworkModelText();
// The spark texture: rows 0..15 a streak, dark tail at the left to a white
// head at the right; rows 16..31 a round glitter dot in the first 16 columns.
std::vector<uint32_t> FireworkSparkPixels();

bool WriteFireworkModel(const DataTree& tree);
