#include "datagen/gen_land.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "datagen/tga_writer.h"
#include "world/land.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

double Grain(uint32_t seed, int x, int y)
{
    return double(Hash(seed * 0x9E3779B9u ^ uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) & 0xFFFF) / 65535.0;
}

// Smooth noise that repeats every `period` pixels in both directions, so a
// tile joins itself seamlessly.
double PeriodicNoise(uint32_t seed, double x, double y, int period)
{
    double sum = 0.0, weight = 0.0;
    for (int k = 1; k <= 4; ++k) {
        const double px = double(Hash(seed + uint32_t(k) * 11u) % 628) / 100.0;
        const double py = double(Hash(seed + uint32_t(k) * 17u) % 628) / 100.0;
        const int fx = 1 + int(Hash(seed + uint32_t(k) * 23u) % uint32_t(k + 1));
        const int fy = 1 + int(Hash(seed + uint32_t(k) * 29u) % uint32_t(k + 1));
        const double w = 1.0 / k;
        sum += w * std::sin(kTwoPi * fx * x / period + px) * std::cos(kTwoPi * fy * y / period + py);
        weight += w;
    }
    return 0.5 + 0.5 * sum / weight;
}

uint32_t Argb(int r, int g, int b)
{
    auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    auto ch = [&](int s) {
        const double x = double((a >> s) & 0xFF), y = double((b >> s) & 0xFF);
        return int(x + (y - x) * t);
    };
    return Argb(ch(16), ch(8), ch(0));
}

// ---- Ground atlas: 8 x 4 tiles of 64 pixels, colour-mapped ----

constexpr int kTile = 64;

// Palette ramps of the ground atlas: 32 shades each, dark to light.
enum Ramp { RAMP_GRASS, RAMP_FIELD, RAMP_CROP, RAMP_SAND, RAMP_ROCK, RAMP_EARTH, RAMP_WATER, RAMP_GRAVEL, RAMP_COUNT };
const uint32_t kRampEnds[RAMP_COUNT][2] = {
    {0xFF2E5A1C, 0xFF7FB04A},  // grass
    {0xFF5A3E22, 0xFF9C7748},  // ploughed field
    {0xFF8A8A2A, 0xFFD8C860},  // ripe crop
    {0xFFB49A64, 0xFFF0E0B0},  // sand
    {0xFF55534E, 0xFFA8A49A},  // rock
    {0xFF4A3A28, 0xFF8C7050},  // dry earth
    {0xFF123E6E, 0xFF3C7EB4},  // water
    {0xFF6C665C, 0xFFB8B0A0},  // gravel
};

std::array<uint32_t, 256> GroundPalette()
{
    std::array<uint32_t, 256> pal{};
    for (int r = 0; r < RAMP_COUNT; ++r)
        for (int i = 0; i < 32; ++i)
            pal[size_t(r * 32 + i)] = Mix(kRampEnds[r][0], kRampEnds[r][1], i / 31.0);
    return pal;
}

uint8_t Shade(Ramp ramp, double t)
{
    int i = int(t * 31.0 + 0.5);
    i = i < 0 ? 0 : i > 31 ? 31 : i;
    return uint8_t(ramp * 32 + i);
}

// One tile of the atlas: `x`, `y` are pixel positions inside the tile.
uint8_t GroundPixel(Ramp ramp, uint32_t seed, int x, int y)
{
    const double n = PeriodicNoise(seed, x, y, kTile);
    const double g = Grain(seed, x, y);
    switch (ramp) {
    case RAMP_FIELD: {
        // Furrows along the tile, darker troughs.
        const double furrow = 0.5 + 0.5 * std::sin(kTwoPi * 8.0 * y / kTile);
        return Shade(RAMP_FIELD, 0.25 + 0.45 * furrow + 0.2 * n + 0.1 * g);
    }
    case RAMP_CROP: {
        const double rows = 0.5 + 0.5 * std::sin(kTwoPi * 8.0 * x / kTile);
        return Shade(RAMP_CROP, 0.3 + 0.35 * rows + 0.25 * n + 0.1 * g);
    }
    case RAMP_WATER: {
        const double ripple = 0.5 + 0.5 * std::sin(kTwoPi * (2.0 * x + 3.0 * y) / kTile + 6.0 * n);
        return Shade(RAMP_WATER, 0.35 + 0.35 * ripple + 0.15 * g);
    }
    case RAMP_ROCK:
        return Shade(RAMP_ROCK, 0.15 + 0.6 * n + 0.25 * g * g);
    default:
        return Shade(ramp, 0.2 + 0.55 * n + 0.25 * g);
    }
}

