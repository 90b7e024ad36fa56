// Material piles and their handling. Material lies on the map in pile cells
// of factories (code 36, subtypes 3.. hold subtype - 3 units), ports (28,
// subtypes 1.. hold subtype - 1) and material yards (40, subtype units), at
// most 8 units a pile. Freight trains, ships, station development and the
// construction sites of the environment layer move material between piles
// and themselves through one 32-byte record and one step function.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

constexpr int PILE_CAPACITY = 8;
// The square rings round a record's centre that the handling searches for
// piles (radius 0 .. MATERIAL_RINGS - 1).
constexpr int MATERIAL_RINGS = 16;

enum MaterialState : uint16_t {
    MATERIAL_WAITING = 0,
    MATERIAL_RUNNING = 1,
    MATERIAL_STOPPED = 64,
    MATERIAL_FINISHED = 128,
};

// Cargo kinds: which piles a load takes from and an unload puts into.
enum MaterialCargo : uint16_t {
    CARGO_GENERAL = 0,   // takes from factory, port and yard piles; puts into yard piles
    CARGO_PORT = 1,      // port piles both ways
    CARGO_BUILDING = 2,  // and above: takes from yard piles; puts nowhere
};

// Stored in the environment layer's save section: the layout is a format.
#pragma pack(push, 1)
struct MaterialHandlingRecord {
    uint16_t state;      // MaterialState
    uint16_t direction;  // 0 take from piles (load), other put into piles (unload)
    uint16_t amount;     // load target, or the load to deliver
    uint16_t counter;    // units taken so far (load) or still on board (unload)
    uint16_t cargo;      // MaterialCargo
    uint16_t moved;      // units moved in the current step
    int32_t duration;    // game ms per unit; 0 = no timing
    int64_t accumulator; // game ms
    int16_t x, y, layer; // centre cell
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(MaterialHandlingRecord) == 32);

// Pile kinds of a cell (bit flags); 0 for a cell that is no pile.
constexpr int PILE_FACTORY = 1;
constexpr int PILE_PORT = 2;
constexpr int PILE_YARD = 4;
int GetPileKind(const BYTE* cell);
// Units in a pile cell (0 for no pile), and the subtype that stores `units`.
int GetPileAmount(const BYTE* cell);
void SetPileAmount(BYTE* cell, int units);

// One step with the game-time step of this frame; returns the state.
uint16_t StepMaterialHandling(MaterialHandlingRecord* r);
uint16_t StepMaterialHandlingBy(MaterialHandlingRecord* r, int64_t step);
// Starts a train's load or unload: running, no timing, an unload delivers
// what is on board; then one step.
void StartMaterialHandling(MaterialHandlingRecord* r);
// The next round of the same delivery.
void RestartMaterialHandling(MaterialHandlingRecord* r);
int GetMaterialHandledUnits(const MaterialHandlingRecord* r);
int GetMaterialMoved(const MaterialHandlingRecord* r);
void ClearMaterialHandling(MaterialHandlingRecord* r);
void SetMaterialHandlingState(MaterialHandlingRecord* r, uint16_t state);
// Fills the record (the state is left as it was).
void InitMaterialHandling(MaterialHandlingRecord* r, int direction, int amount, int cargo, int x, int y, int layer,
                          int duration);
// The record's 32-byte file form; FALSE on a short read or write.
class CFile;
BOOL WriteMaterialHandling(const MaterialHandlingRecord* r, CFile& file);
BOOL ReadMaterialHandling(MaterialHandlingRecord* r, CFile& file);

// Units in the acceptable piles (mode as the load column of the cargo
// kinds) in the square rings of radius 0 .. radius - 1 around (x, y), on the
// layers layer, layer + 1, layer - 1, summed up to `cap` (0 means 1000).
int CountMaterialAlongLine(int mode, int cap, int x, int y, int layer, int radius);
// Whether those piles hold what a piece of `cells` cells needs to be built,
// MATERIAL_UNITS_PER_CELL units a cell; FALSE for a piece of no cells.
constexpr int MATERIAL_UNITS_PER_CELL = 16;
BOOL HasMaterialForPiece(int mode, int cells, int x, int y, int layer, int radius);

// The road ends of a delivery from the pile at (pileX, pileY) to the
// construction site of the record: for the pile and for the site's centre
// the nearest road cell (or level crossing) among the first ones within 10
// cells straight in the four directions; both must be roads of the road
// traffic. FALSE (the outputs unchanged) when either end has none.
struct DeliveryRoads {
    int fromX, fromY;  // beside the pile
    int toX, toY;      // beside the site
};
BOOL FindDeliveryRoads(const MaterialHandlingRecord* r, int pileX, int pileY, DeliveryRoads* roads);
// Sends `units` delivery vehicles by road from the pile at (pileX, pileY)
// to the construction site of the record (through the cell-placement
// mirror; nothing when FindDeliveryRoads finds no road ends).
void DispatchDeliveryVehicles(const MaterialHandlingRecord* r, int pileX, int pileY, int units);

// A block of yard piles of subtype 13..15 whose head is (x, y): with the
// test flag the placement test of every cell (2 refused, 1 something in the
// way, 0 free); without it the yard cells are written.
int PlaceYardPileBlock(int layer, int test, int yardSubtype, int orientation, int x, int y);
