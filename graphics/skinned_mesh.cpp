#include "graphics/skinned_mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/mesh_cache.h"
#include "graphics/mesh_vertices.h"
#include "core/folders.h"
#include "platform/com_object.h"
#include "platform/system/readfile.h"

namespace {

char* CopyName(LPCSTR name)
{
    const char* s = name ? name : "";
    const size_t n = std::strlen(s);
    char* out = new (std::nothrow) char[n + 1];
    if (out)
        std::memcpy(out, s, n + 1);
    return out;
}

// Drive and directory of a path, with its trailing separator.
std::string FolderOf(const char* path)
{
    std::string s(path);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

void ScaleTranslation(D3DXMATRIX& m, float scale)
{
    m._41 *= scale;
    m._42 *= scale;
    m._43 *= scale;
}

// Multiplies the translation of every frame by `scale`, so that a model
// whose vertices were scaled keeps its shape: each frame matrix M becomes
// S^-1 * M * S for the uniform scaling S.
void ScaleFrames(D3DXFRAME* frame, float scale)
{
    for (; frame; frame = frame->pFrameSibling) {
        ScaleTranslation(frame->TransformationMatrix, scale);
        ScaleFrames(frame->pFrameFirstChild, scale);
    }
}

// The same for the translation keys of every animation set.
void ScaleAnimation(ID3DXAnimationController* controller, float scale)
{
    for (UINT s = 0; s < controller->GetNumAnimationSets(); ++s) {
        ID3DXKeyframedAnimationSet* set = nullptr;
        if (FAILED(controller->GetAnimationSet(s, &set)) || !set)
            continue;
        for (UINT a = 0; a < set->GetNumAnimations(); ++a) {
            std::vector<D3DXKEY_VECTOR3> keys(set->GetNumTranslationKeys(a));
            if (keys.empty() || FAILED(set->GetTranslationKeys(a, keys.data())))
                continue;
            for (UINT k = 0; k < keys.size(); ++k) {
                keys[k].Value *= scale;
                set->SetTranslationKey(a, k, &keys[k]);
            }
        }
        set->Release();
    }
}

}  // namespace

HRESULT LoadModelContainerHierarchy(const char* path, DWORD options, IDirect3DDevice9* device,
                                    ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userDataLoader,
                                    D3DXFRAME** frameHierarchy, ID3DXAnimationController** animController)
{
    if (!path)
        return D3DERR_INVALIDCALL;
    std::vector<BYTE> text;
    HRESULT hr = ReadModelFile(path, text);
    if (FAILED(hr))
        return hr;
    return D3DXLoadMeshHierarchyFromXInMemory(text.data(), static_cast<DWORD>(text.size()), options, device, alloc,
                                              userDataLoader, frameHierarchy, animController);
}

// ---------------------------------------------------------------------------
// Allocator

HRESULT CAllocateHierarchy::CreateFrame(LPCSTR name, D3DXFRAME** newFrame)
{
    if (!newFrame)
        return D3DERR_INVALIDCALL;
    *newFrame = nullptr;
    auto* frame = new (std::nothrow) SkinnedFrame;
    if (!frame)
        return E_OUTOFMEMORY;
    frame->Name = CopyName(name);
    if (!frame->Name) {
        delete frame;
        return E_OUTOFMEMORY;
    }
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    D3DXMatrixIdentity(&frame->CombinedTransformationMatrix);
    frame->pMeshContainer = nullptr;
    frame->pFrameSibling = nullptr;
    frame->pFrameFirstChild = nullptr;
    *newFrame = frame;
    return D3D_OK;
}

HRESULT CAllocateHierarchy::CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData,
                                                const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                                DWORD numMaterials, const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                                D3DXMESHCONTAINER** newMeshContainer)
{
    if (!newMeshContainer || !meshData)
        return D3DERR_INVALIDCALL;
    *newMeshContainer = nullptr;
    if (meshData->Type != D3DXMESHTYPE_MESH || !meshData->pMesh || meshData->pMesh->GetFVF() == 0)
        return E_FAIL;
    ID3DXMesh* mesh = meshData->pMesh;
    CSkinnedMeshInstance* owner = m_pOwner;
    const float scale = owner ? owner->m_fScale : 1.0f;

    if (scale != 1.0f && FAILED(ScaleMeshPositions(mesh, scale)))
        return E_FAIL;

    auto* c = new (std::nothrow) SkinnedMeshContainer;
    if (!c)
        return E_OUTOFMEMORY;
    std::memset(static_cast<void*>(c), 0, sizeof(*c));
    auto fail = [&](HRESULT hr) {
        DestroyMeshContainer(c);
        return hr;
    };
    c->Name = CopyName(name);
    if (!c->Name)
        return fail(E_OUTOFMEMORY);
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    IDirect3DDevice9* device = nullptr;
    mesh->GetDevice(&device);
    if (!(mesh->GetFVF() & D3DFVF_NORMAL)) {
        ID3DXMesh* withNormals = nullptr;
        HRESULT hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_NORMAL, device, &withNormals);
        if (device)
            device->Release();
        if (FAILED(hr))
            return fail(hr);
        c->MeshData.pMesh = withNormals;
        D3DXComputeNormals(withNormals, nullptr);
        if (skinInfo)
            skinInfo->SetFVF(withNormals->GetFVF());
    } else {
        if (device)
            device->Release();
        c->MeshData.pMesh = mesh;
        mesh->AddRef();
    }

    const DWORD faces = c->MeshData.pMesh->GetNumFaces();
    c->NumMaterials = std::max<DWORD>(1, numMaterials);
    c->pMaterials = new (std::nothrow) D3DXMATERIAL[c->NumMaterials];
    c->ppTextures = new (std::nothrow) CTextureEntry*[c->NumMaterials]();
    c->pAdjacency = new (std::nothrow) DWORD[static_cast<size_t>(faces) * 3];
    if (!c->pMaterials || !c->ppTextures || !c->pAdjacency)
        return fail(E_OUTOFMEMORY);
    if (numMaterials > 0 && materials) {
        std::memcpy(c->pMaterials, materials, sizeof(D3DXMATERIAL) * numMaterials);
        for (DWORD i = 0; i < numMaterials; ++i) {
            if (c->pMaterials[i].pTextureFilename && c->pMaterials[i].pTextureFilename[0] && g_pTextureCache) {
                const std::string file = (owner ? owner->m_strTextureFolder : std::string()) +
                                         c->pMaterials[i].pTextureFilename;
                c->ppTextures[i] = g_pTextureCache->FindOrLoad(file.c_str(), 0);
            }
            c->pMaterials[i].pTextureFilename = nullptr;
        }
    } else {
        std::memset(&c->pMaterials[0], 0, sizeof(D3DXMATERIAL));
        c->pMaterials[0].MatD3D.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
        c->pMaterials[0].MatD3D.Specular = c->pMaterials[0].MatD3D.Diffuse;
    }
    if (adjacency)
        std::memcpy(c->pAdjacency, adjacency, sizeof(DWORD) * faces * 3);
    else
        std::fill(c->pAdjacency, c->pAdjacency + static_cast<size_t>(faces) * 3, UNUSED32);

    if (skinInfo) {
        c->pSkinInfo = skinInfo;
        skinInfo->AddRef();
        c->pOrigMesh = c->MeshData.pMesh;
        c->pOrigMesh->AddRef();
        const DWORD bones = skinInfo->GetNumBones();
        c->pBoneOffsetMatrices = new (std::nothrow) D3DXMATRIX[bones ? bones : 1];
        if (!c->pBoneOffsetMatrices)
            return fail(E_OUTOFMEMORY);
        for (DWORD b = 0; b < bones; ++b) {
            c->pBoneOffsetMatrices[b] = *skinInfo->GetBoneOffsetMatrix(b);
            // Bone space keeps the scale of the vertices it is applied to.
            ScaleTranslation(c->pBoneOffsetMatrices[b], scale);
        }
        if (owner) {
            HRESULT hr = owner->GenerateSkinnedMesh(c);
            if (FAILED(hr))
                return fail(hr);
        }
    }
    *newMeshContainer = c;
    return D3D_OK;
}

