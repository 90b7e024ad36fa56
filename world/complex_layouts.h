// Layouts of the further rectangles of complex objects: a rectangle of
// cells relative to the object's anchor, by orientation. A layout answers 1
// with its columns, rows and the offsets (dx, dy) of its first cell, or 0
// (outputs unchanged) when the object has no such rectangle.
#pragma once

// Material-pile strip of a port (subtype 0): 5 x 1 cells, turned with the
// port.
int GetPortPileLayout(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy);
