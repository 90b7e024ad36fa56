// The world's object grid: 16 levels of 256 x 256 cells of 8 bytes.
//
// Cell record: 0 code, 1 subtype (first track piece on rail cells),
// 2 orientation, 3 state, 4/5 anchor offsets, 6/7 second and third track
// piece (0xFF none). The cell of (layer, y, x) is number (layer*256+y)*256+x.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

class CPieceTypeTable;

constexpr int CELLMAP_LEVELS = 16;
constexpr int CELLMAP_SIZE = 256;
constexpr int CELL_BYTES = 8;
constexpr size_t CELLMAP_CELL_COUNT = size_t(CELLMAP_LEVELS) * CELLMAP_SIZE * CELLMAP_SIZE;
constexpr size_t CELLMAP_BYTES = CELLMAP_CELL_COUNT * CELL_BYTES;  // 8,388,608

constexpr BYTE CELL_PIECE_NONE = 0xFF;

// Cell codes (byte 0).
enum CellCode : int {
    CELL_EMPTY = 0,
    CELL_TREE = 1,
    CELL_GROVE = 2,
    CELL_FOREST = 3,
    CELL_FIELD = 4,
    CELL_STATION = 5,
    CELL_RAIL = 6,
    CELL_BULLET_TRAIN = 7,
    CELL_MAGLEV = 8,
    CELL_ROAD = 9,
    CELL_UNDERGROUND_MALL = 10,
    CELL_HOUSES = 11,
    CELL_PORT = 28,
    CELL_AIRPORT = 34,
    CELL_LEISURE = 35,
    CELL_FACTORY = 36,
    CELL_PARK = 37,
    CELL_CONCOURSE = 38,
    CELL_SCHOOL = 39,
    CELL_MATERIAL_YARD = 40,
    CELL_GROUND_AND_OFFICES = 41,
    CELL_CONSTRUCTION = 42,
    CELL_CONTINUATION = 43,
    CELL_SHORE_WORKS = 44,
};
constexpr int CELL_CODE_COUNT = 45;

// 4 for bullet-train, maglev and shore works; 1 for structures; 3 for parks
// and schools; 0 otherwise.
int GetCellCodeClass(int code);

// Signed-magnitude form of the one-byte anchor distances of complex parts.
inline int DecodeSignedMagnitude(BYTE b) { return (b & 0x80) ? -(b & 0x7F) : b; }
inline BYTE EncodeSignedMagnitude(int d) { return d < 0 ? BYTE(0x80 | (-d & 0x7F)) : BYTE(d & 0x7F); }

// 1 when the cell is a part of a port, airport, factory or material-yard
// complex whose bytes 4/5 lead to the complex's head.
int IsComplexPartCell(int code, int subtype);

class CCellMap {
public:
    CCellMap();
    ~CCellMap();
    CCellMap(const CCellMap&) = delete;
    CCellMap& operator=(const CCellMap&) = delete;

    BYTE* m_pCells = nullptr;  // CELLMAP_BYTES, owned
    int m_bPlacing = 0;        // 1 while an object is being placed

    BYTE* Cell(int layer, int x, int y) const
    {
        return m_pCells + ((size_t(layer) * CELLMAP_SIZE + size_t(y)) * CELLMAP_SIZE + size_t(x)) * CELL_BYTES;
    }
};

// Allocates and clears the buffer (bytes 6/7 = 0xFF), clears the cell flag
// map and the placement flag. Returns FALSE when the allocation fails.
BOOL AllocCellMap(CCellMap* map);
// Frees the buffer (world release, after every object was removed).
void FreeCellMap(CCellMap* map);

// Plain readers and setters, without resolving.
BYTE* GetCellAddress(CCellMap* map, int layer, int x, int y);
BYTE GetCellByte(CCellMap* map, int layer, int x, int y, int byteIndex);
void SetCellByte(CCellMap* map, int layer, int x, int y, int byteIndex, BYTE value);

// One resolving step: an empty cell gives -1 in all three outputs; a
// continuation cell moves to its anchor; a complex part moves to its head.
// Returns the address of the cell first read.
BYTE* ResolveCellAnchor(int* layer, int* y, int* x, CCellMap* map);
// Continuation cell to its anchor, then a complex part to its head; the
// byte 0, 1 or 2 of the cell reached.
int ResolveCellType(int layer, int x, int y, CCellMap* map);
int ResolveCellSubtype(int layer, int x, int y, CCellMap* map);
int ResolveCellOrientation(int layer, int x, int y, CCellMap* map);

