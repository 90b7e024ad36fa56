// Pre-transformed draws drawn in two passes (the texels that hide the target
// first, front to back, with depth steps; then every draw in order where
// nothing nearer hides it) give the pixels of drawing every draw in order:
// runs of overlapping sprite quads of every blend kind, alpha test, blending
// off, a changing viewport and a picture rendered into a target, compared
// pixel for pixel; and the first pass alone draws no texel that lets the
// target show through. Drawing in order with the parts of draws left out
// that later draws cover with texels of full alpha gives the same pixels
// on the same scenes, on sprites whose opaque bodies hold single texels
// below full alpha, and on sprites partly hidden at fractions of pixels,
// to the last bit of each colour; so does rejecting by depth the pixels of
// the draws kept that later draws cover, which the rasteriser then does
// not reach. Rejecting every pixel of a span (to time its primitives
// alone) draws nothing of it.
#include <cmath>
#include <functional>
#include <tuple>

#include "platform/d3d9/d3d9_loading.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

constexpr UINT kTargetW = 256, kTargetH = 192;

// 64 x 64: an opaque body with a translucent rim and clear corners, texels
// differing from each other.
// 64 x 64, opaque but for single texels just below full alpha, apart
// and at the edge.
DWORD SpeckledTexel(UINT, UINT x, UINT y)
{
    const bool speck = (x == 31 && y == 30) || (x == 9 && y == 50) || (x == 63 && y == 12) || (x == 40 && y == 0);
    return (speck ? 0xFEu : 0xFFu) << 24 | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) * 5 & 0xFF);
}

DWORD TowerTexel(UINT, UINT x, UINT y)
{
    const int dx = std::abs(int(x) - 32), dy = std::abs(int(y) - 32);
    const int r = std::max(dx, dy);
    const DWORD a = r < 20 ? 0xFF : r < 26 ? DWORD(0xF0 - (r - 20) * 0x20) : (x + y) % 7 == 0 ? 0x30 : 0;
    return a << 24 | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) * 5 & 0xFF);
}

// 64 x 64, opaque, every texel a colour of its own: a sample moved by the
// last bit of its coordinates shows in the blend of its four texels.
DWORD NoisyTexel(UINT, UINT x, UINT y)
{
    const DWORD h = (x * 73856093u) ^ (y * 19349663u);
    return 0xFF000000u | (h * 2654435761u >> 8 & 0xFFFFFF);
}
DWORD OtherNoisyTexel(UINT level, UINT x, UINT y) { return NoisyTexel(level, y, x) ^ 0x00A5C3E1u; }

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
        D3D9TestCountSpritePixels(false);
        D3D9TestRejectSpanPixels(false);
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

    // The target after `draw`, drawn in order (passes 0), in two passes (1),
    // the first pass alone (2), with hidden parts left out (3) or that and
    // the pixels later draws cover rejected by depth (4).
    std::vector<DWORD> Draw(int passes, const std::function<void()>& draw)
    {
        D3D9TestSetDepthPasses(passes);
        dev->SetTexture(0, tower);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        draw();
        D3D9TestFlush(dev);
        return ReadTarget(target);
    }

    // The pixels two-pass drawing, leaving out hidden parts and that with
    // the covered pixels rejected by depth (`passes` 1, 3 and 4) change
    // against drawing in order.
    int PixelsDiffering(const std::function<void()>& draw)
    {
        const std::vector<DWORD> painter = Draw(0, draw);
        int differing = 0;
        for (int passes : {1, 3, 4}) {
            const std::vector<DWORD> other = Draw(passes, draw);
            for (size_t i = 0; i < painter.size(); ++i)
                if ((painter[i] & 0xFFFFFF) != (other[i] & 0xFFFFFF) && differing++ < 3)
                    ADD_FAILURE() << "pixel " << i % kTargetW << "," << i / kTargetW << ": " << std::hex << painter[i]
                                  << " in order, " << other[i] << " with passes " << std::dec << passes;
        }
        return differing;
    }

    int savedPasses = 0;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DTexture9* tower = nullptr;
};

