/*
 * Draws text and lines into in-memory bitmaps behind the GDI calls, using fontconfig to find font
 * files and FreeType to rasterise them. Handles are plain pointers to objects and device contexts,
 * and they count as valid only while they sit in two global sets guarded by one lock. A caller
 * makes a context, a bitmap and perhaps a font or pen, selects them into the context, and draws;
 * TextOutA and LineTo then end in PutPixel, which clips. An object must be selected out, or its
 * context deleted, before DeleteObject will take it.
 */
#include "platform/gdi/gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/system/text.h"

// ---------------------------------------------------------------------------
// Handle records

enum class GdiKind { Font, Bitmap, Pen };

// One rasterised glyph with a whole byte per pixel, so TextOutA can test coverage without
// unpacking bits. A glyph that failed to load keeps these zeros: it draws nothing and takes no
// width.
struct GdiGlyph {
    int left = 0;    // pixels from the pen to the bitmap's left edge
    int top = 0;     // pixels from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<uint8_t> mask;  // width * height, 1 where the glyph covers
};

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    // Has to be virtual: DeleteObject deletes through this base type, and the font and bitmap
    // destructors release a FreeType face and the pixel block.
    virtual ~GdiObject() = default;
    GdiKind kind;
    // The context that holds this object, or null. DeleteObject refuses while it is set, and
    // SelectObject uses it to keep a bitmap out of a second context.
    PlatformDC* selectedIn = nullptr;
};

namespace {

struct FontObject : GdiObject {
    FontObject() : GdiObject(GdiKind::Font) {}
    ~FontObject() override
    {
        // Null when LoadFontFace failed, because it stores the face only after its last check and
        // closes its local one itself on the earlier exits.
        if (face)
            FT_Done_Face(face);
    }
    // The request as the caller gave it, not what was matched; GetObjectA and GetTextMetricsA
    // report from it.
    LOGFONTA lf{};
    FT_Face face = nullptr;
    int cellHeight = 0;
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    bool synthBold = false;
    bool fixedPitch = false;
    // Filled by GetGlyph on first use, keyed by Unicode code point, and kept until the font is
    // deleted.
    std::unordered_map<uint32_t, GdiGlyph> glyphs;
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(GdiKind::Bitmap) {}
    ~BitmapObject() override { std::free(bits); }
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    DWORD masks[4] = {};  // red, green, blue, alpha
    int stride = 0;
    // Owned here and allocated with aligned_alloc, hence the free in the destructor. The caller of
    // CreateDIBSection holds the same pointer, which dies with this object.
    uint8_t* bits = nullptr;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(GdiKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

}  // namespace

// The drawing state behind an HDC. Null object slots are normal: DcFont and StockPen fill in for a
// missing font or pen, and without a bitmap the drawing calls only update the position.
struct PlatformDC {
    FontObject* font = nullptr;
    BitmapObject* bitmap = nullptr;
    PenObject* pen = nullptr;  // null: the stock black pen
    int bkMode = OPAQUE;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF textColor = 0;
    int mapMode = MM_TEXT;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    // The current position, shared by MoveToEx, LineTo and, when TA_UPDATECP is set, TextOutA.
    int curX = 0;
    int curY = 0;
};

namespace {

// Guards the sets and the objects in them, as well as library start-up. The lookup, font and pixel
// helpers below do not take it themselves; they expect the calling API function to hold it.
std::recursive_mutex g_lock;
FT_Library g_ft = nullptr;
bool g_fcUp = false;
std::unordered_set<GdiObject*> g_objects;
std::unordered_set<PlatformDC*> g_dcs;
FontObject* g_stockFont = nullptr;

// Starts each library once. A failure is not remembered, so the next call tries again, and a
// FreeType handle already made is kept when only fontconfig failed.
bool EnsureLibraries()
{
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) {
        g_ft = nullptr;
        return false;
    }
    if (!g_fcUp)
        g_fcUp = FcInit() == FcTrue;
    return g_fcUp;
}

FontObject* AsFont(HGDIOBJ h)
{
    // The set lookup must come before the read of kind: a deleted handle is then rejected by its
    // address alone, without touching freed memory. AsBitmap and AsPen rely on the same order.
    if (!h || !g_objects.count(h) || h->kind != GdiKind::Font)
        return nullptr;
    return static_cast<FontObject*>(h);
}

BitmapObject* AsBitmap(HGDIOBJ h)
{
    if (!h || !g_objects.count(h) || h->kind != GdiKind::Bitmap)
        return nullptr;
    return static_cast<BitmapObject*>(h);
}

PenObject* AsPen(HGDIOBJ h)
{
    if (!h || !g_objects.count(h) || h->kind != GdiKind::Pen)
        return nullptr;
    return static_cast<PenObject*>(h);
}

// The stock black pen, made once and never deleted.
PenObject* StockPen()
{
    static PenObject* stock = [] {
        auto* pen = new PenObject();
        // Registered like any other pen so that AsPen accepts it when a caller selects it back.
        // Callers hold the lock, which this insert needs.
        g_objects.insert(pen);
        return pen;
    }();
    return stock;
}

PlatformDC* AsDc(HDC h) { return (h && g_dcs.count(h)) ? h : nullptr; }

// ---------------------------------------------------------------------------
// Face mapping

std::string StripSpaces(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == ' ')
            continue;
        if (utf8.compare(i, 3, "\xE3\x80\x80") == 0) {  // ideographic space
            // Two here and one from the loop step over the three bytes. The lead byte 0xE3 cannot
            // occur inside another UTF-8 character, so the test never matches halfway through one.
            i += 2;
            continue;
        }
        out += utf8[i];
    }
    return out;
}

