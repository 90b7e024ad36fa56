/*
 * Moves units between a handling record and the pile cells round its centre; the stock itself
 * lives in the subtype bytes of the map cells. A step waits for the record's timer, searches
 * outward ring by ring on up to three layers, and for each movement changes cell and counter
 * together before booking the money. Loads made while the environment layer steps may also send
 * road vehicles from pile to site. The counting functions search rings and layers in the same
 * order but change nothing, so a caller can ask first whether enough lies near. A finished or
 * stopped record does nothing until its state is set again.
 */
#include "world/material_handling.h"

#include <algorithm>

#include "core/engine.h"
#include "core/game_clock.h"
#include "platform/system/file.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/piece_type_table.h"

namespace {

// Indexed by subtype - 13, so the subtype must be range-checked before use.
constexpr int kYardBlockHeadBits[3] = {2, 4, 8};  // subtypes 13, 14, 15

bool OnMap(int x, int y) { return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE; }
bool OnLevel(int layer) { return layer >= 0 && layer < CELLMAP_LEVELS; }

// Which pile kinds a cargo kind takes from (load) or puts into (unload).
int AcceptedPiles(int cargo, bool load)
{
    if (load) {
        if (cargo == CARGO_GENERAL) return PILE_FACTORY | PILE_PORT | PILE_YARD;
        if (cargo == CARGO_PORT) return PILE_PORT;
        return PILE_YARD;
    }
    if (cargo == CARGO_GENERAL) return PILE_YARD;
    if (cargo == CARGO_PORT) return PILE_PORT;
    // An empty mask matches no cell, so such an unload searches every ring, moves nothing and
    // keeps its state.
    return 0;
}

// Calls `visit(x, y)` for the cells of square ring r around (x0, y0) in
// walking order: +x along the top, +y down the right, -x along the bottom,
// -y up the left (ring 0 is the centre alone). `visit` returns false to end
// the walk; so does this.
template <typename Visit>
bool WalkRing(int x0, int y0, int r, Visit&& visit)
{
    // Ring 0 needs its own case: all four legs below would be empty and the centre would be
    // missed.
    if (r == 0) return visit(x0, y0);
    int x = x0 - r, y = y0 - r;
    // Each leg stops one cell short of its far corner, where the next leg begins, so no cell is
    // visited twice. Ring 1 gives four legs of 2, which is 8 cells.
    for (; x < x0 + r; ++x)
        if (!visit(x, y)) return false;
    for (; y < y0 + r; ++y)
        if (!visit(x, y)) return false;
    for (; x > x0 - r; --x)
        if (!visit(x, y)) return false;
    for (; y > y0 - r; --y)
        if (!visit(x, y)) return false;
    return true;
}

// The money of one pile movement: taking material from a pile buys it from
// the pile's owner (a factory, or a port's goods with no charge), putting it
// into a yard sells it there, putting it into a port buys the port goods.
void BookPileMovement(bool load, int cargo, int code, int units, int x, int y, int layer)
{
    if (load)
        BookMaterialDelivery(cargo == CARGO_PORT ? 1 : 0, units, code, x, y, layer);
    else if (code == CELL_MATERIAL_YARD)
        BookMaterialDelivery(3, units, code, x, y, layer);
    else
        BookPortMaterialPurchase(1, units, code, x, y, layer);
}

// The first road cell (or level crossing) in each of the four directions
// within 10 cells of (x, y); of those the nearest. False when none.
bool FindNearbyRoad(CCellMap* map, int x, int y, int* rx, int* ry)
{
    // Distances are compared as squares, and only a strictly smaller one wins, so on a tie the
    // direction listed first is kept. The cell (x, y) itself is not probed.
    constexpr int kDirs[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    int best = -1;
    for (const auto& d : kDirs) {
        for (int k = 1; k <= 10; ++k) {
            const int cx = x + d[0] * k, cy = y + d[1] * k;
            if (!OnMap(cx, cy)) break;
            // The ground level is read afresh for each probed cell, so a road is still found where
            // the land rises or falls on the way.
            const int level = GetLandGroundLevel(cx, cy);
            if (GetCellRoadClass(map->Cell(level, cx, cy)) == -1) continue;
            const int dist = (cx - x) * (cx - x) + (cy - y) * (cy - y);
            if (best < 0 || dist < best) {
                best = dist;
                *rx = cx;
                *ry = cy;
            }
            break;
        }
    }
    return best >= 0;
}

}  // namespace

// The lower bounds separate a pile from other cells of the same code. An emptied pile stays a
// pile, because a factory pile stops at subtype 3 and a port pile at 1, and so it can be filled
// again.
int GetPileKind(const BYTE* cell)
{
    switch (cell[0]) {
    case CELL_FACTORY: return cell[1] >= 3 ? PILE_FACTORY : 0;
    case CELL_PORT: return cell[1] >= 1 ? PILE_PORT : 0;
    case CELL_MATERIAL_YARD: return PILE_YARD;
    default: return 0;
    }
}

int GetPileAmount(const BYTE* cell)
{
    switch (GetPileKind(cell)) {
    case PILE_FACTORY: return cell[1] - 3;
    case PILE_PORT: return cell[1] - 1;
    case PILE_YARD: return cell[1];
    default: return 0;
    }
}

// The kind is read from the cell before writing, and the clamp keeps the new subtype within that
// kind: 3..11 for a factory, 1..9 for a port, 0..8 for a yard. Cells that are no pile stay
// untouched.
void SetPileAmount(BYTE* cell, int units)
{
    units = std::clamp(units, 0, PILE_CAPACITY);
    switch (GetPileKind(cell)) {
    case PILE_FACTORY: cell[1] = BYTE(units + 3); break;
    case PILE_PORT: cell[1] = BYTE(units + 1); break;
    case PILE_YARD: cell[1] = BYTE(units); break;
    default: break;
    }
}

uint16_t StepMaterialHandling(MaterialHandlingRecord* r) { return StepMaterialHandlingBy(r, g_nGameStepMs); }

// Adds the step to the timer and, once it is due, walks the rings until the work is done, the
// limit is used up or the search area ends. Progress stays in the record, so a load that finds too
// little goes on in a later step.
uint16_t StepMaterialHandlingBy(MaterialHandlingRecord* r, int64_t step)
{
    r->moved = 0;
    if (r->state == MATERIAL_FINISHED || r->state == MATERIAL_STOPPED) return r->state;
    r->accumulator += step;
    // With duration 500 and steps of 200 the accumulator reads 200, 400, 600, so the third call
    // does the work. The early calls report running without storing that state in the record.
    if (r->duration > 0 && r->accumulator < r->duration) return MATERIAL_RUNNING;
    // The excess is dropped, not carried over: the 100 ms beyond 500 do not shorten the next wait.
    r->accumulator = 0;
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells) return r->state;

