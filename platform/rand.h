// The program's pseudo-random generator. It reproduces the classic C runtime
// sequence (linear congruential, 15-bit results) so that every random choice
// of the simulation follows the same series for the same seed.
#pragma once

constexpr int MSVC_RAND_MAX = 32767;

// Next value in 0..MSVC_RAND_MAX.
int Rand();
// Restarts the series; the series before the first call uses seed 1.
void SRand(unsigned seed);
