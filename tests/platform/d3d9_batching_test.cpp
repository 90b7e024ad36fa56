// Merging of draws in the Direct3D 9 stand-in: which state changes between
// two draws keep them one OpenGL draw (textures of one kind, blending on and
// off with the common function, coordinate sets) and which end the batch,
// with the pixels each way; texture lifetimes and updates while a batch
// draws from them; the texture arrays' growth and release; the streaming
// rings' wrap; the device lock.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_programs_ahead.h"
#include "platform/d3d9/d3d9_stream.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

// A managed texture of one colour (R5G6B5: the colour's top bits).
IDirect3DTexture9* SolidTexture(IDirect3DDevice9* dev, UINT w, UINT h, D3DFORMAT fmt, DWORD argb, UINT levels = 1)
{
    const DWORD texel = fmt == D3DFMT_R5G6B5 ? (((argb >> 16) & 0xFF) >> 3) << 11 | (((argb >> 8) & 0xFF) >> 2) << 5 |
                                                  ((argb & 0xFF) >> 3)
                                            : argb;
    return FormatTexture(dev, w, h, levels, fmt, [texel](UINT, UINT, UINT) { return texel; });
}

// Writes one colour over a texture's level 0.
void Fill(IDirect3DTexture9* tex, DWORD argb)
{
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &argb, 4);
    tex->UnlockRect(0);
}

// Two texture coordinate sets.
struct Tex2Vertex {
    float x, y, z, rhw;
    DWORD color;
    float u0, v0, u1, v1;
};
constexpr DWORD kTex2Fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

}  // namespace

class D3D9Batching : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        // The texture's colour and alpha as they are.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        Begin();
    }

    void Begin()
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
    }

    uint64_t GlDraws()
    {
        D3D9TestFlush(dev);
        return D3D9TestGetStats(dev).glDrawCalls;
    }

    // Draws 64 batches of 1.1 MB each (the vertex ring wraps twice) and one
    // draw larger than a ring's segment, checking the pixels of each.
    void WrapTheRings();

    // A quad with two coordinate sets: set 0 samples u0, set 1 u1 (v 0.5).
    void Quad2(float x, float w, float u0, float u1)
    {
        Tex2Vertex v[4] = {{x - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u0, 0.5f, u1, 0.5f},
                           {x + w - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u0, 0.5f, u1, 0.5f},
                           {x - 0.5f, 7.5f, 0, 1, 0xFFFFFFFF, u0, 0.5f, u1, 0.5f},
                           {x + w - 0.5f, 7.5f, 0, 1, 0xFFFFFFFF, u0, 0.5f, u1, 0.5f}};
        dev->SetFVF(kTex2Fvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Tex2Vertex)), D3D_OK);
    }
};

TEST_F(D3D9Batching, StateChangesBetweenTwoDrawsMergeOrEndTheBatch)
{
    // Quad 1 covers x 0..15 with the red texture; the change is made; quad 2
    // covers x 8..15. Read at x 4 (quad 1 alone) and x 12 (quad 2 on top).
    IDirect3DTexture9* red = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x80FF0000);
    IDirect3DTexture9* green = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x8000FF00);
    IDirect3DTexture9* bigBlue = SolidTexture(dev, 8, 8, D3DFMT_A8R8G8B8, 0xFF0000FF);
    IDirect3DTexture9* white565 = SolidTexture(dev, 4, 4, D3DFMT_R5G6B5, 0xFFFFFFFF);
    IDirect3DTexture9* target = FilledTarget(4, 4, 0xFF00FFFF);
    ASSERT_NE(target, nullptr);

    using Step = std::function<void()>;
    const Step none = [] {};
    auto setTexture = [&](IDirect3DBaseTexture9* t) { return [&, t] { dev->SetTexture(0, t); }; };
    auto blendFunction = [&](DWORD src, DWORD dst) {
        return [&, src, dst] {
            dev->SetRenderState(D3DRS_SRCBLEND, src);
            dev->SetRenderState(D3DRS_DESTBLEND, dst);
        };
    };
    struct Case {
        const char* name;
        Step before;   // after the defaults, before quad 1
        Step between;  // between the quads
        uint64_t glDraws;
        DWORD left, right;
    };
    const Case cases[] = {
        {"same texture set again", none, setTexture(red), 1, 0xFF0000, 0xFF0000},
        {"texture of the same kind", none, setTexture(green), 1, 0xFF0000, 0x00FF00},
        // Textures of another size or format are layers of other arrays,
        // which a stage picks per draw.
        {"texture of another size", none, setTexture(bigBlue), 1, 0xFF0000, 0x0000FF},
        {"texture of another format", none, setTexture(white565), 1, 0xFF0000, 0xFFFFFF},
        {"no texture", none, setTexture(nullptr), 1, 0xFF0000, 0xFFFFFF},
        {"render-target texture", none, setTexture(target), 2, 0xFF0000, 0x00FFFF},
        {"sampler state", none, [&] { dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP); }, 2, 0xFF0000,
         0xFF0000},
        // Blending switched on with the common function: the second quad is
        // half green over the first's red; the first quad's alpha is unused.
        {"blending on, common function", blendFunction(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
         [&] {
             dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             dev->SetTexture(0, green);
         },
         1, 0xFF0000, 0x7F8000},
        {"blending on, both-source-alpha function", blendFunction(D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO),
         [&] {
             dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             dev->SetTexture(0, green);
         },
         1, 0xFF0000, 0x7F8000},
        // Adding, and adding the source times its alpha, join the batch
        // too (each draw hands its blend factors to the blender).
        {"blending on, adding", blendFunction(D3DBLEND_ONE, D3DBLEND_ONE),
         [&] {
             dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             dev->SetTexture(0, green);
         },
         1, 0xFF0000, 0xFFFF00},
        {"blending on, source alpha added", blendFunction(D3DBLEND_SRCALPHA, D3DBLEND_ONE),
         [&] {
             dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             dev->SetTexture(0, green);
         },
         1, 0xFF0000, 0xFF8000},
        {"blend function switched while blending", none,
         [&] {
             dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             Quad(8, 0, 8, 8, 0xFFFFFFFF);
             dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
             dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
             dev->SetTexture(0, green);
         },
         1, 0xFF0000, 0xFFFF00},
        // A function of no kind that travels with the draws ends the batch.
        {"blending on, premultiplied source", blendFunction(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA),
         [&] {
             dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             dev->SetTexture(0, green);
         },
         2, 0xFF0000, 0x7FFF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev->SetTexture(0, red);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        Begin();
        c.before();
        Quad(0, 0, 16, 8, 0xFFFFFFFF);
        c.between();
        Quad(8, 0, 8, 8, 0xFFFFFFFF);
        EXPECT_EQ(GlDraws(), c.glDraws);
        const std::vector<DWORD> px = ReadBackBuffer();
        EXPECT_EQ(At(px, 4, 4), c.left);
        EXPECT_EQ(At(px, 12, 4), c.right);
    }
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, nullptr);
    for (IDirect3DTexture9* t : {red, green, bigBlue, white565, target})
        t->Release();
}

