/*
 * Tests, writes and removes the objects of the cell map and keeps road tiles fitted to their
 * neighbours. A plain object is addressed by its anchor, the footprint cell with the highest x and
 * y, and its other cells point back to it. CanPlaceCellObject judges a placement; PlaceCellObject
 * clears the footprint through RemoveCellObject, then writes the cells. Removing a level crossing
 * calls PlaceCellObject to put its road back, and m_bPlacing stops that during a placement or a
 * full clear. The hooks in CellObjectMirrors are told of cells added and removed.
 */
#include "world/cell_placement.h"

#include <algorithm>

#include "core/engine.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/city_statistics.h"
#include "world/complex_layouts.h"
#include "world/env_layer.h"
#include "world/factory_growth.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/track_pieces.h"
#include "world/view_link.h"

CellObjectMirrors& GetCellObjectMirrors()
{
    static CellObjectMirrors mirrors;
    return mirrors;
}

WorldViewLink& GetWorldViewLink()
{
    static WorldViewLink link;
    return link;
}

namespace {

constexpr int kRefused = 2;
constexpr int kSlopePiece = 1;
constexpr int kSlopeCapTop = 215;  // the caps are pieces 215..218
constexpr int kSlopeCapLast = 218;
constexpr int kSlopeCaps[4] = {215, 216, 218, 217};  // upper end to lower end
constexpr int kRestartLimit = 4;

bool OnMap(int x, int y) { return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE; }
bool OnLevel(int l) { return l >= 0 && l < CELLMAP_LEVELS; }
bool IsCrossingPieceCode(int piece) { return piece >= 52 && piece <= 54; }
bool IsLargeAmusementPark(const BYTE* cell) { return cell[0] == CELL_LEISURE && cell[1] == 2; }

// Road tile patterns over the 3 x 3 neighbourhood, rows dy -1, 0, +1 with
// columns dx -1, 0, +1: '1' must connect as road, '0' must not, '-' any.
struct RoadPattern {
    const char* rows[3];
    int subtype, orientation;
};
// A neighbourhood may fit two entries, but these then give the same piece, so the order of the
// table does not change the result. Roads to the north and east alone fit only the entry with
// subtype 1, orientation 0, the curve whose sides in GetRoadPieceSides are north and east.
constexpr RoadPattern kRoadPatterns[15] = {
    {{"010", "1-1", "010"}, 3, 0}, {{"010", "1-1", "-0-"}, 2, 0}, {{"01-", "1-0", "01-"}, 2, 1},
    {{"-0-", "1-1", "010"}, 2, 2}, {{"-10", "0-1", "-10"}, 2, 3}, {{"-10", "0-1", "-0-"}, 1, 0},
    {{"01-", "1-0", "-0-"}, 1, 1}, {{"-0-", "1-0", "01-"}, 1, 2}, {{"-0-", "0-1", "-10"}, 1, 3},
    {{"---", "0-0", "-1-"}, 0, 0}, {{"-1-", "0-0", "-1-"}, 0, 0}, {{"-1-", "0-0", "---"}, 0, 0},
    {{"-0-", "--1", "-0-"}, 0, 1}, {{"-0-", "1-1", "-0-"}, 0, 1}, {{"-0-", "1--", "-0-"}, 0, 1},
};
// The three other cells of each 2 x 2 road block the new cell would complete.
constexpr int kForbiddenBlocks[4][3][2] = {
    {{1, 0}, {0, 1}, {1, 1}},
    {{-1, 0}, {-1, 1}, {0, 1}},
    {{-1, -1}, {0, -1}, {-1, 0}},
    {{0, -1}, {1, -1}, {1, 0}},
};
constexpr int kRoadNeighbours[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};

const CPieceTypeTable* Types() { return g_PieceTypeTable; }

int TypeFlags(int code, int subtype) { return Types() ? GetPieceFlags(Types(), code, subtype) : 0; }

bool TypeExists(int code, int subtype) { return Types() && Types()->GetRecord(code, subtype) != nullptr; }

int HeightClassOr1(int code, int subtype)
{
    return TypeExists(code, subtype) ? GetPieceHeightClass(Types(), code, subtype) : 1;
}

// Columns and rows of a type's footprint in an orientation; 1 x 1 for a
// missing type.
void Footprint(int code, int subtype, int orientation, int* columns, int* rows)
{
    int c = 1, r = 1;
    if (const PieceTypeRecord* rec = Types() ? Types()->GetRecord(code, subtype) : nullptr) {
        c = std::max<int>(1, rec->sizeX);
        r = std::max<int>(1, rec->sizeY);
    }
    if (orientation & 1) std::swap(c, r);
    *columns = c;
    *rows = r;
}

// A station track whose record at the anchor has platform length 7 covers
// 7 columns (rows for an odd orientation) instead of its type's 5.
void StationFootprint(int code, int subtype, int orientation, int x, int y, int layer, int* columns, int* rows)
{
    if (code != CELL_STATION || subtype < 0 || subtype > 4 || !g_StationTable) return;
    const StationRecord* station = FindStation(g_StationTable, x, y, layer);
    if (!station || station->state.platformLength != 7) return;
    int sizeY = 1, unused = 1;
    // Taken unturned, since the swap below turns the finished size: a depth of 2 gives 7 x 2, or 2
    // x 7 in an odd orientation.
    Footprint(code, subtype, 0, &unused, &sizeY);
    *columns = 7;
    *rows = sizeY;
    if (orientation & 1) std::swap(*columns, *rows);
}

// The object standing on the ground level of (x, y), resolved to its anchor:
// its code and subtype, or false when there is none.
bool GroundObject(CCellMap* map, int x, int y, int* code, int* subtype)
{
    // ResolveCellAnchor takes the layer, y and x in that order and sets all three to -1 for an
    // empty cell, which the next test catches together with a head off the low edges.
    int l = GetLandGroundLevel(x, y), ay = y, ax = x;
    ResolveCellAnchor(&l, &ay, &ax, map);
    if (l < 0 || ax < 0 || ay < 0) return false;
    const BYTE* cell = map->Cell(l, ax, ay);
    *code = cell[0];
    *subtype = cell[1];
    return *code != CELL_EMPTY;
}

// Whether the neighbour (x + dx, y + dy) connects as road towards (x, y).
bool ConnectsAsRoad(CCellMap* map, int x, int y, int dx, int dy)
{
    const int nx = x + dx, ny = y + dy;
    if (!OnMap(nx, ny)) return false;
    // Each neighbour is read at its own ground level, so a step in the land between the two cells
    // does not part the road.
    const BYTE* cell = map->Cell(GetLandGroundLevel(nx, ny), nx, ny);
    if (cell[0] == CELL_ROAD) return true;
    if (cell[0] != CELL_RAIL || !IsCrossingPieceCode(cell[1])) return false;
    // Only a side neighbour along the crossing's road (the side of the
    // crossing that faces the cell).
    if (dx != 0 && dy != 0) return false;
    // The side is named from the crossing: for dx = -1 it lies to the west and must open to the
    // east, which orientation 0 does.
    const int side = dx < 0 ? ROAD_SIDE_EAST : dx > 0 ? ROAD_SIDE_WEST : dy < 0 ? ROAD_SIDE_SOUTH : ROAD_SIDE_NORTH;
    return (GetLevelCrossingRoadSides(cell[2]) & side) != 0;
}

bool RoadPatternMatches(CCellMap* map, const RoadPattern& p, int x, int y)
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const char want = p.rows[row][col];
            if (want != '0' && want != '1') continue;
            if (ConnectsAsRoad(map, x, y, col - 1, row - 1) != (want == '1')) return false;
        }
    return true;
}

