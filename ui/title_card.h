// The title card (window 110): between two benchmark runs it fades the
// finished run to black, shows the result panel of that run, loads the next
// scenario of the new-game list, and plays the 40.3-second opening over the
// freshly loaded city. Measurement starts 14,150 ms into the opening; at
// 40,300 ms the card closes itself and opens the windows of the run.
//
// Everything happens inside the card's drawing call on the main thread,
// the scenario load included. Times are card-timer milliseconds
// (g_nCardTimerMs, shared with the event cards) unless stated; screen
// positions are pixels of the main window's client area.
//
// The per-frame UI step opens the card with g_bTitleResultMode = 1 and
// g_bResultsPending = 1 (results and next scenario); mode 0 shows a plain
// title over the file named by g_strLoadPath and is not selected by the
// benchmark.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"
#include "ui/window_contents.h"

class CSaveFileEntry;
class SaveFileList;

// Phases of the card.
enum TitlePhase : int32_t {
    TITLE_PHASE_OPENED = 0,    // just opened
    TITLE_PHASE_FADE_OUT = 1,  // fade the run to black, show the results
    TITLE_PHASE_LOAD = 2,      // load the next scenario (one frame)
    TITLE_PHASE_SETTLE = 3,    // black for at least 10 ms after the load
    TITLE_PHASE_OPENING = 4,   // the opening
};

// Card state, all zero at program start.
extern int32_t g_iTitlePhase;
// 0; 1 after the ship check at 19,800 ms; 2 after the weather check at
// 36,300 ms.
extern int32_t g_iOpeningSoundStage;
// Once-flags of the opening's two chimes (the music's flag,
// g_bCardBgmStarted, is shared with the event cards).
extern int32_t g_bCardChimeA;
extern int32_t g_bCardChimeB;
// The file the plain title card (mode 0) loads, g_strLoadPath, lives with
// the benchmark state (core/bench_state.h); the load empties it.

// Number of scenarios in the benchmark cycle (the new-game list entries
// 0, 1 and 2).
constexpr int TITLE_SCENARIO_CYCLE = 3;

// Key times of the opening (card ms).
constexpr int OPENING_MEASURE_START_MS = 14150;
constexpr int OPENING_END_MS = 40300;
// The weather keeps its kind this long (game ms) once the opening ends.
constexpr int64_t OPENING_WEATHER_HOLD_MS = 446400000;

// The player mask of seven player codes: a negative code adds nothing,
// 0..6 the player's bit, 8 the keyed and music players, 9 the five world
// players, 7 and any other code all 32 bits. Returns `mask`.
uint32_t* BuildPlayerMask(uint32_t* mask, int c0, int c1, int c2, int c3, int c4, int c5, int c6);

// Entry `index` of `list`, or the default entry (empty texts) for an index
// outside it. Never loads the entry's thumbnail.
const CSaveFileEntry& GetNewGameEntry(int index, const SaveFileList& list);

// Loads entry g_iScenarioIndex of the new-game list. A file that does not
// load is reported with the save/load controller's message box, the world
// stays as it was and the next entry of the cycle is tried, each entry at
// most once and each file at most once (entries missing from the list
// share one empty path: one message); g_iScenarioIndex ends on the entry
// that loaded, or where it started when none did. The world is refreshed
// after a successful load. Returns 1 when an entry loaded.
int LoadBenchScenario();

// The window routine of window 110.
void DrawTitleCard(const WindowDrawCall& call);

// The fades and sizes of the opening at card time t (ms), as drawn.
struct OpeningLogoState {
    float scale;  // of the logos, about the centre of their box
    int alphaA;   // title_logo_a (and the last c-logo after 9,900)
    int alphaB;   // title_logo_b
    int alphaC;   // logo_a02 and logo_a03
    float slide;  // pixels title_logo_a stands right of its place
};
OpeningLogoState OpeningLogos(int t);
// How far the clouds have come out of black (0..255).
int OpeningCloudFade(int t);
// The white flash over the city after measurement starts (0 after it).
int OpeningFlashAlpha(int t);
// The scenario name's alpha (0 outside 28,300..37,500).
int OpeningNameAlpha(int t);
// The result panel's alpha 0..255 at run clock `runClockMs`.
int ResultPanelAlpha(int64_t runClockMs);
// The cover scale of the cloud pictures for a W x H screen.
float OpeningCloudScale(int width, int height);
