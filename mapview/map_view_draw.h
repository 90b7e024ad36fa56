// Helpers shared by the files of the map view's drawing.
#pragma once

#include "mapview/map_view.h"
#include "platform/wintypes.h"

class CLand;

namespace mapdraw {

// Shape index bases of the two splits in the land's triangle tables: the
// 1-3 split (view diagonal 0) after all shapes of the 0-2 split.
constexpr int kShapeBaseDiagonal0 = 167042;
constexpr int kShapeBaseDiagonal1 = 0;
// The flat cell of the 1-3 split.
constexpr int kFlatShapeDiagonal0 = kShapeBaseDiagonal0;

// View split of a cell: the land's split flag turns with the view rotation.
int SplitDiagonal(int rotation, int splitFlag);
// Ground class of a land cell in a view rotation: the four directional
// classes 2..5 turn with the view; the uniform class is 6.
int GroundClass(const BYTE* landCell, int rotation, BOOL uniform);
// Light byte of a polygon kind: the land's shade of the triangle shape,
// 76 and 204 for the two wall faces, 255 otherwise.
int PolygonLightByte(const CLand* land, int kind);

// The cell's unzoomed page box (63 x 44) meets the view rectangle.
inline bool IsCellBoxVisible(const MapViewportRecord& view, int sx, int sy)
{
    return !(sx + 63 < view.viewLeft || sx > view.viewRight || sy + 44 < view.viewTop || sy > view.viewBottom);
}

// Reads view cell (x, y): its corner heights into the view's scratch and
// its map cell; the land cell, or null off the map.
const BYTE* LoadViewCell(CMapView& view, int x, int y, int* mx, int* my);
// The same for a cell whose box meets the view rectangle, with its
// unzoomed page position; null for a cell out of sight.
const BYTE* LoadVisibleViewCell(CMapView& view, int x, int y, int* sx, int* sy, int* mx, int* my);
// A cell of a wall column or row: loaded as LoadViewCell with its corner
// offsets, when its box or the box of its wall meets the view rectangle.
bool LoadWallCell(CMapView& view, int x, int y);
// The stage states every terrain polygon starts from: stage 0 texture times
// diffuse (colour and alpha) on the first texture set, stages 1 and 2 off.
void ResetStageStates(IDirect3DDevice9* dev);
// Corner offsets of the scratch corner heights: dx 0, dy the height's rise.
void SetCornerOffsets(CMapView& view);
// Variation, split and triangle shape index of the context's land cell
// from the visible-cell cache entry `index`.
void PrepareCell(CMapView& view, int index);
// Start of a cell's ground: terrain vertex format, no blending, the cell
// prepared and its cursor highlight.
void BeginCellTerrain(CMapView& view, int index, int x, int y);
// The wall under cut or far edge of a cell between corners a and b (kind
// -1 the x face, -2 the y face).
void DrawWallFace(CMapView& view, int mask, int sx, int sy, int a, int b, int kind);

}  // namespace mapdraw
