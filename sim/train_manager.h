// The train manager: the 60 operated train slots with up to 7 cars each,
// their positions on the track, motion state, load and accounts, and the 74
// render slots whose car images the map view draws (0..59 the operated
// trains, 60..73 the trains of the map-edge lines).
//
// Units: positions in 1/32 of a cell (32 a cell in x and y, 32 a layer in
// z); headings in 1/64 of a turn; times in game-time milliseconds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "mapview/iso_view.h"
#include "sim/train_model_table.h"
#include "platform/wintypes.h"

struct IDirect3DTexture9;

// Operated slots 0..59; the render slots are the model table's rows
// (TRAIN_RENDER_SLOTS), the operated ones first.
constexpr int TRAIN_SLOTS = 60;
constexpr int TRAIN_SLOT_CARS = 7;
constexpr int TRAIN_RENDER_CARS = 16;
constexpr int TRAIN_CAR_COUNT = TRAIN_SLOTS * TRAIN_SLOT_CARS;  // 420
constexpr int TRAIN_RAMP_STEPS = 96;
constexpr uint8_t TRAIN_TYPE_FREE = 255;
constexpr int TRAIN_UNITS_PER_CELL = 32;

// Draw nodes of the car sprites: nine per car, the first three used (middle,
// front and rear sprite). Operated slot s, car c: (s * 7 + c) * 9; render
// slot s >= 60: ((s - 60) * 16 + c) * 9 + 3,780.
constexpr int TRAIN_NODES_PER_CAR = 9;
constexpr int TRAIN_EDGE_NODE_BASE = TRAIN_CAR_COUNT * TRAIN_NODES_PER_CAR;  // 3,780
constexpr int TRAIN_DRAW_NODE_COUNT =
    TRAIN_EDGE_NODE_BASE + (TRAIN_RENDER_SLOTS - TRAIN_SLOTS) * TRAIN_RENDER_CARS * TRAIN_NODES_PER_CAR;
static_assert(TRAIN_DRAW_NODE_COUNT == 5796);
enum TrainCarNode : int { TRAIN_NODE_MIDDLE = 0, TRAIN_NODE_FRONT = 1, TRAIN_NODE_REAR = 2 };

// The trains of the map-edge lines, per render slot 60..73: type id + 1 and
// number of cars.
constexpr int TRAIN_EDGE_SLOTS = TRAIN_RENDER_SLOTS - TRAIN_SLOTS;
inline constexpr int32_t g_EdgeTrainTypes[TRAIN_EDGE_SLOTS] = {33, 34, 35, 38, 42, 43, 44,
                                                                45, 51, 53, 67, 70, 100, 100};
inline constexpr int32_t g_EdgeTrainCars[TRAIN_EDGE_SLOTS] = {10, 16, 8, 12, 12, 12, 12, 7, 7, 6, 16, 10, 16, 16};

// Status codes of a slot.
enum TrainStatus : uint8_t {
    TRAIN_STOPPED = 1,
    TRAIN_RUNNING = 2,
    TRAIN_ACCELERATING = 4,
    TRAIN_BRAKING = 8,
    TRAIN_BRAKING_TO_REVERSE = 16,
    TRAIN_ACCELERATING_INTO_STOP = 17,
    TRAIN_SHORT_STOP = 128,
    TRAIN_AT_STATION = 129,
    TRAIN_HALTED = 130,
};

// One point of a car as the route following moves it: its position in
// units, the route record it follows (an index of g_TrackPieceGeometry),
// its place in the route, the direction it runs through the route (+1
// first point toward last) and the track piece under it.
struct TrainPointState {
    int32_t* x;
    int32_t* y;
    int32_t* z;
    int32_t* route;
    int32_t* index;
    int32_t* dir;
    int32_t* piece;
};

