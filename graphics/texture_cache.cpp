/*
 * Creates textures through D3DX on the device of g_pD3DDevice, from a path or from a file image in
 * memory, and shares those of models by name. FindOrLoad scans the entry list and either adds a
 * reference or makes a new entry whose Load sets the first one. ReleaseTexture gives a reference
 * back, so each successful FindOrLoad needs one matching release. Entries still in the list when
 * the cache is destroyed are freed whatever their count.
 */
#include "graphics/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "graphics/cache_entries.h"
#include "graphics/d3d_device.h"
#include "core/folders.h"
#include "platform/system/readfile.h"

CTextureCache* g_pTextureCache = nullptr;

IDirect3DDevice9* GetLoaderDevice() { return g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr; }

D3DFORMAT GetDefaultTextureFormat()
{
    return g_pD3DDevice ? g_pD3DDevice->m_DefaultTextureFormat : D3DFMT_A8R8G8B8;
}

namespace {

// Drive + directory + base name of a path (the extension dropped).
std::string WithoutExtension(const char* path)
{
    std::string s(path);
    // A dot counts as the start of an extension only after the last separator: "set.1\body" keeps
    // its whole text, while "set.1\body.tga" loses ".tga".
    size_t slash = s.find_last_of("\\/");
    size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        s.erase(dot);
    return s;
}

// The file LoadTexture reads for `path` in `format`.
std::string FileToLoad(const char* path, D3DFORMAT format)
{
    std::string file = path;
    if (format == D3DFMT_DXT5 || format == D3DFMT_DXT3) {
        std::string dds = WithoutExtension(path) + ".dds";
        // Without a .dds file beside it the path stays as given, and D3DX converts that picture to
        // the compressed format itself.
        if (FileExists(dds.c_str()))
            file = dds;
    }
    return file;
}

}  // namespace

HRESULT LoadTexture(const char* path, D3DFORMAT format, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info,
                    PALETTEENTRY* palette)
{
    if (!path)
        return D3DERR_INVALIDCALL;
    const std::string file = FileToLoad(path, format);
    // The first zero asks for the full mip chain and the last one switches the colour key off.
    // Managed textures survive a device reset without being loaded again.
    return D3DXCreateTextureFromFileExA(GetLoaderDevice(), file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, format,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, info, palette, texture);
}

HRESULT TextureLayoutOfFile(const char* path, D3DFORMAT format, D3D9TextureLayout* layout)
{
    if (!path)
        return D3DERR_INVALIDCALL;
    // LoadTexture's arguments.
    return D3DXGetTextureLayoutFromFileExA(GetLoaderDevice(), FileToLoad(path, format).c_str(), D3DX_DEFAULT,
                                           D3DX_DEFAULT, 0, 0, format, D3DPOOL_MANAGED, 0, layout);
}

HRESULT LoadTextureDefault(const char* path, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info,
                           PALETTEENTRY* palette)
{
    return LoadTexture(path, GetDefaultTextureFormat(), texture, info, palette);
}

HRESULT CreateTextureInMemory(const void* data, UINT size, D3DFORMAT format, IDirect3DTexture9** texture,
                              D3DXIMAGE_INFO* info, PALETTEENTRY* palette)
{
    return D3DXCreateTextureFromFileInMemoryEx(GetLoaderDevice(), data, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, format,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, info, palette,
                                               texture);
}

HRESULT CreateTextureInMemoryDefault(const void* data, UINT size, IDirect3DTexture9** texture,
                                     D3DXIMAGE_INFO* info, PALETTEENTRY* palette)
{
    return CreateTextureInMemory(data, size, GetDefaultTextureFormat(), texture, info, palette);
}

CTextureEntry::~CTextureEntry()
{
    if (m_pTexture)
        m_pTexture->Release();
    m_pTexture = nullptr;
}

void CTextureEntry::Init()
{
    m_pTexture = nullptr;
    m_iRefCount = 0;
    m_byAlpha = 0;
    m_byUnderscore = 0;
    m_strName.clear();
    m_byLoadFlag = 0;
}

BOOL CTextureEntry::Load(const char* name, BYTE loadFlag)
{
    if (!name)
        return FALSE;
    IDirect3DTexture9* tex = nullptr;
    if (FAILED(D3DXCreateTextureFromFileA(GetLoaderDevice(), name, &tex)) || !tex) {
        m_iRefCount = 0;
        m_strName.clear();
        return FALSE;
    }
    // The new texture exists by now, so a repeated Load can drop the old one. The count still goes
    // up by one, as for a first load.
    if (m_pTexture)
        m_pTexture->Release();
    m_pTexture = tex;
    ++m_iRefCount;
    m_strName = name;
    m_byLoadFlag = loadFlag;
    // Both flags look at the first character of the name as requested,
    // folder part included.
    m_byAlpha = (loadFlag == 1 && name[0] != '-') ? 1 : 0;
    m_byUnderscore = name[0] == '_' ? 1 : 0;
    return TRUE;
}

void CTextureEntry::Release()
{
    // The entry object outlives its last reference. Init then nulls the texture pointer and sets
    // the count back to 0, so neither can be released twice by the destructor.
    --m_iRefCount;
    if (m_iRefCount > 0)
        return;
    if (m_pTexture)
        m_pTexture->Release();
    Init();
}

CTextureCache::~CTextureCache()
{
    for (CTextureEntry* e : m_Entries) {
        // Destroyed whatever its count: the engine is going away.
        if (e->m_pTexture)
            e->m_pTexture->Release();
        // Init nulls the pointer just released; without it the destructor run by delete would
        // release the texture a second time.
        e->Init();
        delete e;
    }
    m_Entries.clear();
}

CTextureEntry* CTextureCache::FindOrLoad(const char* name, BYTE loadFlag)
{
    if (!name)
        return nullptr;
    for (CTextureEntry* e : m_Entries) {
        // The name is compared as text, so the same file asked for with "/" and with "\" gets two
        // entries.
        if (strcasecmp(e->m_strName.c_str(), name) == 0) {
            // Sharing is by name alone: a later request with another load
            // flag gets the entry as first loaded (its alpha flag included).
            ++e->m_iRefCount;
            return e;
        }
    }
    auto* e = new (std::nothrow) CTextureEntry;
    if (!e)
        return nullptr;
    // A failed load leaves nothing in the list, so the next request for the name tries the file
    // again.
    if (!e->Load(name, loadFlag)) {
        delete e;
        return nullptr;
    }
    m_Entries.push_back(e);
    return e;
}

void ReleaseTexture(CTextureCache* cache, CTextureEntry* entry) { ReleaseCacheEntry(cache, entry); }
