// Pixel read-back tests of the Direct3D 9 stand-in: placement, texturing,
// blending, clipping, render targets and CPU-side locks.
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

// Every pixel inside [x0, x1) x [y0, y1) has colour `in`, every other one `out`.
void ExpectRect(const std::vector<DWORD>& px, UINT w, UINT h, int x0, int y0, int x1, int y1, DWORD in, DWORD out)
{
    // Counts every mismatch but reports only the first five, so a wholly wrong image doesn't flood
    // the log. The short circuit keeps bad++ from running on matching pixels.
    int bad = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            bool inside = static_cast<int>(x) >= x0 && static_cast<int>(x) < x1 && static_cast<int>(y) >= y0 &&
                          static_cast<int>(y) < y1;
            DWORD want = inside ? in : out;
            // The mask drops the top byte, so `in` and `out` must be passed without alpha;
            // 0xFFFF0000 could never match.
            if ((px[y * w + x] & 0xFFFFFF) != want && bad++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << (px[y * w + x] & 0xFFFFFF)
                              << ", expected " << want;
        }
    EXPECT_EQ(bad, 0);
}

// Builds a one-level managed texture and fills it through a full lock, converting each 0xAARRGGBB
// entry to fmt. argb is read row by row and must hold w * h entries. A 16-bit format other than
// R5G6B5 or A1R5G5B5 is packed as 4-4-4-4, so other layouts need a branch of their own. The caller
// owns the returned reference.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* dev, UINT w, UINT h, D3DFORMAT fmt, const std::vector<DWORD>& argb)
{
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, fmt, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    UINT bpp = D3D9FormatBytesPerPixel(fmt);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            DWORD c = argb[y * w + x];
            // Rows are stepped by Pitch, in bytes, because a locked row may be longer than w *
            // bpp.
            BYTE* p = static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * bpp;
            if (bpp == 4) {
                std::memcpy(p, &c, 4);
            } else {
                WORD v = 0;
                // The channels are split out at 8 bits, then cut to their top bits. 0xFF808080
                // becomes 0x8410 in R5G6B5, 0xC210 in A1R5G5B5 and 0xF888 in A4R4G4B4.
                DWORD r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF, a = c >> 24;
                if (fmt == D3DFMT_R5G6B5)
                    v = static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                else if (fmt == D3DFMT_A1R5G5B5)
                    v = static_cast<WORD>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                else
                    v = static_cast<WORD>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
                std::memcpy(p, &v, 2);
            }
        }
    EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
    return tex;
}

}  // namespace

// Adds nothing to the shared fixture; it gives the tests here their own suite name.
class D3D9Pixels : public D3D9Fixture {};

