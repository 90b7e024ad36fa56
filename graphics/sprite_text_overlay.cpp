#include "graphics/sprite_text_overlay.h"

#include <algorithm>
#include <cstring>

CSpriteTextOverlay::~CSpriteTextOverlay() { Release(); }

BOOL CSpriteTextOverlay::Create(IDirect3DDevice9* device, ID3DXSprite* sprite, const char* faceName, int weight,
                                BOOL italic)
{
    Release();
    if (!device || !sprite || !faceName)
        return FALSE;
    m_pDevice = device;
    m_pDevice->AddRef();
    m_pSprite = sprite;
    m_pSprite->AddRef();

    D3DFORMAT dibFormat = DIB_FORMAT_NONE;
    if (!ChooseTextFormatsFor(device, 0, &dibFormat, &m_TextureFormat) ||
        !CDibSection::Create(SPRITE_TEXT_WIDTH, SPRITE_TEXT_HEIGHT, dibFormat)) {
        Release();
        return FALSE;
    }
    for (int height = 0; height < SPRITE_TEXT_FONT_COUNT; ++height) {
        m_hFonts[height] = CreateFontA(height, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH,
                                       faceName);
        if (!m_hFonts[height]) {
            Release();
            return FALSE;
        }
    }
    m_hMemDC = CreateCompatibleDC(nullptr);
    if (!m_hMemDC) {
        Release();
        return FALSE;
    }
    SelectObject(m_hMemDC, m_hBitmap);
    SetBkMode(m_hMemDC, TRANSPARENT);
    SelectFontHeight(SPRITE_TEXT_FIRST_FONT);
    if (FAILED(device->CreateTexture(SPRITE_TEXT_WIDTH, SPRITE_TEXT_HEIGHT, 1, 0, m_TextureFormat, D3DPOOL_MANAGED,
                                     &m_pTexture, nullptr)) ||
        !m_pTexture) {
        m_pTexture = nullptr;
        Release();
        return FALSE;
    }
    return TRUE;
}

void CSpriteTextOverlay::Release()
{
    // The DC goes first: a bitmap or font still selected cannot be deleted.
    if (m_hMemDC) {
        DeleteDC(m_hMemDC);
        m_hMemDC = nullptr;
    }
    for (HFONT& font : m_hFonts) {
        if (font)
            DeleteObject(font);
        font = nullptr;
    }
    m_iFontHeight = -1;
    CDibSection::Release();
    if (m_pTexture) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
    if (m_pSprite) {
        m_pSprite->Release();
        m_pSprite = nullptr;
    }
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    m_TextureFormat = DIB_FORMAT_NONE;
    m_iTextWidth = m_iTextHeight = 0;
}

BOOL CSpriteTextOverlay::SelectFontHeight(int height)
{
    if (!m_hMemDC || height < 0 || height >= SPRITE_TEXT_FONT_COUNT || !m_hFonts[height])
        return FALSE;
    SelectObject(m_hMemDC, m_hFonts[height]);
    m_iFontHeight = height;
    return TRUE;
}

BOOL CSpriteTextOverlay::RenderText(const char* text, COLORREF colour)
{
    if (!m_hMemDC || !m_pTexture || !text || !text[0])
        return FALSE;
    const int length = static_cast<int>(std::strlen(text));
    SIZE extent{};
    if (!GetTextExtentPoint32A(m_hMemDC, text, length, &extent))
        return FALSE;
    m_iTextWidth = std::clamp<int>(extent.cx, 0, SPRITE_TEXT_WIDTH);
    m_iTextHeight = std::clamp<int>(extent.cy, 0, SPRITE_TEXT_HEIGHT);
    FillOpaqueBlack(this, SPRITE_TEXT_WIDTH, SPRITE_TEXT_HEIGHT);
    SetTextColor(m_hMemDC, colour & 0xFFFFFF);
    TextOutA(m_hMemDC, 0, 0, text, length);
    FlipAlpha(this, SPRITE_TEXT_WIDTH, SPRITE_TEXT_HEIGHT);
    return SUCCEEDED(CopyDibToTexture(this, m_pTexture, 0, 0, SPRITE_TEXT_WIDTH, SPRITE_TEXT_HEIGHT)) ? TRUE : FALSE;
}

BOOL CSpriteTextOverlay::DrawText(const char* text, float x, float y, COLORREF colour, int alpha, BOOL beginSprite)
{
    if (!m_pSprite || !RenderText(text, colour) || m_iTextWidth <= 0 || m_iTextHeight <= 0)
        return FALSE;
    if (beginSprite && FAILED(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND)))
        return FALSE;
    const RECT source{0, 0, m_iTextWidth, m_iTextHeight};
    const D3DXVECTOR3 position(x - 0.5f, y - 0.5f, 0.0f);
    const D3DCOLOR tint = (static_cast<DWORD>(alpha) & 0xFF) << 24 | 0xFFFFFF;
    HRESULT hr = m_pSprite->Draw(m_pTexture, &source, nullptr, &position, tint);
    if (beginSprite) {
        const HRESULT end = m_pSprite->End();
        if (SUCCEEDED(hr))
            hr = end;
    }
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

void FlipAlphaPlain(CDibSection* dib, int width, int height)
{
    if (!dib || !dib->m_pBits)
        return;
    width = std::min(width, static_cast<int>(dib->m_iWidth));
    height = std::min(height, static_cast<int>(dib->m_iHeight));
    int bytesPerPixel = 0, highByte = 0;
    switch (dib->m_Format) {
    case D3DFMT_A8R8G8B8: bytesPerPixel = 4; highByte = 3; break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: bytesPerPixel = 2; highByte = 1; break;
    default: return;
    }
    for (int y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(dib->m_pBits) + static_cast<ptrdiff_t>(y) * dib->m_iStride;
        for (int x = 0; x < width; ++x) {
            BYTE& b = row[x * bytesPerPixel + highByte];
            if (dib->m_Format == D3DFMT_A8R8G8B8)
                b = static_cast<BYTE>(~b);
            else if (dib->m_Format == D3DFMT_A1R5G5B5)
                b = static_cast<BYTE>(b - 128);
            else
                b = static_cast<BYTE>(b ^ 0xF0);
        }
    }
}
