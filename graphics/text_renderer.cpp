/*
 * Draws text with Direct3D 9 in two ways: one quad per character out of a glyph atlas, or one quad
 * per string out of a texture cached for that string. The GDI renderer writes white text into a
 * shared work DIB, copies it to a texture and keeps the result in m_Entries, which m_CacheMap
 * finds by text and m_Lru orders by last use. The bitmap font loads a colour-mapped TGA as its
 * atlas and takes character widths from tables. The set holds the renderers by slot number; its
 * constructor only settles the texture flag, so CreateRenderers has to run before a slot can draw.
 */
#include "graphics/text_renderer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/profile.h"
#include "platform/system/file.h"
#include "platform/system/path.h"
#include "platform/system/profile.h"
#include "platform/system/text.h"

// The slot functions at the end of the file go through this pointer; while it is null they draw
// nothing and return FALSE, -1 or 0.
CTextRendererSet* g_pTextRenderers = nullptr;

namespace {

// "ＭＳ ゴシック" and "ＭＳＰ ゴシック" in cp932.
const char kFaceGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
const char kFacePGothic[] = "\x82\x6C\x82\x72\x82\x6F\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// The width tables are indexed by character code minus 32. Entry 95 would belong to code 127,
// which GlyphCode never returns, so CharSize and TextExtent read it as the line height.
const BYTE kWidths3[96] = {4, 5, 6, 8, 9, 12, 10, 5, 4, 6, 8, 8, 4, 6, 4, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                           7, 7, 5, 5, 9, 9, 9, 8, 10, 10, 8, 10, 8, 6, 6, 10, 8, 5, 6, 8, 6, 12, 9, 11,
                           6, 13, 6, 7, 6, 9, 9, 12, 9, 9, 8, 5, 10, 5, 10, 7, 5, 9, 7, 7, 9, 9, 5, 8,
                           8, 5, 6, 8, 4, 12, 8, 8, 8, 9, 5, 6, 5, 8, 8, 11, 8, 8, 8, 7, 5, 7, 9, 13};
const BYTE kWidths4[96] = {3, 6, 5, 8, 8, 13, 9, 4, 5, 5, 8, 8, 4, 6, 3, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                           7, 7, 4, 4, 8, 7, 8, 8, 12, 8, 7, 7, 8, 6, 6, 8, 8, 3, 6, 8, 6, 10, 9, 9,
                           7, 9, 7, 6, 8, 9, 8, 12, 8, 8, 8, 4, 8, 4, 9, 8, 5, 7, 7, 6, 8, 7, 5, 8,
                           7, 4, 5, 6, 4, 11, 7, 7, 7, 7, 5, 5, 5, 7, 7, 10, 7, 7, 7, 6, 4, 6, 10, 13};
const BYTE kWidths5[96] = {4, 5, 8, 9, 11, 15, 12, 4, 6, 6, 7, 8, 5, 7, 5, 6, 8, 8, 8, 8, 8, 8, 8, 8,
                           8, 8, 6, 6, 10, 10, 10, 9, 12, 12, 10, 10, 10, 10, 9, 11, 11, 4, 10, 11, 9, 12, 11, 11,
                           9, 12, 10, 10, 11, 11, 11, 15, 11, 10, 11, 6, 10, 6, 10, 10, 5, 9, 10, 9, 9, 10, 6, 9,
                           8, 5, 8, 8, 5, 13, 8, 9, 9, 9, 6, 8, 7, 9, 10, 14, 9, 9, 10, 7, 5, 7, 9, 14};

// A character code as the glyph tables see it: codes 128 and up show as
// '*'; control codes and 127 have no glyph and show as a space.
int GlyphCode(int code)
{
    // The mask makes a negative char usable: -126 becomes 130 and shows as '*'. The result lies in
    // 32..126, so callers can subtract 32 and index a 96-entry table without a further check.
    code &= 0xFF;
    if (code >= 128)
        return '*';
    if (code < 32 || code == 127)
        return ' ';
    return code;
}

// Multiplies the texture's alpha with the vertex alpha and blends the result over the target. The
// colour operation and the alpha arguments are not set here and stay as the device has them.
// Blending is left on; the drawing functions switch it off when they finish.
void SetTextStates(IDirect3DDevice9* device, IDirect3DTexture9* texture)
{
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetFVF(FVF_TEXTURED_2D);
    device->SetTexture(0, texture);
}

// The corners run top left, top right, bottom left, bottom right, the order a two-triangle strip
// needs. DrawPrimitiveUP takes the vertices from the stack array during the call and leaves stream
// 0 unset, so code that draws from a vertex buffer has to set its stream again.
void DrawQuad(IDirect3DDevice9* device, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, D3DCOLOR colour)
{
    const TexturedVertex2D quad[4] = {
        {x0, y0, 0.0f, 1.0f, colour, u0, v0},
        {x1, y0, 0.0f, 1.0f, colour, u1, v0},
        {x0, y1, 0.0f, 1.0f, colour, u0, v1},
        {x1, y1, 0.0f, 1.0f, colour, u1, v1},
    };
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex2D));
}