TEST_F(D3D9Batching, DrawsWithBlendingOffKeepTheirColourInsideABlendedBatch)
{
    // The map view's second texture pass: blended and opaque draws taking
    // turns, each over the one before. Opaque draws replace what is there
    // (their alpha 0x80 does not blend); blended ones mix half and half.
    IDirect3DTexture9* red = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x80FF0000);
    IDirect3DTexture9* green = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x8000FF00);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Begin();
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetTexture(0, green);
    Quad(0, 0, 24, 8, 0xFFFFFFFF);  // half green over black
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, red);
    Quad(8, 0, 16, 8, 0xFFFFFFFF);  // red, as it is
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetTexture(0, green);
    Quad(16, 0, 8, 8, 0xFFFFFFFF);  // half green over red
    EXPECT_EQ(GlDraws(), 1u);
    const std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 4, 4), 0x008000u);
    EXPECT_EQ(At(px, 12, 4), 0xFF0000u);
    EXPECT_EQ(At(px, 20, 4), 0x7F8000u);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, nullptr);
    red->Release();
    green->Release();
}

TEST_F(D3D9Batching, BlendingSwitchesEndTheBatchWhereTheTargetKeepsAlpha)
{
    // On a target with alpha, a draw made with blending off writes its own
    // alpha, which the common blend would not: two OpenGL draws, and the
    // first quad's alpha 0x80 stays in the target.
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    rt->GetSurfaceLevel(0, &surface);
    ASSERT_EQ(dev->SetRenderTarget(0, surface), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    IDirect3DTexture9* red = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x80FF0000);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTexture(0, red);
    D3D9TestFlush(dev);
    D3D9TestResetStats(dev);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Quad(8, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(GlDraws(), 2u);
    const std::vector<DWORD> px = ReadTarget(surface);
    EXPECT_EQ(px[4 * 16 + 4], 0x80FF0000u);
    EXPECT_EQ(px[4 * 16 + 12] & 0xFFFFFF, 0x800000u);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, nullptr);
    IDirect3DSurface9* back = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    dev->SetRenderTarget(0, back);
    back->Release();
    surface->Release();
    rt->Release();
    red->Release();
}

TEST_F(D3D9Batching, CoordinateSetsAndSecondStageTexturesTravelWithEachDraw)
{
    // A 2 x 1 texture: red on the left, green on the right. Set 0 reads the
    // left texel, set 1 the right one.
    IDirect3DTexture9* pair = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pair, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    pair->LockRect(0, &lr, nullptr, 0);
    static_cast<DWORD*>(lr.pBits)[0] = 0xFFFF0000;
    static_cast<DWORD*>(lr.pBits)[1] = 0xFF00FF00;
    pair->UnlockRect(0);
    dev->SetTexture(0, pair);
    Begin();
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    Quad2(0, 8, 0.25f, 0.75f);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    Quad2(8, 8, 0.25f, 0.75f);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    Quad2(16, 8, 0.25f, 0.75f);
    EXPECT_EQ(GlDraws(), 1u);
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 4, 4), 0xFF0000u);
    EXPECT_EQ(At(px, 12, 4), 0x00FF00u);
    EXPECT_EQ(At(px, 20, 4), 0xFF0000u);

    // Stage 1 adds a texture of its own per draw; stage 0 keeps the pair.
    IDirect3DTexture9* blue = SolidTexture(dev, 2, 1, D3DFMT_X8R8G8B8, 0xFF0000FF);
    IDirect3DTexture9* grey = SolidTexture(dev, 2, 1, D3DFMT_X8R8G8B8, 0xFF404040);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    Begin();
    dev->SetTexture(1, blue);
    Quad2(0, 8, 0.25f, 0.75f);
    dev->SetTexture(1, grey);
    Quad2(8, 8, 0.25f, 0.75f);
    dev->SetTexture(1, nullptr);  // white: everything
    Quad2(16, 8, 0.25f, 0.75f);
    EXPECT_EQ(GlDraws(), 1u);
    px = ReadBackBuffer();
    EXPECT_EQ(At(px, 4, 4), 0xFF00FFu);
    EXPECT_EQ(At(px, 12, 4), 0xFF4040u);
    EXPECT_EQ(At(px, 20, 4), 0xFFFFFFu);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTexture(0, nullptr);
    pair->Release();
    blue->Release();
    grey->Release();
}