// Results of moving a point or a car one step.
constexpr int TRAIN_ADVANCE_TURNED = 2;         // met a track end and turned back
constexpr int TRAIN_ADVANCE_POINT = 4;          // entered a timed track point
constexpr int TRAIN_ADVANCE_PLATFORM = 8;       // entered a station platform
constexpr int TRAIN_ADVANCE_LEFT_MAP = 0x800;   // left the map at an open end
constexpr int TRAIN_ADVANCE_BRANCH = 0x8000;    // with POINT: the point is set to its branch

// What the look-ahead found in front of a train.
enum TrainLookAheadKind : int {
    TRAIN_AHEAD_NOTHING = 0,
    TRAIN_AHEAD_TRACK_END = 2,
    TRAIN_AHEAD_TRAIN = 3,
    TRAIN_AHEAD_OPEN_END = 4,
};

#pragma pack(push, 1)
// One car: its centre point on the track, the cell of its middle point, and
// the route state of its centre, front and rear points.
struct TrainCar {
    int32_t x, y, z;
    int32_t cellX, cellY, level;
    int32_t route;  // -1 none
    int32_t index;
    int32_t dir;  // +1 / -1
    int32_t step;
    int32_t travel;  // +1 front end ahead, -1 rear end ahead
    int32_t heading;  // 0..63
    int32_t extra;
    int32_t midX, midY, midZ;
    int32_t frontX, frontY, frontZ;
    int32_t rearX, rearY, rearZ;
    int32_t frontRoute, rearRoute;
    int32_t frontDir, rearDir;
    int32_t frontIndex, rearIndex;
    int32_t frontExtra, rearExtra;

    // ---- Route following (train_route.cpp) ----

    // Moves one of the car's three points one step along the track of
    // train `slot`; the result flags are the TRAIN_ADVANCE_* bits. `curve`
    // (may be null) becomes 1 when the point is on a curve piece.
    int AdvancePoint(int slot, TrainPointState point, int* curve);
    // Moves the three points one step, the leading end first, and
    // recomputes the middle point, cell and heading; the leading end's
    // result.
    int Advance(int slot, int car);
    // Turns the car round on the spot.
    void Reverse();
    // Puts the car on the single cell containing (x, y, z) units, lying
    // along its heading.
    void SeatOnCell(int x, int y, int z);
    // The three point states of the car.
    TrainPointState CentrePoint() { return {&x, &y, &z, &route, &index, &dir, &extra}; }
    TrainPointState FrontPoint()
    {
        return {&frontX, &frontY, &frontZ, &frontRoute, &frontIndex, &frontDir, &frontExtra};
    }
    TrainPointState RearPoint() { return {&rearX, &rearY, &rearZ, &rearRoute, &rearIndex, &rearDir, &rearExtra}; }
};
static_assert(sizeof(TrainCar) == 120);

// Stations, load and accounts of one train.
struct TrainRun {
    int16_t prevX, prevY, prevLayer;
    int16_t stopX, stopY, stopLayer;
    int16_t arrivalQuadrant;
    int16_t cargo;
    int16_t passengers;
    uint16_t flags;
    int32_t revenue;
    int32_t runningCost;
    uint8_t unused24[8];
    uint8_t passedQuadrant[5];
    uint8_t arrivedQuadrant[5];
    uint8_t waitingForPass;
    uint8_t unused2F;
    int32_t moveSteps;
    uint8_t unused34[4];
    int64_t arrivalTime;
};
static_assert(sizeof(TrainRun) == 64);

// Adds money to one of a train's day figures (`revenue`, `runningCost`),
// held at the limits of the stored int32: a day of long trips with a dear
// train type can earn more than the field holds, and it must not wrap
// round to a loss.
inline void AddToDayFigure(int32_t& figure, int64_t amount)
{
    const int64_t sum = int64_t(figure) + std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX);
    figure = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Passenger profile: shares of the seven destination categories.
struct TrainTrip {
    float share[7];
};
static_assert(sizeof(TrainTrip) == 28);

