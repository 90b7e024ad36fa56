// Sprite quads whose texture is clear over much of them are drawn as the
// parts that are not: the picture stays the same. Each case draws a run of
// quads once with that trimming and once without, on a render target
// larger than the window, and compares: pixel for pixel for upright quads;
// a turned quad's parts interpolate its coordinates from other corners,
// whose rounding may move a rare pixel by one step of one channel. The
// trimmed quads are drawn at the default cost of a further rectangle and
// at smaller ones, which cut them into more, closer parts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "platform/d3d9/d3d9_resources.h"
#include "support/put_back.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

constexpr UINT kTargetW = 256, kTargetH = 192;

// The costs of a further rectangle that trimmed quads are drawn at besides
// the default: the picture is the same at any.
constexpr double kFinerRectPixels[] = {32, 16};

// 128 x 128 texture, clear but for thin upright streaks, a soft disc and a
// block of opaque texels in a corner; every texel with alpha differs.
DWORD SparseTexel(UINT level, UINT x, UINT y)
{
    const UINT X = x << level, Y = y << level;
    const float dx = float(X) - 90.0f, dy = float(Y) - 80.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    DWORD a = 0;
    if ((X == 9 || X == 10) && Y >= 4 && Y < 50)
        a = 0x40 + Y * 3;  // a streak fading in
    else if (X == 30 && Y >= 20 && Y < 62)
        a = 0xC0;
    else if (r < 9.0f)
        a = static_cast<DWORD>(255.0f * (1.0f - r / 9.0f));
    else if (X >= 120 && Y < 6)
        a = 0xFF;
    return a << 24 | ((X * 4) & 0xFF) << 16 | ((Y * 4) & 0xFF) << 8 | ((X ^ Y) * 3 & 0xFF);
}

IDirect3DTexture9* SparseTexture(IDirect3DDevice9* dev, UINT levels = 1)
{
    return ArgbTexture(dev, 128, 128, levels, SparseTexel);
}

