/*
 * Checks fonts, text measuring, text drawing and bitmap sections of the GDI layer. The drawing
 * tests make a Dib, select it and a font into a TextDc, draw, and then read the pixels straight
 * from the section's memory. Both helpers free their handles on destruction, and order matters
 * there: a bitmap still selected cannot be deleted, so its device context has to go first. The
 * last tests cover refused headers, invalid handles and the default state of a new context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Face names and texts as the program holds them: cp932 bytes.
const char kGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";          // ＭＳ ゴシック
const char kPGothic[] = "\x82\x6C\x82\x72\x82\x6F\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳＰ ゴシック
// Two characters in four bytes, which lets the measuring test tell a count of bytes from a count
// of characters.
const char kTokyo[] = "\x93\x8C\x8B\x9E";                                                  // 東京

// Owns the bitmap handle only. The pixel memory belongs to the section and goes with it, so bits
// must not be used after the bitmap is deleted.
struct Dib {
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    int width = 0, height = 0, bpp = 0;
    ~Dib()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
    // Takes y from the top of the picture. For a bottom-up bitmap pass topDown as false: with
    // height 16, y 0 is then read from row 15 in memory. Any depth other than 32 is read as 16
    // bits.
    uint32_t At(int x, int y, bool topDown = true) const
    {
        // Rows are padded to a multiple of four bytes: three 16-bit pixels take 6 bytes, and (6 +
        // 3) & ~3 gives 8.
        const int stride = ((width * bpp / 8) + 3) & ~3;
        const int row = topDown ? y : height - 1 - y;
        const uint8_t* p = static_cast<const uint8_t*>(bits) + row * stride + x * (bpp / 8);
        if (bpp == 32) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    // Goes through the rows in memory order, which is enough for either orientation since all
    // pixels get the same value. At 16 bits only the low half of the value is stored.
    void Fill(uint32_t value)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = static_cast<uint8_t*>(bits) + y * (((width * bpp / 8) + 3) & ~3) + x * (bpp / 8);
                if (bpp == 32)
                    std::memcpy(p, &value, 4);
                else {
                    const uint16_t v = static_cast<uint16_t>(value);
                    std::memcpy(p, &v, 2);
                }
            }
    }
};

// A negative h asks for a top-down bitmap; the sign goes to the header, while d.height keeps the
// plain row count that At and Fill need. The result is true only if both the handle and the pixel
// pointer came back.
bool MakeDib(Dib& d, int w, int h, int bpp, DWORD a, DWORD r, DWORD g, DWORD b)
{
    BITMAPV4HEADER hdr{};
    // The size field tells the callee that a V4 header, with its masks, stands behind the
    // BITMAPINFO pointer.
    hdr.bV4Size = sizeof hdr;
    hdr.bV4Width = w;
    hdr.bV4Height = h;
    hdr.bV4Planes = 1;
    hdr.bV4BitCount = static_cast<WORD>(bpp);
    hdr.bV4V4Compression = BI_BITFIELDS;
    hdr.bV4AlphaMask = a;
    hdr.bV4RedMask = r;
    hdr.bV4GreenMask = g;
    hdr.bV4BlueMask = b;
    d.bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&hdr), DIB_RGB_COLORS, &d.bits,
                                nullptr, 0);
    d.width = w;
    d.height = h < 0 ? -h : h;
    d.bpp = bpp;
    return d.bitmap && d.bits;
}

struct TextDc {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = nullptr;
    ~TextDc()
    {
        // The context goes before the font, so that the font is no longer selected when it is
        // deleted.
        DeleteDC(dc);
        if (font)
            DeleteObject(font);
    }
    // Takes over the font, which the destructor then deletes. Call it once per object, as only the
    // latest handle is kept.
    void Use(HFONT f)
    {
        font = f;
        SelectObject(dc, f);
    }
};

// Asks for cells 12 high and 6 wide, from which the pixel extents expected below are worked out: 6
// for a one-byte character, 12 for a two-byte one. The caller owns the handle.
HFONT UiFont() { return CreateFontA(12, 6, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, kGothic); }

SIZE Measure(HDC dc, const char* s)
{
    // The -1 values make a call that fills in nothing show up as a wrong size. The length passed
    // is in bytes, not characters.
    SIZE sz{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &sz));
    return sz;
}

}  // namespace

TEST(Gdi, FaceNamesMapToTheInstalledFaces)
{
    char family[128];
    ASSERT_TRUE(GdiResolveFaceFamily(kGothic, family, sizeof family));
    EXPECT_STREQ(family, "IPAGothic");
    ASSERT_TRUE(GdiResolveFaceFamily(kPGothic, family, sizeof family));
    EXPECT_STREQ(family, "IPAPGothic");
    // These Latin names must resolve to something outside the Japanese IPA family.
    for (const char* sans : {"Arial", "System"}) {
        ASSERT_TRUE(GdiResolveFaceFamily(sans, family, sizeof family)) << sans;
        EXPECT_EQ(std::string(family).find("IPA"), std::string::npos) << sans << " -> " << family;
    }
    // "IPAGothic" needs ten bytes with its terminator, so a four-byte buffer must give a failure
    // and not a shortened name.
    char tiny[4];
    EXPECT_FALSE(GdiResolveFaceFamily(kGothic, tiny, sizeof tiny));
}

TEST(Gdi, MonospacedUiFontMeasuresSixPerByte)
{
    TextDc t;
    t.Use(UiFont());
    ASSERT_NE(t.font, nullptr);
    // The width is six times the byte count: "59.9 fps" has 8 bytes and gives 48. Empty text has
    // no width but still the full height of 12.
    struct Case {
        const char* text;
        LONG width;
    } cases[] = {
        {"A", 6}, {"ABC", 18}, {"59.9 fps", 48}, {kTokyo, 24}, {"", 0},
    };
    for (const Case& c : cases) {
        SIZE sz = Measure(t.dc, c.text);
        EXPECT_EQ(sz.cx, c.width) << c.text;
        EXPECT_EQ(sz.cy, 12) << c.text;
    }
    // Character extra spacing is added once per character.
    SetTextCharacterExtra(t.dc, 2);
    // Three characters add 3 * 2 to 18. The Japanese text adds 2 * 2 to 24, not 4 * 2, because
    // spacing goes by character and not by byte.
    EXPECT_EQ(Measure(t.dc, "ABC").cx, 24);
    EXPECT_EQ(Measure(t.dc, kTokyo).cx, 28);
}

TEST(Gdi, BoldIsOnePixelWiderPerCharacterAndLogFontRoundTrips)
{
    TextDc regular, bold;
    regular.Use(CreateFontA(14, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, kPGothic));
    bold.Use(CreateFontA(14, 0, 0, 0, 700, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, kPGothic));
    ASSERT_TRUE(regular.font && bold.font);
    // "Rail" has four characters, hence four more pixels.
    EXPECT_EQ(Measure(bold.dc, "Rail").cx, Measure(regular.dc, "Rail").cx + 4);
    EXPECT_EQ(Measure(bold.dc, "Rail").cy, 14);

    LOGFONTA lf{};
    // The return value is the number of bytes stored, 60 for a full LOGFONTA: 20 for five LONGs, 8
    // single-byte fields and 32 for the face name.
    EXPECT_EQ(GetObjectA(bold.font, sizeof lf, &lf), 60);
    EXPECT_EQ(lf.lfHeight, 14);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, kPGothic);
    HFONT again = CreateFontIndirectA(&lf);
    ASSERT_NE(again, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, again);
    EXPECT_EQ(Measure(dc, "Rail").cx, Measure(bold.dc, "Rail").cx);
    // The context is deleted first so that the font is free for the checked delete.
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(again));
}

// White text on opaque black: every drawn pixel carries the text colour with
// zero alpha, every other pixel is untouched, and nothing is blended.
TEST(Gdi, TextPixelsAreCrispWithZeroAlpha)
{
    // In each row black is the alpha mask alone and white is the three colour masks joined with
    // alpha clear, for example 0x7C00 | 0x03E0 | 0x001F = 0x7FFF.
    struct Format {
        int bpp;
        DWORD a, r, g, b;
        uint32_t black, white;
    } formats[] = {
        {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x00FFFFFF},
        {16, 0xF000, 0x0F00, 0x00F0, 0x000F, 0xF000, 0x0FFF},
        {16, 0x8000, 0x7C00, 0x03E0, 0x001F, 0x8000, 0x7FFF},
    };
    for (const Format& f : formats) {
        Dib d;
        ASSERT_TRUE(MakeDib(d, 128, -16, f.bpp, f.a, f.r, f.g, f.b));
        d.Fill(f.black);
        // Declared after the Dib and so destroyed before it, which releases the bitmap ahead of
        // its own delete.
        TextDc t;
        t.Use(UiFont());
        SelectObject(t.dc, d.bitmap);
        SetBkMode(t.dc, TRANSPARENT);
        SetTextColor(t.dc, 0xFFFFFF);
        ASSERT_TRUE(TextOutA(t.dc, 0, 0, "Hi\x93\x8C", 4));
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 128; ++x) {
                const uint32_t v = d.At(x, y);
                // A smoothed edge would produce some third value and stop the test here.
                ASSERT_TRUE(v == f.black || v == f.white) << std::hex << v << " at " << x << "," << y;
                if (v == f.white) {
                    ++drawn;
                    EXPECT_LT(x, 24);  // inside the 6 + 6 + 12 pixel extent
                }
            }
        // Without this lower bound, a call that drew nothing would pass the pixel checks.
        EXPECT_GT(drawn, 30) << f.bpp;
        SelectObject(t.dc, nullptr);
    }
}

TEST(Gdi, OpaqueBackgroundFillsTheTextCell)
{
    Dib d;
    // No Fill is needed: a new section starts as zeros, which is what the pixels outside the cell
    // are compared with.
    ASSERT_TRUE(MakeDib(d, 64, -20, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF));
    TextDc t;
    t.Use(UiFont());
    SelectObject(t.dc, d.bitmap);
    SetBkMode(t.dc, OPAQUE);
    // RGB puts red in the lowest byte, while this bitmap's red mask is the third byte. Blue must
    // therefore be stored as 0x0000FF and red as 0xFF0000; a missing conversion would swap them.
    SetBkColor(t.dc, RGB(0, 0, 255));
    SetTextColor(t.dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutA(t.dc, 4, 2, "ab", 2));
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t v = d.At(x, y);
            // The cell is two 6-pixel characters wide and 12 high from the point (4, 2), so x runs
            // from 4 to 15 and y from 2 to 13.
            const bool inCell = x >= 4 && x < 16 && y >= 2 && y < 14;
            if (!inCell)
                EXPECT_EQ(v, 0u) << x << "," << y;
            else
                EXPECT_TRUE(v == 0x0000FFu || v == 0xFF0000u) << std::hex << v;
            red += v == 0xFF0000u;
        }
    EXPECT_GT(red, 5);
}

TEST(Gdi, AlignmentAndBottomUpBitmaps)
{
    // Positive height: row 0 in memory is the bottom of the picture.
    Dib d;
    ASSERT_TRUE(MakeDib(d, 100, 16, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF));
    TextDc t;
    t.Use(UiFont());
    SelectObject(t.dc, d.bitmap);
    SetBkMode(t.dc, TRANSPARENT);
    SetTextColor(t.dc, 0xFFFFFF);

    // Finds the bounds of the white pixels, reading the rows bottom-up. If nothing was drawn the
    // start values remain, and minY at 1000 then fails the check on the top rows.
    auto span = [&](int* minX, int* maxX, int* minY) {
        *minX = 1000, *maxX = -1, *minY = 1000;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 100; ++x)
                if (d.At(x, y, false) == 0xFFFFFFu) {
                    *minX = std::min(*minX, x);
                    *maxX = std::max(*maxX, x);
                    *minY = std::min(*minY, y);
                }
    };
    // "MMM" is 3 * 6 = 18 pixels wide: left-aligned at 10 it spans 10 to 28, right-aligned at 90
    // it starts at 72, and centred on 50 it starts at 41.
    struct Case {
        UINT align;
        int x;
        int lo, hi;  // the drawn columns must lie in [lo, hi)
    } cases[] = {
        {TA_LEFT | TA_TOP, 10, 10, 28},
        {TA_RIGHT | TA_TOP, 90, 72, 90},
        {TA_CENTER | TA_TOP, 50, 41, 59},
    };
    for (const Case& c : cases) {
        // The rows share one bitmap, so the text of the row before has to be cleared.
        d.Fill(0);
        SetTextAlign(t.dc, c.align);
        ASSERT_TRUE(TextOutA(t.dc, c.x, 0, "MMM", 3));
        int minX, maxX, minY;
        span(&minX, &maxX, &minY);
        EXPECT_GE(minX, c.lo) << c.align;
        EXPECT_LT(maxX, c.hi) << c.align;
        // A cell of 12 rows in a picture of 16 would begin at row 4 or later if it were drawn
        // upside down in memory.
        EXPECT_LT(minY, 4) << "text must start near the picture's top";
    }
}

TEST(Gdi, DibSectionHeadersAreChecked)
{
    // Masks count only with BI_BITFIELDS, so the plain 24-bit row passes with zeros. The refused
    // ones have a gap (0xFF00FF), lie beyond 16 bits (0x1F0000) or are empty. The huge size would
    // need 40,000,000,000 bytes.
    struct Case {
        const char* what;
        LONG w, h;
        WORD bpp;
        DWORD compression;
        DWORD r, g, b;
        bool ok;
    } cases[] = {
        {"32-bit fields", 8, -8, 32, BI_BITFIELDS, 0xFF0000, 0xFF00, 0xFF, true},
        {"16-bit 565", 8, 8, 16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, true},
        {"24-bit plain", 3, 3, 24, BI_RGB, 0, 0, 0, true},
        {"zero width", 0, 8, 32, BI_RGB, 0, 0, 0, false},
        {"zero height", 8, 0, 32, BI_RGB, 0, 0, 0, false},
        {"8-bit", 8, 8, 8, BI_RGB, 0, 0, 0, false},
        {"broken mask", 8, 8, 32, BI_BITFIELDS, 0xFF00FF, 0xFF00, 0xFF, false},
        {"16-bit mask too wide", 8, 8, 16, BI_BITFIELDS, 0x1F0000, 0x07E0, 0x001F, false},
        {"no red mask", 8, 8, 32, BI_BITFIELDS, 0, 0xFF00, 0xFF, false},
        {"huge", 100000, -100000, 32, BI_RGB, 0, 0, 0, false},
        {"compressed", 8, 8, 32, 1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        BITMAPV4HEADER hdr{};
        hdr.bV4Size = sizeof hdr;
        hdr.bV4Width = c.w;
        hdr.bV4Height = c.h;
        hdr.bV4Planes = 1;
        hdr.bV4BitCount = c.bpp;
        hdr.bV4V4Compression = c.compression;
        hdr.bV4RedMask = c.r;
        hdr.bV4GreenMask = c.g;
        hdr.bV4BlueMask = c.b;
        // Starts as a non-null dummy, so a refused call has to set the pointer to null itself to
        // pass.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&hdr), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
        EXPECT_EQ(bm != nullptr, c.ok) << c.what;
        EXPECT_EQ(bits != nullptr, c.ok) << c.what;
        if (bm) {
            BITMAP info{};
            ASSERT_EQ(GetObjectA(bm, sizeof info, &info), static_cast<int>(sizeof info));
            EXPECT_EQ(info.bmWidthBytes % 4, 0) << c.what;
            EXPECT_EQ(info.bmBits, bits);
            const auto* p = static_cast<const uint8_t*>(bits);
            // Covers whole rows with their padding: the 24-bit bitmap has 9 bytes of pixels in
            // each 12-byte row.
            for (int i = 0; i < info.bmWidthBytes * info.bmHeight; ++i)
                ASSERT_EQ(p[i], 0) << c.what;
            EXPECT_TRUE(DeleteObject(bm));
        }
    }
}

TEST(Gdi, HandlesAreCheckedAndSelectedObjectsStay)
{
    Dib d;
    ASSERT_TRUE(MakeDib(d, 8, 8, 32, 0, 0xFF0000, 0xFF00, 0xFF));
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // A null result here means that no bitmap was selected before, not a failure; the next call
    // shows that the selection took effect. For the second context below null is a refusal, and
    // its current bitmap stays null.
    EXPECT_EQ(SelectObject(dc, d.bitmap), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), d.bitmap);
    // A bitmap lives in one device context at a time.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, d.bitmap), nullptr);
    EXPECT_EQ(GetCurrentObject(other, OBJ_BITMAP), nullptr);
    EXPECT_TRUE(DeleteDC(other));
    // Still selected: deleting fails and the pixels stay valid.
    EXPECT_FALSE(DeleteObject(d.bitmap));
    // Deleting the context releases the bitmap, which can then be deleted once. A second delete of
    // either handle reports failure.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(d.bitmap));
    EXPECT_FALSE(DeleteObject(d.bitmap));
    // Keeps the destructor from deleting the handle again.
    d.bitmap = nullptr;

    EXPECT_EQ(SetBkMode(nullptr, TRANSPARENT), 0);
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "x", 1));
    SIZE sz;
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "x", 1, &sz));
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);

    // A device context without a font measures with the system font.
    HDC plain = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(GetTextExtentPoint32A(plain, "abc", 3, &sz));
    EXPECT_GT(sz.cx, 0);
    // The setters return the previous value, so these calls also check the defaults of a new
    // context: black text, no extra spacing, and left and top alignment.
    EXPECT_EQ(SetTextColor(plain, RGB(1, 2, 3)), 0u);
    EXPECT_EQ(SetTextColor(plain, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetMapMode(plain, MM_TEXT), MM_TEXT);
    EXPECT_EQ(SetTextCharacterExtra(plain, 3), 0);
    EXPECT_EQ(SetTextAlign(plain, TA_BASELINE), TA_LEFT | TA_TOP);
    DeleteDC(plain);
}
