/*
 * Builds the header block of a save in memory, draws its thumbnail, and reads such a block back
 * from a file. WriteSaveHeader fills everything but the pixels, which CaptureThumbnail draws from
 * the land or zeroes. The size functions and the writer measure the same global texts, so these
 * must not change between asking for the size and writing the block. For reading, a SaveHeaderView
 * checks the block's head when it opens and then keeps a pointer into the open file's caller area.
 * Its getters check the block's length themselves, since a file may carry a short one.
 */
#include "saveload/save_header.h"

#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "graphics/render_target.h"
#include "platform/d3d9/d3d9.h"
#include "world/land.h"
#include "world/overview_draw.h"
#include "world/overview_map.h"
#include "world/scenario_identity.h"

namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'A', 'I'};
constexpr char kTgaSignature[] = "TRUEVISION-XFILE";

// Numbers are stored low byte first, byte by byte, so the target needs no alignment: 128 becomes
// 80 00 in hexadecimal.
void Put16(BYTE* p, uint32_t v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
int32_t Get32(const BYTE* p)
{
    // Each byte is widened to unsigned before its shift, so a top byte of 128 or more does not
    // overflow a signed int. This is the inverse of Put32.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The four texts, each cut inside its array.
const char* Text(int n, size_t* length)
{
    const char* texts[4] = {g_szScenarioName, g_szCityName, g_szCompanyName, g_szScenarioText};
    // The sizes are taken from the arrays themselves, because sizeof on an entry of `texts` would
    // give the size of a pointer. One byte less is searched, so an unterminated text in an array
    // of 64 counts as 63 characters.
    const size_t sizes[4] = {sizeof g_szScenarioName, sizeof g_szCityName, sizeof g_szCompanyName,
                             sizeof g_szScenarioText};
    *length = strnlen(texts[n], sizes[n] - 1);
    return texts[n];
}

// The drawn 128 x 128 target copied bottom-up into the pixels, alpha 255.
int CopyTargetToPixels(IDirect3DDevice9* dev, IDirect3DSurface9* target, BYTE* block)
{
    // A render target in video memory cannot be read directly; GetRenderTargetData copies it into
    // a system memory surface, which must have the same size and format.
    IDirect3DSurface9* sys = nullptr;
    if (FAILED(dev->CreateOffscreenPlainSurface(SAVE_THUMBNAIL_SIDE, SAVE_THUMBNAIL_SIDE, D3DFMT_X8R8G8B8,
                                                D3DPOOL_SYSTEMMEM, &sys, nullptr)))
        return 0;
    int ok = 0;
    D3DLOCKED_RECT lr{};
    if (SUCCEEDED(dev->GetRenderTargetData(target, sys)) && SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        for (uint32_t r = 0; r < SAVE_THUMBNAIL_SIDE; ++r) {
            // Rows are stepped by the surface's pitch, which may exceed the 512 bytes of pixels in
            // a row.
            const BYTE* src = static_cast<const BYTE*>(lr.pBits) + size_t(r) * size_t(lr.Pitch);
            // Both image formats expect the bottom row first: surface row 0 goes to 127 * 512 =
            // 65024 and row 127 to offset 0.
            BYTE* dst = block + SAVE_HEADER_PIXELS + size_t(SAVE_THUMBNAIL_SIDE - 1 - r) * SAVE_THUMBNAIL_SIDE * 4;
            std::memcpy(dst, src, SAVE_THUMBNAIL_SIDE * 4);
            // The fourth byte of X8R8G8B8 has no defined content, and a viewer that honours alpha
            // could show the picture as transparent.
            for (uint32_t x = 0; x < SAVE_THUMBNAIL_SIDE; ++x) dst[x * 4 + 3] = 0xFF;
        }
        sys->UnlockRect();
        ok = 1;
    }
    sys->Release();
    return ok;
}

void ClearTarget(IDirect3DDevice9* dev, IDirect3DSurface9* surface)
{
    // The surface stays bound afterwards, so whatever is drawn next lands in it; RenderThumbnail
    // relies on this.
    dev->SetRenderTarget(0, surface);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
}

// Draws the land's overview into a `side` target, optionally through a
// 256 x 256 target, and copies the result into the pixels.
int RenderThumbnail(BYTE* block, bool scaled)
{
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    CLand* land = g_Land;
    if (!dev || !land || !block) return 0;
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return 0;
    CRenderTarget large, small;
    int ok = 0;
    // The large target is made only for the scaled way; the direct way needs just the small one.
    if ((!scaled || CreateRenderTexture(dev, &large, 256, 256, D3DFMT_X8R8G8B8)) &&
        CreateRenderTexture(dev, &small, SAVE_THUMBNAIL_SIDE, SAVE_THUMBNAIL_SIDE, D3DFMT_X8R8G8B8)) {
        // Starts as linear so that a failed query leaves the sampler alone, both here and when the
        // filter is put back.
        DWORD minFilter = D3DTEXF_LINEAR;
        dev->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
        if (scaled) {
            ClearTarget(dev, large.m_pSurface);
            CallLandRectFill(OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS, land);
            DrawLand(255, land, 0, 0, 0, 256, 256, 0);
            // Binding the small target releases the large one from output, so that it can be read
            // as a texture below.
            ClearTarget(dev, small.m_pSurface);
            // Screen coordinates that spread the whole 256 x 256 texture over the 128 x 128
            // target; linear filtering blends neighbouring texels as the picture is halved. The
            // field order must match the FVF set below: position with rhw, colour, one texture
            // coordinate pair.
            struct Vertex {
                float x, y, z, rhw;
                D3DCOLOR colour;
                float u, v;
            } const quad[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                               {128, 0, 0, 1, 0xFFFFFFFFu, 1, 0},
                               {0, 128, 0, 1, 0xFFFFFFFFu, 0, 1},
                               {128, 128, 0, 1, 0xFFFFFFFFu, 1, 1}};
            dev->SetTexture(0, large.m_pTexture);
            if (minFilter != D3DTEXF_LINEAR) dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
            // The device holds a reference to a bound texture, which would keep it alive past
            // large.Release().
            dev->SetTexture(0, nullptr);
        } else {
            ClearTarget(dev, small.m_pSurface);
            if (minFilter != D3DTEXF_LINEAR) dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            DrawLand(255, land, 0, 0, 0, SAVE_THUMBNAIL_SIDE, SAVE_THUMBNAIL_SIDE, 0);
        }
        if (minFilter != D3DTEXF_LINEAR) dev->SetSamplerState(0, D3DSAMP_MINFILTER, minFilter);
        dev->SetRenderTarget(0, backBuffer);
        ok = CopyTargetToPixels(dev, small.m_pSurface, block);
    }
    dev->SetRenderTarget(0, backBuffer);
    // GetBackBuffer added a reference; one left behind would make a later device reset fail.
    backBuffer->Release();
    large.Release();
    small.Release();
    return ok;
}

}  // namespace

uint32_t GetHeaderTextsSize()
{
    // Each text counts its closing zero: lengths 5, 0, 3 and 10 give 6 + 1 + 4 + 11 = 22, and four
    // empty texts still take 4 bytes.
    uint32_t total = 0;
    for (int n = 0; n < 4; ++n) {
        size_t length = 0;
        Text(n, &length);
        total += uint32_t(length) + 1;
    }
    return total;
}

uint32_t GetHeaderInfoSize() { return SAVE_HEADER_INFO_HEAD + GetHeaderTextsSize(); }
uint32_t GetSaveHeaderSize() { return SAVE_HEADER_FIXED + GetHeaderTextsSize(); }

void WriteSaveHeaderHead(BYTE* block)
{
    std::memset(block, 0, SAVE_HEADER_HEAD);
    std::memcpy(block, kMagic, 4);
    Put32(block + 4, SAVE_HEADER_HEAD);
    // The whole block's size including the texts, while the field before it holds the size of this
    // head alone. CheckSaveHeader compares only the latter.
    Put32(block + 8, GetSaveHeaderSize());
    Put32(block + 12, 1);
    Put32(block + 16, 1);
}

void WriteThumbnailBmpHeaders(BYTE* block)
{
    BYTE* f = block + SAVE_HEADER_BMP;
    std::memset(f, 0, 54);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f + 2, SAVE_BMP_IMAGE_BYTES);
    // The pixels start at 72 instead of right after the 54 header bytes; the gap of 18 bytes is
    // just the length of a TGA header, so both formats can share one set of pixels.
    Put32(f + 10, 72);
    BYTE* info = f + 14;
    Put32(info, 40);
    Put32(info + 4, SAVE_THUMBNAIL_SIDE);
    // A positive height means bottom-up rows, the order in which CopyTargetToPixels stores them.
    Put32(info + 8, SAVE_THUMBNAIL_SIDE);
    Put16(info + 12, 1);
    Put16(info + 14, 32);
    Put32(info + 32, 16777216);
}