// Without flags the text starts at the top left corner. Centring wins when both it and right or
// bottom are given. With left 100, width 200 and a text 50 wide, centring gives x = 175 and right
// alignment 250. Text larger than the rectangle is not clipped; centred, it starts left of or
// above it.
void AlignInRect(const RectF& rect, DWORD flags, float textWidth, float textHeight, float* x, float* y)
{
    *x = rect.left;
    *y = rect.top;
    if (flags & TEXT_ALIGN_HCENTER)
        *x = rect.left + (rect.width - textWidth) * 0.5f;
    else if (flags & TEXT_ALIGN_RIGHT)
        *x = rect.left + rect.width - textWidth;
    if (flags & TEXT_ALIGN_VCENTER)
        *y = rect.top + (rect.height - textHeight) * 0.5f;
    else if (flags & TEXT_ALIGN_BOTTOM)
        *y = rect.top + rect.height - textHeight;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables

const BYTE* BitmapFontWidths(int fontNumber)
{
    switch (fontNumber) {
    case 3:
        return kWidths3;
    case 4:
        return kWidths4;
    case 5:
        return kWidths5;
    default:
        return nullptr;
    }
}

// Font numbers equal slot numbers of the set, and the same numbers select the widths in
// BitmapFontWidths, so the two switches must be kept in step. Null leaves the font without an
// atlas.
const char* BitmapFontFile(int fontNumber)
{
    switch (fontNumber) {
    case 3:
        return "Font\\CenturyGothic01.tga";
    case 4:
        return "Font\\myriad.tga";
    case 5:
        return "Font\\Arial.tga";
    default:
        return nullptr;
    }
}

LOGFONTA TextFontDescription(int font)
{
    // Zeroing the record leaves lfWidth 0 for fonts 1 and up, which lets GDI choose the width that
    // suits the height. Positive heights are cell heights, not character heights.
    LOGFONTA lf{};
    lf.lfCharSet = SHIFTJIS_CHARSET;
    switch (font) {
    case 0:
        lf.lfHeight = 12;
        // The fixed width matters for this font: it is the one CreateRenderers builds a glyph
        // atlas for, and that atlas uses a single cell size for all characters.
        lf.lfWidth = 6;
        lf.lfWeight = 400;
        std::strcpy(lf.lfFaceName, kFaceGothic);
        break;
    case 1:
        lf.lfHeight = 36;
        lf.lfWeight = 700;
        std::strcpy(lf.lfFaceName, kFacePGothic);
        break;
    default:
        lf.lfHeight = 14;
        lf.lfWeight = 700;
        std::strcpy(lf.lfFaceName, kFacePGothic);
        break;
    }
    return lf;
}

// A missing key reads as 0. The set's constructor writes the value back as 0 or 1, so the key
// exists after the first run if the write succeeds.
int ReadFontFixedSetting() { return CSettingsFile().GetInt(SETTINGS_FONT, "FIXED", 0); }

// Through the settings file, which makes a read-only or hidden file writable
// first.
void WriteFontFixedSetting(int value) { CSettingsFile().WriteInt(SETTINGS_FONT, "FIXED", value); }

// ---------------------------------------------------------------------------
// GDI renderer

CGdiTextRenderer::CGdiTextRenderer(IDirect3DDevice9* device, int textTextureFlag)
    : m_pDevice(device), m_iTextTextureFlag(textTextureFlag)
{
}

// Each step needs the one before it, and a failure returns early without a DC. BuildGlyphAtlas and
// RenderEntry test m_hMemDC, so such an object still exists but renders no text.
CGdiTextRenderer::CGdiTextRenderer(IDirect3DDevice9* device, const LOGFONTA& font, int atlasFlag,
                                   int textTextureFlag)
    : m_pDevice(device), m_iFontHeight(font.lfHeight), m_iAtlasFlag(atlasFlag), m_iTextTextureFlag(textTextureFlag)
{
    // If the requested font cannot be made, the same height and weight are tried with the
    // fixed-pitch face. Should that fail too, m_hFont stays null and the DC keeps its default
    // font.
    m_hFont = CreateFontIndirectA(&font);
    if (!m_hFont) {
        LOGFONTA fallback = font;
        std::memset(fallback.lfFaceName, 0, sizeof fallback.lfFaceName);
        std::strcpy(fallback.lfFaceName, kFaceGothic);
        m_hFont = CreateFontIndirectA(&fallback);
    }
    if (!ChooseTextFormats(this))
        return;
    if (!Create(TEXT_WORK_DIB_WIDTH, TEXT_WORK_DIB_HEIGHT, m_DibFormat))
        return;
    m_hMemDC = CreateCompatibleDC(nullptr);
    if (!m_hMemDC)
        return;
    SetBkMode(m_hMemDC, TRANSPARENT);
    SetMapMode(m_hMemDC, MM_TEXT);
    // With the DIB selected, TextOutA draws straight into the work picture that is later copied to
    // textures. The DC's first bitmap is not kept, so the DC has to be deleted before the DIB can
    // be.
    SelectObject(m_hMemDC, m_hBitmap);
    if (m_hFont)
        SelectObject(m_hMemDC, m_hFont);
    SetTextAlign(m_hMemDC, TA_LEFT);
    SetTextCharacterExtra(m_hMemDC, 0);
    if (m_iAtlasFlag)
        BuildGlyphAtlas();
}

CGdiTextRenderer::~CGdiTextRenderer()
{
    // Release deletes the DC first, so the font is no longer selected anywhere when DeleteObject
    // gets it. The class name is spelled out because a virtual call from a destructor would not
    // reach a derived class anyway.
    CGdiTextRenderer::Release();
    if (m_hFont) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
}

int CGdiTextRenderer::RoundTextureWidth(int width) const
{
    // Rounds up to a multiple of 8 pixels for a 16-bit DIB and of 4 otherwise: 9 becomes 16 or 12,
    // while 16 stays 16.
    const int step = m_iDibBitsPerPixel == 16 ? 8 : 4;
    return (width + step - 1) / step * step;
}

// Lays out codes 32..127 as 6 rows of 16 glyphs, drawing one row at a time at the top of the work
// DIB and copying it to its place in the texture. The cell is measured from "A" alone, so the
// layout only suits a fixed-pitch font.
BOOL CGdiTextRenderer::BuildGlyphAtlas()
{
    if (!m_hMemDC || !m_pDevice)
        return FALSE;
    SetTextColor(m_hMemDC, 0xFFFFFF);
    SetBkMode(m_hMemDC, TRANSPARENT);
    SIZE cell{};
    if (!GetTextExtentPoint32A(m_hMemDC, "A", 1, &cell) || cell.cx <= 0 || cell.cy <= 0)
        return FALSE;
    m_iCellWidth = cell.cx;
    m_iCellHeight = std::min<int>(cell.cy, TEXT_WORK_DIB_HEIGHT);
    // A row is 32 cells wide because a blank cell follows each of its 16 glyphs; GlyphRect steps
    // by two cells for the same reason. A glyph that overhangs its cell then spills into the blank
    // one, not into its neighbour.
    m_iAtlasWidth = std::min(RoundTextureWidth(32 * m_iCellWidth), TEXT_WORK_DIB_WIDTH);
    m_iAtlasHeight = 6 * m_iCellHeight;
    if (FAILED(m_pDevice->CreateTexture(m_iAtlasWidth, m_iAtlasHeight, 1, 0, m_TextureFormat, D3DPOOL_MANAGED,
                                        &m_pAtlasTexture, nullptr))) {
        m_pAtlasTexture = nullptr;
        return FALSE;
    }
    for (int k = 0; k < 6; ++k) {
        // Holds exactly 16 characters, 15 spaces between them and the terminating zero.
        char row[32];
        int n = 0;
        for (int i = 0; i < 16; ++i) {
            const int code = 32 + 16 * k + i;
            row[n++] = code == 127 ? ' ' : static_cast<char>(code);
            if (i < 15)
                row[n++] = ' ';
        }
        row[n] = '\0';
        // The same DIB area serves each row, so the fill also wipes the row before. Fill, draw,
        // flip and copy must keep this order, as each step works on what the previous one left in
        // the DIB.
        FillOpaqueBlack(this, TEXT_WORK_DIB_WIDTH, TEXT_WORK_DIB_HEIGHT);
        TextOutA(m_hMemDC, 0, 0, row, n);
        FlipAlpha(this, TEXT_WORK_DIB_WIDTH, TEXT_WORK_DIB_HEIGHT);
        CopyDibToTexture(this, m_pAtlasTexture, 0, k * m_iCellHeight, m_iAtlasWidth, m_iCellHeight);
    }
    return TRUE;
}

// The entries hold plain texture pointers, so the textures are released by hand before the list is
// cleared. All five containers must be emptied together, since they refer to each other by entry
// number. Numbering then restarts at 0, and a number kept from earlier may come to mean another
// text.
void CGdiTextRenderer::FreeEntries()
{
    for (auto& e : m_Entries) {
        if (e && e->m_pTexture)
            e->m_pTexture->Release();
    }
    m_Entries.clear();
    m_CacheMap.clear();
    m_Lru.clear();
    m_LruPos.clear();
    m_FreeSlots.clear();
}

// Drops the textures but keeps font, DC and DIB, so AddText can render again afterwards. The atlas
// does not come back by itself: DrawTextQuads returns FALSE until BuildGlyphAtlas has run again.
void CGdiTextRenderer::Reset()
{
    FreeEntries();
    if (m_pAtlasTexture) {
        m_pAtlasTexture->Release();
        m_pAtlasTexture = nullptr;
    }
}

void CGdiTextRenderer::Release()
{
    // The DC goes first: a bitmap still selected into a DC cannot be deleted.
    if (m_hMemDC) {
        DeleteDC(m_hMemDC);
        m_hMemDC = nullptr;
    }
    // The font outlives this call and goes in the destructor. Without the DC, later RenderEntry
    // calls return FALSE.
    CDibSection::Release();
    CGdiTextRenderer::Reset();
}

// 'A' (65) gives c = 33, column 1 of row 2: with a cell of 6 x 12 the rectangle is left 12, top
// 24, right 18, bottom 36.
RECT CGdiTextRenderer::GlyphRect(int code)
{
    const int c = GlyphCode(code) - 32;
    RECT r;
    r.left = 2 * m_iCellWidth * (c % 16);
    r.top = m_iCellHeight * (c / 16);
    r.right = r.left + m_iCellWidth;
    r.bottom = r.top + m_iCellHeight;
    return r;
}

// Counts bytes, not characters, so a double-byte cp932 character takes two cells. This matches
// DrawTextQuads, which draws one glyph per byte. Null has width 0 but still a full line height.
SIZE CGdiTextRenderer::TextExtent(const char* text)
{
    const LONG length = text ? static_cast<LONG>(std::strlen(text)) : 0;
    return SIZE{length * m_iCellWidth, m_iCellHeight};
}

SIZE CGdiTextRenderer::CharSize(int) { return SIZE{m_iCellWidth, m_iCellHeight}; }

// A lookup alone does not count as use: the text's place in the eviction order changes only in
// AddText, when it is new, and in DrawEntry.
int CGdiTextRenderer::FindText(const char* text)
{
    if (!text)
        return -1;
    auto it = m_CacheMap.find(text);
    return it == m_CacheMap.end() ? -1 : it->second;
}

// Writes to the entry only after everything has succeeded, so the caller can throw it away on
// FALSE. An empty string measures 0 wide and fails.
BOOL CGdiTextRenderer::RenderEntry(const char* text, TextEntry* entry)
{
    if (!m_hMemDC || !m_pDevice || !m_pBits)
        return FALSE;
    SetTextColor(m_hMemDC, 0xFFFFFF);
    SetBkMode(m_hMemDC, TRANSPARENT);
    const int length = static_cast<int>(std::strlen(text));
    SIZE extent{};
    if (!GetTextExtentPoint32A(m_hMemDC, text, length, &extent))
        return FALSE;
    // Text wider than the work DIB is cut at its right edge.
    extent.cx = std::min<LONG>(extent.cx, TEXT_WORK_DIB_WIDTH);
    // The work DIB is 64 rows high; a taller font is cut there.
    extent.cy = std::min<LONG>(extent.cy, TEXT_WORK_DIB_HEIGHT);
    const int texWidth = RoundTextureWidth(extent.cx);
    const int texHeight = extent.cy;
    if (texWidth <= 0 || texHeight <= 0)
        return FALSE;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(m_pDevice->CreateTexture(texWidth, texHeight, 1, 0, m_TextureFormat, D3DPOOL_MANAGED, &texture,
                                        nullptr)) ||
        !texture)
        return FALSE;
    FillOpaqueBlack(this, texWidth, texHeight);
    TextOutA(m_hMemDC, 0, 0, text, length);
    FlipAlpha(this, texWidth, texHeight);
    if (FAILED(CopyDibToTexture(this, texture, 0, 0, texWidth, texHeight))) {
        texture->Release();
        return FALSE;
    }
    ++m_iRenderCount;
    // Two sizes are kept: the rounded texture size for drawing the quad and the measured size for
    // alignment. A text 13 wide gets a texture 16 wide.
    entry->m_iTexWidth = texWidth;
    entry->m_iTexHeight = texHeight;
    entry->m_iTextWidth = extent.cx;
    entry->m_iTextHeight = extent.cy;
    entry->m_pTexture = texture;
    return TRUE;
}

