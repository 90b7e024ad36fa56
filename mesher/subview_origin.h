// Scroll of the follow-camera sub-view that shows, at its own zoom, the map
// under its centre in the main view.
#pragma once

#include <cstdint>

namespace mesher {

// mainScroll*: the main view's scroll and mainInvZoom its 1/zoom, as saved
// when the view switched to the sub-view; subLeft, subTop: the sub-view's
// screen position; subZoom: its zoom; halfWidth, halfHeight: half its size.
// x = trunc((mainScrollX + subLeft + halfWidth) * mainInvZoom * subZoom - halfWidth), y likewise.
// The sums stay signed, so a view scrolled left of or above the page gives a
// negative origin; results beyond the int32 range are clamped.
void CalcSubViewOrigin(int32_t mainScrollX, int32_t mainScrollY, float mainInvZoom, int32_t subLeft,
                       int32_t subTop, float subZoom, float halfWidth, float halfHeight, int32_t* x,
                       int32_t* y);

}  // namespace mesher
