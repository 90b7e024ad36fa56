#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "datagen/canvas.h"
#include "graphics/text_renderer.h"
#include "platform/system/cpu.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

class TextRenderers : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    // Level 0 of a texture as 32-bit or 16-bit values, top row first.
    std::vector<uint32_t> TexturePixels(IDirect3DTexture9* tex, UINT* w, UINT* h, D3DFORMAT* format)
    {
        D3DSURFACE_DESC desc{};
        tex->GetLevelDesc(0, &desc);
        *w = desc.Width;
        *h = desc.Height;
        *format = desc.Format;
        const UINT bpp = D3D9FormatBytesPerPixel(desc.Format);
        std::vector<uint32_t> out(static_cast<size_t>(desc.Width) * desc.Height);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * bpp, bpp);
                out[y * desc.Width + x] = v;
            }
        tex->UnlockRect(0);
        return out;
    }
};

std::string ScratchFile(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / "tb_text_renderer_test";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

}  // namespace

TEST_F(TextRenderers, FormatsFollowTheTextTextureFlag)
{
    for (int flag : {0, 1}) {
        CGdiTextRenderer r(dev, TextFontDescription(0), 0, flag);
        EXPECT_EQ(r.m_TextureFormat, flag ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4) << flag;
        EXPECT_EQ(r.m_DibFormat, r.m_TextureFormat);
        EXPECT_EQ(r.m_iDibBitsPerPixel, flag ? 32 : 16);
    }
    // The set: an adapter without pixel shader 1.1, or "FIXED" = 1, keeps
    // text textures in A8R8G8B8.
    const bool shaders = AdapterPixelShaderAtLeast(dev, 1, 1) && AdapterVertexShaderAtLeast(dev, 1, 1);
    WriteFontFixedSetting(0);
    {
        CTextRendererSet set(dev);
        EXPECT_EQ(set.m_iTextTextureFlag, shaders ? 0 : 1);
    }
    WriteFontFixedSetting(1);
    {
        CTextRendererSet set(dev);
        EXPECT_EQ(set.m_iTextTextureFlag, 1);
        EXPECT_EQ(ReadFontFixedSetting(), 1);
    }
    WriteFontFixedSetting(0);
}

// The road of a string: GDI draws white text, the flip makes only the glyph
// pixels opaque, the copy moves it into the texture in its format.
TEST_F(TextRenderers, CachedTextTexturesCarryAlphaOnlyOnGlyphs)
{
    for (int flag : {0, 1}) {
        CGdiTextRenderer r(dev, TextFontDescription(0), 0, flag);
        const int entry = r.AddText("Hi \x93\x8C");
        ASSERT_GE(entry, 0);
        const TextEntry* e = r.GetEntry(entry);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_iTextWidth, 30);  // 6 a byte
        EXPECT_EQ(e->m_iTextHeight, 12);
        EXPECT_EQ(e->m_iTexWidth % (flag ? 4 : 8), 0);
        UINT w, h;
        D3DFORMAT format;
        const auto px = TexturePixels(e->m_pTexture, &w, &h, &format);
        EXPECT_EQ(format, r.m_TextureFormat);
        const uint32_t opaque = flag ? 0xFFFFFFFFu : 0xFFFFu;
        int lit = 0;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                const uint32_t v = px[y * w + x];
                ASSERT_TRUE(v == 0 || v == opaque) << std::hex << v;
                if (v == opaque) {
                    ++lit;
                    EXPECT_FALSE(x >= 12 && x < 18) << "the space stays clear";
                }
            }
        EXPECT_GT(lit, 30);
    }
}

