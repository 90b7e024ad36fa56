/*
 * Keeps the grid of where ships may sail, the port records and the pools of ships, and moves the
 * ships through time. HourlySchedule takes an idle ship from its pool, launches it and adds it to
 * the active list, and Step then updates the ships in that list. The cell hooks turn changes of
 * the cell map into grid flags and port records, which IsCellNavigable and the schedule read
 * later. Footprint nodes linked into grid cells let drawing and the ship tests look at one cell's
 * list instead of at every ship. The constructor runs Reset; after Clear the grid pointer is null,
 * and the methods that work on the grid test for that and return early.
 */
#include "sim/ship_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/positional_sound.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "sim/map_objects.h"
#include "sim/ship_voyages.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/land.h"

const ShipCellOffset g_ShipFootprint3[9] = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
};
const ShipCellOffset g_ShipFootprint5[25] = {
    {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1},
    {2, -1},  {-2, 0},  {-1, 0}, {0, 0},  {1, 0},  {2, 0},   {-2, 1},  {-1, 1}, {0, 1},
    {1, 1},   {2, 1},   {-2, 2}, {-1, 2}, {0, 2},  {1, 2},   {2, 2},
};

int32_t g_abShipDrawn[SHIP_KINDS] = {};

namespace {


bool OnGrid(int x, int y) { return x >= 0 && x < SHIP_GRID_SIZE && y >= 0 && y < SHIP_GRID_SIZE; }
int ClampGrid(int v) { return std::clamp(v, 0, SHIP_GRID_SIZE - 1); }

bool IsOpenWater(const BYTE* land) { return (land[LC_KIND] & LAND_KIND_WATER) != 0; }
// A coastline piece shows the shore line: every water cell has a tile of the
// coastline set, but only those with a corner reaching the shore line (fewer
// than four corners below it, byte 10 of the land cell) draw a coast.
bool HasCoastline(const BYTE* land)
{
    return CLandGrid::CellTile(land) != LAND_NO_TILE && land[LC_COAST_P1] < 4;
}

const BYTE* MapCell(int layer, int x, int y)
{
    CCellMap* map = g_pCellMap;
    // The range tests come before Cell, so off-map neighbours and odd layers give null; callers
    // must test the result before they read its bytes.
    if (!map || !map->m_pCells || !OnGrid(x, y) || layer < 0 || layer >= CELLMAP_LEVELS)
        return nullptr;
    return map->Cell(layer, x, y);
}

// Only subtype 0 counts as a port, so that a port covering several cells gets one record, at its
// head cell. A null cell is simply no port head.
bool IsPortHead(const BYTE* cell) { return cell && cell[0] == CELL_PORT && cell[1] == 0; }

CMapObject* FirstIdle(const std::vector<CMapObject*>& pool)
{
    for (CMapObject* ship : pool)
        if (ship && ship->m_iState == SHIP_IDLE)
            return ship;
    return nullptr;
}

}  // namespace

// A variant other than 1 falls back to the 3 x 3 table. The count has to match the table returned,
// since callers get a bare pointer without a length.
const ShipCellOffset* GetShipFootprint(int variant, int* count)
{
    *count = variant == 1 ? 25 : 9;
    return variant == 1 ? g_ShipFootprint5 : g_ShipFootprint3;
}

bool IsShipLaunchMonth(int month) { return month == 1 || month == 4 || month == 7 || month == 10; }

CShipManager::CShipManager() { CShipManager::Reset(); }

CShipManager::~CShipManager() { CShipManager::Clear(); }

