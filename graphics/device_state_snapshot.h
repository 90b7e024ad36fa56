// Copy of every settable fixed-function state of the device, so that a
// device reset (which puts every state back to its default) leaves the
// scene as it was.
#pragma once

#include "platform/d3d9/d3d9.h"

class CDeviceStateSnapshot {
public:
    static constexpr int kRenderStates = 102;
    static constexpr int kStages = 8;
    static constexpr int kStageStates = 18;
    static constexpr int kSamplers = 8;
    static constexpr int kSamplerStates = 13;
    static constexpr int kTransforms = 10;

    CDeviceStateSnapshot() = default;
    virtual ~CDeviceStateSnapshot() = default;

    // Reads all listed states from the device of g_pD3DDevice.
    void Save();
    // Writes the snapshot back to that device.
    void Restore();

    void GetRenderStates();
    void SetRenderStates();
    void GetStageStates();
    void SetStageStates();
    void GetSamplerStates();
    void SetSamplerStates();
    void GetTransforms();
    void SetTransforms();
    void GetFVF();
    void SetFVF();
    void GetLight0();  // only when light 0 is enabled
    void SetLight0();  // only when light 0 was enabled
    void GetLight0Enable();
    void SetLight0Enable();
    void GetViewport();
    void SetViewport();

    DWORD m_dwRenderStates[kRenderStates];
    DWORD m_dwStageStates[kStages][kStageStates];
    DWORD m_dwSamplerStates[kSamplers][kSamplerStates];
    D3DMATRIX m_Transforms[kTransforms];
    D3DVIEWPORT9 m_Viewport;
    BOOL m_bLight0Enabled;
    D3DLIGHT9 m_Light0;
    DWORD m_dwFVF;

    static const DWORD s_RenderStateList[kRenderStates];
    static const DWORD s_StageStateList[kStageStates];
    static const DWORD s_SamplerStateList[kSamplerStates];
    static const DWORD s_TransformList[kTransforms];

private:
    static IDirect3DDevice9* Device();
};

extern CDeviceStateSnapshot* g_pDeviceStateSnapshot;