TEST_F(D3D9Pixels, PreTransformedQuadsCoverExactPixels)
{
    // The cases cover an inner rectangle, single pixels at two far corners, one-pixel-high and
    // narrow strips, and a large quad from the origin, where an error in the pixel-centre rule
    // would gain or lose a row or column.
    struct Case {
        float x, y, w, h;
    } cases[] = {{10, 20, 8, 5}, {0, 0, 1, 1}, {63, 47, 1, 1}, {3, 7, 13, 1}, {0, 0, 64, 48}, {31, 2, 2, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        // Without a clear for each case, the previous quad would still be lit and fail the check
        // outside the rectangle.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetTexture(0, nullptr);
        Quad(c.x, c.y, c.w, c.h, 0xFFFF0000);
        // The far edges are exclusive: a quad at (10, 20) sized 8 x 5 must light x 10 to 17 and y
        // 20 to 24.
        ExpectRect(ReadBackBuffer(), kW, kH, static_cast<int>(c.x), static_cast<int>(c.y),
                   static_cast<int>(c.x + c.w), static_cast<int>(c.y + c.h), 0xFF0000, 0x000000);
    }
}

TEST_F(D3D9Pixels, TextureModulatedByDiffuseInEachFormat)
{
    // 2 x 2 texels drawn 1:1 with point sampling and a tint.
    const std::vector<DWORD> texels = {0xFFFFFFFF, 0xFF808080, 0xFF00FF00, 0xFFFF0000};
    const DWORD tint = 0xFF80FF40;
    for (D3DFORMAT fmt : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}) {
        SCOPED_TRACE(fmt);
        IDirect3DTexture9* tex = MakeTexture(dev, 2, 2, fmt, texels);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetTexture(0, tex);
        // Point sampling keeps neighbouring texels from mixing, so each of the four pixels shows
        // exactly one texel.
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        Quad(4, 4, 2, 2, tint);
        // The device holds a reference to a bound texture, so it is unbound here to let the
        // Release below reach zero.
        dev->SetTexture(0, nullptr);
        std::vector<DWORD> px = ReadBackBuffer();
        // The 8-bit formats only need room for rounding. The 16-bit ones lose low bits: 0x80
        // stored in four bits is 8, which expands to 136 instead of 128, an error of 8 where the
        // tint channel is 0xFF.
        const int tol = (fmt == D3DFMT_A8R8G8B8 || fmt == D3DFMT_X8R8G8B8) ? 1 : 9;
        for (int i = 0; i < 4; ++i) {
            // i walks the texels row by row, so texel 3 is expected at pixel (5, 5).
            DWORD got = At(px, 4 + i % 2, 4 + i / 2);
            for (int sh : {0, 8, 16}) {
                // Modulation is a product on a 0 to 255 scale. For texel 1, 128 in each channel,
                // the tint gives red 128 * 128 / 255 = 64, green 128 and blue 128 * 64 / 255 = 32.
                int want = Channel(texels[i], sh) * Channel(tint, sh) / 255;
                EXPECT_NEAR(Channel(got, sh), want, tol) << "texel " << i << " shift " << sh;
            }
        }
        EXPECT_EQ(tex->Release(), 0u);
    }
}

TEST_F(D3D9Pixels, NullTextureReadsWhite)
{
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    // The stage multiplies texture by diffuse, so the vertex colour comes out unchanged only if
    // the empty stage supplies full white; a black default would give 0.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Quad(0, 0, 4, 4, 0xFF336699);
    EXPECT_EQ(At(ReadBackBuffer(), 1, 1), 0x336699u);
}

TEST_F(D3D9Pixels, AlphaBlendFactors)
{
    // The expected values follow from source * src + destination * dst. In the first case alpha
    // 0x80 gives red 255 * 128 / 255 = 0x80 and leaves blue 255 * 127 / 255 = 0x7F. In the last
    // the source term vanishes and the destination is scaled by the source colour: 0x80 * 0x80 /
    // 255 = 0x40 in red.
    struct Case {
        DWORD src, dst;
        DWORD clear, color;
        DWORD expect;
    } cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF0000FF, 0x80FF0000, 0x80007F},
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xFF204060, 0xFF102030, 0x306090},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFF000040, 0x40FFFFFF, 0x404080},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF808080, 0xFF80FF00, 0x408000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << "/" << c.dst);
        // Blending stays off until the clear has put the destination colour in place.
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, c.clear, 1.0f, 0);
        dev->SetTexture(0, nullptr);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
        // The alpha that drives SRCALPHA is the vertex alpha times the first argument, which is
        // not set here; the expected values hold only if that argument reads as 1.
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        Quad(2, 2, 4, 4, c.color);
        DWORD got = At(ReadBackBuffer(), 3, 3);
        for (int sh : {0, 8, 16})
            EXPECT_NEAR(Channel(got, sh), Channel(c.expect, sh), 2) << sh;
    }
}

