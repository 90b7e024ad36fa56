// Text renderers: six shared fonts. Slots 0 to 2 render whole strings with
// GDI into textures kept in a per-renderer text cache (slot 0 also builds a
// glyph atlas of printable ASCII); slots 3 to 5 are bitmap fonts read from
// glyph-atlas pictures under "Font\".
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib_section.h"
#include "platform/d3d9/d3d9.h"
#include "platform/gdi/gdi.h"

constexpr int TEXT_RENDERER_COUNT = 6;
constexpr int TEXT_WORK_DIB_WIDTH = 512;
constexpr int TEXT_WORK_DIB_HEIGHT = 64;
// Distinct strings one GDI renderer keeps as textures. The windows draw
// changing figures (clock, frame rate, money) every frame, so the cache
// forgets the least recently drawn string once it is full.
constexpr int TEXT_CACHE_LIMIT = 256;

// Alignment flags of the aligned draws.
constexpr DWORD TEXT_ALIGN_HCENTER = 1;
constexpr DWORD TEXT_ALIGN_RIGHT = 2;
constexpr DWORD TEXT_ALIGN_VCENTER = 4;
constexpr DWORD TEXT_ALIGN_BOTTOM = 8;

// Pre-transformed textured vertex (XYZRHW | DIFFUSE | TEX1), 28 bytes.
struct TexturedVertex2D {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(TexturedVertex2D) == 28);
constexpr DWORD FVF_TEXTURED_2D = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct TextEntry {
    int32_t m_iEntry = -1;
    int32_t m_iTexWidth = 0;
    int32_t m_iTexHeight = 0;
    int32_t m_iTextWidth = 0;
    int32_t m_iTextHeight = 0;
    IDirect3DTexture9* m_pTexture = nullptr;
};

struct RectF {
    float left, top, width, height;
};

class CGdiTextRenderer : public CDibSection {
public:
    // A GDI font renderer. The text-texture flag comes from the renderer
    // set (1: A8R8G8B8 textures only).
    CGdiTextRenderer(IDirect3DDevice9* device, const LOGFONTA& font, int atlasFlag, int textTextureFlag);
    ~CGdiTextRenderer() override;

    // Drops every cached string and the atlas; the font stays usable.
    virtual void Reset();
    // Frees the DC, the work DIB, every cached entry and the atlas.
    virtual void Release();
    virtual RECT GlyphRect(int code);
    virtual SIZE TextExtent(const char* text);
    virtual SIZE CharSize(int code);

    int FindText(const char* text);
    int AddText(const char* text);
    BOOL DrawEntry(int entry, D3DCOLOR colour, float x, float y, float scale);
    const TextEntry* GetEntry(int entry) const;
    // Strings held as textures now.
    int GetEntryCount() const;
    // Strings rendered with GDI since creation (a cache hit renders none).
    int GetRenderCount() const { return m_iRenderCount; }
    int TextTextureFlag() const { return m_iTextTextureFlag; }

    IDirect3DDevice9* m_pDevice = nullptr;
    std::vector<std::unique_ptr<TextEntry>> m_Entries;
    std::map<std::string, int> m_CacheMap;
    HFONT m_hFont = nullptr;
    HDC m_hMemDC = nullptr;
    D3DFORMAT m_DibFormat = DIB_FORMAT_NONE;
    int32_t m_iDibBitsPerPixel = 0;
    int32_t m_iFontHeight = 0;
    D3DFORMAT m_TextureFormat = DIB_FORMAT_NONE;
    int32_t m_iAtlasFlag = 0;
    IDirect3DTexture9* m_pAtlasTexture = nullptr;
    int32_t m_iAtlasWidth = 0;
    int32_t m_iAtlasHeight = 0;
    int32_t m_iCellWidth = 0;
    int32_t m_iCellHeight = 0;

protected:
    // For the bitmap fonts, which need no GDI.
    CGdiTextRenderer(IDirect3DDevice9* device, int textTextureFlag);
    int RoundTextureWidth(int width) const;

private:
    BOOL BuildGlyphAtlas();
    BOOL RenderEntry(const char* text, TextEntry* entry);
    void Touch(int entry);
    void EvictOldest();
    void FreeEntries();

