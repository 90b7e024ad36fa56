/*
 * Works out which cells a train of a given length would take behind the cursor, and uses that
 * single answer both to place the train and to draw the blinking frame. GetTrainToolCells only
 * reads the map; PlaceTrainTool and DrawTrainToolCursor each call it afresh and give up on its -1,
 * so the frame follows the same track rules as the placement. Placement then writes the slot and
 * its cars into g_TrainManager.
 */
#include "sim/train_tool.h"

#include <algorithm>

#include "core/engine.h"
#include "sim/track_occupancy.h"
#include "sim/train_manager.h"
#include "sim/train_model_table.h"
#include "world/cell_map.h"
#include "world/track_pieces.h"

namespace {

// These axis codes double as headings: the value StraightAxis answers ends up unchanged in
// car.heading.
constexpr int kAlongX = 16, kAlongY = 0;

// The axis of a cell's straight track on the level: kAlongX, kAlongY or -1.
int StraightAxis(CCellMap* map, int x, int y, int layer)
{
    // Cells behind the cursor can run off the map: with the lead car at x = 2, the fourth car asks
    // for x = -1.
    if (x < 0 || x >= CELLMAP_SIZE || y < 0 || y >= CELLMAP_SIZE || layer < 0 || layer >= CELLMAP_LEVELS)
        return -1;
    const BYTE* cell = map->Cell(layer, x, y);
    if (cell[0] != CELL_RAIL)
        return -1;
    // The first of the three bytes that holds a straight code decides, so byte 1 outranks bytes 6
    // and 7.
    for (int p : {int(cell[1]), int(cell[6]), int(cell[7])}) {
        if (p == 32 || p == 42)
            return kAlongX;
        if (p == 37 || p == 47)
            return kAlongY;
    }
    return -1;
}

}  // namespace

int GetTrainToolCells(CCellMap* map, const MapToolState* state, int cars, int cells[][2])
{
    if (!map || !map->m_pCells || !state || !cells || cars < 1 || cars > TRAIN_SLOT_CARS)
        return -1;
    const int x = state->cursor.x, y = state->cursor.y, layer = state->cursor.level;
    const int heading = StraightAxis(map, x, y, layer);
    if (heading < 0)
        return -1;
    // The cells are written as the loop goes, so after a -1 the array may be partly filled and
    // must not be read.
    for (int c = 0; c < cars; ++c) {
        const int cx = heading == kAlongX ? x - c : x, cy = heading == kAlongX ? y : y - c;
        if (StraightAxis(map, cx, cy, layer) != heading || IsTrackCellOccupied(map, cx, cy, layer, 1))
            return -1;
        cells[c][0] = cx;
        cells[c][1] = cy;
    }
    return heading;
}

int PlaceTrainTool(CCellMap* map, const MapToolState* state, int typeId, int cars)
{
    CTrainManager* manager = g_TrainManager;
    int cells[TRAIN_SLOT_CARS][2];
    const int heading = GetTrainToolCells(map, state, cars, cells);
    if (!manager || heading < 0 || typeId < 0 || typeId > 254)
        return -1;
    // A slot is looked for only once the track has passed, and the manager is not written to until
    // both are found.
    int slot = -1;
    for (int s = 0; s < TRAIN_SLOTS && slot < 0; ++s)
        if (!manager->m_byInService[s] && !manager->IsSlotValid(s))
            slot = s;
    if (slot < 0)
        return -1;
    manager->ResetSlot(slot);
    manager->m_byType[slot] = uint8_t(typeId);
    manager->m_byInService[slot] = 1;
    manager->m_byCarsMode[slot] = uint8_t(cars);
    for (int c = 0; c < cars; ++c) {
        TrainCar& car = manager->m_Cars[slot][c];
        car.heading = heading;
        car.SeatOnCell(cells[c][0] * TRAIN_UNITS_PER_CELL + 16, cells[c][1] * TRAIN_UNITS_PER_CELL + 16,
                       state->cursor.level * TRAIN_UNITS_PER_CELL);
    }
    manager->m_byLeadCar[slot] = 0;
    manager->m_byStatus[slot] = TRAIN_RUNNING;
    manager->BuildSpeedRamp(slot);
    if (g_TrainModelTable)
        g_TrainModelTable->LoadRow(slot, typeId, cars);
    return slot;
}

void DrawTrainToolCursor(CCellMap* map, const MapToolState* state, const CursorBlink* blink, int cars)
{
    int cells[TRAIN_SLOT_CARS][2];
    const int heading = GetTrainToolCells(map, state, cars, cells);
    if (heading < 0 || !blink)
        return;
    // Three cars along x give a frame of 3 by 1, along y one of 1 by 3.
    const int columns = heading == kAlongX ? cars : 1, rows = heading == kAlongX ? 1 : cars;
    // The outline's anchor is its largest corner: the lead car's cell.
    MapToolState frame = *state;
    frame.cursor.x = cells[0][0];
    frame.cursor.y = cells[0][1];
    DrawCellRectOutline(&frame, columns, rows, 0xFFFF40, GetCursorBlinkAlpha(blink));
}
