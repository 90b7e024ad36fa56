// Vertex colours of the map view's ground polygons: the light of the land
// and the view's ambient and diffuse settings, capped per channel and
// tinted toward the time-of-day key, and the red raise of marked cells.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

// The view's light settings that every shaded vertex reads.
struct TerrainLight {
    BYTE ambient[3];  // red, green, blue (the view's x, y, z)
    BYTE diffuse[3];
    D3DCOLOR key;     // time-of-day key; its alpha is the tint weight
};

// Light byte of the two wall faces (-1 the x face, -2 the y face).
constexpr int WALL_LIGHT_X = 76;
constexpr int WALL_LIGHT_Y = 204;
// Colour of the outline drawn over the cursor cell.
constexpr D3DCOLOR CELL_OUTLINE_COLOUR = 0x64FFFFFFu;

// One channel lit: (((diffuse * light) >> 8) + ambient) * value >> 8, kept
// inside 0..cap.
int LightChannel(int value, int ambient, int diffuse, int light, int cap);
// A channel moved toward the key channel by weight / 256.
int TintChannel(int value, int keyChannel, int weight);

// The lit and tinted colour of a vertex (half: the key at half weight).
D3DCOLOR ShadeVertexColour(const TerrainLight& light, int capRed, BOOL half, int lightByte, int red, int green,
                           int blue, int capGreen, int capBlue, int alpha);

// Marked cells are drawn redder: red + 128 below 128, else full red.
D3DCOLOR RaiseMarkedRed(D3DCOLOR colour);

// Number of vertices an indexed primitive lists: 3n for lists, n + 2 for
// strips and fans (D3DPT_* 4, 5, 6).
int ListedVertexCount(int primitive, int primitiveCount);