    int32_t m_iTextTextureFlag = 0;
    int32_t m_iRenderCount = 0;
    std::list<int> m_Lru;  // most recently drawn first
    std::map<int, std::list<int>::iterator> m_LruPos;
    std::vector<int> m_FreeSlots;
};

class CBitmapFont : public CGdiTextRenderer {
public:
    CBitmapFont(IDirect3DDevice9* device, int fontNumber);
    ~CBitmapFont() override;

    void Reset() override;
    void Release() override;
    RECT GlyphRect(int code) override;
    SIZE TextExtent(const char* text) override;
    SIZE CharSize(int code) override;

    // Reads the font's glyph-atlas picture (a colour-mapped TGA).
    BOOL LoadAtlas(const char* fileName);

    int32_t m_iFontNumber = 0;
    void* m_pBuffer0 = nullptr;
    void* m_pBuffer1 = nullptr;
};

// Advance widths of the characters 32..126 and the line height, by font
// number 3..5.
const BYTE* BitmapFontWidths(int fontNumber);
const char* BitmapFontFile(int fontNumber);
// The description of GDI font 0..2.
LOGFONTA TextFontDescription(int font);

class CTextRendererSet {
public:
    // Decides the text-texture flag from the adapter's shader versions and
    // the "FIXED" key of the settings section "FONT".
    explicit CTextRendererSet(IDirect3DDevice9* device);
    virtual ~CTextRendererSet();

    void CreateRenderers();
    CGdiTextRenderer* Slot(int slot) const;

    CGdiTextRenderer* m_pSlots[TEXT_RENDERER_COUNT] = {};
    int32_t m_iTextTextureFlag = 1;

private:
    IDirect3DDevice9* m_pDevice = nullptr;
};

extern CTextRendererSet* g_pTextRenderers;

// The "FIXED" key of section "FONT" in the program's settings file
// (GetSettingsIniPath).
int ReadFontFixedSetting();
void WriteFontFixedSetting(int value);

BOOL DrawTextQuads(CGdiTextRenderer* font, D3DCOLOR colour, float x, float y, const char* text, float scale);
BOOL DrawTextQuadsAligned(CGdiTextRenderer* font, const RectF& rect, const char* text, DWORD flags,
                          D3DCOLOR colour);
BOOL DrawCachedText(CGdiTextRenderer* renderer, const char* text, float x, float y, D3DCOLOR colour, float scale);
BOOL DrawCachedTextAligned(CGdiTextRenderer* renderer, const char* text, const RectF& rect, DWORD flags,
                           D3DCOLOR colour);

// The same operations addressed by slot number 0..5 of g_pTextRenderers.
BOOL DrawTextQuadsSlot(int slot, D3DCOLOR colour, float x, float y, const char* text, float scale);
BOOL DrawCachedTextSlot(int slot, const char* text, float x, float y, D3DCOLOR colour, float scale);
BOOL DrawCachedTextAlignedSlot(int slot, const char* text, const RectF& rect, DWORD flags, D3DCOLOR colour);
int FindTextSlot(int slot, const char* text);
int AddTextSlot(int slot, const char* text);
BOOL DrawEntrySlot(int slot, int entry, D3DCOLOR colour, float x, float y, float scale);
int GetEntryCountSlot(int slot);
int GetEntryCountAll();

// Whether the adapter's pixel / vertex shader version reaches major.minor.
BOOL AdapterPixelShaderAtLeast(IDirect3DDevice9* device, int major, int minor);
BOOL AdapterVertexShaderAtLeast(IDirect3DDevice9* device, int major, int minor);

// A colour-mapped 8-bit TGA packed to 4 bits per pixel: every two indices
// of a row make one byte (first index in the high nibble), rows bottom-up.
struct PackedIndexImage {
    std::vector<BYTE> buffer;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerRow = 0;
};
BOOL ReadPackedIndexTga(const char* fileName, PackedIndexImage* out);
