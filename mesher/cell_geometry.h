// Geometry shared by the terrain cell builders and the map view: the cell's
// corner offsets and height raise, line intersection in the cell plane, the
// texture coordinates of vertices made on a cell edge, the ground atlas
// tiles, and the point-in-triangle test of the cursor picking.
#pragma once

#include <cstdint>

#include "mesher/cell_mesh.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"

namespace mesher {

// Unzoomed offsets of the flat corners 0 top, 1 right, 2 bottom, 3 left from
// the cell's world-pixel origin.
inline constexpr float kCornerOffset[4][2] = {{25, 0}, {63, 19}, {38, 44}, {0, 25}};

constexpr int kMaxCornerHeight = 48;   // heights 0..48, four steps a level
constexpr int kHeightStepsPerLevel = 4;
constexpr int kLevelPixels = 33;       // a level lies 33 pixels up

// Pixels a corner of height h is raised on screen: floor(33 * h / 4).
constexpr int HeightRaise(int h) { return (kLevelPixels * h) / kHeightStepsPerLevel; }

// Per corner the raise of its height as the view keeps it: (0, -raise, 0).
void MakeCornerPoints(const uint8_t heights[4], float out[4][3]);
// The four flat corner offsets lifted to a level: (x, y - 33 * level, 0).
void MakeLevelQuad(int level, float out[4][3]);

// Ground atlas: 8 x 4 tiles, one tile table row per multi-texture setting.
constexpr int kAtlasClasses = 9;
struct AtlasTile {
    int frames;
    int column[2];  // by atlas row
    int row[2];
};
inline constexpr AtlasTile kAtlasTiles[kAtlasClasses] = {
    {8, {0, 0}, {0, 0}}, {8, {0, 0}, {1, 0}}, {1, {4, 4}, {2, 0}}, {1, {5, 5}, {2, 0}},
    {1, {6, 6}, {2, 0}}, {1, {7, 7}, {2, 0}}, {4, {0, 0}, {3, 3}}, {4, {4, 4}, {3, 3}},
    {4, {0, 0}, {2, 2}},
};
constexpr int kBlendClass = 8;  // the layer blended over the ground (second pair)

// Adds the tile of `cls` (plus the variation's frame for classes with several
// frames) to a cell-local (u, v) and scales to the atlas: u /= 8, v /= 4.
// A class outside 0..8 or a row other than 0/1 adds no tile.
void AddAtlasOffset(float* u, float* v, int atlasRow, int cls, int variation);
// The same with the argument order of the view's own callers.
void ApplyAtlasTile(int atlasRow, int cls, float* u, int variation, float* v);

// Intersection of the infinite line p0-p1 with the infinite line q0-q1,
// measured in the frame of the first line. Parallel lines: returns 0 and
// writes nothing. A first line of zero length is taken as horizontal.
int IntersectLines(float p0x, float p0y, float p1x, float p1y, float q0x, float q0y, float q1x,
                   float q1y, float* outX, float* outY);
// The same with point records; a parallel pair gives (0, 0).
int IntersectEdges(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c,
                   const D3DXVECTOR2& d, D3DXVECTOR2* point);

// Gives the vertex b, made on the edge between corners a (higher-numbered)
// and c (lower-numbered), its two texture coordinate pairs: the fraction
// along the edge placed in the cell's unit square, pulled in to 1/64..63/64,
// then the base class's tile on the first pair and class 8's on the second.
// `corners` holds a and c, `positions[b]` the vertex's position and
// `uvs[b]` receives the pairs. Edge codes other than 0-1, 0-2, 0-3, 1-2,
// 1-3, 2-3 leave the pairs as they are.
void SetEdgeVertexUV(int a, int c, int b, int atlasRow, int variation, int cls,
                     const CellVertex* corners, const CellVertex* positions, CellVertex* uvs);

// 1 when (px, py) lies strictly inside the triangle a, b, c; on an edge or a
// corner, or for a degenerate triangle, 0.
int PointInTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py);
int PointInTriangle(const CellVertex& a, const CellVertex& b, const CellVertex& c, float px, float py);

// The hit-test callback of the visitors: 1 at the first triangle of the list
// (3k..3k+2), strip (k..k+2) or fan (0, k+1, k+2) that holds the point,
// skipping triangles with two vertices at the same place; else 0.
int HitTestPolygon(int primitive, int triangle, const BYTE* shade, const CellVertex* vertices,
                   const WORD* indices, int vertexCount, int primitiveCount, int px, int py, float zoom);

}  // namespace mesher
