// A draw with blending off followed by the same draw blended source alpha
// over the target with stage 0 on another coordinate set (a texture layer
// laid over a polygon) is drawn by the Direct3D 9 stand-in as one pass
// where the driver's blend is the one it imitates. These tests draw such
// pairs with fusing allowed and with it switched off and compare the
// pixels bit for bit: polygons of several shapes (and shapes that must
// stay two passes), states that must keep the pairs apart, and every
// (source, alpha, target) byte triple of a set of alphas through the
// blend.
#include <algorithm>
#include <functional>

#include "tests/platform/d3d9_test_util.h"

namespace {

struct TwoSetVertex {  // XYZRHW | DIFFUSE | TEX2
    float x, y, z, rhw;
    DWORD color;
    float u0, v0, u1, v1;
};
static_assert(sizeof(TwoSetVertex) == 36);
constexpr DWORD kTwoSetFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// A polygon: its corners (window pixels) and how its triangles are listed.
struct Polygon {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::vector<std::pair<float, float>> corners;
    std::vector<WORD> indices;
    bool fuses;  // the pair becomes one pass
};

// A texture of w x h whose texels differ, alpha from 0x00 to 0xFF.
IDirect3DTexture9* PatternTexture(IDirect3DDevice9* dev, UINT w, UINT h)
{
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const DWORD v = (x * 37 + y * 91) & 0xFF;
            const DWORD a = (x * 53 + y * 17) & 0xFF;
            const DWORD argb = a << 24 | v << 16 | ((v * 7 + 11) & 0xFF) << 8 | ((255 - v) & 0xFF);
            std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &argb, 4);
        }
    tex->UnlockRect(0);
    return tex;
}

}  // namespace

class D3D9FusionPixels : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        if (!D3D9TestFusesPairs(dev))
            GTEST_SKIP() << "the driver's blend is not the one fused pairs imitate";
        // The terrain's stage: texture times diffuse, colour and alpha.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetFVF(kTwoSetFvf);
        texture = PatternTexture(dev, 16, 16);
    }

    void TearDown() override
    {
        if (dev)
            dev->SetTexture(0, nullptr);
        if (texture)
            texture->Release();
        D3D9Fixture::TearDown();
    }

    // Draws the polygon's pair: blending off with `firstSet`, then blended
    // over with `secondSet`, then the states as they were.
    void DrawPair(const Polygon& p, const std::vector<DWORD>& colours, DWORD firstSet, DWORD secondSet,
                  const std::function<void()>& between = {})
    {
        std::vector<TwoSetVertex> v;
        for (size_t i = 0; i < p.corners.size(); ++i) {
            const auto [x, y] = p.corners[i];
            v.push_back({x, y, 0.5f, 1.0f, colours[i % colours.size()], x / 40.0f, y / 30.0f, 0.9f - y / 50.0f,
                         x / 25.0f});
        }
        const UINT count = p.type == D3DPT_TRIANGLELIST ? static_cast<UINT>(p.indices.size() / 3)
                                                        : static_cast<UINT>(p.indices.size() - 2);
        dev->SetTexture(0, texture);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, firstSet);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        EXPECT_EQ(dev->DrawIndexedPrimitiveUP(p.type, 0, static_cast<UINT>(v.size()), count, p.indices.data(),
                                              D3DFMT_INDEX16, v.data(), sizeof(TwoSetVertex)),
                  D3D_OK);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, secondSet);
        if (between)
            between();
        EXPECT_EQ(dev->DrawIndexedPrimitiveUP(p.type, 0, static_cast<UINT>(v.size()), count, p.indices.data(),
                                              D3DFMT_INDEX16, v.data(), sizeof(TwoSetVertex)),
                  D3D_OK);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    }

    // Runs `draw` on a cleared back buffer with fusing allowed or not and
    // returns the pixels; `fused` receives the pairs drawn as one.
    std::vector<DWORD> Render(bool allow, const std::function<void()>& draw, uint64_t& fused)
    {
        D3D9TestAllowPairFusion(dev, allow);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF305070, 1.0f, 0);
        D3D9TestResetStats(dev);
        draw();
        D3D9TestFlush(dev);
        fused = D3D9TestGetStats(dev).fusedDraws;
        std::vector<DWORD> px = ReadBackBuffer();
        D3D9TestAllowPairFusion(dev, true);
        return px;
    }

    // Draws both ways: the same pixels, and `pairs` pairs fused.
    void ExpectSameAsApart(const char* what, const std::function<void()>& draw, uint64_t pairs)
    {
        uint64_t fusedOn = 0, fusedOff = 0;
        const std::vector<DWORD> together = Render(true, draw, fusedOn);
        const std::vector<DWORD> apart = Render(false, draw, fusedOff);
        EXPECT_EQ(fusedOn, pairs) << what;
        EXPECT_EQ(fusedOff, 0u) << what;
        int differing = 0;
        for (size_t i = 0; i < apart.size(); ++i)
            if ((apart[i] & 0xFFFFFF) != (together[i] & 0xFFFFFF) && differing++ < 4)
                ADD_FAILURE() << what << ": pixel " << i % kW << "," << i / kW << ": " << std::hex << apart[i]
                              << " apart, " << together[i] << " fused";
        EXPECT_EQ(differing, 0) << what;
        // Something was drawn at all.
        EXPECT_NE(std::count(apart.begin(), apart.end(), apart[0]), static_cast<long>(apart.size())) << what;
    }

    IDirect3DTexture9* texture = nullptr;
};

