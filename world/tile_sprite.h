// Tile sprites: the picture of a piece that covers several cells, kept as a
// strip of screen quads, one column quad per diagonal cell column of its
// footprint, so that each column can be drawn with its own cell.
#pragma once

#include "platform/wintypes.h"

class CPieceTypeTable;

#pragma pack(push, 1)
// Pre-transformed vertex with colour and one texture coordinate (28 bytes).
struct TileVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
#pragma pack(pop)
static_assert(sizeof(TileVertex) == 28);

struct TileSprite {
    TileVertex* vertices = nullptr;  // columns x vertices per column, owned
    int kind = 0;                    // 0 plain; 1 and 2 six vertices a column
    int vertsPerColumn = 4;
    int A = 1;  // footprint along the first map axis
    int B = 1;  // along the second
    int value = 0;
    float width = 0;
    float height = 0;
    int primsPerColumn = 2;
    int Am1 = 0;
    int Bm1 = 0;
    int columns = 1;
    float originX = 0;
    float originY = 0;
    float texU[4] = {};
    float texV[4] = {};
    int texWidth[4] = {};
    int texHeight[4] = {};
    int rotationMode = 0;  // 1 one picture, 2 by parity, else per rotation
    int pieceType = 0;
    int subtype = 0;
};

// The piece-type table the builds read picture sizes from (set by the
// table's loading, cleared by its release).
void SetTileSpriteTypeTable(const CPieceTypeTable* table);

void InitTileQuadStrip(TileSprite* s, int A, int B, int kind, int value, float width, float height);
void ReleaseTileQuadStrip(TileSprite* s);

// The picture's size for the rotation is read from the type table, the
// origins recomputed; then the four vertices of one column are written at
// the column's place of `verts`. Only for kind 0.
void BuildTileQuads(TileSprite* s, TileVertex* verts, int column, int x, int y, int rotation, float scale);
// The building variant of the column geometry (station buildings).
void BuildBuildingTileQuads(TileSprite* s, TileVertex* verts, int column, int x, int y, int rotation, float scale);
// One quad for the whole picture with its top-left corner at (x, y).
void BuildSpriteQuad(int rotation, TileSprite* s, TileVertex* verts, int x, int y, float scale);

// Tint flags.
void SetTileHighlight(int on);
int GetTileHighlight();
void ClearTileHighlight();
void SetTileWarmMode(int on);
int GetTileWarmMode();
void ClearTileWarmMode();
void SetTileCoolMode(int on);
int GetTileCoolMode();
void ClearTileCoolMode();

// The time-of-day colour the kind-0 and kind-3 tints start from: that of
// the world's time-of-day colour object, or, while there is none, the colour
// set here (opaque white at first).
void SetTileDayColour(DWORD argb);
DWORD GetTileDayColour();
// The vertex colour for a tint kind (0 day colour with the display modes,
// 1 highlight, 2 grey level, 3 water shade, other white).
DWORD GetTileTint(int tintKind, int grey);

// Drawing through the device: see the .cpp.
struct IDirect3DDevice9;
struct IDirect3DTexture9;
void DrawScreenQuads(IDirect3DDevice9* dev, TileSprite* s, IDirect3DTexture9* texture);
void DrawTileQuads(IDirect3DDevice9* dev, TileSprite* s, int x, int y, IDirect3DTexture9* texture, int rotation,
                   float scale);
void DrawAnimatedTileQuads(IDirect3DDevice9* dev, TileSprite* s, int leftOffset, IDirect3DTexture9* texture, int x,
                           int y, int rightOffset, int rotation, float scale, int tintKind, int grey, int special);
