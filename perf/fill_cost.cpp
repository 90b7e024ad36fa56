// What a pixel costs the software rasteriser in each program the Direct3D 9
// stand-in makes for pre-transformed sprites: a run of small overlapping
// textured quads (each its own DrawPrimitiveUP) drawn as one batch, with
// every draw the same (the plain program: one layer of an array, picked by
// a uniform), with textures that are layers of one array (per-draw layers),
// of two arrays (per-draw arrays), with blending that differs from draw to
// draw (over with off, over with added), with added blending alone and with
// blending off (one texture or layers of one array); each of the first ones
// also with the specular colour added (as the map draws); then the plain
// and per-draw-layer variants again with A4R4G4B4 textures, stored 16-bit
// in OpenGL (as the device does) and 32-bit (to compare the sampling cost).
// The variants are timed in turn, round after round, so that the machine's
// load falls on all of them alike; each figure is the median of the rounds.
// Prints per variant the frame time, the CPU time of every thread per frame
// and per million pixels the quads cover, its ratio to the plain program's
// and the OpenGL draws made.
//
// Then the plain program against two arrays of one size with every draw
// of its own (a batch ending at each change of array, no per-draw arrays):
// the cost of an OpenGL draw against that of picking arrays per draw.
//
// With --painter every draw is drawn in its order, nothing left out under
// an opaque texel drawn later: the figures are then what shading costs.
//
//   fill_cost [--frames N] [--rounds N] [--only TEXT] [--painter]
#include <algorithm>
#include <cstdio>
#include <iterator>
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
    int textures;     // 1: one texture; 2: two of one size (one array); 3: two of two sizes (two arrays);
                      // 4: two of one size, one of them with a second level (two arrays)
    DWORD blends[2];  // the blend of even and odd draws: 0 off, 1 over, 2 added
    bool specular;    // the specular colour added (none given: the vertices have none)
};
constexpr Variant kVariants[] = {
    {"plain_over", 1, {1, 1}, false},
    {"layers_over", 2, {1, 1}, false},
    {"arrays_over", 3, {1, 1}, false},
    {"arrays_one_size_over", 4, {1, 1}, false},
    {"over_and_off", 1, {1, 0}, false},
    {"over_and_added", 1, {1, 2}, false},
    {"layers_over_and_added", 2, {1, 2}, false},
    {"added", 1, {2, 2}, false},
    {"off", 1, {0, 0}, false},
    {"layers_off", 2, {0, 0}, false},
    {"plain_over_specular", 1, {1, 1}, true},
    {"layers_over_specular", 2, {1, 1}, true},
    {"arrays_over_specular", 3, {1, 1}, true},
    {"arrays_over_and_added_specular", 3, {1, 2}, true},
};
constexpr int kRounds = 3;

// A texture whose texels all differ (in A8R8G8B8; A4R4G4B4 keeps their top
// bits), with alpha across the whole range, in its first level (a second
// one, when asked, is left as made: the sprites sample only the first).
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* dev, UINT size, DWORD seed, D3DFORMAT format, UINT levels = 1)
{
    IDirect3DTexture9* tex = nullptr;
    if (FAILED(dev->CreateTexture(size, size, levels, 0, format, D3DPOOL_MANAGED, &tex, nullptr)))
        return nullptr;
    D3DLOCKED_RECT lr{};
    tex->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x) {
            const DWORD a = (x * 7 + y * 3 + seed) & 0xFF;
            const DWORD argb = a << 24 | ((x + seed) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x ^ y) & 0xFF);
            BYTE* row = static_cast<BYTE*>(lr.pBits) + y * lr.Pitch;
            if (format == D3DFMT_A4R4G4B4) {
                const WORD t = static_cast<WORD>((argb >> 28) << 12 | ((argb >> 20) & 15) << 8 | ((argb >> 12) & 15) << 4 |
                                                 ((argb >> 4) & 15));
                std::memcpy(row + x * 2, &t, 2);
            } else {
                std::memcpy(row + x * 4, &argb, 4);
            }
        }
    tex->UnlockRect(0);
    return tex;
}

// Sets the states every variant draws with.
void SetStates(IDirect3DDevice9* dev)
{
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
        dev->SetRenderState(D3DRS_SPECULARENABLE, v.specular);
        for (int i = 0; i < kQuads; ++i) {
            const float x = float((i * 613) % int(kWidth - kQuadW)), y = float((i * 419) % int(kHeight - kQuadH));
            const DWORD c = 0xC0FFFFFFu;
            const Vertex q[4] = {{x, y, 0, 1, c, 0, 0},
                                 {x + kQuadW, y, 0, 1, c, 1, 0},
                                 {x, y + kQuadH, 0, 1, c, 0, 1},
                                 {x + kQuadW, y + kQuadH, 0, 1, c, 1, 1}};
            SetBlend(dev, v.blends[i & 1]);
            dev->SetTexture(0, tex[v.textures == 1 ? 0 : (i & 1) * (v.textures - 1)]);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Vertex));
        }
    };
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

