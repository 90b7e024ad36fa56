#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>

#include "graphics/draw2d.h"
#include "graphics/ui_pictures.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/system/path.h"
#include "tests/graphics/graphics_test_util.h"

namespace {

// Pictures are written under the scratch folder, which becomes the current
// directory while a test runs.
class UiPictures : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        saved = cwd;
        ASSERT_TRUE(SetCurrentDirectoryA(scratch.c_str()));
        SetDraw2DDevice(dev);
        savedCorners[0] = g_UiParts[UI_CORNER_PART_TOP];
        savedCorners[1] = g_UiParts[UI_CORNER_PART_BOTTOM];
    }
    void TearDown() override
    {
        g_UiParts[UI_CORNER_PART_TOP] = savedCorners[0];
        g_UiParts[UI_CORNER_PART_BOTTOM] = savedCorners[1];
        ReleaseUiTextures();
        g_UiPictureServices = UiPictureServices{};
        SetDraw2DDevice(nullptr);
        SetCurrentDirectoryA(saved.c_str());
        for (int i : {300, 301, 302})
            g_UiParts[i] = UiPart{};
        g_WindowTable[1].m_iSlideX = 0;
        GraphicsFixture::TearDown();
    }
    void Picture(int row, uint32_t w, uint32_t h, uint32_t argb)
    {
        std::string path = UiPicturePath(row);
        std::filesystem::path real = RealPath(path);
        std::filesystem::create_directories(real.parent_path());
        const auto bytes = SolidTga(w, h, argb);
        std::ofstream(real, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    // A w x h picture whose left half is `left` and right half `right`.
    void TwoTonePicture(int row, uint32_t w, uint32_t h, uint32_t left, uint32_t right)
    {
        std::vector<uint8_t> b = SolidTga(w, h, left);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = w / 2; x < w; ++x)
                std::memcpy(&b[18 + (y * w + x) * 4], &right, 4);
        std::filesystem::create_directories(RealPath(UiPicturePath(row)).parent_path());
        std::ofstream(RealPath(UiPicturePath(row)), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::string saved;
    UiPart savedCorners[2];
};

// A fake catalogue: 30 types, all in use, icons are small textures made on
// the spot; the list shows the types from `g_firstVisible` on.
int g_firstVisible = 0;
int g_iconLoads = 0;
IDirect3DDevice9* g_iconDevice = nullptr;

void FakeCatalogue()
{
    g_UiPictureServices.trainTypeCount = [] { return 30; };
    g_UiPictureServices.trainTypeInUse = [](int type) -> BOOL { return type != 7; };
    g_UiPictureServices.loadTrainTypeIcon = [](int, int) -> IDirect3DTexture9* {
        IDirect3DTexture9* t = nullptr;
        ++g_iconLoads;
        g_iconDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
        return t;
    };
    g_UiPictureServices.visibleTrainTypes = [](int types[ICON_CACHE_SLOTS]) {
        for (int i = 0; i < ICON_CACHE_SLOTS; ++i)
            types[i] = g_firstVisible + i;
    };
}

}  // namespace

TEST_F(UiPictures, PicturesLoadOnceInThirtyTwoBitsAndReloadAfterRelease)
{
    wrapper.m_DefaultTextureFormat = D3DFMT_A4R4G4B4;  // 16-bit with 4-bit alpha
    Picture(UI_ROW_EVENT_FIRST, 8, 4, 0xFF336699u);
    LoadUiTexture(UI_ROW_EVENT_FIRST);
    IDirect3DTexture9* first = g_pUiTextures[UI_ROW_EVENT_FIRST];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_UiTextureTable[UI_ROW_EVENT_FIRST].m_iWidth, 8);
    EXPECT_EQ(g_UiTextureTable[UI_ROW_EVENT_FIRST].m_iHeight, 4);
    D3DSURFACE_DESC desc{};
    first->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);

    LoadEventTextures();  // loaded rows stay as they are
    EXPECT_EQ(g_pUiTextures[UI_ROW_EVENT_FIRST], first);
    // The other event cards are missing: size 0, no texture, tried again later.
    EXPECT_EQ(g_pUiTextures[UI_ROW_EVENT_FIRST + 1], nullptr);
    EXPECT_EQ(g_UiTextureTable[UI_ROW_EVENT_FIRST + 1].m_iWidth, 0);
    Picture(UI_ROW_EVENT_FIRST + 1, 2, 2, 0xFFFFFFFFu);
    LoadEventTextures();
    EXPECT_NE(g_pUiTextures[UI_ROW_EVENT_FIRST + 1], nullptr);

    ReleaseEventTextures();
    EXPECT_EQ(g_pUiTextures[UI_ROW_EVENT_FIRST], nullptr);
    EXPECT_EQ(g_UiTextureTable[UI_ROW_EVENT_FIRST].m_iWidth, 0);
    LoadEventTextures();
    EXPECT_NE(g_pUiTextures[UI_ROW_EVENT_FIRST], nullptr);

    // The faces keep the device's own format.
    const std::string face = StaffFacePath(0);
    std::filesystem::create_directories(RealPath(face).parent_path());
    const auto bytes = SolidTga(4, 4, 0xFFFFFFFFu);
    std::ofstream(RealPath(face), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LoadFaceImage(0);
    ASSERT_NE(g_pStaffFaceTextures[0], nullptr);
    g_pStaffFaceTextures[0]->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(g_StaffFaces[0].m_iWidth, 4);
}

