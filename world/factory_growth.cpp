#include "world/factory_growth.h"

namespace {

struct FactoryLayout {
    int w, h;
    bool swapped;  // w and h exchanged for odd orientations
    int dx[4], dy[4];
};

int Answer(const FactoryLayout* table, int size, int orientation, int* w, int* h, int* dx, int* dy)
{
    if (size < 0 || size > 2 || orientation < 0 || orientation > 3) return 0;
    const FactoryLayout& l = table[size];
    const bool swap = l.swapped && (orientation & 1);
    *w = swap ? l.h : l.w;
    *h = swap ? l.w : l.h;
    *dx = l.dx[orientation];
    *dy = l.dy[orientation];
    return 1;
}

// Small 2 x 1, medium 2 x 2, large 4 x 2.
constexpr FactoryLayout kPileAreas[3] = {
    {2, 1, true, {-1, 1, -1, -1}, {1, -1, -1, -1}},
    {2, 2, false, {1, -1, -4, -1}, {-1, -4, -1, 1}},
    {4, 2, true, {-3, 1, -3, -3}, {1, -3, -3, -3}},
};

}  // namespace

int GetFactoryPileLayout(int size, int orientation, int* w, int* h, int* dx, int* dy)
{
    return Answer(kPileAreas, size, orientation, w, h, dx, dy);
}
