/*
 * Follows cells to the object that owns them, works out road sides, removes single track pieces,
 * and checks, loads and saves the raw image of the grid. Lookups go from a continuation cell to
 * its anchor and from a complex part to its head without range tests, so they depend on offsets
 * that stay on the map; ValidateCellMapImage checks this before a load accepts an image.
 * AllocCellMap has to succeed before cells are read, since Cell computes an address without a null
 * test. After a load the light records are rebuilt from the cells.
 */
#include "world/cell_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/file.h"
#include "platform/system/path.h"
#include "world/cell_flag_map.h"
#include "world/piece_type_table.h"
#include "world/raw_image.h"

int GetCellCodeClass(int code)
{
    if (code == 7 || code == 8 || code == 44) return 4;
    if ((code >= 13 && code <= 36) || code == 38 || (code >= 40 && code <= 42)) return 1;
    if (code == 37 || code == 39) return 3;
    return 0;
}

int IsComplexPartCell(int code, int subtype)
{
    switch (code) {
    case CELL_PORT: return subtype >= 1;
    case CELL_AIRPORT: return subtype >= 4;
    case CELL_FACTORY: return subtype >= 3;
    case CELL_MATERIAL_YARD: return 1;
    default: return 0;
    }
}

namespace {

// Head of a complex part: material-yard parts add their distances, the
// other complexes subtract them.
void StepToHead(const BYTE* cell, int* x, int* y)
{
    // The sign is in bit 7 and the distance in bits 0..6: 0x83 is -3. A factory part at x = 10
    // with that byte has its head at x = 13, a material-yard part at x = 7.
    int dx = DecodeSignedMagnitude(cell[4]);
    int dy = DecodeSignedMagnitude(cell[5]);
    if (cell[0] == CELL_MATERIAL_YARD) {
        *x += dx;
        *y += dy;
    } else {
        *x -= dx;
        *y -= dy;
    }
}

// Bytes 6 and 7 get 0xFF because 0 there would read as a track piece, not as an empty slot.
void ClearCell(BYTE* cell)
{
    std::memset(cell, 0, 6);
    cell[6] = CELL_PIECE_NONE;
    cell[7] = CELL_PIECE_NONE;
}

// The cell reached by following a continuation cell, then a complex part.
const BYTE* ResolveFull(int layer, int x, int y, CCellMap* map)
{
    const BYTE* cell = map->Cell(layer, x, y);
    if (cell[0] == CELL_CONTINUATION) {
        // Continuation offsets are unsigned and are added, so an anchor has the highest x and y of
        // its object.
        x += cell[4];
        y += cell[5];
        cell = map->Cell(layer, x, y);
    }
    // The anchor may itself be a complex part, so this tests the cell just reached. One step to
    // the head is taken, and the head is not followed further.
    if (IsComplexPartCell(cell[0], cell[1])) {
        StepToHead(cell, &x, &y);
        cell = map->Cell(layer, x, y);
    }
    return cell;
}

void Rot0(int x, int y, int* ox, int* oy) { *ox = x; *oy = y; }
// Undone by RotMap3: (10, 20) becomes (235, 10), and RotMap3 turns that back into (10, 20).
void RotMap1(int x, int y, int* ox, int* oy) { *ox = 255 - y; *oy = x; }
void Rot2(int x, int y, int* ox, int* oy) { *ox = 255 - x; *oy = 255 - y; }
void RotMap3(int x, int y, int* ox, int* oy) { *ox = y; *oy = 255 - x; }

}  // namespace

const RotateCoordFn g_RotateMapCoord[4] = {Rot0, RotMap1, Rot2, RotMap3};
// Quarter turns 1 and 3 change places here, which makes each entry the inverse of the same entry
// above; the half turn is its own inverse.
const RotateCoordFn g_RotateViewCoord[4] = {Rot0, RotMap3, Rot2, RotMap1};

CCellMap::CCellMap() { ClearCellFlagMap(); }

CCellMap::~CCellMap() = default;

