/*
 * Keeps a picture in a render-target texture and copies it to and from the back buffer or other
 * textures with StretchRect. CreateRenderTexture fills a holder, whose copy methods treat a null
 * surface or texture as the back buffer. The scaled capture builds on this: Create sizes the
 * target, CaptureScaledBackBuffer shrinks the visible picture into its top-left part and records
 * the size used, and CopyToScaledTarget draws just that part back, centred. Both directions share
 * FitRectKeepAspect. Surfaces obtained here carry an added reference that has to be released.
 */
#include "graphics/render_target.h"

#include "graphics/d3d_device.h"
#include "platform/com_object.h"
#include "platform/window/window.h"

// Null is a valid state: GetMainClientSize then falls back to the device wrapper's window.
HWND g_hMainFrameWnd = nullptr;

namespace {

// The back buffer of the device (an added reference), null on failure.
IDirect3DSurface9* BackBuffer(IDirect3DDevice9* device)
{
    IDirect3DSurface9* bb = nullptr;
    if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)))
        return nullptr;
    return bb;
}

// Level 0 of the texture, or the back buffer when there is no texture.
IDirect3DSurface9* SurfaceOrBackBuffer(IDirect3DDevice9* device, IDirect3DTexture9* texture)
{
    if (!texture)
        return BackBuffer(device);
    IDirect3DSurface9* s = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &s)))
        return nullptr;
    return s;
}

// GetDesc fills the caller's struct, so the back buffer reference can be dropped before returning.
BOOL BackBufferDesc(IDirect3DDevice9* device, D3DSURFACE_DESC* desc)
{
    IDirect3DSurface9* bb = BackBuffer(device);
    if (!bb)
        return FALSE;
    const HRESULT hr = bb->GetDesc(desc);
    bb->Release();
    return SUCCEEDED(hr);
}

// The smallest power of two that is at least v, but never below 2: 1 gives 2, 800 gives 1024, 1024
// stays. The upper bound stops the shift from wrapping p to 0, which would loop forever.
UINT RoundUpPow2(UINT v)
{
    UINT p = 2;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

IDirect3DDevice9* WrapperDevice() { return g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Holder

BOOL CRenderTarget::GetTexture(IDirect3DTexture9** out) const
{
    // On FALSE `out` is left as it was; on TRUE the caller owns a reference and must release it.
    if (!out || !m_pTexture)
        return FALSE;
    m_pTexture->AddRef();
    *out = m_pTexture;
    return TRUE;
}

BOOL CRenderTarget::GetSurface(IDirect3DSurface9** out) const
{
    if (!out || !m_pTexture || !m_pSurface)
        return FALSE;
    m_pSurface->AddRef();
    *out = m_pSurface;
    return TRUE;
}

BOOL CRenderTarget::CopyOut(IDirect3DSurface9* destSurface, const RECT* sourceRect, const RECT* destRect,
                            D3DTEXTUREFILTERTYPE filter) const
{
    if (!m_pTexture || !m_pSurface || !m_pDevice)
        return FALSE;
    // Either branch ends with one reference held here, so the single Release below fits both the
    // caller's surface and the back buffer.
    IDirect3DSurface9* dest = destSurface;
    if (!dest)
        dest = BackBuffer(m_pDevice);
    else
        dest->AddRef();
    if (!dest)
        return FALSE;
    // The texture may be larger than the requested size: 800 x 600 can sit in 1024 x 1024. A null
    // rectangle would make StretchRect copy the unused margin too.
    const RECT whole{0, 0, m_iWidth, m_iHeight};
    const HRESULT hr = m_pDevice->StretchRect(m_pSurface, sourceRect ? sourceRect : &whole, dest, destRect, filter);
    dest->Release();
    return SUCCEEDED(hr);
}

BOOL CRenderTarget::CopyOutToTexture(IDirect3DTexture9* destTexture, const RECT* sourceRect, const RECT* destRect,
                                     D3DTEXTUREFILTERTYPE filter) const
{
    if (!m_pTexture || !m_pDevice)
        return FALSE;
    IDirect3DSurface9* dest = SurfaceOrBackBuffer(m_pDevice, destTexture);
    if (!dest)
        return FALSE;
    // CopyOut takes a reference of its own, so the one from SurfaceOrBackBuffer is still released
    // here.
    const BOOL ok = CopyOut(dest, sourceRect, destRect, filter);
    dest->Release();
    return ok;
}

BOOL CRenderTarget::CopyIn(IDirect3DSurface9* sourceSurface, const RECT* sourceRect, const RECT* destRect,
                           D3DTEXTUREFILTERTYPE filter) const
{
    if (!m_pTexture || !m_pSurface || !m_pDevice)
        return FALSE;
    IDirect3DSurface9* source = sourceSurface;
    if (!source)
        source = BackBuffer(m_pDevice);
    else
        source->AddRef();
    if (!source)
        return FALSE;
    // Here the holder is the destination, so its default rectangle is the requested size, while a
    // null sourceRect means the whole source surface.
    const RECT whole{0, 0, m_iWidth, m_iHeight};
    const HRESULT hr = m_pDevice->StretchRect(source, sourceRect, m_pSurface, destRect ? destRect : &whole, filter);
    source->Release();
    return SUCCEEDED(hr);
}

BOOL CRenderTarget::CopyInFromTexture(IDirect3DTexture9* sourceTexture, const RECT* sourceRect, const RECT* destRect,
                                      D3DTEXTUREFILTERTYPE filter) const
{
    if (!m_pTexture || !m_pDevice)
        return FALSE;
    IDirect3DSurface9* source = SurfaceOrBackBuffer(m_pDevice, sourceTexture);
    if (!source)
        return FALSE;
    const BOOL ok = CopyIn(source, sourceRect, destRect, filter);
    source->Release();
    return ok;
}

void CRenderTarget::Release()
{
    ReleaseSurfaceAndTexture();
    SafeRelease(m_pDevice);
}

// The device reference, size and format stay in the holder; Release drops the device as well.
void CRenderTarget::ReleaseSurfaceAndTexture()
{
    SafeRelease(m_pTexture);
    SafeRelease(m_pSurface);
}

BOOL CreateRenderTexture(IDirect3DDevice9* device, CRenderTarget* holder, int32_t width, int32_t height,
                         D3DFORMAT format)
{
    // Zero is allowed and means the back buffer's value; only negative sizes are refused.
    if (!device || !holder || width < 0 || height < 0)
        return FALSE;
    D3DCAPS9 caps{};
    if (FAILED(device->GetDeviceCaps(&caps)))
        return FALSE;
    if (format == 0 || width == 0 || height == 0) {
        D3DSURFACE_DESC desc{};
        if (!BackBufferDesc(device, &desc))
            return FALSE;
        if (format == 0)
            format = desc.Format;
        if (width == 0)
            width = static_cast<int32_t>(desc.Width);
        if (height == 0)
            height = static_cast<int32_t>(desc.Height);
    }
    UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = RoundUpPow2(w);
        h = RoundUpPow2(h);
    }
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, nullptr)) ||
        !texture)
        return FALSE;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &surface)) || !surface) {
        texture->Release();
        return FALSE;
    }
    // The old contents are dropped only after the new texture and surface exist, so a failure
    // leaves the holder usable as before. Until then both textures take up video memory.
    holder->Release();
    device->AddRef();
    holder->m_pDevice = device;
    // The references from CreateTexture and GetSurfaceLevel pass to the holder as they are; only
    // the device needs an AddRef.
    holder->m_pSurface = surface;
    holder->m_pTexture = texture;
    holder->m_iWidth = width;
    holder->m_iHeight = height;
    holder->m_Format = format;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Fitting and sizes