void MirrorCellAdded(int x, int y, int layer, const BYTE* cell)
{
    const CellObjectMirrors& m = GetCellObjectMirrors();
    if (m.shipGridAdded) m.shipGridAdded(x, y, layer);
    if (m.markObstacle) m.markObstacle(x, y, layer);
    // Only an anchor can pass the amusement-park test, since a continuation cell holds another
    // code; the launch site is therefore added once per object.
    if (IsLargeAmusementPark(cell) && m.addLaunchSite) m.addLaunchSite(x, y, layer);
}

// The removal's per-cell steps: the mirrors told, then the cell cleared.
void ClearFootprintCell(CCellMap* map, int x, int y, int layer)
{
    if (!OnMap(x, y) || !OnLevel(layer)) return;
    BYTE* cell = map->Cell(layer, x, y);
    const CellObjectMirrors& m = GetCellObjectMirrors();
    if (m.shipGridRemoved) m.shipGridRemoved(x, y, layer);
    if (m.unmarkObstacle) m.unmarkObstacle(x, y, layer);
    // The park test reads the cell, so the hooks run before it is cleared.
    if (IsLargeAmusementPark(cell) && m.removeLaunchSite) m.removeLaunchSite(x, y, layer);
    for (int i = 0; i < 6; ++i)
        cell[i] = 0;
    cell[6] = cell[7] = CELL_PIECE_NONE;
}

