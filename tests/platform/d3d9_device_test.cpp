// The Direct3D 9 stand-in's transformed pipeline (viewport mapping, depth,
// lighting, vertex blending, stage combiner), batching of draws, indexed
// draws, state defaults and the device-loss hook.
#include <atomic>
#include <functional>
#include <thread>

#include "platform/d3dx9/d3dx9math.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

struct LitVertex {  // XYZ | NORMAL | TEX1
    float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(LitVertex) == 32);

struct BlendVertex {  // XYZB1 | DIFFUSE
    float x, y, z, w0;
    DWORD color;
};

struct Tl2Vertex {  // XYZRHW | DIFFUSE | TEX2
    float x, y, z, rhw;
    DWORD color;
    float u0, v0, u1, v1;
};
static_assert(sizeof(Tl2Vertex) == 36);

// The fixture lives in this file's own namespace: the stand-in's device class
// of the same name is linked into this test program too.
class D3D9Device : public D3D9Fixture {
protected:
    // Orthographic camera: world (x, y) = (-32, 24) is the centre of pixel
    // (0, 0) and one world unit is one pixel.
    void OrthoCamera()
    {
        D3DXMATRIX ident, proj;
        D3DXMatrixIdentity(&ident);
        D3DXMatrixOrthoLH(&proj, static_cast<float>(kW), static_cast<float>(kH), 0.0f, 100.0f);
        dev->SetTransform(D3DTS_WORLD, &ident);
        dev->SetTransform(D3DTS_VIEW, &ident);
        dev->SetTransform(D3DTS_PROJECTION, &proj);
    }
    // A lit quad over pixels [px, px + w) x [py, py + h) with the normal given.
    void LitQuad(float px, float py, float w, float h, float z, D3DXVECTOR3 n)
    {
        float x0 = px - 0.5f - 32, x1 = x0 + w, y0 = 24 - (py - 0.5f), y1 = y0 - h;
        LitVertex v[4] = {{x0, y0, z, n.x, n.y, n.z, 0, 0},
                          {x1, y0, z, n.x, n.y, n.z, 1, 0},
                          {x0, y1, z, n.x, n.y, n.z, 0, 1},
                          {x1, y1, z, n.x, n.y, n.z, 1, 1}};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    }
    // A second device on a 40 x 30 window of its own, asked for with only
    // the windowed mode and the swap effect; `pp` comes back filled in.
    // Null (and a failure) when it cannot be made.
    IDirect3DDevice9* SecondDevice(D3DPRESENT_PARAMETERS& pp)
    {
        other = PlatformCreateWindow("second device", 40, 30, FALSE);
        EXPECT_NE(other, nullptr);
        pp = D3DPRESENT_PARAMETERS{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        IDirect3DDevice9* second = nullptr;
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, other, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &second),
                  D3D_OK);
        return second;
    }
    HWND other = nullptr;
};

}  // namespace

TEST_F(D3D9Device, TransformedVerticesUseTheDirect3DViewportMapping)
{
    OrthoCamera();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTexture(0, nullptr);
    // The same pixel rectangle as a pre-transformed quad would cover.
    LitQuad(10, 2, 4, 3, 1.0f, {0, 0, -1});
    std::vector<DWORD> px = ReadBackBuffer();
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            bool inside = x >= 10 && x < 14 && y >= 2 && y < 5;
            ASSERT_EQ(At(px, x, y) == 0xFFFFFFu, inside) << x << "," << y;
        }
}

TEST_F(D3D9Device, DepthTestKeepsTheNearerSurface)
{
    struct Case {
        DWORD zenable, zwrite, func;
        DWORD expect;
    } cases[] = {
        {TRUE, TRUE, D3DCMP_LESSEQUAL, 0xFF0000},   // near red drawn first stays
        {FALSE, TRUE, D3DCMP_LESSEQUAL, 0x00FF00},  // no test: the later draw wins
        {TRUE, FALSE, D3DCMP_LESSEQUAL, 0x00FF00},  // no depth written by the first
        {TRUE, TRUE, D3DCMP_GREATER, 0x000000},     // nothing beats the cleared 1.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zenable << c.zwrite << " " << c.func);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_ZENABLE, c.zenable);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, c.zwrite);
        dev->SetRenderState(D3DRS_ZFUNC, c.func);
        dev->SetTexture(0, nullptr);
        TlVertex near_[3] = {{0, 0, 0.2f, 1, 0xFFFF0000, 0, 0}, {40, 0, 0.2f, 1, 0xFFFF0000, 0, 0},
                             {0, 40, 0.2f, 1, 0xFFFF0000, 0, 0}};
        TlVertex far_[3] = {{0, 0, 0.8f, 1, 0xFF00FF00, 0, 0}, {40, 0, 0.8f, 1, 0xFF00FF00, 0, 0},
                            {0, 40, 0.8f, 1, 0xFF00FF00, 0, 0}};
        dev->SetFVF(kTlFvf);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, near_, sizeof(TlVertex));
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, far_, sizeof(TlVertex));
        EXPECT_EQ(At(ReadBackBuffer(), 5, 5), c.expect);
    }
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
}

