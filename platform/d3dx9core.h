// D3DX sprite and font objects of the stand-in. The program creates one of
// each with its device and never draws with them, so they offer their
// description, device and lost/reset notifications only.
#pragma once

#include "platform/d3d9.h"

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

struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* pDesc) = 0;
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
