// Models drawn into render targets and read back: the static ball with its
// light, the skinned reed at several animation times and scales, and the
// renderer's camera and state hand-back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "datagen/gen_skinned.h"
#include "graphics/mesh_cache.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/render_target.h"
#include "graphics/skinned_mesh.h"
#include "graphics/texture_cache.h"
#include "graphics_test_util.h"
#include "picture_file.h"

namespace {

// Side of the square target in pixels. The expected positions below rely on one model unit
// covering one pixel, so a ball of radius 24 spans 8 to 56 across.
constexpr int kSide = 64;

// Gives each test its own 64 x 64 target with alpha and a renderer aimed at its centre. A test
// draws between renderer.Begin and renderer.End, choosing the lighting before the draw call, and
// then reads the pixels back with Picture.
class ModelPictureTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        // The base goes first because it provides dev, which both the target and the renderer are
        // created on.
        GraphicsFixture::SetUp();
        ASSERT_TRUE(CreateRenderTexture(dev, &target, kSide, kSide, D3DFMT_A8R8G8B8));
        renderer.m_pDevice = dev;
        ASSERT_TRUE(renderer.Create(kSide, kSide));
        // The camera record is filled before SetCamera, which turns it into the view matrix.
        renderer.m_Camera.fEyeDistance = 100.0f;
        renderer.SetCamera();
        renderer.m_Light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        D3DXMatrixIdentity(&world);
    }
    void TearDown() override
    {
        // The renderer and the target hold device resources, so they go before the base fixture
        // releases the device.
        renderer.Release();
        target.Release();
        GraphicsFixture::TearDown();
    }

    std::vector<DWORD> Picture(const char* name)
    {
        // Pixels come back as ARGB values, row by row from the top: column x of row y is at y *
        // kSide + x.
        std::vector<DWORD> px = ReadTarget(target.m_pSurface);
        SavePictureForViewing(name, px, kSide, kSide);
        return px;
    }

    // Draws the skinned model with the animation moved on by `step` seconds.
    std::vector<DWORD> Skinned(CSkinnedMeshInstance& model, double step, const char* name)
    {
        // The step is relative to where the model's animation stands, so successive calls add up:
        // steps of 1.0 and 1.0 show the model at 1 s and then at 2 s. A step of 0.0 redraws the
        // current pose.
        renderer.Begin(&target);
        renderer.EnableLight(0x00202020);
        renderer.DrawSkinned(&model, &world, step);
        renderer.End();
        return Picture(name);
    }

    // Coverage is read from alpha: the ground has alpha 0 and the drawn model does not. x and y
    // must lie in 0 to kSide - 1, as nothing checks them.
    static bool Opaque(const std::vector<DWORD>& px, int x, int y) { return (px[y * kSide + x] >> 24) != 0; }
    // Plain sum of red, green and blue, from 0 to 765; alpha is left out.
    static int Brightness(DWORD c) { return Channel(c, 16) + Channel(c, 8) + Channel(c, 0); }
    static int OpaqueCount(const std::vector<DWORD>& px)
    {
        int n = 0;
        for (DWORD c : px)
            n += (c >> 24) != 0;
        return n;
    }
    // Mean column of the opaque pixels of rows [y0, y1).
    static double MeanColumn(const std::vector<DWORD>& px, int y0, int y1)
    {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kSide; ++x)
                if (Opaque(px, x, y)) {
                    sum += x;
                    ++n;
                }
        // Without an opaque pixel the result is -1, which no real mean can be. Columns 27 to 36
        // filled evenly give 31.5.
        return n ? sum / n : -1.0;
    }

    CRenderTarget target;
    CModelTextureRenderer renderer;
    D3DXMATRIX world;
};

