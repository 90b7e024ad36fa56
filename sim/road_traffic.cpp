/*
 * Runs the road traffic from set-up to save: vehicles wait idle in two pools, a spawn or a load
 * takes one out and appends it to m_Active, and Step updates it there until it leaves the roads.
 * Cells and vehicles are tied by links threaded through the cells' lists, so code that wipes cells
 * makes the vehicles leave first. Crossing states run the other way: the drawing writes them,
 * vehicles meet them at the next step, and Step then opens the crossings again. Loading rebuilds
 * the grid, checks the whole section and only then fills vehicles from the pools.
 */
#include "sim/road_traffic.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/engine.h"
#include "graphics/d3d_device.h"
#include "graphics/texture_cache.h"
#include "platform/rand.h"
#include "platform/system/localheap.h"
#include "sim/road_save_bytes.h"
#include "sim/road_vehicles.h"
#include "world/cell_map.h"

// The drawing picks textures by index: sheets 0 and 1 are overlaid with mask 4, sheets 2 and 3
// with mask 5, and 6 holds the junction lights. A new order here would need the same change there.
const char* const g_RoadTextureFiles[ROAD_TEXTURE_COUNT] = {
    "Graphics\\vehicle\\tr_h01_p01.tga",   "Graphics\\vehicle\\tr_h02_p01.tga",
    "Graphics\\vehicle\\sd_h01_p01.tga",   "Graphics\\vehicle\\sd_h02_p01.tga",
    "Graphics\\vehicle\\tr_h01_p01_m.tga", "Graphics\\vehicle\\sd_h01_p01_m.tga",
    "Graphics\\vehicle\\sig_light.tga",
};

// The hooks are made at the first call, so code that registers during static initialisation finds
// them ready whatever the order of the files.
RoadTrafficHooks& GetRoadTrafficHooks()
{
    static RoadTrafficHooks hooks;
    return hooks;
}

// ---- Manager ---------------------------------------------------------------------------

namespace {

// 16 x 256 x 256 makes 1,048,576 cells. Allocation, clearing and freeing must be given this same
// byte count.
constexpr size_t kCellBytes = sizeof(RoadCell) * size_t(ROAD_LAYERS) * ROAD_GRID * ROAD_GRID;
// Cells are used where they lie in the zeroed grid, never constructed:
// zero bytes must be a cell's starting state.
static_assert(std::is_trivially_default_constructible_v<RoadCell> && std::is_trivially_destructible_v<RoadCell>);

}  // namespace

CRoadTraffic::CRoadTraffic() { Init(); }

CRoadTraffic::~CRoadTraffic() { Release(); }

void CRoadTraffic::Init()
{
    // Releasing first lets Init run again on a manager already set up. On a new one the member
    // initialisers have left the pointers null and the lists empty.
    Release();
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    // The pools hold 768 + 256 = 1,024 vehicles, exactly ROAD_ACTIVE_MAX, so the list does not
    // have to grow while each vehicle is on it at most once.
    m_Active.reserve(ROAD_ACTIVE_MAX);
    m_StationCars.reserve(ROAD_STATION_CARS);
    m_DeliveryVehicles.reserve(ROAD_DELIVERY_VEHICLES);
    m_Crossings.reserve(256);
    // Roads fill a few rows of a few layers: the grid holds memory only for
    // the pages of cells ever written.
    m_pCells = static_cast<RoadCell*>(PlatformAllocZeroPages(kCellBytes));
    // The trailing brackets zero the route map; the queue below starts with unset contents. A
    // failed allocation leaves null instead of throwing.
    m_pRouteMap = new (std::nothrow) uint16_t[size_t(ROAD_GRID) * ROAD_GRID]();
    m_pRouteQueue = new (std::nothrow) RoadPos[size_t(ROAD_GRID) * ROAD_GRID];
    ZeroBlockCounts();
    for (int i = 0; i < ROAD_STATION_CARS; ++i)
        m_StationCars.push_back(new CStationCar(this));
    for (int i = 0; i < ROAD_DELIVERY_VEHICLES; ++i)
        m_DeliveryVehicles.push_back(new CDeliveryVehicle(this));
    m_uStepAccum = 0;
    if (g_pD3DDevice && m_pDevice) {
        // To OpenGL now, with the world's textures, not in the first frame
        // that draws a vehicle: the arrays are remade at the size of their
        // members once loading ends, and a sheet placed after that would
        // grow its array again by doubling.
        for (int i = 0; i < ROAD_TEXTURE_COUNT; ++i)
            if (SUCCEEDED(LoadTexture(g_RoadTextureFiles[i], g_pD3DDevice->m_AlphaTextureFormat, &m_apTexture[i],
                                      nullptr, nullptr)) &&
                m_apTexture[i])
                m_apTexture[i]->PreLoad();
    }
    m_abPhase[0] = 1;
    m_abPhase[1] = 0;
    m_abPhase[2] = 1;
    m_abPhase[3] = 0;
}

