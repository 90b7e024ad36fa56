// Drawing the overview map: the land's 256 x 256 overview texture as a
// screen quad turned to the view rotation, with optional markers for the
// container ships, the trains in service, the jets and the trains of the
// map-edge lines. The overview-map window draws it with markers; the save
// thumbnail without, at 128 x 128.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CLand;

// One marker: a map cell, and for a train whether it shows the error mark.
struct OverviewMarker {
    int32_t x, y;
    int32_t error;
};
constexpr int OVERVIEW_MARKER_LIMIT = 256;
// Moving objects the markers show, listed by their owners (who live above
// this folder); a null source lists nothing. Each writes its markers into
// `out` (at most `capacity`) and returns how many.
using OverviewMarkerSource = int (*)(OverviewMarker* out, int capacity);
struct OverviewMarkerSources {
    OverviewMarkerSource containerShips = nullptr;
    // The lead car of every train slot in use and in service.
    OverviewMarkerSource trains = nullptr;
    OverviewMarkerSource jets = nullptr;
    // Head cells of the map-edge trains (both directions of each open line).
    OverviewMarkerSource edgeTrains = nullptr;
};
OverviewMarkerSources& GetOverviewMarkerSources();

// Texture coordinates of the quad's corners (top-left, top-right,
// bottom-left, bottom-right) for view rotation 0..3.
struct OverviewUv {
    float u, v;
};
const OverviewUv* OverviewQuadUv(int rotation);
// The screen centre of map cell (cx, cy) for the rectangle and rotation.
void OverviewMarkerCentre(int cx, int cy, int rotation, int x, int y, int width, int height, int* sx, int* sy);

// Nothing when the land has no overview texture. Alpha 255 draws opaque.
void DrawLand(int alpha, CLand* land, int rotation, int x, int y, int width, int height, int markers);
void DrawLandWithFlag(int alpha, CLand* land, int rotation, int x, int y, int width, int height);
