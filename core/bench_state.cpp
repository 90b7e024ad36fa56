#include "core/bench_state.h"

int32_t g_iScenarioIndex = 2;
int32_t g_iScriptStep = 0;
int64_t g_nRunClockMs = 0;
int32_t g_iFrameRotation = 0;
int32_t g_iFollowTrainSlot = 0;
int32_t g_bFollowTrain = 0;
