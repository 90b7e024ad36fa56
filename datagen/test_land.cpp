#include "datagen/test_land.h"

#include <algorithm>
#include <cmath>

#include "world/land.h"

namespace {

double Smooth(double e0, double e1, double x)
{
    double t = (x - e0) / (e1 - e0);
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Continuous height in quarter levels before the terraces.
double RawHeight(int x, int y)
{
    const double fx = x - 128.0, fy = y - 128.0;
    // Signed distance (in cells) from the coast; negative out at sea.
    const double coast = fx + 0.45 * fy + 9.0 * std::sin(y / 11.0) + 5.0 * std::sin(x / 7.0 + 1.3) + 14.0;
    if (coast < 0.0)
        return std::max(0.0, 7.5 + coast * 0.9);
    const double inland = Smooth(0.0, 40.0, coast);
    double h = 8.0 + coast * 0.35;
    // Rolling hills that grow with the distance from the shore.
    h += inland * 9.0 * (1.0 + std::sin(x / 9.0) * std::cos(y / 13.0 + 0.7));
    // A mountain east of the centre.
    const double mx = x - 165.0, my = y - 118.0;
    h += 26.0 * std::exp(-(mx * mx + my * my) / (2.0 * 14.0 * 14.0));
    // A lake basin in the hills.
    const double lx = x - 150.0, ly = y - 160.0;
    h -= 22.0 * std::exp(-(lx * lx + ly * ly) / (2.0 * 6.0 * 6.0));
    return h;
}

}  // namespace

int TestLandHeight(int x, int y)
{
    const double v = std::clamp(RawHeight(x, y), 0.0, 47.0);
    // Terraces: the lower half of each level is flat ground on the level,
    // the upper half climbs to the next.
    const double level = std::floor(v / 4.0);
    const double f = v / 4.0 - level;
    const int h = int(level) * 4 + int(std::lround(4.0 * std::clamp((f - 0.5) * 2.0, 0.0, 1.0)));
    return std::clamp(h, 0, 48);
}

void GenerateTestLand(CLandGrid& grid)
{
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            grid.Height(x, y) = BYTE(TestLandHeight(x, y));
    // Neighbouring corners never differ by more than a level, so every cell
    // shape stays inside the shading tables.
    for (int pass = 0; pass < 8; ++pass)
        for (int y = 0; y < LAND_CORNERS; ++y)
            for (int x = 0; x < LAND_CORNERS; ++x) {
                BYTE& h = grid.Height(x, y);
                int lo = 0;
                if (x > 0)
                    lo = std::max(lo, int(grid.Height(x - 1, y)) - 4);
                if (y > 0)
                    lo = std::max(lo, int(grid.Height(x, y - 1)) - 4);
                if (x < LAND_CORNERS - 1)
                    lo = std::max(lo, int(grid.Height(x + 1, y)) - 4);
                if (y < LAND_CORNERS - 1)
                    lo = std::max(lo, int(grid.Height(x, y + 1)) - 4);
                if (h < lo)
                    h = BYTE(lo);
            }
    grid.DeriveAllCells();
}

void AddTestClouds(CCloudLayer& clouds)
{
    clouds.Clear();
    clouds.Add(0, 30, 30, 95, 70, 125, 75, -1, -1, 1.0f, 0.0f, 0.2f, 0.6f, 110);
    clouds.Add(1, 36, 32, 150, 160, 150, 100, -1, -1, 1.6f, 0.0f, -0.3f, 0.1f, 90);
    clouds.Add(2, 28, 24, 60, 150, 120, 155, -1, -1, 2.5f, 0.0f, 0.0f, -0.5f, 80);
    // Part of the way along their paths, so the drawing interpolates.
    for (size_t i = 0; i < clouds.m_Effects.size(); ++i)
        clouds.m_Effects[i]->progress = clouds.m_Effects[i]->pathLength * (0.2f + 0.3f * float(i));
}