// Polygon shapes: the ones whose triangles cannot cover a pixel twice fuse,
// the others stay two passes; every one gives the pixels of the two passes,
// with the vertex alpha 0, 255, in between and mixed, in colour or grey,
// for either coordinate set first.
TEST_F(D3D9FusionPixels, PolygonShapesGiveThePixelsOfTheTwoPasses)
{
    const std::vector<Polygon> polygons = {
        {"quad strip", D3DPT_TRIANGLESTRIP, {{3, 2}, {3, 27}, {29, 4}, {30, 26}}, {0, 1, 2, 3}, true},
        {"fan from a corner",
         D3DPT_TRIANGLEFAN,
         {{4, 4}, {34, 6}, {40, 20}, {30, 34}, {12, 40}, {3, 30}},
         {0, 1, 2, 3, 4, 5},
         true},
        // Opposite triangles meet at the centre only, along one line: kept
        // apart, since no edge of theirs parts them by a margin.
        {"fan round a centre",
         D3DPT_TRIANGLEFAN,
         {{20, 20}, {34, 20}, {27, 32}, {13, 32}, {6, 20}, {13, 8}, {27, 8}},
         {0, 1, 2, 3, 4, 5, 6, 1},
         false},
        {"grid list",
         D3DPT_TRIANGLELIST,
         {{2, 2}, {22, 3}, {45, 2}, {3, 24}, {24, 22}, {46, 25}},
         {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4},
         true},
        {"touching at a corner", D3DPT_TRIANGLELIST, {{2, 2}, {20, 2}, {11, 20}, {29, 38}, {40, 20}}, {0, 1, 2, 2, 3, 4},
         true},
        {"apart", D3DPT_TRIANGLELIST, {{2, 2}, {20, 2}, {11, 20}, {30, 10}, {50, 12}, {40, 40}}, {0, 1, 2, 3, 4, 5},
         true},
        {"over the target's edge", D3DPT_TRIANGLESTRIP, {{-20, -9}, {-15, 30}, {50, -6}, {70, 60}}, {0, 1, 2, 3}, true},
        {"fractional corners",
         D3DPT_TRIANGLESTRIP,
         {{2.3f, 1.7f}, {4.6f, 28.2f}, {33.9f, 3.4f}, {35.05f, 29.5f}},
         {0, 1, 2, 3},
         true},
        {"beside triangles collapsed to lines",
         D3DPT_TRIANGLELIST,
         {{2, 2}, {30, 20}, {6, 28}, {40, 5}},
         {1, 1, 3, 0, 1, 2, 2, 2, 0},
         true},
        {"collapsed one over another",
         D3DPT_TRIANGLELIST,
         {{2, 2}, {30, 4}, {6, 28}},
         {0, 1, 2, 0, 0, 1, 2, 1, 1},
         true},
        {"overlapping", D3DPT_TRIANGLELIST, {{2, 2}, {30, 4}, {6, 28}, {10, 6}, {40, 30}, {4, 36}}, {0, 1, 2, 3, 4, 5},
         false},
        {"folded strip", D3DPT_TRIANGLESTRIP, {{2, 2}, {4, 30}, {30, 16}, {12, 12}}, {0, 1, 2, 3}, false},
        {"same triangle twice", D3DPT_TRIANGLELIST, {{2, 2}, {30, 4}, {6, 28}}, {0, 1, 2, 2, 1, 0}, false},
        {"corner on an edge",
         D3DPT_TRIANGLELIST,
         {{2, 2}, {30, 2}, {2, 30}, {16, 16}, {40, 30}, {30, 40}},
         {0, 1, 2, 3, 4, 5},
         false},
        {"sliver beside", D3DPT_TRIANGLELIST, {{2, 2}, {30, 2}, {2, 30}, {30, 2.001f}, {45, 2.002f}},
         {0, 1, 2, 1, 3, 4}, false},
    };
    const std::vector<std::vector<DWORD>> colourSets = {
        {0xFFFFFFFF},
        {0x00FFFFFF},
        {0x80FFFFFF},
        {0xC0FF8040, 0x3040A0FF, 0x00FFFFFF, 0xFF20C060, 0x7F808080},
    };
    for (const Polygon& p : polygons)
        for (const auto& colours : colourSets)
            for (DWORD first : {0u, 1u}) {
                const std::string what = std::string(p.name) + ", colour " + std::to_string(colours[0]) +
                                         ", first set " + std::to_string(first);
                ExpectSameAsApart(what.c_str(), [&] { DrawPair(p, colours, first, 1 - first); }, p.fuses ? 1 : 0);
            }
}