    const bool load = r->direction == 0;
    const int accepted = AcceptedPiles(r->cargo, load);
    // A timed record moves one unit per round, an untimed one up to its whole amount. The limit is
    // shared by all rings and layers: a fresh untimed load of 20 beside piles of 8 takes 8, 8 and
    // 4, then finishes.
    int limit = r->duration != 0 ? 1 : r->amount;
    int64_t budget = step;
    bool done = false, roundOver = false;
    // The record's own layer is searched through all its rings before the one above and the one
    // below, so a far pile on the same layer goes before a near one on another.
    const int layers[3] = {r->layer, r->layer + 1, r->layer - 1};
    for (int pass = 0; pass < 3 && !done && !roundOver; ++pass) {
        const int layer = layers[pass];
        if (!OnLevel(layer)) continue;
        for (int ring = 0; ring < MATERIAL_RINGS && !done && !roundOver; ++ring) {
            // Returning false from the visitor ends only this ring; done and roundOver carry the
            // stop to the two outer loops. Returning true passes on to the next cell.
            WalkRing(r->x, r->y, ring, [&](int x, int y) {
                if (!OnMap(x, y)) return true;
                BYTE* cell = map->Cell(layer, x, y);
                if (!(GetPileKind(cell) & accepted)) return true;
                // The same cell is looked at again until it is emptied or
                // filled, the work is done or the round is over.
                for (;;) {
                    const int pile = GetPileAmount(cell);
                    int n = 0;
                    if (load) {
                        if (pile < 1 || limit <= 0) return true;
                        n = std::min(limit, pile);
                        r->counter = uint16_t(r->counter + n);
                        SetPileAmount(cell, pile - n);
                    } else {
                        if (pile >= PILE_CAPACITY || limit <= 0) return true;
                        // Three bounds apply: the limit, the free room and what is still on board.
                        // With limit 20, a pile of 5 and 2 on board, min(20, 3, 2) puts down 2.
                        n = std::min({limit, PILE_CAPACITY - pile, int(r->counter)});
                        if (n <= 0) return true;
                        r->counter = uint16_t(r->counter - n);
                        SetPileAmount(cell, pile + n);
                    }
                    r->moved = uint16_t(r->moved + n);
                    limit -= n;
                    BookPileMovement(load, r->cargo, cell[0], n, x, y, layer);
                    if (load && g_bEnvStepping) DispatchDeliveryVehicles(r, x, y, n);
                    // A load ends when the counter has risen to the amount, an unload when it has
                    // fallen to 0.
                    if ((load && r->counter >= r->amount) || (!load && r->counter == 0)) {
                        r->state = MATERIAL_FINISHED;
                        done = true;
                        return false;
                    }
                    if (r->duration > 0) {
                        if (budget - r->duration < r->duration) {
                            roundOver = true;
                            return false;
                        }
                        budget = r->duration;
                    }
                    if (limit <= 0) {
                        roundOver = true;
                        return false;
                    }
                    const int now = GetPileAmount(cell);
                    if ((load && now == 0) || (!load && now >= PILE_CAPACITY)) return true;
                }
            });
        }
    }
    return r->state;
}

