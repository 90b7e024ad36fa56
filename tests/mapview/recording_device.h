// A Direct3D 9 device that draws nothing and records every primitive drawn
// through it: the texture set on stage 0, the vertices (the 28-byte
// pre-transformed sprite vertex) and whether alpha blending was on. The
// map's sprite drawing is pointed at it to see what a drawer drew, in
// which order and where.
#pragma once

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"

// Each immediate-mode draw call becomes one RecordedDraw appended to the device's list, so the
// index in that list is the draw order. Texture and blending arrive earlier through SetTexture and
// SetRenderState, are held in the device, and are copied into the record when DrawPrimitiveUP
// runs; later state changes leave older records untouched. The remaining device calls are stubs
// that either report success without effect or fail. A test reads the list afterwards and can use
// Left and Top to find where a draw landed.
struct RecordedVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// Seven four-byte members make 28 bytes with no padding. DrawPrimitiveUP copies raw caller memory
// into this struct, so a changed member or order would garble the recorded vertices.
static_assert(sizeof(RecordedVertex) == 28);

struct RecordedDraw {
    // Only the pointer is kept, with no reference taken, so it identifies a texture but does not
    // keep it alive.
    IDirect3DBaseTexture9* texture = nullptr;
    // Stays empty when the vertices could not be read as RecordedVertex; the draw still counts in
    // the list.
    std::vector<RecordedVertex> vertices;
    bool blending = false;

    float Left() const
    {
        // Seeding from the first vertex rather than zero keeps the minimum right when all x are
        // positive: 42, 10, 42 gives 10. A draw without vertices gives 0, the same as one that
        // starts at the left edge, so check vertices first where that matters.
        float m = vertices.empty() ? 0.0f : vertices[0].x;
        for (const RecordedVertex& v : vertices)
            m = v.x < m ? v.x : m;
        return m;
    }
    float Top() const
    {
        float m = vertices.empty() ? 0.0f : vertices[0].y;
        for (const RecordedVertex& v : vertices)
            m = v.y < m ? v.y : m;
        return m;
    }
};

class RecordingDevice final : public IDirect3DDevice9 {
public:
    std::vector<RecordedDraw> draws;

    // Forgets the draws but keeps the current texture and blending, which carry over into the next
    // recorded draw. The Direct3D overload of the same name further down leaves the list alone.
    void Clear() { draws.clear(); }

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // No references are counted and Release never destroys the object, so its lifetime belongs to
    // whoever created it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    UINT GetAvailableTextureMem() override { return 0; }
    HRESULT EvictManagedResources() override { return D3D_OK; }
    // Fails without writing the output pointer, as the other failing getters and create calls here
    // do; callers must check the result before using what they asked for.
    HRESULT GetDirect3D(IDirect3D9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDeviceCaps(D3DCAPS9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
    // Keeps both the recorded draws and the tracked state.
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return D3D_OK; }
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, void*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                               void*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                                      void*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return D3D_OK; }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, void*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return D3D_OK; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3D_OK; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        // Blending is the one render state remembered; the others are accepted and dropped.
        if (state == D3DRS_ALPHABLENDENABLE)
            m_bBlending = value != 0;
        return D3D_OK;
    }
    // Code that saves and restores the blending flag gets the real value back. Any other state
    // reads as 0 with success, whatever was set before.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        if (!value)
            return D3DERR_INVALIDCALL;
        *value = state == D3DRS_ALPHABLENDENABLE ? DWORD(m_bBlending) : 0;
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9** texture) override
    {
        if (!texture)
            return D3DERR_INVALIDCALL;
        *texture = m_pTexture;
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        // Textures bound to higher stages are ignored, so they cannot replace the one a draw is
        // recorded with.
        if (stage == 0)
            m_pTexture = texture;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetScissorRect(const RECT*) override { return D3D_OK; }
    HRESULT GetScissorRect(RECT*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetSoftwareVertexProcessing(BOOL) override { return D3D_OK; }
    BOOL GetSoftwareVertexProcessing() override { return FALSE; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override
    {
        // The call gives a primitive count, but the copy needs a vertex count. Two triangles take
        // 4 vertices as a strip or fan and 6 as a list; three lines take 4 as a strip and 6 as a
        // list. Other types count one vertex per primitive.
        UINT vertices = 0;
        switch (type) {
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: vertices = count + 2; break;
        case D3DPT_TRIANGLELIST: vertices = count * 3; break;
        case D3DPT_LINESTRIP: vertices = count + 1; break;
        case D3DPT_LINELIST: vertices = count * 2; break;
        default: vertices = count; break;
        }
        RecordedDraw d;
        d.texture = m_pTexture;
        d.blending = m_bBlending;
        // The stride is the only check on the vertex layout. With another stride or null data the
        // draw is still added, with its texture and blending but no vertices, so the order and
        // number of draws stay true.
        if (stride == sizeof(RecordedVertex) && data) {
            d.vertices.resize(vertices);
            std::memcpy(d.vertices.data(), data, vertices * sizeof(RecordedVertex));
        }
        draws.push_back(std::move(d));
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                   UINT) override
    {
        // Indexed draws leave only a default record that holds their place in the order: null
        // texture, no vertices and blending false, whatever the current state is.
        draws.emplace_back();
        return D3D_OK;
    }
    // The format is not stored, so it has no influence on how DrawPrimitiveUP reads vertices.
    HRESULT SetFVF(DWORD) override { return D3D_OK; }
    HRESULT GetFVF(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return D3D_OK; }
    HRESULT GetVertexShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }

private:
    // Current state, copied into each DrawPrimitiveUP record. It starts as no texture and blending
    // off, and changes only through SetTexture and SetRenderState.
    IDirect3DBaseTexture9* m_pTexture = nullptr;
    bool m_bBlending = false;
};
