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
float g_fFps = 0.0f;
int32_t g_nStatFrames = 0;
float g_fFpsSum = 0.0f;
float g_fFpsAverage = 0.0f;
float g_fFpsHighest = 0.0f;
float g_fFpsLowest = 0.0f;
float g_fFpsTele = 0.0f;
float g_fFpsWide = 0.0f;
float g_fStatZoom = 0.0f;
int32_t g_FollowCentre[2] = {0, 0};
int32_t g_iSearchRefreshMs = 0;

void ResetBenchRun()
{
    g_nStatFrames = 0;
    g_fFpsSum = g_fFpsAverage = g_fFpsHighest = g_fFpsLowest = 0.0f;
    g_fFpsTele = g_fFpsWide = g_fStatZoom = 0.0f;
    g_nRunClockMs = 0;
    g_iScriptStep = 0;
}
