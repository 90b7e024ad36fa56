// Cell object placement and removal: every change of the cell map goes
// through CanPlaceCellObject, PlaceCellObject and RemoveCellObject. They
// keep the map consistent (anchors, continuation cells, complex parts,
// shared track cells, slope caps, road tiles) and keep every grid that
// mirrors it in step: the light records, the environment layer's sites,
// the station records and bit 0 of the cell flag map here, and through the
// mirrors table the road-traffic nodes, the ship and map-object grid, the
// ambient objects' obstacle grid, the fireworks launch sites and the
// station-area development, which their owners fill in when they exist.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CCellMap;

// The grids of the simulation above the world that mirror the cell map.
// An empty entry is skipped.
struct CellObjectMirrors {
    void (*setRoadCell)(int x, int y, int layer, int subtype, int orientation) = nullptr;
    void (*clearRoadCell)(int x, int y, int layer) = nullptr;
    // The road traffic's road class of a cell (-1 none); empty: any road cell counts.
    int (*roadTrafficClass)(int x, int y) = nullptr;
    // Delivery vehicles of `kind` from one road cell to another.
    void (*spawnDeliveryVehicles)(int fromX, int fromY, int toX, int toY, int count, int kind) = nullptr;
    void (*stationDevelopmentAdded)(int x, int y, int layer) = nullptr;
    void (*stationDevelopmentRemoved)(int x, int y, int layer) = nullptr;
    void (*shipGridAdded)(int x, int y, int layer) = nullptr;
    void (*shipGridRemoved)(int x, int y, int layer) = nullptr;
    void (*markObstacle)(int x, int y, int layer) = nullptr;
    void (*unmarkObstacle)(int x, int y, int layer) = nullptr;
    void (*addLaunchSite)(int x, int y, int layer) = nullptr;
    void (*removeLaunchSite)(int x, int y, int layer) = nullptr;
};
CellObjectMirrors& GetCellObjectMirrors();

// 0 the footprint is free; 1 placeable, the objects in the way entered in
// the cell change list (RecordCellChange); 2 refused (g_PlaceError set,
// never reset here).
int CanPlaceCellObject(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer,
                       int stationLength);
// Writes the object whose anchor is (x, y, layer); dx and dy are the head
// distances of a complex part. Cells that would lie off the map or above the
// top level are not written.
void PlaceCellObject(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer, int dx, int dy);
// Removes the object that covers the given cell, whichever cell of it is
// given; removeStation = 1 also deletes the station record of a station
// track.
void RemoveCellObject(CCellMap* map, int x, int y, int layer, int removeStation);
void RemoveAllCellObjects(CCellMap* map);
// 1 when a road may be placed at (x, y).
int MatchCellNeighbourPatterns(CCellMap* map, int x, int y);
// Recomputes the road tiles of the neighbours of a cell (and of the cell).
void RetileRoadCells(int includeCentre, CCellMap* map, int x, int y, int layer);
// The per-cell mirror calls of placement and removal for one cell.
void RegisterCellObjectHooks(int x, int y, int layer);
void UnregisterCellObjectHooks(int x, int y, int layer);

// Blocked at a level by a tall object standing on the ground, a station
// track, an elevated station part or bullet-train and maglev track; the
// second form counts rail track as well.
int IsCellBlockedAtLevel(int x, int y, int level);
int CellHasTrackAtLevel(int x, int y, int level);

// The land cell (x, y) of the world's land; a flat dry cell on level 0
// when there is no land or the position is off the map.
const BYTE* GetLandCellBytes(int x, int y);
int GetLandGroundLevel(int x, int y);
