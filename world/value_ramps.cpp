/*
 * Fills integer tables and bends them in place in 64-bit arithmetic, narrowing each result to 32
 * bits.
 */
#include "world/value_ramps.h"

void FillLinearRamp(int32_t* values, int count, int a)
{
    if (!values || count < 2)
        return;
    // The product kept in 64 bits as it grows, so a large step cannot wrap.
    int64_t product = 0;
    for (int i = 0; i < count; ++i, product += a)
        values[i] = static_cast<int32_t>(product / (count - 1));
}

void BuildPowerRamp(int32_t* values, int count, int steps, int maximum)
{
    if (!values || count < 3 || maximum == 0)
        return;
    const int64_t m = maximum;
    for (int i = 0; i < count; ++i) {
        int64_t v = values[i];
        // At most one of the two loops runs, by the sign of steps: with maximum 100, a 50 becomes
        // 25 for steps 1 and 75 for steps -1.
        for (int s = 0; s < steps; ++s)
            v = (v * v) / m;
        for (int s = 0; s < -steps; ++s)
            v = m - ((m - v) * (m - v)) / m;
        values[i] = static_cast<int32_t>(v);
    }
}