void WriteThumbnailTgaFrame(BYTE* block)
{
    BYTE* t = block + SAVE_HEADER_TGA;
    std::memset(t, 0, 18);
    // Type 2 is uncompressed true colour. The 8 in the last header byte declares eight alpha bits
    // and leaves the origin at the bottom left, matching the stored rows.
    t[2] = 2;
    Put16(t + 12, SAVE_THUMBNAIL_SIDE);
    Put16(t + 14, SAVE_THUMBNAIL_SIDE);
    t[16] = 32;
    t[17] = 8;
    BYTE* footer = block + SAVE_HEADER_FOOTER;
    std::memset(footer, 0, 26 + 2);
    // Copies the 16 characters without their closing zero. The two offsets before them stay 0 for
    // no extension or developer area, and the zero after the dot comes from the memset.
    std::memcpy(footer + 8, kTgaSignature, 16);
    footer[24] = '.';
}

void WriteHeaderInfo(BYTE* block)
{
    BYTE* info = block + SAVE_HEADER_INFO;
    std::memset(info, 0, SAVE_HEADER_INFO_HEAD);
    Put32(info, GetHeaderInfoSize());
    Put32(info + 4, uint32_t(g_nScenarioNumber));
    Put32(info + 8, uint32_t(g_bNewGame));
    Put32(info + 12, uint32_t(g_Calendar.year));
    Put32(info + 16, uint32_t(g_Calendar.month));
    Put32(info + 20, uint32_t(g_Calendar.day));
    Put32(info + 24, uint32_t(g_Calendar.hour));
    Put32(info + 28, uint32_t(g_iGameMinute));
    Put32(info + 32, uint32_t(g_iGameSecond));
    BYTE* texts = info + SAVE_HEADER_INFO_HEAD;
    uint32_t offset = 0;
    for (int n = 0; n < 4; ++n) {
        size_t length = 0;
        const char* text = Text(n, &length);
        // Offsets count from the start of the text area: lengths 5, 0, 3 and 10 give 0, 6, 7 and
        // 11. GetText reads them back from this table at 48 and looks for the texts at
        // SAVE_HEADER_FIXED, so that must be the same place as `texts`.
        Put32(info + 48 + 4 * n, offset);
        std::memcpy(texts + offset, text, length);
        // Written explicitly because a cut text has no zero of its own at this length.
        texts[offset + length] = 0;
        offset += uint32_t(length) + 1;
    }
}

