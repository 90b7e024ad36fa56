/*
 * Picks a start cell for a ship, searches a water route between two cells and turns the cells of a
 * route into path points. FindRoute floods m_pwDistance outward from the start, walks back from
 * the goal along falling distances and can thin the result, with HasLineOfSight deciding which
 * cells may be skipped. BuildPathPoints works on such a cell list and adds the curve points. The
 * distance grid and m_bSearchExhausted stay as the latest search left them, and WasSearchedInVain
 * reads its answer from them.
 */
#include "sim/water_routes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "sim/map_objects.h"
#include "sim/ship_manager.h"

// Even codes are straight steps, odd codes diagonals. The order also settles ties: in FindRoute's
// walk back the first of several equally near cells wins.
const int8_t g_ShipNeighbours[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
const int32_t g_ShipBorderAreas[12] = {0, 1, 2, 3, 4, 8, 7, 11, 12, 13, 14, 15};

namespace {

bool OnGrid(int x, int y) { return x >= 0 && x < SHIP_GRID_SIZE && y >= 0 && y < SHIP_GRID_SIZE; }
// Lets a footprint cell beyond the map edge be tested as the nearest edge cell, so a ship may
// start right at the border.
int ClampGrid(int v) { return std::clamp(v, 0, SHIP_GRID_SIZE - 1); }

// The point a of the fraction t between two path points (position and
// screens); its cell from the position.
ShipPathPoint Between(const ShipPathPoint& a, const ShipPathPoint& b, float t)
{
    ShipPathPoint p{};
    p.x = a.x + (b.x - a.x) * t;
    p.z = 0.0f;
    p.y = a.y + (b.y - a.y) * t;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k)
            p.screen[r][k] = a.screen[r][k] + (b.screen[r][k] - a.screen[r][k]) * t;
    // The cell follows from the blended world position, not from the cells of a and b. The corner
    // field stays 0 and is left to the caller.
    p.cellX = int16_t(ShipWorldCellX(p.x));
    p.cellY = int16_t(ShipWorldCellY(p.y));
    return p;
}

}  // namespace

void ShipCellWorldPixel(int rotation, int x, int y, float* px, float* py)
{
    int vx = 0, vy = 0;
    g_MapToViewCoord[rotation & 3](x, y, &vx, &vy);
    *px = float(38 * vx - 25 * vy + MAPVIEW_WORLD_X);
    *py = float(19 * vx + 25 * vy + MAPVIEW_WORLD_Y + g_HeightToPixel[4 * MAPVIEW_BASE_LEVEL]);
}

ShipPathPoint MakeShipCellPoint(int x, int y)
{
    ShipPathPoint p{};
    p.x = ShipWorldX(x);
    p.z = 0.0f;
    p.y = ShipWorldY(y);
    for (int r = 0; r < 4; ++r)
        ShipCellWorldPixel(r, x, y, &p.screen[r][0], &p.screen[r][1]);
    p.cellX = int16_t(x);
    p.cellY = int16_t(y);
    p.corner = 0;
    return p;
}

int FindStartCell(const CMapObject* ship, int area, uint32_t* out, int tries, int borderOnly)
{
    const CShipManager* manager = ship ? ship->m_pManager : nullptr;
    if (!manager || area < 0 || area >= SHIP_AREAS)
        return 0;
    const int kind = ship->m_iKind;
    // Area 6, for example, is column 2 of row 1, so its cells start at x 128, y 64.
    const int x0 = (area % 4) * SHIP_AREA_CELLS, y0 = (area / 4) * SHIP_AREA_CELLS;
    std::array<uint32_t, SHIP_AREA_CELLS * SHIP_AREA_CELLS> candidates;
    int free = 0, count = 0;
    for (int y = y0; y < y0 + SHIP_AREA_CELLS; ++y)
        for (int x = x0; x < x0 + SHIP_AREA_CELLS; ++x) {
            if (!manager->IsCellNavigable(x, y, kind) || manager->CellHasShips(x, y))
                continue;
            // Every free cell counts here, even when only border cells become candidates, so the
            // minimum below measures the whole area and not its edge.
            ++free;
            if (!borderOnly || x == 0 || y == 0 || x == SHIP_GRID_SIZE - 1 || y == SHIP_GRID_SIZE - 1)
                candidates[size_t(count++)] = PackShipCell(x, y);
        }
    if (free < SHIP_AREA_MIN_FREE || count == 0)
        return 0;
    int n = 0;
    const ShipCellOffset* footprint = GetShipFootprint(ship->m_iVariant, &n);
    for (int t = 0; t < tries; ++t) {
        // Draws are independent and may hit the same cell twice. A result of 0 after all tries
        // therefore does not prove that no cell fits.
        const uint32_t cell = candidates[size_t(Rand() % count)];
        bool fits = true;
        // The footprint is checked for navigable water only; ships were looked for on the
        // candidate cell alone.
        for (int i = 0; i < n && fits; ++i)
            fits = manager->IsCellNavigable(ClampGrid(ShipCellX(cell) + footprint[i].dx),
                                            ClampGrid(ShipCellY(cell) + footprint[i].dy), kind) != 0;
        if (fits) {
            *out = cell;
            return 1;
        }
    }
    return 0;
}