void CShipManager::Reset()
{
    FreeShips();
    ClearGrids();
    // The trailing parentheses zero every cell: no flags, no nodes, null list ends. When the
    // allocation fails the pointer stays null and the grid methods do nothing.
    m_pObjectGrid = new (std::nothrow) MapObjectCell[SHIP_GRID_CELLS]();
    m_pwDistance = new (std::nothrow) uint16_t[SHIP_GRID_CELLS]();
    if (m_pObjectGrid)
        for (int y = 0; y < SHIP_GRID_SIZE; ++y)
            for (int x = 0; x < SHIP_GRID_SIZE; ++x) {
                GridCell(x, y).m_sX = int16_t(x);
                GridCell(x, y).m_sY = int16_t(y);
            }
    m_vQueue.reserve(SHIP_GRID_CELLS);
    m_vActive.clear();
    m_vActive.reserve(SHIP_KINDS);
    // When this allocation fails the pool stays empty; PoolShip and FirstIdle then answer null,
    // and the schedule launches nothing of that kind.
    if (CMapObject* ship = new (std::nothrow) CContainerShip(this))
        m_avPool[SHIP_KIND_CONTAINER].push_back(ship);
    if (CMapObject* ship = new (std::nothrow) CShip(this))
        m_avPool[SHIP_KIND_EXCURSION].push_back(ship);
    m_uTimeAccum = 0;
    m_iLaunchCount = 0;
    m_vPorts.clear();
    m_iNextPortId = 0;
    m_iCurrentPortId = 0;
    m_Request = MaterialHandlingRecord{};
    std::memset(m_awMonthFlags, 0, sizeof m_awMonthFlags);
}

void CShipManager::Clear()
{
    FreeShips();
    ClearGrids();
    m_vPorts.clear();
    m_vPorts.shrink_to_fit();
    m_vQueue.clear();
    m_vQueue.shrink_to_fit();
}

void CShipManager::FreeShips()
{
    // The active list only borrows pointers that the pools own, so it is emptied before the ships
    // are deleted and never holds a dangling one.
    m_vActive.clear();
    for (std::vector<CMapObject*>& pool : m_avPool) {
        for (CMapObject* ship : pool)
            delete ship;
        pool.clear();
    }
}

void CShipManager::ClearGrids()
{
    delete[] m_pObjectGrid;
    // The null pointer makes a second call harmless, as when Clear is followed by the destructor,
    // which clears again.
    m_pObjectGrid = nullptr;
    delete[] m_pwDistance;
    m_pwDistance = nullptr;
}

CMapObject* CShipManager::PoolShip(int kind) const
{
    if (kind < 0 || kind >= SHIP_KINDS || m_avPool[kind].empty())
        return nullptr;
    return m_avPool[kind].front();
}

// ---- Per frame and per hour ----

void CShipManager::Step(uint32_t delta)
{
    m_uTimeAccum += delta;
    // -1 means no update in this call. It differs from 0, which still calls Update on the active
    // ships but with no steps to move.
    int steps = -1;
    if (m_uTimeAccum >= SHIP_STEP_MS) {
        // With 29,000 ms gathered and a delta of 2,000 the sum is 31,000, which gives one step;
        // the 1,000 ms left over are dropped by the reset to 0. A very long frame is held to 64
        // steps.
        steps = int(std::min<uint32_t>(m_uTimeAccum / SHIP_STEP_MS, SHIP_MAX_STEPS));
        m_uTimeAccum = 0;
    } else if (delta == 0) {
        steps = 0;
    }
    if (steps >= 0) {
        size_t i = 0;
        // The index advances only when Update answers nonzero. On 0 the ship must already have
        // been erased from the list: the next ship has then moved into this slot, and advancing
        // would skip it.
        while (i < m_vActive.size())
            if (m_vActive[i]->Update(steps))
                ++i;
    }
    g_abShipDrawn[0] = g_abShipDrawn[1] = 0;
}

