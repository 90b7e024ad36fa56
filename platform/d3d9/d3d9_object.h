// Private to platform/: the object behind IDirect3D9 (d3d9_object.cpp).
#pragma once

#include "platform/com_object.h"
#include "platform/d3d9/d3d9.h"

// Joins the IDirect3D9 calls to the reference counting of RefCountedObject. It declares no fields
// of its own: the queries fill in what the caller passes, and CreateDevice gives this object to
// the new device as its parent.
class D3D9Object final : public RefCountedObject<IDirect3D9> {
public:
    HRESULT QueryInterface(const GUID& iid, void** ppv) override;
    // The methods that take an adapter number refuse all but 0, so a larger count here would need
    // those tests changed with it.
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE devType, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice) override;
};
