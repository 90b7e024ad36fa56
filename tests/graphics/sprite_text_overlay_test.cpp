// The sprite text overlay: its fonts, DIB and texture, the text drawn through
// the sprite and read back, and the plain alpha flip.
#include <cstring>

#include "graphics/sprite_text_overlay.h"
#include "tests/graphics/graphics_test_util.h"

namespace {

// Spelled as byte escapes, so the name passed to Create does not depend on the encoding of this
// source file.
const char kFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// Reads the count through the value Release returns; the AddRef before it leaves the object's
// count unchanged.
ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

}  // namespace

// Gives each test a sprite on the fixture's device and an overlay that is not yet created, since
// the tests choose when to call Create.
class SpriteTextOverlayTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    }
    void TearDown() override
    {
        // Goes before the sprite's own Release: a reference the overlay still held would keep that
        // count above the expected 0.
        overlay.Release();
        // Null when D3DXCreateSprite failed, because TearDown runs even after a fatal failure in
        // SetUp.
        if (sprite) {
            EXPECT_EQ(sprite->Release(), 0u);
        }
        GraphicsFixture::TearDown();
    }

    ID3DXSprite* sprite = nullptr;
    CSpriteTextOverlay overlay;
};

TEST_F(SpriteTextOverlayTest, CreateMakesFontsDibAndTextureAndReleaseLetsGo)
{
    // Taken once the sprite exists, so whatever the sprite holds on the device is in both counts
    // and a difference at the end comes from the overlay.
    const ULONG deviceRefs = RefCount(dev);
    ASSERT_TRUE(overlay.Create(dev, sprite, kFace, FW_NORMAL, FALSE));
    EXPECT_EQ(overlay.m_iWidth, SPRITE_TEXT_WIDTH);
    EXPECT_EQ(overlay.m_iHeight, SPRITE_TEXT_HEIGHT);
    // The height in use before any call of SelectFontHeight.
    EXPECT_EQ(overlay.GetFontHeight(), 16);
    ASSERT_NE(overlay.m_pTexture, nullptr);
    D3DSURFACE_DESC desc{};
    overlay.m_pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 512u);
    EXPECT_EQ(desc.Height, 32u);
    EXPECT_EQ(desc.Format, overlay.m_TextureFormat);
    // The formats are those of the text renderers without the 32-bit flag.
    D3DFORMAT dib = DIB_FORMAT_NONE, texture = DIB_FORMAT_NONE;
    ASSERT_TRUE(ChooseTextFormatsFor(dev, 0, &dib, &texture));
    EXPECT_EQ(overlay.m_Format, dib);
    EXPECT_EQ(overlay.m_TextureFormat, texture);

    // Every height from 0 to 32 has its font, and no other.
    for (int height : {0, 1, 12, 32})
        EXPECT_TRUE(overlay.SelectFontHeight(height)) << height;
    for (int height : {-1, 33})
        EXPECT_FALSE(overlay.SelectFontHeight(height)) << height;
    // The refused heights -1 and 33 left the last accepted one selected.
    EXPECT_EQ(overlay.GetFontHeight(), 32);

    overlay.Release();
    // A second Release must do no harm; TearDown calls it once more.
    overlay.Release();
    EXPECT_EQ(overlay.m_pTexture, nullptr);
    EXPECT_EQ(overlay.m_pBits, nullptr);
    EXPECT_EQ(RefCount(dev), deviceRefs);
    EXPECT_FALSE(overlay.DrawText("after release", 0, 0, 0xFFFFFF, 255, TRUE));
    EXPECT_FALSE(overlay.Create(dev, nullptr, kFace, FW_NORMAL, FALSE));
}

TEST_F(SpriteTextOverlayTest, TextIsDrawnInItsColourWithTheAlphaAndOnlyInItsBox)
{
    ASSERT_TRUE(overlay.Create(dev, sprite, kFace, FW_NORMAL, FALSE));
    // COLORREF keeps red in its low byte, the read-back pixel in bits 16 to 23. At alpha 128 red
    // is 255 * 128 / 255 = 128 (0x80), and the blue behind it keeps 255 * 127 / 255 = 127 (0x7F).
    struct Case {
        int alpha;
        DWORD expected;  // red text (COLORREF 0x0000FF) over blue
    } cases[] = {{255, 0xFF0000}, {128, 0x80007F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        // Set to a known FALSE, which the check after the drawing expects to find again.
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        ASSERT_TRUE(overlay.DrawText("TEST", 6, 9, 0x0000FF, c.alpha, TRUE));
        EXPECT_GT(overlay.m_iTextWidth, 8);
        EXPECT_GT(overlay.m_iTextHeight, 8);
        std::vector<DWORD> px = ReadBackBuffer();
        int text = 0;
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x) {
                const DWORD p = px[y * kW + x] & 0xFFFFFF;
                // The box starts at the draw position (6, 9) and excludes its right and bottom
                // edges, using the size measured by the DrawText call above.
                const bool inBox = static_cast<int>(x) >= 6 && static_cast<int>(x) < 6 + overlay.m_iTextWidth &&
                                   static_cast<int>(y) >= 9 && static_cast<int>(y) < 9 + overlay.m_iTextHeight;
                // Still the clear colour, so not touched by the text.
                if (p == 0x0000FF)
                    continue;
                ASSERT_TRUE(inBox) << "pixel " << x << "," << y << " changed outside the text";
                // 16-bit textures keep 4 bits of each channel.
                if (std::abs(Channel(p, 16) - Channel(c.expected, 16)) <= 18 &&
                    std::abs(Channel(p, 0) - Channel(c.expected, 0)) <= 18 && Channel(p, 8) <= 18)
                    ++text;
            }
        EXPECT_GT(text, 20);
        // The sprite's own Begin and End put the blending state back.
        DWORD blend = 1;
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
    }
}