// The same texels in a 16-bit format with alpha: A4R4G4B4 (its top 4 bits
// of each channel) or A1R5G5B5 (alpha from half up, 5 bits of colour).
IDirect3DTexture9* SparseTexture16(IDirect3DDevice9* dev, D3DFORMAT format)
{
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(128, 128, 1, 0, format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    if (!tex)
        return nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 128; ++y)
        for (UINT x = 0; x < 128; ++x) {
            const DWORD c = SparseTexel(0, x, y);
            const DWORD a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            const WORD texel = format == D3DFMT_A4R4G4B4
                                   ? WORD((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4)
                                   : WORD((a >= 0x80 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
            std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 2, &texel, 2);
        }
    tex->UnlockRect(0);
    return tex;
}

// 128 x 128 picture of a building's lights at night: the building's day
// alpha over its box but for a clear margin (columns [0, 20), rows
// [0, 16)), black wherever nothing shines, with a few windows lit (one
// texel wide, some a texel apart) and a soft lamp. Lower levels are the
// same picture at their scale.
DWORD NightTexel(UINT level, UINT x, UINT y)
{
    const UINT X = x << level, Y = y << level;
    const DWORD alpha = X < 20 || Y < 16 ? 0 : 0x60 + ((X + Y) & 0x7F);
    const float dx = float(X) - 100.0f, dy = float(Y) - 30.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    DWORD colour = 0;
    if (X >= 40 && X < 90 && Y >= 60 && Y < 64 && X % 6 < 3)
        colour = 0xF0C060 + (X & 7);  // a row of windows
    else if (X == 33 && Y >= 90 && Y < 97)
        colour = 0x80A0FF;  // one lit slit
    else if ((X == 70 || X == 72) && Y >= 100 && Y < 104)
        colour = 0xFFFFFF;  // two windows a texel apart
    else if (r < 6.0f)
        colour = static_cast<DWORD>(200.0f * (1.0f - r / 6.0f)) * 0x010101u;  // a lamp
    return alpha << 24 | colour;
}

// One quad: its four corners on the target (strip order) and the texture
// rectangle it shows.
struct SpriteQuad {
    float x[4], y[4];
    float u0, v0, u1, v1;
    DWORD colour;
};

// An upright quad of w x h at (x, y).
SpriteQuad Upright(float x, float y, float w, float h, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
                   DWORD colour = 0xFFFFFFFF)
{
    return {{x, x + w, x, x + w}, {y, y, y + h, y + h}, u0, v0, u1, v1, colour};
}

// A quad of w x h around (cx, cy) turned by `angle` radians.
SpriteQuad Turned(float cx, float cy, float w, float h, float angle, DWORD colour = 0xFFFFFFFF)
{
    SpriteQuad q{};
    const float c = std::cos(angle), s = std::sin(angle);
    const float px[4] = {-w / 2, w / 2, -w / 2, w / 2}, py[4] = {-h / 2, -h / 2, h / 2, h / 2};
    for (int i = 0; i < 4; ++i) {
        q.x[i] = cx + px[i] * c - py[i] * s;
        q.y[i] = cy + px[i] * s + py[i] * c;
    }
    q.u0 = q.v0 = 0;
    q.u1 = q.v1 = 1;
    q.colour = colour;
    return q;
}

}  // namespace

class D3D9TrimPixels : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        UseTarget(D3DFMT_X8R8G8B8);
        ASSERT_NE(target, nullptr);
        SpriteStates();
        sprite = SparseTexture(dev);
        ASSERT_NE(sprite, nullptr);
        dev->GetRenderState(D3DRS_ZENABLE, &zEnable);
        rectPixels = D3D9TestTrimRectPixels();
    }

    void TearDown() override
    {
        D3D9TestAllowTrimming(true);
        D3D9TestSetTrimRectPixels(rectPixels);
        D3D9TestCountSpritePixels(false);
        dev->SetRenderState(D3DRS_ZENABLE, zEnable);
        dev->SetTexture(0, nullptr);
        if (sprite)
            sprite->Release();
        IDirect3DSurface9* back = nullptr;
        if (dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK) {
            dev->SetRenderTarget(0, back);
            back->Release();
        }
        if (target)
            target->Release();
        D3D9Fixture::TearDown();
    }

    // The quads' states every case starts from: the texture's colour and
    // alpha times the diffuse colour's, filtered linearly without mipmaps,
    // repeated, blended over the target by the texture's alpha, and no
    // specular colour.
    void SpriteStates()
    {
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        dev->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        specularColour.reset();
    }

    // Draws into a new target of `format` from now on.
    void UseTarget(D3DFORMAT format)
    {
        if (target)
            target->Release();
        target = nullptr;
        EXPECT_EQ(dev->CreateRenderTarget(kTargetW, kTargetH, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                  D3D_OK);
        dev->SetRenderTarget(0, target);
        compareAlpha = format == D3DFMT_A8R8G8B8;
    }

    // Draws the quads over a patterned background, trimmed or whole, and
    // returns the target's pixels; `trimmed` receives the quads trimmed.
    std::vector<DWORD> Draw(const std::vector<SpriteQuad>& quads, IDirect3DTexture9* texture, bool trim,
                            uint64_t& trimmed)
    {
        D3D9TestAllowTrimming(trim);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        // A background that differs from pixel to pixel, so that any pixel
        // drawn over where it should not be shows.
        const DWORD blend = [&] {
            DWORD v = 0;
            dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
            return v;
        }();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetTexture(0, nullptr);
        // In the vertices' colours alone, whatever the stages are set to
        // for the quads.
        const D3DTEXTURESTAGESTATETYPE kept[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1};
        DWORD stage[4] = {};
        for (int i = 0; i < 4; ++i)
            dev->GetTextureStageState(0, kept[i], &stage[i]);
        for (int i = 0; i < 4; ++i)
            dev->SetTextureStageState(0, kept[i], i % 2 ? D3DTA_DIFFUSE : D3DTOP_SELECTARG1);
        for (UINT y = 0; y < kTargetH; y += 16)
            for (UINT x = 0; x < kTargetW; x += 16) {
                // Alpha below full too, for a target that keeps it.
                const DWORD c = ((x + 2 * y) & 0x7F) << 24 | ((x * 5 + y) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 |
                                ((x ^ y) & 0xFF);
                TlVertex v[4] = {{float(x) - 0.5f, float(y) - 0.5f, 0, 1, c, 0, 0},
                                 {float(x) + 15.5f, float(y) - 0.5f, 0, 1, c ^ 0x00402010u, 0, 0},
                                 {float(x) - 0.5f, float(y) + 15.5f, 0, 1, c ^ 0x00104020u, 0, 0},
                                 {float(x) + 15.5f, float(y) + 15.5f, 0, 1, c, 0, 0}};
                dev->SetFVF(kTlFvf);
                dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex));
            }
        for (int i = 0; i < 4; ++i)
            dev->SetTextureStageState(0, kept[i], stage[i]);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
        dev->SetTexture(0, texture);
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        // Vertices with a specular colour when one is set.
        struct SpecularVertex {
            float x, y, z, rhw;
            DWORD colour, specular;
            float u, v;
        };
        dev->SetFVF(specularColour ? kTlFvf | D3DFVF_SPECULAR : kTlFvf);
        for (const SpriteQuad& q : quads) {
            TlVertex v[4];
            SpecularVertex sv[4];
            const float u[4] = {q.u0, q.u1, q.u0, q.u1}, t[4] = {q.v0, q.v0, q.v1, q.v1};
            for (int i = 0; i < 4; ++i) {
                v[i] = {q.x[i], q.y[i], 0, 1, q.colour, u[i], t[i]};
                sv[i] = {q.x[i], q.y[i], 0, 1, q.colour, specularColour.value_or(0), u[i], t[i]};
            }
            if (specularColour)
                EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, sv, sizeof(SpecularVertex)), D3D_OK);
            else
                EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
        }
        D3D9TestFlush(dev);
        trimmed = D3D9TestGetStats(dev).trimmedQuads;
        return ReadTarget(target);
    }

    // The quads trimmed and whole give the same pixels (with `roundings`,
    // pixels one step apart in a channel, at most one in a thousand), at
    // the default cost of a further rectangle and at the finer ones;
    // returns the quads trimmed at the default.
    uint64_t ExpectSamePixels(const std::vector<SpriteQuad>& quads, IDirect3DTexture9* texture = nullptr,
                              bool roundings = false)
    {
        texture = texture ? texture : sprite;
        uint64_t whole = 0, trimmed = 0;
        const std::vector<DWORD> a = Draw(quads, texture, false, whole);
        EXPECT_EQ(whole, 0u);
        ExpectSameAs(a, Draw(quads, texture, true, trimmed), roundings);
        for (double finer : kFinerRectPixels) {
            SCOPED_TRACE(testing::Message() << "a further rectangle at " << finer << " pixels");
            D3D9TestSetTrimRectPixels(finer);
            uint64_t trimmedFiner = 0;
            ExpectSameAs(a, Draw(quads, texture, true, trimmedFiner), roundings);
            D3D9TestSetTrimRectPixels(rectPixels);
        }
        return trimmed;
    }

    void ExpectSameAs(const std::vector<DWORD>& a, const std::vector<DWORD>& b, bool roundings)
    {
        int differing = 0, rounded = 0;
        const DWORD mask = compareAlpha ? 0xFFFFFFFFu : 0xFFFFFFu;
        for (size_t i = 0; i < a.size(); ++i) {
            if ((a[i] & mask) == (b[i] & mask))
                continue;
            int most = 0;
            for (int shift = 0; shift < (compareAlpha ? 32 : 24); shift += 8)
                most = std::max(most, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
            if (roundings && most == 1) {
                ++rounded;
                continue;
            }
            if (differing++ < 4)
                ADD_FAILURE() << "pixel " << i % kTargetW << "," << i / kTargetW << ": " << std::hex << a[i]
                              << " whole, " << b[i] << " trimmed";
        }
        EXPECT_EQ(differing, 0);
        EXPECT_LE(rounded * 1000, static_cast<int>(a.size()));
    }

    IDirect3DSurface9* target = nullptr;
    IDirect3DTexture9* sprite = nullptr;
    DWORD zEnable = 0;
    bool compareAlpha = false;  // the target keeps alpha: it must match too
    // The quads' vertices' specular colour (none: their format has none).
    std::optional<DWORD> specularColour;
    double rectPixels = 0;  // the cost of a further rectangle as the test found it
};

