/*
 * Adds and removes cone-shaped weights in integer grids, shuffles tables, hashes positions and
 * reads land cells. The kernel tables are built once, on the first call of Tables(), and both the
 * weight lookup and ApplyKernel read them through g_StampKernels. Each shuffle draw advances
 * g_ShuffleSeed, so a visit order depends on all earlier draws in the process; the hash and the
 * land readers leave that state alone.
 */
#include "sim/development_grids.h"

#include <array>

#include "world/cell_placement.h"
#include "world/land.h"

int32_t g_ShuffleSeed = SHUFFLE_SEED_START;

namespace {

constexpr int kLargestKernel = 65;

int KernelSize(int k) { return k == 0 ? 3 : 4 * k + 1; }

int IntegerSqrt(int v)
{
    int r = 0;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// The baked weights: a cone h + 1 - floor(distance) over the disc of squared
// radius below h * (h + 1).
struct KernelTables {
    std::array<std::array<uint8_t, kLargestKernel * kLargestKernel>, STAMP_KERNEL_COUNT> weights{};
    // Each record points into weights of this same object, so a copied KernelTables would still
    // point at its source.
    StampKernelRecord kernels[STAMP_KERNEL_COUNT];

    KernelTables()
    {
        for (int k = 0; k < STAMP_KERNEL_COUNT; ++k) {
            const int n = KernelSize(k), h = (n - 1) / 2;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const int dx = j - h, dy = i - h, d2 = dx * dx + dy * dy;
                    // For h = 2 the centre gets 3, d2 = 5 gets 3 - 2 = 1, and a corner with d2 = 8
                    // fails 8 < 6 and gets 0.
                    weights[k][i * n + j] = d2 < h * (h + 1) ? uint8_t(h + 1 - IntegerSqrt(d2)) : 0;
                }
            kernels[k] = StampKernelRecord{n, h, weights[k].data()};
        }
    }
};

const KernelTables& Tables()
{
    static const KernelTables tables;
    return tables;
}

// Clipping depends only on position, so unstamping with the same arguments exactly undoes a stamp.
// The size is returned even if every cell was clipped.
int ApplyKernel(int k, int32_t* grid, int width, int height, int cx, int cy, int sign)
{
    if (k < 0 || k >= STAMP_KERNEL_COUNT || !grid) return 0;
    const StampKernelRecord& kernel = g_StampKernels[k];
    const int n = kernel.size, h = kernel.half;
    for (int i = 0; i < n; ++i) {
        const int gy = cy + i - h;
        if (gy < 0 || gy >= height) continue;
        for (int j = 0; j < n; ++j) {
            const int gx = cx + j - h;
            if (gx < 0 || gx >= width) continue;
            grid[gy * width + gx] += sign * kernel.weights[i * n + j];
        }
    }
    return n;
}

bool OnMap(int x, int y) { return x >= 0 && x < LAND_CELLS && y >= 0 && y < LAND_CELLS; }

}  // namespace

const StampKernelRecord (&g_StampKernels)[STAMP_KERNEL_COUNT] = Tables().kernels;

int GetStampWeight(int k, int dx, int dy)
{
    if (k < 0 || k >= STAMP_KERNEL_COUNT) return 0;
    const StampKernelRecord& kernel = g_StampKernels[k];
    if (dx < -kernel.half || dx > kernel.half || dy < -kernel.half || dy > kernel.half) return 0;
    return kernel.weights[(dy + kernel.half) * kernel.size + dx + kernel.half];
}

int StampKernel(int k, int32_t* grid, int width, int height, int cx, int cy)
{
    return ApplyKernel(k, grid, width, height, cx, cy, +1);
}

int UnstampKernel(int k, int32_t* grid, int width, int height, int cx, int cy)
{
    return ApplyKernel(k, grid, width, height, cx, cy, -1);
}

int32_t NextLehmerRandom()
{
    // Schrage's method: 69,621 * seed mod (2^31 - 1) without overflow.
    constexpr int32_t a = 69621, m = 2147483647, q = 30845, r = 23902;
    // Since m = a * q + r, both products stay within int32 for seeds 1 to m - 1. A seed of 0 would
    // become m and stay there.
    int32_t seed = a * (g_ShuffleSeed % q) - r * (g_ShuffleSeed / q);
    if (seed <= 0) seed += m;
    g_ShuffleSeed = seed;
    return seed;
}

void ShuffleVisitOrder(uint16_t* table, int count)
{
    if (!table || count <= 0) return;
    const auto draw = [count] {
        NextLehmerRandom();
        const int i = int(double(count) * double(g_ShuffleSeed) * (1.0 / 2147483647.0));
        // Guards against the product rounding up to count, which would index past the table.
        return i < count ? i : count - 1;
    };
    for (int64_t n = 0; n < int64_t(count) * 5; ++n) {
        const int a = draw();
        const int b = draw();
        const uint16_t t = table[a];
        table[a] = table[b];
        table[b] = t;
    }
}

int32_t LogisticHash(int a, int b)
{
    if (b <= 0) return 0;
    double x = double(a & 0xFFFF) / 65536.0;
    for (int i = 0; i < 4; ++i)
        x = 4.0 * x * (1.0 - x);
    // For a = 16384, x goes from 0.25 to 0.75 and stays there, so b = 10 gives 49152 % 10 = 2.
    return int32_t(int64_t(65536.0 * x) % b);
}

int GetLandVariation(int x, int y) { return OnMap(x, y) ? (GetLandCellBytes(x, y)[LC_KIND] >> 3) & 15 : 0; }

// Returns the stored byte unchanged, so test it for nonzero rather than for 1.
int IsLandSloped(int x, int y) { return OnMap(x, y) ? GetLandCellBytes(x, y)[LC_SLOPED] : 0; }

int StepLandCursor(int direction, int* x, int* y, int* layer)
{
    static constexpr int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    if (direction < 0 || direction > 3) return 0;
    const int nx = *x + kSteps[direction][0], ny = *y + kSteps[direction][1];
    // Only the target is checked, before any write, so a refused step leaves all three outputs
    // intact.
    if (!OnMap(nx, ny)) return 0;
    *x = nx;
    *y = ny;
    *layer = GetLandCellBytes(nx, ny)[LC_LEVEL];
    return 1;
}
