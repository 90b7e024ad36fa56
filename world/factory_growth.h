// Factories and the pile cells they fill. The layouts give, for a factory
// head of size 0..2 (small, medium, large) and orientation 0..3, a block's
// columns w, rows h and its offsets from the head's anchor; a size above 2
// has no layout (0, outputs unchanged).
#pragma once

// Pile area of a factory: the offsets lead from the head's anchor to the
// area's corner with the smallest column and row.
int GetFactoryPileLayout(int size, int orientation, int* w, int* h, int* dx, int* dy);
