// Pre-transformed draws drawn in two passes (the texels that hide the target
// first, front to back, with depth steps; then every draw in order where
// nothing nearer hides it) give the pixels of drawing every draw in order:
// runs of overlapping sprite quads of every blend kind, alpha test, blending
// off, a changing viewport and a picture rendered into a target, compared
// pixel for pixel; and the first pass alone draws no texel that lets the
// target show through.
#include <cmath>
#include <functional>

#include "tests/platform/d3d9_test_util.h"

namespace {

constexpr UINT kTargetW = 256, kTargetH = 192;

// 64 x 64: an opaque body with a translucent rim and clear corners, texels
// differing from each other.
DWORD TowerTexel(UINT, UINT x, UINT y)
{
    const int dx = std::abs(int(x) - 32), dy = std::abs(int(y) - 32);
    const int r = std::max(dx, dy);
    const DWORD a = r < 20 ? 0xFF : r < 26 ? DWORD(0xF0 - (r - 20) * 0x20) : (x + y) % 7 == 0 ? 0x30 : 0;
    return a << 24 | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) * 5 & 0xFF);
}

struct Blend {
    BOOL on;
    DWORD src, dest;
};
constexpr Blend kOver = {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
constexpr Blend kOff = {FALSE, D3DBLEND_ONE, D3DBLEND_ZERO};
constexpr Blend kAdd = {TRUE, D3DBLEND_ONE, D3DBLEND_ONE};
constexpr Blend kAlphaAdd = {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE};
constexpr Blend kMultiply = {TRUE, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR};

}  // namespace

class D3D9DepthPasses : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        savedPasses = D3D9TestDepthPasses();
        ASSERT_EQ(dev->CreateRenderTarget(kTargetW, kTargetH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                          nullptr),
                  D3D_OK);
        dev->GetDepthStencilSurface(&depth);
        // The device's depth surface is smaller than the target (drawing
        // would be cut to it): the target goes without one.
        dev->SetDepthStencilSurface(nullptr);
        dev->SetRenderTarget(0, target);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        tower = ArgbTexture(dev, 64, 64, 1, TowerTexel);
        ASSERT_NE(tower, nullptr);
    }

    void TearDown() override
    {
        D3D9TestSetDepthPasses(savedPasses);
        dev->SetTexture(0, nullptr);
        if (tower)
            tower->Release();
        IDirect3DSurface9* back = nullptr;
        if (dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK) {
            dev->SetRenderTarget(0, back);
            back->Release();
        }
        dev->SetDepthStencilSurface(depth);
        if (depth)
            depth->Release();
        if (target)
            target->Release();
        D3D9Fixture::TearDown();
    }

    // A sprite quad of w x h at (x, y) in `colour`, blended so.
    void Sprite(float x, float y, float w, float h, DWORD colour, const Blend& b)
    {
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, b.on);
        dev->SetRenderState(D3DRS_SRCBLEND, b.src);
        dev->SetRenderState(D3DRS_DESTBLEND, b.dest);
        Quad(x, y, w, h, colour);
    }

    // Dense towers: rows of overlapping sprites, back to front.
    void Towers(const Blend& b = kOver)
    {
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 9; ++col)
                Sprite(float(col * 26 + (row & 1) * 13) + 0.3f * row, float(row * 22) + 0.25f * col, 60, 70,
                       0xFFFFFFFFu - DWORD(row * 0x00101010), b);
    }

    // The target after `draw`, drawn in order (passes 0), in two passes (1)
    // or the first pass alone (2).
    std::vector<DWORD> Draw(int passes, const std::function<void()>& draw)
    {
        D3D9TestSetDepthPasses(passes);
        dev->SetTexture(0, tower);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        draw();
        D3D9TestFlush(dev);
        return ReadTarget(target);
    }

    // The pixels two-pass drawing changes against drawing in order.
    int PixelsDiffering(const std::function<void()>& draw)
    {
        const std::vector<DWORD> painter = Draw(0, draw), merged = Draw(1, draw);
        int differing = 0;
        for (size_t i = 0; i < painter.size(); ++i)
            if ((painter[i] & 0xFFFFFF) != (merged[i] & 0xFFFFFF) && differing++ < 3)
                ADD_FAILURE() << "pixel " << i % kTargetW << "," << i / kTargetW << ": " << std::hex << painter[i]
                              << " in order, " << merged[i] << " in two passes";
        return differing;
    }

    int savedPasses = 0;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DTexture9* tower = nullptr;
};