HRESULT CAllocateHierarchy::DestroyFrame(D3DXFRAME* frame)
{
    if (!frame)
        return D3D_OK;
    auto* f = static_cast<SkinnedFrame*>(frame);
    delete[] f->Name;
    delete f;
    return D3D_OK;
}

HRESULT CAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* container)
{
    if (!container)
        return D3D_OK;
    auto* c = static_cast<SkinnedMeshContainer*>(container);
    delete[] c->Name;
    delete[] c->pAdjacency;
    delete[] c->pMaterials;
    delete[] c->pBoneOffsetMatrices;
    if (c->ppTextures) {
        for (DWORD i = 0; i < c->NumMaterials; ++i)
            if (c->ppTextures[i])
                ReleaseTexture(g_pTextureCache, c->ppTextures[i]);
        delete[] c->ppTextures;
    }
    delete[] c->ppBoneMatrixPtrs;
    delete[] c->pAttributeTable;
    if (c->pBoneCombinationBuf)
        c->pBoneCombinationBuf->Release();
    if (c->MeshData.pMesh)
        c->MeshData.pMesh->Release();
    if (c->pSkinInfo)
        c->pSkinInfo->Release();
    if (c->pOrigMesh)
        c->pOrigMesh->Release();
    delete c;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Instance

CSkinnedMeshInstance::CSkinnedMeshInstance(IDirect3DDevice9* device) : m_pDevice(device), m_Alloc(this)
{
    D3DXMatrixIdentity(&m_matView);
}

CSkinnedMeshInstance::~CSkinnedMeshInstance() { Release(); }

void CSkinnedMeshInstance::Release()
{
    if (m_pFrameRoot)
        D3DXFrameDestroy(m_pFrameRoot, &m_Alloc);
    m_pFrameRoot = nullptr;
    SafeRelease(m_pAnimController);
    SafeRelease(m_pEffect);
    for (IUnknown*& vs : m_pVertexShaders)
        SafeRelease(vs);
}

HRESULT CSkinnedMeshInstance::Load(const char* baseName, float scale)
{
    if (!baseName)
        return D3DERR_INVALIDCALL;
    for (const char* ext : {"ksx", "x"}) {
        const std::string file = std::string(baseName) + "." + ext;
        if (FileExists(file.c_str()))
            return LoadFile(file.c_str(), scale);
    }
    return D3DERR_INVALIDCALL;
}

HRESULT CSkinnedMeshInstance::LoadFile(const char* path, float scale)
{
    if (!path || !m_pDevice)
        return D3DERR_INVALIDCALL;
    Release();
    HRESULT hr = m_pDevice->GetDeviceCaps(&m_Caps);
    if (FAILED(hr))
        return hr;
    m_fScale = scale;
    m_strTextureFolder = FolderOf(path);

    hr = LoadModelContainerHierarchy(path, D3DXMESH_MANAGED, m_pDevice, &m_Alloc, nullptr, &m_pFrameRoot,
                                     &m_pAnimController);
    if (FAILED(hr))
        return hr;
    if (m_fScale != 1.0f) {
        ScaleFrames(m_pFrameRoot, m_fScale);
        if (m_pAnimController) {
            ScaleAnimation(m_pAnimController, m_fScale);
            D3DXFrameRegisterNamedMatrices(m_pFrameRoot, m_pAnimController);
        }
    }
    hr = SetupBoneMatrixPointers(m_pFrameRoot);
    if (FAILED(hr))
        return hr;
    hr = D3DXFrameCalculateBoundingSphere(m_pFrameRoot, &m_vObjectCenter, &m_fObjectRadius);
    if (FAILED(hr))
        return hr;

    std::vector<uint8_t> effect;
    switch (ReadWholeFile(SKINMESH_EFFECT_FILE, effect)) {
    case ReadFileResult::Ok: break;
    case ReadFileResult::TooLarge: return E_OUTOFMEMORY;
    default: return D3DERR_INVALIDCALL;
    }
    hr = D3DXCreateEffect(m_pDevice, effect.data(), static_cast<UINT>(effect.size()), nullptr, nullptr, 0, nullptr,
                          &m_pEffect, nullptr);
    if (SUCCEEDED(hr))
        m_pEffect->OnResetDevice();
    return hr;
}

HRESULT CSkinnedMeshInstance::SetupBoneMatrixPointers(D3DXFRAME* frame)
{
    for (; frame; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* mc = frame->pMeshContainer; mc; mc = mc->pNextMeshContainer) {
            auto* c = static_cast<SkinnedMeshContainer*>(mc);
            if (!c->pSkinInfo)
                continue;
            const DWORD bones = c->pSkinInfo->GetNumBones();
            delete[] c->ppBoneMatrixPtrs;
            c->ppBoneMatrixPtrs = new (std::nothrow) D3DXMATRIX*[bones ? bones : 1];
            if (!c->ppBoneMatrixPtrs)
                return E_OUTOFMEMORY;
            for (DWORD b = 0; b < bones; ++b) {
                auto* bone = static_cast<SkinnedFrame*>(D3DXFrameFind(m_pFrameRoot, c->pSkinInfo->GetBoneName(b)));
                if (!bone)
                    return E_FAIL;
                c->ppBoneMatrixPtrs[b] = &bone->CombinedTransformationMatrix;
            }
        }
        HRESULT hr = SetupBoneMatrixPointers(frame->pFrameFirstChild);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

HRESULT CSkinnedMeshInstance::GenerateSkinnedMesh(SkinnedMeshContainer* c)
{
    if (!c || !c->pSkinInfo || !c->pOrigMesh)
        return D3DERR_INVALIDCALL;
    SafeRelease(c->MeshData.pMesh);
    SafeRelease(c->pBoneCombinationBuf);
    delete[] c->pAttributeTable;
    c->pAttributeTable = nullptr;
    c->NumAttributeGroups = 0;
    c->UseSoftwareVP = 0;

    if (m_iSkinningMethod == SKINNING_NONINDEXED) {
        HRESULT hr = c->pSkinInfo->ConvertToBlendedMesh(
            c->pOrigMesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, c->pAdjacency, nullptr, nullptr, nullptr,
            &c->NumInfl, &c->NumAttributeGroups, &c->pBoneCombinationBuf, &c->MeshData.pMesh);
        if (FAILED(hr))
            return hr;
        const auto* combos = static_cast<const D3DXBONECOMBINATION*>(c->pBoneCombinationBuf->GetBufferPointer());
        c->iAttributeSW = c->NumAttributeGroups;
        for (DWORD g = 0; g < c->NumAttributeGroups; ++g) {
            DWORD used = 0;
            for (DWORD k = 0; k < c->NumInfl; ++k)
                if (combos[g].BoneId[k] != UNUSED32)
                    ++used;
            if (used > m_Caps.MaxVertexBlendMatrices) {
                c->iAttributeSW = g;
                break;
            }
        }
        if (c->iAttributeSW < c->NumAttributeGroups) {
            ID3DXMesh* clone = nullptr;
            hr = c->MeshData.pMesh->CloneMeshFVF(c->MeshData.pMesh->GetOptions() | D3DXMESH_SOFTWAREPROCESSING,
                                                 c->MeshData.pMesh->GetFVF(), m_pDevice, &clone);
            if (FAILED(hr))
                return hr;
            c->MeshData.pMesh->Release();
            c->MeshData.pMesh = clone;
            c->UseSoftwareVP = 1;
        }
        return D3D_OK;
    }
    if (m_iSkinningMethod == SKINNING_SOFTWARE || m_iSkinningMethod == SKINNING_INDEXED ||
        m_iSkinningMethod == SKINNING_INDEXED_HLSL) {
        // The Direct3D stand-in has neither indexed vertex blending nor
        // shaders, so the indexed roads skin on the CPU as the software road
        // does; the palette size is still the one each road would use.
        const DWORD bones = c->pSkinInfo->GetNumBones();
        if (m_iSkinningMethod == SKINNING_INDEXED) {
            DWORD influences = 0;
            c->pSkinInfo->GetMaxVertexInfluences(&influences);
            influences = std::min<DWORD>(influences, 12);
            if (m_Caps.MaxVertexBlendMatrixIndex + 1 >= influences)
                c->NumPaletteEntries = std::min<DWORD>((m_Caps.MaxVertexBlendMatrixIndex + 1) / 2, bones);
            else
                c->NumPaletteEntries = std::min<DWORD>(256, bones);
        } else if (m_iSkinningMethod == SKINNING_INDEXED_HLSL) {
            c->NumPaletteEntries = std::min<DWORD>(26, bones);
        } else {
            c->NumPaletteEntries = bones;
        }
        HRESULT hr = c->pOrigMesh->CloneMeshFVF(D3DXMESH_MANAGED, c->pOrigMesh->GetFVF(), m_pDevice,
                                                &c->MeshData.pMesh);
        if (FAILED(hr))
            return hr;
        DWORD groups = 0;
        c->MeshData.pMesh->GetAttributeTable(nullptr, &groups);
        if (groups == 0) {
            // Faces sorted by attribute; the vertices keep their order, which
            // the skinning of every draw relies on.
            hr = c->MeshData.pMesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr);
            if (FAILED(hr))
                return hr;
            c->MeshData.pMesh->GetAttributeTable(nullptr, &groups);
        }
        c->pAttributeTable = new (std::nothrow) D3DXATTRIBUTERANGE[groups ? groups : 1];
        if (!c->pAttributeTable)
            return E_OUTOFMEMORY;
        c->MeshData.pMesh->GetAttributeTable(c->pAttributeTable, &groups);
        c->NumAttributeGroups = groups;
        if (m_BoneMatrices.size() < bones) {
            m_BoneMatrices.resize(bones);
            m_uBoneMatrixCount = bones;
        }
        return D3D_OK;
    }
    return E_FAIL;
}

HRESULT CSkinnedMeshInstance::RegenerateAll(D3DXFRAME* frame)
{
    for (; frame; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* mc = frame->pMeshContainer; mc; mc = mc->pNextMeshContainer) {
            auto* c = static_cast<SkinnedMeshContainer*>(mc);
            if (c->pSkinInfo) {
                HRESULT hr = GenerateSkinnedMesh(c);
                if (FAILED(hr))
                    return hr;
            }
        }
        HRESULT hr = RegenerateAll(frame->pFrameFirstChild);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

HRESULT CSkinnedMeshInstance::SetSkinningMethod(int32_t method)
{
    if (method != SKINNING_NONINDEXED && method != SKINNING_INDEXED && method != SKINNING_SOFTWARE &&
        method != SKINNING_INDEXED_HLSL)
        return E_FAIL;
    if (method == m_iSkinningMethod)
        return D3D_OK;
    m_iSkinningMethod = method;
    return RegenerateAll(m_pFrameRoot);
}

void CSkinnedMeshInstance::Draw(const D3DXMATRIX* view, const D3DXMATRIX* world, double time,
                                const D3DXMATRIX* viewProj, const D3DXVECTOR4* lightVector)
{
    if (!m_pDevice || !m_pFrameRoot || !view || !world || !viewProj || !lightVector)
        return;
    m_matView = *view;
    if (m_pEffect) {
        m_pEffect->SetVector("lhtDir", lightVector);
        m_pEffect->SetMatrix("mViewProj", viewProj);
    }
    const float light[4] = {lightVector->x, lightVector->y, lightVector->z, lightVector->w};
    m_pDevice->SetVertexShaderConstantF(1, light, 1);
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, viewProj);
    m_pDevice->SetVertexShaderConstantF(2, &transposed.m[0][0], 4);

    if (m_pAnimController)
        m_pAnimController->AdvanceTime(time, nullptr);
    UpdateFrameMatrices(m_pFrameRoot, world);
    DrawFrame(m_pFrameRoot);
}

void CSkinnedMeshInstance::UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent)
{
    for (; frame; frame = frame->pFrameSibling) {
        auto* f = static_cast<SkinnedFrame*>(frame);
        D3DXMatrixMultiply(&f->CombinedTransformationMatrix, &f->TransformationMatrix, parent);
        UpdateFrameMatrices(f->pFrameFirstChild, &f->CombinedTransformationMatrix);
    }
}