void CShipManager::HourlySchedule(int month, int hour)
{
    if (IsShipLaunchMonth(month)) {
        // The month test above lets through only 1, 4, 7 and 10, so the index is 0, 3, 6 or 9 and
        // stays within the twelve entries.
        uint16_t& flags = m_awMonthFlags[month - 1];
        if ((hour >= 6 && hour <= 8) && (flags & 1) == 0) {
            CMapObject* ship = FirstIdle(m_avPool[SHIP_KIND_EXCURSION]);
            if (ship && ship->Launch(m_iLaunchCount) == 1) {
                // The flag is set only after a successful launch, so a failure at 6 is tried again
                // at 7 and 8. Once set, it holds off further launches in that month until
                // ClearMonthFlags.
                flags |= 1;
                m_vActive.push_back(ship);
                ++m_iLaunchCount;
            }
        }
        if (hour == 12 || hour == 21) {
            CMapObject* ship = PoolShip(SHIP_KIND_EXCURSION);
            if (ship && ship->m_iState == SHIP_AT_ANCHOR)
                PlaySoundAt(SOUND_KIND_SHIP, ship->m_sCellX, ship->m_sCellY, SHIP_LAYER);
        }
    }
    // -1 stands for no current port, which is why AddPortRecord does not let its counter rest on
    // that value.
    if (!m_vPorts.empty() && m_iCurrentPortId != -1) {
        if (const ShipPortRecord* port = FindPort(m_iCurrentPortId)) {
            if (port->noRoute) {
                // Skipping a port without a route uses up this hour; the next port gets its turn
                // at the next hourly call.
                AdvancePort();
            } else if (CMapObject* ship = FirstIdle(m_avPool[SHIP_KIND_CONTAINER])) {
                // ToPort works on a copy, because a pointer from FindPort points into m_vPorts and
                // would not survive a change of that vector.
                const ShipPortRecord call = *port;
                if (ship->ToPort(m_iLaunchCount, call) == 1) {
                    m_vActive.push_back(ship);
                    ++m_iLaunchCount;
                } else {
                    AdvancePort();
                }
            }
        }
    }
    for (const ShipPortRecord& port : m_vPorts)
        ChargeOwnCell(port.x, port.y, SHIP_LAYER, 1);  // 6,000 a port an hour on its own structure
}

void CShipManager::ClearMonthFlags() { std::memset(m_awMonthFlags, 0, sizeof m_awMonthFlags); }

void CShipManager::SetViewRotation(int rotation)
{
    for (CMapObject* ship : m_vActive)
        if (ship->m_iState != SHIP_IDLE)
            ship->RenderModel(ship->m_afHeading[rotation & 3]);
}

// ---- Cell hooks ----

void CShipManager::OnCellObjectAdded(int layer, int x, int y)
{
    if (!m_pObjectGrid || !OnGrid(x, y))
        return;
    MapObjectCell& cell = GridCell(x, y);
    if (layer == SHIP_LAYER)
        cell.m_byFlags |= SHIP_CELL_LAYER2;
    else if (layer == SHIP_UPPER_LAYER)
        cell.m_byFlags |= SHIP_CELL_LAYER3;
    // The cell map must already hold the new object here, because the port test and the direction
    // in byte 2 are read from it.
    const BYTE* map = MapCell(layer, x, y);
    if (IsPortHead(map))
        AddPortRecord(x, y, map[2]);
    if (layer == SHIP_LAYER)
        SetNearCells(x, y);
}

void CShipManager::OnCellObjectRemoved(int layer, int x, int y)
{
    if (!m_pObjectGrid || !OnGrid(x, y))
        return;
    MapObjectCell& cell = GridCell(x, y);
    if (layer == SHIP_LAYER)
        cell.m_byFlags &= uint8_t(~SHIP_CELL_LAYER2);
    else if (layer == SHIP_UPPER_LAYER)
        cell.m_byFlags &= uint8_t(~SHIP_CELL_LAYER3);
    // This hook has to run while the cell map still shows the object. Once the cell is emptied the
    // head is no longer recognised, and the port record would stay behind.
    if (IsPortHead(MapCell(layer, x, y)))
        RemovePortRecord(x, y);
    if (layer == SHIP_LAYER)
        ClearNearCells(x, y);
}

void CShipManager::RefreshWaterCells(int x, int y, int columns, int rows)
{
    if (!m_pObjectGrid)
        return;
    for (int cy = y; cy < y + rows; ++cy)
        for (int cx = x; cx < x + columns; ++cx) {
            if (!OnGrid(cx, cy))
                continue;
            MapObjectCell& cell = GridCell(cx, cy);
            cell.m_byFlags &= 0xC4;
            const BYTE* land = GetLandCellBytes(cx, cy);
            if (!IsOpenWater(land)) {
                cell.m_byFlags |= SHIP_CELL_LAND;
            } else if (HasCoastline(land)) {
                cell.m_byFlags |= SHIP_CELL_COAST;
                SetNearCells(cx, cy);
            }
        }
}