// The cells of a rectangle at (x0, y0) with `columns` x `rows`, in row order.
void ClearRectangle(CCellMap* map, int x0, int y0, int columns, int rows, int layer)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            ClearFootprintCell(map, x0 + c, y0 + r, layer);
}

}  // namespace

const BYTE* GetLandCellBytes(int x, int y)
{
    static const BYTE kFlatLand[LAND_CELL_BYTES] = {LAND_KIND_LAND, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    if (!g_Land || !OnMap(x, y) || g_Land->m_Grid.m_Cells.empty()) return kFlatLand;
    return g_Land->m_Grid.Cell(x, y);
}

// The clamp keeps the result a valid level of the cell map, so it can index Cell without a test.
int GetLandGroundLevel(int x, int y) { return std::clamp<int>(GetLandCellBytes(x, y)[LC_LEVEL], 0, 15); }

// Walks the footprint from the anchor towards lower x and y. Answers 0 to accept, 1 to accept
// where objects met on the way have to give way, and 2 to refuse, with g_PlaceError set. The map
// stays unchanged, but RecordCellChange may already have been called for earlier cells when a
// later one refuses.
int CanPlaceCellObject(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer,
                       int stationLength)
{
    auto refuse = [] {
        g_PlaceError = 1;
        return kRefused;
    };
    if (!map || !map->m_pCells || code < 0 || code >= CELL_CODE_COUNT || orientation < 0 || orientation > 3 ||
        !OnLevel(layer))
        return refuse();
    const int flags = TypeFlags(code, subtype);
    const int height = HeightClassOr1(code, subtype);
    int columns = 1, rows = 1;
    Footprint(code, subtype, 0, &columns, &rows);
    // The length is an argument here, whereas placement and removal read it from the station
    // record.
    if (code == CELL_STATION && stationLength > 5) columns = 7;
    if (orientation & 1) std::swap(columns, rows);
    if (layer + height - 1 > CELLMAP_LEVELS - 1) return refuse();

    int result = 0;
    for (int r = 0; r < rows; ++r) {
        const int cy = y - r;
        for (int c = 0; c < columns; ++c) {
            const int cx = x - c;
            if (!OnMap(cx, cy)) return refuse();
            const BYTE* land = GetLandCellBytes(cx, cy);
            const int ground = GetLandGroundLevel(cx, cy);
            const bool groundOnly = (code >= 1 && code <= 4) || (code >= 11 && code <= 26) ||
                                    (code >= 29 && code <= 31) || (code >= 33 && code <= 39) || code == 41;
            if (groundOnly && layer != ground) return refuse();
            const bool wet = (land[LC_KIND] & (LAND_KIND_WATER | LAND_KIND_SHORE)) != 0;
            if (!wet) {
                if (code == CELL_SHORE_WORKS && (flags & PIECE_FLAG_WATER_WORK)) return refuse();
                if (code != CELL_RAIL && land[LC_SLOPED] != 0) {
                    if (flags & PIECE_FLAG_SLOPE_OK) return 0;
                    if (layer <= ground) return refuse();
                }
            } else if (code != CELL_RAIL) {
                if (flags & (PIECE_FLAG_WATER_WORK | PIECE_FLAG_WATERSIDE)) return 0;
                return refuse();
            } else if (layer < 3) {
                return refuse();
            }
            if (code == CELL_RAIL && ground < layer) {
                int gc = 0, gs = 0;
                // A ground object of height 4 on level 1 fills levels 1 to 4. Rail on level 4
                // needs it gone, as 4 + 1 > 4, while rail on level 5 passes over it.
                if (GroundObject(map, cx, cy, &gc, &gs) && gc != CELL_RAIL && HeightClassOr1(gc, gs) + ground > layer) {
                    RecordCellChange(cx, cy, ground);
                    result = 1;
                }
            }
            for (int l = layer; l < layer + height; ++l) {
                const BYTE* cell = map->Cell(l, cx, cy);
                if (cell[0] == CELL_EMPTY) {
                    if (l == ground) RecordCellChange(cx, cy, l);
                    continue;
                }
                const int existing = ResolveCellType(l, cx, cy, map);
                if (existing == CELL_RAIL) {
                    const int firstPiece = ResolveCellSubtype(l, cx, cy, map);
                    // Two pieces that both allow sharing can lie in one cell. Otherwise only rail
                    // or a station may replace the track, and another object is refused.
                    const bool newShares = (flags & PIECE_FLAG_SHARED_TRACK) != 0;
                    const bool oldShares = (TypeFlags(CELL_RAIL, firstPiece) & PIECE_FLAG_SHARED_TRACK) != 0;
                    if (!newShares || !oldShares) {
                        if (code != CELL_RAIL && code != CELL_STATION) return refuse();
                        RecordCellChange(cx, cy, l);
                        result = 1;
                    } else if (cell[6] != CELL_PIECE_NONE &&
                               !(TypeFlags(code, cell[6]) & PIECE_FLAG_SHARED_TRACK)) {
                        RecordCellChange(cx, cy, l);
                        result = 1;
                    }
                    continue;
                }
                if (existing == CELL_STATION && !(code == CELL_STATION && subtype >= 0 && subtype <= 4))
                    return refuse();
                // Classes 3 and 4, such as parks, schools and maglev, refuse the placement; what
                // is left by now is marked for clearing.
                const int cls = GetCellCodeClass(existing);
                if (cls == 3 || cls == 4) return refuse();
                RecordCellChange(cx, cy, l);
                result = 1;
            }
        }
    }
    return result;
}

// Carries out a placement without asking CanPlaceCellObject, so a refusal is the caller's concern:
// what stands in the footprint is removed, and footprint cells off the map are skipped. Bad
// arguments and a road refused by its neighbours return without a report.
void PlaceCellObject(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer, int dx, int dy)
{
    if (!map || !map->m_pCells) return;
    map->m_bPlacing = 1;
    // The destructor resets the flag on each return path below; left at 1, later removals of level
    // crossings would bring no road back.
    struct PlacingGuard {
        CCellMap* map;
        ~PlacingGuard() { map->m_bPlacing = 0; }
    } guard{map};
    // Inputs that could index past a table or the map are not placed.
    if (code <= CELL_EMPTY || code >= CELL_CODE_COUNT || subtype < 0 || subtype > 255 || orientation < 0 ||
        orientation > 3 || !OnMap(x, y) || !OnLevel(layer))
        return;
    if (code == CELL_ROAD && !MatchCellNeighbourPatterns(map, x, y)) return;

    int columns = 1, rows = 1;
    Footprint(code, subtype, orientation, &columns, &rows);
    // A 7-long station is recognised by its record, which therefore has to exist at this position
    // before the call.
    StationFootprint(code, subtype, orientation, x, y, layer, &columns, &rows);
    const int height = HeightClassOr1(code, subtype);
    BYTE* anchor = map->Cell(layer, x, y);

    // A mergeable rail piece joins the track already in the cell.
    if (code == CELL_RAIL && (TypeFlags(CELL_RAIL, subtype) & PIECE_FLAG_SHARED_TRACK) && anchor[0] == CELL_RAIL) {
        if (anchor[1] == subtype || anchor[6] == subtype || anchor[7] == subtype) return;
        // Slot 6 is filled before 7, the order RemoveCellPiece keeps. With all three slots taken,
        // or a first piece that does not share, the code goes on and the old track is cleared.
        if (TypeFlags(CELL_RAIL, anchor[1]) & PIECE_FLAG_SHARED_TRACK) {
            if (anchor[6] == CELL_PIECE_NONE && anchor[7] != anchor[1]) {
                anchor[6] = BYTE(subtype);
                return;
            }
            if (anchor[7] == CELL_PIECE_NONE && anchor[6] != anchor[1]) {
                anchor[7] = BYTE(subtype);
                return;
            }
        }
    }
    // A road across a straight becomes a level crossing.
    if (code == CELL_ROAD && anchor[0] == CELL_RAIL && IsStraightHeadPiece(anchor[1])) {
        // Code, subtype and footprint are replaced here, so the steps below write a rail cell.
        // Pieces 32 and 42 give orientation 1, a road running north-south; the other straights
        // give 0, east-west.
        orientation = (anchor[1] == 32 || anchor[1] == 42) ? 1 : 0;
        code = CELL_RAIL;
        subtype = 52;
        Footprint(code, subtype, orientation, &columns, &rows);
    }

    // Clear the footprint.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int cx = x - c, cy = y - r;
            if (!OnMap(cx, cy)) continue;
            for (int l = 0; l < height; ++l) {
                const int level = layer + l;
                if (!OnLevel(level)) continue;
                if (map->Cell(level, cx, cy)[0] != CELL_EMPTY) {
                    RemoveCellObject(map, cx, cy, level, 1);
                    continue;
                }
                if (code != CELL_RAIL) continue;
                const int ground = GetLandGroundLevel(cx, cy);
                int gc = 0, gs = 0;
                if (level >= ground && GroundObject(map, cx, cy, &gc, &gs) && gc != CELL_RAIL &&
                    HeightClassOr1(gc, gs) + ground > layer)
                    RemoveCellObject(map, cx, cy, ground, 1);
            }
        }

    anchor[0] = BYTE(code);
    anchor[1] = BYTE(subtype);
    anchor[2] = BYTE(orientation);
    anchor[3] = 0;
    const bool roadLike = code == CELL_ROAD || (code == CELL_RAIL && IsCrossingPieceCode(subtype));
    // Follows the write above because the neighbours look for this cell's code. It may also change
    // the anchor's own subtype and orientation, which setRoadCell gets further down.
    if (roadLike) RetileRoadCells(1, map, x, y, layer);

    if (IsComplexPartCell(code, subtype)) {
        anchor[3] = 0;
        // A complex part writes only its own cell and keeps signed distances to the head; a
        // distance must fit in 7 bits, so 127 at most.
        anchor[4] = EncodeSignedMagnitude(dx);
        anchor[5] = EncodeSignedMagnitude(dy);
    } else {
        anchor[4] = anchor[5] = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                if (r == 0 && c == 0) continue;
                const int cx = x - c, cy = y - r;
                if (!OnMap(cx, cy)) continue;
                BYTE* cell = map->Cell(layer, cx, cy);
                cell[0] = CELL_CONTINUATION;
                cell[1] = 1;
                cell[3] = 0;
                // For a 3 x 2 object anchored at (10, 20), cell (8, 19) stores 2 and 1; adding
                // them leads back to the anchor.
                cell[4] = BYTE(c);
                cell[5] = BYTE(r);
                MirrorCellAdded(cx, cy, layer, cell);
            }
    }

    // The four cap cells above a slope, upper end first.
    if (code == CELL_RAIL && subtype == kSlopePiece && OnLevel(layer + 1)) {
        const int upper = (orientation == 0 || orientation == 1) ? 3 : 0;
        for (int k = 0; k < 4; ++k) {
            // Orientations 0 and 1 have the upper end farthest from the anchor. With orientation 1
            // at x = 10, caps 215, 216, 218 and 217 go to x = 7, 8, 9 and 10; with orientation 3
            // the order along x is reversed.
            const int along = (orientation == 0 || orientation == 1) ? upper - k : k;
            const int cx = (orientation & 1) ? x - along : x;
            const int cy = (orientation & 1) ? y : y - along;
            if (!OnMap(cx, cy)) continue;
            BYTE* cap = map->Cell(layer + 1, cx, cy);
            cap[0] = CELL_RAIL;
            cap[1] = BYTE(kSlopeCaps[k]);
            cap[2] = BYTE(orientation);
            cap[3] = cap[4] = cap[5] = 0;
        }
    }

    const int flags = TypeFlags(code, subtype);
    if ((flags & PIECE_FLAG_LIGHTS) && g_PieceTypeTable) g_PieceTypeTable->InitLightRecord(x, y, code, subtype);
    if (flags & PIECE_FLAG_ENV_ENTRY) CreateEnvEntry(g_EnvLayer, x, y, layer, ENV_SITE_DURATION);

    const CellObjectMirrors& m = GetCellObjectMirrors();
    if (roadLike) {
        if (m.setRoadCell) m.setRoadCell(x, y, layer, anchor[1], anchor[2]);
        if (m.stationDevelopmentAdded) m.stationDevelopmentAdded(x, y, layer);
    }
    // Comes last, when the anchor holds its final bytes; the continuation cells were reported as
    // they were written.
    MirrorCellAdded(x, y, layer, anchor);
}

