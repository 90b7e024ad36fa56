// Map cells on the screen: the screen position of a cell with its height
// for drawing a piece, the visibility tests of screen boxes used by the
// moving objects, the clip mark of structures cut away by the view's
// cross-section, and the compass angle of each view rotation.
#pragma once

#include "platform/wintypes.h"

class CCellMap;

// Compass angle of the view rotations 0..3 (radians).
extern float g_ViewRotationAngle[4];
// Fills entries 1..3 (done once at start-up; entry 0 is 0 and 2 is pi).
void InitViewRotationAngles();
// The rotation in which cells are projected: the map view's, or the
// isometric view's before the map view exists; 0 without either.
int GetCellViewRotation();

// Screen position of a cell for drawing a piece: from the per-cell screen
// tables (scale >= 0) or the view's projection (scale < 0), less the scroll,
// moved by the piece's width and depth and raised by its level.
void CellToScreen(int x, int y, int layer, int level, int width, int depth, float scale, int* sx, int* sy);
// 1 when the screen box (x, y) .. (x + 63, y + 44) touches the map view's
// visible rectangle.
int IsIsoBoxVisible64x45(int x, int y);
// The same for the 64 x 45 box of map point (a, b).
int IsIsoBoxVisible(int a, int b);
// Marks (bit 0 of the state byte) a structure larger than 1 x 1 of which a
// footprint cell lies beyond the view's cross-section, else clears the mark;
// answers the mark. Empty cells, rail track and 1 x 1 objects answer 0.
int MarkCellClipped(CCellMap* map, int layer, int y, int x);

// Small helpers kept with the projection.
void SetMapViewGrid(int on);
void SetMapViewExtendedHiClip(int on);
void SetMapViewCrossSectionX(int on);
void SetMapViewCrossSectionY(int on);
void SetMapViewCut(int on);
int IsAxisDominant(int x, int y);
int GetDominantDirection(int x, int y);
constexpr DWORD PROJECTION_MARK_COLOUR = 0xFF20FFFFu;