TEST_F(D3D9Batching, TexturesLetGoOfOrRewrittenWhileTheBatchDrawsFromThemKeepTheirPixels)
{
    IDirect3DTexture9* a = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0xFFFF0000);
    IDirect3DTexture9* b = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0xFF00FF00);

    // Rewritten after a draw, no longer bound: the draw keeps red.
    dev->SetTexture(0, a);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    dev->SetTexture(0, b);
    Quad(8, 0, 8, 8, 0xFFFFFFFF);
    Fill(a, 0xFF0000FF);
    dev->SetTexture(0, a);
    Quad(16, 0, 8, 8, 0xFFFFFFFF);
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 4, 4), 0xFF0000u);
    EXPECT_EQ(At(px, 12, 4), 0x00FF00u);
    EXPECT_EQ(At(px, 20, 4), 0x0000FFu);

    // Released after a draw: the draw still shows it, the count says it is
    // gone, and a new texture of the kind taking its layer shows its own.
    Begin();
    dev->SetTexture(0, a);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    dev->SetTexture(0, b);
    const D3D9TestArrayStats before = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(before.layersInUse, 2u);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).layersInUse, 1u);
    IDirect3DTexture9* c = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0xFFFFFF00);
    dev->SetTexture(0, c);
    Quad(8, 0, 8, 8, 0xFFFFFFFF);
    px = ReadBackBuffer();
    EXPECT_EQ(At(px, 4, 4), 0x0000FFu);
    EXPECT_EQ(At(px, 12, 4), 0xFFFF00u);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).layersInUse, 2u);

    dev->SetTexture(0, nullptr);
    b->Release();
    c->Release();
    EXPECT_EQ(D3D9TestGetArrayStats(dev).arrays, 0u);
}

TEST_F(D3D9Batching, ArraysGrowKeepTheirMembersAndGoWithTheirLastMember)
{
    // Nine textures of one kind (two levels): the array grows past its
    // first layers, and every earlier member keeps its pixels. Each quad
    // is drawn after the next texture has been placed.
    constexpr int kCount = 9;
    IDirect3DTexture9* tex[kCount] = {};
    for (int i = 0; i < kCount; ++i) {
        tex[i] = SolidTexture(dev, 8, 4, D3DFMT_A8R8G8B8, 0xFF000000u | static_cast<DWORD>(i * 0x1C) << 16 | 0x40,
                              2);
        dev->SetTexture(0, tex[i]);
        Quad(static_cast<float>(i * 4), 0, 4, 8, 0xFFFFFFFF);
    }
    const std::vector<DWORD> px = ReadBackBuffer();
    const DWORD expected[kCount] = {0x000040, 0x1C0040, 0x380040, 0x540040, 0x700040,
                                    0x8C0040, 0xA80040, 0xC40040, 0xE00040};
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(At(px, static_cast<UINT>(i * 4 + 2), 4), expected[i]) << "texture " << i;
    D3D9TestArrayStats st = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(st.arrays, 1u);
    EXPECT_EQ(st.layersInUse, 9u);

    // A texture of more than a quarter of an array's budget (64 MB) takes
    // an array of the layers the budget holds; one larger than the budget
    // has a texture of its own.
    IDirect3DTexture9* large = SolidTexture(dev, 4096, 2048, D3DFMT_A8R8G8B8, 0xFF123456);
    dev->SetTexture(0, large);
    Quad(40, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(At(ReadBackBuffer(), 44, 4), 0x123456u);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).arrays, 2u);
    IDirect3DTexture9* huge = SolidTexture(dev, 4096, 4096, D3DFMT_A8R8G8B8, 0xFF654321, 2);
    dev->SetTexture(0, huge);
    Quad(48, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(At(ReadBackBuffer(), 52, 4), 0x654321u);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).arrays, 2u);

    dev->SetTexture(0, nullptr);
    large->Release();
    huge->Release();
    for (IDirect3DTexture9* t : tex)
        t->Release();
    D3D9TestFlush(dev);
    st = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(st.arrays, 0u);
    EXPECT_EQ(st.layersInUse, 0u);
}

