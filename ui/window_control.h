// In-game window control: opening and closing the records of g_WindowTable,
// their draw order, the per-frame animation (slide, fade, scale, delayed
// open, auto-close), keeping windows on screen, whether open windows pause
// the game, applying the option block to the windows and the map view
// (ApplyWindowOptions) and the game data of a new world (InitGameData).
//
// Everything runs on the main thread, except InitGameData, which the loader
// thread runs during world creation before the main thread draws a window.
#pragma once

#include <cstdint>

#include "core/bench_holder.h"
#include "platform/wintypes.h"

// Draw-order slots, -1 when empty. Slot 0 holds window 0, slot 1 window 1,
// slots 102..110 windows 102..110; windows 2..77 take slots 2..77 and
// windows 78..101 slots 78..101 in the order they were opened.
constexpr int WINDOW_ORDER_SLOTS = 111;
extern int32_t g_WindowOrder[WINDOW_ORDER_SLOTS];
extern int32_t g_iTopmostWindow;   // last filled slot of 101..78, else 0
extern int32_t g_iTopmostPanel;    // the same among ids up to 85
extern int32_t g_bModalWindowOpen;
extern int32_t g_iUiFocusItem;
// The window that holds the mouse capture, 0 for none.
extern int32_t g_iCaptureWindow;

// The frame's layout: the client area of the main window (pixels) and the
// HUD's height. Written by the per-frame UI step; `known` is 0 until then.
struct FrameLayout {
    int32_t known;
    int32_t clientLeft, clientRight, clientBottom;
    int32_t hudHeight;
    RECT screenRect;  // the client rectangle in screen coordinates
};
extern FrameLayout g_FrameLayout;
// The screen size the windows place themselves by.
int ScreenWidth();
int ScreenHeight();

// The calls of the window control into the shell (app/), the one folder
// above it: the frame window's modes, the engine controller's zoom, loading
// screen and title. The shell fills them; folders below are called
// directly. Beside them sits the window dispatcher, which this folder's
// window registry fills (RegisterWindowRoutines) and a test may replace. An
// empty entry is skipped.
struct WindowControlHooks {
    // The frame window's modes: full screen, framed, top-most.
    void (*setFullScreen)(BOOL on) = nullptr;
    void (*setFramed)(BOOL framed) = nullptr;
    void (*setTopMost)(BOOL on) = nullptr;
    // The controller's zoom value.
    void (*setControllerZoom)(float zoom) = nullptr;
    // The zoom step (0..84) and its zoom, handed to the controller and the
    // map view.
    void (*setZoomStep)(int step) = nullptr;
    // The engine controller's loading screen, drawn by the screen layer
    // between runs.
    void (*drawLoadingScreen)() = nullptr;
    // The engine controller's title text (the help menu shows it); null or
    // empty while there is no controller.
    const char* (*engineTitle)() = nullptr;
    // Runs once per window drawing: the window dispatcher.
    void (*drawWindowContents)(int id, int x, int y, int alpha, float scale) = nullptr;
    // The shell's drawing of the next run ahead, offscreen, after a scenario
    // load: started by the title card, which holds its black (and the
    // clocks) while it is pending.
    void (*startDrawWarmup)() = nullptr;
    BOOL (*drawWarmupPending)() = nullptr;
    // The shell's memory policy around the card's scenario load: begun
    // before it, and after it either trimmed (`loaded`: the warm-up that
    // follows ends it) or ended.
    void (*beginScenarioLoad)() = nullptr;
    void (*endScenarioLoad)(BOOL loaded) = nullptr;
};
WindowControlHooks& GetWindowControlHooks();

// Window drawing values kept after the option block: {4, 50, 1,054,752};
// ApplyWindowOptions writes the third each time.
extern int32_t g_WindowDrawValues[3];

// Zoom step of the view and the indicator count shown beside it.
extern int32_t g_iZoomStep;
extern int32_t g_iZoomIndicatorCount;

void SetWindowOpen(int id, int open, BenchResultPanelHolder* holder);
void ToggleWindowOpen(int id, BenchResultPanelHolder* holder);
void AnimateWindow(int id, BenchResultPanelHolder* holder);
// Draws every window of the draw order, slot 0 first. The order is taken
// as it stands when the call begins, so a window that opens or closes
// others while it draws (the title card closes them all when it loads a
// scenario) does not disturb this frame's pass; windows it opened are drawn
// from the next frame on. Window 77 while it holds the capture and is open,
// and windows 87..89 while any of them is open, are held back: the last of
// them in the order is drawn after all others, the rest not this frame.
void AnimateAllWindows(BenchResultPanelHolder* holder);
void ApplyWindowOptions(BenchResultPanelHolder* holder);
BOOL InitGameData(BenchResultPanelHolder* holder);
void UpdateWindowOrder(int id);
void ResetWindowRecord(int id);
void ResetAllWindowRecords();
void ClampWindowToScreen(int id);
void FindWindowPartRange(int id);
void ClearWindowPartStates(int id);
BOOL IsPauseWindowOpen();
BOOL RecheckPause();
void DrawResultPanelIfAny(BenchResultPanelHolder* holder, float opacity);
// Dimming of the panels 78..86 that are not the active window: the value
// x percent / 100 (integer), else the value unchanged. Exempt while another
// panel belongs with the active one: 86 and 80 under 98 or 99, 80 under 86,
// 86 under 80, 83 under 100 or 101.
int ScaleForInactiveWindow(int alpha, int window, int percent);
int ScaleForInactiveWindow90(int alpha, int window);
// Covers an inactive, non-exempt window (any id) with white at alpha x 4 / 10
// over its rectangle inset 7 left, 5 top, 8 right and 10 bottom.
void ShadeInactiveWindow(int window, int alpha);

BOOL IsWindowOpen(int id);
BOOL GetWindowPosition(int id, int* x, int* y);
BOOL SetWindowPosition(int id, int x, int y);
BOOL GetWindowSize(int id, int* width, int* height);
BOOL SetWindowSize(int id, int width, int height);

// Sets the order to its start: windows 0 and 1 and 102..110 in their own
// slots, every other slot empty, nothing topmost.
void ResetWindowOrder();
