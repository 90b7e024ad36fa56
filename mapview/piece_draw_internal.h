// What the cell-content pass and its category drawers share: the drawing
// context of one cell's piece and the slice drawing helpers.
#pragma once

#include "platform/wintypes.h"

class CMapView;
struct PieceLightRecord;
struct TileSprite;
struct IDirect3DTexture9;

// Tint kinds of the tile drawing.
enum PieceTint : int {
    PIECE_TINT_DAY = 0,    // the time-of-day colour with the display modes
    PIECE_TINT_GREY = 2,   // an opaque grey level (the evening-light overlay)
    PIECE_TINT_WATER = 3,  // the time-of-day colour darkened under water
};

// One cell's piece as the pass draws it.
struct PieceContext {
    CMapView* view = nullptr;
    int rotation = 0;      // view rotation 0..3
    float zoom = 1.0f;
    int x = 0, y = 0;      // map cell drawn
    int ax = 0, ay = 0;    // its object's anchor
    int level = 0;         // level drawn
    int ground = 0;        // the land cell's ground level
    int orientation = 0;   // the anchor's orientation 0..3
    int a = 1, b = 1;      // footprint along and across, turned by the orientation
    int s1 = 0, s2 = 0;    // slice offsets of the cell within the sprite
    int variant = 0;       // (rotation + orientation) mod 4
    int sx = 0, sy = 0;    // screen point of the cell at its level
    int tint = PIECE_TINT_DAY;
    int stationStyle = 0;  // of a station track's record
    int stationLength = 5;
};

// The tile sprite and texture (variant, second texture) of piece (code,
// subtype) of the engine's piece-type table; FALSE when the type, either of
// them or the sprite device is missing.
BOOL FindPieceSprite(int code, int subtype, int variant, int second, TileSprite** sprite,
                     IDirect3DTexture9** texture);

// The slice of piece (code, subtype) at the context's point, raised by
// `raise` pixels, in the context's tint.
void DrawPieceSlice(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special);
void DrawPieceSliceTinted(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special,
                          int tint, int grey, int second, int raise);
// The additive evening-light slice of a lit type whose light record is not
// off (with option 1 on).
void DrawLightOverlay(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special,
                      const PieceLightRecord* light, int raise);
// The additive evening-light slice itself (the type's second texture at
// grey level `intensity`).
void DrawLitSlice(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special,
                  int intensity, int raise);
// The light record at map position (x, y) advanced to the game clock's
// minute; null for a type without evening lights.
PieceLightRecord* AdvancedLightRecord(int code, int subtype, int x, int y);

// Category drawers.
void DrawHighRiseBuilding(const PieceContext& pc, int code, int subtype, const PieceLightRecord* light);
void DrawAirportPart(const PieceContext& pc, const PieceLightRecord* light);
void DrawMaterialPiles(const PieceContext& pc, int code, int subtype);
void DrawTunnelPortal(const PieceContext& pc);
void DrawTunnelFront(const PieceContext& pc);
// Mode 0 the building or the platform and track of the cell, mode 1 the
// side piece in front of the cars.
void DrawStationPart(const PieceContext& pc, const BYTE* anchor, int mode);