void CSkinnedMeshInstance::DrawFrame(D3DXFRAME* frame)
{
    for (; frame; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* mc = frame->pMeshContainer; mc; mc = mc->pNextMeshContainer)
            DrawMeshContainer(static_cast<SkinnedMeshContainer*>(mc), static_cast<SkinnedFrame*>(frame));
        DrawFrame(frame->pFrameFirstChild);
    }
}

void CSkinnedMeshInstance::DrawMeshContainer(SkinnedMeshContainer* c, SkinnedFrame* frame)
{
    IDirect3DDevice9* dev = m_pDevice;
    ID3DXMesh* mesh = c->MeshData.pMesh;
    if (!mesh)
        return;
    auto texture = [&](DWORD attrib) -> IDirect3DBaseTexture9* {
        return attrib < c->NumMaterials && c->ppTextures[attrib] ? c->ppTextures[attrib]->m_pTexture : nullptr;
    };
    auto material = [&](DWORD attrib) {
        if (attrib < c->NumMaterials)
            dev->SetMaterial(&c->pMaterials[attrib].MatD3D);
    };

    if (!c->pSkinInfo) {
        dev->SetTransform(D3DTS_WORLD, &frame->CombinedTransformationMatrix);
        for (DWORD i = 0; i < c->NumMaterials; ++i) {
            material(i);
            dev->SetTexture(0, texture(i));
            mesh->DrawSubset(i);
        }
        return;
    }

    if (m_iSkinningMethod == SKINNING_NONINDEXED) {
        if (!c->pBoneCombinationBuf || !c->ppBoneMatrixPtrs)
            return;
        const auto* combos = static_cast<const D3DXBONECOMBINATION*>(c->pBoneCombinationBuf->GetBufferPointer());
        const DWORD bones = c->pSkinInfo->GetNumBones();
        auto drawGroups = [&](DWORD first, bool software) {
            DWORD lastAttrib = UNUSED32;
            for (DWORD g = first; g < c->NumAttributeGroups; ++g) {
                DWORD n = 0;
                for (DWORD k = 0; k < c->NumInfl; ++k)
                    if (combos[g].BoneId[k] != UNUSED32)
                        n = k;
                const bool fits = n + 1 <= m_Caps.MaxVertexBlendMatrices;
                if (fits == software)
                    continue;
                for (DWORD k = 0; k < c->NumInfl; ++k) {
                    const DWORD b = combos[g].BoneId[k];
                    if (b == UNUSED32 || b >= bones)
                        continue;
                    D3DXMATRIX m;
                    D3DXMatrixMultiply(&m, &c->pBoneOffsetMatrices[b], c->ppBoneMatrixPtrs[b]);
                    dev->SetTransform(D3DTS_WORLDMATRIX(k), &m);
                }
                dev->SetRenderState(D3DRS_VERTEXBLEND, n);
                if (lastAttrib == UNUSED32 || combos[g].AttribId != lastAttrib) {
                    material(combos[g].AttribId);
                    dev->SetTexture(0, texture(combos[g].AttribId));
                    lastAttrib = combos[g].AttribId;
                }
                mesh->DrawSubset(g);
            }
        };
        drawGroups(0, false);
        if (c->iAttributeSW < c->NumAttributeGroups) {
            dev->SetSoftwareVertexProcessing(TRUE);
            drawGroups(c->iAttributeSW, true);
            dev->SetSoftwareVertexProcessing(FALSE);
        }
        dev->SetRenderState(D3DRS_VERTEXBLEND, 0);
        return;
    }

    // CPU skinning into the drawable copy, then plain subsets.
    if (!c->ppBoneMatrixPtrs || !c->pOrigMesh)
        return;
    const DWORD bones = c->pSkinInfo->GetNumBones();
    if (m_BoneMatrices.size() < bones)
        return;
    for (DWORD b = 0; b < bones; ++b)
        D3DXMatrixMultiply(&m_BoneMatrices[b], &c->pBoneOffsetMatrices[b], c->ppBoneMatrixPtrs[b]);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    dev->SetTransform(D3DTS_WORLD, &identity);
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    if (FAILED(c->pOrigMesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&src))))
        return;
    if (FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&dst)))) {
        c->pOrigMesh->UnlockVertexBuffer();
        return;
    }
    c->pSkinInfo->UpdateSkinnedMesh(m_BoneMatrices.data(), nullptr, src, dst);
    mesh->UnlockVertexBuffer();
    c->pOrigMesh->UnlockVertexBuffer();
    for (DWORD i = 0; i < c->NumAttributeGroups; ++i) {
        const DWORD attrib = c->pAttributeTable[i].AttribId;
        material(attrib);
        dev->SetTexture(0, texture(attrib));
        mesh->DrawSubset(attrib);
    }
}
