#include "datagen/gen_test_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/gen_models.h"
#include "datagen/gen_train_models.h"
#include "datagen/tga_writer.h"
#include "datagen/train_types.h"
#include "graphics/test_scenes.h"

namespace {

constexpr int kTile = TEST_GRID_TILE;

uint32_t Argb(int a, int r, int g, int b)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The grid tile: a pale blue-grey sheet with a fine line every 16 pixels
// and a stronger one along two edges, so that tiles set side by side make
// an even squared paper.
std::vector<uint32_t> GridTile()
{
    std::vector<uint32_t> px(kTile * kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            int shade = 226 - (x + y) / 16;  // a faint fall across the tile
            if (x % 16 == 0 || y % 16 == 0)
                shade -= 22;
            if (x == 0 || y == 0)
                shade -= 40;
            px[y * kTile + x] = Argb(255, shade - 10, shade - 2, shade + 8 > 255 ? 255 : shade + 8);
        }
    return px;
}

// The line texture: a band of yellow and black diagonal stripes across the
// middle of the tile with soft transparent edges, clear above and below.
std::vector<uint32_t> LineTile()
{
    std::vector<uint32_t> px(kTile * kTile, 0);
    const float centre = (kTile - 1) * 0.5f, half = 12.0f, soft = 3.0f;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const float d = std::fabs(float(y) - centre);
            const float alpha = std::clamp((half + soft - d) / soft, 0.0f, 1.0f);
            if (alpha <= 0.0f)
                continue;
            const bool yellow = ((x + y) / 8) % 2 == 0;
            const bool edge = d > half - 2.0f;
            const int r = edge ? 40 : yellow ? 246 : 34, g = edge ? 40 : yellow ? 196 : 32, b = edge ? 44 : yellow ? 36 : 30;
            px[y * kTile + x] = Argb(int(alpha * 255.0f + 0.5f), r, g, b);
        }
    return px;
}

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "datagen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

struct TestTrain {
    const char* name;
    bool goods;
    // Model rows of the authored type used as models 0, 1, ...
    std::vector<size_t> rows;
    // Formations 1..5: (model, flip) pairs.
    std::vector<std::vector<std::pair<int, int>>> formations;
};

// The description as the preview reads it (see graphics/test_scenes.h).
std::string Description(const TestTrain& t, size_t models)
{
    std::string s = t.goods ? TEST_TRAIN_GOODS_KIND : TEST_TRAIN_PASSENGER_KIND;
    s += "\r\n";
    for (size_t f = 0; f < t.formations.size(); ++f)
        s += (f ? "," : "") + std::to_string(t.formations[f].size());
    s += "\r\n";
    for (const auto& formation : t.formations) {
        for (size_t i = 0; i < formation.size(); ++i)
            s += (i ? "," : "") + std::to_string(formation[i].first) + "," + std::to_string(formation[i].second);
        s += "\r\n";
    }
    char line[64];
    for (size_t m = 0; m < models; ++m) {
        std::snprintf(line, sizeof line, "%.2f,%.2f\r\n", double(TRAIN_CAR_HALF_LENGTH), double(TRAIN_CAR_HALF_LENGTH));
        s += line;
    }
    return s;
}

const AuthoredTrainType* FirstOfLook(std::initializer_list<TrainLook> looks)
{
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes())
        if (t.defined == 1 && t.rows.size() >= 2 && std::find(looks.begin(), looks.end(), t.look) != looks.end())
            return &t;
    return nullptr;
}

bool WriteTrain(const DataTree& tree, const TestTrain& t, const AuthoredTrainType& type)
{
    const std::string folder = std::string(TEST_TRAIN_FOLDER) + "\\" + t.name;
    for (size_t m = 0; m < t.rows.size(); ++m) {
        const TrainRowModels models = BuildTrainRowModels(type, t.rows[m]);
        const AuthoredModelRow& row = type.rows[t.rows[m]];
        const std::string* parts[] = {&models.body, &models.lit, &models.glow};
        const bool named[] = {!row.body.empty(), !row.lit.empty(), !row.extra.empty()};
        for (int p = 0; p < 3; ++p)
            if (named[p] && !WriteModelPair(tree, folder + "\\" + TestTrainMeshName(int(m), p), *parts[p]))
                return false;
    }
    return WriteTrainLampTextures(tree, folder) &&
           WriteText(tree.Path(folder + "\\" + TEST_TRAIN_INFO_FILE), Description(t, t.rows.size()));
}

}  // namespace

bool WriteTestGraphics(const DataTree& tree)
{
    const std::filesystem::path grid = tree.Path(TEST_GRID_TEXTURE), line = tree.Path(TEST_LINE_TEXTURE);
    std::error_code ec;
    std::filesystem::create_directories(grid.parent_path(), ec);
    std::filesystem::create_directories(line.parent_path(), ec);
    if (!WriteTgaTrueColour(grid.string(), kTile, kTile, GridTile(), 32) ||
        !WriteTgaTrueColour(line.string(), kTile, kTile, LineTile(), 32))
        return false;

    // A multiple unit: the cab (model 0) at both ends, the second turned
    // round, middle cars (model 1) between.
    const AuthoredTrainType* emu = FirstOfLook({TrainLook::Commuter, TrainLook::Express});
    // A goods train: the locomotive (model 0) and its wagons (model 1); the
    // wagon numbers beyond the last model draw as the last model.
    const AuthoredTrainType* goods = FirstOfLook({TrainLook::TankTrain, TrainLook::HopperTrain});
    if (!emu || !goods) {
        std::fprintf(stderr, "datagen: no train types for the test scenes\n");
        return false;
    }
    TestTrain passenger{TEST_TRAIN_PASSENGER, false, {0, 1}, {}};
    for (int cars = 1; cars <= 5; ++cars) {
        const int n = cars == 5 ? 8 : 2 * cars - 1;
        std::vector<std::pair<int, int>> f;
        for (int i = 0; i < n; ++i)
            f.push_back({i == 0 || i == n - 1 ? 0 : 1, i == n - 1 && n > 1 ? 1 : 0});
        passenger.formations.push_back(f);
    }
    TestTrain freight{TEST_TRAIN_GOODS, true, {0, 1}, {}};
    for (int wagons = 2; wagons <= 10; wagons += 2) {
        std::vector<std::pair<int, int>> f{{0, 0}};
        for (int i = 0; i < wagons; ++i)
            f.push_back({1 + i % 3, 0});
        freight.formations.push_back(f);
    }
    return WriteTrain(tree, passenger, *emu) && WriteTrain(tree, freight, *goods);
}