// Frees everything Init made and nulls the pointers, so a second call finds nothing left to free.
void CRoadTraffic::Release()
{
    // The loop variable is a reference to the pointer, so the null below lands in the member
    // itself.
    for (IDirect3DTexture9*& texture : m_apTexture) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    // The vehicles go before the grid their links point into.
    m_Active.clear();
    FreeVehicles();
    PlatformFreeZeroPages(m_pCells, kCellBytes);
    m_pCells = nullptr;
    delete[] m_pRouteMap;
    m_pRouteMap = nullptr;
    delete[] m_pRouteQueue;
    m_pRouteQueue = nullptr;
    m_Crossings.clear();
    m_Crossings.shrink_to_fit();
    m_Active.shrink_to_fit();
}

// The pools own the vehicles while m_Active only points at them, so Release empties that list
// before coming here.
void CRoadTraffic::FreeVehicles()
{
    for (CStationCar* car : m_StationCars)
        delete car;
    for (CDeliveryVehicle* truck : m_DeliveryVehicles)
        delete truck;
    m_StationCars.clear();
    m_StationCars.shrink_to_fit();
    m_DeliveryVehicles.clear();
    m_DeliveryVehicles.shrink_to_fit();
}

void CRoadTraffic::ZeroBlockCounts() { std::memset(m_aBlockCount, 0, sizeof(m_aBlockCount)); }

// Game time gathers until at least one step of 180,000 ms is due, then the vehicles move by whole
// steps, at most 64 at once. The accumulator restarts at zero: 400,000 ms gives 2 steps and the
// other 40,000 ms are not carried over.
void CRoadTraffic::Step(int64_t gameStepMs)
{
    m_uStepAccum += static_cast<uint32_t>(gameStepMs);
    if (m_uStepAccum < ROAD_STEP_MS)
        return;
    const uint32_t n = std::min(m_uStepAccum / ROAD_STEP_MS, ROAD_STEPS_PER_FRAME_MAX);
    m_uStepAccum = 0;
    size_t i = 0;
    while (i < m_Active.size()) {
        CRoadVehicle* vehicle = m_Active[i];
        // Nonzero means the vehicle stays on the list. After a removal the index must stand still,
        // because the next vehicle has slid into this place.
        if (vehicle->Update(int(n))) {
            ++i;
            continue;
        }
        // The vehicle took itself out of the list; one that could not (an
        // idle vehicle, which only a damaged save could put here) is taken
        // out so that the walk always ends.
        if (i < m_Active.size() && m_Active[i] == vehicle)
            m_Active.erase(m_Active.begin() + std::ptrdiff_t(i));
    }
    // Runs only on frames that moved vehicles, so a state set by DrawRoadCell lasts until the next
    // step has used it.
    for (RoadCell* cell : m_Crossings)
        cell->m_byCrossingState = ROAD_CROSSING_OPEN;
}

// From 1, 0, 1, 0 this gives 0, 1, 0, 1: opposite sides stay equal and neighbouring sides stay
// opposed.
void CRoadTraffic::FlipPhases()
{
    for (uint8_t& phase : m_abPhase)
        phase = phase ? 0 : 1;
}

RoadCell* CRoadTraffic::GetCell(int layer, int x, int y)
{
    if (!m_pCells || layer < 0 || layer >= ROAD_LAYERS || !IsRoadGridCell(x, y))
        return nullptr;
    // Cells lie by layer, then row, then column: layer 1, y 2, x 3 is index (256 + 2) * 256 + 3 =
    // 66,051.
    return &m_pCells[(size_t(layer) * ROAD_GRID + size_t(y)) * ROAD_GRID + size_t(x)];
}

const RoadCell* CRoadTraffic::GetCell(int layer, int x, int y) const
{
    // Dropping const only shares the bounds check and index sum; the other overload writes
    // nothing.
    return const_cast<CRoadTraffic*>(this)->GetCell(layer, x, y);
}

int CRoadTraffic::CanEnterCell(int layer, int x, int y, int side) const
{
    const RoadCell* cell = GetCell(layer, x, y);
    if (!cell || cell->m_byKind != ROAD_CELL_KIND)
        return 0;
    return RoadSideOpen(cell->m_byShape, cell->m_byOrient, side);
}

