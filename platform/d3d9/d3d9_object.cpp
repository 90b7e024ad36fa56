// The Direct3D 9 object of the stand-in: adapter, display mode, formats,
// capabilities and device creation.
#include <SDL.h>

#include <cstdio>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_object.h"
#include "platform/d3d9/d3d9_shaders.h"
#include "platform/window/window.h"

namespace {

// Presents a single adapter, number 0, and answers queries about it from constants and format
// tests, with only the display mode read from SDL. A caller starts at Direct3DCreate9, asks what
// it needs to know and ends at CreateDevice, which hands over a device once its Init has
// succeeded. The queries keep no state, so they can come in any order. CreateDevice tests an
// automatic depth buffer with the same SupportedDepth as the format checks, so both give the same
// answer for a depth format.
bool SupportedDepth(D3DFORMAT f)
{
    return f == D3DFMT_D16 || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D32;
}

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    // Comes before the object is made because GetAdapterDisplayMode asks SDL for the desktop mode,
    // which SDL reports only while its video subsystem runs.
    if (!PlatformVideoInit())
        return nullptr;
    return new D3D9Object;
}

HRESULT D3D9Object::QueryInterface(const GUID& iid, void** ppv) { return AnswerQuery(iid, ppv, {&IID_IUnknown}); }

HRESULT D3D9Object::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id)
{
    if (adapter != 0 || !id)
        return D3DERR_INVALIDCALL;
    // Fields not written below, such as the vendor and device numbers, stay zero, so a caller that
    // looks up cards by number finds no match.
    std::memset(id, 0, sizeof(*id));
    std::snprintf(id->Driver, sizeof(id->Driver), "opengl");
    std::snprintf(id->Description, sizeof(id->Description), "OpenGL 3.3 core device");
    std::snprintf(id->DeviceName, sizeof(id->DeviceName), "\\\\.\\DISPLAY1");
    return D3D_OK;
}

HRESULT D3D9Object::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (adapter != 0 || !mode)
        return D3DERR_INVALIDCALL;
    SDL_DisplayMode dm{};
    // SDL returns nonzero on failure; the caller then still gets a usable mode, 1024 by 768 at 60
    // Hz, rather than an error.
    if (SDL_GetDesktopDisplayMode(0, &dm) != 0) {
        dm.w = 1024;
        dm.h = 768;
        dm.refresh_rate = 60;
        dm.format = SDL_PIXELFORMAT_RGB888;
    }
    mode->Width = static_cast<UINT>(dm.w);
    mode->Height = static_cast<UINT>(dm.h);
    mode->RefreshRate = static_cast<UINT>(dm.refresh_rate);
    // SDL counts only the bits that carry colour, so RGB888 gives 24 although a pixel fills 32;
    // hence the test for 24 or more below. An unknown format (0) is taken as 32.
    int bits = dm.format ? static_cast<int>(SDL_BITSPERPIXEL(dm.format)) : 32;
    if (bits >= 24)
        mode->Format = D3DFMT_X8R8G8B8;
    else if (bits == 16)
        mode->Format = D3DFMT_R5G6B5;
    else if (bits == 15)
        mode->Format = D3DFMT_X1R5G5B5;
    else
        mode->Format = D3DFMT_P8;
    return D3D_OK;
}