// Quads trimmed and whole draw the same pixels under every state that
// decides what a clear texel does to the target, and are trimmed where
// clear texels leave the target as it is (all of a case's quads) or drawn
// whole where they do not (none).
TEST_F(D3D9TrimPixels, TrimmedQuadsDrawWhatWholeQuadsDraw)
{
    // Texel for pixel, enlarged at a fraction of a pixel, shrunk, stretched
    // one way, mirrored both ways, and a part of the texture as an atlas
    // cell; tinted and half transparent.
    const std::vector<SpriteQuad> upright = {
        Upright(-0.5f, -0.5f, 128, 128),
        Upright(70.25f, 3.6f, 170.8f, 150.8f),
        Upright(120.5f, 10.5f, 120, 110, 0, 0, 1, 1, 0x80FFC080),
        Upright(3.3f, 60.7f, 250, 128, 0, 0, 1, 1, 0xFF80FFFF),
        Upright(100.5f, 50.5f, 150, 130, 1, 1, 0, 0),
        Upright(90.5f, 80.5f, 128, 96, 0.25f, 0.0f, 1.0f, 0.75f),
    };
    std::vector<SpriteQuad> rain;  // turned quads as the rain falls
    for (int i = 0; i < 8; ++i)
        rain.push_back(Turned(30.0f + float(i) * 27.3f, 60.0f + float(i % 3) * 40.7f, 128.0f * (1.0f + float(i) * 0.08f),
                              160.0f, -0.05f * float(i) + 0.12f, 0xC0E0E0E0));
    const std::vector<SpriteQuad> sampled = {Upright(10.5f, 10.5f, 140, 140), Upright(120.2f, 30.7f, 128, 128),
                                             Turned(100, 100, 160, 150, 0.3f)};
    const std::vector<SpriteQuad> added = {Upright(10.5f, 10.5f, 150, 150, 0, 0, 1, 1, 0x90FFFFFF),
                                           Turned(150, 90, 160, 150, -0.4f)};
    const std::vector<SpriteQuad> pair = {Upright(10.5f, 10.5f, 150, 150), Turned(150, 90, 160, 150, 0.2f)};
    const std::vector<SpriteQuad> levels = {Upright(10.5f, 10.5f, 64, 64), Upright(70.5f, 10.5f, 150, 150)};
    const std::vector<SpriteQuad> sixteen = {Upright(-0.5f, -0.5f, 128, 128), Upright(70.25f, 3.6f, 170.8f, 150.8f),
                                             Upright(90.5f, 80.5f, 128, 96, 0.25f, 0.0f, 1.0f, 0.75f),
                                             Turned(150, 100, 150, 160, 0.15f)};
    // A building's lights added over it, tinted grey: texel for pixel,
    // enlarged at fractions of a pixel, shrunk, mirrored, a part of the
    // texture, and turned. Black texels keep the building's alpha; a
    // target that keeps alpha would take it, and there the quads are
    // trimmed only where alpha is 0 as well, or not at all.
    const std::vector<SpriteQuad> lightsUpright = {
        Upright(-0.5f, -0.5f, 128, 128, 0, 0, 1, 1, 0xFFA0A0A0),
        Upright(70.25f, 3.6f, 170.8f, 150.8f, 0, 0, 1, 1, 0xFF808080),
        Upright(3.3f, 60.7f, 97.4f, 83.1f, 0, 0, 1, 1, 0xFFFFFFFF),
        Upright(100.5f, 50.5f, 150, 130, 1, 1, 0, 0, 0xFF606060),
        Upright(90.5f, 80.5f, 128, 96, 0.25f, 0.0f, 1.0f, 0.75f, 0x80C0C0C0),
    };
    const std::vector<SpriteQuad> lightsTurned = {Turned(100, 90, 150, 140, 0.3f, 0xFF909090),
                                                  Turned(160, 110, 120, 170, -0.2f, 0xFFFFFFFF)};

    IDirect3DTexture9* mipmapped = SparseTexture(dev, 0);
    IDirect3DTexture9* argb4444 = SparseTexture16(dev, D3DFMT_A4R4G4B4);
    IDirect3DTexture9* argb1555 = SparseTexture16(dev, D3DFMT_A1R5G5B5);
    IDirect3DTexture9* night = ArgbTexture(dev, 128, 128, 1, NightTexel);
    IDirect3DTexture9* nightMipmapped = ArgbTexture(dev, 128, 128, 0, NightTexel);
    const PutBack textures([&] {
        dev->SetTexture(0, nullptr);
        for (IDirect3DTexture9* t : {mipmapped, argb4444, argb1555, night, nightMipmapped})
            if (t)
                t->Release();
    });
    ASSERT_NE(mipmapped, nullptr);
    ASSERT_NE(argb4444, nullptr);
    ASSERT_NE(argb1555, nullptr);
    ASSERT_NE(night, nullptr);
    ASSERT_NE(nightMipmapped, nullptr);

    auto sampler = [&](DWORD filter, DWORD address) {
        return [this, filter, address] {
            dev->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
            dev->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
            dev->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            dev->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
        };
    };
    // The lights: added (ONE / ONE) through the stages' operations
    // (argument 1 the texture; alpha's argument 2 the diffuse colour), with
    // the specular colour enabled after the stages and taken from vertices
    // that have it, into a target of `format`.
    auto lights = [this](D3DFORMAT format, DWORD colorOp, DWORD colorArg2, DWORD alphaOp, DWORD mipFilter,
                         BOOL specularEnable, std::optional<DWORD> specular) {
        return [=, this] {
            UseTarget(format);
            dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            dev->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
            dev->SetTextureStageState(0, D3DTSS_COLORARG2, colorArg2);
            dev->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
            dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            dev->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
            dev->SetRenderState(D3DRS_SPECULARENABLE, specularEnable);
            specularColour = specular;
        };
    };
    auto states = [this](std::initializer_list<std::pair<D3DRENDERSTATETYPE, DWORD>> render,
                         std::initializer_list<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>> stage) {
        std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> r(render);
        std::vector<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>> t(stage);
        return [this, r, t] {
            for (const auto& [state, value] : r)
                dev->SetRenderState(state, value);
            for (const auto& [state, value] : t)
                dev->SetTextureStageState(0, state, value);
        };
    };

    // How many of a case's quads are trimmed: all, none, or not looked at
    // (a mip filter reads levels whose blocks went with the CPU copy: the
    // quads may be drawn whole, never wrongly).
    enum Trimmed { kAll, kNone, kAny };
    struct Run {
        const std::vector<SpriteQuad>* quads;
        bool roundings;  // turned quads: a rare pixel may round one step apart
    };
    struct Case {
        const char* name;
        std::function<void()> set;  // the states that differ from SpriteStates()
        IDirect3DTexture9* texture;  // null: the sparse texture
        std::vector<Run> runs;
        Trimmed trimmed;
    };
    const Run lightRuns[] = {{&lightsUpright, false}, {&lightsTurned, true}};
    const std::vector<Run> both(std::begin(lightRuns), std::end(lightRuns));
    const Case cases[] = {
        {"upright quads at any size and place", [] {}, nullptr, {{&upright, false}}, kAll},
        {"turned quads as the rain falls", [] {}, nullptr, {{&rain, true}}, kAll},
        {"point sampling", sampler(D3DTEXF_POINT, D3DTADDRESS_WRAP), nullptr, {{&sampled, true}}, kAll},
        {"clamped", sampler(D3DTEXF_LINEAR, D3DTADDRESS_CLAMP), nullptr, {{&sampled, true}}, kAll},
        {"repeated", sampler(D3DTEXF_LINEAR, D3DTADDRESS_WRAP), nullptr, {{&sampled, true}}, kAll},
        {"mirrored", sampler(D3DTEXF_LINEAR, D3DTADDRESS_MIRROR), nullptr, {{&sampled, true}}, kAll},
        {"source alpha added", states({{D3DRS_DESTBLEND, D3DBLEND_ONE}}, {}), nullptr, {{&added, true}}, kAll},
        {"alpha from the texture alone", states({}, {{D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}}), nullptr,
         {{&added, true}}, kAll},
        // Draws that change clear texels are drawn whole: added colour,
        // alpha from the diffuse colour only, a border colour outside the
        // texture, and mipmaps of a texture whose coarse levels hold alpha
        // everywhere their texels reach.
        {"colour added", states({{D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}}, {}), nullptr,
         {{&pair, false}}, kNone},
        {"alpha from the diffuse colour",
         states({}, {{D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}), nullptr,
         {{&pair, false}}, kNone},
        {"a border colour",
         [this] {
             dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
             dev->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0x80FF0000);
         },
         nullptr, {{&pair, false}}, kNone},
        {"mipmaps", [this] { dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR); }, mipmapped,
         {{&levels, false}}, kAny},
        // Texels whose alpha bits are all 0 are clear, whatever their
        // colour; the thin streak of A1R5G5B5 is clear where its alpha is
        // under half.
        {"A4R4G4B4", [] {}, argb4444, {{&sixteen, true}}, kAll},
        {"A1R5G5B5", [] {}, argb1555, {{&sixteen, true}}, kAll},
        {"lights tinted", lights(D3DFMT_X8R8G8B8, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_NONE, FALSE, {}),
         night, both, kAll},
        {"lights, texture alone",
         lights(D3DFMT_X8R8G8B8, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTEXF_NONE, FALSE, {}), night,
         both, kAll},
        {"lights doubled",
         lights(D3DFMT_X8R8G8B8, D3DTOP_MODULATE2X, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_NONE, FALSE, {}), night, both,
         kAll},
        {"lights mipmapped",
         lights(D3DFMT_X8R8G8B8, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_LINEAR, FALSE, {}),
         nightMipmapped, both, kAny},
        {"lights, target with alpha, alpha 0 where clear",
         lights(D3DFMT_A8R8G8B8, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_NONE, FALSE, {}), night, both,
         kAll},
        {"lights, target with alpha, alpha from the diffuse colour",
         lights(D3DFMT_A8R8G8B8, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTEXF_NONE, FALSE, {}), night,
         both, kNone},
        {"lights, diffuse added",
         lights(D3DFMT_X8R8G8B8, D3DTOP_ADD, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_NONE, FALSE, {}), night, both,
         kNone},
        {"lights, diffuse alone",
         lights(D3DFMT_X8R8G8B8, D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_NONE, FALSE, {}), night,
         both, kNone},
        {"lights, specular enabled, vertices without it",
         lights(D3DFMT_X8R8G8B8, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_NONE, TRUE, {}), night, both,
         kAll},
        {"lights, specular added",
         lights(D3DFMT_X8R8G8B8, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTEXF_NONE, TRUE, 0xFF302010u),
         night, both, kNone},
        {"lights, texture's alpha as colour",
         lights(D3DFMT_X8R8G8B8, D3DTOP_SELECTARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTOP_MODULATE, D3DTEXF_NONE,
                FALSE, {}),
         night, both, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseTarget(D3DFMT_X8R8G8B8);
        SpriteStates();
        c.set();
        for (const Run& run : c.runs) {
            const uint64_t trimmed = ExpectSamePixels(*run.quads, c.texture, run.roundings);
            if (c.trimmed != kAny) {
                EXPECT_EQ(trimmed, c.trimmed == kAll ? run.quads->size() : 0u);
            }
        }
    }
    UseTarget(D3DFMT_X8R8G8B8);
    SpriteStates();
}

