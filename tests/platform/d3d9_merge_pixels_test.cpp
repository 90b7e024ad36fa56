// Draws that the Direct3D 9 stand-in merges into one OpenGL draw give the
// pixels the same draws give one by one: a run of overlapping quads whose
// blending, vertex format and textures change from draw to draw, drawn
// once with every draw flushed on its own and once merged, compared pixel
// for pixel.
#include <functional>
#include <map>
#include <string>

#include "tests/platform/d3d9_test_util.h"

namespace {

// A textured quad's corners before they are written in a vertex format.
struct Corner {
    float x, y;
    DWORD color, specular;
    float u0, v0, u1, v1;
};

// The vertex formats of the run, with the stride each draw gives (a stride
// past the format's size leaves bytes the draw does not use).
struct Format {
    DWORD fvf;
    UINT stride;
};
constexpr Format kColourTex1 = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28};
constexpr Format kColourTex2 = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2, 36};
constexpr Format kTex1Only = {D3DFVF_XYZRHW | D3DFVF_TEX1, 24};
constexpr Format kColourOnly = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20};
constexpr Format kSpecularTex1 = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 32};
constexpr Format kColourTex1Wide = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 40};
constexpr Format kColourTex3Sized = {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 32};

// Writes the four corners in the format (strip order).
std::vector<BYTE> Vertices(const Format& f, const Corner (&c)[4])
{
    std::vector<BYTE> out(4 * static_cast<size_t>(f.stride), 0xCD);
    for (int i = 0; i < 4; ++i) {
        BYTE* p = out.data() + i * f.stride;
        const float pos[4] = {c[i].x, c[i].y, 0.0f, 1.0f};
        std::memcpy(p, pos, sizeof(pos));
        p += sizeof(pos);
        if (f.fvf & D3DFVF_DIFFUSE) {
            std::memcpy(p, &c[i].color, 4);
            p += 4;
        }
        if (f.fvf & D3DFVF_SPECULAR) {
            std::memcpy(p, &c[i].specular, 4);
            p += 4;
        }
        const int sets = static_cast<int>((f.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
        const float uv[2][3] = {{c[i].u0, c[i].v0, 0.25f}, {c[i].u1, c[i].v1, 0.75f}};
        for (int s = 0; s < sets; ++s) {
            const size_t floats = ((f.fvf >> (16 + 2 * s)) & 3) == 1 ? 3 : 2;
            std::memcpy(p, uv[s], floats * sizeof(float));
            p += floats * sizeof(float);
        }
    }
    return out;
}

// A texture of w x h (every level) whose texels all differ, with alpha from
// 0x20 to 0xE0 (in A4R4G4B4, the high nibbles of the same).
IDirect3DTexture9* PatternTexture(IDirect3DDevice9* dev, UINT w, UINT h, DWORD seed, UINT levels = 1,
                                  D3DFORMAT format = D3DFMT_A8R8G8B8)
{
    return FormatTexture(dev, w, h, levels, format, [seed, format](UINT level, UINT x, UINT y) {
        const DWORD v = (x * 37 + y * 91 + seed * 53 + level * 71) & 0xFF;
        const DWORD a = 0x20 + ((x * 13 + y * 29 + seed) % 0xC1);
        const DWORD argb = a << 24 | v << 16 | ((v * 7 + seed) & 0xFF) << 8 | ((255 - v) & 0xFF);
        if (format != D3DFMT_A4R4G4B4)
            return argb;
        return (argb >> 16 & 0xF000) | (argb >> 12 & 0x0F00) | (argb >> 8 & 0x00F0) | (argb >> 4 & 0x000F);
    });
}

// The blend functions of the run.
struct Blend {
    BOOL on;
    DWORD src, dst;
};
constexpr Blend kOver = {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
constexpr Blend kOff = {FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
constexpr Blend kAdd = {TRUE, D3DBLEND_ONE, D3DBLEND_ONE};
constexpr Blend kAlphaAdd = {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE};
constexpr Blend kBothAlpha = {TRUE, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO};
constexpr Blend kPremultiplied = {TRUE, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA};

// One draw of the run: where, in which format, blended how, with which of
// the run's textures (-1: none).
struct Step {
    float x, y, w, h;
    Format format;
    Blend blend;
    int texture;
};

// Quads of one format, each moved on a little, drawing the textures in
// the order given (odd ones blended over, even ones opaque).
std::vector<Step> TextureSteps(const std::vector<int>& order)
{
    std::vector<Step> steps;
    float at = 0;
    for (int t : order) {
        steps.push_back({at, at * 0.5f, 24, 20, kColourTex1, (t & 1) ? kOver : kOff, t});
        at += 3;
    }
    return steps;
}

}  // namespace

class D3D9MergePixels : public D3D9Fixture {
protected:
    // Draws the steps (flushing after each when `oneByOne`) and returns
    // the back buffer's pixels; `glDraws` receives the OpenGL draws made.
    std::vector<DWORD> DrawRun(const std::vector<Step>& steps, const std::vector<IDirect3DTexture9*>& textures,
                               bool oneByOne, uint64_t& glDraws)
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        int n = 0;
        for (const Step& s : steps) {
            ++n;
            const DWORD shade = 0xFF000000u | ((n * 40) & 0xFF) << 16 | 0xC000 | ((255 - n * 20) & 0xFF);
            const Corner c[4] = {{s.x - 0.5f, s.y - 0.5f, shade, 0xFF102030, 0.0f, 0.0f, 0.1f, 0.9f},
                                 {s.x + s.w - 0.5f, s.y - 0.5f, 0xFFFFFFFF, 0xFF302010, 1.0f, 0.0f, 0.8f, 0.2f},
                                 {s.x - 0.5f, s.y + s.h - 0.5f, 0x80FF8040, 0xFF000000, 0.0f, 1.0f, 0.3f, 0.6f},
                                 {s.x + s.w - 0.5f, s.y + s.h - 0.5f, shade ^ 0x00FFFF00u, 0xFF405060, 1.0f, 1.0f,
                                  0.5f, 0.5f}};
            const std::vector<BYTE> v = Vertices(s.format, c);
            dev->SetFVF(s.format.fvf);
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, s.blend.on);
            dev->SetRenderState(D3DRS_SRCBLEND, s.blend.src);
            dev->SetRenderState(D3DRS_DESTBLEND, s.blend.dst);
            dev->SetTexture(0, s.texture >= 0 ? textures[static_cast<size_t>(s.texture)] : nullptr);
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), s.format.stride), D3D_OK);
            if (oneByOne)
                D3D9TestFlush(dev);
        }
        D3D9TestFlush(dev);
        glDraws = D3D9TestGetStats(dev).glDrawCalls;
        return ReadBackBuffer();
    }

    // Draws the run both ways: the same pixels, and `merged` OpenGL draws
    // when merged.
    void ExpectSamePixels(const std::vector<Step>& steps, const std::vector<IDirect3DTexture9*>& textures,
                          uint64_t merged)
    {
        uint64_t separateDraws = 0, mergedDraws = 0;
        const std::vector<DWORD> separate = DrawRun(steps, textures, true, separateDraws);
        const std::vector<DWORD> together = DrawRun(steps, textures, false, mergedDraws);
        EXPECT_EQ(separateDraws, steps.size());
        EXPECT_EQ(mergedDraws, merged);
        int differing = 0;
        for (size_t i = 0; i < separate.size(); ++i)
            if ((separate[i] & 0xFFFFFF) != (together[i] & 0xFFFFFF) && differing++ < 4)
                ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << ": " << std::hex << separate[i] << " one by one, "
                              << together[i] << " merged";
        EXPECT_EQ(differing, 0);
    }

    void SetUp() override
    {
        D3D9Fixture::SetUp();
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // Textures 0 and 1 share an array; every other is the first of an
        // array of its own size, level count or format. Textures 0 to 9 and
        // 11 are sampled alike (one level, sides powers of two, A8R8G8B8);
        // 10 has levels, 12 and 13 sides that are not powers of two (both,
        // the height), 14 and 15 are A4R4G4B4, and 16 is sampled like 12.
        const struct {
            UINT w, h, levels;
            D3DFORMAT format;
        } kinds[] = {{8, 8, 1, D3DFMT_A8R8G8B8},   {8, 8, 1, D3DFMT_A8R8G8B8},   {16, 4, 1, D3DFMT_A8R8G8B8},
                     {4, 4, 1, D3DFMT_A8R8G8B8},   {16, 16, 1, D3DFMT_A8R8G8B8}, {32, 8, 1, D3DFMT_A8R8G8B8},
                     {8, 32, 1, D3DFMT_A8R8G8B8},  {2, 2, 1, D3DFMT_A8R8G8B8},   {64, 4, 1, D3DFMT_A8R8G8B8},
                     {4, 16, 1, D3DFMT_A8R8G8B8},  {8, 8, 4, D3DFMT_A8R8G8B8},   {32, 32, 1, D3DFMT_A8R8G8B8},
                     {12, 12, 1, D3DFMT_A8R8G8B8}, {16, 12, 1, D3DFMT_A8R8G8B8}, {16, 16, 1, D3DFMT_A4R4G4B4},
                     {8, 32, 1, D3DFMT_A4R4G4B4}, {20, 6, 1, D3DFMT_A8R8G8B8}};
        DWORD seed = 1;
        for (const auto& k : kinds)
            textures.push_back(PatternTexture(dev, k.w, k.h, seed++, k.levels, k.format));
        dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }

    void TearDown() override
    {
        dev->SetTexture(0, nullptr);
        dev->SetTexture(1, nullptr);
        for (IDirect3DTexture9* t : textures)
            t->Release();
        D3D9Fixture::TearDown();
    }

    // A quad of the two-set format over [x, x + w) x [y, y + h).
    void Tex2Quad(float x, float y, float w, float h)
    {
        const Corner c[4] = {{x - 0.5f, y - 0.5f, 0xFFFFFFFF, 0, 0.0f, 0.0f, 0.2f, 0.1f},
                             {x + w - 0.5f, y - 0.5f, 0xFFC08040, 0, 1.0f, 0.0f, 1.4f, 0.3f},
                             {x - 0.5f, y + h - 0.5f, 0x80FFFFFF, 0, 0.0f, 1.0f, 0.1f, 1.2f},
                             {x + w - 0.5f, y + h - 0.5f, 0xFF4080C0, 0, 1.0f, 1.0f, 1.1f, 1.3f}};
        const std::vector<BYTE> v = Vertices(kColourTex2, c);
        dev->SetFVF(kColourTex2.fvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), kColourTex2.stride), D3D_OK);
    }

    std::vector<IDirect3DTexture9*> textures;
};