// ---- Drawing, picking, camera ----

void CShipManager::DrawCellObjects(int x, int y, float zoom)
{
    if (!m_pObjectGrid || !OnGrid(x, y))
        return;
    for (const MapObjectNode* node = GridCell(x, y).m_pHead; node;) {
        // The successor is read before Draw, because UnlinkNode nulls a node's links; a node
        // unlinked while drawing would otherwise cut off the rest of the cell's list.
        const MapObjectNode* next = node->m_pNext;
        if (node->m_pOwner)
            node->m_pOwner->Draw(node, zoom);
        node = next;
    }
}

int CShipManager::PickAt(int x, int y)
{
    // The first hit in launch order wins. Other ships keep their follow flags; ClearFollowFlags is
    // the method that drops them.
    for (CMapObject* ship : m_vActive)
        if (ship->HitTest(x, y)) {
            ship->m_bFollow = 1;
            return 1;
        }
    return 0;
}

void CShipManager::ClearFollowFlags()
{
    for (CMapObject* ship : m_vActive)
        ship->m_bFollow = 0;
}

CMapObject* CShipManager::GetActiveShip(int index) const
{
    if (index < 0 || size_t(index) >= m_vActive.size())
        return nullptr;
    return m_vActive[size_t(index)];
}

int CShipManager::IsFirstShipShown(int kind) const
{
    const CMapObject* ship = PoolShip(kind);
    if (!ship || ship->m_iState == SHIP_IDLE)
        return 0;
    int vx = 0, vy = 0;
    g_MapToViewCoord[CurrentShipRotation()](ship->m_sCellX, ship->m_sCellY, &vx, &vy);
    return IsIsoBoxVisible(vx, vy) ? 1 : 0;
}

// ---- Grid operations ----

void CShipManager::LinkNode(MapObjectNode* node)
{
    if (!m_pObjectGrid || !node || !OnGrid(node->m_sX, node->m_sY))
        return;
    MapObjectCell& cell = GridCell(node->m_sX, node->m_sY);
    // Appends at the tail, so a cell's ships are drawn in the order they were linked. The node's
    // coordinates must be set beforehand, and it must not be in a list already, since its old
    // links are overwritten.
    node->m_pNext = nullptr;
    node->m_pPrev = cell.m_pTail;
    if (cell.m_pTail)
        cell.m_pTail->m_pNext = node;
    else
        cell.m_pHead = node;
    cell.m_pTail = node;
    ++cell.m_byNodes;
}

void CShipManager::UnlinkNode(MapObjectNode* node)
{
    if (!m_pObjectGrid || !node || !OnGrid(node->m_sX, node->m_sY))
        return;
    // The cell is found from the node's own coordinates, so a moving ship must unlink a node
    // before it changes them; otherwise the wrong cell's head, tail and count are touched.
    MapObjectCell& cell = GridCell(node->m_sX, node->m_sY);
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else if (cell.m_pHead == node)
        cell.m_pHead = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    else if (cell.m_pTail == node)
        cell.m_pTail = node->m_pPrev;
    node->m_pPrev = node->m_pNext = nullptr;
    if (cell.m_byNodes > 0)
        --cell.m_byNodes;
}

void CShipManager::SetNearCells(int x, int y)
{
    if (!m_pObjectGrid)
        return;
    for (const ShipCellOffset& o : g_ShipFootprint3) {
        // Offsets beyond the map fold back onto the edge cell, which then gets several marks:
        // around (0, 0) the corner cell itself is counted four times. ClearNearCells folds the
        // same way, so the counts match.
        MapObjectCell& cell = GridCell(ClampGrid(x + o.dx), ClampGrid(y + o.dy));
        if (cell.m_byNearCount != 255)
            ++cell.m_byNearCount;
        cell.m_byFlags |= SHIP_CELL_NEAR;
    }
}

