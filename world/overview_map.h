// The overview map: one pixel per map cell, composed of three colour layers
// of the land object (ground, structures, railways with stations and track
// shadows) and written into the land's 256 x 256 overview texture.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CLand;

// Overview colours (A8R8G8B8).
constexpr uint32_t OverviewRgb(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}
// An empty entry of a colour layer.
constexpr uint32_t OVERVIEW_KEY = OverviewRgb(0, 0, 0);

struct OverviewColours {
    uint32_t rail, undergroundRail;
    uint32_t countryStation, cityStation, undergroundStation, yardStation;
    uint32_t railShadow;
    uint32_t water1, water0, coast;
    uint32_t landPlain, landLow, landHigh;
    uint32_t trainMark, trainErrorMark, trainShadow;
    uint32_t shipMark, shipShadow;
    uint32_t ambientMark, ambientShadow;
    uint32_t structure[5];  // by structure class; class 0 is the key colour
};
// The colours in use (the display-settings reader could change them).
extern OverviewColours g_OverviewColours;

// Structure class of a cell code 0..44: 0 none (key colour), 1 public
// facilities, 2 road, 3 park and green, 4 building. Other codes give 0.
int OverviewStructureClass(int code);

// Station styles as the overview paints them.
enum OverviewStationStyle { STATION_STYLE_COUNTRY = 0, STATION_STYLE_CITY, STATION_STYLE_UNDERGROUND, STATION_STYLE_YARD };

// A station as the overview paints it: its style (station record offset 0)
// and its covered rectangle with the anchor's orientation.
struct OverviewStation {
    int32_t style;
    int32_t orientation;
    int32_t x0, y0, w, h;
};
// Lists the stations in use into `out` (at most `capacity`), in table
// order; returns how many. Set by the station table; null: no stations.
using OverviewStationSource = int (*)(OverviewStation* out, int capacity);
extern OverviewStationSource g_pfnOverviewStations;
constexpr int OVERVIEW_MAX_STATIONS = 100;

// Flags of a region update.
constexpr int OVERVIEW_GROUND = 1;
constexpr int OVERVIEW_STRUCTURES = 2;
constexpr int OVERVIEW_RAILWAYS = 4;

// Rebuilds the layers selected by `flags` over the rectangle (clipped to the
// map) and writes the composed pixels into the overview texture when there
// is one.
void UpdateLandRegion(int x, int y, int height, CLand* land, int width, int flags);
// The same for one cell: its railway entry, every station and its shadow.
void RefreshLandRect(int y, CLand* land, int x, int flags);
// The railway layer of g_Land refreshed over a cell rectangle whose first and
// last corners are each clamped to the map first.
void ClampGridRect(int x, int y, int width, int height);
// UpdateLandRegion over the whole map.
void CallLandRectFill(int flags, CLand* land);
// Paints (erase 0) or clears (erase 1) one station in the railway layer.
void PaintStationOnOverview(const OverviewStation& station, CLand* land, int erase);

// From level 15 down to 0 the first layer whose resolved cell code is rail,
// bullet-train or maglev track; that code, with its layer through `layer`.
// Without track: the code on level 0, layer 0.
int FindTrackLayer(int x, int y, int* layer);
// The first non-zero resolved cell code from level 15 down, 0 when none.
int FindTopCellCode(int x, int y);