void WriteSaveHeader(BYTE* block)
{
    WriteSaveHeaderHead(block);
    WriteThumbnailBmpHeaders(block);
    WriteThumbnailTgaFrame(block);
    WriteHeaderInfo(block);
}

void ClearThumbnail(BYTE* block) { std::memset(block + SAVE_HEADER_PIXELS, 0, SAVE_THUMBNAIL_BYTES); }

// Reads the first 20 bytes without knowing the block's length, so the caller has to check that
// first. Revision 0 is accepted as well, though the writer stores 1.
int CheckSaveHeader(const BYTE* block)
{
    if (!block || std::memcmp(block, kMagic, 4) != 0) return 0;
    const int32_t revision = Get32(block + 16);
    return Get32(block + 4) == int32_t(SAVE_HEADER_HEAD) && Get32(block + 12) == 1 && (revision == 0 || revision == 1)
               ? 1
               : 0;
}

int RenderThumbnailScaled(BYTE* block) { return RenderThumbnail(block, true); }
int RenderThumbnailDirect(BYTE* block) { return RenderThumbnail(block, false); }

// Answers 1 in any case: without a ready device, or when drawing fails, the pixels are zeroed, so
// a missing picture does not stop a save.
int CaptureThumbnail(BYTE* block, int scaled)
{
    const auto ready = GetEngineHooks().deviceReady;
    const int drawn = ready && ready() ? (scaled ? RenderThumbnailScaled(block) : RenderThumbnailDirect(block)) : 0;
    if (!drawn) ClearThumbnail(block);
    return 1;
}

