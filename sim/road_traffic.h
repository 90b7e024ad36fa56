// Road traffic: the manager of the cars and delivery trucks that drive the
// city's roads. It owns a traffic mirror of every road cell of the world
// (16 layers x 256 x 256 `RoadCell`), the list of level crossings, the two
// fixed vehicle pools (768 station cars, 256 delivery trucks), the list of
// active vehicles and the scratch map of the truck route search, and steps
// the vehicles in quanta of 180,000 game milliseconds.
//
// Directions and sides: 0 north (y - 1), 1 east (x + 1), 2 south (y + 1),
// 3 west (x - 1). A vehicle's heading is its direction of travel; it enters
// a cell by the side heading + 2 (mod 4). Traffic keeps to the left, so a
// left turn is the tight one and a right turn crosses the oncoming lane.
//
// World creation makes the manager (g_RoadTraffic) and its release frees
// it; the cell placement keeps the mirror in step, the frame tick steps it,
// the hourly tick flips the junction phases, the map drawer draws it cell by
// cell and the save code stores it in section 18. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"
#include "sim/road_cells.h"

struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct RoadLink;
class CRoadVehicle;
class CStationCar;
class CDeliveryVehicle;

constexpr int ROAD_LAYERS = 16;
constexpr int ROAD_GRID = 256;
constexpr int ROAD_BLOCKS = 8;  // 32 x 32 cells a block
constexpr int ROAD_ACTIVE_MAX = 1024;
constexpr int ROAD_STATION_CARS = 768;
constexpr int ROAD_DELIVERY_VEHICLES = 256;
constexpr uint32_t ROAD_STEP_MS = 180000;
constexpr uint32_t ROAD_STEPS_PER_FRAME_MAX = 64;
constexpr uint8_t ROAD_CELL_KIND = 9;
constexpr uint8_t ROAD_CROSSING_OPEN = 52;
constexpr int ROAD_ROUTE_LIMIT = 128;
constexpr int ROAD_STATION_CAR_CELLS = 32;
constexpr int ROAD_TEXTURE_COUNT = 7;
constexpr int32_t ROAD_SAVE_VERSION = 2;
constexpr int ROAD_SAVE_HEADER = 16;

enum RoadDirection : int { ROAD_NORTH = 0, ROAD_EAST = 1, ROAD_SOUTH = 2, ROAD_WEST = 3 };

// One cell of the traffic mirror. The link list holds the vehicles in the
// cell (one link per vehicle part), in arrival order.
struct RoadCell {
    uint8_t m_byKind;           // ROAD_CELL_KIND, 0 for none
    uint8_t m_byShape;          // RoadShape
    uint8_t m_byOrient;         // 0..3
    uint8_t m_bCrossing;        // 1 on a level crossing
    uint8_t m_byCrossingState;  // ROAD_CROSSING_OPEN while open
    uint32_t m_uCount;          // links in the list
    RoadLink* m_pHead;
    RoadLink* m_pTail;
    int16_t m_sX, m_sY, m_sLayer;
};

// A cell position; also one step of a truck's route.
struct RoadPos {
    int16_t x, y, layer;
    bool operator==(const RoadPos&) const = default;
};

// Offsets of the four directions.
constexpr int kRoadDx[4] = {0, 1, 0, -1};
constexpr int kRoadDy[4] = {-1, 0, 1, 0};

inline bool IsRoadJunction(int shape) { return shape == ROAD_T_JUNCTION || shape == ROAD_CROSSROADS; }
inline bool IsRoadGridCell(int x, int y) { return x >= 0 && x < ROAD_GRID && y >= 0 && y < ROAD_GRID; }

// What road traffic asks of objects above it. The station-area development
// fills `getStationCarCells` with up to `max` road positions near the
// station whose hour it is and answers how many it gave.
struct RoadTrafficHooks {
    int (*getStationCarCells)(RoadPos* out, int max) = nullptr;
};
RoadTrafficHooks& GetRoadTrafficHooks();

class CRoadTraffic {
public:
    CRoadTraffic();
    ~CRoadTraffic();
    CRoadTraffic(const CRoadTraffic&) = delete;
    CRoadTraffic& operator=(const CRoadTraffic&) = delete;

    // Set-up and tear-down: lists, grid, route map, the two pools, the
    // textures and the junction phases (north and south green).
    void Init();
    void Release();

