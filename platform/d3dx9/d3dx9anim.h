// Frame hierarchies, skin information and keyframed animation with the
// names, arguments and results of the D3DX animation functions: the frame
// and mesh-container records, the allocator interface through which the
// hierarchy loader hands out its frames and containers, the skin record of
// a mesh with its conversion into a vertex-blended mesh, and the animation
// controller that moves the frames' matrices.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Quaternions (x, y, z, w) with the D3DX conventions: the rotation matrix of
// a quaternion turns row vectors (v' = v * M).
struct D3DXQUATERNION {
    float x = 0, y = 0, z = 0, w = 1;
    D3DXQUATERNION() = default;
    D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
};

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
// Scale, rotation and translation of an affine matrix; fails on a matrix
// with a zero scale.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                            const D3DXMATRIX* m);

// ---------------------------------------------------------------------------
// Hierarchy records.
struct ID3DXSkinInfo;

struct D3DXMESHDATA {
    D3DXMESHTYPE Type;
    union {
        ID3DXMesh* pMesh;
        void* pPMesh;
        void* pPatchMesh;
    };
};

struct D3DXMESHCONTAINER {
    LPSTR Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    DWORD NumMaterials;
    DWORD* pAdjacency;
    ID3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};

struct D3DXFRAME {
    LPSTR Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};

using LPD3DXFRAME = D3DXFRAME*;
using LPD3DXMESHCONTAINER = D3DXMESHCONTAINER*;

// The caller's allocator: the loader asks it for every frame and mesh
// container and gives them back through it when a load fails or the
// hierarchy is destroyed. The allocator takes its own references to the
// mesh and skin information it keeps.
struct ID3DXAllocateHierarchy {
    virtual HRESULT CreateFrame(LPCSTR name, D3DXFRAME** newFrame) = 0;
    virtual HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                        const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                        const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                        D3DXMESHCONTAINER** newMeshContainer) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* frameToFree) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainerToFree) = 0;

protected:
    virtual ~ID3DXAllocateHierarchy() = default;
};

// Loader of user data of the file's own templates; this loader reads no
// such templates, so it is only carried along.
struct ID3DXLoadUserData {
protected:
    virtual ~ID3DXLoadUserData() = default;
};

// ---------------------------------------------------------------------------
// Skin information.

// One group of faces drawn with the same bones; BoneId has one entry per
// blend matrix, 0xFFFFFFFF where the slot is unused.
struct D3DXBONECOMBINATION {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD* BoneId;
};
using LPD3DXBONECOMBINATION = D3DXBONECOMBINATION*;
constexpr DWORD UNUSED32 = 0xFFFFFFFFu;

// Most blend matrices a face group of a blended mesh uses (the
// fixed-function pipeline's four).
constexpr DWORD D3DX_MAX_BLEND_BONES = 4;

struct ID3DXSkinInfo : IUnknown {
    virtual DWORD GetNumBones() = 0;
    virtual LPCSTR GetBoneName(DWORD bone) = 0;
    virtual HRESULT SetBoneName(DWORD bone, LPCSTR name) = 0;
    virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
    virtual HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* boneTransform) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices,
                                     const float* weights) = 0;
    virtual HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) = 0;
    virtual HRESULT GetMaxFaceInfluences(ID3DXMesh* indexSource, DWORD numFaces, DWORD* maxFaceInfluences) = 0;
    virtual DWORD GetFVF() = 0;
    // The vertex layout of the meshes the skin is applied to (the vertex
    // count stays).
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual DWORD GetNumVertices() = 0;
    // A mesh for the fixed-function vertex blending: each face group uses at
    // most D3DX_MAX_BLEND_BONES bones (a face touched by more keeps its
    // heaviest ones, the weights of its vertices renormalised), vertices
    // carry (matrices - 1) blend weights, and subset g of the new mesh is
    // bone combination g. maxFaceInfl receives the matrices per group.
    virtual HRESULT ConvertToBlendedMesh(ID3DXMesh* mesh, DWORD options, const DWORD* adjacencyIn,
                                         DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap,
                                         DWORD* maxFaceInfl, DWORD* numBoneCombinations,
                                         ID3DXBuffer** boneCombinationTable, ID3DXMesh** outMesh) = 0;
    // Software skinning: positions and normals of src, each moved by the
    // weighted sum of its bones' matrices, into dst (same vertex count and
    // layout). boneInvTransposeTransforms may be null (normals then use the
    // bone transforms).
    virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                                      LPCVOID verticesSrc, LPVOID verticesDst) = 0;
};
using LPD3DXSKININFO = ID3DXSkinInfo*;

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo);