// May be given a cell other than the anchor. The loop moves to the anchor or head, then the sizes
// are worked out, records kept elsewhere are dropped, the cells are cleared and nearby roads
// retiled. A station's record goes only when removeStation is 1, which the restarts for complexes
// set themselves.
void RemoveCellObject(CCellMap* map, int x, int y, int layer, int removeStation)
{
    if (!map || !map->m_pCells || !OnMap(x, y) || !OnLevel(layer)) return;
    const CellObjectMirrors& m = GetCellObjectMirrors();
    bool hasPileBlock = false;
    int blockSide = 0, blockX = 0, blockY = 0;
    BYTE* cell = nullptr;
    for (int restart = 0;; ++restart) {
        if (restart > kRestartLimit) return;  // a chain of heads that never ends: stored nonsense
        if (m.clearRoadCell) m.clearRoadCell(x, y, layer);
        cell = map->Cell(layer, x, y);
        if (cell[0] == CELL_EMPTY) return;
        if (cell[0] == CELL_RAIL && cell[1] >= kSlopeCapTop && cell[1] <= kSlopeCapLast) {
            if (layer == 0) return;
            // A cap belongs to the slope on the level below, so the removal goes on there.
            --layer;
            cell = map->Cell(layer, x, y);
            if (cell[0] == CELL_EMPTY) return;
        }
        if (cell[0] == CELL_CONTINUATION) {
            x += cell[4];
            y += cell[5];
            if (!OnMap(x, y)) return;
            cell = map->Cell(layer, x, y);
            break;
        }
        // Factory, port and airport parts subtract their distances and material-yard parts add
        // them, as StepToHead does; here the result is tested against the map.
        const auto toHead = [&](int sign) {
            x += sign * DecodeSignedMagnitude(cell[4]);
            y += sign * DecodeSignedMagnitude(cell[5]);
            return OnMap(x, y);
        };
        if (cell[0] == CELL_FACTORY && cell[1] >= 3) {
            if (!toHead(-1)) return;
            const BYTE* head = map->Cell(layer, x, y);
            int w, h, dx, dy;
            // If the head has a pile layout, the search starts again on it and the pile area is
            // cleared with it; a head of another code stops the removal. Without a layout the
            // removal goes on with the head alone.
            if (GetFactoryPileLayout(head[1], head[2], &w, &h, &dx, &dy)) {
                if (!(head[0] == CELL_FACTORY && head[1] < 3)) return;
                removeStation = 1;
                continue;
            }
            cell = map->Cell(layer, x, y);
            break;
        }
        if (cell[0] == CELL_PORT && cell[1] >= 1) {
            if (!toHead(-1)) return;
            const BYTE* head = map->Cell(layer, x, y);
            int w, h, dx, dy;
            if (GetPortPileLayout(head[1], head[2], &w, &h, &dx, &dy)) {
                if (!(head[0] == CELL_PORT && head[1] == 0)) return;
                removeStation = 1;
                continue;
            }
            cell = map->Cell(layer, x, y);
            break;
        }
        if (cell[0] == CELL_AIRPORT && cell[1] >= 4) {
            if (!toHead(-1)) return;
            removeStation = 1;
            continue;
        }
        if (cell[0] == CELL_MATERIAL_YARD) {
            if (!toHead(+1)) return;
            cell = map->Cell(layer, x, y);
            const int bits = cell[3] & 0x0E;
            if (bits && g_PieceTypeTable) {
                // Values 2, 4 and 8 in the head's byte 3 select subtypes 13, 14 and 15, the lowest
                // set bit winning. The width of that type is the side of a square block with the
                // head at its highest corner: side 3 at x = 10 covers x = 8 to 10.
                const int yard = (bits & 2) ? 13 : (bits & 4) ? 14 : 15;
                blockSide = std::max(1, GetPieceSizeX(g_PieceTypeTable, CELL_MATERIAL_YARD, yard, cell[2]));
                blockX = x - blockSide + 1;
                blockY = y - blockSide + 1;
                hasPileBlock = true;
            }
            break;
        }
        break;
    }

    // Copied now, because clearing the rectangles sets the cell these come from to zero.
    const int code = cell[0], subtype = cell[1], orientation = cell[2] & 3;
    if (code != CELL_STATION && m.stationDevelopmentRemoved) m.stationDevelopmentRemoved(x, y, layer);

    int columns = 1, rows = 1;
    Footprint(code, subtype, orientation, &columns, &rows);
    bool hasLayout = false;
    int lw = 0, lh = 0, ldx = 0, ldy = 0;
    if (code == CELL_FACTORY && subtype < 3)
        hasLayout = GetFactoryPileLayout(subtype, orientation, &lw, &lh, &ldx, &ldy) != 0;
    else if (code == CELL_PORT && subtype == 0)
        hasLayout = GetPortPileLayout(subtype, orientation, &lw, &lh, &ldx, &ldy) != 0;
    if (code == CELL_STATION && subtype <= 4 && g_StationTable) {
        // Measured before RemoveStation, since the length of 7 is read from the record.
        StationFootprint(code, subtype, orientation, x, y, layer, &columns, &rows);
        if (removeStation == 1) RemoveStation(g_StationTable, x, y, layer);
    }

    ClearCellFlag(x, y);
    if (g_EnvLayer) ClearEnvCell(g_EnvLayer, x, y);

    ClearRectangle(map, x - columns + 1, y - rows + 1, columns, rows, layer);
    if (hasLayout) ClearRectangle(map, x + ldx, y + ldy, lw, lh, layer);
    if (hasPileBlock) ClearRectangle(map, blockX, blockY, blockSide, blockSide, layer);

    if (code == CELL_RAIL && subtype == kSlopePiece && OnLevel(layer + 1))
        for (int k = 0; k < 4; ++k)
            ClearFootprintCell(map, (orientation & 1) ? x - k : x, (orientation & 1) ? y : y - k, layer + 1);

    if (code == CELL_AIRPORT && subtype < 4)
        for (int part = 0; part < 4; ++part) {
            int w, h, dx, dy;
            if (GetAirportPartLayout(part, orientation, &w, &h, &dx, &dy)) ClearRectangle(map, x + dx, y + dy, w, h, layer);
        }

    if ((TypeFlags(code, subtype) & PIECE_FLAG_LIGHTS) && g_PieceTypeTable) g_PieceTypeTable->ResetLightRecord(x, y);

    const bool crossing = code == CELL_RAIL && IsCrossingPieceCode(subtype);
    // The crossing is already cleared, so this places a plain road and finds no rail to join.
    // During a placement the new object takes the cell instead.
    if (crossing && !map->m_bPlacing) PlaceCellObject(map, CELL_ROAD, 0, 0, x, y, layer, 0, 0);
    if (code == CELL_ROAD || crossing) RetileRoadCells(0, map, x, y, layer);
}

