#include "world/complex_layouts.h"

namespace {

struct Layout {
    int columns, rows, dx, dy;
};

int Answer(const Layout& l, int* columns, int* rows, int* dx, int* dy)
{
    *columns = l.columns;
    *rows = l.rows;
    *dx = l.dx;
    *dy = l.dy;
    return 1;
}

// Columns x rows at (dx, dy) for orientations 0..3.
constexpr Layout kPortPiles[4] = {{5, 1, -4, -2}, {1, 5, -2, -4}, {5, 1, -4, 1}, {1, 5, 1, -4}};

}  // namespace

int GetPortPileLayout(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    if (subtype != 0 || orientation < 0 || orientation > 3) return 0;
    return Answer(kPortPiles[orientation], columns, rows, dx, dy);
}
