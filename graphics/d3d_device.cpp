/*
 * Sets up a windowed Direct3D 9 device and carries it through loss and reset. Create reads the
 * desktop's colour depth first, then makes the device, the sprite and the font, and sets the
 * starting states last, since these steps need the device. ChooseTextureFormats is a separate step
 * that questions the Direct3D object Create left behind. When the device is lost, ReleaseIfLost
 * drops the surfaces and the sprite; once it can be reset, ResetIfNeeded resets it between a save
 * and a restore of the global state snapshot. The static function pointers stand between this code
 * and the system calls.
 */
#include "graphics/d3d_device.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "graphics/device_state_snapshot.h"
#include "platform/window/msgbox.h"
#include "platform/window/window.h"
#include "platform/window/winmsg.h"

// The state snapshot finds its device through this pointer; while it is null, the snapshot's reads
// and writes do nothing.
CD3DDevice* g_pD3DDevice = nullptr;

namespace {

// String resources 130 and 131 (cp932): "System error" and the two lines
// asking for a high-colour desktop.
const char kCaption130[] = "\x83V\x83X\x83" "e\x83\x80\x83G\x83\x89\x81[";
// The literals are split where a letter that is also a hex digit follows an escape: "\x81B" in one
// piece would be read as a single, longer escape.
const char kText131[] =
    "\x8c\xbb\x8d\xdd\x82\xcc\x95\\\x8e\xa6\x83\x82\x81[\x83h\x82\xc5\x82\xcdTessaron\x82\xcd\x8bN\x93\xae\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B\n"
    "\x83n\x83" "C\x83J\x83\x89\x81[\x88\xc8\x8f\xe3\x82\xc5\x8bN\x93\xae\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2\x81" "B";
// "ＭＳ ゴシック"
const char kFontFace[] = "\x82l\x82r \x83S\x83V\x83" "b\x83N";

// Opens a Direct3D object of its own, because Create asks for the depth before m_pD3D exists. A
// failure answers 32, so an unreadable display mode does not trigger the low-colour warning.
int DesktopBitsFromDisplayMode(HWND)
{
    IDirect3D9* d3d = CD3DDevice::s_pfnCreateDirect3D(D3D_SDK_VERSION);
    if (!d3d)
        return 32;
    D3DDISPLAYMODE mode{};
    int bits = 32;
    if (SUCCEEDED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        UINT bpp = D3D9FormatBytesPerPixel(mode.Format);
        // Bytes per pixel times eight: 2 gives 16, which passes the check in Create, and 1 gives
        // 8, which does not. The two formats named here get a fixed answer whatever the helper
        // says.
        bits = mode.Format == D3DFMT_X1R5G5B5 ? 16 : static_cast<int>(bpp * 8);
        if (mode.Format == D3DFMT_X8R8G8B8)
            bits = 32;
    }
    d3d->Release();
    return bits;
}

// Nulling the pointer after the release lets the clean-up paths overlap: Release can follow
// ReleaseIfLost, and the destructor can follow Release, without giving back a reference twice.
template <class T>
void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace

IDirect3D9* (*CD3DDevice::s_pfnCreateDirect3D)(UINT) = Direct3DCreate9;
int (*CD3DDevice::s_pfnDesktopBitsPerPixel)(HWND) = DesktopBitsFromDisplayMode;
int (*CD3DDevice::s_pfnMessageBox)(HWND, LPCSTR, LPCSTR, UINT) = MessageBoxA;

CD3DDevice::CD3DDevice() = default;

CD3DDevice::~CD3DDevice() { Release(); }

// Call it on a new or released object, because the interface pointers are overwritten without
// being released. A FALSE part of the way through leaves what was already made in the members, for
// Release or the destructor to let go.
BOOL CD3DDevice::Create(HWND window, HINSTANCE instance, int width, int height, BOOL tryHardware)
{
    m_iScreenWidth = width;
    m_iScreenHeight = height;
    m_hInstance = instance;
    m_hWnd = window;
    m_bTryHardware = tryHardware;
    m_iDesktopBits = s_pfnDesktopBitsPerPixel(window);
    m_dwWindowedStyle = 0x12C80000;
    m_dwFullScreenStyle = 0x90000000;
    m_dwWindowedExStyle = 0x200;
    m_dwFullScreenExStyle = 0x8;
    UpdateWindowRects();
    // Tested before CreateDevice, so a desktop with too few colours ends here with no Direct3D
    // object held by this call.
    if (m_iDesktopBits < 16) {
        s_pfnMessageBox(nullptr, kText131, kCaption130, MB_ICONWARNING);
        return FALSE;
    }
    if (!CreateDevice())
        return FALSE;
    if (FAILED(D3DXCreateSprite(m_pDevice, &m_pSprite)))
        return FALSE;
    if (!CreateFont())
        return FALSE;
    SetDefaultStates();
    return TRUE;
}

// Falls back to D3DFMT_X8R8G8B8 when there is no Direct3D object or the query fails, so callers
// get a format they can pass on in either case.
D3DFORMAT CD3DDevice::DisplayFormat()
{
    D3DDISPLAYMODE mode{};
    if (!m_pD3D || FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
        return D3DFMT_X8R8G8B8;
    return mode.Format;
}

BOOL CD3DDevice::CreateDevice()
{
    m_pD3D = s_pfnCreateDirect3D(D3D_SDK_VERSION);
    if (!m_pD3D)
        return FALSE;
    // The back-buffer width and height stay zero, which in windowed mode tells Direct3D to take
    // the size of the window's client area.
    std::memset(&m_PresentParams, 0, sizeof(m_PresentParams));
    const D3DFORMAT display = DisplayFormat();
    m_PresentParams.Windowed = TRUE;
    m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParams.BackBufferFormat = display;
    m_PresentParams.BackBufferCount = 1;
    m_PresentParams.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    m_PresentParams.EnableAutoDepthStencil = TRUE;
    m_PresentParams.AutoDepthStencilFormat = ChooseDepthFormat(display);
    m_PresentParams.FullScreen_RefreshRateInHz = 0;
    m_PresentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

    // If the query fails, the zeroed caps read as vertex shader version 0, below 1.1, and the
    // mixed flags are chosen.
    D3DCAPS9 caps{};
    m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    const DWORD hwFlags = caps.VertexShaderVersion >= D3DVS_VERSION(1, 1)
                              ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED
                              : D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    const DWORD swFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    // Tried from fastest to slowest: hardware with the flags chosen above, hardware with software
    // vertex processing, then the reference device. With m_bTryHardware FALSE the first two are
    // skipped and the reference device is the sole attempt.
    struct Attempt {
        D3DDEVTYPE type;
        DWORD flags;
        bool hardware;
    } attempts[] = {{D3DDEVTYPE_HAL, hwFlags, true}, {D3DDEVTYPE_HAL, swFlags, true}, {D3DDEVTYPE_REF, swFlags, false}};
    bool created = false;
    for (const Attempt& a : attempts) {
        if (a.hardware && !m_bTryHardware)
            continue;
        // Each attempt starts from the parameters as filled above.
        D3DPRESENT_PARAMETERS pp = m_PresentParams;
        if (SUCCEEDED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, a.type, m_hWnd, a.flags, &pp, &m_pDevice))) {
            // Direct3D fills in the fields left at zero, such as the back-buffer size; keeping
            // that copy lets ResetIfNeeded ask for the same buffers again.
            m_PresentParams = pp;
            created = true;
            break;
        }
        m_pDevice = nullptr;
    }
    if (!created)
        return FALSE;
    // This call and the next each add a reference to a surface of the device. They are given back
    // in ReleaseIfLost, ResetIfNeeded or Release.
    if (FAILED(m_pDevice->GetRenderTarget(0, &m_pBackBuffer)))
        return FALSE;
    if (FAILED(m_pDevice->GetDepthStencilSurface(&m_pDepthSurface)))
        return FALSE;
    return TRUE;
}