// Positions of the blended vertices of every skinned container, each moved
// by its group's bone matrices as the vertex blending does.
std::vector<D3DXVECTOR3> BlendedPositions(D3DXFRAME* frame)
{
    // The loop walks the siblings and the recursion at its end takes the children, so a null frame
    // yields an empty list. Two instances of the same model give their vertices in the same order,
    // which lets a caller compare them index by index.
    std::vector<D3DXVECTOR3> out;
    for (; frame; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* mc = frame->pMeshContainer; mc; mc = mc->pNextMeshContainer) {
            auto* c = static_cast<SkinnedMeshContainer*>(mc);
            // A container without skin information has no bone groups to read.
            if (!c->pSkinInfo)
                continue;
            const auto* groups = static_cast<const D3DXBONECOMBINATION*>(c->pBoneCombinationBuf->GetBufferPointer());
            ID3DXMesh* mesh = c->MeshData.pMesh;
            BYTE* vb = nullptr;
            mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&vb));
            const UINT stride = mesh->GetNumBytesPerVertex();
            // Bone slots are numbered per group, so a vertex can only be resolved through the
            // group whose range holds it.
            for (DWORD g = 0; g < c->NumAttributeGroups; ++g)
                for (DWORD v = groups[g].VertexStart; v < groups[g].VertexStart + groups[g].VertexCount; ++v) {
                    D3DXVECTOR3 p;
                    // A vertex begins with its position, three floats in 12 bytes; the stored
                    // blend weights follow from offset 12.
                    std::memcpy(&p, vb + static_cast<size_t>(v) * stride, 12);
                    float rest = 1.0f;
                    D3DXVECTOR3 sum(0, 0, 0);
                    for (DWORD k = 0; k < c->NumInfl; ++k) {
                        // Only NumInfl - 1 weights are stored; the last bone gets what is left of
                        // 1. With three influences and stored weights 0.5 and 0.3, the third bone
                        // weighs 0.2.
                        float w = rest;
                        if (k + 1 < c->NumInfl) {
                            std::memcpy(&w, vb + static_cast<size_t>(v) * stride + 12 + 4 * k, 4);
                            rest -= w;
                        }
                        const DWORD b = groups[g].BoneId[k];
                        // An unused slot has no matrix to index. Its weight has already been taken
                        // off the rest, so the later weights stay right.
                        if (b == UNUSED32)
                            continue;
                        // Vectors are rows here, so the left matrix acts first: the offset takes
                        // the vertex into the bone's space, then the bone's current matrix places
                        // it. The pose is therefore the one in force at the time of the call.
                        D3DXMATRIX m = D3DXMATRIX(c->pBoneOffsetMatrices[b]) * *c->ppBoneMatrixPtrs[b];
                        D3DXVECTOR3 t;
                        D3DXVec3TransformCoord(&t, &p, &m);
                        sum += t * w;
                    }
                    out.push_back(sum);
                }
            mesh->UnlockVertexBuffer();
        }
        std::vector<D3DXVECTOR3> inner = BlendedPositions(frame->pFrameFirstChild);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

}  // namespace