HRESULT D3D9Object::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                                    BOOL)
{
    if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF))
        return D3DERR_INVALIDCALL;
    // An unknown back buffer format passes, as Direct3D lets a windowed caller leave the choice to
    // the display mode. The windowed argument itself is not looked at.
    if (!D3D9IsColorFormat(adapterFormat) || (backBuffer != D3DFMT_UNKNOWN && !D3D9IsColorFormat(backBuffer)))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT D3D9Object::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE rtype, D3DFORMAT f)
{
    if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF))
        return D3DERR_INVALIDCALL;
    if (!D3D9IsColorFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Depth usage is settled here, before the colour test at the end, which would judge the format
    // by the wrong rule. D24S8 as a surface passes; as a cube texture it does not.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return (rtype == D3DRTYPE_SURFACE || rtype == D3DRTYPE_TEXTURE) && SupportedDepth(f) ? D3D_OK
                                                                                              : D3DERR_NOTAVAILABLE;
    if (rtype != D3DRTYPE_TEXTURE && rtype != D3DRTYPE_SURFACE)
        return D3DERR_NOTAVAILABLE;
    // Block-compressed formats are not offered: callers take their
    // uncompressed road.
    return D3D9IsColorFormat(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT D3D9Object::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT rtFormat, D3DFORMAT dsFormat)
{
    if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF))
        return D3DERR_INVALIDCALL;
    if (!D3D9IsColorFormat(adapterFormat) || !D3D9IsColorFormat(rtFormat))
        return D3DERR_NOTAVAILABLE;
    // Target and depth formats are judged separately, with no rule about pairs: D16 is accepted
    // beside a 32-bit colour target.
    return SupportedDepth(dsFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT D3D9Object::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* c)
{
    if (adapter != 0 || !c || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF))
        return D3DERR_INVALIDCALL;
    // A capability not set below reads as zero, that is, as not offered.
    std::memset(c, 0, sizeof(*c));
    c->DeviceType = type;
    c->AdapterOrdinal = 0;
    c->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
    c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
    c->SrcBlendCaps = c->DestBlendCaps = 0x3FFF;
    c->ShadeCaps = 0xFFFFFFFF;
    // With no power-of-two or square-only bit, callers may make textures of other sizes. Cube and
    // volume bits are absent too, in line with CheckDeviceFormat, which refuses those resource
    // types.
    c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    c->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                           D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                               D3DPTFILTERCAPS_MAGFLINEAR;
    c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    c->MaxTextureWidth = c->MaxTextureHeight = 8192;
    c->MaxTextureRepeat = 8192;
    c->MaxTextureAspectRatio = 8192;
    // One means no anisotropic filtering, matching the filter bits above, which name point and
    // linear alone.
    c->MaxAnisotropy = 1;
    c->MaxVertexW = 1e10f;
    c->GuardBandLeft = c->GuardBandTop = -8192.0f;
    c->GuardBandRight = c->GuardBandBottom = 8192.0f;
    c->FVFCaps = 8;  // texture coordinate sets
    c->TextureOpCaps = 0x03FFFFFF;
    c->MaxTextureBlendStages = 8;
    c->MaxSimultaneousTextures = 8;
    c->MaxActiveLights = kD3D9MaxLights;
    c->MaxVertexBlendMatrices = 4;
    c->MaxPointSize = 64.0f;
    c->MaxPrimitiveCount = 0x00FFFFFF;
    c->MaxVertexIndex = 0x00FFFFFF;
    c->MaxStreams = 1;
    c->MaxStreamStride = 255;
    c->VertexShaderVersion = D3DVS_VERSION(1, 1);
    c->MaxVertexShaderConst = 256;
    // Version 0.0 tells callers there are no pixel shaders, so they must blend through the texture
    // stages.
    c->PixelShaderVersion = D3DPS_VERSION(0, 0);
    c->NumSimultaneousRTs = 1;
    c->MasterAdapterOrdinal = 0;
    c->NumberOfAdaptersInGroup = 1;
    return D3D_OK;
}

HRESULT D3D9Object::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                                 IDirect3DDevice9** ppDevice)
{
    // Tested apart from the other arguments so that the pointer can be cleared first; each later
    // failure then leaves the caller with null.
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    *ppDevice = nullptr;
    if (adapter != 0 || !pp || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF))
        return D3DERR_INVALIDCALL;
    // Exactly one of the three modes must be set: none gives 0 and software with hardware gives
    // both bits, and neither equals a single flag. Other flags are masked out of this test but
    // still reach the device.
    const DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                              D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (!pp->hDeviceWindow && !focus)
        return D3DERR_INVALIDCALL;
    // The depth format counts only when the automatic depth buffer is asked for; otherwise it may
    // hold anything.
    if (pp->BackBufferCount > 3 || (pp->EnableAutoDepthStencil && !SupportedDepth(pp->AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    auto* dev = new D3D9Device(this, type, focus, flags);
    if (!dev->Init(pp)) {
        // The device is reference counted, so a failed one goes by Release rather than delete, and
        // the caller's pointer is still null.
        dev->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *ppDevice = dev;
    return D3D_OK;
}