// The face names the program asks for, and the installed families that
// stand in for them.
std::string MapFamily(const std::string& requestedUtf8)
{
    struct Alias {
        const char* name;
        const char* family;
    };
    static const Alias kAliases[] = {
        {"ＭＳゴシック", "IPAGothic"},
        {"MSGothic", "IPAGothic"},
        {"ＭＳＰゴシック", "IPAPGothic"},
        {"MSPGothic", "IPAPGothic"},
        {"Arial", "Arial"},
        {"System", "sans-serif"},
        {"", "sans-serif"},
    };
    // The alias keys hold no spaces, so the request loses its own before the comparison. "ms
    // gothic" becomes "msgothic", matches "MSGothic" without regard to case and gives "IPAGothic".
    // A name with no alias goes on unchanged, spaces included.
    const std::string key = StripSpaces(requestedUtf8);
    for (const Alias& a : kAliases) {
        if (strcasecmp(key.c_str(), a.name) == 0)
            return a.family;
    }
    return requestedUtf8;
}

// Asks fontconfig for the closest scalable font, so a family that is not installed can still yield
// a file of another family. path and index are written only on success.
bool MatchFontFile(const std::string& family, bool bold, bool italic, std::string* path, int* index)
{
    FcPattern* pat = FcPatternCreate();
    if (!pat)
        return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before FcFontMatch: the first applies the configured rules
    // and aliases, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match)
        return false;
    // Points into the match pattern, so the path is copied out before that pattern is destroyed.
    FcChar8* file = nullptr;
    int idx = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        *path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) != FcResultMatch)
            idx = 0;
        *index = idx;
    }
    FcPatternDestroy(match);
    return ok;
}

std::string FaceNameUtf8(const char* faceCp932)
{
    char buf[LF_FACESIZE + 1] = {};
    if (faceCp932) {
        // A face name may fill all LF_FACESIZE bytes with no terminator. The bounded length and
        // the extra zero byte in buf keep the later strlen inside the buffer.
        size_t n = strnlen(faceCp932, LF_FACESIZE);
        std::memcpy(buf, faceCp932, n);
    }
    return Cp932ToUtf8(std::string_view(buf, strlen(buf)));
}