// The loading or unloading job of a freight train at a station.
struct FreightJob {
    int16_t state;  // 128 no job left at this stop, 64 finished
    int16_t unload;
    int16_t amount;
    int16_t amountLeft;
    int16_t family;
    int16_t moved;
    int32_t duration;
    int64_t elapsed;
    int16_t stationX, stationY, stationLayer;
    uint8_t unused1E[2];
};
static_assert(sizeof(FreightJob) == 32);

// What a car's picture was rendered from.
struct CarImageRecord {
    int32_t renderSlot;
    int32_t typeByte;  // -1 free slot
    int32_t cars;
    int32_t car;
    int32_t viewHeading;    // 0..63
    int32_t screenHeading;  // float bits, degrees
    int32_t pitch;          // float bits, degrees
    int32_t lightsOn;
    int32_t lightColour;
    int32_t valid;
};
static_assert(sizeof(CarImageRecord) == 40);
#pragma pack(pop)

// Screen x and y of each operated car's sprite centre, index slot * 7 + car.
struct TrainCarScreen {
    int32_t* x = nullptr;  // TRAIN_CAR_COUNT entries, owned
    int32_t* y = nullptr;
};

// A level-crossing cell.
struct TrainCellKey {
    int32_t x, y, layer;
    auto operator<=>(const TrainCellKey&) const = default;
};

class CTrainManager {
public:
    CTrainManager();
    ~CTrainManager();
    CTrainManager(const CTrainManager&) = delete;
    CTrainManager& operator=(const CTrainManager&) = delete;

    BOOL AllocCarTables();
    void ReleaseDrawNodes();
    BOOL ResetSlot(int slot);
    void ClearRenderSlot(int renderSlot);
    BOOL IsSlotValid(int slot) const;
    int GetSlotType(int slot) const;
    BOOL IsSpecialKindType(int slot) const;
    int GetTrainShortValue(int slot) const;
    int GetCargoCapacity(int slot) const;
    void DistributeLoad(int slot);
    BOOL GetLeadPoint(int slot, int32_t* x, int32_t* y, int32_t* z) const;
    BOOL GetLeadMidPoint(int slot, int32_t* x, int32_t* y, int32_t* z) const;
    int GetTravelQuadrant(int slot) const;
    BOOL SetStatus(int slot, int status);
    int GetCarPointPiece(int slot, int car, int point) const;
    // The catalogue's type id of the slot's type byte, -1 for a free slot.
    int GetSlotTypeId(int slot) const;

    // ---- Car images and draw nodes ----

    // Places car `car` of operated render slot `renderSlot` whose middle
    // point lies in cell (cellX, cellY, level): screen position into
    // `screen`, image record, and its three sprites into the draw lists.
    void PlaceCar(TrainCarScreen* screen, int renderSlot, int car, int cellX, int cellY, int level, int heading);
    // The same for car `car` of a map-edge train at (x, y) in units, at
    // `height` units, on a line along y (orientation 0) or along x.
    void PlaceEdgeCar(TrainCarScreen* screen, int renderSlot, int car, int x, int y, int height, int orientation);
    // Takes the car's nine nodes out of the draw lists.
    void RemoveCarNodes(int renderSlot, int car);
    void ReplaceCar(int slot, int car);
    // The cars of a train coming back onto the map that have entered so far.
    void ReplaceEnteringCars(int slot);
    // After a view rotation: every car on the map of every train in service
    // (of a train that is all out, the cars that have come back so far).
    void RelinkCarDrawNodes();
    // Called by the map drawer before it draws a car: gives the car's nodes
    // its picture, rendering it when its record changed. TRUE when it
    // rendered during this call.
    BOOL UpdateCarImage(int renderSlot, int car);
    // Stores what the car's picture is rendered from (with the current
    // time-of-day colour); a change requests rendering (image state 1).
    void SetCarImageRecord(int renderSlot, int typeByte, int cars, int car, int viewHeading, float screenHeading,
                           float pitch, int lightsOn);
    // Links and image words of every car node cleared.
    void ResetDrawNodes();
    // TRUE when the slot's type draws this car image turned round for the
    // slot's number of cars.
    BOOL IsCarMirrored(int slot, int car) const;