// A picture goes to OpenGL as it loads, not in the first frame that draws
// it: at once on the device's thread, from another thread (the loader)
// through the upload queue, which the next present empties.
TEST_F(UiPictures, LoadedPicturesGoToOpenGlBeforeTheyAreDrawn)
{
    Picture(UI_ROW_EVENT_FIRST, 8, 4, 0xFF336699u);
    Picture(UI_ROW_EVENT_FIRST + 1, 16, 8, 0x80FFFFFFu);
    LoadUiTexture(UI_ROW_EVENT_FIRST);
    ASSERT_NE(g_pUiTextures[UI_ROW_EVENT_FIRST], nullptr);
    EXPECT_FALSE(D3D9TestHasCpuCopy(g_pUiTextures[UI_ROW_EVENT_FIRST]));
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);

    std::thread([] { LoadUiTexture(UI_ROW_EVENT_FIRST + 1); }).join();
    IDirect3DTexture9* loaded = g_pUiTextures[UI_ROW_EVENT_FIRST + 1];
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 1u);
    EXPECT_TRUE(D3D9TestHasCpuCopy(loaded));
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    EXPECT_FALSE(D3D9TestHasCpuCopy(loaded));
}

TEST_F(UiPictures, IconCachesKeepElevenVisibleTypes)
{
    g_iconDevice = dev;
    g_iconLoads = 0;
    g_firstVisible = 0;
    FakeCatalogue();
    ResetLargeIconCache();
    std::set<int> keys;
    for (const IconCacheSlot& s : g_LargeIconCache) {
        keys.insert(s.m_iKey);
        EXPECT_EQ(s.m_pTexture != nullptr, s.m_iKey != 7) << s.m_iKey;  // type 7 is not in use
    }
    EXPECT_EQ(keys, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const int loads = g_iconLoads;
    EXPECT_EQ(FindOrLoadLargeIcon(4), 4);  // cached: no load
    EXPECT_EQ(g_iconLoads, loads);

    // A twelfth type while the list shows 0..10 goes to slot 0 (all visible).
    EXPECT_EQ(FindOrLoadLargeIcon(11), 0);
    // The list scrolls by one: types 1..11 visible; type 12 takes the first
    // slot whose type is no longer shown.
    g_firstVisible = 1;
    g_LargeIconCache[0].m_iKey = 0;
    const int slot = FindOrLoadLargeIcon(12);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(g_LargeIconCache[0].m_iKey, 12);
    g_firstVisible = 2;
    EXPECT_EQ(FindOrLoadLargeIcon(13), 1);  // slot 0 holds 12, still shown; slot 1 holds 1, now hidden
    EXPECT_EQ(FindOrLoadLargeIcon(12), 0);  // still cached

    // Release: every slot empty, textures gone.
    ReleaseUiTextures();
    for (const IconCacheSlot& s : g_LargeIconCache) {
        EXPECT_EQ(s.m_iKey, -1);
        EXPECT_EQ(s.m_pTexture, nullptr);
    }
    EXPECT_EQ(FindOrLoadLargeIcon(-1), -1);
    EXPECT_EQ(FindOrLoadLargeIcon(TRAIN_TYPE_PICTURE_COUNT), -1);
}

TEST_F(UiPictures, PartsDrawWhereTheirWindowIsAndKeepTheirRectangles)
{
    Picture(40, 8, 6, 0xFFFF0000u);  // a red 8 x 6 picture
    WindowRecord& w = g_WindowTable[5];
    w = WindowRecord{};
    w.m_iX = 10;
    w.m_iY = 12;
    w.m_iSlideX = 3;
    w.m_iWidth = 40;
    w.m_iHeight = 30;
    UiPart& p = g_UiParts[300];
    p = UiPart{};
    p.m_cWindow = 5;
    p.m_cTexture = 40;
    p.m_cFlags = 2;  // keeps its rectangle
    p.m_iX = 4;
    p.m_iY = 5;
    p.m_iWidth = 8;
    p.m_iHeight = 6;
    g_WindowTable[1].m_iSlideX = 20;  // the HUD's slide moves window 5's parts

    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawUiPartAtElement(300, 255, 1.0f, 1.0f);
    dev->EndScene();
    D3D9TestFlush(dev);
    auto px = ReadBackBuffer();
    // Origin 10 + 3 + 20 (UI offset), part at 4: x 37..44; y 12 + 5 = 17..22.
    EXPECT_EQ(p.m_iLeft, 37);
    EXPECT_EQ(p.m_iTop, 17);
    EXPECT_EQ(p.m_iRight, 44);
    EXPECT_EQ(p.m_iBottom, 22);
    EXPECT_EQ(p.m_cDrawn, 1);
    EXPECT_EQ(At(px, 37, 17), 0xFF0000u);
    EXPECT_EQ(At(px, 44, 22), 0xFF0000u);
    EXPECT_EQ(At(px, 36, 17), 0u);
    EXPECT_EQ(At(px, 45, 22), 0u);
    EXPECT_EQ(At(px, 37, 23), 0u);

    // Picture rows 0 and 1 draw only with flag bit 0.
    UiPart& q = g_UiParts[301];
    q = p;
    q.m_cTexture = 1;
    q.m_cFlags = 0;
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawUiPartAtElement(301, 255, 1.0f, 1.0f);
    dev->EndScene();
    D3D9TestFlush(dev);
    px = ReadBackBuffer();
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x)
            ASSERT_EQ(At(px, x, y), 0u);
    EXPECT_EQ(q.m_cDrawn, 1);

    // The element sprite scales about the window's centre and insets its
    // rectangle for inset buttons.
    UiPart& r = g_UiParts[302];
    r = p;
    r.m_cInset = 1;
    DrawUiElementSprite(302, 0, 0, 40, 30, 255, 2.0f);
    // Centre (20, 15); part at (4, 5) -> (-12, -5); size 16 x 12.
    EXPECT_EQ(r.m_iLeft, -12 + 5);
    EXPECT_EQ(r.m_iTop, -5 + 3);
    EXPECT_EQ(r.m_iRight, -12 + 15 - 5);
    EXPECT_EQ(r.m_iBottom, -5 + 11 - 7);
}