TEST_F(D3D9Device, DirectionalLightWithMaterialAndAmbient)
{
    OrthoCamera();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    D3DMATERIAL9 mat{};
    mat.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    mat.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    dev->SetMaterial(&mat);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};  // shining into the screen
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    const float c60 = 0.5f, s60 = 0.8660254f;
    LitQuad(2, 2, 4, 4, 1.0f, {0, 0, -1});        // facing the light: N.L = 1
    LitQuad(10, 2, 4, 4, 1.0f, {0, s60, -c60});   // 60 degrees off: N.L = 0.5
    LitQuad(18, 2, 4, 4, 1.0f, {0, 0, 1});        // facing away: ambient only
    std::vector<DWORD> px = ReadBackBuffer();
    struct Expect {
        UINT x;
        float ndl;
    } ex[] = {{3, 1.0f}, {11, 0.5f}, {19, 0.0f}};
    for (const Expect& e : ex) {
        DWORD got = At(px, e.x, 3);
        const float amb = 0x20 / 255.0f;
        EXPECT_NEAR(Channel(got, 16), std::min(1.0f, amb + 1.0f * e.ndl) * 255, 2) << e.x;
        EXPECT_NEAR(Channel(got, 8), std::min(1.0f, amb + 0.5f * e.ndl) * 255, 2) << e.x;
        EXPECT_NEAR(Channel(got, 0), std::min(1.0f, amb + 0.25f * e.ndl) * 255, 2) << e.x;
    }
    // Light 0 off: ambient only.
    dev->LightEnable(0, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    LitQuad(2, 2, 4, 4, 1.0f, {0, 0, -1});
    EXPECT_EQ(At(ReadBackBuffer(), 3, 3), 0x202020u);
}

TEST_F(D3D9Device, VertexBlendingWeighsTheWorldMatrices)
{
    OrthoCamera();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTexture(0, nullptr);
    D3DXMATRIX m0, m1;
    D3DXMatrixTranslation(&m0, 10, 0, 0);
    D3DXMatrixTranslation(&m1, 30, 0, 0);
    dev->SetTransform(D3DTS_WORLDMATRIX(0), &m0);
    dev->SetTransform(D3DTS_WORLDMATRIX(1), &m1);
    dev->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
    struct Case {
        DWORD blend;
        float weight;
        UINT expectX;  // left pixel of the 2-pixel-wide quad
    } cases[] = {{D3DVBF_1WEIGHTS, 1.0f, 10}, {D3DVBF_1WEIGHTS, 0.0f, 30}, {D3DVBF_1WEIGHTS, 0.5f, 20},
                 {D3DVBF_DISABLE, 0.0f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blend << " " << c.weight);
        dev->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        float x0 = -0.5f - 32, x1 = x0 + 2, y0 = 24 - 9.5f, y1 = y0 - 2;
        BlendVertex v[4] = {{x0, y0, 1, c.weight, 0xFFFFFFFF}, {x1, y0, 1, c.weight, 0xFFFFFFFF},
                            {x0, y1, 1, c.weight, 0xFFFFFFFF}, {x1, y1, 1, c.weight, 0xFFFFFFFF}};
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(BlendVertex)), D3D_OK);
        std::vector<DWORD> px = ReadBackBuffer();
        EXPECT_EQ(At(px, c.expectX, 10), 0xFFFFFFu);
        EXPECT_EQ(At(px, c.expectX + 1, 11), 0xFFFFFFu);
        EXPECT_EQ(At(px, c.expectX + 2, 10), 0u);
        EXPECT_EQ(At(px, c.expectX - 1, 10), 0u);
    }
    dev->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

