/*
 * Reads model files, turns them into drawable meshes with materials and textures, and shares the
 * results by file name. A lookup goes through the entry list first and opens a file only on a
 * miss; the bytes are then unscrambled if needed, parsed by D3DX, scaled, converted to one vertex
 * format and sorted by material. Entries are reference counted, and their textures are borrowed
 * from the global texture cache, which counts them separately. Drawing expects subset numbers and
 * material indices to match.
 */
#include "graphics/mesh_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "graphics/cache_entries.h"
#include "graphics/mesh_vertices.h"
#include "graphics/model_scramble.h"
#include "core/folders.h"
#include "platform/com_object.h"
#include "platform/system/readfile.h"

CMeshCache* g_pMeshCache = nullptr;

namespace {

// Built byte by byte, so neither the alignment of p nor the host's byte order matters.
uint32_t Le32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Drive and directory of a path, with its trailing separator.
std::string FolderOf(const char* path)
{
    std::string s(path);
    size_t slash = s.find_last_of("\\/");
    // "models\\a.x" gives "models\\"; a path without a separator gives an empty folder, and
    // texture names are then used as they stand.
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

}  // namespace

HRESULT ReadModelFile(const char* path, std::vector<BYTE>& text)
{
    std::vector<uint8_t> file;
    switch (ReadWholeFile(path, file)) {
    case ReadFileResult::Ok: break;
    case ReadFileResult::TooLarge: return E_OUTOFMEMORY;
    default: return D3DERR_INVALIDCALL;
    }
    // The size test comes first so that memcmp never reads past a file shorter than four bytes;
    // such a file counts as plain text.
    if (file.size() < 4 || std::memcmp(file.data(), KSX_MAGIC, 4) != 0) {
        text = std::move(file);
        return D3D_OK;
    }
    if (file.size() < KSX_HEADER_SIZE)
        return D3DERR_INVALIDCALL;
    // Two lengths follow the magic: that of the unscrambled data and that of the text at its
    // front. With 1000 and 900, the last 100 unscrambled bytes are dropped.
    const DWORD unscrambled = Le32(file.data() + 4);
    const DWORD textLength = Le32(file.data() + 8);
    const DWORD payload = static_cast<DWORD>(file.size() - KSX_HEADER_SIZE);
    // The text length must lie within the unscrambled data.
    if (textLength > unscrambled ||
        !UnscrambleModelData(file.data() + KSX_HEADER_SIZE, payload, unscrambled))
        return D3DERR_INVALIDCALL;
    // Unscrambling worked in place, so the text now starts right behind the header. The checks
    // above keep textLength within the payload.
    text.assign(file.begin() + KSX_HEADER_SIZE, file.begin() + KSX_HEADER_SIZE + textLength);
    return D3D_OK;
}

HRESULT LoadModelContainer(const char* path, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* materialCount,
                           ID3DXMesh** mesh)
{
    std::vector<BYTE> text;
    HRESULT hr = ReadModelFile(path, text);
    if (FAILED(hr))
        return hr;
    return D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()), options, device, adjacency,
                                     materials, effectInstances, materialCount, mesh);
}

CMeshEntry::~CMeshEntry() { FreeResources(); }

// Only resets the fields and frees nothing, so owned resources must be released before the call or
// their pointers are lost.
void CMeshEntry::Init()
{
    m_iRefCount = 0;
    m_strName.clear();
    m_pDevice = GetLoaderDevice();
    m_pMesh = nullptr;
    m_pMaterials = nullptr;
    m_ppTextures = nullptr;
    m_dwMaterialCount = 0;
    m_pAdjacency = nullptr;
    m_iLoadFlag = 0;
}

// Needs m_dwMaterialCount as it was when the texture array was made. The count is left alone here;
// Release clears it afterwards through Init.
void CMeshEntry::FreeResources()
{
    delete[] m_pMaterials;
    m_pMaterials = nullptr;
    if (m_ppTextures) {
        // Textures go back through their cache instead of being released directly, because other
        // meshes may hold the same entry.
        for (DWORD i = 0; i < m_dwMaterialCount; ++i)
            if (m_ppTextures[i])
                ReleaseTexture(g_pTextureCache, m_ppTextures[i]);
        delete[] m_ppTextures;
        m_ppTextures = nullptr;
    }
    SafeRelease(m_pAdjacency);
    SafeRelease(m_pMesh);
}

