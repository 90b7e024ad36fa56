// The map-edge lines: their trains (entering, crossing and leaving the map,
// drawn with render slots 60..73) and their daily construction.
#include "sim/edge_lines.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "platform/rand.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_model_table.h"
#include "sim/train_speed_table.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/overview_map.h"
#include "world/piece_type_table.h"

// One record per line. ExtendLines counts days down on each day that really added track, and
// stamps the date when it reaches 0.
EdgeLineConstruction g_EdgeLineConstruction[EDGE_LINES] = {};

namespace {

constexpr int U = TRAIN_UNITS_PER_CELL;
constexpr int kMapUnits = EDGE_LINE_CELLS * U;  // 8,192
constexpr int kPillarSpacing = 5;
// Track parts of a line's two cells, pillar heads and pillar shafts.
constexpr int kTrackPart[2] = {0, 1};
constexpr int kPillarHead[2] = {2, 3};
constexpr int kPillarShaft[2] = {4, 5};

bool OnMap(int x, int y) { return x >= 0 && x < EDGE_LINE_CELLS && y >= 0 && y < EDGE_LINE_CELLS; }
int LineCode(int line) { return line == 0 ? CELL_BULLET_TRAIN : CELL_MAGLEV; }
bool IsTrackCode(int code)
{
    return code == CELL_STATION || code == CELL_RAIL || code == CELL_BULLET_TRAIN || code == CELL_MAGLEV;
}

// Positions outside the map or its levels read as empty, so loops over levels need no range test.
// Empty therefore does not prove that a cell exists, which is why IsCellFree tests the map bounds
// itself.
int ResolvedCode(int x, int y, int layer)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !OnMap(x, y) || layer < 0 || layer >= CELLMAP_LEVELS)
        return CELL_EMPTY;
    return ResolveCellType(layer, x, y, map);
}

void RefreshLandAround(int x, int y)
{
    // The 4 x 4 cells from (x - 1, y - 1), kept on the map.
    ClampGridRect(x - 1, y - 1, 4, 4);
}

// The cruising step time of an edge train's type; at least 1.
int64_t EdgeStepTime(int renderSlot)
{
    const int index = EdgeTrainTypeId(renderSlot);
    int64_t s = 0;
    if (g_TrainSpeedTable && g_TrainSpeedTable->m_pRecords && index >= 0 && index < g_TrainSpeedTable->m_iCount)
        s = int32_t(g_TrainSpeedTable->m_pRecords[index].m_llStepTime & 0xFFFFFFFF);
    // Update subtracts this value in its movement loop, so a zero would never let that loop end.
    return s > 0 ? s : 1;
}

}  // namespace

int EdgeTrainCars(int renderSlot)
{
    return renderSlot >= TRAIN_SLOTS && renderSlot < TRAIN_RENDER_SLOTS ? g_EdgeTrainCars[renderSlot - TRAIN_SLOTS] : 0;
}

int EdgeTrainTypeId(int renderSlot)
{
    // The type list counts from 1. Taking 1 off turns an entry of 0 into -1, the same answer as
    // for a slot that is no edge slot.
    return renderSlot >= TRAIN_SLOTS && renderSlot < TRAIN_RENDER_SLOTS ? g_EdgeTrainTypes[renderSlot - TRAIN_SLOTS] - 1
                                                                        : -1;
}

// Gives the car count of the train that uses the render slot, or the full TRAIN_RENDER_CARS when
// none does. Unused places hold slot -1, so asking for -1 would match one of them.
int FindInKeyTable2x2x2(const CEdgeLines* lines, int renderSlot)
{
    if (!lines)
        return TRAIN_RENDER_CARS;
    for (const EdgeLineRecord& l : lines->m_Lines)
        for (int d = 0; d < 2; ++d)
            for (int e = 0; e < 2; ++e)
                if (l.m_aiSlot[d][e] == renderSlot)
                    return l.m_aiCars[d][e];
    return TRAIN_RENDER_CARS;
}

void CEdgeLines::Init()
{
    // Clearing the raw bytes works only while the class has no virtual functions and no members
    // with constructors of their own. It also sets the progress to 0, which ExtendLines takes as
    // not being built.
    std::memset(this, 0, sizeof *this);
    for (EdgeLineRecord& l : m_Lines)
        for (int d = 0; d < 2; ++d)
            for (int e = 0; e < 2; ++e) {
                l.m_aiSlot[d][e] = -1;
                l.m_aiTimer[d][e] = EDGE_FIRST_TIMER_MS + Rand() % 4;
            }
    for (int s = TRAIN_SLOTS; s < TRAIN_RENDER_SLOTS; ++s) {
        if (g_TrainManager)
            g_TrainManager->ClearRenderSlot(s);
        const int type = EdgeTrainTypeId(s);
        const TrainTypeRecord* record = FindTrainTypeRecord(type);
        if (g_TrainModelTable)
            g_TrainModelTable->LoadRow(s, type, record ? record->m_iMaxCars : -1);
    }
}

