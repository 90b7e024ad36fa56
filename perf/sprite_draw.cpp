// Draws 20,000 sprites a frame over 16 textures through the D3DX sprite,
// in drawing order and sorted by texture, and prints the frame time and the
// draws they became.
#include <chrono>
#include <cstdio>

#include "platform/d3d9.h"
#include "platform/d3d9_test.h"
#include "platform/d3dx9core.h"
#include "platform/window.h"

namespace {

constexpr UINT kWidth = 1024, kHeight = 768;
constexpr int kSprites = 20000;
constexpr int kTextures = 16;
constexpr int kFrames = 12;

struct Result {
    double frameMs;
    D3D9TestStats stats;
};

Result Run(IDirect3DDevice9* dev, ID3DXSprite* sprite, IDirect3DTexture9** tex, DWORD flags)
{
    double totalMs = 0;
    D3D9TestStats stats{};
    for (int frame = -2; frame < kFrames; ++frame) {
        D3D9TestFinish(dev);
        D3D9TestResetStats(dev);
        auto t0 = std::chrono::steady_clock::now();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->BeginScene();
        sprite->Begin(flags);
        for (int i = 0; i < kSprites; ++i) {
            // Runs of four sprites share a texture, as icons in a list do.
            const RECT source{(i * 8) % 48, 0, (i * 8) % 48 + 16, 16};
            const D3DXVECTOR3 position(static_cast<float>((i * 17) % (kWidth - 16)),
                                       static_cast<float>((i * 7) % (kHeight - 16)), 0);
            sprite->Draw(tex[(i / 4) % kTextures], &source, nullptr, &position, 0xE0FFFFFF);
        }
        sprite->End();
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        D3D9TestFinish(dev);
        auto t1 = std::chrono::steady_clock::now();
        if (frame >= 0) {
            totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            stats = D3D9TestGetStats(dev);
        }
    }
    return {totalMs / kFrames, stats};
}

}  // namespace

int main()
{
    if (!PlatformVideoInit())
        return 1;
    HWND hwnd = PlatformCreateWindow("sprite_draw", static_cast<int>(kWidth), static_cast<int>(kHeight), FALSE);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!hwnd || !d3d)
        return 1;
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* dev = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &dev)))
        return 1;
    ID3DXSprite* sprite = nullptr;
    if (FAILED(D3DXCreateSprite(dev, &sprite)))
        return 1;
    IDirect3DTexture9* tex[kTextures] = {};
    for (int t = 0; t < kTextures; ++t) {
        dev->CreateTexture(64, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[t], nullptr);
        D3DLOCKED_RECT lr{};
        tex[t]->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] =
                    0xFF000000u | static_cast<DWORD>((x * 4) << 16 | (y * 16) << 8 | (t * 15));
        tex[t]->UnlockRect(0);
    }

    const Result ordered = Run(dev, sprite, tex, D3DXSPRITE_ALPHABLEND);
    const Result sorted = Run(dev, sprite, tex, D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
    std::printf("sprites: %d\n", kSprites);
    std::printf("frame_ms_in_order: %.2f\n", ordered.frameMs);
    std::printf("d3d_draw_calls_in_order: %llu\n", static_cast<unsigned long long>(ordered.stats.drawCalls));
    std::printf("gl_draw_calls_in_order: %llu\n", static_cast<unsigned long long>(ordered.stats.glDrawCalls));
    std::printf("frame_ms_sorted_by_texture: %.2f\n", sorted.frameMs);
    std::printf("d3d_draw_calls_sorted_by_texture: %llu\n", static_cast<unsigned long long>(sorted.stats.drawCalls));
    std::printf("gl_draw_calls_sorted_by_texture: %llu\n", static_cast<unsigned long long>(sorted.stats.glDrawCalls));
    std::printf("sprites_per_ms_sorted_by_texture: %.0f\n", kSprites / sorted.frameMs);

    for (IDirect3DTexture9* t : tex)
        t->Release();
    sprite->Release();
    dev->Release();
    d3d->Release();
    PlatformDestroyWindow(hwnd);
    PlatformVideoQuit();
    return 0;
}
