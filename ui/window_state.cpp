/*
 * Defines the storage and start values of the state the in-game windows share, plus a
 * bounds-checked read of the option block.
 */
#include "ui/window_state.h"

#include "core/options.h"

int32_t g_HudButtonLeft[HUD_BUTTONS + 1] = {};
int32_t g_HudButtonRawLeft[HUD_BUTTONS] = {};
int32_t g_HudButtonWide[HUD_BUTTONS] = {};
int32_t g_HudButtonW = 256;
int32_t g_HudButtonWideW = 256;
int32_t g_iHudButtonWTarget = 0;
int32_t g_iHudButtonWideWTarget = 0;
int32_t g_bHudRelayout = 0;
int32_t g_iMenuWindow = 0;
int32_t g_iReportYear = 0;
int32_t g_iSaveDialogSelection = 0;
float g_fCompassAngle = 0.0f;
float g_fMapNeedleAngle = 0.0f;
int32_t g_bCameraZoomSet = 0;
int64_t g_nCardTimerMs = 0;
int32_t g_iCardState = 0;
int32_t g_iEventKind = 0;
int32_t g_iSavedSpeedLevel = 0;
int32_t g_iSavedGameSpeed = 0;
int32_t g_bCardBgmStarted = 0;

// An option number outside the block reads as 0, which a caller cannot tell from a stored 0.
int UiOptionValue(int option) { return (option >= 0 && option < OPTION_COUNT) ? g_OptionBlock[option].value : 0; }