// A loader places its textures one after another with no draw or present
// between: an array that grows on the way holds its last storage alone,
// its members keep their pixels, and once they are released an eviction
// deletes the array's storage without waiting for a present.
TEST_F(D3D9Batching, AnArrayLeavesNoStorageItOutgrewAndAnEvictionDeletesReleasedOnes)
{
    constexpr int kCount = 9;
    IDirect3DTexture9* tex[kCount] = {};
    for (int i = 0; i < kCount; ++i) {
        tex[i] = SolidTexture(dev, 8, 4, D3DFMT_A8R8G8B8, 0xFF000000u | static_cast<DWORD>(i * 0x1C) << 16 | 0x40,
                              2);
        tex[i]->PreLoad();
    }
    D3D9TestArrayStats st = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(st.arrays, 1u);
    EXPECT_EQ(st.layersInUse, 9u);
    EXPECT_EQ(st.texturesToDelete, 0u) << "storage the array grew out of";

    for (int i = 0; i < kCount; ++i) {
        dev->SetTexture(0, tex[i]);
        Quad(static_cast<float>(i * 4), 0, 4, 8, 0xFFFFFFFF);
    }
    const std::vector<DWORD> px = ReadBackBuffer();
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(At(px, static_cast<UINT>(i * 4 + 2), 4), static_cast<DWORD>(i * 0x1C) << 16 | 0x40) << "texture " << i;

    dev->SetTexture(0, nullptr);
    for (IDirect3DTexture9* t : tex)
        t->Release();
    EXPECT_EQ(D3D9TestGetArrayStats(dev).arrays, 0u);
    EXPECT_GT(D3D9TestGetArrayStats(dev).texturesToDelete, 0u);
    EXPECT_EQ(dev->EvictManagedResources(), D3D_OK);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).texturesToDelete, 0u);
}

// The device of the fixture streams as plain OpenGL 3.3 does.
class D3D9BatchingMappedRanges : public D3D9Batching {
protected:
    void SetUp() override
    {
        D3D9TestAllowBufferStorage(false);
        D3D9Batching::SetUp();
        D3D9TestAllowBufferStorage(true);
    }
};

void D3D9Batching::WrapTheRings()
{
    // Batches of 40,000 vertices (1.1 MB) one after another wrap the
    // vertex ring twice or more; each batch paints one column its own
    // colour, and the last batch over a column wins.
    constexpr int kTriangles = 13334;
    static_assert(kTriangles * 3 * sizeof(TlVertex) <= kBatchVertexBytes, "a batch fits in a segment");
    static_assert(64 * kTriangles * 3 * sizeof(TlVertex) >= 2 * kVertexRingBytes, "the batches wrap twice");
    std::vector<TlVertex> v(kTriangles * 3);
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    auto column = [&](int col, DWORD color) {
        // Degenerate triangles, then one covering the column.
        for (auto& p : v)
            p = {-10, -10, 0, 1, color, 0, 0};
        const float x0 = col * 2 - 0.5f, x1 = x0 + 2;
        v[0] = {x0, -0.5f, 0, 1, color, 0, 0};
        v[1] = {x1, -0.5f, 0, 1, color, 0, 0};
        v[2] = {x0, 100, 0, 1, color, 0, 0};
        v[3] = {x1, -0.5f, 0, 1, color, 0, 0};
        v[4] = {x1, 100, 0, 1, color, 0, 0};
        v[5] = {x0, 100, 0, 1, color, 0, 0};
        dev->SetFVF(kTlFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kTriangles, v.data(), sizeof(TlVertex)), D3D_OK);
        D3D9TestFlush(dev);
    };
    for (int i = 0; i < 64; ++i)
        column(i % 32, 0xFF000000u | static_cast<DWORD>(i * 4));
    std::vector<DWORD> px = ReadBackBuffer();
    for (int col = 0; col < 32; ++col)
        EXPECT_EQ(At(px, static_cast<UINT>(col * 2), 20), static_cast<DWORD>((col + 32) * 4)) << "column " << col;

    // One draw larger than a ring's segment (9.3 MB of vertices).
    std::vector<TlVertex> big(333336);
    ASSERT_GT(big.size() * sizeof(TlVertex), kBatchVertexBytes);
    for (auto& p : big)
        p = {-10, -10, 0, 1, 0xFFFFFFFF, 0, 0};
    big[big.size() - 3] = {-0.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0};
    big[big.size() - 2] = {63.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0};
    big[big.size() - 1] = {-0.5f, 47.5f, 0, 1, 0xFF00FF00, 0, 0};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(big.size() / 3), big.data(),
                                   sizeof(TlVertex)),
              D3D_OK);
    px = ReadBackBuffer();
    EXPECT_EQ(At(px, 1, 1), 0x00FF00u);
    EXPECT_EQ(At(px, 62, 46), static_cast<DWORD>((31 + 32) * 4));
}

TEST_F(D3D9Batching, StreamingRingsWrapAndOversizedDrawsStillDraw) { WrapTheRings(); }

TEST_F(D3D9BatchingMappedRanges, StreamingRingsWrapAndOversizedDrawsStillDraw)
{
    EXPECT_FALSE(D3D9TestUsesBufferStorage(dev));
    WrapTheRings();
}

TEST(D3D9DeviceLock, IsRecursiveAndExcludesOtherThreads)
{
    // Two threads add to a plain counter under the lock, each taking it
    // twice over: no addition is lost.
    D3D9DeviceLock lock;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 200000; ++i) {
            D3D9LockGuard outer(lock);
            D3D9LockGuard inner(lock);
            ++counter;
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(counter, 400000);
    EXPECT_FALSE(lock.HeldHere());
    {
        D3D9LockGuard g(lock);
        EXPECT_TRUE(lock.HeldHere());
    }
}

