/*
 * Renders 3D models into textures on the device taken from the global wrapper. Creation makes a
 * depth surface and keeps references to the frame's back buffer and depth surface; the base class
 * also makes a texture of its own with a perspective projection, while the renderer draws
 * orthographically into a target its caller supplies. A picture runs as SetCamera, Begin, optional
 * lighting, draws, End: SetCamera only computes the view matrix, and each draw sends view and
 * projection to the device again. Begin saves the viewport that End puts back, so the two belong
 * together.
 */
#include "graphics/model_texture_renderer.h"

#include <cmath>
#include <new>

#include "graphics/d3d_device.h"
#include "platform/com_object.h"
#include "graphics/skinned_mesh.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// ---------------------------------------------------------------------------
// Base

void CDrawObject3D::Init()
{
    // The surface pointers are overwritten, not released, so this may run only while the object
    // holds no surfaces.
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    m_pRenderTexture = nullptr;
    m_pDepthSurface = nullptr;
    m_pRenderSurface = nullptr;
    m_pSavedBackBuffer = nullptr;
    m_pSavedDepthSurface = nullptr;
    D3DXMatrixIdentity(&m_matProjection);
    D3DXMatrixIdentity(&m_matView);
    m_Light = D3DLIGHT9{};
    m_Light.Type = D3DLIGHT_DIRECTIONAL;
    m_Light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Light.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
    m_Light.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    // The fixed-function light gets a unit vector: the default (-0.5, -0.5, 1) has length 1.22 and
    // becomes about (-0.41, -0.41, 0.82). A later change to m_vLight reaches skinned drawing but
    // not m_Light.
    D3DXVECTOR3 dir(m_vLight[0], m_vLight[1], m_vLight[2]);
    D3DXVec3Normalize(&dir, &dir);
    m_Light.Direction = dir;
    m_Material = D3DMATERIAL9{};
    m_Material.Diffuse = {0.5f, 1.0f, 0.5f, 1.0f};
    m_Material.Ambient = {0.2f, 0.5f, 0.2f, 1.0f};
}

// Both getters add a reference and overwrite the members, so callers release the old ones first.
BOOL CDrawObject3D::SaveFrameSurfaces()
{
    if (FAILED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_pSavedBackBuffer)))
        return FALSE;
    // A device without a depth surface has none to put back.
    if (FAILED(m_pDevice->GetDepthStencilSurface(&m_pSavedDepthSurface)))
        m_pSavedDepthSurface = nullptr;
    return TRUE;
}

BOOL CDrawObject3D::CreateTargets(int32_t width, int32_t height)
{
    // The old surfaces go before the arguments are checked, so a failed call leaves the object
    // without targets. Size, viewport and projection change only once every surface exists.
    ReleaseTargets();
    if (!m_pDevice || width < 1 || height < 1)
        return FALSE;
    if (FAILED(m_pDevice->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 0, D3DUSAGE_RENDERTARGET,
                                        D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_pRenderTexture, nullptr)))
        return FALSE;
    if (FAILED(m_pDevice->CreateDepthStencilSurface(static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_D16,
                                                    D3DMULTISAMPLE_NONE, 0, TRUE, &m_pDepthSurface, nullptr))) {
        ReleaseTargets();
        return FALSE;
    }
    if (FAILED(m_pRenderTexture->GetSurfaceLevel(0, &m_pRenderSurface)) || !SaveFrameSurfaces()) {
        ReleaseTargets();
        return FALSE;
    }
    m_iWidth = width;
    m_iHeight = height;
    m_Viewport = {0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    // The vertical field of view is 45 degrees; 256 x 128 gives an aspect of 2. Anything nearer
    // than 1 or farther than 1000 units is clipped.
    D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 4.0f,
                               static_cast<float>(width) / static_cast<float>(height), 1.0f, 1000.0f);
    return TRUE;
}

