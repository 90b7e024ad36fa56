// The ship manager: the two ships of the city (the container ship that calls
// at the ports, the excursion ship that sails in its launch months), the
// ports they know, and the map-object grid that records for every map cell
// whether a ship may sail there and which ships stand on it.
//
// Owned by the engine pointer g_ShipManager (world creation's nineteenth
// step, released with the world). Cells are (x, y), 0..255; a packed cell
// holds x in its low 16 bits and y in its high 16 bits (both signed). Ships
// use layer 2 (the ground level) and layer 3 of the cell map. Game time is
// in milliseconds; ships move in steps of 30,000 ms.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"
#include "world/material_handling.h"

class CMapObject;
struct ShipPathPoint;

constexpr int SHIP_GRID_SIZE = 256;
constexpr int SHIP_GRID_CELLS = SHIP_GRID_SIZE * SHIP_GRID_SIZE;
constexpr uint32_t SHIP_STEP_MS = 30000;
constexpr int SHIP_MAX_STEPS = 64;
constexpr int SHIP_LAYER = 2;
constexpr int SHIP_UPPER_LAYER = 3;

enum ShipKind : int32_t {
    SHIP_KIND_CONTAINER = 0,
    SHIP_KIND_EXCURSION = 1,
    SHIP_KINDS = 2,
};

// Flag bits of a grid cell.
constexpr uint8_t SHIP_CELL_LAND = 0x01;    // not open water
constexpr uint8_t SHIP_CELL_COAST = 0x02;   // a coastline piece stands on the water
constexpr uint8_t SHIP_CELL_LAYER2 = 0x04;  // an object on layer 2
constexpr uint8_t SHIP_CELL_LAYER3 = 0x08;  // an object on layer 3
constexpr uint8_t SHIP_CELL_NEAR = 0x10;    // within one cell of a coastline piece or layer-2 object
// The container ship ignores layer-3 objects and near marks.
constexpr uint8_t SHIP_CONTAINER_MASK = 0xE7;
// Added by a ship's probe when another voyage's ship stands in the cell.
constexpr uint16_t SHIP_PROBE_OTHER_SHIP = 0x20;

// One footprint cell of a ship, linked into the node list of its grid cell.
struct MapObjectNode {
    int16_t m_sX = 0, m_sY = 0;  // the cell it is linked into
    int32_t m_iIndex = 0;        // its index in the footprint table
    MapObjectNode* m_pPrev = nullptr;
    MapObjectNode* m_pNext = nullptr;
    CMapObject* m_pOwner = nullptr;
};

// One cell of the map-object grid.
struct MapObjectCell {
    uint8_t m_byFlags;      // SHIP_CELL_* bits; bits 5..7 stay 0
    uint8_t m_byNodes;      // footprint nodes linked here
    uint8_t m_byNearCount;  // near marks covering the cell, up to 255
    MapObjectNode* m_pHead;
    MapObjectNode* m_pTail;
    int16_t m_sX, m_sY;  // the cell's own coordinates
};

#pragma pack(push, 1)
// A port the container ship calls at; also the save form of section 19.
struct ShipPortRecord {
    int16_t x, y;        // the port's head cell (code 28, subtype 0)
    int32_t id;
    uint8_t direction;   // 0..3, byte 2 of the head cell
    uint8_t cargo;       // 1 the next call unloads here, 0 it loads here
    uint8_t noRoute;     // 1 no approach route was found; the schedule skips it
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(ShipPortRecord) == 12);

// A footprint offset.
struct ShipCellOffset {
    int8_t dx, dy;
};
// Footprints by variant: 0 the 3 x 3 square (also the near-mark
// neighbourhood), 1 the 5 x 5 square; row by row from the top left.
extern const ShipCellOffset g_ShipFootprint3[9];
extern const ShipCellOffset g_ShipFootprint5[25];
const ShipCellOffset* GetShipFootprint(int variant, int* count);

// Set by a ship when it draws in this frame (index = kind); the manager's
// step and the sub-view clear them.
extern int32_t g_abShipDrawn[SHIP_KINDS];

class CShipManager {
public:
    CShipManager();
    virtual ~CShipManager();
    CShipManager(const CShipManager&) = delete;
    CShipManager& operator=(const CShipManager&) = delete;

    // Fresh grids, both ships made idle into their pools, no ports, zero
    // counters and month flags.
    virtual void Reset();
    // Frees the grids, the ships and the port records.
    virtual void Clear();

