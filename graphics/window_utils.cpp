/*
 * Computes per-frame animation values and coordinate turns for the window layer. Nothing here
 * keeps state between calls, so the caller stores a smoothed or faded value and passes it in again
 * next frame. The 256-cell turn is the general square turn with its rotation masked to 0..3.
 */
#include "graphics/window_utils.h"

#include <algorithm>
#include <cmath>

float SmoothTowards(float current, float target, float factor, int frameMs, int smooth)
{
    if (frameMs > 66 || !smooth)
        return target;
    // A step is a fraction of the remaining distance, so without this floor the value would creep
    // ever more slowly near the target.
    constexpr float kMinStep = 0.0005f;
    for (int ms = 0; ms < frameMs && current != target; ++ms) {
        float step = (target - current) * (factor - 1.0f);
        if (target > current) {
            step = step < kMinStep ? kMinStep : step;
            current += step;
            if (current > target)
                current = target;
        } else {
            step = step > -kMinStep ? -kMinStep : step;
            current += step;
            if (current < target)
                current = target;
        }
    }
    return current;
}

void RotateMapCoord256(int rotation, int* x, int* y) { RotateCoordInSquare(256, rotation & 3, x, y); }

int ComputeFadeInOut(int fadeIn, int start, int length, int fadeOut, int position, int* offset, int* alpha)
{
    const int p = position - start;
    if (p < 0 || p >= length + fadeOut)
        return 0;
    if (p < fadeIn && fadeIn > 0) {
        *offset = 100 - p * 100 / fadeIn;
        *alpha = p * 255 / fadeIn;
    } else if (p < length) {
        *offset = 0;
        *alpha = 255;
    } else {
        const int q = p - length;  // fadeOut > 0 here
        *offset = -(q * 20 / fadeOut);
        *alpha = 255 - q * 255 / fadeOut;
    }
    return 1;
}

float ScaleByFrameTime(int rate, float amount, int frameMs, int smooth)
{
    const bool slow = frameMs > 66 || !smooth;
    int k;
    // Rate 1002 over 16 ms gives k = 2 x 16 + 1000 = 1032, a factor of 1.032; rate 998 gives 1000
    // - 32 = 968.
    if (rate > 1000)
        k = slow ? 30000 : (rate - 1000) * frameMs + 1000;
    else
        k = slow ? 0 : std::max(0, 1000 - (1000 - rate) * frameMs);
    return amount * static_cast<float>(k) * 0.001f;
}

void RotateCoordInSquare(int size, int turn, int* x, int* y)
{
    // Both inputs are copied first, because *x is overwritten before *y is computed.
    const int cx = *x, cy = *y, m = size - 1;
    switch (turn) {
    case 1:
        *x = cy;
        *y = m - cx;
        break;
    case 2:
        *x = m - cx;
        *y = m - cy;
        break;
    case 3:
        *x = m - cy;
        *y = cx;
        break;
    default:
        break;
    }
}

void RotatePoint(float cx, float cy, float px, float py, float angle, float* outX, float* outY)
{
    const float s = std::sin(angle), c = std::cos(angle);
    const float dx = px - cx, dy = py - cy;
    *outX = cx + dx * c - dy * s;
    *outY = cy + dx * s + dy * c;
}
