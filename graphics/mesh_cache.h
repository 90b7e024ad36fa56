// Static models: the reader of model files (scrambled container or plain X
// file) and the reference-counted mesh cache with its materials and
// material textures.
#pragma once

#include <string>
#include <vector>

#include "graphics/texture_cache.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/wintypes.h"

// The model text of a file: the unscrambled, checked text of a ".KSX"
// container, or the whole file when it does not begin with the magic.
// D3DERR_INVALIDCALL for a file that cannot be opened or a damaged
// container, E_OUTOFMEMORY for one too large to hold.
HRESULT ReadModelFile(const char* path, std::vector<BYTE>& text);

HRESULT LoadModelContainer(const char* path, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* materialCount,
                           ID3DXMesh** mesh);

constexpr DWORD MESH_ENTRY_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112

class CMeshEntry {
public:
    CMeshEntry() { CMeshEntry::Init(); }
    virtual ~CMeshEntry();

    // Drops one reference; at zero frees materials, textures and the mesh.
    virtual void Release();
    virtual BOOL Load(const char* path, const char* textureFolder, int32_t loadFlag, float scale);
    // Load with the path's own folder for the textures and load flag 0.
    virtual BOOL LoadByPath(const char* path, float scale);
    virtual BOOL DrawWithTexture(const D3DMATRIX* world, IDirect3DBaseTexture9* texture);
    virtual BOOL DrawWithMaterial(const D3DMATRIX* world, const D3DMATERIAL9* material);
    virtual BOOL Draw(const D3DMATRIX* world);
    virtual void Init();

    int32_t m_iRefCount = 0;
    std::string m_strName;
    IDirect3DDevice9* m_pDevice = nullptr;
    ID3DXMesh* m_pMesh = nullptr;
    D3DMATERIAL9* m_pMaterials = nullptr;
    CTextureEntry** m_ppTextures = nullptr;
    DWORD m_dwMaterialCount = 0;
    ID3DXBuffer* m_pAdjacency = nullptr;
    int32_t m_iLoadFlag = 0;

private:
    void FreeResources();
};

class CMeshCache {
public:
    CMeshCache() = default;
    ~CMeshCache();
    CMeshCache(const CMeshCache&) = delete;
    CMeshCache& operator=(const CMeshCache&) = delete;

    std::vector<CMeshEntry*> m_Entries;  // insertion order
};

// The model `baseName` + ".ksx", else + ".x", from the cache or loaded with
// `scale`; null when neither form loads.
CMeshEntry* FindOrLoadMesh(CMeshCache* cache, const char* baseName, float scale);
// The same with a texture folder and load flag of the caller's.
CMeshEntry* FindOrLoadMeshEx(CMeshCache* cache, const char* baseName, const char* textureFolder, int32_t loadFlag,
                             float scale);
// Gives back one reference; the last one removes the entry and deletes it.
void ReleaseMesh(CMeshCache* cache, CMeshEntry* entry);

extern CMeshCache* g_pMeshCache;