TEST_F(D3D9TrimPixels, ACheaperRectangleCutsAQuadCloserToItsTexels)
{
    // The texture texel for pixel, a further rectangle reckoned at more
    // than the quad's pixels, then ever less, then as before: each cost
    // trims by its own rectangles, not by those another cost made of the
    // same quad.
    D3D9TestCountSpritePixels(true);
    const std::vector<SpriteQuad> quads = {Upright(-0.5f, -0.5f, 128, 128)};
    const double costs[] = {1e6, 2048, 64, 16, 2048};
    std::vector<uint64_t> pixels, trimmed;
    for (double cost : costs) {
        D3D9TestSetTrimRectPixels(cost);
        uint64_t t = 0;
        Draw(quads, sprite, true, t);
        trimmed.push_back(t);
        pixels.push_back(D3D9TestGetStats(dev).spritePixels);
    }
    EXPECT_EQ(trimmed[0], 0u);
    EXPECT_EQ(pixels[0], 128u * 128u);
    for (size_t i = 1; i < trimmed.size(); ++i)
        EXPECT_EQ(trimmed[i], 1u) << costs[i];
    EXPECT_LT(pixels[1], pixels[0]);
    EXPECT_LT(pixels[2], pixels[1]);
    EXPECT_LT(pixels[3], pixels[2]);
    EXPECT_EQ(pixels[4], pixels[1]);
}

