/*
 * Checks train sprites from geometry to pixels. A node's position gives a textured 64 x 64 square,
 * which is trimmed by a clip amount or cut to a cell's diamond, then drawn as a triangle strip
 * under the view's zoom and scroll, with the night lights added in a second pass. The geometry
 * tests read the node's vertices directly, while the drawing tests render to a Direct3D 9 back
 * buffer and read it back. Drawing depends on the global device, view, train manager and options,
 * so the tests install their own and restore the old ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/engine.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "sim/train_sprites.h"
#include "platform/d3d9_test_util.h"
#include "sim/train_manager.h"

namespace {

// The two fields m_fPosition and m_fDepth hold the x and y of the sprite's centre on the page, so
// the square reaches 32 to each side of them.
CIsoDrawNode NodeAt(float x, float y, float uOffset = 0.0f, float vOffset = 0.0f)
{
    CIsoDrawNode node;
    node.m_fPosition = x;
    node.m_fDepth = y;
    node.m_fUOffset = uOffset;
    node.m_fVOffset = vOffset;
    return node;
}

}  // namespace

TEST(TrainSpriteQuad, CornersAndTextureFollowTheClipping)
{
    struct Case {
        int clipX, clipY;
        float left, right, top, bottom;  // screen edges
        float u0, u1, v0, v1;            // texture at the edges, before the offsets
    };
    // A positive clip cuts from the left or top edge, a negative one from the right or bottom.
    // Clip -16 in y moves the bottom from 232 to 216, and the texture ends at 48 / 64 = 0.75. The
    // texture is cut along with the edge, so the picture keeps its scale.
    const Case cases[] = {
        {0, 0, 68, 132, 168, 232, 0, 1, 0, 1},
        {10, 0, 78, 132, 168, 232, 10.0f / 64, 1, 0, 1},
        {0, -16, 68, 132, 168, 216, 0, 1, 0, 0.75f},
        {-8, 4, 68, 124, 172, 232, 0, 0.875f, 4.0f / 64, 1},
    };
    for (const Case& c : cases) {
        CIsoDrawNode node = NodeAt(100, 200, 0.25f, 0.5f);
        BuildTrainSpriteQuad(&node, c.clipX, c.clipY);
        SCOPED_TRACE(testing::Message() << "clip " << c.clipX << ", " << c.clipY);
        ASSERT_EQ(node.m_iVertexCount, 4);
        // Bottom-left, top-left, top-right, bottom-right.
        const float xs[4] = {c.left, c.left, c.right, c.right};
        const float ys[4] = {c.bottom, c.top, c.top, c.bottom};
        const float us[4] = {c.u0, c.u0, c.u1, c.u1};
        const float vs[4] = {c.v1, c.v0, c.v0, c.v1};
        for (int i = 0; i < 4; ++i) {
            const IsoSpriteVertex& v = node.m_aVertex[i];
            EXPECT_FLOAT_EQ(v.x, xs[i]) << i;
            EXPECT_FLOAT_EQ(v.y, ys[i]) << i;
            EXPECT_FLOAT_EQ(v.z, 0.0f);
            EXPECT_FLOAT_EQ(v.rhw, 1.0f);
            EXPECT_EQ(v.colour, 0xFFFFFFFFu);
            EXPECT_FLOAT_EQ(v.u, us[i] + 0.25f) << i;
            EXPECT_FLOAT_EQ(v.v, vs[i] + 0.5f) << i;
        }
    }
}

// The answer -1 means that there is no night pass. It is kept apart from 0, which is a valid grey
// and comes from a level whose low byte is 0.
TEST(TrainSpriteQuad, NightPassNeedsLightsAndOption1)
{
    EXPECT_EQ(TrainNightPassGrey(0, 200, 1), -1);      // lights off
    EXPECT_EQ(TrainNightPassGrey(2, 200, 0), -1);      // option 1 off
    EXPECT_EQ(TrainNightPassGrey(2, 0x1A0, 1), 0xA0);  // the level's low byte
    EXPECT_EQ(TrainNightPassGrey(1, 0, 1), 0);
}

TEST(TrainSpriteQuad, StripOrdersOnlyForThreeToEightCorners)
{
    EXPECT_EQ(GetNodeStripOrder(2), nullptr);
    EXPECT_EQ(GetNodeStripOrder(9), nullptr);
    // The order must be a permutation of the corners: n entries, each below n, with every corner
    // used. The bound is an ASSERT because the entry then indexes `used`.
    for (int n = 3; n <= NODE_POLYGON_MAX; ++n) {
        const uint16_t* order = GetNodeStripOrder(n);
        ASSERT_NE(order, nullptr);
        bool used[NODE_POLYGON_MAX] = {};
        for (int i = 0; i < n; ++i) {
            ASSERT_LT(order[i], n);
            used[order[i]] = true;
        }
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(used[i]) << n << " corners, corner " << i << " unused";
    }
}

namespace {

// Node polygons drawn through the engine's device wrapper and a view whose
// zoom and scroll the test sets.
class TrainSpriteDrawTest : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        savedDevice = g_pD3DDevice;
        savedView = g_IsoView;
        wrapper.m_pDevice = dev;
        g_pD3DDevice = &wrapper;
        g_IsoView = &view;
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Point filtering gives each pixel the colour of a single texel. Linear filtering would
        // mix neighbours at colour borders and break the exact comparisons.
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    }
    void TearDown() override
    {
        // The device holds a reference to the bound texture, so it is unbound before the test's
        // own references are released. The base teardown comes last because the lines before it
        // still use the device.
        dev->SetTexture(0, nullptr);
        for (IDirect3DTexture9* t : textures)
            t->Release();
        wrapper.m_pDevice = nullptr;
        g_pD3DDevice = savedDevice;
        g_IsoView = savedView;
        D3D9Fixture::TearDown();
    }

    // A 64 x 64 picture coloured by `colourAt`(x, y).
    IDirect3DTexture9* Picture(const std::function<DWORD(int, int)>& colourAt)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // Rows are stepped by lr.Pitch, which the driver may make larger than the 64 * 4 = 256
        // bytes of a row.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = colourAt(x, y);
        t->UnlockRect(0);
        // The fixture keeps the reference and releases it in TearDown, so tests and nodes only
        // borrow the pointer.
        textures.push_back(t);
        return t;
    }
    IDirect3DTexture9* Solid(DWORD colour)
    {
        return Picture([colour](int, int) { return colour; });
    }

    // Clears, draws inside one scene and replaces px with the result, so the checks after a call
    // see that frame alone.
    void Frame(const std::function<void()>& draw)
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
        dev->BeginScene();
        draw();
        dev->EndScene();
        px = ReadBackBuffer();
    }

    // A dark blue that no test draws, so an untouched pixel can be told from one drawn black.
    // Checks mask off its alpha because At gives only the colour bits.
    static constexpr DWORD kClear = 0xFF000040u;
    CD3DDevice wrapper;
    CD3DDevice* savedDevice = nullptr;
    CIsoView view;
    CIsoView* savedView = nullptr;
    std::vector<IDirect3DTexture9*> textures;
    std::vector<DWORD> px;
};

}  // namespace

TEST_F(TrainSpriteDrawTest, SpriteLandsAtItsZoomedAndScrolledPlace)
{
    // Quadrants: red top-left, green top-right, blue bottom-left, white
    // bottom-right.
    IDirect3DTexture9* quadrants = Picture([](int x, int y) -> DWORD {
        if (y < 32)
            return x < 32 ? 0xFFFF0000u : 0xFF00FF00u;
        return x < 32 ? 0xFF0000FFu : 0xFFFFFFFFu;
    });
    CIsoDrawNode node = NodeAt(100, 200);
    node.m_pImage = quadrants;
    BuildTrainSpriteQuad(&node, 0, 0);
    // At zoom 0.5 the square 68..132 x 168..232 becomes 34..66 x 84..116;
    // the scroll (20, 80) puts it at 14..46 x 4..36.
    view.SetZoom(0.5f);
    view.SetScroll(20, 80);
    Frame([&] { DrawNodePolygon(&node); });
    // Pixel x 16 is page x (16 + 20) / 0.5 = 72, four units inside the square's left edge at 68.
    // The four samples lie near the corners, so a flipped or mirrored picture would fail.
    EXPECT_EQ(At(px, 16, 6), 0xFF0000u);
    EXPECT_EQ(At(px, 44, 6), 0x00FF00u);
    EXPECT_EQ(At(px, 16, 34), 0x0000FFu);
    EXPECT_EQ(At(px, 44, 34), 0xFFFFFFu);
    // One point lies two pixels beyond each edge of 14..46 x 4..36.
    for (auto [x, y] : {std::pair{12, 20}, std::pair{48, 20}, std::pair{30, 2}, std::pair{30, 38}})
        EXPECT_EQ(At(px, x, y), kClear & 0xFFFFFF) << x << "," << y;
}

TEST_F(TrainSpriteDrawTest, ClippedEdgeCutsThePicture)
{
    // Picture columns 0..15 red, the rest green; a left clip of 10 leaves
    // six red columns at zoom 1.
    IDirect3DTexture9* columns = Picture([](int x, int) -> DWORD { return x < 16 ? 0xFFFF0000u : 0xFF00FF00u; });
    CIsoDrawNode node = NodeAt(32, 24);
    node.m_pImage = columns;
    // The left edge moves from 0 to 10 and the texture starts at column 10 with it. Screen column
    // 16 therefore still shows picture column 16, the first green one.
    BuildTrainSpriteQuad(&node, 10, 0);
    view.SetZoom(1.0f);
    view.SetScroll(0, -8);  // screen y = page y + 8
    Frame([&] { DrawNodePolygon(&node); });
    const UINT row = 20;
    EXPECT_EQ(At(px, 9, row), kClear & 0xFFFFFF);
    for (UINT x = 10; x < 16; ++x)
        EXPECT_EQ(At(px, x, row), 0xFF0000u) << x;
    EXPECT_EQ(At(px, 16, row), 0x00FF00u);
}

TEST_F(TrainSpriteDrawTest, NightPassAddsTheLightsPictureAtTheNightGrey)
{
    CIsoDrawNode node = NodeAt(32, 24);
    node.m_pImage = Solid(0xFF202020u);
    node.m_pNightImage = Solid(0xFFFFFFFFu);
    BuildTrainSpriteQuad(&node, 0, 0);
    struct Case {
        int grey;
        DWORD expected;
    };
    // The night picture is multiplied by the grey and added: 0x20 + 0x40 = 0x60 in each channel.
    // Grey 0 adds nothing, so it looks the same as no pass at all.
    for (const Case& c : {Case{-1, 0x202020u}, Case{0x40, 0x606060u}, Case{0, 0x202020u}}) {
        Frame([&] { DrawNodePolygonWithNight(&node, c.grey); });
        EXPECT_EQ(At(px, 32, 24), c.expected) << c.grey;
        // The night pass needs other blend factors, so it must put the usual ones back. Otherwise
        // the next sprite would be blended like a light.
        DWORD src = 0, dst = 0;
        dev->GetRenderState(D3DRS_SRCBLEND, &src);
        dev->GetRenderState(D3DRS_DESTBLEND, &dst);
        EXPECT_EQ(src, static_cast<DWORD>(D3DBLEND_SRCALPHA));
        EXPECT_EQ(dst, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    }
    // Without a night picture only the picture is drawn.
    node.m_pNightImage = nullptr;
    Frame([&] { DrawNodePolygonWithNight(&node, 0x40); });
    EXPECT_EQ(At(px, 32, 24), 0x202020u);
}

TEST_F(TrainSpriteDrawTest, NightPassFollowsTheTrainLightsAndOption1)
{
    CIsoDrawNode node = NodeAt(32, 24);
    node.m_pImage = Solid(0xFF202020u);
    node.m_pNightImage = Solid(0xFFFFFFFFu);
    BuildTrainSpriteQuad(&node, 0, 0);
    auto trains = std::make_unique<CTrainManager>();
    CTrainManager* savedTrains = g_TrainManager;
    const int32_t savedOption = g_OptionBlock[1].value;
    struct Case {
        bool manager;
        int lightState, level, option;
        DWORD expected;
    };
    // The grey is the level's low byte, so 0x140 adds 0x40 and 0x20 adds 0x20. The other three
    // cases each take away one condition (the lights, the option, the manager) and must leave the
    // plain picture.
    for (const Case& c : {Case{true, 2, 0x140, 1, 0x606060u}, Case{true, 4, 0x20, 1, 0x404040u},
                          Case{true, 0, 0x140, 1, 0x202020u}, Case{true, 2, 0x140, 0, 0x202020u},
                          Case{false, 2, 0x140, 1, 0x202020u}}) {
        trains->m_iLightState = c.lightState;
        trains->m_iLightLevel = c.level;
        g_TrainManager = c.manager ? trains.get() : nullptr;
        g_OptionBlock[1].value = c.option;
        Frame([&] { DrawNodePolygon(&node); });
        EXPECT_EQ(At(px, 32, 24), c.expected) << c.lightState << " " << c.option << " " << c.manager;
    }
    g_TrainManager = savedTrains;
    g_OptionBlock[1].value = savedOption;
}

TEST_F(TrainSpriteDrawTest, NoPictureDrawsNothingNotEvenAtNight)
{
    CIsoDrawNode node = NodeAt(32, 24);
    // Only the night picture is set, and the quad is complete, so the missing main picture is the
    // sole reason for nothing being drawn.
    node.m_pNightImage = Solid(0xFFFFFFFFu);
    BuildTrainSpriteQuad(&node, 0, 0);
    Frame([&] {
        DrawNodePolygonWithNight(&node, 0xFF);
        DrawNodePolygon(&node);
    });
    for (DWORD p : px)
        ASSERT_EQ(p & 0xFFFFFF, kClear & 0xFFFFFF);
}

TEST_F(TrainSpriteDrawTest, EveryCornerCountFillsItsWholePolygon)
{
    // A regular polygon of n corners in cyclic order, radius 20 around the
    // back buffer's centre: every point well inside is drawn, the corners
    // of its bounding box are not.
    IDirect3DTexture9* white = Solid(0xFFFFFFFFu);
    view.SetZoom(1.0f);
    view.SetScroll(0, 0);
    for (int n = 3; n <= NODE_POLYGON_MAX; ++n) {
        CIsoDrawNode node = NodeAt(32, 24);
        node.m_pImage = white;
        node.m_iVertexCount = n;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / n;
            // The corners are stored in cyclic order, which is not strip order, so a gap or an
            // overlap in the reordering would show as clear colour inside the polygon. All corners
            // share one texture point because the picture is a single colour.
            node.m_aVertex[i] = {static_cast<float>(32 + 20 * std::cos(a)), static_cast<float>(24 + 20 * std::sin(a)),
                                 0.0f, 1.0f, 0xFFFFFFFFu, 0.5f, 0.5f};
        }
        Frame([&] { DrawNodePolygon(&node); });
        SCOPED_TRACE(testing::Message() << n << " corners");
        // Even steps point at corners and odd ones at the middles of edges. The distance is a
        // share of the inner radius 20 * cos(pi / n): for a triangle that is 10, so samples lie 8
        // out towards corners and 7 towards edges, which leaves room for rounding to whole pixels.
        for (int i = 0; i < 2 * n; ++i) {
            const double a = 2.0 * 3.14159265358979 * (i * 0.5) / n;
            const double r = (i % 2 ? 0.7 : 0.8) * 20 * std::cos(3.14159265358979 / n);
            const UINT x = static_cast<UINT>(std::lround(32 + r * std::cos(a)));
            const UINT y = static_cast<UINT>(std::lround(24 + r * std::sin(a)));
            EXPECT_EQ(At(px, x, y), 0xFFFFFFu) << "at " << x << "," << y;
        }
        EXPECT_EQ(At(px, 32, 24), 0xFFFFFFu);
        EXPECT_EQ(At(px, 2, 2), kClear & 0xFFFFFF);
    }
}

namespace {

// Whether (x, y) lies strictly inside the convex polygon of n corners.
bool InsideConvex(const float* xs, const float* ys, int n, float x, float y)
{
    int sign = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const float c = (xs[j] - xs[i]) * (y - ys[i]) - (ys[j] - ys[i]) * (x - xs[i]);
        const int s = c > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

}  // namespace

TEST(TrainSpriteClip, ResultIsTheSquareInsideTheCellDiamond)
{
    // Cell diamond at page (100, 100): corners (138, 148), (97, 126),
    // (126, 97), (167, 119).
    const float diamondX[4] = {138, 97, 126, 167}, diamondY[4] = {148, 126, 97, 119};
    auto inPolygon = [](const CIsoDrawNode& node, float x, float y) {
        float xs[NODE_POLYGON_MAX], ys[NODE_POLYGON_MAX];
        for (int i = 0; i < node.m_iVertexCount; ++i) {
            xs[i] = node.m_aVertex[i].x;
            ys[i] = node.m_aVertex[i].y;
        }
        return InsideConvex(xs, ys, node.m_iVertexCount, x, y);
    };
    struct Case {
        float x, y;  // sprite centre
    };
    for (const Case& c : {Case{132, 122}, Case{110, 100}, Case{170, 150}, Case{150, 100}}) {
        SCOPED_TRACE(testing::Message() << "sprite at " << c.x << "," << c.y);
        CIsoDrawNode node = NodeAt(c.x, c.y, 0.0f, 0.125f);
        ClipSpriteToCell(&node, 100, 100);
        ASSERT_GE(node.m_iVertexCount, 3);
        // Cutting a convex shape along a straight line adds at most one corner. The square's 4
        // corners and the diamond's 4 edges thus give at most 8.
        ASSERT_LE(node.m_iVertexCount, NODE_POLYGON_MAX);
        for (int i = 0; i < node.m_iVertexCount; ++i) {
            const IsoSpriteVertex& v = node.m_aVertex[i];
            // Texture coordinates must follow from the page position even at corners made by the
            // cut. For the sprite at (132, 122), the diamond corner (138, 148) gets u = 38 / 64 =
            // 0.59375 and v = 58 / 64 + 0.125 = 1.03125.
            EXPECT_NEAR(v.u, (v.x - (c.x - 32)) / 64, 1e-5);
            EXPECT_NEAR(v.v, (v.y - (c.y - 32)) / 64 + 0.125f, 1e-5);
        }
        // Unused vertices carry a marker x far off the page, so a corner left over from an
        // intermediate cut would be noticed.
        for (int i = node.m_iVertexCount; i < NODE_POLYGON_MAX; ++i)
            EXPECT_FLOAT_EQ(node.m_aVertex[i].x, -999.999f);
        // Sample points off the edges: inside the result exactly when inside
        // both the square and the diamond.
        for (float y = 80.25f; y < 190; y += 1.5f)
            for (float x = 70.25f; x < 210; x += 1.5f) {
                const bool inSquare = std::fabs(x - c.x) < 32 && std::fabs(y - c.y) < 32;
                const bool expected = inSquare && InsideConvex(diamondX, diamondY, 4, x, y);
                ASSERT_EQ(inPolygon(node, x, y), expected) << x << "," << y;
            }
    }
    // A sprite away from the cell keeps nothing.
    CIsoDrawNode away = NodeAt(300, 300);
    // The square spans 268 to 332 in both directions and the diamond ends at x 167, so no corners
    // are left and the count is 0.
    ClipSpriteToCell(&away, 100, 100);
    EXPECT_EQ(away.m_iVertexCount, 0);
}

TEST(TrainSpriteNode, FiledNodeIsTakenOutOfItsCellsList)
{
    CIsoView view;
    ASSERT_TRUE(view.Init());
    CIsoView* saved = g_IsoView;
    g_IsoView = &view;
    CIsoDrawNode a, b;
    for (CIsoDrawNode* n : {&a, &b}) {
        n->m_iCellX = 10;
        n->m_iCellY = 20;
        n->m_iLevel = 2;
    }
    SetSpriteNodePosition(&a, 5.0f, 1.0f);
    SetSpriteNodePosition(&b, 6.0f, 2.0f);
    EXPECT_FLOAT_EQ(b.m_fPosition, 6.0f);
    EXPECT_FLOAT_EQ(b.m_fDepth, 2.0f);
    // InsertNode takes the cell as x, y, but GetHead below takes it as y, x.
    view.InsertNode(2, &a, 10, 20);
    view.InsertNode(2, &b, 10, 20);
    RemoveSpriteNode(&a);
    EXPECT_EQ(view.GetHead(2, 20, 10), &b);
    // Once a is unlinked, b must be the head with no predecessor, otherwise its own removal would
    // follow a link to a node no longer in the list.
    EXPECT_EQ(b.m_pPrev, nullptr);
    RemoveSpriteNode(&b);
    EXPECT_EQ(view.GetHead(2, 20, 10), nullptr);
    RemoveSpriteNode(&b);  // not filed any more: harmless

    b.m_pImage = reinterpret_cast<IDirect3DTexture9*>(&a);  // any non-null marker
    b.m_iVertexCount = 4;
    // Clearing only drops the pointer and the corner count. The node does not own its picture: a
    // Release call on this marker would go through memory that is no texture.
    EXPECT_EQ(ClearSpriteNode(&b), 1);
    EXPECT_EQ(b.m_pImage, nullptr);
    EXPECT_EQ(b.m_iVertexCount, 0);
    view.Release();
    g_IsoView = saved;
}