    // ---- Train step and status machine (train_step.cpp) ----

    // The per-frame step with the frame's game-time step (g_nGameStepMs).
    void Step();
    // Game ms one movement step of the train costs now; 0 cannot move.
    int64_t GetStepSpeed(int slot);
    // The status machine, once per movement step.
    void StepStatus(int slot);
    // Turns the train round; leadCarDone = 1 when the lead car has turned
    // on its own already.
    void ReverseTrain(int slot, int leadCarDone);
    // TRUE when two neighbouring cars drifted apart.
    BOOL HasCarGap(int slot) const;
    // Station rules (see train_station_stop.cpp).
    void ApproachStation(int slot);
    int GetDistanceToStop(int slot);
    void ArriveAtStation(int slot);
    int64_t DwellAtStation(int slot);
    BOOL IsClearOfStation(int slot);
    void NotifyPassing(int track, int slot, int stationX, int stationY, int stationLayer);
    // A train whose cars have all left the map; TRUE when it "moved".
    BOOL StepAwayTrain(int slot);
    // The train lights' level 0..255 for the game clock's time (and the
    // light state in m_iLightState).
    int UpdateLightLevel();
    void CollectCrossingCells(int slot, std::set<TrainCellKey>* cells) const;
    void UpdateCrossings(const std::set<TrainCellKey>& cells);
    // Walks up to |cells| cells ahead of (cells > 0) or behind the lead car
    // `leadCar` of `slot`: *kind a TrainLookAheadKind (left unchanged when
    // nothing is found), *count the cells walked to it, *points the route
    // points passed. Level crossings within four cells are closed and added
    // to `crossings` (may be null).
    void LookAhead(int leadCar, int slot, int cells, int* kind, int* count, int* points,
                   std::set<TrainCellKey>* crossings);

    // The slot's 96-entry approach curve from its type's pace: 4 x the
    // cruising step time down to the step time.
    void BuildSpeedRamp(int slot);

    // ---- Save sections (train_save.cpp) ----
    // The operated slots with their cars (51,720 bytes) and the trains'
    // stations, jobs, trips and away state with the map-edge lines (69,376
    // bytes). The writers fill exactly that many bytes; the readers refuse
    // (FALSE, nothing changed) a payload of another size or one whose slots
    // the world cannot run: an unknown type byte, more than 7 cars, a lead
    // car or route outside the tables.
    static BOOL GetOpsSectionSize(int64_t* size);
    static int64_t GetStateSectionSize();
    BOOL SaveOpsSection(BYTE* buffer, size_t size) const;
    BOOL SaveStateSection(BYTE* buffer, size_t size) const;
    BOOL LoadOpsSection(const BYTE* payload, size_t size);
    BOOL LoadStateSection(const BYTE* payload, size_t size);

    // 0 for a slot outside 0..59.
    int GetCarCount(int slot) const { return slot >= 0 && slot < TRAIN_SLOTS ? m_byCarsMode[slot] & 0x0F : 0; }
    int GetRunMode(int slot) const { return slot >= 0 && slot < TRAIN_SLOTS ? m_byCarsMode[slot] >> 4 : 0; }
    // The car count kept within the slot's car table (0..7).
    int GetTableCarCount(int slot) const
    {
        return GetCarCount(slot) < TRAIN_SLOT_CARS ? GetCarCount(slot) : TRAIN_SLOT_CARS;
    }
    // In use for the windows and sounds: valid, in service and not away.
    BOOL IsSlotInUse(int slot) const;