TEST_F(D3D9MergePixels, DrawsOfEveryBlendKindMixedInOneBatch)
{
    // Over, off, adding, source alpha added and the both-source-alpha form
    // of over, each over the draws before; a function of no kind (the
    // premultiplied source) draws in a batch of its own.
    const std::vector<Step> steps = {
        {2, 2, 30, 20, kColourTex1, kOver, 0},       {10, 6, 30, 20, kColourTex1, kAdd, 1},
        {20, 10, 30, 20, kColourTex1, kOff, 0},      {6, 16, 40, 20, kColourTex1, kAlphaAdd, 1},
        {0, 0, 20, 40, kColourTex1, kBothAlpha, 0},  {30, 4, 30, 30, kColourTex1, kAdd, -1},
        {12, 12, 30, 30, kColourTex1, kOver, 1},     {24, 20, 36, 24, kColourTex1, kPremultiplied, 0},
        {4, 24, 40, 20, kColourTex1, kOff, 1},       {16, 2, 20, 44, kColourTex1, kAlphaAdd, 0},
    };
    // Batches: steps 1-7, the premultiplied step 8, steps 9-10.
    ExpectSamePixels(steps, textures, 3);
}

TEST_F(D3D9MergePixels, DrawsOfDifferentPreTransformedFormatsShareABatch)
{
    // One or two coordinate sets, no colour (white), no coordinates (the
    // stage reads 0, 0), a specular colour, a stride past the format's
    // size, and a three-float coordinate set, which joins only a batch
    // whose sets agree in size.
    const std::vector<Step> steps = {
        {2, 2, 30, 20, kColourTex1, kOver, 0},     {10, 6, 30, 20, kColourTex2, kOver, 1},
        {20, 10, 30, 20, kTex1Only, kOff, 0},      {6, 16, 40, 20, kColourOnly, kAdd, 1},
        {0, 0, 20, 40, kSpecularTex1, kOver, 0},   {30, 4, 30, 30, kColourTex1Wide, kAlphaAdd, 1},
        {12, 12, 30, 30, kColourTex1, kOver, 0},   {24, 20, 36, 24, kColourTex3Sized, kOver, 1},
        {4, 24, 40, 20, kColourTex3Sized, kOff, 0}, {16, 2, 20, 44, kColourTex2, kOver, 1},
    };
    // Batches: steps 1-7, the three-float sets of 8-9, step 10.
    ExpectSamePixels(steps, textures, 3);
}

