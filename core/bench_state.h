// The benchmark run's camera state shared by the per-frame UI step, the
// camera script that runs inside it and the title card that starts each
// run. The shell owns these values; the title card clears the run clock and
// the script step when it loads the next scenario.
#pragma once

#include <cstdint>
#include <string>

// Entry of the new-game list used by the current run: 0, 1 or 2. The first
// run uses entry 2, then 0, 1, 2, 0, ...
extern int32_t g_iScenarioIndex;
// Step of the camera script; 0 at the start of every run.
extern int32_t g_iScriptStep;
// Milliseconds of the current run, counted from the scenario load.
extern int64_t g_nRunClockMs;
// The view rotation 0..3 at the start of this frame's UI step.
extern int32_t g_iFrameRotation;
// The train slot the camera follows, and whether it follows it (0 or 1).
extern int32_t g_iFollowTrainSlot;
extern int32_t g_bFollowTrain;

// Title-card mode: 1 shows the results and loads the next scenario; 0 the
// plain title over the file of g_strLoadPath.
extern int32_t g_bTitleResultMode;
// 1 while the title card is to be opened (the card clears it when it takes
// over); 1 when the card is to show the result panel.
extern int32_t g_bTitlePending;
extern int32_t g_bResultsPending;
// The file the plain title card loads; emptied by that load.
extern std::string g_strLoadPath;

// The smoothed map point of the followed train; (0, 0) means none yet.
extern int32_t g_FollowCentre[2];
// Milliseconds since the last structure-search refresh.
extern int32_t g_iSearchRefreshMs;

// The title flags and the followed train of the save file's chunks 2 and 3
// (bench_state_save.cpp).
struct ChunkFieldTable;
const ChunkFieldTable& GetBenchStateChunkFields();