// The entry object itself survives the last reference: it is emptied and can be loaded again.
// Deleting it is up to its owner.
void CMeshEntry::Release()
{
    --m_iRefCount;
    if (m_iRefCount > 0)
        return;
    FreeResources();
    Init();
}

BOOL CMeshEntry::Load(const char* path, const char* folder, int32_t loadFlag, float scale)
{
    if (!path)
        return FALSE;
    if (m_pMesh)
        Release();
    // The device is fetched at construction; an entry built while there was none gets one here.
    if (!m_pDevice)
        m_pDevice = GetLoaderDevice();
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    // The managed pool lets the vertex buffer survive a device reset without a reload.
    if (FAILED(LoadModelContainer(path, D3DXMESH_VB_MANAGED, m_pDevice, &adjacency, &materials, nullptr, &count,
                                  &mesh)))
        return FALSE;
    // Until the members are assigned at the end, the mesh and both buffers belong to this
    // function, so each failure below has to leave through here.
    auto giveUp = [&]() {
        mesh->Release();
        if (adjacency)
            adjacency->Release();
        if (materials)
            materials->Release();
        return FALSE;
    };
    // Scaling comes before the format conversion, so the clone copies positions that are already
    // scaled. A scale of exactly 1 skips the vertex lock.
    if (scale != 1.0f && FAILED(ScaleMeshPositions(mesh, scale)))
        return giveUp();
    auto* mats = new (std::nothrow) D3DMATERIAL9[count ? count : 1];
    // The trailing parentheses null every slot; drawing and freeing both take a null slot as "no
    // texture".
    auto** texs = new (std::nothrow) CTextureEntry*[count ? count : 1]();
    if (!mats || !texs) {
        delete[] mats;
        delete[] texs;
        return giveUp();
    }
    const auto* src = materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
    const std::string texFolder = folder ? folder : "";
    for (DWORD i = 0; i < count && src; ++i) {
        mats[i] = src[i].MatD3D;
        // X file materials carry no ambient colour, so the diffuse one stands in for it.
        mats[i].Ambient = mats[i].Diffuse;
        texs[i] = nullptr;
        if (src[i].pTextureFilename && src[i].pTextureFilename[0] && g_pTextureCache) {
            std::string name = texFolder + src[i].pTextureFilename;
            texs[i] = g_pTextureCache->FindOrLoad(name.c_str(), static_cast<BYTE>(loadFlag));
        }
        if (texs[i]) {
            // The texture decides the highlight: with the alpha flag a white one of power 20,
            // without it none. A material with no texture keeps the file's values.
            if (texs[i]->m_byAlpha) {
                mats[i].Power = 20.0f;
                mats[i].Specular = {1.0f, 1.0f, 1.0f, 1.0f};
            } else {
                mats[i].Power = 0.0f;
                mats[i].Specular = {0.0f, 0.0f, 0.0f, 0.0f};
            }
        }
    }
    // The materials and the texture names read in the loop live inside this buffer, so it can be
    // released only now.
    if (materials)
        materials->Release();

    // A mesh whose conversion or optimisation fails is kept as it is: it
    // still draws its subsets in its own vertex format.
    if (mesh->GetFVF() != MESH_ENTRY_FVF) {
        ID3DXMesh* clone = nullptr;
        if (SUCCEEDED(mesh->CloneMeshFVF(mesh->GetOptions(), MESH_ENTRY_FVF, m_pDevice, &clone)) && clone) {
            mesh->Release();
            mesh = clone;
        }
    }
    // Sorting faces by attribute makes each subset one contiguous run, which DrawSubset can draw
    // without searching the whole mesh.
    ID3DXMesh* optimised = nullptr;
    if (SUCCEEDED(mesh->Optimize(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr, &optimised)) && optimised) {
        mesh->Release();
        mesh = optimised;
    }
    m_pMesh = mesh;
    m_pAdjacency = adjacency;
    m_pMaterials = mats;
    m_ppTextures = texs;
    m_dwMaterialCount = count;
    // A fresh entry goes from 0 to 1, so the caller that loaded it already holds a reference.
    ++m_iRefCount;
    m_strName = path;
    m_iLoadFlag = loadFlag;
    return TRUE;
}

BOOL CMeshEntry::LoadByPath(const char* path, float scale)
{
    if (!path)
        return FALSE;
    return Load(path, FolderOf(path).c_str(), 0, scale);
}

