// What a pixel costs the software rasteriser in each program the Direct3D 9
// stand-in makes for pre-transformed sprites: a run of small overlapping
// textured quads (each its own DrawPrimitiveUP) drawn as one batch, with
// every draw the same (the plain program), with textures that are layers of
// one array (per-draw layers), of two arrays (per-draw arrays), with
// blending that differs from draw to draw (over with off, over with added),
// with added blending alone and with blending off (one texture or layers
// of one array). Prints per variant the
// frame time, the CPU time of every thread per frame and per million pixels
// the quads cover, and the OpenGL draws made.
//
//   fill_cost [--frames N]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "perf/perf_device.h"
#include "perf/scene_harness.h"

namespace {

constexpr UINT kWidth = 1024, kHeight = 768;
// Quads smaller than the rasteriser's 64-pixel tiles, so that none covers a
// whole tile (an opaque draw covering one would let it drop what lies
// beneath): 6.3 million pixels a frame.
constexpr int kQuads = 3276;
constexpr float kQuadW = 48, kQuadH = 40;
constexpr int kFrames = 12;

struct Vertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

// How the draws of a variant differ from one to the next.
struct Variant {
    const char* name;
    int textures;     // 1: one texture; 2: two of one size (one array); 3: two of two sizes (two arrays)
    DWORD blends[2];  // the blend of even and odd draws: 0 off, 1 over, 2 added
};
constexpr Variant kVariants[] = {
    {"plain_over", 1, {1, 1}},       {"layers_over", 2, {1, 1}},   {"arrays_over", 3, {1, 1}},
    {"over_and_off", 1, {1, 0}},     {"over_and_added", 1, {1, 2}}, {"layers_over_and_added", 2, {1, 2}},
    {"added", 1, {2, 2}},            {"off", 1, {0, 0}}, {"layers_off", 2, {0, 0}},
};

// A texture whose texels all differ, with alpha across the whole range.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* dev, UINT size, DWORD seed)
{
    IDirect3DTexture9* tex = nullptr;
    if (FAILED(dev->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr)))
        return nullptr;
    D3DLOCKED_RECT lr{};
    tex->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x) {
            const DWORD a = (x * 7 + y * 3 + seed) & 0xFF;
            static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] =
                a << 24 | ((x + seed) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x ^ y) & 0xFF);
        }
    tex->UnlockRect(0);
    return tex;
}

void SetBlend(IDirect3DDevice9* dev, DWORD blend)
{
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend != 0);
    dev->SetRenderState(D3DRS_SRCBLEND, blend == 2 ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, blend == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
}

PerfScene Scene(const Variant& v, IDirect3DTexture9* const* tex)
{
    return [v, tex](IDirect3DDevice9* dev) {
        dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        for (int i = 0; i < kQuads; ++i) {
            const float x = float((i * 613) % int(kWidth - kQuadW)), y = float((i * 419) % int(kHeight - kQuadH));
            const DWORD c = 0xC0FFFFFFu;
            const Vertex q[4] = {{x, y, 0, 1, c, 0, 0},
                                 {x + kQuadW, y, 0, 1, c, 1, 0},
                                 {x, y + kQuadH, 0, 1, c, 0, 1},
                                 {x + kQuadW, y + kQuadH, 0, 1, c, 1, 1}};
            SetBlend(dev, v.blends[i & 1]);
            dev->SetTexture(0, tex[v.textures == 1 ? 0 : v.textures == 2 ? (i & 1) : (i & 1) * 2]);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Vertex));
        }
    };
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times what a pixel costs the software rasteriser in each sprite program of the\n"
                                "Direct3D 9 stand-in.");
    options.AddTo(commandLine, PerfOptions::kOnly | PerfOptions::kFrames);
    commandLine.ReadOrExit(argc, argv);
    // Every variant one batch: no cost cap.
    D3D9TestSetCostlyBatchArea(1e12);
    PerfDevice device;
    if (!device.Open("fill_cost", kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.dev;
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Two textures of one size share an array; the third has another size.
    IDirect3DTexture9* tex[3] = {MakeTexture(dev, 256, 1), MakeTexture(dev, 256, 2), MakeTexture(dev, 128, 3)};
    if (!tex[0] || !tex[1] || !tex[2])
        return 1;

    const double pixels = double(kQuads) * kQuadW * kQuadH;
    std::printf("pixels_per_frame: %.0f\n", pixels);
    const int frames = options.Frames(kFrames);
    for (const Variant& v : kVariants) {
        if (!options.Selected(v.name))
            continue;
        const double cpu0 = PerfProcessCpuMs();
        const PerfFrameResult r = TimeFrames(dev, frames, Scene(v, tex));
        const double cpuMs = (PerfProcessCpuMs() - cpu0) / double(frames + 2);
        std::printf("frame_ms_%s: %.2f\n", v.name, r.frameMs);
        std::printf("frame_ms_median_%s: %.2f\n", v.name, r.medianFrameMs);
        std::printf("cpu_ms_%s: %.2f\n", v.name, cpuMs);
        std::printf("cpu_ms_per_mpixel_%s: %.2f\n", v.name, cpuMs / (pixels / 1e6));
        std::printf("gl_draw_calls_%s: %llu\n", v.name, static_cast<unsigned long long>(r.stats.glDrawCalls));
    }
    for (IDirect3DTexture9* t : tex)
        t->Release();
    device.Close();
    return 0;
}
