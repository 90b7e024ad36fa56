// Small functions the sound manager and every player share: two ramps that
// turn a value into a gain between 0 and 1, the test whether game time
// stands still, the switch tests of the option block and a clamp. Main
// thread only; no state.
#pragma once

#include "platform/wintypes.h"

// A smooth step: 0 at a, 1 at b, (1 - cos(pi (x - a) / (b - a))) / 2 between;
// a = b gives 1.
float SineRamp(float a, float b, float x);
// The same with a straight line.
float LinearRamp(float a, float b, float x);
// Game speed below 180, the game time held, or the clock paused (as it was
// before the frame window's own paint frame paused it).
bool IsGameTimeStopped();
// True while the loader thread builds the world: it sets the game speed and
// resets the game clock then, so the sound update on the main thread leaves
// everything that counts by that clock (fades, the players' pause) as it
// is until the loader is done.
bool IsGameClockBeingReset();
float ClampUnit(float v);

bool IsSceneSwitching();
// The options' switches of a player index (6 music, -1 any sound, others effects).
bool IsSoundSwitchOn(int playerIndex);
// For 0 and 6 the switch; for the world players also a started run and no
// scene switch.
bool IsPlayerSoundOn(int playerIndex);
// The paired train sounds 58 rows apart: 25..80 and 83..138.
int GetFastVariantId(int id);
int GetNormalVariantId(int id);

// Option block fields the sound code reads (option numbers; int32 values).
constexpr int OPTION_WIDE_ZOOM = 29;      // zoom may go down to 0.25
constexpr int OPTION_SOUND = 55;          // sound on when non-zero
constexpr int OPTION_MUSIC = 56;          // music on when 1
constexpr int OPTION_SOUND_EFFECTS = 57;  // effects on when 1
