/*
 * Turns map cells into screen positions, tests boxes for visibility on the map view's page, marks
 * buildings cut by a cross-section, and classifies direction vectors. The projection and the cut
 * test both take their rotation from GetCellViewRotation, so they follow the same view. The
 * engine's view pointers may be null, and each function then falls back to a neutral result.
 */
#include "mapview/cell_projection.h"

#include <cmath>
#include <cstdlib>

#include "core/engine.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "world/cell_map.h"
#include "world/piece_type_table.h"

float g_ViewRotationAngle[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {

// The view rotation angles need atan(1/2) in extended precision with the
// quarter turns as single-precision constants.
struct RotationAngleInit {
    // Runs during static initialisation, so the angles are filled in before main starts.
    RotationAngleInit() { InitViewRotationAngles(); }
} g_RotationAngleInit;

}  // namespace

// The map view's rotation wins over the iso view's, and 0 serves when neither exists. The mask
// keeps the result a valid index into four-entry rotation tables.
int GetCellViewRotation()
{
    return g_MapView ? (g_MapView->m_iRotation & 3) : (g_IsoView ? (g_IsoView->GetRotation() & 3) : 0);
}

void InitViewRotationAngles()
{
    // Entry 1 comes to 270 + 26.57 - 45 = 251.57 degrees and entry 3 to 90 + 26.57 - 45 = 71.57
    // degrees, both stored in radians.
    const long double half = std::atan(0.5L);
    const float quarterPi = 0.78539819f, halfPi = 1.5707964f, threeHalvesPi = 4.712389f;
    g_ViewRotationAngle[0] = 0.0f;
    g_ViewRotationAngle[1] = float(threeHalvesPi + half - quarterPi);
    g_ViewRotationAngle[2] = 3.14159274f;
    g_ViewRotationAngle[3] = float(halfPi + half - quarterPi);
}

void CellToScreen(int x, int y, int layer, int level, int width, int depth, float scale, int* sx, int* sy)
{
    // The per-cell screen tables hold one plane per view rotation, not per
    // layer: the current rotation picks the plane, and the height comes from
    // `level` below. The layer is not used; callers keep passing it.
    (void)layer;
    const CIsoView* view = g_IsoView;
    const int rotation = GetCellViewRotation();
    int px = 0, py = 0;
    // A negative scale selects the view's live projection instead of the tables. The table path
    // wraps coordinates at 256, so x = 256 reads column 0.
    if (scale >= 0.0f) {
        px = GetIsoScreenX(rotation, y & 255, x & 255);
        py = GetIsoScreenY(rotation, y & 255, x & 255);
    } else if (view) {
        px = view->ProjectX(rotation, float(x), float(y));
        py = view->ProjectY(rotation, float(x), float(y));
    }
    int scrollX = 0, scrollY = 0;
    if (view) view->GetScroll(&scrollX, &scrollY);
    px -= scrollX;
    py -= scrollY;
    px += int(scale * float(int(float(width - 1) * -38.0f)));
    // The division is between integers: depth 64 gives an offset of 19, depth 128 gives 83, each
    // then multiplied by scale.
    py -= int(scale * float(int(float(depth / 64 - 1) * 64.0f + 19.0f)));
    if (scale >= 0.0f)
        py -= level >= 0 ? GetIsoLevelHeight(level) : int(float(level) * 33.0f);
    else
        py -= int(float(level) * (view ? view->GetZoom() : 1.0f) * 33.0f);
    *sx = px;
    *sy = py;
}

int IsIsoBoxVisible64x45(int x, int y) { return g_MapView ? g_MapView->IsPageBoxVisible(x, y, 64, 45) : 0; }

int IsIsoBoxVisible(int a, int b)
{
    const int sx = 38 * a - 25 * b, sy = 19 * a + 25 * b;
    return IsIsoBoxVisible64x45(sx + 6374, sy);
}

int MarkCellClipped(CCellMap* map, int layer, int y, int x)
{
    if (!map || !map->m_pCells || layer < 0 || layer > 15 || x < 0 || x > 255 || y < 0 || y > 255) return 0;
    BYTE* cell = map->Cell(layer, x, y);
    if (cell[0] == CELL_CONTINUATION) {
        // A continuation cell stores its distance to the head cell in bytes 4 and 5. Both are
        // unsigned, so only the upper map edge needs checking.
        x += cell[4];
        y += cell[5];
        if (x > 255 || y > 255) return 0;
        cell = map->Cell(layer, x, y);
    }
    if (cell[0] == CELL_EMPTY || cell[0] == CELL_RAIL || cell[0] == CELL_CONTINUATION || !g_PieceTypeTable) return 0;
    const int columns = GetPieceSizeX(g_PieceTypeTable, cell[0], cell[1], cell[2]);
    const int rows = GetPieceSizeY(g_PieceTypeTable, cell[0], cell[1], cell[2]);
    if (columns * rows <= 1) return 0;
    const CMapView* view = g_MapView;
    // 256 means no cut, one past the last cell; a negative stored position becomes 255.
    int clipX = 256, clipY = 256;
    if (view && view->m_bCrossSectionX) clipX = view->m_pRange->clipX < 0 ? 255 : view->m_pRange->clipX;
    if (view && view->m_bCrossSectionY) clipY = view->m_pRange->clipY < 0 ? 255 : view->m_pRange->clipY;
    const int rotation = GetCellViewRotation();
    int cx = clipX, cy = clipY;
    g_RotateMapCoord[rotation](clipX, clipY, &cx, &cy);
    bool beyond = false;
    for (int r = 0; r < rows && !beyond; ++r)
        for (int c = 0; c < columns && !beyond; ++c) {
            // The footprint runs from the head cell toward lower x and y, and one cell past the
            // cut marks the whole building. The "less than" tests need the 256 guard, since every
            // column is below 256.
            const int column = x - c, row = y - r;
            switch (rotation) {
            case 0: beyond = column > cx || row > cy; break;
            case 1: beyond = (cx < 256 && column < cx) || row > cy; break;
            case 2: beyond = (cx < 256 && column < cx) || (cy < 256 && row < cy); break;
            default: beyond = column > cx || (cy < 256 && row < cy); break;
            }
        }
    // The mark is bit 0 of the state byte: a material yard keeps its pile
    // block in bits 1..3, which the mark leaves as they are.
    cell[3] = BYTE((cell[3] & ~1) | (beyond ? 1 : 0));
    return beyond ? 1 : 0;
}

void SetMapViewGrid(int on) { if (g_MapView) g_MapView->m_bGridLine = on ? 1 : 0; }
void SetMapViewExtendedHiClip(int on) { if (g_MapView) g_MapView->m_bExtendedHiClip = on ? 1 : 0; }
void SetMapViewCrossSectionX(int on) { if (g_MapView) g_MapView->m_bCrossSectionX = on ? 1 : 0; }
void SetMapViewCrossSectionY(int on) { if (g_MapView) g_MapView->m_bCrossSectionY = on ? 1 : 0; }
void SetMapViewCut(int on) { if (g_MapView) g_MapView->m_bCut = on ? 1 : 0; }

int IsAxisDominant(int x, int y) { return std::abs(y) >= std::abs(x) ? 1 : 0; }

int GetDominantDirection(int x, int y)
{
    // Ties go to y, as in IsAxisDominant: (-7, 3) gives 48, (5, -5) gives 32 and (0, 0) gives 0.
    if (std::abs(y) < std::abs(x)) return x >= 0 ? 16 : 48;
    return y < 0 ? 32 : 0;
}