// Moves the entry to the front of m_Lru, or adds it there. m_LruPos keeps the list position of
// each entry, so no search through the list is needed; the two must always change together.
void CGdiTextRenderer::Touch(int entry)
{
    auto it = m_LruPos.find(entry);
    if (it != m_LruPos.end())
        m_Lru.erase(it->second);
    m_Lru.push_front(entry);
    m_LruPos[entry] = m_Lru.begin();
}

void CGdiTextRenderer::EvictOldest()
{
    if (m_Lru.empty())
        return;
    // The back of the list is the entry that has gone longest without being drawn or added.
    const int victim = m_Lru.back();
    m_Lru.pop_back();
    m_LruPos.erase(victim);
    auto& slot = m_Entries[static_cast<size_t>(victim)];
    // The map is keyed by text, so the victim is found by its number. The search can stop at the
    // first hit because AddText gives a live number to one text only.
    for (auto it = m_CacheMap.begin(); it != m_CacheMap.end(); ++it) {
        if (it->second == victim) {
            m_CacheMap.erase(it);
            break;
        }
    }
    if (slot && slot->m_pTexture)
        slot->m_pTexture->Release();
    // The slot stays in the vector as null, so the numbers of the other entries do not shift. Its
    // own number is reused, so a caller that kept it may later draw a different text.
    slot.reset();
    m_FreeSlots.push_back(victim);
}

