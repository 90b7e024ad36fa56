// The D3DX sprite drawn on the Direct3D 9 stand-in and read back: placement
// with source rectangle, centre, position and transform, colour modulation,
// blending, the states put back by End, sorting and batching, texture
// references, object space and the lost-device rules.
#include <algorithm>
#include <cstdlib>

#include "platform/d3dx9/d3dx9core.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

// A texture of 2 x 2 blocks of `block` texels each, colours by quadrant:
// top-left, top-right, bottom-left, bottom-right.
IDirect3DTexture9* QuadrantTexture(IDirect3DDevice9* dev, UINT block, const DWORD (&colours)[4])
{
    // The caller owns the returned reference and must release it. Null comes back when creation
    // fails, so the caller has to check before drawing.
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(block * 2, block * 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    if (!tex)
        return nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < block * 2; ++y)
        for (UINT x = 0; x < block * 2; ++x) {
            // The lower half adds 2 and the right half adds 1. With block 4, texel (5, 2) gives 0
            // + 1, the top-right colour; texel (5, 6) gives 2 + 1, the bottom-right one.
            DWORD c = colours[(y >= block ? 2 : 0) + (x >= block ? 1 : 0)];
            // Rows are Pitch bytes apart, which may be more than the width times 4, so the row
            // offset must come from the lock and not from the texture's size.
            std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
    EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
    return tex;
}

// Compares blue, green and red at shifts 0, 8 and 16 and leaves alpha out, so an expected colour
// can be written with or without its alpha byte. The tolerance absorbs rounding in filtering,
// modulation and blending.
void ExpectNear(DWORD got, DWORD want, int tolerance = 3)
{
    for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs(Channel(got, shift) - Channel(want, shift)), tolerance)
            << std::hex << "got " << (got & 0xFFFFFF) << " want " << want;
}

// Release returns the count that remains, so a matching AddRef first makes it report the current
// count without changing it: 1 goes to 2 and back, and 1 is returned.
ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// Four opaque colours that differ in their channels, so one probed pixel tells which quadrant of
// the texture landed there.
const DWORD kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

}  // namespace

// Gives each test a fresh sprite and quadrant texture, and checks at the end that both are freed.
// A test that takes an extra reference to either must give it back, or TearDown fails.
class D3DXSpriteTest : public D3D9Fixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the sprite and the texture are created on its
        // device.
        D3D9Fixture::SetUp();
        ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
        tex = QuadrantTexture(dev, 4, kQuadrants);
        ASSERT_NE(tex, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when either pointer may still be null. The
        // sprite goes before the texture, so a reference it still held on the texture would be
        // given up before the texture's count is checked.
        if (sprite) {
            EXPECT_EQ(sprite->Release(), 0u);
        }
        if (tex) {
            EXPECT_EQ(tex->Release(), 0u);
        }
        D3D9Fixture::TearDown();
    }

    ID3DXSprite* sprite = nullptr;
    IDirect3DTexture9* tex = nullptr;  // 8 x 8 texels in four 4 x 4 blocks
};