// The lists of the span's records keep their storage from span to span
// up to a budget; past it they let it go, and the next spans draw as
// before.
TEST_F(D3D9DepthPasses, RecordsPastTheBudgetLetTheirStorageGo)
{
    const size_t savedBudget = D3D9TestRecordBudgetBytes();
    auto frame = [&] {
        Towers(kOver);
        Towers(kAdd);
        Towers(kOff);
    };
    for (int passes : {1, 3, 4}) {
        SCOPED_TRACE(passes);
        D3D9TestSetRecordBudgetBytes(savedBudget);
        Draw(passes, frame);
        const D3D9TestArrayStats kept = D3D9TestGetArrayStats(dev);
        ASSERT_GT(kept.spanRecords, 0u);
        D3D9TestSetRecordBudgetBytes(0);
        Draw(passes, frame);
        const D3D9TestArrayStats let = D3D9TestGetArrayStats(dev);
        EXPECT_EQ(let.spanRecords, kept.spanRecords);
        EXPECT_LT(let.recordBytes, kept.recordBytes);
    }
    EXPECT_EQ(PixelsDiffering(frame), 0);
    D3D9TestSetRecordBudgetBytes(savedBudget);
}

// A world's loading lets go of the records' lists, the span recorded so far
// drawn first; the spans after it record into new lists and draw the same
// pixels, whichever way they are drawn.
TEST_F(D3D9DepthPasses, RecordsLetGoAtLoadingDrawTheSame)
{
    auto frame = [&] {
        Towers(kOver);
        Towers(kAdd);
        Towers(kOff);
    };
    for (int passes : {0, 1, 3, 4}) {
        SCOPED_TRACE(passes);
        const std::vector<DWORD> kept = Draw(passes, frame);
        if (passes != 0) {  // drawn in order, nothing is recorded
            ASSERT_GT(D3D9TestGetArrayStats(dev).recordBytes, 0u);
        }
        // Drawn as far as the records go when loading ends: what was
        // recorded is drawn before its lists go.
        D3D9TestSetDepthPasses(passes);
        dev->SetTexture(0, tower);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        frame();
        D3D9LetGoOfDrawRecords(dev);
        const D3D9TestArrayStats let = D3D9TestGetArrayStats(dev);
        EXPECT_EQ(let.recordBytes, 0u);
        EXPECT_EQ(let.spanRecords, 0u);
        D3D9TestFlush(dev);
        EXPECT_EQ(ReadTarget(target), kept);
        EXPECT_EQ(Draw(passes, frame), kept);
    }
    EXPECT_EQ(PixelsDiffering(frame), 0);
}

// The span's records share lists that keep about the size of the largest
// span: spans of one large batch among small ones, the large one at another
// place of the span each time, keep about what the first span kept, not
// lists of the large batch's size at every place it came.
TEST_F(D3D9DepthPasses, RecordsShareListsOfAboutTheLargestSpansSize)
{
    constexpr int kPlaces = 9;
    auto frame = [&](int large) {
        for (int i = 0; i < kPlaces; ++i) {
            // Each sampling change ends the batch.
            dev->SetSamplerState(0, D3DSAMP_ADDRESSU, i & 1 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
            if (i == large)
                Towers(kOver);
            else
                Sprite(float(i * 8), 0, 8, 8, 0xFFFFFFFF, kOver);
        }
        dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    };
    Draw(4, [&] { frame(0); });
    const D3D9TestArrayStats first = D3D9TestGetArrayStats(dev);
    ASSERT_GE(first.spanRecords, size_t{kPlaces});
    for (int round = 0; round < 2; ++round)
        for (int large = 0; large < kPlaces; ++large)
            Draw(4, [&] { frame(large); });
    const D3D9TestArrayStats after = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(after.spanRecords, first.spanRecords);
    EXPECT_LE(after.recordBytes, 2 * first.recordBytes);
    for (int large : {0, kPlaces / 2, kPlaces - 1})
        EXPECT_EQ(PixelsDiffering([&] { frame(large); }), 0) << large;
}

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
    D3D9TestStats stats = D3D9TestGetStats(dev);
    EXPECT_GT(stats.depthSpans, 0u);
    EXPECT_GT(stats.coverDraws, 0u);
    D3D9TestResetStats(dev);
    Draw(3, [&] {
        Towers();
        Towers(kOff);  // the first hidden by its copy
    });
    stats = D3D9TestGetStats(dev);
    EXPECT_GT(stats.hiddenTriangles, 0u);
}