// Frees the slots and model rows but leaves the line records alone: they still name their slots
// until Init resets them.
void CEdgeLines::ReleaseTrains()
{
    for (int s = TRAIN_SLOTS; s < TRAIN_RENDER_SLOTS; ++s) {
        if (g_TrainManager)
            g_TrainManager->ClearRenderSlot(s);
        if (g_TrainModelTable)
            g_TrainModelTable->FreeRow(s);
    }
}

// Puts a train just outside the map and claims a render slot for it. A place that already has a
// train is left as it is, so a repeated call does no harm.
void CEdgeLines::PlaceTrain(int line, int d, int second)
{
    if (line < 0 || line >= EDGE_LINES || d < 0 || d > 1 || second < 0 || second > 1)
        return;
    EdgeLineRecord& l = m_Lines[line];
    if (l.m_aiSlot[d][second] >= TRAIN_SLOTS)
        return;
    int slot;
    if (line == 1) {
        slot = 72 + d;
    } else {
        // The bullet-train line draws one of slots 60 to 71, while the maglev line has 72 and 73,
        // one per direction. If the opposite train holds the drawn slot the next one is taken, and
        // 71 wraps round to 60.
        slot = TRAIN_SLOTS + Rand() % 12;
        if (slot == l.m_aiSlot[1 - d][second])
            slot = slot + 1 >= 72 ? TRAIN_SLOTS : slot + 1;
    }
    if (g_TrainManager)
        g_TrainManager->ClearRenderSlot(slot);
    const int cars = EdgeTrainCars(slot);
    l.m_aiCars[d][second] = cars;
    l.m_asActive[d][second] = 1;
    l.m_aiSlot[d][second] = slot;
    if (l.m_iOrientation == 0) {
        l.m_aiX[d][second] = (l.m_iFixed + d) * U + 16;
        // Cars are spaced one cell apart from car 0 towards higher y. With 8 cars, a direction-1
        // train starts at cell -8, so its leading car 7 waits at cell -1, just off the map.
        l.m_aiY[d][second] = d == 0 ? (255 + cars) * U : -cars * U;
    } else {
        l.m_aiY[d][second] = (l.m_iFixed + d) * U + 16;
        l.m_aiX[d][second] = d == 0 ? -U : (cars + 255) * U;
    }
    if (g_TrainModelTable)
        g_TrainModelTable->SetAlternateSet(slot, d == 1 ? 1 : 0);
    if (g_TrainManager)
        for (int c = 0; c < TRAIN_RENDER_CARS; ++c)
            g_TrainManager->m_byImageState[slot][c] = 1;
}

void CEdgeLines::RemoveTrain(int line, int d, int second)
{
    if (line < 0 || line >= EDGE_LINES || d < 0 || d > 1 || second < 0 || second > 1)
        return;
    EdgeLineRecord& l = m_Lines[line];
    const int slot = l.m_aiSlot[d][second];
    if (g_TrainManager && slot >= TRAIN_SLOTS && slot < TRAIN_RENDER_SLOTS) {
        for (int c = 0; c < TRAIN_RENDER_CARS; ++c)
            g_TrainManager->RemoveCarNodes(slot, c);
        g_TrainManager->ClearRenderSlot(slot);
    }
    // The slot value is what tells Update to start counting again. The timer needs no reset:
    // Update reloaded it when it placed the train, and it stood still during the run.
    l.m_aiSlot[d][second] = -1;
    l.m_asActive[d][second] = 0;
    l.m_aiCars[d][second] = 0;
}