// Overwrites any duration set earlier, so the step below passes the timer at once. For an unload
// the amount becomes the units on board, because it serves as the limit of the step and as the
// base of GetMaterialHandledUnits.
void StartMaterialHandling(MaterialHandlingRecord* r)
{
    r->state = MATERIAL_RUNNING;
    r->duration = 0;
    if (r->direction != 0) r->amount = r->counter;
    StepMaterialHandling(r);
}

// Puts the counter back to where InitMaterialHandling sets it while keeping place, cargo and
// duration. Waiting does not hold a record back: the next step works on it like a running one.
void RestartMaterialHandling(MaterialHandlingRecord* r)
{
    r->counter = r->direction != 0 ? r->amount : 0;
    r->accumulator = 0;
    r->state = MATERIAL_WAITING;
    r->moved = 0;
}

// An unload counts down, so its progress is the difference: amount 20 with 14 still on board gives
// 6.
int GetMaterialHandledUnits(const MaterialHandlingRecord* r)
{
    return r->direction != 0 ? int(r->amount) - int(r->counter) : int(r->counter);
}

int GetMaterialMoved(const MaterialHandlingRecord* r) { return r->moved; }

// Direction and cargo keep their old values, so a reused record needs InitMaterialHandling to set
// them.
void ClearMaterialHandling(MaterialHandlingRecord* r)
{
    r->state = 0;
    r->amount = 0;
    r->counter = 0;
    r->moved = 0;
    r->duration = 0;
    r->accumulator = 0;
    r->x = r->y = r->layer = 0;
    r->reserved[0] = r->reserved[1] = 0;
}

void SetMaterialHandlingState(MaterialHandlingRecord* r, uint16_t state) { r->state = state; }

// A record left finished or stopped stays idle after this until its state is changed. Amounts are
// stored in 16 bits and coordinates in signed 16 bits.
void InitMaterialHandling(MaterialHandlingRecord* r, int direction, int amount, int cargo, int x, int y, int layer,
                          int duration)
{
    r->direction = uint16_t(direction);
    r->amount = uint16_t(amount);
    r->counter = direction != 0 ? uint16_t(amount) : 0;
    r->cargo = uint16_t(cargo);
    r->moved = 0;
    r->duration = duration;
    r->accumulator = 0;
    r->x = int16_t(x);
    r->y = int16_t(y);
    r->layer = int16_t(layer);
}

BOOL WriteMaterialHandling(const MaterialHandlingRecord* r, CFile& file)
{
    return file.Write(r, sizeof *r) ? TRUE : FALSE;
}

BOOL ReadMaterialHandling(MaterialHandlingRecord* r, CFile& file)
{
    // Reading into a local first leaves the caller's record unchanged on a short read.
    MaterialHandlingRecord read{};
    if (file.Read(&read, sizeof read) != sizeof read) return FALSE;
    *r = read;
    return TRUE;
}

int CountMaterialAlongLine(int mode, int cap, int x, int y, int layer, int radius)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells) return 0;
    if (cap == 0) cap = 1000;
    const int accepted = AcceptedPiles(mode, true);
    const int layers[3] = {layer, layer + 1, layer - 1};
    int sum = 0;
    for (int l : layers) {
        if (!OnLevel(l)) continue;
        for (int ring = 0; ring < radius; ++ring) {
            const bool more = WalkRing(x, y, ring, [&](int cx, int cy) {
                if (!OnMap(cx, cy)) return true;
                const BYTE* cell = map->Cell(l, cx, cy);
                if (GetPileKind(cell) & accepted) sum += GetPileAmount(cell);
                // Stops the search as soon as the cap is reached. The last pile may overshoot it,
                // which the min on return takes off: with cap 10, two piles of 8 sum to 16 and 10
                // is returned.
                return sum < cap;
            });
            if (!more) return std::min(sum, cap);
        }
    }
    return std::min(sum, cap);
}

