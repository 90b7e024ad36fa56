#include "graphics/window_utils.h"

float SmoothTowards(float current, float target, float factor, int frameMs, int smooth)
{
    if (frameMs > 66 || !smooth)
        return target;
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

void RotateMapCoord256(int rotation, int* x, int* y)
{
    const int cx = *x, cy = *y;
    switch (rotation & 3) {
    case 1:
        *x = cy;
        *y = 255 - cx;
        break;
    case 2:
        *x = 255 - cx;
        *y = 255 - cy;
        break;
    case 3:
        *x = 255 - cy;
        *y = cx;
        break;
    default:
        break;
    }
}