// Opens and sizes the face for a font description; the cell height,
// ascent and descent follow GDI's rule: a positive height is the cell
// height, a negative one the em height.
bool LoadFontFace(FontObject* f)
{
    const LOGFONTA& lf = f->lf;
    const bool wantBold = lf.lfWeight >= 600;
    std::string path;
    int index = 0;
    if (!MatchFontFile(MapFamily(FaceNameUtf8(lf.lfFaceName)), wantBold, lf.lfItalic != 0, &path, &index))
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_ft, path.c_str(), index, &face) != 0)
        return false;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return false;
    }
    // GetGlyph looks characters up by Unicode code point, which is what Cp932ToUtf32 delivers.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    const double upem = face->units_per_EM;
    double asc = face->ascender;
    double desc = -static_cast<double>(face->descender);
    // The sum is a divisor below, so a face without usable vertical metrics gets a split of 0.88
    // and 0.12 of the em.
    if (asc + desc <= 0) {
        asc = upem * 0.88;
        desc = upem * 0.12;
    }
    double emY;
    int cell;
    // With 2048 units per em, ascent 1854 and descent 434, a height of 16 gives a 16-pixel cell
    // and an em of 16 * 2048 / 2288, about 14.3. A height of -16 gives an em of 16 and a cell of
    // 17.875, rounded to 18.
    if (lf.lfHeight > 0) {
        cell = lf.lfHeight;
        emY = cell * upem / (asc + desc);
    } else if (lf.lfHeight < 0) {
        emY = -static_cast<double>(lf.lfHeight);
        cell = static_cast<int>(std::lround(emY * (asc + desc) / upem));
    } else {
        cell = 16;
        emY = cell * upem / (asc + desc);
    }
    cell = std::clamp(cell, 1, 2048);
    emY = std::clamp(emY, 1.0, 2048.0);
    double avgUnits = upem / 2;
    if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->xAvgCharWidth > 0)
            avgUnits = os2->xAvgCharWidth;
    }
    // Without a requested width the em is as wide as it is high, which keeps the natural
    // proportions. A width of 8 with an average of 1024 units out of 2048 gives a horizontal em of
    // 16 pixels, whatever the height.
    double emX = emY;
    if (lf.lfWidth > 0)
        emX = std::clamp(lf.lfWidth * upem / avgUnits, 1.0, 2048.0);
    // Sizes are in 1/64 point, and at 72 dpi one point is one pixel, so the pixel sizes only need
    // multiplying by 64.
    if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                         static_cast<FT_F26Dot6>(std::lround(emY * 64)), 72, 72) != 0) {
        FT_Done_Face(face);
        return false;
    }
    f->face = face;
    f->cellHeight = cell;
    f->ascent = std::clamp(static_cast<int>(std::lround(emY * asc / upem)), 0, cell);
    // Taken as the remainder rather than rounded separately, so ascent and descent add up to the
    // cell height exactly. In the 16-pixel example the ascent is 13 and the descent 3.
    f->descent = cell - f->ascent;
    // Set only when bold was wanted and the matched face is not bold already; otherwise a true
    // bold face would be thickened twice.
    f->synthBold = wantBold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    f->fixedPitch = FT_IS_FIXED_WIDTH(face) || (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
    f->aveCharWidth = lf.lfWidth > 0 ? lf.lfWidth : static_cast<int>(std::lround(emX * avgUnits / upem));
    f->maxCharWidth = static_cast<int>(std::lround(emX * face->max_advance_width / upem));
    return true;
}

// Renders a character once and serves it from the cache afterwards. The reference stays valid
// while more glyphs are added, because unordered_map does not move its elements when it grows. A
// failed load is cached too, as an empty glyph, and not tried again.
const GdiGlyph& GetGlyph(FontObject* f, uint32_t code)
{
    auto it = f->glyphs.find(code);
    if (it != f->glyphs.end())
        return it->second;
    GdiGlyph g;
    // Gives index 0 for a character the face lacks, and glyph 0, the font's missing-character
    // shape, is then drawn.
    FT_UInt gi = FT_Get_Char_Index(f->face, code);
    if (FT_Load_Glyph(f->face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
        FT_GlyphSlot slot = f->face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // The advance is in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel.
        // 500 is 7.81 pixels and becomes 532 >> 6 = 8.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        const int extra = f->synthBold ? 1 : 0;
        g.width = static_cast<int>(bm.width) + extra;
        g.height = static_cast<int>(bm.rows);
        g.mask.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y) {
            // Rows are pitch bytes apart, which can be more than the pixels need.
            const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < static_cast<int>(bm.width); ++x) {
                bool on;
                // Mono bitmaps pack eight pixels to a byte, leftmost in the highest bit: x = 10 is
                // bit 5 of byte 1. A bitmap of another mode is read as one byte per pixel and cut
                // at half coverage.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    on = (row[x >> 3] >> (7 - (x & 7))) & 1;
                else
                    on = row[x] >= 128;
                if (on) {
                    // Simulated bold is GDI's overstrike: the glyph again one
                    // pixel to the right, one pixel wider.
                    g.mask[static_cast<size_t>(y) * g.width + x] = 1;
                    if (extra)
                        g.mask[static_cast<size_t>(y) * g.width + x + 1] = 1;
                }
            }
        }
        g.advance += extra;
    }
    return f->glyphs.emplace(code, std::move(g)).first->second;
}

