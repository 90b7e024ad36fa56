// Station-area development: the city grows around the railway stations
// while the simulation runs. CStationDevelopment owns one DevelopmentRecord
// per station slot of the station table (100), four 256 x 256 grids over the
// map (density, station catchment, road access, value), the two shuffled
// visit orders and the clocks that step the work in quanta of game time:
// one station step per 1,000 ms (every station once per 100 s), one hourly
// step per 3,600,000 ms and one daily step per 86,400,000 ms.
//
// Made by world creation (engine pointer g_StationDevelopment), released
// with the engine. The frame's running phase calls UpdateClock; the cell
// placement and the station table report roads, level crossings and
// stations through the world's mirror and hook tables; the world refresh
// after a start or load calls ResetAfterLoad. Only the value map is saved
// (save section 22); everything else is rebuilt from the world.
//
// Grids are indexed [y][x], x and y in 0..255. The window of a station is
// the 65 x 65 cells around its anchor (offsets -32..+32). The operations
// live in station_development.cpp (state, clock, registration, save),
// area_statistics.cpp (window statistics, profiles, density, value map,
// site measures, queries), development_actions.cpp (site search, builds,
// demolition, decay) and development_roads.cpp (roads and arcades).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"
#include "sim/development_tables.h"
#include "sim/road_traffic.h"

struct StationRecord;
struct TrainTrip;

constexpr int DEV_STATION_SLOTS = 100;
constexpr int DEV_GRID = 256;
constexpr int DEV_WINDOW = 65;
constexpr int DEV_WINDOW_HALF = 32;
constexpr int DEV_WINDOW_CELLS = DEV_WINDOW * DEV_WINDOW;  // 4,225
constexpr int64_t DEV_SECOND_MS = 1000;
constexpr int64_t DEV_HOUR_MS = 3600000;
constexpr int64_t DEV_DAY_MS = 86400000;
constexpr int DEV_VALUE_CAP = 4800;   // values at or above this grow no further
constexpr size_t DEV_VALUE_SECTION_BYTES = 8 + size_t(DEV_GRID) * DEV_GRID * 2;  // 131,080

// Station kinds of the station record.
enum DevelopmentStationKind : int {
    DEV_KIND_COUNTRY = 0,
    DEV_KIND_CITY = 1,
    DEV_KIND_UNDERGROUND = 2,
    DEV_KIND_YARD = 3,
};

struct DevelopmentRecord {
    int32_t m_iCategory;               // development category 0..6, selects the action lists
    float m_fArrival[DEV_CATEGORIES];  // arrival profile: shares of the arrived passengers
    int32_t m_iArrivalWeight;          // passengers merged since the last reset
    int32_t m_iBalance;                // passengers in, building costs out; never below 0
    float m_fLastArrival[DEV_CATEGORIES];
    int32_t m_iLastCount;
    int32_t m_iVisit;                  // 0..4,225 through the window
    int32_t m_iX, m_iY, m_iLayer;      // the station's anchor
    int32_t m_iBlock;                  // 0/1: the front area block
    int32_t m_iAreaSum[2][8];          // per block: seven category sums and the size total
    int32_t m_iAreaNorm[DEV_CATEGORIES];
    float m_fAreaValue[DEV_CATEGORIES];
    float m_fAreaShare[DEV_CATEGORIES];
    int32_t m_iNearby;                 // station anchors in the window, itself included
};

// The road builder: cells laid, maximum cells, direction 0..3, position.
struct DevelopmentRoadBuilder {
    int32_t laid;
    int32_t maximum;
    int32_t direction;
    int32_t x, y;
};

// The process-wide visit orders (rebuilt by every Init): entry v of the
// near order is the window offset (v mod 65 - 32, v div 65 - 32), entry c
// of the map order the cell (c mod 256, c div 256).
extern uint16_t g_NearVisitOrder[DEV_WINDOW_CELLS];
extern uint16_t g_MapVisitOrder[DEV_GRID * DEV_GRID];

class CStationDevelopment {
public:
    CStationDevelopment();
    virtual ~CStationDevelopment();
    CStationDevelopment(const CStationDevelopment&) = delete;
    CStationDevelopment& operator=(const CStationDevelopment&) = delete;

    // ---- State and clock ----
    void Init();
    // The per-frame entry with the frame's game-time step (g_nGameStepMs).
    void UpdateClock();
    void UpdateClockBy(int64_t stepMs);
    void StepStations(int64_t stepMs);
    void StepOneStation();
    void StepHourly(int64_t stepMs);
    void StepDaily(int64_t stepMs);
    void DevelopStation();
    void ResetRecord(DevelopmentRecord* record);
    void StartRecord(int fromReset);
    void DetachRecord();

    // ---- Registration ----
    void OnCellObjectAdded(int code, int subtype, int x, int y, int layer, int fromReset);
    void OnCellObjectRemoved(int x, int y, int layer);
    // A station about to be removed (its record still filled).
    void OnStationRemoved(StationRecord* station);
    void RegisterAllObjects();
    void ResetAfterLoad();

    // ---- Save section 22 ----
    static int64_t GetValueMapSize() { return int64_t(DEV_VALUE_SECTION_BYTES); }
    BOOL SaveValueMap(BYTE* dest, size_t size) const;
    // No data: a rebuilt map, success. A payload of tag 1 and the section's
    // size: the stored map. Anything else is refused, the map unchanged.
    BOOL LoadValueMap(const BYTE* data, size_t size);

