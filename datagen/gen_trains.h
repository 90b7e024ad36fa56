// Train data of the demo tree: the type file "Train\TrainData.dat", the two
// language .ini files with the company and category names, and the icons of
// every train type in its folder below "Train".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/canvas.h"
#include "datagen/datagen.h"
#include "sim/train_catalogue.h"

struct AuthoredTrainType;

// The bytes of a type file holding these records.
std::vector<uint8_t> BuildTrainDataFile(const std::vector<TrainTypeRecord>& records);
// Writes one language's .ini file (0 Japanese in cp932, 1 English) at path,
// replacing any file there.
bool WriteTrainIni(const std::string& path, int language);

// Icons of a type in its folder: the small square icon, the banner and the
// large picture, each a side view of the train facing right.
constexpr int TRAIN_ICON_SMALL_SIZE = 32;
constexpr int TRAIN_ICON_MEDIUM_WIDTH = 256;
constexpr int TRAIN_ICON_MEDIUM_HEIGHT = 32;
constexpr int TRAIN_ICON_LARGE_SIZE = 256;

// Side view of a train of `cars` cars by the type's formation, the front of
// the leading car at frontX, the rail top at y = rail, `scale` pixels per
// unit (a car is about 100 units long and 25 high).
void DrawTrainSideView(Canvas& canvas, const AuthoredTrainType& type, int cars, float frontX, float rail,
                       float scale);
// The icon of size 0 (small), 1 (banner) or 2 (large picture).
Canvas DrawTrainIcon(const AuthoredTrainType& type, int size);

bool WriteTrainData(const DataTree& tree);