BOOL AllocCellMap(CCellMap* map)
{
    // An existing buffer is kept and only cleared, so a second call starts an empty map without
    // leaking memory.
    if (!map->m_pCells) {
        map->m_pCells = static_cast<BYTE*>(std::malloc(CELLMAP_BYTES));
        if (!map->m_pCells) return FALSE;
    }
    for (size_t i = 0; i < CELLMAP_CELL_COUNT; ++i) ClearCell(map->m_pCells + i * CELL_BYTES);
    ClearCellFlagMap();
    map->m_bPlacing = 0;
    return TRUE;
}

void FreeCellMap(CCellMap* map)
{
    std::free(map->m_pCells);
    // The null pointer lets a second call do nothing and AllocCellMap allocate again.
    map->m_pCells = nullptr;
}

BYTE* GetCellAddress(CCellMap* map, int layer, int x, int y) { return map->Cell(layer, x, y); }
BYTE GetCellByte(CCellMap* map, int layer, int x, int y, int byteIndex) { return map->Cell(layer, x, y)[byteIndex & 7]; }
void SetCellByte(CCellMap* map, int layer, int x, int y, int byteIndex, BYTE value)
{
    map->Cell(layer, x, y)[byteIndex & 7] = value;
}

BYTE* ResolveCellAnchor(int* layer, int* y, int* x, CCellMap* map)
{
    BYTE* cell = map->Cell(*layer, *x, *y);
    if (cell[0] == CELL_EMPTY) {
        *layer = -1;
        *y = -1;
        *x = -1;
    } else if (cell[0] == CELL_CONTINUATION) {
        *x += cell[4];
        *y += cell[5];
    } else if (IsComplexPartCell(cell[0], cell[1])) {
        StepToHead(cell, x, y);
    }
    return cell;
}

int ResolveCellType(int layer, int x, int y, CCellMap* map) { return ResolveFull(layer, x, y, map)[0]; }
int ResolveCellSubtype(int layer, int x, int y, CCellMap* map) { return ResolveFull(layer, x, y, map)[1]; }
int ResolveCellOrientation(int layer, int x, int y, CCellMap* map) { return ResolveFull(layer, x, y, map)[2]; }

void RemoveCellPiece(int layer, int x, int y, CCellMap* map, int piece)
{
    BYTE* cell = map->Cell(layer, x, y);
    // 0xFF marks an empty slot; no cell holds it as a piece.
    if (cell[0] == CELL_EMPTY || piece == CELL_PIECE_NONE) return;
    int slot;
    if (cell[1] == piece)
        slot = 0;
    else if (cell[6] == piece)
        slot = 1;
    else if (cell[7] == piece)
        slot = 2;
    else
        return;
    // With no further piece in the cell, the match was the first piece, so the whole cell becomes
    // empty, orientation and state included.
    if (cell[6] == CELL_PIECE_NONE && cell[7] == CELL_PIECE_NONE) {
        ClearCell(cell);
        return;
    }
    // Slots after the removed one move down one place.
    BYTE* slots[3] = {&cell[1], &cell[6], &cell[7]};
    // Pieces 5, 9, 12 with 9 removed become 5, 12, none.
    for (int i = slot; i < 2; ++i) *slots[i] = *slots[i + 1];
    cell[7] = CELL_PIECE_NONE;
}

int GetCellRoadClass(const BYTE* cell)
{
    if (cell[0] == CELL_RAIL && cell[1] >= 52 && cell[1] <= 54) return 0;
    if (cell[0] == CELL_ROAD) return 10;
    return -1;
}

int GetCellRoadClassAt(int layer, int x, int y, CCellMap* map)
{
    // Cell has no range test, so a position outside the grid is answered here as having no road.
    if (x < 0 || x > 255 || y < 0 || y > 255 || layer < 0 || layer > 15) return -1;
    return GetCellRoadClass(map->Cell(layer, x, y));
}