void CDrawObject3D::ReleaseTargets()
{
    SafeRelease(m_pRenderSurface);
    SafeRelease(m_pSavedBackBuffer);
    SafeRelease(m_pRenderTexture);
    SafeRelease(m_pDepthSurface);
    SafeRelease(m_pSavedDepthSurface);
}

// ---------------------------------------------------------------------------
// Renderer

void CModelTextureRenderer::Init()
{
    // With a zeroed camera the eye and the look-at point coincide and give no view direction, so
    // m_Camera has to be filled before SetCamera.
    m_Camera = ModelCameraRecord{};
    m_Light.Diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    m_Light.Ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    m_ClearColor = 0;
    D3DXMatrixIdentity(&m_matOrtho);
}

BOOL CModelTextureRenderer::Create(int32_t width, int32_t height)
{
    SafeRelease(m_pSavedBackBuffer);
    SafeRelease(m_pDepthSurface);
    SafeRelease(m_pSavedDepthSurface);
    if (!m_pDevice || width < 1 || height < 1)
        return FALSE;
    // Direct3D 9 needs a depth surface at least as large as the render target, so width and height
    // must cover every target later passed to Begin.
    if (FAILED(m_pDevice->CreateDepthStencilSurface(static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_D16,
                                                    D3DMULTISAMPLE_NONE, 0, TRUE, &m_pDepthSurface, nullptr)))
        return FALSE;
    if (!SaveFrameSurfaces()) {
        SafeRelease(m_pDepthSurface);
        return FALSE;
    }
    m_iWidth = width;
    m_iHeight = height;
    m_Viewport = {0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    // A width of 256 shows x from -128 to 128 around the view axis. The eye distance does not
    // change the size of the picture, only what falls between the clip planes at 1 and 1000.
    D3DXMatrixOrthoLH(&m_matOrtho, static_cast<float>(width), static_cast<float>(height), 1.0f, 1000.0f);
    return TRUE;
}

void CModelTextureRenderer::SetCamera()
{
    const ModelCameraRecord& c = m_Camera;
    const float yaw = c.fYaw * kDegreesToRadians;
    const float pitch = c.fPitch * kDegreesToRadians;
    // The look-at point circles the base with the yaw: at 0 degrees it lies fDistance along +x, at
    // 90 degrees fDistance along -z.
    const D3DXVECTOR3 at(c.fBaseX + std::cos(yaw) * c.fDistance, c.fBaseY + c.fHeight,
                         c.fBaseZ - std::sin(yaw) * c.fDistance);
    D3DXMATRIX rx, ry, r;
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    // D3DX multiplies row vectors, so this order applies pitch first, then yaw.
    D3DXMatrixMultiply(&r, &rx, &ry);
    const D3DXVECTOR3 back(0.0f, 0.0f, c.fEyeDistance);
    D3DXVECTOR3 d;
    D3DXVec3TransformCoord(&d, &back, &r);
    // With the look-at point at the origin, yaw 0, pitch -30 and eye distance 100, d is (0, 50,
    // 86.6) and the eye lands at (0, 50, -86.6): a negative pitch looks down on the model.
    const D3DXVECTOR3 eye(at.x + d.x, at.y + d.y, -(at.z + d.z));
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
}

void CModelTextureRenderer::Begin(const CRenderTarget* target)
{
    if (!m_pDevice)
        return;
    IDirect3DDevice9* dev = m_pDevice;
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->LightEnable(0, FALSE);
    // Must come before SetRenderTarget, which resets the viewport to the whole new target.
    dev->GetViewport(&m_SavedViewport);
    dev->SetViewport(&m_Viewport);
    dev->SetRenderTarget(0, target ? target->m_pSurface : nullptr);
    dev->SetDepthStencilSurface(m_pDepthSurface);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, m_ClearColor, 1.0f, 0);
}

// Belongs after Begin, which switches lighting off and sets its own ambient level.
void CModelTextureRenderer::EnableLight(D3DCOLOR ambient)
{
    if (!m_pDevice)
        return;
    m_pDevice->SetLight(0, &m_Light);
    m_pDevice->SetRenderState(D3DRS_AMBIENT, ambient);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_pDevice->LightEnable(0, TRUE);
}

