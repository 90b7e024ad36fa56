/*
 * Turns two option switches into zoom bounds; the options are read on each call, so a changed
 * option counts from the next clamp.
 */
#include "core/view_zoom.h"

#include <algorithm>

#include "core/options.h"

namespace {

constexpr int kWideZoomInOption = 28;
constexpr int kWideZoomOutOption = 29;

bool WideZoomIn() { return g_OptionBlock[kWideZoomInOption].value != 0; }
bool WideZoomOut() { return g_OptionBlock[kWideZoomOutOption].value != 0; }

}  // namespace

float ZoomUpperLimit() { return WideZoomIn() ? 2.0f : 1.0f; }

float ZoomLowerLimit() { return 0.5f * (WideZoomOut() ? 0.5f : 1.0f); }

float ClampToZoomLimits(float zoom) { return std::max(std::min(zoom, ZoomUpperLimit()), ZoomLowerLimit()); }

// Steps run against factors: the zoom-in switch lowers the smallest step, while it raises the
// largest factor.
int ZoomStepLowerLimit() { return WideZoomIn() ? ZOOM_STEP_WIDE_MIN : ZOOM_STEP_NARROW_MIN; }

int ZoomStepUpperLimit() { return WideZoomOut() ? ZOOM_STEP_WIDE_MAX : ZOOM_STEP_NARROW_MAX; }

int ClampToZoomStepLimits(int step) { return std::clamp(step, ZoomStepLowerLimit(), ZoomStepUpperLimit()); }