BOOL FitRectKeepAspect(SIZE source, SIZE destination, SIZE* fitted)
{
    if (!fitted || source.cx < 1 || source.cy < 1 || destination.cx < 1 || destination.cy < 1)
        return FALSE;
    const LONG w = source.cx, h = source.cy, W = destination.cx, H = destination.cy;
    // The smaller ratio decides which side fills the destination. One ratio is a double and the
    // other a float, so equal aspects can compare as slightly different; the snap of small gaps
    // below absorbs that.
    const double rw = static_cast<double>(W) / w;
    const float rh = static_cast<float>(static_cast<double>(H) / h);
    LONG fw, fh;
    if (rw < rh) {
        fw = W;
        // For 1024 x 768 into 205 x 160 the ratio is 0.2002 and the height 153.75, cut to 153. The
        // gap of 7 is odd, so the height becomes 154 and leaves 3 rows on each side. A gap under 3
        // is closed by filling the side, at the cost of a slight stretch.
        fh = static_cast<LONG>(h * rw);
        if (H - fh < 3)
            fh = H;
        else if ((H - fh) % 2 != 0)
            fh += 1;
    } else if (rw > rh) {
        fw = static_cast<LONG>(static_cast<float>(w) * rh);
        fh = H;
        if (W - fw < 3)
            fw = W;
        else if ((W - fw) % 2 != 0)
            fw += 1;
    } else {
        fw = W;
        fh = H;
    }
    fitted->cx = fw;
    fitted->cy = fh;
    return TRUE;
}

BOOL GetMainClientSize(SIZE* size)
{
    if (!size)
        return FALSE;
    HWND wnd = g_hMainFrameWnd;
    if (!wnd && g_pD3DDevice)
        wnd = g_pD3DDevice->m_hWnd;
    RECT rc{};
    if (!wnd || !GetClientRect(wnd, &rc))
        return FALSE;
    // A minimised window has an empty client area and still returns TRUE; FitRectKeepAspect then
    // refuses the zero size.
    size->cx = rc.right - rc.left;
    size->cy = rc.bottom - rc.top;
    return TRUE;
}