int GetRoadPieceSides(int shape, int orientation)
{
    constexpr int N = ROAD_SIDE_NORTH, E = ROAD_SIDE_EAST, S = ROAD_SIDE_SOUTH, W = ROAD_SIDE_WEST;
    // By shape, then orientation.
    static constexpr int kSides[4][4] = {
        {N | S, E | W, N | S, E | W},                  // straight
        {N | E, N | W, S | W, E | S},                  // curve
        {N | E | W, N | S | W, E | S | W, N | E | S},  // T-junction
        {N | E | S | W, N | E | S | W, N | E | S | W, N | E | S | W},  // crossroads
    };
    if (shape < 0 || shape > 3) return 0;
    // Shape 1 in orientation 0 gives north and east, 1 | 2 = 3.
    return kSides[shape][orientation & 3];
}

int GetLevelCrossingRoadSides(int orientation)
{
    return (orientation & 1) ? ROAD_SIDE_NORTH | ROAD_SIDE_SOUTH : ROAD_SIDE_EAST | ROAD_SIDE_WEST;
}

int GetCellRoadSides(const BYTE* cell)
{
    switch (GetCellRoadClass(cell)) {
    case 10: return GetRoadPieceSides(cell[1], cell[2]);
    case 0: return GetLevelCrossingRoadSides(cell[2]);
    default: return 0;
    }
}

BOOL ValidateCellMapImage(const BYTE* image, size_t size, const CPieceTypeTable* types)
{
    if (!image || size != CELLMAP_BYTES || !types) return FALSE;
    for (int layer = 0; layer < CELLMAP_LEVELS; ++layer) {
        for (int y = 0; y < CELLMAP_SIZE; ++y) {
            for (int x = 0; x < CELLMAP_SIZE; ++x) {
                // The same order as CCellMap::Cell: layer 1, y 0, x 2 is cell 65,538, at byte
                // 524,304.
                const BYTE* c = image + ((size_t(layer) * 256 + y) * 256 + x) * CELL_BYTES;
                int code = c[0];
                if (code == CELL_EMPTY) continue;
                if (code >= CELL_CODE_COUNT) return FALSE;
                if (code == CELL_CONTINUATION) {
                    // These offsets are unsigned, so only the upper edge can be crossed. The
                    // anchor is checked on its own visit, which also covers ResolveFull's second
                    // step.
                    if (x + c[4] > 255 || y + c[5] > 255) return FALSE;
                    continue;
                }
                if (types->FindRecord(code, c[1]) == PIECE_INDEX_NONE) return FALSE;
                // Byte 1 of a rail cell was looked up above; the other two slots may be empty.
                if (code == CELL_RAIL) {
                    for (int s = 6; s <= 7; ++s)
                        if (c[s] != CELL_PIECE_NONE && types->FindRecord(CELL_RAIL, c[s]) == PIECE_INDEX_NONE)
                            return FALSE;
                }
                if (IsComplexPartCell(code, c[1])) {
                    int hx = x, hy = y;
                    StepToHead(c, &hx, &hy);
                    if (hx < 0 || hx > 255 || hy < 0 || hy > 255) return FALSE;
                }
            }
        }
    }
    return TRUE;
}

namespace {

void RecreateLights(CCellMap* map, CPieceTypeTable* types)
{
    for (int y = 0; y < CELLMAP_SIZE; ++y) {
        for (int x = 0; x < CELLMAP_SIZE; ++x) {
            // Light records are addressed by position alone, so where several lit objects share
            // one, the call for the highest level comes last.
            for (int layer = 0; layer < CELLMAP_LEVELS; ++layer) {
                const BYTE* c = map->Cell(layer, x, y);
                if (c[0] == CELL_EMPTY || c[0] == CELL_CONTINUATION) continue;
                if (GetPieceFlags(types, c[0], c[1]) & PIECE_FLAG_LIGHTS) types->InitLightRecord(x, y, c[0], c[1]);
            }
        }
    }
}

}  // namespace

size_t GetCellMapSectionSize(const CCellMap* map) { return map->m_pCells ? CELLMAP_BYTES : 0; }

BOOL WriteCellMapSection(const CCellMap* map, BYTE* dest, size_t size)
{
    if (!map->m_pCells || size != CELLMAP_BYTES) return FALSE;
    std::memcpy(dest, map->m_pCells, CELLMAP_BYTES);
    return TRUE;
}

