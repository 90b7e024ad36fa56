// How audible a map position is from the listener (the part of the map the
// view shows): the position's unzoomed screen point in the current view
// rotation, lifted by its level's pixel height, rated as a 1 x 1 rectangle
// against the sound manager's listener rectangles. Shared by the players
// that sound at map positions (positional sources, level crossings,
// stations, schools and stadiums). Main thread only.
#pragma once

#include "core/positional_sound.h"
#include "platform/wintypes.h"

// False without the isometric view or for a cell off the 256 x 256 map.
bool GetSourceScreenPoint(const SoundSourcePos& pos, POINT* out);
// 0..1; 0 without the isometric view, off the map or without a manager.
float GetSourceAudibility(const SoundSourcePos& pos);
