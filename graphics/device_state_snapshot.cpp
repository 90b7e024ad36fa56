/*
 * Copies device states into arrays and writes them back after a reset. Static lists name the
 * states, and a value's index in its array is the index of its state in the list, so both
 * directions walk the same list. Save has to run before Restore, because the arrays have no
 * starting values. The device is looked up afresh by each getter and setter, and without one they
 * leave device and arrays alone. Light 0 is the exception to plain copying: its enable flag
 * decides whether its data is read or written.
 */
#include "graphics/device_state_snapshot.h"

#include "graphics/d3d_device.h"

CDeviceStateSnapshot* g_pDeviceStateSnapshot = nullptr;

// Every render state from D3DRS_ZENABLE to D3DRS_DESTBLENDALPHA.
const DWORD CDeviceStateSnapshot::s_RenderStateList[kRenderStates] = {
    7,   8,   9,   14,  15,  16,  19,  20,  22,  23,  24,  25,  26,  27,  28,  29,  34,  35,  36,  37,  38,
    48,  52,  53,  54,  55,  56,  57,  58,  59,  60,  128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 139,
    140, 141, 142, 143, 145, 146, 147, 148, 151, 152, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 165,
    166, 167, 168, 170, 171, 172, 173, 174, 175, 176, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188,
    189, 190, 191, 192, 193, 194, 195, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208};

// Stored for each of the eight stages. The order here fixes the second index of m_dwStageStates,
// so a state added to the list also needs kStageStates raised.
const DWORD CDeviceStateSnapshot::s_StageStateList[kStageStates] = {
    D3DTSS_COLOROP,      D3DTSS_COLORARG1,     D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,    D3DTSS_ALPHAARG2,     D3DTSS_BUMPENVMAT00,  D3DTSS_BUMPENVMAT01,
    D3DTSS_BUMPENVMAT10, D3DTSS_BUMPENVMAT11,  D3DTSS_TEXCOORDINDEX, D3DTSS_BUMPENVLSCALE,
    D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLORARG0, D3DTSS_ALPHAARG0,
    D3DTSS_RESULTARG,    D3DTSS_CONSTANT};

const DWORD CDeviceStateSnapshot::s_SamplerStateList[kSamplerStates] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// View, projection and the eight texture matrices; the world matrix is not part of the snapshot.
const DWORD CDeviceStateSnapshot::s_TransformList[kTransforms] = {D3DTS_VIEW,     D3DTS_PROJECTION, D3DTS_TEXTURE0,
                                                                  D3DTS_TEXTURE1, D3DTS_TEXTURE2,   D3DTS_TEXTURE3,
                                                                  D3DTS_TEXTURE4, D3DTS_TEXTURE5,   D3DTS_TEXTURE6,
                                                                  D3DTS_TEXTURE7};

// Null when there is no wrapper or when its device is not made or already released; the callers
// test for it.
IDirect3DDevice9* CDeviceStateSnapshot::Device() { return g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr; }

// The light's flag must be read before its data, because GetLight0 does nothing while the flag is
// FALSE. The reads need a device made without D3DCREATE_PUREDEVICE, a flag CD3DDevice does not ask
// for.
void CDeviceStateSnapshot::Save()
{
    GetRenderStates();
    GetStageStates();
    GetSamplerStates();
    GetTransforms();
    GetViewport();
    GetLight0Enable();
    if (m_bLight0Enabled)
        GetLight0();
    GetFVF();
}

// Uses the flag stored by Save to decide about the light's data. Enabling a light that has no data
// yet makes Direct3D give it default values, which SetLight0 then replaces with the saved ones.
void CDeviceStateSnapshot::Restore()
{
    SetRenderStates();
    SetStageStates();
    SetSamplerStates();
    SetTransforms();
    SetViewport();
    SetLight0Enable();
    if (m_bLight0Enabled)
        SetLight0();
    SetFVF();
}

void CDeviceStateSnapshot::GetRenderStates()
{
    if (IDirect3DDevice9* d = Device())
        for (int i = 0; i < kRenderStates; ++i)
            d->GetRenderState(s_RenderStateList[i], &m_dwRenderStates[i]);
}