TEST_F(D3D9MergePixels, TheSecondStageReadsZeroCoordinatesOfFormatsWithoutItsSet)
{
    // Stage 1 modulates by a texture read through coordinate set 1, which
    // only the two-set format has: the others read it at 0, 0, as before.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    dev->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTexture(1, textures[1]);
    const std::vector<Step> steps = {
        {2, 2, 30, 20, kColourTex1, kOver, 0},  {10, 6, 30, 20, kColourTex2, kOver, 0},
        {20, 10, 30, 20, kTex1Only, kAdd, 0},   {6, 16, 40, 20, kColourTex2, kOff, 0},
        {0, 0, 20, 40, kColourOnly, kOver, 0},  {30, 4, 30, 30, kColourTex2, kAlphaAdd, 0},
    };
    ExpectSamePixels(steps, textures, 1);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

TEST_F(D3D9MergePixels, TexturesOfDifferentArraysShareABatchUpToEightArraysAStage)
{
    // Arrays of 8x8 (textures 0 and 1), 16x4, 4x4, 16x16, 32x8, 8x32, 2x2
    // and 64x4 fill the stage's eight slots; 4x16 (texture 9) starts the
    // second batch, which takes the rest and the 8x8 array again. Texture
    // 10 has mipmaps, read minified, and is sampled otherwise: the second
    // half of the slots.
    ExpectSamePixels(TextureSteps({0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 0, 3}), textures, 2);
}

TEST_F(D3D9MergePixels, TheUnitsOfAStagePickingItsArrayPerDrawKeepOneLayoutForEachMixOfKinds)
{
    // Runs mixing arrays of every sampling kind in different orders and
    // numbers (P: one level, sides powers of two, A8R8G8B8; N: sides that
    // are not; Q: A4R4G4B4; M: levels; H: a height that is not). A batch
    // draws from arrays of two kinds at most, four slots each once it has
    // two: the eight units the program picks from hold arrays sampled alike
    // in each half, and the same kinds give the same units whatever the
    // arrays and their order. The pixels are those of the draws one by one.
    const struct {
        const char* what;
        std::vector<int> order;
        uint64_t glDraws;
        const char* lastKinds;  // of the last batch
    } runs[] = {
        {"one kind, three arrays", {0, 2, 3, 2, 0}, 1, "P"},
        {"two kinds", {0, 2, 12, 16}, 1, "PN"},
        {"the same kinds the other way round", {16, 12, 2, 0}, 1, "PN"},
        {"two kinds taking turns", {12, 0, 16, 2, 11}, 1, "PN"},
        {"a third kind ends the batch", {0, 12, 14, 15, 2}, 2, "PQ"},
        {"16-bit among 32-bit", {4, 14, 15, 0, 14, 15}, 1, "PQ"},
        {"five of one kind leave no half for another", {0, 2, 3, 4, 5, 12, 16}, 2, "N"},
        {"a fifth of a kind sharing the units with another", {0, 12, 2, 3, 4, 5, 16}, 2, "PN"},
        {"levels and a height of no power of two, then a third kind", {10, 13, 10, 11, 2}, 2, "P"},
    };
    std::map<std::string, std::vector<D3D9TestSlotSampling>> layouts;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        ExpectSamePixels(TextureSteps(run.order), textures, run.glDraws);
        uint64_t draws = 0;
        DrawRun(TextureSteps(run.order), textures, false, draws);
        std::vector<D3D9TestSlotSampling> units;
        for (int slot = 0; slot < 8; ++slot)
            units.push_back(D3D9TestGetSlotSampling(dev, 0, slot));
        EXPECT_NE(units[0].internalFormat, 0);
        for (int slot = 1; slot < 8; ++slot)
            EXPECT_EQ(units[slot], units[slot < 4 ? 0 : 4]) << "slot " << slot;
        const bool twoKinds = std::string(run.lastKinds).size() == 2;
        EXPECT_EQ(units[0] == units[4], !twoKinds);
        const auto [it, first] = layouts.emplace(run.lastKinds, units);
        if (!first) {
            EXPECT_EQ(units, it->second) << "kinds " << run.lastKinds;
        }
    }
    // Different kinds, different layouts.
    for (auto a = layouts.begin(); a != layouts.end(); ++a)
        for (auto b = std::next(a); b != layouts.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first;
}

TEST_F(D3D9MergePixels, ABatchFillsTheSlotsItDoesNotUseWithItsLastArray)
{
    // A batch of four arrays (textures 2 to 5), then one of textures 0
    // and 3: its two arrays come first, in the order they came, and the
    // other six slots hold the second, not what the first batch left.
    uint64_t draws = 0;
    DrawRun(TextureSteps({2, 3, 4, 5}), textures, false, draws);
    EXPECT_EQ(draws, 1u);
    DrawRun(TextureSteps({0, 3}), textures, false, draws);
    EXPECT_EQ(draws, 1u);
    const uint32_t first = D3D9TestSlotTexture(dev, 0, 0), second = D3D9TestSlotTexture(dev, 0, 1);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    for (int slot = 2; slot < 8; ++slot)
        EXPECT_EQ(D3D9TestSlotTexture(dev, 0, slot), second) << "slot " << slot;
    // Texture 0 alone in a batch: its array is the first slot's.
    DrawRun(TextureSteps({0}), textures, false, draws);
    EXPECT_EQ(D3D9TestSlotTexture(dev, 0, 0), first);
    // Drawn merged and one by one, the same pixels.
    ExpectSamePixels(TextureSteps({0, 3, 2, 0, 11, 3}), textures, 1);
}

TEST_F(D3D9MergePixels, TheSecondStagePicksItsArrayPerDrawToo)
{
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    uint64_t separateDraws = 0, mergedDraws = 0;
    std::vector<DWORD> pictures[2];
    for (int merged = 0; merged < 2; ++merged) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        const int pairs[][2] = {{0, 4}, {2, 5}, {3, 1}, {4, 0}, {5, 6}, {1, 7}, {6, 2}};
        float at = 0;
        for (const auto& p : pairs) {
            dev->SetTexture(0, textures[static_cast<size_t>(p[0])]);
            dev->SetTexture(1, textures[static_cast<size_t>(p[1])]);
            Tex2Quad(at, at * 0.5f, 30, 24);
            at += 4;
            if (!merged)
                D3D9TestFlush(dev);
        }
        D3D9TestFlush(dev);
        (merged ? mergedDraws : separateDraws) = D3D9TestGetStats(dev).glDrawCalls;
        pictures[merged] = ReadBackBuffer();
    }
    EXPECT_EQ(separateDraws, 7u);
    EXPECT_EQ(mergedDraws, 1u);
    EXPECT_EQ(pictures[0], pictures[1]);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

TEST_F(D3D9MergePixels, ATextureOfItsOwnEndsTheBatchOfArrays)
{
    // A render-target texture is no array layer: it draws in a batch of its
    // own between the arrays' batches.
    IDirect3DTexture9* target = FilledTarget(8, 8, 0xFF00C0FF);
    ASSERT_NE(target, nullptr);
    const int own = static_cast<int>(textures.size());
    textures.push_back(target);
    ExpectSamePixels(TextureSteps({0, 2, own, 3, 4}), textures, 3);
}

class D3D9MergePixelsOneArrayAStage : public D3D9MergePixels {
protected:
    void SetUp() override
    {
        D3D9TestAllowArraysPerDraw(false);
        D3D9MergePixels::SetUp();
        D3D9TestAllowArraysPerDraw(true);
    }
};

TEST_F(D3D9MergePixelsOneArrayAStage, EachArrayChangeEndsTheBatch)
{
    // Without samplers picked per draw, textures 0 and 1 (one array) still
    // share a batch; every other change of array ends one.
    ExpectSamePixels(TextureSteps({0, 1, 2, 3, 3, 0}), textures, 4);
}

class D3D9ClearTriangles : public D3D9MergePixels {
protected:
    // Six quads blended over the texture, their corners' alpha as given;
    // with depth writes on (which keep every triangle) or off. Returns the
    // pixels; `clear` receives the triangles left out.
    std::vector<DWORD> DrawQuads(bool depthWrites, uint64_t& clear)
    {
        static constexpr DWORD kAlphas[6][4] = {{0, 0, 0, 0},          {0, 0, 0, 0x40},     {0x80, 0, 0, 0},
                                                {0, 0, 0, 0},          {255, 255, 255, 255}, {0, 0, 0, 0}};
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        dev->SetRenderState(D3DRS_ZENABLE, depthWrites);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, depthWrites);
        dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        dev->SetTexture(0, textures[3]);
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        for (int q = 0; q < 6; ++q) {
            const float x = static_cast<float>(q * 9), y = static_cast<float>(q * 3);
            const DWORD* a = kAlphas[q];
            const Corner c[4] = {{x - 0.5f, y - 0.5f, a[0] << 24 | 0xFF8040, 0, 0.0f, 0.0f, 0, 0},
                                 {x + 20 - 0.5f, y - 0.5f, a[1] << 24 | 0x40FF80, 0, 1.0f, 0.0f, 0, 0},
                                 {x - 0.5f, y + 24 - 0.5f, a[2] << 24 | 0x8040FF, 0, 0.0f, 1.0f, 0, 0},
                                 {x + 20 - 0.5f, y + 24 - 0.5f, a[3] << 24 | 0xFFFFFF, 0, 1.0f, 1.0f, 0, 0}};
            const std::vector<BYTE> v = Vertices(kColourTex1, c);
            dev->SetFVF(kColourTex1.fvf);
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), kColourTex1.stride), D3D_OK);
        }
        D3D9TestFlush(dev);
        clear = D3D9TestGetStats(dev).clearTriangles;
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        return ReadBackBuffer();
    }
};