// The ramp drawn in each tile (column, row) of the atlas, as the terrain
// classes use them: row 0 grass (eight frames), row 1 fields and crops
// (eight frames), row 2 the blend ground (four frames) then sand, dry earth,
// rock and gravel, row 3 beach sand (four frames) then water (four frames).
Ramp AtlasRamp(int col, int row)
{
    switch (row) {
    case 0:
        return RAMP_GRASS;
    case 1:
        return col % 2 ? RAMP_CROP : RAMP_FIELD;
    case 2: {
        static const Ramp kRow2[8] = {RAMP_EARTH, RAMP_EARTH, RAMP_EARTH, RAMP_EARTH,
                                      RAMP_SAND,  RAMP_EARTH, RAMP_ROCK,  RAMP_GRAVEL};
        return kRow2[col];
    }
    default:
        return col < 4 ? RAMP_SAND : RAMP_WATER;
    }
}

bool WriteGroundAtlas(const DataTree& tree)
{
    const int w = kTile * 8, h = kTile * 4;
    std::vector<uint8_t> idx(size_t(w) * h);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 8; ++col) {
            const Ramp ramp = AtlasRamp(col, row);
            const uint32_t seed = uint32_t(row * 8 + col + 1);
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x)
                    idx[size_t(row * kTile + y) * w + size_t(col * kTile + x)] = GroundPixel(ramp, seed, x, y);
        }
    return WriteTgaColourMapped(tree.Path(LAND_TEXTURE_FILE).string(), w, h, idx, GroundPalette(), 24);
}

// ---- Coastline tiles ----

// Corner levels a coast tile is drawn for: 0 (deep, height 0), 4 (shallow,
// heights 1..4) and 8 (shore line, heights 5..8). Tile number = the
// pattern of the four corners in base 3.
constexpr int kCoastLevels[3] = {0, 4, 8};
constexpr int kCoastTile = 32;

uint32_t CoastPixel(const int level[4], int x, int y)
{
    const double u = (x + 0.5) / kCoastTile, v = (y + 0.5) / kCoastTile;
    auto wet = [](int q) { return 1.0 - q / 8.0; };
    // Corners 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1): the value along an edge
    // depends only on that edge's corners, so neighbouring tiles join.
    const double w = wet(level[0]) * (1 - u) * (1 - v) + wet(level[1]) * u * (1 - v) + wet(level[2]) * u * v +
                     wet(level[3]) * (1 - u) * v;
    // Interior-only ripples vanish on the tile border.
    const double ripple = std::sin(kTwoPi * u * 2.0) * std::sin(kTwoPi * v * 2.0);
    const uint32_t deep = 0xFF123E6E, shallow = 0xFF3C7EB4, surf = 0xFFE8F0F4, wetSand = 0xFFB8A070,
                   sand = 0xFFE6D49C;
    if (w > 0.6)
        return Mix(shallow, deep, (w - 0.6) / 0.4 * 0.8 + 0.1 * ripple + 0.1);
    if (w > 0.5)
        return Mix(surf, shallow, (w - 0.5) / 0.1);
    if (w > 0.45)
        return surf;
    if (w > 0.3)
        return Mix(sand, wetSand, (w - 0.3) / 0.15);
    return sand;
}