TEST_F(D3D9Batching, PreTransformedLinesJoinTheTrianglesLightingTheSamePixels)
{
    // Each family of 300 lines is drawn twice over a white texture after a
    // triangle, adding 1 to blue for every pixel lit: once with like end
    // points, once with end points that differ in their texture coordinates
    // (so they stay lines). The pictures must be the same, pixel for pixel.
    // Lines of the map's kinds (level, upright, half and whole slopes from
    // whole and half pixels, inside the target) all join the triangle's
    // draw; others join where that is sure to light the same pixels.
    IDirect3DTexture9* white = SolidTexture(dev, 2, 2, D3DFMT_X8R8G8B8, 0xFFFFFFFF);
    dev->SetTexture(0, white);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetFVF(kTlFvf);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    enum Family { AnyPlace, HalfPixels, WholePixels, MapSlopes, Straight, Short, Crossing };
    struct Case {
        Family family;
        bool allJoin;
    };
    // A place inside the target (or up to 4 pixels round it when crossing).
    auto coordinate = [&](Family f, float range) {
        const float margin = f == Crossing ? 4.0f : 0.0f;
        const float r = static_cast<float>(next()) / 65536.0f * (range - 1 + 2 * margin) - margin;
        switch (f) {
        case HalfPixels:
        case MapSlopes:
            return std::floor(r * 2) / 2;
        case WholePixels:
        case Straight:
            return std::floor(r);
        default:
            return r;
        }
    };
    const Case cases[] = {{AnyPlace, false}, {HalfPixels, false}, {WholePixels, false}, {MapSlopes, true},
                          {Straight, true},  {Short, false},      {Crossing, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.family));
        std::vector<TlVertex> lines;
        while (lines.size() < 600) {
            const float x0 = coordinate(c.family, kW), y0 = coordinate(c.family, kH);
            float x1 = coordinate(c.family, kW), y1 = coordinate(c.family, kH);
            if (c.family == MapSlopes) {
                const float run = static_cast<float>(next() % 24) - 12.0f;
                const float rise = (next() & 1) ? run : run / 2;
                const bool across = next() & 1;
                x1 = x0 + (across ? run : rise);
                y1 = y0 + ((next() & 1) ? 1 : -1) * (across ? rise : run);
                if (x1 < 0 || x1 > kW - 1 || y1 < 0 || y1 > kH - 1)
                    continue;
            } else if (c.family == Straight) {
                if (next() & 1)
                    y1 = y0;
                else
                    x1 = x0;
            } else if (c.family == Short) {
                x1 = std::clamp(x0 + static_cast<float>(next() % 300) / 100.0f - 1.5f, 0.0f, kW - 1.0f);
                y1 = std::clamp(y0 + static_cast<float>(next() % 300) / 100.0f - 1.5f, 0.0f, kH - 1.0f);
            }
            lines.push_back({x0, y0, 0, 1, 0xFF000001, 0.5f, 0.5f});
            lines.push_back({x1, y1, 0, 1, 0xFF000001, 0.5f, 0.5f});
        }
        std::vector<DWORD> pictures[2];
        for (int pass = 0; pass < 2; ++pass) {
            Begin();
            Quad(0, 0, 1, 1, 0xFF000001);
            for (size_t i = 0; i < lines.size(); i += 2) {
                TlVertex v[2] = {lines[i], lines[i + 1]};
                v[1].u = pass == 0 ? 0.5f : 0.25f;
                ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(TlVertex)), D3D_OK);
            }
            const uint64_t draws = GlDraws();
            if (pass == 1) {
                EXPECT_EQ(draws, 2u);  // the triangle, then every line in one draw
            } else if (c.allJoin) {
                EXPECT_EQ(draws, 1u);
            }
            pictures[pass] = ReadBackBuffer();
        }
        int differ = 0;
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x)
                if (At(pictures[0], x, y) != At(pictures[1], x, y) && differ++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << At(pictures[0], x, y) << " as quads, "
                                  << At(pictures[1], x, y) << " as lines";
        EXPECT_EQ(differ, 0);
    }
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, nullptr);
    white->Release();
}