TEST_F(D3D9TrimPixels, ATextureChangedAfterItsFirstDrawIsTrimmedByItsNewTexels)
{
    const std::vector<SpriteQuad> quads = {Upright(10.5f, 10.5f, 128, 128), Turned(150, 100, 150, 160, 0.15f)};
    EXPECT_EQ(ExpectSamePixels(quads, nullptr, true), quads.size());
    // Alpha where the texture was clear: rows across the middle of the
    // left half.
    D3DLOCKED_RECT lr{};
    const RECT rect = {0, 64, 32, 80};
    ASSERT_EQ(sprite->LockRect(0, &lr, &rect, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const DWORD argb = 0xA0000000u | DWORD(x * 8) << 16 | DWORD(y * 16) << 8 | 0x40;
            std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &argb, 4);
        }
    sprite->UnlockRect(0);
    ExpectSamePixels(quads, nullptr, true);
}

TEST_F(D3D9TrimPixels, AQuadDrawnAgainIsTrimmedAsBeforeOnlyWhileItsTextureIsTheSame)
{
    // The same texels over the same size, at whole and fractional places:
    // trimmed as the first.
    std::vector<SpriteQuad> quads;
    for (int i = 0; i < 6; ++i)
        quads.push_back(Upright(float(i * 23) - 0.5f + (i & 1 ? 0.25f : 0.0f), float(i * 11) - 0.5f, 100, 90));
    EXPECT_EQ(ExpectSamePixels(quads), quads.size());
    // Another texture of the same size made after the first went: its own
    // clear texels decide, whatever the first one's were.
    sprite->Release();
    sprite = ArgbTexture(dev, 128, 128, 1, [](UINT, UINT x, UINT y) {
        const DWORD a = (x >= 40 && x < 100 && y >= 50) ? 0xFF : 0;
        return a << 24 | (x * 2) << 16 | (y * 2) << 8 | 0x40;
    });
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(ExpectSamePixels(quads), quads.size());
}