TEST_F(UiPictures, MirroredPicturesStayAlignedToThePart)
{
    // A picture whose left half is red and right half green.
    std::vector<uint8_t> b = SolidTga(8, 2, 0xFFFF0000u);
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x) {
            const uint32_t green = 0xFF00FF00u;
            std::memcpy(&b[18 + (y * 8 + x) * 4], &green, 4);
        }
    std::filesystem::create_directories(RealPath(UiPicturePath(41)).parent_path());
    std::ofstream(RealPath(UiPicturePath(41)), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    UiPart& p = g_UiParts[300];
    p = UiPart{};
    p.m_cWindow = 1;  // no UI offset
    p.m_cTexture = 41;
    p.m_iWidth = 8;
    p.m_iHeight = 2;
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawUiPictureRect(300, 10, 10, 0, 0, 0, 0, 255, 1.0f, 1.0f);
    DrawUiPictureRect(300, 10, 20, 0, 0, 0, 0, 255, -1.0f, 1.0f);
    dev->EndScene();
    D3D9TestFlush(dev);
    const auto px = ReadBackBuffer();
    EXPECT_EQ(At(px, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(px, 17, 10), 0x00FF00u);
    // Mirrored: green on the left, red on the right, over the same columns
    // give or take the one pixel the mirrored span is laid over.
    EXPECT_EQ(At(px, 11, 20), 0x00FF00u);
    EXPECT_EQ(At(px, 16, 20), 0xFF0000u);
}

// A sprite or a train icon drawn through a clip rectangle shows only what
// lies inside it, and nothing for a rectangle off the screen or turned
// inside out; the viewport is the frame's again afterwards.
TEST_F(UiPictures, ClippedPicturesShowOnlyTheirClipRectangle)
{
    Picture(40, 8, 8, 0xFFFF0000u);
    UiPart& p = g_UiParts[300];
    p = UiPart{};
    p.m_cTexture = 40;
    g_pTrainTypeTextures[5] = ArgbTexture(dev, 4, 4, 1, [](UINT, UINT, UINT) { return 0xFF00FF00u; });
    struct Drawer {
        const char* label;
        void (*draw)(const RECT& clip);
    } drawers[] = {
        {"sprite", [](const RECT& clip) { DrawUiSpriteClipped(300, 255, 10, 10, 8, 8, 0xFFFFFF, 1.0f, 0.0f, clip); }},
        {"train icon", [](const RECT& clip) { DrawTrainTypeIcon(5, 10, 10, 0.25f, 255, clip); }},
    };
    struct Case {
        const char* label;
        RECT clip;
        int x0, y0, x1, y1;  // x1 < x0: nothing drawn
    } cases[] = {
        {"the whole screen", {0, 0, 64, 48}, 10, 10, 17, 17},
        {"a band of columns", {12, 0, 15, 48}, 12, 10, 14, 17},
        {"a box reaching past the left edge", {-20, 12, 14, 14}, 10, 12, 13, 13},
        {"a box reaching past the top edge", {0, -30, 64, 12}, 10, 10, 17, 11},
        {"a box reaching past the bottom right", {16, 16, 90, 70}, 16, 16, 17, 17},
        {"right of the screen", {64, 0, 80, 48}, 0, 0, -1, -1},
        {"left of the screen", {-10, 0, 0, 48}, 0, 0, -1, -1},
        {"below the screen", {0, 48, 64, 60}, 0, 0, -1, -1},
        {"no width", {12, 0, 12, 48}, 0, 0, -1, -1},
        {"inside out", {17, 15, 10, 10}, 0, 0, -1, -1},
    };
    D3DVIEWPORT9 frame{};
    dev->GetViewport(&frame);
    for (const Drawer& d : drawers)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << d.label << ", " << c.label);
            ASSERT_EQ(dev->BeginScene(), D3D_OK);
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            d.draw(c.clip);
            dev->EndScene();
            D3D9TestFlush(dev);
            const LitBox b = Lit(ReadBackBuffer(), kW, kH);
            if (c.x1 < c.x0) {
                EXPECT_EQ(b.count, 0);
            } else {
                EXPECT_EQ(b.x0, c.x0);
                EXPECT_EQ(b.y0, c.y0);
                EXPECT_EQ(b.x1, c.x1);
                EXPECT_EQ(b.y1, c.y1);
                EXPECT_EQ(b.count, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
            }
            D3DVIEWPORT9 after{};
            dev->GetViewport(&after);
            EXPECT_EQ(std::memcmp(&after, &frame, sizeof frame), 0);
        }
}

