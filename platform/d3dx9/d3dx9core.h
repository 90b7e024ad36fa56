// D3DX sprite and font objects of the stand-in. The sprite draws textured
// rectangles through the device (screen space or object space, sorted and
// batched per texture); the font is created with the device and only keeps
// its description.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

constexpr UINT LF_FACESIZE_D3DX = 32;

struct D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE_D3DX];  // cp932
};
using D3DXFONT_DESC = D3DXFONT_DESCA;

// Flags of ID3DXSprite::Begin.
constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 1u << 0;
constexpr DWORD D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 1u << 1;
constexpr DWORD D3DXSPRITE_OBJECTSPACE = 1u << 2;
constexpr DWORD D3DXSPRITE_BILLBOARD = 1u << 3;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 1u << 4;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 1u << 5;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_FRONTTOBACK = 1u << 6;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_BACKTOFRONT = 1u << 7;
constexpr DWORD D3DXSPRITE_DO_NOT_ADDREF_TEXTURE = 1u << 8;

// Sprites are queued by Draw between Begin and End and drawn by Flush or
// End. A sprite is the source rectangle of its texture (the whole level 0
// without one), placed with its centre point on the position and then
// moved by the sprite transform in force when Draw was called; its colour
// modulates the texture. Without D3DXSPRITE_OBJECTSPACE positions are
// target pixels (integer coordinates are pixel centres); with it they go
// through the device's world, view and projection transforms. Begin sets the
// states that sprites need (unless D3DXSPRITE_DONOTMODIFY_RENDERSTATE) and
// End puts back what Begin found (unless D3DXSPRITE_DONOTSAVESTATE).
struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* pTransform) = 0;
    virtual HRESULT SetTransform(const D3DXMATRIX* pTransform) = 0;
    // The world-view transform used for billboards and depth sorting in
    // object space.
    virtual HRESULT SetWorldViewRH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) = 0;
    virtual HRESULT SetWorldViewLH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) = 0;
    virtual HRESULT Begin(DWORD flags) = 0;
    virtual HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                         const D3DXVECTOR3* pPosition, D3DCOLOR color) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    // While lost the sprite drops what was queued and refuses Begin until
    // OnResetDevice.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// Formats of ID3DXFont::DrawTextA.
constexpr DWORD DT_TOP = 0x0;
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_SINGLELINE = 0x20;
constexpr DWORD DT_EXPANDTABS = 0x40;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_NOPREFIX = 0x800;

struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* pDesc) = 0;
    // Draws cp932 text (count bytes, or up to its end for -1) from the
    // rectangle's top-left corner, left-aligned, one row per line break
    // (all on one row with DT_SINGLELINE), tabs widened to the next multiple
    // of eight average character widths with DT_EXPANDTABS and "&" marks
    // taken out unless DT_NOPREFIX; cut at the rectangle unless DT_NOCLIP.
    // The text is drawn with GDI in the font's face and size, moved into a
    // texture and queued on the sprite (between the caller's Begin and End)
    // tinted by the colour; without a sprite the font draws through one of
    // its own at once. Answers the height of the text drawn, 0 on failure.
    virtual INT DrawTextA(ID3DXSprite* pSprite, LPCSTR pString, INT count, RECT* pRect, DWORD format,
                          D3DCOLOR color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

using LPD3DXSPRITE = ID3DXSprite*;
using LPD3DXFONT = ID3DXFont*;

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** ppSprite);
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** ppFont);
inline HRESULT D3DXCreateFontIndirect(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** ppFont)
{
    return D3DXCreateFontIndirectA(device, desc, ppFont);
}