TEST_F(ModelPictureTest, StaticModelShowsItsSilhouetteLitFromTheLightsSide)
{
    CMeshCache cache;
    CMeshEntry* ball = FindOrLoadMesh(&cache, SAMPLE_BALL_MODEL, 1.0f);
    ASSERT_NE(ball, nullptr);

    IDirect3DSurface9* frameTarget = nullptr;
    IDirect3DSurface9* frameDepth = nullptr;
    dev->GetRenderTarget(0, &frameTarget);
    dev->GetDepthStencilSurface(&frameDepth);
    // A viewport unlike both the whole back buffer and the 64 x 64 target, so the checks after End
    // can tell a restored viewport from a reset one.
    const D3DVIEWPORT9 frameViewport{2, 3, 40, 30, 0.0f, 1.0f};
    dev->SetViewport(&frameViewport);

    renderer.Begin(&target);
    renderer.EnableLight(0x00202020);
    renderer.DrawMesh(ball, &world);
    renderer.End();
    const std::vector<DWORD> px = Picture("ball");

    // A disc of radius 24 around the centre on a fully transparent ground.
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[kSide * kSide - 1], 0u);
    EXPECT_TRUE(Opaque(px, 32, 32));
    // 20 pixels from the centre is inside the radius of 24 and 27 is outside, leaving room for the
    // faceted edge.
    EXPECT_TRUE(Opaque(px, 32 - 20, 32));
    EXPECT_TRUE(Opaque(px, 32 + 20, 32));
    EXPECT_FALSE(Opaque(px, 32 - 27, 32));
    EXPECT_FALSE(Opaque(px, 32, 32 + 27));
    const int area = OpaqueCount(px);
    // A true disc of radius 24 covers about 1810 pixels; a ball made of flat faces covers somewhat
    // less.
    EXPECT_GT(area, 1650);
    EXPECT_LT(area, 1850);
    // The light comes from the upper right front.
    const int lit = Brightness(px[(32 - 12) * kSide + 32 + 12]);
    // Row 0 is the top, so the lit sample at column 44, row 20 is upper right and this one at
    // column 20, row 44 is lower left. Both are about 17 pixels from the centre, well inside the
    // disc.
    const int dark = Brightness(px[(32 + 12) * kSide + 32 - 12]);
    EXPECT_GT(lit, dark + 150);

    // Everything of the frame is back.
    IDirect3DSurface9* t = nullptr;
    IDirect3DSurface9* d = nullptr;
    dev->GetRenderTarget(0, &t);
    dev->GetDepthStencilSurface(&d);
    EXPECT_EQ(t, frameTarget);
    EXPECT_EQ(d, frameDepth);
    D3DVIEWPORT9 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.X, 2u);
    EXPECT_EQ(vp.Width, 40u);
    // These four states are compared with fixed values, not with values read before Begin.
    for (auto [state, value] : {std::pair<DWORD, DWORD>{D3DRS_ZENABLE, FALSE}, {D3DRS_ZWRITEENABLE, FALSE},
                                {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_CULLMODE, D3DCULL_NONE}}) {
        DWORD v = 0;
        dev->GetRenderState(state, &v);
        EXPECT_EQ(v, value) << state;
    }
    // Each surface getter added a reference, so both pairs are given back even where they name the
    // same surface. A frame without a depth surface leaves null pointers.
    for (IDirect3DSurface9* s : {t, d, frameTarget, frameDepth})
        if (s)
            s->Release();
    ReleaseMesh(&cache, ball);
}

TEST_F(ModelPictureTest, GivenTextureColoursEverySubset)
{
    CMeshCache cache;
    CMeshEntry* ball = FindOrLoadMesh(&cache, SAMPLE_BALL_MODEL, 0.5f);
    ASSERT_NE(ball, nullptr);
    IDirect3DTexture9* red = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &red, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(red->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Pitch is the row length in bytes and may exceed the 16 bytes of four pixels, so rows are
    // stepped by it and not by the width.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = 0xFFFF0000u;
    red->UnlockRect(0);

    renderer.Begin(&target);
    // Without lighting the texture's colour arrives unchanged, which is why the checks can ask for
    // the exact value.
    renderer.DisableLighting();
    renderer.DrawMeshWithTexture(ball, &world, red);
    renderer.End();
    const std::vector<DWORD> px = Picture("ball_textured");
    // Half the size, unlit: a plain red disc of radius 12.
    EXPECT_EQ(px[32 * kSide + 32], 0xFFFF0000u);
    // At scale 0.5 the radius is 12: 9 pixels right of the centre is still ball, 14 is ground.
    EXPECT_EQ(px[32 * kSide + 32 + 9], 0xFFFF0000u);
    EXPECT_EQ(px[32 * kSide + 32 + 14], 0u);
    IDirect3DBaseTexture9* bound = nullptr;
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);  // stage 0 is left empty
    if (bound)
        bound->Release();
    red->Release();
    ReleaseMesh(&cache, ball);
}

