/*
 * Grows the city around railway stations as game time passes. UpdateClock feeds the frame's step
 * into three accumulators, which release whole second, hour and day steps; these set m_pStation
 * and m_pRecord and call the search, statistics, road and arcade methods that read that pair.
 * World hooks report objects coming and going, and the catchment and road access grids are kept up
 * by adding and subtracting the same kernels. After a load, Init must clear those grids before
 * RegisterAllObjects stamps the map again. The value map is the part that goes through the save
 * section, with or without a development object.
 */
#include "sim/station_development.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "sim/development_cells.h"
#include "sim/development_grids.h"
#include "sim/train_manager.h"
#include "world/material_handling.h"
#include "world/scenario_identity.h"
#include "world/world_hooks.h"

using namespace devcells;

uint16_t g_NearVisitOrder[DEV_WINDOW_CELLS];
// The largest cell number, 255 * 256 + 255 = 65,535, just fits uint16_t; a larger grid would need
// a wider type here and in the shuffle.
uint16_t g_MapVisitOrder[DEV_GRID * DEV_GRID];

namespace {

constexpr int kRoadStamp = 6;
constexpr int kNoStamp = -1;
constexpr int32_t kValueMapTag = 1;
// Material near a station: the yards within 16 rings, counted up to 1 unit.
constexpr int kYardMode = 3;
constexpr int kYardRings = 16;

// The catchment kernel of a station kind (none for marshalling yards).
int CatchmentStamp(int kind)
{
    switch (kind) {
    case DEV_KIND_COUNTRY: return 13;
    case DEV_KIND_CITY: return 16;
    case DEV_KIND_UNDERGROUND: return 10;
    default: return kNoStamp;
    }
}

// Runs `fn` on m_pStation / m_pRecord set to a slot's station and record,
// restoring both afterwards.
template <typename Fn>
void WithStation(CStationDevelopment& d, StationRecord* station, DevelopmentRecord* record, Fn fn)
{
    // The methods called through fn take their station from these two members. Hooks and the daily
    // loop can come in while another station is current, so the old pair is put back for the
    // caller.
    StationRecord* savedStation = d.m_pStation;
    DevelopmentRecord* savedRecord = d.m_pRecord;
    d.m_pStation = station;
    d.m_pRecord = record;
    fn();
    d.m_pStation = savedStation;
    d.m_pRecord = savedRecord;
}

// Every in-use station anchored on a cell of the window around (cx, cy),
// layers 2..15.
template <typename Fn>
void ForEachStationInWindow(int cx, int cy, Fn fn)
{
    for (int dy = 0; dy < DEV_WINDOW; ++dy)
        for (int dx = 0; dx < DEV_WINDOW; ++dx) {
            // Near the map edge part of the window falls outside and is skipped: for cx = 10 the
            // columns run from -22 to 42, and those below 0 are dropped.
            const int x = cx + dx - DEV_WINDOW_HALF, y = cy + dy - DEV_WINDOW_HALF;
            if (!OnMap(x, y)) continue;
            for (int layer = 2; layer < CELLMAP_LEVELS; ++layer) {
                const BYTE* cell = CellAt(layer, x, y);
                if (!cell || cell[0] != CELL_STATION) continue;
                if (StationRecord* s = StationAnchoredAt(x, y, layer)) fn(s);
            }
        }
}

// Stamps (sign +1) or unstamps the catchment of a station over its platform.
void StampPlatform(CStationDevelopment& d, const StationRecord* s, int sign)
{
    // The kernel is applied once per platform cell, so a 2 by 5 platform adds ten overlapping
    // kernels. Unstamping cancels this exactly only if the record still gives the same style and
    // rectangle as when it was stamped.
    const int k = CatchmentStamp(s->style);
    if (k == kNoStamp || !HasMap()) return;
    int orientation = 0, x0 = 0, y0 = 0, w = 0, h = 0;
    GetPlatformCorners(g_pCellMap, s, &orientation, &x0, &y0, &w, &h);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (!OnMap(x, y)) continue;
            if (sign > 0)
                StampKernel(k, &d.m_iCatchment[0][0], DEV_GRID, DEV_GRID, x, y);
            else
                UnstampKernel(k, &d.m_iCatchment[0][0], DEV_GRID, DEV_GRID, x, y);
        }
}

