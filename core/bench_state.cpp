/*
 * Defines the shared run state as plain globals; all start at zero or empty except the scenario
 * index.
 */
#include "core/bench_state.h"

int32_t g_iScenarioIndex = 2;
int32_t g_iScriptStep = 0;
int64_t g_nRunClockMs = 0;
int32_t g_iFrameRotation = 0;
int32_t g_iFollowTrainSlot = 0;
int32_t g_bFollowTrain = 0;
int32_t g_bTitleResultMode = 0;
int32_t g_bTitlePending = 0;
int32_t g_bResultsPending = 0;
std::string g_strLoadPath;
int32_t g_FollowCentre[2] = {0, 0};
int32_t g_iSearchRefreshMs = 0;