void SaveHeaderView::Close()
{
    // The block pointer leads into the file's caller area, so it is dropped together with the
    // file; the getters then answer 0, null or an empty text.
    m_File.CloseRead();
    m_pBlock = nullptr;
    m_nBlockSize = 0;
}

// A header block too short for the image gives none: a file may carry a
// shorter block than the images need and still pass the header check.
const BYTE* SaveHeaderView::GetBmpImage() const
{
    return m_pBlock && m_nBlockSize >= SAVE_HEADER_BMP + SAVE_BMP_IMAGE_BYTES ? m_pBlock + SAVE_HEADER_BMP : nullptr;
}
const BYTE* SaveHeaderView::GetTgaImage() const
{
    return m_pBlock && m_nBlockSize >= SAVE_HEADER_TGA + SAVE_TGA_IMAGE_BYTES ? m_pBlock + SAVE_HEADER_TGA : nullptr;
}
int32_t SaveHeaderView::GetVersion() const { return m_pBlock ? Get32(m_pBlock + 12) : 0; }
int32_t SaveHeaderView::GetRevision() const { return m_pBlock ? Get32(m_pBlock + 16) : 0; }

int32_t SaveHeaderView::Field(uint32_t infoOffset) const
{
    // A field that would reach past the block's end reads as 0: the one at 48 needs
    // SAVE_HEADER_INFO + 52 bytes.
    if (!m_pBlock || SAVE_HEADER_INFO + infoOffset + 4 > m_nBlockSize) return 0;
    return Get32(m_pBlock + SAVE_HEADER_INFO + infoOffset);
}

const char* SaveHeaderView::GetText(int n) const
{
    // Texts are numbered from 1 here but from 0 in the writer: n = 1 reads the offset at 48, n = 4
    // the one at 60.
    if (!m_pBlock || n < 1 || n > 4 || m_nBlockSize < SAVE_HEADER_FIXED) return "";
    const uint32_t offset = uint32_t(Field(48 + 4 * (n - 1)));
    const uint32_t room = m_nBlockSize - SAVE_HEADER_FIXED;
    // The offset comes from the file; as an unsigned number a negative one turns huge and is
    // refused here too.
    if (offset >= room) return "";
    const char* text = reinterpret_cast<const char*>(m_pBlock + SAVE_HEADER_FIXED + offset);
    // The closing zero must lie inside the block, or a caller would read past its end: with room
    // 22 and offset 11 only 11 bytes are searched. The returned pointer is good only while the
    // view stays open.
    return std::memchr(text, 0, room - offset) ? text : "";
}

int OpenHeaderView(const char* path, SaveHeaderView* view)
{
    if (!view) return 0;
    if (!view->m_File.OpenRead(path)) return 0;
    uint32_t callerSize = 0;
    const BYTE* block = view->m_File.GetCallerArea(&callerSize);
    // The length is tested before CheckSaveHeader, which reads the head without a bound of its
    // own.
    if (!block || callerSize < SAVE_HEADER_HEAD || !CheckSaveHeader(block)) {
        view->Close();
        return 0;
    }
    view->m_pBlock = block;
    view->m_nBlockSize = callerSize;
    return 1;
}

int OpenSaveHeaderView(const char* path, SaveHeaderView* view)
{
    if (!view) return 0;
    // An earlier file is let go first, and a failed open closes again, so the view ends up either
    // open on a checked header or empty.
    view->Close();
    if (OpenHeaderView(path, view)) return 1;
    view->Close();
    return 0;
}

int DuplicateHeaderView(const SaveHeaderView& source, SaveHeaderView* view)
{
    if (!view || !source.IsOpen()) return 0;
    // The target is closed before the source is used, so the two must be different views. The head
    // is not checked again, as the source passed that check when it was opened.
    view->Close();
    if (!view->m_File.OpenDuplicate(source.m_File)) return 0;
    uint32_t callerSize = 0;
    view->m_pBlock = view->m_File.GetCallerArea(&callerSize);
    view->m_nBlockSize = callerSize;
    if (!view->m_pBlock) {
        view->Close();
        return 0;
    }
    return 1;
}
