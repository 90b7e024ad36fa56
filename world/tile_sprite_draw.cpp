// Drawing of tile sprites through the device: the whole picture, or one
// column of a multi-cell picture with a tint, as pre-transformed strips.
#include "platform/d3d9/d3d9.h"
#include "world/tile_sprite.h"

namespace {

// The flags have to match the layout of TileVertex: four floats of position, a DWORD of colour and
// two floats of texture coordinate, 28 bytes in all.
constexpr DWORD kTileFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

void SetColumnColour(TileSprite* s, int column, DWORD colour)
{
    TileVertex* q = s->vertices + column * s->vertsPerColumn;
    for (int i = 0; i < s->vertsPerColumn; ++i) q[i].color = colour;
}

void DrawColumn(IDirect3DDevice9* dev, TileSprite* s, int column, IDirect3DTexture9* texture)
{
    dev->SetFVF(kTileFvf);
    dev->SetTexture(0, texture);
    // A strip of n triangles reads n + 2 vertices, so primsPerColumn must stay vertsPerColumn - 2,
    // as in the default 2 and 4.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, UINT(s->primsPerColumn), s->vertices + column * s->vertsPerColumn,
                         sizeof(TileVertex));
}

}  // namespace

void DrawScreenQuads(IDirect3DDevice9* dev, TileSprite* s, IDirect3DTexture9* texture)
{
    if (!dev || !s || !s->vertices) return;
    DrawColumn(dev, s, 0, texture);
}

void DrawTileQuads(IDirect3DDevice9* dev, TileSprite* s, int x, int y, IDirect3DTexture9* texture, int rotation,
                   float scale)
{
    if (!dev || !s || !s->vertices) return;
    BuildSpriteQuad(rotation, s, s->vertices, x, y, scale);
    SetColumnColour(s, 0, GetTileHighlight() ? 0xFFFF8080u : 0xFFFFFFFFu);
    DrawScreenQuads(dev, s, texture);
}

void DrawAnimatedTileQuads(IDirect3DDevice9* dev, TileSprite* s, int leftOffset, IDirect3DTexture9* texture, int x,
                           int y, int rightOffset, int rotation, float scale, int tintKind, int grey, int special)
{
    if (!dev || !s || !s->vertices) return;
    if (leftOffset != 0 && rightOffset != 0) return;
    DWORD tint = GetTileTint(tintKind, grey);
    if (s->A == 1 && s->B == 1 && leftOffset == 0 && rightOffset == 0) {
        for (int i = 0; i < s->columns * s->vertsPerColumn; ++i) s->vertices[i].color = tint;
        BuildTileQuads(s, s->vertices, 0, x, y, rotation, scale);
        DrawScreenQuads(dev, s, texture);
        return;
    }
    // Columns count from the footprint's corner column k: a left offset goes down from it, a right
    // offset up. An odd rotation swaps the sides. With A = 3, B = 2 and rotation 0, k is 2, so
    // leftOffset 1 picks column 1 and rightOffset 1 column 3.
    int k = ((rotation & 1) ? s->B : s->A) - 1;
    int j = leftOffset >= 1 ? k - leftOffset : rightOffset >= 1 ? k + rightOffset : k;
    // An offset beyond the strip falls back to column 0, which keeps the vertex writes below
    // inside the buffer.
    if (j >= s->columns || j < 0) j = 0;
    SetColumnColour(s, j, tint);
    // Only a right offset moves the picture, by the same scaled distance right and up.
    int t = static_cast<int>(float(rightOffset) * scale);
    if (s->pieceType == 5 && special == 1)
        BuildBuildingTileQuads(s, s->vertices, j, x + t, y - t, rotation, scale);
    else
        BuildTileQuads(s, s->vertices, j, x + t, y - t, rotation, scale);
    DrawColumn(dev, s, j, texture);
}