    // ---- Area statistics and profiles ----
    void ScanAreaCell();
    void FlipAreaBlocks();
    void DrawDestinationProfile(int station, TrainTrip* out);
    void AddArrivals(int station, const TrainTrip& profile, int count);
    void MergeProfile(const float* profile, int count);
    void ResetRecordWeekly(DevelopmentRecord* record);
    static int DominantShare(const float* shares);
    // The nearby count as a divisor of a station's size: 1 when 0 or less,
    // 10 from 100 on.
    static int NearbyDivisor(const DevelopmentRecord& r)
    {
        return r.m_iNearby <= 0 ? 1 : r.m_iNearby >= 100 ? 10 : r.m_iNearby;
    }

    // ---- Density and value map ----
    void StepDensity();
    void RebuildDensity();
    void DensityCell(int x, int y);
    int GetDensity(int x, int y) const;
    void ValueBase(int code, int subtype, int x, int y);
    void RebuildValueMap();
    int TargetValue(int code, int subtype, int x, int y);
    void AddValue(int x, int y, int amount);
    void SubtractValue(int x, int y, int amount);
    void MaintainCell(int x, int y);

    // ---- Site measures (relative to the current station m_pStation) ----
    int Closeness(int x, int y) const;
    int Attraction(int x, int y);

    // ---- Station queries ----
    int RankStations(int category, DevelopmentRecord** out, int max);
    int FindTopStation(int category, int* x, int* y, int* layer);
    // Spawn cells of station cars (x, y and the land level) for m_pStation.
    int GetStationCarCells(RoadPos* out, int max);
    int FindStationCarPoints(int (*points)[2], int max);

    // ---- Road tests, counts in a stamp ----
    int IsRoadCell(int x, int y) const;
    int MatchRoadPattern(int x, int y) const;
    int IsThroughRoad(int x, int y) const;
    int HasRoadOnSide(int x0, int y0, int x1, int y1, int side) const;
    int HasRoadContact(int x0, int y0, int x1, int y1) const;
    // Sum of weight(code, subtype) over the objects standing at the land
    // level of the cells where stamp k is nonzero around (x, y).
    int CountInStamp(int k, int x, int y, int (*weight)(int code, int subtype)) const;
    // The cell holding (code, subtype; subtype -1 any) with the largest
    // weight of stamp k around (x, y), the first in row order on ties.
    int FindBestInStamp(int k, int x, int y, int code, int subtype, int* bx, int* by) const;

    // ---- Development actions ----
    void SearchSite(int x, int y);
    void SetWorkCell(int x, int y);
    void DispatchAction();
    int RunHandler(int code, int x, int y, int layer);
    int SiteTest(int level) const;
    int DemandTest(int code, int subtype) const;
    int CanReplace(int x, int y, int layer, int code, int subtype);
    int TryPlace(int code, int subtype, int orientation, int x, int y, int layer);
    int TryPlaceOnce(int code, int subtype, int orientation, int x, int y, int layer);
    int PlaceStructure(int code, int subtype, int orientation, int x, int y, int layer);
    int Demolish(int x, int y, int layer);
    int IsProtected(int x, int y, int layer) const;
    int HeightAllowed(int code, int subtype, int x, int y) const;
    void RefreshLand(int x0, int y0, int w, int h) const;
    void DecayMapCell();
    void CheckDecayDemolish(int code, int subtype, int x, int y, int layer);
    void DecayRoadCell(int code, int subtype, int x, int y, int layer);

    // ---- Roads and arcades ----
    void ExtendRoad(int x, int y);
    void HourlyExpansion();
    int GrowArcade();
    void LayRoad(DevelopmentRoadBuilder* builder);
    void StepRoadBuilder(DevelopmentRoadBuilder* builder);
    void PlaceRoadPiece(int x, int y, int layer, int orientation);

    // ---- Data, in this order ----
    int32_t m_bRefreshLand = 1;
    DevelopmentRoadBuilder m_RoadBuilder{};
    DevelopmentRecord m_Records[DEV_STATION_SLOTS];
    int32_t m_iAttraction = 0;
    int32_t m_iBand = 0;
    int32_t m_iVariation = 0;
    int32_t m_iSiteX = -1, m_iSiteY = -1, m_iSiteLayer = -1;
    int32_t m_iStationX = 0, m_iStationY = 0;
    int32_t m_iCloseness = 0;
    BYTE* m_pSiteCell = nullptr;
    int64_t m_llSecondAcc = 0;
    int64_t m_llHourAcc = 0;
    int64_t m_llDayAcc = 0;
    int32_t m_iStepStation = 0;
    int32_t m_iHourStation = 0;
    int32_t m_iWeekday = 0;
    StationRecord* m_pStation = nullptr;
    DevelopmentRecord* m_pRecord = nullptr;
    int32_t m_iDensityFront = 0;
    int32_t m_iDensity[2][DEV_GRID][DEV_GRID];
    int32_t m_iCatchment[DEV_GRID][DEV_GRID];
    int32_t m_iRoadAccess[DEV_GRID][DEV_GRID];
    int32_t m_iDecayCursor = 0;
    int32_t m_iDensityCursor = 0;
    uint16_t m_wValue[DEV_GRID][DEV_GRID];
};

// Connects the made object with the world (the placement mirrors, the
// station hooks, the land-value reader) and the road traffic's station-car
// cells; Disconnect clears those entries again.
void ConnectStationDevelopment(CStationDevelopment* development);
void DisconnectStationDevelopment();

// The save section of the value map (tag 1, the section's size, the map):
// the engine's development object writes and reads it. A world without
// one keeps the last section read as it stood and writes it back (zeros
// until one is read); such a read refuses any other tag, stored size or
// section size, and an absent section.
size_t GetValueMapSectionSize();
BOOL WriteValueMapSection(BYTE* dest, size_t size);
BOOL ReadValueMapSection(const BYTE* data, size_t size);