// The panel frame on a target tall enough for its swatch column: edges
// inset by 2, a white fill, six swatches and the corner pictures the flags
// ask for, the right-hand ones mirrored; all of it moved by the HUD's slide.
TEST_F(UiPictures, PanelFrameDrawsEdgesSwatchesAndTheCornersAskedFor)
{
    constexpr UINT kTallW = 64, kTallH = 320;
    TwoTonePicture(42, 6, 6, 0xFFFF0000u, 0xFF0000FFu);  // top corner: red | blue
    TwoTonePicture(43, 6, 6, 0xFF00FF00u, 0xFFFFFF00u);  // bottom corner: green | yellow
    UiPart& top = g_UiParts[UI_CORNER_PART_TOP];
    UiPart& bottom = g_UiParts[UI_CORNER_PART_BOTTOM];
    top = bottom = UiPart{};
    top.m_cTexture = 42;
    bottom.m_cTexture = 43;
    top.m_iWidth = top.m_iHeight = bottom.m_iWidth = bottom.m_iHeight = 6;

    IDirect3DTexture9* tall = FilledTarget(kTallW, kTallH, 0xFF000000u);
    ASSERT_NE(tall, nullptr);
    IDirect3DSurface9* surface = nullptr;
    tall->GetSurfaceLevel(0, &surface);
    // The frame's depth surface is as small as the back buffer: without it
    // the whole tall target is drawn on.
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depth = nullptr;
    dev->GetRenderTarget(0, &backBuffer);
    dev->GetDepthStencilSurface(&depth);
    dev->SetRenderTarget(0, surface);
    dev->SetDepthStencilSurface(nullptr);
    const D3DVIEWPORT9 whole{0, 0, kTallW, kTallH, 0.0f, 1.0f};
    dev->SetViewport(&whole);

    const WindowRecord window{};
    const int y = 4, w = 48, h = 310;
    const DWORD swatches[6] = {0x63C30F, 0x7F32B6, 0xCED900, 0x234FC6, 0xEA8F00, 0xDB0E1D};
    struct Case {
        int flags, slide;
        bool topLeft, topRight, bottomRight, bottomLeft;
    } cases[] = {
        {0, 0, false, false, false, false}, {1, 0, true, false, false, false}, {2, 0, false, true, false, false},
        {4, 0, false, false, true, false},  {8, 0, false, false, false, true}, {15, 8, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " slide " << c.slide);
        g_WindowTable[1].m_iSlideX = c.slide;
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawWindowPanelFrame(window, 4, y, w, h, 255, c.flags);
        dev->EndScene();
        D3D9TestFlush(dev);
        const std::vector<DWORD> px = ReadTarget(surface);
        auto at = [&](int x, int yy) { return At(px, static_cast<UINT>(x), static_cast<UINT>(yy), kTallW); };
        const int x = 4 + c.slide;
        // Edges two pixels in, white inside them, nothing outside.
        EXPECT_EQ(at(x + 20, y + 2), 0x48769Cu);
        EXPECT_EQ(at(x + 20, y + h - 3), 0x48769Cu);
        EXPECT_EQ(at(x + 2, y + 100), 0x48769Cu);
        EXPECT_EQ(at(x + w - 3, y + 100), 0x48769Cu);
        EXPECT_EQ(at(x + 30, y + 3), 0xFFFFFFu);
        EXPECT_EQ(at(x + w - 4, y + 100), 0xFFFFFFu);
        EXPECT_EQ(at(x + 30, y + h - 4), 0xFFFFFFu);
        EXPECT_EQ(at(x + 1, y + 100), 0u);
        EXPECT_EQ(at(x + w - 2, y + 100), 0u);
        EXPECT_EQ(at(x + 20, y + h - 2), 0u);
        // The swatches: 12 x 12 from (x + 9, y + 201 + 17 k), white around them.
        for (int k = 0; k < 6; ++k) {
            const int sy = y + 201 + 17 * k;
            EXPECT_EQ(at(x + 9, sy), swatches[k]) << k;
            EXPECT_EQ(at(x + 20, sy + 11), swatches[k]) << k;
            EXPECT_EQ(at(x + 8, sy), 0xFFFFFFu) << k;
            EXPECT_EQ(at(x + 21, sy + 11), 0xFFFFFFu) << k;
            EXPECT_EQ(at(x + 9, sy + 12), 0xFFFFFFu) << k;
        }
        // Each corner: its picture's outer column at the panel's outer
        // corner (red or green), its inner column further in.
        struct Corner {
            bool wanted;
            int outerX, innerX, row;
            DWORD outer, inner;
        } corners[] = {
            {c.topLeft, x, x + 5, y, 0xFF0000, 0x0000FF},
            {c.topRight, x + w - 1, x + w - 6, y, 0xFF0000, 0x0000FF},
            {c.bottomLeft, x, x + 5, y + h - 1, 0x00FF00, 0xFFFF00},
            {c.bottomRight, x + w - 1, x + w - 6, y + h - 1, 0x00FF00, 0xFFFF00},
        };
        for (const Corner& k : corners) {
            EXPECT_EQ(at(k.outerX, k.row), k.wanted ? k.outer : 0u) << k.outerX << "," << k.row;
            if (k.wanted) {
                EXPECT_EQ(at(k.innerX, k.row), k.inner) << k.innerX << "," << k.row;
            }
        }
    }
    dev->SetRenderTarget(0, backBuffer);
    dev->SetDepthStencilSurface(depth);
    backBuffer->Release();
    if (depth)
        depth->Release();
    surface->Release();
    tall->Release();
}

