// Whether the track through a cell is occupied: the train simulation asks
// before it moves a train onto a cell. A routed piece counts every cell of
// its group, a slope its four cells with the caps above them; the cells'
// state bytes (train slot + 1) and, when asked, the trains' car points.
#pragma once

class CCellMap;

// 1 when the track of cell (x, y, layer) is occupied, else 0.
int IsTrackCellOccupied(CCellMap* map, int x, int y, int layer, int checkTrains);