// Several pairs in a row, beside unpaired draws blended or not, in one
// batch: each pair fuses, and the pixels are the draws'.
TEST_F(D3D9FusionPixels, PairsAmongOtherDrawsOfTheBatch)
{
    const Polygon quad = {"quad", D3DPT_TRIANGLESTRIP, {{0, 0}, {0, 12}, {14, 0}, {14, 12}}, {0, 1, 2, 3}, true};
    auto moved = [&](float dx, float dy) {
        Polygon p = quad;
        for (auto& [x, y] : p.corners) {
            x += dx;
            y += dy;
        }
        return p;
    };
    const std::vector<DWORD> colours = {0xA0FFC080, 0x40FFFFFF, 0xFF8080FF, 0x10FFFFFF};
    ExpectSameAsApart("run",
                      [&] {
                          DrawPair(moved(2, 2), colours, 0, 1);
                          DrawPair(moved(16, 2), colours, 0, 1);
                          // A blended draw of its own over both.
                          const Polygon over = moved(9, 6);
                          std::vector<TwoSetVertex> v;
                          for (const auto& [x, y] : over.corners)
                              v.push_back({x, y, 0.5f, 1.0f, 0x80FF0000, 0.2f, 0.3f, 0.5f, 0.5f});
                          dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                          dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(TwoSetVertex));
                          dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                          DrawPair(moved(30, 2), colours, 0, 1);
                          DrawPair(moved(2, 20), colours, 1, 0);
                          DrawPair(moved(16, 20), colours, 0, 1);
                      },
                      5);
}