void CDeviceStateSnapshot::SetRenderStates()
{
    if (IDirect3DDevice9* d = Device())
        for (int i = 0; i < kRenderStates; ++i)
            d->SetRenderState(s_RenderStateList[i], m_dwRenderStates[i]);
}

// Stage s and state i land in m_dwStageStates[s][i], 8 * 18 = 144 values; SetStageStates reads
// them back by the same indices.
void CDeviceStateSnapshot::GetStageStates()
{
    if (IDirect3DDevice9* d = Device())
        for (DWORD s = 0; s < kStages; ++s)
            for (int i = 0; i < kStageStates; ++i)
                d->GetTextureStageState(s, s_StageStateList[i], &m_dwStageStates[s][i]);
}

void CDeviceStateSnapshot::SetStageStates()
{
    if (IDirect3DDevice9* d = Device())
        for (DWORD s = 0; s < kStages; ++s)
            for (int i = 0; i < kStageStates; ++i)
                d->SetTextureStageState(s, s_StageStateList[i], m_dwStageStates[s][i]);
}

void CDeviceStateSnapshot::GetSamplerStates()
{
    if (IDirect3DDevice9* d = Device())
        for (DWORD s = 0; s < kSamplers; ++s)
            for (int i = 0; i < kSamplerStates; ++i)
                d->GetSamplerState(s, s_SamplerStateList[i], &m_dwSamplerStates[s][i]);
}

void CDeviceStateSnapshot::SetSamplerStates()
{
    if (IDirect3DDevice9* d = Device())
        for (DWORD s = 0; s < kSamplers; ++s)
            for (int i = 0; i < kSamplerStates; ++i)
                d->SetSamplerState(s, s_SamplerStateList[i], m_dwSamplerStates[s][i]);
}

void CDeviceStateSnapshot::GetTransforms()
{
    if (IDirect3DDevice9* d = Device())
        for (int i = 0; i < kTransforms; ++i)
            d->GetTransform(s_TransformList[i], &m_Transforms[i]);
}

void CDeviceStateSnapshot::SetTransforms()
{
    if (IDirect3DDevice9* d = Device())
        for (int i = 0; i < kTransforms; ++i)
            d->SetTransform(s_TransformList[i], &m_Transforms[i]);
}

void CDeviceStateSnapshot::GetFVF()
{
    if (IDirect3DDevice9* d = Device())
        d->GetFVF(&m_dwFVF);
}

void CDeviceStateSnapshot::SetFVF()
{
    if (IDirect3DDevice9* d = Device())
        d->SetFVF(m_dwFVF);
}

// The flag is tested here as well as in Save, so a direct call while the light is off leaves
// m_Light0 as it was.
void CDeviceStateSnapshot::GetLight0()
{
    if (IDirect3DDevice9* d = Device(); d && m_bLight0Enabled)
        d->GetLight(0, &m_Light0);
}

void CDeviceStateSnapshot::SetLight0()
{
    if (IDirect3DDevice9* d = Device(); d && m_bLight0Enabled)
        d->SetLight(0, &m_Light0);
}

void CDeviceStateSnapshot::GetLight0Enable()
{
    // A light that was never set reads as disabled (the device refuses the
    // query and leaves the flag alone).
    m_bLight0Enabled = FALSE;
    if (IDirect3DDevice9* d = Device())
        d->GetLightEnable(0, &m_bLight0Enabled);
}

// Also writes FALSE, so a light that was off when saved is switched off again.
void CDeviceStateSnapshot::SetLight0Enable()
{
    if (IDirect3DDevice9* d = Device())
        d->LightEnable(0, m_bLight0Enabled);
}

void CDeviceStateSnapshot::GetViewport()
{
    if (IDirect3DDevice9* d = Device())
        d->GetViewport(&m_Viewport);
}

// A reset sets the viewport to the whole render target; this brings back a smaller one that was in
// use.
void CDeviceStateSnapshot::SetViewport()
{
    if (IDirect3DDevice9* d = Device())
        d->SetViewport(&m_Viewport);
}