void RemoveAllCellObjects(CCellMap* map)
{
    if (!map || !map->m_pCells) return;
    // As inside a placement: a removed level crossing brings no road back,
    // so the map ends empty.
    const int placing = map->m_bPlacing;
    map->m_bPlacing = 1;
    for (int l = 0; l < CELLMAP_LEVELS; ++l)
        for (int y = 0; y < CELLMAP_SIZE; ++y)
            for (int x = 0; x < CELLMAP_SIZE; ++x) {
                const BYTE* cell = map->Cell(l, x, y);
                if (cell[0] != CELL_EMPTY && cell[0] != CELL_CONTINUATION) RemoveCellObject(map, x, y, l, 1);
            }
    // The former value is restored, so a call made during a placement keeps that placement's flag.
    map->m_bPlacing = placing;
}

// Answers whether a road may go on the ground cell of (x, y): 0 on track other than a crossing or
// a straight, on a slope, or where it would complete a 2 x 2 block of road.
int MatchCellNeighbourPatterns(CCellMap* map, int x, int y)
{
    if (!map || !map->m_pCells || !OnMap(x, y)) return 0;
    const int ground = GetLandGroundLevel(x, y);
    const BYTE* cell = map->Cell(ground, x, y);
    if (cell[0] == CELL_RAIL && !IsCrossingPieceCode(cell[1]) && !IsStraightHeadPiece(cell[1])) return 0;
    if (cell[0] == CELL_CONTINUATION) {
        const int ax = x + cell[4], ay = y + cell[5];
        if (OnMap(ax, ay)) {
            const BYTE* a = map->Cell(ground, ax, ay);
            if (a[0] == CELL_RAIL && a[1] == kSlopePiece) return 0;
        }
    }
    // With roads to the east, south and south-east, the new cell would fill a square. A crossing
    // on the diagonal does not count, since ConnectsAsRoad accepts crossings only at the sides.
    for (const auto& block : kForbiddenBlocks) {
        bool all = true;
        for (const auto& d : block) {
            const int nx = x + d[0], ny = y + d[1];
            if (!OnMap(nx, ny) || !ConnectsAsRoad(map, x, y, d[0], d[1])) {
                all = false;
                break;
            }
        }
        if (all) return 0;
    }
    return 1;
}

