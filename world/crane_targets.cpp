/*
 * Draws the construction cranes into small render-target textures, using one shared renderer and
 * two meshes from the mesh cache. CCraneTargets owns the renderer and the entries;
 * CreateCraneTarget hands entries out, and RemoveCraneTarget or Release frees them.
 * RenderCraneTarget composes the two rotations, draws body and arm, and remembers the angles so
 * that an unchanged crane is not drawn again. The Direct3D device and the mesh cache must exist
 * before Init.
 */
#include "world/crane_targets.h"

#include <algorithm>
#include <new>

#include "core/engine.h"
#include "graphics/d3d_device.h"
#include "graphics/mesh_cache.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/render_target.h"

const CraneModel g_CraneModels[2] = {
    {"Model\\crane\\crane", CRANE_TARGET_SIZE, CRANE_TARGET_SIZE, 3.0f},
    {"Model\\crane\\arm", CRANE_TARGET_SIZE, CRANE_TARGET_SIZE, 3.0f},
};

namespace {

constexpr D3DCOLOR kCraneAmbient = D3DCOLOR_XRGB(0xB0, 0xB0, 0xB0);

constexpr float kDegreesToRadians = D3DX_PI / 180.0f;

// Copes with a half-built entry, so CreateCraneTarget can use it when the texture or its surface
// could not be made.
void ReleaseEntry(CraneTargetEntry* entry)
{
    if (entry->surface) entry->surface->Release();
    if (entry->texture) entry->texture->Release();
    delete entry;
}

}  // namespace

CCraneTargets::CCraneTargets()
{
    D3DXMatrixIdentity(&m_matArm);
    CCraneTargets::Init();
}

CCraneTargets::~CCraneTargets() { CCraneTargets::Release(); }

// Overwrites the pointers and empties the entry list without freeing anything, so Release must
// come before a second Init. A missing model does not make it fail, since drawing skips a null
// mesh.
BOOL CCraneTargets::Init()
{
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    m_pRenderer = new (std::nothrow) CModelTextureRenderer();
    m_pBody = m_pArm = nullptr;
    LoadCraneModels(this);
    D3DXMatrixIdentity(&m_matArm);
    if (!m_pRenderer || !m_pRenderer->Create(g_CraneModels[0].width, g_CraneModels[0].height)) return FALSE;
    ModelCameraRecord& camera = m_pRenderer->m_Camera;
    camera = ModelCameraRecord{};
    camera.fPitch = -52.0f;
    camera.fEyeDistance = 50.0f;
    m_pRenderer->SetCamera();
    m_Entries.clear();
    return TRUE;
}

// Leaves null pointers and an empty list, so the destructor can run after an explicit Release.
// Entries handed out earlier are deleted here, and their holders must drop them.
void CCraneTargets::Release()
{
    delete m_pRenderer;
    m_pRenderer = nullptr;
    for (CraneTargetEntry* entry : m_Entries)
        ReleaseEntry(entry);
    m_Entries.clear();
    ReleaseCraneModels(this);
}

int LoadCraneModels(CCraneTargets* targets)
{
    targets->m_pBody = FindOrLoadMesh(g_pMeshCache, g_CraneModels[0].name, g_CraneModels[0].scale);
    // The arm is loaded only after the body, and a lone body is given back below: the two slots
    // are filled together or not at all.
    targets->m_pArm = targets->m_pBody ? FindOrLoadMesh(g_pMeshCache, g_CraneModels[1].name, g_CraneModels[1].scale)
                                       : nullptr;
    if (targets->m_pBody && targets->m_pArm) return 1;
    ReleaseCraneModels(targets);
    return 0;
}

void ReleaseCraneModels(CCraneTargets* targets)
{
    if (targets->m_pBody) ReleaseMesh(g_pMeshCache, targets->m_pBody);
    if (targets->m_pArm) ReleaseMesh(g_pMeshCache, targets->m_pArm);
    targets->m_pBody = targets->m_pArm = nullptr;
}

CraneTargetEntry* CreateCraneTarget(int index, CCraneTargets* targets)
{
    if (!targets || !targets->m_pDevice || index < 0 || index > 1) return nullptr;
    auto* entry = new (std::nothrow) CraneTargetEntry();
    if (!entry) return nullptr;
    const CraneModel& model = g_CraneModels[index];
    // Direct3D 9 keeps render targets in the default pool, which has to be released before a
    // device reset.
    if (FAILED(targets->m_pDevice->CreateTexture(UINT(model.width), UINT(model.height), 1, D3DUSAGE_RENDERTARGET,
                                                 D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &entry->texture, nullptr)) ||
        FAILED(entry->texture->GetSurfaceLevel(0, &entry->surface))) {
        ReleaseEntry(entry);
        return nullptr;
    }
    targets->m_Entries.push_back(entry);
    return entry;
}

void RemoveCraneTarget(CCraneTargets* targets, CraneTargetEntry* entry)
{
    if (!targets || !entry) return;
    // The pointer is looked up before it is used, so an entry of another owner, or one already
    // removed, is left alone.
    auto it = std::find(targets->m_Entries.begin(), targets->m_Entries.end(), entry);
    if (it == targets->m_Entries.end()) return;
    targets->m_Entries.erase(it);
    ReleaseEntry(entry);
}

IDirect3DTexture9* RenderCraneTarget(CCraneTargets* targets, CraneTargetEntry* entry, float azimuth, float elevation)
{
    if (!targets || !entry) return nullptr;
    // Without a renderer or surface nothing is drawn, and the texture is answered as it stands.
    if (!targets->m_pRenderer || !entry->surface) return entry->texture;
    // The target already holds the crane at these angles: its pixels stay,
    // and the device is left as a render leaves it.
    if (entry->rendered && entry->azimuth == azimuth && entry->elevation == elevation) {
        targets->m_pRenderer->LeaveAsAfterEnd(kCraneAmbient);
        return entry->texture;
    }
    D3DXMATRIX body, raise;
    // The azimuth goes in negated and the elevation with its own sign: an azimuth of 90 turns the
    // body by -pi/2 radians.
    D3DXMatrixRotationY(&body, -azimuth * kDegreesToRadians);
    D3DXMatrixRotationX(&raise, elevation * kDegreesToRadians);
    // D3DX multiplies for row vectors, so the arm is first raised about its own X axis and then
    // turned with the body. The other order would tilt it about a fixed axis.
    D3DXMatrixMultiply(&targets->m_matArm, &raise, &body);
    targets->m_matArm._41 = targets->m_matArm._42 = targets->m_matArm._43 = 0.0f;
    targets->m_matArm._44 = 1.0f;

    CRenderTarget surface;
    surface.m_pSurface = entry->surface;
    CModelTextureRenderer* renderer = targets->m_pRenderer;
    renderer->Begin(&surface);
    renderer->EnableLight(kCraneAmbient);
    if (targets->m_pBody) renderer->DrawMesh(targets->m_pBody, &body);
    if (targets->m_pArm) renderer->DrawMesh(targets->m_pArm, &targets->m_matArm);
    renderer->DisableLighting();
    renderer->End();
    // The surface belongs to the entry. The local wrapper borrows it and gives the pointer up
    // before it goes out of scope.
    surface.m_pSurface = nullptr;
    entry->rendered = true;
    entry->azimuth = azimuth;
    entry->elevation = elevation;
    return entry->texture;
}
