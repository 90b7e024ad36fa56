#include "world/piece_textures.h"

#include <vector>

#include "core/parallel_jobs.h"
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

BOOL DescribePieceTexture(const char* path, D3D9TextureLayout* layout)
{
    // The loader's own order: the palette first, then the plain loader.
    if (g_pTimeOfDayPalette && g_pTimeOfDayPalette->TextureLayoutOfFile(path, layout))
        return TRUE;
    return SUCCEEDED(TextureLayoutOfFile(path, GetDefaultTextureFormat(), layout)) ? TRUE : FALSE;
}

namespace {

// Off the device's thread: pictures made at once, and made pictures that
// may wait for the presents to upload them. Each loader holds its picture
// and the memory it decodes into; the presents take each picture as it is
// handed over, so a few waiting are enough to keep them busy.
constexpr int kLoaders = 4;
constexpr size_t kPicturesWaiting = 4;

void ExpectPieceTextures(const char* const* paths, int count)
{
    IDirect3DDevice9* dev = GetLoaderDevice();
    if (!dev || count <= 0)
        return;
    std::vector<D3D9TextureLayout> layouts(static_cast<size_t>(count));
    std::vector<char> told(static_cast<size_t>(count), 0);
    RunJobsInParallel(count, [&](int i) { told[i] = DescribePieceTexture(paths[i], &layouts[i]) ? 1 : 0; });
    size_t n = 0;
    for (size_t i = 0; i < layouts.size(); ++i)
        if (told[i])
            layouts[n++] = layouts[i];
    D3D9ExpectTextures(dev, layouts.data(), n);
}

void HandOverPieceTexture(PieceTextureEntry* entry)
{
    IDirect3DDevice9* dev = GetLoaderDevice();
    D3D9PreLoadExpected(entry->texture);
    if (D3D9OnDeviceThread(dev)) {
        D3D9UploadQueued(dev);
        return;
    }
    D3D9AwaitUploadRoom(dev, kPicturesWaiting);
}

void EndPieceTextureLoads()
{
    if (IDirect3DDevice9* dev = GetLoaderDevice())
        D3D9ForgetExpectedTextures(dev);
}

}  // namespace

PieceTextureUploads PieceTextureUploadsOfDevice()
{
    // On the device's thread every core loads: that thread uploads what
    // the others made each time it has made one.
    return {ExpectPieceTextures, HandOverPieceTexture, EndPieceTextureLoads,
            D3D9OnDeviceThread(GetLoaderDevice()) ? 0 : kLoaders};
}