// Keeps the mesh's own materials but puts the one given texture on every subset. Like the other
// draw methods, it reports TRUE even when there is nothing to draw.
BOOL CMeshEntry::DrawWithTexture(const D3DMATRIX* world, IDirect3DBaseTexture9* texture)
{
    if (!m_pDevice || !m_pMesh)
        return TRUE;
    m_pDevice->SetTransform(D3DTS_WORLD, world);
    for (DWORD i = 0; i < m_dwMaterialCount; ++i) {
        m_pDevice->SetMaterial(&m_pMaterials[i]);
        m_pDevice->SetTexture(0, texture);
        m_pMesh->DrawSubset(i);
    }
    // Unbinding stage 0 keeps the texture from leaking into the next draw and drops the device's
    // reference to it.
    m_pDevice->SetTexture(0, nullptr);
    return TRUE;
}

// One material serves all subsets while their own textures stay; with a null material the device's
// current one remains in force.
BOOL CMeshEntry::DrawWithMaterial(const D3DMATRIX* world, const D3DMATERIAL9* material)
{
    if (!m_pDevice || !m_pMesh)
        return TRUE;
    m_pDevice->SetTransform(D3DTS_WORLD, world);
    if (material)
        m_pDevice->SetMaterial(material);
    for (DWORD i = 0; i < m_dwMaterialCount; ++i) {
        m_pDevice->SetTexture(0, m_ppTextures[i] ? m_ppTextures[i]->m_pTexture : nullptr);
        m_pMesh->DrawSubset(i);
    }
    m_pDevice->SetTexture(0, nullptr);
    return TRUE;
}

BOOL CMeshEntry::Draw(const D3DMATRIX* world)
{
    if (!m_pDevice || !m_pMesh)
        return TRUE;
    m_pDevice->SetTransform(D3DTS_WORLD, world);
    for (DWORD i = 0; i < m_dwMaterialCount; ++i) {
        m_pDevice->SetMaterial(&m_pMaterials[i]);
        m_pDevice->SetTexture(0, m_ppTextures[i] ? m_ppTextures[i]->m_pTexture : nullptr);
        m_pMesh->DrawSubset(i);
    }
    m_pDevice->SetTexture(0, nullptr);
    return TRUE;
}

CMeshCache::~CMeshCache()
{
    for (CMeshEntry* e : m_Entries)
        delete e;  // resources released whatever the count
    m_Entries.clear();
}

namespace {

CMeshEntry* FindOrLoad(CMeshCache* cache, const char* baseName, const char* folder, int32_t loadFlag, float scale,
                       bool byPath)
{
    if (!cache || !baseName)
        return nullptr;
    // The scrambled form wins over the plain one. A ".ksx" that exists but fails to load still
    // leaves ".x" to be tried.
    for (const char* ext : {"ksx", "x"}) {
        std::string file = std::string(baseName) + "." + ext;
        // The cache is searched before the disk, so a loaded model is found even if its file has
        // gone. Case is ignored, but "a/b" and "a\\b" count as different names.
        for (CMeshEntry* e : cache->m_Entries) {
            if (strcasecmp(e->m_strName.c_str(), file.c_str()) == 0) {
                // Sharing is by file name alone: a later request with another
                // scale gets the mesh as first loaded.
                ++e->m_iRefCount;
                return e;
            }
        }
        if (!FileExists(file.c_str()))
            continue;
        auto* e = new (std::nothrow) CMeshEntry;
        if (!e)
            return nullptr;
        BOOL ok = byPath ? e->LoadByPath(file.c_str(), scale) : e->Load(file.c_str(), folder, loadFlag, scale);
        // Only a successful load enters the list, so every listed entry started with a mesh and
        // one reference.
        if (ok) {
            cache->m_Entries.push_back(e);
            return e;
        }
        delete e;
    }
    return nullptr;
}

}  // namespace

CMeshEntry* FindOrLoadMesh(CMeshCache* cache, const char* baseName, float scale)
{
    return FindOrLoad(cache, baseName, nullptr, 0, scale, true);
}

CMeshEntry* FindOrLoadMeshEx(CMeshCache* cache, const char* baseName, const char* textureFolder, int32_t loadFlag,
                             float scale)
{
    return FindOrLoad(cache, baseName, textureFolder, loadFlag, scale, false);
}

void ReleaseMesh(CMeshCache* cache, CMeshEntry* entry) { ReleaseCacheEntry(cache, entry); }