void RetileRoadCells(int includeCentre, CCellMap* map, int x, int y, int layer)
{
    if (!map || !map->m_pCells) return;
    struct Candidate {
        int x, y, level;
    };
    Candidate candidates[5];
    int n = 0;
    if (includeCentre && OnMap(x, y) && OnLevel(layer)) candidates[n++] = {x, y, layer};
    for (const auto& d : kRoadNeighbours) {
        const int nx = x + d[0], ny = y + d[1];
        if (!OnMap(nx, ny)) continue;
        const int level = GetLandGroundLevel(nx, ny);
        if (GetCellRoadClassAt(level, nx, ny, map) != -1) candidates[n++] = {nx, ny, level};
    }
    const CellObjectMirrors& m = GetCellObjectMirrors();
    // ConnectsAsRoad looks at road codes, not at shapes, so a tile rewritten here does not affect
    // the next one.
    for (int i = n - 1; i >= 0; --i) {
        const Candidate& cand = candidates[i];
        BYTE* cell = map->Cell(cand.level, cand.x, cand.y);
        if (cell[0] == CELL_RAIL && IsCrossingPieceCode(cell[1])) continue;
        for (const RoadPattern& p : kRoadPatterns) {
            // A cell that fits no pattern, such as a road without neighbours, keeps its old tile
            // and is not reported.
            if (!RoadPatternMatches(map, p, cand.x, cand.y)) continue;
            cell[0] = CELL_ROAD;
            cell[1] = BYTE(p.subtype);
            cell[2] = BYTE(p.orientation);
            cell[3] = 0;
            if (m.setRoadCell) m.setRoadCell(cand.x, cand.y, cand.level, p.subtype, p.orientation);
            break;
        }
    }
}

