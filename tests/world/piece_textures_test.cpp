#include <gtest/gtest.h>

#include "graphics/graphics_test_util.h"
#include "world/piece_type_table.h"
#include "world/tile_sprite.h"

namespace {

// The table loads the generated textures of the data tree on a device, and
// a type's sprite drawn from them shows its picture.
class PieceTexturesTest : public GraphicsFixture {};

TEST_F(PieceTexturesTest, TableLoadsTheDataTreeTexturesAndDrawsASprite)
{
    CPieceTypeTable types;
    types.Load();
    const char* const* alt = GetPieceAltGroupNames();
    for (int k = 0; alt[k]; ++k) {
        const PieceTextureEntry* e = types.GetTextureEntry(types.GetMainGroupCount() + k, 0);
        ASSERT_NE(e, nullptr) << alt[k];
        EXPECT_NE(e->texture, nullptr) << alt[k];
        int w, h;
        GetPieceAltGroupTextureSize(k, &w, &h);
        EXPECT_EQ(e->width, w) << alt[k];
        EXPECT_EQ(e->height, h) << alt[k];
    }
    for (int g = 0; g < types.GetMainGroupCount(); ++g) {
        EXPECT_NE(types.GetTextureEntry(g, 3)->texture, nullptr) << g;
        if (GetPieceMainGroups()[g].hasSecond) {
            EXPECT_NE(types.GetTextureEntry(g, 7)->texture, nullptr) << g;
        }
    }
    // The red beacon takes its sizes from its texture.
    EXPECT_EQ(GetPieceSpriteWidth(&types, 41, 5, 2), types.GetTextureEntry(17, 0)->width);
    // Lit types have their evening picture one group on.
    EXPECT_NE(GetPieceTexture(&types, 11, 0, 0, 0, 1), nullptr);
    EXPECT_NE(GetPieceTexture(&types, 11, 0, 0, 0, 1), GetPieceTexture(&types, 11, 0, 0, 0, 0));

    // A single tree at scale 0.5: its picture's middle shows leaves over
    // the cleared background, its top corners stay clear.
    int rec = types.FindRecord(1, 0);
    TileSprite* s = types.GetTileSprite(rec);
    ASSERT_NE(s, nullptr);
    SetTileDayColour(0xFFFFFFFFu);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    DrawAnimatedTileQuads(dev, s, 0, GetPieceTexture(&types, 1, 0, 0, 0, 0), 16, 34, 0, 0, 0.5f, 0, 255, 0);
    dev->EndScene();
    std::vector<DWORD> px = ReadBackBuffer();
    int green = 0, lit = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            DWORD c = At(px, x, y);
            int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
            if (r + g + b > 30) ++lit;
            if (g > r && g > b && g > 40) ++green;
            if (x < 16 || x >= 48) {
                EXPECT_EQ(c, 0u) << x << "," << y;
            }
        }
    }
    EXPECT_GT(green, 40);
    EXPECT_LT(lit, 32 * 43);
    EXPECT_EQ(At(px, 17, 14), 0u);
}

}  // namespace
