// Draws 20,000 sprites a frame over 16 textures through the D3DX sprite,
// in drawing order and sorted by texture, and prints the frame time and the
// draws they became.
#include <cstdio>

#include "perf/perf_device.h"
#include "platform/d3dx9/d3dx9core.h"

namespace {

// UINT makes the position arithmetic in Frame unsigned, which is harmless because the sprite index
// is never negative. Taking 16 off each side there keeps a whole 16-pixel sprite on the back
// buffer: x is at most 1007, so its right edge ends at 1023.
constexpr UINT kWidth = 1024, kHeight = 768;
constexpr int kSprites = 20000;
constexpr int kTextures = 16;
constexpr int kFrames = 12;

// The frame of sprites drawn with the sprite flags `flags`.
PerfScene Frame(ID3DXSprite* sprite, IDirect3DTexture9** tex, DWORD flags)
{
    // The closure copies the pointers, not what they point to, so the sprite and the caller's
    // texture array must outlive each call of the returned scene.
    return [sprite, tex, flags](IDirect3DDevice9*) {
        sprite->Begin(flags);
        for (int i = 0; i < kSprites; ++i) {
            // Runs of four sprites share a texture, as icons in a list do.
            const RECT source{(i * 8) % 48, 0, (i * 8) % 48 + 16, 16};
            // The strides 17 and 7 scatter the sprites over the screen: sprite 100 lands at x =
            // 1700 % 1008 = 692 and y = 700 % 752 = 700.
            const D3DXVECTOR3 position(static_cast<float>((i * 17) % (kWidth - 16)),
                                       static_cast<float>((i * 7) % (kHeight - 16)), 0);
            // Sprites 0 to 3 use texture 0, 4 to 7 texture 1, and sprite 64 returns to texture 0,
            // so drawing order changes texture every four sprites. The source rectangle's right
            // edge is at most 56, inside the 64-texel width.
            sprite->Draw(tex[(i / 4) % kTextures], &source, nullptr, &position, 0xE0FFFFFF);
        }
        // D3DX batches the sprites and submits what is left here, so End has to be part of the
        // timed scene.
        sprite->End();
    };
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times 20,000 sprites a frame through the D3DX sprite, in drawing order and sorted by texture.")
        .ReadOrExit(argc, argv);
    PerfDevice device;
    if (!device.Open("sprite_draw", kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.dev;
    ID3DXSprite* sprite = nullptr;
    if (FAILED(D3DXCreateSprite(dev, &sprite)))
        return 1;
    IDirect3DTexture9* tex[kTextures] = {};
    for (int t = 0; t < kTextures; ++t) {
        dev->CreateTexture(64, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[t], nullptr);
        D3DLOCKED_RECT lr{};
        tex[t]->LockRect(0, &lr, nullptr, 0);
        // Pitch is in bytes and may exceed the row's own width, hence the step of Pitch / 4 DWORDs
        // per row. Red grows with x, green with y, and blue tells the textures apart, up to 15 *
        // 15 = 225.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] =
                    0xFF000000u | static_cast<DWORD>((x * 4) << 16 | (y * 16) << 8 | (t * 15));
        tex[t]->UnlockRect(0);
    }

    // The two orders take turns, so that the machine's load touches each
    // alike.
    const std::vector<PerfFrameResult> r =
        TimeFramesInTurn(dev, kFrames, {Frame(sprite, tex, D3DXSPRITE_ALPHABLEND),
                                        Frame(sprite, tex, D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE)});
    // The results are read in the order the scenes were listed: index 0 is drawing order, index 1
    // sorted by texture.
    const PerfFrameResult& ordered = r[0];
    const PerfFrameResult& sorted = r[1];
    std::printf("sprites: %d\n", kSprites);
    std::printf("frame_ms_in_order: %.2f\n", ordered.frameMs);
    std::printf("frame_ms_median_in_order: %.2f\n", ordered.medianFrameMs);
    std::printf("frame_ms_max_in_order: %.2f\n", ordered.maxFrameMs);
    std::printf("d3d_draw_calls_in_order: %llu\n", static_cast<unsigned long long>(ordered.stats.drawCalls));
    std::printf("gl_draw_calls_in_order: %llu\n", static_cast<unsigned long long>(ordered.stats.glDrawCalls));
    std::printf("frame_ms_sorted_by_texture: %.2f\n", sorted.frameMs);
    std::printf("frame_ms_median_sorted_by_texture: %.2f\n", sorted.medianFrameMs);
    std::printf("frame_ms_max_sorted_by_texture: %.2f\n", sorted.maxFrameMs);
    std::printf("d3d_draw_calls_sorted_by_texture: %llu\n", static_cast<unsigned long long>(sorted.stats.drawCalls));
    std::printf("gl_draw_calls_sorted_by_texture: %llu\n", static_cast<unsigned long long>(sorted.stats.glDrawCalls));
    std::printf("sprites_per_ms_sorted_by_texture: %.0f\n", kSprites / sorted.frameMs);
    // A ratio above 1 means sorting made the median frame faster.
    std::printf("ratio_in_order_over_sorted: %.2f\n", ordered.medianFrameMs / sorted.medianFrameMs);

    // The textures and the sprite go before the device that made them is closed.
    for (IDirect3DTexture9* t : tex)
        t->Release();
    sprite->Release();
    device.Close();
    return 0;
}