TEST_F(D3D9Device, TwoTexturesBlendedThroughTheTemporaryRegister)
{
    IDirect3DTexture9* t0 = nullptr;
    IDirect3DTexture9* t1 = nullptr;
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t0, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t1, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    t0->LockRect(0, &lr, nullptr, 0);
    *static_cast<DWORD*>(lr.pBits) = 0xFFFF0000;
    t0->UnlockRect(0);
    t1->LockRect(0, &lr, nullptr, 0);
    *static_cast<DWORD*>(lr.pBits) = 0xFF0000FF;
    t1->UnlockRect(0);

    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, t0);
    dev->SetTexture(1, t1);
    // Stage 0: texture colour, diffuse alpha. Stage 1: texture x diffuse into
    // the temporary register. Stage 2: temporary and current blended by the
    // current alpha.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_RESULTARG, D3DTA_TEMP);
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
    dev->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEMP);
    dev->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(2, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    struct Case {
        DWORD alpha;
        DWORD expect;
    } cases[] = {{0xFF, 0x0000FF}, {0x00, 0xFF0000}, {0x40, 0xBF0040}};
    for (const Case& c : cases) {
        DWORD col = (c.alpha << 24) | 0xFFFFFF;
        Tl2Vertex v[4] = {{-0.5f, -0.5f, 0, 1, col, 0, 0, 0, 0},
                          {3.5f, -0.5f, 0, 1, col, 1, 0, 1, 0},
                          {-0.5f, 3.5f, 0, 1, col, 0, 1, 0, 1},
                          {3.5f, 3.5f, 0, 1, col, 1, 1, 1, 1}};
        dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Tl2Vertex)), D3D_OK);
        DWORD got = At(ReadBackBuffer(), 1, 1);
        for (int sh : {0, 8, 16})
            EXPECT_NEAR(Channel(got, sh), Channel(c.expect, sh), 2) << "alpha " << c.alpha << " shift " << sh;
    }
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    t0->Release();
    t1->Release();
}

TEST_F(D3D9Device, ConsecutiveDrawsMergeAndKeepTheirOrder)
{
    IDirect3DTexture9* texA = nullptr;
    IDirect3DTexture9* texB = nullptr;
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texA, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texB, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    texA->LockRect(0, &lr, nullptr, 0);
    *static_cast<DWORD*>(lr.pBits) = 0xFFFF0000;
    texA->UnlockRect(0);
    texB->LockRect(0, &lr, nullptr, 0);
    *static_cast<DWORD*>(lr.pBits) = 0xFF00FF00;
    texB->UnlockRect(0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3D9TestFlush(dev);

    // 40 overlapping quads with one texture, set again before each draw the
    // way the map view does: one OpenGL draw, and the last quad on top.
    D3D9TestResetStats(dev);
    for (int i = 0; i < 40; ++i) {
        dev->SetFVF(kTlFvf);
        dev->SetTexture(0, texA);
        Quad(static_cast<float>(i), 0, 4, 4, i == 39 ? 0xFF0000FF : 0xFFFFFFFF);
    }
    D3D9TestFlush(dev);
    D3D9TestStats st = D3D9TestGetStats(dev);
    EXPECT_EQ(st.drawCalls, 40u);
    EXPECT_EQ(st.glDrawCalls, 1u);
    EXPECT_EQ(st.stateCalls, 120u);  // SetFVF twice and SetTexture per quad
    EXPECT_EQ(st.stateChanges, 2u);  // only the first SetFVF and SetTexture changed anything
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 42, 1), 0x000000u);  // red texture x blue tint
    EXPECT_EQ(At(px, 40, 1), 0x000000u);
    EXPECT_EQ(At(px, 38, 1), 0xFF0000u);  // quad 38 under nothing
    EXPECT_EQ(At(px, 10, 1), 0xFF0000u);

    // Alternating textures of one kind share an array: still one OpenGL
    // draw, in order.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3D9TestFlush(dev);
    D3D9TestResetStats(dev);
    for (int i = 0; i < 10; ++i) {
        dev->SetTexture(0, i % 2 ? texB : texA);
        Quad(static_cast<float>(i * 2), 10, 4, 4, 0xFFFFFFFF);
    }
    D3D9TestFlush(dev);
    EXPECT_EQ(D3D9TestGetStats(dev).glDrawCalls, 1u);
    px = ReadBackBuffer();
    EXPECT_EQ(At(px, 1, 11), 0xFF0000u);
    EXPECT_EQ(At(px, 3, 11), 0x00FF00u);   // quad 1 over quad 0
    EXPECT_EQ(At(px, 19, 11), 0x00FF00u);  // quad 9
    EXPECT_EQ(At(px, 18, 11), 0x00FF00u);  // quad 9 over quad 8
    EXPECT_EQ(At(px, 17, 11), 0xFF0000u);
    dev->SetTexture(0, nullptr);
    texA->Release();
    texB->Release();
}

