// The display settings reader: the overview-map colours and the map view's
// display effects read from a profile file, so that they can be tuned
// without rebuilding. The program runs with the built-in values; nothing in
// the benchmark calls the reader.
#pragma once

#include "platform/wintypes.h"

class CProfile;

// Reads "TESSARON.ini" and then "DEBUGTESSARON.ini" beside the executable
// (each applied over what the one before left), then rebuilds the whole
// overview map. A missing file or key changes nothing.
void ReadDisplaySettings();

// Applies the keys of one profile to g_OverviewColours, g_Land and
// g_MapView, each value with the current one as its default. A malformed
// value (an "RGB" that is not 1 to 8 hexadecimal digits, a number that does
// not parse, a colour channel outside 0..255, a flag other than "TRUE" or
// "FALSE") keeps the current value. Does not rebuild the overview map.
void ApplyDisplaySettings(const CProfile& profile);