// What must keep a pair two passes: a second draw that is not the first's
// blended again, and states under which one pass would not give the
// pixels of two.
TEST_F(D3D9FusionPixels, StatesThatKeepThePairApart)
{
    const Polygon quad = {"quad", D3DPT_TRIANGLESTRIP, {{3, 2}, {3, 27}, {29, 4}, {30, 26}}, {0, 1, 2, 3}, true};
    const std::vector<DWORD> colours = {0xC0FF8040, 0x3040A0FF, 0x80FFFFFF, 0xFF20C060};
    IDirect3DTexture9* other = PatternTexture(dev, 8, 8);
    const struct {
        const char* name;
        std::function<void()> before, between, after;
        uint64_t pairs;
    } cases[] = {
        {"nothing changed", {}, {}, {}, 1},
        {"added instead of over", {}, [&] { dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE); }, {}, 0},
        {"another texture", {}, [&] { dev->SetTexture(0, other); }, {}, 0},
        {"alpha test",
         [&] {
             dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             dev->SetRenderState(D3DRS_ALPHAREF, 0x40);
             dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
         },
         {},
         [&] { dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE); },
         0},
        {"depth test",
         [&] {
             dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
             dev->SetRenderState(D3DRS_ZENABLE, TRUE);
         },
         {},
         [&] { dev->SetRenderState(D3DRS_ZENABLE, FALSE); },
         0},
        {"second stage",
         [&] {
             dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
             dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
         },
         {},
         [&] { dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE); },
         0},
        {"red not written",
         [&] { dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xE); },
         {},
         [&] { dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF); },
         0},
        {"wireframe",
         [&] { dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME); },
         {},
         [&] { dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID); },
         0},
        {"separate alpha blend",
         [&] { dev->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE); },
         {},
         [&] { dev->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE); },
         0},
    };
    for (const auto& c : cases)
        ExpectSameAsApart(c.name,
                          [&] {
                              if (c.before)
                                  c.before();
                              DrawPair(quad, colours, 0, 1, c.between);
                              D3D9TestFlush(dev);
                              if (c.after)
                                  c.after();
                          },
                          c.pairs);
    // A second draw on vertices moved by a pixel is a draw of its own.
    ExpectSameAsApart("moved",
                      [&] {
                          std::vector<TwoSetVertex> v;
                          for (const auto& [x, y] : quad.corners)
                              v.push_back({x, y, 0.5f, 1.0f, 0xA0FFFFFF, x / 40.0f, y / 30.0f, 0.3f, 0.7f});
                          dev->SetTexture(0, texture);
                          dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(TwoSetVertex));
                          for (TwoSetVertex& t : v)
                              t.x += 1.0f;
                          dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                          dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
                          dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(TwoSetVertex));
                          dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                          dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
                      },
                      0);
    other->Release();
}

