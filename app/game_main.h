// The engine controller: creates the engine's services, runs one frame per
// call, moves through the phases (0 start loading, 1 loading, 2 start
// reloading, 3 reloading, 4 idle, 5 running), starts the loader thread that
// builds the world and recovers from a lost device by building everything
// again.
#pragma once

#include <cstdint>

#include "bench/system_record.h"
#include "core/engine.h"
#include "platform/window/afx.h"
#include "platform/wintypes.h"

class CLoadingScreen;

// The parts of one frame, timed so that a slow frame shows which part it
// spent its time in.
enum FrameStep : int {
    FRAME_STEP_CLOCK,             // game clock and the UI step of the idle phase
    FRAME_STEP_COLOUR,            // time-of-day colour
    FRAME_STEP_PALETTE,           // time-of-day palette (recolouring)
    FRAME_STEP_TRAINS,
    FRAME_STEP_ROAD_TRAFFIC,
    FRAME_STEP_SHIPS,
    FRAME_STEP_AMBIENT,
    FRAME_STEP_FIREWORKS,
    FRAME_STEP_STATION_DEVELOPMENT,
    FRAME_STEP_LAND_EFFECTS,
    FRAME_STEP_MAP_DRAW,
    FRAME_STEP_UI,                // the running phase's UI step
    FRAME_STEP_LOADING,           // loading screen and the end of loading
    FRAME_STEP_SOUND,
    FRAME_STEP_PRESENT,           // scene end and present (the drawing it waits for)
    FRAME_STEP_COUNT
};
// Figure names of the steps ("map_draw", ...).
extern const char* const g_FrameStepNames[FRAME_STEP_COUNT];

enum GamePhase : int32_t {
    PHASE_START_LOADING = 0,
    PHASE_LOADING = 1,
    PHASE_START_RELOADING = 2,
    PHASE_RELOADING = 3,
    PHASE_IDLE = 4,
    PHASE_RUNNING = 5,
};

// The controller's title text (the help menu shows it).
constexpr char ENGINE_TITLE[] = "Tessaron Bench Mark Test";

class CGameMain {
public:
    CGameMain();
    virtual ~CGameMain();
    CGameMain(const CGameMain&) = delete;
    CGameMain& operator=(const CGameMain&) = delete;

    // Creates the services; FALSE when an allocation, the device, the input
    // or the text-entry box fails (what was made stays for Release).
    BOOL Init(HWND renderWindow, int width, int height);
    void Frame();
    void OnDeviceNotReset();
    BOOL RecreateDevice();
    // Whether the device can draw now. A device waiting for its reset is
    // rebuilt with everything on it and the reload begins, unless the
    // loader runs; the frame asks this first.
    BOOL CheckDevice();
    void DrawLoadingScreen(int argument);
    // The 27 world steps; 0 when the device was lost between them.
    BOOL CreateWorld();
    // Releases every object of the table and the loading screen.
    void Release();

    // ---- View controls (view_controls.cpp) ----
    // The zoom factor stays within the option limits (0.5..1.0, widened to
    // 2.0 by option 28 and to 0.25 by option 29).
    static float ClampZoom(float zoom);
    // Clamps the controller's zoom; returns it.
    float ClampZoom();
    // Takes the zoom, clamped, and hands it to the map view; returns it.
    float SetZoom(float zoom);
    // Takes the zoom, clamped, without handing it to the map view.
    float SetZoomOnly(float zoom);
    // Clamps the controller's zoom and hands it to the map view.
    float ApplyZoom();
    // The zoom 0.005 larger (in) or smaller (out) within the limits; the
    // View forms also hand it to the map view.
    float ZoomInStep();
    float ZoomOutStep();
    float ZoomInStepView();
    float ZoomOutStepView();
    // The view rotation one quarter turn on (right) or back (left), 0..3
    // with wrap. The View forms also turn the map view (about its centre)
    // and tell the objects drawn by rotation.
    int32_t RotateRight();
    int32_t RotateLeft();
    void RotateViewRight();
    void RotateViewLeft();
    // Enters phase p; returns the phase left.
    int32_t SetPhase(int32_t phase);
    const CString& GetTitle() const { return m_strTitle; }
    // The main window's client area split at the HUD's height (69 pixels):
    // the band above it and the map area below it.
    RECT GetHudRect() const;
    RECT GetMapRect() const;
    // Moves the main viewport by `pixels` page pixels in one of eight
    // directions, kept on the page.
    void ScrollView(int direction, int pixels);
    // The loading screen's two text panels at (x, y): the display and sound
    // devices of the system record, and the time, machine, memory and page
    // file.
    void DrawSystemInfo(float x, float y);
    void DrawMemoryStatus(float x, float y);
    // The simulation of one running frame with the clock's game-time step:
    // time-of-day colour and palette, trains, the land's timed effects.
    void StepWorld();

    int32_t m_iPhase = PHASE_START_LOADING;
    int32_t m_iPreviousPhase = PHASE_START_LOADING;
    int32_t m_iViewRotation = 0;
    float m_fZoom = 1.0f;
    int32_t m_bUiStep = 0;
    CString m_strTitle;
    int32_t m_bReloadRequested = 0;
    int32_t m_bStateSaved = 0;
    // The world came back into a run: its draws are drawn ahead (as after a
    // load) before the run goes on.
    int32_t m_bRestoreWarmup = 0;
    BenchSystemRecord m_SystemRecord{};
    CLoadingScreen* m_pLoadingScreen = nullptr;

    // Set by the loader before it clears g_bLoaderRunning: a world object
    // could not be made (its step named), so the world cannot run.
    int32_t m_bWorldFailed = 0;
    const char* m_pszFailedStep = nullptr;
    // 1 while Frame runs (the recovery must not delete the controller then).
    int32_t m_bInFrame = 0;
    // 1 once the program was told to end (failed recovery or world); no
    // further frame runs.
    int32_t m_bEnding = 0;
    // Milliseconds the last frame spent in each of its steps.
    double m_FrameStepMs[FRAME_STEP_COUNT] = {};

private:
    void ResetView();
    void RunUiStep();
    // Loading phases 1 and 3: TRUE once the loader has finished (and the
    // world is usable).
    BOOL FinishLoading();
    void EndProgram(const char* reason);
};

// Lets the loading screen draw the controller's two text panels.
void ConnectLoadingScreenPanels();

// Starts the loader thread unless it runs; FALSE when it runs already or
// the thread could not be started (the flag is then cleared again).
BOOL StartLoaderThread();

// One world-creation step: creates its object and stores it in the table;
// FALSE when the object could not be made.
using WorldStepFn = BOOL (*)();
struct WorldStep {
    const char* name;
    WorldStepFn create;
};
constexpr int WORLD_STEP_COUNT = 27;
extern const WorldStep g_WorldSteps[WORLD_STEP_COUNT];

// Every pointer of the table, in table order, for checks over all of them.
struct EnginePointer {
    const char* name;
    void* const* pointer;
};
constexpr int ENGINE_POINTER_COUNT = 37;
extern const EnginePointer g_EnginePointers[ENGINE_POINTER_COUNT];

// The loader thread's body.
UINT LoaderThreadProc(LPVOID parameter);