TEST_F(D3D9ClearTriangles, TrianglesBlendingAlphaZeroAreLeftOutWithTheSamePixels)
{
    // A triangle whose three corners have alpha 0 blends nothing when the
    // stages' alpha is the diffuse alpha times something: quads 1, 4 and 6
    // go whole, quads 2 and 3 lose the triangle away from their one corner
    // with alpha. Where the alpha may come from elsewhere, or the blend adds
    // the colour as it is, every triangle stays.
    const std::function<void()> none = [] {};
    const struct {
        const char* name;
        std::function<void()> setUp;
        Blend blend;
        uint64_t clear;
    } cases[] = {
        {"texture alpha times diffuse alpha", none, kOver, 8},
        {"source alpha added", none, kAlphaAdd, 8},
        {"diffuse alpha alone, twice as bright",
         [&] {
             dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
             dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
         },
         kOver, 8},
        {"texture alpha alone", [&] { dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1); }, kOver, 0},
        {"diffuse alpha complemented",
         [&] { dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT); }, kOver, 0},
        {"a second stage adding the texture's alpha",
         [&] {
             dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
             dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_ADD);
             dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
             dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
         },
         kOver, 0},
        {"adding", none, kAdd, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        c.setUp();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend.on);
        dev->SetRenderState(D3DRS_SRCBLEND, c.blend.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.blend.dst);
        uint64_t keptAll = 0, clear = 0;
        const std::vector<DWORD> reference = DrawQuads(true, keptAll);
        const std::vector<DWORD> picture = DrawQuads(false, clear);
        EXPECT_EQ(keptAll, 0u);
        EXPECT_EQ(clear, c.clear);
        EXPECT_EQ(reference, picture);
    }
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

