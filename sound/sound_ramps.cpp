/*
 * Supplies the players with volume curves, game-time and option tests, and the mapping between two
 * ranges of sound ids. The functions keep no state of their own; the tests read global flags and
 * options afresh on each call.
 */
#include "sound/sound_ramps.h"

#include <cmath>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr int kMusicPlayer = 6;

}  // namespace

float SineRamp(float a, float b, float x)
{
    if (a < b) {
        if (x <= a)
            return 0.0f;
        if (x >= b)
            return 1.0f;
        const float t = (x - a) / (b - a);
        return (std::sin(kPi * t - kHalfPi) + 1.0f) / 2.0f;
    }
    if (a > b) {
        if (x >= a)
            return 0.0f;
        if (x <= b)
            return 1.0f;
        const float t = (x - b) / (a - b);
        return (1.0f - std::sin(kPi * t - kHalfPi)) / 2.0f;
    }
    return 1.0f;
}

float LinearRamp(float a, float b, float x)
{
    if (a < b) {
        if (x <= a)
            return 0.0f;
        if (x >= b)
            return 1.0f;
        return (x - a) / (b - a);
    }
    if (a > b) {
        if (x >= a)
            return 0.0f;
        if (x <= b)
            return 1.0f;
        return 1.0f - (x - b) / (a - b);
    }
    return 1.0f;
}

bool IsGameClockBeingReset() { return g_bLoaderRunning.load(std::memory_order_acquire) != 0; }

bool IsGameTimeStopped()
{
    if (g_iGameSpeed < 180 || g_bGameTimeHeld == 1)
        return true;
    const auto paused = GetEngineHooks().clockPausedForSound;
    // An installed hook replaces the global pause flag rather than adding to it.
    return (paused ? paused() : g_bClockPaused) == 1;
}

float ClampUnit(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

bool IsSceneSwitching() { return g_bSceneSwitching == 1; }

// The main sound option overrides the rest; index -1 asks for that option alone.
bool IsSoundSwitchOn(int playerIndex)
{
    if (g_OptionBlock[OPTION_SOUND].value == 0)
        return false;
    if (playerIndex == kMusicPlayer)
        return g_OptionBlock[OPTION_MUSIC].value == 1;
    if (playerIndex == -1)
        return true;
    return g_OptionBlock[OPTION_SOUND_EFFECTS].value == 1;
}

bool IsPlayerSoundOn(int playerIndex)
{
    if (playerIndex == 0 || playerIndex == kMusicPlayer)
        return IsSoundSwitchOn(playerIndex);
    // Players other than 0 and 6 are also silent before the bench has started and during a scene
    // switch.
    return g_bBenchStarted == 1 && IsSoundSwitchOn(playerIndex) && !IsSceneSwitching();
}

// Ids 25 to 80 map to 83 to 138, so 25 gives 83. An id already in the upper range is returned
// unchanged; others, such as 81, give -1.
int GetFastVariantId(int id)
{
    if (id >= 25 && id <= 80)
        return id + 58;
    return id >= 83 && id <= 138 ? id : -1;
}

int GetNormalVariantId(int id)
{
    if (id >= 83 && id <= 138)
        return id - 58;
    return id >= 25 && id <= 80 ? id : -1;
}