int CGdiTextRenderer::AddText(const char* text)
{
    if (!text)
        return -1;
    // A text already cached is returned as it is, without rendering and without moving it in the
    // eviction order.
    const int found = FindText(text);
    if (found >= 0)
        return found;
    auto entry = std::make_unique<TextEntry>();
    // Rendering comes before eviction, so a text that cannot be rendered costs no cached one.
    if (!RenderEntry(text, entry.get()))
        return -1;
    if (GetEntryCount() >= TEXT_CACHE_LIMIT)
        EvictOldest();
    int number;
    // Freed numbers are used first. The vector grows only when no slot is free, so it never holds
    // more than TEXT_CACHE_LIMIT slots.
    if (!m_FreeSlots.empty()) {
        number = m_FreeSlots.back();
        m_FreeSlots.pop_back();
        entry->m_iEntry = number;
        m_Entries[static_cast<size_t>(number)] = std::move(entry);
    } else {
        number = static_cast<int>(m_Entries.size());
        entry->m_iEntry = number;
        m_Entries.push_back(std::move(entry));
    }
    m_CacheMap.emplace(text, number);
    Touch(number);
    return number;
}

// Null for a number out of range, including the -1 of a failed AddText, and for an evicted slot.
// The entry is owned here; the pointer is good only until eviction, Reset or Release.
const TextEntry* CGdiTextRenderer::GetEntry(int entry) const
{
    if (entry < 0 || entry >= static_cast<int>(m_Entries.size()))
        return nullptr;
    return m_Entries[static_cast<size_t>(entry)].get();
}