// The hook lambdas capture nothing and find the object through this pointer. While it is null they
// do nothing or answer 0.
CStationDevelopment* g_Connected = nullptr;

}  // namespace

CStationDevelopment::CStationDevelopment()
{
    for (DevelopmentRecord& r : m_Records)
        ResetRecord(&r);
    // The value map is cleared here and not in Init, because ResetAfterLoad also runs Init and
    // must keep a map that was just read from a save.
    std::memset(m_wValue, 0, sizeof m_wValue);
    Init();
}

CStationDevelopment::~CStationDevelopment()
{
    // Another object may have been connected since; its hooks must survive the end of this one.
    if (g_Connected == this) DisconnectStationDevelopment();
}

void CStationDevelopment::Init()
{
    m_llSecondAcc = m_llHourAcc = m_llDayAcc = 0;
    m_iStepStation = m_iHourStation = m_iWeekday = 0;
    m_iDecayCursor = m_iDensityCursor = 0;
    m_pStation = nullptr;
    m_pRecord = nullptr;
    m_RoadBuilder = DevelopmentRoadBuilder{};
    m_iAttraction = m_iBand = m_iVariation = m_iCloseness = 0;
    m_iSiteX = m_iSiteY = m_iSiteLayer = -1;
    m_iStationX = m_iStationY = 0;
    m_pSiteCell = nullptr;
    std::memset(m_iDensity, 0, sizeof m_iDensity);
    std::memset(m_iCatchment, 0, sizeof m_iCatchment);
    std::memset(m_iRoadAccess, 0, sizeof m_iRoadAccess);
    std::memset(m_Records, 0, sizeof m_Records);
    m_iDensityFront = 0;
    // Starting from the identity puts each cell number in the order once before shuffling,
    // whatever an earlier Init left there.
    std::iota(std::begin(g_NearVisitOrder), std::end(g_NearVisitOrder), uint16_t{0});
    std::iota(std::begin(g_MapVisitOrder), std::end(g_MapVisitOrder), uint16_t{0});
    ShuffleVisitOrder(g_NearVisitOrder, DEV_WINDOW_CELLS);
    ShuffleVisitOrder(g_MapVisitOrder, DEV_GRID * DEV_GRID);
    m_bRefreshLand = 1;
}

void CStationDevelopment::ResetRecord(DevelopmentRecord* r)
{
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    for (int i = 0; i < DEV_CATEGORIES; ++i) {
        // A fresh record has no arrivals to judge by, so the seven categories start with equal
        // shares that add up to 1.
        r->m_fArrival[i] = r->m_fLastArrival[i] = 1.0f / 7.0f;
        r->m_fAreaShare[i] = 1.0f / 7.0f;
    }
}

// ---- Clock -------------------------------------------------------------------------------

void CStationDevelopment::UpdateClock() { UpdateClockBy(g_nGameStepMs); }

void CStationDevelopment::UpdateClockBy(int64_t step)
{
    // A negative step would pull the accumulators below zero and delay later work, so it counts as
    // no time passed.
    if (step < 0) step = 0;
    StepStations(step);
    StepHourly(step);
    StepDaily(step);
}

void CStationDevelopment::StepStations(int64_t step)
{
    m_llSecondAcc += step;
    // A long frame runs several steps and the remainder carries over: 400 ms held plus a step of
    // 2,700 ms gives three station steps and leaves 100 ms.
    const int64_t n = m_llSecondAcc / DEV_SECOND_MS;
    for (int64_t i = 0; i < n; ++i)
        StepOneStation();
    m_llSecondAcc %= DEV_SECOND_MS;
}