int GetNeighbourDirection(uint32_t a, uint32_t b)
{
    const int dx = ShipCellX(b) - ShipCellX(a), dy = ShipCellY(b) - ShipCellY(a);
    for (int d = 0; d < 8; ++d)
        if (g_ShipNeighbours[d][0] == dx && g_ShipNeighbours[d][1] == dy)
            return d;
    return -1;
}

int CShipManager::FindRoute(int kind, uint32_t start, uint32_t goal, std::vector<uint32_t>& out, int straighten,
                            int maxDistance, const CMapObject* own)
{
    const int sx = ShipCellX(start), sy = ShipCellY(start);
    const int gx = ShipCellX(goal), gy = ShipCellY(goal);
    m_bSearchExhausted = false;
    // A refusal here leaves `out` as it was, while any later failure leaves it empty.
    if (!m_pwDistance || !OnGrid(sx, sy) || !IsCellNavigable(sx, sy, kind) || !IsCellNavigable(gx, gy, kind))
        return 0;
    std::fill(m_pwDistance, m_pwDistance + SHIP_GRID_CELLS, uint16_t(0));
    out.clear();
    m_vQueue.clear();
    m_vQueue.push_back(start);
    // The start holds 1 because 0 means not visited. A stored distance is thus the number of steps
    // plus one.
    m_pwDistance[sy * SHIP_GRID_SIZE + sx] = 1;
    bool found = false;
    for (size_t head = 0; head < m_vQueue.size() && !found;) {
        const uint32_t c = m_vQueue[head++];
        const int cx = ShipCellX(c), cy = ShipCellY(c);
        const int d = m_pwDistance[cy * SHIP_GRID_SIZE + cx] + 1;
        for (int dir = 0; dir < 8; ++dir) {
            const int nx = cx + g_ShipNeighbours[dir][0], ny = cy + g_ShipNeighbours[dir][1];
            if (!OnGrid(nx, ny) || !IsCellNavigable(nx, ny, kind))
                continue;
            // With `own` given, cells of other ships block the flood. That includes the goal, so a
            // goal occupied by another ship is not reached.
            if (own && CellHasOtherShip(nx, ny, own->m_iSerial))
                continue;
            uint16_t& dist = m_pwDistance[ny * SHIP_GRID_SIZE + nx];
            if (dist != 0)
                continue;
            dist = uint16_t(d);
            m_vQueue.push_back(PackShipCell(nx, ny));
            if (nx == gx && ny == gy) {
                found = true;
                break;
            }
        }
        // With maxDistance 10 the search gives up after the first cell 9 steps out is expanded
        // without meeting the goal; goals up to 9 steps away are found for certain. A negative
        // value sets no limit. The exhausted flag stays false here, since the water was not
        // searched to its end.
        if (!found && maxDistance >= 0 && d > maxDistance)
            return 0;
    }
    if (!found) {
        // The queue ran dry, so each cell with a distance belongs to the water reachable from the
        // start, and the goal does not.
        m_bSearchExhausted = true;
        return 0;
    }

    // Back from the goal along falling distances, nearest to the goal first.
    const int steps = m_pwDistance[gy * SHIP_GRID_SIZE + gx] - 1;
    // Filled from the back: a goal distance of 5 means 4 steps and five cells, with the goal in
    // out[4] and the start in out[0].
    out.assign(size_t(steps) + 1, 0u);
    size_t at = size_t(steps);
    out[at] = goal;
    int cx = gx, cy = gy;
    for (int s = 0; s < steps; ++s) {
        const int want = m_pwDistance[cy * SHIP_GRID_SIZE + cx] - 1;
        int bx = -1, by = -1;
        float best = 0.0f;
        for (int dir = 0; dir < 8; ++dir) {
            const int nx = cx + g_ShipNeighbours[dir][0], ny = cy + g_ShipNeighbours[dir][1];
            // At least one neighbour matches, because each distance was written from a neighbour
            // holding one less. Among several, the one nearest to the goal in a straight line is
            // taken.
            if (!OnGrid(nx, ny) || m_pwDistance[ny * SHIP_GRID_SIZE + nx] != want)
                continue;
            const float ex = float(nx - gx), ey = float(ny - gy);
            const float e = std::sqrt(ex * ex + ey * ey);
            if (bx < 0 || e < best) {
                bx = nx;
                by = ny;
                best = e;
            }
        }
        out[--at] = PackShipCell(bx, by);
        cx = bx;
        cy = by;
    }

    if (straighten != 0) {
        // Corner cells only: the ends and every cell where the direction turns.
        size_t kept = 1;
        // Cells (0,0), (1,0), (2,0), (3,1) have directions 2, 2, 3, so (1,0) is dropped. Packing
        // in place works because `kept` never passes i, and out[i - 1] is still unchanged when it
        // is read.
        for (size_t i = 1; i + 1 < out.size(); ++i)
            if (GetNeighbourDirection(out[i], out[i + 1]) != GetNeighbourDirection(out[i - 1], out[i]))
                out[kept++] = out[i];
        if (out.size() > 1)
            out[kept++] = out.back();
        out.resize(kept);
        // From each remaining cell the farthest one in sight is joined directly and the cells
        // between are erased. When that is the next cell, the erased range is empty.
        if (out.size() >= 3)
            for (size_t j = 0; j + 1 < out.size(); ++j)
                for (size_t k = out.size() - 1; k > j; --k)
                    if (HasLineOfSight(out[j], out[k], own, kind)) {
                        out.erase(out.begin() + std::ptrdiff_t(j) + 1, out.begin() + std::ptrdiff_t(k));
                        break;
                    }
    }
    return 1;
}