// Removes one track piece from a rail cell's three piece slots.
void RemoveCellPiece(int layer, int x, int y, CCellMap* map, int piece);

// 0 for a level-crossing rail cell, 10 for a road cell, -1 otherwise.
int GetCellRoadClass(const BYTE* cell);
int GetCellRoadClassAt(int layer, int x, int y, CCellMap* map);

// The sides of a cell through which its road runs, as bits in the order of
// the road directions: north (y - 1), east (x + 1), south (y + 1), west
// (x - 1). Placement joins neighbouring road cells on these sides, the road
// traffic lets vehicles in and out through them, and a road piece's picture
// shows its road reaching exactly these cell edges.
enum RoadSide : int {
    ROAD_SIDE_NORTH = 1,
    ROAD_SIDE_EAST = 2,
    ROAD_SIDE_SOUTH = 4,
    ROAD_SIDE_WEST = 8,
};
// A road piece (code 9) of shape 0 straight, 1 curve, 2 T-junction or 3
// crossroads in orientation 0..3; 0 for any other shape.
int GetRoadPieceSides(int shape, int orientation);
// A level crossing: its road runs north-south in an odd orientation (on
// track along x) and east-west in an even one.
int GetLevelCrossingRoadSides(int orientation);
// Of any cell: the sides of a road piece or a level crossing, else 0.
int GetCellRoadSides(const BYTE* cell);


// Checks a stored cell image before it is taken: every code must be known,
// every (code, subtype) of an object cell and every further track piece
// must exist in the type table, and every anchor distance must stay on the
// map. Returns FALSE for an image the world cannot use.
BOOL ValidateCellMapImage(const BYTE* image, size_t size, const CPieceTypeTable* types);

// The cell map's save section: the raw image of all cells, CELLMAP_BYTES
// of a map with cells, else empty. The writer refuses any other size.
size_t GetCellMapSectionSize(const CCellMap* map);
BOOL WriteCellMapSection(const CCellMap* map, BYTE* dest, size_t size);
// The cells themselves as the section's bytes (null for another size).
const BYTE* CellMapSectionBlock(const CCellMap* map, size_t size);
// The cells as the place a load may put the section's bytes in before it
// reads them from there (null for another size); they hold the file's
// bytes until the read has checked them.
BYTE* CellMapSectionTarget(CCellMap* map, size_t size);
// Reload of the cell map's save section: validates and copies the image and
// re-creates the evening-light records of the lit objects. FALSE for an
// image of the wrong size or with unknown cells: the map is unchanged, or,
// for an image put in it to be read in place, holds that image until the
// load puts the world back.
BOOL LoadCellMapSection(const BYTE* source, size_t size, CCellMap* map, CPieceTypeTable* types);

// Empties the map without reading its cells (a refused image read in place
// may hold any bytes): every cell CELL_EMPTY and every light record reset.
// What a load leaves when it can neither take a file nor put the world back.
void ClearCellMapSection(CCellMap* map, CPieceTypeTable* types);

// Save-block set of the raw image (not used by the running program; the
// save file copies the buffer itself): its size (8 MB, second value 0), a
// copy of the buffer, and the buffer read (validated as on load) and written
// through a file object.
class CFile;
void GetCellMapSaveSize(size_t* size, int* second);
void CopyCellMapTo(const CCellMap* map, BYTE* dest);
BOOL ReadCellMap(CCellMap* map, CFile& file, CPieceTypeTable* types);
BOOL WriteCellMap(const CCellMap* map, CFile& file);

// File forms of the raw image (not used by the running program).
BOOL SaveCellMapFile(CCellMap* map, const char* path);
BOOL LoadCellMapFile(CCellMap* map, const char* path, int stripRail, CPieceTypeTable* types);

// View-rotation transforms of grid coordinates.
using RotateCoordFn = void (*)(int x, int y, int* outX, int* outY);
// From view-grid to map coordinates, indexed by the view rotation.
extern const RotateCoordFn g_RotateMapCoord[4];
// From map to view-grid coordinates (the inverse of g_RotateMapCoord).
extern const RotateCoordFn g_RotateViewCoord[4];
