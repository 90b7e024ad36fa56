// Vertex shading of the ground polygons: light, caps, the time-of-day tint
// and the red of marked cells.
#include <gtest/gtest.h>

#include "mapview/terrain_shading.h"

namespace {

// Checks the vertex colour arithmetic on plain numbers, with no device or map view.
// ShadeVertexColour is given a light, a value and a cap per channel and a key colour, and the Red,
// Green and Blue helpers take its result apart for comparison with sums worked out by hand. The
// other tests cover the red raise of marked cells and the vertex count of a primitive.
TerrainLight Light(int ambient, int diffuse, D3DCOLOR key)
{
    return TerrainLight{{BYTE(ambient), BYTE(ambient), BYTE(ambient)}, {BYTE(diffuse), BYTE(diffuse), BYTE(diffuse)}, key};
}

int Red(D3DCOLOR c) { return int((c >> 16) & 0xFF); }
int Green(D3DCOLOR c) { return int((c >> 8) & 0xFF); }
int Blue(D3DCOLOR c) { return int(c & 0xFF); }

TEST(TerrainShading, LightsEachChannelThenTintsTowardTheKey)
{
    struct Case {
        const char* what;
        // The triangle's light scales only the diffuse part and the ambient part is added to it:
        // light 0 leaves 127, and 127 * 200 >> 8 = 99.
        int ambient, diffuse, light;
        D3DCOLOR key;
        BOOL half;
        int value, cap;
        int expected;
    } cases[] = {
        // ((127 * 255) >> 8 + 127) * 200 >> 8 = 197, untinted by a key of alpha 0.
        {"the default light", 127, 127, 255, 0x00FFFFFF, FALSE, 200, 255, 197},
        {"a dark triangle", 127, 127, 0, 0x00FFFFFF, FALSE, 200, 255, 99},
        {"capped", 255, 255, 255, 0x00000000, FALSE, 255, 180, 180},
        // Full key weight 255: 197 + ((0 - 197) * 255 >> 8) = 197 - 197 = 0.
        {"a black key at full weight", 127, 127, 255, 0xFF000000, FALSE, 200, 255, 0},
        // Half weight 127: 197 + ((-197 * 127) >> 8) = 197 - 98 = 99.
        {"a black key at half weight", 127, 127, 255, 0xFF000000, TRUE, 200, 255, 99},
        // Weight 128 toward 255: 197 + ((58 * 128) >> 8) = 226.
        {"a white key at weight 128", 127, 127, 255, 0x80FFFFFF, FALSE, 200, 255, 226},
    };
    for (const Case& c : cases) {
        // Alpha 77 is passed in to show that it comes out untouched by light, cap and key.
        const D3DCOLOR out =
            ShadeVertexColour(Light(c.ambient, c.diffuse, c.key), c.cap, c.half, c.light, c.value, c.value, c.value,
                              c.cap, c.cap, 77);
        EXPECT_EQ(Red(out), c.expected) << c.what;
        EXPECT_EQ(Green(out), c.expected) << c.what;
        EXPECT_EQ(Blue(out), c.expected) << c.what;
        EXPECT_EQ(out >> 24, 77u) << c.what;
    }
}

TEST(TerrainShading, ChannelsKeepTheirOwnLightCapAndKey)
{
    // Ambient rises from red to blue while diffuse falls, so a mix-up of channels shows. Key alpha
    // 0 keeps the tint out.
    const TerrainLight light{{0, 127, 255}, {255, 127, 0}, 0x00000000};
    // Red: (255 * 255 >> 8) + 0 = 254 -> 100 * 254 >> 8 = 99; green 197 of 200;
    // blue (0 + 255) * 100 >> 8 = 99, capped to 50.
    const D3DCOLOR out = ShadeVertexColour(light, 255, FALSE, 255, 100, 200, 100, 255, 50, 255);
    EXPECT_EQ(Red(out), 99);
    EXPECT_EQ(Green(out), 197);
    EXPECT_EQ(Blue(out), 50);
    // The key moves each channel toward its own key channel.
    const TerrainLight keyed{{127, 127, 127}, {127, 127, 127}, 0xFFFF0000};
    const D3DCOLOR tinted = ShadeVertexColour(keyed, 255, FALSE, 255, 200, 200, 200, 255, 255, 255);
    EXPECT_EQ(Red(tinted), 254);   // 197 + (58 * 255 >> 8)
    // -197 * 255 = -50235, which the shift rounds down to -197; a division would give -196 and
    // leave 1.
    EXPECT_EQ(Green(tinted), 0);   // 197 + (-197 * 255 >> 8), shifted arithmetically
    EXPECT_EQ(Blue(tinted), 0);
}

TEST(TerrainShading, MarkedCellsRaiseOnlyTheRed)
{
    const struct {
        DWORD red, expected;
    } cases[] = {{200, 255}, {100, 228}, {0, 128}, {127, 255}, {128, 255}, {255, 255}};
    // The raise adds 128 and stops at 255: 127 just reaches it, and 128 would be 256.
    for (const auto& c : cases) {
        const D3DCOLOR in = 0x64000000u | c.red << 16 | 0x3456;
        const D3DCOLOR out = RaiseMarkedRed(in);
        EXPECT_EQ((out >> 16) & 0xFF, c.expected) << c.red;
        EXPECT_EQ(out & 0xFF00FFFFu, in & 0xFF00FFFFu) << c.red;
    }
}

TEST(TerrainShading, ListedVertexCountsByPrimitive)
{
    EXPECT_EQ(ListedVertexCount(4, 3), 9);   // triangle list
    EXPECT_EQ(ListedVertexCount(5, 3), 5);   // strip
    EXPECT_EQ(ListedVertexCount(6, 4), 6);   // fan
    // No primitives means no vertices, not the two extra ones a strip otherwise has: 3 triangles
    // take 3 + 2 = 5.
    EXPECT_EQ(ListedVertexCount(5, 0), 0);
}

}  // namespace
