// The drawing routines of the windows a benchmark run shows, as the
// dispatcher calls them (window_contents.h).
#pragma once

#include "ui/window_contents.h"

void DrawScreenLayer(const WindowDrawCall& call);     // window 0
void DrawHudBar(const WindowDrawCall& call);          // window 1
void DrawReportWindow(const WindowDrawCall& call);    // windows 62, 63
void DrawOverviewWindow(const WindowDrawCall& call);  // window 64
void DrawCameraWindow(const WindowDrawCall& call);    // window 65
void DrawPaletteWindow(const WindowDrawCall& call);   // window 66
void DrawCalendarWindow(const WindowDrawCall& call);  // window 67
void DrawCompassWindow(const WindowDrawCall& call);   // window 68
void DrawMonitorWindow(const WindowDrawCall& call);   // window 74
void DrawAdvisorWindow(const WindowDrawCall& call);   // window 104
void DrawEventCard(const WindowDrawCall& call);       // windows 106, 109
void DrawLogoWindow(const WindowDrawCall& call);      // window 107

// The HUD's button-width figure p for a screen W pixels wide, and the game
// speed its gauge level gives.
int HudWidthPercent(int screenWidth);
int GameSpeedForLevel(int level, int fastOption, int halfOption);
// The screen layer's pulse alpha for the real-time counter.
int ScreenPulseAlpha(int64_t realTimeMs);
// The needle target angle (radians) of a view rotation: compass and map.
float CompassTargetAngle(int rotation);
float MapNeedleTargetAngle(int rotation);
// A needle angle moved the short way towards its target.
float TurnNeedle(float angle, float target, int frameMs, int smooth);
// Where the overview map (window 64) marks the camera's target, in pixels of
// its 256-pixel map square: the leading car of the followed train while it
// runs, else the camera's fixed point moved by 2.
void CameraTargetOnOverview(int* x, int* y);