// Counts the map rather than m_Entries, whose size includes empty slots.
int CGdiTextRenderer::GetEntryCount() const { return static_cast<int>(m_CacheMap.size()); }

BOOL CGdiTextRenderer::DrawEntry(int entry, D3DCOLOR colour, float x, float y, float scale)
{
    const TextEntry* e = GetEntry(entry);
    if (!e || !e->m_pTexture || !m_pDevice)
        return FALSE;
    // Drawing is what keeps a text in the cache; a text that is only looked up drifts towards
    // eviction.
    Touch(entry);
    SetTextStates(m_pDevice, e->m_pTexture);
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels. At scale 1, a texture 16 wide at x = 10 covers 9.5 to 25.5; without the shift a
    // filtered text would blur.
    const float x0 = x - 0.5f, y0 = y - 0.5f;
    DrawQuad(m_pDevice, x0, y0, x0 + e->m_iTexWidth * scale, y0 + e->m_iTexHeight * scale, 0.0f, 0.0f, 1.0f, 1.0f,
             colour);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Bitmap fonts

CBitmapFont::CBitmapFont(IDirect3DDevice9* device, int fontNumber)
    : CGdiTextRenderer(device, 1), m_iFontNumber(fontNumber)
{
    // The base constructor used here makes no font, DC or DIB, so this class draws from its atlas
    // alone. An unknown font number or a failed load leaves the atlas null, and DrawTextQuads then
    // returns FALSE.
    const char* file = BitmapFontFile(fontNumber);
    if (file)
        LoadAtlas(file);
}

// The base destructor runs afterwards and releases the atlas too; it finds the pointer already
// null, so the texture is not released twice.
CBitmapFont::~CBitmapFont() { CBitmapFont::Release(); }

void CBitmapFont::Reset()
{
    if (m_pAtlasTexture) {
        m_pAtlasTexture->Release();
        m_pAtlasTexture = nullptr;
    }
}

void CBitmapFont::Release() { CBitmapFont::Reset(); }

// The cells are 16 x 16 with no blank cells between them: 'A' (65) gives c = 33, so left 16 and
// top 32. The 16 must agree with the cell size LoadAtlas sets, which DrawTextQuads uses for the
// quad.
RECT CBitmapFont::GlyphRect(int code)
{
    const int c = GlyphCode(code) - 32;
    RECT r;
    r.left = 16 * (c % 16);
    r.top = 16 * (c / 16);
    r.right = r.left + 16;
    r.bottom = r.top + 16;
    return r;
}

SIZE CBitmapFont::CharSize(int code)
{
    // The size is the space the character takes in a line, not its 16 x 16 atlas cell: 'A' reads
    // entry 33 for the width and entry 95 for the height.
    const BYTE* widths = BitmapFontWidths(m_iFontNumber);
    if (!widths)
        return SIZE{0, 0};
    return SIZE{widths[GlyphCode(code) - 32], widths[95]};
}

SIZE CBitmapFont::TextExtent(const char* text)
{
    const BYTE* widths = BitmapFontWidths(m_iFontNumber);
    if (!widths)
        return SIZE{0, 0};
    SIZE s{0, widths[95]};
    // Null and empty text give width 0 with the full line height.
    for (const char* p = text; p && *p; ++p)
        s.cx += widths[GlyphCode(static_cast<BYTE>(*p)) - 32];
    return s;
}

namespace {

// The compiler may pad this struct, so it does not match the 18 bytes in the file; ParseIndexedTga
// fills it field by field and it must not be copied from the data.
struct TgaHeader {
    BYTE idLength, colourMapType, imageType;
    WORD mapFirst, mapLength;
    BYTE mapEntryBits;
    WORD xOrigin, yOrigin, width, height;
    BYTE bitsPerPixel, descriptor;
};

bool ReadWhole(const char* fileName, std::vector<BYTE>* data)
{
    CFile file;
    if (!file.Open(fileName, CFile::modeRead | CFile::typeBinary))
        return false;
    const ULONGLONG length = file.GetLength();
    // 18 bytes is the size of a TGA header. The upper limit of 64 MiB also keeps the length within
    // the UINT that Read takes.
    if (length < 18 || length > (64u << 20))
        return false;
    data->resize(static_cast<size_t>(length));
    return file.Read(data->data(), static_cast<UINT>(length)) == length;
}

WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

bool HasTgaExtension(const char* fileName)
{
    const size_t n = std::strlen(fileName);
    return n >= 4 && strcasecmp(fileName + n - 4, ".tga") == 0;
}

// A colour-mapped 8-bit TGA with everything it claims inside the file.
// Fills the header, the colour map as ARGB and the offset of the indices.
bool ParseIndexedTga(const std::vector<BYTE>& data, TgaHeader* h, std::vector<uint32_t>* map, size_t* pixels)
{
    if (data.size() < 18)
        return false;
    const BYTE* p = data.data();
    h->idLength = p[0];
    h->colourMapType = p[1];
    h->imageType = p[2];
    h->mapFirst = Le16(p + 3);
    h->mapLength = Le16(p + 5);
    h->mapEntryBits = p[7];
    h->xOrigin = Le16(p + 8);
    h->yOrigin = Le16(p + 10);
    h->width = Le16(p + 12);
    h->height = Le16(p + 14);
    h->bitsPerPixel = p[16];
    h->descriptor = p[17];
    if (h->colourMapType != 1 || h->imageType != 1 || h->bitsPerPixel != 8)
        return false;
    if (h->mapEntryBits != 24 && h->mapEntryBits != 32)
        return false;
    if (h->width == 0 || h->height == 0 || h->mapLength == 0)
        return false;
    const size_t entryBytes = h->mapEntryBits / 8;
    size_t pos = 18 + h->idLength;
    const size_t mapBytes = static_cast<size_t>(h->mapLength) * entryBytes;
    const size_t pixelBytes = static_cast<size_t>(h->width) * h->height;
    // Checked before the colour map or the indices are read. A 256 x 96 picture with 256 entries
    // of 24 bits and no id field needs 18 + 768 + 24576 = 25362 bytes; extra bytes at the end are
    // accepted.
    if (pos + mapBytes + pixelBytes > data.size())
        return false;
    // The map starts at index 0, not at mapFirst, so a pixel value indexes it directly. Entries
    // below mapFirst stay 0, which is fully transparent.
    map->assign(static_cast<size_t>(h->mapFirst) + h->mapLength, 0);
    for (size_t i = 0; i < h->mapLength; ++i) {
        // The bytes are stored blue, green, red and, with 32 bits, alpha. A 24-bit entry 10 20 30
        // (hex) becomes 0xFF302010, opaque.
        const BYTE* e = p + pos + i * entryBytes;
        uint32_t argb;
        if (entryBytes == 4)
            argb = static_cast<uint32_t>(e[0]) | (e[1] << 8) | (e[2] << 16) | (static_cast<uint32_t>(e[3]) << 24);
        else
            argb = 0xFF000000u | (static_cast<uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
        (*map)[h->mapFirst + i] = argb;
    }
    *pixels = pos + mapBytes;
    return true;
}

// A file named ".tga" read whole and parsed as a colour-mapped picture.
struct IndexedTga {
    std::vector<BYTE> data;
    TgaHeader h{};
    std::vector<uint32_t> map;
    // Offset of the first colour index within data, past the header, the id field and the map.
    size_t pixels = 0;
    bool Load(const char* fileName)
    {
        // The name is tested before the file is opened, and the parse runs only after a complete
        // read.
        return fileName && HasTgaExtension(fileName) && ReadWhole(fileName, &data) &&
               ParseIndexedTga(data, &h, &map, &pixels);
    }
};

}  // namespace

BOOL CBitmapFont::LoadAtlas(const char* fileName)
{
    // The old atlas goes first, so a failed load leaves the font with none rather than with the
    // previous one.
    CBitmapFont::Reset();
    IndexedTga tga;
    if (!m_pDevice || !tga.Load(fileName))
        return FALSE;
    const TgaHeader& h = tga.h;
    const std::vector<uint32_t>& map = tga.map;
    if (h.width > 4096 || h.height > 4096)
        return FALSE;
    m_iCellWidth = 16;
    m_iCellHeight = 16;
    m_iAtlasWidth = h.width;
    m_iAtlasHeight = h.height;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(m_pDevice->CreateTexture(h.width, h.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                        nullptr)) ||
        !texture)
        return FALSE;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return FALSE;
    }
    // Rows are stored bottom-up unless the descriptor says top-down.
    const bool topDown = (h.descriptor & 0x20) != 0;
    for (int fy = 0; fy < h.height; ++fy) {
        // For a bottom-up file 96 rows high, file row 0 lands in texture row 95.
        const int ty = topDown ? fy : h.height - 1 - fy;
        // Rows are addressed through Pitch, because the driver may make a row longer than width
        // times 4 bytes.
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) +
                                                static_cast<ptrdiff_t>(ty) * locked.Pitch);
        const BYTE* src = tga.data.data() + tga.pixels + static_cast<size_t>(fy) * h.width;
        for (int x = 0; x < h.width; ++x)
            dst[x] = src[x] < map.size() ? map[src[x]] : 0;  // an index past the map is transparent
    }
    texture->UnlockRect(0);
    m_pAtlasTexture = texture;
    return TRUE;
}