// The draws kept, each covered in part by later ones: with the covered
// pixels rejected by depth the rasteriser reaches far fewer pixels (its own
// count), with the pictures of drawing in order (above).
TEST_F(D3D9DepthPasses, PixelsLaterDrawsCoverAreRejectedBeforeTheyAreShaded)
{
    D3D9TestCountSpritePixels(true);
    D3D9TestStats stats[2];
    for (int way = 0; way < 2; ++way) {
        D3D9TestResetStats(dev);
        Draw(way == 0 ? 3 : 4, [&] { Towers(); });
        stats[way] = D3D9TestGetStats(dev);
    }
    EXPECT_EQ(stats[0].coverPixels, 0u);
    EXPECT_GT(stats[1].coverPixels, 0u);
    EXPECT_GT(stats[0].spanPixelsReached, 0u);
    EXPECT_LT(stats[1].spanPixelsReached, stats[0].spanPixelsReached * 3 / 4);
}

// Timing the primitives alone: every pixel of the span's draws rejected,
// the target left as cleared, and drawn again once that ends.
TEST_F(D3D9DepthPasses, RejectingEverySpanPixelDrawsNothingOfTheSpan)
{
    D3D9TestCountSpritePixels(true);
    const std::vector<DWORD> drawn = Draw(4, [&] { Towers(); });
    D3D9TestRejectSpanPixels(true);
    D3D9TestResetStats(dev);
    const std::vector<DWORD> rejected = Draw(4, [&] { Towers(); });
    EXPECT_GT(D3D9TestGetStats(dev).depthSpans, 0u);
    EXPECT_EQ(D3D9TestGetStats(dev).spanPixelsReached, 0u);
    int cleared = 0;
    for (DWORD p : rejected)
        cleared += (p & 0xFFFFFF) == 0x203040;
    EXPECT_EQ(cleared, static_cast<int>(rejected.size()));
    D3D9TestRejectSpanPixels(false);
    EXPECT_EQ(Draw(4, [&] { Towers(); }), drawn);
}

TEST_F(D3D9DepthPasses, OpaqueBodiesWithSingleTexelsBelowFullHideNothingThere)
{
    // Each speckled sprite over a bright square: where a speck's blend
    // lets the square show by a step, the square must still be drawn
    // there. Texel for pixel, enlarged, shrunk and at fractions of pixels,
    // with linear and with point sampling.
    IDirect3DTexture9* speckled = ArgbTexture(dev, 64, 64, 1, SpeckledTexel);
    ASSERT_NE(speckled, nullptr);
    const auto scene = [&](float x, float y, float w, float h) {
        return [=, this] {
            dev->SetTexture(0, nullptr);
            Sprite(x - 4, y - 4, w + 8, h + 8, 0xFFFFFFFF, kOver);
            dev->SetTexture(0, speckled);
            Sprite(x, y, w, h, 0xFFFFFFFF, kOver);
            dev->SetTexture(0, nullptr);
            Sprite(x + w / 3, y + h / 3, 8, 8, 0xFF00FF00, kOver);
            dev->SetTexture(0, speckled);
            Sprite(x + 7.5f, y + 3.25f, w, h, 0xFFFFFFFF, kOff);
        };
    };
    for (const auto& [x, y, w, h] : {std::tuple{20.0f, 20.0f, 64.0f, 64.0f}, {10.5f, 30.5f, 128.0f, 128.0f},
                                     {40.0f, 50.0f, 32.0f, 32.0f}, {15.3f, 12.7f, 97.6f, 61.2f}})
        for (DWORD filter : {D3DTEXF_LINEAR, D3DTEXF_POINT}) {
            dev->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
            dev->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
            EXPECT_EQ(PixelsDiffering(scene(x, y, w, h)), 0) << x << "," << y << " " << w << "x" << h << " filter " << filter;
        }
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    D3D9TestResetStats(dev);
    Draw(3, scene(20, 20, 64, 64));
    EXPECT_GT(D3D9TestGetStats(dev).hiddenTriangles, 0u);
    speckled->Release();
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
            if (translucent) {
                EXPECT_EQ(at, 0x203040u) << x << "," << y << " texel " << std::hex << texel;
            }
            if (opaque) {
                EXPECT_EQ(at, painter[y * kTargetW + x] & 0xFFFFFF) << x << "," << y;
                ++drawn;
            }
        }
    EXPECT_GT(drawn, 1000);
}