// Gives the selected font, or else a 16-pixel bold "System" font built on first need and shared by
// the contexts without one. Null means that font could not be loaded; the next call tries again.
FontObject* DcFont(PlatformDC* dc)
{
    if (dc->font)
        return dc->font;
    if (!g_stockFont) {
        auto* f = new FontObject();
        f->lf.lfHeight = 16;
        f->lf.lfWeight = FW_BOLD;
        f->lf.lfCharSet = SHIFTJIS_CHARSET;
        std::strcpy(f->lf.lfFaceName, "System");
        if (!EnsureLibraries() || !LoadFontFace(f)) {
            delete f;
            return nullptr;
        }
        g_stockFont = f;  // lives for the whole run, never a handle
    }
    return g_stockFont;
}

// Adds the extra spacing after the last character too: three glyphs of 8 pixels with an extra of 2
// measure 30. TextOutA moves its pen by the same sum, so measured and drawn widths agree.
int Extent(FontObject* f, const std::u32string& codes, int charExtra)
{
    int w = 0;
    for (char32_t c : codes)
        w += GetGlyph(f, c).advance + charExtra;
    return w;
}

int MaskBits(DWORD m) { return __builtin_popcount(m); }
// The count of trailing zeros is undefined for 0, hence the test.
int MaskShift(DWORD m) { return m ? __builtin_ctz(m) : 0; }

uint32_t PackComponent(uint8_t v, DWORD mask)
{
    if (!mask)
        return 0;
    const int bits = MaskBits(mask);
    // Keeps the top bits of the component when the mask is narrower than eight bits. 0xFF in mask
    // 0x03E0, which has five bits, becomes 31 and then 31 << 5 = 0x03E0. Wider masks shift the
    // value up, leaving zeros below it.
    uint32_t scaled = bits >= 8 ? (static_cast<uint32_t>(v) << (bits - 8)) : (v >> (8 - bits));
    return (scaled << MaskShift(mask)) & mask;
}

// The pixel value GDI writes for a colour: the colour in the bitmap's
// layout with zero in the alpha bits.
uint32_t PackColour(const BitmapObject* bm, COLORREF c)
{
    return PackComponent(GetRValue(c), bm->masks[0]) | PackComponent(GetGValue(c), bm->masks[1]) |
           PackComponent(GetBValue(c), bm->masks[2]);
}

uint8_t* PixelAt(BitmapObject* bm, int x, int y)
{
    // Bottom-up bitmaps store the last row first: with a height of 10, y = 0 is row 9. Nothing is
    // checked here; PutPixel does that before it calls.
    const int row = bm->topDown ? y : bm->height - 1 - y;
    return bm->bits + static_cast<ptrdiff_t>(row) * bm->stride + static_cast<ptrdiff_t>(x) * (bm->bitCount / 8);
}

