/*
 * Draws tile sprites through a Direct3D 9 device and checks single pixels of the back buffer. Both
 * tests fill a texture by hand, build the quad strip with InitTileQuadStrip, write the texture
 * sizes into the sprite, then draw between BeginScene and EndScene and read the buffer back. The
 * type table, day colour and highlight live outside the sprite and are set through free functions
 * before the drawing.
 */
#include <gtest/gtest.h>

#include "platform/d3d9_test_util.h"
#include "world/tile_sprite.h"

namespace {

class TileSpriteDrawTest : public D3D9Fixture {
protected:
    // A texture holding exactly a 2 x 1 picture (102 x 64): the column of
    // the cell towards -x red, the meeting column green, its last 4 pixel
    // columns blue.
    IDirect3DTexture9* MakePicture()
    {
        IDirect3DTexture9* tex = nullptr;
        // EXPECT, because gtest's ASSERT macros return no value and so cannot stand in a function
        // that returns a pointer.
        EXPECT_EQ(dev->CreateTexture(102, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 64; ++y) {
            // Rows are stepped in bytes by the pitch, which may be larger than the 102 * 4 = 408
            // bytes of a row.
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
            for (int x = 0; x < 102; ++x) row[x] = x < 38 ? 0xFFFF0000u : x < 98 ? 0xFF00FF00u : 0xFF0000FFu;
        }
        tex->UnlockRect(0);
        return tex;
    }
};

TEST_F(TileSpriteDrawTest, ColumnsDrawnAtTheirCellsFormThePicture)
{
    SetTileSpriteTypeTable(nullptr);
    SetTileDayColour(0xFFFFFFFFu);
    IDirect3DTexture9* tex = MakePicture();
    TileSprite s;
    InitTileQuadStrip(&s, 2, 1, 0, 1, 102, 64);
    s.rotationMode = 4;
    for (int v = 0; v < 4; ++v) {
        s.texWidth[v] = 102;
        s.texHeight[v] = 64;
    }
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    // Meeting column at the anchor's point (32, 30), white tint; the column
    // of the cell towards -x at its own point, half-grey tint. Scale 0.5.
    DrawAnimatedTileQuads(dev, &s, 0, tex, 32, 30, 0, 0, 0.5f, 1, 0, 0);
    // The cell's step of (38, 19) at scale 0.5 is (19, 9.5), here rounded to (19, 10). The red
    // part then covers x 13 to 32, green 32 to 62 and blue 62 to 64, which the pixels below probe.
    DrawAnimatedTileQuads(dev, &s, 1, tex, 32 - 19, 30 - 10, 0, 0, 0.5f, 2, 0x80, 0);
    dev->EndScene();
    std::vector<DWORD> px = ReadBackBuffer();
    // Top of the picture: 30 - (64 - 45) * 0.5 = 20.5.
    EXPECT_EQ(At(px, 40, 19), 0x000000u);
    EXPECT_EQ(At(px, 40, 24), 0x00FF00u);
    EXPECT_EQ(At(px, 34, 30), 0x00FF00u);
    EXPECT_EQ(At(px, 62, 30), 0x0000FFu);
    EXPECT_EQ(At(px, 16, 30), 0x800000u);
    EXPECT_EQ(At(px, 5, 30), 0x000000u);
    // Both columns share one top edge.
    EXPECT_EQ(At(px, 16, 24), 0x800000u);
    EXPECT_EQ(At(px, 16, 19), 0x000000u);
    // Both offsets set: nothing is drawn.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    DrawAnimatedTileQuads(dev, &s, 1, tex, 32, 30, 1, 0, 0.5f, 1, 0, 0);
    dev->EndScene();
    px = ReadBackBuffer();
    // This pixel was green in the first frame.
    EXPECT_EQ(At(px, 34, 30), 0x000000u);
    ReleaseTileQuadStrip(&s);
    tex->Release();
}

TEST_F(TileSpriteDrawTest, OneCellSpriteDrawsTheWholePictureWithTheHighlight)
{
    SetTileSpriteTypeTable(nullptr);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFFFFFFu;
    tex->UnlockRect(0);
    TileSprite s;
    InitTileQuadStrip(&s, 1, 1, 0, 1, 64, 64);
    s.rotationMode = 1;
    for (int v = 0; v < 4; ++v) {
        s.texWidth[v] = 64;
        s.texHeight[v] = 64;
    }
    SetTileHighlight(1);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    DrawTileQuads(dev, &s, 0, 0, tex, 2, 0.5f);
    dev->EndScene();
    // The highlight outlasts the draw call, so it is cleared before it can tint a later test.
    ClearTileHighlight();
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 10, 10), 0xFF8080u);
    // 64 * 0.5 = 32, so (31, 31) is the picture's last pixel and x = 33 lies outside it.
    EXPECT_EQ(At(px, 31, 31), 0xFF8080u);
    EXPECT_EQ(At(px, 33, 10), 0x000000u);
    ReleaseTileQuadStrip(&s);
    tex->Release();
}

}  // namespace