// A crossing is held as a straight road turned a quarter on from the piece's orientation, so 3
// becomes 0. The search keeps a cell from being listed twice.
void CRoadTraffic::MakeCrossing(RoadCell* cell, int orientation)
{
    cell->m_byShape = ROAD_STRAIGHT;
    cell->m_byOrient = uint8_t((orientation + 1) & 3);
    cell->m_bCrossing = 1;
    cell->m_byCrossingState = ROAD_CROSSING_OPEN;
    if (std::find(m_Crossings.begin(), m_Crossings.end(), cell) == m_Crossings.end())
        m_Crossings.push_back(cell);
}

void CRoadTraffic::SetRoadCell(int x, int y, int layer, int piece, int orientation)
{
    RoadCell* cell = GetCell(layer, x, y);
    if (!cell)
        return;
    // The old road goes first, so that its vehicles leave and its crossing entry is dropped before
    // the list pointers are reset below.
    if (cell->m_byKind == ROAD_CELL_KIND)
        ClearRoadCell(x, y, layer);
    if (piece >= 52 && piece <= 54) {
        MakeCrossing(cell, orientation);
    } else {
        cell->m_byShape = uint8_t(piece);
        cell->m_byOrient = uint8_t(orientation & 3);
        cell->m_bCrossing = 0;
    }
    cell->m_byKind = ROAD_CELL_KIND;
    cell->m_uCount = 0;
    cell->m_pHead = cell->m_pTail = nullptr;
    // The cell keeps its own position, so code holding only a pointer to it can tell where it
    // lies.
    cell->m_sX = int16_t(x);
    cell->m_sY = int16_t(y);
    cell->m_sLayer = int16_t(layer);
}

void CRoadTraffic::ClearRoadCell(int x, int y, int layer)
{
    RoadCell* cell = GetCell(layer, x, y);
    if (!cell || cell->m_byKind != ROAD_CELL_KIND)
        return;
    // Leaving can change the list, so the walk starts again from the head after each vehicle that
    // goes. The count taken beforehand bounds the rounds, which ends the loop even if no vehicle
    // leaves.
    for (uint32_t i = 0, n = cell->m_uCount; i < n; ++i) {
        for (RoadLink* link = cell->m_pHead; link; link = link->m_pNext) {
            if (link->m_pVehicle && link->m_pVehicle->Leave())
                break;
        }
    }
    // m_Crossings holds bare cell pointers; an entry left behind would let Step write an open
    // state into a cell that is no longer a road.
    if (cell->m_bCrossing) {
        auto it = std::find(m_Crossings.begin(), m_Crossings.end(), cell);
        if (it != m_Crossings.end())
            m_Crossings.erase(it);
    }
    std::memset(static_cast<void*>(cell), 0, sizeof(RoadCell));
}

void CRoadTraffic::ClearAllVehicles()
{
    while (!m_Active.empty()) {
        CRoadVehicle* vehicle = m_Active.back();
        vehicle->Leave();
        if (!m_Active.empty() && m_Active.back() == vehicle)
            m_Active.pop_back();  // an idle vehicle cannot take itself out
    }
    // With no vehicle left the block counts must be zero, whatever the single departures made of
    // them.
    ZeroBlockCounts();
}

void CRoadTraffic::RebuildRoadCells()
{
    if (!m_pCells)
        return;
    // The vehicles must leave while the cells still hold their links; clearing the pages first
    // would lose the lists.
    ClearAllVehicles();
    m_Crossings.clear();
    PlatformClearZeroPages(m_pCells, kCellBytes);
    const CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells)
        return;
    for (int layer = 0; layer < ROAD_LAYERS && layer < CELLMAP_LEVELS; ++layer) {
        for (int y = 0; y < ROAD_GRID; ++y) {
            for (int x = 0; x < ROAD_GRID; ++x) {
                const BYTE* src = map->Cell(layer, x, y);
                // The three bytes read are kind, piece and orientation. A rail cell enters the
                // mirror only with a crossing piece, 52 to 54; other rail is no road.
                if (src[0] == CELL_ROAD)
                    SetRoadCell(x, y, layer, src[1], src[2]);
                else if (src[0] == CELL_RAIL && src[1] >= 52 && src[1] <= 54)
                    SetRoadCell(x, y, layer, src[1], src[2]);
            }
        }
    }
}

int CRoadTraffic::AdjustBlockCount(int x, int y, int delta)
{
    if (!IsRoadGridCell(x, y))
        return -1;
    // Cell (70, 40) counts in block row 40 / 32 = 1, column 70 / 32 = 2.
    int16_t& count = m_aBlockCount[y / 32][x / 32];
    count = int16_t(std::max(0, int(count) + delta));
    return count;
}

