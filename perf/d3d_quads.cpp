// Draws a synthetic map-view frame of 30,000 textured pre-transformed quads
// through the Direct3D 9 stand-in, one DrawPrimitiveUP per quad with the
// state calls the map view makes, and prints the calls made, the OpenGL
// draws they became and the frame time, beside the same quads drawn as one
// draw (the ceiling of batching).
#include <cstdio>
#include <vector>

#include "perf/perf_device.h"

namespace {

constexpr UINT kWidth = 1024, kHeight = 768;
constexpr int kQuads = 30000;
constexpr int kFrames = 12;

struct Vertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

struct Quad {
    float x, y;
    int texture;  // 0: the terrain atlas, 1..16: sprite textures
};

// Cells of a zoomed-out map: rows of 12 x 8 pixel terrain quads; every
// fourth cell also carries a sprite with a texture of its own kind.
std::vector<Quad> MakeScene(bool oneTexture)
{
    std::vector<Quad> q;
    q.reserve(kQuads);
    int cell = 0;
    while (static_cast<int>(q.size()) < kQuads) {
        float x = static_cast<float>((cell * 12) % 1008);
        float y = static_cast<float>(((cell * 12) / 1008) * 6 % 760);
        q.push_back({x, y, 0});
        if (cell % 4 == 3 && static_cast<int>(q.size()) < kQuads)
            q.push_back({x + 2, y - 4, oneTexture ? 0 : 1 + (cell / 4) % 16});
        ++cell;
    }
    return q;
}

void Corners(const Quad& q, Vertex* v)
{
    const float w = 12, h = 8, x = q.x - 0.5f, y = q.y - 0.5f;
    const DWORD c = 0xE0FFFFFF;
    v[0] = {x, y, 0, 1, c, 0, 0};
    v[1] = {x + w, y, 0, 1, c, 1, 0};
    v[2] = {x, y + h, 0, 1, c, 0, 1};
    v[3] = {x + w, y + h, 0, 1, c, 1, 1};
}

// The frame of `scene` as the map view draws it (a draw per quad), or as
// one draw; `all` keeps the one draw's vertices.
PerfScene Frame(IDirect3DTexture9** tex, const std::vector<Quad>& scene, bool oneBatch, std::vector<Vertex>& all)
{
    if (oneBatch) {
        // The same quads as one triangle list.
        all.reserve(scene.size() * 6);
        for (const Quad& q : scene) {
            Vertex v[4];
            Corners(q, v);
            for (int i : {0, 1, 2, 2, 1, 3})
                all.push_back(v[i]);
        }
    }
    return [tex, &scene, oneBatch, &all](IDirect3DDevice9* dev) {
        if (oneBatch) {
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            dev->SetTexture(0, tex[0]);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(all.size() / 3), all.data(), sizeof(Vertex));
        } else {
            for (const Quad& q : scene) {
                // The map view sets its blend states per cell and the format
                // and texture per polygon.
                dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
                dev->SetTexture(0, tex[q.texture]);
                Vertex v[4];
                Corners(q, v);
                dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
            }
        }
    };
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times a synthetic map-view frame of 30,000 pre-transformed quads drawn one call each, against\n"
        "the same quads as one draw.")
        .ReadOrExit(argc, argv);
    PerfDevice device;
    if (!device.Open("d3d_quads", kWidth, kHeight))
        return 1;
    IDirect3DDevice9* dev = device.dev;
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    IDirect3DTexture9* tex[17] = {};
    for (int t = 0; t < 17; ++t) {
        dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[t], nullptr);
        D3DLOCKED_RECT lr{};
        tex[t]->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] =
                    0xFF000000u | static_cast<DWORD>((x * 4) << 16 | (y * 4) << 8 | (t * 15));
        tex[t]->UnlockRect(0);
    }

    const std::vector<Quad> mapScene = MakeScene(false);
    const std::vector<Quad> atlasScene = MakeScene(true);
    // The three frames take turns, so that the machine's load touches each
    // alike.
    std::vector<Vertex> unused, all;
    const std::vector<PerfFrameResult> r =
        TimeFramesInTurn(dev, kFrames, {Frame(tex, mapScene, false, unused), Frame(tex, atlasScene, false, unused),
                                        Frame(tex, atlasScene, true, all)});
    const PerfFrameResult& map = r[0];
    const PerfFrameResult& atlas = r[1];
    const PerfFrameResult& ceiling = r[2];

    std::printf("quads: %d\n", kQuads);
    std::printf("d3d_calls_per_frame: %llu\n",
                static_cast<unsigned long long>(map.stats.drawCalls + map.stats.stateCalls));
    std::printf("d3d_draw_calls_per_frame: %llu\n", static_cast<unsigned long long>(map.stats.drawCalls));
    std::printf("d3d_state_changes_kept_per_frame: %llu\n", static_cast<unsigned long long>(map.stats.stateChanges));
    std::printf("gl_draw_calls_map_frame: %llu\n", static_cast<unsigned long long>(map.stats.glDrawCalls));
    std::printf("frame_ms_map_frame: %.2f\n", map.frameMs);
    std::printf("frame_ms_median_map_frame: %.2f\n", map.medianFrameMs);
    std::printf("frame_ms_max_map_frame: %.2f\n", map.maxFrameMs);
    std::printf("gl_draw_calls_one_texture_frame: %llu\n", static_cast<unsigned long long>(atlas.stats.glDrawCalls));
    std::printf("frame_ms_one_texture_frame: %.2f\n", atlas.frameMs);
    std::printf("frame_ms_median_one_texture_frame: %.2f\n", atlas.medianFrameMs);
    std::printf("frame_ms_max_one_texture_frame: %.2f\n", atlas.maxFrameMs);
    std::printf("gl_draw_calls_one_batch_ceiling: %llu\n", static_cast<unsigned long long>(ceiling.stats.glDrawCalls));
    std::printf("frame_ms_one_batch_ceiling: %.2f\n", ceiling.frameMs);
    std::printf("frame_ms_median_one_batch_ceiling: %.2f\n", ceiling.medianFrameMs);
    std::printf("frame_ms_max_one_batch_ceiling: %.2f\n", ceiling.maxFrameMs);

    std::printf("ratio_map_frame_over_ceiling: %.2f\n", map.medianFrameMs / ceiling.medianFrameMs);
    std::printf("ratio_gl_draws_over_d3d_draws_map_frame: %.6f\n",
                static_cast<double>(map.stats.glDrawCalls) / static_cast<double>(map.stats.drawCalls));

    for (IDirect3DTexture9* t : tex)
        t->Release();
    device.Close();
    return 0;
}