void CStationDevelopment::StepOneStation()
{
    m_pStation = StationSlot(m_iStepStation);
    // An empty slot still uses up its second, so the pace of a station does not depend on how many
    // are built. Decay and density below advance on each step either way.
    if (StationInUse(m_pStation)) {
        m_pRecord = &m_Records[m_iStepStation];
        DevelopStation();
        ScanAreaCell();
        // The visit number runs from 0 to 4,225, which makes 4,226 visits per cycle. At one visit
        // per 100 s that is 422,600 s, close to five game days, before the area blocks flip and
        // the window starts over.
        if (++m_pRecord->m_iVisit > DEV_WINDOW_CELLS) {
            m_pRecord->m_iVisit = 0;
            FlipAreaBlocks();
        }
    }
    m_iStepStation = (m_iStepStation + 1) % DEV_STATION_SLOTS;
    DecayMapCell();
    StepDensity();
}

void CStationDevelopment::DevelopStation()
{
    DevelopmentRecord& r = *m_pRecord;
    // Visit 4,225 (the step that closes a cycle) names no window cell.
    if (r.m_iVisit < 0 || r.m_iVisit >= DEV_WINDOW_CELLS) return;
    // Splits the shuffled number into column and row of the window. For example v = 2,112 gives
    // 2,112 % 65 = 32 and 2,112 / 65 = 32, both offset 0, which is the anchor cell itself.
    const int v = g_NearVisitOrder[r.m_iVisit];
    const int x = r.m_iX + v % DEV_WINDOW - DEV_WINDOW_HALF;
    const int y = r.m_iY + v / DEV_WINDOW - DEV_WINDOW_HALF;
    // New building needs a positive balance. A country station chooses between categories 0 and 1
    // by the larger arrival share, with a tie going to 1; a city station uses the category already
    // in its record.
    if (r.m_iBalance > 0) {
        const int kind = m_pStation->style;
        if (kind == DEV_KIND_COUNTRY) r.m_iCategory = r.m_fArrival[0] <= r.m_fArrival[1] ? 1 : 0;
        if ((kind == DEV_KIND_COUNTRY || kind == DEV_KIND_CITY) && OnMap(x, y)) SearchSite(x, y);
    }
    // Maintenance is outside the balance test, so a station that cannot pay for building still has
    // its window cells maintained.
    if (OnMap(x, y)) MaintainCell(x, y);
}

void CStationDevelopment::StepHourly(int64_t step)
{
    m_llHourAcc += step;
    const int64_t n = m_llHourAcc / DEV_HOUR_MS;
    StationRecord* savedStation = m_pStation;
    DevelopmentRecord* savedRecord = m_pRecord;
    for (int64_t i = 0; i < n; ++i) {
        // One slot gets its turn per game hour, so a given station comes up once in 100 hours.
        StationRecord* s = StationSlot(m_iHourStation);
        if (StationInUse(s)) {
            m_pStation = s;
            m_pRecord = &m_Records[m_iHourStation];
            const DevelopmentRecord& r = *m_pRecord;
            // Entry 7 of the front block is the size total of the window. Dividing by the stations
            // in it shares the area among them: a total of 600 with three anchors nearby counts as
            // 200 for this one.
            const int size = r.m_iAreaSum[r.m_iBlock][7] / NearbyDivisor(r);
            // The traffic's hook for spawn cells ends in GetStationCarCells, which works on
            // m_pStation, so the current pair has to be set before this call.
            if (g_RoadTraffic) g_RoadTraffic->SpawnStationCars(uint32_t(std::max(0, size)));
            // The cheap balance test comes first, so the yards are searched just for stations that
            // have more than 100 to spend.
            if (m_pRecord->m_iBalance > 100 &&
                CountMaterialAlongLine(kYardMode, 1, m_pRecord->m_iX, m_pRecord->m_iY, m_pRecord->m_iLayer,
                                       kYardRings) > 0)
                HourlyExpansion();
        }
        m_iHourStation = (m_iHourStation + 1) % DEV_STATION_SLOTS;
    }
    m_llHourAcc %= DEV_HOUR_MS;
    m_pStation = savedStation;
    m_pRecord = savedRecord;
}