TEST_F(SpriteTextOverlayTest, DrawInsideTheCallersSpriteAndLimits)
{
    ASSERT_TRUE(overlay.Create(dev, sprite, kFace, FW_NORMAL, FALSE));
    EXPECT_FALSE(overlay.DrawText(nullptr, 0, 0, 0xFFFFFF, 255, TRUE));
    EXPECT_FALSE(overlay.DrawText("", 0, 0, 0xFFFFFF, 255, TRUE));
    // Without its own Begin the overlay needs the caller's.
    EXPECT_FALSE(overlay.DrawText("no begin", 0, 0, 0xFFFFFF, 255, FALSE));

    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The caller's Begin and End enclose the draw here, and FALSE tells the overlay not to open
    // its own pair. The sprite may hold its batch until End, so the pixels are read only after it.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    ASSERT_TRUE(overlay.DrawText("W", 2, 2, 0xFFFFFF, 255, FALSE));
    ASSERT_EQ(sprite->End(), D3D_OK);
    int lit = 0;
    for (DWORD p : ReadBackBuffer())
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 5);

    // A long text is cut at the texture's width; the tallest font at its
    // height.
    ASSERT_TRUE(overlay.SelectFontHeight(32));
    // Only renders into the overlay's texture, without drawing. 200 wide letters at height 32 far
    // exceed the 512 pixels, so the width must land exactly on the limit, while the height need
    // only stay within it.
    ASSERT_TRUE(overlay.RenderText(std::string(200, 'M').c_str(), 0xFFFFFF));
    EXPECT_EQ(overlay.m_iTextWidth, SPRITE_TEXT_WIDTH);
    EXPECT_LE(overlay.m_iTextHeight, SPRITE_TEXT_HEIGHT);
}

// Needs no device, as it works on DIB memory alone, and so does not use the fixture.
TEST(SpriteTextOverlayFlip, PlainFlipInvertsTheAlphaBitsOfEachFormat)
{
    // Inverting means maximum minus alpha: 0x40 becomes 0xBF with 8 bits, 3 becomes 0xC with 4,
    // and a single bit toggles. Colour bits stay, and R5G6B5, having no alpha, must come back
    // unchanged.
    struct Case {
        D3DFORMAT format;
        uint32_t before, after;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0xFF123456u, 0x00123456u}, {D3DFMT_A8R8G8B8, 0x00ABCDEFu, 0xFFABCDEFu},
        {D3DFMT_A8R8G8B8, 0x40FFFFFFu, 0xBFFFFFFFu}, {D3DFMT_A1R5G5B5, 0x8123u, 0x0123u},
        {D3DFMT_A1R5G5B5, 0x7FFFu, 0xFFFFu},         {D3DFMT_A4R4G4B4, 0xF123u, 0x0123u},
        {D3DFMT_A4R4G4B4, 0x3ABCu, 0xCABCu},         {D3DFMT_R5G6B5, 0x1234u, 0x1234u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << std::hex << c.before);
        CDibSection dib;
        ASSERT_TRUE(dib.Create(8, 3, c.format));
        const int bytes = FindFormatInfo(c.format)->bits / 8;
        // Rows are m_iStride bytes apart, so pixel 10 goes to row 1, column 2. For 16-bit formats
        // only the low two bytes of the value are copied.
        for (int i = 0; i < 8 * 3; ++i)
            std::memcpy(static_cast<BYTE*>(dib.m_pBits) + (i / 8) * dib.m_iStride + (i % 8) * bytes, &c.before,
                        static_cast<size_t>(bytes));
        // Only the first 6 x 2 pixels are flipped.
        FlipAlphaPlain(&dib, 6, 2);
        // All 8 x 3 pixels are checked, so a flip running past column 5 or row 1 shows up.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) {
                // Zeroed first because a 16-bit pixel fills only two of the four bytes compared.
                uint32_t v = 0;
                std::memcpy(&v, static_cast<BYTE*>(dib.m_pBits) + y * dib.m_iStride + x * bytes,
                            static_cast<size_t>(bytes));
                EXPECT_EQ(v, (x < 6 && y < 2) ? c.after : c.before) << x << "," << y;
            }
    }
    // The plain flip and the shared loop agree where both apply.
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}) {
        CDibSection a, b;
        ASSERT_TRUE(a.Create(16, 4, format));
        ASSERT_TRUE(b.Create(16, 4, format));
        // Both sections get the same bytes. As 37 is odd, i * 37 cut to a byte runs through all
        // 256 values before repeating, giving varied alpha and colour.
        for (int i = 0; i < a.m_iImageSize; ++i)
            static_cast<BYTE*>(a.m_pBits)[i] = static_cast<BYTE*>(b.m_pBits)[i] = static_cast<BYTE>(i * 37);
        FlipAlphaPlain(&a, 16, 4);
        FlipAlpha(&b, 16, 4);
        // Compares the whole image, so a colour bit changed by just one of the two flips fails as
        // well.
        EXPECT_EQ(std::memcmp(a.m_pBits, b.m_pBits, static_cast<size_t>(a.m_iImageSize)), 0) << format;
    }
}