bool WriteCoastline(const DataTree& tree)
{
    std::vector<uint8_t> file;
    for (int tile = 0; tile < 81; ++tile) {
        int level[4];
        int rest = tile, wetCorners = 0;
        for (int i = 3; i >= 0; --i) {
            level[i] = kCoastLevels[rest % 3];
            rest /= 3;
        }
        for (int i = 0; i < 4; ++i)
            wetCorners += level[i] < 8;
        std::vector<uint32_t> px(size_t(kCoastTile) * kCoastTile);
        for (int y = 0; y < kCoastTile; ++y)
            for (int x = 0; x < kCoastTile; ++x)
                px[size_t(y) * kCoastTile + x] = CoastPixel(level, x, y);
        char name[64];
        std::snprintf(name, sizeof name, LAND_TILE_FORMAT, tile);
        if (!WriteTgaTrueColour(tree.Path(name).string(), kCoastTile, kCoastTile, px, 24))
            return false;
        // The same picture for both splits of the cell.
        for (int d = 0; d < 2; ++d) {
            CoastlineRecord rec{};
            rec.key = CoastlineKey(d, level);
            rec.param1 = uint8_t(wetCorners);
            rec.param2 = uint8_t(d);
            rec.tile = uint16_t(tile);
            uint8_t bytes[COASTLINE_RECORD_SIZE];
            EncodeCoastlineRecord(rec, bytes);
            file.insert(file.end(), bytes, bytes + COASTLINE_RECORD_SIZE);
        }
    }
    // The data folder is spelt "Data" in the tree; the program finds it regardless of case.
    std::ofstream out(tree.Path("Data\\COASTLINE.DAT"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

// ---- Clouds: soft white puffs ----

bool WriteClouds(const DataTree& tree)
{
    static const char* const kNames[3] = {"cloud01a", "cloud01b", "cloud01c"};
    const int size = 128;
    for (int c = 0; c < 3; ++c) {
        struct Puff {
            double x, y, r;
        };
        std::vector<Puff> puffs;
        const int count = 5 + c * 2;
        for (int i = 0; i < count; ++i) {
            const uint32_t h = Hash(uint32_t(c * 100 + i + 7));
            const double a = (h % 628) / 100.0;
            const double dist = 12.0 + (h >> 10) % 22;
            puffs.push_back({64 + dist * std::cos(a), 64 + dist * std::sin(a) * 0.7, 14.0 + (h >> 20) % 12});
        }
        puffs.push_back({64, 64, 28});
        std::vector<uint32_t> px(size_t(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double density = 0.0;
                for (const Puff& p : puffs) {
                    const double dx = x - p.x, dy = y - p.y;
                    density += std::exp(-(dx * dx + dy * dy) / (2.0 * p.r * p.r));
                }
                // Fade to nothing well inside the border so the sprite has no edge.
                const double ex = std::min(std::min(x, size - 1 - x), std::min(y, size - 1 - y)) / 16.0;
                const double edge = ex >= 1.0 ? 1.0 : ex;
                double alpha = std::min(1.0, density * 0.6) * edge;
                alpha *= 0.85 + 0.15 * PeriodicNoise(uint32_t(c + 50), x, y, size);
                const int shade = 225 + int(30.0 * std::min(1.0, density * 0.5));
                px[size_t(y) * size + x] = (uint32_t(alpha * 255.0) << 24) | (Argb(shade, shade, shade + 4) & 0xFFFFFF);
            }
        const std::string path = tree.Path(std::string("Graphics\\land\\") + kNames[c] + ".tga").string();
        if (!WriteTgaTrueColour(path, size, size, px, 32))
            return false;
    }
    return true;
}

}  // namespace

bool WriteLandGraphics(const DataTree& tree)
{
    std::error_code ec;
    std::filesystem::create_directories(tree.Path("Graphics\\land"), ec);
    if (ec)
        return false;
    return WriteGroundAtlas(tree) && WriteCoastline(tree) && WriteClouds(tree);
}
