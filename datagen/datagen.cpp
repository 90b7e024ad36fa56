#include "datagen/datagen.h"

#include <cstdio>
#include <iterator>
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
#include "datagen/gen_test_graphics.h"
#include "datagen/gen_train_models.h"
#include "datagen/gen_trains.h"
#include "datagen/gen_world_data.h"
#include "datagen/gen_ui.h"
#include "datagen/scenario_build.h"
#include "datagen/tree_stamp.h"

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
    {"graphics test scenes", WriteTestGraphics},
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

namespace {

namespace fs = std::filesystem;

// Moves every file of the staging folder into the target, keeping the
// user's settings file where the target has one, then writes the stamp of
// what was moved (the settings file aside: the program rewrites it). The old stamp goes first: a move cut short leaves a tree
// without a stamp, which the next run writes again.
bool MoveTreeIntoPlace(const fs::path& staging, const fs::path& root, const std::string& generator)
{
    std::error_code ec;
    fs::remove(root / DATA_TREE_STAMP, ec);
    if (fs::exists(root / DATA_TREE_STAMP, ec)) {
        std::fprintf(stderr, "datagen: cannot remove the old stamp in %s\n", root.string().c_str());
        return false;
    }
    // Folders first, the empty ones included (the user folders).
    for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec))
            continue;
        const fs::path folder = root / fs::relative(it->path(), staging, ec);
        std::error_code made;
        fs::create_directories(folder, made);
        if (made || !fs::is_directory(folder, made)) {
            std::fprintf(stderr, "datagen: cannot create folder %s\n", folder.string().c_str());
            return false;
        }
    }
    std::vector<TreeFile> moved;
    for (TreeFile& f : ListTreeFiles(staging)) {
        const fs::path to = root / f.path;
        const bool usersFile = f.path == SETTINGS_FILE_NAME;
        if (usersFile && fs::exists(to, ec))
            continue;
        fs::rename(staging / f.path, to, ec);
        if (ec) {
            std::fprintf(stderr, "datagen: cannot move %s into place: %s\n", to.string().c_str(),
                         ec.message().c_str());
            return false;
        }
        if (!usersFile)
            moved.push_back(std::move(f));
    }
    fs::remove_all(staging, ec);
    if (!WriteTreeStamp(root, generator, moved)) {
        std::fprintf(stderr, "datagen: cannot write the stamp in %s\n", root.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteDataTree(const std::string& outDir, const DataFamily* families, size_t familyCount,
                   const std::string& generator, bool force)
{
    if (outDir.empty()) {
        std::fprintf(stderr, "datagen: no output folder given\n");
        return false;
    }
    const fs::path root(outDir);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root, ec)) {
        std::fprintf(stderr, "datagen: %s is not a folder that can be written\n", outDir.c_str());
        return false;
    }
    const std::string stale = force ? "asked to" : TreeStaleReason(root, generator);
    if (stale.empty()) {
        std::printf("datagen: the data tree in %s is current\n", outDir.c_str());
        return true;
    }
    std::printf("datagen: writing the data tree into %s (%s)\n", outDir.c_str(), stale.c_str());

    // A staging folder left by a run that was cut short goes first.
    const DataTree staging{root / DATA_TREE_STAGING};
    fs::remove_all(staging.root, ec);
    fs::create_directories(staging.root, ec);
    if (ec) {
        std::fprintf(stderr, "datagen: cannot create folder %s\n", staging.root.string().c_str());
        return false;
    }
    for (size_t i = 0; i < familyCount; ++i) {
        if (!families[i].write(staging)) {
            std::fprintf(stderr, "datagen: writing the %s failed\n", families[i].name);
            fs::remove_all(staging.root, ec);
            return false;
        }
    }
    return MoveTreeIntoPlace(staging.root, root, generator);
}

bool GenerateDataTree(const std::string& outDir, bool force)
{
    // The fixed folders are made in the tree itself first: a tree that
    // cannot take them fails before the whole tree is made for nothing.
    if (!outDir.empty() && !MakeFolders(DataTree{outDir}))
        return false;
    return WriteDataTree(outDir, kFamilies, std::size(kFamilies), GeneratorIdentity(), force);
}
