// Piece drawing: the cell-content pass of the map view. For every visible
// cell the terrain drawing calls DrawCellContents, which draws level by
// level, bottom up, what stands in the cell: the slice of the structure,
// station part, track piece or complex part that the cell belongs to, the
// train cars linked in the cell's draw lists, road vehicles and ships; with
// the evening lights of lit objects, stacked storeys of high-rise buildings,
// material piles, airport parts, tunnel portals and level-crossing barriers.
//
// Cells: (x, y) given to the pass are view cells; the cell map, the land and
// the draw lists are read at the map cell they turn into. Screen positions
// are zoomed page pixels less the isometric view's scroll; a level raises a
// piece by 33 x zoom pixels.
//
// The pass reads the world (cell map, piece-type table, land, flag map) and
// the map view's levels and switches; it changes only the evening-light
// records (once per game minute), byte 4 of level-crossing cells and the
// isometric view's last-piece result.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CMapView;
class CIsoView;
struct CIsoDrawNode;
struct PieceLightRecord;

// Result of drawing one cell's piece.
enum PieceDrawResult : int {
    PIECE_DRAW_EMPTY = 0,
    PIECE_DRAW_DRAWN = 1,
    PIECE_DRAW_HIDDEN = 2,
};

// Evening-light states of a light record.
enum PieceLightState : int {
    PIECE_LIGHT_OFF = 0,
    PIECE_LIGHT_FADING_IN = 1,
    PIECE_LIGHT_ON = 2,
    PIECE_LIGHT_FADING_OUT = 4,
};

// What the pass needs of objects that live above the map view. Each owner
// sets its entries when it joins the program and clears them when it
// leaves; an empty entry means the object does not exist (no cars are
// rendered, no ships, road vehicles or ambient objects drawn). Station
// records, construction sites, the selected object and the clip marks come
// from the world and the map view themselves.
struct PieceDrawServices {
    // The train manager: gives a car's draw nodes their picture for this
    // frame, rendering it when due; TRUE when it rendered (the render
    // target changed the device's states).
    BOOL (*updateCarImage)(int renderSlot, int car) = nullptr;
    // The car sprites: draws one node's polygon with its night pass.
    void (*drawCarNode)(const CIsoDrawNode* node) = nullptr;
    // Road traffic: the vehicles and signal of a road cell or level crossing
    // at map cell (x, y, level), screen point (sx, sy); `crossingPiece` is
    // the crossing's drawn piece number or 0.
    void (*drawRoadCell)(int level, int x, int y, float sx, float sy, int crossingPiece, float zoom) = nullptr;
    // Ships: whether the ship grid cell of map cell (x, y) holds ships, and
    // their drawing at screen point (sx, sy).
    BOOL (*cellHasShips)(int x, int y) = nullptr;
    void (*drawCellShips)(int x, int y, float sx, float sy, float zoom) = nullptr;
    // Ambient objects: whether the ambient grid cell of (level, x, y) holds
    // nodes, and their drawing.
    BOOL (*cellHasAmbient)(int level, int x, int y) = nullptr;
    void (*drawCellAmbient)(int level, int x, int y, float sx, float sy, float zoom) = nullptr;
};
PieceDrawServices& GetPieceDrawServices();

// The cell-content pass of view cell (x, y); TRUE when a piece was drawn.
BOOL DrawCellContents(CMapView* view, int x, int y);
// The same over the ground levels, with the ambient objects of the cell
// (the edge strips' pass).
BOOL DrawCellContentsWithAmbient(CMapView* view, int x, int y);
// The piece of one cell and level: map cell (x, y), level d, ground level
// e, view threshold f; clip mode 1 applies the cross-section rule. One of
// PieceDrawResult.
int DrawCellPiece(CMapView* view, int x, int y, int level, int ground, int threshold, int clipMode);
// One cell at one level with alpha blending: at the level itself, or (the
// raised form) at level + 5 as view threshold.
BOOL DrawCellAtLevel(CMapView* view, int x, int y, int level);
BOOL DrawCellAtLevelRaised(CMapView* view, int x, int y, int level);
// The ships of map cell (x, y) at `level` under view threshold f.
void DrawCellShips(CMapView* view, int threshold, int x, int y, int level);
// The ambient objects of map cell (x, y) at `level`.
void DrawCellAmbient(CMapView* view, int level, int x, int y);

// Slice offsets (s1, s2) within a multi-cell sprite of the cell at anchor
// offsets (l, m), for footprint sizes a (along) and b (across) and the
// view rotation.
void GetSliceOffsets(int rotation, int l, int m, int a, int b, int* s1, int* s2);

// Advances an evening-light record to minute of day W (hour x 60 + minute):
// nothing when W is the minute last processed.
void AdvancePieceLight(PieceLightRecord* record, int minuteOfDay);

// The train-car nodes of map cell (x, y) at `level`: each car's picture is
// brought up to date first, then the node is drawn.
void DrawCellCarNodes(int level, int x, int y);

// High-rise storeys: the sprite subtype g + 5 x design group of storey i of
// a building of subtype `subtype` with w storeys of which P are built.
int HighRiseDesignGroup(int subtype);
int HighRiseStoreySubtype(int subtype, int storey, int built, int storeys);

// The pile layers of a pile cell: layer count (0..3) and the sprite subtype
// of each layer, bottom first; 0 layers for stages without pictures.
int MaterialPileLayers(int code, int subtype, int layerSubtypes[3]);
