#include "datagen/scenario_land.h"

#include <algorithm>
#include <cmath>

#include "world/land.h"

namespace {

// Quarter levels per level.
constexpr int kQuarter = 4;
// Water depth below the dry line, quarter levels.
constexpr int kSeaBed = 2;

double Smooth(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A smooth wave of the seed, in -1..1.
double Wave(uint32_t seed, double x, double y)
{
    const double a = (seed % 97) * 0.13, b = (seed % 89) * 0.17;
    return 0.5 * std::sin(x / 13.0 + a) * std::cos(y / 17.0 + b) + 0.3 * std::sin((x + y) / 7.0 + b) +
           0.2 * std::cos((x - y) / 11.0 + a);
}

// Distance (cells) from the point to the segment a-b.
double SegmentDistance(double px, double py, const POINT& a, const POINT& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

double WaterDistance(const LandWater& w, double x, double y)
{
    if (w.path.empty())
        return 1e9;
    double best = 1e9;
    if (w.path.size() == 1)
        return std::hypot(x - w.path[0].x, y - w.path[0].y);
    for (size_t i = 1; i < w.path.size(); ++i)
        best = std::min(best, SegmentDistance(x, y, w.path[i - 1], w.path[i]));
    return best;
}

// Cells from (x, y) to the nearest flat site (0 inside one).
double FlatDistance(const ScenarioLandPlan& plan, int x, int y)
{
    double best = 1e9;
    for (const RECT& r : plan.flats) {
        const double dx = std::max({double(r.left - x), 0.0, double(x - r.right)});
        const double dy = std::max({double(r.top - y), 0.0, double(y - r.bottom)});
        best = std::min(best, std::hypot(dx, dy));
    }
    return best;
}

// Height of corner (x, y) in quarter levels before the slopes are limited.
int CornerHeight(const ScenarioLandPlan& plan, int x, int y)
{
    const int plain = plan.plainLevel * kQuarter;
    // Distance inland from the coast (negative at sea).
    double along = 0, across = 0;
    switch (plan.seaEdge) {
    case SEA_WEST: across = x, along = y; break;
    case SEA_EAST: across = 256 - x, along = y; break;
    case SEA_NORTH: across = y, along = x; break;
    default: across = 256 - y, along = x; break;
    }
    const double coastLine = plan.coast + plan.wobble * (0.6 * std::sin(along / 19.0 + plan.seed % 7) +
                                                         0.4 * std::sin(along / 7.0 + plan.seed % 5));
    const double inland = across - coastLine;
    if (inland < 0)
        return std::max(0, int(std::lround(kSeaBed + inland * 0.25)));
    double h = plain;
    // Hills and swell fade out toward the flat sites.
    const double open = Smooth(1.0, 12.0, FlatDistance(plan, x, y));
    // Hills: terraces of whole levels, the flat half of each level below
    // the climb to the next.
    for (const LandHill& hill : plan.hills) {
        const double d = std::hypot(double(x - hill.x), double(y - hill.y)) + 3.0 * Wave(plan.seed, x, y);
        const double rise = hill.levels * (1.0 - Smooth(0.0, hill.radius, d));
        h += rise * kQuarter * open;
    }
    // Gentle swell of the plain far from the flat sites.
    h += 1.5 * (1.0 + Wave(plan.seed * 7 + 3, x, y)) * Smooth(0.0, 30.0, inland) * open;
    double v = h / kQuarter;
    const double level = std::floor(v), f = v - level;
    int q = int(level) * kQuarter + int(std::lround(kQuarter * std::clamp((f - 0.5) * 2.0, 0.0, 1.0)));
    // The beach: the first cells inland come down to the dry line.
    if (inland < 3)
        q = std::min(q, LAND_DRY_HEIGHT);
    if (FlatDistance(plan, x, y) <= 0.0 && inland >= 2)
        q = plain;
    for (const LandWater& w : plan.waters)
        if (WaterDistance(w, x, y) <= w.width * 0.5)
            q = kSeaBed;
    return std::clamp(q, 0, LAND_MAX_CORNER_HEIGHT - 3);
}

}  // namespace

void BuildScenarioLand(CLand* land, const ScenarioLandPlan& plan)
{
    if (!land)
        return;
    CLandGrid& grid = land->m_Grid;
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            grid.Height(x, y) = BYTE(CornerHeight(plan, x, y));
    // Neighbouring corners never differ by more than a level: low corners
    // are raised (flat sites and water stay as they are when they already
    // fit) so that every cell shape stays inside the shading tables.
    for (int pass = 0; pass < 12; ++pass)
        for (int y = 0; y < LAND_CORNERS; ++y)
            for (int x = 0; x < LAND_CORNERS; ++x) {
                int lo = 0;
                const int h = grid.Height(x, y);
                if (x > 0) lo = std::max(lo, int(grid.Height(x - 1, y)) - kQuarter);
                if (y > 0) lo = std::max(lo, int(grid.Height(x, y - 1)) - kQuarter);
                if (x < LAND_CORNERS - 1) lo = std::max(lo, int(grid.Height(x + 1, y)) - kQuarter);
                if (y < LAND_CORNERS - 1) lo = std::max(lo, int(grid.Height(x, y + 1)) - kQuarter);
                if (h < lo)
                    grid.Height(x, y) = BYTE(lo);
            }
    grid.DeriveAllCells();
}
