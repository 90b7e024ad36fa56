// Zoom limits of the main map view. Options 28 (wide zoom-in) and 29 (wide
// zoom-out) widen them: the zoom factor is kept within 0.5..1.0, or up to
// 2.0 with option 28 and down to 0.25 with option 29; the zoom step (0..84,
// turned into a factor by ZoomLevelToScale, step 28 = 1.0) within 28..56,
// from 0 with option 28 and up to 84 with option 29. The option block owns
// the switches; the shell and the window control read the limits here.
#pragma once

constexpr int ZOOM_STEP_DEFAULT = 28;  // zoom factor 1.0
constexpr int ZOOM_STEP_NARROW_MIN = 28;
constexpr int ZOOM_STEP_NARROW_MAX = 56;
constexpr int ZOOM_STEP_WIDE_MIN = 0;
constexpr int ZOOM_STEP_WIDE_MAX = 84;

// Highest and lowest zoom factor the options allow.
float ZoomUpperLimit();
float ZoomLowerLimit();
// The zoom factor kept within those limits (the upper first, then the lower).
float ClampToZoomLimits(float zoom);

// Lowest and highest zoom step the options allow.
int ZoomStepLowerLimit();
int ZoomStepUpperLimit();
int ClampToZoomStepLimits(int step);
