// DIB sections in the pixel layout of a Direct3D format, and the pixel
// loops that move GDI text into textures: fill with opaque black, flip the
// alpha bits (GDI leaves zero alpha where it drew), copy with conversion.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/gdi/gdi.h"
#include "platform/wintypes.h"

constexpr D3DFORMAT DIB_FORMAT_NONE = static_cast<D3DFORMAT>(-1);

struct DibFormatInfo {
    D3DFORMAT format;  // DIB_FORMAT_NONE ends the table
    int bits;
    DWORD alphaMask;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
    const char* name;
};

// The row of a format, or null when the table does not know it.
const DibFormatInfo* FindFormatInfo(D3DFORMAT format);

class CDibSection {
public:
    CDibSection() = default;
    virtual ~CDibSection();
    CDibSection(const CDibSection&) = delete;
    CDibSection& operator=(const CDibSection&) = delete;

    // A top-down DIB section of w x h pixels in the format's layout, zeroed.
    BOOL Create(int width, int height, D3DFORMAT format);
    // Deletes the bitmap; safe to call twice.
    void Release();

    D3DFORMAT m_Format = DIB_FORMAT_NONE;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    int32_t m_iImageSize = 0;
    int32_t m_iStride = 0;
    HBITMAP m_hBitmap = nullptr;
    void* m_pBits = nullptr;
};

class CGdiTextRenderer;

// Chooses the renderer's DIB and texture formats for text (its set's
// text-texture flag decides whether A4R4G4B4 is tried first).
BOOL ChooseTextFormats(CGdiTextRenderer* renderer);
// The same choice for any text drawer on the device: A4R4G4B4 (A8R8G8B8
// with the flag) then A8R8G8B8 for both, else an A8R8G8B8 DIB with an
// A4R4G4B4 or A1R5G5B5 texture; FALSE when nothing works.
BOOL ChooseTextFormatsFor(IDirect3DDevice9* device, int textTextureFlag, D3DFORMAT* dibFormat,
                          D3DFORMAT* textureFormat);

// The three loops work on the first w pixels of the first h rows. Each has
// a 128-bit path, taken when the processor has SSE2, and a per-pixel path;
// both give the same pixels for every width.
HRESULT FillOpaqueBlack(CDibSection* dib, int width, int height);
HRESULT FlipAlpha(CDibSection* dib, int width, int height);
// Copies the DIB's top-left w x h pixels into the texture's level 0 at
// (x, y), converting X8R8G8B8 -> R5G6B5, A8R8G8B8 -> A4R4G4B4 and
// A8R8G8B8 -> A1R5G5B5; other differing pairs copy nothing.
HRESULT CopyDibToTexture(CDibSection* dib, IDirect3DTexture9* texture, int x, int y, int width, int height);
// The copy itself between two pixel buffers (rows advance by the strides).
void CopyDibPixels(const void* src, int srcStride, D3DFORMAT srcFormat, void* dst, int dstStride,
                   D3DFORMAT dstFormat, int width, int height);
