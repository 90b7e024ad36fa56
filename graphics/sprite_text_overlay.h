// A text overlay drawn through the D3DX sprite: one string at a time is
// drawn with GDI into a 512 x 32 DIB section in one of 33 sizes of one
// face (heights 0 to 32), moved into one 512 x 32 texture and put on the
// screen as a sprite tinted white with the caller's alpha.
#pragma once

#include "graphics/dib_section.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/gdi/gdi.h"

constexpr int SPRITE_TEXT_WIDTH = 512;
constexpr int SPRITE_TEXT_HEIGHT = 32;
constexpr int SPRITE_TEXT_FONT_COUNT = 33;
constexpr int SPRITE_TEXT_FIRST_FONT = 16;

class CSpriteTextOverlay : public CDibSection {
public:
    CSpriteTextOverlay() = default;
    ~CSpriteTextOverlay() override;

    // Makes the 33 fonts of the face (cp932 name), weight and italic flag
    // (DEFAULT_CHARSET, FIXED_PITCH; height 16 selected), the DIB, its DC
    // and the texture, in the text formats chosen for the device with the
    // text-texture flag 0. The sprite is the device's; both are held (with
    // a reference) until Release. FALSE when any part cannot be made (what
    // was made is released again).
    BOOL Create(IDirect3DDevice9* device, ID3DXSprite* sprite, const char* faceName, int weight, BOOL italic);
    // Frees the DC, the fonts, the DIB and the texture and lets go of the
    // device and sprite; safe to call twice.
    void Release();

    // Selects the font of a height 0..32; FALSE for any other height.
    BOOL SelectFontHeight(int height);
    int GetFontHeight() const { return m_iFontHeight; }

    // Draws the text in the GDI colour (0x00BBGGRR) into the texture: fill
    // with opaque black, text, alpha flip, copy. The text is cut at 512
    // pixels wide and 32 high. FALSE before Create, for a null or empty
    // text or when the copy fails.
    BOOL RenderText(const char* text, COLORREF colour);
    // Renders the text and draws it with its top-left corner on the pixel
    // (x, y) with the colour alpha << 24 | 0xFFFFFF; with `beginSprite` the
    // draw is wrapped in its own sprite Begin (alpha blending) and End,
    // otherwise the caller has begun the sprite and its End draws it.
    BOOL DrawText(const char* text, float x, float y, COLORREF colour, int alpha, BOOL beginSprite);

    // The size of the last rendered text in pixels.
    int m_iTextWidth = 0;
    int m_iTextHeight = 0;
    D3DFORMAT m_TextureFormat = DIB_FORMAT_NONE;
    IDirect3DTexture9* m_pTexture = nullptr;

private:
    IDirect3DDevice9* m_pDevice = nullptr;
    ID3DXSprite* m_pSprite = nullptr;
    HDC m_hMemDC = nullptr;
    HFONT m_hFonts[SPRITE_TEXT_FONT_COUNT] = {};
    int m_iFontHeight = -1;
};

// Inverts the alpha bits of the first w pixels of the first h rows one
// pixel at a time: A8R8G8B8 the alpha byte inverted, A1R5G5B5 the high
// byte less 128, A4R4G4B4 the high byte XOR 0xF0; other formats are left.
void FlipAlphaPlain(CDibSection* dib, int width, int height);