TEST_F(D3DXSpriteTest, PlacementSourceRectCentreAndColour)
{
    // Each case draws one sprite and probes pixels by their expected colour.
    // Positions are moved by -0.5 so that texels meet pixels.
    struct Probe {
        int x, y;
        DWORD colour;
    };
    // useRect and useCentre say whether the member's address or null is passed to Draw, so the
    // cases also cover the defaults: the whole texture and its top-left corner as the anchor.
    struct Case {
        const char* name;
        bool useRect;
        RECT rect;
        bool useCentre;
        D3DXVECTOR3 centre;
        D3DXVECTOR3 position;
        D3DCOLOR colour;
        Probe probes[4];
    };
    // Pixel centres lie on whole coordinates, so 8 texels from 9.5 to 17.5 cover pixels 10 to 17;
    // x 15 is texel 5, in the right half, and x 18 is just outside. Grey 0x80 halves each channel.
    // The half-width rectangle from 19.5 covers 20 to 23, so 19 and 24 stay black. With centre (4,
    // 4) at 31.5 the left edge is 27.5, and pixel 29 is texel 1.
    const Case cases[] = {
        {"whole texture, white",
         false,
         {},
         false,
         {},
         {9.5f, 4.5f, 0},
         0xFFFFFFFF,
         {{11, 6, 0xFF0000}, {15, 6, 0x00FF00}, {11, 10, 0x0000FF}, {8, 6, 0x000000}}},
        {"colour modulates",
         false,
         {},
         false,
         {},
         {9.5f, 4.5f, 0},
         0xFF808080,
         {{11, 6, 0x800000}, {15, 6, 0x008000}, {14, 10, 0x808080}, {18, 6, 0x000000}}},
        {"source rectangle of the right half",
         true,
         {4, 0, 8, 8},
         false,
         {},
         {19.5f, 9.5f, 0},
         0xFFFFFFFF,
         {{21, 11, 0x00FF00}, {21, 15, 0xFFFFFF}, {24, 11, 0x000000}, {19, 11, 0x000000}}},
        {"centre point lands on the position",
         false,
         {},
         true,
         {4, 4, 0},
         {31.5f, 23.5f, 0},
         0xFFFFFFFF,
         {{29, 21, 0xFF0000}, {33, 21, 0x00FF00}, {29, 25, 0x0000FF}, {33, 25, 0xFFFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Black background, so that the probes expecting 0x000000 show that nothing was drawn
        // there, and no pixels remain from the case before.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(sprite->Begin(0), D3D_OK);
        ASSERT_EQ(sprite->Draw(tex, c.useRect ? &c.rect : nullptr, c.useCentre ? &c.centre : nullptr, &c.position,
                               c.colour),
                  D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        std::vector<DWORD> px = ReadBackBuffer();
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
            ExpectNear(px[p.y * kW + p.x], p.colour);
        }
    }
}

TEST_F(D3DXSpriteTest, TransformScalesAndMovesTheSprite)
{
    D3DXMATRIX scale, move, both;
    D3DXMatrixScaling(&scale, 2, 2, 1);
    D3DXMatrixTranslation(&move, 20, 10, 0);
    // Row vectors apply the left matrix first: scale, then move. The other order would double the
    // move to (40, 20) as well.
    D3DXMatrixMultiply(&both, &scale, &move);
    ASSERT_EQ(sprite->SetTransform(&both), D3D_OK);
    D3DXMATRIX back;
    ASSERT_EQ(sprite->GetTransform(&back), D3D_OK);
    EXPECT_TRUE(back == both);

    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    // Scaled and moved, the left edge is -0.25 * 2 + 20 = 19.5 and the right one 19.5 + 16 = 35.5,
    // so the sprite fills columns 20 to 35. Rows run from 10 to 25 in the same way.
    const D3DXVECTOR3 position(-0.25f, -0.25f, 0);  // -0.5 pixel after scaling
    ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    std::vector<DWORD> px = ReadBackBuffer();
    // 16 x 16 pixels from (20, 10): the blocks are 8 pixels wide now.
    ExpectNear(px[11 * kW + 21], 0xFF0000);
    // Column 34 is 14 pixels in, which is texel 7 at double size. The last three probes lie just
    // past the right, bottom and left edges, at 36, 26 and 19.
    ExpectNear(px[11 * kW + 34], 0x00FF00);
    ExpectNear(px[24 * kW + 21], 0x0000FF);
    ExpectNear(px[24 * kW + 34], 0xFFFFFF);
    ExpectNear(px[11 * kW + 36], 0x000000);
    ExpectNear(px[26 * kW + 21], 0x000000);
    ExpectNear(px[11 * kW + 19], 0x000000);
}

TEST_F(D3DXSpriteTest, AlphaBlendingOnlyWithTheFlagAndStatesPutBackByEnd)
{
    // The states the caller had: no blending, point filtering, another FVF
    // and texture.
    IDirect3DTexture9* other = QuadrantTexture(dev, 1, kQuadrants);
    // These values are chosen so that the checks after End can tell the caller's states from the
    // sprite's own; blending, for one, is switched on by the flag.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->SetTexture(0, other);

    struct Case {
        DWORD flags;
        // Alpha 0x80 keeps about half of each side: red stays 0xFF, while green and blue get half
        // of white, 0x80. Without the flag, alpha has no effect and white replaces the red.
        DWORD expected;  // half-transparent white over red
    } cases[] = {{D3DXSPRITE_ALPHABLEND, 0xFF8080}, {0, 0xFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        ASSERT_EQ(sprite->Begin(c.flags), D3D_OK);
        const D3DXVECTOR3 position(3.5f, 3.5f, 0);
        ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, &position, 0x80FFFFFF), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        std::vector<DWORD> px = ReadBackBuffer();
        // The sprite covers pixels 4 to 11, so (9, 9) is texel (5, 5), in the white quadrant. The
        // tint then leaves white with alpha 0x80.
        ExpectNear(px[9 * kW + 9], c.expected, 4);

        DWORD value = 0;
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
        EXPECT_EQ(value, static_cast<DWORD>(FALSE));
        dev->GetRenderState(D3DRS_ZENABLE, &value);
        EXPECT_EQ(value, D3DZB_TRUE);
        dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
        EXPECT_EQ(value, D3DTEXF_POINT);
        dev->GetTextureStageState(0, D3DTSS_COLOROP, &value);
        EXPECT_EQ(value, D3DTOP_SELECTARG1);
        dev->GetFVF(&value);
        EXPECT_EQ(value, D3DFVF_XYZ | D3DFVF_DIFFUSE);
        IDirect3DBaseTexture9* bound = nullptr;
        dev->GetTexture(0, &bound);
        EXPECT_EQ(bound, other);
        // GetTexture adds a reference, which has to be given back before the final release of the
        // texture.
        if (bound)
            bound->Release();
    }

    // Without saving, the sprite's states stay after End.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    DWORD value = 0;
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    // A bound texture is referenced by the device, so stage 0 is cleared before the test drops its
    // own reference.
    dev->SetTexture(0, nullptr);
    other->Release();
}

TEST_F(D3DXSpriteTest, DepthSortingDecidesWhatCovers)
{
    IDirect3DTexture9* red = QuadrantTexture(dev, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    IDirect3DTexture9* green = QuadrantTexture(dev, 2, {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
    // Red is drawn first and nearer (z 0.2), green later and farther (0.8).
    struct Case {
        DWORD flags;
        DWORD top;
    } cases[] = {{0, 0x00FF00},
                 {D3DXSPRITE_SORT_DEPTH_BACKTOFRONT, 0xFF0000},
                 {D3DXSPRITE_SORT_DEPTH_FRONTTOBACK, 0x00FF00}};
    // Order decides, not a depth test: unsorted, the later green covers red although it is
    // farther. Back to front draws green and then red, leaving red on top; front to back draws red
    // first, so green covers it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(sprite->Begin(c.flags), D3D_OK);
        // Both sprites are 4 x 4 at the same place and cover pixels 10 to 13, so (11, 11) lies
        // under both.
        const D3DXVECTOR3 near(9.5f, 9.5f, 0.2f), far(9.5f, 9.5f, 0.8f);
        ASSERT_EQ(sprite->Draw(red, nullptr, nullptr, &near, 0xFFFFFFFF), D3D_OK);
        ASSERT_EQ(sprite->Draw(green, nullptr, nullptr, &far, 0xFFFFFFFF), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        ExpectNear(ReadBackBuffer()[11 * kW + 11], c.top);
    }
    red->Release();
    green->Release();
}

TEST_F(D3DXSpriteTest, RunsOfOneTextureAreOneDrawAndTextureSortingJoinsThem)
{
    IDirect3DTexture9* second = QuadrantTexture(dev, 1, kQuadrants);
    struct Case {
        DWORD flags;
        uint64_t draws;
    } cases[] = {{0, 4}, {D3DXSPRITE_SORT_TEXTURE, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(sprite->Begin(c.flags), D3D_OK);
        // Reset after Begin, so that the count covers just the queueing and the Flush.
        D3D9TestResetStats(dev);
        // Queues pairs in the order tex, tex, second, second, and the same again. Neighbours with
        // one texture share a draw, which makes 4 runs; sorting by texture brings the equal runs
        // together and leaves 2.
        for (int i = 0; i < 4; ++i) {
            const D3DXVECTOR3 position(static_cast<float>(i * 10), 0, 0);
            ASSERT_EQ(sprite->Draw(i % 2 ? second : tex, nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
            ASSERT_EQ(sprite->Draw(i % 2 ? second : tex, nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
        }
        EXPECT_EQ(D3D9TestGetStats(dev).drawCalls, 0u) << "Draw only queues";
        // Flush draws the queue while the Begin stays open, so the count can be read before End
        // adds anything of its own.
        ASSERT_EQ(sprite->Flush(), D3D_OK);
        EXPECT_EQ(D3D9TestGetStats(dev).drawCalls, c.draws);
        ASSERT_EQ(sprite->End(), D3D_OK);
    }
    second->Release();
}

TEST_F(D3DXSpriteTest, QueuedSpritesHoldTheirTextures)
{
    const ULONG before = RefCount(tex);
    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    // The queued sprite holds one reference, which keeps the texture alive if the caller releases
    // it before End. End draws the queue and gives the reference back.
    EXPECT_EQ(RefCount(tex), before + 1);
    ASSERT_EQ(sprite->End(), D3D_OK);
    EXPECT_EQ(RefCount(tex), before);

    // With this flag the count stays put, so the caller must keep the texture alive until the
    // queue has been drawn.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_DO_NOT_ADDREF_TEXTURE), D3D_OK);
    ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(RefCount(tex), before);
    ASSERT_EQ(sprite->End(), D3D_OK);
    EXPECT_EQ(RefCount(tex), before);
}

TEST_F(D3DXSpriteTest, CallsOutOfOrderAndTheLostDevice)
{
    const D3DXVECTOR3 position(0, 0, 0);
    // Draw, Flush and End each need an open Begin. A null transform is refused whether or not one
    // is open.
    EXPECT_EQ(sprite->Draw(tex, nullptr, nullptr, &position, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Flush(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->SetTransform(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    // Begin does not nest. This refusal and the one for a null texture leave the first Begin open,
    // as the successful Draw below shows.
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, &position, 0xFFFFFFFF), D3DERR_INVALIDCALL);

    // Losing the device drops what was queued (and its texture reference)
    // and ends the Begin; the sprite refuses to begin until it is reset.
    const ULONG before = RefCount(tex);
    ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(sprite->OnLostDevice(), D3D_OK);
    EXPECT_EQ(RefCount(tex), before);
    // The Begin was already ended by OnLostDevice, so there is nothing left to end. Begin is then
    // refused until OnResetDevice, after which the usual pair works again.
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->OnResetDevice(), D3D_OK);
    EXPECT_EQ(sprite->Begin(0), D3D_OK);
    EXPECT_EQ(sprite->End(), D3D_OK);

    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(sprite->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, dev);
    // GetDevice hands out a reference of its own, which must be released or the device outlives
    // the test.
    owner->Release();
    void* unknown = nullptr;
    ASSERT_EQ(sprite->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(sprite));
    // Gives back the reference from QueryInterface; the 1 that remains is the fixture's, released
    // in TearDown.
    EXPECT_EQ(sprite->Release(), 1u);
    EXPECT_EQ(sprite->QueryInterface(IID_IDirect3DTexture9, &unknown), E_NOINTERFACE);
    // The variable still held the sprite's address, so null here shows that a failed query clears
    // the output.
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(D3DXSpriteTest, ObjectSpaceGoesThroughTheDeviceTransforms)
{
    // An orthographic projection of 64 x 48 units centred on the target:
    // unit x lands on pixel x + 32 and unit y on row 24 - y (y up), so the
    // texture's first rows appear at the bottom.
    D3DXMATRIX identity, ortho;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoLH(&ortho, 64, 48, 0, 1);
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &ortho);
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 2, 1);
    // The sprite's own transform still applies in object space, before the device's: 8 texels
    // become 16 units.
    ASSERT_EQ(sprite->SetTransform(&scale), D3D_OK);

    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_OBJECTSPACE), D3D_OK);
    // Depth 0.5 lies between the projection's planes at 0 and 1, so the sprite is not clipped
    // away.
    const D3DXVECTOR3 position(0, 0, 0.5f);
    ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    std::vector<DWORD> px = ReadBackBuffer();
    // 16 x 16 pixels over x 32..47 and rows 8..23.
    ExpectNear(px[21 * kW + 34], 0xFF0000);  // texture top-left, now bottom-left
    // Column 45 is 13 units right of the centre and row 21 is 3 units above it. Halved, they give
    // texel column 6 and row 1, in the top-right quadrant.
    ExpectNear(px[21 * kW + 45], 0x00FF00);
    ExpectNear(px[10 * kW + 34], 0x0000FF);
    ExpectNear(px[10 * kW + 45], 0xFFFFFF);
    ExpectNear(px[26 * kW + 34], 0x000000);
    ExpectNear(px[21 * kW + 30], 0x000000);
}

TEST_F(D3DXSpriteTest, BillboardsFaceTheViewer)
{
    // The camera looks along the sprite's plane: a plain object-space sprite
    // is seen edge-on and covers nothing, a billboard faces the camera
    // upright around its anchor.
    D3DXMATRIX identity, view, ortho;
    D3DXMatrixIdentity(&identity);
    // A quarter turn about y sends +x to -z, so the sprite's width runs along the viewing
    // direction.
    D3DXMatrixRotationY(&view, D3DX_PI / 2);
    // The turned sprite reaches depth -8. Planes at -10 and 10 keep it inside, so the plain case
    // vanishes because it is edge-on and not because it is clipped.
    D3DXMatrixOrthoLH(&ortho, 64, 48, -10, 10);
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &ortho);
    // The billboard is turned by the matrices given here, so they have to match the ones set on
    // the device.
    ASSERT_EQ(sprite->SetWorldViewLH(&identity, &view), D3D_OK);

    struct Case {
        DWORD flags;
        bool visible;
    } cases[] = {{D3DXSPRITE_OBJECTSPACE, false}, {D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(sprite->Begin(c.flags), D3D_OK);
        ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        std::vector<DWORD> px = ReadBackBuffer();
        int lit = 0;
        for (DWORD p : px)
            lit += (p & 0xFFFFFF) != 0;
        if (!c.visible) {
            // Eight pixels allow for one column along the sprite's 8 unit height, should the edge
            // touch pixel centres.
            EXPECT_LE(lit, 8) << "seen edge-on";
            continue;
        }
        // 8 x 8 pixels from (32, 24), the texture's top row on top.
        EXPECT_GE(lit, 56);
        // Offsets 1 and 6 from the anchor (32, 24) fall in the first and second 4 texel block,
        // both across and down, so the four probes name all four quadrants and would show a
        // mirrored image.
        ExpectNear(px[25 * kW + 33], 0xFF0000);
        ExpectNear(px[25 * kW + 38], 0x00FF00);
        ExpectNear(px[30 * kW + 33], 0x0000FF);
        ExpectNear(px[30 * kW + 38], 0xFFFFFF);
        // The device's transforms are its own again.
        D3DMATRIX back{};
        dev->GetTransform(D3DTS_VIEW, &back);
        EXPECT_EQ(std::memcmp(&back, &view, sizeof(back)), 0);
    }
}

// The D3DX font: text drawn through a sprite (the caller's or its own),
// tinted, from the rectangle's corner and cut at its edges; line breaks,
// tabs and prefix marks as the format says.
class D3DXFontTest : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        D3DXFONT_DESCA desc{};
        desc.Height = 12;
        desc.Weight = 900;
        desc.CharSet = 128;
        // Copies 14 bytes: 13 of the name and the literal's closing zero. Escapes keep the bytes
        // the same whatever encoding the source file is read in.
        std::memcpy(desc.FaceName, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", 14);
        ASSERT_EQ(D3DXCreateFontIndirectA(dev, &desc, &font), D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    }
    void TearDown() override
    {
        // The sprite goes first, so a font that still held a reference to the caller's sprite
        // would show up as a count above zero.
        if (sprite) {
            EXPECT_EQ(sprite->Release(), 0u);
        }
        if (font) {
            EXPECT_EQ(font->Release(), 0u);
        }
        D3D9Fixture::TearDown();
    }

    // The box around every pixel that is not the black background, and the
    // count of pixels near the colour.
    struct Ink {
        // The box starts inside out, so the first inked pixel sets all four sides. With no ink,
        // right stays -1 and the width computed from it is 0.
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, tinted = 0;
    };
    // Expects text in the given colour on a target cleared to black, since each pixel other than 0
    // counts as ink.
    Ink Read(DWORD colour)
    {
        Ink ink;
        const std::vector<DWORD> px = ReadBackBuffer();
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x) {
                const DWORD p = At(px, x, y);
                if (p == 0)
                    continue;
                ink.left = std::min<int>(ink.left, x), ink.right = std::max<int>(ink.right, x);
                ink.top = std::min<int>(ink.top, y), ink.bottom = std::max<int>(ink.bottom, y);
                // Full coverage shows the colour itself; no channel beyond it.
                bool within = true;
                // Partly covered edge pixels mix the colour with black and so come out darker,
                // never brighter. For 0xFFC000, blue may reach 2 and green 194; the 2 allows for
                // rounding.
                for (int shift : {0, 8, 16})
                    within = within && Channel(p, shift) <= Channel(colour, shift) + 2;
                EXPECT_TRUE(within) << std::hex << p;
                // Counts pixels within 8 of the colour in each channel, which are those at nearly
                // full coverage, so faint edges alone do not pass for text.
                ink.tinted += std::abs(Channel(p, 16) - Channel(colour, 16)) <= 8 &&
                              std::abs(Channel(p, 8) - Channel(colour, 8)) <= 8 &&
                              std::abs(Channel(p, 0) - Channel(colour, 0)) <= 8;
            }
        return ink;
    }

    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
};

TEST_F(D3DXFontTest, TextIsDrawnTintedFromTheCornerAndCutAtTheRectangle)
{
    // A caller's sprite needs its own Begin and End around the text. With null the font does that
    // itself, and the same bounds must hold both ways.
    for (bool ownSprite : {false, true}) {
        SCOPED_TRACE(ownSprite);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        RECT rect{10, 6, 64, 48};
        if (!ownSprite) {
            ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        }
        // Length -1 means the text ends at its terminating zero. The return value is the height of
        // the text.
        const INT height = font->DrawTextA(ownSprite ? nullptr : sprite, "HM", -1, &rect, DT_NOPREFIX, 0xFFFFC000);
        if (!ownSprite) {
            ASSERT_EQ(sprite->End(), D3D_OK);
        }
        EXPECT_GE(height, 10);
        EXPECT_LE(height, 16);
        const Ink ink = Read(0xFFC000);
        EXPECT_GE(ink.left, 10);
        EXPECT_GE(ink.top, 6);
        // Ties the returned height to what was drawn: with 12, the last inked row may be 17 at
        // most.
        EXPECT_LT(ink.bottom, 6 + height);
        EXPECT_GT(ink.tinted, 8);
    }

    // A rectangle 4 pixels high keeps the text inside it.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The bottom edge is exclusive, so rows 2 to 5 may hold ink. The text is taller than that and
    // has to be cut.
    RECT small{2, 2, 64, 6};
    font->DrawTextA(nullptr, "HM", -1, &small, DT_NOPREFIX, 0xFFFFFFFF);
    const Ink cut = Read(0xFFFFFF);
    EXPECT_GE(cut.top, 2);
    EXPECT_LE(cut.bottom, 5);

    // Null text or a null rectangle draws nothing and reports height 0.
    EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, &small, 0, 0xFFFFFFFF), 0);
    EXPECT_EQ(font->DrawTextA(nullptr, "x", -1, nullptr, 0, 0xFFFFFFFF), 0);
}

TEST_F(D3DXFontTest, LineBreaksTabsAndPrefixMarksFollowTheFormat)
{
    RECT rect{0, 0, 64, 48};
    // Clears, draws and returns the columns up to the last inked one. The rectangle starts at x 0,
    // so this includes blank space before the ink, which is how the tab's advance is measured.
    auto width = [&](const char* text, DWORD format) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        font->DrawTextA(nullptr, text, -1, &rect, format, 0xFFFFFFFF);
        return Read(0xFFFFFF).right + 1;
    };
    // The height of one line serves as the unit, so the checks below do not depend on the font's
    // exact size.
    const INT one = font->DrawTextA(nullptr, "I", -1, &rect, 0, 0xFFFFFFFF);
    EXPECT_EQ(font->DrawTextA(nullptr, "I\nI", -1, &rect, 0, 0xFFFFFFFF), 2 * one);
    EXPECT_EQ(font->DrawTextA(nullptr, "I\nI", -1, &rect, DT_SINGLELINE, 0xFFFFFFFF), one);
    // A length of 1 stops before the line break, so one line is counted although the string goes
    // on.
    EXPECT_EQ(font->DrawTextA(nullptr, "I\nI", 1, &rect, 0, 0xFFFFFFFF), one);
    // A tab reaches the next stop only when expanded.
    EXPECT_GT(width("\tI", DT_EXPANDTABS), width("I", 0) + 10);
    // "&&" is one mark with prefixes on and two without.
    EXPECT_LT(width("&&", 0), width("&&", DT_NOPREFIX));
}