TEST_F(D3D9TrimPixels, SpritePixelsAreCountedByWhatTheirTexelsDoToTheTarget)
{
    // 64 x 64 texels: a band of full alpha over columns [16, 48), all 0
    // (black and clear) on either side. Alpha reaches a block from one
    // texel beyond a texel's bilinear neighbours: columns of blocks [3, 12]
    // (10), the other 6 clear; a block is full where the texels two beyond
    // it are: columns [5, 10] of rows [1, 14] (84 blocks).
    IDirect3DTexture9* band = ArgbTexture(dev, 64, 64, 1, [](UINT, UINT x, UINT) {
        return x >= 16 && x < 48 ? 0xFF8040C0u : 0u;
    });
    ASSERT_NE(band, nullptr);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    D3D9TestCountSpritePixels(true);
    auto quad = [&](float x, float y, float w, float h) {
        const SpriteQuad q = Upright(x, y, w, h);
        TlVertex v[4];
        const float u[4] = {q.u0, q.u1, q.u0, q.u1}, t[4] = {q.v0, q.v0, q.v1, q.v1};
        for (int i = 0; i < 4; ++i)
            v[i] = {q.x[i], q.y[i], 0, 1, q.colour, u[i], t[i]};
        dev->SetFVF(kTlFvf);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
    };
    struct Case {
        const char* name;
        BOOL blending;
        DWORD src, dst;
        bool trim;
        // Pixels: clear, full, mixed, added.
        uint64_t clear, full, mixed, added;
    };
    const Case cases[] = {
        {"over, whole", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 1536, 1344, 1216, 0},
        {"over, trimmed to its blocks with alpha", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, 0, 1344, 1216, 0},
        {"source alpha added: nothing hides", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, false, 1536, 0, 2560, 0},
        {"blending off: everything replaced", FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 0, 4096, 0, 0},
        {"one added to the other", TRUE, D3DBLEND_ONE, D3DBLEND_ONE, false, 0, 0, 0, 4096},
        {"one added to the other, trimmed to its colour", TRUE, D3DBLEND_ONE, D3DBLEND_ONE, true, 0, 0, 0, 2560},
    };
    for (const Case& c : cases) {
        D3D9TestAllowTrimming(c.trim);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blending);
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
        dev->SetTexture(0, band);
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        // Texel for pixel, and the same texels over twice the pixels each way.
        quad(-0.5f, -0.5f, 64, 64);
        quad(63.5f, -0.5f, 128, 128);
        D3D9TestFlush(dev);
        const D3D9TestStats s = D3D9TestGetStats(dev);
        EXPECT_EQ(s.trimmedQuads, c.trim ? 2u : 0u) << c.name;
        EXPECT_EQ(s.spritePixelsClear, 5 * c.clear) << c.name;
        EXPECT_EQ(s.spritePixelsFull, 5 * c.full) << c.name;
        EXPECT_EQ(s.spritePixelsMixed, 5 * c.mixed) << c.name;
        EXPECT_EQ(s.spritePixelsAdded, 5 * c.added) << c.name;
        EXPECT_EQ(s.spritePixelsUnknown, 0u) << c.name;
    }
    // Drawn every draw in order and whole (the way the benchmark programs
    // compare with), added quads are drawn whole; those with alpha are
    // still cut to their blocks with alpha.
    const int passes = D3D9TestDepthPasses();
    D3D9TestSetDepthPasses(0);
    D3D9TestAllowTrimming(true);
    for (const DWORD src : {D3DBLEND_ONE, D3DBLEND_SRCALPHA}) {
        const bool added = src == D3DBLEND_ONE;
        dev->SetRenderState(D3DRS_SRCBLEND, src);
        dev->SetRenderState(D3DRS_DESTBLEND, added ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        quad(-0.5f, -0.5f, 64, 64);
        D3D9TestFlush(dev);
        const D3D9TestStats s = D3D9TestGetStats(dev);
        EXPECT_EQ(s.trimmedQuads, added ? 0u : 1u) << src;
        EXPECT_EQ(s.spritePixelsAdded, added ? 4096u : 0u) << src;
    }
    D3D9TestSetDepthPasses(passes);
    D3D9TestAllowTrimming(false);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The band's quad, then a quad replacing the target over its left half,
    // or over all of it: the band's triangles covered in part are drawn, and
    // their covered pixels counted (each triangle's share of its box's, 1024
    // each); those covered wholly are left out.
    const struct {
        float coverWidth;
        uint64_t coveredDrawn, leftOut;
    } covers[] = {{32, 2048, 0}, {72, 0, 4096}};
    for (const auto& c : covers) {
        D3D9TestFlush(dev);
        D3D9TestResetStats(dev);
        dev->SetTexture(0, band);
        quad(-0.5f, -0.5f, 64, 64);
        dev->SetTexture(0, nullptr);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        quad(c.coverWidth == 32 ? -0.5f : -4.5f, c.coverWidth == 32 ? -0.5f : -4.5f, c.coverWidth, c.coverWidth == 32 ? 64 : 72);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        D3D9TestFlush(dev);
        const D3D9TestStats s = D3D9TestGetStats(dev);
        EXPECT_EQ(s.spritePixelsCoveredDrawn, c.coveredDrawn) << c.coverWidth;
        EXPECT_EQ(s.spritePixelsLeftOut, c.leftOut) << c.coverWidth;
        EXPECT_EQ(s.hiddenTriangles, c.leftOut ? 2u : 0u) << c.coverWidth;
    }
    dev->SetTexture(0, nullptr);
    band->Release();
}