TEST_F(D3D9DepthPasses, SpritesPartlyHiddenAtFractionsOfPixelsMatchDrawingInOrder)
{
    // Sprites at fractions of pixels, enlarged and shrunk by odd factors and
    // sampled linearly, each hidden in part by a later opaque block on one
    // side or in a corner: what shows of each is sampled as drawing every
    // draw whole samples it, to the last bit of each colour.
    IDirect3DTexture9* noisy = ArgbTexture(dev, 64, 64, 1, NoisyTexel);
    ASSERT_NE(noisy, nullptr);
    const auto scene = [&](float shift) {
        return [=, this] {
            for (int i = 0; i < 24; ++i) {
                const float x = float(i % 6) * 41.0f + shift * float(i % 5), y = float(i / 6) * 46.0f + shift * float(i % 3);
                const float w = 37.3f + float(i % 4) * 3.17f, h = 41.7f - float(i % 3) * 2.9f;
                const float cx = x + w * (0.31f + 0.07f * float(i % 4)), cy = y + h * (0.27f + 0.05f * float(i % 5));
                dev->SetTexture(0, noisy);
                Sprite(x, y, w, h, 0xFFFFFFFF, kOver);
                Sprite(cx + 3.3f, cy + 2.6f, 9.5f, 8.5f, 0xFFFFFFFF, kOver);  // hidden whole
                dev->SetTexture(0, nullptr);
                if (i % 3 == 0)
                    Sprite(cx, y - 2.0f, w, h + 4.0f, 0xFF405060, kOff);  // the right side
                else if (i % 3 == 1)
                    Sprite(x - 2.0f, cy, w + 4.0f, h, 0xFF405060, kOff);  // the lower side
                else
                    Sprite(cx, cy, w, h, 0xFF405060, kOver);  // a corner
            }
        };
    };
    int differing = 0;
    for (float shift : {0.0f, 0.137f, 0.25f, 0.381f, 0.5f, 0.619f, 0.75f, 0.873f})
        differing += PixelsDiffering(scene(shift));
    EXPECT_EQ(differing, 0);
    D3D9TestResetStats(dev);
    Draw(3, scene(0.381f));
    EXPECT_GT(D3D9TestGetStats(dev).hiddenTriangles, 0u);
    noisy->Release();
}

