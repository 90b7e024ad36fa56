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

// Slide-and-fade of an item in a band of positions [start, start + length)
// with a fade-in of `fadeIn` before it ends and a fade-out of `fadeOut`
// after the band. Returns 0 when the position lies outside the band and its
// fade-out; else 1 with *offset 100 -> 0 and *alpha 0 -> 255 during the
// fade-in, 0 and 255 inside the band, 0 -> -20 and 255 -> 0 during the
// fade-out (integer arithmetic).
int ComputeFadeInOut(int fadeIn, int start, int length, int fadeOut, int position, int* offset, int* alpha);

// `amount` scaled by one frame of a per-millisecond rate in thousandths:
// above 1000 the factor is ((rate - 1000) x frameMs + 1000) / 1000 (30 for a
// frame above 66 ms or smoothing off), at or below 1000 it is
// (1000 - (1000 - rate) x frameMs) / 1000, not below 0 (0 for a slow frame
// or smoothing off).
float ScaleByFrameTime(int rate, float amount, int frameMs, int smooth);

// (x, y) turned inside a square of `size` cells: turn 1 (y, size - 1 - x),
// 2 (size - 1 - x, size - 1 - y), 3 (size - 1 - y, x); other turns leave it.
void RotateCoordInSquare(int size, int turn, int* x, int* y);

// The point (px, py) turned by `angle` radians about (cx, cy).
void RotatePoint(float cx, float cy, float px, float py, float angle, float* outX, float* outY);
