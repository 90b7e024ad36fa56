// Save section 19: the ship manager's counters, month flags and ports, and
// one record per ship under way (212 bytes and 52 per path point).
//
// Payload (little-endian):
//   0 int32 version 7, 4 int32 payload size, 8 int32 ship records S,
//   12 int32 port records P, 16 int32 launch count, 20 int32 next port id,
//   24 int32 current port id, 28 uint16[12] month flags,
//   52 P port records (12 bytes each), then S ship records.
// Ship record:
//   0 int32 record size, 4 kind, 8 state, 12 serial, 16 step counter,
//   20 home cell (packed), 24 outbound, 28 container ship's port record,
//   40 int16 containers, 44 handle timer, 48 port-gone flag, 52 dock phase,
//   56 excursion ship's area, 60 uint8[16] visited areas, 76 float[3]
//   position x, z, y, 88 int16 cell x, y, 92 float[8] screen positions,
//   124 float[8] cell offsets, 156 float[4] headings, 172 float[4] target
//   headings, 188 float[3] look-ahead point, 200 float progress, 204 int32
//   path points n, 208 int32 path index, 212 the path points.
#include <cmath>
#include <cstring>

#include "sim/map_objects.h"
#include "sim/ship_manager.h"
#include "sim/ship_voyages.h"

namespace {

constexpr int32_t kShipSectionVersion = 7;
constexpr int64_t kHeaderSize = 52;
constexpr int64_t kPortSize = sizeof(ShipPortRecord);

template <typename T>
void Put(BYTE* at, int64_t offset, const T& value)
{
    std::memcpy(at + offset, &value, sizeof(T));
}

template <typename T>
T Get(const BYTE* at, int64_t offset)
{
    T value;
    std::memcpy(&value, at + offset, sizeof(T));
    return value;
}

void PutFloats(BYTE* at, int64_t offset, const float* values, int count)
{
    std::memcpy(at + offset, values, sizeof(float) * size_t(count));
}

void GetFloats(const BYTE* at, int64_t offset, float* values, int count)
{
    std::memcpy(values, at + offset, sizeof(float) * size_t(count));
}

bool Finite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Whether the ship record at `record` with `left` bytes to its end is one a
// ship can take: its size matches its points and fits, its fields lie within
// what the ships hold. Its size, or 0 when it is refused.
int64_t CheckShipRecord(const BYTE* record, int64_t left)
{
    if (left < SHIP_RECORD_SIZE)
        return 0;
    const int32_t size = Get<int32_t>(record, 0);
    const int32_t kind = Get<int32_t>(record, 4);
    const int32_t state = Get<int32_t>(record, 8);
    const int32_t points = Get<int32_t>(record, 204);
    const int32_t index = Get<int32_t>(record, 208);
    if (points < 0 || int64_t(points) > (left - SHIP_RECORD_SIZE) / SHIP_RECORD_POINT_SIZE)
        return 0;
    if (int64_t(size) != SHIP_RECORD_SIZE + SHIP_RECORD_POINT_SIZE * points)
        return 0;
    if (kind < 0 || kind >= SHIP_KINDS || state < 0 || state > (kind == SHIP_KIND_CONTAINER ? 8 : 6))
        return 0;
    if (index < 0 || index > points)
        return 0;
    const int16_t cellX = Get<int16_t>(record, 88), cellY = Get<int16_t>(record, 90);
    if (cellX < 0 || cellX >= SHIP_GRID_SIZE || cellY < 0 || cellY >= SHIP_GRID_SIZE)
        return 0;
    // The position, then the screen positions, cell offsets, headings,
    // target headings, look-ahead point and progress: every float from 92 up
    // to the path point count at 204.
    constexpr int kMotionFloats = (204 - 92) / int(sizeof(float));
    float values[3 + kMotionFloats];
    GetFloats(record, 76, values, 3);
    GetFloats(record, 92, values + 3, kMotionFloats);
    if (!Finite(values, 3 + kMotionFloats))
        return 0;
    if (kind == SHIP_KIND_CONTAINER) {
        const int16_t containers = Get<int16_t>(record, 40);
        const int32_t phase = Get<int32_t>(record, 52);
        if (containers < 0 || containers > SHIP_MAX_CONTAINERS || phase < 0 || phase > 3)
            return 0;
    } else if (Get<int32_t>(record, 56) < 0 || Get<int32_t>(record, 56) >= SHIP_AREAS) {
        return 0;
    }
    for (int32_t i = 0; i < points; ++i) {
        const BYTE* p = record + SHIP_RECORD_SIZE + SHIP_RECORD_POINT_SIZE * i;
        float point[11];
        GetFloats(p, 0, point, 11);
        if (!Finite(point, 11))
            return 0;
    }
    return size;
}

}  // namespace