// ---------------------------------------------------------------------------
// Animation.

struct D3DXKEY_VECTOR3 {
    float Time;  // in ticks
    D3DXVECTOR3 Value;
};
struct D3DXKEY_QUATERNION {
    float Time;
    D3DXQUATERNION Value;
};

// One set of keyframed animations (one per animated frame).
struct ID3DXKeyframedAnimationSet : IUnknown {
    virtual LPCSTR GetName() = 0;
    // Length of one pass through the set in seconds.
    virtual double GetPeriod() = 0;
    virtual double GetSourceTicksPerSecond() = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT index, LPCSTR* name) = 0;
    virtual UINT GetNumScaleKeys(UINT animation) = 0;
    virtual HRESULT GetScaleKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    virtual HRESULT SetScaleKey(UINT animation, UINT key, const D3DXKEY_VECTOR3* value) = 0;
    virtual UINT GetNumRotationKeys(UINT animation) = 0;
    virtual HRESULT GetRotationKeys(UINT animation, D3DXKEY_QUATERNION* keys) = 0;
    virtual HRESULT SetRotationKey(UINT animation, UINT key, const D3DXKEY_QUATERNION* value) = 0;
    virtual UINT GetNumTranslationKeys(UINT animation) = 0;
    virtual HRESULT GetTranslationKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    virtual HRESULT SetTranslationKey(UINT animation, UINT key, const D3DXKEY_VECTOR3* value) = 0;
    // Scale, rotation and translation of one animation at a time in seconds
    // (the set loops: the time is taken modulo the period).
    virtual HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                           D3DXVECTOR3* translation) = 0;
};

struct ID3DXAnimationCallbackHandler;

// Plays the first animation set on track 0, looping, writing each animated
// frame's transformation matrix.
struct ID3DXAnimationController : IUnknown {
    // Moves the global time on by timeDelta seconds and updates the frames.
    virtual HRESULT AdvanceTime(double timeDelta, ID3DXAnimationCallbackHandler* callbackHandler) = 0;
    virtual HRESULT ResetTime() = 0;
    virtual double GetTime() = 0;
    virtual UINT GetNumAnimationSets() = 0;
    virtual HRESULT GetAnimationSet(UINT index, ID3DXKeyframedAnimationSet** animationSet) = 0;
    virtual UINT GetMaxNumAnimationOutputs() = 0;
    // Binds the matrix that the animation named `name` writes.
    virtual HRESULT RegisterAnimationOutput(LPCSTR name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                            D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
};
using LPD3DXANIMATIONCONTROLLER = ID3DXAnimationController*;

// Ticks per second of an X file that does not say.
constexpr DWORD D3DX_DEFAULT_TICKS_PER_SECOND = 4800;

// ---------------------------------------------------------------------------
// Loading and walking hierarchies.

// Builds the frames and mesh containers of a text X file through the
// allocator; top-level frames after the first become the first one's
// siblings, meshes outside any frame get an unnamed frame of their own.
// A mesh with skin weights comes with its skin information (influences of
// the X file's positions carried over to the vertices made from them). The
// animation sets give an animation controller (null when the file has
// none) bound to the frames' matrices.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options,
                                           IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
                                           ID3DXLoadUserData* userDataLoader, D3DXFRAME** frameHierarchy,
                                           ID3DXAnimationController** animController);
// The frame of that name in the hierarchy (depth first), null when none.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* frameRoot, LPCSTR name);
// Sphere around every mesh vertex of the hierarchy moved by the frames'
// transformations: centre is the mean of the vertices, radius the largest
// distance. A hierarchy without vertices gives a zero sphere.
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* frameRoot, D3DXVECTOR3* objectCenter,
                                         float* objectRadius);
// Gives every frame and mesh container of the hierarchy back to the allocator.
HRESULT D3DXFrameDestroy(D3DXFRAME* frameRoot, ID3DXAllocateHierarchy* alloc);
// Binds every named frame's transformation matrix to the controller.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* frameRoot, ID3DXAnimationController* animController);