    // One frame with the game-time step (only its low 32 bits count).
    void Step(int64_t gameStepMs);
    // Inverts the four junction phase flags (the hourly tick).
    void FlipPhases();

    // The cell mirror, kept in step by the cell placement: piece codes
    // 52..54 are level crossings, any other code is the road shape.
    void SetRoadCell(int x, int y, int layer, int piece, int orientation);
    void ClearRoadCell(int x, int y, int layer);
    // Rebuilds the mirror from the world's cell map; every vehicle leaves.
    void RebuildRoadCells();

    // Delivery trucks from one road cell to another, each making `trips`
    // round trips; answers how many started.
    int SpawnVehicles(RoadPos from, RoadPos to, int count, int trips);
    // Station cars on straight roads near the station whose hour it is.
    void SpawnStationCars(uint32_t value);

    // Drawing (road_traffic_draw.cpp): the vehicles and junction light of a
    // road cell at screen point (sx, sy), zoom 1.0 at normal size.
    void DrawRoadCell(int x, int y, int layer, int sx, int sy, uint8_t crossingState, float zoom);
    int16_t ChooseSprite(const RoadCell* cell, const RoadLink* link) const;
    void DrawVehicleSprite(int sprite, int sheet, int sx, int sy, float zoom);
    void DrawJunctionLight(const RoadCell* cell, int sx, int sy, float zoom);

    // The cell at (layer, x, y); null outside the grid.
    RoadCell* GetCell(int layer, int x, int y);
    const RoadCell* GetCell(int layer, int x, int y) const;
    // The open-side table's value for the cell; 0 outside the grid or on a
    // cell that is not a road cell.
    int CanEnterCell(int layer, int x, int y, int side) const;
    // Adds delta to the vehicle count of the 32 x 32 block of (x, y),
    // clamped at 0; the new count, or -1 off the map.
    int AdjustBlockCount(int x, int y, int delta);
    int GetBlockCount(int x, int y) const;
    // The last idle vehicle of the station-car pool (kind 0) or the
    // delivery pool (other kinds); null when none is idle.
    CRoadVehicle* TakeIdleVehicle(int kind);

    // Route search of the trucks (delivery_trucks.cpp): a shortest road
    // route between two road cells of one layer, at most `limit` steps
    // deep (negative: no limit), written to `route` from `from` to `to`.
    int FindRoute(RoadPos from, RoadPos to, std::vector<RoadPos>& route, int limit);
    // 1 started, 0 not now, -1 never.
    int StartOnRoute(CDeliveryVehicle* truck, int outbound);

    // The active list.
    void AddActive(CRoadVehicle* vehicle);
    void RemoveActive(CRoadVehicle* vehicle);
    size_t ActiveCount() const { return m_Active.size(); }
    CRoadVehicle* ActiveAt(size_t i) const { return m_Active[i]; }

    // Save section 18.
    int64_t GetSaveSize() const;
    int SaveSection(BYTE* buffer, size_t size) const;
    int LoadSection(const BYTE* payload, size_t size);

    // Links a vehicle part at the tail of its cell's list, and takes it out.
    void LinkAtTail(RoadLink* link);
    void Unlink(RoadLink* link);

    IDirect3DDevice9* m_pDevice = nullptr;
    RoadCell* m_pCells = nullptr;
    std::vector<RoadCell*> m_Crossings;
    std::vector<CRoadVehicle*> m_Active;
    std::vector<CStationCar*> m_StationCars;
    std::vector<CDeliveryVehicle*> m_DeliveryVehicles;
    uint16_t* m_pRouteMap = nullptr;
    uint32_t m_uStepAccum = 0;
    uint8_t m_abPhase[4] = {1, 0, 1, 0};
    int16_t m_aBlockCount[ROAD_BLOCKS][ROAD_BLOCKS] = {};
    IDirect3DTexture9* m_apTexture[ROAD_TEXTURE_COUNT] = {};

private:
    void FreeVehicles();
    void ZeroBlockCounts();
    void MakeCrossing(RoadCell* cell, int orientation);
    void ClearAllVehicles();
    // The route search's queue (one layer's cells at most), owned.
    RoadPos* m_pRouteQueue = nullptr;
};

// The texture files, in texture order: truck sheets homebound and outbound,
// the two station-car sheets, the truck and car night masks, the junction
// lights.
extern const char* const g_RoadTextureFiles[ROAD_TEXTURE_COUNT];