TEST_F(D3D9Device, IndexedDrawsAndTheirErrors)
{
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Coloured vertices with the caller's 28-byte stride; the draw uses the
    // vertices from index 2 on.
    TlVertex v[6] = {};
    v[2] = {9.5f, 9.5f, 0, 1, 0xFF00FFFF, 0, 0};
    v[3] = {19.5f, 9.5f, 0, 1, 0xFF00FFFF, 0, 0};
    v[4] = {9.5f, 19.5f, 0, 1, 0xFF00FFFF, 0, 0};
    v[5] = {19.5f, 19.5f, 0, 1, 0xFF00FFFF, 0, 0};
    const WORD idx[4] = {2, 3, 4, 5};
    ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(TlVertex)),
              D3D_OK);
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 10, 10), 0x00FFFFu);
    EXPECT_EQ(At(px, 19, 19), 0x00FFFFu);
    EXPECT_EQ(At(px, 20, 19), 0x000000u);

    const WORD bad[4] = {2, 3, 4, 6};  // 6 is outside the vertices given
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 4, 2, bad, D3DFMT_INDEX16, v, sizeof(TlVertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12), D3DERR_INVALIDCALL);  // stride below the format
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 20), D3DERR_INVALIDCALL);
    dev->SetFVF(0);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 28), D3DERR_INVALIDCALL);  // no position
}

TEST_F(D3D9Device, FreshDeviceReportsDirect3DDefaults)
{
    struct RS {
        DWORD state, value;
    } rs[] = {{D3DRS_ZENABLE, D3DZB_TRUE},     {D3DRS_ZWRITEENABLE, TRUE},      {D3DRS_SRCBLEND, D3DBLEND_ONE},
              {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
              {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_LIGHTING, TRUE},         {D3DRS_COLORWRITEENABLE, 0xF},
              {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
              {D3DRS_FOGEND, 0x3F800000},      {D3DRS_POINTSIZE_MAX, 0x42800000}, {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD}};
    // Undo the fixture's changes with a reset: every state back to default.
    D3D9TestSetLossState(dev, D3D9TestLossState::NotReset);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    for (const RS& r : rs) {
        DWORD v = 0xDEAD;
        dev->GetRenderState(r.state, &v);
        EXPECT_EQ(v, r.value) << "render state " << r.state;
    }
    DWORD v = 0;
    dev->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, D3DTOP_MODULATE);
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, D3DTOP_DISABLE);
    dev->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, D3DTOP_SELECTARG1);
    dev->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    dev->GetSamplerState(2, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, D3DTADDRESS_WRAP);
    dev->GetSamplerState(2, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, D3DTEXF_POINT);
    dev->GetSamplerState(2, D3DSAMP_MAXANISOTROPY, &v);
    EXPECT_EQ(v, 1u);
    D3DVIEWPORT9 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, kW);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    BOOL en = TRUE;
    EXPECT_EQ(dev->GetLightEnable(0, &en), D3DERR_INVALIDCALL);  // never set
}

TEST_F(D3D9Device, ForcedDeviceLossAndReset)
{
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    D3D9TestSetLossState(dev, D3D9TestLossState::Lost);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Drawing on a lost device succeeds and does nothing.
    dev->SetTexture(0, nullptr);
    TlVertex v[3] = {};
    dev->SetFVF(kTlFvf);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TlVertex)), D3D_OK);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);

    D3D9TestSetLossState(dev, D3D9TestLossState::NotReset);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    // A zero size took the window's client size again.
    EXPECT_EQ(pp.BackBufferWidth, kW);
    DWORD blend = TRUE;
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, FALSE);
    // The reset device draws and presents.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    EXPECT_EQ(At(ReadBackBuffer(), 5, 5), 0x123456u);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D9Device, SceneBracketsAndStretchRect)
{
    EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->EndScene(), D3D_OK);

    // The back buffer's left half copied, stretched, into a 8 x 4 target.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    Quad(0, 0, 16, 48, 0xFFFF0000);
    IDirect3DSurface9* bb = nullptr;
    IDirect3DSurface9* rt = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    ASSERT_EQ(dev->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr), D3D_OK);
    RECT src = {0, 0, 32, 48};
    ASSERT_EQ(dev->StretchRect(bb, &src, rt, nullptr, D3DTEXF_POINT), D3D_OK);
    std::vector<DWORD> px = ReadTarget(rt);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[4] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(px[3 * 8 + 7] & 0xFFFFFF, 0x0000FFu);
    RECT outside = {0, 0, 65, 10};
    EXPECT_EQ(dev->StretchRect(bb, &outside, rt, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    rt->Release();
    bb->Release();
}

TEST_F(D3D9Device, TexturesMadeOnALoaderThreadDrawOnTheMainThread)
{
    // The loader creates and fills textures while the main thread keeps
    // drawing; the textures then draw with their pixels.
    constexpr int kCount = 8;
    IDirect3DTexture9* made[kCount] = {};
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i) {
            if (FAILED(dev->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made[i], nullptr)))
                break;
            D3DLOCKED_RECT lr{};
            made[i]->LockRect(0, &lr, nullptr, 0);
            for (int p = 0; p < 16; ++p)
                static_cast<DWORD*>(lr.pBits)[p] = 0xFF000000u | static_cast<DWORD>(i * 0x200000 + 0x10);
            made[i]->UnlockRect(0);
        }
        done = true;
    });
    dev->SetTexture(0, nullptr);
    while (!done) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Quad(0, 0, 8, 8, 0xFFFFFFFF);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    }
    loader.join();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_NE(made[i], nullptr);
        EXPECT_EQ(made[i]->GetLevelCount(), 3u);
        dev->SetTexture(0, made[i]);
        Quad(static_cast<float>(i * 4), 20, 4, 4, 0xFFFFFFFF);
    }
    dev->SetTexture(0, nullptr);
    std::vector<DWORD> px = ReadBackBuffer();
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(At(px, static_cast<UINT>(i * 4 + 1), 21), static_cast<DWORD>(i * 0x200000 + 0x10)) << i;
    // Released on the loader thread as well.
    std::thread([&] {
        for (IDirect3DTexture9* t : made)
            t->Release();
    }).join();
    dev->Present(nullptr, nullptr, nullptr, nullptr);  // deletes their GL names here
}

