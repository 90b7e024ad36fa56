// Road vehicles: the station cars and delivery trucks of the road traffic.
// A vehicle moves cell by cell in steps (a step is one road-traffic
// quantum); it occupies one cell (its front) or, while its tail is still in
// the cell it came from, two, with one `RoadLink` in each cell's list. The
// manager owns every vehicle for the life of the world; a vehicle is idle in
// its pool or active in the manager's active list.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/road_traffic.h"

class CRoadTraffic;
class CRoadVehicle;

// A vehicle's part in one cell.
struct RoadLink {
    int8_t m_byStep;         // step index within the cell; drawn while below m_bySteps
    int8_t m_bySteps;        // steps spent in the cell
    int8_t m_byHeading;      // heading it entered with
    int8_t m_byExitHeading;  // heading it leaves with
    int32_t m_iTurn;         // RoadTurn made in the cell
    int32_t m_iSheet;        // sprite sheet 0..3
    int16_t m_sX, m_sY, m_sLayer;
    RoadLink* m_pPrev;
    RoadLink* m_pNext;
    CRoadVehicle* m_pVehicle;
};

enum RoadVehicleKind : int { ROAD_KIND_NONE = -1, ROAD_KIND_STATION_CAR = 0, ROAD_KIND_TRUCK = 1 };
enum RoadVehicleState : int { ROAD_IDLE = 0, ROAD_MOVING = 1, ROAD_WAITING = 2, ROAD_HELD = 3 };

constexpr int ROAD_RECORD_SIZE = 160;
constexpr int ROAD_LINK_IMAGE_SIZE = 32;
constexpr int ROAD_ROUTE_STEP_SIZE = 6;
constexpr int ROAD_WAIT_LIMIT = 480;
constexpr int ROAD_JUNCTION_WAIT = 40;

// Steps in a cell and the first step index, by the turn made in the cell
// just left (row) and in the new cell (column).
struct RoadStepCount {
    int8_t steps, first;
};
extern const RoadStepCount g_RoadStepTable[3][3];
// Steps before a cell's end at which the front part prepares the next cell,
// by its turn (0..3).
extern const int8_t g_RoadLookAhead[4];

class CRoadVehicle {
public:
    explicit CRoadVehicle(CRoadTraffic* owner);
    virtual ~CRoadVehicle() = default;
    CRoadVehicle(const CRoadVehicle&) = delete;
    CRoadVehicle& operator=(const CRoadVehicle&) = delete;

    // n steps; 0 when the vehicle left the world.
    virtual int Update(int n);
    // Places the vehicle on a straight road cell: 1 placed, else 0.
    virtual int Start(RoadCell* cell);
    // Leaves the world and returns to the pool idle (nothing when idle).
    virtual int Leave();
    virtual int64_t GetSaveSize() const { return ROAD_RECORD_SIZE; }
    // The save record (zero-filled first); answers its size.
    virtual int64_t Save(BYTE* record) const;
    // Restores the vehicle from a record that the caller has checked
    // (CheckRecord); answers the record's size.
    virtual int64_t Load(const BYTE* record);
    virtual void Reset();
    virtual int MoveStep(int n);
    virtual int WaitStep(int n);
    virtual int TurnAround();

    // 1 when `record` (`size` bytes left in the payload) is a whole record
    // of a station car or truck whose fields are in range and whose cells
    // are road cells of `traffic`.
    static int CheckRecord(const CRoadTraffic& traffic, const BYTE* record, size_t size, int kind);

    int CanAdvance(const RoadLink* link) const;
    int IsWaiting() const { return m_iState == ROAD_WAITING || m_iState == ROAD_HELD; }
    int CheckAhead(const RoadCell* cell, int side, int exitHeading, int turn, RoadCell** next) const;
    int NextCell(const RoadCell* cell, int side, RoadPos* pos, int* heading) const;
    int ChooseExit(const RoadCell* cell, int side, int* exitHeading, int* turn, int* choice) const;
    int ChooseNextExit();
    int CountQueue(int layer, int x, int y, int side, int* n, int* held) const;
    static int FindStepDirection(RoadPos from, RoadPos to);
    static int CellDemand(int x, int y);
    void AddLifetimeSample(int value);
    // 1 when `next` is a junction and the vehicle has waited more than 40
    // steps before it.
    int JunctionWaitOver(const RoadCell* next) const;
    // After more than 480 steps of waiting: by a 4 in 1001 chance, and only
    // out of sight, the vehicle leaves (1).
    int LongWaitEnds();
    // 1 when the vehicle's cell lies outside the map view's visible area.
    int IsOutOfSight() const;
    RoadCell* CurrentCell() const;
    // Sets the vehicle moving in `cell` with `heading` and its one link
    // there (step 2 of 6, straight), linked at the tail of the cell's list.
    void PlaceFirstLink(RoadCell* cell, int heading);

