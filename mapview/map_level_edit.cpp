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

// The land's check of a levelled cell's neighbourhood: a portal stays flat.
BOOL KeepsPortalsFlat(CLand* land, int x, int y) { return IsSlopedPortal(land, x, y) ? FALSE : TRUE; }

}  // namespace

BOOL CMapView::LevelCellCorners(int x, int y, int level, int corner)
{
    if (!m_pLand || x < 0 || x >= LAND_CELLS || y < 0 || y >= LAND_CELLS)
        return FALSE;
    level = std::clamp(level, 0, 11);
    corner &= 3;
    // Map corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1); view corner
    // i is map corner (i + rotation) mod 4.
    BYTE after[4];
    for (BYTE& h : after)
        h = BYTE(4 * level);
    after[(corner + m_iRotation) & 3] = BYTE(4 * level + 4);
    after[(corner + 1 + m_iRotation) & 3] = BYTE(4 * level + 4);
    // Through the land's edit, so that the edit can be undone and the
    // overview, the ambient objects and the ships learn of the new ground.
    return m_pLand->SetCellCorners(x, y, after, &KeepsPortalsFlat);
}

BOOL CMapView::LevelCellCornersAndRefresh(int x, int y, int level, int corner)
{
    const BOOL done = LevelCellCorners(x, y, level, corner);
    UpdateVisibleCells();
    return done;
}