TEST_F(D3D9Pixels, ViewportClipsDrawsAndClears)
{
    // This clear runs before the viewport is narrowed, so the pixels around it are known to be
    // black.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DVIEWPORT9 vp = {16, 8, 10, 6, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    // The quad spans the whole target, so the viewport alone limits it to x 16 to 25 and y 8 to
    // 13.
    Quad(0, 0, kW, kH, 0xFF00FF00);
    ExpectRect(ReadBackBuffer(), kW, kH, 16, 8, 26, 14, 0x00FF00, 0x000000);

    vp = {40, 30, 5, 5, 0.0f, 1.0f};
    dev->SetViewport(&vp);
    // Even with no rectangles given, Clear is bounded by the viewport. The pixels checked below
    // are its first and last corners, their neighbours just outside, and one from the green draw
    // that must survive.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 40, 30), 0xFFFFFFu);
    EXPECT_EQ(At(px, 44, 34), 0xFFFFFFu);
    EXPECT_EQ(At(px, 45, 34), 0x000000u);
    EXPECT_EQ(At(px, 39, 30), 0x000000u);
    EXPECT_EQ(At(px, 20, 10), 0x00FF00u);

    // A viewport outside the target is refused.
    vp = {60, 0, 10, 10, 0.0f, 1.0f};
    EXPECT_EQ(dev->SetViewport(&vp), D3DERR_INVALIDCALL);
}

