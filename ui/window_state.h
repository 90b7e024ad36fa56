// State the in-game windows keep between frames (all zero at start unless
// stated), the option numbers their drawing reads, and the benchmark flags
// the windows share with the per-frame UI step and the title card.
#pragma once

#include <cstdint>

// Option numbers of the option block read by the windows.
enum UiOption : int {
    UI_OPT_HUD_FAST_SPEED = 15,   // the HUD's speed gauge runs the fast scale
    UI_OPT_PAUSE = 16,
    UI_OPT_HALF_SPEED = 19,
    UI_OPT_OVERVIEW = 38,
    UI_OPT_OVERVIEW_DIM = 39,     // the overview map is drawn at alpha 180
    UI_OPT_OVERVIEW_WEATHER = 40, // the overview's weather icons
    UI_OPT_CAMERA = 42,
    UI_OPT_MAP_CUT = 44,          // the two map-view options of the HUD
    UI_OPT_MAP_SECTION = 47,
    UI_OPT_PALETTE = 51,
    UI_OPT_ADVISOR = 59,
    UI_OPT_DIGIT_GROUPING = 70,   // its second value: 3 or 4
    UI_OPT_ANIMATIONS = 72,
};
int UiOptionValue(int option);

// HUD layout (window 1).
constexpr int HUD_BUTTONS = 9;  // eight buttons and the right block
extern int32_t g_HudButtonLeft[HUD_BUTTONS + 1];
extern int32_t g_HudButtonRawLeft[HUD_BUTTONS];
extern int32_t g_HudButtonWide[HUD_BUTTONS];
extern int32_t g_HudButtonW;
extern int32_t g_HudButtonWideW;
extern int32_t g_iHudButtonWTarget;
extern int32_t g_iHudButtonWideWTarget;
extern int32_t g_bHudRelayout;
// The drop-down window (78..85) of the HUD menu open now, 0 for none.
extern int32_t g_iMenuWindow;

// What opening or closing a window resets beside the palettes' and the
// shop's own state (ui/full_windows.h): the year whose books the report
// window (79) shows and the selection of the capture and new-game windows
// (87..90); the shortcut list (91) keeps its chosen row in its record's
// m_iSelected.
extern int32_t g_iReportYear;
extern int32_t g_iSaveDialogSelection;

extern float g_fCompassAngle;
extern float g_fMapNeedleAngle;
extern int32_t g_bCameraZoomSet;

// Event cards (windows 106 and 109) and the title card share the card timer.
extern int64_t g_nCardTimerMs;
extern int32_t g_iCardState;
extern int32_t g_iEventKind;     // 1..17 pending milestone, 0 none
extern int32_t g_iSavedSpeedLevel;
extern int32_t g_iSavedGameSpeed;
extern int32_t g_bCardBgmStarted;
// The falling pictures' switch; the sky owns it (mapview/sky_weather.h).
extern int32_t g_bPrecipPaused;

// The benchmark flags the windows read (g_bResultsPending, g_bTitlePending)
// live with the rest of the benchmark state.
#include "core/bench_state.h"

