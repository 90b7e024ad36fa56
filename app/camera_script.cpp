#include "app/camera_script.h"

#include <algorithm>
#include <iterator>

#include "app/game_main.h"
#include "app/view_controls.h"
#include "core/bench_state.h"
#include "core/options.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "ui/window_control.h"
#include "world/cell_queries.h"

namespace {

constexpr int OPT_OVERVIEW_MAP = 38;
constexpr int kFollowZoomStep = 28;  // zoom 1.0

enum ScriptOp : uint8_t {
    OP_BGM,          // start the background music
    OP_FOLLOW,       // follow train slot `arg`
    OP_FOLLOW_OFF,   // stop following a train
    OP_ROTATE,       // view rotation = frame rotation + arg
    OP_AMBIENT,      // start ambient kind `arg` from (x1, y1) to (x2, y2); kind 2 plans its own route
    OP_CAMERA,       // the view follows the first ambient object of kind `arg`
    OP_STOP_SANTA,   // stop the Santa Claus object and its effects
    OP_ZOOM_RAMP,    // zoom = base + (clock - origin) x slope
    OP_OVERVIEW,     // overview-map option = arg, applied and saved
    OP_ZOOM_STEP,    // zoom step `arg`
};

struct ScriptAction {
    ScriptOp op;
    int arg = 0;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float base = 0.0f, slope = 0.0f;
    int32_t originMs = 0;
};

constexpr ScriptAction Bgm() { return {OP_BGM}; }
constexpr ScriptAction Follow(int slot) { return {OP_FOLLOW, slot}; }
constexpr ScriptAction FollowOff() { return {OP_FOLLOW_OFF}; }
constexpr ScriptAction Rotate(int k) { return {OP_ROTATE, k}; }
constexpr ScriptAction Ambient(int kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    return {OP_AMBIENT, kind, x1, y1, x2, y2};
}
constexpr ScriptAction Camera(int kind) { return {OP_CAMERA, kind}; }
constexpr ScriptAction StopSanta() { return {OP_STOP_SANTA}; }
constexpr ScriptAction ZoomRamp(float base, int32_t originMs, float slope)
{
    return {OP_ZOOM_RAMP, 0, 0, 0, 0, 0, base, slope, originMs};
}
constexpr ScriptAction Overview(int on) { return {OP_OVERVIEW, on}; }
constexpr ScriptAction ZoomStep(int step) { return {OP_ZOOM_STEP, step}; }

constexpr int kMaxActions = 3;

// step == `step` and fromMs <= clock (< untilMs when untilMs is not 0):
// the step becomes `next` and the actions run in order.
struct ScriptRow {
    int32_t step, next;
    int32_t fromMs, untilMs;
    int count;
    ScriptAction actions[kMaxActions];
};

// Scenario 0: the run ends after 72,500 ms.
const ScriptRow kScenario0[] = {
    {0, 20, 42700, 0, 2, {Bgm(), Follow(0)}},
    {20, 30, 47000, 0, 1, {Follow(3)}},
    {30, 40, 61000, 0, 1, {Ambient(SCRIPT_AMBIENT_JET, 95, 100, 95, 250)}},
};

// Scenario 1: 72,500 ms.
const ScriptRow kScenario1[] = {
    {0, 5, 42700, 0, 2, {Bgm(), Follow(0)}},
    {5, 10, 42700, 0, 1, {Ambient(SCRIPT_AMBIENT_SEAGULL, 188, 210, 188, 255)}},
    {10, 40, 54000, 0, 2, {Follow(1), Rotate(1)}},
    {40, 50, 61000, 0, 2, {Follow(2), Rotate(2)}},
    {50, 55, 61000, 0, 1, {Ambient(SCRIPT_AMBIENT_UFO, 200, 223, 100, 223)}},
};

// Scenario 2: 169,400 ms, with the zoom sweep of step 60 (1.0 at 92,000
// rising by 1/28,000 a ms to 1.5 at 106,000, held, then from 113,000 falling
// by 0.0002 a ms to 0.5 at 118,000). The row of step 150 is tested before
// that of step 140, so step 150 fires one frame after step 140.
const ScriptRow kScenario2[] = {
    {0, 10, 42700, 0, 2, {Bgm(), Follow(3)}},
    {10, 30, 54000, 0, 1, {Follow(9)}},
    {30, 40, 64000, 0, 1, {Follow(5)}},
    {40, 50, 76000, 0, 1, {Follow(8)}},
    {50, 55, 80500, 0, 1, {Ambient(SCRIPT_AMBIENT_SANTA, 0, 0, 0, 0)}},
    {55, 60, 86000, 0, 2, {FollowOff(), Camera(SCRIPT_AMBIENT_SANTA)}},
    {60, 60, 92000, 106000, 3, {StopSanta(), Follow(7), ZoomRamp(1.0f, 92000, 0.0000357142853f)}},
    {60, 60, 113000, 118000, 1, {ZoomRamp(1.5f, 113000, -0.0002f)}},
    {60, 70, 118000, 0, 0, {}},
    {70, 90, 118000, 0, 3, {Follow(0), Overview(1), ZoomStep(kFollowZoomStep)}},
    {90, 91, 118000, 0, 1, {Rotate(2)}},
    {91, 92, 120100, 0, 1, {Rotate(1)}},
    {92, 93, 121400, 0, 0, {}},
    {93, 120, 122100, 0, 2, {Rotate(2), Overview(0)}},
    {120, 140, 150000, 0, 1, {Follow(6)}},
    {150, 160, 161100, 0, 3, {FollowOff(), Rotate(3), Camera(SCRIPT_AMBIENT_AIRSHIP)}},
    {140, 150, 161200, 0, 1, {Ambient(SCRIPT_AMBIENT_AIRSHIP, 144, 140, 130, 154)}},
};

struct ScenarioScript {
    const ScriptRow* rows;
    int count;
};
const ScenarioScript kScripts[] = {
    {kScenario0, static_cast<int>(std::size(kScenario0))},
    {kScenario1, static_cast<int>(std::size(kScenario1))},
    {kScenario2, static_cast<int>(std::size(kScenario2))},
};

bool AmbientActive(int kind)
{
    const CameraScriptHooks& hooks = GetCameraScriptHooks();
    return hooks.isAmbientActive && hooks.isAmbientActive(kind);
}

void TurnView(CGameMain* game, int k)
{
    const int rotation = (g_iFrameRotation + k) % 4;
    if (g_MapView)
        g_MapView->SetRotation(rotation);
    if (game)
        game->m_iViewRotation = rotation;
}

void StartAmbient(const ScriptAction& a)
{
    const CameraScriptHooks& hooks = GetCameraScriptHooks();
    const int16_t height = static_cast<int16_t>(Rand() % 5 + 6);
    const ScriptWaypoint points[2] = {{a.x1, a.y1, height}, {a.x2, a.y2, height}};
    // A running object keeps its route: the kind handed over is then -1.
    const int kind = AmbientActive(a.arg) ? -1 : a.arg;
    // Santa Claus plans his own route.
    const int count = a.arg == SCRIPT_AMBIENT_SANTA ? 0 : 2;
    if (hooks.startAmbient)
        hooks.startAmbient(kind, count ? points : nullptr, count);
}

void FollowAmbient(int kind)
{
    if (!AmbientActive(kind))
        return;
    const CameraScriptHooks& hooks = GetCameraScriptHooks();
    if (hooks.clearAmbientFollow)
        hooks.clearAmbientFollow();
    if (hooks.clearShipFollow)
        hooks.clearShipFollow();
    if (hooks.followAmbientKind)
        hooks.followAmbientKind(kind);
}

void StopSantaObject()
{
    if (!AmbientActive(SCRIPT_AMBIENT_SANTA))
        return;
    const CameraScriptHooks& hooks = GetCameraScriptHooks();
    if (hooks.stopAmbient)
        hooks.stopAmbient(SCRIPT_AMBIENT_SANTA);
    if (hooks.clearAmbientEffects)
        hooks.clearAmbientEffects();
}

void RunAction(const ScriptAction& a, CGameMain* game, BenchResultPanelHolder* holder, int64_t clockMs)
{
    const CameraScriptHooks& hooks = GetCameraScriptHooks();
    switch (a.op) {
    case OP_BGM:
        if (hooks.playBgm)
            hooks.playBgm(SCRIPT_BGM_SOUND, 1.0f, -1, 1, 1, 1);
        break;
    case OP_FOLLOW:
        g_iFollowTrainSlot = a.arg;
        g_bFollowTrain = 1;
        break;
    case OP_FOLLOW_OFF:
        g_bFollowTrain = 0;
        break;
    case OP_ROTATE:
        TurnView(game, a.arg);
        break;
    case OP_AMBIENT:
        StartAmbient(a);
        break;
    case OP_CAMERA:
        FollowAmbient(a.arg);
        break;
    case OP_STOP_SANTA:
        StopSantaObject();
        break;
    case OP_ZOOM_RAMP:
        if (game)
            game->SetZoom(a.base + (static_cast<float>(clockMs) - static_cast<float>(a.originMs)) * a.slope);
        break;
    case OP_OVERVIEW:
        g_OptionBlock[OPT_OVERVIEW_MAP].value = a.arg;
        ApplyAndSaveOptions(holder);
        break;
    case OP_ZOOM_STEP:
        SetZoomStep(a.arg);
        break;
    }
}

}  // namespace

