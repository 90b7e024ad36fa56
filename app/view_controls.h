// View controls of the engine controller: the zoom step (0..84, step 28 =
// zoom 1.0) and the zoom factor within the option limits, handed to the map
// view; quarter turns of the view; scrolling of the main viewport; the view
// level; the HUD and map rectangles of the main window. The controller's
// own operations are members of CGameMain (game_main.h) and live in
// view_controls.cpp with these.
//
// In the benchmark the camera script and the title card set the zoom step
// and the zoom; the turn, scroll and single-step operations belong to the
// interactive controls and are not bound to any key or mouse action here.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// Height of the HUD band at the top of the main window, in pixels.
constexpr int HUD_HEIGHT = 69;

// Directions of CGameMain::ScrollView.
enum ScrollDirection : int32_t {
    SCROLL_LEFT = 0,
    SCROLL_RIGHT,
    SCROLL_UP,
    SCROLL_DOWN,
    SCROLL_UP_LEFT,
    SCROLL_UP_RIGHT,
    SCROLL_DOWN_LEFT,
    SCROLL_DOWN_RIGHT,
    SCROLL_DIRECTION_COUNT,
};

// Keeps g_iZoomStep within the option limits (28..56, from 0 with option
// 28, up to 84 with option 29).
void ClampZoomStep();
// g_iZoomStep = step, then ApplyZoomStep.
void SetZoomStep(int step);
// Clamps the step and turns it into the zoom of the map-view zoom global,
// the controller and the map view.
void ApplyZoomStep();
// As SetZoomStep without handing the zoom to the map view; the zoom
// indicator shows again (g_iZoomIndicatorCount = 15).
void SetZoomStepOnly(int step);

// The view level to use: option 44's second value (0..11) while option 44
// is set, else `level` kept within 2..11.
int32_t GetRequestedViewLevel(int level);
// The map view's view level, kept within 0..11, with a refresh.
void SetMapViewLevel(int level);

// The HUD band and the map area of a client rectangle. A client lower
// than the HUD is all HUD and leaves an empty map area at its bottom.
RECT HudRectOfClient(const RECT& client);
RECT MapRectOfClient(const RECT& client);

// Objects drawn by the view rotation that are told of each turn made by
// CGameMain::RotateViewRight and RotateViewLeft (the train cars relink
// through the map view itself). Filled by their owners' wiring; an empty
// entry is skipped.
struct ViewTurnHooks {
    void (*turnAmbientObjects)(int rotation) = nullptr;
    void (*turnShips)(int rotation) = nullptr;
};
ViewTurnHooks& GetViewTurnHooks();

// Gives the window control the zoom-step operations.
void ConnectViewControls();