void PutPixel(BitmapObject* bm, int x, int y, uint32_t value)
{
    // The clipping the drawing code depends on: glyphs and wide lines may reach past the bitmap's
    // edges and pass those coordinates in.
    if (x < 0 || y < 0 || x >= bm->width || y >= bm->height)
        return;
    uint8_t* p = PixelAt(bm, x, y);
    switch (bm->bitCount) {
    case 32:
        std::memcpy(p, &value, 4);
        break;
    case 24:
        // Three bytes, low byte first. Copying four as in the 32-bit case would overwrite the next
        // pixel's first byte.
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
    case 16: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default:
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Fonts

HFONT CreateFontIndirectA(const LOGFONTA* lf)
{
    if (!lf)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!EnsureLibraries())
        return nullptr;
    auto f = std::make_unique<FontObject>();
    f->lf = *lf;
    // The caller's name may lack a terminator. The cut name is also what GetObjectA hands back
    // later.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    if (!LoadFontFace(f.get()))
        return nullptr;
    GdiObject* h = f.release();
    g_objects.insert(h);
    return h;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Copies at most LF_FACESIZE - 1 bytes into a zeroed record, so the last byte stays zero.
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// Reports the family name of the file that a regular, upright request for this face would open. On
// failure familyOut holds an empty string. A name that does not fit is refused, not cut: the 9
// letters of "IPAGothic" need a familySize of 10.
bool GdiResolveFaceFamily(const char* faceNameCp932, char* familyOut, size_t familySize)
{
    if (!familyOut || familySize == 0)
        return false;
    familyOut[0] = '\0';
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!EnsureLibraries())
        return false;
    std::string path;
    int index = 0;
    if (!MatchFontFile(MapFamily(FaceNameUtf8(faceNameCp932)), false, false, &path, &index))
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_ft, path.c_str(), index, &face) != 0)
        return false;
    // The name belongs to the face, so it is copied before the face is closed.
    const std::string family = face->family_name ? face->family_name : "";
    FT_Done_Face(face);
    if (family.empty() || family.size() + 1 > familySize)
        return false;
    std::memcpy(familyOut, family.c_str(), family.size() + 1);
    return true;
}

// ---------------------------------------------------------------------------
// Device contexts and objects

HDC CreateCompatibleDC(HDC)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    auto* dc = new PlatformDC();
    g_dcs.insert(dc);
    return dc;
}

BOOL DeleteDC(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc)
        return FALSE;
    // The selected objects outlive the context. Their back pointers are cleared so that they do
    // not point to a deleted context and DeleteObject accepts them again.
    if (dc->font)
        dc->font->selectedIn = nullptr;
    if (dc->bitmap)
        dc->bitmap->selectedIn = nullptr;
    if (dc->pen)
        dc->pen->selectedIn = nullptr;
    g_dcs.erase(dc);
    delete dc;
    return TRUE;
}

namespace {

// Puts `obj` in the device context's `slot`; the object it replaces is no
// longer selected anywhere. Gives the replaced object. A null `obj` empties
// the slot (the stock object then stands in).
template <class Object>
Object* Reselect(PlatformDC* dc, Object*& slot, Object* obj)
{
    Object* old = slot;
    if (old && old != obj)
        old->selectedIn = nullptr;
    slot = obj;
    if (obj)
        obj->selectedIn = dc;
    return old;
}

}  // namespace

// Returns the object replaced, which the caller normally selects back later. For a font or bitmap,
// null may also mean that the slot was empty, so it is not proof of failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc)
        return nullptr;
    if (FontObject* f = AsFont(obj))
        return Reselect(dc, dc->font, f);
    if (BitmapObject* b = AsBitmap(obj)) {
        // A bitmap lives in one device context at a time.
        if (b->selectedIn && b->selectedIn != dc)
            return nullptr;
        return Reselect(dc, dc->bitmap, b);
    }
    if (PenObject* p = AsPen(obj)) {
        // A context without a pen of its own draws with the stock black pen.
        PenObject* stock = StockPen();
        HGDIOBJ old = Reselect(dc, dc->pen, p == stock ? nullptr : p);
        if (stock)
            stock->selectedIn = nullptr;  // the stock pen is shared, never held
        // An empty slot is answered with the stock pen. Selecting that pen back stores null again,
        // so the usual save and restore works for a context that never had a pen.
        return old ? old : stock;
    }
    return nullptr;
}

// For a context without a font this gives null, since the fallback font is not a handle; for one
// without a pen it gives the stock pen.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc)
        return nullptr;
    if (type == OBJ_FONT)
        return dc->font;
    if (type == OBJ_PEN)
        return dc->pen ? dc->pen : StockPen();
    if (type == OBJ_BITMAP)
        return dc->bitmap;
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ obj)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!obj || !g_objects.count(obj))
        return FALSE;
    if (obj == StockPen())
        return TRUE;  // stock objects are never deleted
    // As in GDI, an object still selected into a device context stays.
    if (obj->selectedIn)
        return FALSE;
    // Removing the handle from the set is what makes later calls reject it. A bitmap's pixels go
    // with the object, including the pointer its creator was given.
    g_objects.erase(obj);
    delete obj;
    return TRUE;
}

