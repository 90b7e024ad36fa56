#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <strings.h>

#include "core/parallel_jobs.h"
#include "datagen/tree_stamp.h"
#include "graphics/graphics_test_util.h"
#include "graphics/time_of_day.h"
#include "platform/d3d9/d3d9_test.h"
#include "world/piece_textures.h"
#include "world/piece_type_table.h"
#include "world/tile_sprite.h"

namespace {

// The table loads the generated textures of the data tree on a device, and
// a type's sprite drawn from them shows its picture.
class PieceTexturesTest : public GraphicsFixture {};

// The piece textures of the table, each once.
std::vector<IDirect3DTexture9*> TableTextures(const CPieceTypeTable& types)
{
    std::vector<IDirect3DTexture9*> out;
    for (int g = 0; g < PIECE_TEXTURE_GROUPS; ++g)
        for (int s = 0; s < PIECE_TEXTURE_SLOTS; ++s)
            if (const PieceTextureEntry* e = types.GetTextureEntry(g, s); e && e->texture)
                out.push_back(e->texture);
    return out;
}

// Loaded on the device's thread, every texture is with OpenGL by the end
// of the load, none waiting and no CPU copy left; the device was told of
// each ahead, so the arrays were made at the size of their members (the
// layers they hold beyond them less than one large layer per kind).
TEST_F(PieceTexturesTest, TableLoadsTheDataTreeTexturesAndDrawsASprite)
{
    CPieceTypeTable types;
    types.Load();
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    const std::vector<IDirect3DTexture9*> textures = TableTextures(types);
    EXPECT_GT(textures.size(), 200u);
    int withCopy = 0;
    for (IDirect3DTexture9* t : textures)
        withCopy += D3D9TestHasCpuCopy(t) ? 1 : 0;
    EXPECT_EQ(withCopy, 0);
    const D3D9TestArrayStats arrays = D3D9TestGetArrayStats(dev);
    EXPECT_LT(arrays.storageBytes - arrays.usedBytes, arrays.arrays * (size_t{1} << 20));
    const char* const* alt = GetPieceAltGroupNames();
    for (int k = 0; alt[k]; ++k) {
        const PieceTextureEntry* e = types.GetTextureEntry(types.GetMainGroupCount() + k, 0);
        ASSERT_NE(e, nullptr) << alt[k];
        EXPECT_NE(e->texture, nullptr) << alt[k];
        int w, h;
        GetPieceAltGroupTextureSize(k, &w, &h);
        EXPECT_EQ(e->width, w) << alt[k];
        EXPECT_EQ(e->height, h) << alt[k];
    }
    for (int g = 0; g < types.GetMainGroupCount(); ++g) {
        EXPECT_NE(types.GetTextureEntry(g, 3)->texture, nullptr) << g;
        if (GetPieceMainGroups()[g].hasSecond) {
            EXPECT_NE(types.GetTextureEntry(g, 7)->texture, nullptr) << g;
        }
    }
    // The red beacon takes its sizes from its texture.
    EXPECT_EQ(GetPieceSpriteWidth(&types, 41, 5, 2), types.GetTextureEntry(17, 0)->width);
    // Lit types have their evening picture one group on.
    EXPECT_NE(GetPieceTexture(&types, 11, 0, 0, 0, 1), nullptr);
    EXPECT_NE(GetPieceTexture(&types, 11, 0, 0, 0, 1), GetPieceTexture(&types, 11, 0, 0, 0, 0));

    // A single tree at scale 0.5: its picture's middle shows leaves over
    // the cleared background, its top corners stay clear.
    int rec = types.FindRecord(1, 0);
    TileSprite* s = types.GetTileSprite(rec);
    ASSERT_NE(s, nullptr);
    SetTileDayColour(0xFFFFFFFFu);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    DrawAnimatedTileQuads(dev, s, 0, GetPieceTexture(&types, 1, 0, 0, 0, 0), 16, 34, 0, 0, 0.5f, 0, 255, 0);
    dev->EndScene();
    std::vector<DWORD> px = ReadBackBuffer();
    int green = 0, lit = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            DWORD c = At(px, x, y);
            int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
            if (r + g + b > 30) ++lit;
            if (g > r && g > b && g > 40) ++green;
            if (x < 16 || x >= 48) {
                EXPECT_EQ(c, 0u) << x << "," << y;
            }
        }
    }
    EXPECT_GT(green, 40);
    EXPECT_LT(lit, 32 * 43);
    EXPECT_EQ(At(px, 17, 14), 0u);
}