BOOL GetBackBufferSize(IDirect3DDevice9* device, SIZE* size)
{
    D3DSURFACE_DESC desc{};
    if (!size || !BackBufferDesc(device, &desc))
        return FALSE;
    size->cx = static_cast<LONG>(desc.Width);
    size->cy = static_cast<LONG>(desc.Height);
    return TRUE;
}

// Any failed query leaves point filtering. The format tested is the back buffer's, which
// CScaledCapture::Create also gives its texture by passing format 0.
D3DTEXTUREFILTERTYPE GetCaptureFilter(IDirect3DDevice9* device)
{
    if (!device)
        return D3DTEXF_POINT;
    IDirect3D9* d3d = nullptr;
    if (FAILED(device->GetDirect3D(&d3d)) || !d3d)
        return D3DTEXF_POINT;
    D3DDISPLAYMODE mode{};
    D3DSURFACE_DESC desc{};
    D3DTEXTUREFILTERTYPE filter = D3DTEXF_POINT;
    if (SUCCEEDED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) && BackBufferDesc(device, &desc) &&
        SUCCEEDED(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_QUERY_FILTER,
                                         D3DRTYPE_TEXTURE, desc.Format)))
        filter = D3DTEXF_LINEAR;
    d3d->Release();
    return filter;
}

// ---------------------------------------------------------------------------
// Scaled capture

BOOL CScaledCapture::Create(float scale)
{
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0f))
        return FALSE;
    IDirect3DDevice9* device = WrapperDevice();
    m_Filter = GetCaptureFilter(device);
    SIZE bb{};
    if (!GetBackBufferSize(device, &bb))
        return FALSE;
    int32_t w = static_cast<int32_t>(static_cast<float>(bb.cx) * scale);
    int32_t h = static_cast<int32_t>(static_cast<float>(bb.cy) * scale);
    // A side cut to 0 would make CreateRenderTexture take the back buffer's full size instead, so
    // it is raised to 1.
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    if (!CreateRenderTexture(device, &m_Target, w, h, 0))
        return FALSE;
    m_fScale = scale;
    return TRUE;
}

void CScaledCapture::Release()
{
    m_Target.ReleaseSurfaceAndTexture();
    m_bHasContent = FALSE;
    m_iContentWidth = m_iContentHeight = 0;
    m_Target.Release();
}

BOOL CaptureScaledBackBuffer(CScaledCapture* capture)
{
    if (!capture || !capture->HasTexture())
        return FALSE;
    SIZE source{}, bb{}, fitted{};
    if (!GetBackBufferSize(capture->m_Target.m_pDevice, &bb) || !GetMainClientSize(&source)) {
        capture->m_bHasContent = FALSE;
        return FALSE;
    }
    // The window can be larger than the back buffer, and StretchRect fails on a source rectangle
    // that reaches outside its surface.
    if (source.cx > bb.cx)
        source.cx = bb.cx;
    if (source.cy > bb.cy)
        source.cy = bb.cy;
    if (!FitRectKeepAspect(source, SIZE{capture->m_Target.m_iWidth, capture->m_Target.m_iHeight}, &fitted)) {
        capture->m_bHasContent = FALSE;
        return FALSE;
    }
    const RECT src{0, 0, source.cx, source.cy};
    // The picture sits in the top-left corner, not centred. A 1024 x 600 client area in a 256 x
    // 192 target fills 256 x 150; the rows below are not written, so the content size has to be
    // kept for drawing back.
    const RECT dst{0, 0, fitted.cx, fitted.cy};
    if (!capture->m_Target.CopyInFromTexture(nullptr, &src, &dst, capture->m_Filter)) {
        capture->m_bHasContent = FALSE;
        return FALSE;
    }
    // Set only after the copy has succeeded, so CopyToScaledTarget does not draw a failed capture.
    capture->m_bHasContent = TRUE;
    capture->m_iContentWidth = fitted.cx;
    capture->m_iContentHeight = fitted.cy;
    return TRUE;
}

BOOL CopyToScaledTarget(CScaledCapture* capture, SIZE size, POINT origin)
{
    if (!capture || !capture->HasTexture() || !capture->m_bHasContent)
        return FALSE;
    SIZE fitted{};
    if (!FitRectKeepAspect(SIZE{capture->m_iContentWidth, capture->m_iContentHeight}, size, &fitted))
        return FALSE;
    // The fitted side leaves an even gap, so the halves are exact. Content of 256 x 150 in 800 x
    // 600 becomes 800 x 468, and dy is 66. The bars around the picture are not painted here.
    const LONG dx = (size.cx - fitted.cx) / 2, dy = (size.cy - fitted.cy) / 2;
    const RECT dst{origin.x + dx, origin.y + dy, origin.x + fitted.cx + dx, origin.y + fitted.cy + dy};
    const RECT src{0, 0, capture->m_iContentWidth, capture->m_iContentHeight};
    return capture->m_Target.CopyOutToTexture(nullptr, &src, &dst, capture->m_Filter);
}