// Releasing an icon cache gives back the textures of the slots that hold a
// type and leaves every slot empty, for either cache.
TEST_F(UiPictures, ReleasedIconCachesAreEmpty)
{
    g_iconDevice = dev;
    g_firstVisible = 0;
    FakeCatalogue();
    struct Case {
        IconCacheSlot* cache;
        void (*reset)();
        void (*release)();
    } cases[] = {
        {g_LargeIconCache, ResetLargeIconCache, ReleaseLargeIconCache},
        {g_MediumIconCache, ResetMediumIconCache, ReleaseMediumIconCache},
    };
    for (const Case& c : cases) {
        c.reset();
        IDirect3DTexture9* held = c.cache[0].m_pTexture;
        ASSERT_NE(held, nullptr);
        held->AddRef();
        c.release();
        for (int i = 0; i < ICON_CACHE_SLOTS; ++i) {
            EXPECT_EQ(c.cache[i].m_iKey, -1) << i;
            EXPECT_EQ(c.cache[i].m_pTexture, nullptr) << i;
        }
        EXPECT_EQ(held->Release(), 0u);  // the cache's reference went
        c.release();                      // an empty cache: nothing to do
    }
}

// Every picture the program loads is in the generated data tree.
class UiPicturesData : public GraphicsFixture {};

