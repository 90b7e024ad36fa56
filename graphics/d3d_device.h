// The Direct3D device wrapper: the Direct3D object, the program's one
// rendering device, its back-buffer and depth surfaces, a sprite and a font
// (created, never drawn with) and the two texture formats every texture
// loader uses.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/wintypes.h"

class CD3DDevice {
public:
    CD3DDevice();
    virtual ~CD3DDevice();

    // Creates the device for the window (the focus window); FALSE when the
    // desktop has fewer than 16 bits per pixel (after a warning box) or when
    // no device, surface, sprite or font could be made.
    BOOL Create(HWND window, HINSTANCE instance, int width, int height, BOOL tryHardware);
    // Chooses the texture formats. displayMemoryMb is the display-memory text
    // of the system record (decimal megabytes; null or empty reads as 0) and
    // option12 the value of option 12 of the option block (default 1).
    void ChooseTextureFormats(const char* displayMemoryMb = nullptr, int option12 = 1);
    // On activation: resets a device that can be reset, keeping its states.
    void ResetIfNeeded();
    // On deactivation: lets go of the surfaces and the sprite while lost.
    void ReleaseIfLost();
    void HandleDeviceLoss(BOOL reset);
    // Releases everything, each pointer nulled.
    void Release();
    // Stores the screen size (GetSystemMetrics) into the caller's fields.
    static void StoreScreenSize(int* screenWidth, int* screenHeight);
    BOOL CreateSprite();
    void UpdateWindowRects();
    BOOL ConfirmDevice(DWORD behaviorFlags, DWORD minVertexShaderVersion);

    int m_iScreenWidth = 0;
    int m_iScreenHeight = 0;
    HINSTANCE m_hInstance = nullptr;
    HWND m_hWnd = nullptr;
    BOOL m_bTryHardware = FALSE;
    int m_iDesktopBits = 0;
    D3DPRESENT_PARAMETERS m_PresentParams{};
    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DSurface9* m_pBackBuffer = nullptr;
    IDirect3DSurface9* m_pDepthSurface = nullptr;
    ID3DXSprite* m_pSprite = nullptr;
    ID3DXFont* m_pFont = nullptr;
    D3DFORMAT m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
    D3DFORMAT m_AlphaTextureFormat = D3DFMT_A8R8G8B8;
    DWORD m_dwWindowedStyle = 0;
    DWORD m_dwFullScreenStyle = 0;
    DWORD m_dwWindowedExStyle = 0;
    DWORD m_dwFullScreenExStyle = 0;
    RECT m_rcWindow{};
    RECT m_rcClient{};

    // Seams for tests: the Direct3D factory, the desktop depth reading and
    // the warning box.
    static IDirect3D9* (*s_pfnCreateDirect3D)(UINT sdkVersion);
    static int (*s_pfnDesktopBitsPerPixel)(HWND window);
    static int (*s_pfnMessageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

private:
    BOOL CreateDevice();
    D3DFORMAT ChooseDepthFormat(D3DFORMAT displayFormat);
    BOOL CreateFont();
    void SetDefaultStates();
    D3DFORMAT DisplayFormat();
};

extern CD3DDevice* g_pD3DDevice;
