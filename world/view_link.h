// What the world model asks of the map view above it: the view rotation,
// the cursor state of this frame's input and the cell picked under the
// mouse. The map view fills these in when it
// is made and clears them when it goes; while they are empty the world
// takes rotation 0 and no picked cell.
#pragma once

#include "platform/wintypes.h"

struct WorldViewLink {
    // The map view's current rotation 0..3.
    int (*rotation)() = nullptr;
    // The cell under the mouse in view-grid coordinates; FALSE when the
    // pointer is over no cell.
    BOOL (*pickedCell)(int* x, int* y) = nullptr;
    // Reads this frame's pointer and keys into the map view's cursor state,
    // picking the cell under the pointer when it moved.
    void (*updateCursor)() = nullptr;
};

WorldViewLink& GetWorldViewLink();