TEST_F(D3D9Pixels, RenderTargetTextureDrawnIntoBackBuffer)
{
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* rtSurf = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &rtSurf), D3D_OK);
    // The back buffer is fetched before the switch so that it can be bound again; the reference is
    // given back at the end.
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &bb), D3D_OK);

    // Into the target: blue, with its top four rows red.
    ASSERT_EQ(dev->SetRenderTarget(0, rtSurf), D3D_OK);
    D3DVIEWPORT9 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 16u);  // the viewport follows the new target
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    Quad(0, 0, 16, 4, 0xFFFF0000);

    // Then the target as a texture, drawn 1:1 at (20, 10).
    ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, rt);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    Quad(20, 10, 16, 16, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    // Target rows 0 to 3 land on y 10 to 13 and blue begins at 14, so a vertical flip would swap
    // the colours. Texel (15, 15) lands on (35, 25), and x = 36 is already outside.
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 20, 10), 0xFF0000u);
    EXPECT_EQ(At(px, 35, 13), 0xFF0000u);
    EXPECT_EQ(At(px, 20, 14), 0x0000FFu);
    EXPECT_EQ(At(px, 35, 25), 0x0000FFu);
    EXPECT_EQ(At(px, 36, 25), 0x000000u);

    // The target itself reads back with its top row first.
    std::vector<DWORD> own = ReadTarget(rtSurf);
    EXPECT_EQ(own[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(own[15 * 16] & 0xFFFFFF, 0x0000FFu);

    // The surface references go before the texture's, whose final Release is expected to reach
    // zero.
    bb->Release();
    rtSurf->Release();
    EXPECT_EQ(rt->Release(), 0u);
}

TEST_F(D3D9Pixels, SubRectangleLockIn16BitFormats)
{
    // Each value sets a single colour channel to its maximum, which shows up a swapped channel or
    // a wrong shift: 0xF0F0 in A4R4G4B4 is full alpha and full green, and 0x7C00 fills bits 10 to
    // 14, the red of X1R5G5B5.
    struct Case {
        D3DFORMAT fmt;
        WORD value;
        DWORD argb;  // how the value reads
    } cases[] = {
        {D3DFMT_R5G6B5, 0xF800, 0xFF0000},
        {D3DFMT_R5G6B5, 0x07E0, 0x00FF00},
        {D3DFMT_A1R5G5B5, 0x801F, 0x0000FF},
        {D3DFMT_A4R4G4B4, 0xF0F0, 0x00FF00},
        {D3DFMT_X1R5G5B5, 0x7C00, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, c.fmt, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // Eight texels of two bytes each, with no padding.
        EXPECT_EQ(lr.Pitch, 16);
        // The whole texture is zeroed first, so a write that strays from the rectangle shows up
        // against black.
        for (int y = 0; y < 8; ++y)
            std::memset(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, 0, 16);
        ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
        // Fill the rectangle [2, 5) x [3, 6) only.
        RECT r = {2, 3, 5, 6};
        // With a rectangle, pBits points at its top left texel (2, 3) while Pitch still spans a
        // full row, so the fill loop counts from 0.
        ASSERT_EQ(tex->LockRect(0, &lr, &r, 0), D3D_OK);
        // The refused call receives the same lr that the fill below still uses, so it must leave
        // the first lock's pointer and pitch intact.
        EXPECT_EQ(tex->LockRect(0, &lr, &r, 0), D3DERR_INVALIDCALL);  // already locked
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 2, &c.value, 2);
        ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
        EXPECT_EQ(tex->UnlockRect(0), D3DERR_INVALIDCALL);

        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetTexture(0, tex);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        // At 8 x 8 the quad maps each texel to one pixel, so the lit area equals the locked
        // rectangle.
        Quad(0, 0, 8, 8, 0xFFFFFFFF);
        dev->SetTexture(0, nullptr);
        ExpectRect(ReadBackBuffer(), kW, kH, 2, 3, 5, 6, c.argb, 0x000000);
        EXPECT_EQ(tex->Release(), 0u);
    }
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    // The first rectangle ends at x = 9, one past the width of 8; the second has equal left and
    // right edges and so no area.
    RECT outside = {4, 4, 9, 6}, empty = {3, 3, 3, 5};
    EXPECT_EQ(tex->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(tex->LockRect(0, &lr, &empty, 0), D3DERR_INVALIDCALL);
    // The texture was created with one level, so 0 is the only valid index.
    EXPECT_EQ(tex->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    tex->Release();
}

TEST_F(D3D9Pixels, ChangingATextureBetweenDrawsKeepsEarlierDraws)
{
    IDirect3DTexture9* tex = MakeTexture(dev, 1, 1, D3DFMT_A8R8G8B8, {0xFFFF0000});
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Quad(0, 0, 4, 4, 0xFFFFFFFF);
    D3DLOCKED_RECT lr{};
    // The texture is rewritten while still bound and after a draw has used it. An implementation
    // that defers its draws must submit the first one, or keep a copy of the old texel, before the
    // contents change.
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(lr.pBits) = 0xFF00FF00;
    tex->UnlockRect(0);
    // There is no new SetTexture call, so the changed contents must be picked up through the
    // existing binding.
    Quad(8, 0, 4, 4, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    // Pixels are read only after both draws, so an early read-back cannot force the first one out
    // and hide the ordering.
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 1, 1), 0xFF0000u);
    EXPECT_EQ(At(px, 9, 1), 0x00FF00u);
    tex->Release();
}

TEST_F(D3D9Pixels, CullingFollowsDirect3DWinding)
{
    // Clockwise on screen (y down) is the front face.
    TlVertex cw[3] = {{10, 10, 0, 1, 0xFFFF0000, 0, 0}, {30, 10, 0, 1, 0xFFFF0000, 0, 0},
                      {10, 30, 0, 1, 0xFFFF0000, 0, 0}};
    // Swapping the last two vertices reverses the winding but covers the same area, so only
    // culling can make the results differ.
    TlVertex ccw[3] = {cw[0], cw[2], cw[1]};
    struct Case {
        // The cull mode names the winding that is removed: D3DCULL_CCW keeps the clockwise
        // triangle.
        DWORD cull;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}};
    dev->SetFVF(kTlFvf);
    dev->SetTexture(0, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        for (int w = 0; w < 2; ++w) {
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, w == 0 ? cw : ccw, sizeof(TlVertex));
            // The long edge lies on x + y = 40, so (12, 12) is well inside both triangles.
            bool drawn = At(ReadBackBuffer(), 12, 12) == 0xFF0000u;
            EXPECT_EQ(drawn, w == 0 ? c.cwDrawn : c.ccwDrawn) << (w == 0 ? "clockwise" : "counter-clockwise");
        }
    }
}

