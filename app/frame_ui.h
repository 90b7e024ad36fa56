// The per-frame UI step: it runs once per frame in the idle and running
// phases of the engine controller (and once for the still picture of dialog
// mode), with point filtering on sampler 0 around it. In this order it keeps
// the frame's layout, starts the benchmark cycle, runs the camera script of
// the current scenario, keeps the frame-rate statistics, advances the run
// clock and ends the run when the clock passes the scenario's length, opens
// the title card, moves the sky and the falling pictures, opens the event
// card, the advisor message and the notice, lays out the train and report
// windows, ends a window capture, refreshes the structure search, captures
// the back buffer for the capture panels, decides whether windows pause the
// game, draws every open window in draw order and makes the camera follow
// the chosen train.
//
// The shell installs it as the engine's updateFrameUI hook
// (ConnectFrameUi). The benchmark state it moves lives in
// core/bench_state.h, bench/run_statistics.h, core/game_clock.h and
// ui/window_state.h; the title card (window 110) loads each scenario, clears
// the statistics and switches measurement on and off. Main thread only.
#pragma once

#include <cstdint>

#include "core/bench_holder.h"
#include "platform/wintypes.h"

// Length of each scenario's run in ms of the run clock (counted from the
// scenario's load): 72,500 for entries 0 and 1, 169,400 for entry 2. 0 for
// any other index: such a run never ends.
int64_t GetScenarioRunLengthMs(int scenario);

// One UI step with the result-panel holder.
void UpdateFrameUI(BenchResultPanelHolder* holder);
// Installs the UI step as the engine's hook and the scaled capture as the
// window control's back-buffer copy. Called once by the start-up.
void ConnectFrameUi();

// ---- The step's parts, in the order the step runs them ----

// The main window's client area and the HUD's height into g_FrameLayout,
// and the device viewport over the client area.
void TakeMainWindowLayout();
// TakeMainWindowLayout, then the client-filling UI parts and the frame's
// view rotation.
void UpdateFrameLayout();
// The first step of a cycle: marks the benchmark started with measurement
// off, sets the options of the logo, the frame-rate monitor and the wide
// zoom limits, and asks for the title card. FALSE when it had started.
BOOL StartBenchmarkIfNeeded();
// Adds this frame's real time to the run clock and ends the run when the
// clock passes the scenario's length: the sound fades, the results go to
// the panel, the next scenario is chosen and the title card asked for.
// TRUE in the frame that ended the run.
BOOL AdvanceRunClock(BenchResultPanelHolder* holder);
// While the title card is asked for: window 110 opened (once) and the
// title card set to show the results and load the next scenario.
void OpenTitleCardIfPending();
// The event card of a pending milestone (window 109 for kind 4, else 106)
// while no message holds the game.
void OpenPendingEventCard();
// With option 13: the open train windows in columns from window 2's place,
// the two report windows side by side or stacked.
void LayoutTrainAndReportWindows();
// Ends a window's capture unless the text-entry box is in use.
void EndWindowCaptureUnlessEditing();
// Every 200 ms of frame time the structure search follows the scroll.
void StepSearchRefresh();
// With option 31 at 0 and a capture panel (87..89) open: the back buffer
// into the scaled capture.
void CaptureForCapturePanels();
// g_bGamePaused from the open windows; 0 while a card is up or pending.
void UpdatePauseFlag();
// The point the camera follows on train slot `slot` (a page point at zoom 1
// in the view's rotation: the middle of its head car and the car at its
// other end); FALSE for a slot not in service or without placed cars.
BOOL FollowedTrainPoint(int slot, int32_t* x, int32_t* y);
// The view follows the chosen train, smoothed; otherwise the follow centre
// tracks the view's centre.
void FollowTrainCamera();