// Light 0 alone, the ambient level left as the caller set it, and a mesh
// drawn in the caller's material: the grey ball turns blue where the light
// falls and keeps the dim red ambient on its far side; texture stage 1 is
// off again afterwards.
TEST_F(ModelPictureTest, AGivenMaterialLitByTheLightAloneKeepsTheAmbientLevel)
{
    CMeshCache cache;
    CMeshEntry* ball = FindOrLoadMesh(&cache, SAMPLE_BALL_MODEL, 1.0f);
    ASSERT_NE(ball, nullptr);
    D3DMATERIAL9 blue{};
    blue.Diffuse = {0.0f, 0.0f, 1.0f, 1.0f};
    // White ambient passes the scene's ambient colour through whole, so the far side can show the
    // red 0x40 set below while the diffuse part adds only blue.
    blue.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    renderer.Begin(&target);
    dev->SetRenderState(D3DRS_AMBIENT, 0x00400000);
    renderer.EnableLightOnly();
    renderer.DrawMeshWithMaterial(ball, &world, &blue);
    renderer.End();
    const std::vector<DWORD> px = Picture("ball_material");
    const DWORD lit = px[(32 - 12) * kSide + 32 + 12];
    const DWORD dark = px[(32 + 12) * kSide + 32 - 12];
    EXPECT_GT(Channel(lit, 0), 150);
    // The far sample faces away from the light and gets almost no blue.
    EXPECT_GT(Channel(lit, 0), Channel(dark, 0) + 100);
    EXPECT_EQ(Channel(lit, 8), 0);  // nothing of the file's grey
    EXPECT_GT(Channel(dark, 16), 0x20);
    EXPECT_EQ(Channel(dark, 8), 0);
    // The starting values are ones the checks below reject, so a query that writes nothing cannot
    // pass.
    DWORD ambient = 0, lighting = FALSE, stage1 = 0;
    dev->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(ambient, 0x00400000u);
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
    BOOL enabled = FALSE;
    dev->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &stage1);
    EXPECT_EQ(stage1, static_cast<DWORD>(D3DTOP_DISABLE));
    ReleaseMesh(&cache, ball);
}

