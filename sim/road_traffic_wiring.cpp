// Connects the road traffic (g_RoadTraffic) to the world around it: the
// cell placement's road mirror, the material handling's delivery trucks,
// the map drawer's road cells and the hourly junction phase change.
#include "sim/road_traffic_wiring.h"

#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/piece_draw.h"
#include "sim/road_traffic.h"
#include "world/cell_placement.h"

namespace {

void SetRoad(int x, int y, int layer, int piece, int orientation)
{
    if (g_RoadTraffic)
        g_RoadTraffic->SetRoadCell(x, y, layer, piece, orientation);
}

void ClearRoad(int x, int y, int layer)
{
    if (g_RoadTraffic)
        g_RoadTraffic->ClearRoadCell(x, y, layer);
}

// The road on the ground at (x, y): 10 a road, 0 a level crossing, -1 none.
int GroundRoadClass(int x, int y)
{
    const RoadCell* cell = g_RoadTraffic ? g_RoadTraffic->GetCell(GetLandGroundLevel(x, y), x, y) : nullptr;
    if (!cell || cell->m_byKind != ROAD_CELL_KIND)
        return -1;
    return cell->m_bCrossing ? 0 : 10;
}

void SpawnTrucks(int fromX, int fromY, int toX, int toY, int count, int trips)
{
    if (!g_RoadTraffic || !IsRoadGridCell(fromX, fromY) || !IsRoadGridCell(toX, toY))
        return;
    const RoadPos from{int16_t(fromX), int16_t(fromY), int16_t(GetLandGroundLevel(fromX, fromY))};
    const RoadPos to{int16_t(toX), int16_t(toY), int16_t(GetLandGroundLevel(toX, toY))};
    g_RoadTraffic->SpawnVehicles(from, to, count, trips);
}

void DrawRoad(int level, int x, int y, float sx, float sy, int crossingPiece, float zoom)
{
    if (g_RoadTraffic)
        g_RoadTraffic->DrawRoadCell(x, y, level, int(sx), int(sy), uint8_t(crossingPiece), zoom);
}

}  // namespace

void ConnectRoadTraffic()
{
    CellObjectMirrors& mirrors = GetCellObjectMirrors();
    mirrors.setRoadCell = &SetRoad;
    mirrors.clearRoadCell = &ClearRoad;
    mirrors.roadTrafficClass = &GroundRoadClass;
    mirrors.spawnDeliveryVehicles = &SpawnTrucks;
    GetPieceDrawServices().drawRoadCell = &DrawRoad;
    GetClockEventHandlers().flipRoadSignals = [] {
        if (g_RoadTraffic)
            g_RoadTraffic->FlipPhases();
    };
}

void DisconnectRoadTraffic()
{
    CellObjectMirrors& mirrors = GetCellObjectMirrors();
    mirrors.setRoadCell = nullptr;
    mirrors.clearRoadCell = nullptr;
    mirrors.roadTrafficClass = nullptr;
    mirrors.spawnDeliveryVehicles = nullptr;
    GetPieceDrawServices().drawRoadCell = nullptr;
    GetClockEventHandlers().flipRoadSignals = nullptr;
}
