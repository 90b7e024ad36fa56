/*
 * Draws the coast tiles as TGA pictures with a table of records that maps corner patterns to them,
 * then three cloud sprites. WriteLandGraphics creates the picture folder first, then runs the
 * coast pass and the cloud pass, stopping at the first failure. Both passes fill a row-by-row ARGB
 * buffer and hand it to the TGA writer; the coast pass also gathers encoded records in memory and
 * writes them after its last picture. Variation comes from hashing fixed seeds, so repeated runs
 * compute the same pixels.
 */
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

// Every step can be undone on 32 bits, so two different inputs never share a hash, and 0 stays 0.
// The products rely on unsigned wraparound.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Smooth noise that repeats every `period` pixels in both directions, so a
// tile joins itself seamlessly.
double PeriodicNoise(uint32_t seed, double x, double y, int period)
{
    double sum = 0.0, weight = 0.0;
    for (int k = 1; k <= 4; ++k) {
        const double px = double(Hash(seed + uint32_t(k) * 11u) % 628) / 100.0;
        const double py = double(Hash(seed + uint32_t(k) * 17u) % 628) / 100.0;
        // fx and fy are whole numbers from 1 to k + 1, so each wave completes full cycles within
        // the period; a fractional count would leave a seam.
        const int fx = 1 + int(Hash(seed + uint32_t(k) * 23u) % uint32_t(k + 1));
        const int fy = 1 + int(Hash(seed + uint32_t(k) * 29u) % uint32_t(k + 1));
        const double w = 1.0 / k;
        sum += w * std::sin(kTwoPi * fx * x / period + px) * std::cos(kTwoPi * fy * y / period + py);
        weight += w;
    }
    // Dividing by the summed weights keeps the quotient within -1..1, so the result lies in 0..1.
    return 0.5 + 0.5 * sum / weight;
}

// Channels are clamped rather than wrapped, so a caller may overshoot: 259 becomes 255 instead of
// 3. The alpha byte is fixed at 255.
uint32_t Argb(int r, int g, int b)
{
    auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// t = 0 gives a and t = 1 gives b. The alpha of both inputs is ignored and the result is opaque.
uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    auto ch = [&](int s) {
        const double x = double((a >> s) & 0xFF), y = double((b >> s) & 0xFF);
        return int(x + (y - x) * t);
    };
    return Argb(ch(16), ch(8), ch(0));
}

// ---- Coastline tiles ----

// Corner levels a coast tile is drawn for: 0 (deep, height 0), 4 (shallow,
// heights 1..4) and 8 (shore line, heights 5..8). Tile number = the
// pattern of the four corners in base 3.
constexpr int kCoastLevels[3] = {0, 4, 8};
constexpr int kCoastTile = 32;

// Blends the corner levels into a wetness w and paints bands from wettest to driest, each test
// relying on the ones above having failed. Levels {0, 0, 8, 8} give w = 1 - v, so that tile runs
// from deep water in the top row to dry sand at the bottom.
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
    // The blend factor is 0.9 ± 0.1 at w = 1 and 0.1 ± 0.1 just above w = 0.6, so the ripple
    // cannot push it outside 0..1.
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
        // The digits are peeled off from the last corner, so corner 0 is the most significant.
        // Tile 5 is 0012 in base 3 and gives levels {0, 0, 4, 8}, with three wet corners.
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
            // One hash supplies the angle, the distance (12 to 33) and the radius (14 to 25) of a
            // puff.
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
                // The factor is 0 on the outermost pixels, 0.5 eight pixels in, and 1 from sixteen
                // pixels on.
                const double edge = ex >= 1.0 ? 1.0 : ex;
                double alpha = std::min(1.0, density * 0.6) * edge;
                // The noise factor stays within 0.85..1, so alpha cannot exceed 1 and alpha * 255
                // fits the top byte below.
                alpha *= 0.85 + 0.15 * PeriodicNoise(uint32_t(c + 50), x, y, size);
                const int shade = 225 + int(30.0 * std::min(1.0, density * 0.5));
                // Argb returns an opaque colour, so its alpha has to be masked off before the
                // computed one is merged in.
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
    // A folder that already exists is not an error here, so the generator can run again over the
    // same tree.
    std::filesystem::create_directories(tree.Path("Graphics\\land"), ec);
    if (ec)
        return false;
    return WriteCoastline(tree) && WriteClouds(tree);
}