TEST_F(D3D9DepthPasses, FramesOfEveryKindOfDrawMatchDrawingInOrder)
{
    const struct {
        const char* name;
        std::function<void()> draw;
    } scenes[] = {
        {"towers", [&] { Towers(); }},
        {"towers with blending off", [&] { Towers(kOff); }},
        {"lights added over towers",
         [&] {
             Towers();
             for (int i = 0; i < 12; ++i)
                 Sprite(float(i * 19), float(i * 13 % 150), 40, 40, 0x80FFC080, i % 2 ? kAdd : kAlphaAdd);
             Towers();  // a nearer block hiding some lights
         }},
        {"rain and snow over towers",
         [&] {
             Towers();
             dev->SetTexture(0, nullptr);
             for (int i = 0; i < 200; ++i)
                 Sprite(float(i * 37 % 250), float(i * 53 % 190), 2.5f, 7.5f, 0x60C0D0FF, kOver);
             dev->SetTexture(0, tower);
             Sprite(100, 60, 60, 70, 0xFFFFFFFF, kOver);
         }},
        {"every blend in turn",
         [&] {
             const Blend blends[] = {kOver, kOff, kAdd, kAlphaAdd, kMultiply};
             for (int i = 0; i < 40; ++i)
                 Sprite(float(i * 23 % 200), float(i * 31 % 140), 60, 70, 0xFFFFFFFFu - DWORD(i * 0x01030507 & 0x7F7F7F),
                        blends[i % 5]);
         }},
        {"alpha test",
         [&] {
             dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
             dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             Towers();
             dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
             Towers(kOff);
         }},
        {"diffuse alpha below full",
         [&] {
             for (int i = 0; i < 30; ++i)
                 Sprite(float(i * 29 % 200), float(i * 17 % 140), 60, 70, i % 3 ? 0xFFFFFFFF : 0xFEFFFFFF, kOver);
         }},
        {"a sub-view over the view",
         [&] {
             Towers();
             D3DVIEWPORT9 vp{128, 96, 120, 90, 0.0f, 1.0f};
             dev->SetViewport(&vp);
             Towers();
             vp = {0, 0, kTargetW, kTargetH, 0.0f, 1.0f};
             dev->SetViewport(&vp);
         }},
        {"a picture rendered into a target, then drawn",
         [&] {
             Towers();
             IDirect3DTexture9* picture = FilledTarget(64, 64, 0xFF10A040);
             IDirect3DSurface9* surface = nullptr;
             picture->GetSurfaceLevel(0, &surface);
             dev->SetRenderTarget(0, surface);
             Towers();
             dev->SetRenderTarget(0, target);
             dev->SetTexture(0, picture);
             Sprite(40, 30, 90, 90, 0xC0FFFFFF, kOver);
             Sprite(80, 50, 90, 90, 0xFFFFFFFF, kOver);
             dev->SetTexture(0, tower);
             Towers();
             surface->Release();
             picture->Release();
         }},
    };
    for (const auto& scene : scenes)
        EXPECT_EQ(PixelsDiffering(scene.draw), 0) << scene.name;
    D3D9TestResetStats(dev);
    Draw(1, [&] { Towers(); });
    const D3D9TestStats stats = D3D9TestGetStats(dev);
    EXPECT_GT(stats.depthSpans, 0u);
    EXPECT_GT(stats.coverDraws, 0u);
}

TEST_F(D3D9DepthPasses, TheFirstPassDrawsOnlyTexelsThatHideTheTarget)
{
    // Alone, the first pass leaves every pixel whose texel has alpha below
    // full as cleared, and draws those with full alpha as drawing in order
    // does (over the clear colour).
    const auto one = [&] { Sprite(20, 20, 64, 64, 0xFFFFFFFF, kOver); };
    const std::vector<DWORD> painter = Draw(0, one), first = Draw(2, one);
    int drawn = 0;
    for (UINT y = 20; y < 84; ++y)
        for (UINT x = 20; x < 84; ++x) {
            const DWORD texel = TowerTexel(0, x - 20, y - 20), at = first[y * kTargetW + x] & 0xFFFFFF;
            // Linear filtering reads neighbours: the texel and the four
            // around it all opaque or all below full.
            bool opaque = true, translucent = true;
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int tx = std::clamp(int(x) - 20 + dx, 0, 63), ty = std::clamp(int(y) - 20 + dy, 0, 63);
                const DWORD a = TowerTexel(0, UINT(tx), UINT(ty)) >> 24;
                opaque &= a == 0xFF;
                translucent &= a < 0xFF;
            }
            if (translucent)
                EXPECT_EQ(at, 0x203040u) << x << "," << y << " texel " << std::hex << texel;
            if (opaque) {
                EXPECT_EQ(at, painter[y * kTargetW + x] & 0xFFFFFF) << x << "," << y;
                ++drawn;
            }
        }
    EXPECT_GT(drawn, 1000);
}
