// Bone-animated models: a frame hierarchy with its animation controller,
// loaded from a model file (scrambled container or X file), its skinned
// mesh containers prepared for vertex blending, drawn for a time step.
#pragma once

#include <string>
#include <vector>

#include "graphics/texture_cache.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9anim.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/wintypes.h"

struct ID3DXAllocateHierarchy;

// The frame hierarchy of a model file (container first, see
// ReadModelFile) through the allocator.
HRESULT LoadModelContainerHierarchy(const char* path, DWORD options, IDirect3DDevice9* device,
                                    ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userDataLoader,
                                    D3DXFRAME** frameHierarchy, ID3DXAnimationController** animController);

// The effect description every skinned model loads.
constexpr const char* SKINMESH_EFFECT_FILE = "Data\\skinmesh.bin";

// Skinning roads.
enum : int32_t {
    SKINNING_NONINDEXED = 0,  // fixed-function vertex blending (the one used)
    SKINNING_INDEXED = 1,
    SKINNING_SOFTWARE = 2,
    SKINNING_INDEXED_VS = 3,
    SKINNING_INDEXED_HLSL = 4,
};

// Frame of the allocator: the D3DX frame and its combined matrix.
struct SkinnedFrame : D3DXFRAME {
    D3DXMATRIX CombinedTransformationMatrix;
};

// Mesh container of the allocator.
struct SkinnedMeshContainer : D3DXMESHCONTAINER {
    CTextureEntry** ppTextures;        // one per material, null where none
    ID3DXMesh* pOrigMesh;              // the source mesh of a skinned container
    D3DXATTRIBUTERANGE* pAttributeTable;
    DWORD NumAttributeGroups;
    DWORD NumInfl;
    ID3DXBuffer* pBoneCombinationBuf;
    D3DXMATRIX** ppBoneMatrixPtrs;     // per bone: its frame's combined matrix
    D3DXMATRIX* pBoneOffsetMatrices;   // per bone
    DWORD NumPaletteEntries;
    BYTE UseSoftwareVP;
    DWORD iAttributeSW;                // first group drawn with software processing
};

class CSkinnedMeshInstance;

class CAllocateHierarchy : public ID3DXAllocateHierarchy {
public:
    explicit CAllocateHierarchy(CSkinnedMeshInstance* owner) : m_pOwner(owner) {}
    ~CAllocateHierarchy() override = default;

    HRESULT CreateFrame(LPCSTR name, D3DXFRAME** newFrame) override;
    HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                D3DXMESHCONTAINER** newMeshContainer) override;
    HRESULT DestroyFrame(D3DXFRAME* frame) override;
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override;

    CSkinnedMeshInstance* m_pOwner;
};

class CSkinnedMeshInstance {
public:
    explicit CSkinnedMeshInstance(IDirect3DDevice9* device);
    ~CSkinnedMeshInstance();
    CSkinnedMeshInstance(const CSkinnedMeshInstance&) = delete;
    CSkinnedMeshInstance& operator=(const CSkinnedMeshInstance&) = delete;

    // baseName + ".ksx", else + ".x"; D3DERR_INVALIDCALL when neither exists.
    HRESULT Load(const char* baseName, float scale);
    HRESULT LoadFile(const char* path, float scale);
    // Moves the animation on by `time` seconds and draws every mesh
    // container with the world matrix at the root.
    void Draw(const D3DXMATRIX* view, const D3DXMATRIX* world, double time, const D3DXMATRIX* viewProj,
              const D3DXVECTOR4* lightVector);
    void Release();

    // Another skinning road for every mesh container: 0, 1, 2 and 4 are
    // taken (E_FAIL for 3 or an unknown one).
    HRESULT SetSkinningMethod(int32_t method);
    // Generates the drawable mesh of a container for the current road.
    HRESULT GenerateSkinnedMesh(SkinnedMeshContainer* container);

    IDirect3DDevice9* m_pDevice;
    D3DXFRAME* m_pFrameRoot = nullptr;
    ID3DXAnimationController* m_pAnimController = nullptr;
    D3DCAPS9 m_Caps{};
    int32_t m_iSkinningMethod = SKINNING_NONINDEXED;
    std::vector<D3DXMATRIX> m_BoneMatrices;  // work array of the software road
    UINT m_uBoneMatrixCount = 0;
    IUnknown* m_pVertexShaders[4] = {};
    ID3DXEffect* m_pEffect = nullptr;
    D3DXMATRIX m_matView;
    D3DXVECTOR3 m_vObjectCenter;
    float m_fObjectRadius = 0.0f;
    std::string m_strTextureFolder;
    float m_fScale = 1.0f;

private:
    void UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent);
    void DrawFrame(D3DXFRAME* frame);
    void DrawMeshContainer(SkinnedMeshContainer* container, SkinnedFrame* frame);
    HRESULT SetupBoneMatrixPointers(D3DXFRAME* frame);
    HRESULT RegenerateAll(D3DXFRAME* frame);

    CAllocateHierarchy m_Alloc;
};