// Packs two pixels into a byte, the left one in the high half: indices 3 and 10 become 0x3A. Only
// the low 4 bits of an index survive, the last column of an odd width is dropped, and the colours
// of the map are not passed on. On failure the output is left untouched.
BOOL ReadPackedIndexTga(const char* fileName, PackedIndexImage* out)
{
    IndexedTga tga;
    if (!out || !tga.Load(fileName))
        return FALSE;
    const TgaHeader& h = tga.h;
    out->width = h.width;
    out->height = h.height;
    out->bytesPerRow = h.width / 2;
    out->buffer.assign(static_cast<size_t>(out->bytesPerRow) * h.height, 0);
    for (int fy = 0; fy < h.height; ++fy) {
        const BYTE* src = tga.data.data() + tga.pixels + static_cast<size_t>(fy) * h.width;
        // The first row in the file goes to the last row of the buffer.
        BYTE* dst = out->buffer.data() + static_cast<size_t>(h.height - 1 - fy) * out->bytesPerRow;
        for (int i = 0; i < out->bytesPerRow; ++i)
            dst[i] = static_cast<BYTE>(((src[2 * i] & 0x0F) << 4) | (src[2 * i + 1] & 0x0F));
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The set

BOOL AdapterPixelShaderAtLeast(IDirect3DDevice9* device, int major, int minor)
{
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps)))
        return FALSE;
    // The low word holds the version as major and minor byte, so 2.0 is 0x0200 and passes a test
    // for 1.1, 0x0101. The high word only marks the kind of shader and has to be masked off.
    return (caps.PixelShaderVersion & 0xFFFF) >= ((static_cast<DWORD>(major) << 8) | static_cast<DWORD>(minor));
}

