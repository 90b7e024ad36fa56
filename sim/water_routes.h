// Ways over the water: picking a free water cell in one of the sixteen map
// areas, the route search between two cells over the ship manager's grid
// with its straightening, and the path points a ship follows, every inner
// corner curved by two extra points.
//
// World units: 32 a cell; a cell's centre lies at x = cell x * 32 + 16,
// y = -(cell y * 32 + 16), z the height (0 for ships). Screen positions are
// world pixels of the map view on level 2, one pair per view rotation.
// Areas are 4 x 4 blocks of 64 x 64 cells, numbered row by row.
#pragma once

#include <cstdint>
#include <vector>

class CMapObject;

#pragma pack(push, 1)
// One point of a ship's path; stored unchanged in save section 19.
struct ShipPathPoint {
    float x, z, y;         // world position
    float screen[4][2];    // world pixel per view rotation 0..3
    int16_t cellX, cellY;
    int32_t corner;        // 1 on the entry point and apex of a curved corner
};
#pragma pack(pop)
static_assert(sizeof(ShipPathPoint) == 52);

constexpr int SHIP_ROUTE_LIMIT = 512;
constexpr int SHIP_AREA_CELLS = 64;
constexpr int SHIP_AREAS = 16;
// Free cells an area needs before a start cell is picked in it.
constexpr int SHIP_AREA_MIN_FREE = 128;
constexpr float SHIP_CELL_UNITS = 32.0f;

inline uint32_t PackShipCell(int x, int y) { return uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16); }
inline int ShipCellX(uint32_t cell) { return int16_t(cell & 0xFFFFu); }
inline int ShipCellY(uint32_t cell) { return int16_t(cell >> 16); }
inline float ShipWorldX(int cellX) { return float(cellX * 32 + 16); }
inline float ShipWorldY(int cellY) { return -float(cellY * 32 + 16); }
// The cell of a world point (truncated toward zero).
inline int ShipWorldCellX(float x) { return int(x / 32.0f); }
inline int ShipWorldCellY(float y) { return int(-y / 32.0f); }

// The eight neighbours in visiting order (direction codes 0..7).
extern const int8_t g_ShipNeighbours[8][2];
// The twelve border areas in the order the excursion ship's launch draws from.
extern const int32_t g_ShipBorderAreas[12];

// The world pixel of map cell (x, y) on level 2 in view rotation `rotation`.
void ShipCellWorldPixel(int rotation, int x, int y, float* px, float* py);
// A point at the centre of a cell, with its screen positions; corner 0.
ShipPathPoint MakeShipCellPoint(int x, int y);

// A random free water cell of `area` that the ship's footprint fits into
// (1), or 0; borderOnly keeps to cells on the map's edge.
int FindStartCell(const CMapObject* ship, int area, uint32_t* out, int tries, int borderOnly);
// Direction code 0..7 from a to its neighbour b, -1 when b is none.
int GetNeighbourDirection(uint32_t a, uint32_t b);
// Path points of a route; `start` replaces the first point when given.
// 0 (path untouched) for fewer than two cells.
int BuildPathPoints(const std::vector<uint32_t>& cells, std::vector<ShipPathPoint>& path, const ShipPathPoint* start);