void CShipManager::ClearNearCells(int x, int y)
{
    if (!m_pObjectGrid)
        return;
    for (const ShipCellOffset& o : g_ShipFootprint3) {
        MapObjectCell& cell = GridCell(ClampGrid(x + o.dx), ClampGrid(y + o.dy));
        if (!(cell.m_byFlags & SHIP_CELL_NEAR))
            continue;
        if (cell.m_byNearCount > 0)
            --cell.m_byNearCount;
        // The flag falls only with the last mark, so a cell near two objects stays marked when one
        // of them is removed.
        if (cell.m_byNearCount == 0)
            cell.m_byFlags &= uint8_t(~SHIP_CELL_NEAR);
    }
}

int CShipManager::IsCellNavigable(int x, int y, int kind) const
{
    if (!m_pObjectGrid || !OnGrid(x, y))
        return 0;
    const uint8_t flags = GridCell(x, y).m_byFlags;
    // The excursion ship needs a cell with no flags at all, while the container ship disregards
    // bits 0x08 and 0x10. Flags of 0x18 thus stop the first and let the second pass; 0x01 for land
    // stops both.
    return (kind == SHIP_KIND_EXCURSION ? flags : (flags & SHIP_CONTAINER_MASK)) == 0 ? 1 : 0;
}

int CShipManager::CellHasShips(int x, int y) const
{
    return m_pObjectGrid && OnGrid(x, y) && GridCell(x, y).m_byNodes != 0 ? 1 : 0;
}

int CShipManager::CellHasOtherShip(int x, int y, int serial) const
{
    if (!m_pObjectGrid || !OnGrid(x, y))
        return 0;
    for (const MapObjectNode* node = GridCell(x, y).m_pHead; node; node = node->m_pNext)
        if (node->m_pOwner && node->m_pOwner->m_iSerial != serial)
            return 1;
    return 0;
}

void CShipManager::RebuildObjectGrid()
{
    if (!m_pObjectGrid)
        return;
    for (int i = 0; i < SHIP_GRID_CELLS; ++i) {
        // The head is read afresh on each turn, because Deactivate may take out several nodes at
        // once. The loop relies on it to remove the ship's nodes from the grid; otherwise it would
        // not end.
        while (m_pObjectGrid[i].m_pHead) {
            CMapObject* owner = m_pObjectGrid[i].m_pHead->m_pOwner;
            if (!owner || owner->m_iState == SHIP_IDLE) {
                // A node left behind by a ship no longer under way.
                UnlinkNode(m_pObjectGrid[i].m_pHead);
                continue;
            }
            owner->Deactivate();
        }
        m_pObjectGrid[i] = MapObjectCell{};
    }
    std::memset(static_cast<void*>(m_pObjectGrid), 0, sizeof(MapObjectCell) * SHIP_GRID_CELLS);
    // The whole grid is cleared before this pass and not cell by cell within it, because
    // SetNearCells also marks cells still to be visited: a coast at (5, 5) marks (6, 6), and a
    // later clearing there would lose the mark.
    for (int y = 0; y < SHIP_GRID_SIZE; ++y)
        for (int x = 0; x < SHIP_GRID_SIZE; ++x) {
            MapObjectCell& cell = GridCell(x, y);
            cell.m_sX = int16_t(x);
            cell.m_sY = int16_t(y);
            const BYTE* land = GetLandCellBytes(x, y);
            if (!IsOpenWater(land)) {
                cell.m_byFlags |= SHIP_CELL_LAND;
                // The land bit alone bars both kinds of ship, so the coast and layer tests are
                // left out for land.
                continue;
            }
            if (HasCoastline(land)) {
                cell.m_byFlags |= SHIP_CELL_COAST;
                SetNearCells(x, y);
            }
            const BYTE* layer2 = MapCell(SHIP_LAYER, x, y);
            if (layer2 && layer2[0] != CELL_EMPTY) {
                cell.m_byFlags |= SHIP_CELL_LAYER2;
                SetNearCells(x, y);
            }
            const BYTE* layer3 = MapCell(SHIP_UPPER_LAYER, x, y);
            if (layer3 && layer3[0] != CELL_EMPTY)
                cell.m_byFlags |= SHIP_CELL_LAYER3;
        }
}

void CShipManager::RemoveActiveShip(CMapObject* ship)
{
    auto it = std::find(m_vActive.begin(), m_vActive.end(), ship);
    if (it != m_vActive.end())
        m_vActive.erase(it);
}