UINT GetObjectType(HGDIOBJ obj)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (AsFont(obj))
        return OBJ_FONT;
    if (AsBitmap(obj))
        return OBJ_BITMAP;
    if (AsPen(obj))
        return OBJ_PEN;
    return 0;
}

// With a null out it returns the size needed. A font record may be copied in part if size is
// smaller, while a bitmap needs room for the whole BITMAP and otherwise gives 0.
int GetObjectA(HGDIOBJ obj, int size, LPVOID out)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (FontObject* f = AsFont(obj)) {
        if (!out)
            return static_cast<int>(sizeof(LOGFONTA));
        const int n = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
        if (n <= 0)
            return 0;
        std::memcpy(out, &f->lf, static_cast<size_t>(n));
        return n;
    }
    if (BitmapObject* b = AsBitmap(obj)) {
        if (!out)
            return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP bm{};
        bm.bmWidth = b->width;
        // Positive for top-down bitmaps as well, so the row order cannot be told from this record.
        bm.bmHeight = b->height;
        bm.bmWidthBytes = b->stride;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitCount);
        bm.bmBits = b->bits;
        std::memcpy(out, &bm, sizeof bm);
        return static_cast<int>(sizeof bm);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Device-context state

namespace {

// Gives one attribute of the DC a new value and answers the old one, or
// `error` when the handle is not a DC.
template <class T>
T SwapDcAttribute(HDC hdc, T PlatformDC::*attribute, T value, T error)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc)
        return error;
    const T old = dc->*attribute;
    dc->*attribute = value;
    return old;
}

}  // namespace

int SetBkMode(HDC hdc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return SwapDcAttribute(hdc, &PlatformDC::bkMode, mode, 0);
}

int GetBkMode(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    return dc ? dc->bkMode : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    // Keeping 24 bits means a stored colour never equals CLR_INVALID, so the returned old colour
    // cannot be taken for the error value.
    return SwapDcAttribute<COLORREF>(hdc, &PlatformDC::bkColor, color & 0xFFFFFF, CLR_INVALID);
}

// Only the text mapping (one logical unit = one pixel) is drawn; other
// modes are kept and reported back.
int SetMapMode(HDC hdc, int mode)
{
    if (mode < 1 || mode > 8)
        return 0;
    return SwapDcAttribute(hdc, &PlatformDC::mapMode, mode, 0);
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    return SwapDcAttribute<UINT>(hdc, &PlatformDC::textAlign, align, GDI_ERROR);
}