void RegisterCellObjectHooks(int x, int y, int layer)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !OnMap(x, y) || !OnLevel(layer)) return;
    MirrorCellAdded(x, y, layer, map->Cell(layer, x, y));
}

void UnregisterCellObjectHooks(int x, int y, int layer)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !OnMap(x, y) || !OnLevel(layer)) return;
    const CellObjectMirrors& m = GetCellObjectMirrors();
    if (m.shipGridRemoved) m.shipGridRemoved(x, y, layer);
    if (m.unmarkObstacle) m.unmarkObstacle(x, y, layer);
    // Reads the cell as well, so this has to run before the object is cleared.
    if (IsLargeAmusementPark(map->Cell(layer, x, y)) && m.removeLaunchSite) m.removeLaunchSite(x, y, layer);
}

namespace {

int BlockedAtLevel(int x, int y, int level, bool railCounts)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !OnMap(x, y) || !OnLevel(level)) return 0;
    const int ground = GetLandGroundLevel(x, y);
    int gc = 0, gs = 0;
    if (GroundObject(map, x, y, &gc, &gs)) {
        const int cls = GetCellCodeClass(gc);
        // A park two levels high on ground 1 blocks level 2 but not level 3; levels below the
        // ground count as blocked too.
        if ((cls == 3 || cls == 4) && level < ground + HeightClassOr1(gc, gs)) return 1;
    }
    const int code = ResolveCellType(level, x, y, map);
    const int subtype = ResolveCellSubtype(level, x, y, map);
    if (code == CELL_STATION && ((subtype >= 0 && subtype <= 4) || subtype == 17 || subtype == 18)) return 1;
    if (code == CELL_BULLET_TRAIN || code == CELL_MAGLEV) return 1;
    return railCounts && code == CELL_RAIL ? 1 : 0;
}

}  // namespace

int IsCellBlockedAtLevel(int x, int y, int level) { return BlockedAtLevel(x, y, level, false); }
// Also answers 1 for the stations, parks and other blocks that IsCellBlockedAtLevel reports, so 1
// does not prove that there is track.
int CellHasTrackAtLevel(int x, int y, int level) { return BlockedAtLevel(x, y, level, true); }