BOOL AdapterVertexShaderAtLeast(IDirect3DDevice9* device, int major, int minor)
{
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps)))
        return FALSE;
    return (caps.VertexShaderVersion & 0xFFFF) >= ((static_cast<DWORD>(major) << 8) | static_cast<DWORD>(minor));
}

// Flag 0 needs both shader versions at 1.1 or better and the setting at 0; otherwise the flag is
// 1. The setting is reduced to 0 or 1 and written back, so a stored 5 becomes 1. No renderer is
// made here.
CTextRendererSet::CTextRendererSet(IDirect3DDevice9* device) : m_pDevice(device)
{
    const bool ps = AdapterPixelShaderAtLeast(device, 1, 1) != FALSE;
    const bool vs = AdapterVertexShaderAtLeast(device, 1, 1) != FALSE;
    const int fixed = ReadFontFixedSetting() != 0 ? 1 : 0;
    WriteFontFixedSetting(fixed);
    m_iTextTextureFlag = (ps && vs && !fixed) ? 0 : 1;
}

CTextRendererSet::~CTextRendererSet()
{
    for (auto*& slot : m_pSlots) {
        delete slot;
        slot = nullptr;
    }
}

// Fills only the empty slots, so a second call keeps the existing renderers and their cached
// texts.
void CTextRendererSet::CreateRenderers()
{
    for (int i = 0; i < TEXT_RENDERER_COUNT; ++i) {
        if (m_pSlots[i])
            continue;
        // Slots 0..2 draw through GDI and the rest are bitmap fonts whose number is the slot
        // number. Only slot 0 asks for a glyph atlas, so DrawTextQuads works on it but not on
        // slots 1 and 2, which need the cached-text functions.
        if (i < 3)
            m_pSlots[i] = new CGdiTextRenderer(m_pDevice, TextFontDescription(i), i == 0 ? 1 : 0, m_iTextTextureFlag);
        else
            m_pSlots[i] = new CBitmapFont(m_pDevice, i);
    }
}

// Also null for a valid slot that CreateRenderers has not filled; callers must test the result.
CGdiTextRenderer* CTextRendererSet::Slot(int slot) const
{
    if (slot < 0 || slot >= TEXT_RENDERER_COUNT)
        return nullptr;
    return m_pSlots[slot];
}

// ---------------------------------------------------------------------------
// Drawing

