// Camera work of the map view on a hilly land: rebuilding the visible-cell
// cache after a camera change at three zooms, a scroll step (visible area
// and cache), and cursor picks over the viewport. Prints the time of each.
#include <chrono>
#include <cstdio>
#include <memory>

#include "mapview/map_view.h"
#include "perf/command_line.h"
#include "platform/rand.h"
#include "world/land.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the map view's camera work on a hilly land: visible-cell cache rebuilds, a scroll step and\n"
        "cursor picks.")
        .ReadOrExit(argc, argv);
    auto land = std::make_unique<CLand>();
    // A fixed seed gives the same land on every run, so timings can be compared.
    SRand(7);
    for (BYTE& h : land->m_Grid.m_Heights)
        h = BYTE(8 + Rand() % 4);
    // Corners 100 to 160 are overwritten with a slope along x + y, heights 8 to 31, which drops
    // back to 8 at each multiple of 24. The camera's cell 128,128 lies in it: 256 % 24 is 16, so
    // that corner is 24 high.
    for (int y = 100; y <= 160; ++y)
        for (int x = 100; x <= 160; ++x)
            land->m_Grid.Height(x, y) = BYTE(8 + ((x + y) % 24));
    // Must follow the height writes, since the cells are derived from the corner heights.
    land->m_Grid.DeriveAllCells();
    BuildTerrainShadeTables(land->m_Shading, -60, -60, -60);

    auto view = std::make_unique<CMapView>();
    view->Init(land.get());
    view->SetViewport(0, 0, 1024, 768);
    view->SetZoom(1.0f);
    view->CenterOnCell(2, 128, 128);

    for (float zoom : {1.0f, 0.5f, 0.25f}) {
        view->SetZoom(zoom);
        view->CenterOnCell(2, 128, 128);
        const MapCellRangeRecord& r = view->m_MainRange;
        // Both ends of the range are inclusive, hence the + 1: x0 = 10 and x1 = 12 are three
        // columns.
        const int cells = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
        constexpr int kRounds = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            view->UpdateVisibleCells();
        const double s = Seconds(start);
        std::printf("visible cells at zoom %.2f: %d\n", double(zoom), cells);
        std::printf("cache rebuild at zoom %.2f (us): %.1f\n", double(zoom), s / kRounds * 1e6);
    }

    view->SetZoom(1.0f);
    view->CenterOnCell(2, 128, 128);
    {
        constexpr int kSteps = 400;
        const auto start = std::chrono::steady_clock::now();
        // The direction flips every 100 steps, +8 then -8, so the 400 steps go back and forth
        // twice instead of running off across the map.
        for (int i = 0; i < kSteps; ++i)
            view->SetScroll(view->m_MainView.scrollX + ((i / 100) % 2 ? -8 : 8), view->m_MainView.scrollY);
        std::printf("scroll step at zoom 1 (us): %.1f\n", Seconds(start) / kSteps * 1e6);
    }
    {
        constexpr int kPicks = 20000;
        int hits = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPicks; ++i) {
            // Cleared before each pick, so a miss cannot be counted as a hit through the cell left
            // by the pick before.
            view->m_iCursorX = -1;
            // Strides of 37 and 53 scatter the picks, with x in 32..991 and y in 32..731, inside
            // the 1024 x 768 viewport.
            view->PickAtScreen(32 + (i * 37) % 960, 32 + (i * 53) % 700);
            hits += view->m_iCursorX >= 0 ? 1 : 0;
        }
        std::printf("cursor pick (us): %.2f\n", Seconds(start) / kPicks * 1e6);
        std::printf("picks that found a cell (%%): %.1f\n", 100.0 * hits / kPicks);
    }
    return 0;
}
