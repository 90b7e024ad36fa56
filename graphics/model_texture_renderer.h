// Drawing 3D models into textures: the draw-object base with its own
// depth surface, viewport, projection, light and material, and the renderer
// that draws static and skinned meshes into a caller's render target with an
// orthographic projection (one unit a pixel).
#pragma once

#include "graphics/mesh_cache.h"
#include "graphics/render_target.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"

class CSkinnedMeshInstance;

class CDrawObject3D {
public:
    CDrawObject3D() { CDrawObject3D::Init(); }
    virtual ~CDrawObject3D() { CDrawObject3D::ReleaseTargets(); }
    CDrawObject3D(const CDrawObject3D&) = delete;
    CDrawObject3D& operator=(const CDrawObject3D&) = delete;

    virtual int Render() = 0;
    // Own render texture (full mip chain, A8R8G8B8), a D16 depth surface and
    // the surfaces to put back; perspective projection.
    virtual BOOL CreateTargets(int32_t width, int32_t height);
    // Device from the wrapper, surfaces null, white directional light with
    // grey ambient, green material.
    virtual void Init();
    // Every surface released and nulled; safe to call twice.
    virtual void ReleaseTargets();

    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DTexture9* m_pRenderTexture = nullptr;
    IDirect3DSurface9* m_pDepthSurface = nullptr;
    IDirect3DSurface9* m_pRenderSurface = nullptr;
    IDirect3DSurface9* m_pSavedBackBuffer = nullptr;
    IDirect3DSurface9* m_pSavedDepthSurface = nullptr;
    D3DXMATRIX m_matProjection;
    D3DXMATRIX m_matView;
    D3DVIEWPORT9 m_Viewport{};
    D3DVIEWPORT9 m_SavedViewport{};
    D3DLIGHT9 m_Light{};
    float m_vLight[3] = {-0.5f, -0.5f, 1.0f};  // unnormalised; skinned drawing takes it as is
    D3DMATERIAL9 m_Material{};
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;

protected:
    // The back buffer and the device's depth surface, to put back later.
    BOOL SaveFrameSurfaces();
};

// Camera of a model picture: an at-point base, pitch and yaw in degrees,
// a distance and height from the base and the eye's distance.
struct ModelCameraRecord {
    float fBaseX;
    float fBaseY;
    float fBaseZ;
    float fPitch;
    float fYaw;
    float fSpare;
    float fDistance;
    float fHeight;
    float fEyeDistance;
};
static_assert(sizeof(ModelCameraRecord) == 36);

class CModelTextureRenderer : public CDrawObject3D {
public:
    CModelTextureRenderer() { CModelTextureRenderer::Init(); }
    ~CModelTextureRenderer() override { CModelTextureRenderer::Release(); }

    int Render() override { return 0; }
    // A D16 depth surface of the size and the surfaces to put back;
    // orthographic projection of the size.
    virtual BOOL Create(int32_t width, int32_t height);
    // Camera zeroed, light colours black, clear colour 0 (after the base Init).
    void Init() override;
    virtual void Release() { ReleaseTargets(); }

    void SetCamera();
    // Starts drawing into the target: depth on, blending on, back faces
    // culled, lighting off; target and depth cleared.
    void Begin(const CRenderTarget* target);
    void EnableLight(D3DCOLOR ambient);
    // Light 0 on with the renderer's light; the ambient level stays.
    void EnableLightOnly();
    void DisableLighting();
    void DrawMeshWithTexture(CMeshEntry* mesh, const D3DXMATRIX* world, IDirect3DBaseTexture9* texture);
    void DrawMesh(CMeshEntry* mesh, const D3DXMATRIX* world);
    // The mesh with one material for every subset, texture stage 1
    // modulating twice while it draws.
    void DrawMeshWithMaterial(CMeshEntry* mesh, const D3DXMATRIX* world, const D3DMATERIAL9* material);
    // time: seconds the animation moves on at this draw.
    void DrawSkinned(CSkinnedMeshInstance* instance, const D3DXMATRIX* world, double time);
    // Puts back the frame's target, depth surface and viewport; depth,
    // blending and culling off.
    void End();
    // For a target whose picture is already drawn: leaves the device's
    // target, depth surface and render states as Begin, drawing with the
    // light enabled at `ambient`, DisableLighting and End leave them,
    // without drawing (the transforms and material the next draw through
    // the renderer sets anyway).
    void LeaveAsAfterEnd(D3DCOLOR ambient);

    ModelCameraRecord m_Camera{};
    D3DXMATRIX m_matOrtho;
    D3DCOLOR m_ClearColor = 0;

private:
    void SetTransforms();
};

// A renderer of width x height for model pictures, with the one-level
// A8R8G8B8 render-target texture it draws them into and that texture's
// level-0 surface; FALSE when any of the three cannot be made (what was made
// is left in the out-parameters for the caller to release).
BOOL CreateModelPictureTarget(IDirect3DDevice9* device, int32_t width, int32_t height,
                              CModelTextureRenderer*& renderer, IDirect3DTexture9*& texture,
                              IDirect3DSurface9*& surface);
