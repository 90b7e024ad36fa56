// Read-only questions the sound players ask about a vehicle by its id:
// ids 0..59 are the train slots, 60..64 a map-edge line and direction (60
// and 64 line 1 direction 0, 61 line 0 direction 1, 62 line 0 direction 0,
// 63 line 1 direction 1). Besides the answers, the sound-state records the
// vehicle sound player owns and hands in are filled here. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

struct TrainTypeRecord;

constexpr int VEHICLE_IDS = 65;
constexpr int VEHICLE_SOUND_ROWS = 15;

// The vehicle sound player's record of one vehicle id. Unset while any of
// the first four fields is -1.
struct VehicleSoundState {
    int32_t m_iState = -1;       // 0 accelerating, 1 running, 2 braking, 3 standing
    int32_t m_iDirection = -1;   // 1 moving backward
    int32_t m_iClockClass = -1;  // 0..3 by the game speed, 3 while the clock is halted
    int32_t m_iCue = -1;         // 0 start, 1 run, 2 brake, 3 stop
    int32_t m_bPending = 0;      // 1 while the cue has still to be queued
};
static_assert(sizeof(VehicleSoundState) == 20);

// Sound ids by row (3 x sound set + variant) and cue; -1 no sound.
extern const int32_t g_VehicleSoundIds[VEHICLE_SOUND_ROWS][4];

// Trains (slot 0..59).
int GetTrainStatusClass(int slot);
int IsTrainInUse(int slot);
int GetTrainScreenRect(int slot, RECT* rect);
int GetTrainTrackKindClass(int slot);
int GetTrainLevelState(int slot);
int GetTrainHeadLevelState(int slot);

// Map-edge lines (line 0/1, direction 0/1).
int IsEdgeLineActive(int line, int direction);
const TrainTypeRecord* GetEdgeTrainTypeRecord(int line, int direction);
int GetEdgeTrainScreenRect(int line, int direction, RECT* rect);
int GetEdgeLineLevelState(int line, int direction);

// By vehicle id.
void GetVehicleEdgeLine(int id, int* line, int* direction);
int IsVehicleActive(int id);
int GetVehicleStatusClass(int id);
int GetVehicleDirection(int id);
const TrainTypeRecord* GetVehicleTypeRecord(int id);
int GetVehicleScreenRect(int id, RECT* rect);
int GetVehicleLevelState(int id);
int ComputeVehicleSoundState(int id, VehicleSoundState* record);
void RefreshVehicleSoundState(int id, VehicleSoundState* record);
int QueueVehicleSounds(VehicleSoundState* record, int soundSet, int variant, std::vector<int32_t>* requests);

// The two ranges of the same sounds: 25..80 and 83..138.
int MapIdToUpperRange(int soundId);
int MapIdToLowerRange(int soundId);
