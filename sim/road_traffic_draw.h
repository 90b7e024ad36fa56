// The sprite choices of the road traffic drawing, for the drawing itself
// and its tests (road_traffic_draw.cpp).
#pragma once

#include <cstdint>

#include "mapview/iso_view.h"

// The sprite of a vehicle part in a cell of `shape` and map orientation at
// view `rotation`: the part entered with `heading`, leaves with
// `exitHeading`, makes `turn` and is at `step`; -1 for none.
int16_t RoadSpriteFor(int shape, int orientation, int rotation, int heading, int exitHeading, int turn, int step);
// The junction light's post and lamp sprites by shape, view orientation q
// and shown phase (1: view north-south may go); -1 where a cell has none.
int RoadLightPost(int shape, int q);
int RoadLightLamp(int phase, int shape, int q);
// The phase the lights show at a view rotation: the north flag, turned
// round when the view's north-south axis is the map's east-west one.
int RoadShownPhase(int northFlag, int rotation);
// The lamps' vertex colour: the time-of-day blend value, at least 128.
D3DCOLOR RoadLampColour(int blend);
// The four strip vertices (top-left, top-right, bottom-left, bottom-right)
// of a sprite square at a cell's screen point: side 64 x zoom, top-left
// corner at (sx - 0.5, sy - 19 x zoom - 0.5).
void BuildRoadSpriteQuad(IsoSpriteVertex v[4], float sx, float sy, float zoom, float u0, float v0, float du, float dv,
                         D3DCOLOR colour);