// Lights are recorded like the other states: a bad light is refused without
// making a slot, setting an equal light or the same switch changes nothing,
// and switching a light never set gives it the default light.
TEST_F(D3D9Device, LightSlotsCountOnlyRealChanges)
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    light.Range = 10.0f;
    D3DLIGHT9 bad = light;
    bad.Type = static_cast<D3DLIGHTTYPE>(7);
    D3DLIGHT9 got{};
    BOOL on = TRUE;

    D3D9TestResetStats(dev);
    EXPECT_EQ(dev->SetLight(5, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetLight(5, &bad), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetLight(5, &got), D3DERR_INVALIDCALL);  // no slot was made
    EXPECT_EQ(D3D9TestGetStats(dev).stateCalls, 2u);
    EXPECT_EQ(D3D9TestGetStats(dev).stateChanges, 0u);

    EXPECT_EQ(dev->SetLight(5, &light), D3D_OK);
    EXPECT_EQ(dev->SetLight(5, &light), D3D_OK);  // the same light again
    EXPECT_EQ(D3D9TestGetStats(dev).stateChanges, 1u);
    ASSERT_EQ(dev->GetLight(5, &got), D3D_OK);
    EXPECT_EQ(std::memcmp(&got, &light, sizeof got), 0);
    ASSERT_EQ(dev->GetLightEnable(5, &on), D3D_OK);
    EXPECT_EQ(on, FALSE);  // a light set is off until switched on

    struct Switch {
        DWORD index;
        BOOL enable;
        unsigned changes;  // counted after the call
    } switches[] = {
        {5, TRUE, 2},  {5, 7, 2},      // any non-zero is the same TRUE
        {5, FALSE, 3}, {5, FALSE, 3},
        {6, FALSE, 4},                 // never set: takes the default light, off
        {6, FALSE, 4}, {6, TRUE, 5},
    };
    for (const Switch& s : switches) {
        EXPECT_EQ(dev->LightEnable(s.index, s.enable), D3D_OK);
        EXPECT_EQ(D3D9TestGetStats(dev).stateChanges, s.changes) << "light " << s.index << " to " << s.enable;
        ASSERT_EQ(dev->GetLightEnable(s.index, &on), D3D_OK);
        EXPECT_EQ(on, s.enable ? TRUE : FALSE);
    }
    EXPECT_EQ(D3D9TestGetStats(dev).stateCalls, 2u + 2u + 7u);

    ASSERT_EQ(dev->GetLight(6, &got), D3D_OK);
    EXPECT_EQ(got.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(got.Diffuse.r, 1.0f);
    EXPECT_EQ(got.Diffuse.g, 1.0f);
    EXPECT_EQ(got.Diffuse.b, 1.0f);
    EXPECT_EQ(got.Direction.z, 1.0f);
    EXPECT_EQ(got.Range, 0.0f);

    dev->LightEnable(5, FALSE);
    dev->LightEnable(6, FALSE);
}

// Every object hands out the object it belongs to with one more reference
// (the fixture's last release of the device checks that none is left over),
// and refuses a call with nowhere to put it.
TEST_F(D3D9Device, ObjectsHandOutTheirOwnersCounted)
{
    auto refs = [](IUnknown* o) {
        o->AddRef();
        return o->Release();
    };
    const ULONG devRefs = refs(dev);
    const ULONG d3dRefs = refs(d3d);

    EXPECT_EQ(dev->GetDirect3D(nullptr), D3DERR_INVALIDCALL);
    IDirect3D9* owner = nullptr;
    ASSERT_EQ(dev->GetDirect3D(&owner), D3D_OK);
    EXPECT_EQ(owner, d3d);
    EXPECT_EQ(refs(d3d), d3dRefs + 1);
    owner->Release();

    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    const ULONG devWithResources = refs(dev);

    struct Owned {
        const char* what;
        std::function<HRESULT(IDirect3DDevice9**)> getDevice;
    } owned[] = {
        {"texture", [&](IDirect3DDevice9** p) { return tex->GetDevice(p); }},
        {"texture level", [&](IDirect3DDevice9** p) { return level->GetDevice(p); }},
        {"plain surface", [&](IDirect3DDevice9** p) { return plain->GetDevice(p); }},
    };
    for (const Owned& o : owned) {
        SCOPED_TRACE(o.what);
        EXPECT_EQ(o.getDevice(nullptr), D3DERR_INVALIDCALL);
        IDirect3DDevice9* got = nullptr;
        ASSERT_EQ(o.getDevice(&got), D3D_OK);
        EXPECT_EQ(got, dev);
        EXPECT_EQ(refs(dev), devWithResources + 1);
        got->Release();
    }

    plain->Release();
    level->Release();
    tex->Release();
    EXPECT_EQ(refs(dev), devRefs);
}

// Each resource factory checks its size (1 to 8192 each way), the format and
// pool its kind takes and somewhere to put the result, and leaves null
// behind on a refusal.
TEST_F(D3D9Device, ResourceFactoriesRefuseWhatTheirKindCannotBe)
{
    enum Factory { Texture, Target, Depth, Plain };
    struct Case {
        Factory factory;
        UINT width, height;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expect;
    } cases[] = {
        {Texture, 8192, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
        {Texture, 0, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {Texture, 4, 8193, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {Texture, 4, 4, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {Texture, 4, 4, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(9), D3DERR_INVALIDCALL},
        {Target, 1, 8192, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3D_OK},
        {Target, 4, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {Target, 8193, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {Target, 4, 4, D3DFMT_D16, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {Depth, 4, 4, D3DFMT_D16, D3DPOOL_DEFAULT, D3D_OK},
        {Depth, 0, 0, D3DFMT_D16, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {Depth, 4, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {Plain, 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3D_OK},
        {Plain, 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, D3D_OK},
        {Plain, 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {Plain, 4, 4, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(9), D3DERR_INVALIDCALL},
        {Plain, 4, 8193, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL},
        {Plain, 4, 4, D3DFMT_D16, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        IUnknown* made = reinterpret_cast<IUnknown*>(&made);  // anything but null
        HRESULT hr = E_FAIL;
        HRESULT nowhere = E_FAIL;
        if (c.factory == Texture) {
            IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(&made);
            hr = dev->CreateTexture(c.width, c.height, 1, 0, c.format, c.pool, &t, nullptr);
            nowhere = dev->CreateTexture(c.width, c.height, 1, 0, c.format, c.pool, nullptr, nullptr);
            made = t;
        } else {
            IDirect3DSurface9* s = reinterpret_cast<IDirect3DSurface9*>(&made);
            auto make = [&](IDirect3DSurface9** pp) {
                switch (c.factory) {
                case Target:
                    return dev->CreateRenderTarget(c.width, c.height, c.format, D3DMULTISAMPLE_NONE, 0, FALSE, pp,
                                                   nullptr);
                case Depth:
                    return dev->CreateDepthStencilSurface(c.width, c.height, c.format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                          pp, nullptr);
                default:
                    return dev->CreateOffscreenPlainSurface(c.width, c.height, c.format, c.pool, pp, nullptr);
                }
            };
            hr = make(&s);
            nowhere = make(nullptr);
            made = s;
        }
        EXPECT_EQ(hr, c.expect);
        EXPECT_EQ(nowhere, D3DERR_INVALIDCALL);
        if (hr == D3D_OK) {
            ASSERT_NE(made, nullptr);
            made->Release();
        } else {
            EXPECT_EQ(made, nullptr);
        }
    }
}

// Fills and locks take the whole surface without a rectangle and refuse an
// empty one or one that reaches outside.
TEST_F(D3D9Device, SurfaceRectanglesMustLieInside)
{
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    const RECT bad[] = {
        {-1, 0, 2, 2}, {0, -1, 2, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {3, 0, 2, 2}, {0, 0, 9, 4}, {0, 0, 8, 5},
    };
    D3DLOCKED_RECT lr{};
    for (const RECT& r : bad) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        EXPECT_EQ(dev->ColorFill(plain, &r, 0xFF00FF00), D3DERR_INVALIDCALL);
        EXPECT_EQ(plain->LockRect(&lr, &r, 0), D3DERR_INVALIDCALL);
    }

    ASSERT_EQ(dev->ColorFill(plain, nullptr, 0xFF112233), D3D_OK);
    const RECT corner{7, 3, 8, 4};
    ASSERT_EQ(dev->ColorFill(plain, &corner, 0xFF445566), D3D_OK);
    ASSERT_EQ(plain->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* rows = static_cast<const BYTE*>(lr.pBits);
    auto at = [&](int x, int y) { return reinterpret_cast<const DWORD*>(rows + y * lr.Pitch)[x]; };
    EXPECT_EQ(at(0, 0), 0xFF112233u);
    EXPECT_EQ(at(6, 3), 0xFF112233u);
    EXPECT_EQ(at(7, 3), 0xFF445566u);
    plain->UnlockRect();
    ASSERT_EQ(plain->LockRect(&lr, &corner, 0), D3D_OK);
    EXPECT_EQ(*static_cast<const DWORD*>(lr.pBits), 0xFF445566u);
    plain->UnlockRect();

    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(8, 4, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    EXPECT_EQ(dev->ColorFill(depth, nullptr, 0), D3DERR_INVALIDCALL);
    depth->Release();
    plain->Release();
}

// The device holds what is bound to its targets and texture stages: a caller
// may let go of a bound object, binding the same object again keeps one
// reference, and unbinding gives that reference back.
TEST_F(D3D9Device, BindingsHoldOneReferenceEach)
{
    auto refs = [](IUnknown* o) {
        o->AddRef();
        return o->Release();
    };

    // Depth-stencil: the automatic one first, then one of the caller's.
    IDirect3DSurface9* autoDepth = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&autoDepth), D3D_OK);
    ASSERT_NE(autoDepth, nullptr);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(kW, kH, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    EXPECT_EQ(refs(depth), 2u);  // the caller's and the device's
    depth->Release();
    IDirect3DSurface9* got = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&got), D3D_OK);
    EXPECT_EQ(got, depth);
    EXPECT_EQ(refs(got), 2u);
    got->Release();
    ASSERT_EQ(dev->SetDepthStencilSurface(nullptr), D3D_OK);
    got = autoDepth;
    EXPECT_EQ(dev->GetDepthStencilSurface(&got), D3DERR_NOTFOUND);
    EXPECT_EQ(got, nullptr);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    EXPECT_EQ(dev->SetDepthStencilSurface(plain), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetDepthStencilSurface(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->SetDepthStencilSurface(autoDepth), D3D_OK);
    autoDepth->Release();

    // Render target: only index 0, only a surface that can be drawn into.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &backBuffer), D3D_OK);
    EXPECT_EQ(dev->GetRenderTarget(1, &got), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetRenderTarget(0, plain), D3DERR_INVALIDCALL);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    EXPECT_EQ(refs(target), 2u);
    target->Release();
    ASSERT_EQ(dev->GetRenderTarget(0, &got), D3D_OK);
    EXPECT_EQ(got, target);
    got->Release();
    D3DVIEWPORT9 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 8u);
    EXPECT_EQ(vp.Height, 4u);
    ASSERT_EQ(dev->SetRenderTarget(0, backBuffer), D3D_OK);
    backBuffer->Release();

    // Texture stages.
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    ASSERT_EQ(dev->SetTexture(3, tex), D3D_OK);
    ASSERT_EQ(dev->SetTexture(3, tex), D3D_OK);
    EXPECT_EQ(refs(tex), 2u);
    EXPECT_EQ(dev->SetTexture(8, tex), D3DERR_INVALIDCALL);
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(dev->GetTexture(3, &bound), D3D_OK);
    EXPECT_EQ(bound, tex);
    bound->Release();
    ASSERT_EQ(dev->SetTexture(3, nullptr), D3D_OK);
    EXPECT_EQ(refs(tex), 1u);
    ASSERT_EQ(dev->GetTexture(3, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    tex->Release();
    plain->Release();
}

// What a reset leaves open the device fills in: a zero size takes the
// window's client size, an unknown format keeps the back buffer's format, a
// zero count means one back buffer. A format no back buffer can have is
// refused.
TEST_F(D3D9Device, ResetFillsInWhatTheCallerLeavesOpen)
{
    struct Case {
        UINT width, height;
        D3DFORMAT format;
        UINT count;
        HRESULT expect;
        UINT wantWidth, wantHeight;
        D3DFORMAT wantFormat;
        UINT wantCount;
    } cases[] = {
        {0, 0, D3DFMT_UNKNOWN, 0, D3D_OK, kW, kH, D3DFMT_X8R8G8B8, 1},
        {32, 0, D3DFMT_R5G6B5, 2, D3D_OK, 32, kH, D3DFMT_R5G6B5, 2},
        {0, 16, D3DFMT_UNKNOWN, 0, D3D_OK, kW, 16, D3DFMT_R5G6B5, 1},  // keeps the format it has
        {8, 8, D3DFMT_D16, 1, D3DERR_INVALIDCALL, 8, 8, D3DFMT_D16, 1},
        {kW, kH, D3DFMT_X8R8G8B8, 1, D3D_OK, kW, kH, D3DFMT_X8R8G8B8, 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferWidth = c.width;
        pp.BackBufferHeight = c.height;
        pp.BackBufferFormat = c.format;
        pp.BackBufferCount = c.count;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(dev->Reset(&pp), c.expect);
        EXPECT_EQ(pp.BackBufferWidth, c.wantWidth);
        EXPECT_EQ(pp.BackBufferHeight, c.wantHeight);
        EXPECT_EQ(pp.BackBufferFormat, c.wantFormat);
        EXPECT_EQ(pp.BackBufferCount, c.wantCount);
        if (c.expect != D3D_OK)
            continue;
        IDirect3DSurface9* bb = nullptr;
        ASSERT_EQ(dev->GetBackBuffer(0, c.wantCount - 1, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
        D3DSURFACE_DESC desc{};
        bb->GetDesc(&desc);
        EXPECT_EQ(desc.Width, c.wantWidth);
        EXPECT_EQ(desc.Height, c.wantHeight);
        EXPECT_EQ(desc.Format, c.wantFormat);
        bb->Release();
    }
}

// A device made without a size or format takes its window's client size and
// the desktop's format.
TEST_F(D3D9Device, NewDeviceTakesTheWindowSizeAndDesktopFormat)
{
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    D3DPRESENT_PARAMETERS pp{};
    IDirect3DDevice9* second = SecondDevice(pp);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pp.BackBufferWidth, 40u);
    EXPECT_EQ(pp.BackBufferHeight, 30u);
    EXPECT_EQ(pp.BackBufferFormat, desktop.Format);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(second->Release(), 0u);
    PlatformDestroyWindow(other);
}

// Each device draws into its own context, whichever was made or used last,
// and releasing one leaves the other drawing.
TEST_F(D3D9Device, TwoDevicesEachKeepTheirOwnPicture)
{
    D3DPRESENT_PARAMETERS pp{};
    IDirect3DDevice9* second = SecondDevice(pp);
    ASSERT_NE(second, nullptr);
    const auto readSecond = [&] {
        IDirect3DSurface9* bb = nullptr;
        EXPECT_EQ(second->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
        IDirect3DSurface9* sys = nullptr;
        EXPECT_EQ(second->CreateOffscreenPlainSurface(40, 30, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr),
                  D3D_OK);
        EXPECT_EQ(second->GetRenderTargetData(bb, sys), D3D_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        const DWORD px = *static_cast<const DWORD*>(lr.pBits) & 0xFFFFFF;
        sys->UnlockRect();
        sys->Release();
        bb->Release();
        return px;
    };
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(second->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    dev->BeginScene();
    Quad(8, 8, 4, 4, 0xFF0000FFu);
    dev->EndScene();
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 3, 3), 0x00FF00u);
    EXPECT_EQ(At(px, 9, 9), 0x0000FFu);
    EXPECT_EQ(readSecond(), 0xFF0000u);

    EXPECT_EQ(second->Release(), 0u);
    PlatformDestroyWindow(other);
    dev->BeginScene();
    Quad(20, 20, 4, 4, 0xFFFFFF00u);
    dev->EndScene();
    px = ReadBackBuffer();
    EXPECT_EQ(At(px, 3, 3), 0x00FF00u);
    EXPECT_EQ(At(px, 9, 9), 0x0000FFu);
    EXPECT_EQ(At(px, 21, 21), 0xFFFF00u);
}

// The loader thread sets the viewport while the main thread has draws
// recorded but not yet drawn. Only the main thread can draw them: the new
// viewport waits for it, reads on the setting thread see it at once, and
// the recorded draws keep the viewport they were recorded under.
TEST_F(D3D9Device, AViewportSetOnAnotherThreadWaitsForTheDrawsRecordedBeforeIt)
{
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    dev->BeginScene();
    Quad(8, 8, 4, 4, 0xFF0000FFu);  // recorded, not drawn yet
    const D3DVIEWPORT9 corner{0, 0, 16, 16, 0.0f, 1.0f};
    D3DVIEWPORT9 seen{};
    HRESULT set = E_FAIL, got = E_FAIL;
    std::thread([&] {
        set = dev->SetViewport(&corner);
        got = dev->GetViewport(&seen);
    }).join();
    EXPECT_EQ(set, D3D_OK);
    EXPECT_EQ(got, D3D_OK);
    EXPECT_EQ(seen.Width, 16u);
    EXPECT_EQ(seen.Height, 16u);
    Quad(20, 20, 4, 4, 0xFFFFFF00u);  // outside the new viewport
    dev->EndScene();
    D3DVIEWPORT9 now{};
    ASSERT_EQ(dev->GetViewport(&now), D3D_OK);
    EXPECT_EQ(now.Width, 16u);
    const std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 9, 9), 0x0000FFu);
    EXPECT_EQ(At(px, 21, 21), 0x00FF00u);
}