TEST_F(D3D9DepthPasses, SpritesPartlyHiddenInEveryViewAndScissorMatchDrawingInOrder)
{
    // Rows of sprites each hidden on one side, on two or in a corner by a
    // later block (blending off) or by the opaque body of a later tower
    // sprite, whose covered pixels the depth test rejects. Sprites at whole
    // pixels and at fractions, partly
    // off the target, drawn blended and with blending off, of one texture
    // (a batch of one draw state) or of two sharing an array, under a
    // scissor rectangle of the program's and in a viewport smaller than the
    // target: the pixels are those of drawing everything in order.
    IDirect3DTexture9* noisy[2] = {ArgbTexture(dev, 64, 64, 1, NoisyTexel), ArgbTexture(dev, 64, 64, 1, OtherNoisyTexel)};
    ASSERT_NE(noisy[0], nullptr);
    ASSERT_NE(noisy[1], nullptr);
    const struct Case {
        const char* name;
        float shift;
        Blend blend;
        bool twoTextures, programScissor, smallViewport;
        float dx, dy;  // the rows' offset (off the target's edges)
        bool points = false;  // points of the same states after each sprite, all over the target
    } cases[] = {
        {"whole pixels, blended", 0.0f, kOver, false, false, false, 0.0f, 0.0f},
        {"points after each sprite", 0.381f, kOff, false, true, false, 0.0f, 0.0f, true},
        {"fractions, blended", 0.381f, kOver, false, false, false, 0.0f, 0.0f},
        {"fractions, blending off", 0.619f, kOff, false, false, false, 0.0f, 0.0f},
        {"whole pixels, blending off, two textures", 0.0f, kOff, true, false, false, 0.0f, 0.0f},
        {"fractions, blended, two textures", 0.137f, kOver, true, false, false, 0.0f, 0.0f},
        {"off the left and top edges", 0.25f, kOver, true, false, false, -23.0f, -19.0f},
        {"off the right and bottom edges", 0.873f, kOff, false, false, false, 31.0f, 17.0f},
        {"a scissor rectangle of the program's", 0.25f, kOver, true, true, false, 0.0f, 0.0f},
        {"a viewport smaller than the target", 0.5f, kOff, false, false, true, 0.0f, 0.0f},
        {"both", 0.75f, kOver, true, true, true, -7.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scene = [&, c] {
            if (c.programScissor) {
                const RECT r{23, 17, 219, 161};
                dev->SetScissorRect(&r);
                dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
            }
            if (c.smallViewport) {
                const D3DVIEWPORT9 vp{9, 14, 201, 151, 0.0f, 1.0f};
                dev->SetViewport(&vp);
            }
            for (int i = 0; i < 12; ++i) {
                const float x = c.dx + float(i % 4) * 64.0f + c.shift * float(i % 5);
                const float y = c.dy + float(i / 4) * 62.0f + c.shift * float(i % 3);
                const float w = 91.3f + float(i % 4) * 3.17f, h = 93.7f - float(i % 3) * 2.9f;
                const float cx = x + w * (0.31f + 0.07f * float(i % 4)), cy = y + h * (0.27f + 0.05f * float(i % 5));
                dev->SetTexture(0, noisy[c.twoTextures ? i % 2 : 0]);
                Sprite(x, y, w, h, 0xFFFFFFFF, c.blend);
                dev->SetTexture(0, nullptr);
                if (c.points) {
                    TlVertex p[16];
                    for (int k = 0; k < 16; ++k)
                        p[k] = {float((k * 37 + i * 11) % 250) + 2.0f, float((k * 23 + i * 7) % 180) + 5.0f, 0, 1,
                                0xFFFF8000u | DWORD(k * 16), 0, 0};
                    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_POINTLIST, 16, p, sizeof(TlVertex)), D3D_OK);
                }
                switch (i % 4) {
                case 0:  // the right side
                    Sprite(cx, y - 2.0f, w, h + 4.0f, 0xFF405060, kOff);
                    break;
                case 1:  // the lower side
                    Sprite(x - 2.0f, cy, w + 4.0f, h, 0xFF405060, kOff);
                    break;
                case 2:  // the left and lower sides, by the body of a tower
                    dev->SetTexture(0, tower);
                    Sprite(x - 0.6f * w - 8.0f, y + 0.2f * h, 1.6f * w, 1.6f * h, 0xFFFFFFFF, kOver);
                    break;
                default:  // a corner
                    Sprite(cx, cy, w, h, 0xFF405060, kOff);
                    break;
                }
            }
            dev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
            const D3DVIEWPORT9 full{0, 0, kTargetW, kTargetH, 0.0f, 1.0f};
            dev->SetViewport(&full);
        };
        EXPECT_EQ(PixelsDiffering(scene), 0);
        D3D9TestResetStats(dev);
        D3D9TestCountSpritePixels(true);
        Draw(4, scene);
        D3D9TestCountSpritePixels(false);
        EXPECT_GT(D3D9TestGetStats(dev).coverPixels, 0u);
    }
    for (IDirect3DTexture9* t : noisy)
        t->Release();
}