// Takes the first format that the adapter offers as a depth surface and that also matches the
// colour format. The display format is passed twice because the back buffer uses it too. If none
// passes, D3DFMT_D16 is returned anyway and device creation decides.
D3DFORMAT CD3DDevice::ChooseDepthFormat(D3DFORMAT display)
{
    static const D3DFORMAT kOrder[] = {D3DFMT_D16,   D3DFMT_D32,   D3DFMT_D24X4S4,
                                       D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1};
    for (D3DFORMAT f : kOrder)
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL,
                                                D3DRTYPE_SURFACE, f)) &&
            SUCCEEDED(m_pD3D->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, display, display, f)))
            return f;
    return D3DFMT_D16;
}

BOOL CD3DDevice::CreateFont()
{
    D3DXFONT_DESCA desc{};
    desc.Height = 24;
    desc.Width = 0;
    desc.Weight = 900;
    desc.MipLevels = 0;
    desc.Italic = FALSE;
    desc.CharSet = 128;         // SHIFTJIS_CHARSET
    desc.OutputPrecision = 0;   // OUT_DEFAULT_PRECIS
    desc.Quality = 4;           // ANTIALIASED_QUALITY
    desc.PitchAndFamily = 0;    // DEFAULT_PITCH | FF_DONTCARE
    // The size counts the terminating zero: 13 bytes of cp932 text plus one, within the 32 bytes
    // of FaceName. The text goes with the character set given above.
    std::memcpy(desc.FaceName, kFontFace, sizeof(kFontFace));
    return SUCCEEDED(D3DXCreateFontIndirect(m_pDevice, &desc, &m_pFont)) ? TRUE : FALSE;
}