// Either counts down to a new train or moves the running one, for each direction of an open line.
// A train placed here starts to move on the next call.
void CEdgeLines::Update()
{
    const int32_t step = int32_t(g_nGameStepMs & 0xFFFFFFFF);
    for (int line = 0; line < EDGE_LINES; ++line) {
        EdgeLineRecord& l = m_Lines[line];
        if (l.m_iProgress != EDGE_LINE_OPEN)
            continue;
        for (int d = 0; d < 2; ++d) {
            if (l.m_aiSlot[d][0] < TRAIN_SLOTS) {
                l.m_aiTimer[d][0] -= step;
                if (l.m_aiTimer[d][0] <= 0) {
                    l.m_aiTimer[d][0] = EDGE_NEXT_TIMER_MS + Rand() % 4;
                    PlaceTrain(line, d, 0);
                }
                continue;
            }
            const int slot = l.m_aiSlot[d][0];
            const int cars = l.m_aiCars[d][0];
            const int64_t s = EdgeStepTime(slot);
            int32_t& x = l.m_aiX[d][0];
            int32_t& y = l.m_aiY[d][0];
            bool left = false;
            // Each pass moves one unit and uses up s. A step of 50 with s = 20 runs with b = 50,
            // 30 and 10, so three units; the remainder is not carried over.
            for (int64_t b = step; b > 0 && !left; b -= s) {
                if (l.m_iOrientation == 0) {
                    y += d == 0 ? -1 : 1;
                    // The train has left only when its last car is outside. With 8 cars heading
                    // towards lower y, that is y = -256, where car 7 stands at -32.
                    left = d == 0 ? y <= -cars * U : y >= kMapUnits;
                } else {
                    x += d == 0 ? 1 : -1;
                    left = d == 0 ? x >= (cars + EDGE_LINE_CELLS) * U : x <= -U;
                }
            }
            if (left) {
                RemoveTrain(line, d, 0);
                continue;
            }
            if (!g_TrainManager)
                continue;
            const int height = EdgeLineLayer(line) * U;
            for (int c = 0; c < cars && c < TRAIN_RENDER_CARS; ++c) {
                // Every car is taken out before the range test, so one that has crossed the edge
                // disappears, and a train enters and leaves car by car.
                g_TrainManager->RemoveCarNodes(slot, c);
                const int cx = l.m_iOrientation == 0 ? x : x - U * c;
                const int cy = l.m_iOrientation == 0 ? y + U * c : y;
                // The position is the car's centre, so half a cell, 16 units, is kept from either
                // edge.
                if (cx >= 16 && cx <= kMapUnits - 17 && cy >= 16 && cy <= kMapUnits - 17)
                    g_TrainManager->PlaceEdgeCar(g_TrainManager->m_pCarScreen, slot, c, cx, cy, height,
                                                 l.m_iOrientation);
            }
        }
    }
}

void CEdgeLines::GetEndCell(int end, int line, int direction, int* x, int* y, int* layer) const
{
    if (line < 0 || line >= EDGE_LINES || direction < 0 || direction > 1)
        return;
    const EdgeLineRecord& l = m_Lines[line];
    int cx = l.m_aiX[direction][0] / U, cy = l.m_aiY[direction][0] / U;
    // Car 0 is the head of a direction-0 train; a direction-1 train runs
    // with its far car in front.
    const bool farCar = (direction == 1) != (end == 1);
    // End 0 is the front and end 1 the rear. For direction 1 on a line along y, 8 cars with car 0
    // at cell 100 put the front at cell 107. Invalid lines or directions return earlier and leave
    // the outputs unchanged.
    if (farCar) {
        const int back = l.m_aiCars[direction][0] - 1;
        if (l.m_iOrientation == 0)
            cy += back;
        else
            cx -= back;
    }
    if (x)
        *x = cx;
    if (y)
        *y = cy;
    if (layer)
        *layer = EdgeLineLayer(line);
}

int CEdgeLines::IsCellFree(int line, int x, int y) const
{
    if (line < 0 || line >= EDGE_LINES || !OnMap(x, y))
        return 0;
    const int layer = EdgeLineLayer(line);
    // The ground must lie at least two levels below the track.
    if (GetLandGroundLevel(x, y) > layer - 2)
        return 0;
    // Only stations and rails stop a line. Other objects count as free here, and LayTrack deals
    // with those that stand too high.
    const int code = ResolvedCode(x, y, layer);
    return code != CELL_STATION && code != CELL_RAIL ? 1 : 0;
}

// Tests both rows of the line, a and a + 1, over the full length of the map; one blocked cell is
// enough to refuse it.
int CEdgeLines::IsLineFree(int a, int alongX, int line) const
{
    for (int k = 0; k < EDGE_LINE_CELLS; ++k)
        for (int j = 0; j < 2; ++j) {
            const int x = alongX ? k : a + j, y = alongX ? a + j : k;
            if (!IsCellFree(line, x, y))
                return 0;
        }
    return 1;
}