void CStationDevelopment::StepDaily(int64_t step)
{
    m_llDayAcc += step;
    const int64_t n = m_llDayAcc / DEV_DAY_MS;
    for (int64_t i = 0; i < n; ++i) {
        // Init sets the weekday to 0, so the first weekly reset falls on the seventh daily step.
        // It runs for all stations in use before that day's arcades grow.
        m_iWeekday = (m_iWeekday + 1) % 7;
        if (m_iWeekday == 0)
            for (int slot = 0; slot < DEV_STATION_SLOTS; ++slot)
                if (StationInUse(StationSlot(slot))) ResetRecordWeekly(&m_Records[slot]);
        for (int slot = 0; slot < DEV_STATION_SLOTS; ++slot) {
            StationRecord* s = StationSlot(slot);
            if (!StationInUse(s) || m_Records[slot].m_iBalance <= 0 || s->style != DEV_KIND_UNDERGROUND) continue;
            WithStation(*this, s, &m_Records[slot], [this] { GrowArcade(); });
        }
    }
    m_llDayAcc %= DEV_DAY_MS;
}

// ---- Registration ----------------------------------------------------------------------

void CStationDevelopment::OnCellObjectAdded(int code, int subtype, int x, int y, int layer, int fromReset)
{
    // Entry point for single placements, the station hook and the full map scan. A station gets
    // its catchment stamped and a new record; a road or one of the rail subtypes 52 to 54 just
    // adds to road access. Other objects are ignored.
    if (!OnMap(x, y)) return;
    if (code == CELL_STATION && subtype >= 0 && subtype <= 4) {
        StationRecord* s = StationAnchoredAt(x, y, layer);
        const int slot = GetStationIndex(g_StationTable, s);
        // Without a table slot there is no record to fill, so the function leaves before anything
        // is stamped.
        if (slot < 0) return;
        StampPlatform(*this, s, +1);
        WithStation(*this, s, &m_Records[slot], [&] {
            // The reset zeroes the nearby count and the visit number, so it must precede
            // StartRecord, which counts up from there. The anchor has to be set before it too,
            // since the window is laid around it.
            ResetRecord(m_pRecord);
            m_pRecord->m_iX = s->x;
            m_pRecord->m_iY = s->y;
            m_pRecord->m_iLayer = s->layer;
            StartRecord(fromReset);
            ResetRecordWeekly(m_pRecord);
        });
    } else if (code == CELL_ROAD || (code == CELL_RAIL && subtype >= 52 && subtype <= 54)) {
        StampKernel(kRoadStamp, &m_iRoadAccess[0][0], DEV_GRID, DEV_GRID, x, y);
    }
}

void CStationDevelopment::StartRecord(int fromReset)
{
    DevelopmentRecord& r = *m_pRecord;
    FlipAreaBlocks();
    ForEachStationInWindow(r.m_iX, r.m_iY, [&](StationRecord* s) {
        DevelopmentRecord& other = m_Records[GetStationIndex(g_StationTable, s)];
        // In a full scan each station counts its own window, so touching the others would count
        // pairs twice. A single new station must also raise its neighbours: if A stands alone with
        // 1 and B is added within reach, A goes to 2, and B counts A and itself, also 2.
        if (fromReset) {
            ++r.m_iNearby;
        } else {
            ++other.m_iNearby;
            if (&other != &r) ++r.m_iNearby;
        }
    });
    const int saved = r.m_iVisit;
    // Scans the whole window at once, so a new station does not wait a full visit cycle for its
    // statistics. ScanAreaCell takes its cell from m_iVisit, which is why the loop drives that
    // field and restores it. The flip afterwards ends this pass as it does in StepOneStation.
    for (int v = 0; v < DEV_WINDOW_CELLS; ++v) {
        r.m_iVisit = v;
        ScanAreaCell();
    }
    r.m_iVisit = saved;
    FlipAreaBlocks();
}

