#include "datagen/scenario_harbour.h"

#include <algorithm>

#include "datagen/scenario_land.h"
#include "mapview/map_view.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/complex_layouts.h"
#include "world/land.h"

namespace {

constexpr int kPortSubtype = 0;
constexpr int kPortLength = 5;  // cells along the coast
constexpr int kPileFirst = 1;   // pile subtypes 1..11: more material
constexpr int kPileLast = 11;
constexpr int kBreakwater = 0;  // shore work subtypes
constexpr int kLandingStage = 2;
// Shore works out on the water stand on the water line: the map view draws
// the pieces of a sea cell below it before the water surface, which covers
// them, and only those from the water line up after it.
constexpr int kWaterLineLevel = MAPVIEW_BASE_LEVEL;
// The breakwater lies this far out from the shore line.
constexpr int kBreakwaterOut = 6;
// Every this many cells along the breakwater an opening lets ships through.
constexpr int kLaneEvery = 14;
constexpr int kLaneWidth = 4;

// Directions of one sea edge: `in` points inland, `along` along the coast.
struct CoastFrame {
    int inX, inY, alongX, alongY;
    // The port's, so its piles lie inland; the shore works take it too: a
    // breakwater runs along size x at orientation 0 with its rubble on the
    // +y side, turning with the orientation, and a landing stage reaches
    // across the coast.
    int orientation;
};

CoastFrame FrameOf(int seaEdge)
{
    switch (seaEdge) {
    case SEA_WEST: return {1, 0, 0, 1, 3};
    case SEA_EAST: return {-1, 0, 0, 1, 1};
    case SEA_NORTH: return {0, 1, 1, 0, 2};
    default: return {0, -1, 1, 0, 0};
    }
}

bool IsDry(int x, int y)
{
    if (x < 0 || x >= CELLMAP_SIZE || y < 0 || y >= CELLMAP_SIZE)
        return false;
    return (GetLandCellBytes(x, y)[LC_KIND] & (LAND_KIND_WATER | LAND_KIND_SHORE)) == 0;
}

bool IsWater(int x, int y)
{
    if (x < 0 || x >= CELLMAP_SIZE || y < 0 || y >= CELLMAP_SIZE)
        return false;
    return (GetLandCellBytes(x, y)[LC_KIND] & LAND_KIND_WATER) != 0;
}

// A shore work on the water line of a water cell. The placement test passes
// a water work on water at once, without looking at what stands there, and
// the placement would clear it: a cell already taken (a viaduct's leg, the
// other harbour works) is left as it is.
void PlaceShoreWork(CCellMap* map, int subtype, int orientation, int x, int y)
{
    if (!IsWater(x, y) || GetCellByte(map, kWaterLineLevel, x, y, 0) != CELL_EMPTY)
        return;
    if (CanPlaceCellObject(map, CELL_SHORE_WORKS, subtype, orientation, x, y, kWaterLineLevel, 0) != 2)
        PlaceCellObject(map, CELL_SHORE_WORKS, subtype, orientation, x, y, kWaterLineLevel, 0, 0);
}

// The first dry cell met walking inland from the sea edge at position `a`
// along the coast; false when the line has none.
bool ShoreCell(const CoastFrame& f, int a, int* x, int* y)
{
    int cx = f.alongX ? a : (f.inX > 0 ? 0 : CELLMAP_SIZE - 1);
    int cy = f.alongY ? a : (f.inY > 0 ? 0 : CELLMAP_SIZE - 1);
    for (int k = 0; k < CELLMAP_SIZE; ++k, cx += f.inX, cy += f.inY)
        if (IsDry(cx, cy)) {
            *x = cx;
            *y = cy;
            return true;
        }
    return false;
}

// Along the coast, the end of the port (anchor ax, ay; the port reaches
// kPortLength - 1 cells back from it) farther from its berth.
int StageAlong(const CoastFrame& f, int ax, int ay)
{
    int bx = 0, by = 0;
    GetBerthOffsetOf(f.orientation, &bx, &by);
    const int last = f.alongX ? ax : ay;
    const int berth = last + (f.alongX ? bx : by);
    return berth - (last - (kPortLength - 1)) >= 2 ? last - (kPortLength - 1) : last;
}

// The first cell met walking inland from the sea edge at position `a` that
// is not open water (a shore cell or dry land); false when the line has none.
bool WaterEdgeCell(const CoastFrame& f, int a, int* x, int* y)
{
    int cx = f.alongX ? a : (f.inX > 0 ? 0 : CELLMAP_SIZE - 1);
    int cy = f.alongY ? a : (f.inY > 0 ? 0 : CELLMAP_SIZE - 1);
    for (int k = 0; k < CELLMAP_SIZE; ++k, cx += f.inX, cy += f.inY)
        if (!IsWater(cx, cy)) {
            *x = cx;
            *y = cy;
            return true;
        }
    return false;
}

// The quay line of a port whose cells along the coast run from `first` to
// `first` + kPortLength - 1: the most seaward of their water edge cells, so
// that open water lies right before the whole port, where the ships berth.
bool QuayCell(const CoastFrame& f, int first, int* x, int* y)
{
    bool found = false;
    for (int a = first; a < first + kPortLength; ++a) {
        int cx = 0, cy = 0;
        if (!WaterEdgeCell(f, a, &cx, &cy))
            continue;
        if (!found || -(f.inX * cx + f.inY * cy) > -(f.inX * *x + f.inY * *y)) {
            *x = f.alongX ? first + kPortLength / 2 : cx;
            *y = f.alongY ? first + kPortLength / 2 : cy;
        }
        found = true;
    }
    return found;
}

RECT CellRect(int x0, int y0, int x1, int y1)
{
    return RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
}

}  // namespace