    // ---- Per frame and per hour ----

    // Game milliseconds of this frame.
    void Step(uint32_t delta);
    // Month 1..12, hour 0..23.
    void HourlySchedule(int month, int hour);
    // The new year's clearing of the launch months.
    void ClearMonthFlags();
    // Every active ship draws its picture for the new view rotation.
    void SetViewRotation(int rotation);

    // ---- Cell hooks of the world ----

    void OnCellObjectAdded(int layer, int x, int y);
    void OnCellObjectRemoved(int layer, int x, int y);
    // After the land of the rectangle changed (cells beyond 255 skipped).
    void RefreshWaterCells(int x, int y, int columns, int rows);

    // ---- Drawing, picking, camera ----

    void DrawCellObjects(int x, int y, float zoom);
    // Screen point; 1 and the ship followed when an active ship is hit.
    int PickAt(int x, int y);
    void ClearFollowFlags();
    CMapObject* GetActiveShip(int index) const;
    // 1 when the first ship of the kind is under way inside the view.
    virtual int IsFirstShipShown(int kind) const;

    // ---- Operations for the ships ----

    void LinkNode(MapObjectNode* node);
    void UnlinkNode(MapObjectNode* node);
    void SetNearCells(int x, int y);
    void ClearNearCells(int x, int y);
    int IsCellNavigable(int x, int y, int kind) const;
    int CellHasShips(int x, int y) const;
    // 1 when a node of a ship whose serial is not `serial` stands in the cell.
    int CellHasOtherShip(int x, int y, int serial) const;
    void RebuildObjectGrid();
    void RemoveActiveShip(CMapObject* ship);
    void AdvancePort();
    void SetPortNoRoute(int id, uint8_t value);
    void SetPortCargo(int id, uint8_t value);
    int UnloadContainer(int id);
    int LoadContainer(int id);
    void AddPortRecord(int x, int y, int direction);
    void RemovePortRecord(int x, int y);
    const ShipPortRecord* FindPort(int id) const;

    // ---- Water routes (water_routes.cpp) ----

    // 1 when a route from start to goal was found; its cells, both ends
    // included, are left in `out`. `own` null ignores other ships.
    int FindRoute(int kind, uint32_t start, uint32_t goal, std::vector<uint32_t>& out, int straighten,
                  int maxDistance, const CMapObject* own);
    int HasLineOfSight(uint32_t a, uint32_t b, const CMapObject* own, int kind) const;
    // After a search that failed because it ran out of water to search
    // (not by its limit): 1 when `cell` was among the water it searched, so
    // that a search from there would fail the same way.
    int WasSearchedInVain(uint32_t cell) const;

    // ---- Save section 19 (ship_save.cpp) ----

    int64_t GetSaveSize() const;
    int SaveSection(BYTE* buffer, int64_t size) const;
    int LoadSection(const BYTE* payload, int64_t size);

    MapObjectCell& GridCell(int x, int y) { return m_pObjectGrid[y * SHIP_GRID_SIZE + x]; }
    const MapObjectCell& GridCell(int x, int y) const { return m_pObjectGrid[y * SHIP_GRID_SIZE + x]; }
    CMapObject* PoolShip(int kind) const;

    MapObjectCell* m_pObjectGrid = nullptr;  // 256 x 256, y * 256 + x
    uint16_t* m_pwDistance = nullptr;        // route search distances, no state between searches
    std::vector<CMapObject*> m_vActive;      // under way, in launch order; not owned
    std::vector<CMapObject*> m_avPool[SHIP_KINDS];  // owned: pool 0 the container ship, 1 the excursion ship
    uint32_t m_uTimeAccum = 0;
    int32_t m_iLaunchCount = 0;
    std::vector<ShipPortRecord> m_vPorts;  // registration order
    int32_t m_iNextPortId = 0;
    int32_t m_iCurrentPortId = 0;
    MaterialHandlingRecord m_Request{};
    uint16_t m_awMonthFlags[12] = {};  // bit 0: the excursion ship was launched in the month

private:
    void ClearGrids();
    void FreeShips();
    void HandleContainer(int id, int direction);
    std::vector<uint32_t> m_vQueue;  // the route search's queue, kept between searches
    bool m_bSearchExhausted = false;  // the last search met every cell it could reach, without the goal
};

// Launch months of the excursion ship.
bool IsShipLaunchMonth(int month);