// The blend the fused program does is the driver's: a target of 256 x 256
// whose pixel (x, y) holds first-pass colour x in red, second-pass colour
// y in red, every pair of them for each alpha of a set (the other channels
// other pairs), on targets with and without alpha, fused and apart, bit for
// bit; and the driver's own results for a few byte triples where rounding
// the exact product would give another.
TEST_F(D3D9FusionPixels, BlendOfEveryColourPairMatchesTheDriver)
{
    constexpr UINT kSide = 256;
    IDirect3DTexture9* pattern = nullptr;
    ASSERT_EQ(dev->CreateTexture(kSide, 2 * kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pattern, nullptr), D3D_OK);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Texel centres: pixel (x, y) reads (x, y) of the top half with set 0
    // and (x, y) of the bottom half with set 1.
    const float w = kSide, h = 2.0f * kSide;
    TwoSetVertex quad[4] = {
        {-0.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f, 0.0f, 0.5f},
        {w - 0.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f, 1.0f, 0.5f},
        {-0.5f, w - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, w / h, 0.0f, 1.0f},
        {w - 0.5f, w - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, w / h, 1.0f, 1.0f},
    };
    std::vector<DWORD> alphas = {0, 1, 2, 3, 64, 127, 128, 129, 191, 253, 254, 255};
    for (DWORD a = 5; a < 255; a += 23)
        alphas.push_back(a);
    auto fill = [&](DWORD alpha) {
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(pattern->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < kSide; ++y)
            for (UINT x = 0; x < kSide; ++x) {
                const DWORD target = 0xFF000000u | x << 16 | (x ^ y) << 8 | ((x * 3 + y) & 0xFF);
                const DWORD source = alpha << 24 | y << 16 | ((x + y) & 0xFF) << 8 | ((255 - x * 5 + y) & 0xFF);
                std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &target, 4);
                std::memcpy(static_cast<BYTE*>(lr.pBits) + (y + kSide) * lr.Pitch + x * 4, &source, 4);
            }
        pattern->UnlockRect(0);
    };
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(dev->CreateRenderTarget(kSide, kSide, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                  D3D_OK);
        IDirect3DSurface9* back = nullptr;
        dev->GetRenderTarget(0, &back);
        dev->SetRenderTarget(0, target);
        dev->SetDepthStencilSurface(nullptr);
        std::vector<DWORD> drawn[2];
        // Texture times white gives the bytes as they are; texture plus
        // grey less a half gives colours next to the rounding boundaries
        // of the conversion to bytes.
        const struct {
            DWORD op, diffuse;
        } kStages[] = {{D3DTOP_MODULATE, 0xFFFFFFFF}, {D3DTOP_ADDSIGNED, 0xFF808080}};
        for (const auto& stage : kStages)
        for (DWORD alpha : alphas) {
            fill(alpha);
            dev->SetTextureStageState(0, D3DTSS_COLOROP, stage.op);
            for (TwoSetVertex& v : quad)
                v.color = stage.diffuse;
            for (int fuse = 0; fuse < 2; ++fuse) {
                D3D9TestAllowPairFusion(dev, fuse != 0);
                D3D9TestResetStats(dev);
                dev->SetTexture(0, pattern);
                dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TwoSetVertex));
                dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
                dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TwoSetVertex));
                dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
                D3D9TestFlush(dev);
                EXPECT_EQ(D3D9TestGetStats(dev).fusedDraws, fuse ? 1u : 0u);
                drawn[fuse] = ReadTarget(target);
            }
            const DWORD mask = format == D3DFMT_A8R8G8B8 ? 0xFFFFFFFFu : 0x00FFFFFFu;
            int differing = 0;
            for (size_t i = 0; i < drawn[0].size(); ++i)
                if (((drawn[0][i] ^ drawn[1][i]) & mask) && differing++ < 4)
                    ADD_FAILURE() << "alpha " << alpha << ", target " << i % kSide << ", source " << i / kSide << ": "
                                  << std::hex << drawn[0][i] << " apart, " << drawn[1][i] << " fused";
            EXPECT_EQ(differing, 0) << "format " << format << ", operation " << stage.op << ", alpha " << alpha;
            // The driver's results for a few (source, alpha, target) triples.
            const struct {
                DWORD source, alpha, target, result;
            } kDriver[] = {{0, 2, 191, 189},    {1, 2, 191, 189},   {255, 255, 0, 255}, {0, 0, 200, 200},
                           {128, 128, 64, 96}, {200, 1, 128, 128}, {77, 254, 255, 78}, {255, 128, 255, 255},
                           {3, 129, 250, 126}};
            for (const auto& t : kDriver) {
                if (t.alpha == alpha && stage.op == D3DTOP_MODULATE) {
                    EXPECT_EQ((drawn[1][t.source * kSide + t.target] >> 16) & 0xFF, t.result)
                        << t.source << " over " << t.target << " at alpha " << t.alpha;
                }
            }
        }
        dev->SetRenderTarget(0, back);
        back->Release();
        target->Release();
    }
    dev->SetTexture(0, nullptr);
    pattern->Release();
}
