// The two ships: the excursion ship (kind 1) that sails out from the map
// edge in January, April, July and October, wanders the open water from
// area to area, anchors and goes home; and the container ship (kind 0) that
// comes in from the map edge to one port after another, docks, loads or
// unloads containers one at a time and leaves again. Made once each into the
// ship manager's pools; their voyages start from the manager's hourly
// schedule.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/map_objects.h"

class CMeshEntry;

// The models and picture of a ship kind, authored once for the program and
// the data generator.
struct ShipModelSet {
    const char* models[6];  // main, lights, then the container stacks of 1..4
    int modelCount;
    int textureSize;        // square render texture, pixels
    float lift;             // camera lift of the look-at point
};
constexpr float SHIP_MODEL_SCALE = 2.8f;
constexpr float SHIP_CAMERA_PITCH = -52.0f;
constexpr float SHIP_CAMERA_DISTANCE = 100.0f;
extern const ShipModelSet g_ContainerShipModels;
extern const ShipModelSet g_ExcursionShipModels;

// Steps between two containers at the quay; four containers at most.
constexpr int SHIP_HANDLE_STEPS = 60;
constexpr int SHIP_MAX_CONTAINERS = 4;
// Steps between two map sides of the approach planning.
constexpr int SHIP_SIDE_STEPS = 60;

// A ship's models and render targets, loaded at construction.
class CShipModels {
public:
    ~CShipModels() { Release(); }
    // All models or none; false when one does not load.
    bool Load(const ShipModelSet& set);
    void Release();
    CMeshEntry* m_apModels[6] = {};
    int m_iCount = 0;
};

class CShip : public CMapObject {
public:
    explicit CShip(CShipManager* manager);
    ~CShip() override;

    int Update(int steps) override;
    int Launch(int serial) override;
    int64_t Save(BYTE* record) const override;
    int64_t Load(const BYTE* record) override;
    void ResetState() override;
    void Release() override;
    int FollowPath(int steps, int last) override;
    int WaitWhileBlocked(int steps, int last) override;
    int TurnToHeading(int steps, int last) override;
    int OnPointReached(int index) override;
    void RenderModel(float heading) override;

    // The handler of the current state for one step.
    int HandleState(int last) override;
    int ChooseNextArea(int steps, int last);
    int LeaveWhenHidden(int steps, int last);
    int WaitAtAnchor(int steps, int last);

    // True when another voyage's ship stands on the footprint and this one
    // does not cover its destination: the ship holds still.
    bool HeldByOtherShip() const;
    // State 6 when the calendar is outside a launch month.
    void LeaveOutsideLaunchMonth();

    CShipModels m_Models;
    int32_t m_iArea = 0;
    uint8_t m_abVisited[SHIP_AREAS] = {};
};

class CContainerShip : public CMapObject {
public:
    explicit CContainerShip(CShipManager* manager);
    ~CContainerShip() override;

    int Update(int steps) override;
    int ToPort(int serial, const ShipPortRecord& port) override;
    int IsCargoCarrier() const override { return 1; }
    int64_t Save(BYTE* record) const override;
    int64_t Load(const BYTE* record) override;
    void ResetState() override;
    void Release() override;
    int FollowPath(int steps, int last) override;
    int WaitWhileBlocked(int steps, int last) override;
    int OnPointReached(int index) override;
    void RenderModel(float heading) override;

    int PlanApproach(int steps, int last);
    int Dock(int steps, int last);
    int Undock(int steps, int last);
    int LoadContainers(int steps, int last);
    int UnloadContainers(int steps, int last);
    int HandleContainers(bool unload, int steps, int last);
    int HandleState(int last) override;

    // The port geometry of the call: dock and approach cells.
    uint32_t DockCell() const;
    uint32_t ApproachCell() const;
    // One slide step between the two path points; true when it arrived.
    bool Slide();

    CShipModels m_Models;
    int32_t m_iDockPhase = 0;
    ShipPortRecord m_Port{};
    int16_t m_sContainers = 0;
    int32_t m_iHandleTimer = 0;
    int32_t m_bPortGone = 0;
    std::vector<uint32_t> m_vBestApproach;
    int32_t m_iApproachSide = 0;
};

// The approach step beyond the dock cell and the docked heading's direction
// from the port, by the port's direction (the berth offset is the world's).
void GetShipApproachStep(int direction, int* dx, int* dy);
void GetShipDockedHeading(int direction, int* dx, int* dy);
