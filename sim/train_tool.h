// The train tool of the map editing tools: a train put on the straight
// track under the cursor, shown beforehand by the blinking cursor frame
// over the cells it would take.
#pragma once

#include "mapview/map_tools.h"

class CCellMap;

// The cells a train of `cars` cars would take with its lead car on the
// cursor cell: the cursor cell must hold a straight along x (the train
// heads +x, its cars behind it toward -x) or along y (it heads +y, its cars
// behind it toward -y), and so must every cell behind it, free of trains.
// Answers the heading in the track's directions (16 +x, 0 +y) and fills
// the cells, or -1.
int GetTrainToolCells(CCellMap* map, const MapToolState* state, int cars, int cells[][2]);
// Puts a train of type `typeId` with `cars` cars (1..7) there in the first
// free slot, running. Answers the slot, -1 when the track or the slots do
// not allow it.
int PlaceTrainTool(CCellMap* map, const MapToolState* state, int typeId, int cars);
// The blinking frame over the cells the train would take (nothing where it
// cannot stand).
void DrawTrainToolCursor(CCellMap* map, const MapToolState* state, const CursorBlink* blink, int cars);