TEST_F(UiPicturesData, TheDataTreeHoldsEveryPicture)
{
    LoadUiResources();
    for (int row = 0; row < UI_PICTURE_COUNT; ++row) {
        LoadUiTexture(row);
        EXPECT_NE(g_pUiTextures[row], nullptr) << UiPicturePath(row);
        EXPECT_GT(g_UiTextureTable[row].m_iWidth, 0) << UiPicturePath(row);
    }
    for (int slot = 0; slot < STAFF_FACE_COUNT; ++slot)
        EXPECT_NE(g_pStaffFaceTextures[slot], nullptr) << StaffFacePath(slot);
    // Sizes the title card and the staff roll lay their pictures out by.
    EXPECT_EQ(g_UiTextureTable[UI_ROW_TITLE_FIRST].m_iWidth, 256);
    EXPECT_EQ(g_UiTextureTable[UI_ROW_STAFF_FIRST].m_iWidth, 512);
    EXPECT_EQ(g_UiTextureTable[UI_ROW_STAFF_FIRST].m_iHeight, 1024);
    EXPECT_EQ(g_UiTextureTable[UI_ROW_STAFF_FIRST + 1].m_iWidth, 1024);
    ReleaseUiTextures();
    EXPECT_EQ(g_pUiTextures[0], nullptr);
}