namespace {

// The blocks a texture's alpha reaches, made texel by texel: each texel
// with alpha of level `level` marks the first level's blocks a sample may
// read it from (one texel beyond its bilinear neighbours, wrapping round).
std::vector<uint8_t> ReachedBlocks(UINT w0, UINT h0, UINT levels, const std::function<bool(UINT, UINT, UINT)>& alpha)
{
    constexpr int kBlock = kD3D9AlphaBlock, kReachTexels = 1;
    const int columns = static_cast<int>((w0 + kBlock - 1) / kBlock), rows = static_cast<int>((h0 + kBlock - 1) / kBlock);
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
    std::vector<uint8_t> used(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    for (UINT level = 0; level < levels; ++level) {
        const int w = static_cast<int>(std::max(1u, w0 >> level)), h = static_cast<int>(std::max(1u, h0 >> level));
        const int sx = std::max(1, static_cast<int>(w0) / w), sy = std::max(1, static_cast<int>(h0) / h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!alpha(level, static_cast<UINT>(x), static_cast<UINT>(y)))
                    continue;
                const int x0 = (x - 1) * sx - kReachTexels, x1 = (x + 2) * sx + kReachTexels - 1;
                const int y0 = (y - 1) * sy - kReachTexels, y1 = (y + 2) * sy + kReachTexels - 1;
                for (int by = floorDiv(y0, kBlock); by <= floorDiv(y1, kBlock); ++by)
                    for (int bx = floorDiv(x0, kBlock); bx <= floorDiv(x1, kBlock); ++bx)
                        used[static_cast<size_t>(wrap(by, rows)) * static_cast<size_t>(columns) +
                             static_cast<size_t>(wrap(bx, columns))] = 1;
            }
    }
    return used;
}

}  // namespace

// The blocks of alpha a texture keeps for trimming are those its texels
// with alpha reach, texel by texel, and its blocks of colour those its
// texels not black reach (black texels with alpha beside them): for
// sparse texels, runs of them, rows full of them and long runs wider than
// the texture's blocks wrap round, in each format, at sizes not a multiple
// of the block, over the first level and over every level.
class D3D9BlocksOfAlpha : public D3D9Fixture {};

TEST_F(D3D9BlocksOfAlpha, AreTheBlocksEachTexelWithAlphaReaches)
{
    struct Case {
        const char* name;
        D3DFORMAT format;
        DWORD bits;   // the texel bits that hold alpha (or colour)
        bool colour;  // the map of colour, else of alpha
        UINT w, h;
        int pattern;  // 0: sparse, 1: runs, 2: most texels, 3: long runs and full rows, 4: every texel, 5: none
    };
    const Case cases[] = {
        {"sparse argb", D3DFMT_A8R8G8B8, 0xFF000000u, false, 64, 32, 0},
        {"runs argb 4444", D3DFMT_A4R4G4B4, 0xF000u, false, 36, 20, 1},
        {"most 1555", D3DFMT_A1R5G5B5, 0x8000u, false, 30, 42, 2},
        {"long runs 4444", D3DFMT_A4R4G4B4, 0xF000u, false, 128, 16, 3},
        {"long runs argb narrow", D3DFMT_A8R8G8B8, 0xFF000000u, false, 8, 64, 3},
        {"colour sparse argb", D3DFMT_A8R8G8B8, 0x00FFFFFFu, true, 64, 32, 0},
        {"colour runs 4444", D3DFMT_A4R4G4B4, 0x0FFFu, true, 36, 20, 1},
        {"colour most 1555", D3DFMT_A1R5G5B5, 0x7FFFu, true, 30, 42, 2},
        {"colour long runs 565", D3DFMT_R5G6B5, 0xFFFFu, true, 128, 16, 3},
        // All blocks one value.
        {"every texel argb", D3DFMT_A8R8G8B8, 0xFF000000u, false, 40, 24, 4},
        {"no texel 1555", D3DFMT_A1R5G5B5, 0x8000u, false, 20, 12, 5},
        {"colour in no texel argb", D3DFMT_A8R8G8B8, 0x00FFFFFFu, true, 20, 12, 5},
    };
    for (const Case& c : cases) {
        // The map's bits of each texel of each level, set or not, from a
        // seeded generator.
        std::mt19937 rng(c.w * 131u + c.h + static_cast<unsigned>(c.pattern));
        std::vector<std::vector<uint8_t>> alpha;
        for (UINT level = 0, w = c.w, h = c.h;; ++level, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
            std::vector<uint8_t> a(static_cast<size_t>(w) * h, 0);
            for (UINT y = 0; y < h; ++y) {
                const bool fullRow = c.pattern == 3 && rng() % 5 == 0;
                for (UINT x = 0; x < w;) {
                    const UINT run = c.pattern == 0 ? 1 : c.pattern == 3 ? 1 + rng() % (2 * w) : 1 + rng() % 6;
                    const bool on = c.pattern == 4 || fullRow ||
                                    (c.pattern == 5 ? false
                                     : c.pattern == 0 ? rng() % 40 == 0
                                                : c.pattern == 2 ? rng() % 8 != 0
                                                                 : rng() % 3 == 0);
                    for (UINT i = 0; i < run && x < w; ++i, ++x)
                        a[static_cast<size_t>(y) * w + x] = on;
                }
            }
            alpha.push_back(std::move(a));
            if (w == 1 && h == 1)
                break;
        }
        auto marked = [&](UINT level, UINT x, UINT y) {
            const UINT w = std::max(1u, c.w >> level);
            return alpha[level][static_cast<size_t>(y) * w + x] != 0;
        };
        const DWORD texelBits = TexelBytes(c.format) == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        IDirect3DTexture9* tex = FormatTexture(dev, c.w, c.h, 0, c.format, [&](UINT level, UINT x, UINT y) {
            // The other bits set everywhere; some of the map's bits, not
            // always all of them (the top of alpha, the bottom of blue).
            const DWORD other = (x * 7u + y * 13u + level) * 0x01010101u & texelBits & ~c.bits;
            const DWORD part = c.colour ? c.bits & ~(c.bits << 1) : c.bits & (c.bits << 1);
            return marked(level, x, y) ? other | (x % 2 || !part ? c.bits : part) : other;
        });
        ASSERT_NE(tex, nullptr) << c.name;
        auto* t = static_cast<D3D9Texture*>(tex);
        const UINT levels = tex->GetLevelCount();
        for (UINT over : {1u, levels}) {
            const D3D9AlphaBlocks* blocks = c.colour ? t->ColourBlocks(over) : t->AlphaBlocks(over);
            ASSERT_NE(blocks, nullptr) << c.name;
            // As kept, and as kept once a grid of one value let its bits go.
            D3D9BlockGrid compacted = blocks->used;
            compacted.Compact();
            // Blocks all of one value keep no bits once compacted.
            if (c.pattern >= 4) {
                EXPECT_EQ(compacted.Bytes(), 0u) << c.name << ", levels " << over;
            }
            const std::vector<uint8_t> reached = ReachedBlocks(c.w, c.h, over, marked);
            for (const D3D9BlockGrid* grid : {&blocks->used, static_cast<const D3D9BlockGrid*>(&compacted)}) {
                ASSERT_EQ(static_cast<size_t>(grid->Columns()) * static_cast<size_t>(grid->Rows()), reached.size());
                std::vector<uint8_t> used;
                for (int y = 0; y < grid->Rows(); ++y)
                    for (int x = 0; x < grid->Columns(); ++x)
                        used.push_back(grid->At(x, y) ? 1 : 0);
                EXPECT_EQ(used, reached) << c.name << ", levels " << over;
                EXPECT_EQ(grid->Count(0, 0, grid->Columns(), grid->Rows()),
                          static_cast<uint32_t>(std::count(reached.begin(), reached.end(), uint8_t{1})))
                    << c.name << ", levels " << over;
            }
        }
        tex->Release();
    }
}