void CStationDevelopment::OnCellObjectRemoved(int x, int y, int layer)
{
    // Any cell of a larger object may be reported; this can move x and y to the cell the object
    // was registered under, where the kernel has to be taken off. The object must still be on the
    // map at this point.
    const BYTE* cell = ResolveContinuation(layer, &x, &y);
    if (!cell) return;
    if (cell[0] == CELL_STATION && cell[1] <= 4) {
        OnStationRemoved(StationAnchoredAt(x, y, layer));
    } else if (IsRoadLike(cell)) {
        UnstampKernel(kRoadStamp, &m_iRoadAccess[0][0], DEV_GRID, DEV_GRID, x, y);
    }
}

void CStationDevelopment::OnStationRemoved(StationRecord* s)
{
    const int slot = GetStationIndex(g_StationTable, s);
    if (slot < 0) return;
    // Reads style and platform from the station record, so this has to run before the table clears
    // the slot.
    StampPlatform(*this, s, -1);
    WithStation(*this, s, &m_Records[slot], [this] { DetachRecord(); });
}

void CStationDevelopment::DetachRecord()
{
    // Mirrors the single-station case of StartRecord. The leaving station is still found in its
    // own window and lowers its own count as well, which does no harm because the next
    // registration of the slot resets the record.
    ForEachStationInWindow(m_pRecord->m_iX, m_pRecord->m_iY, [this](StationRecord* s) {
        --m_Records[GetStationIndex(g_StationTable, s)].m_iNearby;
    });
}

void CStationDevelopment::RegisterAllObjects()
{
    if (!HasMap()) return;
    for (int y = 0; y < DEV_GRID; ++y)
        for (int x = 0; x < DEV_GRID; ++x)
            for (int layer = CELLMAP_LEVELS - 1; layer >= 0; --layer) {
                const BYTE* cell = g_pCellMap->Cell(layer, x, y);
                // The last argument marks a full scan, so StartRecord lets each station count for
                // itself and the order of the scan does not affect the nearby counts.
                if (cell[0] != CELL_EMPTY) OnCellObjectAdded(cell[0], cell[1], x, y, layer, 1);
            }
}

void CStationDevelopment::ResetAfterLoad()
{
    Init();
    // Init leaves the records all zero; this restores the equal shares, also for slots that hold
    // no station.
    for (DevelopmentRecord& r : m_Records)
        ResetRecord(&r);
    RegisterAllObjects();
    RebuildDensity();
    // In a loaded game the value map from the save stays as it is; it is worked out anew just for
    // a new game.
    if (g_bNewGame) RebuildValueMap();
}

// ---- Save section 22 ---------------------------------------------------------------------

BOOL CStationDevelopment::SaveValueMap(BYTE* dest, size_t size) const
{
    if (!dest || size != DEV_VALUE_SECTION_BYTES) return FALSE;
    const int32_t tag = kValueMapTag, stored = int32_t(DEV_VALUE_SECTION_BYTES);
    std::memcpy(dest, &tag, 4);
    std::memcpy(dest + 4, &stored, 4);
    std::memcpy(dest + 8, m_wValue, sizeof m_wValue);
    return TRUE;
}

BOOL CStationDevelopment::LoadValueMap(const BYTE* data, size_t size)
{
    // An absent section counts as success, since the map can be rebuilt from the world.
    if (!data || size == 0) {
        RebuildValueMap();
        return TRUE;
    }
    if (size != DEV_VALUE_SECTION_BYTES) return FALSE;
    int32_t tag = 0;
    std::memcpy(&tag, data, 4);
    if (tag != kValueMapTag) return FALSE;
    std::memcpy(m_wValue, data + 8, sizeof m_wValue);
    return TRUE;
}

namespace {

// The map part of the value-map section of a world without development.
std::vector<BYTE>& KeptValueMap()
{
    // Holds the 131,072 bytes of the grid without the 8 bytes of tag and size, which the writer
    // puts in front again. The vector starts out zeroed.
    static std::vector<BYTE> kept(DEV_VALUE_SECTION_BYTES - 8);
    return kept;
}

}  // namespace

