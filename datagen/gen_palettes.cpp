// Time-of-day palettes and the recolourable land texture.
//
// Every palette is a colour-mapped TGA whose 256 entries are grouped the same
// way in all files, so that a recolourable texture drawn with these indices
// changes with the season: grass, soil, foliage, fields, rock, sand and roofs
// each get a ramp from shadow to highlight in the colours of the set's
// season (fresh spring green, deep summer green, the yellows and browns of
// October and November, and the snow of December to February); water keeps
// its blue under the snow. Index 0 is transparent.
#include "datagen/gen_palettes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datagen/tga_writer.h"
#include "graphics/time_of_day.h"

namespace {

struct Rgb {
    float r, g, b;
};

struct Group {
    int first, last;  // index range
};
// Index groups shared by every palette.
constexpr Group kGrass{1, 47};
constexpr Group kSoil{48, 95};
constexpr Group kFoliage{96, 143};
constexpr Group kFields{144, 191};
constexpr Group kRock{192, 223};
constexpr Group kSand{224, 239};
constexpr Group kRoof{240, 247};
constexpr Group kWater{248, 255};

// Season of a palette file name "pNNsSw0tTT" and its variant TT.
struct Look {
    int season;   // 0 spring, 1 summer, 2 autumn, 3 winter
    int variant;  // 0, 1, 2
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Base colour of a group in a look; `tint` shifts the palette numbers apart
// a little (land, buildings and vegetation are not the same green).
Rgb Base(const Group& g, Look look, int number)
{
    const Rgb snow{236, 240, 248};
    Rgb c{};
    if (&g == &kGrass) {
        static const Rgb s[4] = {{112, 176, 72}, {66, 138, 48}, {164, 150, 70}, {120, 128, 96}};
        c = s[look.season];
        if (look.season == 2 && look.variant == 1)
            c = {142, 112, 66};  // November: withered
    } else if (&g == &kSoil) {
        static const Rgb s[4] = {{128, 96, 64}, {120, 90, 58}, {118, 84, 52}, {104, 90, 80}};
        c = s[look.season];
    } else if (&g == &kFoliage) {
        static const Rgb s[4] = {{84, 150, 64}, {40, 104, 40}, {190, 108, 40}, {70, 84, 70}};
        c = s[look.season];
        if (look.season == 2 && look.variant == 1)
            c = {150, 70, 36};  // November: deep red leaves
    } else if (&g == &kFields) {
        static const Rgb s[4] = {{150, 186, 80}, {120, 160, 60}, {206, 176, 80}, {150, 140, 110}};
        c = s[look.season];
    } else if (&g == &kRock) {
        c = {132, 132, 136};
    } else if (&g == &kSand) {
        c = {214, 198, 150};
    } else if (&g == &kWater) {
        static const Rgb s[4] = {{52, 112, 176}, {44, 104, 168}, {56, 96, 144}, {72, 98, 132}};
        c = s[look.season];
    } else {
        c = {168, 72, 56};
    }
    if (look.season == 3 && (&g == &kFoliage || &g == &kRock || &g == &kRoof)) {
        // Winter: January (t01) lies under deep snow, December (t02) under a
        // fresh layer, February (t00) thaws; snow settles thinner on trees
        // and rock. The ground's snow is a ramp of its own (SnowOnGround).
        static const float amount[3] = {0.45f, 0.85f, 0.65f};
        float a = amount[look.variant % 3] * (&g == &kFoliage ? 0.6f : &g == &kRock ? 0.5f : 1.0f);
        c = Mix(c, snow, a);
    }
    const float tint = (number - 2) * 4.0f;
    return {c.r + tint, c.g, c.b - tint};
}

// The ground groups (grass, soil, fields) under winter's snow.
bool IsSnowGround(const Group& g, Look look)
{
    return look.season == 3 && (&g == &kGrass || &g == &kSoil || &g == &kFields);
}

// Entry t (0 shadow .. 1 highlight) of a snow-covered ground ramp whose
// bare ground would be `bare`: snow reads as a fine, light, cool cover, so
// its ramp is bright and of little contrast, blue-grey in the shadows and
// white in the light; where the cover is thin (February's thaw) the ground
// shows through.
Rgb SnowOnGround(Rgb bare, float t, Look look)
{
    static const Rgb kShadow{198, 210, 232}, kLight{248, 250, 253};
    // February (t00), January (t01), December (t02).
    static const float kCover[3] = {0.72f, 0.96f, 0.9f};
    return Mix(bare, Mix(kShadow, kLight, t), kCover[look.variant % 3]);
}

uint8_t Clamp8(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

std::array<uint32_t, 256> BuildPalette(Look look, int number)
{
    std::array<uint32_t, 256> pal{};
    pal[0] = 0x00000000u;
    for (const Group* g : {&kGrass, &kSoil, &kFoliage, &kFields, &kRock, &kSand, &kRoof, &kWater}) {
        Rgb base = Base(*g, look, number);
        int n = g->last - g->first + 1;
        for (int i = 0; i < n; ++i) {
            float t = n > 1 ? static_cast<float>(i) / (n - 1) : 1.0f;
            float shade = 0.45f + 0.75f * t;  // shadow to highlight
            // A slight warm shift in the highlights, cool in the shadows.
            float warm = (t - 0.5f) * 10.0f;
            Rgb c{base.r * shade + warm, base.g * shade, base.b * shade - warm};
            if (IsSnowGround(*g, look))
                c = SnowOnGround(c, t, look);
            pal[g->first + i] =
                0xFF000000u | (uint32_t(Clamp8(c.r)) << 16) | (uint32_t(Clamp8(c.g)) << 8) | Clamp8(c.b);
        }
    }
    return pal;
}

bool ParseLook(const std::string& name, int& number, Look& look)
{
    // "pNNsSwWtTT.tga"
    if (name.size() != 14 || name[0] != 'p' || name[3] != 's' || name[5] != 'w' || name[7] != 't')
        return false;
    number = (name[1] - '0') * 10 + (name[2] - '0');
    look.season = name[4] - '0';
    look.variant = (name[8] - '0') * 10 + (name[9] - '0');
    return number >= 0 && number <= 5 && look.season >= 0 && look.season <= 3;
}

// A small deterministic noise for texture variation.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t s)
{
    uint32_t h = x * 374761393u + y * 668265263u + s * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

int Ramp(const Group& g, float t)
{
    int n = g.last - g.first + 1;
    int i = static_cast<int>(std::clamp(t, 0.0f, 1.0f) * (n - 1) + 0.5f);
    return g.first + i;
}

}  // namespace

std::array<uint32_t, 256> TimeOfDayPaletteColours(const std::string& fileName)
{
    int number = 0;
    Look look{0, 0};
    ParseLook(fileName, number, look);
    return BuildPalette(look, number);
}

bool WriteTimeOfDayPalettes(const DataTree& tree)
{
    std::error_code ec;
    std::filesystem::create_directories(tree.Path(TIME_OF_DAY_PALETTE_FOLDER), ec);
    std::set<std::string> names;
    for (const auto& row : g_TimeOfDayPaletteNames)
        for (const char* n : row)
            names.insert(n);
    // The picture of each palette file shows its 256 entries as a 16 x 16 grid.
    std::vector<uint8_t> grid(256);
    for (int i = 0; i < 256; ++i)
        grid[i] = static_cast<uint8_t>(i);
    for (const std::string& name : names) {
        int number = 0;
        Look look{};
        if (!ParseLook(name, number, look)) {
            std::fprintf(stderr, "datagen: unexpected palette name %s\n", name.c_str());
            return false;
        }
        std::string path = tree.Path(std::string(TIME_OF_DAY_PALETTE_FOLDER) + "\\" + name).string();
        if (!WriteTgaColourMapped(path, 16, 16, grid, BuildPalette(look, number), 32))
            return false;
    }
    return true;
}

bool WriteRecolourableLandTexture(const DataTree& tree)
{
    // The ground atlas of the map view: 8 x 4 tiles of 32 x 32 texels in the
    // palette's index groups, laid out as the map view's ground classes use
    // them. Row 0: flat meadow (class 0, eight frames); row 1: meadow of
    // uneven slopes (class 1, eight frames); row 2: the rock layer blended
    // over high ground (class 8, four frames), then the four one-corner slopes
    // (classes 2..5, lit from the corner that differs); row 3: the sand under
    // the water (class 6, four frames), then water (class 7 and the water
    // surface, four frames).
    constexpr int kTile = 32, kCols = 8, kRows = 4;
    constexpr int W = kTile * kCols, H = kTile * kRows;
    // Unit-square position of the corners 0 top, 1 right, 2 bottom, 3 left.
    static const float kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<uint8_t> idx(static_cast<size_t>(W) * H);
    for (int ty = 0; ty < kRows; ++ty) {
        for (int tx = 0; tx < kCols; ++tx) {
            const int tile = ty * kCols + tx;
            for (int y = 0; y < kTile; ++y) {
                for (int x = 0; x < kTile; ++x) {
                    const int gx = tx * kTile + x, gy = ty * kTile + y;
                    const float n = (Hash(gx, gy, tile) & 0xFF) / 255.0f;
                    const float n2 = (Hash(gx / 4, gy / 4, tile + 99) & 0xFF) / 255.0f;
                    const float u = (x + 0.5f) / kTile, v = (y + 0.5f) / kTile;
                    int value;
                    if (ty == 0) {
                        value = (tx == 7 && n > 0.985f) ? Ramp(kRoof, 0.9f) : Ramp(kGrass, 0.35f + 0.4f * n2 + 0.2f * n);
                    } else if (ty == 1) {
                        value = n > 0.96f ? Ramp(kSoil, 0.4f + 0.3f * n2) : Ramp(kGrass, 0.3f + 0.4f * n2 + 0.2f * n);
                    } else if (ty == 2 && tx < 4) {
                        // Rock showing through, blended in with the height.
                        value = n2 > 0.75f ? Ramp(kGrass, 0.3f + 0.3f * n) : Ramp(kRock, 0.3f + 0.45f * n2 + 0.25f * n);
                    } else if (ty == 2) {
                        const float* c = kCorner[tx - 4];
                        const float d = std::sqrt((u - c[0]) * (u - c[0]) + (v - c[1]) * (v - c[1])) / 1.4142f;
                        value = Ramp(kGrass, 0.25f + 0.2f * (1.0f - d) + 0.3f * n2 + 0.2f * n);
                    } else if (tx < 4) {
                        const float ripple = 0.5f + 0.5f * std::sin((u * 3.0f + v * 5.0f + tx) * 6.2832f);
                        value = Ramp(kSand, 0.3f + 0.3f * ripple + 0.3f * n);
                    } else {
                        const float ripple = 0.5f + 0.5f * std::sin((u * 2.0f + v * 3.0f) * 6.2832f + n2 * 3.0f + tx);
                        value = Ramp(kWater, 0.25f + 0.5f * ripple + 0.2f * n);
                    }
                    idx[static_cast<size_t>(gy) * W + gx] = static_cast<uint8_t>(value);
                }
            }
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(tree.Path("Graphics\\land"), ec);
    // Spring colours in the file; the palette object recolours them by month.
    return WriteTgaColourMapped(tree.Path(RECOLOURABLE_LAND_TEXTURE).string(), W, H, idx,
                                BuildPalette({0, 0}, 2), 32);
}