BOOL HasMaterialForPiece(int mode, int cells, int x, int y, int layer, int radius)
{
    // A cap of 0 would count up to 1000: a piece of no cells is no piece.
    if (cells <= 0 || cells > CELLMAP_SIZE * CELLMAP_SIZE)
        return FALSE;
    // The need also serves as the cap, so the search ends once there is enough. A piece of 4 cells
    // needs 64 units, the content of 8 full piles.
    const int need = cells * MATERIAL_UNITS_PER_CELL;
    return CountMaterialAlongLine(mode, need, x, y, layer, radius) >= need ? TRUE : FALSE;
}

BOOL FindDeliveryRoads(const MaterialHandlingRecord* r, int pileX, int pileY, DeliveryRoads* roads)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !roads || !OnMap(r->x, r->y) || !OnMap(pileX, pileY)) return FALSE;
    // The site's centre: the middle of the piece at the record's cell.
    int sx = r->x, sy = r->y;
    const int ground = GetLandGroundLevel(r->x, r->y);
    const BYTE* site = map->Cell(ground, r->x, r->y);
    if (g_PieceTypeTable && site[0] != CELL_EMPTY) {
        const int w = GetPieceSizeX(g_PieceTypeTable, site[0], site[1], site[2]);
        const int h = GetPieceSizeY(g_PieceTypeTable, site[0], site[1], site[2]);
        // The piece extends from its head cell towards smaller x and y, so the centre is found by
        // subtracting: width 4 gives x - 1, width 1 gives x. If that falls off the map, the head
        // cell is used.
        const int cx = r->x - (w - 1) / 2, cy = r->y - (h - 1) / 2;
        if (OnMap(cx, cy)) {
            sx = cx;
            sy = cy;
        }
    }
    DeliveryRoads found{};
    if (!FindNearbyRoad(map, pileX, pileY, &found.fromX, &found.fromY)) return FALSE;
    if (!FindNearbyRoad(map, sx, sy, &found.toX, &found.toY)) return FALSE;
    // The check by the road traffic is optional; without that hook the two road cells found are
    // accepted as they are.
    const CellObjectMirrors& m = GetCellObjectMirrors();
    if (m.roadTrafficClass && (m.roadTrafficClass(found.fromX, found.fromY) <= -1 ||
                               m.roadTrafficClass(found.toX, found.toY) <= -1))
        return FALSE;
    *roads = found;
    return TRUE;
}

void DispatchDeliveryVehicles(const MaterialHandlingRecord* r, int pileX, int pileY, int units)
{
    const CellObjectMirrors& m = GetCellObjectMirrors();
    DeliveryRoads roads{};
    if (!m.spawnDeliveryVehicles || !FindDeliveryRoads(r, pileX, pileY, &roads)) return;
    m.spawnDeliveryVehicles(roads.fromX, roads.fromY, roads.toX, roads.toY, units, 4);
}

// The block covers w by h cells from its head towards smaller x and y. Bad arguments or a missing
// map or table return 2 in both modes; a placement returns 1.
int PlaceYardPileBlock(int layer, int test, int yardSubtype, int orientation, int x, int y)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !g_PieceTypeTable || yardSubtype < 13 || yardSubtype > 15 || !OnLevel(layer))
        return 2;
    const int w = std::max(1, GetPieceSizeX(g_PieceTypeTable, CELL_MATERIAL_YARD, yardSubtype, orientation));
    const int h = std::max(1, GetPieceSizeY(g_PieceTypeTable, CELL_MATERIAL_YARD, yardSubtype, orientation));
    if (test) {
        int result = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int t = CanPlaceCellObject(map, CELL_MATERIAL_YARD, 0, orientation, x - c, y - r, layer, 0);
                if (t == 2) return 2;
                // An obstruction is only remembered, since a later cell may still refuse the whole
                // block with 2.
                if (t == 1) result = 1;
            }
        return result;
    }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (!OnMap(x - c, y - r)) continue;
            // The cells are placed with 0 instead of yardSubtype, because a yard cell's subtype is
            // its unit count: the block starts empty.
            PlaceCellObject(map, CELL_MATERIAL_YARD, 0, orientation, x - c, y - r, layer, c, r);
        }
    // Written after the loop, since the loop places the head cell too.
    if (OnMap(x, y)) map->Cell(layer, x, y)[3] = BYTE(kYardBlockHeadBits[yardSubtype - 13]);
    return 1;
}