int CRoadTraffic::GetBlockCount(int x, int y) const
{
    return IsRoadGridCell(x, y) ? m_aBlockCount[y / 32][x / 32] : -1;
}

// This only finds a vehicle and does not reserve it: until the caller starts it, the next call
// returns the same one.
CRoadVehicle* CRoadTraffic::TakeIdleVehicle(int kind)
{
    if (kind == ROAD_KIND_STATION_CAR) {
        for (auto it = m_StationCars.rbegin(); it != m_StationCars.rend(); ++it)
            if ((*it)->m_iState == ROAD_IDLE)
                return *it;
        return nullptr;
    }
    for (auto it = m_DeliveryVehicles.rbegin(); it != m_DeliveryVehicles.rend(); ++it)
        if ((*it)->m_iState == ROAD_IDLE)
            return *it;
    return nullptr;
}

void CRoadTraffic::AddActive(CRoadVehicle* vehicle) { m_Active.push_back(vehicle); }

void CRoadTraffic::RemoveActive(CRoadVehicle* vehicle)
{
    auto it = std::find(m_Active.begin(), m_Active.end(), vehicle);
    if (it != m_Active.end())
        m_Active.erase(it);
}

// The link's layer, x and y choose the list, and Unlink finds the list by the same fields, so they
// must not change while the link is in it. Outside the grid the link ends up with null neighbours
// and in no list.
void CRoadTraffic::LinkAtTail(RoadLink* link)
{
    RoadCell* cell = GetCell(link->m_sLayer, link->m_sX, link->m_sY);
    link->m_pPrev = link->m_pNext = nullptr;
    if (!cell)
        return;
    link->m_pPrev = cell->m_pTail;
    if (cell->m_pTail)
        cell->m_pTail->m_pNext = link;
    else
        cell->m_pHead = link;
    cell->m_pTail = link;
    ++cell->m_uCount;
}

void CRoadTraffic::Unlink(RoadLink* link)
{
    RoadCell* cell = GetCell(link->m_sLayer, link->m_sX, link->m_sY);
    if (!cell)
        return;
    bool listed = false;
    for (RoadLink* l = cell->m_pHead; l; l = l->m_pNext)
        if (l == link) {
            listed = true;
            break;
        }
    // A link that is in no list may have null neighbours; going on would then set head and tail to
    // null and lose the vehicles really in the cell.
    if (!listed)
        return;
    if (link->m_pPrev)
        link->m_pPrev->m_pNext = link->m_pNext;
    else
        cell->m_pHead = link->m_pNext;
    if (link->m_pNext)
        link->m_pNext->m_pPrev = link->m_pPrev;
    else
        cell->m_pTail = link->m_pPrev;
    link->m_pPrev = link->m_pNext = nullptr;
    if (cell->m_uCount)
        --cell->m_uCount;
}

// ---- Spawning --------------------------------------------------------------------------

int CRoadTraffic::SpawnVehicles(RoadPos from, RoadPos to, int count, int trips)
{
    if (m_Active.size() >= size_t(ROAD_ACTIVE_MAX))
        return 0;
    int started = 0;
    for (int attempt = 0; attempt < count; ++attempt) {
        // The list may fill up during the loop; the remaining attempts then do nothing.
        if (m_Active.size() >= size_t(ROAD_ACTIVE_MAX))
            continue;
        auto* truck = static_cast<CDeliveryVehicle*>(TakeIdleVehicle(ROAD_KIND_TRUCK));
        if (!truck)
            break;
        // A failed attempt changes nothing, so every later one would fail
        // the same way.
        if (!FindRoute(from, to, truck->m_Route, ROAD_ROUTE_LIMIT) || StartOnRoute(truck, 1) != 1)
            break;
        truck->m_iTrips = trips;
        // The truck's cell is read after StartOnRoute, and the truck joins the active list only
        // once its start has succeeded.
        AdjustBlockCount(truck->m_sCellX, truck->m_sCellY, 1);
        AddActive(truck);
        ++started;
    }
    return started;
}