// Times the variants (named with `prefix`) on a device of its own, with
// textures of `format`, `rounds` times in turn; false when the device or a
// texture cannot be made.
bool RunVariants(const PerfOptions& options, const Variant* variants, size_t count, D3DFORMAT format,
                 const char* prefix, int rounds)
{
    PerfDevice device;
    if (!device.Open("fill_cost", kWidth, kHeight))
        return false;
    IDirect3DDevice9* dev = device.dev;
    SetStates(dev);
    // Two textures of one size share an array; the third has another size,
    // the fourth the first's size and a second level.
    IDirect3DTexture9* tex[4] = {MakeTexture(dev, 256, 1, format), MakeTexture(dev, 256, 2, format),
                                 MakeTexture(dev, 128, 3, format), MakeTexture(dev, 256, 4, format, 2)};
    if (!tex[0] || !tex[1] || !tex[2] || !tex[3])
        return false;
    const double mpixels = double(kQuads) * kQuadW * kQuadH / 1e6;
    const int frames = options.Frames(kFrames);
    struct Samples {
        std::vector<double> frameMs, medianFrameMs, cpuMs;
        uint64_t glDraws = 0;
    };
    std::vector<Samples> samples(count);
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < count; ++i) {
            const std::string name = std::string(prefix) + variants[i].name;
            if (!options.Selected(name.c_str()))
                continue;
            const double cpu0 = PerfProcessCpuMs();
            const PerfFrameResult r = TimeFrames(dev, frames, Scene(variants[i], tex));
            samples[i].cpuMs.push_back((PerfProcessCpuMs() - cpu0) / double(frames + 2));
            samples[i].frameMs.push_back(r.frameMs);
            samples[i].medianFrameMs.push_back(r.medianFrameMs);
            samples[i].glDraws = r.stats.glDrawCalls;
        }
    // The first variant timed is the one the others are compared with.
    double base = 0;
    for (size_t i = 0; i < count; ++i) {
        const Samples& v = samples[i];
        if (v.cpuMs.empty())
            continue;
        const std::string name = std::string(prefix) + variants[i].name;
        const double cpuMs = Median(v.cpuMs);
        if (base == 0)
            base = cpuMs;
        std::printf("frame_ms_%s: %.2f\n", name.c_str(), Median(v.frameMs));
        std::printf("frame_ms_median_%s: %.2f\n", name.c_str(), Median(v.medianFrameMs));
        std::printf("cpu_ms_%s: %.2f\n", name.c_str(), cpuMs);
        std::printf("cpu_ms_per_mpixel_%s: %.2f\n", name.c_str(), cpuMs / mpixels);
        std::printf("cpu_ratio_%s: %.3f\n", name.c_str(), cpuMs / base);
        std::printf("gl_draw_calls_%s: %llu\n", name.c_str(), static_cast<unsigned long long>(v.glDraws));
    }
    for (IDirect3DTexture9* t : tex)
        t->Release();
    device.Close();
    return true;
}

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times what a pixel costs the software rasteriser in each sprite program of the\n"
                                "Direct3D 9 stand-in, and 16-bit textures stored 16-bit against 32-bit.");
    options.AddTo(commandLine, PerfOptions::kOnly | PerfOptions::kFrames);
    int rounds = kRounds;
    commandLine.Int("--rounds", "<n>", "times every variant n times in turn (1..99) and prints the medians", rounds, 1, 99);
    bool painter = false;
    commandLine.Flag("--painter", "draws every draw in its order (no draws hidden by later opaque ones left out)",
                     painter);
    commandLine.ReadOrExit(argc, argv);
    if (painter)
        D3D9TestSetDepthPasses(0);
    // Every variant one batch: no cost cap.
    D3D9TestSetCostlyBatchArea(1e12);
    std::printf("pixels_per_frame: %.0f\n", double(kQuads) * kQuadW * kQuadH);
    if (!RunVariants(options, kVariants, std::size(kVariants), D3DFMT_A8R8G8B8, "", rounds))
        return 1;
    D3D9TestSetCostlyBatchArea(0);
    const Variant apart[] = {kVariants[0], kVariants[3]};
    if (!RunVariants(options, apart, std::size(apart), D3DFMT_A8R8G8B8, "apart_", rounds))
        return 1;
    D3D9TestSetCostlyBatchArea(1e12);
    // The map's pictures are A4R4G4B4: sampled from 16-bit storage and from
    // 32-bit storage of the same texels.
    const Variant sixteen[] = {kVariants[0], kVariants[1]};
    if (!RunVariants(options, sixteen, std::size(sixteen), D3DFMT_A4R4G4B4, "a4r4g4b4_16bit_", rounds))
        return 1;
    D3D9TestStore16BitTextures(false);
    const bool wide = RunVariants(options, sixteen, std::size(sixteen), D3DFMT_A4R4G4B4, "a4r4g4b4_32bit_", rounds);
    D3D9TestStore16BitTextures(true);
    return wide ? 0 : 1;
}