TEST_F(D3D9Pixels, AlphaTestDiscardsByReference)
{
    // References at and next to the quad's alpha of 0x80 separate strict from inclusive
    // comparisons: GREATER passes at 0x7F but fails at 0x80, where GREATEREQUAL passes.
    struct Case {
        DWORD func, ref;
        bool drawn;  // for alpha 0x80
    } cases[] = {{D3DCMP_GREATER, 0x7F, true}, {D3DCMP_GREATER, 0x80, false}, {D3DCMP_GREATEREQUAL, 0x80, true},
                 {D3DCMP_LESS, 0x80, false},   {D3DCMP_EQUAL, 0x80, true},     {D3DCMP_NEVER, 0, false}};
    dev->SetTexture(0, nullptr);
    // Selecting the diffuse argument sends the vertex alpha to the test unscaled.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.func << " " << c.ref);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
        Quad(0, 0, 4, 4, 0x80FFFFFF);
        EXPECT_EQ(At(ReadBackBuffer(), 1, 1) == 0xFFFFFFu, c.drawn);
    }
}

TEST_F(D3D9Pixels, LinesRunFromTheFirstPixelUpToTheLast)
{
    // A line from pixel centre a to pixel centre b lights a up to, not
    // including, b: the outlines of the 2D layer add one for the end.
    struct Case {
        float x0, y0, x1, y1;
        // The far edges are exclusive. The third line runs right to left from 20 and stops before
        // 14, lighting x 15 to 20, hence the range [15, 21).
        int rx0, ry0, rx1, ry1;  // lit rectangle
    } cases[] = {{2, 5, 6, 5, 2, 5, 6, 6}, {10, 3, 10, 9, 10, 3, 11, 9}, {20, 7, 14, 7, 15, 7, 21, 8}};
    // The field order must match the FVF set below, four position floats and then the colour, and
    // its size is passed as the stride.
    struct LineVertex {
        float x, y, z, rhw;
        DWORD color;
    };
    dev->SetTexture(0, nullptr);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        LineVertex v[2] = {{c.x0, c.y0, 0, 1, 0xFFFFFFFF}, {c.x1, c.y1, 0, 1, 0xFFFFFFFF}};
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, v, sizeof(LineVertex)), D3D_OK);
        ExpectRect(ReadBackBuffer(), kW, kH, c.rx0, c.ry0, c.rx1, c.ry1, 0xFFFFFF, 0x000000);
    }
}

TEST_F(D3D9Pixels, BackBufferDeviceContextRoundTrip)
{
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    HDC dc = nullptr;
    ASSERT_EQ(bb->GetDC(&dc), D3D_OK);
    HDC second = nullptr;
    EXPECT_EQ(bb->GetDC(&second), D3DERR_INVALIDCALL);  // one DC at a time
    // The DC's bitmap holds the surface's pixels, top row first.
    BITMAP bm{};
    // The DC's selected bitmap is looked up to reach its memory; bmBits points to pixels only when
    // the bitmap is a DIB section.
    ASSERT_GT(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm), 0);
    ASSERT_EQ(bm.bmWidth, static_cast<LONG>(kW));
    auto* bits = static_cast<DWORD*>(bm.bmBits);
    EXPECT_EQ(bits[0] & 0xFFFFFF, 0x102030u);
    // What GDI draws goes back into the surface at ReleaseDC.
    bits[3 * kW + 5] = 0x00ABCDEF;
    // The refused release must leave the real DC outstanding, since releasing it on the next line
    // has to succeed.
    EXPECT_EQ(bb->ReleaseDC(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(bb->ReleaseDC(dc), D3D_OK);
    std::vector<DWORD> px = ReadBackBuffer();
    // Index 3 * kW + 5 is pixel (5, 3); its right-hand neighbour must still hold the clear colour.
    EXPECT_EQ(At(px, 5, 3), 0xABCDEFu);
    EXPECT_EQ(At(px, 6, 3), 0x102030u);
    bb->Release();
}
