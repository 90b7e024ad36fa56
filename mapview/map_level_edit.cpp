// Levelling a map cell into a ramp (an editing facility).
#include <algorithm>

#include "core/engine.h"
#include "mapview/map_view.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

constexpr int kPortalSubtype = 121;

// A sloped land cell holding the track portal on any level.
bool IsSlopedPortal(const CLand* land, int x, int y)
{
    if (!g_pCellMap || !g_pCellMap->m_pCells || !land->m_Grid.Cell(x, y)[LC_SLOPED])
        return false;
    for (int layer = 0; layer < CELLMAP_LEVELS; ++layer) {
        const BYTE* cell = g_pCellMap->Cell(layer, x, y);
        if (cell[0] == CELL_RAIL && cell[1] == kPortalSubtype)
            return true;
    }
    return false;
}

}  // namespace

BOOL CMapView::LevelCellCorners(int x, int y, int level, int corner)
{
    if (!m_pLand || x < 0 || x >= LAND_CELLS || y < 0 || y >= LAND_CELLS)
        return FALSE;
    level = std::clamp(level, 0, 11);
    corner &= 3;
    // Map corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1); view corner
    // i is map corner (i + rotation) mod 4.
    const int cx[4] = {x, x + 1, x + 1, x}, cy[4] = {y, y, y + 1, y + 1};
    BYTE before[4], after[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = m_pLand->m_Grid.Height(cx[i], cy[i]);
        after[i] = BYTE(4 * level);
    }
    after[(corner + m_iRotation) & 3] = BYTE(4 * level + 4);
    after[(corner + 1 + m_iRotation) & 3] = BYTE(4 * level + 4);

    const auto apply = [&](const BYTE* heights) {
        for (int i = 0; i < 4; ++i)
            m_pLand->m_Grid.Height(cx[i], cy[i]) = heights[i];
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx)
                m_pLand->UpdateCellLevel(nx, ny);
    };
    apply(after);
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, LAND_CELLS - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, LAND_CELLS - 1); ++nx)
            if (IsSlopedPortal(m_pLand, nx, ny)) {
                apply(before);
                return FALSE;
            }
    return TRUE;
}

BOOL CMapView::LevelCellCornersAndRefresh(int x, int y, int level, int corner)
{
    const BOOL done = LevelCellCorners(x, y, level, corner);
    UpdateVisibleCells();
    return done;
}
