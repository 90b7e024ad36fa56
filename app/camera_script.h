// The benchmark camera script: per scenario, a table of rows that at given
// times of the run clock turn the view, make the camera follow a train slot
// or an ambient object, start the background music, open and close the
// overview map and, in the long scenario, sweep the zoom in and out.
//
// Each row is a test "script step is S and run clock >= T ms" (some rows
// also "run clock < U ms"); when it holds the step becomes S' and the row's
// actions run in order. The rows of the current scenario are tested one
// after the other within one call, each seeing the step left by the rows
// before it, so a clock that jumped past several thresholds fires them all
// in one frame, in table order.
//
// The per-frame UI step calls RunCameraScript once per frame, once the
// benchmark has started, with the run clock of the previous frame. The
// music, ambient-object and ship calls go through CameraScriptHooks, set by
// the owners of those objects; an unset hook does nothing and the script's
// other actions still run.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CGameMain;
struct BenchResultPanelHolder;

// One waypoint handed to an ambient object: map cell and flying height.
struct ScriptWaypoint {
    int16_t x, y, height;
};
static_assert(sizeof(ScriptWaypoint) == 6);

// Ambient object kinds the script uses.
constexpr int SCRIPT_AMBIENT_JET = 0;
constexpr int SCRIPT_AMBIENT_UFO = 1;
constexpr int SCRIPT_AMBIENT_SANTA = 2;
constexpr int SCRIPT_AMBIENT_AIRSHIP = 3;
constexpr int SCRIPT_AMBIENT_SEAGULL = 5;

// Background music of the runs: sound 160, "SoundData\bgm\bgm01.wav".
constexpr int SCRIPT_BGM_SOUND = 160;

struct CameraScriptHooks {
    // Background-music player: play (sound, volume, loop count, three flags).
    void (*playBgm)(int sound, float volume, int loops, int flagA, int flagB, int flagC) = nullptr;
    // Ambient manager: TRUE when the first object of the kind exists and is
    // active.
    BOOL (*isAmbientActive)(int kind) = nullptr;
    // Ambient manager: starts an object of the kind along the waypoints
    // (kind -1: nothing is restarted).
    void (*startAmbient)(int kind, const ScriptWaypoint* points, int count) = nullptr;
    // Stops the first object of the kind.
    void (*stopAmbient)(int kind) = nullptr;
    void (*clearAmbientEffects)() = nullptr;
    void (*clearAmbientFollow)() = nullptr;
    // The first object of the kind keeps the view centred on itself.
    void (*followAmbientKind)(int kind) = nullptr;
    // Ship manager: no ship is followed any more.
    void (*clearShipFollow)() = nullptr;
};
CameraScriptHooks& GetCameraScriptHooks();

// One frame of the script of scenario g_iScenarioIndex at run clock
// `runClockMs`: moves g_iScriptStep through the rows that fire. `game` takes
// the view rotation and the zoom (may be null: those parts are skipped);
// `holder` goes to the options' apply. Another scenario index runs nothing.
void RunCameraScript(CGameMain* game, BenchResultPanelHolder* holder, int64_t runClockMs);

// The train slots the script of `scenario` follows, in the order of its
// rows, each once: up to `capacity` of them into `slots`; returns how many.
int ScriptFollowedTrains(int scenario, int* slots, int capacity);