TEST_F(D3D9Batching, WhichLinesJoinTheTriangles)
{
    // A triangle, then one line strip: the OpenGL draws it makes and the
    // pixels of a level line at row 10 (x 4..12) where one is drawn.
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    struct Case {
        const char* name;
        TlVertex a, b;
        uint64_t glDraws;
        DWORD atRow10;  // pixel (8, 10)
    };
    const Case cases[] = {
        {"like ends inside", {4, 10, 0, 1, 0xFF00FF00, 0, 0}, {12, 10, 0, 1, 0xFF00FF00, 1, 1}, 1, 0x00FF00},
        {"ends of two colours", {4, 10, 0, 1, 0xFF00FF00, 0, 0}, {12, 10, 0, 1, 0xFF0000FF, 0, 0}, 2, 0x008080},
        {"ends at two depths", {4, 10, 0, 1, 0xFF00FF00, 0, 0}, {12, 10, 0.5f, 1, 0xFF00FF00, 0, 0}, 2, 0x00FF00},
        {"leaving the target", {4, 10, 0, 1, 0xFF00FF00, 0, 0}, {80, 10, 0, 1, 0xFF00FF00, 0, 0}, 2, 0x00FF00},
        {"wholly beside the target", {70, 10, 0, 1, 0xFF00FF00, 0, 0}, {90, 10, 0, 1, 0xFF00FF00, 0, 0}, 1, 0},
        {"no length", {8, 10, 0, 1, 0xFF00FF00, 0, 0}, {8, 10, 0, 1, 0xFF00FF00, 0, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        Quad(0, 0, 2, 2, 0xFFFFFFFF);
        TlVertex v[2] = {c.a, c.b};
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, v, sizeof(TlVertex)), D3D_OK);
        EXPECT_EQ(GlDraws(), c.glDraws);
        const std::vector<DWORD> px = ReadBackBuffer();
        EXPECT_EQ(At(px, 1, 1), 0xFFFFFFu);
        EXPECT_EQ(At(px, 8, 10), c.atRow10);
        EXPECT_EQ(At(px, 8, 9), 0u);
        EXPECT_EQ(At(px, 8, 11), 0u);
    }
    // Culling never takes a line, nor the quad it becomes, whichever way
    // round it is drawn.
    for (DWORD cull : {D3DCULL_CW, D3DCULL_CCW})
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(cull);
            dev->SetRenderState(D3DRS_CULLMODE, cull);
            Begin();
            TlVertex v[2] = {cases[0].a, cases[0].b};
            if (reversed)
                std::swap(v[0], v[1]);
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, v, sizeof(TlVertex)), D3D_OK);
            const std::vector<DWORD> px = ReadBackBuffer();
            EXPECT_EQ(At(px, 8, 10), 0x00FF00u);
            EXPECT_EQ(At(px, 8, 9), 0u);
        }
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

TEST_F(D3D9Batching, WhatEndsEachBatchIsCountedByCause)
{
    IDirect3DTexture9* small = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0xFFFF0000);
    IDirect3DTexture9* large = SolidTexture(dev, 8, 8, D3DFMT_A8R8G8B8, 0xFF00FF00);
    IDirect3DTexture9* target = FilledTarget(4, 4, 0xFF00FFFF);
    ASSERT_NE(target, nullptr);
    dev->SetTexture(0, small);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Begin();
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);  // ends the batch
    Quad(8, 0, 8, 8, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // ends it
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // no batch to end
    Quad(16, 0, 8, 8, 0xFFFFFFFF);
    dev->SetTexture(0, large);  // another array: joins
    Quad(24, 0, 8, 8, 0xFFFFFFFF);
    dev->SetTexture(0, target);  // a texture of its own: ends it when drawn
    Quad(24, 0, 8, 8, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);  // travels with the draw
    Quad(32, 0, 8, 8, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);  // of no kind: ends it when drawn
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    Quad(40, 0, 8, 8, 0xFFFFFFFF);
    D3D9TestFlush(dev);
    const D3D9TestStats st = D3D9TestGetStats(dev);
    EXPECT_EQ(st.glDrawCalls, 5u);
    EXPECT_EQ(st.batchBreaks[kD3D9BreakSamplerState + D3DSAMP_ADDRESSU], 1u);
    EXPECT_EQ(st.batchBreaks[kD3D9BreakBlendMix], 1u);
    EXPECT_EQ(st.batchBreaks[kD3D9BreakRenderState + D3DRS_CULLMODE], 1u);
    EXPECT_EQ(st.batchBreaks[kD3D9BreakTextureStore], 1u);
    EXPECT_EQ(st.batchBreaks[kD3D9BreakOther], 1u);  // the flush
    uint64_t total = 0;
    for (uint64_t n : st.batchBreaks)
        total += n;
    EXPECT_EQ(total, 5u);
    EXPECT_STREQ(D3D9TestBreakCauseName(kD3D9BreakSamplerState + D3DSAMP_ADDRESSU), "sampler_state_1");
    EXPECT_STREQ(D3D9TestBreakCauseName(kD3D9BreakRenderState + D3DRS_CULLMODE), "render_state_22");
    EXPECT_STREQ(D3D9TestBreakCauseName(kD3D9BreakTextureStore), "texture_store");
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetTexture(0, nullptr);
    small->Release();
    large->Release();
    target->Release();
}