BOOL DrawTextQuads(CGdiTextRenderer* font, D3DCOLOR colour, float x, float y, const char* text, float scale)
{
    if (!font || !font->m_pAtlasTexture || !text || !font->m_pDevice)
        return FALSE;
    IDirect3DDevice9* device = font->m_pDevice;
    SetTextStates(device, font->m_pAtlasTexture);
    float pen = x - 0.5f;
    const float y0 = y - 0.5f;
    // The quad covers the whole glyph cell. For a bitmap font the cell is wider than the
    // character's advance, so neighbouring quads overlap and the transparent texels let the
    // earlier glyph show through.
    const float quadW = font->m_iCellWidth * scale;
    const float quadH = font->m_iCellHeight * scale;
    const float aw = static_cast<float>(font->m_iAtlasWidth);
    const float ah = static_cast<float>(font->m_iAtlasHeight);
    for (const char* p = text; *p; ++p) {
        // Works byte by byte: a byte of 128 or more shows as '*', so a double-byte cp932 character
        // becomes two glyphs.
        const int code = static_cast<BYTE>(*p) >= 128 ? '*' : static_cast<BYTE>(*p);
        const RECT r = font->GlyphRect(code);
        const float u0 = r.left / aw, v0 = r.top / ah;
        DrawQuad(device, pen, y0, pen + quadW, y0 + quadH, u0, v0, u0 + font->m_iCellWidth / aw,
                 v0 + font->m_iCellHeight / ah, colour);
        pen += static_cast<float>(font->CharSize(code).cx);
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return TRUE;
}

BOOL DrawTextQuadsAligned(CGdiTextRenderer* font, const RectF& rect, const char* text, DWORD flags,
                          D3DCOLOR colour)
{
    if (!font || !text)
        return FALSE;
    // TextExtent is the renderer's own: fixed cells for the GDI atlas, summed table widths for a
    // bitmap font.
    const SIZE extent = font->TextExtent(text);
    float x, y;
    AlignInRect(rect, flags, static_cast<float>(extent.cx), static_cast<float>(extent.cy), &x, &y);
    return DrawTextQuads(font, colour, x, y, text, 1.0f);
}

// The first call for a text renders it and later calls reuse the texture until it is evicted, so a
// text that changes every frame pushes others out of the cache. An empty string cannot be rendered
// and gives FALSE.
BOOL DrawCachedText(CGdiTextRenderer* renderer, const char* text, float x, float y, D3DCOLOR colour, float scale)
{
    if (!renderer || !text)
        return FALSE;
    int entry = renderer->FindText(text);
    if (entry < 0)
        entry = renderer->AddText(text);
    if (entry < 0)
        return FALSE;
    return renderer->DrawEntry(entry, colour, x, y, scale);
}

BOOL DrawCachedTextAligned(CGdiTextRenderer* renderer, const char* text, const RectF& rect, DWORD flags,
                           D3DCOLOR colour)
{
    if (!renderer || !text)
        return FALSE;
    int entry = renderer->FindText(text);
    if (entry < 0)
        entry = renderer->AddText(text);
    // A failed AddText needs no test of its own, because GetEntry answers null for -1.
    const TextEntry* e = renderer->GetEntry(entry);
    if (!e)
        return FALSE;
    float x, y;
    // Aligns by the measured text size, not by the rounded texture. A text 13 wide centred in 100
    // starts at 43.5; with its 16-wide texture it would start at 42.
    AlignInRect(rect, flags, static_cast<float>(e->m_iTextWidth), static_cast<float>(e->m_iTextHeight), &x, &y);
    return renderer->DrawEntry(entry, colour, x, y, 1.0f);
}

namespace {
CGdiTextRenderer* SlotRenderer(int slot) { return g_pTextRenderers ? g_pTextRenderers->Slot(slot) : nullptr; }
}  // namespace

BOOL DrawTextQuadsSlot(int slot, D3DCOLOR colour, float x, float y, const char* text, float scale)
{
    return DrawTextQuads(SlotRenderer(slot), colour, x, y, text, scale);
}

BOOL DrawCachedTextSlot(int slot, const char* text, float x, float y, D3DCOLOR colour, float scale)
{
    return DrawCachedText(SlotRenderer(slot), text, x, y, colour, scale);
}

BOOL DrawCachedTextAlignedSlot(int slot, const char* text, const RectF& rect, DWORD flags, D3DCOLOR colour)
{
    return DrawCachedTextAligned(SlotRenderer(slot), text, rect, flags, colour);
}

int FindTextSlot(int slot, const char* text)
{
    CGdiTextRenderer* r = SlotRenderer(slot);
    return r ? r->FindText(text) : -1;
}

int AddTextSlot(int slot, const char* text)
{
    CGdiTextRenderer* r = SlotRenderer(slot);
    return r ? r->AddText(text) : -1;
}

// An entry number belongs to the slot that returned it; in another slot the same number means a
// different text or none.
BOOL DrawEntrySlot(int slot, int entry, D3DCOLOR colour, float x, float y, float scale)
{
    CGdiTextRenderer* r = SlotRenderer(slot);
    return r ? r->DrawEntry(entry, colour, x, y, scale) : FALSE;
}

int GetEntryCountSlot(int slot)
{
    CGdiTextRenderer* r = SlotRenderer(slot);
    return r ? r->GetEntryCount() : 0;
}

// Slots without a renderer add 0, so this can be called before CreateRenderers.
int GetEntryCountAll()
{
    int n = 0;
    for (int i = 0; i < TEXT_RENDERER_COUNT; ++i)
        n += GetEntryCountSlot(i);
    return n;
}