int SetTextCharacterExtra(HDC hdc, int extra)
{
    // Zero and small negative values are valid old spacings, so the error value is the lowest int
    // instead of 0.
    return SwapDcAttribute(hdc, &PlatformDC::charExtra, extra, static_cast<int>(0x80000000u));
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return SwapDcAttribute<COLORREF>(hdc, &PlatformDC::textColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF GetTextColor(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

// ---------------------------------------------------------------------------
// Text

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0))
        return FALSE;
    FontObject* f = DcFont(dc);
    if (!f)
        return FALSE;
    // length counts bytes, not characters; a two-byte CP932 character becomes one code and is
    // measured once.
    const std::u32string codes = Cp932ToUtf32(std::string_view(text ? text : "", static_cast<size_t>(length)));
    size->cx = Extent(f, codes, dc->charExtra);
    size->cy = f->cellHeight;
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc || !tm)
        return FALSE;
    FontObject* f = DcFont(dc);
    if (!f)
        return FALSE;
    *tm = TEXTMETRICA{};
    tm->tmHeight = f->cellHeight;
    tm->tmAscent = f->ascent;
    tm->tmDescent = f->descent;
    tm->tmAveCharWidth = f->aveCharWidth;
    tm->tmMaxCharWidth = f->maxCharWidth;
    // The requested weight, even if the matched face has another; a request of 0 is reported as
    // FW_NORMAL.
    tm->tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
    tm->tmOverhang = f->synthBold ? 1 : 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = f->lf.lfItalic;
    // As in GDI, the low bit set means a variable-pitch font.
    tm->tmPitchAndFamily = f->fixedPitch ? 0 : 1;
    tm->tmCharSet = f->lf.lfCharSet;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc || length < 0 || (!text && length > 0))
        return FALSE;
    FontObject* f = DcFont(dc);
    if (!f)
        return FALSE;
    const std::u32string codes = Cp932ToUtf32(std::string_view(text ? text : "", static_cast<size_t>(length)));
    const int width = Extent(f, codes, dc->charExtra);

    if (dc->textAlign & TA_UPDATECP) {
        x = dc->curX;
        y = dc->curY;
    }
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so the masked value is compared whole; testing the
    // TA_RIGHT bit alone would also catch centred text. Centred on x = 100, a width of 41 starts
    // at 80.
    switch (dc->textAlign & TA_CENTER) {
    case TA_CENTER:
        left = x - width / 2;
        break;
    case TA_RIGHT:
        left = x - width;
        break;
    default:
        break;
    }
    int baseline;
    // TA_BASELINE likewise contains the TA_BOTTOM bit. With y = 10, ascent 13 and descent 3, the
    // baseline is 10 for baseline alignment, 7 for bottom and 23 for top.
    switch (dc->textAlign & TA_BASELINE) {
    case TA_BASELINE:
        baseline = y;
        break;
    case TA_BOTTOM:
        baseline = y - f->descent;
        break;
    default:
        baseline = y + f->ascent;
        break;
    }
    // Done before the bitmap test, so the position moves even when nothing is drawn. Right-aligned
    // text moves it to the left edge, centred text leaves it alone, and y does not change.
    if (dc->textAlign & TA_UPDATECP) {
        if ((dc->textAlign & TA_CENTER) == TA_RIGHT)
            dc->curX = left;
        else if ((dc->textAlign & TA_CENTER) != TA_CENTER)
            dc->curX = left + width;
    }

    BitmapObject* bm = dc->bitmap;
    if (!bm)
        return TRUE;  // nothing to draw on; GDI's 1 x 1 default bitmap
    // The box spans the full cell height and measured width, and must be filled before the glyphs
    // or it would cover them.
    if (dc->bkMode == OPAQUE) {
        const uint32_t bk = PackColour(bm, dc->bkColor);
        const int top = baseline - f->ascent;
        for (int py = std::max(0, top); py < std::min(bm->height, top + f->cellHeight); ++py)
            for (int px = std::max(0, left); px < std::min(bm->width, left + width); ++px)
                PutPixel(bm, px, py, bk);
    }
    const uint32_t fg = PackColour(bm, dc->textColor);
    int pen = left;
    for (char32_t c : codes) {
        const GdiGlyph& g = GetGlyph(f, c);
        const int ox = pen + g.left;
        // top counts upwards from the baseline while y grows downwards: with the baseline at 23
        // and a top of 10, the first row lands on 13.
        const int oy = baseline - g.top;
        for (int gy = 0; gy < g.height; ++gy) {
            const int py = oy + gy;
            if (py < 0 || py >= bm->height)
                continue;
            const uint8_t* row = g.mask.data() + static_cast<size_t>(gy) * g.width;
            for (int gx = 0; gx < g.width; ++gx) {
                if (row[gx])
                    PutPixel(bm, ox + gx, py, fg);
            }
        }
        pen += g.advance + dc->charExtra;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// DIB sections

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD)
{
    // Cleared before the checks, so a refused request leaves the caller with null and not an old
    // pointer.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return nullptr;
    if (h.biHeight == INT32_MIN)
        return nullptr;
    const int bpp = h.biBitCount;
    if (bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    DWORD masks[4] = {};
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp == 24)
            return nullptr;
        // The larger header carries the masks in its own fields, alpha included. After a plain
        // header only three follow, and alpha stays 0.
        if (h.biSize >= sizeof(BITMAPV4HEADER)) {
            const auto* v4 = reinterpret_cast<const BITMAPV4HEADER*>(info);
            masks[0] = v4->bV4RedMask;
            masks[1] = v4->bV4GreenMask;
            masks[2] = v4->bV4BlueMask;
            masks[3] = v4->bV4AlphaMask;
        } else {
            // The three masks follow a plain info header.
            const auto* m = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
            masks[0] = m[0];
            masks[1] = m[1];
            masks[2] = m[2];
        }
        const DWORD limit = bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        // PackComponent treats a mask as a shift and a bit count, which holds only for one
        // unbroken run. 0x7C00 shifts down to 0x1F, and 0x1F & 0x20 is 0, so it passes; 0x5000
        // shifts to 5, and 5 & 6 is 4, so it is refused.
        for (DWORD m : masks) {
            if (m & ~limit)
                return nullptr;
            // Each mask is one run of contiguous bits.
            if (m && ((m >> MaskShift(m)) & ((m >> MaskShift(m)) + 1)) != 0)
                return nullptr;
        }
        if (!masks[0] || !masks[1] || !masks[2])
            return nullptr;
    } else if (h.biCompression == BI_RGB) {
        if (bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
    } else {
        return nullptr;
    }
    const int64_t width = h.biWidth;
    const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    // Rows are padded to a multiple of four bytes, as DIBs require: five pixels at 24 bits take 15
    // bytes and get 16.
    const int64_t stride = ((width * bpp / 8) + 3) & ~int64_t{3};
    const int64_t size = stride * height;
    if (size <= 0 || size > (int64_t{1} << 30))
        return nullptr;
    auto b = std::make_unique<BitmapObject>();
    b->width = static_cast<int>(width);
    b->height = static_cast<int>(height);
    b->topDown = h.biHeight < 0;
    b->bitCount = bpp;
    std::memcpy(b->masks, masks, sizeof masks);
    b->stride = static_cast<int>(stride);
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32.
    const size_t alloc = (static_cast<size_t>(size) + 15) & ~size_t{15};
    b->bits = static_cast<uint8_t*>(std::aligned_alloc(16, alloc));
    if (!b->bits)
        return nullptr;
    std::memset(b->bits, 0, alloc);
    // Needed only from here on; until it enters the set the new object is known to this call
    // alone.
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (bits)
        *bits = b->bits;
    GdiObject* obj = b.release();
    g_objects.insert(obj);
    return obj;
}