// A program is made once for the code it runs: states its code does not
// read (lighting settings under pre-transformed draws) make none of their
// own. Each mix of program and what the rasteriser builds its code from
// (blending, sampling, the kind of texture) is counted once, and both are
// named in words to benchmark programs.
TEST_F(D3D9Batching, ProgramsAndRasteriserStatesAreCountedOnceAndNamed)
{
    IDirect3DTexture9* rgba = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0xFFFF0000);
    IDirect3DTexture9* rgb = SolidTexture(dev, 4, 4, D3DFMT_R5G6B5, 0xFF00FF00);
    dev->SetTexture(0, rgba);
    D3D9TestTakeNewDrawStates(dev);  // words from here on
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    D3D9TestFlush(dev);
    const D3D9TestStats first = D3D9TestGetStats(dev);
    std::vector<std::string> words = D3D9TestTakeNewDrawStates(dev);
    ASSERT_EQ(words.size(), first.programs + first.rasteriserStates);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0].rfind("program ", 0), 0u) << words[0];
    EXPECT_EQ(words[1].rfind("draw state: ", 0), 0u) << words[1];

    struct Case {
        const char* what;
        std::function<void()> set;
        uint64_t programs, states;
    } cases[] = {
        {"the same draw again", [] {}, 0, 0},
        {"lighting settings the code does not read",
         [&] {
             dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
             dev->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
             dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
             dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
         },
         0, 0},
        {"another filter", [&] { dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR); }, 0, 1},
        {"a texture of another format", [&] { dev->SetTexture(0, rgb); }, 0, 1},
        {"blending on",
         [&] {
             dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         },
         0, 1},
        {"another stage operation", [&] { dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3D9TestResetStats(dev);
        c.set();
        Quad(0, 0, 8, 8, 0xFFFFFFFF);
        D3D9TestFlush(dev);
        const D3D9TestStats st = D3D9TestGetStats(dev);
        EXPECT_EQ(st.programs, c.programs);
        EXPECT_EQ(st.rasteriserStates, c.states);
        EXPECT_EQ(D3D9TestTakeNewDrawStates(dev).size(), c.programs + c.states);
    }
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    dev->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
    dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->SetTexture(0, nullptr);
    rgba->Release();
    rgb->Release();
}