size_t GetValueMapSectionSize() { return DEV_VALUE_SECTION_BYTES; }

BOOL WriteValueMapSection(BYTE* dest, size_t size)
{
    if (size != DEV_VALUE_SECTION_BYTES) return FALSE;
    if (g_StationDevelopment) return g_StationDevelopment->SaveValueMap(dest, size);
    // Same layout as SaveValueMap, so a section written here can be read by a world that has a
    // development object.
    const int32_t tag = kValueMapTag, stored = int32_t(DEV_VALUE_SECTION_BYTES);
    std::memcpy(dest, &tag, 4);
    std::memcpy(dest + 4, &stored, 4);
    std::memcpy(dest + 8, KeptValueMap().data(), KeptValueMap().size());
    return TRUE;
}

BOOL ReadValueMapSection(const BYTE* data, size_t size)
{
    if (g_StationDevelopment) return g_StationDevelopment->LoadValueMap(data, size);
    if (!data || size != DEV_VALUE_SECTION_BYTES) return FALSE;
    int32_t tag = 0, stored = 0;
    std::memcpy(&tag, data, 4);
    std::memcpy(&stored, data + 4, 4);
    // All checks come before the copy, so a refused section leaves the kept map as it was.
    if (tag != kValueMapTag || stored != int32_t(DEV_VALUE_SECTION_BYTES)) return FALSE;
    std::memcpy(KeptValueMap().data(), data + 8, KeptValueMap().size());
    return TRUE;
}

// ---- Connection with the world -------------------------------------------------------------

void ConnectStationDevelopment(CStationDevelopment* d)
{
    g_Connected = d;
    CellObjectMirrors& m = GetCellObjectMirrors();
    m.stationDevelopmentAdded = [](int x, int y, int layer) {
        // Code and subtype are read back from the map, so the placement must have written the cell
        // before it calls this hook.
        const BYTE* cell = CellAt(layer, x, y);
        if (g_Connected && cell) g_Connected->OnCellObjectAdded(cell[0], cell[1], x, y, layer, 0);
    };
    m.stationDevelopmentRemoved = [](int x, int y, int layer) {
        if (g_Connected) g_Connected->OnCellObjectRemoved(x, y, layer);
    };
    GetRoadTrafficHooks().getStationCarCells = [](RoadPos* out, int max) {
        return g_Connected ? g_Connected->GetStationCarCells(out, max) : 0;
    };
    WorldHooks& w = GetWorldHooks();
    w.stationDevelopmentValue = [](int x, int y) { return g_Connected ? g_Connected->GetDensity(x, y) : 0; };
    w.registerStation = [](int slot) {
        const StationRecord* s = StationSlot(slot);
        // Passes the track count less one as the subtype: one to five tracks become 0 to 4, the
        // range OnCellObjectAdded accepts for stations.
        if (g_Connected && StationInUse(s)) g_Connected->OnCellObjectAdded(CELL_STATION, s->tracks - 1, s->x, s->y, s->layer, 0);
    };
    w.unregisterStation = [](int slot) {
        if (g_Connected) g_Connected->OnStationRemoved(StationSlot(slot));
    };
    w.resetStationDevelopmentAfterLoad = [] {
        if (g_Connected) g_Connected->ResetAfterLoad();
    };
}

void DisconnectStationDevelopment()
{
    // Clears the entries whichever object is connected, which is why the destructor first checks
    // that it is the one.
    g_Connected = nullptr;
    CellObjectMirrors& m = GetCellObjectMirrors();
    m.stationDevelopmentAdded = nullptr;
    m.stationDevelopmentRemoved = nullptr;
    GetRoadTrafficHooks().getStationCarCells = nullptr;
    WorldHooks& w = GetWorldHooks();
    w.stationDevelopmentValue = nullptr;
    w.registerStation = nullptr;
    w.unregisterStation = nullptr;
    w.resetStationDevelopmentAfterLoad = nullptr;
}