TEST_F(D3D9BlocksOfAlpha, FullBlocksAreThoseWhoseTexelsAndTwoBeyondHaveFullAlpha)
{
    struct Case {
        const char* name;
        D3DFORMAT format;
        DWORD bits;  // the texel bits that hold alpha
        UINT w, h;
        int holeEvery;  // one texel in this many below full alpha (0: none)
    };
    const Case cases[] = {
        {"few holes argb, rows of two words", D3DFMT_A8R8G8B8, 0xFF000000u, 70, 13, 40},
        {"many holes argb, three words", D3DFMT_A8R8G8B8, 0xFF000000u, 130, 21, 6},
        {"few holes 4444", D3DFMT_A4R4G4B4, 0xF000u, 64, 64, 60},
        {"few holes 1555", D3DFMT_A1R5G5B5, 0x8000u, 9, 9, 30},
        {"no hole argb", D3DFMT_A8R8G8B8, 0xFF000000u, 66, 10, 0},
        {"lower than one block's reach", D3DFMT_A8R8G8B8, 0xFF000000u, 200, 6, 0},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(c.w * 31u + c.h);
        std::vector<uint8_t> below(static_cast<size_t>(c.w) * c.h, 0);
        for (uint8_t& b : below)
            b = c.holeEvery > 0 && rng() % static_cast<unsigned>(c.holeEvery) == 0;
        // The other bits vary; a texel below full alpha keeps some of its
        // alpha bits (all but the top one).
        const DWORD texelBits = TexelBytes(c.format) == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        IDirect3DTexture9* tex = FormatTexture(dev, c.w, c.h, 1, c.format, [&](UINT, UINT x, UINT y) {
            const DWORD other = (x * 7u + y * 13u) * 0x01010101u & texelBits & ~c.bits;
            const DWORD alpha = below[static_cast<size_t>(y) * c.w + x] ? c.bits & (c.bits >> 1) : c.bits;
            return other | alpha;
        });
        ASSERT_NE(tex, nullptr) << c.name;
        const D3D9OpaqueBlocks* opaque = static_cast<D3D9Texture*>(tex)->OpaqueBlocks();
        ASSERT_NE(opaque, nullptr) << c.name;
        const int columns = static_cast<int>((c.w + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock);
        const int rows = static_cast<int>((c.h + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock);
        ASSERT_EQ(opaque->full.Columns(), columns) << c.name;
        ASSERT_EQ(opaque->full.Rows(), rows) << c.name;
        int fullBlocks = 0;
        for (int by = 0; by < rows; ++by)
            for (int bx = 0; bx < columns; ++bx) {
                const int x0 = bx * kD3D9AlphaBlock - 2, x1 = (bx + 1) * kD3D9AlphaBlock + 2;
                const int y0 = by * kD3D9AlphaBlock - 2, y1 = (by + 1) * kD3D9AlphaBlock + 2;
                bool full = x0 >= 0 && y0 >= 0 && x1 <= static_cast<int>(c.w) && y1 <= static_cast<int>(c.h);
                for (int y = std::max(y0, 0); full && y < y1; ++y)
                    for (int x = std::max(x0, 0); full && x < x1; ++x)
                        full = !below[static_cast<size_t>(y) * c.w + static_cast<size_t>(x)];
                fullBlocks += full;
                EXPECT_EQ(opaque->full.At(bx, by), full) << c.name << ", block " << bx << "," << by;
            }
        if (c.holeEvery == 0 && c.h >= 8) {
            EXPECT_GT(fullBlocks, 0) << c.name;
        }
        tex->Release();
    }
}
