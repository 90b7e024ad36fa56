#include "datagen/gen_trains.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "datagen/train_types.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

bool WriteNames(const std::string& path, const char* section, const char* countKey,
                const std::vector<AuthoredName>& names, int language)
{
    if (!WritePrivateProfileStringA(section, countKey, std::to_string(names.size()).c_str(), path.c_str()))
        return false;
    for (size_t i = 0; i < names.size(); ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "#%04d", static_cast<int>(i));
        const std::string value = language == 0 ? Utf8ToCp932(names[i].japanese) : names[i].english;
        if (!WritePrivateProfileStringA(section, key, value.c_str(), path.c_str()))
            return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> BuildTrainDataFile(const std::vector<TrainTypeRecord>& records)
{
    TrainDataHeader header{TRAIN_DATA_MAGIC, 0, static_cast<int32_t>(records.size())};
    std::vector<uint8_t> bytes(sizeof header + records.size() * sizeof(TrainTypeRecord));
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!records.empty())
        std::memcpy(bytes.data() + sizeof header, records.data(), records.size() * sizeof(TrainTypeRecord));
    return bytes;
}

bool WriteTrainIni(const std::string& path, int language)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return WriteNames(path, "Railroad Company", "SYSTEM", GetAuthoredCompanies(), language) &&
           WritePrivateProfileStringA("Railroad Company", "USER", "0", path.c_str()) &&
           WriteNames(path, "Train Type", "DATA", GetAuthoredCategories(), language);
}

bool WriteTrainData(const DataTree& tree)
{
    for (int lang = 0; lang < 2; ++lang)
        if (!WriteTrainIni(tree.Path(TRAIN_INI_FILES[lang]).string(), lang))
            return false;
    const std::vector<uint8_t> file = BuildTrainDataFile(MakeTrainDataRecords());
    std::ofstream out(tree.Path(TRAIN_DATA_FILE), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}
