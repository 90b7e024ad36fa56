// The land-value grid: each cell's value from the station-area development
// around it, the demand of the blocks nearby and the economy index, with
// the incremental sweep that keeps it current.
#include <cstring>

#include "world/city_statistics.h"
#include "world/economy_climate.h"
#include "world/structure_records.h"
#include "world/world_hooks.h"

namespace {

constexpr int LAND_VALUE_CELLS_PER_CALL = 256;

}  // namespace

void UpdateLandValue(int x, int y)
{
    if (x < 0 || y < 0 || x >= STRUCTURE_GRID || y >= STRUCTURE_GRID)
        return;
    const int dev = GetWorldHooks().stationDevelopmentValue ? GetWorldHooks().stationDevelopmentValue(x, y) : 0;
    const int64_t a = dev + 10 > 0 ? dev + 10 : 0;
    const int64_t dem = NearbyDemand(x, y);
    g_LandValueGrid[x][y] = int32_t((a + 1) * 100 + dem + (int64_t(g_EconomyIndex) + 100) * dem / 200);
}

void StepLandValues()
{
    StructureSweepState& s = g_StructureSweep;
    for (int n = 0; n < LAND_VALUE_CELLS_PER_CALL; ++n) {
        if (s.landX < 0 || s.landX >= STRUCTURE_GRID || s.landY < 0 || s.landY >= STRUCTURE_GRID)
            s.landX = s.landY = 0;
        UpdateLandValue(s.landX, s.landY);
        if (++s.landX >= STRUCTURE_GRID) {
            s.landX = 0;
            if (++s.landY >= STRUCTURE_GRID)
                s.landY = 0;
        }
    }
}

void UpdateAllLandValues()
{
    for (int y = 0; y < STRUCTURE_GRID; ++y)
        for (int x = 0; x < STRUCTURE_GRID; ++x)
            UpdateLandValue(x, y);
}

void ClearLandValues() { std::memset(g_LandValueGrid, 0, sizeof g_LandValueGrid); }