void CRoadTraffic::SpawnStationCars(uint32_t value)
{
    const RoadTrafficHooks& hooks = GetRoadTrafficHooks();
    if (!hooks.getStationCarCells)
        return;
    RoadPos cells[ROAD_STATION_CAR_CELLS];
    // The hook's answer is capped at the array size, so a larger count cannot lead the random pick
    // past the end.
    const int count = std::min(hooks.getStationCarCells(cells, ROAD_STATION_CAR_CELLS), ROAD_STATION_CAR_CELLS);
    if (count <= 0)
        return;
    // A value of 500 gives 1 attempt, 7,500 gives 7 and 50,000 gives 20. An attempt that picks an
    // unsuitable cell is used up, so fewer cars may start.
    const uint32_t attempts = std::clamp(value / 1000u, 1u, 20u);
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        auto* car = static_cast<CStationCar*>(TakeIdleVehicle(ROAD_KIND_STATION_CAR));
        if (!car)
            break;
        const RoadPos& pos = cells[Rand() % count];
        RoadCell* cell = GetCell(pos.layer, pos.x, pos.y);
        if (!cell)
            continue;
        if (GetBlockCount(pos.x, pos.y) > 40)
            continue;
        // Only an empty straight cell will do, which includes a level crossing, as that is stored
        // as a straight.
        if (cell->m_byKind != ROAD_CELL_KIND || cell->m_byShape != ROAD_STRAIGHT || cell->m_uCount != 0)
            continue;
        if (car->Start(cell, value))
            AddActive(car);
    }
}

// ---- Save section ----------------------------------------------------------------------

using road_save::Get32;
using road_save::Put32;

int64_t CRoadTraffic::GetSaveSize() const
{
    int64_t size = ROAD_SAVE_HEADER;
    for (const CRoadVehicle* vehicle : m_Active)
        size += vehicle->GetSaveSize();
    return size;
}

// The header holds the version at byte 0, the total size at 4, the vehicle count at 8 and the four
// phases at 12; the records follow from byte 16 in active-list order.
int CRoadTraffic::SaveSection(BYTE* buffer, size_t size) const
{
    // The whole payload must fit exactly before anything is written.
    if (!buffer || int64_t(size) != GetSaveSize())
        return 0;
    Put32(buffer, ROAD_SAVE_VERSION);
    Put32(buffer + 4, int32_t(uint32_t(size)));
    Put32(buffer + 8, int32_t(m_Active.size()));
    std::memcpy(buffer + 12, m_abPhase, 4);
    int64_t offset = ROAD_SAVE_HEADER;
    for (const CRoadVehicle* vehicle : m_Active)
        offset += vehicle->Save(buffer + offset);
    return offset == int64_t(size) ? 1 : 0;
}

// Answers 1 for a section that was loaded, was empty or has another version, the last two leaving
// the roads without vehicles, and 0 for one that does not hold together.
int CRoadTraffic::LoadSection(const BYTE* payload, size_t size)
{
    RebuildRoadCells();
    ClearAllVehicles();
    if (!payload || size == 0)
        return 1;  // a world saved without traffic
    if (size < 4)
        return 0;
    if (Get32(payload) != ROAD_SAVE_VERSION)
        return 1;
    if (size < size_t(ROAD_SAVE_HEADER))
        return 0;
    const int32_t count = Get32(payload + 8);
    if (count < 0 || count > ROAD_ACTIVE_MAX)
        return 0;
    // The phases are held aside, so a section refused further down leaves the current ones as they
    // are.
    uint8_t phase[4];
    std::memcpy(phase, payload + 12, 4);
    // Check every record before any vehicle takes one: its size, its
    // fields and that its cells are road cells of the rebuilt mirror.
    size_t offset = ROAD_SAVE_HEADER;
    for (int32_t i = 0; i < count; ++i) {
        // The unsigned subtraction needs offset to stay within size, so a record's own length must
        // fit the bytes left, which CheckRecord is given.
        if (size - offset < size_t(ROAD_RECORD_SIZE))
            return 0;
        const BYTE* record = payload + offset;
        const int32_t kind = Get32(record + 4);
        if (!CRoadVehicle::CheckRecord(*this, record, size - offset, kind))
            return 0;
        offset += size_t(Get32(record));
    }
    if (offset != size)
        return 0;
    offset = ROAD_SAVE_HEADER;
    for (int32_t i = 0; i < count; ++i) {
        const BYTE* record = payload + offset;
        CRoadVehicle* vehicle = TakeIdleVehicle(Get32(record + 4));
        // The total can be in range while one kind outruns its pool: 300 trucks pass the 1,024
        // limit but only 256 exist. The vehicles already loaded are then taken off again.
        if (!vehicle) {
            ClearAllVehicles();
            return 0;
        }
        offset += size_t(vehicle->Load(record));
        AddActive(vehicle);
        AdjustBlockCount(vehicle->m_sCellX, vehicle->m_sCellY, 1);
    }
    // Nonzero bytes become 1, because the lights and FlipPhases treat the phases as flags.
    for (int d = 0; d < 4; ++d)
        m_abPhase[d] = phase[d] ? 1 : 0;
    return 1;
}