const BYTE* CellMapSectionBlock(const CCellMap* map, size_t size)
{
    return RawSectionBlock(map->m_pCells, CELLMAP_BYTES, size);
}

BYTE* CellMapSectionTarget(CCellMap* map, size_t size)
{
    return RawSectionTarget(map->m_pCells, CELLMAP_BYTES, size);
}

BOOL LoadCellMapSection(const BYTE* source, size_t size, CCellMap* map, CPieceTypeTable* types)
{
    if (!map->m_pCells) return FALSE;
    if (!ValidateCellMapImage(source, size, types)) return FALSE;
    if (source != map->m_pCells)  // read in place, it is there already
        std::memcpy(map->m_pCells, source, CELLMAP_BYTES);
    // Needs the new cells in place, as it reads the map and not the source.
    RecreateLights(map, types);
    return TRUE;
}

void ClearCellMapSection(CCellMap* map, CPieceTypeTable* types)
{
    if (map->m_pCells) std::memset(map->m_pCells, 0, CELLMAP_BYTES);
    // Record i stands for position (i & 255, i >> 8), so 515 resets (3, 2).
    if (types)
        for (int i = 0; i < PIECE_LIGHT_RECORDS; ++i) types->ResetLightRecord(i & 255, i >> 8);
}

BOOL SaveCellMapFile(CCellMap* map, const char* path)
{
    if (!map->m_pCells) return FALSE;
    std::string real = ResolvePath(path);
    FILE* f = std::fopen(real.c_str(), "wb");
    if (!f) return FALSE;
    size_t put = std::fwrite(map->m_pCells, 1, CELLMAP_BYTES, f);
    // fclose writes out what is still buffered, so a full disk may show up only here.
    bool ok = std::fclose(f) == 0 && put == CELLMAP_BYTES;
    return ok ? TRUE : FALSE;
}

BOOL LoadCellMapFile(CCellMap* map, const char* path, int stripRail, CPieceTypeTable* types)
{
    if (!map->m_pCells) return FALSE;
    std::string real = ResolvePath(path);
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return FALSE;
    std::vector<BYTE> image(CELLMAP_BYTES);
    size_t got = std::fread(image.data(), 1, image.size(), f);
    std::fclose(f);
    if (got != image.size()) return FALSE;
    // Checked in the buffer, so a short or refused file leaves the map as it was.
    if (!ValidateCellMapImage(image.data(), image.size(), types)) return FALSE;
    std::memcpy(map->m_pCells, image.data(), CELLMAP_BYTES);
    // Stripping follows the check and precedes the lights, so no record is made for a removed rail
    // cell.
    if (stripRail) {
        for (size_t i = 0; i < CELLMAP_CELL_COUNT; ++i) {
            BYTE* c = map->m_pCells + i * CELL_BYTES;
            if (c[0] == CELL_RAIL) {
                c[0] = 0;
                c[1] = 0;
                c[6] = CELL_PIECE_NONE;
                c[7] = CELL_PIECE_NONE;
            }
        }
    }
    RecreateLights(map, types);
    return TRUE;
}

void GetCellMapSaveSize(size_t* size, int* second)
{
    *size = CELLMAP_BYTES;
    *second = 0;
}

void CopyCellMapTo(const CCellMap* map, BYTE* dest)
{
    if (map->m_pCells) std::memcpy(dest, map->m_pCells, CELLMAP_BYTES);
}

BOOL ReadCellMap(CCellMap* map, CFile& file, CPieceTypeTable* types)
{
    if (!map->m_pCells) return FALSE;
    std::vector<BYTE> image(CELLMAP_BYTES);
    if (file.Read(image.data(), UINT(image.size())) != image.size()) return FALSE;
    // The buffer is not the map's own, so the image is copied in only after it passes the check.
    return LoadCellMapSection(image.data(), image.size(), map, types);
}

BOOL WriteCellMap(const CCellMap* map, CFile& file)
{
    if (!map->m_pCells) return FALSE;
    return file.Write(map->m_pCells, UINT(CELLMAP_BYTES));
}
