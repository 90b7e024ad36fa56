#include "graphics/loading_screen.h"

#include "graphics/d3d_device.h"
#include "graphics/draw2d.h"
#include "graphics/texture_cache.h"
#include "platform/afxwin.h"
#include "platform/kernel.h"
#include "platform/window.h"

LoadingScreenPanels g_LoadingScreenPanels;

float LoadingWaitAngle(DWORD nowMs) { return -(static_cast<float>(nowMs) * 0.002f); }

float LoadingUnit(int clientWidth) { return static_cast<float>(clientWidth) * 0.000625f; }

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

    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float u = LoadingUnit(width);
    DrawFilledRect2D(0, 0, 0, w, h, 0xFFF2F6EBu);
    for (int i = 0; i < 6; ++i)
        DrawTexturedRect2D(51 * u + i * 253 * u, h / 2 - 256 * u, 0, 256 * u, 256 * u, 0xFFFFFFFFu, m_pTiles[i]);
    DrawTexturedRect2D(51 * u, h / 2 - 293 * u, 0, 512 * u, 32 * u, 0xFF000000u, m_pLogo);

    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    const DWORD columnWidth = static_cast<DWORD>((w / 2 - 51 * u) * 0.95f);
    const DWORD columnHeight = static_cast<DWORD>(h / 2);
    const DWORD columnTop = static_cast<DWORD>(h / 2 + 74 * u);
    D3DVIEWPORT9 column{static_cast<DWORD>(51 * u), columnTop, columnWidth, columnHeight, 0.0f, 1.0f};
    device->SetViewport(&column);
    if (g_LoadingScreenPanels.drawMemoryStatus)
        g_LoadingScreenPanels.drawMemoryStatus(51 * u, h / 2 + 74 * u);
    column.X = static_cast<DWORD>(w / 2);
    device->SetViewport(&column);
    if (g_LoadingScreenPanels.drawSystemInfo)
        g_LoadingScreenPanels.drawSystemInfo(w / 2, h / 2 + 74 * u);
    device->SetViewport(&viewport);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    if (animate) {
        DrawRotatedTexturedRect2D(49 * u, h / 2 + 24 * u, 0, 256 * u, 256 * u, LoadingWaitAngle(nowMs), 0xFF000000u,
                                  m_pWaitSymbol);
        DrawTexturedRect2D(90 * u, h / 2 + 25 * u, 0, 256 * u, 64 * u, 0xFF000000u, m_pWaitBand);
    }
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, saved[0]);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, saved[1]);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, saved[2]);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, saved[3]);
    SetDraw2DDevice(previous);
}
