#include "graphics/loading_screen.h"

#include <algorithm>
#include <cmath>

#include "graphics/d3d_device.h"
#include "graphics/draw2d.h"
#include "graphics/texture_cache.h"
#include "platform/window/afxwin.h"
#include "platform/system/kernel.h"
#include "platform/window/window.h"

LoadingScreenPanels g_LoadingScreenPanels;

namespace {

void DrawPicture(const LoadingRect& r, D3DCOLOR argb, IDirect3DTexture9* texture)
{
    DrawTexturedRect2D(r.x, r.y, 0, r.width, r.height, argb, texture);
}

// Cuts a viewport to the render target it is set on.
void ClampToTarget(IDirect3DDevice9* device, D3DVIEWPORT9* vp)
{
    IDirect3DSurface9* target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target)) || !target)
        return;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(target->GetDesc(&desc))) {
        vp->Width = vp->X < desc.Width ? std::min(vp->Width, desc.Width - vp->X) : 0;
        vp->Height = vp->Y < desc.Height ? std::min(vp->Height, desc.Height - vp->Y) : 0;
    }
    target->Release();
}

}  // namespace

float LoadingWaitAngle(DWORD nowMs)
{
    // Whole turns are dropped in double precision first: a float of the
    // clock itself holds only every 256th millisecond after a few weeks of
    // uptime, and the symbol would stand still between the steps.
    constexpr double kTurn = 6.283185307179586;
    return -static_cast<float>(std::fmod(static_cast<double>(nowMs) * 0.002, kTurn));
}

float LoadingUnit(int clientWidth) { return static_cast<float>(clientWidth) * 0.000625f; }

LoadingScreenLayout ComputeLoadingScreenLayout(int clientWidth, int clientHeight)
{
    LoadingScreenLayout l;
    const float u = LoadingUnit(clientWidth);
    const float w = static_cast<float>(clientWidth), h = static_cast<float>(clientHeight);
    l.unit = u;
    for (int i = 0; i < 6; ++i)
        l.tiles[i] = {51 * u + static_cast<float>(i) * 253 * u, h / 2 - 256 * u, 256 * u, 256 * u};
    l.logo = {51 * u, h / 2 - 293 * u, 512 * u, 32 * u};

    // Both columns are 95% of a half width less the left margin and run
    // from 74 units under the middle down to the bottom edge; a viewport
    // past the bottom would not be taken and would clip nothing.
    auto pixels = [](float v) { return static_cast<DWORD>(std::max(0.0f, v)); };
    l.textX[0] = 51 * u;
    l.textX[1] = w / 2;
    l.textY = h / 2 + 74 * u;
    const DWORD top = pixels(l.textY);
    const DWORD columnHeight = std::min(pixels(h / 2), pixels(h) > top ? pixels(h) - top : 0u);
    const DWORD columnWidth = pixels((w / 2 - 51 * u) * 0.95f);
    for (int i = 0; i < 2; ++i)
        l.columns[i] = {pixels(l.textX[i]), top, columnWidth, columnHeight, 0.0f, 1.0f};

    // The ring's dots fill 200 of its 256 texels, so a 72-unit square
    // shows a ring of about 56 units, its left edge in line with the
    // tiles; the band's caption starts 70 of its 256 texels in, just
    // right of the ring. Both stay inside the 74 units between the tiles
    // and the text columns.
    l.waitSymbol = {43 * u, h / 2 + 1 * u, 72 * u, 72 * u};
    l.waitBand = {50 * u, h / 2 + 4 * u, 256 * u, 64 * u};
    return l;
}

CLoadingScreen::CLoadingScreen(IDirect3DDevice9* device) : m_pDevice(device) { Load(); }

CLoadingScreen::~CLoadingScreen() { ReleaseTextures(); }

IDirect3DTexture9** CLoadingScreen::Slot(int index)
{
    if (index < 6)
        return &m_pTiles[index];
    if (index == 6)
        return &m_pWaitSymbol;
    if (index == 7)
        return &m_pWaitBand;
    return &m_pLogo;
}

BOOL CLoadingScreen::Load()
{
    ReleaseTextures();
    const D3DFORMAT format = g_pD3DDevice ? g_pD3DDevice->m_DefaultTextureFormat : D3DFMT_A8R8G8B8;
    for (int i = 0; i < LOADING_TEXTURE_COUNT; ++i) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(LoadTexture(LoadingTexturePath(i), format, &texture, nullptr, nullptr)) || !texture) {
            ReleaseTextures();
            return FALSE;
        }
        *Slot(i) = texture;
    }
    return TRUE;
}

void CLoadingScreen::ReleaseTextures()
{
    for (int i = 0; i < LOADING_TEXTURE_COUNT; ++i) {
        IDirect3DTexture9** slot = Slot(i);
        if (*slot) {
            (*slot)->Release();
            *slot = nullptr;
        }
    }
}

void CLoadingScreen::Draw(BOOL animate)
{
    // The layout follows the application's main window, whose client area
    // the frame presents; without one (a device of its own) the device's
    // window.
    int width = 0, height = 0;
    RECT client{};
    CWnd* mainWnd = AfxGetMainWnd();
    HWND window = mainWnd && mainWnd->m_hWnd ? mainWnd->m_hWnd : (g_pD3DDevice ? g_pD3DDevice->m_hWnd : nullptr);
    if (window && GetClientRect(window, &client)) {
        width = client.right - client.left;
        height = client.bottom - client.top;
    }
    DrawSized(animate, width, height, timeGetTime());
}

void CLoadingScreen::DrawSized(BOOL animate, int width, int height, DWORD nowMs)
{
    IDirect3DDevice9* device = m_pDevice;
    if (!device || width <= 0 || height <= 0)
        return;
    IDirect3DDevice9* previous = SetDraw2DDevice(device);
    DWORD saved[4] = {};
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &saved[0]);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &saved[1]);
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &saved[2]);
    device->GetSamplerState(0, D3DSAMP_ADDRESSV, &saved[3]);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);

    const LoadingScreenLayout layout = ComputeLoadingScreenLayout(width, height);
    DrawFilledRect2D(0, 0, 0, static_cast<float>(width), static_cast<float>(height), 0xFFF2F6EBu);
    for (int i = 0; i < 6; ++i)
        DrawPicture(layout.tiles[i], 0xFFFFFFFFu, m_pTiles[i]);
    DrawPicture(layout.logo, 0xFF000000u, m_pLogo);

    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    using PanelDraw = void (*)(float x, float y);
    const PanelDraw panels[2] = {g_LoadingScreenPanels.drawMemoryStatus, g_LoadingScreenPanels.drawSystemInfo};
    for (int i = 0; i < 2; ++i) {
        // A column with no room left (a window shorter than the tiles, or a
        // back buffer smaller than the window) is left out rather than drawn
        // unclipped over its neighbour.
        D3DVIEWPORT9 column = layout.columns[i];
        ClampToTarget(device, &column);
        if (!panels[i] || FAILED(device->SetViewport(&column)))
            continue;
        panels[i](layout.textX[i], layout.textY);
    }
    device->SetViewport(&viewport);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    if (animate) {
        const LoadingRect& ring = layout.waitSymbol;
        DrawRotatedTexturedRect2D(ring.x, ring.y, 0, ring.width, ring.height, LoadingWaitAngle(nowMs), 0xFF000000u,
                                  m_pWaitSymbol);
        DrawPicture(layout.waitBand, 0xFF000000u, m_pWaitBand);
    }
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, saved[0]);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, saved[1]);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, saved[2]);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, saved[3]);
    SetDraw2DDevice(previous);
}