TEST_F(D3D9MergePixels, ABatchHandingBlendFactorsPerDrawHasNoPixelLimit)
{
    // Whole-target quads (3,072 pixels each) of one array blended over and
    // added in turn: all seven, past the limit of a batch picking arrays
    // per draw, are one OpenGL draw.
    std::vector<Step> steps;
    for (int i = 0; i < 7; ++i)
        steps.push_back(
            {0, 0, static_cast<float>(kW), static_cast<float>(kH), kColourTex1, i % 2 ? kAdd : kOver, i % 2});
    ExpectSamePixels(steps, textures, 1);
}

TEST_F(D3D9MergePixels, ABatchPickingArraysPerDrawEndsWhenItsPixelsOutweighAnOpenGLDraw)
{
    // Whole-target quads (a little under 3,072 pixels each, their corners
    // half a pixel off) taking turns between two arrays: the first draw of
    // the second array past the pixels such a batch may cover starts a new
    // batch, and the few after it fit into that.
    const int fit = static_cast<int>(D3D9TestCostlyBatchArea() / (kW * kH));
    ASSERT_GE(fit, 2);
    std::vector<Step> steps;
    for (int i = 0; i < fit + 4; ++i)
        steps.push_back({0, 0, static_cast<float>(kW), static_cast<float>(kH), kColourTex1, kOver, i % 2 ? 2 : 0});
    ExpectSamePixels(steps, textures, 2);
    D3D9TestResetStats(dev);
    uint64_t draws = 0;
    DrawRun(steps, textures, false, draws);
    EXPECT_EQ(D3D9TestGetStats(dev).batchBreaks[kD3D9BreakCost], 1u);
}