    uint8_t m_byType[TRAIN_SLOTS];
    uint8_t m_byInService[TRAIN_SLOTS];
    uint8_t m_byCarsMode[TRAIN_SLOTS];  // low nibble cars, high nibble run mode
    uint8_t m_byLeadCar[TRAIN_SLOTS];
    uint8_t m_byStatus[TRAIN_SLOTS];
    uint8_t m_byRampStep[TRAIN_SLOTS];
    uint8_t m_CarPointFlags[TRAIN_SLOTS][TRAIN_SLOT_CARS];
    int64_t m_i64TimeBudget[TRAIN_SLOTS];
    int64_t m_i64FrameBudget[TRAIN_SLOTS];
    TrainCar m_Cars[TRAIN_SLOTS][TRAIN_SLOT_CARS];
    TrainRun m_Runs[TRAIN_SLOTS];
    TrainTrip m_Trips[TRAIN_SLOTS];
    TrainCarScreen* m_pCarScreen = nullptr;
    int32_t m_iLightState = 0;  // 0 day, 1 dusk, 2 night, 4 dawn
    int32_t m_iLightLevel = 0;  // 0..255
    // Three marked positions the map view can flag (DrawPositionFlags).
    PositionFlagRecord m_PositionFlags = {};
    std::set<TrainCellKey> m_CrossingsHeld;
    std::set<TrainCellKey> m_CrossingsNow;
    int32_t m_SpeedRamp[TRAIN_SLOTS][TRAIN_RAMP_STEPS];
    FreightJob m_Jobs[TRAIN_SLOTS];
    uint8_t m_byCarOut[TRAIN_SLOTS][TRAIN_SLOT_CARS];
    int64_t m_i64OutTime[TRAIN_SLOTS];
    uint8_t m_byAwayState[TRAIN_SLOTS];
    uint8_t m_byEntrySteps[TRAIN_SLOTS];
    uint8_t m_byAway[TRAIN_SLOTS];
    CarImageRecord m_RenderCars[TRAIN_RENDER_SLOTS][TRAIN_RENDER_CARS];
    uint8_t m_byImageState[TRAIN_RENDER_SLOTS][TRAIN_RENDER_CARS];
    IDirect3DTexture9* m_pCarImage[TRAIN_RENDER_SLOTS][TRAIN_RENDER_CARS];
};

// Car record (slot, car) of the manager's car table (7 per slot); null for a
// slot or car outside the table.
TrainCar* GetTrainCarRecord(CTrainManager* manager, int slot, int car);

// The car's cell (cellX, cellY, level).
void GetCarPosition(const TrainCar& car, int32_t* x, int32_t* y, int32_t* layer);

// The catalogue's type id of a type byte: the byte below the system type
// count, else byte + 1000.
int TrainTypeIdOfByte(int typeByte);

// Screen offset of point (x, y) in units inside its cell, for the current
// view rotation or a given one.
void ProjectCarOffset(int x, int y, double* dx, double* dy);
void ProjectCarOffsetInRotation(int rotation, int x, int y, double* dx, double* dy);
// Screen heading in degrees 0..359 of the line from (x0, y0) to (x1, y1).
int GetTrainHeadingDegrees(double x0, double y0, double x1, double y1);

// Nine nodes per car (see TRAIN_NODES_PER_CAR); null for a render slot or
// car outside the table.
extern CIsoDrawNode g_TrainDrawNodes[TRAIN_DRAW_NODE_COUNT];
CIsoDrawNode* GetTrainCarNodes(int renderSlot, int car);

// Lets the map view's follow camera follow a train slot (valid and in
// service) at the middle of its lead and trailing cars; other follow modes
// go on to the lookup registered before.
void RegisterTrainFollowTarget();
// Relinks every car after each change of the map view's rotation.
void RegisterTrainRotationRelink();
// The piece drawing's car entries: the manager's UpdateCarImage and the
// car sprites' node drawing (on), or cleared (off).
void RegisterTrainCarImages(bool on);

extern CTrainManager* g_TrainManager;

// The cell map's train lookup: 1 + the slot of the first in-service train
// with a car's front or rear point in cell (x, y, layer); 0 when none.
int FindTrainAtCell(int x, int y, int layer);