// ---- Ports ----

const ShipPortRecord* CShipManager::FindPort(int id) const
{
    // The pointer returned points into m_vPorts and is good only until a port is added or removed.
    for (const ShipPortRecord& port : m_vPorts)
        if (port.id == id)
            return &port;
    return nullptr;
}

void CShipManager::AdvancePort()
{
    if (m_vPorts.empty())
        return;
    for (size_t i = 0; i < m_vPorts.size(); ++i)
        if (m_vPorts[i].id == m_iCurrentPortId) {
            // The remainder wraps from the last port to the first: with ids 4, 7 and 9 and 9
            // current, i is 2, 3 % 3 is 0, and 4 comes next. A single port follows itself.
            m_iCurrentPortId = m_vPorts[(i + 1) % m_vPorts.size()].id;
            return;
        }
    // Reached when the current id belongs to no record; the round then starts again at the oldest
    // port.
    m_iCurrentPortId = m_vPorts.front().id;
}

void CShipManager::SetPortNoRoute(int id, uint8_t value)
{
    if (const ShipPortRecord* port = FindPort(id))
        const_cast<ShipPortRecord*>(port)->noRoute = value;
}

void CShipManager::SetPortCargo(int id, uint8_t value)
{
    if (const ShipPortRecord* port = FindPort(id))
        const_cast<ShipPortRecord*>(port)->cargo = value;
}

void CShipManager::AddPortRecord(int x, int y, int direction)
{
    ShipPortRecord port{};
    port.x = int16_t(x);
    port.y = int16_t(y);
    port.id = m_iNextPortId;
    port.direction = uint8_t(direction);
    port.cargo = 1;
    port.noRoute = 0;
    // The first port becomes the current one, which also replaces an id left over from a port that
    // was removed as the last of the list.
    if (m_vPorts.empty())
        m_iCurrentPortId = port.id;
    m_vPorts.push_back(port);
    ++m_iNextPortId;
    if (m_iNextPortId == -1)
        m_iNextPortId = 0;
}

void CShipManager::RemovePortRecord(int x, int y)
{
    auto it = std::find_if(m_vPorts.begin(), m_vPorts.end(),
                           [&](const ShipPortRecord& p) { return p.x == x && p.y == y; });
    if (it == m_vPorts.end())
        return;
    const int id = it->id;
    for (CMapObject* ship : m_vActive)
        if (ship->m_iKind == SHIP_KIND_CONTAINER && static_cast<CContainerShip*>(ship)->m_Port.id == id) {
            // The ship holds its own copy of the port record, so it has to be told that the port
            // is gone.
            static_cast<CContainerShip*>(ship)->m_bPortGone = 1;
            break;
        }
    // This must come before the erase, since AdvancePort finds the successor from the position of
    // the port being removed.
    if (id == m_iCurrentPortId)
        AdvancePort();
    // AdvancePort does not move the vector; the iterator still holds.
    m_vPorts.erase(it);
}

void CShipManager::HandleContainer(int id, int direction)
{
    // The port is used without a null test, so callers must have found the id first, as
    // UnloadContainer and LoadContainer do.
    const ShipPortRecord* port = FindPort(id);
    m_Request = MaterialHandlingRecord{};
    InitMaterialHandling(&m_Request, direction, 1, CARGO_PORT, port->x, port->y, SHIP_LAYER, 0);
    m_Request.state = MATERIAL_WAITING;
    StepMaterialHandlingBy(&m_Request, 0);
}

int CShipManager::UnloadContainer(int id)
{
    if (!FindPort(id))
        return 0;
    HandleContainer(id, 1);
    // The amount follows from how the counter runs: for direction 0 it is the counter itself,
    // otherwise what has gone from the full amount. An amount of 5 with a counter of 2 gives 2 or
    // 3. An unknown port also answers 0.
    return m_Request.direction == 0 ? m_Request.counter : m_Request.amount - m_Request.counter;
}

int CShipManager::LoadContainer(int id)
{
    if (!FindPort(id))
        return 0;
    HandleContainer(id, 0);
    return m_Request.direction == 0 ? m_Request.counter : m_Request.amount - m_Request.counter;
}