// Builds one step of the line: the cell (x, y) and its neighbour across the track. The order
// matters, as a crossing maglev must be gone before the bullet-train track takes its layer.
void CEdgeLines::LayTrack(int line, int x, int y, int alongX)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || line < 0 || line >= EDGE_LINES)
        return;
    const int layer = EdgeLineLayer(line);
    const int cells[2][2] = {{x, y}, {alongX ? x : x + 1, alongX ? y + 1 : y}};
    if (line == 0) {
        // A maglev crossing the bullet-train line gives way, down to the ground.
        for (const auto& c : cells) {
            if (!OnMap(c[0], c[1]) || ResolvedCode(c[0], c[1], layer) != CELL_MAGLEV)
                continue;
            // Starts at the ground so that the maglev's pillars go along with its track.
            for (int l = GetLandGroundLevel(c[0], c[1]); l <= layer; ++l)
                if (ResolvedCode(c[0], c[1], l) != CELL_EMPTY)
                    RemoveCellObject(map, c[0], c[1], l, 1);
        }
    }
    const int orientation = m_Lines[line].m_iOrientation != 0 ? 1 : 0;
    for (int j = 0; j < 2; ++j)
        if (OnMap(cells[j][0], cells[j][1]))
            PlaceCellObject(map, LineCode(line), kTrackPart[j], orientation, cells[j][0], cells[j][1], layer, 0, 0);
    const int along = alongX ? x : y;
    if (along % kPillarSpacing == 0) {
        bool blocked = false;
        // Track at any level under either cell cancels the pillars of both, so the line simply
        // spans whatever runs below.
        for (const auto& c : cells)
            for (int l = GetLandGroundLevel(c[0], c[1]); l <= 4 + line && !blocked; ++l)
                blocked = IsTrackCode(ResolvedCode(c[0], c[1], l));
        if (blocked)
            return;
        for (int j = 0; j < 2; ++j) {
            const int cx = cells[j][0], cy = cells[j][1];
            if (!OnMap(cx, cy))
                continue;
            for (int l = GetLandGroundLevel(cx, cy); l <= 3 + line; ++l)
                PlaceCellObject(map, LineCode(line), kPillarShaft[j], orientation, cx, cy, l, 0, 0);
            PlaceCellObject(map, LineCode(line), kPillarHead[j], orientation, cx, cy, 4 + line, 0, 0);
        }
        return;
    }
    for (const auto& c : cells) {
        if (!OnMap(c[0], c[1]))
            continue;
        const int ground = GetLandGroundLevel(c[0], c[1]);
        const int code = ResolvedCode(c[0], c[1], ground);
        if (code == CELL_EMPTY || code == CELL_STATION || code == CELL_RAIL)
            continue;
        const int subtype = ResolveCellSubtype(ground, c[0], c[1], map);
        const int height = g_PieceTypeTable ? GetPieceHeightClass(g_PieceTypeTable, code, subtype) : 1;
        // The left side is the topmost level the object fills: ground 1 and height 4 reach level
        // 4. It is removed only if that touches the track's layer, so low buildings remain under
        // the line.
        if (ground + height - 1 >= layer)
            RemoveCellObject(map, c[0], c[1], ground, 1);
    }
}

// Adds one step at each end per call, so the two halves grow towards the middle: progress 1 lays
// cells 0 and 255, progress 2 lays 1 and 254.
void CEdgeLines::ExtendLines()
{
    for (int line = 0; line < EDGE_LINES; ++line) {
        EdgeLineRecord& l = m_Lines[line];
        const int p = l.m_iProgress;
        if (p < 1 || p > EDGE_LINE_BUILD_STEPS)
            continue;
        const bool alongX = l.m_iOrientation != 0;
        const int near = p - 1, far = EDGE_LINE_CELLS - p;
        const int nx = alongX ? near : l.m_iFixed, ny = alongX ? l.m_iFixed : near;
        const int fx = alongX ? far : l.m_iFixed, fy = alongX ? l.m_iFixed : far;
        // Both ends must be free or neither is built. Progress and the day count then stay as they
        // are, and the same step is tried again on the next call.
        if (!IsCellFree(line, nx, ny) || !IsCellFree(line, fx, fy))
            continue;
        LayTrack(line, nx, ny, alongX);
        RefreshLandAround(nx, ny);
        LayTrack(line, fx, fy, alongX);
        RefreshLandAround(fx, fy);
        if (p + 1 > EDGE_LINE_BUILD_STEPS) {
            l.m_iProgress = EDGE_LINE_OPEN;
            // The first trains start at once instead of waiting for their timers, which still hold
            // the value from Init and run after these trains have left.
            PlaceTrain(line, 1, 0);
            PlaceTrain(line, 0, 0);
        } else {
            l.m_iProgress = p + 1;
        }
        EdgeLineConstruction& rec = g_EdgeLineConstruction[line];
        // A count already at 0 is skipped, so a finished record keeps its date and does not go
        // negative.
        if (rec.days > 0 && --rec.days == 0) {
            rec.year = g_Calendar.year;
            rec.month = g_Calendar.month;
            rec.day = g_Calendar.day;
            rec.state = EDGE_CONSTRUCTION_DONE;
        }
    }
}
