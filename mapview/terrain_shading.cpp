/*
 * Lights a vertex colour channel by channel, caps it and then tints it toward the key, all in
 * integer arithmetic with no state kept between calls.
 */
#include "mapview/terrain_shading.h"

int LightChannel(int value, int ambient, int diffuse, int light, int cap)
{
    // Value 200 under light 255, diffuse 128 and ambient 64: 127 + 64 is 191, and 191 * 200 >> 8
    // is 149.
    int c = ((((diffuse * light) >> 8) + ambient) * value) >> 8;
    if (c < 0)
        c = 0;
    if (c > cap)
        c = cap;
    return c;
}

int TintChannel(int value, int keyChannel, int weight)
{
    // Weight 64 moves 100 a quarter of the way to 200, giving 125.
    return value + (((keyChannel - value) * weight) >> 8);
}

D3DCOLOR ShadeVertexColour(const TerrainLight& light, int capRed, BOOL half, int lightByte, int red, int green,
                           int blue, int capGreen, int capBlue, int alpha)
{
    // The caps apply before the tint, so a bright key can still lift a channel above its cap.
    const int r = LightChannel(red, light.ambient[0], light.diffuse[0], lightByte, capRed);
    const int g = LightChannel(green, light.ambient[1], light.diffuse[1], lightByte, capGreen);
    const int b = LightChannel(blue, light.ambient[2], light.diffuse[2], lightByte, capBlue);
    int weight = int(light.key >> 24);
    if (half)
        weight >>= 1;
    const int kr = int((light.key >> 16) & 0xFF), kg = int((light.key >> 8) & 0xFF), kb = int(light.key & 0xFF);
    return D3DCOLOR_ARGB(DWORD(alpha) & 0xFF, DWORD(TintChannel(r, kr, weight)), DWORD(TintChannel(g, kg, weight)),
                         DWORD(TintChannel(b, kb, weight)));
}

D3DCOLOR RaiseMarkedRed(D3DCOLOR colour)
{
    DWORD red = (colour >> 16) & 0xFF;
    red = red < 128 ? red + 128 : 255;
    return (colour & 0xFF00FFFFu) | (red << 16);
}

int ListedVertexCount(int primitive, int primitiveCount)
{
    if (primitiveCount <= 0)
        return 0;
    return primitive == 4 ? 3 * primitiveCount : primitiveCount + 2;
}