TEST_F(TextRenderers, CopiesIntoSixteenBitTexturesAndSubRectangles)
{
    CDibSection dib;
    ASSERT_TRUE(dib.Create(16, 4, D3DFMT_A8R8G8B8));
    auto* src = static_cast<uint32_t*>(dib.m_pBits);
    for (int i = 0; i < 64; ++i)
        src[i] = (i % 3 == 0) ? 0x00FF8040u : ((i % 3 == 1) ? 0x01FFFFFFu : 0xFF102030u);
    for (D3DFORMAT dst : {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}) {
        std::vector<uint32_t> results[2];
        for (int wide = 0; wide < 2; ++wide) {
            const CCpuFeatures saved = GetCpuFeatures();
            GetCpuFeatures().m_bSSE = wide;
            IDirect3DTexture9* tex = nullptr;
            ASSERT_EQ(dev->CreateTexture(32, 8, 1, 0, dst, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
            EXPECT_EQ(CopyDibToTexture(&dib, tex, 8, 2, 16, 4), D3D_OK);
            EXPECT_EQ(CopyDibToTexture(&dib, tex, 20, 6, 16, 4), D3DERR_INVALIDCALL);  // past the texture
            UINT w, h;
            D3DFORMAT f;
            results[wide] = TexturePixels(tex, &w, &h, &f);
            tex->Release();
            GetCpuFeatures() = saved;
        }
        EXPECT_EQ(results[0], results[1]);
        const auto& px = results[0];
        EXPECT_EQ(px[0], 0u);                    // outside the copied rectangle
        EXPECT_EQ(px[2 * 32 + 7], 0u);
        if (dst == D3DFMT_A1R5G5B5) {
            EXPECT_EQ(px[2 * 32 + 8], 0x7E08u);  // alpha 0: transparent
            EXPECT_EQ(px[2 * 32 + 9], 0xFFFFu);  // alpha 1: opaque
            EXPECT_EQ(px[2 * 32 + 10], 0x8886u);
        } else {
            EXPECT_EQ(px[2 * 32 + 8], 0x0F84u);
            EXPECT_EQ(px[2 * 32 + 9], 0x0FFFu);
            EXPECT_EQ(px[2 * 32 + 10], 0xF123u);
        }
    }
}

TEST_F(TextRenderers, TheCacheRendersOnceAndStaysBounded)
{
    CGdiTextRenderer r(dev, TextFontDescription(2), 0, 1);
    ASSERT_TRUE(dev->BeginScene() == D3D_OK);
    EXPECT_TRUE(DrawCachedText(&r, "Tokyo", 2, 2, 0xFFFFFFFFu, 1.0f));
    EXPECT_TRUE(DrawCachedText(&r, "Tokyo", 2, 20, 0xFFFFFFFFu, 1.0f));
    EXPECT_EQ(r.GetRenderCount(), 1);
    EXPECT_EQ(r.GetEntryCount(), 1);
    const int tokyo = r.FindText("Tokyo");
    EXPECT_EQ(tokyo, 0);

    // A frame-rate figure that changes every frame, for 10,000 frames.
    char text[32];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(text, sizeof text, "%d.%d fps", i / 10, i % 10);
        ASSERT_TRUE(DrawCachedText(&r, text, 2, 2, 0xFFFFFFFFu, 1.0f)) << i;
        if (i % 50 == 0) {  // a label drawn now and then stays cached
            ASSERT_TRUE(DrawCachedText(&r, "Tokyo", 2, 20, 0xFFFFFFFFu, 1.0f));
        }
    }
    EXPECT_LE(r.GetEntryCount(), TEXT_CACHE_LIMIT);
    EXPECT_LE(r.m_Entries.size(), static_cast<size_t>(TEXT_CACHE_LIMIT));
    EXPECT_EQ(r.FindText("Tokyo"), tokyo);
    EXPECT_EQ(r.FindText("0.0 fps"), -1);  // long forgotten
    EXPECT_GE(r.FindText("999.9 fps"), 0);
    const int before = r.GetRenderCount();
    EXPECT_TRUE(DrawCachedText(&r, "0.0 fps", 2, 2, 0xFFFFFFFFu, 1.0f));
    EXPECT_EQ(r.GetRenderCount(), before + 1);  // drawn again after being forgotten
    dev->EndScene();

    // A string wider than the work DIB is cut at 512 pixels.
    const std::string wide(120, 'W');
    const int e = r.AddText(wide.c_str());
    ASSERT_GE(e, 0);
    EXPECT_EQ(r.GetEntry(e)->m_iTexWidth, 512);
    EXPECT_EQ(r.GetEntry(e)->m_iTextWidth, 512);
}

TEST_F(TextRenderers, BitmapFontMetricsAndGlyphs)
{
    CBitmapFont f(dev, 3);
    // "AB": widths 10 and 8, line height 13.
    const SIZE ab = f.TextExtent("AB");
    EXPECT_EQ(ab.cx, 18);
    EXPECT_EQ(ab.cy, 13);
    // Codes 0x80 and up count as '*'; control codes as a space.
    EXPECT_EQ(f.CharSize(0x80).cx, f.CharSize('*').cx);
    EXPECT_EQ(f.CharSize(0xFF).cx, f.CharSize('*').cx);
    EXPECT_EQ(f.TextExtent("\x81\x80").cx, 2 * f.CharSize('*').cx);
    EXPECT_EQ(f.CharSize('\n').cx, f.CharSize(' ').cx);
    EXPECT_EQ(f.CharSize(127).cx, f.CharSize(' ').cx);
    const RECT star = f.GlyphRect('*');
    const RECT high = f.GlyphRect(0x80);
    EXPECT_EQ(std::memcmp(&star, &high, sizeof star), 0);
    const RECT a = f.GlyphRect('A');  // code 65: column 1, row 2
    EXPECT_EQ(a.left, 16);
    EXPECT_EQ(a.top, 32);

    // Font 0's atlas cells are 6 x 12, every other column used.
    CGdiTextRenderer g(dev, TextFontDescription(0), 1, 1);
    ASSERT_NE(g.m_pAtlasTexture, nullptr);
    EXPECT_EQ(g.m_iCellWidth, 6);
    EXPECT_EQ(g.m_iCellHeight, 12);
    EXPECT_EQ(g.m_iAtlasWidth, 192);
    EXPECT_EQ(g.m_iAtlasHeight, 72);
    const RECT b = g.GlyphRect('B');  // code 66: column 2, row 2
    EXPECT_EQ(b.left, 24);
    EXPECT_EQ(b.top, 24);
    EXPECT_EQ(g.TextExtent("abc").cx, 18);
}

// "AB" centred with font 3 in a 100-wide box at x = 10 starts at x = 51.
TEST_F(TextRenderers, BitmapFontDrawsCentredFromItsAtlas)
{
    // An atlas whose every glyph cell is a solid block as wide as its advance.
    const BYTE* widths = BitmapFontWidths(3);
    std::vector<uint8_t> indices(256 * 96, 0);
    for (int c = 0; c < 95; ++c)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < widths[c]; ++x)
                indices[static_cast<size_t>((c / 16) * 16 + y) * 256 + (c % 16) * 16 + x] = 1;
    const std::string file = ScratchFile("atlas3.tga");
    ASSERT_TRUE(SaveIndexedTga(file, 256, 96, indices, {0x00000000u, 0xFFFFFFFFu}));
    CBitmapFont f(dev, 3);
    ASSERT_TRUE(f.LoadAtlas(file.c_str()));
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_TRUE(DrawTextQuadsAligned(&f, RectF{10, 0, 100, 40}, "AB", TEXT_ALIGN_HCENTER, 0xFFFFFFFFu));
    dev->EndScene();
    D3D9TestFlush(dev);
    const auto px = ReadBackBuffer();
    int first = -1, last = -1;
    for (UINT x = 0; x < kW; ++x)
        if (At(px, x, 5) != 0) {
            if (first < 0) {
                first = static_cast<int>(x);
            }
            last = static_cast<int>(x);
        }
    EXPECT_EQ(first, 51);
    EXPECT_EQ(last, static_cast<int>(kW) - 1);  // the rest lies past the 64-pixel target

    // The same box moved left by 50 shows the whole text: 18 pixels from x = 1.
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_TRUE(DrawTextQuadsAligned(&f, RectF{-40, 0, 100, 40}, "AB", TEXT_ALIGN_HCENTER, 0xFFFFFFFFu));
    dev->EndScene();
    D3D9TestFlush(dev);
    const auto moved = ReadBackBuffer();
    first = last = -1;
    for (UINT x = 0; x < kW; ++x)
        if (At(moved, x, 5) != 0) {
            if (first < 0)
                first = static_cast<int>(x);
            last = static_cast<int>(x);
        }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 18);

    // Unreadable atlases leave the font without one.
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"short.tga", {0, 1, 1, 0}},
        {"truecolour.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 1, 2, 3, 4}},
        {"truncated.tga", {0, 1, 1, 0, 0, 2, 0, 32, 0, 0, 0, 0, 4, 0, 4, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1}},
        {"atlas.bmp", {}},
    };
    for (const Bad& b : bad) {
        const std::string path = ScratchFile(b.name);
        FILE* fp = std::fopen(path.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        if (!b.bytes.empty())
            std::fwrite(b.bytes.data(), 1, b.bytes.size(), fp);
        std::fclose(fp);
        EXPECT_FALSE(f.LoadAtlas(path.c_str())) << b.name;
        EXPECT_EQ(f.m_pAtlasTexture, nullptr) << b.name;
        EXPECT_FALSE(DrawTextQuads(&f, 0xFFFFFFFFu, 0, 0, "AB", 1.0f));
    }
    EXPECT_FALSE(f.LoadAtlas(ScratchFile("missing.tga").c_str()));
}

