// Render-target textures: a holder for one render-target texture with its
// level-0 surface and the copies between it and the back buffer or other
// textures, and the scaled capture that keeps a reduced copy of the visible
// picture for the windows to draw back.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

struct CRenderTarget {
    IDirect3DDevice9* m_pDevice = nullptr;    // counted reference
    IDirect3DSurface9* m_pSurface = nullptr;  // counted reference to level 0
    IDirect3DTexture9* m_pTexture = nullptr;  // counted reference
    int32_t m_iWidth = 0;                     // requested size, before rounding
    int32_t m_iHeight = 0;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;

    // An added reference to the texture; FALSE when none is held or out is null.
    BOOL GetTexture(IDirect3DTexture9** out) const;
    // An added reference to the level-0 surface while a texture is held.
    BOOL GetSurface(IDirect3DSurface9** out) const;
    // Holder -> destSurface (the back buffer when null); a null sourceRect
    // is the whole requested size.
    BOOL CopyOut(IDirect3DSurface9* destSurface, const RECT* sourceRect, const RECT* destRect,
                 D3DTEXTUREFILTERTYPE filter) const;
    // As CopyOut into level 0 of destTexture (the back buffer when null).
    BOOL CopyOutToTexture(IDirect3DTexture9* destTexture, const RECT* sourceRect, const RECT* destRect,
                          D3DTEXTUREFILTERTYPE filter) const;
    // sourceSurface (the back buffer when null) -> holder; a null destRect
    // is the whole requested size.
    BOOL CopyIn(IDirect3DSurface9* sourceSurface, const RECT* sourceRect, const RECT* destRect,
                D3DTEXTUREFILTERTYPE filter) const;
    // As CopyIn from level 0 of sourceTexture (the back buffer when null).
    BOOL CopyInFromTexture(IDirect3DTexture9* sourceTexture, const RECT* sourceRect, const RECT* destRect,
                           D3DTEXTUREFILTERTYPE filter) const;
    // Releases texture, surface and device; safe to call twice.
    void Release();
    // Releases surface and texture only.
    void ReleaseSurfaceAndTexture();
};

// A render-target texture of one level in the default pool. A zero format,
// width or height takes the back buffer's; on an adapter that needs powers
// of two the texture is rounded up, the holder keeps the requested size.
// Nothing is stored on failure.
BOOL CreateRenderTexture(IDirect3DDevice9* device, CRenderTarget* holder, int32_t width, int32_t height,
                         D3DFORMAT format);

class CScaledCapture {
public:
    CRenderTarget m_Target;
    float m_fScale = 0.0f;
    BOOL m_bHasContent = FALSE;  // a successful capture is held
    int32_t m_iContentWidth = 0;
    int32_t m_iContentHeight = 0;
    D3DTEXTUREFILTERTYPE m_Filter = D3DTEXF_POINT;

    // A target of the back buffer's size times scale (each side at least 1)
    // on the device of the device wrapper.
    BOOL Create(float scale);
    void Release();
    BOOL HasTexture() const { return m_Target.m_pTexture != nullptr; }
};

// Copies the visible part of the back buffer (the main window's client
// size, limited to the back buffer) into the capture, fitted with its
// aspect kept. A failure drops the content.
BOOL CaptureScaledBackBuffer(CScaledCapture* capture);
// Draws the last capture into the back buffer, fitted and centred in the
// rectangle of `size` at `origin`. FALSE before the first capture.
BOOL CopyToScaledTarget(CScaledCapture* capture, SIZE size, POINT origin);

// Fits source into destination keeping the aspect; the leftover of the
// fitted side is 0 or an even number of at least 3 pixels.
BOOL FitRectKeepAspect(SIZE source, SIZE destination, SIZE* fitted);
// Client size of the main frame window (g_hMainFrameWnd, else the device
// wrapper's window); FALSE when there is none.
BOOL GetMainClientSize(SIZE* size);
BOOL GetBackBufferSize(IDirect3DDevice9* device, SIZE* size);
// D3DTEXF_LINEAR when the adapter filters the back-buffer format as a
// texture, else D3DTEXF_POINT.
D3DTEXTUREFILTERTYPE GetCaptureFilter(IDirect3DDevice9* device);

// The main frame window; its creator sets it and clears it when it goes.
extern HWND g_hMainFrameWnd;
