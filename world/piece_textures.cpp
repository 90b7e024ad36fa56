#include "world/piece_textures.h"

#include "graphics/texture_cache.h"
#include "graphics/time_of_day.h"

BOOL LoadPieceTexture(const char* path, PieceTextureEntry* entry)
{
    D3DXIMAGE_INFO info{};
    if (g_pTimeOfDayPalette) {
        if (IDirect3DTexture9* t = g_pTimeOfDayPalette->RegisterTexture(path, 0, &info)) {
            // The palette keeps the texture with its index image.
            entry->texture = t;
            entry->width = int(info.Width);
            entry->height = int(info.Height);
            entry->paletteOwned = true;
            return TRUE;
        }
    }
    IDirect3DTexture9* t = nullptr;
    if (FAILED(LoadTextureDefault(path, &t, &info, nullptr)) || !t) return FALSE;
    entry->texture = t;
    entry->width = int(info.Width);
    entry->height = int(info.Height);
    entry->paletteOwned = false;
    return TRUE;
}

void PreLoadPieceTextures(const CPieceTypeTable* table)
{
    if (!table) return;
    for (int g = 0; g < PIECE_TEXTURE_GROUPS; ++g)
        for (int s = 0; s < PIECE_TEXTURE_SLOTS; ++s)
            if (const PieceTextureEntry* e = table->GetTextureEntry(g, s); e && e->texture) e->texture->PreLoad();
}

void ReleasePieceTexture(PieceTextureEntry* entry)
{
    if (entry->texture && !entry->paletteOwned) entry->texture->Release();
    entry->texture = nullptr;
}
