// Integer ramps for eased motion and fades: a straight ramp, and a power
// bend of a table already filled.
#pragma once

#include <cstdint>

// values[i] = i * a / (count - 1) for i = 0 .. count - 1; nothing for a
// count below 2.
void FillLinearRamp(int32_t* values, int count, int a);

// Bends every value v of the table in place over `maximum`: each of
// `steps` > 0 turns v into v * v / maximum (towards 0), each of -`steps`
// into maximum - (maximum - v)^2 / maximum (towards the maximum). Nothing
// for a count below 3 or a maximum of 0.
void BuildPowerRamp(int32_t* values, int count, int steps, int maximum);