// ResetIfNeeded does not call this again, so after a reset these values come back through the
// state snapshot.
void CD3DDevice::SetDefaultStates()
{
    IDirect3DDevice9* d = m_pDevice;
    d->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    // With lighting off, this adds the specular colour carried by the vertices to the textured
    // result.
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Disabling the colour operation of stage 1 ends the texture cascade after stage 0. The
    // arguments set below take effect once something enables the stage.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Reference 0 with "greater" drops fully transparent pixels when alpha testing is on: alpha 0
    // fails, alpha 1 passes. The switch for the test itself is not touched here.
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
}

// Little display memory or option12 equal to 1 asks for 16-bit alpha textures. "64" gives 64,
// below 128, so the 16-bit formats are tried; "256" with option12 at 0 keeps D3DFMT_A8R8G8B8. Call
// it after Create, as without m_pD3D both formats become D3DFMT_A8R8G8B8 unchecked.
void CD3DDevice::ChooseTextureFormats(const char* displayMemoryMb, int option12)
{
    m_AlphaTextureFormat = D3DFMT_A8R8G8B8;
    if (!m_pD3D) {
        m_DefaultTextureFormat = m_AlphaTextureFormat;
        return;
    }
    const D3DFORMAT display = DisplayFormat();
    auto accepted = [&](D3DFORMAT f) {
        return SUCCEEDED(
            m_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, f));
    };
    const int memoryMb = displayMemoryMb ? std::atoi(displayMemoryMb) : 0;
    if (memoryMb < 128 || option12 == 1) {
        for (D3DFORMAT f : {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5})
            if (accepted(f)) {
                m_AlphaTextureFormat = f;
                break;
            }
    }
    // Starts from the alpha format, so an adapter that accepts neither compressed format uses the
    // same one for both kinds of texture.
    m_DefaultTextureFormat = m_AlphaTextureFormat;
    for (D3DFORMAT f : {D3DFMT_DXT5, D3DFMT_DXT3})
        if (accepted(f)) {
            m_DefaultTextureFormat = f;
            break;
        }
}

// A device that is still lost answers D3DERR_DEVICELOST and is left for a later call. The sprite
// is not made again here; CreateSprite does that.
void CD3DDevice::ResetIfNeeded()
{
    if (!m_pDevice || m_pDevice->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
        return;
    // Saved before the reset, because Reset puts the device's states back to their defaults.
    if (g_pDeviceStateSnapshot)
        g_pDeviceStateSnapshot->Save();
    m_pDevice->Reset(&m_PresentParams);
    if (g_pDeviceStateSnapshot)
        g_pDeviceStateSnapshot->Restore();
    // Surfaces still held from before the reset are let go first, so that
    // re-obtaining them does not leak a reference.
    SafeRelease(m_pBackBuffer);
    SafeRelease(m_pDepthSurface);
    m_pDevice->GetRenderTarget(0, &m_pBackBuffer);
    m_pDevice->GetDepthStencilSurface(&m_pDepthSurface);
}

// Direct3D 9 refuses a reset while such surfaces are still referenced, so on a loss this has to
// run before ResetIfNeeded.
void CD3DDevice::ReleaseIfLost()
{
    if (!m_pDevice || m_pDevice->TestCooperativeLevel() == D3D_OK)
        return;
    SafeRelease(m_pSprite);
    SafeRelease(m_pDepthSurface);
    SafeRelease(m_pBackBuffer);
}

void CD3DDevice::HandleDeviceLoss(BOOL reset)
{
    if (reset)
        ResetIfNeeded();
    else
        ReleaseIfLost();
}

// Objects made from the device go before the device, and the device before the Direct3D object
// that made it.
void CD3DDevice::Release()
{
    SafeRelease(m_pFont);
    SafeRelease(m_pSprite);
    SafeRelease(m_pDepthSurface);
    SafeRelease(m_pBackBuffer);
    SafeRelease(m_pDevice);
    SafeRelease(m_pD3D);
}

void CD3DDevice::StoreScreenSize(int* screenWidth, int* screenHeight)
{
    if (screenWidth)
        *screenWidth = GetSystemMetrics(SM_CXSCREEN);
    if (screenHeight)
        *screenHeight = GetSystemMetrics(SM_CYSCREEN);
}

// The old sprite is released first because creation overwrites the pointer.
BOOL CD3DDevice::CreateSprite()
{
    if (!m_pDevice)
        return FALSE;
    SafeRelease(m_pSprite);
    return SUCCEEDED(D3DXCreateSprite(m_pDevice, &m_pSprite)) ? TRUE : FALSE;
}

void CD3DDevice::UpdateWindowRects()
{
    if (!m_hWnd)
        return;
    GetWindowRect(m_hWnd, &m_rcWindow);
    GetClientRect(m_hWnd, &m_rcClient);
}

BOOL CD3DDevice::ConfirmDevice(DWORD behaviorFlags, DWORD minVertexShaderVersion)
{
    if (!(behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)))
        return TRUE;
    D3DCAPS9 caps{};
    if (!m_pD3D || FAILED(m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)))
        return FALSE;
    return caps.VertexShaderVersion >= minVertexShaderVersion ? TRUE : FALSE;
}