// ---- Ship records ----

int64_t CMapObject::GetSaveSize() const { return SHIP_RECORD_SIZE + SHIP_RECORD_POINT_SIZE * int64_t(m_vPath.size()); }

int64_t CMapObject::Save(BYTE* record) const
{
    std::memset(record, 0, size_t(SHIP_RECORD_SIZE));
    const int64_t size = GetSaveSize();
    Put(record, 0, int32_t(size));
    Put(record, 4, m_iKind);
    Put(record, 8, m_iState);
    Put(record, 12, m_iSerial);
    Put(record, 16, m_iTimer);
    Put(record, 20, m_iHomeCell);
    Put(record, 24, m_bOutbound);
    PutFloats(record, 76, m_vPos, 3);
    Put(record, 88, m_sCellX);
    Put(record, 90, m_sCellY);
    PutFloats(record, 92, &m_afScreen[0][0], 8);
    PutFloats(record, 124, &m_afCellOffset[0][0], 8);
    PutFloats(record, 156, m_afHeading, 4);
    PutFloats(record, 172, m_afTargetHeading, 4);
    PutFloats(record, 188, m_vLookAhead, 3);
    Put(record, 200, m_fT);
    Put(record, 204, int32_t(m_vPath.size()));
    Put(record, 208, m_iPathIndex);
    if (!m_vPath.empty())
        std::memcpy(record + SHIP_RECORD_SIZE, m_vPath.data(), m_vPath.size() * sizeof(ShipPathPoint));
    return size;
}

int64_t CMapObject::Load(const BYTE* record)
{
    m_iKind = Get<int32_t>(record, 4);
    m_iState = Get<int32_t>(record, 8);
    m_iSerial = Get<int32_t>(record, 12);
    m_iTimer = Get<int32_t>(record, 16);
    m_iHomeCell = Get<int32_t>(record, 20);
    m_bOutbound = Get<int32_t>(record, 24);
    GetFloats(record, 76, m_vPos, 3);
    m_sCellX = Get<int16_t>(record, 88);
    m_sCellY = Get<int16_t>(record, 90);
    GetFloats(record, 92, &m_afScreen[0][0], 8);
    GetFloats(record, 124, &m_afCellOffset[0][0], 8);
    GetFloats(record, 156, m_afHeading, 4);
    GetFloats(record, 172, m_afTargetHeading, 4);
    GetFloats(record, 188, m_vLookAhead, 3);
    m_fT = Get<float>(record, 200);
    const int32_t points = Get<int32_t>(record, 204);
    m_iPathIndex = Get<int32_t>(record, 208);
    m_vPath.clear();
    for (int32_t i = 0; i < points; ++i) {
        ShipPathPoint p;
        std::memcpy(&p, record + SHIP_RECORD_SIZE + SHIP_RECORD_POINT_SIZE * i, sizeof p);
        m_vPath.push_back(p);
    }
    return Get<int32_t>(record, 0);
}

int64_t CShip::Save(BYTE* record) const
{
    const int64_t size = CMapObject::Save(record);
    Put(record, 56, m_iArea);
    std::memcpy(record + 60, m_abVisited, sizeof m_abVisited);
    return size;
}

int64_t CShip::Load(const BYTE* record)
{
    const int64_t size = CMapObject::Load(record);
    m_iArea = Get<int32_t>(record, 56);
    std::memcpy(m_abVisited, record + 60, sizeof m_abVisited);
    return size;
}

int64_t CContainerShip::Save(BYTE* record) const
{
    const int64_t size = CMapObject::Save(record);
    std::memcpy(record + 28, &m_Port, sizeof m_Port);
    Put(record, 40, m_sContainers);
    Put(record, 44, m_iHandleTimer);
    Put(record, 48, m_bPortGone);
    Put(record, 52, m_iDockPhase);
    return size;
}