int BuildHarbour(CCellMap* map, int seaEdge, int level, const ScenarioHarbour& harbour, std::vector<POINT>* roads,
                 std::vector<RECT>* keepClear)
{
    if (!map || harbour.to <= harbour.from)
        return 0;
    const CoastFrame f = FrameOf(seaEdge);
    const int span = harbour.to - harbour.from;
    int placed = 0;
    // The ports, each on the shore with a landing stage before it.
    for (int p = 0; p < harbour.ports; ++p) {
        const int a = harbour.from + (span * (2 * p + 1)) / (2 * std::max(1, harbour.ports));
        // The port's sea-side row is the quay line: right behind open water.
        int sx = 0, sy = 0;
        if (!QuayCell(f, a - kPortLength / 2, &sx, &sy))
            continue;
        // The port's anchor is its far corner: the footprint reaches back
        // toward -x and -y from it.
        for (int step = 0; step <= 4; ++step) {
            const int rowX = sx + f.inX * step, rowY = sy + f.inY * step;
            // Anchor: the corner with the largest x and y of the 5 x 2 (or
            // 2 x 5) block whose sea-side row touches the shore.
            const int ax = f.alongX ? a + 2 : std::max(rowX, rowX + f.inX);
            const int ay = f.alongY ? a + 2 : std::max(rowY, rowY + f.inY);
            if (CanPlaceCellObject(map, CELL_PORT, kPortSubtype, f.orientation, ax, ay, level, 0) != 0)
                continue;
            PlaceCellObject(map, CELL_PORT, kPortSubtype, f.orientation, ax, ay, level, 0, 0);
            ++placed;
            // Piles on the row behind the port, head distances to the anchor.
            const int px = f.inX == 0 ? 0 : (f.inX > 0 ? ax + 1 : ax - 2);
            const int py = f.inY == 0 ? 0 : (f.inY > 0 ? ay + 1 : ay - 2);
            for (int k = 0; k < kPortLength; ++k) {
                const int x = f.alongX ? ax - k : px, y = f.alongY ? ay - k : py;
                if (CanPlaceCellObject(map, CELL_PORT, kPileFirst, 0, x, y, level, 0) == 0)
                    PlaceCellObject(map, CELL_PORT, kPileFirst + (a + k * 3) % (kPileLast - kPileFirst + 1), 0, x,
                                    y, level, x - ax, y - ay);
            }
            // A road behind the piles for the city to reach.
            const int rx = (f.alongX ? ax - 2 : px) + f.inX, ry = (f.alongY ? ay - 2 : py) + f.inY;
            if (CanPlaceCellObject(map, CELL_ROAD, 0, 0, rx, ry, level, 0) == 0) {
                PlaceCellObject(map, CELL_ROAD, 0, 0, rx, ry, level, 0, 0);
                if (roads)
                    roads->push_back(POINT{rx, ry});
            }
            // A landing stage on the water in front of the port, at the end
            // away from the berth, so that the container ship's water
            // beside the quay stays free.
            const int stage = StageAlong(f, ax, ay);
            for (int k = 1; k <= 2; ++k) {
                const int x = f.alongX ? stage : sx - f.inX * k, y = f.alongY ? stage : sy - f.inY * k;
                PlaceShoreWork(map, kLandingStage, f.orientation, x, y);
            }
            break;
        }
    }
    // The breakwater: out at sea along the harbour, an opening at the start
    // of every stretch of kLaneEvery cells, and between two openings one
    // straight wall as far out as the furthest shore of its stretch needs,
    // so that a winding coast does not break it into steps.
    for (int start = harbour.from; start <= harbour.to; start += kLaneEvery) {
        const int end = std::min(start + kLaneEvery - 1, harbour.to);
        const int wallFrom = start + kLaneWidth;
        for (int a = start; a < wallFrom && a <= end; ++a) {
            int sx = 0, sy = 0;
            if (keepClear && ShoreCell(f, a, &sx, &sy))
                keepClear->push_back(CellRect(sx - f.inX * kBreakwaterOut, sy - f.inY * kBreakwaterOut,
                                              sx - f.inX, sy - f.inY));
        }
        // How far out the wall lies, counted seaward (larger is further out).
        int seaward = 0;
        bool shore = false;
        for (int a = wallFrom; a <= end; ++a) {
            int sx = 0, sy = 0;
            if (!ShoreCell(f, a, &sx, &sy))
                continue;
            const int out = -(f.inX * sx + f.inY * sy) + kBreakwaterOut;
            seaward = shore ? std::max(seaward, out) : out;
            shore = true;
        }
        if (!shore)
            continue;
        // Back to a column (sea east or west) or a row (sea north or south).
        const int depth = f.inX + f.inY < 0 ? seaward : -seaward;
        for (int a = wallFrom; a <= end; ++a) {
            const int x = f.alongX ? a : depth, y = f.alongY ? a : depth;
            PlaceShoreWork(map, kBreakwater, f.orientation, x, y);
        }
    }
    return placed;
}

POINT HarbourCentreCell(int seaEdge, const ScenarioHarbour& harbour)
{
    POINT cell{-1, -1};
    int x = 0, y = 0;
    if (ShoreCell(FrameOf(seaEdge), (harbour.from + harbour.to) / 2, &x, &y))
        cell = POINT{x, y};
    return cell;
}