TEST_F(TextRenderers, PackedIndexReaderPacksNibblesBottomUp)
{
    // 4 x 2 picture, file rows bottom-up: the last file row is the top row.
    const std::string file = ScratchFile("packed.tga");
    ASSERT_TRUE(SaveIndexedTga(file, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    PackedIndexImage img;
    ASSERT_TRUE(ReadPackedIndexTga(file.c_str(), &img));
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.bytesPerRow, 2);
    // The reader puts the last file row first; the writer stores the top
    // row first, so the picture comes out upside down.
    EXPECT_EQ(img.buffer, (std::vector<BYTE>{0x56, 0x78, 0x12, 0x34}));
    EXPECT_FALSE(ReadPackedIndexTga(ScratchFile("missing.tga").c_str(), &img));
}

// The slot forms reach the renderers 0..5 of the program's set and refuse
// any other slot, or a missing set; the count over all slots adds up every
// renderer's own cache.
TEST_F(TextRenderers, SlotsAddressTheSetsRenderers)
{
    CTextRendererSet set(dev);
    set.CreateRenderers();
    struct KeepSet {
        CTextRendererSet* saved = g_pTextRenderers;
        ~KeepSet() { g_pTextRenderers = saved; }
    } keep;
    g_pTextRenderers = nullptr;
    EXPECT_EQ(AddTextSlot(0, "Tokyo"), -1);
    EXPECT_EQ(GetEntryCountAll(), 0);
    g_pTextRenderers = &set;
    struct Case {
        int slot;
        const char* text;
        bool reached;
    } cases[] = {
        {0, "Tokyo", true}, {0, "Osaka", true}, {2, "Tokyo", true}, {-1, "Nagoya", false}, {6, "Nagoya", false},
    };
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " " << c.text);
        EXPECT_EQ(FindTextSlot(c.slot, c.text), -1);
        const int entry = AddTextSlot(c.slot, c.text);
        EXPECT_EQ(entry >= 0, c.reached);
        EXPECT_EQ(FindTextSlot(c.slot, c.text), entry);
        EXPECT_EQ(DrawEntrySlot(c.slot, entry, 0xFFFFFFFFu, 2, 2, 1.0f), c.reached ? TRUE : FALSE);
        added += c.reached ? 1 : 0;
        EXPECT_EQ(GetEntryCountAll(), added);
    }
    // Slot 3 is a bitmap font: its text is drawn as quads from the atlas.
    EXPECT_TRUE(DrawTextQuadsSlot(3, 0xFFFFFFFFu, 2, 2, "AB", 1.0f));
    EXPECT_FALSE(DrawTextQuadsSlot(6, 0xFFFFFFFFu, 2, 2, "AB", 1.0f));
    dev->EndScene();
}

// The data tree holds the three bitmap-font atlases.
TEST_F(TextRenderers, GeneratedAtlasesLoad)
{
    for (int font = 3; font <= 5; ++font) {
        CBitmapFont f(dev, font);
        ASSERT_NE(f.m_pAtlasTexture, nullptr) << BitmapFontFile(font);
        EXPECT_EQ(f.m_iAtlasWidth, 256);
        EXPECT_EQ(f.m_iAtlasHeight, 96);
        // Cell of 'A' holds some opaque pixels, the space cell none.
        UINT w, h;
        D3DFORMAT format;
        const auto px = TexturePixels(f.m_pAtlasTexture, &w, &h, &format);
        auto cellAlpha = [&](int code) {
            const RECT r = f.GlyphRect(code);
            int n = 0;
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    n += (px[static_cast<size_t>(y) * w + x] >> 24) > 128;
            return n;
        };
        EXPECT_GT(cellAlpha('A'), 10) << font;
        EXPECT_EQ(cellAlpha(' '), 0) << font;
    }
}