int CShipManager::WasSearchedInVain(uint32_t cell) const
{
    const int x = ShipCellX(cell), y = ShipCellY(cell);
    // A cell marked in the last exhausted flood shares its water with that start, so the same goal
    // would fail from it too, as long as the water and ships stay as they were.
    return m_bSearchExhausted && m_pwDistance && OnGrid(x, y) && m_pwDistance[y * SHIP_GRID_SIZE + x] != 0 ? 1 : 0;
}

int CShipManager::HasLineOfSight(uint32_t a, uint32_t b, const CMapObject* own, int kind) const
{
    const float ax = ShipWorldX(ShipCellX(a)), ay = ShipWorldY(ShipCellY(a));
    const float bx = ShipWorldX(ShipCellX(b)), by = ShipWorldY(ShipCellY(b));
    float t = 0.0f;
    // Samples the line at 100 points from a to just short of b; b itself is not tested.
    for (int i = 0; i < 100; ++i, t += 0.01f) {
        const float x = (1.0f - t) * ax + t * bx, y = (1.0f - t) * ay + t * by;
        const int cx = ShipWorldCellX(x), cy = ShipWorldCellY(y);
        if (!OnGrid(cx, cy) || !IsCellNavigable(cx, cy, kind))
            return 0;
        if (own && CellHasOtherShip(cx, cy, own->m_iSerial))
            return 0;
    }
    return 1;
}

int BuildPathPoints(const std::vector<uint32_t>& cells, std::vector<ShipPathPoint>& path, const ShipPathPoint* start)
{
    if (cells.size() < 2)
        return 0;
    path.clear();
    const size_t n = cells.size();
    auto point = [&](size_t i) {
        // A given start keeps its exact position and screens, so a path can begin between cell
        // centres.
        return i == 0 && start ? *start : MakeShipCellPoint(ShipCellX(cells[i]), ShipCellY(cells[i]));
    };
    ShipPathPoint first = point(0);
    first.corner = start ? start->corner : 0;
    path.push_back(first);
    ShipPathPoint prev = first;
    ShipPathPoint cur = point(1);
    for (size_t i = 1; i + 1 < n; ++i) {
        const ShipPathPoint next = point(i + 1);
        // The curve begins a tenth of the leg before the corner. Between neighbouring centres x
        // 144 and x 176 the entry lies at 172.8; on longer legs the distance grows in proportion.
        ShipPathPoint entry = Between(prev, cur, 0.9f);
        entry.corner = 1;
        ShipPathPoint apex = cur;
        apex.corner = 1;
        // Measured from `next` towards the corner, so the exit lies a tenth of the way along the
        // following leg. Four cells give 2 + 2 * 3 = 8 points.
        ShipPathPoint exit = Between(next, cur, 0.9f);
        exit.corner = 0;
        path.push_back(entry);
        path.push_back(apex);
        path.push_back(exit);
        // The next leg is measured from the corner itself, not from the exit point just added.
        prev = cur;
        cur = next;
    }
    cur.corner = 0;
    path.push_back(cur);
    return 1;
}
