// Procedural tools of the station-area development: the 17 square stamp
// kernels (cone-shaped hills of influence, added into or taken out of an
// int32 grid), the fixed pseudo-random shuffle of visit orders, a cheap
// position hash and three readers of the land grid. Free functions over
// plain arrays; the only state is the shuffle's generator, which is
// process-wide, starts at 123459876 and is never reset.
#pragma once

#include <cstdint>

constexpr int STAMP_KERNEL_COUNT = 17;
constexpr int STAMP_NONE = 255;  // the development tables' "no kernel"

// Kernel k is n x n with n = 4k + 1 (k >= 1; kernel 0 is 3 x 3) and
// half-size h = (n - 1) / 2; weights row-major, row = dy + h, column = dx + h.
struct StampKernelRecord {
    int32_t size;
    int32_t half;
    const uint8_t* weights;
};
// The kernels 0..16.
extern const StampKernelRecord (&g_StampKernels)[STAMP_KERNEL_COUNT];

// The weight of kernel k at offset (dx, dy), 0 outside the kernel or for an
// index outside 0..16.
int GetStampWeight(int k, int dx, int dy);

// Adds (Stamp) or subtracts (Unstamp) kernel k centred on (cx, cy) into an
// int32 grid of width x height, index y * width + x; cells outside the grid
// are skipped. Returns the kernel size n, 0 for an index outside 0..16.
int StampKernel(int k, int32_t* grid, int width, int height, int cx, int cy);
int UnstampKernel(int k, int32_t* grid, int width, int height, int cx, int cy);

// The shuffle's generator state.
extern int32_t g_ShuffleSeed;
constexpr int32_t SHUFFLE_SEED_START = 123459876;
// One step of the minimal standard generator (multiplier 69,621, modulus
// 2^31 - 1) on g_ShuffleSeed; returns the new seed.
int32_t NextLehmerRandom();
// 5 x count swaps of two drawn entries of a table of count uint16.
void ShuffleVisitOrder(uint16_t* table, int count);

// A stable pseudo-random value in 0..b - 1 for a map position a = y * 256 + x
// (a is taken modulo 65,536); 0 when b is not positive.
int32_t LogisticHash(int a, int b);

// Readers of the world's land cell (x, y), without view rotation; a
// position off the map reads as flat land of variation 0 on level 0.
int GetLandVariation(int x, int y);
int IsLandSloped(int x, int y);
// Steps (x, y) one cell in direction 0..3 ((0, +1), (+1, 0), (0, -1),
// (-1, 0)); on the map it stores the new position and its ground level and
// returns 1, otherwise it changes nothing and returns 0.
int StepLandCursor(int direction, int* x, int* y, int* layer);
