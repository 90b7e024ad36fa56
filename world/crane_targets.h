// The crane targets: the construction cranes of the environment layer drawn
// into small textures. Each crane record owns one 64 x 64 render target; the
// crane is two meshes, the body "Model\crane\crane" turned by the slewing
// azimuth, and the arm "Model\crane\arm" turned by azimuth and elevation.
// Made by world creation and released with the world; drawing happens on the
// main thread inside the map view's frame.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"

class CMeshEntry;
class CModelTextureRenderer;

constexpr int CRANE_TARGET_SIZE = 64;

// One target: the render-target texture and its level-0 surface.
struct CraneTargetEntry {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // The angles the target holds the crane at (valid once rendered): a
    // render at the same angles would give the same pixels.
    bool rendered = false;
    float azimuth = 0.0f, elevation = 0.0f;
};

struct CraneModel {
    const char* name;
    int width, height;
    float scale;
};
// Body, then arm; every target has the size of the first row.
extern const CraneModel g_CraneModels[2];

class CCraneTargets {
public:
    CCraneTargets();
    virtual ~CCraneTargets();
    CCraneTargets(const CCraneTargets&) = delete;
    CCraneTargets& operator=(const CCraneTargets&) = delete;

    // Device, renderer, meshes, identity arm matrix, the 64 x 64 renderer
    // and its camera; non-zero on success.
    virtual BOOL Init();
    // Renderer, entries and meshes released.
    virtual void Release();

    IDirect3DDevice9* m_pDevice = nullptr;
    D3DXMATRIX m_matArm;
    CModelTextureRenderer* m_pRenderer = nullptr;
    std::vector<CraneTargetEntry*> m_Entries;
    CMeshEntry* m_pBody = nullptr;
    CMeshEntry* m_pArm = nullptr;
};

// Loads both meshes through the mesh cache; 0 (both slots empty) when one
// does not load.
int LoadCraneModels(CCraneTargets* targets);
// Releases the two meshes alone.
void ReleaseCraneModels(CCraneTargets* targets);
// A new target of the size of model row `index`; null when it cannot be made.
CraneTargetEntry* CreateCraneTarget(int index, CCraneTargets* targets);
// Releases and removes `entry` when it belongs to `targets`.
void RemoveCraneTarget(CCraneTargets* targets, CraneTargetEntry* entry);
// Draws the crane with the two angles (degrees) into the entry's target and
// answers its texture; null for a null entry.
IDirect3DTexture9* RenderCraneTarget(CCraneTargets* targets, CraneTargetEntry* entry, float azimuth,
                                     float elevation);