    CRoadTraffic* m_pOwner;
    int32_t m_iKind = ROAD_KIND_NONE;
    int32_t m_iSheet = 0;
    int32_t m_iState = ROAD_IDLE;
    int32_t m_iTurn = ROAD_TURN_ANY;
    int32_t m_iHeading = 0;
    int32_t m_iExitHeading = 0;
    RoadLink m_aLink[2] = {};
    int32_t m_iLinkCount = 0;
    int32_t m_iFrontLink = 0;
    int16_t m_sCellX = -1, m_sCellY = -1, m_sCellLayer = -1;
    int32_t m_iLifetime = 0;
    int32_t m_iChoice = 0;
    int32_t m_iWait = 0;
    int32_t m_iSampleSum = 0;
    int32_t m_iSampleCount = 0;
    int32_t m_iNextTurn = ROAD_TURN_ANY;
    int32_t m_iNextHeading = -1;
    int32_t m_iNextChoice = -1;

protected:
    // The moving step shared by cars and trucks; `route` is set for a
    // truck that follows its route.
    int AdvanceLinks(int n, bool route);
    void UnlinkAll();
    void ResetBase(int kind);

    // What a truck on its route does differently (road_vehicles.cpp gives
    // the car's behaviour, delivery_trucks.cpp the truck's).
    virtual int AtLookAheadPoint() { return -1; }
    virtual void PrepareNextExit() { ChooseNextExit(); }
    virtual int OnNoNextCell();
    virtual void OnEnteringCell() {}
    virtual void OnEnteredCell(RoadCell* cell) { AddLifetimeSample(CellDemand(cell->m_sX, cell->m_sY)); }
    virtual void ChooseNewCellExit(RoadCell* cell, int* exitHeading, int* turn, int* choice);
    virtual int OnStopped() { return 1; }
    // One step of a vehicle in state 1 (a parked truck waits instead).
    virtual int MovingStep() { return MoveStep(1); }
};

class CStationCar : public CRoadVehicle {
public:
    explicit CStationCar(CRoadTraffic* owner) : CRoadVehicle(owner) { CStationCar::Reset(); }
    void Reset() override { ResetBase(ROAD_KIND_STATION_CAR); }
    // A random sheet of the two car sheets, then Start; the lifetime grows
    // with the station's value.
    int Start(RoadCell* cell, uint32_t value);
    using CRoadVehicle::Start;
};

// Route modes of a delivery truck.
enum RoadRouteMode : int {
    ROAD_ROUTE_NONE = 0,
    ROAD_ROUTE_OUTBOUND = 1,
    ROAD_ROUTE_HOMEBOUND = 2,
    ROAD_ROUTE_PARKED_START = 3,
    ROAD_ROUTE_PARKED_END = 4,
};

class CDeliveryVehicle : public CRoadVehicle {
public:
    explicit CDeliveryVehicle(CRoadTraffic* owner);
    int64_t GetSaveSize() const override;
    int64_t Save(BYTE* record) const override;
    int64_t Load(const BYTE* record) override;
    void Reset() override;
    int MoveStep(int n) override;
    int WaitStep(int n) override;

    int FollowRoute(const RoadCell* cell, int side, int* heading, int* turn);
    void ParkAtDestination() { Park(ROAD_ROUTE_PARKED_END); }
    void ParkAtStart() { Park(ROAD_ROUTE_PARKED_START); }
    int WaitAtEnd(int n);
    bool IsParked() const { return m_iRouteMode == ROAD_ROUTE_PARKED_START || m_iRouteMode == ROAD_ROUTE_PARKED_END; }
    bool OnRoute() const { return m_iRouteMode == ROAD_ROUTE_OUTBOUND || m_iRouteMode == ROAD_ROUTE_HOMEBOUND; }

    int32_t m_iRouteMode = ROAD_ROUTE_NONE;
    std::vector<RoadPos> m_Route;
    int32_t m_iRouteIndex = 0;
    int32_t m_iParkTimer = 0;
    int32_t m_iTrips = 0;

protected:
    int AtLookAheadPoint() override;
    void PrepareNextExit() override;
    int OnNoNextCell() override;
    void OnEnteringCell() override;
    void OnEnteredCell(RoadCell* cell) override;
    void ChooseNewCellExit(RoadCell* cell, int* exitHeading, int* turn, int* choice) override;
    int OnStopped() override;
    int MovingStep() override { return IsParked() ? WaitAtEnd(1) : MoveStep(1); }

private:
    void Park(int mode);
    bool AtLastRouteCell() const;
};

// Sheets of the vehicles: trucks homebound and outbound, the two car colours.
constexpr int ROAD_SHEET_TRUCK_HOME = 0;
constexpr int ROAD_SHEET_TRUCK_OUT = 1;
constexpr int ROAD_SHEET_CAR_FIRST = 2;
