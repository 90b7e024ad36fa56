// Texture loading: the file road every owner of a texture uses, and the
// reference-counted cache that shares the material textures of models.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/wintypes.h"

// Loads a texture file in `format` (full mip chain, managed pool). For the
// block-compressed formats a ".dds" file of the same folder and base name is
// loaded instead when it exists. Returns the loader's result.
HRESULT LoadTexture(const char* path, D3DFORMAT format, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info,
                    PALETTEENTRY* palette);
// The texture LoadTexture would make of the file in `format`, as OpenGL
// will hold it, from the file's header without decoding the picture
// (the file is read whole).
HRESULT TextureLayoutOfFile(const char* path, D3DFORMAT format, D3D9TextureLayout* layout);
// LoadTexture with the device's default texture format.
HRESULT LoadTextureDefault(const char* path, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info,
                           PALETTEENTRY* palette);
// A texture from a file image in memory: file size, one level, usage 0,
// managed pool, default filters, no colour key.
HRESULT CreateTextureInMemory(const void* data, UINT size, D3DFORMAT format, IDirect3DTexture9** texture,
                              D3DXIMAGE_INFO* info, PALETTEENTRY* palette);
HRESULT CreateTextureInMemoryDefault(const void* data, UINT size, IDirect3DTexture9** texture,
                                     D3DXIMAGE_INFO* info, PALETTEENTRY* palette);

class CTextureEntry {
public:
    CTextureEntry() { CTextureEntry::Init(); }
    virtual ~CTextureEntry();

    // Drops one reference; at zero the texture is released and the entry emptied.
    virtual void Release();
    virtual BOOL Load(const char* name, BYTE loadFlag);
    virtual void Init();

    IDirect3DTexture9* m_pTexture = nullptr;
    int32_t m_iRefCount = 0;
    BYTE m_byAlpha = 0;       // loaded with flag 1 and the name does not begin with '-'
    BYTE m_byUnderscore = 0;  // the name begins with '_'
    std::string m_strName;
    BYTE m_byLoadFlag = 0;
};

class CTextureCache {
public:
    CTextureCache() = default;
    ~CTextureCache();
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;

    // The entry of `name` (compared without regard to case) with one more
    // reference, loaded on first request; null when the file does not load.
    CTextureEntry* FindOrLoad(const char* name, BYTE loadFlag);

    std::vector<CTextureEntry*> m_Entries;  // insertion order
};

// Gives back one reference; the last one removes the entry from the cache and deletes it.
void ReleaseTexture(CTextureCache* cache, CTextureEntry* entry);

extern CTextureCache* g_pTextureCache;

// The device of `g_pD3DDevice` and its default texture format, which the
// loaders use.
IDirect3DDevice9* GetLoaderDevice();
D3DFORMAT GetDefaultTextureFormat();