// The programs made ahead from what was drawn are those the batching asks
// for when the same draws come in batches of mixed states: blended and not,
// blended otherwise, from two arrays. After them such batches make none,
// and a second call finds nothing left to make.
TEST_F(D3D9Batching, ProgramsMadeAheadCoverTheBatchesTheSameDrawsMayComeIn)
{
    IDirect3DTexture9* small = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x80FF0000);
    IDirect3DTexture9* large = SolidTexture(dev, 8, 8, D3DFMT_A8R8G8B8, 0x8000FF00);  // another array
    auto blend = [&](BOOL on, DWORD src, DWORD dest) {
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, on);
        dev->SetRenderState(D3DRS_SRCBLEND, src);
        dev->SetRenderState(D3DRS_DESTBLEND, dest);
    };
    dev->SetTexture(0, small);
    blend(TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    D3D9TestFlush(dev);
    ASSERT_GT(D3D9TestGetStats(dev).programs, 0u);
    size_t made = 0;
    EXPECT_EQ(D3D9MakeProgramsAhead(dev, 1000, &made), 0u);
    EXPECT_GT(made, 0u);
    EXPECT_EQ(D3D9MakeProgramsAhead(dev, 1000, &made), 0u);
    EXPECT_EQ(made, 0u);

    struct Draw {
        IDirect3DTexture9* texture;
        BOOL on;
        DWORD src, dest;
    };
    const Draw over = {small, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
    const Draw off = {small, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO};
    const Draw add = {small, TRUE, D3DBLEND_ONE, D3DBLEND_ONE};
    const Draw otherArray = {large, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
    const Draw otherArrayAdded = {large, TRUE, D3DBLEND_ONE, D3DBLEND_ONE};
    const struct {
        const char* what;
        std::vector<Draw> draws;
    } cases[] = {
        {"alone", {over}},
        {"blending off beside", {off, over, off}},
        {"added beside", {over, add}},
        {"from two arrays", {over, otherArray}},
        {"from two arrays, added beside", {over, otherArrayAdded, off}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        float x = 0;
        for (const Draw& d : c.draws) {
            dev->SetTexture(0, d.texture);
            blend(d.on, d.src, d.dest);
            Quad(x, 0, 8, 8, 0xFFFFFFFF);
            x += 4;
        }
        D3D9TestFlush(dev);
        EXPECT_EQ(D3D9TestGetStats(dev).programs, 0u);
    }
    blend(FALSE, D3DBLEND_ONE, D3DBLEND_ZERO);
    dev->SetTexture(0, nullptr);
    small->Release();
    large->Release();
}

// The draw states drawn ahead from what was drawn are those the batching
// draws the same draws in: batched with draws blended otherwise, from
// arrays of other kinds, with the span's depth steps and without them.
// Each is drawn once and none is a state the drawing met (as the device
// names them); after them such batches meet no state the rasteriser builds
// its code for anew, and a second call finds nothing left to draw.
TEST_F(D3D9Batching, DrawStatesDrawnAheadCoverTheBatchesTheSameDrawsMayComeIn)
{
    IDirect3DTexture9* small = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x80FF0000);
    IDirect3DTexture9* large = SolidTexture(dev, 8, 8, D3DFMT_A8R8G8B8, 0x8000FF00);  // another array
    IDirect3DTexture9* low = SolidTexture(dev, 4, 4, D3DFMT_A4R4G4B4, 0x80FF00FF);  // another kind of array
    auto blend = [&](BOOL on, DWORD src, DWORD dest) {
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, on);
        dev->SetRenderState(D3DRS_SRCBLEND, src);
        dev->SetRenderState(D3DRS_DESTBLEND, dest);
    };
    struct Draw {
        IDirect3DTexture9* texture;
        BOOL on;
        DWORD src, dest;
        float z;  // out of the depth range: drawn without the span's depth steps
    };
    const Draw over = {small, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0.0f};
    const Draw off = {small, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, 0.0f};
    const Draw add = {small, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, 0.0f};
    const Draw otherArray = {large, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0.0f};
    const Draw otherKind = {low, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0.0f};
    const Draw otherKindAdded = {low, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, 0.0f};
    const Draw outOfRange = {small, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 2.0f};
    auto drawAll = [&](const std::vector<Draw>& draws) {
        Begin();
        float x = 0;
        for (const Draw& d : draws) {
            dev->SetTexture(0, d.texture);
            blend(d.on, d.src, d.dest);
            TlVertex v[4] = {{x - 0.5f, -0.5f, d.z, 1, 0xFFFFFFFF, 0, 0},
                             {x + 7.5f, -0.5f, d.z, 1, 0xFFFFFFFF, 1, 0},
                             {x - 0.5f, 7.5f, d.z, 1, 0xFFFFFFFF, 0, 1},
                             {x + 7.5f, 7.5f, d.z, 1, 0xFFFFFFFF, 1, 1}};
            dev->SetFVF(kTlFvf);
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
            x += 4;
        }
        D3D9TestFlush(dev);
    };
    // The draw states met since the last call, in words.
    auto takeDrawStates = [&] {
        std::vector<std::string> states;
        for (std::string& w : D3D9TestTakeNewDrawStates(dev))
            if (w.rfind("draw state:", 0) == 0)
                states.push_back(std::move(w));
        return states;
    };
    // Each draw alone, as drawing ahead at loading meets them.
    D3D9TestTakeNewDrawStates(dev);
    for (const Draw& d : {over, off, add, otherArray, otherKind, otherKindAdded})
        drawAll({d});
    const std::vector<std::string> met = takeDrawStates();
    ASSERT_FALSE(met.empty());
    size_t drawn = 0, total = 0;
    for (int calls = 0; calls < 1000 && D3D9DrawStatesAhead(dev, 16, &drawn) > 0; ++calls)
        total += drawn;
    total += drawn;
    EXPECT_GT(total, 0u);
    std::set<std::string> seen(met.begin(), met.end());
    for (const std::string& w : takeDrawStates())
        EXPECT_TRUE(seen.insert(w).second) << "drawn ahead, though met or drawn ahead before: " << w;
    D3D9EndDrawStatesAhead(dev);
    EXPECT_EQ(D3D9DrawStatesAhead(dev, 1000, &drawn), 0u);
    EXPECT_EQ(drawn, 0u);
    D3D9EndDrawStatesAhead(dev);

    const struct {
        const char* what;
        std::vector<Draw> draws;
    } cases[] = {
        {"alone", {over}},
        {"blending off beside", {off, over, off}},
        {"added beside", {over, add}},
        {"from two arrays", {over, otherArray}},
        {"from arrays of two kinds", {over, otherKind}},
        {"from arrays of two kinds, added beside", {over, otherKindAdded, off}},
        {"out of the span's depth steps", {outOfRange}},
        {"out of the span's depth steps, from arrays of two kinds", {outOfRange, otherKind, otherArray}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D3D9TestTakeNewDrawStates(dev);
        drawAll(c.draws);
        const D3D9TestStats st = D3D9TestGetStats(dev);
        EXPECT_EQ(st.programs, 0u);
        EXPECT_EQ(st.rasteriserStates, 0u);
        for (const std::string& w : D3D9TestTakeNewDrawStates(dev))
            ADD_FAILURE() << "met anew: " << w;
    }
    blend(FALSE, D3DBLEND_ONE, D3DBLEND_ZERO);
    dev->SetTexture(0, nullptr);
    small->Release();
    large->Release();
    low->Release();
}

// The targets drawn ahead into go with a reset in the midst of the drawing
// ahead (made again as it goes on), with its end, and with the device when
// it goes in the midst of it.
TEST_F(D3D9Batching, TargetsDrawnAheadIntoGoWithAResetTheEndAndTheDevice)
{
    IDirect3DTexture9* tex = SolidTexture(dev, 4, 4, D3DFMT_A8R8G8B8, 0x80FF0000);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    TlVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                     {7.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                     {-0.5f, 7.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                     {7.5f, 7.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    dev->SetFVF(kTlFvf);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
    D3D9TestFlush(dev);
    const size_t surfaces = D3D9TestGetArrayStats(dev).surfaces;

    size_t drawn = 0;
    ASSERT_GT(D3D9DrawStatesAhead(dev, 1, &drawn), 0u) << "states are left to draw ahead";
    ASSERT_GT(D3D9TestGetArrayStats(dev).surfaces, surfaces) << "the drawing ahead made its targets";
    D3DPRESENT_PARAMETERS pp = PresentParameters();
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).surfaces, surfaces);

    dev->SetTexture(0, tex);
    for (int calls = 0; calls < 1000 && D3D9DrawStatesAhead(dev, 16, &drawn) > 0; ++calls) {
    }
    EXPECT_GT(D3D9TestGetArrayStats(dev).surfaces, surfaces);
    D3D9EndDrawStatesAhead(dev);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).surfaces, surfaces);

    D3D9DrawStatesAhead(dev, 1, &drawn);
    const size_t own = D3D9TestGetArrayStats(dev).surfaces;
    ASSERT_GT(own, surfaces) << "the drawing ahead made its targets again";
    const size_t alive = D3D9TestSurfacesAlive();
    EXPECT_EQ(dev->Release(), 0u);
    dev = nullptr;
    EXPECT_EQ(D3D9TestSurfacesAlive(), alive - own) << "every surface of the device went with it";
    tex->Release();
}
