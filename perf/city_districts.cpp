// Paints the generated city of each of the three styles on flat test land
// (a double-track station at the centre with its line, a level crossing and
// a freight yard beside the line) and draws it at 1024 x 768: the whole
// city at zoom 0.25, the centre at 0.5 and 1.0, the station from the other
// side at 1.0, the centre at night and houses close up at 1.5.
// Prints per style the milliseconds the painting took, what it placed and
// each view's frame figures; with "--png <folder>" it writes each picture
// there, "--only <text>" draws only the views whose names contain the text.
#include <chrono>
#include <cstdio>

#include "core/engine.h"
#include "datagen/city_scene.h"
#include "datagen/scenario_city.h"
#include "mapview/map_view.h"
#include "perf/perf_device.h"
#include "perf/scene_harness.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/land.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 4;
constexpr int kLevel = CTestCityScene::kLevel;
constexpr int kCentreX = 128, kCentreY = 128;
constexpr int kRailRow = kCentreY - 3;
constexpr int kCrossingX = kCentreX + 25;
constexpr int kHomesShift = 30;  // the close view of the houses: cells off the centre

// The whole land raised or lowered to the city's level.
void FlattenLand(CTestCityScene& city)
{
    CLandGrid& grid = city.Map().Land()->m_Grid;
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            grid.Height(x, y) = BYTE(4 * kLevel);
    grid.DeriveAllCells();
    city.Map().View()->UpdateVisibleCells();
}

// A station of two tracks on a line along x, the station front road, a
// level crossing with its two stubs; the plan that goes with them.
CityDistrictPlan LayRailway(CTestCityScene& city, int style)
{
    CCellMap* map = city.Cells();
    city.PlaceStation(1, 2, 0, kCentreX + 2, kCentreY - 2, kLevel);
    for (int x = 0; x < 256; ++x)
        if (map->Cell(kLevel, x, kRailRow)[0] == CELL_EMPTY)
            PlaceCellObject(map, CELL_RAIL, 32, 0, x, kRailRow, kLevel, 0, 0);
    for (int dy = -1; dy <= 1; ++dy)
        PlaceCellObject(map, CELL_ROAD, 0, 0, kCrossingX, kRailRow + dy, kLevel, 0, 0);
    PlaceCellObject(map, CELL_ROAD, 0, 0, kCentreX, kCentreY - 1, kLevel, 0, 0);

    CityDistrictPlan plan;
    plan.centreX = kCentreX;
    plan.centreY = kCentreY;
    plan.radius = 56;
    plan.level = kLevel;
    plan.style = style;
    plan.seed = 1000 + uint32_t(style);
    plan.roadAnchors = {{kCentreX, kCentreY - 1}, {kCrossingX, kRailRow - 1}, {kCrossingX, kRailRow + 1}};
    plan.keepClear = {{0, kRailRow, 256, kRailRow + 1}, {kCentreX - 2, kCentreY - 4, kCentreX + 3, kCentreY - 1}};
    plan.freightYards = {{kCentreX - 52, kRailRow + 1, kCentreX - 30, kRailRow + 13}};
    return plan;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Paints the generated city of each of the three styles on flat test land and times\n"
                                "its views at 1024 x 768.");
    options.AddTo(commandLine);
    commandLine.ReadOrExit(argc, argv);
    CInstalledSceneDevice device;
    if (!device.Open(kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.Device();

    for (int style = 0; style < 3; ++style) {
        CTestCityScene city;
        if (!city.Create(kWidth, kHeight)) {
            std::fprintf(stderr, "the city scene could not be made (run from the data folder)\n");
            return 1;
        }
        FlattenLand(city);
        const CityDistrictPlan plan = LayRailway(city, style);
        const auto t0 = std::chrono::steady_clock::now();
        const CityDistrictResult r = BuildCityDistricts(city.Cells(), plan);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("paint_ms_style%d: %.1f\n", style, ms);
        std::printf("placed_style%d: roads %d towers %d offices %d shops %d houses %d fields %d factories %d "
                    "yards %d parks %d trees %d\n",
                    style, r.roads, r.towers, r.offices, r.shops, r.houses, r.fields, r.factories, r.yards, r.parks,
                    r.trees);
        std::printf("valid_style%d: %d\n", style,
                    ValidateCellMapImage(city.Cells()->m_pCells, CELLMAP_BYTES, city.Types()) ? 1 : 0);
        const struct {
            const char* name;
            float zoom;
            int hour;
            int rotation;
        } views[] = {{"whole", 0.25f, 12, 0}, {"centre", 0.5f, 12, 0}, {"core", 1.0f, 12, 0},
                     {"station", 1.0f, 12, 2}, {"night", 0.5f, 21, 0}, {"homes", 1.5f, 12, 0}};
        for (const auto& v : views) {
            char name[64];
            std::snprintf(name, sizeof name, "style%d_%s", style, v.name);
            if (!options.Selected(name))
                continue;
            city.SetHour(v.hour);
            const int shift = v.zoom > 1.2f ? kHomesShift : 0;
            city.Map().SetCamera(v.rotation, v.zoom, kCentreX + shift, kCentreY - 2 + shift, kLevel);
            PrintFrameFigures(name, TimeDraws(dev, options.Frames(kFrames), [&] { city.Map().DrawFrame(); }));
            WriteScenePicture(options.pngFolder, "districts", name, city.Map());
        }
    }
    return 0;
}