CameraScriptHooks& GetCameraScriptHooks()
{
    static CameraScriptHooks hooks;
    return hooks;
}

int ScriptFollowedTrains(int scenario, int* slots, int capacity)
{
    if (scenario < 0 || scenario >= static_cast<int>(std::size(kScripts)))
        return 0;
    const ScenarioScript& script = kScripts[scenario];
    int count = 0;
    for (int r = 0; r < script.count; ++r)
        for (int i = 0; i < script.rows[r].count; ++i) {
            const ScriptAction& a = script.rows[r].actions[i];
            if (a.op == OP_FOLLOW && count < capacity && std::find(slots, slots + count, a.arg) == slots + count)
                slots[count++] = a.arg;
        }
    return count;
}

void RunCameraScript(CGameMain* game, BenchResultPanelHolder* holder, int64_t runClockMs)
{
    if (g_iScenarioIndex < 0 || g_iScenarioIndex >= static_cast<int>(std::size(kScripts)))
        return;
    const ScenarioScript& script = kScripts[g_iScenarioIndex];
    for (int r = 0; r < script.count; ++r) {
        const ScriptRow& row = script.rows[r];
        if (g_iScriptStep != row.step || runClockMs < row.fromMs || (row.untilMs && runClockMs >= row.untilMs))
            continue;
        g_iScriptStep = row.next;
        for (int i = 0; i < row.count; ++i)
            RunAction(row.actions[i], game, holder, runClockMs);
    }
}
