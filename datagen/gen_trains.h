// Train data of the demo tree: the type file "Train\TrainData.dat", the two
// language .ini files with the company and category names, and the icons of
// every train type in its folder below "Train".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/datagen.h"
#include "sim/train_catalogue.h"

constexpr const char* TRAIN_INI_FILES[2] = {"Train\\TrainDataJ.ini", "Train\\TrainDataE.ini"};
constexpr const char TRAIN_DATA_FILE[] = "Train\\TrainData.dat";

// The bytes of a type file holding these records.
std::vector<uint8_t> BuildTrainDataFile(const std::vector<TrainTypeRecord>& records);
// Writes one language's .ini file (0 Japanese in cp932, 1 English) at path,
// replacing any file there.
bool WriteTrainIni(const std::string& path, int language);

bool WriteTrainData(const DataTree& tree);