HBITMAP CreateDib32(HDC hdc, int width, int height, void** bits)
{
    if (bits)
        *bits = nullptr;
    if (width < 1 || height < 1)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // So bits points at the top row, and at four bytes per pixel the rows follow each other with
    // no padding.
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(hdc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Pens and lines

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;
    auto* pen = new PenObject();
    pen->style = style;
    // Widths below 1 are raised to 1, so a solid pen always leaves a mark in LineTo's square loop.
    pen->width = width < 1 ? 1 : width;
    pen->colour = colour & 0xFFFFFF;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_objects.insert(pen);
    return pen;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = POINT{dc->curX, dc->curY};
    dc->curX = x;
    dc->curY = y;
    return TRUE;
}

// Draws from the current position and then moves it to the end point, so successive calls form a
// connected line. The move also happens with a PS_NULL pen or no bitmap. A line of zero length
// draws nothing.
BOOL LineTo(HDC hdc, int x, int y)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    PlatformDC* dc = AsDc(hdc);
    if (!dc)
        return FALSE;
    const PenObject* pen = dc->pen;
    BitmapObject* bm = dc->bitmap;
    if (bm && (!pen || pen->style != PS_NULL)) {
        // As GDI draws a one-pixel line: every pixel from the start up to,
        // but not including, the end point; a wider pen a square around each.
        const uint32_t value = PackColour(bm, pen ? pen->colour : 0);
        const int width = pen ? pen->width : 1;
        int x0 = dc->curX, y0 = dc->curY;
        const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
        // Bresenham's error term, with dy held negative so that one loop serves every direction.
        // From (0,0) to (4,2) it starts at 4 - 2 = 2 and plots (0,0), (1,1), (2,1) and (3,2).
        int err = dx + dy;
        while (x0 != x || y0 != y) {
            // The square starts width / 2 to the left and above: width 3 covers x - 1 to x + 1,
            // width 2 covers x - 1 and x.
            for (int oy = 0; oy < width; ++oy)
                for (int ox = 0; ox < width; ++ox)
                    PutPixel(bm, x0 - width / 2 + ox, y0 - width / 2 + oy, value);
            // Fixed before the two tests because the first one changes err; both must judge the
            // same value for a diagonal step to come out right.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    dc->curX = x;
    dc->curY = y;
    return TRUE;
}
