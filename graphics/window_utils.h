// Small helpers of the window layer: smoothing a value towards a target
// over the frame's milliseconds, and turning a map coordinate pair by the
// view rotation.
#pragma once

// Moves `current` towards `target`: once per millisecond of the frame time
// by (target - current) x (factor - 1), each step at least 0.0005 towards
// the target, never past it. A frame above 66 ms or smoothing off (`smooth`
// 0) gives the target at once.
float SmoothTowards(float current, float target, float factor, int frameMs, int smooth);

// (x, y) turned by view rotation 0..3: 0 unchanged, 1 (y, 255 - x),
// 2 (255 - x, 255 - y), 3 (255 - y, x).
void RotateMapCoord256(int rotation, int* x, int* y);