int64_t CContainerShip::Load(const BYTE* record)
{
    const int64_t size = CMapObject::Load(record);
    std::memcpy(&m_Port, record + 28, sizeof m_Port);
    m_sContainers = Get<int16_t>(record, 40);
    m_iHandleTimer = Get<int32_t>(record, 44);
    m_bPortGone = Get<int32_t>(record, 48);
    m_iDockPhase = Get<int32_t>(record, 52);
    return size;
}

// ---- The section ----

int64_t CShipManager::GetSaveSize() const
{
    int64_t size = kHeaderSize + kPortSize * int64_t(m_vPorts.size());
    for (const CMapObject* ship : m_vActive)
        size += ship->GetSaveSize();
    return size;
}

int CShipManager::SaveSection(BYTE* buffer, int64_t size) const
{
    if (!buffer || size != GetSaveSize())
        return 0;
    std::memset(buffer, 0, size_t(kHeaderSize));
    Put(buffer, 0, kShipSectionVersion);
    Put(buffer, 4, int32_t(size));
    Put(buffer, 8, int32_t(m_vActive.size()));
    Put(buffer, 12, int32_t(m_vPorts.size()));
    Put(buffer, 16, m_iLaunchCount);
    Put(buffer, 20, m_iNextPortId);
    Put(buffer, 24, m_iCurrentPortId);
    std::memcpy(buffer + 28, m_awMonthFlags, sizeof m_awMonthFlags);
    int64_t at = kHeaderSize;
    if (!m_vPorts.empty())
        std::memcpy(buffer + at, m_vPorts.data(), m_vPorts.size() * sizeof(ShipPortRecord));
    at += kPortSize * int64_t(m_vPorts.size());
    for (const CMapObject* ship : m_vActive)
        at += ship->Save(buffer + at);
    return at == size ? 1 : 0;
}

int CShipManager::LoadSection(const BYTE* payload, int64_t size)
{
    const bool current = payload && size >= 4 && Get<int32_t>(payload, 0) == kShipSectionVersion;
    int32_t ships = 0, ports = 0;
    if (current) {
        // The whole payload is checked before anything changes: a section
        // that no state could have written leaves the ships as they are.
        if (size < kHeaderSize)
            return 0;
        ships = Get<int32_t>(payload, 8);
        ports = Get<int32_t>(payload, 12);
        if (ports < 0 || int64_t(ports) > (size - kHeaderSize) / kPortSize || ships < 0 || ships > SHIP_KINDS)
            return 0;
        int64_t at = kHeaderSize + kPortSize * ports;
        bool taken[SHIP_KINDS] = {};
        for (int32_t s = 0; s < ships; ++s) {
            const int64_t length = CheckShipRecord(payload + at, size - at);
            if (length == 0)
                return 0;
            const int32_t kind = Get<int32_t>(payload + at, 4);
            if (taken[kind] || !PoolShip(kind))
                return 0;
            taken[kind] = true;
            at += length;
        }
        if (at != size)
            return 0;
    }

    RebuildObjectGrid();
    while (!m_vActive.empty())
        m_vActive.front()->Deactivate();
    m_vPorts.clear();
    m_iNextPortId = 0;
    m_iCurrentPortId = 0;
    std::memset(m_awMonthFlags, 0, sizeof m_awMonthFlags);
    if (!current)
        return 1;

    m_iLaunchCount = Get<int32_t>(payload, 16);
    m_iNextPortId = Get<int32_t>(payload, 20);
    m_iCurrentPortId = Get<int32_t>(payload, 24);
    std::memcpy(m_awMonthFlags, payload + 28, sizeof m_awMonthFlags);
    m_vPorts.resize(size_t(ports));
    if (ports > 0)
        std::memcpy(m_vPorts.data(), payload + kHeaderSize, size_t(ports) * sizeof(ShipPortRecord));
    int64_t at = kHeaderSize + kPortSize * ports;
    for (int32_t s = 0; s < ships; ++s) {
        CMapObject* ship = PoolShip(Get<int32_t>(payload + at, 4));
        at += ship->Load(payload + at);
        // A ship saved idle stays in its pool.
        if (ship->m_iState != SHIP_IDLE)
            m_vActive.push_back(ship);
    }
    return 1;
}