class D3D9SpritePixelCounts : public D3D9MergePixels {
protected:
    void SetUp() override
    {
        D3D9MergePixels::SetUp();
        D3D9TestCountSpritePixels(true);
    }
    void TearDown() override
    {
        D3D9TestCountSpritePixels(false);
        D3D9MergePixels::TearDown();
    }
};

TEST_F(D3D9SpritePixelCounts, ThePixelsOfTheCostlierProgramsAreCountedApart)
{
    // Six overlapping 24 x 20 quads merged into one batch, none hiding
    // another: all their pixels are counted, and also as those of a program
    // picking arrays per draw when two arrays take turns (and as picking
    // among sizes when the arrays' sizes differ, not their levels or format
    // alone), and as those of a program handing the blender its factors
    // when the blend changes from draw to draw.
    const struct {
        const char* what;
        int textures[2];  // of even and odd draws
        Blend blends[2];
        bool pickingArrays, pickingSizes, blendFactors;
    } cases[] = {
        {"one array, one blend", {0, 1}, {kOver, kOver}, false, false, false},
        {"two arrays, one blend", {0, 2}, {kOver, kOver}, true, true, false},
        {"one array, two blends", {0, 1}, {kOver, kAdd}, false, false, true},
        {"two arrays, two blends", {0, 2}, {kAdd, kOver}, true, true, true},
        {"two arrays of one size, one with levels", {0, 10}, {kOver, kOver}, true, false, false},
        {"two arrays of one size and two formats", {4, 14}, {kOver, kOver}, true, false, false},
        {"two arrays of one width", {0, 6}, {kOver, kOver}, true, true, false},
        {"two arrays of one height", {3, 8}, {kOver, kOver}, true, true, false},
    };
    constexpr uint64_t kPixels = 6 * 24 * 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Step> steps;
        for (int i = 0; i < 6; ++i)
            steps.push_back({3.0f * i, 1.5f * i, 24, 20, kColourTex1, c.blends[i % 2], c.textures[i % 2]});
        uint64_t glDraws = 0;
        DrawRun(steps, textures, false, glDraws);
        EXPECT_EQ(glDraws, 1u);
        const D3D9TestStats stats = D3D9TestGetStats(dev);
        EXPECT_EQ(stats.spritePixels, kPixels);
        EXPECT_EQ(stats.spritePixelsPickingArrays, c.pickingArrays ? kPixels : 0u);
        EXPECT_EQ(stats.spritePixelsPickingSizes, c.pickingSizes ? kPixels : 0u);
        EXPECT_EQ(stats.spritePixelsBlendFactors, c.blendFactors ? kPixels : 0u);
    }
}
