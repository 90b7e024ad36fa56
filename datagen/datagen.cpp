#include "datagen/datagen.h"

#include <cstdio>
#include <system_error>

#include "datagen/gen_ambient_models.h"
#include "datagen/gen_fonts.h"
#include "datagen/gen_crane.h"
#include "datagen/gen_fireworks.h"
#include "datagen/gen_ships.h"
#include "datagen/gen_models.h"
#include "datagen/gen_land.h"
#include "datagen/gen_options.h"
#include "datagen/gen_palettes.h"
#include "datagen/gen_pieces.h"
#include "datagen/gen_road_vehicles.h"
#include "datagen/gen_shortcuts.h"
#include "datagen/gen_skinned.h"
#include "datagen/gen_sounds.h"
#include "datagen/gen_train_models.h"
#include "datagen/gen_trains.h"
#include "datagen/gen_world_data.h"
#include "datagen/gen_ui.h"
#include "datagen/scenario_build.h"

namespace {

// The folders of the data and user roots and of the fixed-name data files,
// spelt as the program names them (lookups ignore case).
const char* const kFolders[] = {
    "Data", "Data\\NEWGAME", "User", "User\\Data", "User\\Movie", "User\\Photo",
    "Graphics", "Model", "Train", "Font", "SoundData",
};

bool MakeFolders(const DataTree& tree)
{
    for (const char* f : kFolders) {
        std::error_code ec;
        std::filesystem::path p = tree.Path(f);
        std::filesystem::create_directories(p, ec);
        if (ec || !std::filesystem::is_directory(p, ec)) {
            std::fprintf(stderr, "datagen: cannot create folder %s\n", p.string().c_str());
            return false;
        }
    }
    return true;
}

struct DataFamily {
    const char* name;
    bool (*write)(const DataTree& tree);
};

// One writer per data family, run in this order. Each subsystem that reads
// data files adds its family's writer here.
const DataFamily kFamilies[] = {
    {"folders", MakeFolders},
    {"shortcut keys", WriteShortcutFile},
    {"sample models and the skinned-mesh effect", WriteSkinnedSamples},
    {"piece graphics", WritePieceGraphics},
    {"road vehicle graphics", WriteRoadVehicleGraphics},
    {"land graphics and coastline", WriteLandGraphics},
    {"font atlases", GenerateFontAtlases},
    {"UI pictures", GenerateUiPictures},
    {"loading screen pictures", GenerateLoadingScreenPictures},
    {"options file", GenerateOptionsFile},
    {"settings file", GenerateSettingsFile},
    {"time-of-day palettes", WriteTimeOfDayPalettes},
    {"recolourable land texture", WriteRecolourableLandTexture},
    {"sample models", WriteSampleModels},
    {"train data", WriteTrainData},
    {"train car models", WriteTrainModels},
    {"sound bank", WriteSoundBank},
    {"world data files", WriteWorldDataFiles},
    {"crane models", WriteCraneModels},
    {"ship models", WriteShipModels},
    {"ambient object models", WriteAmbientModels},
    {"firework model", WriteFireworkModel},
    {"benchmark scenarios", WriteScenarios},
};

}  // namespace

std::filesystem::path DataTree::Path(std::string_view windowsPath) const
{
    std::filesystem::path p = root;
    size_t start = 0;
    while (start <= windowsPath.size()) {
        size_t end = windowsPath.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = windowsPath.size();
        if (end > start)
            p /= std::string(windowsPath.substr(start, end - start));
        start = end + 1;
    }
    return p;
}

bool GenerateDataTree(const std::string& outDir)
{
    if (outDir.empty()) {
        std::fprintf(stderr, "datagen: no output folder given\n");
        return false;
    }
    DataTree tree{std::filesystem::path(outDir)};
    std::error_code ec;
    std::filesystem::create_directories(tree.root, ec);
    if (ec || !std::filesystem::is_directory(tree.root, ec)) {
        std::fprintf(stderr, "datagen: %s is not a folder that can be written\n", outDir.c_str());
        return false;
    }
    for (const DataFamily& family : kFamilies) {
        if (!family.write(tree)) {
            std::fprintf(stderr, "datagen: writing the %s failed\n", family.name);
            return false;
        }
    }
    return true;
}