void CModelTextureRenderer::EnableLightOnly()
{
    if (!m_pDevice)
        return;
    m_pDevice->SetLight(0, &m_Light);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_pDevice->LightEnable(0, TRUE);
}

void CModelTextureRenderer::DisableLighting()
{
    if (!m_pDevice)
        return;
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->LightEnable(0, FALSE);
}

// Does not check the device; the draw methods do so before calling.
void CModelTextureRenderer::SetTransforms()
{
    m_pDevice->SetTransform(D3DTS_PROJECTION, &m_matOrtho);
    m_pDevice->SetTransform(D3DTS_VIEW, &m_matView);
}

void CModelTextureRenderer::DrawMeshWithTexture(CMeshEntry* mesh, const D3DXMATRIX* world,
                                                IDirect3DBaseTexture9* texture)
{
    if (!m_pDevice || !mesh || !world)
        return;
    SetTransforms();
    mesh->DrawWithTexture(world, texture);
}

void CModelTextureRenderer::DrawMesh(CMeshEntry* mesh, const D3DXMATRIX* world)
{
    if (!m_pDevice || !mesh || !world)
        return;
    SetTransforms();
    mesh->Draw(world);
}

void CModelTextureRenderer::DrawMeshWithMaterial(CMeshEntry* mesh, const D3DXMATRIX* world,
                                                 const D3DMATERIAL9* material)
{
    if (!m_pDevice || !mesh || !world)
        return;
    SetTransforms();
    // Doubling the product lets an input of 0.5 leave the other unchanged: 0.5 x 0.8 x 2 = 0.8.
    // The stage is disabled afterwards so that later draws do not inherit it.
    m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    mesh->DrawWithMaterial(world, material);
    m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

void CModelTextureRenderer::DrawSkinned(CSkinnedMeshInstance* instance, const D3DXMATRIX* world, double time)
{
    if (!m_pDevice || !instance || !world)
        return;
    SetTransforms();
    D3DXMATRIX viewProj;
    D3DXMatrixMultiply(&viewProj, &m_matView, &m_matOrtho);
    // A w of 0 marks a direction, which translation does not move.
    const D3DXVECTOR4 light(m_vLight[0], m_vLight[1], m_vLight[2], 0.0f);
    instance->Draw(&m_matView, world, time, &viewProj, &light);
}

void CModelTextureRenderer::LeaveAsAfterEnd(D3DCOLOR ambient)
{
    if (!m_pDevice)
        return;
    // DisableLighting turns the light off again, but the ambient level and the light 0 data stay
    // on the device.
    EnableLight(ambient);
    DisableLighting();
    m_pDevice->SetTexture(0, nullptr);
    End();
}

void CModelTextureRenderer::End()
{
    if (!m_pDevice)
        return;
    IDirect3DDevice9* dev = m_pDevice;
    // The target goes first because setting it resets the viewport. The surfaces are those saved
    // at creation, not those bound when Begin ran; a null depth surface leaves the device without
    // one. The render states below get fixed values, not their earlier ones.
    dev->SetRenderTarget(0, m_pSavedBackBuffer);
    dev->SetDepthStencilSurface(m_pSavedDepthSurface);
    dev->SetViewport(&m_SavedViewport);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

BOOL CreateModelPictureTarget(IDirect3DDevice9* device, int32_t width, int32_t height,
                              CModelTextureRenderer*& renderer, IDirect3DTexture9*& texture,
                              IDirect3DSurface9*& surface)
{
    // The chain stops at the first failure and leaves the later out-parameters untouched, so
    // callers set them to null beforehand. The renderer takes its device from the wrapper, so
    // `device` has to be that same one.
    renderer = new (std::nothrow) CModelTextureRenderer();
    return renderer && renderer->Create(width, height) &&
           SUCCEEDED(device->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                           D3DPOOL_DEFAULT, &texture, nullptr)) &&
           SUCCEEDED(texture->GetSurfaceLevel(0, &surface));
}