TEST_F(ModelPictureTest, CameraRecordPlacesTheEye)
{
    struct Case {
        ModelCameraRecord camera;
        D3DXVECTOR3 eye;
        D3DXVECTOR3 at;
    };
    // Each record is paired with the eye and a point on its line of sight, both in world space.
    // The angles are in degrees: 90 in the fifth field swings the eye round to +x, 90 in the
    // fourth puts it below.
    const Case cases[] = {
        {{3, 4, 5, 0, 0, 0, 0, 0, 100}, {3, 4, -105}, {3, 4, 5}},
        {{0, 0, 0, 0, 90, 0, 10, 2, 50}, {50, 2, 10}, {0, 2, -10}},
        {{1, 0, 0, 90, 0, 0, 0, 0, 20}, {1, -20, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        renderer.m_Camera = c.camera;
        renderer.SetCamera();
        D3DXVECTOR3 e, a;
        D3DXVec3TransformCoord(&e, &c.eye, &renderer.m_matView);
        D3DXVec3TransformCoord(&a, &c.at, &renderer.m_matView);
        // A view matrix only turns and shifts, so the eye must land on the origin and the other
        // point on +z at its unchanged distance: 110 for the first record, from z -105 to z 5.
        const D3DXVECTOR3 gap = c.at - c.eye;
        EXPECT_NEAR(D3DXVec3Length(&e), 0.0f, 1e-3f);
        EXPECT_NEAR(a.x, 0.0f, 1e-3f);
        EXPECT_NEAR(a.y, 0.0f, 1e-3f);
        EXPECT_NEAR(a.z, D3DXVec3Length(&gap), 1e-3f);
    }
}

TEST_F(ModelPictureTest, SkinnedModelBendsWithTheAnimationAndLoops)
{
    CTextureCache textures;
    CTextureCache* previousCache = g_pTextureCache;
    // The model finds its textures through this global, so the local cache is installed before
    // Load and stays until the model is released.
    g_pTextureCache = &textures;
    CSkinnedMeshInstance reed(dev);
    ASSERT_EQ(reed.Load(SAMPLE_REED_MODEL, 1.0f), D3D_OK);
    ASSERT_NE(reed.m_pAnimController, nullptr);
    ASSERT_NE(reed.m_pEffect, nullptr);
    // The material texture comes from the cache, named from the model's folder.
    auto* container = static_cast<SkinnedMeshContainer*>(reed.m_pFrameRoot->pMeshContainer);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->ppTextures[0], nullptr);
    EXPECT_EQ(textures.m_Entries.size(), 1u);
    EXPECT_EQ(container->pMaterials[0].pTextureFilename, nullptr);
    // The farthest point is a corner of the bar, 24 up and 5 out along both other axes: the root
    // of 576 + 25 + 25 is about 25.02.
    EXPECT_NEAR(reed.m_fObjectRadius, std::sqrt(24.0f * 24.0f + 50.0f), 0.5f);

    // The steps add up to 0 s, 1 s and 2 s on one instance, so the order of these three calls
    // matters.
    const std::vector<DWORD> straight = Skinned(reed, 0.0, "reed_0s");
    const std::vector<DWORD> bent = Skinned(reed, 1.0, "reed_1s");
    const std::vector<DWORD> again = Skinned(reed, 1.0, "reed_2s");

    // Upright: a bar 10 wide and 48 high around the centre.
    EXPECT_NEAR(MeanColumn(straight, 8, 56), 31.5, 1.0);
    // Rows 8 to 56 hold the upright bar, so row 10 is just below its tip.
    EXPECT_TRUE(Opaque(straight, 32, 10));
    EXPECT_FALSE(Opaque(straight, 20, 20));
    EXPECT_NEAR(OpaqueCount(straight), 10 * 48, 40);

    // At 1 s both upper joints turned 40 degrees: the tip lies near
    // (-26, 7) in the model, left of the centre and lower than before.
    EXPECT_FALSE(Opaque(bent, 32, 10));
    // Model point (-26, 7) falls on column 32 - 26 = 6 and row 32 - 7 = 25; the sample sits three
    // columns inside the tip.
    EXPECT_TRUE(Opaque(bent, 9, 25));
    EXPECT_LT(MeanColumn(bent, 8, 32), 24.0);
    EXPECT_TRUE(Opaque(bent, 32, 50));  // the bottom bone stays

    // One period later the picture repeats.
    int differing = 0;
    // Only coverage is compared, so small differences in shading do not count; two edge pixels may
    // flip through rounding.
    for (size_t i = 0; i < straight.size(); ++i)
        differing += (straight[i] >> 24) != (again[i] >> 24);
    EXPECT_LE(differing, 2);

    // Releasing the model must also drop its texture from the cache, so this happens while the
    // local cache is still installed.
    reed.Release();
    EXPECT_TRUE(textures.m_Entries.empty());
    g_pTextureCache = previousCache;
}

TEST_F(ModelPictureTest, ScaledSkinnedModelKeepsItsShape)
{
    CSkinnedMeshInstance one(dev), two(dev);
    ASSERT_EQ(one.Load(SAMPLE_REED_MODEL, 1.0f), D3D_OK);
    ASSERT_EQ(two.Load(SAMPLE_REED_MODEL, 2.0f), D3D_OK);
    EXPECT_NEAR(two.m_fObjectRadius, 2.0f * one.m_fObjectRadius, 1e-3f);
    // Both instances take the same steps and so share the times 0, 0.6 and 1.1 s.
    for (double step : {0.0, 0.6, 0.5}) {
        SCOPED_TRACE(step);
        // Drawn only to move the first instance to the same pose; its picture is not used.
        Skinned(one, step, "reed_scale1");
        const std::vector<DWORD> px = Skinned(two, step, "reed_scale2");
        const std::vector<D3DXVECTOR3> a = BlendedPositions(one.m_pFrameRoot);
        const std::vector<D3DXVECTOR3> b = BlendedPositions(two.m_pFrameRoot);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < a.size(); ++i) {
            // Doubling has to reach the bone offsets and the animated translations as well as the
            // vertices; if one were missed, the bent poses would not match.
            EXPECT_NEAR(b[i].x, 2.0f * a[i].x, 1e-3f);
            EXPECT_NEAR(b[i].y, 2.0f * a[i].y, 1e-3f);
            EXPECT_NEAR(b[i].z, 2.0f * a[i].z, 1e-3f);
        }
        // Twice as tall as the target: it fills the middle column top to bottom.
        EXPECT_TRUE(Opaque(px, 31, 1) || step != 0.0);
        // At double size the bar reaches 48 units from the centre, past the 32 of the target. The
        // bottom holds in every pose because the lowest bone stays put, while the top is only
        // asked for upright.
        EXPECT_TRUE(Opaque(px, 31, 62));
    }
}