// Loaded on a loader thread while the device's thread presents (as the
// program loads a world), the textures go to OpenGL as they are made:
// before each present no more than the four loaders' pictures and the four
// let wait are queued; once the load is done and the presents have
// uploaded the rest, no CPU copy is left and the arrays are as tight as
// when the device's thread loads.
TEST_F(PieceTexturesTest, TableLoadedOnALoaderThreadKeepsFewPicturesWaiting)
{
    CPieceTypeTable types;
    auto loader = std::async(std::launch::async, [&] { types.Load(); });
    size_t mostQueued = 0;
    int presents = 0;
    while (loader.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const size_t queued = D3D9TestQueuedUploads(dev);
        if (queued < 4) {
            std::this_thread::yield();
            continue;
        }
        mostQueued = std::max(mostQueued, queued);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ++presents;
    }
    loader.get();
    EXPECT_GT(presents, 0);
    EXPECT_LE(mostQueued, 8u);
    while (D3D9TestQueuedUploads(dev) > 0)
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int withCopy = 0;
    for (IDirect3DTexture9* t : TableTextures(types))
        withCopy += D3D9TestHasCpuCopy(t) ? 1 : 0;
    EXPECT_EQ(withCopy, 0);
    const D3D9TestArrayStats arrays = D3D9TestGetArrayStats(dev);
    EXPECT_LT(arrays.storageBytes - arrays.usedBytes, arrays.arrays * (size_t{1} << 20));
}

// Every picture file the generator wrote into the data tree (the paths its
// stamp lists), as the program names them.
std::vector<std::string> DataTreePictures()
{
    std::ifstream stamp(DATA_TREE_STAMP);
    std::vector<std::string> out;
    for (std::string line; std::getline(stamp, line);) {
        std::istringstream words(line);
        std::string kind, path;
        unsigned long long size = 0;
        if (!(words >> kind >> size >> path) || kind != "file")
            continue;
        const size_t dot = path.find_last_of('.');
        const char* ext = dot == std::string::npos ? "" : path.c_str() + dot;
        if (strcasecmp(ext, ".tga") != 0 && strcasecmp(ext, ".dds") != 0 && strcasecmp(ext, ".bmp") != 0)
            continue;
        std::replace(path.begin(), path.end(), '/', '\\');
        out.push_back(path);
    }
    return out;
}

// The layout told from a picture's header ahead of the piece loads is the
// texture its load then makes (size, format and the levels OpenGL holds),
// for every picture of the data tree, with each texture format the device
// may choose and with and without the time-of-day palette (which takes
// its recolourable pictures): a layout told wrong would make the arrays at
// another size and grow them again during the load. A file that cannot be
// told cannot be loaded either.
TEST_F(PieceTexturesTest, EveryPictureOfTheDataTreeTellsTheLayoutItsLoadMakes)
{
    const std::vector<std::string> pictures = DataTreePictures();
    ASSERT_GT(pictures.size(), 500u) << "the data tree's stamp lists too few pictures";
    struct Formats {
        D3DFORMAT plain, alpha;
    } formats[] = {{D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4}, {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}};
    for (const Formats& f : formats) {
        for (bool withPalette : {false, true}) {
            SCOPED_TRACE(std::to_string(f.plain) + (withPalette ? " with the palette" : " without the palette"));
            wrapper.m_DefaultTextureFormat = f.plain;
            wrapper.m_AlphaTextureFormat = f.alpha;
            CTimeOfDayPalette palette(dev, f.alpha);
            CTimeOfDayPalette* previousPalette = g_pTimeOfDayPalette;
            g_pTimeOfDayPalette = withPalette ? &palette : nullptr;
            std::mutex lock;
            std::vector<std::string> wrong;
            int loaded = 0, registered = 0;
            RunJobsInParallel(static_cast<int>(pictures.size()), [&](int i) {
                const char* path = pictures[static_cast<size_t>(i)].c_str();
                D3D9TextureLayout told{};
                const bool tells = DescribePieceTexture(path, &told) != FALSE;
                PieceTextureEntry entry{};
                const bool loads = LoadPieceTexture(path, &entry) != FALSE && entry.texture;
                D3D9TextureLayout made{};
                if (loads) {
                    D3DSURFACE_DESC d{};
                    entry.texture->GetLevelDesc(0, &d);
                    made = {d.Width, d.Height, D3D9TestGlLevels(entry.texture), d.Format};
                }
                std::lock_guard<std::mutex> g(lock);
                loaded += loads ? 1 : 0;
                registered += entry.paletteOwned ? 1 : 0;
                if (tells != loads || (loads && told != made))
                    wrong.push_back(std::string(path) + ": told " + std::to_string(told.width) + "x" +
                                    std::to_string(told.height) + " levels " + std::to_string(told.levels) +
                                    " format " + std::to_string(told.format) + (tells ? "" : " (not told)") +
                                    ", made " + std::to_string(made.width) + "x" + std::to_string(made.height) +
                                    " levels " + std::to_string(made.levels) + " format " +
                                    std::to_string(made.format) + (loads ? "" : " (not loaded)"));
                ReleasePieceTexture(&entry);
            });
            g_pTimeOfDayPalette = previousPalette;
            EXPECT_EQ(loaded, static_cast<int>(pictures.size())) << "a picture of the data tree did not load";
            EXPECT_EQ(registered > 0, withPalette) << "the palette took no picture, or one without it";
            for (const std::string& w : wrong)
                ADD_FAILURE() << w;
        }
    }
}

}  // namespace