TEST_F(ModelPictureTest, GroupsBeyondTheBlendMatricesDrawTheSamePicture)
{
    CSkinnedMeshInstance reed(dev);
    ASSERT_EQ(reed.Load(SAMPLE_REED_MODEL, 1.0f), D3D_OK);
    const std::vector<DWORD> hardware = Skinned(reed, 0.5, "reed_hw");
    auto* container = static_cast<SkinnedMeshContainer*>(reed.m_pFrameRoot->pMeshContainer);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->UseSoftwareVP, 0);
    // iAttributeSW is the first group that needs software processing; equal to the group count, it
    // means none does.
    EXPECT_EQ(container->iAttributeSW, container->NumAttributeGroups);

    // A device that blends only two matrices draws the three-bone groups
    // with software processing.
    reed.m_Caps.MaxVertexBlendMatrices = 2;
    // The skinned mesh was built for the old limit, so it is generated again for the lowered one
    // to take effect.
    ASSERT_EQ(reed.GenerateSkinnedMesh(container), D3D_OK);
    EXPECT_EQ(container->UseSoftwareVP, 1);
    ASSERT_LT(container->iAttributeSW, container->NumAttributeGroups);
    EXPECT_EQ(container->NumInfl, 3u);
    // A step of 0.0 keeps the animation at the 0.5 s of the first picture, so the silhouettes can
    // be compared.
    const std::vector<DWORD> mixed = Skinned(reed, 0.0, "reed_sw");
    int differing = 0;
    for (size_t i = 0; i < hardware.size(); ++i)
        differing += (hardware[i] >> 24) != (mixed[i] >> 24);
    EXPECT_LE(differing, 2);

    // CPU skinning gives the same silhouette too.
    ASSERT_EQ(reed.SetSkinningMethod(SKINNING_SOFTWARE), D3D_OK);
    const std::vector<DWORD> software = Skinned(reed, 0.0, "reed_cpu");
    differing = 0;
    for (size_t i = 0; i < hardware.size(); ++i)
        differing += (hardware[i] >> 24) != (software[i] >> 24);
    EXPECT_LE(differing, 4);
    EXPECT_EQ(reed.SetSkinningMethod(SKINNING_INDEXED_VS), E_FAIL);
}

TEST_F(ModelPictureTest, ModelWithoutSkinOrAnimationDrawsInItsBindPose)
{
    CSkinnedMeshInstance ball(dev);
    ASSERT_EQ(ball.Load(SAMPLE_BALL_MODEL, 1.0f), D3D_OK);
    EXPECT_EQ(ball.m_pAnimController, nullptr);
    // The step has no animation to move here and must do no harm; the area limits are those of the
    // same ball drawn as a static mesh.
    const std::vector<DWORD> px = Skinned(ball, 0.5, "ball_skinned_road");
    EXPECT_TRUE(Opaque(px, 32, 32));
    EXPECT_GT(OpaqueCount(px), 1650);
    EXPECT_LT(OpaqueCount(px), 1850);
}

TEST_F(ModelPictureTest, LoadFailures)
{
    CSkinnedMeshInstance model(dev);
    EXPECT_EQ(model.Load((scratch + "\\nothing").c_str(), 1.0f), D3DERR_INVALIDCALL);
    // A bone that names no frame.
    const std::string text = R"(xof 0303txt 0032
Frame Root {
 Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;
  SkinWeights { "Nobody"; 1; 0; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 }
}
)";
    // The file itself parses, but its skin weights name a bone that matches no frame, so the load
    // gets as far as linking bones to frames and fails there.
    const std::string path = WriteScratch("orphan.x", text);
    EXPECT_EQ(model.LoadFile(path.c_str(), 1.0f), E_FAIL);
    // This text ends inside an open frame, so it fails in parsing, with a different code from the
    // unmatched bone.
    EXPECT_EQ(model.LoadFile(WriteScratch("broken.x", std::string("xof 0303txt 0032\nFrame {")).c_str(), 1.0f),
              D3DXERR_INVALIDDATA);
}
